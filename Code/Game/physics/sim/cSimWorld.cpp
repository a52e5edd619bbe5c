// cSimWorld: the substep arithmetic, the time-scale blend and the order of
// the passes of one substep; the script globals and their setters.
#include "physics/sim/cSimWorld.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "physics/body/BodyContact.h"
#include "physics/sim/Broadphase.h"
#include "physics/vehicle/VehicleContact.h"

// Turns frame time into equal substeps and runs the world's passes for each. Step first blends the
// time scale, then CountSubsteps divides the carried and elapsed time by the substep length, and
// the scaled length h goes to every pass. The script globals can be written directly, so they are
// checked again wherever they are read, not just in their setters. The carried time is only read
// here; the caller must update it between frames.
int32_t PhysicsFrequency = kDefaultPhysicsFrequency;
float PhysicsScale = 1.0f;

namespace {

cSimWorld* gpWorld = nullptr;

// The frequency in force; a value written past the setter falls back to the
// default rather than dividing by zero.
int32_t CurrentFrequency() {
  if (PhysicsFrequency < 1 || PhysicsFrequency > kMaxPhysicsFrequency) {
    DebugPrintf("PhysicsFrequency %ld is out of range; using %ld\n", static_cast<long>(PhysicsFrequency),
                static_cast<long>(kDefaultPhysicsFrequency));
    // Written back, so one bad value gives one message rather than one per call.
    PhysicsFrequency = kDefaultPhysicsFrequency;
  }
  return PhysicsFrequency;
}

float CurrentPhysicsScale() {
  if (!std::isfinite(PhysicsScale) || PhysicsScale < 0.0f) PhysicsScale = 1.0f;
  return PhysicsScale;
}

}  // namespace

bool SetPhysicsFrequency(double substepsPerSecond) {
  const double whole = std::trunc(substepsPerSecond);
  // Tested after truncation, and negated so that NaN is refused: 60.9 becomes 60, while 0.9
  // becomes 0 and is refused.
  if (!(whole >= 1.0 && whole <= kMaxPhysicsFrequency)) {
    DebugPrintf("PhysicsFrequency %g refused (1 to %ld substeps per second); keeping %ld\n", substepsPerSecond,
                static_cast<long>(kMaxPhysicsFrequency), static_cast<long>(PhysicsFrequency));
    return false;
  }
  PhysicsFrequency = static_cast<int32_t>(whole);
  return true;
}

bool SetPhysicsScale(double scale) {
  // Narrowed first, so that a double too large for a float is caught as infinite.
  const float value = static_cast<float>(scale);
  if (!std::isfinite(value) || value < 0.0f) {
    DebugPrintf("PhysicsScale %g refused; keeping %g\n", scale, static_cast<double>(PhysicsScale));
    return false;
  }
  PhysicsScale = value;
  return true;
}

void SetEnableCrash(bool enabled) { EnableCrash = enabled ? 1 : 0; }
void SetEnableDeactivation(bool enabled) { EnableDeactivation = enabled ? 1 : 0; }

// e is a polynomial approximation of exp(-x), which keeps the step stable for large dt. From 0
// towards 1 with rate 0, smoothTime 1 and dt 0.1: omega is 2, x is 0.2, e about 0.819 and k is
// -0.2, giving a value near 0.017 and a rate near 0.33. With no smoothing time the value jumps to
// the target.
void SmoothCD(float* value, float* rate, float dt, const float* target, float smoothTime) {
  if (smoothTime > 0.0f) {
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = *value - *target;
    const float k = (*rate + omega * change) * dt;
    *rate = (*rate - omega * k) * e;
    *value = *target + (change + k) * e;
  } else if (dt > 0.0f) {
    *rate = (*target - *value) / dt;
    *value = *target;
  } else {
    *value = *target;
    *rate = 0.0f;
  }
}

cSimWorld* GetSimWorld() { return gpWorld; }

cSimWorld::cSimWorld() {
  Reset();
  gpWorld = this;
}

cSimWorld::~cSimWorld() {
  // A newer world may have registered since; it stays in place.
  if (gpWorld == this) gpWorld = nullptr;
}

void cSimWorld::Reset() {
  mCarriedTime = 0.0f;
  mRemainder = 0.0f;
  mFrequency = CurrentFrequency();
  mCurrentTimeScale = 1.0f;
  mTargetTimeScale = 1.0f;
  mTimeScaleRate = 0.0f;
  mBlendTime = 0.0f;
  mLastSubstep = 0.05f;
  mbInputEnabled = 1;
}

void cSimWorld::SetTimeScale(float target, float blendTime) {
  // A non-finite scale would poison every later substep.
  if (!std::isfinite(target) || !std::isfinite(blendTime)) {
    DebugPrintf("SetTimeScale(%g, %g) refused\n", static_cast<double>(target), static_cast<double>(blendTime));
    return;
  }
  mTargetTimeScale = target;
  mBlendTime = blendTime;
  // Written so that zero and negative times jump at once; otherwise Step does the blending.
  if (!(blendTime > 0.0f)) {
    mCurrentTimeScale = target;
    mTimeScaleRate = 0.0f;
  }
}

float cSimWorld::GetTimeScale() const { return CurrentPhysicsScale() * mCurrentTimeScale; }

uint32_t cSimWorld::CountSubsteps(float frameTime, float& step, float& remainder) {
  mFrequency = CurrentFrequency();
  step = 1.0f / static_cast<float>(mFrequency);
  float t = mCarriedTime + frameTime;
  // A negative or non-finite time (a broken timer, a bad caller) simulates
  // nothing rather than an unbounded or undefined number of substeps.
  if (!(t > 0.0f) || !std::isfinite(t)) t = 0.0f;
  if (t > kMaxFrameTime) t = kMaxFrameTime;
  // Rounds down. At 60 Hz, 0.04 s is 2.4 steps: 2 substeps and a remainder of about 0.0067 s.
  uint32_t n = static_cast<uint32_t>(t / step);
  // A frame shorter than one step still runs one. At 60 Hz, 0.01 s leaves a negative remainder,
  // which is cut to 0 below.
  if (n == 0) n = 1;
  remainder = t - static_cast<float>(n) * step;
  if (remainder < 0.0f) remainder = 0.0f;
  if (remainder > step) remainder = step;
  return n;
}

uint32_t cSimWorld::GetSubstepCount(float* step, float frameTime, int32_t storeRemainder) {
  float length = 0.0f;
  float remainder = 0.0f;
  const uint32_t n = CountSubsteps(frameTime, length, remainder);
  if (step != nullptr) *step = length;
  if (storeRemainder != 0) mRemainder = remainder;
  return n;
}

float cSimWorld::Step(float frameTime, int32_t paused) {
  if (!std::isfinite(frameTime)) frameTime = 0.0f;
  // Blends over unscaled frame time, so slow motion does not slow its own blend.
  SmoothCD(&mCurrentTimeScale, &mTimeScaleRate, frameTime, &mTargetTimeScale, mBlendTime);
  cSimWorldClient* client = GetSimWorldClient();
  const float physicsScale = CurrentPhysicsScale();
  if (client != nullptr) client->SetSlowMo(mCurrentTimeScale * physicsScale, mCurrentTimeScale);

  float step = 0.0f;
  float remainder = 0.0f;
  const uint32_t n = CountSubsteps(frameTime, step, remainder);
  mRemainder = remainder;

  const float h = mCurrentTimeScale * physicsScale * step;
  // Also catches a NaN or negative scale. Input is still processed, with zero time, and
  // mLastSubstep keeps its old value.
  if (!(h >= kMinSubstep)) {
    if (client != nullptr) client->ProcessInputsPass(0.0f);
    return 0.0f;
  }
  if (paused != 0) {
    if (client != nullptr)
      for (uint32_t i = 0; i < n; ++i) client->UpdateMapEntities(h);
    mLastSubstep = h;
    return h;
  }
  // Once per frame, with the frame's whole simulated time, whereas PostProcessInputPass runs in
  // each substep.
  if (mbInputEnabled != 0 && client != nullptr) client->ProcessInputsPass(static_cast<float>(n) * h);
  for (uint32_t i = 0; i < n; ++i) {
    // Both pools are reset before any pass of the substep, so no pooled contact may be kept from
    // one substep to the next.
    VehicleContact::ResetPool();
    BodyContact::ResetPool();
    if (client != nullptr) client->PrePhysicsPass(h);
    // The one pass that runs without a client. It comes after PrePhysicsPass and before the
    // forces.
    CollideObjectsWithWorld();
    if (client != nullptr) {
      client->ForcesPass(h);
      client->TrafficStep(h);
      client->PostPhysicsPass(h, i);
      client->LatePhysicsPass(h);
      client->UpdateMapEntities(h);
      client->StepLightPhysics(h, i);
      if (mbInputEnabled != 0) client->PostProcessInputPass(h);
    }
  }
  mLastSubstep = h;
  return h;
}
