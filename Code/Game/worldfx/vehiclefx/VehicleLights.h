// VehicleLights: a vehicle's lights, taken from the named points of its
// point file. Each point found under a light name becomes a plain halo that
// follows the vehicle; brake lights brighten while the vehicle brakes and dim
// to a glow otherwise. Player vehicles hold VehicleLights (with a light-trail
// history per light); AI traffic holds a TrafficLightSet through a
// VehicleLightSet, which can flash its head lights.
//
// Rules:
// - Names are prefix, variant ("" or "Lg_") and a two-digit number from 01;
//   each kind and variant is searched on its own and stops at the first
//   missing number.
// - Halos are added to the halo manager when made and removed by Release;
//   histories are registered with the light-trail renderer when made and
//   must leave it (UnregisterHistories) before Release deletes them.
// - The alpha of every colour follows the level brightness
//   (SetVehicleLightBrightness, 0..1) at load time. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "worldfx/halos/Halos.h"

class LightTrailHistory;
class PointSet;
class StripRenderer;

// Light kinds in search order.
enum LightKind : int32_t {
  kLightBrake = 0,
  kLightHead = 1,
  kLightRed = 2,
  kLightBlue = 3,
  kLightGreen = 4,
  kLightYellow = 5,
  kLightWhite = 6,
  kLightKinds = 7,
};

// The level's brightness scalar (the script's Sun.SetLevelBrightnessScalar),
// kept within 0..1.
void SetVehicleLightBrightness(float scalar);

// The vehicle as its lights read it.
class LightVehicle {
 public:
  virtual ~LightVehicle();
  virtual cVector3 LocalToWorldPoint(const cVector3& local) const = 0;
  virtual cVector3 LocalToWorldDirection(const cVector3& local) const = 0;
  // Above 0 while braking.
  virtual float GetBrakeInput() const = 0;
};

struct VehicleLight {
  cVector3 mLocalPosition{0.0f, 0.0f, 0.0f};
  cVector3 mWorldPosition{0.0f, 0.0f, 0.0f};
  cVector3 mLocalDirection{0.0f, 0.0f, 1.0f};
  uint32_t mColour = 0;
  cHalo mHalo;
  int32_t mKind = 0;
};

// Shared by both holders.
namespace vehiclelights {
constexpr float kBrakeRise = 10.0f;  // red per second while braking
constexpr float kBrakeFall = 5.0f;   // red per second after
constexpr float kBrakeGlow = 0.3f;
constexpr float kZShrinkMultiplier = 150.0f;
constexpr float kZMaxShrink = 0.8f;
constexpr uint32_t kHaloFlags = 0x12;
constexpr int32_t kMaxNumber = 99;
// The alpha of the light colours at a brightness (0..1).
float AlphaFor(float brightness);
// The colour of a kind at an alpha (packed ARGB).
uint32_t ColourOf(int32_t kind, float alpha);
// The point name of a kind, variant (0 plain, 1 "Lg_") and number.
void MakeName(char* out, int32_t bytes, int32_t kind, int32_t variant, int32_t number);
// The lights a point set names, in search order (count only when out is null).
int32_t FindLights(const PointSet* points, VehicleLight* out, int32_t capacity, const LightVehicle* vehicle,
                   float alpha, HaloManager* halos);
// The brake ramp of a brake light's red.
float BrakeRed(float current, bool braking, float dt);
}  // namespace vehiclelights

class VehicleLights {
 public:
  VehicleLights() = default;
  ~VehicleLights();
  VehicleLights(const VehicleLights&) = delete;
  VehicleLights& operator=(const VehicleLights&) = delete;

  // Finds and makes the lights; halos go to `halos` (may be null), the
  // histories to `trails` (null: no histories).
  void Load(const PointSet* points, const LightVehicle* vehicle, HaloManager* halos, StripRenderer* trails,
            int32_t viewports);
  void ApplyHidden(uint32_t hidden);
  void Update(float dt);
  // The histories leave the light-trail renderer (a vehicle change).
  void UnregisterHistories();
  // The renderer went with its level: nothing to unregister from.
  void ForgetTrailRenderer() { mpTrails = nullptr; }
  StripRenderer* GetTrailRenderer() const { return mpTrails; }
  void Release();

  int32_t GetCount() const { return mCount; }
  uint32_t IsHidden() const { return mbHidden; }
  VehicleLight* GetLight(int32_t i) { return i >= 0 && i < mCount ? &mpLights[i] : nullptr; }
  LightTrailHistory* GetHistory(int32_t i) const {
    return i >= 0 && i < mCount && mpHistories.Get() != nullptr ? mpHistories[i] : nullptr;
  }

 private:
  const LightVehicle* mpVehicle = nullptr;
  uint32_t mbHidden = 0;
  cOwnedArray<VehicleLight> mpLights;
  int32_t mCount = 0;
  cOwnedArray<LightTrailHistory*> mpHistories;
  HaloManager* mpHalos = nullptr;
  StripRenderer* mpTrails = nullptr;
};

class TrafficLightSet {
 public:
  static constexpr float kFlashTime = 1.0f;  // seconds after the last start

  TrafficLightSet() = default;
  ~TrafficLightSet() { Release(); }
  TrafficLightSet(const TrafficLightSet&) = delete;
  TrafficLightSet& operator=(const TrafficLightSet&) = delete;

  void Load(const PointSet* points, const LightVehicle* vehicle, HaloManager* halos);
  void Update(float dt);
  void StartFlash();
  void Release();

  uint32_t mbHidden = 0;
  uint32_t mbBraking = 0;
  int32_t mFlashState = 0;
  float mFlashClock = 0.0f;
  float mFlashTimer = 0.0f;
  float mHeadLightAlpha = 1.0f;
  float mBaseAlpha = 1.0f;

  int32_t GetCount() const { return mCount; }
  VehicleLight* GetLight(int32_t i) { return i >= 0 && i < mCount ? &mpLights[i] : nullptr; }

 private:
  cOwnedArray<VehicleLight> mpLights;
  int32_t mCount = 0;
  const LightVehicle* mpVehicle = nullptr;
  HaloManager* mpHalos = nullptr;
};

// What an AI traffic vehicle holds: its light set, made at load.
class VehicleLightSet {
 public:
  explicit VehicleLightSet(const LightVehicle* vehicle) : mpVehicle(vehicle) {}
  virtual ~VehicleLightSet();
  VehicleLightSet(const VehicleLightSet&) = delete;
  VehicleLightSet& operator=(const VehicleLightSet&) = delete;

  virtual void Init() {}
  virtual void Load(const PointSet* points);
  virtual void Update(float dt);
  void SetBraking();
  void Start();
  TrafficLightSet* GetSet() const { return mpSet; }

 private:
  const LightVehicle* mpVehicle;
  TrafficLightSet* mpSet = nullptr;
};
