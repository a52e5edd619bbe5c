// AtvRiderAnimManager: the ATV's clip table, riding update and reversing.
#include "anim/AtvRiderAnimManager.h"

#include "Kiln/DebugOutput.h"
#include "anim/SkeletonInstance.h"
#include "core/shell/Shell.h"

// The ATV rider gets one pose a frame, chosen by what the vehicle reports and by the playback
// state. Update sends a ragdoll straight to the base, poses reversing or riding while no rider
// clip plays, or carries on a waiting or held trick, then ends in the base's Update. In
// UpdateRiding the condition latch picks the driver that moves the lean, jump and slope axes, and
// the pose is built from those axes afterwards.
AtvRiderAnimManager::AtvRiderAnimManager(RiderAnimInputs* player) : RiderAnimManager(player) {
  mTweakBlock = kTweakATV;
  mLatch.Set(Tweak().mWaitTimer, Tweak().mDelayTimer);
}

int32_t AtvRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  if (RiderAnimManager::CreateSkeletons(kind, vehicleKind, withMatrixSet) == 0) return 0;
  // Other skeleton kinds succeed too, but keep the pose clips as the base left them.
  if (kind != kRiderKind) return 1;
  static constexpr int32_t kTable[kPoseRoleCount] = {10, 11, 15, 16, 17, -1, 12, 13, 14, -1, -1,
                                                     -1, 18, 19, 20, -1, 21, 22, 23, 24, 25, 26};
  for (int32_t role = 0; role < kPoseRoleCount; ++role) mPoseClips[role] = kTable[role];
  return 1;
}

void AtvRiderAnimManager::Update(float dt) {
  if (IsRagdollActive()) {
    AnimController::Update(dt);
    return;
  }
  if (!mPlayback.HasAnyRiderClip()) {
    // The first frame without the reversing report still finds the state at kRiderReversing. It
    // plays the turn-in clip with kChannelReverse, so the rider turns forward again before
    // UpdateRiding takes over.
    if (mpPlayer->IsReversing())
      PoseReverse(dt);
    else if (mPlayback.mState != kRiderReversing)
      UpdateRiding(dt);
    else
      PlayClips(kRiderReverseOut, kReverseBaseClip, kChannelReverse, kReverseRate, -1, 0, 1.0f);
  } else if (mPlayback.mState == kRiderTrickWait) {
    BlendToTrickStart(dt);
  } else if (mPlayback.mState == kRiderTrickLoop && mbGroundTrick != 0) {
    HoldGroundTrick(dt);
  }
  AnimController::Update(dt);
}

void AtvRiderAnimManager::PoseReverse(float) {
  // With the root cleared first, a return for want of layers leaves no root from an earlier frame.
  mRiderRootLayer = -1;
  if (mPlayback.mState != kRiderReversing) {
    if (mPlayback.mState != kRiderReverseIn) DebugTrace("Rider anim: the ATV rider turns to back up\n");
    PlayClips(kRiderReverseIn, kReverseBaseClip, 0, kReverseRate, -1, 0, 1.0f);
    return;
  }
  SetSteer(mpPlayer->GetSteeringValue());
  if (!HasLayers(1)) return;
  // The steering weight is the place in the clip, not a blend: 0.5 holds the left or right clip at
  // its middle. Without steering the base clip is held at its end.
  if (mSteerAxis > 0.0f)
    HoldAt(0, kReverseRightClip, mSteerWeight, 0);
  else if (mSteerAxis < 0.0f)
    HoldAt(0, kReverseLeftClip, mSteerWeight, 0);
  else
    HoldAt(0, kReverseBaseClip, 1.0f, 0);
  SetRiderRoot(0);
}

void AtvRiderAnimManager::DriveWheelieTilt(float dt) { DriveWheelieTilt(dt, mpPlayer->GetWheelieDirection()); }

void AtvRiderAnimManager::SlopeStep() {
  // With the switch off, the axis and weight keep their last values.
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  mSlopeAxis = SlopeFromDirection(mpPlayer->GetForwardDirection(), GetForwardSpeed());
  mSlopeWeight = ClampAbsUnit(mSlopeAxis);
}

void AtvRiderAnimManager::UpdateRiding(float dt) {
  RiderAnimInputs& player = *mpPlayer;
  UpdateLatch(dt, RideLatchInputs(player.IsPlayerAirborne()));

  switch (mLatch.mHighest) {
    case RideConditionLatch::kBoost: DriveBoostIn(dt); break;
    case RideConditionLatch::kBoostReleased: DriveBoostOut(dt); break;
    case RideConditionLatch::kAirborne:
      SetLean(player.GetLeanInput(), -1.0f, 1.0f);
      DriveJump(dt);
      SlopeStep();
      break;
    case RideConditionLatch::kLanded: DriveLanding(dt); break;
    case RideConditionLatch::kWheelie: DriveWheelieTilt(dt); break;
    case RideConditionLatch::kStoppie: DriveStoppie(dt); break;
    case RideConditionLatch::kTurbo: DriveTurboLean(dt); break;
    default:
      if (mLatch.mbLeanDriven == 0)
        SetLean(player.GetLeanInput(), -1.0f, 1.0f);
      else
        SmoothLean(dt, player.GetLeanInput());
      DriveSuspension(dt, player.GetPreload(), GetForwardSpeed(), 0.0f);
      SlopeStep();
      break;
  }
  SetSteer(player.GetSteeringValue());
  // Any jump axis other than exactly 0 rules out the slope pose.
  if (mLatch.mHighest != 0 && mJumpAxis == 0.0f && mSlopeAxis != 0.0f)
    PoseSlope(dt);
  else
    PoseRiding(dt, false);
}
