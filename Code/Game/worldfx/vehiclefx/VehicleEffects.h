// VehicleEffects: the effects object every game vehicle owns, one class per
// vehicle kind. It lays skid marks under sliding wheels, fire trails under
// wheels in the special state, throws ground spray, carries the vehicle's
// lights and drives the family's particle emitter. It draws nothing itself:
// the skid marks, trails, strips and halos it feeds draw themselves.
//
// Rules:
// - The vehicle is read through EffectsVehicleState, a snapshot its owner
//   refreshes before each frame's calls (tests fill it by hand).
// - The world it feeds (skid marks, trails, fire strips, light trails,
//   halos, droplet settings) is reached through VehicleEffectsWorld, which
//   the live effects manager fills unless a test installs its own.
// - Each frame the vehicle calls, in this order: UpdateVisibility (bike),
//   UpdateGroundSpray, UpdateSkidMarks per wheel, UpdateFireTrail per wheel,
//   Update. Missing lights, rings, emitter or strip handles are skipped.
// - Rings and light-trail histories are registered with their renderers by
//   the object; they must be unregistered (UnregisterStrips) before the
//   object is deleted while a renderer still lists them.
// - Each kind keeps its own generator (never reseeded); main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "worldfx/vehiclefx/VehicleLights.h"
#include "worldfx/vehiclefx/VehicleShadow.h"

class EffectEmitter;
class FireStripRenderer;
class FireTrailRing;
class HaloManager;
class SkidMarkManager;
class SkidStrip;
class Trail;
class TrailManager;
class cLightTrail;
class PointSet;
struct DropletSettings;
struct SurfaceEffects;
class VehicleEffectsReplay;

// What the effects feed; any may be null (that effect is skipped).
struct VehicleEffectsWorld {
  SkidMarkManager* mpSkidMarks = nullptr;
  TrailManager* mpTrails = nullptr;
  FireStripRenderer* mpFireStrips = nullptr;
  cLightTrail* mpLightTrails = nullptr;
  HaloManager* mpHalos = nullptr;
  DropletSettings* mpDroplets = nullptr;
  int32_t mViewportCount = 1;
};
// The installed world, or the live one (the level's effects manager).
VehicleEffectsWorld GetVehicleEffectsWorld();
// Tests install their own (null: the live one again).
void SetVehicleEffectsWorld(const VehicleEffectsWorld* world);

// The always-skid switch (the debug switch the script's SetCheatAlwaysSkid
// sets).
void SetCheatAlwaysSkid(bool on);
bool GetCheatAlwaysSkid();

// One wheel's contact record as the effects read it.
struct EffectsWheel {
  uint32_t mbInContact = 0;
  cVector3 mContactPosition{0.0f, 0.0f, 0.0f};
  cVector3 mContactNormal{0.0f, 1.0f, 0.0f};
  // Slide channel A (the wheel locked or spun) and B (sideways), 0..1.
  uint32_t mbSlideA = 0;
  float mSlideA = 0.0f;
  uint32_t mbSlideB = 0;
  float mSlideB = 0.0f;
  const SurfaceEffects* mpMaterial = nullptr;  // null: no surface
  float mRadius = 0.3f;                        // world units
  float mSkidWidth = 0.2f;                     // world units
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
};

// The vehicle as its effects read it, refreshed before each frame's calls.
class EffectsVehicleState : public LightVehicle {
 public:
  static constexpr int32_t kMaxWheels = 4;

  cVector3 LocalToWorldPoint(const cVector3& local) const override;
  cVector3 LocalToWorldDirection(const cVector3& local) const override;
  float GetBrakeInput() const override { return mBrakeInput; }
  float GetSpeed() const { return mVelocity.Length(); }

  int32_t mWheelCount = 0;
  EffectsWheel mWheels[kMaxWheels];
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};  // rows right, up, forward
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};                                                // world units per second
  uint32_t mbAllWheelsOnGround = 0;
  cVector3 mLightColour{1.0f, 1.0f, 1.0f};  // the sampled world light, 0..1
  float mCameraDistance = 3.4028235e38f;    // to the nearest camera, world units
  float mBrakeInput = 0.0f;
  uint32_t mbHidden = 0;
  uint32_t mbIgnoresGroundContact = 0;  // the player's special state
  uint32_t mbWallRiding = 0;
  int32_t mRidingState = 0;  // the bike's riding-state word
  int32_t mRideState = 0;    // the bike handling model's ride-state word
  uint32_t mbPadDriven = 1;  // controller type 1
  float mDistanceToPlayerOne = 0.0f;
  int32_t mReplayMode = 0;  // 1 recording, 2 playing back
};

// A bike wheel's spray of one frame, as the spray replay keeps it.
struct SprayEntry {
  int32_t mbEmitted = 0;
  cVector3 mPoint{0.0f, 0.0f, 0.0f};
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  int32_t mKind = -1;
  uint32_t mColour = 0;
};

class cVehicleEffects {
 public:
  static constexpr float kSkidRise = 3.0f;            // intensity per second
  static constexpr float kSkidLift = 0.01f;           // world units along the normal
  static constexpr float kSprayDistance = 40.0f;      // world units from the camera
  static constexpr float kSpraySpeed = 2.2347221f;    // 5 mph
  static constexpr float kSprayFactor = 0.04474829f;  // per world unit per second
  static constexpr float kSlideEpsilon = 1e-6f;
  static constexpr float kSkidSpeed = 2.0f;     // channel B's speed, world units per second
  static constexpr float kFarDistance = 40.0f;  // AI bikes from player one

  explicit cVehicleEffects(EffectsVehicleState* vehicle) : mpVehicle(vehicle) {}
  virtual ~cVehicleEffects();
  cVehicleEffects(const cVehicleEffects&) = delete;
  cVehicleEffects& operator=(const cVehicleEffects&) = delete;

  virtual void Init() = 0;
  // Builds the lights from the named light points, then loads the emitter.
  virtual void CreateLights(const PointSet* points);
  // Re-applies the vehicle's hidden flag to the lights and the emitter.
  virtual void ResetLights();
  virtual void StopEmitters();
  virtual void UpdateSkidMarks(int32_t wheel, float dt);
  virtual void UpdateFireTrail(int32_t, float) {}
  virtual void UpdateGroundSpray();
  virtual void UpdateVisibility(float) {}
  // The emitter, the lights and the fire trail rings, once a frame.
  virtual void Update(float dt, uint32_t hidden);
  virtual int32_t GetNumFireTrails() const { return 0; }

  // The vehicle change: rings and light-trail histories leave their
  // renderers (the old vehicle is deleted next).
  void UnregisterStrips();

  EffectsVehicleState* GetVehicle() const { return mpVehicle; }
  VehicleLights* GetLights() const { return mpLights; }
  FireTrailRing* GetRing(int32_t i) const;
  SkidStrip* GetSkidStrip(int32_t wheel) const { return InRange(wheel) ? mpSkidStrips[wheel] : nullptr; }
  Trail* GetSprayTrail(int32_t k) const { return k >= 0 && k < 2 ? mpSprayTrails[k] : nullptr; }
  float GetSkidIntensity(int32_t wheel) const { return InRange(wheel) ? mSkidIntensity[wheel] : 0.0f; }
  EffectEmitter* GetEmitter() const { return mpEmitter; }
  void SetEmitter(EffectEmitter* emitter);

  // The projected shadow: kept by the vehicle's side (it draws the
  // vehicle's models), null for an object without one.
  void SetShadow(cVehicleShadow* shadow) { mpShadow = shadow; }
  cVehicleShadow* GetShadow() const { return mpShadow; }
  float UpdateShadowTarget() { return mpShadow != nullptr ? mpShadow->UpdateShadowTarget() : 0.0f; }
  void RenderShadow() {
    if (mpShadow != nullptr) mpShadow->RenderShadow();
  }
  void RenderModelToShadow(ModelInstance* model) {
    if (mpShadow != nullptr) mpShadow->RenderModelToShadow(model);
  }
  float ProjectShadow() { return mpShadow != nullptr ? mpShadow->ProjectShadow() : 0.0f; }

  // ---- Fields, in order ----
  uint32_t mbFar = 0;
  float mSprayFactor = 0.0f;
  float mSkidIntensity[4] = {0.0f, 0.0f, 0.0f, 0.0f};

 protected:
  static bool InRange(int32_t wheel) { return wheel >= 0 && wheel < 4; }
  // Skid variants: the bike's speed for channel B and the point's lateral
  // move (none for the car and the kart).
  enum class SkidPlacement { kAlongForward, kNone, kBike };
  void SkidWheel(int32_t wheel, float dt, float channelBSpeed, SkidPlacement placement);
  cVector3 MarkPoint(const EffectsWheel& w, SkidPlacement placement) const;
  void LayFire(int32_t wheel, bool allowed, SkidPlacement placement);
  // The ATV form of the spray: `fixed` names two wheels (the trike's), else
  // the turning side picks them.
  void SprayByTurn(cRandom& random, bool bigChance, const int32_t* fixed);
  void ReleaseSpray();
  void ReleaseSkids();
  void MakeRings(int32_t count);
  void ReleaseRings();
  void UpdateCommon(float dt, uint32_t stop);

  EffectsVehicleState* mpVehicle;
  VehicleLights* mpLights = nullptr;
  FireTrailRing** mppRings = nullptr;
  int32_t mRingCount = 0;
  SkidStrip* mpSkidStrips[4] = {nullptr, nullptr, nullptr, nullptr};
  Trail* mpSprayTrails[2] = {nullptr, nullptr};
  EffectEmitter* mpEmitter = nullptr;
  cVehicleShadow* mpShadow = nullptr;
  uint32_t mbFireContact[4] = {0, 0, 0, 0};
  FireStripRenderer* mpRingRenderer = nullptr;
};

class cATVEffects : public cVehicleEffects {
 public:
  using cVehicleEffects::cVehicleEffects;
  void Init() override;
  void UpdateFireTrail(int32_t wheel, float dt) override;
  void UpdateGroundSpray() override;
  int32_t GetNumFireTrails() const override { return 4; }
};

class cBikeEffects : public cVehicleEffects {
 public:
  using cVehicleEffects::cVehicleEffects;
  ~cBikeEffects() override;
  void Init() override;
  void UpdateSkidMarks(int32_t wheel, float dt) override;
  void UpdateFireTrail(int32_t wheel, float dt) override;
  void UpdateGroundSpray() override;
  void UpdateVisibility(float dt) override;
  void Update(float dt, uint32_t hidden) override;
  int32_t GetNumFireTrails() const override { return 2; }

  // The spray chain (null until Init).
  VehicleEffectsReplay* GetReplay() const { return mpReplay; }
  // Playback of a recorded spray: the wheel's trail handle, updated.
  Trail*& SprayTrailOf(int32_t wheel) { return mpSprayTrails[wheel == 0 ? 0 : 1]; }
  void ReleaseSprayTrails() { ReleaseSpray(); }

 private:
  VehicleEffectsReplay* mpReplay = nullptr;
};

class cCarEffects : public cVehicleEffects {
 public:
  using cVehicleEffects::cVehicleEffects;
  void Init() override;
  void UpdateSkidMarks(int32_t wheel, float dt) override;
  void UpdateGroundSpray() override;
};

class cKartEffects : public cCarEffects {
 public:
  using cCarEffects::cCarEffects;
  void UpdateGroundSpray() override;
};

// No emitter: its lights and spray only.
class cTrikeEffects : public cVehicleEffects {
 public:
  using cVehicleEffects::cVehicleEffects;
  void Init() override;
  void ResetLights() override;
  void StopEmitters() override {}
  void UpdateFireTrail(int32_t wheel, float dt) override;
  void UpdateGroundSpray() override;
  int32_t GetNumFireTrails() const override { return 3; }
};

// The shadow alone: no lights, marks, spray or emitter.
class cVovivEffects : public cVehicleEffects {
 public:
  using cVehicleEffects::cVehicleEffects;
  void Init() override {}
  void CreateLights(const PointSet*) override {}
  void ResetLights() override {}
  void StopEmitters() override {}
  void UpdateSkidMarks(int32_t, float) override {}
  void UpdateGroundSpray() override {}
  void Update(float, uint32_t) override {}
};
