// The game session's life of a level: the named animations start empty
// with each level, and no animation clip outlives the level that loaded it.
#include "game/session/GameSession.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "Platform/Video.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "audio/GameSoundHooks.h"
#include "core/lua/Lua.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "support/ContentFolder.h"
#include "tests/anim/AnimFixtures.h"
#include "tests/game/session/SessionFakes.h"
#include "tests/world/WorldModelFiles.h"
#include "world/ObjectList.h"
#include "world/Path.h"
#include "world/WorldHooks.h"
#include "world/pedestrians/Pedestrians.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// The clip library and the object list belong to this fixture, not to the session, so a test can
// still query clip slots after the session has dropped its level.
class GameSessionLevelTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    mpClips = AnimClipLibrary::Create();
    ASSERT_NE(mpClips, nullptr);
    // Three entries of 0.1 each. The clip is written into the test's content folder, so the loads
    // in the test go through a real file path.
    const std::vector<float> durations(3, 0.1f);
    Put("Anims/Wave.bac", anim_fixtures::RampClip(2, durations).Bytes());
  }
  // The level goes first, while the clip library and the object list it uses still exist; after
  // that the set-up is undone in reverse, with the content folder last.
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
  // The first id comes back only if the name table was empty, so this also shows that no earlier
  // test left names behind.
  ASSERT_EQ(before, NamedClipTable::kFirstClipId);
  GetGameSession().StartLoadingScreen();
  ASSERT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);
  EXPECT_NE(mpClips->GetLoadedClip(before), nullptr);

  // A level's scripts load clips by name and by slot; the unload takes both.
  const int32_t named = AnimSets::LoadAnimation("Anims/Wave.bac");
  // Only a lower bound is asked for. The clip loaded before the level still holds its slot, so the
  // test leaves open which id the same file gets the second time.
  ASSERT_GE(named, NamedClipTable::kFirstClipId);
  // Here the caller picks the slot itself, and a result above zero means the clip was loaded.
  ASSERT_GT(mpClips->LoadClip(5, "Anims/Wave.bac"), 0);
  GetGameSession().UnloadLevel();
  EXPECT_EQ(mpClips->GetSlot(named), nullptr);
  EXPECT_EQ(mpClips->GetSlot(5), nullptr);
  // The clip that outlived the level's start does not outlive its unload, although it was loaded
  // before the level.
  EXPECT_EQ(mpClips->GetSlot(before), nullptr);
  EXPECT_EQ(AnimSets::NamedClips().mCount, 0);

  // A new level start lets the last level go, its clips with it.
  GetGameSession().StartLoadingScreen();
  ASSERT_GT(mpClips->LoadClip(6, "Anims/Wave.bac"), 0);
  // There is no UnloadLevel between the two starts, so slot 6 can only be emptied by the second
  // start itself.
  GetGameSession().StartLoadingScreen();
  EXPECT_EQ(mpClips->GetSlot(6), nullptr);
}

}  // namespace

namespace {

using session_fakes::FakePlayer;

class SessionLifecycleTest : public session_fakes::SessionTest {};

// The bike takes slot 0 and the kart slot 1, one driven by a pad and one by the AI, so the first
// free slot is 2. After the unload the search must begin at 0 again and both player counts must be
// back to zero.
TEST_F(SessionLifecycleTest, TheUnloadEmptiesTheSlotsAndTheNextLevelStartsClean) {
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));
  ASSERT_TRUE(GetGameSession().CreateKart("QX_Kart_1", kControllerAI, cVector3(0, 0, 0), kMatrix33Identity));
  EXPECT_EQ(GetGameSession().FindFreeSlot(), 2);
  GetGameSession().UnloadLevel();
  EXPECT_TRUE(mPlayers.mLive.empty()) << "every player deleted";
  EXPECT_EQ(GetGameSession().FindFreeSlot(), 0);
  EXPECT_EQ(GetGameSession().GetLocalPlayerCount() + GetGameSession().GetAIPlayerCount(), 0);
  EXPECT_EQ(GetLevelWorld(), nullptr);
  // The fake frame keeps its calls as text. The search accepts the entry at any position, so the
  // order of the calls is not tested here.
  EXPECT_NE(std::find(mFrame.mCalls.begin(), mFrame.mCalls.end(), "reset clocks"), mFrame.mCalls.end());
  GetGameSession().StartLoadingScreen();
  EXPECT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(GetGameSession().GetPlayer(0), nullptr);
}

// Six steps of 0.25 make 1.5 seconds of settling. The round is run with the crash switch at 1 and
// then at 0, which shows that SettleWorld puts back the value it found and not a constant.
TEST_F(SessionLifecycleTest, SettlingRunsSixQuarterSecondStepsWithoutCrashes) {
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));
  for (int32_t before : {1, 0}) {
    EnableCrash = before;
    // Both lists grow with each update. Without clearing them the second round would compare
    // twelve entries with the expected six.
    mPlayers.mCrashSwitchDuringUpdate.clear();
    FakePlayer::Of(GetGameSession().GetPlayer(0))->mUpdates.clear();
    GetGameSession().SettleWorld();
    // There is one player, so one entry per step; 0.25 is exact in binary, which makes the plain
    // comparison of floats sound.
    EXPECT_EQ(FakePlayer::Of(GetGameSession().GetPlayer(0))->mUpdates, std::vector<float>(6, 0.25f));
    EXPECT_EQ(mPlayers.mCrashSwitchDuringUpdate, std::vector<int32_t>(6, 0));
    EXPECT_EQ(EnableCrash, before) << "left as it was found";
  }
  // The loop ends with the switch at 0. It is a global that outlives this test, so it is set to 1
  // for the tests that follow.
  EnableCrash = 1;
}

}  // namespace

namespace {

// Script state 0 is opened after the session is set up and closed after it is torn down, so the
// session goes down while the state is still open.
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
  // Reads a global as a number, or gives -1.0 if it is missing or not numeric. The state is
  // fetched on each call because a restart reopens it and a kept pointer would be stale. The pop
  // leaves the Lua stack as it was.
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
  // The script counts its own runs in a global: in a fresh state the count starts from nothing and
  // gives 1, in a state that was kept it would give 2.
  Put("Scripts/Mission.lua", "Runs = (Runs or 0) + 1\n");
  ASSERT_TRUE(SetMissionScript("Scripts/Mission.lua"));
  GetGameSession().RunMissionScript();
  ASSERT_EQ(Global("Runs"), 1.0);
  ASSERT_TRUE(GetGameSession().CreateBike("Dirt_Bike", kControllerPad, cVector3(0, 0, 0), kMatrix33Identity));

  // With this flag set on the fake frame, Shutdown takes the restart path. A fresh state in which
  // the script had not run would read -1.0 below.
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
  // The session is not handed this object; its being alive is enough for the new viewport to join
  // it. It must exist before CreateViewports and stays in scope past the unload.
  DisplayManager display(4, 0);
  ASSERT_TRUE(GetGameSession().Viewports().CreateViewports(1));
  Viewport* viewport = GetGameSession().GetViewport(0);
  ASSERT_NE(viewport, nullptr);
  EXPECT_TRUE(display.Contains(viewport));
  cRect rect;
  viewport->GetRect(&rect);
  // The corner is at -1, -1 and the size is 2 by 2, so the viewport spans -1 to 1 on each axis.
  EXPECT_EQ(rect, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  EXPECT_EQ(GetGameSession().Viewports().GetSplitKind(), 0u);
  // The render host, the viewport hooks and the sound hooks are asked in turn. The test registers
  // the viewport with none of them, so each must reach it through the session.
  EXPECT_EQ(GetWorldRenderHost().GetViewport(0), viewport);
  EXPECT_EQ(GetViewportHooks().GetViewportCount(), 1);
  EXPECT_EQ(GetSoundSessionHooks().viewportCount(), 1);
  EXPECT_FALSE(GetGameSession().Viewports().CreateViewports(1)) << "the level has its viewports";

  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetGameSession().GetViewport(0), nullptr);
  EXPECT_EQ(GetViewportHooks().GetViewportCount(), 0) << "the default again";
  EXPECT_EQ(GetWorldRenderHost().GetViewportCount(), 0);
}

}  // namespace

namespace {

// The level's pedestrian manager lives from the loading screen's start to
// the unload, and the region clear's bit 4 reaches it.
class SessionPedestrianTest : public session_fakes::SessionTest {};

// The manager is there without a StartLoadingScreen in this test, because the fixture's set-up has
// already begun a level.
TEST_F(SessionPedestrianTest, TheLevelHoldsAPedestrianManagerUntilItsUnload) {
  PedestrianManager* manager = GetPedestrianManager();
  ASSERT_NE(manager, nullptr);
  manager->AddModel(nullptr, 0, false);
  // One body is made, and the test attaches it by hand, so a pedestrian is active without the
  // manager being updated.
  ASSERT_TRUE(manager->CreatePedestrians(1));
  const cOBBox box{{0.0f, 1.0f, 0.0f}, kMatrix33Identity, {5.0f, 1.0f, 5.0f}};
  ASSERT_TRUE(manager->AddArea(box, 2));
  Pedestrian* pedestrian = manager->GetArea(0)->GetPedestrian(0);
  pedestrian->AttachCharacter(manager->GetBody(0));
  // Only the traffic and object bits: the pedestrian keeps its body.
  GetGameSession().ClearRegion(pedestrian->GetPosition(), kMatrix33Identity, {1.0f, 1.0f, 1.0f}, 3u);
  EXPECT_TRUE(pedestrian->IsActive());
  // Position and box are those of the call before and only the mask differs: 3 is bits 1 and 2, 4
  // is the next bit alone. The pedestrian's loss of its body is therefore due to that bit.
  GetGameSession().ClearRegion(pedestrian->GetPosition(), kMatrix33Identity, {1.0f, 1.0f, 1.0f}, 4u);
  EXPECT_FALSE(pedestrian->IsActive());
  // The same body is attached again, so the unload meets an active pedestrian.
  pedestrian->AttachCharacter(manager->GetBody(0));
  // The unload takes the body back before the pedestrians go.
  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetPedestrianManager(), nullptr);
  GetGameSession().StartLoadingScreen();
  EXPECT_NE(GetPedestrianManager(), nullptr);
}

// Four boat slots: a fifth boat is refused, and the unload frees them.
class SessionBoatTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // The override is set before the graphics start and cleared after they shut down, so one video
    // mode holds for their whole life.
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("test", 2, 32.0f, 24.0f, 32), 1);
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    // A box of 2 by 1 by 4 stands in for the boat's model.
    const smasher_world::Bytes boat = smasher_world::BoxModel({-1, -0.5f, -2}, {1, 0.5f, 2});
    Put("Levels/Cancun/Can_Grl/Models/Can_speed_boat.rom", std::string(boat.begin(), boat.end()));
    // The nodes lie in a line at z 0, 10, 20 and 30, matching the path's four places, and are all
    // set before Build.
    for (int i = 0; i < 4; ++i) mPath.SetNode(i, {0.0f, 0.0f, 10.0f * i}, 0, 0, 0, 1.0f);
    ASSERT_TRUE(mPath.Build());
  }
  // The session lets its boats go first. The two managers are members of this fixture, so the
  // global pointers to them are cleared before the members are destroyed.
  void TearDown() override {
    SessionTest::TearDown();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    GraphicsShutdown();
    Platform::ClearVideoOverride();
  }
  cTextureManager mTextures;
  ModelManager mModels{64};
  Path mPath{4, -1};
};

TEST_F(SessionBoatTest, AFifthBoatIsRefusedAndTheUnloadFreesTheSlots) {
  for (int32_t i = 0; i < GameSession::kMaxBoats; ++i) {
    ASSERT_NE(GetGameSession().AddBoat("speed boat", &mPath, 0.1f, true), nullptr) << i;
    EXPECT_NE(GetGameSession().GetBoat(i), nullptr);
  }
  // The arguments are those of the calls that succeeded, so only the lack of a slot can explain
  // the refusal.
  EXPECT_EQ(GetGameSession().AddBoat("speed boat", &mPath, 0.1f, true), nullptr);
  GetGameSession().UnloadLevel();
  for (int32_t i = 0; i < GameSession::kMaxBoats; ++i) EXPECT_EQ(GetGameSession().GetBoat(i), nullptr);
  GetGameSession().StartLoadingScreen();
  EXPECT_NE(GetGameSession().AddBoat("speed boat", &mPath, 0.1f, true), nullptr) << "a slot is free again";
}

}  // namespace
