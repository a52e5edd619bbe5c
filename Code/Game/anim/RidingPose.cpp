// The riding pose: the pose builders, the axis drivers with the suspension
// driver, the slope functions and the small maps between axes and weights.
#include "anim/RidingPose.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/RiderAnimManager.h"
#include "anim/SkeletonInstance.h"
#include "core/shell/Shell.h"

namespace {

// Moves the rider's jump, lean, slope and steer axes and turns them into a layered pose. The
// drivers advance an axis by a tweak-scaled step or by a smoothing fraction, and the builders read
// the axes with their weights and phase, so driving comes before building in a frame. A pose
// builder picks its clips by which axes are in use, enters the pose through BeginPose, fills the
// layers from the held clips upwards and names the last mix as root. Drivers also mark in the
// latch that they hold the lean, and SmoothLean takes those marks back.
constexpr double kDegreesPerRadian = 57.295779513082323;

// a / b, 0 when b is 0 (a tweak range of no width).
float SafeRatio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

float ClampRange(float x, float low, float high) { return std::fmin(std::fmax(x, low), high); }

float ClampAbsUnit(float x) { return ClampRange(std::fabs(x), 0.0f, 1.0f); }

// Below -1 the weight starts again from 0, so one axis covers two blends: -0.4 gives 0.4, -1 gives
// 1, -1.25 gives 0.25 and -2 gives 1. Above 1 it stays at 1.
float JumpWeight(float x) {
  float w = std::fabs(x);
  if (x < -1.0f) w -= 1.0f;
  return ClampRange(w, 0.0f, 1.0f);
}

float ClampUnit(float x) { return ClampRange(x, -1.0f, 1.0f); }

// -1 gives 0, 0 gives 0.5 and 1 gives 1. Values beyond that range saturate, so a lean of -4 gives
// the same phase as -1.
float UnitToPhase(float x) { return ClampRange(x * 0.5f + 0.5f, 0.0f, 1.0f); }

// The vector need not be normalised. The ratio is clamped because rounding can carry it just past
// 1, where acos has no result; a vector without length gives 0 degrees.
float AngleFromAxisDegrees(float component, const cVector3& v) {
  const float length = v.Length();
  if (!(length > 0.0f)) return 0.0f;
  // In double, so that a right angle comes out as 90 exactly.
  return static_cast<float>(std::acos(static_cast<double>(ClampRange(component / length, -1.0f, 1.0f))) *
                            kDegreesPerRadian);
}

// The share of the limit angle that the vector leans away from the y axis, at most 1. With a limit
// of 40, a tilt of 20 degrees gives 0.5 and 90 degrees gives 1.
float TiltFromUp(const cVector3& v, float limit) {
  if (!(limit > 0.0f)) return 0.0f;
  const float angle = AngleFromAxisDegrees(v.y, v);
  return (angle < limit ? angle : limit) / limit;
}

// ---------------------------------------------------------------------------
// Rates

float RiderAnimManager::Step(float rate, float dt) const { return rate * GetAnimTweak().mAverageSpeed * dt; }

// A higher average speed shortens the smoothing time: period 0.5 at speed 2 is 0.25 seconds, so a
// dt of 0.025 gives 0.1. The negated comparison also catches the NaN of 0 / 0.
float RiderAnimManager::Fraction(float dt, float period) {
  const float time = period / GetAnimTweak().mAverageSpeed;
  if (!(time > 0.0f) || !std::isfinite(time)) return 1.0f;
  return dt / time;
}

// ---------------------------------------------------------------------------
// Builders

int32_t RiderAnimManager::SlopeSteeringClip() const {
  const bool right = (mSteerAxis < 0.0f) == (mSlopeAxis < 0.0f);
  return mPoseClips[right ? kRoleSlopeSteeringRight : kRoleSlopeSteeringLeft];
}

int32_t RiderAnimManager::SlopeSteeringBFClip() const {
  const bool right = (mSteerAxis < 0.0f) == (mSlopeAxis < 0.0f);
  return mPoseClips[right ? kRoleSlopeSteeringBFRight : kRoleSlopeSteeringBFLeft];
}

// Layer 2 is the lean with steering mixed in, layer 5 the same at the stretched or compressed
// extreme, and layer 6 goes between them by the jump weight. It checks clips and layers itself but
// does not enter a state, which is left to the caller.
void RiderAnimManager::BuildCaseA() {
  const bool top = mJumpAxis >= 0.0f;
  const int32_t bf = mPoseClips[kRoleBF], steerBF = mPoseClips[kRoleSteeringBF];
  const int32_t bfEdge = mPoseClips[top ? kRoleBFTop : kRoleBFBot];
  const int32_t steerEdge = mPoseClips[top ? kRoleSteeringBFTop : kRoleSteeringBFBot];
  if (!HasClips({bf, steerBF, bfEdge, steerEdge}) || !HasLayers(kCaseALayers)) return;
  const uint32_t m = SteerMirror();
  HoldAt(0, bf, mLeanPhase, m);
  HoldAt(1, steerBF, mLeanPhase, m);
  Mix(2, 0, 1, mSteerWeight);
  HoldAt(3, bfEdge, mLeanPhase, m);
  HoldAt(4, steerEdge, mLeanPhase, m);
  Mix(5, 3, 4, mSteerWeight);
  Mix(6, 2, 5, mJumpWeight);
  SetRiderRoot(6);
}

void RiderAnimManager::PoseRiding(float, bool nitro) {
  const float j = mJumpAxis, l = mLeanAxis, s = mSteerWeight, p = mLeanPhase;
  const uint32_t m = SteerMirror();
  const bool top = j >= 0.0f;
  const int32_t* clips = mPoseClips;
  // The order of the cases matters. Nitro wins over every axis, and a lean without jump is taken
  // here, so the two lean cases below can rely on a jump axis that is not 0.
  if (nitro || (l != 0.0f && j == 0.0f)) {  // B
    const int32_t bf = clips[nitro ? kRoleBFNitro : kRoleBF];
    const int32_t steerBF = clips[nitro ? kRoleSteeringBFNitro : kRoleSteeringBF];
    if (!BeginPose(kRiderPose, 3, {bf, steerBF})) return;
    HoldAt(0, bf, p, m);
    HoldAt(1, steerBF, p, m);
    Mix(2, 0, 1, s);
    SetRiderRoot(2);
  } else if (l != 0.0f && s > 0.0f) {  // A
    const int32_t bfEdge = clips[top ? kRoleBFTop : kRoleBFBot];
    const int32_t steerEdge = clips[top ? kRoleSteeringBFTop : kRoleSteeringBFBot];
    if (!BeginPose(kRiderPose, kCaseALayers, {clips[kRoleBF], clips[kRoleSteeringBF], bfEdge, steerEdge})) return;
    BuildCaseA();
  } else if (l != 0.0f) {  // C
    const int32_t bf = clips[kRoleBF], edge = clips[top ? kRoleBFTop : kRoleBFBot];
    if (!BeginPose(kRiderPose, 3, {bf, edge})) return;
    HoldAt(0, bf, p, 0);
    HoldAt(1, edge, p, 0);
    Mix(2, 0, 1, mJumpWeight);
    SetRiderRoot(2);
  } else if (s > 0.0f && j != 0.0f) {  // D
    const int32_t steer = clips[kRoleSteering], edge = clips[top ? kRoleSteeringTop : kRoleSteeringBot];
    if (!BeginPose(kRiderPose, 3, {steer, edge})) return;
    // Without a lean the steer weight is the position inside the steering clip, not a mixing
    // weight as in the lean cases.
    HoldAt(0, steer, s, m);
    HoldAt(1, edge, s, m);
    Mix(2, 0, 1, mJumpWeight);
    SetRiderRoot(2);
  } else if (s > 0.0f) {  // E
    const int32_t steer = clips[kRoleSteering];
    if (!BeginPose(kRiderPose, 1, {steer})) return;
    HoldAt(0, steer, s, m);
    SetRiderRoot(0);
  } else if (j > 0.0f) {  // F, stretched
    if (!BeginPose(kRiderPose, 1, {clips[kRoleBaseUp]})) return;
    // The stretched clip is used up to 0.3 of its length: a weight of 0.8 is sampled at 0.3. The
    // cap is written to the member, so later readers of the jump weight see it too.
    if (mJumpWeight > 0.3f) mJumpWeight = 0.3f;
    SampleAt(0, clips[kRoleBaseUp], mJumpWeight, 0);
    SetRiderRoot(0);
  } else if (j < 0.0f) {  // F, compressed
    if (!BeginPose(kRiderPose, 1, {clips[kRoleBaseDown]})) return;
    SampleAt(0, clips[kRoleBaseDown], mJumpWeight, 0);
    SetRiderRoot(0);
  } else if (clips[kRoleBaseDown] != -1) {  // F, neutral
    // No clip is passed for checking, since the condition above has already found the base clip
    // present.
    if (!BeginPose(kRiderPose, 1, {})) return;
    HoldFrameOf(0, clips[kRoleBaseDown], 0, 0);
    SetRiderRoot(0);
  } else {
    if (!BeginPose(kRiderPose, 1, {clips[kRoleSteering]})) return;
    HoldAt(0, clips[kRoleSteering], 0.0f, 0);
    SetRiderRoot(0);
  }
  // These poses have no slope layers, so the slope is dropped. A pose that BeginPose refused has
  // returned earlier and keeps its slope values.
  mSlopeAxis = 0.0f;
  mSlopeWeight = 0.0f;
}

// Goes from the fully compressed clips to the impact clips by the jump weight, which here stands
// for the depth beyond full compression. It therefore expects the jump axis to be in the range
// below -1.
void RiderAnimManager::PoseImpact(float) {
  const float l = mLeanAxis, s = mSteerWeight, p = mLeanPhase, w = mJumpWeight;
  const uint32_t m = SteerMirror();
  const int32_t* clips = mPoseClips;
  if (s > 0.0f && l != 0.0f) {
    const int32_t bot = clips[kRoleBFBot], steerBot = clips[kRoleSteeringBFBot];
    const int32_t imp = clips[kRoleBFImp], steerImp = clips[kRoleSteeringBFImp];
    if (!BeginPose(kRiderPose, kCaseALayers, {bot, steerBot, imp, steerImp})) return;
    HoldAt(0, bot, p, m);
    HoldAt(1, steerBot, p, m);
    Mix(2, 0, 1, s);
    HoldAt(3, imp, p, m);
    HoldAt(4, steerImp, p, m);
    Mix(5, 3, 4, s);
    Mix(6, 2, 5, w);
    SetRiderRoot(6);
  } else if (l == 0.0f) {
    // A rider who does not steer comes here too when there is no lean; the steer weight of 0 then
    // holds both steering clips at the start of their range.
    const int32_t bot = clips[kRoleSteeringBot], imp = clips[kRoleSteeringImp];
    if (!BeginPose(kRiderPose, 3, {bot, imp})) return;
    HoldAt(0, bot, s, m);
    HoldAt(1, imp, s, m);
    Mix(2, 0, 1, w);
    SetRiderRoot(2);
  } else {
    const int32_t bot = clips[kRoleBFBot], imp = clips[kRoleBFImp];
    if (!BeginPose(kRiderPose, 3, {bot, imp})) return;
    HoldAt(0, bot, p, 0);
    HoldAt(1, imp, p, 0);
    Mix(2, 0, 1, w);
    SetRiderRoot(2);
  }
  mSlopeAxis = 0.0f;
  mSlopeWeight = 0.0f;
}

// The jump axis plays no part here. Riding layers are mirrored by the steering and slope layers by
// the slope, and the slope weight mixes the two halves. Unlike the riding and impact builders it
// leaves the slope axis and weight as they are.
void RiderAnimManager::PoseSlope(float) {
  const float l = mLeanAxis, s = mSteerWeight, p = mLeanPhase, sw = mSlopeWeight;
  const uint32_t m = SteerMirror(), ms = SlopeMirror();
  const int32_t* clips = mPoseClips;
  if (s > 0.0f && l != 0.0f) {
    const int32_t bf = clips[kRoleBF], steerBF = clips[kRoleSteeringBF];
    const int32_t slopeBF = clips[kRoleSlopeBF], slopeSteerBF = SlopeSteeringBFClip();
    if (!BeginPose(kRiderSlopePose, kCaseALayers, {bf, steerBF, slopeBF, slopeSteerBF})) return;
    HoldAt(0, bf, p, m);
    HoldAt(1, steerBF, p, m);
    Mix(2, 0, 1, s);
    HoldAt(3, slopeBF, p, ms);
    HoldAt(4, slopeSteerBF, p, ms);
    Mix(5, 3, 4, s);
    Mix(6, 2, 5, sw);
    SetRiderRoot(6);
  } else if (s > 0.0f) {
    const int32_t steer = clips[kRoleSteering], slopeSteer = SlopeSteeringClip();
    if (!BeginPose(kRiderSlopePose, 3, {steer, slopeSteer})) return;
    HoldAt(0, steer, s, m);
    HoldAt(1, slopeSteer, s, ms);
    Mix(2, 0, 1, sw);
    SetRiderRoot(2);
  } else if (l == 0.0f) {
    const int32_t base = clips[kRoleSlopeBase];
    if (!BeginPose(kRiderSlopePose, 1, {base})) return;
    SampleAt(0, base, sw, ms);
    SetRiderRoot(0);
  } else {
    const int32_t bf = clips[kRoleBF], slopeBF = clips[kRoleSlopeBF];
    if (!BeginPose(kRiderSlopePose, 3, {bf, slopeBF})) return;
    // With no steering to give a side, the riding clip takes the slope's mirroring, so that both
    // layers of the mix face the same way.
    HoldAt(0, bf, p, ms);
    HoldAt(1, slopeBF, p, ms);
    Mix(2, 0, 1, sw);
    SetRiderRoot(2);
  }
}

// Joins the riding tree and the slope tree: layer 6 is lean, steering and compression, layer 9 the
// slope with steering, and layer 10 mixes them by the slope weight. The compressed clips are used
// whatever the sign of the jump axis, and there is no smaller variant when steering or lean is 0.
void RiderAnimManager::PoseSlopeFull(float) {
  const float s = mSteerWeight, p = mLeanPhase;
  const uint32_t m = SteerMirror(), ms = SlopeMirror();
  const int32_t* clips = mPoseClips;
  const int32_t bf = clips[kRoleBF], steerBF = clips[kRoleSteeringBF];
  const int32_t bot = clips[kRoleBFBot], steerBot = clips[kRoleSteeringBFBot];
  const int32_t slopeBF = clips[kRoleSlopeBF], slopeSteerBF = SlopeSteeringBFClip();
  if (!BeginPose(kRiderSlopePose, kSlopeFullLayers, {bf, steerBF, bot, steerBot, slopeBF, slopeSteerBF})) return;
  HoldAt(0, bf, p, m);
  HoldAt(1, steerBF, p, m);
  Mix(2, 0, 1, s);
  HoldAt(3, bot, p, m);
  HoldAt(4, steerBot, p, m);
  Mix(5, 3, 4, s);
  Mix(6, 2, 5, mJumpWeight);
  HoldAt(7, slopeBF, p, ms);
  HoldAt(8, slopeSteerBF, p, ms);
  Mix(9, 7, 8, s);
  Mix(10, 6, 9, mSlopeWeight);
  SetRiderRoot(10);
}

// ---------------------------------------------------------------------------
// Axis drivers

void RiderAnimManager::DriveJump(float dt) {
  SetJump(mJumpAxis + Step(Tweak().mAverageSpeedJump, dt), -1.0f, 1.0f);
  mCompressionFloor = -1.0f;
  mSuspensionFilter = 0.0f;
}

void RiderAnimManager::DriveLanding(float dt) {
  ChooseCompressionFloor();
  float step = Step(Tweak().mAverageSpeedJump, dt);
  // A floor below -1 means the landing goes on into the impact range, which has its own speed
  // factor on top of the jump speed.
  if (mCompressionFloor < -1.0f) step *= Tweak().mAverageSpeedImpact;
  mJumpAxis -= step;
  // Tested on the raw axis, before SetJump gets the floor as its lower bound. With a floor of -1,
  // an axis of -0.98 and a step of 0.05 reach -1.03, which ends the landing.
  if (mJumpAxis < mCompressionFloor) mLatch.ClearAll(64);
  SetJump(mJumpAxis, mCompressionFloor, 1.0f);
  mLatch.mbLeanDriven = 1;
  mSuspensionFilter = 0.0f;
}

void RiderAnimManager::DriveBoostIn(float dt) {
  SetJump(mJumpAxis - Step(Tweak().mAverageSpeedBoostIn, dt), -1.0f, 1.0f);
  mSuspensionFilter = 0.0f;
}

void RiderAnimManager::DriveBoostOut(float dt) {
  const float step = Step(Tweak().mAverageSpeedBoostOut, dt);
  // One step drives both axes: the lean falls as far as -4 while the compression is released up to
  // 0, never into a stretch. Reaching -4 is what ends this stance.
  SetLean(mLeanAxis - step, -4.0f, 1.0f);
  SetJump(mJumpAxis + step, -1.0f, 0.0f);
  if (mLeanAxis <= -4.0f) mLatch.ClearAll(64);
  mLatch.mbLeanDriven = 1;
  mLatch.mbBoostOut = 1;
  mSuspensionFilter = 0.0f;
}

// Uses the boost-out speed but stops at -2, and it leaves mbBoostOut alone, so the stance does not
// count as a boost release.
void RiderAnimManager::DriveTurboLean(float dt) {
  SetLean(mLeanAxis - Step(Tweak().mAverageSpeedBoostOut, dt), -2.0f, 1.0f);
  mLatch.mbLeanDriven = 1;
  mSuspensionFilter = 0.0f;
}

void RiderAnimManager::DriveStoppie(float dt) {
  const float step = Step(Tweak().mAverageSpeedStoppie, dt);
  // The threshold only stops further steps; it does not pull a higher axis back. From 0.54 a step
  // of 0.03 ends at 0.57 and stays there. The lean below is lowered in the same way while it is
  // above 0.
  if (mJumpAxis < 0.55f) mJumpAxis += step;
  SetJump(mJumpAxis, -1.0f, 1.0f);
  if (mLeanAxis > 0.0f) mLeanAxis -= step;
  SetLean(mLeanAxis, -1.0f, 1.0f);
  mLatch.mbLeanDriven = 1;
  mSuspensionFilter = 0.0f;
}

void RiderAnimManager::DriveWheelieTilt(float dt, const cVector3& direction) {
  // Maps the tilt to a lean target: 0 degrees gives -1, 20 degrees 0, and 40 degrees or more 1.
  float target = 2.0f * TiltFromUp(direction, 40.0f) - 1.0f;
  // A running kick pulls the target down, by 0.4 at a dt of 0.02. The target may pass -1 here; the
  // bounds given to SetLean limit the smoothed result.
  if (mKickTimer > 0.0f) target -= dt * 20.0f;
  const float f = Fraction(dt, Tweak().mAveragePeriodLean);
  SetLean(target * f + (1.0f - f) * mLeanAxis, -1.0f, 1.0f);
  if (mLeanAxis < 0.0f && mJumpAxis < 0.75f) mJumpAxis += Step(Tweak().mAverageSpeedWheelie, dt);
  SetJump(mJumpAxis, -1.0f, 1.0f);
  mLatch.mbLeanDriven = 1;
  mSuspensionFilter = 0.0f;
}

// Moves the lean a fraction of the way to the target: from 0.5 towards 0 with a fraction of 0.1 it
// becomes 0.45. Within 0.05 of the target the marks set by the stance drivers are taken back.
void RiderAnimManager::SmoothLean(float dt, float target) {
  const float f = Fraction(dt, Tweak().mAveragePeriodLean);
  mLeanAxis = (1.0f - f) * mLeanAxis + f * target;
  if (std::fabs(mLeanAxis - target) <= 0.05f) {
    mLatch.mbLeanDriven = 0;
    mLatch.mbBoostOut = 0;
  }
  // The range includes the -4 that DriveBoostOut can reach, so the return from there is gradual; a
  // lower bound of -1 would make the axis jump.
  SetLean(mLeanAxis, -4.0f, 2.0f);
}

// The base choice stops at full compression, which keeps the impact speed out of DriveLanding. An
// override that picks a lower floor brings it in.
void RiderAnimManager::ChooseCompressionFloor() { mCompressionFloor = -1.0f; }

void RiderAnimManager::DriveSuspension(float dt, float preload, float speed, float height) {
  const AnimTweakBlock& t = Tweak();
  const float fJump = Fraction(dt, t.mAveragePeriodJump);
  const float fPreload = Fraction(dt, t.mAveragePeriodPreload);
  // Only a rider with impact clips may be pressed below -1.
  const float floor = HasImpactClips() ? -2.0f : -1.0f;

  float upright = 0.0f;
  float climb = 0.0f;
  // The posture part depends on speed: Range1 up to the low speed, shrinking to 0 at the mid
  // speed, then growing to Range2 at the high speed. With ranges -0.5 and 0.5 and speeds 10, 20
  // and 40, a speed of 15 gives -0.25, 30 gives 0.25 and 50 gives 0.5.
  if (t.mUpRight != 0) {
    if (speed <= t.mUpRightSpeedMid) {
      if (speed <= 0.0f || speed < t.mUpRightSpeedLow)
        upright = t.mUpRightRange1;
      else
        upright = SafeRatio(t.mUpRightSpeedMid - speed, t.mUpRightSpeedMid - t.mUpRightSpeedLow) * t.mUpRightRange1;
    } else {
      const float v = speed < t.mUpRightSpeedHigh ? speed : t.mUpRightSpeedHigh;
      upright = SafeRatio(v - t.mUpRightSpeedMid, t.mUpRightSpeedHigh - t.mUpRightSpeedMid) * t.mUpRightRange2;
    }
    if (upright < t.mUpRightRange1) upright = t.mUpRightRange1;
    if (upright > t.mUpRightRange2) upright = t.mUpRightRange2;
    // The climb rate divides by dt: left out of a frame without time.
    if (dt > 0.0f) {
      // Only a rising body counts: 0.05 upwards in 0.02 seconds adds 0.5, a fall adds nothing. The
      // reference height is read here but not moved.
      const float rise = (height - mSuspensionReference) / dt * 0.2f;
      if (rise > 0.0f) climb = rise;
    }
    if (mKickTimer > 0.0f) climb += dt * 5.0f;
  }
  const float target = upright + climb + preload;
  // The target is subtracted because a positive load compresses, and compression is the negative
  // side of the jump axis. From 0, a target of 0.8 with a fraction of 0.25 gives -0.2.
  mSuspensionFilter = ClampRange((1.0f - fPreload) * mSuspensionFilter - target * fPreload, floor, 1.0f);
  // Without preload the axis follows the filter through a second smoothing, which softens the
  // return; with preload it takes the filter's value directly.
  if (preload == 0.0f && mJumpAxis != mSuspensionFilter)
    mJumpAxis = ClampRange((1.0f - fJump) * mJumpAxis + fJump * mSuspensionFilter, floor, 1.0f);
  else
    mJumpAxis = GetDebugSwitches().mDebugAnimInvert != 0 ? -mSuspensionFilter : mSuspensionFilter;
  SetJump(mJumpAxis, floor, 1.0f);
  mSuspensionTarget = target;
  // Stays set after the preload ends, until RideLatchInputs next runs airborne.
  if (preload != 0.0f) mbPreloadLatch = 1;
}

// ---------------------------------------------------------------------------
// Latch inputs

uint32_t RiderAnimManager::RideLatchInputs(bool airborne) {
  const RiderAnimInputs& player = *mpPlayer;
  uint32_t bits = 0;
  if (airborne) {
    bits |= RideConditionLatch::kInputAirborne;
    if (mbPreloadLatch != 0) bits |= RideConditionLatch::kInputForceAirborne;
    mbPreloadLatch = 0;
  }
  if (player.IsWheelie() || player.IsRearWheelsOnly()) bits |= RideConditionLatch::kInputWheelie;
  if (player.IsStoppie() || player.IsFrontWheelsOnly()) bits |= RideConditionLatch::kInputStoppie;
  if (player.IsPowerDownStance()) bits |= RideConditionLatch::kInputBoost;
  return bits;
}

void RiderAnimManager::UpdateLatch(float dt, uint32_t inputBits) {
  const int32_t before = mLatch.mHighest;
  mLatch.Update(dt, inputBits);
  const int32_t now = mLatch.mHighest;
  // Besides keeping unchanged stances out of the log, the range test keeps the index into the five
  // names valid; the names must stay in the order of the latch's values.
  if (now == before || now < RideConditionLatch::kTurbo || now > RideConditionLatch::kBoostReleased) return;
  static constexpr const char* kStances[] = {"turbo", "wheelie", "stoppie", "boost", "boost released"};
  static constexpr const char* kBlocks[] = {"ATV", "moto", "dirt bike", "kart"};
  const int32_t block = mTweakBlock >= kTweakATV && mTweakBlock <= kTweakKart ? mTweakBlock : kTweakATV;
  DebugTrace("Rider anim: stance %s (%s tweaks)\n", kStances[now - RideConditionLatch::kTurbo], kBlocks[block]);
}

// ---------------------------------------------------------------------------
// Slope

float RiderAnimManager::SlopeFromDirection(const cVector3& direction, float speed) const {
  // A vector without length has to be caught here: its angle would come back as 0 degrees and read
  // as a climb straight up.
  if (GetDebugSwitches().mDebugAnimCube2 == 0 || !(direction.LengthSquared() > 0.0f)) return 0.0f;
  const AnimTweakBlock& t = Tweak();
  // Upward directions are negative: 30 degrees above the horizontal is an angle of 60 from the y
  // axis, so -30. With a maximum of 45 the slope is then about -0.67.
  const float elevation = AngleFromAxisDegrees(direction.y, direction) - 90.0f;
  float a = std::fabs(elevation);
  if (a > t.mSlopeMaxAngle) a = t.mSlopeMaxAngle;
  // Below the minimum angle the result is 0 and at it the slope starts at its full ratio, for
  // example 5 / 45 or about 0.11. Blocks with upright posture also get 0 below their mid speed.
  if ((t.mUpRight == 0 || speed >= t.mUpRightSpeedMid) && a >= t.mSlopeMinAngle) {
    const float slope = SafeRatio(elevation < 0.0f ? -a : a, t.mSlopeMaxAngle);
    return ClampUnit(slope);
  }
  return 0.0f;
}

// Speed is ignored, and the angle is mapped in two parts: up to the maximum angle it fills 0 to
// 0.5, from there to the power-slide angle 0.5 to 1. With 30 and 50 degrees, 15 gives 0.25, 40
// gives 0.75 and 50 gives 1. The sign is put back at the end, negative for upward directions.
float RiderAnimManager::SlopeWithPowerSlide(const cVector3& direction, float) const {
  if (GetDebugSwitches().mDebugAnimCube2 == 0 || !(direction.LengthSquared() > 0.0f)) return 0.0f;
  const AnimTweakBlock& t = Tweak();
  const float elevation = AngleFromAxisDegrees(direction.y, direction) - 90.0f;
  float a = std::fabs(elevation);
  if (a > t.mSlopePowerSlideAngle) a = t.mSlopePowerSlideAngle;
  if (a < t.mSlopeMinAngle) a = 0.0f;
  float slope;
  if (a >= t.mSlopeMaxAngle)
    slope = SafeRatio(a - t.mSlopeMaxAngle, t.mSlopePowerSlideAngle - t.mSlopeMaxAngle) * 0.5f + 0.5f;
  else
    slope = SafeRatio(a, t.mSlopeMaxAngle) * 0.5f;
  return ClampUnit(elevation < 0.0f ? -slope : slope);
}
