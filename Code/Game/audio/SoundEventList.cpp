// SoundEventList: records in the replay memory (see SoundEventList.h).
#include "audio/SoundEventList.h"

#include <cstring>

#include "audio/GameSoundHooks.h"

// Builds the replay's chain of sound events in memory lent through hooks, any of which may be
// null. Take supplies one zeroed record, NewList starts a chain with it, and Record appends after
// the cursor while recording is on.
SoundEventRecord* SoundEventList::Take() {
  const SoundReplayHooks& replay = GetSoundReplayHooks();
  if (replay.reserve != nullptr) replay.reserve(kRecordBytes);
  void* memory = replay.alloc != nullptr ? replay.alloc(kRecordBytes) : nullptr;
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(SoundEventRecord));
  return static_cast<SoundEventRecord*>(memory);
}

void SoundEventList::NewList() {
  SoundEventRecord* head = Take();
  // Zeroed memory would read as kind 0, a vehicle collision.
  if (head != nullptr) head->mKind = kSoundEventNone;
  mpFirst = head;
  mpCursor = head;
}

SoundEventRecord* SoundEventList::Record(SoundEventKind kind) {
  const SoundReplayHooks& replay = GetSoundReplayHooks();
  if (replay.recording == nullptr || !replay.recording()) return nullptr;
  SoundEventRecord* record = Take();
  if (record == nullptr) return nullptr;
  if (mpCursor == nullptr) {
    mpFirst = record;
  } else {
    // The link is overwritten, so the cursor must be on the last record; recording after a Rewind
    // would drop the records behind it.
    mpCursor->mpNext = record;
  }
  mpCursor = record;
  record->mTime = replay.clock != nullptr ? replay.clock() : 0.0f;
  record->mSegment = replay.segment != nullptr ? replay.segment() : 0;
  record->mKind = kind;
  return record;
}

SoundEventRecord* SoundEventList::Record(SoundEventKind kind, const cVector3& position) {
  SoundEventRecord* record = Record(kind);
  if (record != nullptr) {
    record->mPosition[0] = position.x;
    record->mPosition[1] = position.y;
    record->mPosition[2] = position.z;
  }
  return record;
}
