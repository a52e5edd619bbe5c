// The settings file: what Save writes, how Load reads it back, the defaults,
// and the failures of both.
#include "core/shell/GlobalTweaks.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "Platform/Files.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "support/SaveFaults.h"

namespace {

using Layout = std::map<std::string, std::set<std::string>>;

// Groups and their keys as they stand in an XML settings text.
Layout ReadLayout(const std::string& text) {
  // Sets and a map leave out order and values, so layouts compare equal whatever order the
  // attributes were written in.
  TiXmlDocument document;
  document.Parse(text.c_str());
  Layout layout;
  const TiXmlElement* root = document.RootElement();
  // Text without a root element gives an empty layout, which then fails the comparison instead of
  // dereferencing null.
  if (root == nullptr) return layout;
  // The root's attributes are filed under "Root" whatever the element is called, while the groups
  // below go by their element names.
  for (const TiXmlAttribute* a = root->FirstAttribute(); a != nullptr; a = a->Next()) layout["Root"].insert(a->Name());
  for (const TiXmlElement* group = root->FirstChildElement(); group != nullptr; group = group->NextSiblingElement()) {
    // Indexing creates the entry at once, so a group without attributes still appears, with an
    // empty set.
    std::set<std::string>& keys = layout[group->Value()];
    for (const TiXmlAttribute* a = group->FirstAttribute(); a != nullptr; a = a->Next()) keys.insert(a->Name());
  }
  return layout;
}

// Gives each test a content folder with an empty Settings directory, and tweaks at their initial
// values. The tweaks are one process-wide object, so they are put back afterwards as well.
// Assigning a fresh GlobalTweaks is deliberate: ResetGlobalTweaks leaves some fields as they are,
// so values could leak from one test to the next.
class GlobalTweaksTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    GetGlobalTweaks() = GlobalTweaks{};
    // Save does not create this directory; with it removed, as in the failure test, the file
    // cannot be opened.
    std::filesystem::create_directories(mTop / "Settings");
  }
  void TearDown() override {
    GetGlobalTweaks() = GlobalTweaks{};
    ContentFolderTest::TearDown();
  }
  // As a member it is constructed before SetUp, so it catches log output from the whole test.
  DebugCapture mCapture;
};

TEST_F(GlobalTweaksTest, SaveWritesTheShippedLayout) {
  ASSERT_TRUE(GlobalSettings::Save());
  // The match is exact both ways: a key Save adds fails the test just as one it drops does.
  // mNoInputDuration and the Vibro group are absent because Save does not write them, and the next
  // test depends on that.
  const Layout expected = {
      {"Root", {"FileVersion"}},
      {"Crashing",
       {"mMinCrashRespotTime", "mMaxCrashRespotTime", "mRagdollStationaryCrashRespotDelayTime", "mBailTime",
        "mBailSwerveRight", "mBailSwerveUp", "mBoneBreakFactor", "mBoneFractureFactor", "mCrashSloMoTimeScaleSlow",
        "mCrashSloMoTimeScaleNormal", "mCrashSloMoTimeScaleFast", "mPhysicsTimeScaleTimeScale"}},
      {"DriverTweaks", {"mPlayerDrunkSteerModifier", "mPlayerAlwaysNitroAccelerationValue"}},
      {"NumVehicles", {"mNumATVModels", "mNumMotoModels", "mNumDirtModels"}},
      {"ObjectListSizes",
       {"mObjectListSize_Object", "mObjectListSize_Physical", "mObjectListSize_PhysicalStatic",
        "mObjectListSize_PhysicalDynamic", "mObjectListSize_PhysicalScripted", "mObjectListSize_Vehicle",
        "mObjectListSize_Render", "mObjectListSize_Colliding", "mObjectListSize_Smashing",
        "mObjectListSize_ProcessInputs", "mObjectListSize_Kill", "mSmashingBodyPoolSize"}},
      {"Misc", {"mCameraLookFollowTransitionSpeed", "mHangTime"}},
      {"TerritoryVersion", {"mbIsEuroVersion"}},
  };
  EXPECT_EQ(ReadLayout(Slurp("Settings/Settings.xml")), expected);
}

TEST_F(GlobalTweaksTest, ASavedFileLoadsBackWithTheFourUnsavedKeysMissing) {
  GetGlobalTweaks().mHangTime = 0.25f;
  GetGlobalTweaks().mbIsEuroVersion = 1;
  // Above 2147483647, the largest signed 32-bit value, so it survives the round trip only if it is
  // written and read as unsigned. The -7 below checks the signed fields in the same way.
  GetGlobalTweaks().mNumDirtModels = 4000000000u;
  GetGlobalTweaks().mObjectListSize_Kill = -7;
  GetGlobalTweaks().mBailTime = 1.5f;
  ASSERT_TRUE(GlobalSettings::Save());

  // Wiping the object after saving means the values checked below can only have come from the
  // file.
  GetGlobalTweaks() = GlobalTweaks{};
  // These two keys are not in the saved file. Unusual values make it visible if Load were to put a
  // default in place of a missing key.
  GetGlobalTweaks().mNoInputDuration = 9.0f;
  GetGlobalTweaks().mVibro_Time = 8.0f;
  // False here means that some keys were missing, not that nothing was read: the keys that were
  // found have been applied. A caller cannot take false as a sign that the tweaks are unchanged.
  EXPECT_FALSE(GlobalSettings::Load());
  // The groups after the missing "Vibro" still load.
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mHangTime, 0.25f);
  EXPECT_EQ(GetGlobalTweaks().mbIsEuroVersion, 1);
  EXPECT_EQ(GetGlobalTweaks().mNumDirtModels, 4000000000u);
  EXPECT_EQ(GetGlobalTweaks().mObjectListSize_Kill, -7);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mBailTime, 1.5f);
  // The missing keys keep what they held.
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mNoInputDuration, 9.0f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mVibro_Time, 8.0f);
  // This test never sets the field, so it still has its initial 1.0, unlike the two marked values
  // above.
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mVibro_UnitImpulse, 1.0f);
}

TEST_F(GlobalTweaksTest, AFileWithEveryKeyLoadsCleanly) {
  // Holds the four keys Save leaves out, mNoInputDuration and the three of Vibro, as well as all
  // those it writes. Load returns true only because none is missing, so a key newly required by
  // Load has to be added here too.
  Put("Settings/Settings.xml",
      "<Root FileVersion=\"1.0\">\n"
      "<Crashing mMinCrashRespotTime=\"3\" mMaxCrashRespotTime=\"20\" mRagdollStationaryCrashRespotDelayTime=\"20\""
      " mBailTime=\"1\" mBailSwerveRight=\"2\" mBailSwerveUp=\"3\" mNoInputDuration=\"0.5\" mBoneBreakFactor=\"1\""
      " mBoneFractureFactor=\"1\" mCrashSloMoTimeScaleSlow=\"0.05\" mCrashSloMoTimeScaleNormal=\"0.2\""
      " mCrashSloMoTimeScaleFast=\"1\" mPhysicsTimeScaleTimeScale=\"0.5\"/>\n"
      "<DriverTweaks mPlayerDrunkSteerModifier=\"0.9\" mPlayerAlwaysNitroAccelerationValue=\"0.75\"/>\n"
      "<NumVehicles mNumATVModels=\"3\" mNumMotoModels=\"3\" mNumDirtModels=\"2\"/>\n"
      "<ObjectListSizes mObjectListSize_Object=\"401\" mObjectListSize_Physical=\"400\""
      " mObjectListSize_PhysicalStatic=\"400\" mObjectListSize_PhysicalDynamic=\"400\""
      " mObjectListSize_PhysicalScripted=\"50\" mObjectListSize_Vehicle=\"400\" mObjectListSize_Render=\"550\""
      " mObjectListSize_Colliding=\"400\" mObjectListSize_Smashing=\"400\" mObjectListSize_ProcessInputs=\"400\""
      " mObjectListSize_Kill=\"400\" mSmashingBodyPoolSize=\"40\"/>\n"
      "<Vibro mVibro_Time=\"2\" mVibro_MinImpulse=\"0\" mVibro_UnitImpulse=\"1\"/>\n"
      "<Misc mCameraLookFollowTransitionSpeed=\"3\" mHangTime=\"0.1\"/>\n"
      "<TerritoryVersion mbIsEuroVersion=\"0\"/>\n"
      "</Root>\n");
  EXPECT_TRUE(GlobalSettings::Load());
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mMinCrashRespotTime, 3.0f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mNoInputDuration, 0.5f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mPlayerDrunkSteerModifier, 0.9f);
  EXPECT_EQ(GetGlobalTweaks().mObjectListSize_Object, 401);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mVibro_Time, 2.0f);
}

TEST_F(GlobalTweaksTest, FailuresLeaveTheValuesAndReportFalse) {
  // Differs from the 0.1 that ResetGlobalTweaks sets, so a failed Load that fell back to that
  // value would be noticed.
  GetGlobalTweaks().mHangTime = 0.5f;
  EXPECT_FALSE(GlobalSettings::Load());  // no file
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mHangTime, 0.5f);

  std::filesystem::remove_all(mTop / "Settings");
  EXPECT_FALSE(GlobalSettings::Save());  // cannot be created
  EXPECT_TRUE(mCapture.Contains("cannot open"));

  std::filesystem::create_directories(mTop / "Settings");
  // The directory exists again, so opening succeeds and the failure comes from writing, a
  // different path from the one above. The fault stays in force until ClearFileFaults.
  Platform::FailFileOps(Platform::FileOp::Write, Platform::kErrorDiskFull);
  EXPECT_FALSE(GlobalSettings::Save());  // opened, but the document never reached it
  Platform::ClearFileFaults();
  // Succeeding with the fault removed shows that the fault caused the failure and that a failed
  // save does not block the next one.
  EXPECT_TRUE(GlobalSettings::Save());
}

TEST_F(GlobalTweaksTest, ASaveNeverLosesTheLastGoodFile) {
  // A fault anywhere in the save, its flush or its rename keeps the old
  // file, and Save says it failed.
  mCapture.Clear();
  // The helper gets the file's path, the old text to protect and Save as a callback, so it can run
  // the save under the faults it sets.
  savefaults::ExpectSaveNeverLosesTheOldFile(mTop / "Settings" / "Settings.xml",
                                             "<Root FileVersion=\"1.0\">\n<Misc mHangTime=\"0.5\"/>\n</Root>\n",
                                             [] { return GlobalSettings::Save(); });
  EXPECT_TRUE(mCapture.Contains("GlobalSettings.Save: writing 'Settings/Settings.xml' failed"));
  // The old text has only a Misc group, so finding Crashing proves that the file now on disk was
  // written by a Save that succeeded.
  EXPECT_EQ(ReadLayout(Slurp("Settings/Settings.xml")).count("Crashing"), 1u);
}

TEST_F(GlobalTweaksTest, ResetKeepsTheValuesThatOnlyHaveAnInitialValue) {
  // Every field gets a value unlike its default, so the checks can tell a field that was reset
  // from one left alone.
  GetGlobalTweaks().mHangTime = 5.0f;
  GetGlobalTweaks().mObjectListSize_Render = 1;
  GetGlobalTweaks().mbIsEuroVersion = 1;
  GetGlobalTweaks().mBoneBreakFactor = 5.0f;
  GetGlobalTweaks().mBoneFractureFactor = 5.0f;
  GetGlobalTweaks().mPlayerDrunkSteerModifier = 5.0f;
  GetGlobalTweaks().mPlayerAlwaysNitroAccelerationValue = 5.0f;
  GetGlobalTweaks().mObjectListSize_Object = 5;
  // Restores only some of the fields: mObjectListSize_Render goes from 1 back to 550, while
  // mObjectListSize_Object stays at 5. It is therefore no substitute for assigning GlobalTweaks{},
  // which sets every field.
  ResetGlobalTweaks();
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mHangTime, 0.1f);
  EXPECT_EQ(GetGlobalTweaks().mObjectListSize_Render, 550);
  EXPECT_EQ(GetGlobalTweaks().mbIsEuroVersion, 0);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mBoneBreakFactor, 5.0f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mBoneFractureFactor, 5.0f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mPlayerDrunkSteerModifier, 5.0f);
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mPlayerAlwaysNitroAccelerationValue, 5.0f);
  EXPECT_EQ(GetGlobalTweaks().mObjectListSize_Object, 5);
}

}  // namespace
