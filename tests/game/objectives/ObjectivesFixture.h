// A first player, scripted objective services, a profile manager and a
// recorder of session events for the objective and unlock tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "game/objectives/Objective.h"
#include "game/objectives/ObjectiveList.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "support/DebugCapture.h"

namespace objectives_test {

// Stand-alone scaffolding that lets a test drive the objective code without a running game. A test
// sets public fields on the scripted services to choose what the code sees, then reads the lists
// and counters that the same object fills when it is called. Player events go in through the
// fixture's player, and session events come out in the recorder's list. SetUp builds the profile
// manager, services, setup, objective list and recorder in that order; TearDown takes them down
// while the player and services still exist.
class FakeServices : public ObjectiveServices {
 public:
  Player* GetFirstPlayer() override { return mpPlayer; }
  int32_t CountHumanPlayers() override { return mHumans; }
  uint32_t GetCurrentVehicleKind() override { return mVehicleKind; }
  bool IsMissionRunning() override { return mMissionRunning; }
  float GetLevelClock() override { return mLevelClock; }
  void SetLevelClock(float seconds) override { mLevelClock = seconds; }
  float GetRunClock() override { return mRunClock; }
  int32_t GetActivityType() override { return mActivity; }
  // Ignores both arguments, so every level and mission slot gets the same mMission and a test has
  // one struct to edit.
  const MissionInfo* GetMissionInfo(int32_t, int32_t) override { return &mMission; }
  // Stores the name as a std::string, so the record outlives the caller's buffer.
  void SendEntityMessage(const char* name, int32_t) override { mMessages.push_back(name); }
  void RestoreEntityStates(const MissionBlock&) override { ++mEntityRestores; }
  // Writes only the count. The state entries in the block stay as they were, so a test can
  // recognise a save by the number it put in mCollected.
  void SaveEntityStates(MissionBlock& block) override { block.mEntityStateCount = mCollected; }
  bool IsInGame() override { return mInGame; }
  bool CanHudShowNotice() override { return mHudFree; }
  void PlayUnlockedSound() override { ++mSounds; }
  void ShowNotice(const char* title, const char* text) override { mNotices.emplace_back(title, text); }
  void ResetReplay() override { ++mReplayResets; }

  Player* mpPlayer = nullptr;
  int32_t mHumans = 1;
  uint32_t mVehicleKind = 1;
  bool mMissionRunning = false;
  float mLevelClock = 0.0f;
  float mRunClock = 0.0f;
  int32_t mActivity = 0;
  MissionInfo mMission{};
  std::vector<std::string> mMessages;
  int mEntityRestores = 0;
  int32_t mCollected = 0;
  bool mInGame = false;
  bool mHudFree = true;
  int mSounds = 0;
  std::vector<std::pair<std::string, std::string>> mNotices;
  int mReplayResets = 0;
};

// Session events 6, 7 and 8 as (id, value).
class EventRecorder : public SessionListener {
 public:
  EventRecorder() {
    for (int32_t id : {kItemUnlocked, kObjectiveDone, kObjectivesAllDone}) GetGameSession().Subscribe(id, this);
  }
  ~EventRecorder() override {
    for (int32_t id : {kItemUnlocked, kObjectiveDone, kObjectivesAllDone}) GetGameSession().Unsubscribe(id, this);
  }
  void OnSessionEvent(int32_t eventId, intptr_t value) override {
    // Narrows the value to 32 bits, which is enough for small numbers such as item or objective
    // indices but would cut a pointer short.
    mEvents.emplace_back(eventId, static_cast<int32_t>(value));
  }
  int Count(int32_t id) const {
    int n = 0;
    for (const auto& event : mEvents) n += event.first == id ? 1 : 0;
    return n;
  }
  std::vector<std::pair<int32_t, int32_t>> mEvents;
};

class ObjectivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mpManager = GameDataManager::Create();
    ASSERT_NE(mpManager, nullptr);
    mServices.mpPlayer = &mPlayer;
    mPlayer.mPlayerNumber = 0;
    mServices.mMission.mDeportationObjectivesRequired = 2;
    std::snprintf(mServices.mMission.mDeportationTrigger, sizeof(mServices.mMission.mDeportationTrigger), "gate");
    std::snprintf(mServices.mMission.mReloadDeportationTrigger, sizeof(mServices.mMission.mReloadDeportationTrigger),
                  "reload_gate");
    SetObjectiveServices(&mServices);
    GameSetup& setup = GetGameSetup();
    setup.Reset();
    setup.mMissionType = 1;
    setup.mLevel = 0;
    setup.mMissionSlot = 0;
    ASSERT_TRUE(CreateObjectiveList());
    // Kept on the heap so that TearDown can end its subscriptions before the session's events are
    // cleared; as a plain member it would unsubscribe only after TearDown had returned.
    mpRecorder = new EventRecorder();
  }
  void TearDown() override {
    DeleteObjectiveList();
    delete mpRecorder;
    GetGameSession().GetEvents().Clear();
    // mServices is a member and dies with the fixture, so the global pointer has to be dropped
    // first or it would dangle into the next test.
    SetObjectiveServices(nullptr);
    GetGameSetup().Reset();
    GameDataManager::Destroy();
  }

  // An objective file with an unrelated level first, then "Demo".
  static std::string File(const std::string& objectives) {
    // The list for "Other" comes first, so a loader that took the first list it met would get one
    // CarJump objective. The wanted list is spelled "demo" while Load asks for "Demo", so the
    // names must match regardless of case.
    return "<Root FileVersion=\"1.0\">"
           "<DeportationObjectiveList LevelName=\"Other\">"
           "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/></DeportationObjectiveList>"
           "<DeportationObjectiveList LevelName=\"demo\">" +
           objectives + "</DeportationObjectiveList></Root>";
  }
  ObjectiveList& List() { return *GetObjectiveList(); }
  bool Load(const std::string& objectives) {
    const std::string text = File(objectives);
    return List().LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()), "Demo");
  }
  void Fire(int32_t event, uint32_t value = 0) { mPlayer.Fire(event, value); }
  MissionBlock& Block() { return *mpManager->GetCurrentMissionBlock(0, 0); }

  // Declared first, so it is constructed before the manager, player and services are used and
  // destroyed after them. Tests can search it for messages printed at any point in between.
  DebugCapture mQuiet;
  GameDataManager* mpManager = nullptr;
  Player mPlayer;
  FakeServices mServices;
  EventRecorder* mpRecorder = nullptr;
};

}  // namespace objectives_test
