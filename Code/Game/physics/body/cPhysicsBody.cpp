// cPhysicsBody: set-up, integration, sleep, save and restore, the contact
// filter and the sequential impulse pass.
#include "physics/body/cPhysicsBody.h"

#include <cmath>
#include <cstring>

#include "physics/body/BodyContact.h"
#include "physics/body/ContactList.h"

// Carries a rigid body through a substep, with the momenta as state and the velocities derived
// from them. ResolveContacts thins the contact list, decides on sleep and turns penetration into
// push-out; ApplyCollisionImpulses then changes momenta at the surviving contacts, recursing into
// touching bodies through a shared stack; Integrate applies the gathered force, torque and
// push-out and clears them. The filter must run first, because the impulse pass works on the list
// it leaves.
cVector3 WorldGravity = kDefaultGravity;
int32_t EnableCrash = 1;
int32_t EnableDeactivation = 1;

namespace {

// The bodies whose impulse pass is running: the pass recurses into touching
// bodies at most this deep, and never into a body already on the stack.
struct ImpulseStack {
  static constexpr int32_t kDepthLimit = 4;
  cPhysicsBody* mBodies[kDepthLimit];
  int32_t mTop;  // −1 when empty
};
ImpulseStack gImpulseStack = {{nullptr, nullptr, nullptr, nullptr}, -1};

// So large that adding a substep leaves the float unchanged: a reset body counts as long without
// contacts until ResolveContacts finds enough and writes 0.
constexpr float kEmptyTime = 9e30f;
constexpr float kMinSleepFactor = 0.1f;
// A contact this fast (normal speed below) or sliding this fast (squared
// horizontal speed above) wakes a frozen partner.
constexpr float kWakeNormalSpeed = -1.5f;
constexpr float kWakeSlideSpeedSquared = 0.09f;
// Normals further apart than 150°: the body is squeezed between two surfaces.
constexpr float kOpposedNormals = -0.8660254f;
constexpr int32_t kImpulsePasses = 3;
constexpr float kImpulseApproachSpeed = -0.01f;
constexpr float kMinFrictionImpulse = 0.0001f;
constexpr float kMinSlideSpeedSquared = 0.0001f;
constexpr float kMinImpulseDenominator = 1e-6f;

const cVector3 kZero{0.0f, 0.0f, 0.0f};

cQuat Conjugate(const cQuat& q) { return {0.0f - q.x, 0.0f - q.y, 0.0f - q.z, q.s}; }

// Sign test with zero counting as positive.
bool IsNegative(float x) { return x < 0.0f; }

// Speed gained along the direction, at the offset, from the spin a unit impulse there causes; 0
// when the offset is parallel to the direction.
float ImpulseDenominatorPart(const cMatrix33& worldInvInertia, const cVector3& offset, const cVector3& direction) {
  return direction.Dot(worldInvInertia.Transform(offset.Cross(direction)).Cross(offset));
}

}  // namespace

PhysicsBodyDesc::PhysicsBodyDesc()
    : mInertia(kMatrix33Identity),
      mResistance(0.0f, 0.0f, 0.0f),
      mAngResistance(0.0f, 0.0f, 0.0f),
      mMass(1.0f),
      mFriction(cPhysicsBody::kDefaultFriction),
      mHardness(cPhysicsBody::kDefaultHardness),
      mSettleTime(0.5f),
      mContactMergeDistance(0.3f),
      mMinContactCount(1),
      mDeactivationSpeed{0.5f, 0.2f},
      mNoMovementDeactivationTime(0.8f) {}

cPhysicsBody::cPhysicsBody() {
  // Must precede ResetToPose, which derives the world inverse inertia and the velocities from the
  // inverse mass and inertia set here.
  Setup(PhysicsBodyDesc());
  mpFirstContact = nullptr;
  mpLastContact = nullptr;
  mContactCount = 0;
  mWorldContactCount = 0;
  mAwakeContactCount = 0;
  mbSupported = 0;
  mSpareWord = 0;
  mbIgnoresSupport = 0;
  mbListedInPool = 0;
  mbSleepWithoutGround = 0;
  mbNoMerge = 0;
  mbDoNotMove = 0;
  mpOwnerEntity = nullptr;
  mpCollisionVolume = nullptr;
  // ResetToPose also sets every other field.
  cPhysicsBody::ResetToPose(kZero, kMatrix33Identity);
}

cPhysicsBody::~cPhysicsBody() {
  if (mbListedInPool != 0) BodyContact::ForgetListed(this);
}

void cPhysicsBody::Setup(const PhysicsBodyDesc& desc) {
  mMass = desc.mMass;
  // An immovable body has mass 0 and inverse mass 0, never an infinite one.
  mInvMass = (desc.mMass > 0.0f && std::isfinite(desc.mMass)) ? 1.0f / desc.mMass : 0.0f;
  SetInertiaTensor(desc.mInertia);
  mLinearResistance = desc.mResistance;
  mAngularResistance = desc.mAngResistance;
  mbBodyAxesResistance = 1;
  UpdateNonUniformFlag();
  mFriction = desc.mFriction;
  mHardness = desc.mHardness;
  mSettleTime = desc.mSettleTime;
  mContactMergeDistance = desc.mContactMergeDistance;
  mMinContactCount = desc.mMinContactCount;
  mDeactivationSpeed[0] = desc.mDeactivationSpeed[0];
  mDeactivationSpeed[1] = desc.mDeactivationSpeed[1];
  mNoMovementDeactivationTime = desc.mNoMovementDeactivationTime;
}

// Changes only the body-frame pair; mWorldInvInertia keeps its old value until UpdateWorldInertia
// runs, as in Integrate or when a pose is set.
void cPhysicsBody::SetInertiaTensor(const cMatrix33& inertia) {
  mBodyInertia = inertia;
  inertia.GetInverse(mBodyInvInertia);
}

// Drag equal on all three axes does not depend on the frame, so Integrate can then read only the x
// values. Code that writes a resistance directly has to refresh this flag, or its y and z values
// may be ignored.
void cPhysicsBody::UpdateNonUniformFlag() {
  const cVector3& l = mLinearResistance;
  const cVector3& a = mAngularResistance;
  mbNonUniformResistance = (l.x == l.y && l.y == l.z && a.x == a.y && a.y == a.z) ? 0 : 1;
}

void cPhysicsBody::SetAngularResistance(const cVector3& resistance) {
  mAngularResistance = resistance;
  UpdateNonUniformFlag();
}

// ---------------------------------------------------------------------------
// Virtual operations

void cPhysicsBody::OnJigContact(int32_t, void*) {}

void cPhysicsBody::AccumulateWeighted(float weight, const cVector3& vector, const cVector3&) {
  mWeightedImpulse += weight * vector;
  mWeightSquaredSum += weight * weight;
}

// Keeps overlapping corrections from adding up: pushes of 0.1 and 0.2 leave 0.2, enough for both,
// and a later -0.05 leaves 0.15. With mixed signs the result depends on the order of the calls.
void cPhysicsBody::AddPushOut(const cVector3& vector, const cVector3&) {
  float* accumulated[3] = {&mPushOut.x, &mPushOut.y, &mPushOut.z};
  const float added[3] = {vector.x, vector.y, vector.z};
  for (int i = 0; i < 3; ++i) {
    float& a = *accumulated[i];
    const float d = added[i];
    if (a <= 0.0f && d <= 0.0f) {
      if (d < a) a = d;
    } else if (a > 0.0f && d > 0.0f) {
      if (d > a) a = d;
    } else {
      a += d;  // opposite signs, or a of 0 with d above it
    }
  }
}

// Runs two clocks in turn: time spent near the rest pose, then the settle timer in
// UpdateSleepTimer. With the default 0.8 s and 0.5 s a still body freezes after about 1.3 s.
// Without world contact it stays active unless mbSleepWithoutGround is set, so a body does not
// fall asleep in mid-air.
void cPhysicsBody::UpdateDeactivation(float dt) {
  if (mState == kBodyFrozen) return;
  if (mWorldContactCount < 1 && mbSleepWithoutGround == 0) {
    mNoMovementTimer = 0.0f;
    Activate();
    return;
  }
  const float distanceSquared = (mPosition - mRestPosition).LengthSquared();
  const float cosHalfAngle = cQuat::Multiply(Conjugate(mRestOrientation), mOrientation).s;
  if (distanceSquared <= kRestDistanceSquared && cosHalfAngle >= kRestCosHalfAngle) {
    if (mNoMovementTimer <= mNoMovementDeactivationTime) {
      mNoMovementTimer += dt;
      Activate();
    } else {
      UpdateSleepTimer(dt);
    }
  } else {
    // Leaving the tolerance moves the rest pose here and restarts the clock. The timer is zeroed
    // before Activate so that Activate restores the full sleep factors.
    mNoMovementTimer = 0.0f;
    mRestPosition = mPosition;
    mRestOrientation = mOrientation;
    Activate();
  }
}

void cPhysicsBody::OnActivate() {}

uint32_t cPhysicsBody::GetSpareWord(const cPhysicsBody*, const cPlane&, const cVector3&, float) { return mSpareWord; }

// Forgets the records without touching them. mbListedInPool stays set until ReleasePoolContacts
// clears it.
void cPhysicsBody::ClearContacts() {
  mpFirstContact = nullptr;
  mpLastContact = nullptr;
  mContactCount = 0;
  mWorldContactCount = 0;
  mAwakeContactCount = 0;
  mbSupported = 0;
}

int32_t cPhysicsBody::GetGroundContactCount() { return 0; }

uint32_t cPhysicsBody::IgnoresSupport(const BodyContact&) { return mbIgnoresSupport; }

// Momenta and waiting impulses are cleared before UpdateVelocities, which would otherwise carry
// them into the new start. The previous pose is set to the new one so the jump does not look like
// motion.
void cPhysicsBody::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  ClearAccumulators();
  mPrevLinearVelocity = kZero;
  mPrevAngularVelocity = kZero;
  mPushOut = kZero;
  mWeightedImpulse = kZero;
  mWeightSquaredSum = 0.0f;
  ClearContacts();
  mPosition = position;
  mLinearMomentum = kZero;
  mAngularMomentum = kZero;
  mOrientation = cQuat::FromMatrix(rotation);
  mRotation = cMatrix33::FromQuat(mOrientation);
  UpdateWorldInertia();
  UpdateVelocities();
  mPrevPosition = position;
  mPrevPrevPosition = position;
  mPrevOrientation = mOrientation;
  mPrevRotation = mRotation;
  mState = kBodyActive;
  mSettleTimer = 0.0f;
  mSleepFactor[0] = 0.0f;
  mSleepFactor[1] = 0.0f;
  mRestPosition = mPosition;
  mRestOrientation = mOrientation;
  mNoMovementTimer = 0.0f;
  mTooFewContactsTime = kEmptyTime;
}

// The rows of mRotation are the body axes, so Transform gives body components, and multiplying the
// drag by the matrix from the left turns it back to world axes.
void cPhysicsBody::ApplyDrag(cVector3& momentum, const cVector3& resistance, float dt) const {
  cVector3 drag;
  if (mbBodyAxesResistance != 0) {
    const cVector3 local = mRotation.Transform(momentum);
    const cVector3 localDrag(resistance.x * local.x * dt, resistance.y * local.y * dt, resistance.z * local.z * dt);
    drag = localDrag * mRotation;
  } else {
    drag = {resistance.x * momentum.x * dt, resistance.y * momentum.y * dt, resistance.z * momentum.z * dt};
  }
  // Drag never reverses a component: one that would change sign stops.
  float* components[3] = {&momentum.x, &momentum.y, &momentum.z};
  const float drags[3] = {drag.x, drag.y, drag.z};
  // At 1/60 s a resistance of 90 would take 1.5 times the momentum and turn 10 into -5; the sign
  // test makes it 0.
  for (int i = 0; i < 3; ++i) {
    const float before = *components[i];
    const float after = before - drags[i];
    *components[i] = IsNegative(after) != IsNegative(before) ? 0.0f : after;
  }
}

// Semi-implicit step: the momenta take the force first, and the new velocities then move the pose.
// The previous values are copied before anything changes.
void cPhysicsBody::Integrate(float dt) {
  if (mState == kBodyFrozen) return;
  if (mbDoNotMove != 0) {
    mLinearVelocity = kZero;
    mAngularVelocity = kZero;
  } else {
    mPrevPrevPosition = mPrevPosition;
    mPrevPosition = mPosition;
    mPrevLinearVelocity = mLinearVelocity;
    mPrevAngularVelocity = mAngularVelocity;
    mPrevOrientation = mOrientation;
    mPrevRotation = mRotation;

    if (mbNonUniformResistance == 0) {
      // Working through the force, this scales the momentum by 1 - resistance × dt: a resistance
      // of 3 at 1/60 s takes 5%.
      mForce -= mLinearResistance.x * mLinearMomentum;
      mTorque -= mAngularResistance.x * mAngularMomentum;
    } else {
      ApplyDrag(mLinearMomentum, mLinearResistance, dt);
      ApplyDrag(mAngularMomentum, mAngularResistance, dt);
    }

    mLinearMomentum += mForce * dt;
    mAngularMomentum += mTorque * dt;

    mRotation = cMatrix33::FromQuat(mOrientation);
    UpdateWorldInertia();
    UpdateVelocities();

    // Settling shortens the movement, not the velocity: at a factor of 0.5 the body covers half
    // the distance while its momenta stay whole.
    const float scale = mState == kBodySettling ? mSleepFactor[0] : 1.0f;
    mPosition += (scale * dt) * mLinearVelocity;
    // First-order quaternion step. Adding it changes the quaternion's length slightly, hence the
    // Normalise before the matrix is built.
    const cQuat spin = ((0.5f * scale * dt) * mAngularVelocity) * mOrientation;
    mOrientation = {mOrientation.x + spin.x, mOrientation.y + spin.y, mOrientation.z + spin.z, mOrientation.s + spin.s};
    mOrientation.Normalise();
    mRotation = cMatrix33::FromQuat(mOrientation);
    UpdateWorldInertia();

    // Penetration is corrected as a plain displacement, scaled by neither dt nor the sleep factor.
    // It adds no momentum, so it does not launch the body.
    mPosition += mPushOut;
  }
  mForce = kZero;
  mTorque = kZero;
  mPushOut = kZero;
  mWeightedImpulse = kZero;
  mWeightSquaredSum = 0.0f;
}

void cPhysicsBody::SpareHookB(float) {}

void cPhysicsBody::ApplyGravity(float) {
  if (mState == kBodyFrozen) return;
  mForce += mMass * WorldGravity;
}

int32_t cPhysicsBody::GetStateSize() const { return kStateSize; }

// The floats fill bytes 0 to 51, the state 52 to 55 and the timer 56 to 59, which makes
// kStateSize. RestoreState reads the same offsets, so the three change together.
void cPhysicsBody::SaveState(uint8_t* record) const {
  const float floats[13] = {mPosition.x,        mPosition.y,       mPosition.z,        mLinearMomentum.x,
                            mLinearMomentum.y,  mLinearMomentum.z, mAngularMomentum.x, mAngularMomentum.y,
                            mAngularMomentum.z, mOrientation.x,    mOrientation.y,     mOrientation.z,
                            mOrientation.s};
  std::memcpy(record, floats, sizeof(floats));
  std::memcpy(record + 52, &mState, 4);
  std::memcpy(record + 56, &mSettleTimer, 4);
}

// The pose goes in before the momenta, because SetMomenta needs the world inverse inertia of the
// restored orientation to derive the angular velocity.
void cPhysicsBody::RestoreState(const uint8_t* record) {
  float f[13];
  std::memcpy(f, record, sizeof(f));
  ClearAccumulators();
  mPrevLinearVelocity = kZero;
  mPrevAngularVelocity = kZero;
  mPushOut = kZero;
  ClearContacts();
  SetPositionAndOrientation({f[0], f[1], f[2]}, {f[9], f[10], f[11], f[12]});
  SetMomenta({f[3], f[4], f[5]}, {f[6], f[7], f[8]});
  mPrevPosition = mPosition;
  mPrevPrevPosition = mPosition;
  mPrevOrientation = mOrientation;
  mPrevRotation = mRotation;
  std::memcpy(&mState, record + 52, 4);
  std::memcpy(&mSettleTimer, record + 56, 4);
}

// ---------------------------------------------------------------------------
// Activity

void cPhysicsBody::Activate() {
  // Deactivate leaves the momenta in place, so they are cleared here; otherwise the next velocity
  // update would bring back the speed from before the sleep.
  if (mState == kBodyFrozen) {
    mState = kBodyActive;
    mLinearMomentum = kZero;
    mAngularMomentum = kZero;
    mLinearVelocity = kZero;
    mAngularVelocity = kZero;
    mSpeed = 0.0f;
    ClearAccumulators();
    mRestPosition = mPosition;
    mRestOrientation = mOrientation;
    mNoMovementTimer = 0.0f;
    OnActivate();
    return;
  }
  // A settling body woken with time already counted keeps its sleep factors.
  if (mState == kBodySettling && mNoMovementTimer > 0.0f) {
    // mNoMovementTimer is kept, so a body still at rest can return to settling without waiting out
    // the first clock again; mSettleTimer then restarts from 0.
    mState = kBodyActive;
    return;
  }
  mState = kBodyActive;
  mSleepFactor[0] = 1.0f;
  mSleepFactor[1] = 1.0f;
}

void cPhysicsBody::Deactivate() {
  if (mState == kBodyFrozen) return;
  mState = kBodyFrozen;
  mLinearVelocity = kZero;
  mAngularVelocity = kZero;
  mSpeed = 0.0f;
}

// Fades the movement before freezing. With a settle time of 0.5 s the factor is 0.8 after 0.1 s
// and is held at 0.1 from 0.45 s on; the body freezes once the timer passes 0.5 s.
void cPhysicsBody::UpdateSleepTimer(float dt) {
  if (mState == kBodyFrozen) return;
  if (mState == kBodyActive) {
    mState = kBodySettling;
    mSettleTimer = 0.0f;
  }
  mSettleTimer += dt;
  // A settle time of 0 means settled at once; dividing by it could give NaN.
  float factor = mSettleTime > 0.0f ? 1.0f - mSettleTimer / mSettleTime : kMinSleepFactor;
  if (factor < kMinSleepFactor) factor = kMinSleepFactor;
  if (factor > 1.0f) factor = 1.0f;
  mSleepFactor[0] = factor;
  mSleepFactor[1] = factor;
  if (mSettleTimer > mSettleTime) {
    mState = kBodyFrozen;
    mLinearVelocity = kZero;
    mAngularVelocity = kZero;
    mSpeed = 0.0f;
  }
}

// Integrate does not update the previous values while the flag is set, so they are levelled with
// the current ones here.
void cPhysicsBody::SetDoNotMove(uint32_t flag) {
  mbDoNotMove = flag;
  mPrevPosition = mPosition;
  mPrevPrevPosition = mPosition;
  mPrevLinearVelocity = mLinearVelocity;
  mPrevAngularVelocity = mAngularVelocity;
  mPrevOrientation = mOrientation;
  mPrevRotation = mRotation;
}

// ---------------------------------------------------------------------------
// Pose and motion

void cPhysicsBody::UpdateWorldInertia() { mWorldInvInertia = mRotation.GetTranspose() * mBodyInvInertia * mRotation; }

void cPhysicsBody::SetPositionAndOrientation(const cVector3& position, const cQuat& orientation) {
  mPosition = position;
  mOrientation = orientation;
  mRotation = cMatrix33::FromQuat(mOrientation);
  UpdateWorldInertia();
  mAngularVelocity = mWorldInvInertia.Transform(mAngularMomentum);
}

// A value written straight into the velocity fields is lost at the next call, because only the
// momenta are read. An inverse mass of 0 gives zero linear velocity.
void cPhysicsBody::DeriveVelocities() {
  mLinearVelocity = mLinearMomentum * mInvMass;
  mAngularVelocity = mWorldInvInertia.Transform(mAngularMomentum);
  mSpeed = mLinearVelocity.Length();
}

void cPhysicsBody::SetMomenta(const cVector3& linear, const cVector3& angular) {
  mLinearMomentum = linear;
  mAngularMomentum = angular;
  DeriveVelocities();
}

// Reverses DeriveVelocities: the angular velocity goes into body axes, through the body inertia
// and back to world axes, so mRotation must already match the orientation.
void cPhysicsBody::SetVelocity(const cVector3& linear, const cVector3& angular) {
  mLinearVelocity = linear;
  mAngularVelocity = angular;
  mLinearMomentum = mMass * linear;
  const cVector3 local = mRotation.Transform(angular);
  mAngularMomentum = mBodyInertia.Transform(local) * mRotation;
  mSpeed = linear.Length();
}

void cPhysicsBody::ClearAccumulators() {
  mForce = kZero;
  mTorque = kZero;
  mLinearImpulse = kZero;
  mAngularImpulse = kZero;
}

// Zeroes the waiting impulses once they are folded in, so the impulse pass can call this for each
// contact without adding them twice.
void cPhysicsBody::UpdateVelocities() {
  mLinearMomentum += mLinearImpulse;
  mAngularMomentum += mAngularImpulse;
  mLinearImpulse = kZero;
  mAngularImpulse = kZero;
  DeriveVelocities();
}

void cPhysicsBody::AddForceAtPoint(const cVector3& force, const cVector3& offset) {
  mForce += force;
  mTorque += offset.Cross(force);
}

void cPhysicsBody::AddTorqueAtPoint(const cVector3& torque, const cVector3& offset) {
  mTorque += torque;
  mForce += offset.Cross(torque);
}

void cPhysicsBody::AddImpulse(const cVector3& impulse, const cVector3& offset) {
  mLinearMomentum += impulse;
  mAngularMomentum += offset.Cross(impulse);
  DeriveVelocities();
}

void cPhysicsBody::AddLinearImpulse(const cVector3& impulse) {
  mLinearMomentum += impulse;
  mLinearVelocity = mLinearMomentum * mInvMass;
  mSpeed = mLinearVelocity.Length();
}

void cPhysicsBody::AddAngularImpulse(const cVector3& impulse) {
  mAngularMomentum += impulse;
  mAngularVelocity = mWorldInvInertia.Transform(mAngularMomentum);
}

void cPhysicsBody::ApplyImpulseAtOffset(const cVector3& impulse, const cVector3& offset) {
  AddLinearImpulse(impulse);
  AddAngularImpulse(offset.Cross(impulse));
}

// The next velocity update from the momenta discards this change. Takes a world point, not an
// offset from the centre of mass.
void cPhysicsBody::ApplyImpulseAtPoint(const cVector3& impulse, const cVector3& worldPoint) {
  mLinearVelocity += impulse * mInvMass;
  mAngularVelocity += mWorldInvInertia.Transform((worldPoint - mPosition).Cross(impulse));
}

// ---------------------------------------------------------------------------
// Contact list

void cPhysicsBody::AddContact(BodyContact* contact) {
  // Noted before linking, so the pool can find this body when it frees the record.
  if (mbListedInPool == 0 && BodyContact::IsPoolRecord(contact)) BodyContact::NoteListed(this);
  ContactList::Append(*this, contact);
}

// Rebuilds the list in one walk, reading each successor before clearing the links. Pool, own,
// pool, own becomes own, own. Clearing the flag at the end lets a later AddContact note the body
// again.
void cPhysicsBody::ReleasePoolContacts() {
  BodyContact* first = nullptr;
  BodyContact* last = nullptr;
  for (BodyContact* c = mpFirstContact; c != nullptr;) {
    BodyContact* next = c->mpNext;
    c->mpNext = nullptr;
    c->mpPrev = nullptr;
    if (!BodyContact::IsPoolRecord(c)) {
      c->mpPrev = last;
      if (last != nullptr)
        last->mpNext = c;
      else
        first = c;
      last = c;
    }
    c = next;
  }
  mpFirstContact = first;
  mpLastContact = last;
  mbListedInPool = 0;
}

void cPhysicsBody::RemoveContact(BodyContact* contact) { ContactList::Unlink(*this, contact); }

void cPhysicsBody::RemoveContactsWith(const cPhysicsBody* body) {
  ContactList::UnlinkIf(*this, [body](const BodyContact& c) { return c.mpBody == body || c.mpOtherBody == body; });
}

// ---------------------------------------------------------------------------
// Contact filter

void cPhysicsBody::ResolveContacts(float dt) {
  // The first loop drops separating and duplicate contacts while gathering support, wake-ups and
  // counts. Sleep is decided next, and push-outs come last, from the surviving contacts only.
  BodyContact* c = mpFirstContact;
  while (c != nullptr) {
    BodyContact* next = c->mpNext;
    c->UpdateRelativeVelocity();
    if (c->mNormalSpeed > 0.0f) {  // separating
      RemoveContact(c);
      c = next;
      continue;
    }
    cPhysicsBody* other = c->mpOtherBody;
    if (other == nullptr || other->IgnoresSupport(*c) == 0) mbSupported = 1;
    if (other == nullptr) {
      ++mWorldContactCount;
    } else {
      const cVector3& v = c->mRelativeVelocity;
      // A hard or sliding touch wakes the frozen side when the other is awake; two frozen bodies
      // leave each other asleep. The awake counts follow this so that a body woken here is
      // included.
      if (c->mNormalSpeed < kWakeNormalSpeed || v.x * v.x + v.z * v.z > kWakeSlideSpeedSquared) {
        if (mState != kBodyFrozen)
          other->Activate();
        else if (other->mState != kBodyFrozen)
          Activate();
      }
      if (mState != kBodyFrozen) ++mAwakeContactCount;
      if (other->mState != kBodyFrozen) ++other->mAwakeContactCount;
    }

    // Duplicates among the later records.
    BodyContact* d = c->mpNext;
    while (d != nullptr) {
      BodyContact* dNext = d->mpNext;
      BodyContact* loser = nullptr;
      // World surfaces facing each other would push in opposite directions, so one is kept: the
      // one with the smaller mPlaneDepth, or c on a tie. mbNoMerge does not switch this off.
      if (c->mpOtherBody == nullptr && d->mpOtherBody == nullptr && c->mNormal.Dot(d->mNormal) < kOpposedNormals) {
        loser = d->mPlaneDepth < c->mPlaneDepth ? c : d;
      } else if (mbNoMerge == 0) {
        // Compared per axis, a box and not a sphere: with 0.3, a gap of (0.2, 0.29, 0.1) merges
        // although it is about 0.37 long. The deeper record stays, d on a tie.
        const cVector3 gap = c->mOffset - d->mOffset;
        if (std::fabs(gap.x) < mContactMergeDistance && std::fabs(gap.y) < mContactMergeDistance &&
            std::fabs(gap.z) < mContactMergeDistance)
          loser = c->mDepth <= d->mDepth ? c : d;
      }
      if (loser == c) {
        RemoveContact(c);
        break;
      }
      if (loser == d) {
        // The noted successor may be the record removed here.
        if (d == next) next = dNext;
        RemoveContact(d);
      }
      d = dNext;
    }
    c = next;
  }

  if (mContactCount < mMinContactCount)
    mTooFewContactsTime += dt;
  else
    mTooFewContactsTime = 0.0f;

  // Runs after the loop because it reads mWorldContactCount, and before the push-outs because it
  // may freeze this body, which changes the shares below.
  UpdateDeactivation(dt);

  for (BodyContact* contact = mpFirstContact; contact != nullptr; contact = contact->mpNext) {
    const cVector3 push = contact->mDepth * contact->mNormal;
    cPhysicsBody* other = contact->mpOtherBody;
    if (other == nullptr) {
      AddPushOut(push, contact->mOffset);
      continue;
    }
    // A frozen or immovable side takes no push here. With masses 1 and 3 and a depth of 0.4, w is
    // 0.5 × 3 / 4 = 0.375, so each side is pushed 0.15, in opposite directions. If only one can
    // move, it takes half the depth, 0.2.
    const bool selfMovable = mState != kBodyFrozen && mInvMass > 0.0f;
    const bool otherMovable = other->mState != kBodyFrozen && other->mInvMass > 0.0f;
    if (selfMovable && otherMovable) {
      // Kept as the game does it: both sides take the other body's share.
      const float w = 0.5f * other->mMass / (mMass + other->mMass);
      AddPushOut(w * push, contact->mOffset);
      other->AddPushOut(-(w * push), contact->mOtherOffset);
    } else if (selfMovable) {
      AddPushOut(0.5f * push, contact->mOffset);
    } else if (otherMovable) {
      other->AddPushOut(-(0.5f * push), contact->mOtherOffset);
    }
  }
}

// ---------------------------------------------------------------------------
// Impulse pass

int32_t cPhysicsBody::ImpulseDepth() { return gImpulseStack.mTop + 1; }

// Scans only up to mTop, as entries above it are left over from finished passes.
bool cPhysicsBody::IsOnImpulseStack() const {
  if (ImpulseStack::kDepthLimit == 0) return true;
  for (int32_t i = 0; i <= gImpulseStack.mTop; ++i)
    if (gImpulseStack.mBodies[i] == this) return true;
  return false;
}

// Divides the wanted change by the change a unit impulse makes. For mass 2 and an offset parallel
// to the direction, k is 0.5, so a wanted 3 takes an impulse of 6.
float cPhysicsBody::ContactImpulse(const cVector3& offset, const cVector3& direction, float wantedChange) const {
  // The inverse mass, not 1/m: an immovable body (mass 0) must give 0.
  const float k = mInvMass + ImpulseDenominatorPart(mWorldInvInertia, offset, direction);
  if (std::fabs(k) < kMinImpulseDenominator) return 0.0f;
  return wantedChange / k;
}

// Adds the response of both bodies, since equal and opposite impulses change the relative velocity
// from both sides. Two bodies of mass 2 without spin give k of 1, so a wanted 3 takes 3.
float cPhysicsBody::PairContactImpulse(const cVector3& offset, const cPhysicsBody& other, const cVector3& otherOffset,
                                       const cVector3& direction, float wantedChange) const {
  const float k = mInvMass + other.mInvMass + ImpulseDenominatorPart(mWorldInvInertia, offset, direction) +
                  ImpulseDenominatorPart(other.mWorldInvInertia, otherOffset, direction);
  if (std::fabs(k) < kMinImpulseDenominator) return 0.0f;
  return wantedChange / k;
}

// Solves the contacts one after another, for up to three passes, since each impulse can disturb
// those solved before; it stops once a pass applies nothing. Both early returns come before the
// push onto the stack; a return between the push and the final decrement would leave this body on
// it.
void cPhysicsBody::ApplyCollisionImpulses(float dt) {
  if (IsOnImpulseStack()) return;
  if (gImpulseStack.mTop + 1 >= ImpulseStack::kDepthLimit) return;
  gImpulseStack.mBodies[++gImpulseStack.mTop] = this;

  if (mpFirstContact != nullptr && mState != kBodyFrozen) {
    bool applied = true;
    for (int32_t pass = 0; pass < kImpulsePasses && applied; ++pass) {
      applied = false;
      for (BodyContact* c = mpFirstContact; c != nullptr; c = c->mpNext) {
        // A sleeping partner sits out the impulse pass: it takes no impulse
        // and pushes back as if immovable, so nothing builds up on it while it
        // sleeps and a body resting on it stays put.
        cPhysicsBody* other = c->mpOtherBody;
        if (other != nullptr && other->mState == kBodyFrozen) other = nullptr;
        if (pass == 0) {
          UpdateVelocities();
          if (other != nullptr) other->UpdateVelocities();
        }
        c->UpdateRelativeVelocity();
        const float normalSpeed = c->mNormalSpeed;
        // The negated less-than also skips a contact whose speed is NaN.
        if (!(normalSpeed < kImpulseApproachSpeed)) continue;

        // With a restitution of 0.3 and an approach at -2, the wanted change is 2.6: 2 to stop and
        // 0.6 to bounce.
        const float wanted = -(1.0f + c->mRestitution) * normalSpeed;
        const cVector3 arm = c->mOffset * c->mLeverArmScale;
        const cVector3 otherArm = c->mOtherOffset * c->mLeverArmScale;
        float j;
        if (other != nullptr) {
          j = PairContactImpulse(c->mOffset, *other, c->mOtherOffset, c->mNormal, wanted);
          AddImpulse(j * c->mNormal, arm);
          other->AddImpulse(-(j * c->mNormal), otherArm);
          // The partner solves its own contacts at once, so a push can travel through touching
          // bodies within one pass. The stack keeps it from re-entering a body already being
          // solved.
          if (!other->IsOnImpulseStack() && gImpulseStack.mTop < ImpulseStack::kDepthLimit - 1)
            other->ApplyCollisionImpulses(dt);
        } else {
          j = ContactImpulse(c->mOffset, c->mNormal, wanted);
          AddImpulse(j * c->mNormal, arm);
        }
        c->mNormalImpulse += j;
        applied = true;

        // Coulomb friction, limited by the normal impulse just applied.
        c->UpdateRelativeVelocity();
        if (j > kMinFrictionImpulse && c->mFriction > 0.0f) {
          const cVector3 tangent = c->mRelativeVelocity - c->mNormalSpeed * c->mNormal;
          const float slideSquared = tangent.LengthSquared();
          if (slideSquared >= kMinSlideSpeedSquared) {
            const float slide = std::sqrt(slideSquared);
            const cVector3 u = tangent / slide;
            const float stop = other != nullptr ? PairContactImpulse(c->mOffset, *other, c->mOtherOffset, u, slide)
                                                : ContactImpulse(c->mOffset, u, slide);
            // With a friction of 0.5 and j of 4 the limit is 2: a slide that needs 3 to stop is
            // only slowed, while one that needs 1 gets just 1, so friction does not reverse it.
            const float limit = c->mFriction * j;
            const float f = limit < stop ? limit : stop;
            AddImpulse(-(f * u), arm);
            if (other != nullptr) other->AddImpulse(f * u, otherArm);
          }
        }
      }
    }
    // Runs after the passes so that each contact is weighted once, by its summed impulse; the
    // partner gets the same weight with the normal reversed.
    for (BodyContact* c = mpFirstContact; c != nullptr; c = c->mpNext) {
      AccumulateWeighted(c->mNormalImpulse, c->mNormal, c->mOffset);
      if (c->mpOtherBody != nullptr)
        c->mpOtherBody->AccumulateWeighted(c->mNormalImpulse, -c->mNormal, c->mOtherOffset);
    }
  }

  --gImpulseStack.mTop;
}
