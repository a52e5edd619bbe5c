// The profile manager's script functions as a mission script calls them.
#include <lua.hpp>

#include <cstring>

#include <gtest/gtest.h>

#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/serial/Serial.h"
#include "game/profiles/Profiles.h"
#include "script/ScriptBindings.h"
#include "support/DebugCapture.h"
#include "tests/game/profiles/ProfilesFixture.h"

namespace {

class LuaProfileBindingsTest : public ProfilesTest {
 protected:
  void SetUp() override {
    ProfilesTest::SetUp();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    L = GetLuaState(0);
  }
  void TearDown() override {
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    ProfilesTest::TearDown();
  }
  double Number(const char* code) {
    if (luaL_dostring(L, code) != 0) {
      ADD_FAILURE() << lua_tostring(L, -1);
      return -1;
    }
    lua_getglobal(L, "result");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }
  lua_State* L = nullptr;
};

TEST_F(LuaProfileBindingsTest, SaveDataLoadDataAndVibration) {
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.SetName("Lua");
  ProfileRecord copy;
  std::memcpy(&copy, &profile, sizeof(copy));
  // None of the three returns a value.
  EXPECT_EQ(Number("result = select('#', SaveData())"), 0);
  profile.Reset();
  EXPECT_EQ(Number("result = select('#', LoadData())"), 0);
  EXPECT_EQ(std::memcmp(&copy, &profile, sizeof(copy)), 0);
  EXPECT_EQ(Number("result = select('#', ControllerVibration(false))"), 0);
  EXPECT_FALSE(mManager->IsVibrationEnabled());
  EXPECT_EQ(Number("ControllerVibration(true) result = 1"), 1);
  EXPECT_TRUE(mManager->IsVibrationEnabled());
  // Without a manager: said, nothing done, and the script goes on.
  GameDataManager::Destroy();
  EXPECT_EQ(Number("ControllerVibration(true) SaveData() LoadData() result = 3"), 3);
}

// A file of another version, or one whose block is short or misnamed,
// leaves the profile as it was; so does a run without a current profile.
TEST_F(LuaProfileBindingsTest, LoadDataRefusesFilesThatAreNotThisRecord) {
  ProfileRecord& profile = *mManager->GetCurrentProfile();
  profile.SetName("Kept");
  ProfileRecord other;
  std::memcpy(&other, &profile, sizeof(other));
  other.SetName("Other");
  const struct {
    float mVersion;
    const char* mBlock;
    uint32_t mBytes;
  } kFiles[] = {{2.0f, "GameData", sizeof(ProfileRecord)},
                {1.0f, "GameDatum", sizeof(ProfileRecord)},
                {1.0f, "GameData", sizeof(ProfileRecord) / 2}};
  for (const auto& file : kFiles) {
    cStream* stream = GetUserFileSystem()->Open(kGameDataFileName, kOpenWrite, 0);
    ASSERT_NE(stream, nullptr);
    cBinSerialiser s(stream, cSerialiser::TextLog, file.mVersion);
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.SerialiseRawConst(file.mBlock, &other, file.mBytes));
    s.Close();
    ASSERT_EQ(s.CloseStream(), 0);
    EXPECT_EQ(Number("LoadData() result = 1"), 1) << file.mBlock << " " << file.mBytes;
    EXPECT_STREQ(mManager->GetCurrentProfile()->mName, "Kept") << file.mVersion << " " << file.mBlock;
  }
}

// The current profile's records of one level and block: the heading and 32
// lines, floats and integers as their formats say.
TEST_F(LuaProfileBindingsTest, OutputRecordsPrintsThirtyThreeLines) {
  MissionBlock* block = mManager->GetCurrentMissionBlock(2, 1);
  ASSERT_NE(block, nullptr);
  block->mRecords[0].mFloatValue = 12.5f;
  block->mRecords[5].mIntValue = 720;
  DebugCapture debug;
  EXPECT_EQ(Number("OutputRecords(2, 1) result = 1"), 1);
  EXPECT_EQ(debug.Count("\n"), 33) << debug.Text();
  EXPECT_TRUE(debug.Contains("Player Records:"));
  EXPECT_TRUE(debug.Contains("HighestJump:12.5"));
  EXPECT_TRUE(debug.Contains("HighestSpin:720"));
  EXPECT_TRUE(debug.Contains("BestRaceWinTime:"));
  EXPECT_FALSE(debug.Contains("Mission6")) << "records 7, 9, 34 and 35 are not printed";
}

}  // namespace
