// EffectEmitterBike: the motorbike's drivers, and the replay of its exhaust,
// nitro and crash decisions (ten records a second in the recorder's memory).
#include <algorithm>
#include <cstring>

#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/FamilyDrivers.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

using FamilyDrivers::OwnRandom;

// The count is at least 1 and at most 2, whatever the vehicle names; Load makes that many halos,
// and the nitro and exhaust loops run over the same count.
int32_t EffectEmitterBike::OutletsUsed() const { return mpVehicle->mOutletCount > 1 ? 2 : 1; }

void EffectEmitterBike::Load() { mHalos.Make(OutletsUsed()); }

// The distance fade is set first because the drivers scale their chances by it. The nitro driver
// runs before the exhaust driver, which switches the halos off again once turbo has ended.
void EffectEmitterBike::Update(float seconds, uint32_t stop) {
  mDistanceFade = 1.0f;
  mDistanceFade = DistanceFade(mpVehicle->mCameraDistance);
  // The hook runs before the drivers, so a record it selects or adds is the one they read or fill
  // in this same call. It also runs when stop is set.
  if (const ParticleReplayHooks& hooks = GetParticleReplayHooks(); hooks.update != nullptr) hooks.update(this);
  if (stop != 0) {
    StopAll();
  } else {
    UpdateWheelDust(seconds);
    UpdateContactEffects(seconds);
    UpdateNitroFlame(seconds);
    UpdateExhaust(seconds);
    UpdateGroundSparks(seconds);
    UpdateFireTrail(seconds);
    UpdateCrashEffects(seconds);
    UpdateRoost(seconds);
  }
  // Cleared even on a stopped frame, so a record takes samples from one Update at most. Frames
  // between two records then record nothing.
  mbNewRecord = 0;
}

// ---- Replay ----

bool EffectEmitterBike::Recording() const {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return mbNewRecord != 0 && hooks.mode != nullptr && hooks.mode() == ParticleReplayHooks::kRecording;
}

bool EffectEmitterBike::Replaying() const {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  return mpCurrentRecord != nullptr && hooks.mode != nullptr && hooks.mode() == ParticleReplayHooks::kPlaying;
}

// Returns null without hooks or when the allocation fails, and callers must test for it. Zeroing
// makes the sample pointers of a new record start as null, which playback reads as "nothing
// happened".
void* EffectEmitterBike::TakeReplayBytes(int32_t bytes) {
  const ParticleReplayHooks& hooks = GetParticleReplayHooks();
  if (hooks.reserve == nullptr || hooks.alloc == nullptr) return nullptr;
  hooks.reserve(bytes);
  void* memory = hooks.alloc(bytes);
  if (memory != nullptr) std::memset(memory, 0, static_cast<size_t>(bytes));
  return memory;
}

EffectEmitterBike::Record* EffectEmitterBike::NewRecord(int32_t frame) {
  // Pointer-sized fields: the size is the record's own, never a 32-bit count.
  Record* record = static_cast<Record*>(TakeReplayBytes(static_cast<int32_t>(sizeof(Record))));
  if (record == nullptr) return nullptr;
  ReplayLinkRecord(record);
  record->mFrame = frame;
  return record;
}

void EffectEmitterBike::SetReplayChannel(int32_t channel) {
  mReplayChannel = channel;
  StopAll();
}

// If the first record is refused, both pointers become null and the flag stays 0, so no driver
// writes a sample until ReplayRecordFrame gets a record.
void EffectEmitterBike::ReplayBeginRecording(int32_t frame) {
  EffectEmitter::ReplayBeginRecording(frame);
  Record* record = NewRecord(frame);
  mpFirstRecord = mpCurrentRecord = record;
  mbNewRecord = record != nullptr ? 1 : 0;
}

void EffectEmitterBike::ReplayRecordFrame(float fraction, int32_t frame) {
  // A refused record is not linked: the chain keeps its last good record.
  Record* record = NewRecord(frame);
  if (record == nullptr) return;
  // The old record must be linked to the new one before mpCurrentRecord moves on, or the chain
  // would break here.
  if (mpCurrentRecord != nullptr) mpCurrentRecord->mpNext = record;
  // Covers a recording whose first record was refused: the first one that succeeds becomes the
  // head.
  if (mpFirstRecord == nullptr) mpFirstRecord = record;
  mPlaybackFraction = fraction;
  mbNewRecord = 1;
  mpCurrentRecord = record;
}

// Moves forward only, to the first record at or after the frame. With records at 0, 6 and 12,
// seeking 7 from 0 lands on 12 and returns true; seeking 20 stops on 12 and returns false; seeking
// 7 from 12 moves nothing and returns false.
bool EffectEmitterBike::ReplaySeek(int32_t frame) {
  Record* r = mpCurrentRecord;
  if (r == nullptr || r->mFrame >= frame) return false;
  while (r->mFrame < frame) {
    if (r->mpNext == nullptr) {
      mpCurrentRecord = r;
      return false;
    }
    r = r->mpNext;
  }
  mpCurrentRecord = r;
  return true;
}

void EffectEmitterBike::ReplayBeginPlayback(int32_t segment) {
  void** heads = ChainHeads();
  if (heads == nullptr) return;
  constexpr int32_t kSegments = ParticleReplayHooks::kSegments;
  // The second remainder brings negative segments into range, as % keeps the sign in C++: -1
  // becomes kSegments - 1.
  const int32_t start = ((segment % kSegments) + kSegments) % kSegments;
  // Takes the first segment with a chain, going round once from the wanted one. If all are empty,
  // the current records and running effects stay as they were.
  for (int32_t k = 0; k < kSegments; ++k) {
    if (void* head = heads[(start + k) % kSegments]) {
      mpFirstRecord = mpCurrentRecord = static_cast<Record*>(head);
      StopAll();
      return;
    }
  }
}

// ---- Drivers ----

void EffectEmitterBike::UpdateWheelDust(float) {
  FamilyDrivers::WheelDust(*this, OwnRandom<EffectEmitterBike>(), 2, true);
}

void EffectEmitterBike::UpdateContactEffects(float seconds) {
  // This driver stores no sample, so playback has nothing recorded to emit from and the live
  // contacts are left alone.
  if (Replaying()) return;
  FamilyDrivers::ContactEffects(*this, OwnRandom<EffectEmitterBike>(), seconds);
}

void EffectEmitterBike::UpdateNitroFlame(float) {
  const EmitterVehicle& v = *mpVehicle;
  float rate = 0.0f;
  if (Replaying()) {
    // Replaying() has already ruled out a null current record. The last record of a chain counts
    // as the end of playback, so its own sample is not used.
    if (mpCurrentRecord->mpNext == nullptr || mpCurrentRecord->mpNitro == nullptr) {
      mHalos.Disable();
      return;
    }
    rate = mpCurrentRecord->mpNitro->mRate;
  } else {
    if (v.mbTurbo == 0) return;
    rate = ExhaustRate(v.mSpeed, v.mRevs, v.mMaxRevs, v.mThrottle);
    // A failed allocation only leaves mpNitro null: the live effect still runs, and playback shows
    // no nitro for this record.
    if (Recording() && mpCurrentRecord != nullptr) {
      auto* sample = static_cast<NitroSample*>(TakeReplayBytes(static_cast<int32_t>(sizeof(NitroSample))));
      if (sample != nullptr) {
        sample->mRate = rate;
        mpCurrentRecord->mpNitro = sample;
      }
    }
  }
  const int32_t outlets = OutletsUsed();
  for (int32_t i = 0; i < outlets; ++i) {
    FamilyDrivers::PlaceHalo(mHalos.Get(i), v, i);
    UpdateNitro(i, &v.mOrientation, 1);
  }
  // One draw decides for all outlets together, so they fire in step. The calls with 1 above run
  // every frame; those with 0 depend on this chance.
  if (OwnRandom<EffectEmitterBike>().GetFloat(1.0f) < mDistanceFade * rate)
    for (int32_t i = 0; i < outlets; ++i) UpdateNitro(i, &v.mOrientation, 0);
}

void EffectEmitterBike::UpdateExhaust(float) {
  const EmitterVehicle& v = *mpVehicle;
  if (v.mbTurbo != 0) return;
  // UpdateNitroFlame returns early without turbo and leaves the halos as they are, so this line is
  // what turns them off when the turbo ends.
  mHalos.Disable();
  const int32_t outlets = OutletsUsed();
  if (Replaying()) {
    const ExhaustSample* sample = mpCurrentRecord->mpExhaust;
    if (sample != nullptr && mpCurrentRecord->mpNext != nullptr)
      for (int32_t i = 0; i < outlets; ++i) EmitExhaust(i, &sample->mVelocity, sample->mScale);
    return;
  }
  cVector3 velocity;
  float scale = 1.0f;
  // False means the chance failed and velocity and scale were not filled in, so no sample may be
  // stored. Playback then emits no exhaust for this record.
  if (!FamilyDrivers::Exhaust(*this, OwnRandom<EffectEmitterBike>(), outlets, velocity, scale)) return;
  if (Recording() && mpCurrentRecord != nullptr) {
    auto* sample = static_cast<ExhaustSample*>(TakeReplayBytes(static_cast<int32_t>(sizeof(ExhaustSample))));
    if (sample != nullptr) {
      sample->mVelocity = velocity;
      sample->mScale = scale;
      mpCurrentRecord->mpExhaust = sample;
    }
  }
}

void EffectEmitterBike::UpdateGroundSparks(float) {
  const EmitterVehicle& v = *mpVehicle;
  // Both wheels are indexed below, so fewer than two held wheels must end here.
  if (v.mbGroundSpark == 0 || v.WheelsHeld() < 2) return;
  if (v.mWheels[0].mpMaterial == nullptr && v.mWheels[1].mpMaterial == nullptr) return;
  cRandom& random = OwnRandom<EffectEmitterBike>();
  if (random.GetFloat(1.0f) > mDistanceFade) return;
  cVector3 n;
  // Wheel 0 decides the ground normal when it touches; wheel 1 counts only when wheel 0 is in the
  // air.
  if (v.mWheels[0].mbOnGround != 0)
    n = v.mWheels[0].mGroundNormal;
  else if (v.mWheels[1].mbOnGround != 0)
    n = v.mWheels[1].mGroundNormal;
  else
    return;
  // The draws go z, y, x. Changing the order would give the same random sequence to other axes and
  // change the sparks.
  const float dz = RandomPlusMinus(0.1f);
  const float dy = RandomPlusMinus(0.1f);
  const float dx = RandomPlusMinus(0.1f);
  const cVector3 p = v.mPosition + cVector3{dx, dy + 0.1f, dz} * v.mOrientation;
  const cVector3& w = v.mPrevVelocity;
  const cVector3 t = w - n * n.Dot(w);
  const cVector3 nv = w - t;
  // Scatter grows with sliding and impact speed: 20 along the ground and 5 into it give 4 + 1.5 =
  // 5.5. The lower limit keeps some scatter when the bike barely moves.
  const float s = std::max(t.Length() * 0.2f + nv.Length() * 0.3f, kTenthMph);
  const float rz = RandomPlusMinus(1.0f);
  const float ry = RandomPlusMinus(1.0f);
  const float rx = RandomPlusMinus(1.0f);
  cVector3 velocity = w * 0.666f + cVector3{rx, ry, rz} * s;
  // Replaces whatever speed the spark had along the normal with a tenth of s, so sparks leave the
  // ground instead of entering it.
  velocity = velocity - n * n.Dot(velocity) + n * (s * 0.1f);
  EmitSpark(&p, &velocity, 0.1f);
}

void EffectEmitterBike::UpdateFireTrail(float) { FamilyDrivers::FireTrail(*this, OwnRandom<EffectEmitterBike>(), 1); }

void EffectEmitterBike::UpdateCrashEffects(float seconds) {
  const EmitterVehicle& v = *mpVehicle;
  if (Replaying()) {
    const Record* r = mpCurrentRecord;
    // Blending needs a crash sample in this record and in the next, so the last sample of a crash
    // is only ever an end point.
    if (r->mpCrash == nullptr || r->mpNext == nullptr || r->mpNext->mpCrash == nullptr) return;
    const CrashSample& a = *r->mpCrash;
    const CrashSample& b = *r->mpNext->mpCrash;
    const float f = mPlaybackFraction;
    // Times 1.0 and 1.1 with a fraction of 0.5 give 1.05; the position is blended the same way.
    mCrashTime = a.mTime + (b.mTime - a.mTime) * f;
    const cVector3 position = a.mPosition + (b.mPosition - a.mPosition) * f;
    UpdateCrash(&position);
    return;
  }
  if (v.mbBrokenApart == 0) {
    mbCrashActive = 0;
    mImpactStrength = 0.0f;
    return;
  }
  // The first broken frame starts the clock at 0 and takes the impact value once; later frames
  // only add time. The reset above arms this again for the next crash.
  if (mbCrashActive == 0) {
    mbCrashActive = 1;
    mCrashTime = 0.0f;
    mImpactStrength = v.mImpactValue;
  } else {
    mCrashTime += seconds;
  }
  if (Recording() && mpCurrentRecord != nullptr) {
    auto* sample = static_cast<CrashSample*>(TakeReplayBytes(static_cast<int32_t>(sizeof(CrashSample))));
    if (sample != nullptr) {
      sample->mPosition = v.mPosition;
      sample->mTime = mCrashTime;
      mpCurrentRecord->mpCrash = sample;
    }
  }
  UpdateCrash(&v.mPosition);
}

// The bike's own version of FamilyDrivers::Roost: only wheel 1 throws, from both sides of the
// tyre, and the distance fade enters the chance once, not squared.
void EffectEmitterBike::UpdateRoost(float) {
  const EmitterVehicle& v = *mpVehicle;
  if (v.WheelsHeld() < 2) return;
  const EmitterWheel& w = v.mWheels[1];
  if (w.mbOnGround == 0 || w.mpMaterial == nullptr) return;
  const int32_t kind = w.mpMaterial->mWheelParticleType;
  if (kind < 0 || kind > 6) return;
  cRandom& random = OwnRandom<EffectEmitterBike>();
  const float local = v.mLocalVelocity.Length();
  const float a = local > kMph ? std::clamp(local * 0.04474829f, 0.0f, 1.0f) : 0.0f;
  const float b = std::clamp(w.mSpinRate * 0.01f, 0.0f, 1.0f);
  // The faster of travel and wheel spin counts, so a wheel spinning on the spot still throws. A
  // spin rate of 50 gives 0.5, and squaring makes that a factor of 0.25.
  const float f = std::max(a, b);
  if (random.GetFloat(1.0f) > f * f * w.mpMaterial->mWheelParticleDustProb * mDistanceFade) return;
  const float k = v.mSpeed * 0.033333335f;
  const float s1 = (random.GetFloat(0.5f) + 0.5f) * k;
  const float s2 = (random.GetFloat(1.0f) + 1.0f) * k;
  const float s3 = (random.GetFloat(0.25f) + 0.25f) * k;
  const cMatrix33& m = v.mOrientation;
  const cVector3 centre = w.mCentre - m.row[1] * w.mRadius;
  const cVector3 pa = centre - m.row[0] * w.mHalfWidth;
  const cVector3 pb = centre + m.row[0] * w.mHalfWidth;
  // The two sprays share their draws and differ in the sign of s1, so they fan out evenly to
  // either side.
  const cVector3 va = v.mVelocity + cVector3{s1, s2, -s3} * m;
  const cVector3 vb = v.mVelocity + cVector3{-s1, s2, -s3} * m;
  EmitSpray(kind, &pa, &va);
  EmitSpray(kind, &pb, &vb);
}
