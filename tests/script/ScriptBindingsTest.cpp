// The registrar as both script states see it (every listed name present,
// the counts of the four routines, no name twice), the conventions every
// script function keeps (echo, top-of-stack reads, refusals that let the
// script go on), and the functions of the platform, debug, flow, viewport,
// player and AI families on a session with fake players.
#include "script/ScriptBindings.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "Platform/Pads.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/traffic/Traffic.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "physics/collision/CollisionVolume.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"
#include "script/ScriptNames.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"
#include "vehicles/VehicleDoubles.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"
#include "worldfx/view/Viewport.h"

namespace {

int CountNames(const char* const* names) {
  int count = 0;
  while (names[count] != nullptr) ++count;
  return count;
}

class ScriptRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    ASSERT_TRUE(InitLuaState(1));
  }
  void TearDown() override {
    CloseLuaState(0);
    CloseLuaState(1);
    SetLuaRegistrar(nullptr);
  }
  static bool IsFunction(lua_State* L, const char* table, const char* name) {
    lua_pushstring(L, table != nullptr ? table : name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (table != nullptr) {
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
      }
      lua_pushstring(L, name);
      lua_rawget(L, -2);
      lua_remove(L, -2);
    }
    const bool function = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return function;
  }
};

TEST_F(ScriptRegistrationTest, BothStatesHoldEveryNameOfTheFourRoutines) {
  EXPECT_EQ(CountNames(kLuaGlobalNames), kLuaGlobalCount);
  EXPECT_EQ(CountNames(kLuaLevelGlobalNames), kLuaLevelGlobalCount);
  const struct {
    const char* mTable;
    int mFields;
  } kTables[] = {{"GlobalSettings", 6}, {"Fog", 6},       {"Sun", 9},      {"Halo", 20}, {"Anim", 20},
                 {"State", 5},          {"Camera", 12},   {"HeatHaze", 5}, {"Bloom", 8}, {"ParticleEditor", 5},
                 {"Replay", 6},         {"Pedestrian", 4}};
  int t = 0;
  for (const LuaTableNames* table = kLuaTableNames; table->mName != nullptr; ++table, ++t) {
    ASSERT_LT(t, 12);
    EXPECT_STREQ(table->mName, kTables[t].mTable) << "tables in installation order";
    EXPECT_EQ(CountNames(table->mFields), kTables[t].mFields) << table->mName;
  }
  EXPECT_EQ(t, 12);

  for (int32_t index : {0, 1}) {
    lua_State* L = GetLuaState(index);
    for (const char* const* list : {kLuaGlobalNames, kLuaLevelGlobalNames})
      for (const char* const* name = list; *name != nullptr; ++name)
        EXPECT_TRUE(IsFunction(L, nullptr, *name)) << "state " << index << ": " << *name;
    for (const LuaTableNames* table = kLuaTableNames; table->mName != nullptr; ++table)
      for (const char* const* field = table->mFields; *field != nullptr; ++field)
        EXPECT_TRUE(IsFunction(L, table->mName, *field)) << "state " << index << ": " << table->mName << "." << *field;
  }
}

TEST_F(ScriptRegistrationTest, NoNameIsListedOrBoundTwice) {
  std::set<std::string> listed;
  for (const char* const* list : {kLuaGlobalNames, kLuaLevelGlobalNames})
    for (const char* const* name = list; *name != nullptr; ++name)
      EXPECT_TRUE(listed.insert(*name).second) << *name << " listed twice";
  for (const LuaTableNames* table = kLuaTableNames; table->mName != nullptr; ++table) {
    std::set<std::string> fields;
    for (const char* const* field = table->mFields; *field != nullptr; ++field)
      EXPECT_TRUE(fields.insert(*field).second) << table->mName << "." << *field << " listed twice";
  }

  // The family arrays: each name listed, and bound by one family only.
  std::set<std::string> bound;
  const std::vector<const luaL_Reg*> globals = {kLuaPlatformGlobals,  kLuaFlowGlobals,    kLuaProfileGlobals,
                                                kLuaLevelGlobals,     kLuaSessionGlobals, kLuaStateGlobals,
                                                kLuaPlayerGlobals,    kLuaProfileLevel,   kLuaTrafficGlobals,
                                                kLuaMapEntityGlobals, kLuaFilterGlobals};
  for (const luaL_Reg* family : globals) {
    for (const luaL_Reg* entry = family; entry->name != nullptr; ++entry) {
      EXPECT_TRUE(listed.count(entry->name) == 1) << entry->name << " is bound but not listed";
      EXPECT_TRUE(bound.insert(entry->name).second) << entry->name << " bound by two families";
    }
  }
}

TEST_F(ScriptRegistrationTest, StatesAgreeAndRebuildingDropsScriptValues) {
  for (int32_t index : {0, 1}) {
    lua_State* L = GetLuaState(index);
    ASSERT_EQ(luaL_dostring(L, "kept = GetTarget() .. tostring(IsFinal()) .. tostring(IsDebug())"), 0);
    lua_getglobal(L, "kept");
    EXPECT_STREQ(lua_tostring(L, -1), "TARGET_XBOXtruefalse") << "state " << index;
    lua_pop(L, 1);
  }
  ASSERT_TRUE(InitLuaState(0));
  lua_State* L = GetLuaState(0);
  lua_getglobal(L, "kept");
  EXPECT_TRUE(lua_isnil(L, -1)) << "the old state's values are gone";
  lua_pop(L, 1);
  EXPECT_TRUE(IsFunction(L, nullptr, "GetTarget")) << "the routines ran again";
}

// ---- Conventions --------------------------------------------------------------------------

int EchoForTest(lua_State* L) { return LuaEcho(L); }
int TopForTest(lua_State* L) {
  lua_pushnumber(L, LuaArgTopFloat(L));
  return 1;
}

TEST_F(ScriptRegistrationTest, EchoAndTopOfStackReadsTakeTheLastValue) {
  lua_State* L = GetLuaState(0);
  lua_register(L, "Echo", &EchoForTest);
  lua_register(L, "Top", &TopForTest);
  ASSERT_EQ(luaL_dostring(L, "a = Echo(1, 2, 3) b = (Echo() == Echo) c = Top(4) d = Top(4, 5) e = Top()"), 0);
  const struct {
    const char* mName;
    double mValue;
  } kCases[] = {{"a", 3}, {"c", 4}, {"d", 5}, {"e", 0}};
  for (const auto& entry : kCases) {
    lua_getglobal(L, entry.mName);
    EXPECT_EQ(lua_tonumber(L, -1), entry.mValue) << entry.mName;
    lua_pop(L, 1);
  }
  lua_getglobal(L, "b");
  EXPECT_TRUE(lua_toboolean(L, -1)) << "with no arguments the function itself comes back";
  lua_pop(L, 1);

  // LuaNoOp names take anything and give nothing.
  ASSERT_EQ(luaL_dostring(L, "n = select('#', Bloom.SetEnabled(true)) + select('#', Set60FPS())"), 0);
  lua_getglobal(L, "n");
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  lua_pop(L, 1);
}

// ---- Families on a session with fake players -----------------------------------------------

class ScriptFamiliesTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    session_fakes::SessionTest::SetUp();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    L = GetLuaState(0);
    ResetDebugSwitches();
    FrontEndEntryReason = 0;
  }
  void TearDown() override {
    CloseLuaState(0);
    SetLuaRegistrar(nullptr);
    ResetDebugSwitches();
    ResetCommandLineState();
    GetScriptGlobals() = ScriptGlobals();
    FrontEndEntryReason = 0;
    session_fakes::SessionTest::TearDown();
  }
  std::string Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  double Number(const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }
  bool IsNil(const char* name) {
    lua_getglobal(L, name);
    const bool nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    return nil;
  }
  lua_State* L = nullptr;
};

// Every refusal says why, does nothing, and the script goes on to its next line.
TEST_F(ScriptFamiliesTest, RefusalsWarnAndTheScriptCarriesOn) {
  ASSERT_EQ(Run("CreateBike('Dirt_Bike', 1)"), "");
  const std::string longText(512, 'x');
  SetMissionScript("Kept.lua");
  const struct {
    std::string mCall;
    std::string mWarning;
  } kCases[] = {
      {"MoveVehicle(0, 0/0, 1, 2)", "MoveVehicle: argument 2: not a finite number"},
      {"MoveVehicle(0, 1, 1/0, 2)", "MoveVehicle: argument 3: not a finite number"},
      {"MoveVehicle(9, 1, 2, 3)", "MoveVehicle: argument 1: no such player"},
      {"r = GetVehiclePosition(-1)", "GetVehiclePosition: argument 1: no such player"},
      {"ShowVehicle(5, 0)", "ShowVehicle: argument 1: no such player"},
      {"SetViewportDriver(3, 0)", "SetViewportDriver: argument 1: no such viewport"},
      {"r = GetViewportDriver(7)", "GetViewportDriver: argument 1: no such viewport"},
      {"MPCreateATV('QX_ATV_1', 1, 2)", "MPCreateATV: argument 3: no such viewport"},
      {"SetDriverControllerPort(0, 4)", "SetDriverControllerPort: argument 2: 4 is outside 0 to 3"},
      {"SetDriverControllerPort(4, 0)", "SetDriverControllerPort: argument 1: no such player"},
      {"SetGamma(0/0, 1)", "SetGamma: argument 1: not a finite number"},
      {"SetGamma(1, -1/0)", "SetGamma: argument 2: not a finite number"},
      {"OutputRecords(7, 0)", "OutputRecords: argument 1: 7 is outside 0 to 6"},
      {"OutputRecords(0, 2)", "OutputRecords: argument 2: 2 is outside 0 to 1"},
      {"OutputRecords(0/0, 0)", "OutputRecords: argument 1: not a finite number"},
      {"DoScript('../outside.lua')", "DoScript: argument 1: not a content path"},
      {"DoScript('/etc/passwd')", "DoScript: argument 1: not a content path"},
      {"DoScript()", "DoScript: argument 1: no text given"},
      {"PlayMovie('C:\\\\intro')", "PlayMovie: argument 1: not a content path"},
      {"PrefetchDirectory('Levels/../../x')", "PrefetchDirectory: argument 1: not a content path"},
      {"ReleaseDirectory({})", "ReleaseDirectory: argument 1: no text given"},
      {"DumpMemoryHeapToFile('\\\\dump.txt')", "DumpMemoryHeapToFile: argument 1: not a content path"},
      {"SetMissionScript('" + longText + "')",
       "SetMissionScript: argument 1: a text of 512 bytes refused (at most 511)"},
      {"QuickLoadLevel(7, 0, 'x')", "QuickLoadLevel: argument 1: 7 is outside 0 to 6"},
      {"QuickLoadLevel(1, 0, '" + longText.substr(0, 256) + "')",
       "QuickLoadLevel: argument 3: a text of 256 bytes refused (at most 255)"},
      {"StartLoadingScreen('Demo', 8)", "StartLoadingScreen: argument 2: 8 is outside -1 to 7"},
  };
  for (const auto& entry : kCases) {
    DebugCapture debug;
    ASSERT_EQ(Run("r = 'unset' " + entry.mCall + " after = 1"), "") << entry.mCall;
    EXPECT_TRUE(debug.Contains(entry.mWarning)) << entry.mCall << "\n" << debug.Text();
    EXPECT_EQ(Number("after"), 1) << entry.mCall;
    Run("after = nil");
  }
  EXPECT_STREQ(GetMissionScript(), "Kept.lua") << "a refused name leaves the buffer";
  EXPECT_EQ(FrontEndEntryReason, 0) << "a refused quick load leaves the level";
  EXPECT_FALSE(GetGameSession().IsGameLeft());
  ASSERT_EQ(Run("r = GetVehiclePosition(-1) v = GetViewportDriver(7)"), "");
  EXPECT_TRUE(IsNil("r"));
  EXPECT_EQ(Number("v"), 0);
}

// Wrong types are reported once per argument and read as 0 or false.
TEST_F(ScriptFamiliesTest, WrongTypesReadAsZeroOrFalse) {
  DebugCapture debug;
  GetDebugSwitches().mDebugFPS = 1;
  ASSERT_EQ(Run("DebugFPS('yes') DebugAnimStunt({}) SetMissionLevel() after = 1"), "");
  EXPECT_EQ(debug.Count(kIncorrectArgumentsText), 3);
  EXPECT_EQ(GetDebugSwitches().mDebugFPS, 1) << "a string is true by Lua's rule";
  EXPECT_EQ(GetDebugSwitches().mDebugAnimStunt, 0);
  EXPECT_EQ(GetGameSetup().mLevel, 0);
  ASSERT_EQ(Run("DebugFPS(nil)"), "");
  EXPECT_EQ(GetDebugSwitches().mDebugFPS, 0);
}

TEST_F(ScriptFamiliesTest, BuildQueriesFollowTheConsoleKind) {
  const struct {
    int32_t mKind;
    bool mDevKit;
  } kCases[] = {{kConsoleDevKit, true}, {kConsoleTestStation, false}, {kConsoleRetail, false}};
  for (const auto& entry : kCases) {
    ConsoleKind = entry.mKind;
    ASSERT_EQ(Run("dev = IsDevKit() cd = IsOnCD() t = IsTestStation()"), "");
    lua_getglobal(L, "dev");
    lua_getglobal(L, "cd");
    lua_getglobal(L, "t");
    EXPECT_EQ(lua_toboolean(L, -3) != 0, entry.mDevKit) << entry.mKind;
    EXPECT_EQ(lua_toboolean(L, -2) != 0, !entry.mDevKit) << entry.mKind;
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 3);
  }
}

TEST_F(ScriptFamiliesTest, DebugSwitchesSetTheirWords) {
  const struct {
    const char* mName;
    int32_t DebugSwitches::*mWord;
  } kSwitches[] = {
      {"SetCheatAlwaysSkid", &DebugSwitches::mCheatAlwaysSkid},
      {"DebugPlayerPos", &DebugSwitches::mDebugPlayerPos},
      {"DebugPlayerVel", &DebugSwitches::mDebugPlayerVel},
      {"DebugFPS", &DebugSwitches::mDebugFPS},
      {"DebugMemoryUsage", &DebugSwitches::mDebugMemoryUsage},
      {"DebugPolyUsage", &DebugSwitches::mDebugPolyUsage},
      {"DebugTextureUsage", &DebugSwitches::mDebugTextureUsage},
      {"DebugShadows", &DebugSwitches::mDebugShadows},
      {"DebugStuntInfo", &DebugSwitches::mDebugStuntInfo},
      {"DebugScreenGrab", &DebugSwitches::mDebugScreenGrab},
      {"RenderProfile", &DebugSwitches::mRenderProfile},
      {"RenderSmasherCollisionInfo", &DebugSwitches::mRenderSmasherCollisionInfo},
      {"RenderRiderCollision", &DebugSwitches::mRenderRiderCollision},
      {"DebugAnimTest", &DebugSwitches::mDebugAnimTest},
      {"DebugAnimInvert", &DebugSwitches::mDebugAnimInvert},
      {"DebugAnimCube2", &DebugSwitches::mDebugAnimCube2},
      {"RenderCollisionInfo", &DebugSwitches::mRenderCollisionInfo},
      {"RenderCameraMaxHeight", &DebugSwitches::mRenderCameraMaxHeight},
      {"ReloadVehicleOnRespot", &DebugSwitches::mReloadVehicleOnRespot},
      {"LoadAllSmashers", &DebugSwitches::mLoadAllSmashers},
  };
  for (const auto& entry : kSwitches) {
    ASSERT_EQ(Run(std::string(entry.mName) + "(true)"), "") << entry.mName;
    EXPECT_EQ(GetDebugSwitches().*entry.mWord, 1) << entry.mName;
    ASSERT_EQ(Run(std::string(entry.mName) + "(false)"), "") << entry.mName;
    EXPECT_EQ(GetDebugSwitches().*entry.mWord, 0) << entry.mName;
  }
  LevelWorld::SetLoadAllSmashers(false);
  ASSERT_EQ(Run("DebugAnimStunt(12.9)"), "");
  EXPECT_EQ(GetDebugSwitches().mDebugAnimStunt, 12);
  ASSERT_EQ(Run("DebugAnimStunt(0)"), "");
  EXPECT_EQ(GetDebugSwitches().mDebugAnimStunt, 0);
}

TEST_F(ScriptFamiliesTest, GameFlowWordsAndTheQuickLoad) {
  ASSERT_EQ(Run("SetMissionLevel(3.7) StartAtVehicleSelectScreen()"), "");
  EXPECT_EQ(GetGameSetup().mLevel, 3);
  EXPECT_EQ(FrontEndEntryReason, 2);

  ASSERT_EQ(Run("lvl = GetLevelFromSetup()"), "");
  EXPECT_TRUE(IsNil("lvl")) << "no level name in the setup";
  ASSERT_TRUE(GetGameSetup().SetDevLevelName("Demo"));
  ASSERT_EQ(Run("lvl = GetLevelFromSetup()"), "");
  lua_getglobal(L, "lvl");
  EXPECT_STREQ(lua_tostring(L, -1), "Demo");
  lua_pop(L, 1);

  ASSERT_EQ(Run("QuickLoadLevel(2, 1, 'first') QuickLoadLevel(2, 1, 'again')"), "");
  EXPECT_EQ(GetGameSetup().mQuickLevel, 2);
  EXPECT_EQ(GetGameSetup().mQuickMission, 1);
  EXPECT_STREQ(GetGameSetup().mpSecondText, "again");
  EXPECT_EQ(FrontEndEntryReason, 7);
  EXPECT_TRUE(GetGameSession().IsGameLeft()) << "left at once, without results";
}

TEST_F(ScriptFamiliesTest, FakePlayersPositionsAndCrashing) {
  ASSERT_EQ(Run("CreateBike('Dirt_Bike', 1) CreateBike('Dirt_Bike', 2) crashing = IsDriverCrashing(0)"), "");
  lua_getglobal(L, "crashing");
  EXPECT_TRUE(lua_isboolean(L, -1));
  EXPECT_FALSE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  session_fakes::FakePlayer::Of(GetGameSession().GetPlayer(1))->mPosition = cVector3(4.0f, 5.0f, 6.0f);
  ASSERT_EQ(Run("x, y, z = GetVehiclePosition(1)"), "");
  EXPECT_EQ(Number("x"), 4.0);
  EXPECT_EQ(Number("y"), 5.0);
  EXPECT_EQ(Number("z"), 6.0);
}

TEST_F(ScriptFamiliesTest, CrossOffsetIsStoredAndUnread) {
  const struct {
    const char* mCall;
    int32_t mForced;
    float mOffset;
  } kCases[] = {
      {"ForceAICrossOffset_AlwaysLeft()", 1, 1.0f},
      {"ForceAICrossOffset_AlwaysRight()", 1, -1.0f},
      {"ForceAICrossOffset(0.25)", 1, 0.25f},
      {"AllowAI2ChoseCrossOffset()", 0, 0.25f},
  };
  for (const auto& entry : kCases) {
    ASSERT_EQ(Run(entry.mCall), "");
    EXPECT_EQ(GetScriptGlobals().mCrossOffsetForced, entry.mForced) << entry.mCall;
    EXPECT_EQ(GetScriptGlobals().mCrossOffset, entry.mOffset) << entry.mCall;
  }
}

TEST_F(ScriptFamiliesTest, CatchupFactorsOutsideTheirRangeStoreTheSentinel) {
  ASSERT_EQ(Run("SetMinCatchupFactor(1.5) SetMaxCatchupFactor(0.5)"), "");
  EXPECT_EQ(GetGameSession().AITuning().GetMinCatchupFactor(), -1.0f);
  EXPECT_EQ(GetGameSession().AITuning().GetMaxCatchupFactor(), 0.5f);
}

// The colour comes alpha first and is stored R, G, B, A; a slot outside 0-4
// and a name that is no string are refused; outside a level nothing is done.
TEST_F(ScriptFamiliesTest, TrafficColoursAreStoredRedFirstAndBadArgumentsAreRefused) {
  ASSERT_EQ(Run("ColorAITraffic(1, 0.5, 0.1, 0.2, 0.3) RemoveAllAITraffic()"), "");
  ASSERT_TRUE(CreateTrafficManager());
  ASSERT_EQ(Run("ColorAITraffic(2, 0.5, 0.1, 0.2, 0.3) ColorAITraffic(5, 1, 1, 1, 1) AddAITraffic(3, 2)"), "");
  const float* colour = GetTrafficManager()->GetColour(2);
  EXPECT_EQ(colour[0], 0.1f);
  EXPECT_EQ(colour[1], 0.2f);
  EXPECT_EQ(colour[2], 0.3f);
  EXPECT_EQ(colour[3], 0.5f);
  EXPECT_EQ(GetTrafficManager()->GetCount(), 0);
  DestroyTrafficManager();
}

TEST_F(ScriptFamiliesTest, MissionStateWithoutTheInGameStateIsZero) {
  ASSERT_EQ(Run("s = State.GetMissionState() State.PauseForCutscene() State.ResumeAfterCutscene()"), "");
  EXPECT_EQ(Number("s"), 0);
}

// ---- Vehicles of real players -------------------------------------------------------------

std::vector<vehicles_test::ScriptedVehicle*> gBikes;

Vehicle* MakeBike(Player& player, uint8_t, const char*, const cVector3& position, const cMatrix33&) {
  auto* bike = new vehicles_test::ScriptedVehicle(&player, nullptr);
  bike->Model().mPosition = position;
  gBikes.push_back(bike);
  return bike;
}

class ScriptVehicleTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    Platform::ResetPads();
    Platform::SetPadConnected(0, true);
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    InstallPlayerServices();
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeBike);
    GetGameSetup().Reset();
    GetGameSession().StartLoadingScreen();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    L = GetLuaState(0);
    ASSERT_EQ(luaL_dostring(L, "CreateBike('TestDirtBike', 1) CreateBike('TestDirtBike', 3)"), 0);
    ASSERT_EQ(gBikes.size(), 2u);
  }
  void TearDown() override {
    CloseLuaState(0);
    SetLuaRegistrar(nullptr);
    GetGameSession().UnloadLevel();
    gBikes.clear();
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    SetSessionPlayerOps(nullptr);
    SetPlayerHooks(nullptr);
    GetGameSetup().Reset();
    StopPadManager();
    Platform::ResetPads();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  std::string Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  double Number(const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }
  lua_State* L = nullptr;
};

// A collision volume that notes where it is moved to.
class NotedVolume : public CollisionVolume {
 public:
  NotedVolume() : CollisionVolume(kVolumeVehicle) {}
  void MoveTo(const cVector3& position, const cMatrix33&) override {
    mMovedTo = position;
    ++mMoves;
  }
  cVector3 mMovedTo{0.0f, 0.0f, 0.0f};
  int mMoves = 0;
};

TEST_F(ScriptVehicleTest, MoveShowRespotAndPort) {
  // The collision volume moves with the body: one left where the vehicle
  // was made would collide there on the next step.
  NotedVolume noted;
  CollisionVolume* own = gBikes[0]->Model().mpCollisionVolume;
  gBikes[0]->Model().mpCollisionVolume = &noted;
  ASSERT_EQ(Run("MoveVehicle(0, 1, 2, 3) x, y, z = GetVehiclePosition(0)"), "");
  gBikes[0]->Model().mpCollisionVolume = own;
  EXPECT_EQ(noted.mMoves, 1);
  EXPECT_EQ(noted.mMovedTo, cVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(Number("x"), 1.0);
  EXPECT_EQ(Number("y"), 2.0);
  EXPECT_EQ(Number("z"), 3.0);
  EXPECT_EQ(gBikes[1]->Model().mPosition.x, 0.0f) << "only player 0's bike moved";

  ASSERT_EQ(Run("ShowVehicle(0, 0)"), "");
  EXPECT_EQ(gBikes[0]->mbHidden, 1u);
  ASSERT_EQ(Run("ShowVehicle(0, 1.5)"), "");
  EXPECT_EQ(gBikes[0]->mbHidden, 0u);

  gBikes[0]->mPlacedAt = cVector3(9.0f, 9.0f, 9.0f);
  ASSERT_EQ(Run("LoadParams()"), "");
  EXPECT_NE(gBikes[0]->mPlacedAt.x, 9.0f) << "the respot placed the bike again";

  ASSERT_EQ(Run("SetDriverControllerPort(0, 2)"), "");
  EXPECT_EQ(GetGameSession().GetPlayer(0)->GetPadPort(), 2);
  DebugCapture debug;
  ASSERT_EQ(Run("SetDriverControllerPort(1, 2) MoveVehicle(2, 0, 0, 0) after = 1"), "");
  EXPECT_TRUE(debug.Contains("SetDriverControllerPort: argument 1: the player has no driver"));
  EXPECT_TRUE(debug.Contains("MoveVehicle: argument 1: no such player"));
  EXPECT_EQ(Number("after"), 1);
}

// A viewport follows the player it is given; one that follows nobody
// answers 0, as player 0 would.
TEST_F(ScriptVehicleTest, ViewportDriversAndTheMultiplayerATV) {
  DisplayManager display(4, 0);
  ASSERT_EQ(Run("CreateViewports(2) d0 = GetViewportDriver(0) d1 = GetViewportDriver(1)"), "");
  EXPECT_EQ(Number("d0"), 0);
  EXPECT_EQ(Number("d1"), 0);
  ASSERT_EQ(Run("SetViewportDriver(1, 1) d1 = GetViewportDriver(1)"), "");
  EXPECT_EQ(Number("d1"), 1);
  EXPECT_EQ(GetGameSession().GetViewport(1)->GetPlayer(), GetGameSession().GetPlayer(1));
  ASSERT_EQ(Run("SetViewportDriver(1, 0) d1 = GetViewportDriver(1)"), "");
  EXPECT_EQ(Number("d1"), 0);

  ASSERT_EQ(Run("MPCreateATV('QX_ATV_1', 2, 1)"), "");
  ASSERT_NE(GetGameSession().GetPlayer(2), nullptr) << "made in the first free slot";
  EXPECT_EQ(GetGameSession().GetAIPlayerCount(), 1);
  GetGameSession().UnloadLevel();
}

}  // namespace
