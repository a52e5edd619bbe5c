// BikeRiderAnimManager and DirtBikeRiderAnimManager: clip tables, idle,
// reversing, the riding update with the motorbike drivers and the slope.
// The head look is in BikeHeadLook.cpp.
#include "anim/BikeRiderAnimManager.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimHooks.h"
#include "anim/BoneMask.h"
#include "anim/SkeletonInstance.h"
#include "core/shell/Shell.h"

namespace {

// The motorbike rider moves between riding, idling at a standstill and paddling backwards. With no
// rider clip playing, Update lets UpdateReverse, SettleOrIdle or UpdateRiding build the frame;
// during the idle clips it only notes a wish in mSubState, and OnClipFinished turns that into the
// next clip. Riding runs in order: latch, axis drivers, head look, steering, pose. The two
// variables here outlive every manager, so ResetState does not touch them.
float gReversePhase = 0.0f;  // cycles, 0..1
uint32_t gBoostMarker = 0;   // a boost-in ran since the last boost-out

}  // namespace

// After the roles, the values follow the field order of BikeClipTable. The two -1 entries are the
// static steering clips, so IdleSteer returns at once for this table; 53 serves both as the static
// bike clip and as the vehicle pose in reverse.
const BikeClipTable BikeRiderAnimManager::kClips = {
    {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 44, 45, 40, 41, 42, 43, 46, 47, 48, 49, 50, 51},
    52,
    53,
    -1,
    -1,
    54,
    56,
    55,
    53,
    57,
    58};

// This kind has static steering clips, 82 and 83, but -1 for all three clips of the bike itself,
// so the reverse loop moves the rider alone.
const BikeClipTable DirtBikeRiderAnimManager::kDirtClips = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80},
    81,
    -1,
    82,
    83,
    84,
    85,
    -1,
    -1,
    86,
    87};

float& BikeRiderAnimManager::ReversePhase() { return gReversePhase; }
uint32_t& BikeRiderAnimManager::BoostMarker() { return gBoostMarker; }

void BikeRiderAnimManager::ResetSharedState() {
  gReversePhase = 0.0f;
  gBoostMarker = 0;
}

BikeRiderAnimManager::BikeRiderAnimManager(RiderAnimInputs* player) : RiderAnimManager(player) {
  mTweakBlock = kTweakMoto;
  mPlayback.mVehicleAnimFlag = 1;
  mLatch.Set(Tweak().mWaitTimer, Tweak().mDelayTimer);
  // In a constructor no override of a derived class can run; the qualified name makes plain which
  // ResetState is meant.
  BikeRiderAnimManager::ResetState();
}

BikeRiderAnimManager::~BikeRiderAnimManager() {
  delete mpHeadMask;
  mpHeadMask = nullptr;
}

// The base constructor has already set the latch from the motorbike tweaks, so the timers are set
// again once the dirt block is chosen. The clip table has to be in place before CreateSkeletons
// reads it.
DirtBikeRiderAnimManager::DirtBikeRiderAnimManager(RiderAnimInputs* player) : BikeRiderAnimManager(player) {
  mPlayback.mVehicleAnimFlag = 0;
  mTweakBlock = kTweakDirt;
  mpClipTable = &kDirtClips;
  mLatch.Set(Tweak().mWaitTimer, Tweak().mDelayTimer);
}

int32_t BikeRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  // This list and the values below are matched by position, so a clip added to one must be added
  // at the same place in the other.
  int32_t* clips[] = {&mStaticClip,      &mStaticBikeClip,  &mStaticSteerLeftClip, &mStaticSteerRightClip,
                      &mReverseLoopClip, &mReverseIntoClip, &mReverseLoopBikeClip, &mReverseVehiclePoseClip,
                      &mReverseLeftClip, &mReverseRightClip};
  // Cleared before the base is called, so a failure there leaves no clip numbers from an earlier
  // creation.
  for (int32_t* clip : clips) *clip = -1;
  if (RiderAnimManager::CreateSkeletons(kind, vehicleKind, withMatrixSet) == 0) return 0;
  if (kind == kRiderKind) {
    const BikeClipTable& t = *mpClipTable;
    for (int32_t role = 0; role < kPoseRoleCount; ++role) mPoseClips[role] = t.mRoles[role];
    const int32_t values[] = {t.mStatic,      t.mStaticBike,  t.mStaticSteerLeft, t.mStaticSteerRight,
                              t.mReverseLoop, t.mReverseInto, t.mReverseLoopBike, t.mReverseVehiclePose,
                              t.mReverseLeft, t.mReverseRight};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) *clips[i] = values[i];
  }
  mpHeadMask = new (std::nothrow) BoneMask;
  // Without the mask the creation still succeeds: PoseHeadLook tests the pointer and leaves the
  // head in the riding pose.
  if (mpHeadMask == nullptr || !mpHeadMask->Init(mpCharacter->GetBoneCount())) {
    DebugPrintf("BikeRiderAnimManager: no memory for the head mask; the head does not turn\n");
    delete mpHeadMask;
    mpHeadMask = nullptr;
    return 1;
  }
  mpHeadMask->SetAll(0);
  // The bound keeps a skeleton with fewer bones from being written past its end.
  for (int32_t bone : kHeadBones)
    if (bone < mpHeadMask->mCount) mpHeadMask->mpBytes[bone] = 1;
  return 1;
}

int32_t BikeRiderAnimManager::DestroySkeletons() {
  delete mpHeadMask;
  // Set to null because the destructor deletes the mask again, and deleting null does nothing.
  mpHeadMask = nullptr;
  return AnimController::DestroySkeletons();
}

void BikeRiderAnimManager::ResetState() {
  mIdleTimer = 0.0f;
  mStoppieReference = 0.0f;
  mLookTarget = kLookMax;
  mLookAmount = 0.0f;
  mLookState = kLookNone;
  // With -1 the next search for a rider starts at slot 0.
  mLastLooked = -1;
  RiderAnimManager::ResetState();
}

// ---------------------------------------------------------------------------
// The frame

void BikeRiderAnimManager::Update(float dt) {
  const float height = mpPlayer->GetBodyHeight();
  if (IsRagdollActive()) {
    AnimController::Update(dt);
    return;
  }
  AnimPlayback& p = mPlayback;
  const AnimTweakBlock& t = Tweak();
  if (!p.HasAnyRiderClip()) {
    // While a replay plays back, neither branch below can start; an idle or a reverse already in
    // progress still finds its way out through the later ones.
    const bool live = GetReplayState() != kReplayPlayingBack;
    if (live && mpPlayer->IsReversing())
      UpdateReverse(dt);
    else if (live && CanIdle())
      SettleOrIdle(dt);
    else if (p.mState == kRiderSettle && p.mElapsed > t.mIdleOutDelay)
      PlayIdleOut(1.0f);
    else if (p.mState == kRiderReversing)
      PlayReverseOut();
    else
      UpdateRiding(dt);
  } else {
    switch (p.mState) {
      case kRiderTrickWait: BlendToTrickStart(dt); break;
      case kRiderTrickLoop:
        if (mbGroundTrick != 0) HoldGroundTrick(dt);
        break;
      case kRiderIdleIn:
      case kRiderIdleLoop:
        // Only a request is stored, so the running clip plays to its end before anything changes.
        // Reversing is asked first and wins over the hold. The CanIdle call also clears the latch
        // while the bike stays at rest.
        if (mpPlayer->IsReversing())
          p.SetSubState(kRiderReverseStart);
        else if (!CanIdle() && p.mSubState != kRiderIdleHold)
          p.SetSubState(kRiderIdleHold);
        break;
      case kRiderIdleHold:
        if (mpPlayer->IsReversing()) p.SetSubState(kRiderReverseStart);
        break;
      default: break;
    }
  }
  if (p.mState == kRiderReverseStart || p.mState == kRiderReverseOut)
    HoldVehicleFrame(mReverseVehiclePoseClip, 1, 0, 0);
  // The range test relies on the idle states having consecutive values.
  if (p.mState >= kRiderIdleIn && p.mState <= kRiderIdleHold && mSteerAxis != 0.0f) IdleSteer(dt);
  // Stored after the drivers have run: LeanFromSuspension subtracts the previous frame's height,
  // and an earlier store would make every rise 0.
  mSuspensionReference = height;
  AnimController::Update(dt);
}

// Leaves the idle on layer 0, holds the steering clip on layer 1 and mixes both on layer 2 by the
// steering weight.
void BikeRiderAnimManager::IdleSteer(float dt) {
  const int32_t clip = mSteerAxis < 0.0f ? mStaticSteerLeftClip : mStaticSteerRightClip;
  if (clip == -1 || !HasLayers(3)) return;
  const AnimTweakBlock& t = Tweak();
  float fraction = 0.0f;
  if (mPlayback.mState == kRiderSettle) {
    fraction = 1.0f;
  } else if (mPlayback.mState != kRiderIdleIn) {
    // The timer advances only in frames that get here, so it counts time spent steering in the
    // idle, not the whole idle.
    mIdleTimer += dt;
    const AnimClipLibrary& library = *mpCharacter->mpLibrary;
    const float t1 = library.TimeOfFrame(mStaticClip, t.mIdleIntoFrame1);
    const float t2 = library.TimeOfFrame(mStaticClip, t.mIdleIntoFrame2);
    // The steering clip opens gradually. With t1 at 1 s, t2 at 3 s and an out speed of 1, the
    // factor is 1.5: 0.4 s gives 0.6, and the full steer comes after about 0.67 s.
    fraction = mIdleTimer * t2 / (t2 - t1) / t.mIdleOutSpeed;
    // An idle range of no length or an out rate of 0: the full steer.
    fraction = std::isfinite(fraction) ? ClampRange(fraction, 0.0f, 1.0f) : 1.0f;
  }
  HoldAt(1, clip, fraction, 0);
  Mix(2, 0, 1, mSteerWeight);
  SetRiderRoot(2);
}

bool BikeRiderAnimManager::CanIdle() {
  const RiderAnimInputs& player = *mpPlayer;
  if (!player.IsStandingStill() || player.GetThrottle() > kIdleInput || player.GetSteeringValue() > kIdleInput)
    return false;
  // A true answer changes state, so this is no plain query: a call added just to look would wipe
  // conditions the latch is still holding.
  mLatch.ClearAll(64);
  mCompressionFloor = -1.0f;
  return true;
}

void BikeRiderAnimManager::SettleOrIdle(float dt) {
  if (mPlayback.mState == kRiderReversing) {
    PlayReverseOut();
    return;
  }
  const AnimTweakBlock& t = Tweak();
  // The idle clip starts only when jump, lean and head are close to neutral; otherwise the rider
  // would jump from the riding pose into it. Until then the axes shrink by the same factor each
  // frame: with keep at 0.9, a jump axis of 0.2 needs 14 frames to pass 0.05.
  if (std::fabs(mJumpAxis) <= 0.05f && std::fabs(mLeanAxis) <= 0.05f && mLookAmount <= 0.02f) {
    PlayFrames(kRiderIdleIn, t.mIdleIntoFrame1, t.mIdleIntoFrame2, mStaticClip, kChannelReverse, t.mIdleIntoSpeed,
               mStaticBikeClip, kChannelReverse, t.mIdleIntoSpeed);
    const char* bars = mSteerAxis < 0.0f   ? ", the bars turned left"
                       : mSteerAxis > 0.0f ? ", the bars turned right"
                                           : "";
    DebugTrace("Rider anim: the bike rider settles into the idle%s\n", bars);
    mIdleTimer = 0.0f;
    // UpdateRiding counts this down, not the idle, so the time is still there when the bike moves
    // off and LeanFromSuspension uses it.
    mKickTimer = kIdleKickTime;
    return;
  }
  const float keep = 1.0f - Fraction(dt, t.mAveragePeriodLean);
  SetJump(mJumpAxis * keep, -1.0f, 1.0f);
  SetLean(mLeanAxis * keep, -1.0f, 1.0f);
  mLookAmount = ClampRange(mLookAmount * keep, 0.0f, kLookMax);
  if (mLookAmount < 0.02f) mLookState = kLookNone;
  if (mJumpAxis < -1.0f && HasImpactClips())
    PoseImpact(dt);
  else
    PoseRiding(dt, false);
  PoseHeadLook();
}

// Plays the same frames as the idle-in, without kChannelReverse, so the rider leaves the idle
// along the path he came in by.
void BikeRiderAnimManager::PlayIdleOut(float factor) {
  const AnimTweakBlock& t = Tweak();
  const float rate = factor * t.mIdleOutSpeed;
  PlayFrames(kRiderSettle, t.mIdleIntoFrame1, t.mIdleIntoFrame2, mStaticClip, 0, rate, mStaticBikeClip, 0, rate);
}

void BikeRiderAnimManager::PlayIdleLoop() {
  const AnimTweakBlock& t = Tweak();
  PlayFrames(kRiderIdleLoop, t.mIdleLoopFrame1, t.mIdleLoopFrame2, mStaticClip, 0, t.mIdleLoopSpeed, mStaticBikeClip, 0,
             t.mIdleLoopSpeed);
}

// The clip that led into reversing is played with kChannelReverse to lead out of it.
void BikeRiderAnimManager::PlayReverseOut() {
  PlayClips(kRiderReverseOut, mReverseIntoClip, kChannelReverse, Tweak().mReverseOutSpeed, -1, 0, 1.0f);
  HoldVehicleFrame(mReverseVehiclePoseClip, 1, 0, 0);
}

void BikeRiderAnimManager::UpdateReverse(float dt) {
  // Cleared first, so a frame without the clips or layers for the loop does not keep an old root.
  mRiderRootLayer = -1;
  const int32_t state = mPlayback.mState;
  if (state == kRiderReversing) {
    // Shared by every motorbike: kept as the game has it.
    float& phase = ReversePhase();
    phase += Tweak().mReverseLoopSpeed * dt;
    // Taking off the floor wraps the phase in both directions: 1.03 becomes 0.03 and -0.02 becomes
    // 0.98.
    phase -= std::floor(phase);
    // The phase carries over from frame to frame, so a value that is not finite would otherwise
    // stay for good.
    if (!std::isfinite(phase)) phase = 0.0f;
    SetSteer(mpPlayer->GetSteeringValue());
    if (mSteerAxis == 0.0f) {
      if (HasClips({mReverseLoopClip}) && HasLayers(1)) {
        SampleAt(0, mReverseLoopClip, phase, 0);
        SetRiderRoot(0);
      }
    } else {
      const int32_t side = mSteerAxis < 0.0f ? mReverseLeftClip : mReverseRightClip;
      if (HasClips({mReverseLoopClip, side}) && HasLayers(3)) {
        SampleAt(0, mReverseLoopClip, phase, 0);
        // Both clips are sampled at the same phase, so the paddling stays in step while the
        // steering weight mixes them.
        SampleAt(1, side, phase, 0);
        Mix(2, 0, 1, mSteerWeight);
        SetRiderRoot(2);
      }
    }
    if (mReverseLoopBikeClip != -1) SampleVehicleAtFraction(mReverseLoopBikeClip, phase, 0);
  } else if (state == kRiderReverseStart) {
    PlayClips(kRiderReverseIn, mReverseIntoClip, 0, Tweak().mReverseIntoSpeed, -1, 0, 1.0f);
    HoldVehicleFrame(mReverseVehiclePoseClip, 1, 0, 0);
  } else {
    // From any other state the rider settles into the idle first. Update then asks for
    // kRiderReverseStart during the idle clip, and OnClipFinished starts the turn into reverse.
    SettleOrIdle(dt);
  }
}

// The order of the tests is the priority: a bail or release first, then a requested reverse, then
// the idle hold, and only then the usual successor of the finished clip.
void BikeRiderAnimManager::OnClipFinished(int32_t, AnimChannel&) {
  SetSteer(mpPlayer->GetSteeringValue());
  if (FinishBailOrRelease()) return;
  AnimPlayback& p = mPlayback;
  const AnimTweakBlock& t = Tweak();
  if (p.mSubState == kRiderReverseStart) {
    PlayClips(kRiderReverseIn, mReverseIntoClip, 0, t.mReverseIntoSpeed, -1, 0, 1.0f);
    HoldVehicleFrame(mReverseVehiclePoseClip, 1, 0, 0);
    return;
  }
  if (p.mSubState == kRiderIdleHold || p.mState == kRiderIdleHold) {
    // With a delay of 3 s and a loop of 2 s, the first end at 2 s starts the loop again and the
    // second at 4 s goes on to the test below. A bike at rest again by then returns to the normal
    // loop; a moving one plays the idle-out.
    if (p.mElapsed < t.mIdleOutDelay) {
      // The delay counts from moving off: starting the loop again must not
      // start it afresh, or a delay longer than the loop would keep the
      // rider idling on a moving bike for ever.
      const float elapsed = p.mElapsed;
      PlayFrames(kRiderIdleHold, t.mIdleLoopFrame1, t.mIdleLoopFrame2, mStaticClip, 0, t.mIdleLoopSpeed,
                 mStaticBikeClip, 0, t.mIdleLoopSpeed);
      p.Tick(0.0f, nullptr, nullptr);
      // Put back last, after both calls that deal with the playback, so neither can leave its own
      // time in it.
      p.mElapsed = elapsed;
    } else if (CanIdle()) {
      PlayIdleLoop();
    } else {
      PlayIdleOut(1.0f);
    }
    return;
  }
  switch (p.mState) {
    case kRiderIdleIn:
    case kRiderIdleLoop:
    // Coming out of reverse also ends in the idle loop; if the bike is moving by then, Update asks
    // for the hold, which leads to the idle-out.
    case kRiderReverseOut: PlayIdleLoop(); return;
    case kRiderReverseIn:
      // Started without clips: from here UpdateReverse moves the loop itself with the shared
      // phase.
      p.Start(kRiderReversing, -1, -1, 0.0f, 0.0f);
      DebugTrace("Rider anim: the bike rider paddles backwards%s\n",
                 mReverseLoopBikeClip != -1 ? ", the bike on its own reverse clip" : "");
      return;
    default: break;
  }
  if (FinishTrickState()) return;
  // The idle-out is finished, and the reset playback lets UpdateRiding take over.
  if (p.mState == kRiderSettle) p.Reset();
}

// ---------------------------------------------------------------------------
// Riding

void BikeRiderAnimManager::UpdateRiding(float dt) {
  RiderAnimInputs& player = *mpPlayer;
  uint32_t bits = RideLatchInputs(player.IsAirborne());
  if (player.IsTurboActive()) bits |= RideConditionLatch::kInputTurbo;
  UpdateLatch(dt, bits);
  mKickTimer -= dt;

  // This copy serves the drivers below. They may clear the flag through CutSmallSlope, so the
  // choice of pose further down reads the latch again.
  const bool slopeHold = mLatch.mbSlopeHold != 0;
  const int32_t highest = mLatch.mHighest;
  uint32_t& marker = BoostMarker();
  switch (highest) {
    case RideConditionLatch::kBoost:
      if (!slopeHold) {
        DriveBoostIn(dt);
        marker = 1;
      } else {
        LeanFromSuspension(dt);
        DecaySlope(dt);
        marker = 0;
      }
      break;
    case RideConditionLatch::kBoostReleased:
      // The boost-out is driven when no boost-in has marked it, or in stunt state 2. Otherwise
      // only the flags are set: mbLeanDriven turns RideFree to SmoothLean, and mbBoostOut sends
      // turbo, wheelie and stoppie to RideFree.
      if (marker == 0 || player.GetStuntBikeState() == 2) {
        DriveBoostOut(dt);
        marker = 0;
      } else {
        mLatch.mbLeanDriven = 1;
        mLatch.mbBoostOut = 1;
        mLatch.ClearAll(64);
      }
      break;
    case RideConditionLatch::kAirborne:
      LeanFromSuspension(dt);
      if (!slopeHold) {
        DriveJump(dt);
        SmoothSlope(dt);
      } else {
        DecaySlope(dt);
      }
      break;
    case RideConditionLatch::kLanded:
      if (!slopeHold)
        DriveLanding(dt);
      else
        mLatch.ClearAll(64);
      // After a landing RideFree moves the slope at a steady rate through StepSlope, until that
      // clears the flag near the target.
      mLatch.mbSlopeRate = 1;
      break;
    case RideConditionLatch::kTurbo:
    case RideConditionLatch::kWheelie:
    case RideConditionLatch::kStoppie:
      if (mLatch.mbBoostOut == 0) {
        if (slopeHold) {
          DriveSuspension(dt, player.GetPreload(), GetForwardSpeed(), player.GetBodyHeight());
          LeanFromSuspension(dt);
          DecaySlope(dt);
        } else if (highest == RideConditionLatch::kWheelie) {
          DriveWheelieTilt(dt);
        } else if (highest == RideConditionLatch::kStoppie) {
          DriveStoppie(dt);
        } else {
          DriveTurboLean(dt);
        }
        break;
      }
      RideFree(dt, highest);
      break;
    default: RideFree(dt, highest); break;
  }

  UpdateHeadLook(dt);
  SetSteer(player.GetSteeringValue());
  // A jump axis below -1 goes beyond the ordinary range and asks for the impact pose, provided the
  // clips exist.
  const bool deep = mJumpAxis < -1.0f && HasImpactClips();
  if (!IsPadDriven()) {
    if (deep)
      PoseImpact(dt);
    else
      PoseRiding(dt, false);
    return;
  }
  // Once held, the slope pose no longer depends on the lean and lasts until CutSmallSlope drops
  // the hold. It begins only with the lean close to -0.5, a slope other than 0 and some condition
  // in the latch.
  if (mLatch.mbSlopeHold != 0) {
    PoseSlopeFull(dt);
  } else if (mLatch.mHighest != 0 && mLeanAxis >= -0.52f && mLeanAxis <= -0.48f && mSlopeAxis != 0.0f) {
    PoseSlopeFull(dt);
    mLatch.mbSlopeHold = 1;
    DebugTrace("Rider anim: the bike rider takes the slope pose (slope %.2f)\n", static_cast<double>(mSlopeAxis));
  } else if (deep) {
    PoseImpact(dt);
  } else {
    PoseRiding(dt, false);
  }
  // Comes last because it puts its layers above the root that the pose has just set.
  PoseHeadLook();
}

void BikeRiderAnimManager::RideFree(float dt, int32_t highest) {
  RiderAnimInputs& player = *mpPlayer;
  if (mLatch.mbLeanDriven == 0)
    LeanFromSuspension(dt);
  else
    SmoothLean(dt, player.GetLeanInput());
  DriveSuspension(dt, player.GetPreload(), GetForwardSpeed(), player.GetBodyHeight());
  // The steady rate after a landing comes before the other two ways of moving the slope, and the
  // return keeps them from moving it twice in a frame.
  if (mLatch.mbSlopeRate != 0) {
    StepSlope(dt);
    return;
  }
  const bool quiet = highest == -1 && mLatch.mbBoostOut == 0 && mLatch.mbLeanDriven == 0;
  if (quiet && mbPreloadLatch != 0 && mLatch.mbSlopeHold != 0)
    DecaySlope(dt);
  else
    SmoothSlope(dt);
}

void BikeRiderAnimManager::LeanFromSuspension(float dt) {
  RiderAnimInputs& player = *mpPlayer;
  float rise = 0.0f;
  // The rise rate divides by dt: left out of a frame without time.
  if (dt > 0.0f) rise = ClampRange((player.GetBodyHeight() - mSuspensionReference) / dt * (1.0f / 1.55f), 0.0f, 1.0f);
  // For the first two seconds of riding after an idle the rise gets an extra amount, about 0.33 in
  // a frame of 1/60 s. It is added after the clamp, so the rise may exceed 1; SetLean gets the
  // limits for the result.
  if (mKickTimer > 0.0f) rise += dt * 20.0f;
  const float f = Fraction(dt, Tweak().mAveragePeriodLean);
  SetLean((player.GetLeanTerms() - rise) * f + (1.0f - f) * mLeanAxis, -1.0f, 1.0f);
  // Any frame that leans with the suspension makes the next stoppie start from a reference of 0.
  mStoppieReference = 0.0f;
}

void BikeRiderAnimManager::DriveStoppie(float dt) {
  const float step = Step(Tweak().mAverageSpeedStoppie, dt);
  float jump = mJumpAxis, lean = mLeanAxis;
  // The limit is tested before the step, so the axis can end up to one step above 0.55.
  if (jump < 0.55f) jump += step;
  if (lean > 0.0f) lean -= step;
  // The reference is the jump axis of the last stoppie frame, so the pull on the lean weakens as
  // the jump axis grows. An input of 0.1, a reference of 0.5 and a dt of 0.02 add 0.01.
  lean += (mpPlayer->GetLeanInput() * 10.0f - mStoppieReference) * dt;
  SetJump(jump, -1.0f, 1.0f);
  SetLean(lean, -1.0f, 1.0f);
  mStoppieReference = mJumpAxis;
  mSuspensionFilter = 0.0f;
  // Later free riding then eases the lean with SmoothLean instead of taking it from the
  // suspension.
  mLatch.mbLeanDriven = 1;
}

// A softer landing, at 0.65 or less, leaves the floor as it was when impact clips exist; CanIdle
// is what brings it back to -1.
void BikeRiderAnimManager::ChooseCompressionFloor() {
  if (!HasImpactClips())
    mCompressionFloor = -1.0f;
  else if (mpPlayer->GetLandingImpact() > 0.65f)
    mCompressionFloor = -2.0f;
}

void BikeRiderAnimManager::DriveWheelieTilt(float dt) { DriveWheelieTilt(dt, mpPlayer->GetWheelieDirection()); }

// ---------------------------------------------------------------------------
// Slope

void BikeRiderAnimManager::CutSmallSlope() {
  const AnimTweakBlock& t = Tweak();
  // With a smallest angle of 10 and a largest of 40 the limit is 0.25, so a weight of 0.2 is cut.
  // A largest angle of 0 gives a limit of 0, and no weight falls below that.
  const float smallest = t.mSlopeMaxAngle != 0.0f ? t.mSlopeMinAngle / t.mSlopeMaxAngle : 0.0f;
  if (mSlopeWeight >= smallest) return;
  mSlopeAxis = 0.0f;
  mSlopeWeight = 0.0f;
  // Dropping the hold here is what lets UpdateRiding leave the slope pose.
  mLatch.mbSlopeHold = 0;
}

void BikeRiderAnimManager::SmoothSlopeTo(float dt, float target) {
  const float f = Fraction(dt, Tweak().mAveragePeriodSlope);
  mSlopeAxis = ClampUnit((1.0f - f) * mSlopeAxis + f * target);
  // The weight is always taken from the new axis, and the cut comes last because it tests that
  // weight.
  mSlopeWeight = ClampAbsUnit(mSlopeAxis);
  CutSmallSlope();
}

void BikeRiderAnimManager::SmoothSlope(float dt) {
  // With the switch off, the slope axis, its weight and the hold stay as they are.
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  SmoothSlopeTo(dt, SlopeWithPowerSlide(mpPlayer->GetForwardDirection(), GetForwardSpeed()));
}

void BikeRiderAnimManager::StepSlope(float dt) {
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  const float target = SlopeWithPowerSlide(mpPlayer->GetForwardDirection(), GetForwardSpeed());
  const float step = Step(Tweak().mAverageSpeedSlope, dt);
  // Kept as the game has it: the step may pass the target and come back.
  if (mSlopeAxis < target)
    mSlopeAxis += step;
  else if (mSlopeAxis > target)
    mSlopeAxis -= step;
  mSlopeAxis = ClampUnit(mSlopeAxis);
  mSlopeWeight = ClampAbsUnit(mSlopeAxis);
  // Within 0.05 of the target the steady rate ends, and RideFree goes back to smoothing.
  if (std::fabs(mSlopeAxis - target) <= 0.05f) mLatch.mbSlopeRate = 0;
}

void BikeRiderAnimManager::DecaySlope(float dt) {
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  const float step = Step(Tweak().mAverageSpeedSlope, dt);
  // A step larger than what is left would cross 0 and swing to the other side, so the axis goes
  // straight to 0: a weight of 0.03 with a step of 0.05 ends at 0, while an axis of -0.3 moves to
  // -0.25.
  if (step <= mSlopeWeight)
    mSlopeAxis += mSlopeAxis > 0.0f ? -step : step;
  else
    mSlopeAxis = 0.0f;
  mSlopeAxis = ClampUnit(mSlopeAxis);
  mSlopeWeight = ClampAbsUnit(mSlopeAxis);
  // This also ends the slope hold, once the decay has brought the weight under the limit.
  CutSmallSlope();
}

void DirtBikeRiderAnimManager::SmoothSlope(float dt) {
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  SmoothSlopeTo(dt, SlopeFromDirection(mpPlayer->GetForwardDirection(), GetForwardSpeed()));
}

void DirtBikeRiderAnimManager::StepSlope(float dt) {
  if (GetDebugSwitches().mDebugAnimCube2 == 0) return;
  const float target = SlopeFromDirection(mpPlayer->GetForwardDirection(), GetForwardSpeed());
  const float step = Step(Tweak().mAverageSpeedSlope, dt);
  // When less than one step is left the axis lands on the target exactly, so it cannot swing
  // around it, and the steady rate ends in the same frame.
  if (std::fabs(target - mSlopeAxis) < step) {
    mSlopeAxis = target;
    mLatch.mbSlopeRate = 0;
  } else {
    mSlopeAxis += mSlopeAxis < target ? step : -step;
  }
  mSlopeAxis = ClampUnit(mSlopeAxis);
  mSlopeWeight = ClampAbsUnit(mSlopeAxis);
  // The cut comes after the step, so an axis that is still small is set back to 0 and the hold is
  // dropped with it.
  CutSmallSlope();
}
