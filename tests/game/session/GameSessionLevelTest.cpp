// The game session's life of a level: the named animations start empty
// with each level, and no animation clip outlives the level that loaded it.
#include "game/session/GameSession.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "audio/GameSoundHooks.h"
#include "core/lua/Lua.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "support/ContentFolder.h"
#include "tests/anim/AnimFixtures.h"
#include "tests/game/session/SessionFakes.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

class GameSessionLevelTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    mpClips = AnimClipLibrary::Create();
    ASSERT_NE(mpClips, nullptr);
    const std::vector<float> durations(3, 0.1f);
    Put("Anims/Wave.bac", anim_fixtures::RampClip(2, durations).Bytes());
  }
  void TearDown() override {
    GetGameSession().UnloadLevel();
    AnimSets::Clear();
    AnimClipLibrary::Destroy();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  AnimClipLibrary* mpClips = nullptr;
};

TEST_F(GameSessionLevelTest, NamedAnimationsStartEmptyAndClipsGoWithTheLevel) {
  // Loaded before the level (the front end's): the level start frees the
  // names but leaves the clip.
  const int32_t before = AnimSets::LoadAnimation("Anims/Wave.bac");
  ASSERT_EQ(before, NamedClipTable::kFirstClipId);
  GetGameSession().StartLoadingScreen();
  ASSERT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  EXPECT_NE(mpClips->GetLoadedClip(before), nullptr);

  // A level's scripts load clips by name and by slot; the unload takes both.
  const int32_t named = AnimSets::LoadAnimation("Anims/Wave.bac");
  ASSERT_GE(named, NamedClipTable::kFirstClipId);
  ASSERT_GT(mpClips->LoadClip(5, "Anims/Wave.bac"), 0);
  GetGameSession().UnloadLevel();
  EXPECT_EQ(mpClips->GetSlot(named), nullptr);
  EXPECT_EQ(mpClips->GetSlot(5), nullptr);
  EXPECT_EQ(mpClips->GetSlot(before), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  // A new level start lets the last level go, its clips with it.
  GetGameSession().StartLoadingScreen();
  ASSERT_GT(mpClips->LoadClip(6, "Anims/Wave.bac"), 0);
  GetGameSession().StartLoadingScreen();
  EXPECT_EQ(mpClips->GetSlot(6), nullptr);
}

}  // namespace

namespace {

using session_fakes::FakePlayer;

class SessionLifecycleTest : public session_fakes::SessionTest {};

TEST_F(SessionLifecycleTest, TheUnloadEmptiesTheSlotsAndTheNextLevelStartsClean) {
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));
  ASSERT_TRUE(GetGameSession().CreateKart("QX_Kart_1", kControllerAI, cVector3(0, 0, 0), kMatrix33Identity));
  EXPECT_EQ(GetGameSession().FindFreeSlot(), 2);
  GetGameSession().UnloadLevel();
  EXPECT_TRUE(mPlayers.mLive.empty()) << "every player deleted";
  EXPECT_EQ(GetGameSession().FindFreeSlot(), 0);
  EXPECT_EQ(GetGameSession().GetLocalPlayerCount() + GetGameSession().GetAIPlayerCount(), 0);
  EXPECT_EQ(GetLevelWorld(), nullptr);
  EXPECT_NE(std::find(mFrame.mCalls.begin(), mFrame.mCalls.end(), "reset clocks"), mFrame.mCalls.end());
  GetGameSession().StartLoadingScreen();
  EXPECT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(GetGameSession().GetPlayer(0), nullptr);
}

TEST_F(SessionLifecycleTest, SettlingRunsSixQuarterSecondStepsWithoutCrashes) {
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));
  for (int32_t before : {1, 0}) {
    EnableCrash = before;
    mPlayers.mCrashSwitchDuringUpdate.clear();
    FakePlayer::Of(GetGameSession().GetPlayer(0))->mUpdates.clear();
    GetGameSession().SettleWorld();
    EXPECT_EQ(FakePlayer::Of(GetGameSession().GetPlayer(0))->mUpdates, std::vector<float>(6, 0.25f));
    EXPECT_EQ(mPlayers.mCrashSwitchDuringUpdate, std::vector<int32_t>(6, 0));
    EXPECT_EQ(EnableCrash, before) << "left as it was found";
  }
  EnableCrash = 1;
}

}  // namespace

namespace {

class SessionLevelScriptTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    session_fakes::SessionTest::SetUp();
    ClearLuaGuardFlags();
    ASSERT_TRUE(InitLuaState(0));
  }
  void TearDown() override {
    session_fakes::SessionTest::TearDown();
    CloseLuaState(0);
  }
  static double Global(const char* name) {
    lua_State* L = GetLuaState(0);
    lua_getglobal(L, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
    lua_pop(L, 1);
    return value;
  }
};

// A restart in place unloads the level, reopens the script states and runs
// the mission script again, which loads the level anew.
TEST_F(SessionLevelScriptTest, ARestartRunsTheMissionScriptAfterTheUnload) {
  Put("Scripts/Mission.lua", "Runs = (Runs or 0) + 1\n");
  ASSERT_TRUE(SetMissionScript("Scripts/Mission.lua"));
  GetGameSession().RunMissionScript();
  ASSERT_EQ(Global("Runs"), 1.0);
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));

  mFrame.mbRestart = true;
  GetGameSession().Shutdown();
  EXPECT_EQ(Global("Runs"), 1.0) << "run once more, in a fresh script state";
  EXPECT_TRUE(mPlayers.mLive.empty());
  EXPECT_EQ(GetGameSession().FindFreeSlot(), 0);
  EXPECT_TRUE(GetGameSession().IsLoadingPageShown()) << "the level loading page is up again";
}

// One full-screen viewport in the display manager, which the viewports'
// cameras and the sound system find through the session while the level
// lives.
TEST_F(SessionLevelScriptTest, OneFullScreenViewport) {
  DisplayManager display(4, 0);
  ASSERT_TRUE(GetGameSession().CreateViewports(1));
  Viewport* viewport = GetGameSession().GetViewport(0);
  ASSERT_NE(viewport, nullptr);
  EXPECT_TRUE(display.Contains(viewport));
  cRect rect;
  viewport->GetRect(&rect);
  EXPECT_EQ(rect, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  EXPECT_EQ(GetGameSession().GetSplitKind(), 0u);
  EXPECT_EQ(GetWorldRenderHost().GetViewport(0), viewport);
  EXPECT_EQ(GetViewportHooks().GetViewportCount(), 1);
  EXPECT_EQ(GetSoundGameHooks().viewportCount(), 1);
  EXPECT_FALSE(GetGameSession().CreateViewports(1)) << "the level has its viewports";

  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetGameSession().GetViewport(0), nullptr);
  EXPECT_EQ(GetViewportHooks().GetViewportCount(), 0) << "the default again";
  EXPECT_EQ(GetWorldRenderHost().GetViewportCount(), 0);
}

}  // namespace
