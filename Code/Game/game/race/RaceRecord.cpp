// The race record, its trackers and the ranking (see RaceRecord.h).
#include "game/race/RaceRecord.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "vehicles/Vehicle.h"

namespace {

// Keeps the standings of a race: one global record holds the clock, the gate positions and a table
// of trackers, and each tracker holds a racer's lap, last gate and distance to the next. Trackers
// enter themselves in the record when constructed, so the record has to be created first. Each
// frame the record advances the clock, lets its trackers measure their distances, ranks them and
// decides whether the race is over. Laps, gates and finishes are written from outside by
// Player::PassCheckpoint and CompleteLap, which read the same clock.
RaceRecord* gpRaceRecord = nullptr;

// A tracker without a player counts as a non-pad racer here.
bool IsPadPlayer(const RaceTracker* tracker) {
  return tracker->mpPlayer != nullptr && tracker->mpPlayer->mControllerType == VehiclePlayer::kControllerPad;
}

}  // namespace

float LapRecord::GetTime() const {
  // A negative mEnd marks a lap still being ridden, which is timed against the running clock:
  // started at 62.5 with the clock at 70.0, it gives 7.5.
  if (mEnd >= 0.0f) return mEnd - mStart;
  const RaceRecord* record = GetRaceRecord();
  return (record != nullptr ? record->mClock : 0.0f) - mStart;
}

// ---- RaceTracker ----

RaceTracker::RaceTracker(Player* player) : mpPlayer(player) {
  if (mLapRecords.Allocate(kMaxLaps)) {
    for (int32_t lap = 0; lap < kMaxLaps; ++lap) mLapRecords[lap].mpTracker = this;
  } else {
    DebugPrintf("Race: no memory for a tracker's lap records\n");
  }
  // A tracker that gets no slot still exists, but the record neither updates nor ranks it.
  if (RaceRecord* record = GetRaceRecord()) record->Register(this);
}

RaceTracker::~RaceTracker() {
  if (RaceRecord* record = GetRaceRecord()) record->Unregister(this);
}

LapRecord* RaceTracker::GetLapRecord(int32_t lap) {
  // Null also covers a failed allocation in the constructor, so callers have to test the result.
  return lap >= 0 && lap < kMaxLaps && mLapRecords.Get() != nullptr ? &mLapRecords[lap] : nullptr;
}

// A second respot during the countdown starts it again from the full count.
void RaceTracker::NoteRespot() { mRespotFrames = kRespotFrames; }

void RaceTracker::Update() {
  // Counts calls, not seconds, and comes before the early returns so that it also runs down for a
  // finished racer or one without a vehicle.
  if (mRespotFrames > 0) --mRespotFrames;
  const RaceRecord* record = GetRaceRecord();
  if (mState != kStateRacing || record == nullptr || record->mCheckpointCount <= 0) return;
  const Vehicle* vehicle = mpPlayer != nullptr ? mpPlayer->GetVehicle() : nullptr;
  if (vehicle == nullptr) return;
  const int32_t count = record->mCheckpointCount;
  const cVector3& passed = record->mCheckpoints[mCheckpoint % count];
  const cVector3& next = record->mCheckpoints[(mCheckpoint + 1) % count];
  const cVector3& at = vehicle->GetPosition();
  mDistanceToNext = (next - at).Length();
  // Two gates on one spot give no length: the leg counts as run.
  const float leg = (next - passed).Length();
  // The remaining share of the leg is capped at 1, so a racer farther from the next gate than the
  // leg is long doesn't lose progress for gates already passed.
  const float left = leg > 0.0f ? (mDistanceToNext < leg ? mDistanceToNext : leg) / leg : 0.0f;
  const float total = static_cast<float>(record->mLapCount * count);
  // With 3 laps of 4 gates, a racer with mLap 1 and mCheckpoint 2 halfway along the leg has (0.5 +
  // 6) / 12, about 0.54.
  mProgress = ((1.0f - left) + static_cast<float>(mLap * count + mCheckpoint)) / total;
}

// ---- RaceRecord ----

RaceRecord::RaceRecord(int32_t laps) {
  // Each tracker has kMaxLaps lap records, so a longer race would run past them; at least one lap
  // also keeps the divisor in RaceTracker::Update above zero.
  if (laps < 1 || laps > RaceTracker::kMaxLaps) {
    const int32_t kept = laps < 1 ? 1 : RaceTracker::kMaxLaps;
    DebugPrintf("Race: %d laps is outside 1 to %d; the race has %d\n", static_cast<int>(laps),
                static_cast<int>(RaceTracker::kMaxLaps), static_cast<int>(kept));
    laps = kept;
  }
  mLapCount = laps;
}

bool RaceRecord::AllocCheckpoints(int32_t count) {
  // The old gates go first, so a failed allocation leaves a count of 0, with which trackers
  // measure nothing and PassCheckpoint returns at once.
  FreeCheckpoints();
  if (count <= 0) return true;
  if (!mCheckpoints.Allocate(static_cast<size_t>(count))) {
    DebugPrintf("Race: no memory for %d checkpoints\n", static_cast<int>(count));
    return false;
  }
  for (int32_t i = 0; i < count; ++i) mCheckpoints[i] = cVector3(0.0f, 0.0f, 0.0f);
  mCheckpointCount = count;
  return true;
}

void RaceRecord::FreeCheckpoints() {
  mCheckpoints.Reset();
  mCheckpointCount = 0;
}

void RaceRecord::SetCheckpoint(int32_t index, const cVector3& position) {
  if (index >= 0 && index < mCheckpointCount) mCheckpoints[index] = position;
}

void RaceRecord::Start() {
  if (mbRunning == 0) {
    DebugPrintf("Race: go; %d laps of %d checkpoints\n", static_cast<int>(mLapCount),
                static_cast<int>(mCheckpointCount));
  }
  mbRunning = 1;
}

void RaceRecord::Reset() {
  // The clock stays at 0 until Start sets mbRunning, but mState already lets Update rank the
  // racers on the grid.
  mClock = 0.0f;
  mbRunning = 0;
  for (RaceTracker* tracker : mTrackers) {
    if (tracker == nullptr) continue;
    tracker->mProgress = 0.0f;
    tracker->mState = RaceTracker::kStateRacing;
    if (LapRecord* lap = tracker->GetCurrentLapRecord()) {
      lap->mStart = 0.0f;
      lap->mEnd = -1.0f;
      lap->mCounter = 0;
    }
  }
  mState = kStateRunning;
  mbOthersThroughSaid = 0;
}

int32_t RaceRecord::Update(float dt) {
  // Once the race is finished, the clock, the trackers and the places stay frozen until Reset.
  if (mState != kStateRunning) return mState;
  if (mbRunning != 0) mClock += dt;
  bool padsDone = true;
  bool allDone = true;
  bool anyPad = false;
  bool anyOther = false;
  bool othersDone = true;
  for (RaceTracker* tracker : mTrackers) {
    if (tracker == nullptr) continue;
    tracker->Update();
    const bool finished = tracker->mState == RaceTracker::kStateFinished;
    const bool pad = IsPadPlayer(tracker);
    anyPad = anyPad || pad;
    anyOther = anyOther || !pad;
    if (!finished) allDone = false;
    if (!finished && pad) padsDone = false;
    if (!finished && !pad) othersDone = false;
  }
  // Ranking needs the distances of all trackers from this frame, and LogResults below prints by
  // the places set here.
  Rank();
  // A race of AI racers only would count as won by its humans at once:
  // it runs until every racer is through.
  if (!anyPad) padsDone = allDone;
  // With the pad players through and AI racers still riding, the race ends now if mbWaitForAll is
  // 0; otherwise it goes on until all are finished.
  if (padsDone && !(mbWaitForAll != 0 && !allDone)) {
    mState = kStateFinished;
    LogResults();
  } else if (anyPad && anyOther && othersDone && !allDone && mbOthersThroughSaid == 0) {
    // The standings once the AI racers are through, while a human rides on.
    mbOthersThroughSaid = 1;
    DebugPrintf("Race: every AI racer is through; standings:\n");
    LogResults();
  }
  return mState;
}

void RaceRecord::LogResults() const {
  for (int32_t place = 1; place <= kMaxTrackers; ++place) {
    for (const RaceTracker* tracker : mTrackers) {
      if (tracker == nullptr || tracker->mPosition != place) continue;
      const int32_t player = tracker->mpPlayer != nullptr ? tracker->mpPlayer->mPlayerNumber : -1;
      if (tracker->mState == RaceTracker::kStateFinished) {
        DebugPrintf("Race: result %d: player %d, finished at %.2f s\n", static_cast<int>(place),
                    static_cast<int>(player), static_cast<double>(tracker->mFinishTime));
      } else {
        DebugPrintf("Race: result %d: player %d, still racing (%d of %d laps)\n", static_cast<int>(place),
                    static_cast<int>(player), static_cast<int>(tracker->mLap), static_cast<int>(mLapCount));
      }
    }
  }
}

// CompleteLap adds 1 to this before marking its own tracker finished: with two racers through, the
// next gets place 3.
int32_t RaceRecord::CountFinished() const {
  int32_t count = 0;
  for (const RaceTracker* tracker : mTrackers)
    count += tracker != nullptr && tracker->mState == RaceTracker::kStateFinished ? 1 : 0;
  return count;
}

void RaceRecord::Rank() {
  RaceTracker* order[kMaxTrackers];
  for (int32_t i = 0; i < kMaxTrackers; ++i) order[i] = mTrackers[i];
  // One bubble pass per place, from the end towards the front: only a later
  // tracker that ranks strictly ahead moves, so equals keep their slots.
  for (int32_t pass = 0; pass < kMaxTrackers - 1; ++pass) {
    for (int32_t i = kMaxTrackers - 1; i > pass; --i) {
      // An empty slot compares behind any tracker, so the gaps sink to the end and places run from
      // 1 without holes.
      if (CompareTrackers(order[i], order[i - 1]) > 0) {
        RaceTracker* swap = order[i];
        order[i] = order[i - 1];
        order[i - 1] = swap;
      }
    }
  }
  int32_t place = 1;
  for (RaceTracker* tracker : order) {
    if (tracker != nullptr) tracker->mPosition = place++;
  }
}

int32_t RaceRecord::Register(RaceTracker* tracker) {
  for (int32_t slot = 0; slot < kMaxTrackers; ++slot) {
    if (mTrackers[slot] != nullptr) continue;
    mTrackers[slot] = tracker;
    return slot;
  }
  DebugPrintf("Race: all %d tracker slots taken; a racer goes unranked\n", static_cast<int>(kMaxTrackers));
  return -1;
}

void RaceRecord::Unregister(RaceTracker* tracker) {
  for (RaceTracker*& slot : mTrackers) {
    if (slot == tracker) slot = nullptr;
  }
}

// Positive means a is ahead of b, negative behind, 0 level.
int32_t CompareTrackers(const RaceTracker* a, const RaceTracker* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const bool aDone = a->mState == RaceTracker::kStateFinished;
  const bool bDone = b->mState == RaceTracker::kStateFinished;
  if (aDone != bDone) return aDone ? 1 : -1;
  if (aDone) {
    // Finishers keep the order they finished in.
    const int32_t pa = a->mFinalPosition > 0 ? a->mFinalPosition : a->mPosition;
    const int32_t pb = b->mFinalPosition > 0 ? b->mFinalPosition : b->mPosition;
    return pa < pb ? 1 : (pa > pb ? -1 : 0);
  }
  // The lap has to be compared before the gate, because crossing the line sets mCheckpoint back to
  // 0: lap 2 at gate 0 is ahead of lap 1 at gate 7.
  if (a->mLap != b->mLap) return a->mLap > b->mLap ? 1 : -1;
  if (a->mCheckpoint != b->mCheckpoint) return a->mCheckpoint > b->mCheckpoint ? 1 : -1;
  if (a->mDistanceToNext < b->mDistanceToNext) return 1;
  if (a->mDistanceToNext > b->mDistanceToNext) return -1;
  return 0;
}

RaceRecord* GetRaceRecord() { return gpRaceRecord; }

bool CreateRaceRecord() {
  // The old record goes even if the new one can't be allocated. Its trackers aren't carried over,
  // as they register only on construction.
  DeleteRaceRecord();
  gpRaceRecord = new (std::nothrow) RaceRecord(GetGameSetup().mLaps);
  if (gpRaceRecord == nullptr) DebugPrintf("Race: no memory for the race record\n");
  return gpRaceRecord != nullptr;
}

void DeleteRaceRecord() {
  RaceRecord* record = gpRaceRecord;
  // Cleared before the delete, so GetRaceRecord never hands out a record that is being destroyed.
  gpRaceRecord = nullptr;
  if (record == nullptr) return;
  // Trackers outlive the record with their players; they no longer rank.
  delete record;
}

// ---- The player's tracker (PlayerQueries.h) ----

RaceTracker* MakeRaceTracker(Player* player) {
  // Null without a record or without memory; PassCheckpoint and NoteRaceTrackerRespot both accept
  // a null tracker.
  return GetRaceRecord() != nullptr ? new (std::nothrow) RaceTracker(player) : nullptr;
}
void DestroyRaceTracker(RaceTracker* tracker) { delete tracker; }
void NoteRaceTrackerRespot(RaceTracker* tracker) {
  if (tracker != nullptr) tracker->NoteRespot();
}
