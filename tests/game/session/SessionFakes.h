// Fakes behind the session's seams: players that record what the session
// asks of them, an in-game frame that records its calls, and a fixture with
// a level started and both fakes installed.
#pragma once

#include <string>
#include <vector>

#include "game/session/GameSession.h"
#include "physics/body/cPhysicsBody.h"
#include "support/ContentFolder.h"
#include "world/ObjectList.h"

namespace session_fakes {

// Stands in for the game behind the session so that a test can read back what the session did. The
// Player pointers the session holds are really FakePlayer objects under a cast, so they must go
// back through Of before anything reads them. Player calls land in the fake's fields, frame calls
// become words in one list, and events become lines in a log the test supplies. SessionTest
// installs both fakes before it starts the loading screen and removes them after the unload.
struct FakePlayer {
  int32_t mSlot = -1;
  std::string mVehicle;
  uint32_t mVehicleClass = 0;
  uint32_t mController = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  int32_t mVehicleChanges = 0;
  int32_t mCellCount = 0;
  bool mFrozen = true;
  std::vector<float> mUpdates;  // dt of each Update
  std::vector<int32_t> mListenedEvents;

  static FakePlayer* Of(Player* player) { return reinterpret_cast<FakePlayer*>(player); }
  Player* AsPlayer() { return reinterpret_cast<Player*>(this); }
};

class FakePlayerOps : public SessionPlayerOps {
 public:
  // Frees the players that were not destroyed during the test, since mLive owns each fake from
  // Create until Destroy.
  ~FakePlayerOps() override {
    for (FakePlayer* player : mLive) delete player;
  }
  Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3& position, const cMatrix33&) override {
    auto* player = new FakePlayer;
    player->mSlot = slot;
    player->mVehicle = selection.GetVehicleName() != nullptr ? selection.GetVehicleName() : "";
    player->mVehicleClass = selection.mVehicleClass;
    player->mController = selection.mControllerType;
    player->mPosition = position;
    mLive.push_back(player);
    return player->AsPlayer();
  }
  void ChangeVehicle(Player* player, const char* name, uint32_t vehicleClass, const cVector3& position,
                     const cMatrix33&) override {
    FakePlayer* fake = FakePlayer::Of(player);
    fake->mVehicle = name != nullptr ? name : "";
    fake->mVehicleClass = vehicleClass;
    fake->mPosition = position;
    ++fake->mVehicleChanges;
  }
  void Destroy(Player* player) override {
    FakePlayer* fake = FakePlayer::Of(player);
    // Leaves mLive before the delete; otherwise the destructor would delete the same player a
    // second time.
    std::erase(mLive, fake);
    delete fake;
  }
  void SetRegionCellCount(Player* player, int32_t count) override { FakePlayer::Of(player)->mCellCount = count; }
  void Update(Player* player, float dt) override {
    FakePlayer::Of(player)->mUpdates.push_back(dt);
    // Samples the global at the moment of the call, one entry per player update: two players
    // updated over three frames leave six entries, in call order.
    mCrashSwitchDuringUpdate.push_back(EnableCrash);
  }
  // Answers the position last given by Create or ChangeVehicle with an identity rotation, because
  // those two drop the rotation they are passed.
  bool GetVehiclePose(Player* player, cVector3* position, cMatrix33* rotation) override {
    *position = FakePlayer::Of(player)->mPosition;
    *rotation = kMatrix33Identity;
    return true;
  }
  void SetVehicleFrozen(Player* player, bool frozen) override { FakePlayer::Of(player)->mFrozen = frozen; }
  bool AddEventListener(Player* player, int32_t eventId, PlayerEventListener*) override {
    FakePlayer::Of(player)->mListenedEvents.push_back(eventId);
    return true;
  }
  void RemoveEventListener(Player* player, int32_t eventId, PlayerEventListener*) override {
    // Erases every entry with this id, so one removal undoes two adds of the same event; the
    // listener itself is never stored or called.
    std::erase(FakePlayer::Of(player)->mListenedEvents, eventId);
  }

  std::vector<FakePlayer*> mLive;
  std::vector<int32_t> mCrashSwitchDuringUpdate;
};

// Records the frame's calls in order, as words.
class FakeFrameOps : public SessionFrameOps {
 public:
  void SetPaused(bool paused) override { mCalls.push_back(paused ? "pause" : "resume"); }
  void LeaveSlowMotion() override { mCalls.push_back("leave slow motion"); }
  void ClearPauseMenuRequest() override { mCalls.push_back("clear pause menu request"); }
  bool IsRestartRequested() override { return mbRestart; }
  void ResetClocks() override { mCalls.push_back("reset clocks"); }
  bool StartFadeOut(int32_t viewport, int32_t action) override {
    // Logged before the answer, so the request shows even when mbHasHud is false. Viewport 0 with
    // action 2 gives "fade out 0 action 2".
    mCalls.push_back("fade out " + std::to_string(viewport) + " action " + std::to_string(action));
    return mbHasHud;
  }
  void StartFadeIn(int32_t viewport) override { mCalls.push_back("fade in " + std::to_string(viewport)); }

  std::vector<std::string> mCalls;
  bool mbRestart = false;
  bool mbHasHud = true;
};

// Records session events in order of delivery.
class EventRecorder : public SessionListener {
 public:
  explicit EventRecorder(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
  void OnSessionEvent(int32_t eventId, intptr_t value) override {
    mpLog->push_back(mName + " " + std::to_string(eventId) + " " + std::to_string(value));
    mLastValue = value;
  }
  std::string mName;
  // Not owned, and must outlive the last event delivered; recorders that share one log show their
  // order relative to each other, told apart by name.
  std::vector<std::string>* mpLog;
  intptr_t mLastValue = 0;
};

// A level started on the session, with both fakes installed and the game
// setup's selections all free.
class SessionTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    SetSessionPlayerOps(&mPlayers);
    SetSessionFrameOps(&mFrame);
    GameSetup& setup = GetGameSetup();
    setup.Reset();
    for (PlayerSelection& selection : setup.mSelections) {
      selection.SetVehicleName(nullptr);
      selection.mVehicleClass = 0;
      selection.mPort = 0;
    }
    GetGameSession().StartLoadingScreen();
  }
  void TearDown() override {
    mFrame.mbRestart = false;
    // Unloaded while the fakes are still installed, so that whatever it asks of a fake player
    // reaches FakePlayerOps and not code that expects a real Player.
    GetGameSession().UnloadLevel();
    SetMissionScript("");
    SetSessionPlayerOps(nullptr);
    SetSessionFrameOps(nullptr);
    GetGameSetup().Reset();
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  GameSession& Session() { return GetGameSession(); }

  FakePlayerOps mPlayers;
  FakeFrameOps mFrame;
};

}  // namespace session_fakes
