// Motorbike ride control: the control block into model inputs, the drive
// mode, nitro and super nitro, preload and power-down, the trick buttons'
// sequences and air tricks, the ground-trick balance, the blur amount with
// its screen overlay, and the pad vibration.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/AnimSets.h"
#include "core/shell/Shell.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "vehicles/Motorbike.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"

namespace {

// Control words the motorbike reads.
constexpr int32_t kAccelerate = 0;
constexpr int32_t kBrake = 1;
constexpr int32_t kSteerRight = 2;
constexpr int32_t kSteerLeft = 3;
constexpr int32_t kLeanForward = 5;
constexpr int32_t kLeanBack = 6;
constexpr int32_t kPreload = 8;
constexpr int32_t kNitro = 10;
constexpr int32_t kSuperNitro = 11;
constexpr int32_t kTrickButton1 = 12;
constexpr int32_t kTrickButton2 = 13;

// Gameplay features.
constexpr int32_t kFeatureAirTricks = 5;
constexpr int32_t kFeatureSuperNitro = 8;
constexpr int32_t kFeatureGroundTricks = 12;

// Player events.
constexpr int32_t kEventNitro = 2;
constexpr int32_t kEventTurboStart = 14;

constexpr int32_t kComboWheelie = 1;
constexpr int32_t kComboStoppie = 2;
// The highest id is itself valid; -1, which UpdateRide uses when there is no player, fails
// ValidTrick and so never reaches the table.
constexpr int32_t kMaxTrickId = 142;

constexpr float kVibrationStep = 0.35f;
constexpr float kVibrationSlip = 8.0f;

bool ValidTrick(int32_t trickId) { return trickId >= 0 && trickId <= kMaxTrickId; }

// (1, 2) → 0, (2, 1) → 1, (2, 2) → 2, (1, 1) → 3.
int32_t SequenceIndex(int32_t first, int32_t second) {
  // Nothing here rejects an empty slot: (-1, -1) would give 2. EnterSequence calls this only once
  // two presses are stored.
  if (first == 1) return second == 2 ? 0 : 3;
  return second == 1 ? 1 : 2;
}

}  // namespace

bool Motorbike::IsAnimationTrick(int32_t trickId) const {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick = table != nullptr && ValidTrick(trickId) ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0;
}

bool Motorbike::IsAnimationGroundTrick(int32_t trickId) const {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick = table != nullptr && ValidTrick(trickId) ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0 && trick->mIsGroundTrick != 0;
}

// Works on a copy of the controls, since the drive-mode step may swap or rewrite the pedals.
// Timers and the balance run on the frame time t; dt goes only to Simulate.
void Motorbike::UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) {
  VehicleControls c = controls;
  VehiclePlayer* player = GetPlayer();
  const float t = GetVehicleServices().GetFrameTime();

  // 1. The inputs start from nothing each update; the sequence forgets a
  //    lone press after 0.4 s.
  const float keptSteer = mModel.mSteerInput;
  // Runs even with no sequence open. EnterSequence zeroes it at each press, so the window is
  // measured from the latest press.
  mSequenceTimer += t;
  mModel.mSteerInput = 0.0f;
  mModel.mThrottleInput = 0.0f;
  mModel.mBrakeInput = 0.0f;
  mModel.mRiderLeanTarget = 0.0f;
  mModel.mPowerDownRequest = 0;
  mModel.mPreloadHeld = 0;
  mModel.mAirSteerBoost = 0.0f;
  mModel.mNitroRequest = 0;
  mWords.mSuperNitroInput = 0;
  mWords.mStrongPitch = 0;
  mWords.mZeroInputs[0] = mWords.mZeroInputs[1] = 0.0f;
  mbTrickButton = 0;
  // Clearing mHeldButton as well means that a button still down after the window counts as a new
  // press in UpdateTrickInput.
  if (mSequenceTimer > kSequenceTime) {
    for (int32_t& slot : mSequence) slot = -1;
    mHeldButton = -1;
    mSequenceCount = 0;
    mSequenceTimer = 0.0f;
  }

  // 2 and 3. The drive mode.
  const float v = mModel.GetLocalVelocity().z;
  const bool rearDown = mModel.mWheel[cTwoWheelModel::kBackWheel].mbInContact != 0;
  Gearbox& gearbox = mModel.mGearbox;
  if (fromInput != 0) {
    // The timer counts time spent near standstill, not time on the brake. Only rolling forward
    // above the threshold clears it; rolling backwards leaves it as it is.
    if (std::fabs(v) < kStoppedSpeed) {
      mStoppedTimer += t;
      if (c[kAccelerate] > 0.0f)
        gearbox.SetDriveMode(Gearbox::kDriveForward);
      else if (c[kBrake] > 0.0f && rearDown && mStoppedTimer > kReverseDelay)
        gearbox.SetDriveMode(Gearbox::kDriveReverse);
      else
        gearbox.SetDriveMode(Gearbox::kDriveForward);
    } else if (v > 0.0f) {
      // Brake alone keeps the current gear here, so braking from speed slows the bike instead of
      // selecting reverse.
      mStoppedTimer = 0.0f;
      if (c[kAccelerate] > 0.0f) gearbox.SetDriveMode(Gearbox::kDriveForward);
    } else if (c[kAccelerate] > 0.0f) {
      // Throttle while rolling backwards acts on both pedals: 0.8 gives throttle 0.8 and brake
      // 0.8, in forward gear.
      gearbox.SetDriveMode(Gearbox::kDriveForward);
      c[kBrake] = c[kAccelerate];
      mReverseIntent = 1;
    } else if (c[kBrake] > 0.0f) {
      gearbox.SetDriveMode(Gearbox::kDriveReverse);
      mReverseIntent = -1;
    } else if (rearDown && v < -1.0f) {
      gearbox.SetDriveMode(Gearbox::kDriveReverse);
    }
  } else if (reverseRequest != 0) {
    // The reverse gear is driven by the throttle input, so the brake amount moves over: brake 0.6
    // becomes throttle 0.6 and brake 0.
    gearbox.SetDriveMode(Gearbox::kDriveReverse);
    c[kAccelerate] = c[kBrake];
    c[kBrake] = 0.0f;
  } else {
    gearbox.SetDriveMode(Gearbox::kDriveForward);
    // Still rolling back with no reverse request: the throttle serves as brake until the backward
    // speed falls to 0.2, then drives again.
    if (v < -0.2f) {
      c[kBrake] = c[kAccelerate];
      c[kAccelerate] = 0.0f;
    }
  }

  // 4. A hard pull back on the ground during an open combo.
  const bool inAir = player != nullptr && player->IsInAir();
  const int32_t comboTrick = player != nullptr ? player->GetCurrentComboTrick() : -1;
  const bool trickRunning = player != nullptr && player->IsTrickRunning();
  if (player != nullptr && !inAir && player->IsComboOpen() && !trickRunning && c[kLeanBack] > 0.5f)
    mWords.mStrongPitch = 1;

  // 5 and 6. Throttle, brake, steering and lean.
  mStoredControls = c;
  // These are the pedals after the drive-mode step, which may have swapped them; mStoredControls
  // holds the same rewritten values.
  mModel.mBrakeInput = c[kBrake];
  mModel.mThrottleInput = c[kAccelerate];
  // Left is positive: left 1 with right 0.25 passes 0.75 to the shaping.
  mModel.mSteerInput = mModel.ShapeSteerInput(c[kSteerLeft] - c[kSteerRight]);
  const float lean = c[kLeanForward] - c[kLeanBack];
  const bool groundTrickRuns = trickRunning && IsAnimationGroundTrick(comboTrick);
  // During an animated ground trick the lean moves the balance meter in UpdateBalance instead of
  // the rider.
  mModel.mRiderLeanTarget = groundTrickRuns ? 0.0f : lean;
  UpdateBalance(lean, t);

  // 7. An armed power-down asks the model once fast enough.
  if (mModel.mGroundSpeed > mModel.mPowerDownMinSpeed)
    mModel.mPowerDownRequest = static_cast<int32_t>(mbPowerDownArmed);

  // 8 to 10. Nitro and super nitro.
  mModel.mNitroRequest = c[kNitro] != 0.0f ? 1 : 0;
  mWords.mSuperNitroInput = c[kSuperNitro] != 0.0f ? 1 : 0;
  // Must precede the start test below: a running super nitro supplies its own throttle. One that
  // starts in this update gets full throttle from the next.
  if (mbSuperNitro != 0) mModel.mThrottleInput = 1.0f;
  if (c[kSuperNitro] != 0.0f && TankFraction() < 0.1f && IsFeatureEnabled(kFeatureSuperNitro) &&
      mModel.mThrottleInput != 0.0f) {
    mbSuperNitro = 1;
    if (player != nullptr) {
      if (mModel.mNitroActive == 0) player->FireEvent(kEventTurboStart, 1);
      player->FireEvent(kEventNitro, 0);
    }
  }
  // Order matters: without throttle the plain request is dropped, then a running super nitro puts
  // it back, and the always-nitro state further down sets it regardless.
  if (mModel.mThrottleInput == 0.0f) mModel.mNitroRequest = 0;
  if (mbSuperNitro != 0) mModel.mNitroRequest = 1;

  // 11 and 12. The player's drunk and always-nitro states.
  const GlobalTweaks& tweaks = GetGlobalTweaks();
  // Blends from the new steering towards the value found at the start of this update. Old 0.8, new
  // 0 and a modifier of 0.5 give 0.4.
  if (player != nullptr && player->IsDrunk())
    mModel.mSteerInput += (keptSteer - mModel.mSteerInput) * tweaks.mPlayerDrunkSteerModifier;
  if (player != nullptr && player->IsAlwaysNitro()) {
    DrainTurbo(1.0f);
    mModel.mNitroRequest = 1;
    if (mModel.mThrottleInput < tweaks.mPlayerAlwaysNitroAccelerationValue)
      mModel.mThrottleInput = tweaks.mPlayerAlwaysNitroAccelerationValue;
  }

  // 13 and 14. The tank's events; super nitro ends on a full tank.
  const float tank = TankFraction();
  // Super nitro fires its own events where it starts, so it is left out here. Below 0.1 with nitro
  // not yet active, both events fire.
  if (mModel.mNitroRequest != 0 && mbSuperNitro == 0 && player != nullptr) {
    if (tank < 0.1f) player->FireEvent(kEventNitro, 0);
    if (mModel.mNitroActive == 0 && tank < 1.0f) player->FireEvent(kEventTurboStart, 0);
  }
  const bool wheelDown = mModel.mWheel[0].mbInContact != 0 || mModel.mWheel[1].mbInContact != 0;
  // With both wheels up and neither a power-down nor a powerslide, super nitro carries on past 0.9
  // until one of these conditions holds.
  if (tank > 0.9f && (mModel.mPowerDownActive != 0 || mModel.mPowerslide != 0.0f || wheelDown)) mbSuperNitro = 0;

  // 15 and 16. The response word; preload, air input and the backwards
  // power-down (kept as the game has it: only when rolling backwards fast).
  mWords.mResponse = 1.0f;
  const bool preload = c[kPreload] != 0.0f;
  const bool nitro = c[kNitro] != 0.0f;
  if (c[kPreload] > 0.5f && !IsWheelie() && v < kPowerDownBackSpeed) {
    if (mModel.mPowerDownActive == 0) {
      mModel.mTrickRequest = 1;
      mModel.mTrickRequestTimer = kPowerDownTriggerTime;
    }
  } else if (inAir) {
    // Buttons held at take-off keep the latch set, so they give no boost. Both must first be
    // released in the air; pressing both after that sets the boost to 1.
    if (mbPreloadLatch == 0)
      mModel.mAirSteerBoost = preload && nitro ? 1.0f : 0.0f;
    else
      mbPreloadLatch = preload || nitro ? 1 : 0;
  } else {
    mbPreloadLatch = preload || nitro ? 1 : 0;
    mModel.mPreloadHeld = preload ? 1 : 0;
  }

  // 17 and 18.
  if (fromInput != 0) UpdateTrickInput(c, t);
  // Last, so that the trick mode and power-down side chosen by UpdateTrickInput already count in
  // this step.
  mModel.Simulate(dt);
}

// A fresh press is a pressed button while mHeldButton is still -1. The steps that end a trick or
// disarm the power-down read that state before step 8 stores the button, so step 8 must stay last.
// The pose branch stores it at once, which hides its press from the later steps.
void Motorbike::UpdateTrickInput(const VehicleControls& c, float) {
  VehiclePlayer* player = GetPlayer();
  const bool b1 = c[kTrickButton1] > kButtonPressed;
  const bool b2 = c[kTrickButton2] > kButtonPressed;
  // Button 1 wins when both are down. Sliding from one button to the other without a release is no
  // new press, because mHeldButton stays set.
  const int32_t pressed = b1 ? 1 : (b2 ? 2 : -1);

  // 1.
  mbTrickButton = c[kTrickButton1] != 0.0f || c[kTrickButton2] != 0.0f ? 1 : 0;
  mWords.mTrickButtonsReleased = mbTrickButton != 0 ? 0 : 1;
  if (player == nullptr) return;
  const bool inAir = player->IsInAir();
  const int32_t family = GetBikeTypeInfo(mBikeType).mTrickFamily;

  // 2 to 4.
  if (player->HasRider() && player->IsRiderInSpecialAnimState()) {
    // Drops a half-entered ground sequence on entering the state. Without the latch this would
    // repeat each update and no pose sequence could reach its second press.
    if (mbBailPoseLatch == 0) {
      mSequence[0] = mSequence[1] = -1;
      mSequenceCount = 0;
    }
    mbBailPoseLatch = 1;
    if (pressed == -1) {
      mHeldButton = -1;
    } else if (mHeldButton == -1) {
      EnterSequence(pressed, true);
      mHeldButton = pressed;
    }
  } else if (c.mAirTrickSlot == VehicleControls::kNoAirTrick) {
    mbBailPoseLatch = 0;
    const int32_t current = player->GetCurrentComboTrick();
    // With no air trick asked for, a running animated trick ends unless it is a ground trick still
    // on the ground. Tricks without animation are left to run.
    if (player->IsTrickRunning() && IsAnimationTrick(current)) {
      if (!IsAnimationGroundTrick(current)) {
        player->EndCombo(current);
      } else if (inAir) {
        player->EndCombo(current);
        SetModelTrickMode(1);
      }
    }
  } else {
    mbBailPoseLatch = 0;
    // The test for a running trick keeps a held direction from restarting its trick every update.
    if (!player->IsTrickRunning() && (inAir || GetDebugSwitches().mDebugAnimTest != 0) &&
        IsFeatureEnabled(kFeatureAirTricks) && !player->IsRiderRagdoll() && family >= 0) {
      // The control's slots count from 1 and the table's from 0: slot 3 reads entry 2.
      const int32_t trick = AnimSets::GetSlotTrick(family, c.mAirTrickSlot - 1);
      if (ValidTrick(trick)) player->BeginTrick(trick);
    }
  }

  // 5.
  if (mHeldButton == -1 && pressed != -1 && IsAnimationGroundTrick(player->GetCurrentComboTrick())) {
    // The press that ends the trick is not used up: on the ground, step 8 also enters it as part
    // of a sequence.
    player->EndCombo(player->GetCurrentComboTrick());
    SetModelTrickMode(1);
  }

  // 6. The power-down latch.
  if ((mHeldButton == -1 && pressed != -1) || inAir) {
    mbPowerDownArmed = 0;
    mbPowerDownLatch = 0;
  }
  if (mbPowerDownArmed != 0) {
    // The latch remembers that the model's power-down was seen active. Armed and inactive leaves
    // it 0, active sets it to 1, and inactive again clears both, so one arming serves one
    // power-down.
    if (mbPowerDownLatch != 0 && mModel.mPowerDownActive == 0) {
      mbPowerDownArmed = 0;
      mbPowerDownLatch = 0;
    } else {
      mbPowerDownLatch = mModel.mPowerDownActive != 0 ? 1 : 0;
    }
  }

  // 7.
  if (mbPowerDownLatch != 0 && mHeldButton == -1 && pressed != -1 &&
      IsAnimationGroundTrick(player->GetCurrentComboTrick())) {
    player->EndCombo(player->GetCurrentComboTrick());
    SetModelTrickMode(1);
  }

  // 8. Ground-trick sequences.
  if (!inAir) {
    // Skipped in the air, so a button first pressed there and still down at landing counts as a
    // fresh press on the ground.
    if (pressed == -1) {
      mHeldButton = -1;
    } else if (mHeldButton == -1) {
      EnterSequence(pressed, false);
      mHeldButton = pressed;
    }
  }
}

void Motorbike::EnterSequence(int32_t pressed, bool pose) {
  // Keeps the write below inside the array. Pressing 1 then 2 stores both, gives index 0, runs the
  // trick and returns the count to 0.
  if (mSequenceCount < 0 || mSequenceCount > 2) mSequenceCount = 0;
  mSequence[mSequenceCount++] = pressed;
  mSequenceTimer = 0.0f;
  if (mSequenceCount < 2) return;
  const int32_t index = SequenceIndex(mSequence[0], mSequence[1]);
  if (pose) {
    RunPoseSequence(index);
    mSequence[0] = mSequence[1] = -1;
  } else {
    RunGroundTrickSequence(index);
    for (int32_t& slot : mSequence) slot = -1;
  }
  mSequenceCount = 0;
  mSequenceTimer = 0.0f;
}

void Motorbike::RunPoseSequence(int32_t index) {
  VehiclePlayer* player = GetPlayer();
  const int32_t pose = AnimSets::GetPoseSlotTrick(index);
  if (player == nullptr || !ValidTrick(pose)) return;
  if (player->GetStateWord() != 0 && player->GetCurrentComboTrick() == pose) return;
  DebugTrace("Motorbike: button sequence %d starts pose %d\n", static_cast<int>(index), static_cast<int>(pose));
  player->StartStuntTrick(pose);
}

void Motorbike::RunGroundTrickSequence(int32_t index) {
  VehiclePlayer* player = GetPlayer();
  if (player == nullptr || !IsFeatureEnabled(kFeatureGroundTricks) || mModel.mbCrashed != 0) return;
  const int32_t family = GetBikeTypeInfo(mBikeType).mTrickFamily;
  // A bike without a family has no tricks: the lookup of -1 starts nothing.
  const int32_t trick = family >= 0 ? AnimSets::GetFloorSlotTrick(family, index) : -1;
  if (!ValidTrick(trick)) return;
  DebugTrace("Motorbike: button sequence %d asks for ground trick %d\n", static_cast<int>(index),
             static_cast<int>(trick));
  if (trick == AnimSets::kPowerDownTrickId) {
    // The power-down is not begun as a combo trick. It is only armed here, and UpdateRide passes
    // the request to the model while the speed is high enough.
    if (!IsWheelie() && !IsStoppie() && mModel.mGroundSpeed > mModel.mPowerDownMinSpeed) {
      mbPowerDownArmed = 1;
      mbPowerDownLatch = 0;
      // No steering counts as positive: steer 0 gives side 1.
      mModel.mPowerDownSide = mModel.mSteerInput < 0.0f ? -1.0f : 1.0f;
    }
    return;
  }
  SetModelTrickMode(0);
  const int32_t current = player->GetCurrentComboTrick();
  if (current == kComboWheelie || current == kComboStoppie) player->EndCombo(current);
  player->BeginTrick(trick);
  // UpdateBalance has already run in this update, so the meter first moves from the centre in the
  // next one.
  mBalance = 0.5f;
}

void Motorbike::UpdateBalance(float lean, float t) {
  VehiclePlayer* player = GetPlayer();
  if (player != nullptr && player->IsTrickRunning() && IsAnimationGroundTrick(player->GetCurrentComboTrick())) {
    // A trick that began without a sequence finds no meter yet: it starts
    // at the centre rather than at once past the edge.
    if (mBalance < 0.0f) mBalance = 0.5f;
    float b = mBalance;
    // Forward lean lowers the meter, backward lean raises it, and the effect doubles from centre
    // to edge. At 0.75 with lean 1, sensitivity 1 and t 0.1 the step is 1.5 * -0.1, giving 0.6.
    b += (2.0f * std::fabs(b - 0.5f) + 1.0f) * (-lean * mBalanceSensitivity * t);
    // Drift pushes away from the centre on either side; exactly 0.5 goes up, so the meter never
    // rests by itself.
    b += b >= 0.5f ? mBalanceDrift * t : -mBalanceDrift * t;
    if (mBalanceSensitivity * 0.6f > mBalanceDrift) mBalanceDrift += mModel.mGroundTrickDriftRateRate * t;
    const float speed = mModel.mSpeed;
    if (speed < 15.0f) {
      // Slow riding adds to the drift: at speed 5 this is (15 - 5) * 0.4 = 4 times the drift, on
      // top of the one already applied.
      const float away = mBalanceDrift * (15.0f - speed) * 0.4f * t;
      b += b >= 0.5f ? away : -away;
    }
    mBalance = b;
    if ((b <= 0.0f || b >= 1.0f) && EnableCrash != 0) mModel.TriggerCrash(kCrashBalance);
    return;
  }
  mBalance = kNoBalance;
  // Drift built up in a trick fades at 0.12 a second, so a trick started soon after is harder:
  // from 0.34 it takes 2 seconds to reach the floor of 0.1.
  mBalanceDrift -= 0.12f * t;
  if (mBalanceDrift < 0.1f) mBalanceDrift = 0.1f;
}

// ---- Blur, overlay and vibration ----

float Motorbike::GetVibrationStrength() {
  const cTwoWheelWheel& rear = mModel.mWheel[cTwoWheelModel::kBackWheel];
  float strength = 0.0f;
  if (rear.mbInContact != 0) {
    // Slip is the bike's velocity less the tyre's surface velocity along the forward axis. Radius
    // 0.3 at spin 100 gives 30; at a speed of 20 the slip is 10, over the limit of 8. Sideways
    // sliding counts too.
    const cVector3 surface = mModel.mRotation.row[2] * (rear.mRadius * rear.mSpinSpeed);
    if (GetWheelWordB(cTwoWheelModel::kBackWheel) != 0 || (mModel.mLinearVelocity - surface).Length() > kVibrationSlip)
      strength += kVibrationStep;
  }
  if (GetWheelWordA(cTwoWheelModel::kBackWheel) != 0 && mModel.mGroundSpeed > 1.0f) strength += kVibrationStep;
  // The pulse adds to the wheel's share before the cap: 0.35 + 0.35 + 0.5 is 1.2 and comes out as
  // 1.
  if (mbVibrationPulseActive != 0) strength += mVibrationPulseStrength;
  return strength < 1.0f ? strength : 1.0f;
}
