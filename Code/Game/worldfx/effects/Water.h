// Water: the level's water boxes (its "WaterBox" named boxes, "Reflect" in
// the name for a mirroring surface), the splash emitters that follow the
// vehicles and their wheels, and the ripples they leave as particles of the
// "RippleBox" system.
//
// Rules:
// - The WaterManager is part of the effects manager: made empty at Init,
//   filled by LoadSettings, updated once per in-game frame and drawn once
//   per viewport scene. It knows at most kMaxEmitters emitters; it does not
//   own them.
// - An emitter registers itself when made; its owner removes it from the
//   manager before deleting it. Each frame the owner fills the emitter's
//   spheres and sets it active; the update clears active again.
// - Only horizontal boxes work: the heights use the y coordinate alone.
// - A level without water boxes binds no particle systems and every ripple
//   does nothing. Main thread only; the frame allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"
#include "render/world/World.h"

class ModelInstance;
class SortedDrawList;
class WaterManager;
class WeatherManager;
class cRandom;
struct ModelLocator;

// One wheel's sphere this frame and the last, and its quiet time.
struct SplashContact {
  cVector3 mPosition;
  float mRadius;
  cVector3 mPrevious;
  float mPreviousRadius;
  float mCooldown;  // seconds
};
static_assert(sizeof(SplashContact) == 36);

// The splash values, by their names in a tunables file; the first five have
// no visible effect and are kept only to be read and written.
struct SplashTunables {
  int32_t mParticleCount = 32;   // "Splash Particle Count"
  float mVel = 3.0f;             // "Splash Vel"
  float mVelVar = 4.0f;          // "Splash Vel Var"
  float mVelHoriz = 1.2f;        // "Splash Vel Horiz"
  float mVelObjMod = 3.0f;       // "Splash Vel Obj Mod"
  float mVelMag = 5.0f;          // "Splash Vel Mag": big splash strength factor
  int32_t mRippleCount = 16;     // "Splash Ripple Count": ring size
  float mRippleDelay = 0.3f;     // "Splash Ripple Delay"
  float mRippleDelayVar = 1.0f;  // "Splash Ripple Delay Var"
  float mRippleRadMod = 8.0f;    // "Splash Ripple Rad Mod"
  float mBigSizeMod = 0.25f;     // "Big Ripple Size Mod"
  float mBigGrowRate = 1.5f;     // "Big Ripple Grow Rate"
  float mBigLifetime = 2.0f;     // "Big Ripple Lifetime"
  float mBigDelay = 0.11f;       // "Big Ripple Delay"
  float mBigAlpha[4] = {0.25f, 0.5f, 0.375f, 0.25f};
};
SplashTunables& GetSplashTunables();

class cSerialiser;

class WaterSplashEmitter {
 public:
  static constexpr float kLowestFloat = -3.4028235e38f;
  static constexpr float kFallStep = 0.08f;      // units per frame
  static constexpr float kPlungeHeight = 3.0f;   // units above the surface
  static constexpr float kWheelCooldown = 0.1f;  // seconds

  // drawCapacity: model instances to mirror; contacts: the wheels. Registers
  // with the manager (when given).
  WaterSplashEmitter(int32_t drawCapacity, int32_t contacts, WaterManager* manager);
  ~WaterSplashEmitter();
  WaterSplashEmitter(const WaterSplashEmitter&) = delete;
  WaterSplashEmitter& operator=(const WaterSplashEmitter&) = delete;

  void AddDrawObject(ModelInstance* instance);
  // The owner's frame: body and wheel spheres (the previous ones kept),
  // active set.
  void SetSpheres(const cVector3& centre, float radius, const cVector3* wheels, const float* radii, int32_t count);
  void Update(const WaterVolume* boxes, int32_t boxCount, float seconds);
  void Render();
  void Reset();

  // ---- The owner's side ----
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  float mSize = 0.0f;
  cVector3 mPrevious{0.0f, 0.0f, 0.0f};
  float mPreviousSize = 0.0f;
  cOwnedArray<SplashContact> mpContacts;
  SortedDrawList* mpReflections = nullptr;
  const WaterVolume* mpReflectingBox = nullptr;
  int32_t mContactCount = 0;
  uint32_t mEnabled = 1;
  uint32_t mReflectionsVisible = 0;
  uint32_t mActive = 0;
  uint32_t mInWater = 0;
  uint32_t mPlunging = 0;
  float mLevel = 0.0f;
  float mEntryThreshold = 0.0f;
  float mWaterHeight = kLowestFloat;
  WaterManager* mpManager = nullptr;
};

class WaterManager {
 public:
  static constexpr int32_t kMaxEmitters = 32;
  static constexpr float kSmallExpandRate = 0.6f;
  static constexpr float kSmallLife = 2.0f;
  static constexpr float kSmallAlpha = 0.4f;
  static constexpr float kSmallDelayStep = 0.05f;

  WaterManager() = default;
  ~WaterManager();
  WaterManager(const WaterManager&) = delete;
  WaterManager& operator=(const WaterManager&) = delete;

  // The water boxes of the box list, and the two particle systems bound.
  void LoadSettings(const ModelLocator* boxes, int32_t boxCount, const char* splashSystem, const char* rippleSystem,
                    WeatherManager* weather);
  // False (with a message) when all slots are taken or it is registered.
  bool AddEmitter(WaterSplashEmitter* emitter);
  // An emitter that is not registered changes nothing.
  void RemoveEmitter(WaterSplashEmitter* emitter);
  void Update(float seconds);
  void Render();

  void EmitRipple(const cVector3& position, float size, float expandRate, float life, float delay, float r, float g,
                  float b, float a);
  void BigSplash(const cVector3& point, float size, const cVector3& displacement);
  void SmallSplash(const cVector3& position, int32_t kind);

  int32_t GetBoxCount() const { return mBoxCount; }
  const WaterVolume* GetBoxes() const { return mpBoxes.Get(); }
  int32_t GetEmitterCount() const { return mEmitterCount; }
  WaterSplashEmitter* GetEmitter(int32_t i) const { return mpEmitters[i]; }
  bool HasRippleSystem() const { return mRippleSystem.Get() != nullptr; }

  // The water's one generator.
  static cRandom& Random();
  // Reads or writes the splash tunables under their names; a value that is
  // not a finite number is refused (the old one kept) with a message. False
  // when something could not be read or written.
  static bool SerialiseTunables(cSerialiser& serialiser);

 private:
  int32_t mBoxCount = 0;
  cOwnedArray<WaterVolume> mpBoxes;
  int32_t mEmitterCount = 0;
  WaterSplashEmitter* mpEmitters[kMaxEmitters] = {};
  WeatherManager* mpWeather = nullptr;
  cFieldLayout::Handle mLife, mDelay, mWidth, mHeight, mExpandRate, mRipplePosition;
  cFieldLayout::Handle mSplashPosition, mSplashVelocity;
  cFieldLayout::Handle mColour, mFinalColour;
  ParticleHandle mSplashSystem;
  ParticleHandle mRippleSystem;
};

// True for a box name that starts "WaterBox" (without case).
bool IsWaterBoxName(const char* name);
// True when one blank-separated word of the name is "Reflect" (without case).
bool IsReflectingName(const char* name);
