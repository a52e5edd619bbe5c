// SoundEventList: the sound events recorded for the replay, a chain of
// records in the replay recorder's segment memory (GameSoundHooks.h lends
// the recorder). It keeps the first record and a cursor: while recording the
// cursor is the last record, during playback the next one to play; both are
// null while the list is empty.
//
// Rules:
// - The records belong to the recorder's memory; the list never frees them,
//   and Clear only forgets them.
// - A record the list takes is zeroed before its fields are written, so a
//   field its kind does not use reads 0.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

enum SoundEventKind : int32_t {
  kSoundEventVehicleCollision = 0,
  kSoundEventWheelCollision = 1,
  kSoundEventOneShot2D = 2,
  kSoundEventOneShot3D = 3,
  kSoundEventEmitterCue = 4,
  kSoundEventEmitterCue3D = 5,
  kSoundEventSmasherBreak = 6,
  kSoundEventVehicleScrape = 7,
  kSoundEventRiderBone = 8,
  kSoundEventRiderCollision = 9,
  kSoundEventTrafficStillStopped = 10,
  kSoundEventTrafficStopped = 11,
  kSoundEventSlowmoHeart = 12,
  kSoundEventNitro = 13,
  kSoundEventFemalePedSpeech = 14,
  kSoundEventMalePedSpeech = 15,
  // The head record NewList makes plays nothing: replay skips every kind
  // above the last.
  kSoundEventNone = 16,
};

struct SoundEventRecord {
  int32_t mKind;
  int32_t mSegment;
  float mTime;
  int32_t mSelector;
  float mPosition[3];
  int32_t mCue;  // or the selector or line of kinds 9, 14 and 15
  float mVolumeScale;
  float mPitchScale;
  SoundEventRecord* mpNext;
};

class SoundEventList {
 public:
  static constexpr int32_t kRecordBytes = int32_t(sizeof(SoundEventRecord));

  // A fresh list of one record (of no kind) taken from the replay memory;
  // empty when the recorder gives no memory.
  void NewList();
  // Forgets every record.
  void Clear() {
    mpFirst = nullptr;
    mpCursor = nullptr;
  }
  // While the recorder records: a new record of the kind at the end, with
  // its time and segment written; null when not recording or out of memory.
  SoundEventRecord* Record(SoundEventKind kind);
  // The same with a position.
  SoundEventRecord* Record(SoundEventKind kind, const cVector3& position);

  // Playback: the cursor goes back to the first record, or on to another.
  void Rewind() { mpCursor = mpFirst; }
  void SetCursor(SoundEventRecord* record) { mpCursor = record; }
  // Drops the first record; a cursor on it moves on with it.
  void DropFirst() {
    if (mpFirst == nullptr) return;
    if (mpCursor == mpFirst) mpCursor = mpFirst->mpNext;
    mpFirst = mpFirst->mpNext;
  }

  SoundEventRecord* First() const { return mpFirst; }
  SoundEventRecord* Cursor() const { return mpCursor; }

 private:
  static SoundEventRecord* Take();

  SoundEventRecord* mpFirst = nullptr;
  SoundEventRecord* mpCursor = nullptr;
};
