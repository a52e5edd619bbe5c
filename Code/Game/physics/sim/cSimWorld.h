// The clock of the physical world: each frame's elapsed time becomes a whole
// number of fixed substeps of 1/PhysicsFrequency seconds, each scaled by a
// time scale that blends smoothly towards its target (slow motion), and every
// substep runs the passes of the world in one fixed order.
//
// Rules:
// - Arithmetic is 32-bit float throughout: the substep count of a long frame
//   depends on it (0.1 s at 60 Hz is 6 substeps in floats, 5 in doubles).
// - The elapsed time is clamped to 0.1 s; every Step runs at least one
//   substep. A scaled substep below 1e-6 s runs no substep at all.
// - The passes that belong to higher libraries (object lists, traffic, map
//   entities, ragdolls and ropes, sound) are reached through the installed
//   cSimWorldClient; without one they are skipped.
// - The script globals are read at every Step; their setters refuse values
//   that would stop or flood the simulation and keep the old value.
// - Main thread only. Step allocates nothing.
#pragma once

#include <cstdint>

#include "physics/sim/SimWorldClient.h"
#include "physics/vehicle/WorldSwitches.h"

// Substeps per simulated second (script function PhysicsFrequency).
extern int32_t PhysicsFrequency;
// Global factor on the time scale (script function PhysicsScale).
extern float PhysicsScale;
// EnableCrash and EnableDeactivation: physics/vehicle/WorldSwitches.h.

inline constexpr int32_t kDefaultPhysicsFrequency = 60;
// Above this a frame of 0.1 s would run more than 100 substeps.
inline constexpr int32_t kMaxPhysicsFrequency = 1000;
// Seconds; longer frames are simulated as this long.
inline constexpr float kMaxFrameTime = 0.1f;
// Seconds; a scaled substep below this is no substep.
inline constexpr float kMinSubstep = 0.000001f;

// The setters behind the script functions. A number is truncated toward zero;
// a frequency outside [1, kMaxPhysicsFrequency], or a scale that is negative
// or not finite, is refused with a message and the old value stays.
bool SetPhysicsFrequency(double substepsPerSecond);
bool SetPhysicsScale(double scale);
void SetEnableCrash(bool enabled);
void SetEnableDeactivation(bool enabled);

// Critically damped smoothing of value towards target over about smoothTime
// seconds; rate is the smoother's own velocity. Used by Step and the cameras.
void SmoothCD(float* value, float* rate, float dt, const float* target, float smoothTime);

class cSimWorld {
 public:
  // Registers itself as the world (GetSimWorld) and resets.
  cSimWorld();
  ~cSimWorld();
  cSimWorld(const cSimWorld&) = delete;
  cSimWorld& operator=(const cSimWorld&) = delete;

  void Reset();
  // Target time scale, and the smoothing time in seconds (≤ 0 jumps at once).
  void SetTimeScale(float target, float blendTime);
  // PhysicsScale × the current (blended) time scale.
  float GetTimeScale() const;
  // The substep count Step would run for frameTime (seconds), without
  // stepping; *step gets the unscaled substep length. With storeRemainder
  // the remainder is kept as Step keeps it.
  uint32_t GetSubstepCount(float* step, float frameTime, int32_t storeRemainder);
  // One frame. Returns the scaled substep length in seconds, or 0 when time
  // stands still. paused: only the map entities run, once per substep.
  float Step(float frameTime, int32_t paused);

  // The caller copies the remainder here at the end of an unpaused frame.
  float mCarriedTime;
  float mRemainder;  // seconds, in [0, one substep]
  int32_t mFrequency;
  float mLastSubstep;  // seconds
  float mCurrentTimeScale;
  float mTimeScaleRate;
  float mTargetTimeScale;
  float mBlendTime;  // seconds
  int32_t mbInputEnabled;

 private:
  uint32_t CountSubsteps(float frameTime, float& step, float& remainder);
};

// The one world, or null.
cSimWorld* GetSimWorld();
