// The cue database and the sound lookup table: keys and defaults, cues
// without samples, the sample keys 1..N, pitch keys, finding by name in any
// case, a wrong file version, reloads and sample counts no array can hold;
// the lookup table's capacity, late additions, duplicates and long names.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "core/files/Files.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

// Wraps cue elements in the root and section the loader expects. Only the version test passes
// another version.
std::string CueFile(const std::string& cues, const std::string& version = "1.0") {
  return "<Root FileVersion=\"" + version + "\">\n<SoundCues>\n" + cues + "</SoundCues>\n</Root>\n";
}

// Loads cue text from memory against a small sound table, so no content folder is needed. The
// table's entries avoid bank 0 sample 0, the pair an unknown name resolves to, so a real match can
// never be mistaken for the default.
class SoundCueDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Room for exactly the three elements below; a fourth would be ignored unless this number
    // grows too.
    mTable.Create(3);
    mTable.AddElement("tone", 0, 4);
    // The capital is deliberate: the cues ask for "smash", which makes the lookup prove that case
    // does not matter.
    mTable.AddElement("Smash", 22, 1);
    mTable.AddElement("stereo", 0, 2);
    // Names can be found only once they are hashed, so this comes after the last AddElement.
    mTable.InitData();
  }
  // The text is copied into a member because the stream reads straight from its bytes, and because
  // one test loads the same text again into a second database. Each call replaces the cues of the
  // one before.
  void Load(const std::string& text) {
    mText = text;
    cFixedMemoryStream stream(mText.data(), static_cast<uint32_t>(mText.size()), static_cast<int32_t>(mText.size()),
                              kOpenRead);
    mDatabase.LoadFromStream(&stream, &mTable);
  }

  std::string mText;
  SoundLookupTable mTable;
  SoundCueDatabase mDatabase;
  DebugCapture mDebug;
};

TEST_F(SoundCueDatabaseTest, KeysAreReadIntoTheirFieldsAndAbsentKeysKeepTheDefaults) {
  Load(CueFile(
      "<Cue CueName=\"Full\" Type=\"3\" NumberOfSounds=\"2\" SoundName1=\"smash\" SoundName2=\"tone\" Volume=\"0.5\" "
      "MinAudDist=\"2\" MaxAudDist=\"40\" IsLooping=\"1\" IsGlobal=\"1\" IsRandom=\"1\" Is3D=\"1\" IsStereo=\"1\" "
      "IsEnvelope=\"1\" IsSentance=\"1\" ReverbLevel=\"0.3\" FadeVol=\"0.1\" MinRandom=\"2\" MaxRandom=\"3\" "
      "MinLenRandom=\"4\" MaxLenRandom=\"6\" FadeOutTimeMod=\"7\" FadeInTimeMod=\"8\" FadeToV2TimeMod=\"9\" "
      "LFO1RateMod=\"1.5\" LFO2RateMod=\"2.5\" LFO3RateMod=\"3.5\" LFO1AmplitudeMod=\"0.1\" LFO2AmplitudeMod=\"0.3\" "
      "LFO3AmplitudeMod=\"0.4\" LFO1Type=\"1\" LFO2Type=\"2\" LFO3Type=\"-5\" SlowMo=\"0\" FadeInStartPoint=\"0.1\" "
      "FadeInEndPoint=\"0.2\" FadeOutStartPoint=\"0.3\" FadeOutEndPoint=\"0.4\" CodeCrossFade=\"1\" "
      "SampleOverLap=\"0.25\" SampleLength=\"1.75\" />\n"
      "<Cue CueName=\"Bare\" />\n"));
  ASSERT_EQ(mDatabase.GetCount(), 2);
  const SoundCue& c = *mDatabase.GetCue(0);
  EXPECT_EQ(c.mCueNameHash, HashName("Full"));
  EXPECT_EQ(c.mType, 3);
  ASSERT_TRUE(c.HasSamples());
  EXPECT_EQ(c.mpSoundNameHashes[0], HashName("smash"));
  EXPECT_EQ(c.mpBankIds[0], 22);  // resolved through the table, in any case
  EXPECT_EQ(c.mpSampleIndices[0], 1);
  EXPECT_EQ(c.mpBankIds[1], 0);
  EXPECT_EQ(c.mpSampleIndices[1], 4);
  // Matched with the expected values by position, so a new key must go into both lists at the same
  // place. A failure prints the index: float key 4, for example, is mFadeVol, expected 0.1.
  const float floats[] = {c.mVolume,
                          c.mMinAudDist,
                          c.mMaxAudDist,
                          c.mReverbLevel,
                          c.mFadeVol,
                          c.mMinRandom,
                          c.mMaxRandom,
                          c.mMinLenRandom,
                          c.mMaxLenRandom,
                          c.mFadeOutTimeMod,
                          c.mFadeInTimeMod,
                          c.mFadeToV2TimeMod,
                          c.mLFORateMod[0],
                          c.mLFORateMod[1],
                          c.mLFORateMod[2],
                          c.mLFOAmplitudeMod[0],
                          c.mLFOAmplitudeMod[1],
                          c.mLFOAmplitudeMod[2],
                          c.mFadeInStartPoint,
                          c.mFadeInEndPoint,
                          c.mFadeOutStartPoint,
                          c.mFadeOutEndPoint,
                          c.mSampleOverLap,
                          c.mSampleLength};
  const float expected[] = {0.5f, 2,    40,   0.3f, 0.1f, 2,    3,    4,    6,    7,    8,     9,
                            1.5f, 2.5f, 3.5f, 0.1f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.25f, 1.75f};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(floats[i], expected[i]) << "float key " << i;
  const int32_t ints[] = {c.mIsLooping,  c.mIsGlobal,   c.mIsRandom,   c.mIs3D,       c.mIsStereo, c.mIsEnvelope,
                          c.mIsSentance, c.mLFOType[0], c.mLFOType[1], c.mLFOType[2], c.mSlowMo,   c.mCodeCrossFade};
  // The -5 comes from LFO3Type and is stored as it stands, with no clamping to a range. SlowMo is
  // 0 in the file because its default is 1, so a key that was not read would show.
  const int32_t expectedInts[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, -5, 0, 1};
  for (size_t i = 0; i < std::size(expectedInts); ++i) EXPECT_EQ(ints[i], expectedInts[i]) << "integer key " << i;

  // The defaults, each absent key reported as missing.
  const SoundCue& d = *mDatabase.GetCue(1);
  // A newly constructed cue supplies the default LFO rates, so their values need not be repeated
  // here. The memcmp below demands that all three match bit for bit.
  const SoundCue fresh;
  EXPECT_EQ(d.mType, 0);
  // NumberOfSounds is absent too, and that alone makes it a cue without samples.
  EXPECT_EQ(d.mHasNoSamples, 1);
  EXPECT_FLOAT_EQ(d.mVolume, 1.0f);
  EXPECT_FLOAT_EQ(d.mMinAudDist, 5.0f);
  EXPECT_FLOAT_EQ(d.mMaxAudDist, 75.0f);
  EXPECT_FLOAT_EQ(d.mFadeVol, 0.5f);
  EXPECT_FLOAT_EQ(d.mSampleOverLap, 0.2f);
  EXPECT_FLOAT_EQ(d.mLFOAmplitudeMod[2], 0.2f);
  EXPECT_EQ(d.mSlowMo, 1);
  EXPECT_EQ(std::memcmp(d.mLFORateMod, fresh.mLFORateMod, sizeof fresh.mLFORateMod), 0);
  EXPECT_TRUE(mDebug.Contains("Couldn't find attribute `SampleLength'"));
}

TEST_F(SoundCueDatabaseTest, ACueWithoutSoundsHasNoArraysButReadsItsOtherKeys) {
  // A negative count is treated like 0. SoundName1 is given in both cases to show that the count
  // decides, not the presence of names.
  for (const char* count : {"0", "-3"}) {
    Load(CueFile("<Cue CueName=\"Duck\" NumberOfSounds=\"" + std::string(count) +
                 "\" SoundName1=\"tone\" FadeVol=\"0.3\" />\n"));
    const SoundCue& cue = *mDatabase.GetCue(0);
    EXPECT_EQ(cue.mHasNoSamples, 1) << count;
    EXPECT_FALSE(cue.HasSamples());
    EXPECT_EQ(cue.mpSoundNameHashes, nullptr);
    EXPECT_EQ(cue.mpBankIds, nullptr);
    EXPECT_EQ(cue.mpSampleIndices, nullptr);
    // Having no samples does not end the reading of the cue, so keys after the sound names still
    // arrive.
    EXPECT_FLOAT_EQ(cue.mFadeVol, 0.3f);
  }
}

TEST_F(SoundCueDatabaseTest, SampleKeysAreReadForOneToNExactly) {
  // The keys count from 1 and the arrays from 0, so SoundName3 lands at index 2. SoundName0 and
  // SoundName4 lie outside 1 to 3 and must leave no trace.
  Load(
      CueFile("<Cue CueName=\"A\" NumberOfSounds=\"3\" SoundName0=\"smash\" SoundName1=\"tone\" SoundName3=\"stereo\" "
              "SoundName4=\"smash\" />\n"));
  const SoundCue& cue = *mDatabase.GetCue(0);
  ASSERT_EQ(cue.mNumberOfSounds, 3);
  EXPECT_EQ(cue.mpSoundNameHashes[0], HashName("tone"));
  // SoundName2 is absent: its hash stays -1, which no sample has, so it
  // plays the table's default, bank 0 sample 0.
  EXPECT_EQ(cue.mpSoundNameHashes[1], 0xFFFFFFFFu);
  EXPECT_EQ(cue.mpBankIds[1], 0);
  EXPECT_EQ(cue.mpSampleIndices[1], 0);
  EXPECT_EQ(cue.mpSoundNameHashes[2], HashName("stereo"));
  EXPECT_EQ(cue.mpSampleIndices[2], 2);
  // The gap is reported by key name, so the mistake can be found in the file.
  EXPECT_TRUE(mDebug.Contains("SoundName2"));
}

TEST_F(SoundCueDatabaseTest, SampleNamesTheTableLacksPlayBankZeroSampleZero) {
  Load(CueFile("<Cue CueName=\"A\" NumberOfSounds=\"1\" SoundName1=\"nowhere\" />\n"));
  EXPECT_EQ(mDatabase.GetCue(0)->mpBankIds[0], 0);
  EXPECT_EQ(mDatabase.GetCue(0)->mpSampleIndices[0], 0);
  // Without a table every sample resolves the same way.
  SoundCueDatabase plain;
  // A new stream over the same text, since the first one has already been read to load mDatabase.
  cFixedMemoryStream stream(mText.data(), static_cast<uint32_t>(mText.size()), static_cast<int32_t>(mText.size()),
                            kOpenRead);
  plain.LoadFromStream(&stream, nullptr);
  EXPECT_EQ(plain.GetCue(0)->mpBankIds[0], 0);
}

TEST_F(SoundCueDatabaseTest, SampleCountsNoArrayCanHoldLeaveTheCueWithoutSamples) {
  // 257 is one more than a cue may hold. 2147483647 is the largest int32_t, where a size in bytes
  // worked out in 32 bits would overflow, so the count must be checked before anything is
  // allocated.
  for (const char* count : {"2147483647", "257"}) {
    // Without this the second round could pass on the message left by the first.
    mDebug.Clear();
    Load(CueFile("<Cue CueName=\"Huge\" NumberOfSounds=\"" + std::string(count) + "\" Volume=\"0.4\" />\n" +
                 "<Cue CueName=\"Next\" NumberOfSounds=\"1\" SoundName1=\"tone\" />\n"));
    ASSERT_EQ(mDatabase.GetCount(), 2) << count;
    const SoundCue& cue = *mDatabase.GetCue(0);
    EXPECT_FALSE(cue.HasSamples()) << count;
    EXPECT_EQ(cue.mHasNoSamples, 1);
    EXPECT_EQ(cue.mpBankIds, nullptr);
    EXPECT_FLOAT_EQ(cue.mVolume, 0.4f);
    EXPECT_TRUE(mDebug.Contains("the cue has no samples")) << count;
    // The cue after the refused one still loads in full: "tone" resolves to sample 4.
    EXPECT_EQ(mDatabase.GetCue(1)->mpSampleIndices[0], 4);
  }
  // The most a cue may hold loads.
  Load(CueFile("<Cue CueName=\"Most\" NumberOfSounds=\"256\" />\n"));
  // No SoundName key is given, yet the cue has samples, because the arrays are sized by the count.
  // 256 is allowed and 257 is not.
  EXPECT_TRUE(mDatabase.GetCue(0)->HasSamples());
}

TEST_F(SoundCueDatabaseTest, PitchKeysAreSemitonesStoredAsRatios) {
  // The ratio is 2 to the power of semitones / 12: 12 gives 2, -12 gives 0.5, and 7 gives
  // 2^(7/12), about 1.4983. FadeOutStartPitch is left out to test its default.
  Load(CueFile("<Cue CueName=\"Engine\" FadeInStartPitch=\"12\" FadeInEndPitch=\"-12\" FadeOutEndPitch=\"7\" />\n"));
  const SoundCue& cue = *mDatabase.GetCue(0);
  EXPECT_NEAR(cue.mFadeInStartPitch, 2.0f, 1e-4f);
  EXPECT_NEAR(cue.mFadeInEndPitch, 0.5f, 1e-4f);
  EXPECT_NEAR(cue.mFadeOutStartPitch, 1.0f, 1e-6f);  // left out: 0 semitones
  EXPECT_NEAR(cue.mFadeOutEndPitch, 1.4983f, 1e-3f);
  const struct {
    float semitones, ratio, tolerance;
  } kCases[] = {{12.0f, 2.0f, 1e-4f}, {-12.0f, 0.5f, 1e-4f}, {0.0f, 1.0f, 0.0f}, {24.0f, 4.0f, 1e-3f}};
  // Zero semitones has tolerance 0: the ratio must be exactly 1, so an unshifted sound keeps its
  // pitch.
  for (const auto& c : kCases) EXPECT_NEAR(SemitonesToPitch(c.semitones), c.ratio, c.tolerance) << c.semitones;
}

TEST_F(SoundCueDatabaseTest, CuesAreFoundByNameInAnyCaseTheFirstOfAName) {
  const std::string longName(70, 'x');
  Load(
      CueFile("<Cue CueName=\"Crash_Big\" />\n<Cue CueName=\"Other\" />\n<Cue CueName=\"CRASH_BIG\" />\n"
              "<Cue CueName=\"" +
              longName + "\" />\n"));
  // CRASH_BIG at index 2 has the same name once case is ignored, and the earlier cue wins. The
  // duplicate still takes up an index, which is why the long name is at 3.
  EXPECT_EQ(mDatabase.FindCue("crash_big"), 0);
  EXPECT_EQ(mDatabase.FindCue("Other"), 1);
  EXPECT_EQ(mDatabase.FindCue("none"), -1);
  // A null name is answered like an unknown one.
  EXPECT_EQ(mDatabase.FindCue(nullptr), -1);
  EXPECT_EQ(mDatabase.FindCueByHash(HashCueName("OTHER")), 1);
  // Only a name's first 64 characters count in the file.
  EXPECT_EQ(mDatabase.FindCue(longName.substr(0, 64).c_str()), 3);
  EXPECT_EQ(mDatabase.GetCue(-1), nullptr);
  // Four cues are loaded, so 4 is the first index past the end.
  EXPECT_EQ(mDatabase.GetCue(4), nullptr);
  ASSERT_NE(mDatabase.GetCue(3), nullptr);
}

class SoundCueFileTest : public ContentFolderTest {
 protected:
  void TearDown() override {
    // The database is a single shared object that outlives a test, so it is destroyed here and the
    // next Create starts with an empty one.
    SoundCueDatabase::Destroy();
    ContentFolderTest::TearDown();
  }
  DebugCapture mDebug;
};

TEST_F(SoundCueFileTest, AMissingFileLeavesTheDatabaseEmptyAndAReloadReadsTheNewFile) {
  SoundCueDatabase* database = SoundCueDatabase::Create();
  database->Load(nullptr);
  EXPECT_EQ(database->GetCount(), 0);
  // FindSoundCue takes no database and asks the shared one, so with no cues loaded each name gives
  // -1.
  EXPECT_EQ(FindSoundCue("Any"), -1);
  EXPECT_TRUE(mDebug.Contains("cannot open Settings/Sound.xml"));

  Put(kSoundCueFileName, CueFile("<Cue CueName=\"One\" />\n<Cue CueName=\"Two\" />\n"));
  database->Load(nullptr);
  EXPECT_EQ(database->GetCount(), 2);
  EXPECT_EQ(FindSoundCue("Two"), 1);
  Put(kSoundCueFileName, CueFile("<Cue CueName=\"Two\" />\n"));
  database->Clear();
  database->Load(nullptr);
  EXPECT_EQ(database->GetCount(), 1);
  // Two moves from index 1 to 0 with the new file, so an index kept from before a reload may name
  // another cue and has to be looked up again.
  EXPECT_EQ(FindSoundCue("Two"), 0);
  EXPECT_EQ(FindSoundCue("One"), -1);
  EXPECT_EQ(SoundCueDatabase::Create(), database);  // one database
}

TEST_F(SoundCueFileTest, AnotherFileVersionStillLoadsWithAWarning) {
  // The version is only compared and reported; a mismatch does not stop the cues from loading.
  Put(kSoundCueFileName, CueFile("<Cue CueName=\"One\" />\n", "2.0"));
  SoundCueDatabase* database = SoundCueDatabase::Create();
  database->Load(nullptr);
  EXPECT_EQ(database->GetCount(), 1);
  EXPECT_TRUE(mDebug.Contains("File version of"));
}

// ---- The lookup table ----------------------------------------------------------------------

TEST(SoundLookupTableTest, ElementsBeyondTheCapacityAreIgnored) {
  SoundLookupTable table;
  table.Create(2);
  table.AddElement("a", 1, 1);
  table.AddElement("b", 2, 2);
  table.AddElement("c", 3, 3);
  EXPECT_EQ(table.GetCount(), 2);
  // Starting at -1 shows that a failed lookup still writes its outputs: both become 0, so a caller
  // that ignores the result gets bank 0 sample 0.
  int32_t bank = -1, sample = -1;
  EXPECT_FALSE(table.FindByName("c", &bank, &sample));
  EXPECT_EQ(bank, 0);
  EXPECT_EQ(sample, 0);
  DebugCapture quiet;
  // One over the limit is refused outright, not cut down to the limit, so the capacity becomes 0.
  table.Create(SoundLookupTable::kMaxElements + 1);
  EXPECT_EQ(table.GetCapacity(), 0);
  EXPECT_TRUE(quiet.Contains("refused"));
  // A negative capacity also ends as 0, and the add that follows is dropped instead of writing out
  // of bounds.
  table.Create(-4);
  EXPECT_EQ(table.GetCapacity(), 0);
  table.AddElement("a", 1, 1);  // no room
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(SoundLookupTableTest, ElementsAddedAfterTheFirstLookupWaitForInitData) {
  SoundLookupTable table;
  table.Create(4);
  table.AddElement("first", 5, 6);
  int32_t bank = -1, sample = -1;
  EXPECT_TRUE(table.FindByName("FIRST", &bank, &sample));  // prepares itself
  EXPECT_EQ(bank, 5);
  EXPECT_EQ(sample, 6);
  table.AddElement("late", 7, 8);
  // The first lookup marked the table as hashed, so this one does not prepare it again. "late" is
  // in the table but has no hash yet, and only InitData gives it one.
  EXPECT_FALSE(table.FindByName("late", &bank, &sample));
  table.InitData();
  EXPECT_TRUE(table.FindByName("late", &bank, &sample));
  EXPECT_EQ(bank, 7);
  // The flag outlives Create and Clear.
  table.Clear();
  table.Create(2);
  table.AddElement("again", 1, 2);
  EXPECT_TRUE(table.IsHashed());
  // Whoever refills a table that was used before must call InitData again; lookups no longer do it
  // for them.
  EXPECT_FALSE(table.FindByName("again", &bank, &sample));
}

TEST(SoundLookupTableTest, TheFirstOfTwoEqualNamesWinsAndNamesKeep63Characters) {
  SoundLookupTable table;
  table.Create(3);
  table.AddElement("Twice", 1, 1);
  table.AddElement("twice", 2, 2);
  const std::string longName(70, 'n');
  table.AddElement(longName.c_str(), 3, 3);
  table.InitData();
  int32_t bank = -1, sample = -1;
  EXPECT_TRUE(table.FindByName("TWICE", &bank, &sample));
  EXPECT_EQ(bank, 1);
  // The 70 characters are cut to 63 on the way in. The hash comes from the cut name, so the full
  // name misses below and its first 63 characters match. Cue names keep 64, so the two limits must
  // not be mixed up.
  EXPECT_EQ(std::strlen(table.GetElement(2)->mName), 63u);
  EXPECT_FALSE(table.FindByName(longName.c_str(), &bank, &sample));
  EXPECT_TRUE(table.FindByName(longName.substr(0, 63).c_str(), &bank, &sample));
  EXPECT_EQ(bank, 3);
}

}  // namespace
