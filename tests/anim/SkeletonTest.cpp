// Skeleton files: the section rules of the ".skel" reader on small files,
// refusal of counts and indices outside their tables, and the library's
// slots and file names.
#include "anim/Skeleton.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

// Feeds short skeleton texts to the parser and checks the tables it fills, or that it refuses the
// text and yields no skeleton. Lines builds a text with line ends, Parse runs it and takes
// ownership of the skeleton, and the result code tells a loaded file from a refused one and from
// one without counts. Bone masks are tested alone. The library tests write files into a content
// folder and load them by slot, checking which failures leave the slot's skeleton in place.
struct Parsed {
  SkelParseResult result;
  std::unique_ptr<Skeleton> skeleton;
};

Parsed Parse(const std::string& text) {
  // The pointer starts as null and goes into the unique_ptr whatever the result, so a test can
  // check for null after a refusal and nothing has to be freed by hand.
  Skeleton* s = nullptr;
  const SkelParseResult result = ParseSkeleton(text.data(), text.size(), "test.skel", &s);
  return {result, std::unique_ptr<Skeleton>(s)};
}

// Lines joined with CR LF, each line ended.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// The second number of a bonegroup line is how many bone lines follow it, so group 0 takes bones 3
// and 1 and reading stops before the last line. Bones 1 and 2 are a mirror pair.
const std::string kFourBones =
    Lines({"# a comment", "skel_version 1.01", "bones 4", "groups 1", "mirror 1 , 2", "parent 1 - 0", "parent 2 - 0",
           "parent 3 - 1", "bonegroup 0 - 2", "bone 3", "bone 1", "trailing words are never read"});

TEST(SkeletonFileTest, ReadsMirrorsParentsAndGroups) {
  Parsed p = Parse(kFourBones);
  ASSERT_EQ(p.result, SkelParseResult::kLoaded);
  const Skeleton& s = *p.skeleton;
  ASSERT_EQ(s.mBoneCount, 4);
  ASSERT_EQ(s.mGroupCount, 1);
  // Bones 0 and 3 are in no mirror line and so are their own partners. Bone 0 has no parent line
  // and keeps -1, the mark of a root.
  EXPECT_EQ(s.mpMirror[0], 0u);
  EXPECT_EQ(s.mpMirror[1], 2u);
  EXPECT_EQ(s.mpMirror[2], 1u);
  EXPECT_EQ(s.mpMirror[3], 3u);
  EXPECT_EQ(s.mpParents[0], -1);
  EXPECT_EQ(s.mpParents[1], 0);
  EXPECT_EQ(s.mpParents[3], 1);
  ASSERT_NE(s.mppGroups[0], nullptr);
  // Group masks hold one byte per bone: bones 1 and 3 are listed, whatever their order in the
  // file.
  const uint8_t expected[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.mppGroups[0]->mpBytes[i], expected[i]) << i;
}

// The section edge cases: each file and what the skeleton holds after it.
TEST(SkeletonFileTest, SectionEdgeCases) {
  struct Case {
    const char* what;
    std::string text;
    int bones, groups;
    uint32_t mirrorOf3;  // partner of bone 3 (bones ≥ 4), else unchecked
    int parentOf2;
  };
  // With zero groups the bonegroup line is not read, so its index 0 is no error. A file may also
  // announce two groups and end before describing them; the count stays 2. In the last case the
  // mirror line is dropped for want of a line feed, so bone 3 stays its own partner, and bone 2,
  // without a parent line, keeps -1.
  const Case cases[] = {
      {"groups before bones",
       Lines({"skel_version 1.01", "groups 0", "bones 4", "parent 1 - 0", "parent 2 - 1", "parent 3 - 2"}), 4, 0, 3, 1},
      {"no groups, mirror and parents read",
       Lines({"skel_version 1.01", "bones 8", "groups 0", "mirror 3 x 7", "parent 1-0", "parent 2-0", "parent 3-0",
              "parent 4-0", "parent 5-0", "parent 6-0", "parent 7-0", "bonegroup 0 - 1"}),
       8, 0, 7, 0},
      {"ends after its parent lines",
       Lines({"skel_version 1.01", "bones 4", "groups 2", "parent 1 , 0", "parent 2 , 0", "parent 3 , 0"}), 4, 2, 3, 0},
      {"last line without line feed is lost", Lines({"skel_version 1.01", "bones 4", "groups 0"}) + "mirror 3 - 1", 4,
       0, 3, -1},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.text);
    ASSERT_EQ(p.result, SkelParseResult::kLoaded) << c.what;
    EXPECT_EQ(p.skeleton->mBoneCount, c.bones) << c.what;
    EXPECT_EQ(p.skeleton->mGroupCount, c.groups) << c.what;
    EXPECT_EQ(p.skeleton->mpParents[0], -1) << c.what;
    EXPECT_EQ(p.skeleton->mpMirror[3], c.mirrorOf3) << c.what;
    EXPECT_EQ(p.skeleton->mpParents[2], c.parentOf2) << c.what;
  }
}

TEST(SkeletonFileTest, MirrorPairIsSymmetricAndOthersAreTheirOwn) {
  // One line sets both directions of the pair. A semicolon separates the numbers here; other tests
  // use a comma, a hyphen and a letter x, but a space alone is refused.
  Parsed p = Parse(Lines({"skel_version 1.01", "bones 8", "groups 0", "mirror 3 ; 7"}));
  ASSERT_EQ(p.result, SkelParseResult::kLoaded);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(p.skeleton->mpMirror[i], i == 3 ? 7u : i == 7 ? 3u : i);
}

TEST(SkeletonFileTest, DodgyVersionIsReportedAndReadingGoesOn) {
  DebugCapture capture;
  // The keywords are in mixed case, so this also shows that they are matched without regard to
  // case. An unexpected version brings only a message, and the parent line is still read.
  Parsed p = Parse(Lines({"SKEL_VERSION 1.5", "BONES 2", "Groups 0", "Parent 1 - 0"}));
  ASSERT_EQ(p.result, SkelParseResult::kLoaded);
  EXPECT_TRUE(capture.Contains("Dodgy version 1.5")) << capture.Text();
  EXPECT_TRUE(capture.Contains(" in SKEL file - expecting 1.0")) << capture.Text();
  EXPECT_EQ(p.skeleton->mpParents[1], 0);
}

TEST(SkeletonFileTest, TextWithoutCountsMakesNoSkeleton) {
  // Both counts are needed. A missing one is reported apart from a refusal, and the library relies
  // on the difference when it decides what to do with the slot.
  EXPECT_EQ(Parse(Lines({"skel_version 1.01", "bones 4"})).result, SkelParseResult::kNoCounts);
  EXPECT_EQ(Parse("").result, SkelParseResult::kNoCounts);
  // Counts given before the version line are not in their section.
  EXPECT_EQ(Parse(Lines({"bones 4", "groups 0"})).result, SkelParseResult::kNoCounts);
}

// Counts and indices the tables cannot hold are refused, never written.
TEST(SkeletonFileTest, RefusesCountsAndIndicesOutsideTheTables) {
  // This head is valid in itself, so a refusal must come from what is added to it. With 8 bones
  // and 1 group, bone 8 and group 1 are the first indices outside their tables.
  const std::string head = Lines({"skel_version 1.01", "bones 8", "groups 1"});
  // All the bones but the root get their parent line, so that reading moves on to the bone groups
  // and the refusal is for the group data.
  const std::string parents =
      Lines({"parent 1-0", "parent 2-0", "parent 3-0", "parent 4-0", "parent 5-0", "parent 6-0", "parent 7-0"});
  const std::string refused[] = {
      Lines({"skel_version 1.01", "bones 0", "groups 0"}),
      Lines({"skel_version 1.01", "bones -3", "groups 0"}),
      Lines({"skel_version 1.01", "bones 256", "groups 0"}),
      Lines({"skel_version 1.01", "bones 99999999999", "groups 0"}),
      Lines({"skel_version 1.01", "bones 4", "groups 65"}),
      Lines({"skel_version 1.01", "bones 4", "groups -1"}),
      head + Lines({"mirror 3 - 8"}),
      head + Lines({"mirror -1 - 2"}),
      head + Lines({"mirror 3 7"}),  // no separator: not a pair
      head + Lines({"parent 8 - 0"}),
      head + Lines({"parent 2 - -1"}),
      head + Lines({"parent 1 - 2", "parent 2 - 1"}),  // a cycle
      head + parents + Lines({"bonegroup 1 - 2"}),
      head + parents + Lines({"bonegroup 0 - 9"}),
      head + parents + Lines({"bonegroup 0 - 2", "bone 8"}),
      head + std::string(255, 'x') + "\r\n",
  };
  DebugCapture capture;
  for (const std::string& text : refused) {
    Parsed p = Parse(text);
    EXPECT_EQ(p.result, SkelParseResult::kRefused) << text;
    EXPECT_EQ(p.skeleton, nullptr);
  }
  // The name given to Parse has to appear in the messages, so that a refused file can be found.
  EXPECT_TRUE(capture.Contains("test.skel"));
}

TEST(BoneMaskTest, CopyAndMergeStayWithinBothMasks) {
  BoneMask big, small, empty;
  ASSERT_TRUE(big.Init(6));
  ASSERT_TRUE(small.Init(3));
  small.SetAll(0);
  small.mpBytes[1] = 1;
  big.CopyFrom(small);  // only the first three bytes
  // Bytes 3 to 5 are still 1 from Init, which sets the whole mask; the copy stops at the shorter
  // count.
  const uint8_t copied[6] = {0, 1, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(big.mpBytes[i], copied[i]) << i;
  big.SetAll(0);
  big.mpBytes[5] = 1;
  // Merging keeps what is already set: byte 1 stays 1 although the other mask has 0 there, which a
  // copy would have cleared.
  small.Merge(big);  // byte 5 is beyond the small mask
  EXPECT_EQ(small.mpBytes[1], 1);
  EXPECT_EQ(small.mpBytes[2], 0);
  empty.CopyFrom(small);  // takes the other's count
  EXPECT_EQ(empty.mCount, 3);
  EXPECT_EQ(empty.mpBytes[1], 1);
}

class SkeletonLibraryTest : public ContentFolderTest {};

TEST_F(SkeletonLibraryTest, LoadsBySlotAppendingTheExtension) {
  Put("Characters/Skeletons/rider.skel", kFourBones);
  SkeletonLibrary library;
  // The name has backslashes, a leading one and no extension, yet leads to the file stored with
  // forward slashes. The second load gives the full name, and nothing is appended to it.
  ASSERT_TRUE(library.LoadSkeleton(2, "\\Characters\\Skeletons\\rider"));
  ASSERT_NE(library.GetSkeleton(2), nullptr);
  EXPECT_EQ(library.GetSkeleton(2)->mBoneCount, 4);
  ASSERT_TRUE(library.LoadSkeleton(3, "Characters/Skeletons/rider.skel"));
  // Slots do not share: the same file loaded into two of them gives two skeletons.
  EXPECT_NE(library.GetSkeleton(3), library.GetSkeleton(2));
}

TEST_F(SkeletonLibraryTest, FailuresKeepOrEmptyTheSlotAsTheyShould) {
  Put("bad.skel", Lines({"skel_version 1.01", "bones 4", "groups 0", "parent 7 - 0"}));
  Put("nocounts.skel", Lines({"skel_version 1.01"}));
  Put("upper.SKEL.skel", kFourBones);
  SkeletonLibrary library;
  DebugCapture capture;
  ASSERT_TRUE(library.LoadSkeleton(0, "upper.SKEL"));  // the test is case-sensitive: ".skel" appended
  Skeleton* kept = library.GetSkeleton(0);
  // A missing file and a refused one both leave the old skeleton in its slot, so the pointer must
  // be unchanged after each.
  EXPECT_FALSE(library.LoadSkeleton(0, "missing"));
  EXPECT_EQ(library.GetSkeleton(0), kept);
  EXPECT_FALSE(library.LoadSkeleton(0, "bad"));
  EXPECT_EQ(library.GetSkeleton(0), kept);
  // The message gives the name with the extension added, although the caller asked for "bad".
  EXPECT_TRUE(capture.Contains("Failed to load skeleton 'bad.skel'"));
  // A file that reads properly but holds no counts is treated differently: the load fails and the
  // slot is emptied.
  EXPECT_FALSE(library.LoadSkeleton(0, "nocounts"));
  EXPECT_EQ(library.GetSkeleton(0), nullptr);
  // The file is good, as the first load shows, so these two fail for the slot number alone.
  EXPECT_FALSE(library.LoadSkeleton(5, "upper.SKEL"));
  EXPECT_FALSE(library.LoadSkeleton(-1, "upper.SKEL"));
}

}  // namespace
