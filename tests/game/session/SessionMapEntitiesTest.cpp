// The session's map-entity services as the entities reach them: the player
// action's seconds land on the timer the session shows (only while a
// mission runs), the level exit's go-to-level hands the quick-load level to
// the front end, the event relay's trick tests read the trick table, the
// race's best time goes into the profile, the retry box's other answer
// leaves for the front end, and the message texts reach the HUD.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"
#include "vehicles/TrickTable.h"
#include "world/mapentity/MapEntities.h"

namespace {

class SessionMapEntitiesTest : public session_fakes::SessionTest {
 protected:
  void TearDown() override {
    cMapEntity::DestroyAll();
    TrickTable::Destroy();
    SessionTest::TearDown();
  }
  // A shown mission timer of 30 s, started (it shows itself on the session).
  cMissionTimerEntity* MakeTimer(uint32_t id) {
    cMissionTimerEntity::Payload payload{};
    payload.mSeconds = 30;
    payload.mShown = 1;
    cMapEntity* entity = MapEntityFactory(60, id, &payload, sizeof payload);
    cMissionTimerEntity* timer = entity != nullptr ? entity->AsMissionTimer() : nullptr;
    if (timer == nullptr) return nullptr;
    timer->HandleMessage(kMapEntityTrigger);
    return timer;
  }
};

TEST_F(SessionMapEntitiesTest, ActionSecondsGoToTheShownTimerWhileAMissionRuns) {
  cMissionTimerEntity* timer = MakeTimer(700);
  ASSERT_NE(timer, nullptr);
  const float start = timer->GetRemaining();
  MapEntityServices& services = GetMapEntityServices();

  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start) << "no mission runs";

  Session().Mission().BeginMission(3, false);
  Session().Mission().SetMissionTimerState(false, 700);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start) << "the timer is not shown";

  Session().Mission().SetMissionTimerState(true, 700);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start + 5.0f);

  Session().Mission().SetMissionTimerState(true, 701);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start + 5.0f) << "the shown id names no timer";
}

TEST_F(SessionMapEntitiesTest, GoToLevelLeavesForTheFrontEndsQuickLoad) {
  DebugCapture debug;
  GetMapEntityServices().GoToLevel(2, 1);
  EXPECT_EQ(GetGameSetup().mQuickLevel, 2);
  EXPECT_EQ(GetGameSetup().mQuickMission, 1);
  EXPECT_EQ(FrontEndEntryReason, 7) << "the front end's quick-load entry";
  EXPECT_FALSE(debug.Contains("no game session")) << debug.Text();
  FrontEndEntryReason = 0;
}

TEST_F(SessionMapEntitiesTest, TrickTestsReadTheTrickTable) {
  MapEntityServices& services = GetMapEntityServices();
  EXPECT_FALSE(services.IsAirTrick(40)) << "no trick table";
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  table->mTricks[40].mIsAirTrick = 1;
  table->mTricks[40].mIsGroundTrick = 0;
  table->mTricks[41].mIsAirTrick = 0;
  table->mTricks[41].mIsGroundTrick = 1;
  EXPECT_TRUE(services.IsAirTrick(40));
  EXPECT_FALSE(services.IsGroundTrick(40));
  EXPECT_FALSE(services.IsAirTrick(41));
  EXPECT_TRUE(services.IsGroundTrick(41));
  EXPECT_FALSE(services.IsAirTrick(-1));
  EXPECT_FALSE(services.IsAirTrick(TrickTable::kTrickCount));
}

// Real players (the fakes are no players to listen on), with no vehicle.
class RealPlayerOps : public SessionPlayerOps {
 public:
  Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3&, const cMatrix33&) override {
    auto* player = new Player();
    player->mPlayerNumber = slot;
    player->mControllerType = static_cast<int32_t>(selection.mControllerType);
    return player;
  }
  void Destroy(Player* player) override { delete player; }
  bool AddEventListener(Player* player, int32_t event, PlayerEventListener* listener) override {
    return player->AddListener(event, listener);
  }
  void RemoveEventListener(Player* player, int32_t event, PlayerEventListener* listener) override {
    player->RemoveListener(event, listener);
  }
};

// A mission script loads its entities before the level makes the players:
// a player-event relay set up then listens from the player's creation on.
TEST_F(SessionMapEntitiesTest, ARelayMadeBeforeThePlayerListensOnceThePlayerIsMade) {
  RealPlayerOps players;
  SetSessionPlayerOps(&players);
  cPlayerEventRelay::Payload payload{};
  payload.mCondition = 0;  // event 12, always
  payload.mRepeat = 2;     // fires once an update: its pulse joins the update list
  cMapEntity* relay = MapEntityFactory(134, 710, &payload, sizeof payload);
  ASSERT_NE(relay, nullptr);
  relay->Reset();
  relay->Initialise();
  ASSERT_EQ(Session().GetPlayer(0), nullptr);

  PlayerSelection selection;
  selection.SetVehicleName("TestDirtBike");
  selection.mControllerType = kControllerPad;
  Session().CreatePlayer(0, selection, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
  Player* player = Session().GetPlayer(0);
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(relay->IsUpdating());
  player->Fire(12, 0);
  EXPECT_TRUE(relay->IsUpdating()) << "the relay heard the player's event";

  // Gone with its entity, the listener leaves the player's events.
  relay->Update(1.0f / 60.0f);
  cMapEntity::DestroyAll();
  player->Fire(12, 0);
  Session().UnloadLevel();
  SetSessionPlayerOps(&mPlayers);
}

// The transfer, bail-target and gift entities fire through the player's own
// operations; every other id goes out as given.
TEST_F(SessionMapEntitiesTest, EntityEventsReachThePlayerWithTheirIds) {
  RealPlayerOps players;
  SetSessionPlayerOps(&players);
  PlayerSelection selection;
  selection.SetVehicleName("TestDirtBike");
  selection.mControllerType = kControllerPad;
  Session().CreatePlayer(0, selection, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
  Player* player = Session().GetPlayer(0);
  ASSERT_NE(player, nullptr);
  struct Heard : PlayerEventListener {
    void Invoke(uint32_t id, uint32_t, uint32_t value) override { mCalls.push_back({id, value}); }
    std::vector<std::pair<uint32_t, uint32_t>> mCalls;
  } heard;
  const std::vector<std::pair<uint32_t, uint32_t>> sent = {{10, 710}, {11, 711}, {26, 3}, {12, 0}};
  for (const auto& [id, value] : sent) ASSERT_TRUE(player->AddListener(static_cast<int32_t>(id), &heard));
  MapEntityServices& services = GetMapEntityServices();
  for (const auto& [id, value] : sent)
    services.FirePlayerEvent(0, static_cast<int32_t>(id), static_cast<int32_t>(value));
  services.FirePlayerEvent(1, 26, 4);  // no player in slot 1
  EXPECT_EQ(heard.mCalls, sent);
  for (const auto& [id, value] : sent) player->RemoveListener(static_cast<int32_t>(id), &heard);
  Session().UnloadLevel();
  SetSessionPlayerOps(&mPlayers);
}

// What the map entities hand the HUD's message hooks.
class MessageHooks : public HudHooks {
 public:
  bool ShowCentreText(const char* text) override {
    mpCentre = text;
    return true;
  }
  bool SetScrollListText(int32_t viewport, const char* text) override {
    mScroll += std::to_string(viewport) + ":" + text + ";";
    return true;
  }
  bool HideScrollList(int32_t viewport) override {
    mScroll += std::to_string(viewport) + ":hidden;";
    return true;
  }
  void ShowNoticeText(const char* text, int32_t) override { mNotices.push_back(text); }
  const char* mpCentre = nullptr;
  std::string mScroll;
  std::vector<const char*> mNotices;
};

// The label of the centre message keeps the pointer: an entity's buffer,
// gone with the entity, must not be what it shows.
TEST_F(SessionMapEntitiesTest, MessageTextsReachTheHudAndOutliveTheirBuffers) {
  MessageHooks hooks;
  SetHudHooks(&hooks);
  MapEntityServices& services = GetMapEntityServices();
  char* buffer = new char[32];
  std::strcpy(buffer, "Backflip, then a superman");
  services.ShowViewportMessageText(buffer);
  ASSERT_NE(hooks.mpCentre, nullptr);
  EXPECT_NE(hooks.mpCentre, buffer);
  delete[] buffer;
  EXPECT_STREQ(hooks.mpCentre, "Backflip, then a superman");
  services.ShowViewportMessageText(nullptr);
  EXPECT_STREQ(hooks.mpCentre, "Backflip, then a superman") << "nothing to show";

  // The notices queue what they are given: each text its own copy, the
  // queue's worth of them kept at once.
  for (int32_t i = 0; i < 19; ++i) {
    char* notice = new char[16];
    std::snprintf(notice, 16, "notice %d", static_cast<int>(i));
    services.ShowNoticeText(notice, 4);
    delete[] notice;
  }
  ASSERT_EQ(hooks.mNotices.size(), 19u);
  for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(std::string(hooks.mNotices[i]), "notice " + std::to_string(i));

  services.ShowScrollList(-1);
  services.HideScrollList();
  EXPECT_EQ(hooks.mScroll, "0:;0:hidden;") << "a string id without text shows an empty list on viewport 0";
  SetHudHooks(nullptr);
}

class BestTimeTest : public SessionMapEntitiesTest {
 protected:
  void SetUp() override {
    SessionMapEntitiesTest::SetUp();
    mpProfiles = GameDataManager::Create();
    ASSERT_NE(mpProfiles, nullptr);
    mpProfiles->SetCurrentProfile(0);
    GetGameSetup().mLevel = 1;
    GetGameSetup().mMissionSlot = 0;
  }
  void TearDown() override {
    GameDataManager::Destroy();
    SessionMapEntitiesTest::TearDown();
  }
  PlayerRecord& Best() { return *mpProfiles->GetCurrentMissionBlock(1, 0)->GetRecord(28); }
  GameDataManager* mpProfiles = nullptr;
};

// Stored when none is held or it is smaller; the same time again, or a
// time that is no time, leaves the record alone.
TEST_F(BestTimeTest, ARaceTimeReplacesOnlyALargerBestTime) {
  struct Case {
    bool held;
    float stored, offered;
    bool taken;
  };
  const Case cases[] = {
      {false, 0.0f, 61.5f, true},     {true, 70.0f, 61.5f, true}, {true, 61.5f, 61.5f, false},
      {true, 50.0f, 61.5f, false},    {false, 0.0f, NAN, false},  {false, 0.0f, -1.0f, false},
      {true, 70.0f, INFINITY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << " " << c.stored << " s, offered " << c.offered);
    PlayerRecord& record = Best();
    record.mSet = c.held ? 1 : 0;
    record.mFloatValue = c.stored;
    record.mBroken = 0;
    EXPECT_EQ(GetMapEntityServices().OfferBestTime(c.offered), c.taken);
    EXPECT_EQ(record.mSet, c.held || c.taken ? 1u : 0u);
    EXPECT_EQ(record.mFloatValue, c.taken ? c.offered : c.stored);
    EXPECT_EQ(record.mBroken, c.taken ? 1u : 0u) << "announced";
  }
  GameDataManager::Destroy();
  EXPECT_FALSE(GetMapEntityServices().OfferBestTime(10.0f)) << "no profiles";
}

bool QuitNow() { return true; }

// A box the host ends (as back would) is no retry: the game leaves for the
// multiplayer pages and asks for no restart.
TEST_F(SessionMapEntitiesTest, TheRetryBoxLeftWithoutRetryGoesToTheFrontEnd) {
  auto* display = new DisplayManager(4, 0);
  ModalHooks hooks;
  hooks.hostFrame = &QuitNow;
  SetModalHooks(&hooks);
  DebugCapture debug;
  FrontEndEntryReason = 0;
  GetMapEntityServices().ShowRetryBox();
  SetModalHooks(nullptr);
  delete display;
  EXPECT_EQ(FrontEndEntryReason, 10);
  EXPECT_FALSE(mFrame.mbRestart);
  EXPECT_TRUE(debug.Contains("Retry box: answer")) << debug.Text();
  EXPECT_FALSE(debug.Contains("no game session")) << debug.Text();
  FrontEndEntryReason = 0;
}

}  // namespace
