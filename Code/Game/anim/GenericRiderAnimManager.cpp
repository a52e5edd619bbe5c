// GenericRiderAnimManager and the seated vehicles' classes: clip tables,
// the riding updates, reversing and the golf kart's riding pose.
#include "anim/GenericRiderAnimManager.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/SkeletonInstance.h"

GenericRiderAnimManager::GenericRiderAnimManager(RiderAnimInputs* player, int32_t family)
    : RiderAnimManager(player), mFamily(family) {
  mTweakBlock = kTweakKart;
  mPlayback.mVehicleAnimFlag = 0;
  mLatch.Set(Tweak().mWaitTimer, Tweak().mDelayTimer);
}

int32_t GenericRiderAnimManager::CreateWithTable(int32_t kind, int32_t vehicleKind, bool withMatrixSet,
                                                 const GenericClipTable& table) {
  // Cleared before anything can fail, so that a failed creation or a kind other than the rider
  // leaves no clip numbers from an earlier one.
  mReverseInClip = -1;
  mReverseLoopClip = -1;
  mReverseLeftClip = -1;
  mReverseRightClip = -1;
  if (RiderAnimManager::CreateSkeletons(kind, vehicleKind, withMatrixSet) == 0) return 0;
  // Other kinds need no rider clips; for them the skeletons alone count as success.
  if (kind != kRiderKind) return 1;
  for (int32_t role = 0; role < kPoseRoleCount; ++role) mPoseClips[role] = table.mRoles[role];
  mReverseInClip = table.mReverseIn;
  mReverseLoopClip = table.mReverseLoop;
  mReverseLeftClip = table.mReverseLeft;
  mReverseRightClip = table.mReverseRight;
  return 1;
}

void GenericRiderAnimManager::ResetState() {
  // The release timer needs no reset here, because IsReversing zeroes it whenever reversing
  // begins.
  mbReversing = 0;
  RiderAnimManager::ResetState();
}

void GenericRiderAnimManager::Update(float dt) {
  // A ragdoll or a running rider clip has priority. The riding and reverse poses are left alone,
  // and neither the latch nor the reverse timer advances during that time.
  if (IsRagdollActive() || mPlayback.HasAnyRiderClip()) {
    AnimController::Update(dt);
    return;
  }
  // Called once per update, since each call moves the release timer on by dt. When it turns false
  // while the state is still kRiderReversing, the next branch plays the way out before riding
  // resumes.
  if (IsReversing(dt))
    PoseReverse(dt);
  else if (mPlayback.mState == kRiderReversing)
    PlayClips(kRiderReverseOut, mReverseInClip, kChannelReverse, kReverseRate, -1, 0, 1.0f);
  else
    UpdateRiding(dt);
  AnimController::Update(dt);
}

// Reversing starts with the first report but ends only after reports have been missing for longer
// than kReverseReleaseTime. A short gap in the player's signal therefore does not make the rider
// drop the pose and take it up again.
bool GenericRiderAnimManager::IsReversing(float dt) {
  const bool reported = mpPlayer->IsReversing();
  if (mbReversing == 0) {
    if (reported) {
      mbReversing = 1;
      mReverseReleaseTimer = 0.0f;
      DebugTrace("Rider anim: the seated rider of vehicle type %d takes the reverse pose\n",
                 static_cast<int>(mVehicleType));
    }
    return mbReversing != 0;
  }
  if (reported) {
    // Any report during the gap restarts the wait from zero, so separate gaps do not add up.
    mReverseReleaseTimer = 0.0f;
  } else {
    mReverseReleaseTimer += dt;
    if (mReverseReleaseTimer > kReverseReleaseTime) mbReversing = 0;
  }
  return mbReversing != 0;
}

void GenericRiderAnimManager::PoseReverse(float dt) {
  // The early returns below leave no root layer chosen; SetRiderRoot is called only once the
  // layers hold a pose.
  mRiderRootLayer = -1;
  // The first frame only starts the lead-in clip and rewinds the paddling phase. The held and
  // looping poses below are for the kRiderReversing state.
  if (mPlayback.mState != kRiderReversing) {
    PlayClips(kRiderReverseIn, mReverseInClip, 0, kReverseRate, -1, 0, 1.0f);
    mReverseLoopPhase = 0.0f;
    return;
  }
  SetSteer(mpPlayer->GetFamilySteeringValue(mFamily));
  // Without a loop clip one layer is enough. A steering axis above 0 holds the right clip and one
  // below 0 the left clip, each at the steering weight; at exactly 0 the lead-in clip is held at
  // 1.0.
  if (mReverseLoopClip == -1) {
    const int32_t clip =
        mSteerAxis > 0.0f ? mReverseRightClip : (mSteerAxis < 0.0f ? mReverseLeftClip : mReverseInClip);
    if (!HasClips({clip}) || !HasLayers(1)) return;
    HoldAt(0, clip, mSteerAxis != 0.0f ? mSteerWeight : 1.0f, 0);
    SetRiderRoot(0);
    return;
  }
  // The mini moto paddles on a loop at one cycle per second.
  mReverseLoopPhase += dt;
  // Keeps the phase from 0 up to but not including 1, even after a long frame: 0.98 + 0.05 becomes
  // 0.03, and 2.3 becomes 0.3.
  mReverseLoopPhase -= std::floor(mReverseLoopPhase);
  if (mSteerAxis == 0.0f) {
    if (!HasLayers(1)) return;
    SampleAt(0, mReverseLoopClip, mReverseLoopPhase, 0);
    SetRiderRoot(0);
    return;
  }
  const int32_t side = mSteerAxis < 0.0f ? mReverseLeftClip : mReverseRightClip;
  // Three layers are needed: the loop in 0, the side clip in 1 and their mix in 2.
  if (!HasClips({side}) || !HasLayers(3)) return;
  SampleAt(0, mReverseLoopClip, mReverseLoopPhase, 0);
  // The side clip is held at the loop's own phase, so both stand at the same point of the paddling
  // cycle when they are mixed.
  HoldAt(1, side, mReverseLoopPhase, 0);
  Mix(2, 0, 1, mSteerWeight);
  SetRiderRoot(2);
}

int32_t GenericRiderAnimManager::StartTrick(int32_t riderClip, int32_t vehicleClip, const TrickAnimRecord* trick) {
  // The intro below is only for a rider and vehicle with nothing playing. A missing record or a
  // running clip goes to the base class, which also keeps the dereference of trick further down
  // valid.
  if (trick == nullptr || mPlayback.HasAnyRiderClip() || mPlayback.IsVehicleAnimated())
    return RiderAnimManager::StartTrick(riderClip, vehicleClip, trick);
  PlayIntro(riderClip, TakeTrick(vehicleClip, *trick));
  DebugTrace("Rider anim: the seated rider of vehicle type %d plays trick clip %d\n", static_cast<int>(mVehicleType),
             static_cast<int>(riderClip));
  return 1;
}

void GenericRiderAnimManager::DriveStoppie(float dt) {
  // The lean moves down a step each frame towards its limit of -1, so the pose builds up over the
  // stoppie instead of jumping there.
  SetLean(mLeanAxis - Step(Tweak().mAverageSpeedStoppie, dt), -1.0f, 1.0f);
  mSuspensionFilter = 0.0f;
  // This flag outlasts the stoppie. While it is set, UpdateRiding and UpdateRidingFull ease the
  // lean back with SmoothLeanToVehicle and do not snap to the vehicle's value.
  mLatch.mbLeanDriven = 1;
}

void GenericRiderAnimManager::DriveWheelieTilt() {
  // Stretches the tilt over the whole lean range: a result of 0 gives -1, 0.5 gives 0 and 1 gives
  // 1.
  SetLean(2.0f * TiltFromUp(mpPlayer->GetTiltDirection(), 40.0f) - 1.0f, -1.0f, 1.0f);
  mLatch.mbLeanDriven = 1;
}

// Affects only the trace output. A wheelie or stoppie is logged once when it begins, not on every
// frame; any other condition resets the memory, so the next one is logged again.
void GenericRiderAnimManager::NoteCondition(int32_t condition) {
  const bool driven = condition == RideConditionLatch::kWheelie || condition == RideConditionLatch::kStoppie;
  if (!driven || condition == mLoggedCondition) {
    if (!driven) mLoggedCondition = 0;
    return;
  }
  mLoggedCondition = condition;
  DebugTrace("Rider anim: the seated rider of vehicle type %d drives the %s\n", static_cast<int>(mVehicleType),
             condition == RideConditionLatch::kWheelie ? "wheelie tilt" : "stoppie");
}

// Sets the vehicle's lean at once, which is fit only while no condition has moved the lean away
// from it.
void GenericRiderAnimManager::FollowLean() { SetLean(FamilyLean(), -1.0f, 1.0f); }

void GenericRiderAnimManager::SmoothLeanToVehicle(float dt) { SmoothLean(dt, FamilyLean()); }

void GenericRiderAnimManager::UpdateRiding(float dt) {
  RiderAnimInputs& player = *mpPlayer;
  uint32_t bits = 0;
  if (player.IsWheelie() || player.IsRearWheelsOnly()) bits |= RideConditionLatch::kInputWheelie;
  if (player.IsStoppie() || player.IsFrontWheelsOnly()) bits |= RideConditionLatch::kInputStoppie;
  // The latch has to be updated before mHighest is read below. Only wheelie and stoppie bits go in
  // here; the boost, jump and landing cases are handled in UpdateRidingFull.
  UpdateLatch(dt, bits);
  NoteCondition(mLatch.mHighest);
  if (mLatch.mHighest == RideConditionLatch::kWheelie)
    DriveWheelieTilt();
  else if (mLatch.mHighest == RideConditionLatch::kStoppie)
    DriveStoppie(dt);
  else if (mLatch.mbLeanDriven == 0)
    FollowLean();
  else
    SmoothLeanToVehicle(dt);
  // Steering comes before the pose, because PoseRiding picks its clips and weights from the
  // steering values.
  SetSteer(player.GetFamilySteeringValue(mFamily));
  PoseRiding(dt, false);
}

// The longer riding update, used by the mower, the trike and the mini moto. Exactly one case
// drives the lean per frame, chosen by the highest latched condition; steering and the pose follow
// in every case.
void GenericRiderAnimManager::UpdateRidingFull(float dt) {
  RiderAnimInputs& player = *mpPlayer;
  UpdateLatch(dt, RideLatchInputs(player.IsPlayerAirborne()));
  NoteCondition(mLatch.mHighest);
  switch (mLatch.mHighest) {
    case RideConditionLatch::kBoost: DriveBoostIn(dt); break;
    case RideConditionLatch::kBoostReleased: DriveBoostOut(dt); break;
    case RideConditionLatch::kAirborne:
      // In the air the lean still follows the vehicle while DriveJump runs.
      FollowLean();
      DriveJump(dt);
      break;
    case RideConditionLatch::kLanded: DriveLanding(dt); break;
    case RideConditionLatch::kWheelie: DriveWheelieTilt(); break;
    case RideConditionLatch::kStoppie: DriveStoppie(dt); break;
    default:
      if (mLatch.mbLeanDriven == 0) {
        FollowLean();
        // The suspension is driven only while the lean is free. After a driven condition the lean
        // is first eased back to the vehicle.
        DriveSuspension(dt, player.GetPreload(), GetForwardSpeed(), 0.0f);
      } else {
        SmoothLeanToVehicle(dt);
      }
      break;
  }
  SetSteer(player.GetFamilySteeringValue(mFamily));
  PoseRiding(dt, false);
}

// ---------------------------------------------------------------------------
// The golf kart

int32_t GolfKartRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  // The golf kart's riding clips live in these five fields, since its table has -1 for every pose
  // role. They are cleared first for the same reason as the reverse clips.
  mBFClip = -1;
  mSteeringLeftClip = -1;
  mSteeringClip = -1;
  mSteeringBFLeftClip = -1;
  mSteeringBFClip = -1;
  if (CreateWithTable(kind, vehicleKind, withMatrixSet, kClips) == 0) return 0;
  if (kind != kRiderKind) return 1;
  mBFClip = kBF;
  mSteeringLeftClip = kSteeringLeft;
  mSteeringClip = kSteering;
  mSteeringBFLeftClip = kSteeringBFLeft;
  mSteeringBFClip = kSteeringBF;
  return 1;
}

void GolfKartRiderAnimManager::PoseRiding(float, bool) {
  // An axis of exactly 0 counts as not left and so uses the other steering clip.
  const bool left = mSteerAxis < 0.0f;
  if (mLeanAxis != 0.0f) {
    const int32_t steerBF = left ? mSteeringBFLeftClip : mSteeringBFClip;
    if (!BeginPose(kRiderPose, 3, {mBFClip, steerBF})) return;
    // With any lean, both clips are held at the same lean phase, and the steering weight decides
    // how much of the steered one shows.
    HoldAt(0, mBFClip, mLeanPhase, 0);
    HoldAt(1, steerBF, mLeanPhase, 0);
    Mix(2, 0, 1, mSteerWeight);
    SetRiderRoot(2);
    return;
  }
  const int32_t steer = left ? mSteeringLeftClip : mSteeringClip;
  if (!BeginPose(kRiderPose, 1, {steer})) return;
  // Without lean no mixing is needed: here the steering weight is the position inside the clip,
  // not a blend amount.
  HoldAt(0, steer, mSteerWeight, 0);
  SetRiderRoot(0);
}

// ---------------------------------------------------------------------------
// The seated vehicles' tables

const GenericClipTable GoKartRiderAnimManager::kClips = {
    {-1, -1, -1, 88, -1, -1, -1, 89, -1, -1, -1, -1, -1, 90, -1, -1, -1, -1, -1, -1, -1, -1}, 91, -1, 92, 93};
// The family passed here selects the steering value that the updates ask the player for.
GoKartRiderAnimManager::GoKartRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyKart) {}
int32_t GoKartRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}

// The position in the inner list is the pose role, as CreateWithTable copies it index by index. An
// inserted entry would shift every later clip to another role. This table fills roles 3, 7 and 13
// only.
const GenericClipTable TruckRiderAnimManager::kClips = {
    {-1, -1, -1, 94, -1, -1, -1, 95, -1, -1, -1, -1, -1, 96, -1, -1, -1, -1, -1, -1, -1, -1}, 97, -1, 98, 99};
TruckRiderAnimManager::TruckRiderAnimManager(RiderAnimInputs* player) : GenericRiderAnimManager(player, kFamilyCar) {}
int32_t TruckRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}

// Eleven roles are filled here: 0 to 4, 6 to 8 and 12 to 14.
const GenericClipTable MowerRiderAnimManager::kClips = {
    {100, 101, 102, 103, 104, -1, 105, 106, 107, -1, -1, -1, 108, 109, 110, -1, -1, -1, -1, -1, -1, -1},
    111,
    -1,
    112,
    113};
MowerRiderAnimManager::MowerRiderAnimManager(RiderAnimInputs* player) : GenericRiderAnimManager(player, kFamilyCar) {}
int32_t MowerRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}
// GenericRiderAnimManager::Update reaches this override, so the mower also gets the boost, jump,
// landing and suspension cases.
void MowerRiderAnimManager::UpdateRiding(float dt) { UpdateRidingFull(dt); }

// Same layout as the mower's table, with every clip number higher by 29.
const GenericClipTable TrikeRiderAnimManager::kClips = {
    {129, 130, 131, 132, 133, -1, 134, 135, 136, -1, -1, -1, 137, 138, 139, -1, -1, -1, -1, -1, -1, -1},
    140,
    -1,
    141,
    142};
TrikeRiderAnimManager::TrikeRiderAnimManager(RiderAnimInputs* player) : GenericRiderAnimManager(player, kFamilyTrike) {}
int32_t TrikeRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}
void TrikeRiderAnimManager::UpdateRiding(float dt) { UpdateRidingFull(dt); }

const GenericClipTable BeachBuggyRiderAnimManager::kClips = {
    {-1, -1, -1, 143, -1, -1, -1, 144, -1, -1, -1, -1, -1, 145, -1, -1, -1, -1, -1, -1, -1, -1}, 146, -1, 147, 148};
BeachBuggyRiderAnimManager::BeachBuggyRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyKart) {}
int32_t BeachBuggyRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}

const GenericClipTable IceCreamVanRiderAnimManager::kClips = {
    {-1, -1, -1, 149, -1, -1, -1, 150, -1, -1, -1, -1, -1, 151, -1, -1, -1, -1, -1, -1, -1, -1}, 152, -1, 153, 154};
IceCreamVanRiderAnimManager::IceCreamVanRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyCar) {}
int32_t IceCreamVanRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}

const GenericClipTable MiniCarRiderAnimManager::kClips = {
    {-1, -1, -1, 155, -1, -1, -1, 156, -1, -1, -1, -1, -1, 157, -1, -1, -1, -1, -1, -1, -1, -1}, 158, -1, 159, 160};
MiniCarRiderAnimManager::MiniCarRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyCar) {}
int32_t MiniCarRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}

// Only the reverse clips come from this table; GolfKartRiderAnimManager::PoseRiding does not use
// the role entries.
const GenericClipTable GolfKartRiderAnimManager::kClips = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 166, -1, 167, 168};
GolfKartRiderAnimManager::GolfKartRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyCar) {}

// This is the one table with a loop clip, the second value after the roles, and so the one that
// takes the paddling branch of PoseReverse.
const GenericClipTable MiniMotoRiderAnimManager::kClips = {
    {114, 115, 116, 117, 118, -1, 119, 120, 121, -1, -1, -1, 122, 123, 124, -1, -1, -1, -1, -1, -1, -1},
    125,
    126,
    127,
    128};
MiniMotoRiderAnimManager::MiniMotoRiderAnimManager(RiderAnimInputs* player)
    : GenericRiderAnimManager(player, kFamilyMiniMoto) {}
int32_t MiniMotoRiderAnimManager::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  return CreateWithTable(kind, vehicleKind, withMatrixSet, kClips);
}
void MiniMotoRiderAnimManager::UpdateRiding(float dt) { UpdateRidingFull(dt); }
