// Race tracking: checkpoints in order, laps and their records, the ranking
// and its ties, the splits against the leader and the race's finish.
#include <gtest/gtest.h>

#include <vector>

#include "game/controls/Controls.h"
#include "game/race/RaceRecord.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "tests/game/session/SessionFakes.h"
#include "vehicles/Vehicle.h"

namespace {

// Real players in the session's slots, with no vehicle.
class RacePlayerOps : public SessionPlayerOps {
 public:
  // The spawn position and rotation are ignored, since these tests call PassCheckpoint directly
  // instead of riding through gates. The controller type is copied because the finish rules and
  // the lap events treat pads and AI differently.
  Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3&, const cMatrix33&) override {
    auto* player = new Player();
    player->mPlayerNumber = slot;
    player->mControllerType = static_cast<int32_t>(selection.mControllerType);
    // A tracker is made only while a race record exists, so a record has to be created before
    // players are added. Constructing the tracker is also what registers it with the record.
    if (GetRaceRecord() != nullptr) player->mpRaceTracker = new RaceTracker(player);
    return player;
  }
  void Destroy(Player* player) override { delete player; }
};

// A handling model whose crashed flag the test sets, under a vehicle that
// does nothing else.
class StillModel : public cPhysicalObject {
 public:
  const cVector3& GetLocalVelocity() const override { return mVelocity; }
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
};

// The link to the player goes one way: the crash test sets the player's mpVehicle, while GetPlayer
// here returns null. The model is passed in by pointer and is owned by the test.
class GateVehicle : public Vehicle {
 public:
  explicit GateVehicle(StillModel* model) : Vehicle(kEntityKindTrickVehicle, model) {}
  void PlayerUpdate(float) override {}
  void ResetRideState(int32_t) override {}
  VehiclePlayer* GetPlayer() override { return nullptr; }
  void UpdateRide(const VehicleControls&, float, int32_t, int32_t) override {}
  void PlaceForRespot(const cVector3&, const cMatrix33&) override {}
};

// Counts calls whatever their arguments, so a test can check both that an event arrived and that
// no further one did.
class EventCount : public PlayerEventListener {
 public:
  void Invoke(uint32_t, uint32_t, uint32_t) override { ++mCount; }
  int32_t mCount = 0;
};

class LapCount : public SessionListener {
 public:
  void OnSessionEvent(int32_t, intptr_t) override { ++mCount; }
  int32_t mCount = 0;
};

// Runs a real race record of three checkpoints and two laps over the fake session. Tests move a
// racer on with PassCheckpoint and move the clock on with Update, so each time and each order of
// crossing is exact.
class RaceRecordTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    SetSessionPlayerOps(&mRacers);
    // The lap count is set before the record is created; a test that wants another count sets it
    // and creates the record again.
    GetGameSetup().mLaps = 2;
    ASSERT_TRUE(CreateRaceRecord());
    ASSERT_TRUE(GetRaceRecord()->AllocCheckpoints(3));
  }
  void TearDown() override {
    // The base teardown runs while the record still exists, because a tracker that is deleted
    // gives up its slot in the record.
    SessionTest::TearDown();
    DeleteRaceRecord();
  }
  // A racer in the slot (pad or AI); the record's start puts it racing.
  Player* Add(int32_t slot, uint32_t controller) {
    PlayerSelection selection;
    selection.SetVehicleName("TestDirtBike");
    selection.mControllerType = controller;
    selection.mVehicleClass = 2;
    Session().CreatePlayer(slot, selection, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
    return Session().GetPlayer(slot);
  }
  // Every checkpoint of one lap, from 1 round to 0.
  static void Lap(Player* player) {
    // A tracker starts at checkpoint 0, so the first gate it accepts is 1, and 0 closes the lap
    // after 2.
    for (int32_t c : {1, 2, 0}) player->PassCheckpoint(c, false);
  }
  RaceRecord& Record() { return *GetRaceRecord(); }
  RacePlayerOps mRacers;
};

TEST_F(RaceRecordTest, OnlyTheNextCheckpointCountsAndZeroAfterTheLastCompletesALap) {
  Player* rider = Add(0, kControllerPad);
  ASSERT_NE(rider->mpRaceTracker, nullptr);
  Record().Reset();
  Record().Start();
  RaceTracker& tracker = *rider->mpRaceTracker;
  // From 0 the next gate is 1, so 2 and 0 are refused. The first 1 counts, the second is a repeat,
  // and the last 0 is refused because 2 is now due.
  for (int32_t c : {2, 0, 1, 1, 0}) rider->PassCheckpoint(c, false);
  EXPECT_EQ(tracker.mCheckpoint, 1);
  EXPECT_EQ(tracker.mLap, 0);
  Record().Update(4.0f);
  rider->PassCheckpoint(2, false);
  rider->PassCheckpoint(0, false);
  EXPECT_EQ(tracker.mLap, 1);
  EXPECT_FLOAT_EQ(tracker.GetLapRecord(0)->GetTime(), 4.0f);
  // The new lap starts on the clock time at which the old one closed, so no time is lost between
  // them.
  EXPECT_FLOAT_EQ(tracker.GetLapRecord(1)->mStart, 4.0f);
  Record().Update(3.0f);
  // A lap still being ridden reports its time so far: the clock is at 7, the lap began at 4, which
  // gives 3.
  EXPECT_FLOAT_EQ(tracker.GetLapRecord(1)->GetTime(), 3.0f);
}

TEST_F(RaceRecordTest, EqualTrackersKeepTheirSlotOrderAndDistanceBreaksTies) {
  Player* a = Add(0, kControllerAI);
  Player* b = Add(1, kControllerAI);
  Player* c = Add(2, kControllerAI);
  Record().Reset();
  for (Player* p : {a, b, c}) p->mpRaceTracker->mCheckpoint = 1;
  // All three are level on laps and checkpoints. At 5 from the next gate c leads, while a and b
  // tie at 10 and fall back to slot order.
  a->mpRaceTracker->mDistanceToNext = b->mpRaceTracker->mDistanceToNext = 10.0f;
  c->mpRaceTracker->mDistanceToNext = 5.0f;
  Record().Rank();
  EXPECT_EQ(c->mpRaceTracker->mPosition, 1);
  EXPECT_EQ(a->mpRaceTracker->mPosition, 2);
  EXPECT_EQ(b->mpRaceTracker->mPosition, 3);
  // A finished tracker stays ahead of any lap count; laps before checkpoints.
  b->mpRaceTracker->mState = RaceTracker::kStateFinished;
  a->mpRaceTracker->mLap = 1;
  // One lap with checkpoint 0 must still beat c's checkpoint 1 on lap 0.
  a->mpRaceTracker->mCheckpoint = 0;
  Record().Rank();
  EXPECT_EQ(b->mpRaceTracker->mPosition, 1);
  EXPECT_EQ(a->mpRaceTracker->mPosition, 2);
  EXPECT_EQ(c->mpRaceTracker->mPosition, 3);
  EXPECT_EQ(CompareTrackers(nullptr, c->mpRaceTracker), -1);
  EXPECT_EQ(CompareTrackers(nullptr, nullptr), 0);
}

// Places are written by hand, as they decide who stores a split and who is measured against it.
// They are written again after Update, which ranks the trackers itself.
TEST_F(RaceRecordTest, TheLeaderStoresItsSplitAndTheSecondAndLeaderHearTheGap) {
  Player* leader = Add(0, kControllerPad);
  Player* second = Add(1, kControllerPad);
  Player* third = Add(2, kControllerPad);
  EventCount leaderHeard, secondHeard;
  leader->AddListener(PlayerEvents::kSplitTime, &leaderHeard);
  second->AddListener(PlayerEvents::kSplitTime, &secondHeard);
  Record().Reset();
  Record().Start();
  leader->mpRaceTracker->mPosition = 1;
  second->mpRaceTracker->mPosition = 2;
  third->mpRaceTracker->mPosition = 3;
  Record().Update(1.0f);
  leader->mpRaceTracker->mPosition = 1;
  second->mpRaceTracker->mPosition = 2;
  third->mpRaceTracker->mPosition = 3;
  leader->PassCheckpoint(1, true);
  EXPECT_EQ(Session().Splits().GetSplitCount(), 1);
  EXPECT_EQ(leaderHeard.mCount, 0);
  // The leader's split was stored at clock 1.0, so passing at 2.5 leaves a gap of 1.5: positive
  // for the leader, negative for the second.
  Record().mClock = 2.5f;
  second->PassCheckpoint(1, true);
  EXPECT_EQ(leaderHeard.mCount, 1);
  EXPECT_EQ(secondHeard.mCount, 1);
  EXPECT_FLOAT_EQ(leader->mSplitGap, 1.5f);
  EXPECT_FLOAT_EQ(second->mSplitGap, -1.5f);
  // The second racer reads the split but leaves it in the list, since the third has still to pass.
  EXPECT_EQ(Session().Splits().GetSplitCount(), 1);
  // The last racer takes the leader's split out of the list.
  third->PassCheckpoint(1, true);
  EXPECT_EQ(Session().Splits().GetSplitCount(), 0);
  EXPECT_EQ(leaderHeard.mCount, 1);
  // The listeners are locals of this test and the players outlive it, so they are taken off before
  // they go out of scope.
  leader->RemoveListener(PlayerEvents::kSplitTime, &leaderHeard);
  second->RemoveListener(PlayerEvents::kSplitTime, &secondHeard);
}

// Places come from the order of finishing, not the last frame's ranking:
// the second in the ranking that crosses first wins, and two racers
// through in one frame never share a place.
TEST_F(RaceRecordTest, FinishPlacesFollowTheOrderOfFinishing) {
  GetGameSetup().mLaps = 1;
  // The record from SetUp was made for two laps. It is replaced before any player is added, so
  // that the new trackers register with this one.
  ASSERT_TRUE(CreateRaceRecord());
  ASSERT_TRUE(GetRaceRecord()->AllocCheckpoints(3));
  Player* a = Add(0, kControllerAI);
  Player* b = Add(1, kControllerAI);
  Player* c = Add(2, kControllerAI);
  Record().Reset();
  Record().Start();
  for (Player* p : {a, b, c}) {
    // Everyone stops one gate short, so a single pass of 0 finishes the race for that racer.
    for (int32_t checkpoint : {1, 2}) p->PassCheckpoint(checkpoint, false);
  }
  a->mpRaceTracker->mDistanceToNext = 1.0f;
  b->mpRaceTracker->mDistanceToNext = 2.0f;
  c->mpRaceTracker->mDistanceToNext = 3.0f;
  Record().Update(1.0f);
  ASSERT_EQ(b->mpRaceTracker->mPosition, 2);
  // In one frame: b crosses before a, then c.
  b->PassCheckpoint(0, false);
  // No Update runs between b and c, so both still hold their old ranking of 2 and 3, yet they must
  // finish 1 and 2. The old leader a crosses one Update later and comes third.
  c->PassCheckpoint(0, false);
  Record().Update(1.0f);
  a->PassCheckpoint(0, false);
  Record().Update(1.0f);
  EXPECT_EQ(b->mpRaceTracker->mFinalPosition, 1);
  EXPECT_EQ(c->mpRaceTracker->mFinalPosition, 2);
  EXPECT_EQ(a->mpRaceTracker->mFinalPosition, 3);
  EXPECT_EQ(b->mpRaceTracker->mPosition, 1);
  EXPECT_EQ(c->mpRaceTracker->mPosition, 2);
  EXPECT_EQ(a->mpRaceTracker->mPosition, 3);
}

TEST_F(RaceRecordTest, TheRaceFinishesWithTheHumansWhileAIRacersRideOn) {
  Player* human = Add(0, kControllerPad);
  Player* ai = Add(1, kControllerAI);
  LapCount laps;
  ASSERT_TRUE(Session().Subscribe(kLapCompleted, &laps));
  Record().Reset();
  Record().Start();
  Lap(ai);
  Lap(human);
  EXPECT_EQ(laps.mCount, 1) << "only the one human's laps are session events";
  Record().Update(1.0f);
  Lap(human);
  EXPECT_EQ(human->mpRaceTracker->mState, RaceTracker::kStateFinished);
  // The human has both laps and the AI only one, which is enough to end the race while
  // mbWaitForAll is not set.
  EXPECT_EQ(Record().Update(1.0f), RaceRecord::kStateFinished);
  EXPECT_EQ(ai->mpRaceTracker->mState, RaceTracker::kStateRacing);
  Session().Unsubscribe(kLapCompleted, &laps);

  // Waiting for all keeps it running until the AI is through too.
  Record().Reset();
  Record().mbWaitForAll = 1;
  human->mpRaceTracker->mState = RaceTracker::kStateFinished;
  // The human is marked finished by hand; the AI has not finished, so the race may not end.
  EXPECT_EQ(Record().Update(1.0f), RaceRecord::kStateRunning);
}

TEST_F(RaceRecordTest, ARaceOfAIRacersOnlyRunsUntilEveryOneIsThrough) {
  Player* first = Add(0, kControllerAI);
  Player* second = Add(1, kControllerAI);
  Record().Reset();
  Record().Start();
  EXPECT_EQ(Record().Update(1.0f), RaceRecord::kStateRunning);
  for (int32_t lap = 0; lap < 2; ++lap) Lap(first);
  // With no human to decide the end, one finished AI racer out of two is not enough.
  EXPECT_EQ(Record().Update(1.0f), RaceRecord::kStateRunning);
  for (int32_t lap = 0; lap < 2; ++lap) Lap(second);
  EXPECT_EQ(Record().Update(1.0f), RaceRecord::kStateFinished);
  EXPECT_EQ(first->mpRaceTracker->mFinalPosition, 1);
  EXPECT_EQ(second->mpRaceTracker->mFinalPosition, 2);
}

TEST_F(RaceRecordTest, ARespotIntoAGatePassesNoCheckpoint) {
  Player* rider = Add(0, kControllerPad);
  Record().Reset();
  Record().Start();
  RaceTracker& tracker = *rider->mpRaceTracker;
  rider->PassCheckpoint(1, false);
  rider->PassCheckpoint(2, false);
  // Put back at the start line just after the last gate: no lap.
  tracker.NoteRespot();
  rider->PassCheckpoint(0, false);
  EXPECT_EQ(tracker.mLap, 0);
  // The refused gate costs no progress: checkpoint 2 is kept, so the line alone completes the lap
  // once the respot has settled.
  EXPECT_EQ(tracker.mCheckpoint, 2);
  // Ridden round again once the respot has settled, the line counts.
  for (int32_t frame = 0; frame < RaceTracker::kRespotFrames; ++frame) Record().Update(0.1f);
  rider->PassCheckpoint(0, false);
  EXPECT_EQ(tracker.mLap, 1);
}

TEST_F(RaceRecordTest, ACrashedRacerPassesNoGate) {
  Player* rider = Add(0, kControllerPad);
  // The model is declared before the vehicle that points to it, so it is destroyed after it.
  StillModel model;
  GateVehicle vehicle(&model);
  rider->mpVehicle = &vehicle;
  Record().Reset();
  Record().Start();
  RaceTracker& tracker = *rider->mpRaceTracker;
  // Sliding through a gate on its side counts nothing, not even later: the
  // gate must be ridden through again.
  model.mbCrashed = 1;
  rider->PassCheckpoint(1, false);
  EXPECT_EQ(tracker.mCheckpoint, 0);
  model.mbCrashed = 0;
  // The crashed pass left the tracker at 0, so gate 1 is still due and counts now.
  rider->PassCheckpoint(1, false);
  rider->PassCheckpoint(2, false);
  EXPECT_EQ(tracker.mCheckpoint, 2);
  // Crashed over the line of the last lap: neither a lap nor the finish.
  Record().mLapCount = 1;
  // With the lap count cut to 1 and checkpoint 2 reached, the next pass of 0 would finish the
  // race, so the crash flag is all that holds it back.
  model.mbCrashed = 1;
  rider->PassCheckpoint(0, false);
  EXPECT_EQ(tracker.mLap, 0);
  EXPECT_EQ(tracker.mState, RaceTracker::kStateRacing);
  model.mbCrashed = 0;
  rider->PassCheckpoint(0, false);
  EXPECT_EQ(tracker.mState, RaceTracker::kStateFinished);
  // The vehicle lives on this test's stack while the player lasts until teardown, so the pointer
  // is cleared first.
  rider->mpVehicle = nullptr;
}

TEST_F(RaceRecordTest, LapsAreBoundedAndAFinishedTrackerIgnoresCheckpoints) {
  for (int32_t laps : {-3, 0, 21, 500}) {
    const RaceRecord record(laps);
    EXPECT_GE(record.mLapCount, 1) << laps;
    EXPECT_LE(record.mLapCount, RaceTracker::kMaxLaps) << laps;
  }
  Player* rider = Add(0, kControllerPad);
  Record().mLapCount = RaceTracker::kMaxLaps;
  Record().Reset();
  // Two laps more than the limit are ridden. The tracker finishes at kMaxLaps and the rest must
  // leave mLap unchanged.
  for (int32_t lap = 0; lap < RaceTracker::kMaxLaps + 2; ++lap) Lap(rider);
  EXPECT_EQ(rider->mpRaceTracker->mState, RaceTracker::kStateFinished);
  EXPECT_EQ(rider->mpRaceTracker->mLap, RaceTracker::kMaxLaps);
  // Lap records run from 0 to kMaxLaps - 1, so the index equal to mLap after the finish has none.
  EXPECT_EQ(rider->mpRaceTracker->GetLapRecord(RaceTracker::kMaxLaps), nullptr);
}

TEST_F(RaceRecordTest, ANinthTrackerIsNotRegistered) {
  std::vector<RaceTracker*> trackers;
  // No players are added here, so every slot is free and the last tracker made is the one too
  // many.
  for (int32_t i = 0; i < RaceRecord::kMaxTrackers + 1; ++i) trackers.push_back(new RaceTracker(nullptr));
  int32_t registered = 0;
  for (int32_t slot = 0; slot < RaceRecord::kMaxTrackers; ++slot) registered += Record().GetTracker(slot) != nullptr;
  EXPECT_EQ(registered, RaceRecord::kMaxTrackers);
  EXPECT_EQ(Record().GetTracker(RaceRecord::kMaxTrackers), nullptr);
  // The tracker that got no slot is deleted like the others, and afterwards slot 0 is empty again.
  for (RaceTracker* tracker : trackers) delete tracker;
  EXPECT_EQ(Record().GetTracker(0), nullptr);
}

}  // namespace
