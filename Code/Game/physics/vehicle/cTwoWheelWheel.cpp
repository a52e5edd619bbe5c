// cTwoWheelWheel: contact filtering, suspension and spin of a motorbike
// wheel.
#include "physics/vehicle/cTwoWheelWheel.h"

#include <cmath>

#include "physics/body/BodyContact.h"
#include "physics/vehicle/RecordWords.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

constexpr float kOpposedNormals = -0.8660254f;  // 150° apart
constexpr float kMinLeverAlignment = 0.5f;
// Applied once per airborne Update call and not scaled by dt, so ten calls leave about 35% of the
// spin.
constexpr float kAirborneSpinKeep = 0.9f;
constexpr float kMinSpinAmount = 0.15f;
constexpr float kMinSpinSpeed = 0.05f;
constexpr float kRadiansPerSecondPerRpm = 0.10471976f;  // 2π / 60

// These are compared with the absolute cosine between the contact normal and the suspension axis,
// so a steeper contact gives a smaller value and a larger constant is the stricter limit.
constexpr float kCos80 = 0.17364818f;
constexpr float kCos85 = 0.087155744f;
constexpr float kCos65 = 0.42261827f;
constexpr float kCos70 = 0.34202015f;

}  // namespace

// Element 0 must not be smaller than element 1, because ProcessContacts tests the second limit
// only inside the branch of the first.
cTwoWheelWheel::cTwoWheelWheel() : mNormalLimits{kCos80, kCos85}, mCrashedNormalLimits{kCos65, kCos70} {
  cTwoWheelWheel::Reset();
}

cTwoWheelWheel::~cTwoWheelWheel() = default;

void cTwoWheelWheel::Reset() {
  cWheel::Reset();
  mTimeSinceContact = 0.0f;
  mSuspensionForce = 0.0f;
  mPositionCorrection = 0.0f;
}

// Picks the contact that drives the suspension and prepares its values; no suspension force is
// applied yet. Clearing mbApplied re-arms ApplySuspension, which then acts once until the next
// call here.
void cTwoWheelWheel::ProcessContacts(float dt) {
  mbApplied = 0;
  if (mpOwner == nullptr) return;
  mTimeSinceContact += dt;
  mPrevMaterial = mMaterial;
  mSuspensionForce = 0.0f;
  mPositionCorrection = 0.0f;
  mSurfaceVelocity = {0.0f, 0.0f, 0.0f};

  VehicleContact* deepest = nullptr;
  VehicleContact* c = mpFirstContact;
  while (c != nullptr) {
    // Read first, since c itself may be removed in the inner loop.
    VehicleContact* const next = c->mpNext;
    const BodyContact& bc = c->mContact;
    bool kept = true;
    // Compares c only with the contacts ahead of it in the list, so a pair is met once.
    for (VehicleContact* d = mpFirstContact; d != c;) {
      VehicleContact* const dNext = d->mpNext;
      const BodyContact& bd = d->mContact;
      if (bc.mNormal.Dot(bd.mNormal) < kOpposedNormals) {
        // On equal plane depths the earlier contact d is dropped and c stays.
        if (bc.mPlaneDepth > bd.mPlaneDepth) {
          RemoveContact(c);
          kept = false;
          break;
        }
        RemoveContact(d);
        // The deepest so far may be the one just dropped.
        if (d == deepest) deepest = FindDeepest(c);
      }
      d = dNext;
    }
    if (kept) {
      mbInContact = 1;
      const float a = bc.mNormal.Dot(mWorldSuspensionAxis);
      if (deepest == nullptr || bc.mDepth > deepest->mContact.mDepth) {
        deepest = c;
        mAxisAlignment = a;
      } else {
        // The share across the suspension axis becomes push-out: with an alignment of 0.8 and a
        // depth of 0.05, the body is moved 0.01 along the normal.
        mpOwner->AddPushOut(((1.0f - std::fabs(a)) * bc.mDepth) * bc.mNormal, bc.mOffset);
      }
    }
    c = next;
  }
  if (mbInContact == 0 || deepest == nullptr) return;

  mSurfaceVelocity = deepest->mContact.mSurfaceVelocity;
  const float a = mAxisAlignment;
  float limit0 = mNormalLimits[0], limit1 = mNormalLimits[1];
  if (mpOwner->mbCrashed != 0) {
    // The larger cosine wins, so a crash can only tighten the limits. With the defaults a contact
    // at 83° (cosine 0.122) stays on the wheel while riding, but is dropped after a crash, where
    // the second limit is 0.342.
    limit0 = std::fmax(limit0, mCrashedNormalLimits[0]);
    limit1 = std::fmax(limit1, mCrashedNormalLimits[1]);
  }
  if (std::fabs(a) < limit0) {
    // Too steep: the body meets it in the bike's own plane, without grip.
    BodyContact& body = deepest->mContact;
    const cVector3& right = mpOwner->mRotation.row[0];
    // Takes out the sideways part of the lever arm, so that a force lying in the bike's plane
    // pitches the bike but cannot roll it.
    body.mOffset -= body.mOffset.Dot(right) * right;
    // Changed in place: a contact that stays on the wheel reaches TakeContactValues below with
    // these zeros.
    body.mFriction = 0.0f;
    body.mRestitution = 0.0f;
    mpOwner->AddContact(&body);
    if (std::fabs(a) < limit1) {
      RemoveContact(deepest);
      mbInContact = 0;
      return;
    }
  }

  // The attach point's z shifts the distance for each wheel: at 10 units travelled, wheels at 0.7
  // and -0.7 pass 10.7 and 9.3.
  if (!TakeContactValues(*deepest, GetDistanceTravelled() + mAttachPoint.z)) {
    mbInContact = 0;
    return;
  }
  if (mDeepestDepth > 0.0f) mPositionCorrection = mDeepestDepth;
  // A wheel hanging lower than the contact can lift it does not count as touching: -0.03 with a
  // correction of 0.02 is still -0.01.
  if (mSuspensionPosition + mPositionCorrection < 0.0f) mbInContact = 0;
}

// Turns the values left by ProcessContacts into a force on the body, and stores the reaction for
// Update to move the wheel with.
void cTwoWheelWheel::ApplySuspension(float) {
  if (mbApplied != 0) return;
  mbApplied = 1;
  if (mpOwner == nullptr) return;
  if (mpOwner->mbCrashed != 0) {
    // A crashed bike collides as a plain body as well.
    for (VehicleContact* c = mpFirstContact; c != nullptr; c = c->mpNext) {
      BodyContact* copy = BodyContact::Alloc(c->mContact.mpBody, c->mContact.mpOtherBody);
      // A failed allocation loses only this copy; the remaining contacts are still handed over.
      if (copy == nullptr) continue;
      *copy = c->mContact;
      copy->Commit();
    }
  }
  if (mbInContact == 0) return;
  mSuspensionPosition += mPositionCorrection;
  // Now part of the position, so it must not be added again.
  mPositionCorrection = 0.0f;
  float speed = GetApproachSpeed(mContactPlane.normal);
  // Bounds the damping term to mDamping × mMaxVel however hard the landing is.
  if (speed > mMaxVel) speed = mMaxVel;
  if (speed < -mMaxVel) speed = -mMaxVel;
  mSuspensionSpeed = speed;
  LimitTravel();

  const float a = mAxisAlignment;
  // Keeps the sign but gives the spring at least half its strength on steep contacts: 0.2 counts
  // as 0.5 and -0.2 as -0.5. Exactly 0 takes the negative side.
  const float lever = a > 0.0f ? std::fmax(a, kMinLeverAlignment) : std::fmin(a, -kMinLeverAlignment);
  const float force = mDamping * mSuspensionSpeed + lever * mStiffness * mSuspensionPosition;
  // The suspension can push the body off the ground but never pull it down.
  if (force < 0.0f) return;
  mpOwner->AddForceAtPoint(force * mContactPlane.normal, mWorldAttachOffset);
  // The reaction along the suspension axis: a force of 1000 at an alignment of 0.9 takes 900 off
  // the sum.
  mSuspensionForce -= force * a;
}

// Moves the suspension and the spin on by dt, using the contact state and the force sum of the two
// earlier calls.
void cTwoWheelWheel::Update(float dt) {
  if (mpOwner == nullptr) return;
  UpdateWorldAxes();
  if (mbInContact == 0)
    AccumulateFreeSuspension(dt);
  else if (mMass > 0.0f)
    mSuspensionSpeed += mSuspensionForce / mMass * dt;
  ClampSuspension(dt);

  if (mbInContact == 0)
    mSpinSpeed *= kAirborneSpinKeep;
  else
    mSpinSpeed = mRadius > 0.0f ? GetForwardSpeed() / mRadius : 0.0f;
  const Gearbox& gearbox = mpOwner->mGearbox;
  const float drive = gearbox.GetCurrentRatio() * gearbox.mFinalDrive;
  if (mbLocked != 0) {
    // A lock amount of 0.25 keeps 75% of the spin and 1 stops the wheel. A lock takes precedence
    // over engine spin.
    mSpinSpeed *= 1.0f - mLockAmount;
  } else if (mDriven != 0 && mbSpinning != 0 && mSpinAmount > kMinSpinAmount && drive != 0.0f && mRadius > 0.0f) {
    // Added on top of the rolling speed. The tests above keep both divisors off zero, as in a gear
    // whose ratio is 0.
    mSpinSpeed +=
        mpOwner->mEngine.mRevs * kRadiansPerSecondPerRpm * gearbox.mEngagement / drive / mRadius * mSpinAmount;
  }
  if (std::fabs(mSpinSpeed) < kMinSpinSpeed) mSpinSpeed = 0.0f;
  if (mSpinSpeed > kMaxSpinSpeed) mSpinSpeed = kMaxSpinSpeed;
  if (mSpinSpeed < -kMaxSpinSpeed) mSpinSpeed = -kMaxSpinSpeed;
  WrapSpinAngle(dt);
  PlaceCentre();
}

int32_t cTwoWheelWheel::GetStateSize() const { return kStateSize; }

// Words 9 to 11 close the record: 12 words of four bytes make the 48 of kStateSize. RestoreState
// must read the same indices.
void cTwoWheelWheel::SaveState(uint8_t* record) const {
  cWheel::SaveState(record);
  PutRecordWord(record, 9, mTimeSinceContact);
  PutRecordWord(record, 10, mSuspensionForce);
  PutRecordWord(record, 11, mPositionCorrection);
}

void cTwoWheelWheel::RestoreState(const uint8_t* record) {
  cWheel::RestoreState(record);
  mTimeSinceContact = GetRecordWord<float>(record, 9);
  mSuspensionForce = GetRecordWord<float>(record, 10);
  mPositionCorrection = GetRecordWord<float>(record, 11);
}
