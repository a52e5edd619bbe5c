// The motorbike rider's head look: towards a point the game names, towards
// a rider who overtakes, and down in a wheelie; the head-turn clip sampled
// on the head bones over the riding pose.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "anim/BikeRiderAnimManager.h"
#include "anim/BoneMask.h"
#include "anim/SkeletonInstance.h"

namespace {

// The head look is a state machine on mLookState whose left and right states also choose the
// mirroring of the clip. LookAtPoint or ChooseRiderToLook starts a look, UpdateHeadLook moves
// mLookAmount up and back down, and PoseHeadLook samples the head clip at that amount.
// PoseHeadLook builds on mRiderRootLayer, so the riding pose has to be made before it.
constexpr float kPi = 3.14159265f;

// The difference of two headings in radians, folded into -pi..pi.
float HeadingDifference(float a, float b) {
  // The remainder of fmod keeps its sign and stays within one turn, so a single correction is
  // enough. Headings 3.0 and -3.0 differ by 6.0, which folds to about -0.28.
  float d = std::fmod(a - b, 2.0f * kPi);
  if (d > kPi) d -= 2.0f * kPi;
  if (d < -kPi) d += 2.0f * kPi;
  return d;
}

}  // namespace

int32_t BikeRiderAnimManager::OwnSessionSlot() const {
  RiderSlotView view;
  for (int32_t slot = 0; slot < RiderAnimInputs::kSessionSlots; ++slot)
    if (mpPlayer->GetSessionSlot(slot, &view) && view.mbSelf != 0) return slot;
  return -1;
}

cVector3 BikeRiderAnimManager::ToVehicleFrame(const cVector3& position) const {
  return mpPlayer->GetBodyRotation().Transform(position - mpPlayer->GetBodyPosition());
}

int32_t BikeRiderAnimManager::LookAtPoint(const cVector3& position) {
  // A look under way is not interrupted, even while the head is turning back; the caller gets -1
  // and may ask again.
  if (mLookState != kLookNone) return -1;
  if ((position - mpPlayer->GetBodyPosition()).Length() > kLookPointRange) return -1;
  const cVector3 local = ToVehicleFrame(position);
  const float angle = AngleFromAxisDegrees(local.z, local);
  // Written as a negated test so that an angle that is not a number is refused as well.
  if (!(angle < kLookConeDegrees)) return -1;
  mLookAmount = 0.0f;
  // The turn grows with the angle up to the limit: 18 degrees gives 0.4, while 40 degrees gives
  // 0.89 and is cut to 0.8.
  mLookTarget = ClampRange(angle / kLookConeDegrees, 0.0f, kLookMax);
  mLookState = local.x > 0.0f ? kLookPointRight : kLookPointLeft;
  return 0;
}

// Only a look at a point can be released. Looks at a rider turn back by themselves, and a look
// down ends with the wheelie.
int32_t BikeRiderAnimManager::ReleaseLook() {
  if (mLookState == kLookPointLeft) {
    mLookState = kLookPointBackLeft;
    return 0;
  }
  if (mLookState == kLookPointRight) {
    mLookState = kLookPointBackRight;
    return 0;
  }
  return -1;
}

void BikeRiderAnimManager::UpdateHeadLook(float dt) {
  const int32_t highest = mLatch.mHighest;
  if (mLookState == kLookNone) {
    mLookAmount = 0.0f;
    if (IsPadDriven() && highest != RideConditionLatch::kWheelie) ChooseRiderToLook();
  }
  const float f = Fraction(dt, Tweak().mAveragePeriodLean);
  // A wheelie takes the head down only from rest or from an earlier look down; a sideways look
  // runs to its end first. With f at 0.25, an amount of 0.2 and a tilt of 0.6 give 0.3.
  if (highest == RideConditionLatch::kWheelie && (mLookState == kLookNone || mLookState == kLookDown)) {
    mLookState = kLookDown;
    const float down = TiltFromUp(mpPlayer->GetWheelieDirection(), 100.0f);
    mLookAmount = ClampRange((1.0f - f) * mLookAmount + f * down, 0.0f, kLookMax);
    return;
  }
  switch (mLookState) {
    case kLookDown:
      mLookAmount = ClampRange(mLookAmount * (1.0f - f), 0.0f, kLookMax);
      // The decay by a factor would only creep towards 0, so a small remainder ends the look.
      if (mLookAmount < 0.02f) mLookState = kLookNone;
      break;
    case kLookRiderLeft:
    case kLookRiderRight:
      mLookAmount += kLookRate * dt;
      // There is no pause at the far end: about 0.32 s to reach 0.8 at 2.5 per second, then the
      // same back. The side is kept in the new state because PoseHeadLook needs it for the
      // mirroring.
      if (mLookAmount > kLookMax) mLookState = mLookState == kLookRiderLeft ? kLookRiderBackLeft : kLookRiderBackRight;
      mLookAmount = ClampRange(mLookAmount, 0.0f, kLookMax);
      break;
    case kLookRiderBackLeft:
    case kLookRiderBackRight:
      mLookAmount -= kLookRate * dt;
      if (mLookAmount < 0.0f) {
        mLookState = kLookNone;
        mLookAmount = 0.0f;
      }
      break;
    case kLookPointLeft:
    case kLookPointRight:
      mLookAmount += kLookRate * dt;
      mLookTarget = ClampRange(mLookTarget, 0.0f, kLookMax);
      // The look stays at its target until ReleaseLook changes the state.
      if (mLookAmount > mLookTarget) mLookAmount = mLookTarget;
      break;
    case kLookPointBackLeft:
    case kLookPointBackRight:
      mLookAmount -= kLookRate * dt;
      if (mLookAmount < 0.0f) {
        mLookState = kLookNone;
        mLookAmount = 0.0f;
      }
      mLookTarget = ClampRange(mLookTarget, 0.0f, kLookMax);
      if (mLookAmount > mLookTarget) mLookAmount = mLookTarget;
      break;
    default: break;
  }
}

void BikeRiderAnimManager::ChooseRiderToLook() {
  // Only the six slots: a last index from elsewhere starts the walk afresh.
  const int32_t slots = RiderAnimInputs::kSessionSlots;
  const int32_t last = mLastLooked >= 0 && mLastLooked < slots ? mLastLooked : -1;
  for (int32_t i = 1; i <= slots; ++i) {
    // The walk starts after the last slot and comes to that slot last: from 2 it goes 3, 4, 5, 0,
    // 1, 2. With -1 it starts at slot 0.
    const int32_t slot = (last + i) % slots;
    const int32_t answer = RiderLookTest(slot);
    if (answer == -1) continue;
    RiderSlotView other;
    mpPlayer->GetSessionSlot(slot, &other);
    const cVector3 local = ToVehicleFrame(other.mPosition);
    mLookState = local.x > 0.0f ? kLookRiderRight : kLookRiderLeft;
    // A rider who is not overtaking fast enough, or is already within the forward cone, gets no
    // look. The slot is still remembered below, so the next search begins with the others.
    if ((answer != 0 && answer != 2) || AngleFromAxisDegrees(local.z, local) < kLookConeDegrees) mLookState = kLookNone;
    mLastLooked = slot;
    if (mLookState != kLookNone)
      DebugTrace("Rider anim: player %d looks %s at player %d\n", static_cast<int>(OwnSessionSlot()),
                 mLookState == kLookRiderRight ? "right" : "left", static_cast<int>(slot));
    return;
  }
}

int32_t BikeRiderAnimManager::RiderLookTest(int32_t slot) const {
  const RiderAnimInputs& player = *mpPlayer;
  RiderSlotView other;
  if (slot < 0 || slot >= RiderAnimInputs::kSessionSlots || !player.GetSessionSlot(slot, &other)) return -1;
  if (other.mbOccupied == 0 || other.mbSelf != 0 || other.mbHasVehicle == 0 || !player.HasVehicle()) return -1;
  if ((other.mPosition - player.GetBodyPosition()).Length() > kLookRiderRange) return -1;
  const cVector3 mine = player.GetBodyVelocity();
  const cVector3 theirs = other.mVelocity;
  const float mySpeed = std::sqrt(mine.x * mine.x + mine.z * mine.z);
  const float theirSpeed = std::sqrt(theirs.x * theirs.x + theirs.z * theirs.z);
  // Below 0.1 a velocity gives no useful heading, so the comparison is left out for a bike that
  // hardly moves. The limit of 1.7 radians is about 97 degrees.
  if (mySpeed > 0.1f && theirSpeed > 0.1f &&
      std::fabs(HeadingDifference(std::atan2(theirs.x, theirs.z), std::atan2(mine.x, mine.z))) > kLookHeadingLimit)
    return -1;
  const float lead = theirSpeed - mySpeed;
  if (lead > kLookOvertake) return 2;
  if (lead < kLookOvertake) return 1;
  return 0;
}

void BikeRiderAnimManager::PoseHeadLook() {
  // Riders driven by the AI never look.
  if (mLookState == kLookNone || !IsPadDriven() || mpHeadMask == nullptr || mpCharacter == nullptr) return;
  const int32_t root = mRiderRootLayer;
  // Three layers are needed: the pose's root, the head clip above it and the selection between the
  // two.
  if (root < 0 || !HasLayers(root + 3)) return;
  const bool mirrored = mLookState == kLookRiderLeft || mLookState == kLookRiderBackLeft ||
                        mLookState == kLookPointLeft || mLookState == kLookPointBackLeft;
  const int32_t clip = mLookState == kLookDown ? kHeadDownClip : kHeadTurnClip;
  AnimChannel* look = mpCharacter->NextChannel(root + 1);
  // One clip serves both sides, mirrored for the left. If it cannot be set up, the root stays on
  // the riding pose.
  if (!look->InitAtFraction(*mpCharacter->mpLibrary, clip, mLookAmount, mirrored ? kChannelMirrored : 0u)) return;
  mpHeadMask->SetChannelMask(*look);
  AnimChannel* select = mpCharacter->NextChannel(root + 2);
  select->mSourceA = root;
  select->mSourceB = root + 1;
  select->mClip = -1;
  select->mFlags = 0;
  select->mpUpdate = &AnimChannel::SelectByMask;
  // The root moves to the selecting layer; left at the old one, it would still name the pose
  // without the head turn.
  SetRiderRoot(root + 2);
}
