// SessionSplits: the race splits: each racer's time at a lap and
// checkpoint, kept so that the next racer through is told the gap. The
// session owns one (GameSession::Splits()); its pool of records is made at
// the first level start and lives with the session.
//
// Rules:
// - At most kSplitPoolNodes records: with the pool used up a record is
//   dropped; without a pool none is kept.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/setup/Setup.h"

class SessionSplits {
 public:
  static constexpr int32_t kSplitPoolNodes = 200;

  SessionSplits() = default;
  ~SessionSplits();
  SessionSplits(const SessionSplits&) = delete;
  SessionSplits& operator=(const SessionSplits&) = delete;

  // A level's start: the pool made once, every record free.
  void Start();
  void AddSplit(const SplitRecord& record);
  // The race time minus the stored one of the same lap and checkpoint; the
  // stored player number into *player. A -1 on entry removes the record.
  float TakeSplit(const SplitRecord& record, int32_t* player);
  void ClearSplits();
  int32_t GetSplitCount() const { return mSplitCount; }

 private:
  struct SplitNode {
    SplitRecord mRecord;
    SplitNode* mpNext;
  };

  SplitNode* mpSplitPool = nullptr;
  SplitNode* mpSplitFree = nullptr;
  SplitNode* mpSplits = nullptr;
  int32_t mSplitCount = 0;
};
