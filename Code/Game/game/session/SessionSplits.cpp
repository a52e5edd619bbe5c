// The race splits (see SessionSplits.h).
#include "game/session/SessionSplits.h"

#include <new>

#include "Kiln/DebugOutput.h"

// Keeps racers' times in a linked list in order of arrival and answers with the gap to the oldest
// record of the same lap and checkpoint. The nodes come from one fixed array and move between a
// free list and the used list, so Start must have made that array before a record can be kept.
SessionSplits::~SessionSplits() {
  ClearSplits();
  delete[] mpSplitPool;
}

void SessionSplits::Start() {
  if (mpSplitPool == nullptr) mpSplitPool = new (std::nothrow) SplitNode[kSplitPoolNodes];
  if (mpSplitPool == nullptr) DebugPrintf("StartLoadingScreen: no memory for the split pool; no splits kept\n");
  ClearSplits();
}

void SessionSplits::AddSplit(const SplitRecord& record) {
  SplitNode* node = mpSplitFree;
  if (node == nullptr) return;  // the pool is used up: the record is dropped
  mpSplitFree = node->mpNext;
  node->mRecord = record;
  node->mpNext = nullptr;
  // Appending at the tail makes TakeSplit meet the earliest racer first.
  SplitNode** tail = &mpSplits;
  while (*tail != nullptr) tail = &(*tail)->mpNext;
  *tail = node;
  ++mSplitCount;
}

float SessionSplits::TakeSplit(const SplitRecord& record, int32_t* player) {
  for (SplitNode** link = &mpSplits; *link != nullptr; link = &(*link)->mpNext) {
    SplitNode* node = *link;
    if (node->mRecord.mLap != record.mLap || node->mRecord.mCheckpoint != record.mCheckpoint) continue;
    // Positive when the asker is later: 63.0 against a stored 61.5 gives 1.5.
    const float gap = record.mRaceTime - node->mRecord.mRaceTime;
    // Read before the next line overwrites the -1.
    const bool last = player != nullptr && *player == -1;
    if (player != nullptr) *player = node->mRecord.mPlayer;
    if (last) {
      *link = node->mpNext;
      node->mpNext = mpSplitFree;
      mpSplitFree = node;
      --mSplitCount;
    }
    return gap;
  }
  return 0.0f;
}

void SessionSplits::ClearSplits() {
  mpSplits = nullptr;
  mSplitCount = 0;
  mpSplitFree = nullptr;
  if (mpSplitPool == nullptr) return;
  // Pushing from the back leaves node 0 at the head of the free list.
  for (int32_t i = kSplitPoolNodes - 1; i >= 0; --i) {
    mpSplitPool[i].mpNext = mpSplitFree;
    mpSplitFree = &mpSplitPool[i];
  }
}
