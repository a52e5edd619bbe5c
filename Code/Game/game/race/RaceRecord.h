// Race tracking: the level's one RaceRecord with its checkpoints and lap
// count, a RaceTracker per player that counts its laps and checkpoints,
// measures its progress and keeps its lap times, and the ranking of the
// trackers every frame.
//
// Rules:
// - The race controller map entity makes the record at level set-up
//   (CreateRaceRecord) and deletes it with the level; a player made while a
//   record exists gets a tracker, which the player owns.
// - At most kMaxTrackers trackers register; a tracker past them is kept by
//   its player but never ranks. At most kMaxLaps laps: the setup's laps are
//   brought into 1 to kMaxLaps, with a message, and a finished tracker
//   ignores further checkpoints, so no lap record past the last is started.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

class Player;
class RaceTracker;

// One lap of a tracker: race clock at its start and end (-1: none, or still
// running) and the respots the AI brain counted in it.
struct LapRecord {
  RaceTracker* mpTracker = nullptr;
  float mStart = -1.0f;
  float mEnd = -1.0f;
  int32_t mCounter = 0;
  // Seconds: end - start when finished, else the race clock - start.
  float GetTime() const;
};

class RaceTracker {
 public:
  static constexpr int32_t kMaxLaps = 20;
  static constexpr int32_t kStateCreated = 1;
  static constexpr int32_t kStateRacing = 2;
  static constexpr int32_t kStateFinished = 3;

  // Registers in the first free slot of the race record (none: unranked).
  explicit RaceTracker(Player* player);
  ~RaceTracker();
  RaceTracker(const RaceTracker&) = delete;
  RaceTracker& operator=(const RaceTracker&) = delete;

  // Distance to the next checkpoint and progress; only while racing.
  void Update();
  // The vehicle was put back at a respot point: the gates it lands in
  // during the next kRespotFrames record updates are not passed (a respot
  // never passes checkpoints or laps).
  void NoteRespot();
  bool IsRespotting() const { return mRespotFrames > 0; }
  // Null outside 0 to kMaxLaps - 1.
  LapRecord* GetLapRecord(int32_t lap);
  LapRecord* GetCurrentLapRecord() { return GetLapRecord(mLap); }
  Player* GetPlayer() const { return mpPlayer; }

  Player* mpPlayer;
  cOwnedArray<LapRecord> mLapRecords;
  int32_t mCheckpoint = 0;
  float mDistanceToNext = -1.0f;
  int32_t mState = kStateCreated;
  int32_t mLap = 0;
  int32_t mPosition = 1;
  int32_t mFinalPosition = -1;
  float mFinishTime = 0.0f;
  float mProgress = 0.0f;
  static constexpr int32_t kRespotFrames = 3;
  int32_t mRespotFrames = 0;
};

class RaceRecord {
 public:
  static constexpr int32_t kMaxTrackers = 8;
  static constexpr int32_t kStateCreated = 1;
  static constexpr int32_t kStateRunning = 2;
  static constexpr int32_t kStateFinished = 3;

  // laps: the setup's laps, brought into 1 to RaceTracker::kMaxLaps.
  explicit RaceRecord(int32_t laps);
  RaceRecord(const RaceRecord&) = delete;
  RaceRecord& operator=(const RaceRecord&) = delete;

  // count positions, all zero (count below 0: none).
  bool AllocCheckpoints(int32_t count);
  void FreeCheckpoints();
  void SetCheckpoint(int32_t index, const cVector3& position);
  // The clock runs ("go").
  void Start();
  void Reset();
  // dt: seconds. Returns the state.
  int32_t Update(float dt);
  void Rank();
  // Trackers through the finish.
  int32_t CountFinished() const;
  // One line per ranked racer, by place, at the finish.
  void LogResults() const;
  // The first free slot, or -1.
  int32_t Register(RaceTracker* tracker);
  void Unregister(RaceTracker* tracker);
  RaceTracker* GetTracker(int32_t slot) const { return slot >= 0 && slot < kMaxTrackers ? mTrackers[slot] : nullptr; }

  float mClock = -1.0f;
  uint32_t mbRunning = 0;
  RaceTracker* mTrackers[kMaxTrackers] = {};
  int32_t mCheckpointCount = 0;
  cOwnedArray<cVector3> mCheckpoints;
  int32_t mState = kStateCreated;
  int32_t mLapCount = 1;
  uint32_t mbWaitForAll = 0;
  uint32_t mbOthersThroughSaid = 0;
};

// The level's record, or null when the level has no race.
RaceRecord* GetRaceRecord();
// A new record with the setup's laps in place of any old one; false
// without memory.
bool CreateRaceRecord();
void DeleteRaceRecord();

// 1 when a ranks ahead of b, -1 when b does, 0 when they are equal.
int32_t CompareTrackers(const RaceTracker* a, const RaceTracker* b);
