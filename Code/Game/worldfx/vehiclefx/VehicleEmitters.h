// VehicleEmitters: the four family effect emitters (ATV, motorbike, car,
// kart) that turn a vehicle's state into particles each frame, the
// motorbike's replay records, the fire trail ring, and the thin effects
// object that drives a vehicle's emitter until the full vehicle effects
// object stands in its place.
//
// Rules:
// - Each family's drivers share one generator of that family (one per
//   thread); the drivers run in the family's fixed order.
// - Halos are made by Load, linked with the halo manager and unlinked by
//   the destructor; the second motorbike halo exists only with two outlets.
// - Motorbike replay records and samples live in the recorder's memory:
//   each is taken with Reserve then Alloc of its own size; a refused Alloc
//   is never linked.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "particles/EffectEmitter.h"
#include "worldfx/effects/StripRenderer.h"

class cBlinkHalo;
class Vehicle;

// The nitro halos of a family: made by Load, owned, unlinked on delete.
class EmitterHalos {
 public:
  ~EmitterHalos();
  void Make(int32_t count);
  void Disable();
  cBlinkHalo* Get(int32_t i) const { return i >= 0 && i < 2 ? mpHalos[i] : nullptr; }

 private:
  cBlinkHalo* mpHalos[2] = {nullptr, nullptr};
};

class EffectEmitterATV : public EffectEmitter {
 public:
  explicit EffectEmitterATV(EmitterVehicle* vehicle) : EffectEmitter(vehicle) {}
  void Update(float seconds, uint32_t stop) override;
  virtual void UpdateWheelDust(float seconds);
  virtual void UpdateContactEffects(float seconds);
  virtual void UpdateExhaust(float seconds);
  virtual void UpdateFireTrail(float seconds);
  virtual void UpdateRoost(float seconds);
};

class EffectEmitterBike : public EffectEmitter {
 public:
  static constexpr float kReplayRate = 10.0f;

  // Replay samples and records, in the recorder's memory.
  struct CrashSample {
    cVector3 mPosition;
    float mTime;
  };
  struct ExhaustSample {
    cVector3 mVelocity;
    float mScale;
  };
  struct NitroSample {
    float mRate;
  };
  struct Record {
    int32_t mFrame;
    CrashSample* mpCrash;
    ExhaustSample* mpExhaust;
    NitroSample* mpNitro;
    Record* mpNext;
  };

  explicit EffectEmitterBike(EmitterVehicle* vehicle) : EffectEmitter(vehicle) {}
  void Load() override;
  void Update(float seconds, uint32_t stop) override;

  void SetReplayChannel(int32_t channel) override;
  void ReplayBeginRecording(int32_t frame) override;
  void ReplayRecordFrame(float fraction, int32_t frame) override;
  void ReplayPlayFrame(float fraction) override { mPlaybackFraction = fraction; }
  bool ReplaySeek(int32_t frame) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }

  virtual void UpdateWheelDust(float seconds);
  virtual void UpdateContactEffects(float seconds);
  virtual void UpdateNitroFlame(float seconds);
  virtual void UpdateExhaust(float seconds);
  virtual void UpdateGroundSparks(float seconds);
  virtual void UpdateFireTrail(float seconds);
  virtual void UpdateCrashEffects(float seconds);
  virtual void UpdateRoost(float seconds);

  const Record* GetFirstRecord() const { return mpFirstRecord; }
  const Record* GetCurrentRecord() const { return mpCurrentRecord; }
  cBlinkHalo* GetHalo(int32_t i) const { return mHalos.Get(i); }

 private:
  // A zeroed block of the recorder's memory (null when refused).
  static void* TakeReplayBytes(int32_t bytes);
  Record* NewRecord(int32_t frame);
  bool Recording() const;
  // Playing back with a current record: the drivers replay it.
  bool Replaying() const;
  int32_t OutletsUsed() const;

  EmitterHalos mHalos;
  Record* mpFirstRecord = nullptr;
  Record* mpCurrentRecord = nullptr;
  uint32_t mbNewRecord = 0;
  float mPlaybackFraction = 0.0f;
};

class EffectEmitterCar : public EffectEmitter {
 public:
  explicit EffectEmitterCar(EmitterVehicle* vehicle) : EffectEmitter(vehicle) {}
  void Load() override;
  void Update(float seconds, uint32_t stop) override;
  virtual void UpdateCrashEffects(float seconds);
  virtual void UpdateNitroFlame(float seconds);
  virtual void UpdateNitroHalos(float seconds);
  virtual void UpdateRoost(float seconds);
  cBlinkHalo* GetHalo(int32_t i) const { return mHalos.Get(i); }

 private:
  EmitterHalos mHalos;
  bool mbSaidOutlets = false;
};

class EffectEmitterKart : public EffectEmitter {
 public:
  explicit EffectEmitterKart(EmitterVehicle* vehicle) : EffectEmitter(vehicle) {}
  void Load() override;
  void Update(float seconds, uint32_t stop) override;
  virtual void UpdateCrashEffects(float seconds);
  virtual void UpdateWheelDust(float seconds);
  virtual void UpdateContactEffects(float seconds);
  virtual void UpdateExhaust(float seconds);
  virtual void UpdateFireTrail(float seconds);
  virtual void UpdateRoost(float seconds);
  virtual void UpdateNitroFlame(float seconds);
  cBlinkHalo* GetHalo(int32_t i) const { return mHalos.Get(i); }

 private:
  EmitterHalos mHalos;
};

// The exhaust rate of the exhaust and nitro drivers (speed in metres per
// second, revs, maximum revs, throttle 0..1).
float ExhaustRate(float speed, float revs, float maxRevs, float throttle);

// The ring of places a fire-laying wheel touched: 75 points, each growing a
// flame that rises, burns down and fades, with its side vector and a
// texture u that runs up and down the trail; the flame texture runs
// through 16 frames.
class FireTrailRing : public FireStripSource {
 public:
  static constexpr float kMinSpacing = 0.25f;
  static constexpr float kFrameDuration = 0.0625f;
  static constexpr int32_t kFrames = 16;

  // The records are cleared here (left unset they would draw garbage
  // before the ring fills).
  FireTrailRing();
  ~FireTrailRing();
  void Reset();
  void AddPoint(const cVector3& position, uint32_t restart, uint32_t gap);
  void Update(float dt);

  float mFrameTime = 0.0f;
  float mFrameDuration = kFrameDuration;
  int32_t mFrame = 0;
};

// ---- The thin effects object ----

// Reads a vehicle into its emitter's view (pose, wheels, contacts, outlets,
// light, camera distance and flags); plays the scrape sound.
class VehicleEmitterView : public EmitterVehicle {
 public:
  explicit VehicleEmitterView(Vehicle* vehicle) : mpOwner(vehicle) {}
  void Refresh();
  void PlayScrape(const cVector3& position) override;
  Vehicle* GetOwner() const { return mpOwner; }

 private:
  Vehicle* mpOwner;
  EmitterMaterial mWheelMaterials[kMaxWheels];
  EmitterMaterial mContactMaterials[kMaxContacts];
};
