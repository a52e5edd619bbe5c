// Animation clips: the "BAC 2.03" decoder on small files (index widths,
// padding, events, refusal of files whose counts or indexes overrun), the
// ".msk" mask reader, the library's request rules, and writing frames into
// poses.
#include "anim/AnimClipLibrary.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "AnimFixtures.h"
#include "anim/SkeletonPose.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

using anim_fixtures::BacWriter;
using anim_fixtures::RampClip;
using anim_fixtures::RampPosition;
using anim_fixtures::RampRotation;

// The byte string dies on return, so tests that read the clip afterwards rely on it holding its
// own storage. The name "test.bac" is the one the log messages quote.
bool Decode(AnimClip& clip, const BacWriter& w) {
  const std::string bytes = w.Bytes();
  return DecodeClip(clip, bytes.data(), bytes.size(), "test.bac");
}

// Three bones and three frames are written with 8-, 16- and 32-bit index tables. The width changes
// only how the indexes are stored, so each round must give the same counts, length and looked-up
// values.
TEST(AnimClipDecodeTest, EveryIndexWidthReadsTheSameClip) {
  for (uint32_t width : {8u, 16u, 32u}) {
    BacWriter w = RampClip(3, {0.25f, 0.5f, 0.0f});
    w.positionWidth = width;
    w.rotationWidth = width;
    AnimClip clip;
    ASSERT_TRUE(Decode(clip, w)) << width;
    EXPECT_EQ(clip.mBoneCount, 3);
    EXPECT_EQ(clip.mFrameCount, 3);
    // The length is the sum of the frame durations: 0.25 + 0.5 + 0 = 0.75. The last frame has no
    // interval after it and adds nothing.
    EXPECT_FLOAT_EQ(clip.mLength, 0.75f);
    for (int f = 0; f < 3; ++f)
      for (int b = 0; b < 3; ++b) {
        // A value is reached in two steps: the frame and bone give an index, and the index picks
        // the entry in the shared pool.
        EXPECT_EQ(clip.mpPositions[clip.PositionIndex(f, b)], RampPosition(f, b)) << width;
        EXPECT_EQ(clip.mpRotations[clip.RotationIndex(f, b)], RampRotation(f, b)) << width;
      }
  }
}

// 8-bit position indexes, 3 bones and 3 frames: 9 entries and 3 bytes of
// padding before the rotation table.
TEST(AnimClipDecodeTest, PositionTableIsPaddedToWholeWords) {
  BacWriter w = RampClip(3, {0.5f, 0.5f, 0.0f});
  w.rotationWidth = 16;
  const std::string bytes = w.Bytes();
  // 44 fixed bytes, three 4-byte durations, nine positions of 12 bytes and nine rotations of 16
  // bytes make 308. The position table then takes 9 + 3 = 12 bytes and the 16-bit rotation table
  // 18, so the file is 338 bytes long and its last table has no padding after it.
  const size_t pools = 44 + 3 * 4 + 9 * 12 + 9 * 16;
  ASSERT_EQ(bytes.size(), pools + 12 + 9 * 2);
  AnimClip clip;
  ASSERT_TRUE(DecodeClip(clip, bytes.data(), bytes.size(), "pad.bac"));
  // Indexes run frame by frame, so frame 2, bone 2 is entry 2 * 3 + 2 = 8. A decoder that did not
  // skip the three padding bytes would start this table too early and read wrong entries.
  EXPECT_EQ(clip.RotationIndex(2, 2), 8u);
  EXPECT_EQ(clip.RotationIndex(0, 1), 1u);
}

// An event is given as time, value and word index. After decoding the index has become a pointer:
// index 2 leads to the word 9 and index 0 to the word 7. The value -2 checks that the sign
// survives.
TEST(AnimClipDecodeTest, EventsPointIntoTheirWordsWithSignedValues) {
  BacWriter w = RampClip(1, {1.0f, 0.0f});
  w.words = {7, 8, 9};
  w.events = {{0.0f, -2, 2}, {0.5f, 300, 0}};
  AnimClip clip;
  ASSERT_TRUE(Decode(clip, w));
  ASSERT_EQ(clip.mEventCount, 2);
  EXPECT_EQ(clip.mpEvents[0].mValue, -2);
  EXPECT_EQ(*clip.mpEvents[0].mpWords, 9u);
  EXPECT_EQ(*clip.mpEvents[1].mpWords, 7u);
  EXPECT_FLOAT_EQ(clip.mpEvents[1].mTime, 0.5f);
}

TEST(AnimClipDecodeTest, MagicIsComparedWithoutCase) {
  BacWriter w = RampClip(1, {0.0f});
  // The explicit length of 12 keeps the bytes after the embedded zero, which a plain literal would
  // drop. The comparison must stop at that zero, since XYZ follows it and the file is still
  // accepted.
  w.magic = std::string("bAc 2.03\0XYZ", 12);
  AnimClip clip;
  EXPECT_TRUE(Decode(clip, w));
  DebugCapture capture;
  w.magic = std::string("BAC 2.04\0\0\0\0", 12);
  EXPECT_FALSE(Decode(clip, w));
  EXPECT_TRUE(capture.Contains("Dodgy magic 'BAC 2.04' in animation file 'test.bac'"));
}

// An index width outside 8, 16 and 32 leaves the table unread: the next
// table is read where it would have started, and its entries read as 0.
TEST(AnimClipDecodeTest, UnknownWidthLeavesItsTableUnread) {
  BacWriter w = RampClip(2, {0.5f, 0.0f});
  w.positionWidth = 12;
  AnimClip clip;
  ASSERT_TRUE(Decode(clip, w));
  // The pool still has entries here, so index 0 is valid and the file is accepted. With an empty
  // pool the same width is refused, as the last case of the next test shows.
  EXPECT_EQ(clip.PositionIndex(1, 1), 0u);
  EXPECT_EQ(clip.RotationIndex(1, 1), 3u);
}

// Files whose counts, indexes or values would take the decoder or a sampler
// outside the clip are refused and leave the clip empty.
TEST(AnimClipDecodeTest, RefusesFilesThatOverrunTheirCounts) {
  struct Case {
    const char* what;
    BacWriter writer;
    size_t cut = 0;  // bytes removed from the end
  };
  // Each case starts from a fresh valid file and breaks one thing, so a refusal can be put down to
  // that change. Two bones and two frames give four entries per table with valid indexes 0 to 3,
  // and the single event uses the single word, index 0.
  auto base = [] {
    BacWriter w = RampClip(2, {0.5f, 0.0f});
    w.words = {1};
    w.events = {{0.1f, 0, 0}};
    return w;
  };
  std::vector<Case> cases;
  cases.push_back({"one byte short", base(), 1});
  {
    BacWriter w = base();
    w.positionCount = 100000;
    cases.push_back({"position count beyond the file", w});
  }
  {
    BacWriter w = base();
    w.rotationCount = 0xFFFFFFF0u;
    cases.push_back({"rotation count beyond the file", w});
  }
  {
    BacWriter w = base();
    w.eventCount = 0xFFFFFFFFLL;  // −1 as a signed word
    cases.push_back({"negative event count", w});
  }
  {
    BacWriter w = base();
    w.wordCount = 1000;
    cases.push_back({"word count beyond the file", w});
  }
  {
    BacWriter w = base();
    // The first index past the pool of four, which catches a check that is off by one.
    w.positionIndices[3] = 4;
    cases.push_back({"position index beyond its pool", w});
  }
  {
    BacWriter w = base();
    w.rotationIndices[0] = 200;
    cases.push_back({"rotation index beyond its pool", w});
  }
  {
    BacWriter w = base();
    // With one word in the file, 1 is the first index outside it.
    w.events[0].word = 1;
    cases.push_back({"event word index beyond the words", w});
  }
  {
    BacWriter w = base();
    w.events[0].word = -1;
    cases.push_back({"negative event word index", w});
  }
  {
    BacWriter w = base();
    w.durations[0] = -0.5f;
    cases.push_back({"negative duration", w});
  }
  {
    BacWriter w = base();
    // Each duration is finite by itself, but 6e38 is beyond the largest float (about 3.4e38), so
    // the check has to cover the sum as well as the parts.
    w.durations = {3e38f, 3e38f};
    cases.push_back({"durations whose sum overflows", w});
  }
  {
    BacWriter w = base();
    w.positions[1].y = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"pool value not a number", w});
  }
  {
    BacWriter w = base();
    w.frames = 0x10000;  // low 16 bits: no frames
    cases.push_back({"no frames", w});
  }
  {
    BacWriter w = base();
    w.bones = 0x100;  // low byte: no bones
    cases.push_back({"no bones", w});
  }
  {
    BacWriter w = base();
    // Entries of an unread table count as 0, and an empty pool has no entry 0. Both lists are
    // emptied so that no other index is at fault.
    w.positionWidth = 5;
    w.positions.clear();
    w.positionIndices.clear();
    cases.push_back({"unread table over an empty pool", w});
  }
  DebugCapture quiet;
  for (const Case& c : cases) {
    std::string bytes = c.writer.Bytes();
    bytes.resize(bytes.size() - c.cut);
    AnimClip clip;
    EXPECT_FALSE(DecodeClip(clip, bytes.data(), bytes.size(), "bad.bac")) << c.what;
    // A refusal must leave no data and no frames behind, even when the fault lies late in the
    // file.
    EXPECT_EQ(clip.mpData, nullptr) << c.what;
    EXPECT_EQ(clip.mFrameCount, 0) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Masks

TEST(ClipMaskTest, ListsMaskedBonesAndClearsThem) {
  AnimClip clip;
  // Carriage returns are dropped wherever they stand, so "ma\rsk 3" reads as "mask 3". The comment
  // line and the blank line are skipped.
  const std::string text = "# mask\nmask_version 1.01\r\n\nbones 4\nmask 1\nma\rsk 3\r\n";
  ASSERT_TRUE(ParseClipMask(clip, text.data(), text.size(), "m.msk"));
  EXPECT_TRUE(clip.HasMask());
  ASSERT_EQ(clip.mMaskedBoneCount, 2);
  EXPECT_EQ(clip.mpMaskedBones[0], 1);
  EXPECT_EQ(clip.mpMaskedBones[1], 3);
  // The list ends with 65535 after its last bone, so its storage needs one entry more than the
  // masked bone count.
  EXPECT_EQ(clip.mpMaskedBones[2], 65535);
  // A listed bone gets 0 and an unlisted one 1, so bones 1 and 3 are the cleared ones.
  const uint8_t expected[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(clip.mClipMask.mpBytes[i], expected[i]);
}

TEST(ClipMaskTest, RefusesMasksThatOverrunTheirList) {
  // The bone count is refused at 0 and at 256, and a masked bone must lie from 0 to the count less
  // one. The last text shows that an overlong line is refused even when it is only a comment.
  const std::string refused[] = {
      "mask_version 1.01\nbones 0\n",
      "mask_version 1.01\nbones 256\n",
      "mask_version 1.01\nbones 2\nmask 2\n",
      "mask_version 1.01\nbones 2\nmask -1\n",
      "mask_version 1.01\nbones 2\nmask 0\nmask 1\nmask 0\n",  // more entries than bones
      "mask_version 1.01\nmask 1\n",                           // no bones line
      "bones 2\nmask 1\n",                                     // no version line: nothing in its section
      "mask_version 1.01\nbones 2\n# " + std::string(300, 'x') + "\n",
  };
  DebugCapture quiet;
  for (const std::string& text : refused) {
    AnimClip clip;
    EXPECT_FALSE(ParseClipMask(clip, text.data(), text.size(), "m.msk")) << text;
    EXPECT_FALSE(clip.HasMask());
    EXPECT_EQ(clip.mpMaskedBones, nullptr);
  }
}

// An unexpected version is only reported and the mask is still accepted, unlike a missing version
// line, which is refused. A file with no mask lines is valid too.
TEST(ClipMaskTest, DodgyVersionIsReported) {
  DebugCapture capture;
  AnimClip clip;
  const std::string text = "mask_version 2\nbones 1\n";
  EXPECT_TRUE(ParseClipMask(clip, text.data(), text.size(), "m.msk"));
  EXPECT_TRUE(capture.Contains("Dodgy version 2")) << capture.Text();
  EXPECT_TRUE(capture.Contains("in MASK file - expecting 1.0")) << capture.Text();
}

// ---------------------------------------------------------------------------
// Frames into poses

class ClipFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four bones and three frames, which start at 0, 0.5 and 0.75 seconds.
    const std::string bytes = RampClip(4, {0.5f, 0.25f, 0.0f}).Bytes();
    ASSERT_TRUE(mLibrary.LoadClipFromMemory(kRamp, "ramp.bac", bytes.data(), bytes.size()));
  }
  static constexpr int32_t kRamp = 7;
  AnimClipLibrary mLibrary;
};

// A time that falls exactly on a boundary belongs to the interval it ends: 0.5 is still frame 0,
// and 0.5001 is frame 1. The time into the interval is not clamped, so 5.0 gives 5.0 - 0.5 = 4.5,
// and callers must allow for that.
TEST_F(ClipFrameTest, FrameAtTimeFindsTheInterval) {
  struct Case {
    float time;
    int32_t frame;
    float into;
  };
  const Case cases[] = {
      {0.0f, 0, 0.0f}, {0.5f, 0, 0.5f},   {0.5001f, 1, 0.0001f},
      {0.7f, 1, 0.2f}, {0.75f, 1, 0.25f}, {5.0f, 1, 4.5f},  // beyond the length: the last interval
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that leaves it unwritten fails the check.
    float into = -1.0f;
    EXPECT_EQ(mLibrary.FrameAtTime(kRamp, c.time, &into), c.frame) << c.time;
    EXPECT_NEAR(into, c.into, 1e-5f) << c.time;
  }
  float into = 0.0f;
  // A slot with no clip answers -1 instead of a frame.
  EXPECT_EQ(mLibrary.FrameAtTime(kRamp + 1, 0.3f, &into), -1);
}

TEST_F(ClipFrameTest, SamplingWritesOnlySharedAndSelectedBones) {
  SkeletonPose pose;
  ASSERT_TRUE(pose.Init(6));  // two bones more than the clip
  // With no selection passed to the sampler, the pose's own mask decides which bones are written.
  pose.mMask.mpBytes[2] = 0;
  mLibrary.SampleFrame(kRamp, 1, pose, nullptr);
  EXPECT_EQ(pose.mpPositions[1], RampPosition(1, 1));
  EXPECT_EQ(pose.mpRotations[3], RampRotation(1, 3));
  EXPECT_EQ(pose.mpPositions[2], cVector3(0, 0, 0));  // not selected
  EXPECT_EQ(pose.mpPositions[5], cVector3(0, 0, 0));  // not in the clip

  // Indexed by pose bone, each entry names the clip bone to read: pose bone 1 takes clip bone 3
  // and pose bone 3 takes clip bone 1. Entries 9 and 5 lie beyond the clip's four bones.
  const uint32_t remap[6] = {0, 3, 2, 1, 9, 5};
  mLibrary.SampleFrameRemapped(kRamp, 2, pose, remap, nullptr);
  EXPECT_EQ(pose.mpPositions[1], RampPosition(2, 3));
  EXPECT_EQ(pose.mpPositions[3], RampPosition(2, 1));
  EXPECT_EQ(pose.mpPositions[4], cVector3(0, 0, 0));  // maps beyond the clip

  SkeletonPose before;
  ASSERT_TRUE(before.Init(6));
  // Frames 0 to 2 exist, so 3 is the first one past the end. A new pose is used because the first
  // one already holds sampled values.
  mLibrary.SampleFrame(kRamp, 3, before, nullptr);  // frames outside the clip write nothing
  mLibrary.SampleFrame(kRamp, -1, before, nullptr);
  EXPECT_EQ(before.mpPositions[0], cVector3(0, 0, 0));
}

// A masked clip: bones its mask file does not list are always written,
// listed ones only where the caller's selection has them.
TEST_F(ClipFrameTest, MaskedClipWritesUnlistedBonesAlways) {
  const std::string bytes = RampClip(4, {0.5f, 0.0f}).Bytes();
  const std::string mask = "mask_version 1.01\nbones 4\nmask 2\nmask 3\n";
  ASSERT_TRUE(mLibrary.LoadClipFromMemory(8, "masked.bac", bytes.data(), bytes.size(), mask.data(), mask.size()));
  SkeletonPose pose;
  ASSERT_TRUE(pose.Init(4));
  BoneMask selection;
  ASSERT_TRUE(selection.Init(4));
  // Everything is cleared first, so bone 3 is the only one selected.
  selection.SetAll(0);
  selection.mpBytes[3] = 1;
  mLibrary.SampleFrame(8, 1, pose, &selection);
  EXPECT_EQ(pose.mpPositions[0], RampPosition(1, 0));  // unlisted, unselected: written
  EXPECT_EQ(pose.mpPositions[1], RampPosition(1, 1));
  EXPECT_EQ(pose.mpPositions[2], cVector3(0, 0, 0));   // listed, unselected: kept
  EXPECT_EQ(pose.mpPositions[3], RampPosition(1, 3));  // listed, selected: written
}

// ---------------------------------------------------------------------------
// The library

class ClipLibraryTest : public ContentFolderTest {
 protected:
  void TearDown() override {
    // The hook is set through a free function and outlives the fixture, so it is cleared here to
    // keep it from running in later tests.
    SetUnloadNamedClipsHook(nullptr);
    ContentFolderTest::TearDown();
  }
  AnimClipLibrary mLibrary;
};

// Kept at namespace scope so that the hook can count without capturing anything.
int gNamedClipsDropped = 0;

TEST_F(ClipLibraryTest, RequestsFollowTheLoadingRules) {
  const std::string clip = RampClip(2, {0.5f, 0.0f}).Bytes();
  Put("Anims/run.bac", clip);
  Put("Anims/run.bal", clip);
  Put("Anims/masked.bac", clip);
  Put("Anims/masked.msk", "mask_version 1.01\nbones 2\nmask 1\n");
  Put("Anims/broken.bac", clip.substr(0, 50));
  // This file exists, so its refusal comes from the upper-case extension and not from a missing
  // file.
  Put("Anims/RUN.BAC", clip);
  DebugCapture capture;
  // Only the first three requests load. Slot 0 is already taken when its second request comes, and
  // 260 is refused although its file is good; cut to a byte it would be 4, the slot checked below
  // to stay empty.
  ClipRequest requests[] = {{0, "Anims/run.bac"},    {1, "Anims/run.bal"},  {2, "Anims/masked.bac"},
                            {3, "Anims/broken.bac"}, {4, "Anims/RUN.BAC"},  {0, "Anims/run.bal"},
                            {5, "Anims/none.bac"},   {260, "Anims/run.bac"}};
  EXPECT_EQ(mLibrary.LoadClips(requests, 8), 3);
  ASSERT_NE(mLibrary.GetLoadedClip(0), nullptr);
  ASSERT_NE(mLibrary.GetLoadedClip(1), nullptr);
  EXPECT_EQ(mLibrary.GetLoadedClip(1)->mLength, mLibrary.GetLoadedClip(0)->mLength);  // ".bal" alike
  EXPECT_FALSE(mLibrary.GetLoadedClip(0)->HasMask());                                 // no ".msk" beside it
  EXPECT_TRUE(mLibrary.GetLoadedClip(2)->HasMask());
  EXPECT_TRUE(capture.Contains("WARNING: Animation clip 'Anims/run.bal' is already loaded"));
  EXPECT_TRUE(capture.Contains("Animation clip 'Anims/RUN.BAC' does not have valid file extension"));
  // A request refused for its extension never gets a slot, whereas a clip that fails to load keeps
  // one.
  EXPECT_EQ(mLibrary.GetSlot(4), nullptr);
  // A failed clip stays in its slot, unloaded; frame work on it does nothing.
  EXPECT_TRUE(capture.Contains("Failed to load animation 'Anims/broken.bac'"));
  ASSERT_NE(mLibrary.GetSlot(3), nullptr);
  EXPECT_FALSE(mLibrary.GetSlot(3)->IsLoaded());
  EXPECT_EQ(mLibrary.GetLoadedClip(3), nullptr);
  EXPECT_TRUE(capture.Contains("Failed to load animation 'Anims/none.bac'"));
  // A later request replaces the failed clip.
  EXPECT_EQ(mLibrary.LoadClip(3, "Anims/run.bac"), 1);
  // The rule against loading into a used slot applies to loaded clips only, so the failed one does
  // not block this request.
  EXPECT_NE(mLibrary.GetLoadedClip(3), nullptr);
}

TEST_F(ClipLibraryTest, UnloadingEmptiesSlotsAndDropsNamedClips) {
  const std::string clip = RampClip(1, {0.0f}).Bytes();
  ASSERT_TRUE(mLibrary.LoadClipFromMemory(10, "a.bac", clip.data(), clip.size()));
  ASSERT_TRUE(mLibrary.LoadClipFromMemory(11, "b.bac", clip.data(), clip.size()));
  mLibrary.UnloadClip(10);
  mLibrary.UnloadClip(10);  // an empty slot is left alone
  EXPECT_EQ(mLibrary.GetSlot(10), nullptr);
  gNamedClipsDropped = 0;
  // Installed after the single unloads, so the count covers UnloadAll alone.
  SetUnloadNamedClipsHook([] { ++gNamedClipsDropped; });
  mLibrary.UnloadAll();
  EXPECT_EQ(mLibrary.GetSlot(11), nullptr);
  EXPECT_EQ(gNamedClipsDropped, 1);
}

}  // namespace
