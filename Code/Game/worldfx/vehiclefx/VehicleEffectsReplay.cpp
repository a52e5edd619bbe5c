// The motorbike's spray records and their playback.
#include "worldfx/vehiclefx/VehicleEffectsReplay.h"

#include <cstring>

#include "particles/ParticleReplay.h"
#include "worldfx/effects/TrailManager.h"

// Keeps a chain of spray records for a motorbike in order of recording and drives the bike's spray
// trails from it during playback. RecordSpray appends to the chain, Rewind puts the cursor back on
// the first record, Play walks it forward, and Trim drops records from the front once their
// segment is gone. mpCurrent is the tail while recording and the cursor while playing, and
// RecordSpray links after it, so it must stand on the last record when recording goes on.
SprayRecorder::~SprayRecorder() = default;

bool SprayRecorder::IsRecording() const {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return hooks.mode != nullptr && hooks.mode() == ParticleReplayHooks::kRecording;
}
float SprayRecorder::GetClock() const { return GetReplayHooks().GetClock(); }
int32_t SprayRecorder::GetOldestSegment() const {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return hooks.oldestSegment != nullptr ? hooks.oldestSegment() : 0;
}
int32_t SprayRecorder::GetCurrentSegment() const {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return hooks.segment != nullptr ? hooks.segment() : 0;
}
void SprayRecorder::Reserve(int32_t bytes) {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  if (hooks.reserve != nullptr) hooks.reserve(bytes);
}
void* SprayRecorder::Alloc(int32_t bytes) {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return hooks.alloc != nullptr ? hooks.alloc(bytes) : nullptr;
}

namespace {
SprayRecorder gRecorder;
SprayRecorder* gpRecorder = nullptr;
VehicleEffectsReplay* gpFollowed = nullptr;
}  // namespace

SprayRecorder& GetSprayRecorder() { return gpRecorder != nullptr ? *gpRecorder : gRecorder; }
void SetSprayRecorder(SprayRecorder* recorder) { gpRecorder = recorder; }

VehicleEffectsReplay::~VehicleEffectsReplay() {
  // Only the followed chain unhooks itself; otherwise a dying bike would cut off the one that took
  // its place.
  if (gpFollowed != this) return;
  gpFollowed = nullptr;
  GetReplayHooks().SetTrailEffects(nullptr);
}

void VehicleEffectsReplay::Follow() {
  gpFollowed = this;
  GetReplayHooks().SetTrailEffects(this);
}

void VehicleEffectsReplay::RecordSpray(const SprayEntry* entries, int32_t count) {
  SprayRecorder& recorder = GetSprayRecorder();
  if (!recorder.IsRecording()) return;
  const float clock = recorder.GetClock();
  // The first record is taken at once, later ones need the interval: after a record at 2.00 a call
  // at 2.05 returns and one at 2.15 appends.
  if (mpFirst != nullptr && clock - mLastTime < kInterval) return;
  // The record holds a pointer: its size is its own, never a 32-bit count.
  constexpr int32_t kBytes = static_cast<int32_t>(sizeof(SprayRecord));
  recorder.Reserve(kBytes);
  auto* record = static_cast<SprayRecord*>(recorder.Alloc(kBytes));
  // A refused record is not linked: the chain keeps what it had.
  if (record == nullptr) return;
  std::memset(static_cast<void*>(record), 0, sizeof(SprayRecord));
  if (mpCurrent != nullptr && mpFirst != nullptr) {
    mpCurrent->mpNext = record;
  } else {
    mpFirst = record;
  }
  mpCurrent = record;
  record->mpNext = nullptr;
  record->mTime = mLastTime = clock;
  record->mSegment = recorder.GetCurrentSegment();
  // Null entries or a negative count copy nothing and a count of 5 copies 2. Entries not copied
  // stay zero from the memset, which Play reads as no spray.
  const int32_t n = entries == nullptr ? 0 : count < 0 ? 0 : count > kWheels ? kWheels : count;
  for (int32_t i = 0; i < n; ++i) record->mEntries[i] = entries[i];
}

void VehicleEffectsReplay::Clear() {
  mpFirst = mpCurrent = nullptr;
  mLastTime = 0.0f;
  mbPlayback = 0;
}

void VehicleEffectsReplay::Rewind() {
  mpCurrent = mpFirst;
  mbPlayback = 0;
}

void VehicleEffectsReplay::Trim() {
  if (mpFirst == nullptr) return;
  const SprayRecorder& recorder = GetSprayRecorder();
  const int32_t oldest = recorder.GetOldestSegment();
  const int32_t current = recorder.GetCurrentSegment();
  auto stays = [&](int32_t segment) {
    // The segment numbers wrap. With oldest 2 and current 5, segments 2 to 4 stay; with oldest 6
    // and current 2, 6 and above stay together with 0 and 1. When both are equal, every segment
    // stays.
    return oldest < current ? segment >= oldest && segment < current : segment >= oldest || segment < current;
  };
  while (!stays(mpFirst->mSegment)) {
    // The cursor moves along with the head so that it never points at a dropped record.
    if (mpCurrent == mpFirst) mpCurrent = mpFirst->mpNext;
    mpFirst = mpFirst->mpNext;
    if (mpFirst == nullptr) {
      Clear();
      return;
    }
  }
}

void VehicleEffectsReplay::Play(float time) {
  if (mpCurrent == nullptr) return;
  TrailManager* trails = GetVehicleEffectsWorld().mpTrails;
  // Stops on the first record at or after the time: with records at 0.1 and 0.2, time 0.15 plays
  // the one at 0.2. Past the last record it returns without adding points.
  while (mpCurrent->mTime < time) {
    // mbPlayback makes a gap release the trails once; the next emitted entry clears it again.
    if (mpCurrent->mEntries[0].mbEmitted == 0 && mpCurrent->mEntries[1].mbEmitted == 0 && mbPlayback == 0) {
      mbPlayback = 1;
      if (mpBike != nullptr) mpBike->ReleaseSprayTrails();
    }
    if (mpCurrent->mpNext == nullptr) return;
    mpCurrent = mpCurrent->mpNext;
  }
  for (int32_t i = 0; i < kWheels; ++i) {
    const SprayEntry& e = mpCurrent->mEntries[i];
    if (e.mbEmitted == 0) continue;
    mbPlayback = 0;
    if (trails == nullptr || mpBike == nullptr) continue;
    Trail*& held = mpBike->SprayTrailOf(i);
    held = trails->AddPoint(e.mPoint, e.mVelocity, cVector3(0.0f, 0.0f, 0.0f), e.mKind, e.mColour, held, 0.0f, 0);
  }
}

int32_t VehicleEffectsReplay::GetLength() const {
  int32_t n = 0;
  // The cap ends the count even if the chain were to loop.
  for (const SprayRecord* r = mpFirst; r != nullptr && n < 1000000; r = r->mpNext) ++n;
  return n;
}
