// The player's side of race tracking: passing a checkpoint, the splits
// against the leader and the completed lap.
#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/race/RaceRecord.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Vehicle.h"

namespace {

bool IsCrashed(const Player& player) {
  const Vehicle* vehicle = player.GetVehicle();
  const cPhysicalObject* model = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr;
  return model != nullptr && model->mbCrashed != 0;
}

}  // namespace

void Player::PassCheckpoint(int32_t checkpoint, bool split) {
  RaceRecord* record = GetRaceRecord();
  RaceTracker* tracker = mpRaceTracker;
  if (record == nullptr || tracker == nullptr || record->mCheckpointCount <= 0 || IsCrashed(*this)) return;
  // A finished racer that rides on counts no more laps.
  if (tracker->mState == RaceTracker::kStateFinished) return;
  if (tracker->IsRespotting()) {
    DebugTrace("Race: player %d landed in gate %d at a respot; not passed\n", static_cast<int>(mPlayerNumber),
               static_cast<int>(checkpoint));
    return;
  }
  if (checkpoint != (tracker->mCheckpoint + 1) % record->mCheckpointCount) return;
  tracker->mCheckpoint = checkpoint;
  if (checkpoint != 0) {
    DebugPrintf("Race: player %d passed checkpoint %d on lap %d\n", static_cast<int>(mPlayerNumber),
                static_cast<int>(checkpoint), static_cast<int>(tracker->mLap + 1));
  }

  if (split) {
    SplitRecord mine;
    mine.mLap = tracker->mLap;
    mine.mCheckpoint = checkpoint;
    mine.mRaceTime = record->mClock;
    mine.mPlayer = mPlayerNumber;
    if (tracker->mPosition == 1) {
      AddSessionSplit(mine);
    } else {
      // The last racer takes the leader's split out of the list.
      int32_t ranked = 0;
      for (int32_t slot = 0; slot < RaceRecord::kMaxTrackers; ++slot) ranked += record->GetTracker(slot) ? 1 : 0;
      int32_t leader = tracker->mPosition == ranked ? -1 : -2;
      const float gap = TakeSessionSplit(mine, &leader);
      Player* ahead = leader >= 0 && leader != mPlayerNumber ? GetSessionPlayer(leader) : nullptr;
      if (ahead != nullptr) {
        if (tracker->mPosition == 2) {
          ahead->mSplitGap = gap;
          ahead->Fire(PlayerEvents::kSplitTime, 0);
        }
        mSplitGap = -gap;
        Fire(PlayerEvents::kSplitTime, 0);
      }
    }
  }
  if (checkpoint == 0) CompleteLap();
}

void Player::CompleteLap() {
  RaceRecord* record = GetRaceRecord();
  RaceTracker* tracker = mpRaceTracker;
  if (LapRecord* lap = tracker->GetCurrentLapRecord()) lap->mEnd = record->mClock;
  if (GetSessionLocalPlayerCount() == 1 && mControllerType != kControllerAI) {
    NotifySessionEvent(kLapCompleted, mPlayerNumber);
  }
  ++tracker->mLap;
  if (tracker->mLap >= record->mLapCount && !IsCrashed(*this)) {
    if (mpVehicle != nullptr) mpVehicle->SetInputEnabled(1);
    // The place is the order of finishing: the last frame's ranking would
    // give a racer that overtakes on the line the place of the one it
    // passed, and that one the same place when it finishes.
    tracker->mFinalPosition = record->CountFinished() + 1;
    tracker->mState = RaceTracker::kStateFinished;
    tracker->mFinishTime = record->mClock;
    DebugPrintf("Race: player %d finished in place %d at %.2f s\n", static_cast<int>(mPlayerNumber),
                static_cast<int>(tracker->mFinalPosition), static_cast<double>(tracker->mFinishTime));
    return;
  }
  DebugPrintf("Race: player %d completed lap %d of %d at %.2f s, place %d\n", static_cast<int>(mPlayerNumber),
              static_cast<int>(tracker->mLap), static_cast<int>(record->mLapCount), static_cast<double>(record->mClock),
              static_cast<int>(tracker->mPosition));
  // A lap past the last record (a crashed finisher) starts none.
  if (LapRecord* next = tracker->GetCurrentLapRecord()) {
    next->mStart = record->mClock;
    next->mEnd = -1.0f;
    next->mCounter = 0;
  }
}
