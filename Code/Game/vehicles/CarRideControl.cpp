// Car ride control: what a car does with the driver's control block once per
// world step (the ride update in its twelve steps), the vibration strength
// read from wheel 1, the ground-trick predicates and the upside-down check.
// The drive-mode, super-nitro and button-latch steps are the four-wheelers'
// shared ones (FourWheelRide).
#include <cmath>

#include "anim/AnimSets.h"
#include "physics/vehicle/FeatureFlags.h"
#include "vehicles/Atv.h"
#include "vehicles/Car.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"

namespace {

using W = VehicleControls;

constexpr int32_t kFeatureAirTricks = 5;
constexpr int32_t kEventTurboStart = 14;
constexpr int32_t kMaxTrickId = 142;

bool IsAnimationTrick(int32_t trickId) {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick =
      table != nullptr && trickId >= 0 && trickId <= kMaxTrickId ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0;
}

}  // namespace

void Car::UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) {
  VehicleControls c = controls;
  VehiclePlayer* player = GetPlayer();
  // 1.
  FourWheelRide::ClearInputs(mModel);
  mbTrickButton = 0;
  // 2, 3.
  FourWheelRide::UpdateDirection(mModel, mRide, c, dt, fromInput, reverseRequest);
  // 4, 5. The turbo button asks for a bicycle unless the release is held.
  FourWheelRide::ApplyControls(*this, mModel, c);
  mModel.mBicycleRequest = c[W::kTurbo] != 0.0f && c[W::kButton9] == 0.0f ? 1 : 0;
  if (c[W::kTrickButtonA] != 0.0f || c[W::kTrickButtonB] != 0.0f) mbTrickButton = 1;
  // 5 to 7.
  FourWheelRide::UpdateSuperNitro(*this, mModel, mRide, mbSuperNitro);
  // 8, 9.
  const float tank = FourWheelRide::TankFraction(mModel);
  if (mModel.mNitroRequest != 0 && mbSuperNitro == 0 && mModel.mNitroActive == 0 && tank < 1.0f && player != nullptr)
    player->FireEvent(kEventTurboStart, 0);
  const bool inAir = player != nullptr && player->IsInAir();
  if (tank > 0.9f && !inAir) mbSuperNitro = 0;
  // 10.
  FourWheelRide::UpdateButtonLatch(*this, mModel, mRide, c);
  // 11.
  if (fromInput != 0 && player != nullptr) {
    if (c.mAirTrickSlot != W::kNoAirTrick) {
      if (!player->IsTrickRunning() && inAir && IsFeatureEnabled(kFeatureAirTricks) && c.mAirTrickSlot >= 1 &&
          c.mAirTrickSlot <= kAirTrickSlots) {
        const int32_t trick = AnimSets::GetSlotTrick(GetCarKindInfo(mKind).mTrickFamily, c.mAirTrickSlot - 1);
        if (trick >= 0 && trick <= kMaxTrickId) player->BeginTrick(trick);
      }
    } else if (player->IsTrickRunning() && IsAnimationTrick(player->GetCurrentComboTrick())) {
      player->EndCombo(player->GetCurrentComboTrick());
    }
  }
  // 12.
  mModel.Simulate(dt);
}

float Car::GetVibrationStrength() { return FourWheelVibration(); }

// ---- Predicates ----

bool Car::IsWheelie() {
  const bool rearOnly = IsWheelTouching(2) && IsWheelTouching(3) && !IsWheelTouching(0) && !IsWheelTouching(1);
  return (mbWheelieActive != 0 || mModel.mRiderLean < 0.0f) && mModel.mContactCount == 0 && rearOnly;
}

bool Car::IsStoppie() {
  const bool frontOnly = IsWheelTouching(0) && IsWheelTouching(1) && !IsWheelTouching(2) && !IsWheelTouching(3);
  return (mbStoppieActive != 0 || mModel.mRiderLean > 0.0f) && mModel.mContactCount == 0 && frontOnly;
}

bool Car::IsOnFrontWheelsOnly() { return FourWheelFrontOnly(); }

bool Car::IsOnRearWheelsOnly() { return FourWheelRearOnly(); }

bool Car::IsPowerStance() { return FourWheelPowerStance(); }

bool Car::IsBicycle() {
  const int32_t side = (IsWheelTouching(0) ? 1 : 0) + (IsWheelTouching(2) ? 1 : 0) - (IsWheelTouching(1) ? 1 : 0) -
                       (IsWheelTouching(3) ? 1 : 0);
  return (mbBicycleActive != 0 || mModel.mBicycleRequest != 0) && (side == 2 || side == -2);
}

// ---- Upside down ----

int32_t Car::CheckUpsideDown(int32_t) {
  // The player passes no time: the car reads the frame's. Only the step that
  // crashes the car answers 1, so the player's result display opens once.
  const bool wasCrashed = mModel.mbCrashed != 0;
  const bool crashed = mModel.UpdateUpsideDownTimer(GetVehicleServices().GetFrameTime());
  return crashed && !wasCrashed ? 1 : 0;
}
