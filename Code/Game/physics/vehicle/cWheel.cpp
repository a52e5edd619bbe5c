// cWheel: set-up, reset, the contact list, the saved state and the steps
// the two wheel kinds share.
#include "physics/vehicle/cWheel.h"

#include <cmath>

#include "physics/body/ContactList.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/RecordWords.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/VehicleParamRecords.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// Below this the wheel's contact is lost for the substep.
constexpr float kContactLossDepth = -0.03f;

const cVector3 kZero{0.0f, 0.0f, 0.0f};

}  // namespace

cWheelOwner::~cWheelOwner() = default;
float cWheelOwner::GetDistanceTravelled() const { return 0.0f; }
float cWheelOwner::GetBumpScale() const { return 1.0f; }
float cWheelOwner::GetDriveSlipAmount() const { return 0.0f; }

// SetFromParams ends in Reset, which reads mpOwner and, through ClearContacts, mMaterial, so both
// are initialised before the body runs. Called from here, the virtual Reset runs as cWheel's own
// version; a derived wheel must set up its extra state in its own constructor.
cWheel::cWheel()
    : mpOwner(nullptr),
      mSteered(0),
      mDriven(0),
      mpFirstContact(nullptr),
      mpLastContact(nullptr),
      mContactCount(0),
      mMaterial(0),
      mpOwnerView(nullptr) {
  SetFromParams(WheelParams());
}

cWheel::~cWheel() = default;

// The offset and axis have to be copied before Reset, because Reset derives the world axes and the
// wheel centre from them. Any spin, travel or contact the wheel had is lost.
void cWheel::SetFromParams(const WheelParams& params) {
  mAttachPoint = params.mOffset;
  mSuspensionAxis = params.mAxis;
  mMass = params.mMass;
  mRadius = params.mRadius;
  mWidth = params.mWidth;
  mMinPos = params.mMinPos;
  mMaxPos = params.mMaxPos;
  mMaxVel = params.mMaxVel;
  mStiffness = params.mStiffness;
  mDamping = params.mDamping;
  mSpinRate = params.mSpinRate;
  mSpinDecreaseRate = params.mSpinDecreaseRate;
  mLockRate = params.mLockRate;
  Reset();
}

// Only the pointers change here. The world axes and centre still describe the old owner until a
// step such as Reset or RestoreState recomputes them.
void cWheel::SetOwner(cPhysicalObject* owner, const cWheelOwner* view) {
  mpOwner = owner;
  mpOwnerView = view;
}

void cWheel::Reset() {
  ClearContacts();
  mSpinAngle = 0.0f;
  mSpinSpeed = 0.0f;
  mSuspensionPosition = 0.0f;
  mSuspensionSpeed = 0.0f;
  mbSpinning = 0;
  mSpinAmount = 0.0f;
  mbLocked = 0;
  mLockAmount = 0.0f;
  mReserved = 0;
  mMaterial = 0;
  mBump = 0;
  mPrevMaterial = 0;
  // The centre below needs the world offset this call computes. Both centres are then set equal,
  // so a reset shows no wheel movement.
  UpdateWorldAxes();
  mCentre = (mpOwner != nullptr ? mpOwner->mPosition : kZero) + mWorldAttachOffset;
  mPrevCentre = mCentre;
  mBodyPushOut = kZero;
  mContactPlane = cPlane(kZero, 0.0f);
  mContactPoint = kZero;
  mSurfacePoint = kZero;
  mSurfaceDirection = kZero;
  mContactFriction = 0.0f;
  mSurfaceVelocity = kZero;
  mbApplied = 0;
  mTimeSinceContact = 0.0f;
  mSuspensionForce = 0.0f;
  mPositionCorrection = 0.0f;
}

void cWheel::ClearContacts() {
  ClearContactList();
  mbInContact = 0;
  mAxisAlignment = -2.0f;
  mDeepestDepth = -1.0f;
  mSurfaceDamping = 1.0f;
  // The material must move to mPrevMaterial before it is zeroed. A second call within the same
  // substep would therefore leave 0 as the previous material.
  mPrevMaterial = mMaterial;
  mMaterial = 0;
  mBump = 0;
}

void cWheel::Update(float) {}

int32_t cWheel::GetStateSize() const { return kBaseStateSize; }

// Nine words of four bytes make up the 36 of kBaseStateSize. The word numbers must stay paired
// with those in RestoreState. Parameters and contact values are not in the record, so a restored
// wheel keeps whatever it already has for them.
void cWheel::SaveState(uint8_t* record) const {
  PutRecordWord(record, 0, mSuspensionPosition);
  PutRecordWord(record, 1, mSuspensionSpeed);
  PutRecordWord(record, 2, mSpinAngle);
  PutRecordWord(record, 3, mSpinSpeed);
  PutRecordWord(record, 4, mReserved);
  PutRecordWord(record, 5, mbSpinning);
  PutRecordWord(record, 6, mSpinAmount);
  PutRecordWord(record, 7, mbLocked);
  PutRecordWord(record, 8, mLockAmount);
}

void cWheel::RestoreState(const uint8_t* record) {
  mSuspensionPosition = GetRecordWord<float>(record, 0);
  mSuspensionSpeed = GetRecordWord<float>(record, 1);
  mSpinAngle = GetRecordWord<float>(record, 2);
  mSpinSpeed = GetRecordWord<float>(record, 3);
  mReserved = GetRecordWord<uint32_t>(record, 4);
  mbSpinning = GetRecordWord<uint32_t>(record, 5);
  mSpinAmount = GetRecordWord<float>(record, 6);
  mbLocked = GetRecordWord<uint32_t>(record, 7);
  mLockAmount = GetRecordWord<float>(record, 8);
  // The axes depend on the owner's rotation and PlaceCentre on its position, so the owner should
  // have its restored pose before this runs. The previous centre is then overwritten, so that the
  // jump to the restored pose does not look like motion.
  UpdateWorldAxes();
  mBodyPushOut = kZero;
  PlaceCentre();
  mPrevCentre = mCentre;
  mPrevMaterial = 0;
}

// ---------------------------------------------------------------------------
// Contact list

void cWheel::AddContact(VehicleContact* contact) { ContactList::Append(*this, contact); }

void cWheel::RemoveContact(VehicleContact* contact) { ContactList::Unlink(*this, contact); }

void cWheel::RemoveContactsWith(const cPhysicsBody* body) {
  // The body is matched by address alone and is not read.
  ContactList::UnlinkIf(*this, [body](const VehicleContact& c) { return c.mContact.mpOtherBody == body; });
}

void cWheel::ClearContactList() {
  mpFirstContact = nullptr;
  mpLastContact = nullptr;
  mContactCount = 0;
}

// ---------------------------------------------------------------------------
// Shared steps

void cWheel::UpdateWorldAxes() {
  // Without an owner the body axes serve as world axes, which lets Reset work during construction.
  if (mpOwner == nullptr) {
    mWorldAttachOffset = mAttachPoint;
    mWorldSuspensionAxis = mSuspensionAxis;
    return;
  }
  mWorldAttachOffset = mAttachPoint * mpOwner->mRotation;
  mWorldSuspensionAxis = mSuspensionAxis * mpOwner->mRotation;
}

void cWheel::PlaceCentre() {
  // The previous centre is taken before mCentre is overwritten. Adding the push-out leaves the
  // positional correction out of the difference between the two centres.
  mPrevCentre = mCentre + mBodyPushOut;
  const cVector3 origin = mpOwner != nullptr ? mpOwner->mPosition : kZero;
  mCentre = origin + mWorldAttachOffset + mSuspensionPosition * mWorldSuspensionAxis;
}

float cWheel::GetForwardSpeed() const { return mpOwner != nullptr ? mpOwner->GetLocalVelocity().z : 0.0f; }

// The velocity is that of the body point at the attachment, including the part from rotation. The
// sign is turned, so moving against the normal is positive: a velocity of -3 along the normal
// gives 3. An owner is required.
float cWheel::GetApproachSpeed(const cVector3& normal) const {
  const cVector3 v = mpOwner->mLinearVelocity + mpOwner->mAngularVelocity.Cross(mWorldAttachOffset);
  return 0.0f - v.Dot(normal);
}

void cWheel::AccumulateFreeSuspension(float dt) {
  const float spring = mStiffness * mSuspensionPosition;
  float damp = mDamping * mSuspensionSpeed;
  // Compares the wheel's momentum with the damper's impulse over the step. With mass 10, damping
  // 1200 and dt 1/60 the impulse is 20 times the speed against a momentum of 10 times the speed,
  // so the damper would overshoot zero. Speed and damper are then both dropped and only the spring
  // acts.
  if (std::fabs(mMass * mSuspensionSpeed) < std::fabs(dt * damp)) {
    mSuspensionSpeed = 0.0f;
    damp = 0.0f;
  }
  mSuspensionForce -= spring + damp;
}

void cWheel::ClampSuspension(float dt) {
  if (mSuspensionSpeed > mMaxVel) mSuspensionSpeed = mMaxVel;
  if (mSuspensionSpeed < -mMaxVel) mSuspensionSpeed = -mMaxVel;
  // The correction is a distance, not a speed, so it is added without dt and is not held back by
  // mMaxVel. The travel limits come last so that they bound both parts.
  mSuspensionPosition += mSuspensionSpeed * dt + mPositionCorrection;
  if (mSuspensionPosition > mMaxPos) mSuspensionPosition = mMaxPos;
  if (mSuspensionPosition < mMinPos) mSuspensionPosition = mMinPos;
}

// Hands the travel the suspension cannot take to the body. With a maximum of 0.30 and a position
// of 0.35, the body is pushed 0.05 along the contact normal and the position returns to 0.30. The
// excess is positive at either limit, so the push follows the normal in both cases.
void cWheel::LimitTravel() {
  const cVector3& n = mContactPlane.normal;
  if (mSuspensionPosition > mMaxPos) {
    mpOwner->AddPushOut((mSuspensionPosition - mMaxPos) * n, mWorldAttachOffset);
    mSuspensionPosition = mMaxPos;
  } else if (mSuspensionPosition < mMinPos) {
    mpOwner->AddPushOut((mMinPos - mSuspensionPosition) * n, mWorldAttachOffset);
    mSuspensionPosition = mMinPos;
  }
}

bool cWheel::TakeContactValues(const VehicleContact& deepest, float bumpPhase) {
  const BodyContact& c = deepest.mContact;
  const cPhysicsBody* other = c.mpOtherBody;
  // A contact without another body counts as support; a body can decline through IgnoresSupport.
  // The flag belongs to the owner and is only ever raised here.
  if (other == nullptr || c.mpOtherBody->IgnoresSupport(c) == 0) mpOwner->mbSupported = 1;
  mSurfaceVelocity = c.mSurfaceVelocity;
  mContactPlane = cPlane(c.mNormal, c.mPlaneDistance);
  mContactPoint = mpOwner->mPosition + c.mOffset + c.mDepth * c.mNormal;
  mSurfacePoint = deepest.mSurfacePoint;
  mSurfaceDirection = deepest.mSurfaceDirection;
  mContactFriction = c.mFriction;
  mSurfaceDamping = deepest.mSurfaceDamping;
  mMaterial = c.mMaterial;
  mBump = c.mBump;
  mDeepestDepth = c.mDepth;
  mTimeSinceContact = 0.0f;
  if (mBump != 0) {
    // The bump height is taken off the depth, so a depth of 0.02 under a bump height of 0.06
    // becomes -0.04, below the -0.03 limit, and the contact is lost. The other contact values have
    // already been stored by then, so callers must heed the result.
    mDeepestDepth -= SurfaceBump::Height1D(mBump, bumpPhase) * GetBumpScale();
    if (mDeepestDepth < kContactLossDepth) return false;
  }
  return true;
}

VehicleContact* cWheel::FindDeepest(const VehicleContact* end) {
  VehicleContact* deepest = nullptr;
  float depth = -1.0f;
  // The strict comparison keeps the earliest record on a tie, and a record at -1 or less is not
  // chosen. With no record chosen the alignment becomes -2, which no dot product of unit vectors
  // can give.
  for (VehicleContact* c = mpFirstContact; c != end && c != nullptr; c = c->mpNext) {
    if (c->mContact.mDepth > depth) {
      deepest = c;
      depth = c->mContact.mDepth;
    }
  }
  mAxisAlignment = deepest != nullptr ? deepest->mContact.mNormal.Dot(mWorldSuspensionAxis) : -2.0f;
  return deepest;
}

void cWheel::WrapSpinAngle(float dt) {
  float angle = mSpinAngle + mSpinSpeed * dt;
  if (!std::isfinite(angle)) angle = 0.0f;
  // fmod keeps the sign, so -0.5 has a full turn added and becomes about 5.78. A tiny negative
  // angle can round to exactly a full turn in that addition, which the last test turns into 0.
  // Non-finite angles are replaced first, since fmod would pass on NaN.
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  if (angle >= kTwoPi) angle = 0.0f;
  mSpinAngle = angle;
}

float cWheel::GetDistanceTravelled() const {
  return mpOwnerView != nullptr ? mpOwnerView->GetDistanceTravelled() : 0.0f;
}

float cWheel::GetBumpScale() const { return mpOwnerView != nullptr ? mpOwnerView->GetBumpScale() : 1.0f; }
