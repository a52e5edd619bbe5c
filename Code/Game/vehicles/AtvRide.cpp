// ATV ride: the control block into model inputs (reverse, the no-hander,
// super nitro, drunk and always-nitro players, turbo upkeep, air tricks and
// the button latch), the trick predicates and the pad vibration. The steps
// the trike shares live in FourWheelRide.
//
// What the ATV writes of the model: throttle, brake and steering requests,
// the rider lean (the pitch input the wheelie and stoppie read), the
// preload button (the first button word), the air alignment (the second
// button word), the air-steer boost (the per-step word set to 1.0) and the
// nitro request. The trick word (1 while no trick button is pressed) is
// kept beside the model: the model has no field for it.
#include <cmath>

#include "anim/AnimSets.h"
#include "core/shell/Shell.h"
#include "physics/vehicle/FeatureFlags.h"
#include "vehicles/Atv.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePlayer.h"

namespace {

using W = VehicleControls;

constexpr float kStoppedSpeed = 0.8938889f;  // 2 mph
constexpr float kReverseDelay = 0.3f;        // seconds
constexpr float kPressed = 0.01f;
constexpr float kNoHanderSpeed = 10.0f;
constexpr float kNoHanderSteer = 0.3f;

constexpr int32_t kFeatureAirTricks = 5;
constexpr int32_t kFeatureNoHander = 6;
constexpr int32_t kFeatureSuperNitro = 8;

constexpr int32_t kEventNitro = 2;
constexpr int32_t kEventTurboStart = 14;

constexpr int32_t kAtvTrickFamily = 0;
constexpr int32_t kMaxTrickId = 142;

// The range check comes before the table lookup, and kMaxTrickId itself is a valid id. A missing
// table, an id outside 0 to 142 or a missing record all answer false.
bool IsAnimationTrick(int32_t trickId) {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick =
      table != nullptr && trickId >= 0 && trickId <= kMaxTrickId ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0;
}

}  // namespace

// ---- Shared four-wheel ride steps ----

namespace FourWheelRide {

float TankFraction(const cFourWheelRideModel& model) {
  return VehicleFrame::TankFraction(model.mNitroCounter, model.mNitroDuration);
}

// Must run after UpdateDirection, which may have swapped throttle and brake in c; the stored
// controls are therefore the adjusted ones, not the raw input.
void ApplyControls(VehicleFrame& vehicle, cFourWheelRideModel& model, const VehicleControls& c) {
  using W = VehicleControls;
  model.mThrottleInput = c[W::kThrottle];
  // Forward is positive, back is negative, and both held fully cancel to 0. IsStoppie looks for a
  // value above 0, IsWheelie for one below.
  model.mRiderLeanTarget = c[W::kLeanForward] - c[W::kLeanBack];
  vehicle.mStoredControls = c;
  model.mBrakeInput = c[W::kBrake];
  model.mPreloadHeld = c[W::kPreload] != 0.0f ? 1 : 0;
  model.mAirSteerBoost = 1.0f;
  model.mSteerInput = model.ShapeSteerInput(c[W::kSteerRight] - c[W::kSteerLeft]);
  model.mNitroRequest = c[W::kTurbo] != 0.0f ? 1 : 0;
  vehicle.mRide.mSuperNitroRequest = c[W::kSuperNitro] != 0.0f ? 1 : 0;
}

// Clears what a step may leave unwritten. UpdateButtonLatch, for one, sets mAutoAlign in only one
// of its branches, so without this an old alignment request would stay on.
void ClearInputs(cFourWheelRideModel& model) {
  model.mThrottleInput = 0.0f;
  model.mSteerInput = 0.0f;
  model.mBrakeInput = 0.0f;
  model.mRiderLeanTarget = 0.0f;
  model.mPreloadHeld = 0;
  model.mAutoAlign = 0;
  model.mNitroRequest = 0;
  model.mBicycleRequest = 0;
  model.mAirSteerBoost = 0.0f;
}

// Picks the drive mode and rewrites c in place. In reverse the brake control drives the vehicle:
// its value moves to the throttle and the brake becomes 0. Player input goes through the speed and
// delay checks; otherwise reverseRequest decides alone.
void UpdateDirection(cFourWheelRideModel& model, FourWheelRideState& state, VehicleControls& c, float dt,
                     int32_t fromInput, int32_t reverseRequest) {
  Gearbox& gearbox = model.mGearbox;
  const float v = model.GetLocalVelocity().z;
  if (fromInput != 0) {
    if (std::fabs(v) < kStoppedSpeed) {
      // Counts all time spent under kStoppedSpeed, whether or not the brake is held. After 0.35 s
      // at rest, a brake of 0.6 selects reverse at once with throttle 0.6 and brake 0.
      state.mReverseTimer += dt;
      if (c[W::kThrottle] > 0.0f) {
        gearbox.SetDriveMode(Gearbox::kDriveForward);
      } else if (c[W::kBrake] > kPressed && state.mReverseTimer > kReverseDelay) {
        gearbox.SetDriveMode(Gearbox::kDriveReverse);
        c[W::kThrottle] = c[W::kBrake];
        c[W::kBrake] = 0.0f;
      } else {
        gearbox.SetDriveMode(Gearbox::kDriveForward);
      }
    } else if (v > 0.0f) {
      // Moving forward restarts the delay, so the brake first stops the vehicle and must then wait
      // out kReverseDelay before it selects reverse.
      state.mReverseTimer = 0.0f;
      if (c[W::kThrottle] > 0.0f) gearbox.SetDriveMode(Gearbox::kDriveForward);
    } else if (c[W::kThrottle] > 0.0f) {
      gearbox.SetDriveMode(Gearbox::kDriveForward);
      // Rolling back with the throttle held: the brake gets the same value and works against the
      // roll. Under kStoppedSpeed the first branch takes over and the throttle acts alone.
      c[W::kBrake] = c[W::kThrottle];
    } else if (c[W::kBrake] > 0.0f) {
      // Already rolling back, so reverse needs no delay here.
      gearbox.SetDriveMode(Gearbox::kDriveReverse);
      c[W::kThrottle] = c[W::kBrake];
      c[W::kBrake] = 0.0f;
    }
    // Comes after the swaps, so a brake value that became the throttle is limited to 0..1 as well.
    if (c[W::kThrottle] < 0.0f) c[W::kThrottle] = 0.0f;
    if (c[W::kThrottle] > 1.0f) c[W::kThrottle] = 1.0f;
  } else if (reverseRequest != 0) {
    gearbox.SetDriveMode(Gearbox::kDriveReverse);
    c[W::kThrottle] = c[W::kBrake];
    c[W::kBrake] = 0.0f;
  } else {
    gearbox.SetDriveMode(Gearbox::kDriveForward);
    // Forward is wanted but the vehicle rolls back faster than 0.2: the throttle request becomes
    // the brake, and drive returns once the roll has slowed.
    if (v < -0.2f) {
      c[W::kBrake] = c[W::kThrottle];
      c[W::kThrottle] = 0.0f;
    }
  }
}

// Must follow ApplyControls, which writes both the request and the throttle tested here. The
// superNitro flag lives on between steps: this function sets it and UpdateTurbo clears it.
void UpdateSuperNitro(VehicleFrame& vehicle, cFourWheelRideModel& model, const FourWheelRideState& state,
                      uint32_t& superNitro) {
  // Full throttle while super nitro runs, so letting go of the throttle cannot trip the rule below
  // that cancels nitro at throttle 0.
  if (superNitro != 0) model.mThrottleInput = 1.0f;
  if (state.mSuperNitroRequest != 0 && TankFraction(model) < 0.1f && IsFeatureEnabled(kFeatureSuperNitro) &&
      model.mThrottleInput != 0.0f) {
    superNitro = 1;
    if (VehiclePlayer* player = vehicle.GetPlayer()) {
      player->FireEvent(kEventTurboStart, 1);
      player->FireEvent(kEventNitro, 0);
    }
  }
  if (model.mThrottleInput == 0.0f) model.mNitroRequest = 0;
  // Must stay after the throttle rule so that super nitro has the last word on the request.
  if (superNitro != 0) model.mNitroRequest = 1;
}

void ApplyAlwaysNitro(VehicleFrame& vehicle, cFourWheelRideModel& model) {
  VehiclePlayer* player = vehicle.GetPlayer();
  if (player == nullptr || !player->IsAlwaysNitro()) return;
  const GlobalTweaks& tweaks = GetGlobalTweaks();
  vehicle.DrainTurbo(1.0f);
  model.mNitroRequest = 1;
  if (model.mThrottleInput < tweaks.mPlayerAlwaysNitroAccelerationValue)
    model.mThrottleInput = tweaks.mPlayerAlwaysNitroAccelerationValue;
}

void UpdateTurbo(VehicleFrame& vehicle, cFourWheelRideModel& model, uint32_t& superNitro) {
  VehiclePlayer* player = vehicle.GetPlayer();
  const float tank = TankFraction(model);
  // Events for ordinary nitro only; super nitro fires its own when it starts.
  if (model.mNitroRequest != 0 && superNitro == 0 && player != nullptr) {
    if (tank < 0.1f) player->FireEvent(kEventNitro, 0);
    if (model.mNitroActive == 0 && tank < 1.0f) player->FireEvent(kEventTurboStart, 0);
  }
  const bool onGround = player == nullptr || !player->IsInAir();
  // Super nitro starts under a fraction of 0.1 and ends here above 0.9, but only on the ground; in
  // the air the flag waits for the landing. A vehicle without a player counts as being on the
  // ground.
  if (tank > 0.9f && onGround) superNitro = 0;
  if (onGround && model.mNitroActive == 0 && model.mNitroRequest == 0) superNitro = 0;
}

// Keeps a button held at take-off from counting as an air command. On the ground the latch follows
// preload or turbo. In the air a set latch blocks alignment until a step sees both released; from
// the next step on, pressing both together sets mAutoAlign.
void UpdateButtonLatch(VehicleFrame& vehicle, cFourWheelRideModel& model, FourWheelRideState& state,
                       const VehicleControls& c) {
  VehiclePlayer* player = vehicle.GetPlayer();
  const bool inAir = player != nullptr && player->IsInAir();
  const bool preload = c[W::kPreload] != 0.0f;
  const bool turbo = c[W::kTurbo] != 0.0f;
  if (!inAir) {
    state.mButtonLatch = preload || turbo ? 1 : 0;
    model.mPreloadHeld = preload ? 1 : 0;
  } else if (state.mButtonLatch == 0) {
    model.mAutoAlign = preload && turbo ? 1 : 0;
  } else {
    state.mButtonLatch = preload || turbo ? 1 : 0;
  }
}

}  // namespace FourWheelRide

// ---- The ride update ----

void Atv::UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) {
  // A working copy: the steps below swap and scale the controls, and the caller's block stays as
  // it was. The order matters, since each step reads what earlier ones wrote, and Simulate uses
  // the result last.
  VehicleControls c = controls;
  VehiclePlayer* player = GetPlayer();
  // Saved before ClearInputs sets it to 0, because the drunk step blends towards it. With a
  // modifier of 0.8, a kept steer of 0 and a new one of 1, the result is 1 + (0 - 1) × 0.8 = 0.2,
  // so steering lags.
  const float keptSteer = mModel.mSteerInput;

  // 1.
  FourWheelRide::ClearInputs(mModel);
  mbTrickPose = 0;

  // 2.
  FourWheelRide::UpdateDirection(mModel, mRide, c, dt, fromInput, reverseRequest);

  // 3. The no-hander: only in the air (kept: on the ground it holds once
  //    started, at full throttle with a light touch on the bars).
  const bool inAir = player != nullptr && player->IsInAir();
  const bool handsFree = c[W::kThrottle] <= kPressed && c[W::kBrake] <= kPressed && c[W::kTrickButtonA] <= kPressed &&
                         c[W::kTrickButtonB] <= kPressed && c[W::kPreload] >= kPressed;
  // On the ground the hold also needs at least kNoHanderSpeed. Slowing down, releasing preload or
  // pressing throttle, brake or a trick button ends the no-hander.
  if (handsFree && (inAir || mModel.mGroundSpeed >= kNoHanderSpeed)) {
    if (c[W::kPreload] > kPressed && mbNoHander == 0 && inAir && IsFeatureEnabled(kFeatureNoHander)) mbNoHander = 1;
  } else {
    mbNoHander = 0;
  }
  if (mbNoHander != 0 && !inAir) {
    // Changes only the copy, after the hands-free test, so the forced throttle does not end the
    // no-hander on the next step. Full steering of 1 becomes 0.3.
    c[W::kThrottle] = 1.0f;
    c[W::kSteerLeft] *= kNoHanderSteer;
    c[W::kSteerRight] *= kNoHanderSteer;
  }

  // 4.
  FourWheelRide::ApplyControls(*this, mModel, c);

  // 5.
  FourWheelRide::UpdateSuperNitro(*this, mModel, mRide, mbSuperNitro);

  // 6.
  if (player != nullptr && player->IsDrunk())
    mModel.mSteerInput += (keptSteer - mModel.mSteerInput) * GetGlobalTweaks().mPlayerDrunkSteerModifier;
  FourWheelRide::ApplyAlwaysNitro(*this, mModel);

  // 7.
  FourWheelRide::UpdateTurbo(*this, mModel, mbSuperNitro);

  // 8.
  UpdateTricks(c, fromInput);

  // 9.
  FourWheelRide::UpdateButtonLatch(*this, mModel, mRide, c);
  // The no-hander is held with the preload button, so the model must not see a preload as well.
  // This has to follow UpdateButtonLatch, which writes the field again on the ground.
  if (mbNoHander != 0) mModel.mPreloadHeld = 0;

  // 10.
  mModel.Simulate(dt);
}

void Atv::UpdateTricks(const VehicleControls& c, int32_t fromInput) {
  // Without player input, tricks are neither started nor ended and mTrickButtonsReleased keeps its
  // last value.
  if (fromInput == 0) return;
  if (c[W::kTrickButtonA] != 0.0f || c[W::kTrickButtonB] != 0.0f) mbTrickPose = 1;
  mRide.mTrickButtonsReleased = mbTrickPose == 0 ? 1 : 0;
  VehiclePlayer* player = GetPlayer();
  if (player == nullptr) return;
  if (player->HasRider() && player->IsRiderInSpecialAnimState()) return;
  const bool request = c.mAirTrickSlot != VehicleControls::kNoAirTrick;
  if (!request && mbNoHander == 0) {
    const int32_t current = player->GetCurrentComboTrick();
    // With nothing requested, only a running animation trick is ended; other running tricks carry
    // on.
    if (player->IsTrickRunning() && IsAnimationTrick(current)) player->EndCombo(current);
    return;
  }
  if (player->IsTrickRunning() || !player->IsInAir() || !IsFeatureEnabled(kFeatureAirTricks)) return;
  // Tested before the slot, so the no-hander wins when both are asked for.
  if (mbNoHander != 0) {
    player->BeginTrick(kNoHanderTrick);
    return;
  }
  // Slots in the controls count from 1, the lookup from 0: slot 3 asks for index 2.
  if (c.mAirTrickSlot < 1 || c.mAirTrickSlot > kAirTrickSlots) return;
  const int32_t trick = AnimSets::GetSlotTrick(kAtvTrickFamily, c.mAirTrickSlot - 1);
  // An id outside 0 to 142, such as a negative one, starts nothing.
  if (trick >= 0 && trick <= kMaxTrickId) player->BeginTrick(trick);
}

// ---- Predicates ----

bool Atv::IsWheelie() {
  const bool rearOnly = IsWheelTouching(2) && IsWheelTouching(3) && !IsWheelTouching(0) && !IsWheelTouching(1);
  // Needs both rear wheels down, both front wheels up and a model contact count of 0. The wheelie
  // must also be active already, or the rider must lean back (a negative target).
  return (mbWheelieActive != 0 || mModel.mRiderLeanTarget < 0.0f) && mModel.mContactCount == 0 && rearOnly;
}

bool Atv::IsStoppie() {
  const bool frontOnly = IsWheelTouching(0) && IsWheelTouching(1) && !IsWheelTouching(2) && !IsWheelTouching(3);
  return (mbStoppieActive != 0 || mModel.mRiderLeanTarget > 0.0f) && mModel.mContactCount == 0 && frontOnly;
}

bool Atv::IsOnFrontWheelsOnly() { return FourWheelFrontOnly(); }

bool Atv::IsOnRearWheelsOnly() { return FourWheelRearOnly(); }

bool Atv::IsBicycle() {
  // Wheels 0 and 2 are the left pair, 1 and 3 the right pair. Exactly one whole side must touch;
  // three wheels down or a diagonal pair do not count.
  const bool left = IsWheelTouching(0) && IsWheelTouching(2) && !IsWheelTouching(1) && !IsWheelTouching(3);
  const bool right = IsWheelTouching(1) && IsWheelTouching(3) && !IsWheelTouching(0) && !IsWheelTouching(2);
  return (mbBicycleActive != 0 || mModel.mTrickState.GetState() >= 2) && (left || right);
}

bool Atv::IsPowerStance() { return FourWheelPowerStance(); }

float Atv::GetVibrationStrength() { return FourWheelVibration(); }
