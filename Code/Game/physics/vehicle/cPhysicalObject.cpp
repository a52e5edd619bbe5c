// cPhysicalObject: the base behaviour of the handling-model operations and
// the replay record.
#include "physics/vehicle/cPhysicalObject.h"

#include <cmath>
#include <cstring>

#include "physics/vehicle/cWheel.h"

namespace {

// Byte positions in the replay record. The gearbox's six words fill 112 to 136, the six controls
// 136 to 160, and the two crash words end at 168, which is kStateSize. Moving one block means
// moving those after it and the size.
constexpr size_t kEngineOffset = 60;
constexpr size_t kGearboxOffset = 112;
constexpr size_t kControlsOffset = 136;
constexpr size_t kCrashOffset = 160;

// Copies through memcpy, so the record needs no alignment, and advances the cursor by one word.
// The assertion keeps a wider type from shifting the words that follow.
template <typename T>
void Put(uint8_t* record, size_t& at, T value) {
  static_assert(sizeof(T) == 4);
  std::memcpy(record + at, &value, 4);
  at += 4;
}

// Counterpart of Put: reads must follow the order and types of the writes, as the record carries
// no tags.
template <typename T>
T Get(const uint8_t* record, size_t& at) {
  static_assert(sizeof(T) == 4);
  T value;
  std::memcpy(&value, record + at, 4);
  at += 4;
  return value;
}

}  // namespace

// The gearbox receives a pointer to this object, which is one reason the class cannot be copied. A
// steering exponent of 1 leaves the input unshaped until a model changes it.
cPhysicalObject::cPhysicalObject()
    : mGroundVelocity(0.0f, 0.0f, 0.0f),
      mGroundAngVelocity(0.0f, 0.0f, 0.0f),
      mGearbox(this),
      mThrottleInput(0.0f),
      mSteerInput(0.0f),
      mBrakeInput(0.0f),
      mThrottle(0.0f),
      mBrake(0.0f),
      mSteer(0.0f),
      mSteerExpFactor(1.0f),
      mbCrashed(0),
      mCrashReason(0),
      mCrashCheckVector(0.0f, 0.0f, 0.0f),
      mbCrashCheckEnabled(1),
      mImpactScale(0.0f) {}

cPhysicalObject::~cPhysicalObject() = default;

int32_t cPhysicalObject::GetStateSize() const { return kStateSize; }

void cPhysicalObject::SaveState(uint8_t* record) const {
  cPhysicsBody::SaveState(record);
  size_t at = kEngineOffset;
  // Spare words are written as 0 so that the record does not carry over whatever the buffer held.
  Put<uint32_t>(record, at, 0);  // spare
  mEngine.SaveState(record + at);
  at += VehicleEngine::kStateBytes;
  Put<uint32_t>(record, at, 0);  // spare
  // The cursor is set to a fixed offset, so the gearbox position does not depend on the length of
  // the engine state.
  at = kGearboxOffset;
  Put<int32_t>(record, at, mGearbox.mGear);
  Put<int32_t>(record, at, mGearbox.mRequestedGear);
  Put<float>(record, at, mGearbox.mEngagement);
  Put<float>(record, at, mGearbox.mChangeTimer);
  Put<float>(record, at, mGearbox.mTimeSinceChange);
  Put<uint32_t>(record, at, mGearbox.mbChanging);
  at = kControlsOffset;
  Put<float>(record, at, mThrottleInput);
  Put<float>(record, at, mSteerInput);
  Put<float>(record, at, mBrakeInput);
  Put<float>(record, at, mThrottle);
  Put<float>(record, at, mBrake);
  Put<float>(record, at, mSteer);
  at = kCrashOffset;
  Put<uint32_t>(record, at, mbCrashed);
  Put<int32_t>(record, at, mCrashReason);
}

void cPhysicalObject::RestoreState(const uint8_t* record) {
  cPhysicsBody::RestoreState(record);
  // The extra 4 skips the spare word that SaveState writes ahead of the engine state.
  mEngine.RestoreState(record + kEngineOffset + 4);
  size_t at = kGearboxOffset;
  mGearbox.mGear = Get<int32_t>(record, at);
  mGearbox.mRequestedGear = Get<int32_t>(record, at);
  mGearbox.mEngagement = Get<float>(record, at);
  mGearbox.mChangeTimer = Get<float>(record, at);
  mGearbox.mTimeSinceChange = Get<float>(record, at);
  mGearbox.mbChanging = Get<uint32_t>(record, at);
  at = kControlsOffset;
  mThrottleInput = Get<float>(record, at);
  mSteerInput = Get<float>(record, at);
  mBrakeInput = Get<float>(record, at);
  mThrottle = Get<float>(record, at);
  mBrake = Get<float>(record, at);
  mSteer = Get<float>(record, at);
  at = kCrashOffset;
  mbCrashed = Get<uint32_t>(record, at);
  mCrashReason = Get<int32_t>(record, at);
}

// A later call replaces the reason of an earlier one, and the flag stays set, since nothing here
// clears it.
void cPhysicalObject::TriggerCrash(int32_t reason) {
  mCrashReason = reason;
  mbCrashed = 1;
}

void cPhysicalObject::ClearControls() {}
void cPhysicalObject::Simulate(float) {}
bool cPhysicalObject::CanCrashFromRiderCollision() { return true; }
bool cPhysicalObject::CanCrashFromLean() { return true; }
float cPhysicalObject::TakeImpactValue() { return 0.0f; }
void cPhysicalObject::SetAirResistance(float) {}
// Agrees with a wheel count of 0, so loops over the wheels do nothing on a model that has none.
cWheel* cPhysicalObject::GetWheel(int32_t) { return nullptr; }
const cWheel* cPhysicalObject::GetWheel(int32_t) const { return nullptr; }
int32_t cPhysicalObject::GetNumWheels() const { return 0; }

void cPhysicalObject::SetPose(const cVector3& position, const cQuat& orientation) {
  // The body moves first because the wheels take their placement from it.
  SetPositionAndOrientation(position, orientation);
  const int32_t count = GetNumWheels();
  for (int32_t i = 0; i < count; ++i)
    if (cWheel* wheel = GetWheel(i)) wheel->Update(0.0f);
}

void cPhysicalObject::SuspendSafeGround() {}
float cPhysicalObject::GetImpactScale() const { return mImpactScale; }
void cPhysicalObject::SetImpactScale(float value) { mImpactScale = value; }

float cPhysicalObject::ShapeSteerInput(float x) const {
  const float sign = x > 0.0f ? 1.0f : -1.0f;
  // With an exponent of 2, -0.5 becomes -0.25. For a positive exponent an input of 0 stays 0, so
  // its sign does not matter.
  return sign * std::pow(std::fabs(x), mSteerExpFactor);
}

// A value equal to its target is left alone, and the step is limited at the target, so a large dt
// cannot cause oscillation.
void ApproachInput(float& value, float target, float rate, float returnRate, float dt) {
  if (value < target) {
    // From -0.2 towards 1 with rate 2, return rate 3 and dt 0.1, the speed is 5 and the value
    // becomes 0.3. The combined speed holds for the whole step, even past zero.
    const float speed = target > 0.0f ? (value >= 0.0f ? rate : rate + returnRate) : returnRate;
    value += speed * dt;
    if (value > target) value = target;
  } else if (value > target) {
    // Mirror of the rising case; a target of 0 uses the return rate from either side.
    const float speed = target < 0.0f ? (value <= 0.0f ? rate : rate + returnRate) : returnRate;
    value -= speed * dt;
    if (value < target) value = target;
  }
}
