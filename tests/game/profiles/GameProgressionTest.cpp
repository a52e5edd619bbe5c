// The level table read from the progression file, the transfer lists, and
// GameData1.gpd on the save drive.
#include <cstring>

#include "Kiln/HashName.h"
#include "game/profiles/GameProgression.h"
#include "game/profiles/ProfilesFixture.h"
#include "support/DebugCapture.h"
#include "support/SaveFaults.h"

namespace {

// Writes small settings files as text, has the profile manager read them, and checks the level
// table and transfer lists that result; the later tests save and reload the current profile's
// record as a file on the save drive. The text builders nest: missions go into a level, levels
// into a progression, and the transfers file is separate and reached by the path a mission names.
// Refused input must leave the earlier table or record in place, so those tests first put
// something recognisable there.
std::string Mission(int m, const char* name, const char* transfers) {
  return "<Mission" + std::to_string(m) + " Name=\"" + name + "\" TransfersList=\"" + transfers +
         "\" DeportationObjectivesRequired=\"3\" TotalNumDeportationObjectives=\"5\" DeportationTrigger=\"gate_" +
         name + "\" ReloadDeportationTrigger=\"reload_" + name + "\"/>";
}

// The mission count is passed apart from the body, so a test can declare fewer missions than it
// writes. The level number is part of the element's name and starts at 1, while the loaded table
// is indexed from 0.
std::string Level(int n, const char* name, int missions, const std::string& body) {
  return "<Level" + std::to_string(n) + " NumberOfMissions=\"" + std::to_string(missions) + "\" Name=\"" + name +
         "\"><Missions>" + body + "</Missions></Level" + std::to_string(n) + ">";
}

std::string Progression(int levels, const std::string& body) {
  return "<Root FileVersion=\"1.0\" NumberOfLevels=\"" + std::to_string(levels) + "\">" + body + "</Root>";
}

std::string Transfers(int count) {
  std::string text = "<Root FileVersion=\"1.0\">";
  for (int i = 0; i < count; ++i) {
    text +=
        "<Transfer EntityName=\"transfer_" + std::to_string(i) + "\" ScreenName=\"Screen " + std::to_string(i) + "\"/>";
  }
  return text + "</Root>";
}

}  // namespace

using GameProgressionTest = ProfilesTest;

TEST_F(GameProgressionTest, ReadsLevelsMissionsAndTransfers) {
  // The transfers file has to exist before the progression is loaded, since mission "one" pulls it
  // in during that load. The mission names it with a backslash, and it still finds the file put
  // here with a forward slash.
  PutContent("Settings/Transfers.xml", Transfers(2));
  PutContent("Settings/GameProgression.xml",
             Progression(2, Level(1, "Demo", 2, Mission(1, "one", "Settings\\Transfers.xml") + Mission(2, "two", "")) +
                                Level(2, "Quarry", 1, Mission(1, "three", "") + Mission(2, "ignored", ""))));
  ASSERT_TRUE(mManager->LoadGameProgression());
  ASSERT_EQ(mManager->GetLevelCount(), 2);
  const LevelInfo* demo = GameDataManager::GetLevelInfo(0);
  ASSERT_NE(demo, nullptr);
  EXPECT_STREQ(demo->mName, "Demo");
  EXPECT_EQ(demo->mMissionCount, 2);
  const MissionInfo& one = demo->mMissions[0];
  EXPECT_EQ(one.mDeportationObjectivesRequired, 3);
  EXPECT_EQ(one.mTotalNumDeportationObjectives, 5);
  EXPECT_STREQ(one.mReloadDeportationTrigger, "reload_one");
  ASSERT_EQ(one.mTransferCount, 2);
  // The table keeps hashes of the names instead of the text, so the check hashes the expected name
  // in the same way.
  EXPECT_EQ(one.mTransfers[0].mEntityNameHash, HashName("transfer_0"));
  EXPECT_EQ(one.mTransfers[1].mScreenNameHash, HashName("Screen 1"));
  EXPECT_EQ(demo->mMissions[1].mTransferCount, 0);
  // An empty list leaves a null pointer as well as a zero count, so code walking the transfers
  // must go by the count.
  EXPECT_EQ(demo->mMissions[1].mTransfers.Get(), nullptr);
  // Level 2 has one mission: its second entry is left as it was.
  const LevelInfo* quarry = GameDataManager::GetLevelInfo(1);
  EXPECT_STREQ(quarry->mMissions[0].mName, "three");
  EXPECT_STREQ(quarry->mMissions[1].mName, "");
  EXPECT_EQ(GameDataManager::GetLevelInfo(2), nullptr);
  EXPECT_EQ(GameDataManager::GetLevelInfo(-1), nullptr);
}

TEST_F(GameProgressionTest, AnEmptyTransfersListOpensNoFile) {
  MissionInfo mission{};
  // An open would take this fault; the one after it then succeeds.
  Platform::FailFileOps(Platform::FileOp::Open, Platform::kErrorAccessDenied, 1);
  LoadTransferList(mission, "");
  LoadTransferList(mission, nullptr);
  EXPECT_EQ(mission.mTransferCount, 0);
  PutContent("probe.txt", "x");
  // The probe file exists, so its open can fail only through the fault set above. That it does
  // fail shows neither call opened anything, and it also uses the fault up before the next test.
  EXPECT_FALSE(Platform::OpenFile("D:\\probe.txt", Platform::kAccessRead, Platform::kOpenExisting));
}

TEST_F(GameProgressionTest, FilesBeyondTheTablesAreRefused) {
  // A good one-level table goes in first. Each refused file below must leave its count of 1 and
  // the name "Kept" untouched.
  PutContent("Settings/GameProgression.xml", Progression(1, Level(1, "Kept", 1, Mission(1, "kept", ""))));
  ASSERT_TRUE(mManager->LoadGameProgression());
  struct Case {
    const char* mName;
    std::string mText;
  };
  std::string eight;
  // All eight levels are really present, so the file is refused for its count and not for a
  // missing element.
  for (int n = 1; n <= 8; ++n) eight += Level(n, "L", 1, Mission(1, "m", ""));
  const Case cases[] = {
      {"8 levels", Progression(8, eight)},
      {"3 missions", Progression(1, Level(1, "L", 3, Mission(1, "a", "") + Mission(2, "b", "") + Mission(3, "c", "")))},
      {"-1 levels", Progression(-1, "")},
  };
  DebugCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    PutContent("Settings/GameProgression.xml", c.mText);
    EXPECT_FALSE(mManager->LoadGameProgression());
    EXPECT_EQ(mManager->GetLevelCount(), 1);
    EXPECT_STREQ(GameDataManager::GetLevelInfo(0)->mName, "Kept");
  }
  EXPECT_TRUE(capture.Contains("the file is not used"));
  // 33 transfers: the mission gets none.
  PutContent("Settings/Many.xml", Transfers(33));
  MissionInfo mission{};
  LoadTransferList(mission, "Settings\\Many.xml");
  EXPECT_EQ(mission.mTransferCount, 0);
  EXPECT_TRUE(capture.Contains("lists 33 transfers"));
  // One fewer than the refused 33: a list of 32 still fits, and the same mission can take it after
  // the failed attempt.
  PutContent("Settings/Full.xml", Transfers(32));
  LoadTransferList(mission, "Settings\\Full.xml");
  EXPECT_EQ(mission.mTransferCount, 32);
}

using GameDataFileTest = ProfilesTest;

TEST_F(GameDataFileTest, SaveThenLoadLeavesTheRecordOnTheSaveDrive) {
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.SetName("Scripted");
  profile.mStoryLevel = 3;
  ProfileRecord copy;
  // Copies raw bytes because the final memcmp compares the whole record, padding included, and
  // plain assignment need not preserve padding.
  std::memcpy(&copy, &profile, sizeof(copy));
  ASSERT_TRUE(SaveGameDataFile());
  EXPECT_TRUE(std::filesystem::exists(mTop / "user" / "U" / "GameData1.gpd"));
  EXPECT_FALSE(std::filesystem::exists(mTop / "content" / "GameData1.gpd"));
  // Wipes the record in memory, so the match below can only come from what the file held.
  profile.Reset();
  ASSERT_TRUE(LoadGameDataFile());
  EXPECT_EQ(std::memcmp(&copy, &profile, sizeof(copy)), 0);
}

TEST_F(GameDataFileTest, MissingBadOrDamagedFilesKeepTheRecord) {
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.SetName("Kept");
  const std::filesystem::path file = mTop / "user" / "U" / "GameData1.gpd";
  EXPECT_FALSE(LoadGameDataFile());  // none yet
  // A record that would not pass the save's checks.
  profile.mUnlocks[7] = 9;
  ASSERT_TRUE(SaveGameDataFile());
  const std::string bad = Slurp(file);
  // Set back to 0 so that a 9 after the failed load would show that data from the file had reached
  // the record.
  profile.mUnlocks[7] = 0;
  DebugCapture capture;
  EXPECT_FALSE(LoadGameDataFile());
  EXPECT_EQ(profile.mUnlocks[7], 0);
  EXPECT_TRUE(capture.Contains("is damaged"));
  // Cut short: the block is not found.
  Spit(file, bad.substr(0, 1000));
  EXPECT_FALSE(LoadGameDataFile());
  EXPECT_STREQ(profile.mName, "Kept");
  Spit(file, "");
  EXPECT_FALSE(LoadGameDataFile());
  EXPECT_STREQ(profile.mName, "Kept");
}

TEST_F(GameDataFileTest, AFailedWriteKeepsTheLastFile) {
  ASSERT_TRUE(SaveGameDataFile());
  const std::filesystem::path file = mTop / "user" / "U" / "GameData1.gpd";
  const std::string old = Slurp(file);
  // Changes the record so that a new save differs from the old bytes; otherwise a replaced file
  // would look the same as a kept one.
  mManager->GetCurrentProfile()->SetName("Newer");
  savefaults::Options options;
  // The same drive letter as the "U" folder in the path above, so the faults hit the drive this
  // file is saved on.
  options.drive = 'U';
  savefaults::ExpectSaveNeverLosesTheOldFile(file, old, &SaveGameDataFile, options);
}
