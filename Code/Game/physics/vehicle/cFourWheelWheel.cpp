// cFourWheelWheel: contact filtering, suspension and spin of a four-wheel
// wheel.
#include "physics/vehicle/cFourWheelWheel.h"

#include <cmath>

#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

// Normals at least this aligned (150° apart or less) are one surface.
constexpr float kOpposedNormals = -0.8660254f;
// Compared with LengthSquared, so the limit is squared too: offsets 0.005 apart give 0.000025 and
// merge, offsets 0.02 apart give 0.0004 and do not.
constexpr float kMergeDistanceSquared = 0.0001f;       // 0.01 apart
constexpr float kLeavesWheelAlignment = 0.087155744f;  // cos 85°
constexpr float kSteepFrictionScale = 0.1f;
constexpr float kMinLeverAlignment = 0.5f;
constexpr float kAirborneSpinKeep = 0.999f;
constexpr float kRadiansPerSecondPerRpm = 0.10471976f;  // 2π / 60

bool IsPositive(float x) { return x > 0.0f; }

}  // namespace

cFourWheelWheel::cFourWheelWheel()
    : mbEnabled(1), mDriveFactor(1.0f), mNormalLimit(kDefaultNormalLimit), mCrashedNormalLimit(kDefaultNormalLimit) {
  // The constructor runs the reset of this class explicitly, so the contact timer and suspension
  // values are set before first use.
  cFourWheelWheel::Reset();
}

cFourWheelWheel::~cFourWheelWheel() = default;

void cFourWheelWheel::Reset() {
  cWheel::Reset();
  mTimeSinceContact = kNeverTouched;
  mSuspensionForce = 0.0f;
  mPositionCorrection = 0.0f;
}

void cFourWheelWheel::ProcessContacts(float dt) {
  // Cleared even for a disabled wheel, because this flag is what lets ApplySuspension act again
  // after each contact pass.
  mbApplied = 0;
  if (mbEnabled == 0 || mpOwner == nullptr) return;
  mTimeSinceContact += dt;
  mPrevMaterial = mMaterial;
  mSuspensionForce = 0.0f;
  mPositionCorrection = 0.0f;

  VehicleContact* deepest = nullptr;
  VehicleContact* c = mpFirstContact;
  while (c != nullptr) {
    // Both links are read before any removal, since RemoveContact may take the current contact out
    // of the list.
    VehicleContact* const next = c->mpNext;
    const BodyContact& bc = c->mContact;
    bool kept = true;
    // Each contact is compared only with the survivors ahead of it, so a pair is judged once.
    for (VehicleContact* d = mpFirstContact; d != c;) {
      VehicleContact* const dNext = d->mpNext;
      const BodyContact& bd = d->mContact;
      VehicleContact* loser = nullptr;
      if (bc.mNormal.Dot(bd.mNormal) >= kOpposedNormals) {
        if ((bc.mOffset - bd.mOffset).LengthSquared() < kMergeDistanceSquared) loser = d;
      } else {
        // On equal plane depths the earlier contact goes. With 0.02 for c and 0.05 for d, d is
        // dropped and c goes on to the next comparison.
        loser = bc.mPlaneDepth <= bd.mPlaneDepth ? d : c;
      }
      if (loser == c) {
        RemoveContact(c);
        kept = false;
        break;
      }
      if (loser == d) {
        RemoveContact(d);
        // The deepest so far may be the duplicate just dropped.
        if (d == deepest) deepest = FindDeepest(c);
      }
      d = dNext;
    }
    if (kept) {
      // The cosine between the normal and the suspension axis: at 0.8 and a depth of 0.05, the
      // push-out is 0.2 × 0.05 = 0.01, and a contact straight along the axis gives none.
      const float a = bc.mNormal.Dot(mWorldSuspensionAxis);
      // What the suspension cannot take is pushed out of the body.
      mpOwner->AddPushOut(((1.0f - std::fabs(a)) * bc.mDepth) * bc.mNormal, bc.mOffset);
      // The strict comparison keeps the earlier contact when two are equally deep.
      if (deepest == nullptr || bc.mDepth > deepest->mContact.mDepth) {
        deepest = c;
        mAxisAlignment = a;
      }
      mbInContact = 1;
    }
    c = next;
  }
  if (mbInContact == 0 || deepest == nullptr) return;

  const float a = mAxisAlignment;
  float limit = mNormalLimit;
  // The crashed limit can only raise the threshold: 0.9 against 0.7071 makes contacts steeper than
  // about 26° count as too steep.
  if (mpOwner->mbCrashed != 0 && mCrashedNormalLimit > limit) limit = mCrashedNormalLimit;
  if (std::fabs(a) < limit) {
    // Too steep for the suspension: the body meets it as an ordinary contact.
    deepest->mContact.mFriction *= kSteepFrictionScale;
    mpOwner->AddContact(&deepest->mContact);
    // Between the two thresholds the contact serves both: at 60° (0.5) the body takes it with
    // reduced friction and the suspension still works on it below.
    if (std::fabs(a) < kLeavesWheelAlignment) {
      RemoveContact(deepest);
      mbInContact = 0;
      return;
    }
  }

  const float phase = mAttachPoint.x + mAttachPoint.z + GetDistanceTravelled();
  // A refused contact leaves the correction at the zero set above, and the cleared flag makes
  // ApplySuspension return early.
  if (!TakeContactValues(*deepest, phase)) {
    mbInContact = 0;
    return;
  }
  // Penetration projected on the suspension axis, signed like the alignment: depth 0.1 at -0.9
  // gives -0.09.
  if (mDeepestDepth > 0.0f) mPositionCorrection = a * mDeepestDepth;
  float speed = GetApproachSpeed(mContactPlane.normal) * a;
  // The damper force grows with this speed, so limiting it to ±mMaxVel also bounds that force.
  if (speed > mMaxVel) speed = mMaxVel;
  if (speed < -mMaxVel) speed = -mMaxVel;
  mSuspensionSpeed = speed;
  // The suspension cannot hold the ground on the far side of its travel.
  if ((mSuspensionPosition + mPositionCorrection < 0.0f) != (a < 0.0f)) mbInContact = 0;
}

void cFourWheelWheel::ApplySuspension(float) {
  // Runs at most once per ProcessContacts; a second call would add the spring force to the body
  // twice.
  if (mbApplied != 0) return;
  mbApplied = 1;
  if (mbEnabled == 0 || mbInContact == 0 || mpOwner == nullptr) return;
  // The correction is consumed here and the travel limited before the force is computed, so the
  // spring sees the corrected position.
  mSuspensionPosition += mPositionCorrection;
  mPositionCorrection = 0.0f;
  LimitTravel();

  const float force = mStiffness * mSuspensionPosition + mDamping * mSuspensionSpeed;
  const float a = mAxisAlignment;
  // Opposite signs would make the suspension pull the body towards the ground. Zero counts as not
  // positive.
  if (IsPositive(force) != IsPositive(a)) return;
  // The lever never drops below half, whatever the ground's slope.
  const float lever = IsPositive(a) ? std::fmax(a, kMinLeverAlignment) : std::fmin(a, -kMinLeverAlignment);
  // Lever and force share a sign here, so the product never points against the normal: alignment
  // -0.3 and force -100 give -0.5 × -100 = 50.
  mpOwner->AddForceAtPoint((lever * force) * mContactPlane.normal, mWorldAttachOffset);
  mSuspensionForce = 0.0f - force;
}

// SetPose calls this with a step of 0, which adds no speed to a free suspension but still places
// the wheel for the new pose.
void cFourWheelWheel::Update(float dt) {
  if (mbEnabled == 0 || mpOwner == nullptr) return;
  UpdateWorldAxes();
  if (mbInContact == 0) {
    AccumulateFreeSuspension(dt);
    // A massless wheel follows its spring at once instead of dividing by 0.
    if (mMass > 0.0f) mSuspensionSpeed += mSuspensionForce / mMass * dt;
  }
  ClampSuspension(dt);

  const float forward = GetForwardSpeed();
  // Angular speed of rolling without slip: 10 forward on a radius of 0.5 gives 20 radians per
  // second.
  const float roll = mRadius > 0.0f ? forward / mRadius : 0.0f;
  const Gearbox& gearbox = mpOwner->mGearbox;
  const float drive = gearbox.GetCurrentRatio() * gearbox.mFinalDrive;
  if (mbLocked != 0) {
    // A lock amount of 1 stops the wheel, 0 leaves it rolling with the road.
    mSpinSpeed = (1.0f - mLockAmount) * roll;
  } else if (mDriven != 0 && gearbox.GetCurrentRatio() != 0.0f && gearbox.mDriveMode != Gearbox::kDriveNeutral) {
    const float slip = mpOwnerView != nullptr ? mpOwnerView->GetDriveSlipAmount() : 0.0f;
    // A final drive of 0 also ends here, which keeps the division below valid.
    if (slip <= 0.0f || drive == 0.0f) {
      mSpinSpeed = roll;
    } else {
      // Engine turn seen at the wheel: 3000 rpm is about 314 rad/s, and with full engagement, a
      // factor of 1 and a drive of 10 it becomes 31.4. Half slip with a roll of 20 then gives
      // 25.7.
      const float engine =
          mpOwner->mEngine.mRevs * kRadiansPerSecondPerRpm * gearbox.mEngagement * mDriveFactor / drive;
      mSpinSpeed = (1.0f - slip) * roll + slip * engine;
    }
  } else if (mbInContact != 0) {
    mSpinSpeed = roll;
  } else {
    // The decay is per call, not scaled by dt: 0.1 % without brake, while a full brake stops the
    // spin at once.
    mSpinSpeed = mSpinSpeed * (1.0f - mpOwner->mBrakeInput) * kAirborneSpinKeep;
  }
  WrapSpinAngle(dt);
  PlaceCentre();
}
