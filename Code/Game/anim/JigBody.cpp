// Light-physics bodies: integration on velocities, trial states, placement,
// and the contact bookkeeping of ragdoll parts.
#include "anim/JigBody.h"

#include <cstring>

#include "anim/JigPhysics.h"

namespace {

// Moves light-physics bodies by integrating velocities, and records what ragdoll parts touch.
// Forces gather in mForce and mTorque, IntegrateVelocity turns them into velocity, and
// IntegratePosition turns velocity into a pose that it passes to the collision volume. The trial
// copy lets a caller advance a body and then go back to the stored state. For a ragdoll part,
// PreStep marks the contact record as stale, the next OnContact starts a new one, and PostStep
// clears it if no contact came.
bool gJigRenderDebug = false;

float ClampComponent(float value, float limit) { return value < -limit ? -limit : (value > limit ? limit : value); }

// Each axis is limited on its own, so the direction can change: with limit 60, (120, 30, 0)
// becomes (60, 30, 0).
cVector3 ClampVector(const cVector3& v, float limit) {
  return {ClampComponent(v.x, limit), ClampComponent(v.y, limit), ClampComponent(v.z, limit)};
}

}  // namespace

bool GetJigRenderDebug() { return gJigRenderDebug; }

void SetJigRenderDebug(bool on) { gJigRenderDebug = on; }

JigBody::JigBody() {
  mVolume.mpOwner = this;
  mpCollisionVolume = &mVolume;
  // Gives the trial fields defined values, so a restore before the first explicit store is
  // harmless.
  StoreTrialState();
}

// A body dies out of its system, so the system never steps a dead body.
JigBody::~JigBody() {
  if (mpPhysics != nullptr) mpPhysics->RemoveBody(this);
}

void JigBody::PostStep(float) {}
void JigBody::PreStep(float) {}
void JigBody::OnContact(const BodyContact&) {}

// IntegrateVelocity multiplies by mInvMass, which cancels the mass here: at the default scale a
// body of any finite mass falls at 0.7 of gravity.
void JigBody::AddGravityForce() { mForce += WorldGravity * mGravityScale * mMass; }

void JigBody::ClampVelocities() {
  mLinearVelocity = ClampVector(mLinearVelocity, kMaxLinearSpeed);
  mAngularVelocity = ClampVector(mAngularVelocity, kMaxAngularSpeed);
}

void JigBody::IntegrateVelocity(float h, bool keepHistory) {
  if (keepHistory) {
    mPrevLinearVelocity = mLinearVelocity;
    mPrevAngularVelocity = mAngularVelocity;
  }
  // The clamp comes before the new force is added, so the result can pass the limit until the next
  // clamp. IntegratePosition clamps again before it moves the body.
  ClampVelocities();
  mLinearVelocity += mForce * mInvMass * h;
  mAngularVelocity += mWorldInvInertia.Transform(mTorque * h);
}

void JigBody::IntegratePosition(float h, bool keepHistory) {
  if (keepHistory) {
    mPrevPosition = mPosition;
    mPrevOrientation = mOrientation;
    mPrevRotation = mRotation;
  }
  ClampVelocities();
  mPosition += mLinearVelocity * h;
  // First-order quaternion step, which lengthens the quaternion slightly: at 10 radians per second
  // and h = 1/60 the length grows to about 1.0035, hence the normalising below.
  const cQuat spin = ((0.5f * h) * mAngularVelocity) * mOrientation;
  mOrientation = {mOrientation.x + spin.x, mOrientation.y + spin.y, mOrientation.z + spin.z, mOrientation.s + spin.s};
  mOrientation.NormaliseSafe();
  mRotation = cMatrix33::FromQuat(mOrientation);
  UpdateWorldInertia();
  if (keepHistory)
    mVolume.MoveTo(mPosition, mRotation);
  else
    mVolume.UpdateTransform(mPosition, mRotation);
}

// Integration does not use up the forces, so without this call between steps the old ones would
// act again.
void JigBody::ClearForces() {
  mForce = {0.0f, 0.0f, 0.0f};
  mTorque = {0.0f, 0.0f, 0.0f};
  mLinearImpulse = {0.0f, 0.0f, 0.0f};
  mAngularImpulse = {0.0f, 0.0f, 0.0f};
}

void JigBody::StoreTrialState() {
  mTrialPosition = mPosition;
  mTrialLinearVelocity = mLinearVelocity;
  mTrialRotation = mRotation;
  mTrialAngularVelocity = mAngularVelocity;
  mTrialOrientation = mOrientation;
}

// World inertia is not stored but rebuilt from the restored rotation. The previous state and the
// collision volume are left as they are.
void JigBody::RestoreTrialState() {
  mPosition = mTrialPosition;
  mLinearVelocity = mTrialLinearVelocity;
  mRotation = mTrialRotation;
  mAngularVelocity = mTrialAngularVelocity;
  mOrientation = mTrialOrientation;
  UpdateWorldInertia();
}

// The first pass normalises the orientation and rebuilds the rotation; the second copies that
// finished pose into the history. Existing velocities are kept, apart from the clamp.
void JigBody::PlaceAt(const cVector3& position) {
  mPosition = position;
  IntegratePosition(0.0f, true);
  IntegrateVelocity(0.0f, true);
  IntegratePosition(0.0f, true);
  IntegrateVelocity(0.0f, true);
}

void JigBody::RotateBy(const cMatrix33& m) {
  mOrientation = cQuat::FromMatrix(mRotation * m);
  mOrientation.NormaliseSafe();
  mRotation = cMatrix33::FromQuat(mOrientation);
  UpdateWorldInertia();
}

// ---------------------------------------------------------------------------
// Ragdoll parts

bool JigRagdollPart::Build(float mass, float inertiaRadius, const JigSphereRow& row, const cVector3& extraCentre,
                           float extraRadius) {
  const int32_t rowCount = row.mCount > 0 ? row.mCount : 0;
  const int32_t count = rowCount + (extraRadius > 0.0f ? 1 : 0);
  if (!mVolume.Allocate(count)) return false;
  // The extra sphere takes the last slot, after the row, so laying out a row of the same count
  // again does not overwrite it.
  if (extraRadius > 0.0f) mVolume.mpLocal[rowCount] = cSphere(extraCentre, extraRadius);
  LayOutSpheres(row);
  PhysicsBodyDesc desc;
  desc.mMass = mass;
  // Solid-sphere inertia, the same about every axis: mass 5 and radius 0.2 give 0.4 × 5 × 0.04 =
  // 0.08.
  const float inertia = 0.4f * mass * inertiaRadius * inertiaRadius;
  desc.mInertia = {{inertia, 0.0f, 0.0f}, {0.0f, inertia, 0.0f}, {0.0f, 0.0f, inertia}};
  Setup(desc);
  return true;
}

void JigRagdollPart::LayOutSpheres(const JigSphereRow& row) {
  const int32_t n = row.mCount < mVolume.mCount ? row.mCount : mVolume.mCount;
  for (int32_t i = 0; i < n; ++i) {
    // Three spheres get f = 0, 0.5 and 1. A single one stays at mFrom, which also avoids dividing
    // by zero.
    const float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    mVolume.mpLocal[i] = cSphere(row.mFrom + (row.mTo - row.mFrom) * f, row.mRadius);
  }
}

void JigRagdollPart::ResetPart() {
  ResetToPose({0.0f, 0.0f, 0.0f}, kMatrix33Identity);
  mLinearVelocity = {0.0f, 0.0f, 0.0f};
  mAngularVelocity = {0.0f, 0.0f, 0.0f};
  mPrevLinearVelocity = mLinearVelocity;
  mPrevAngularVelocity = mAngularVelocity;
  mSpeed = 0.0f;
  ClearContactState();
  // ClearContactState leaves kResetPending set, so the flags are zeroed here as well.
  mContactFlags = 0;
}

void JigRagdollPart::ClearContactState() {
  mContactFlags &= ~(kTouchedSkin | kTouchedBody);
  std::memset(mMaterials, 0, sizeof(mMaterials));
  mMaxContactSpeed = 0.0f;
}

void JigRagdollPart::PreStep(float) { mContactFlags |= kResetPending; }

// Only the first contact after PreStep clears the old record; later ones add to it. Contacts with
// another body set at most a flag and never reach the material set or the strongest contact.
void JigRagdollPart::OnContact(const BodyContact& contact) {
  if ((mContactFlags & kResetPending) != 0) {
    ClearContactState();
    mContactFlags &= ~kResetPending;
  }
  if (contact.mpOtherBody != nullptr) {
    if (contact.mPassTag != JigPhysics::kTagJigPair) mContactFlags |= kTouchedBody;
    return;
  }
  // One bit per material: index 70 sets bit 6 of word 2. The range check keeps larger indices from
  // writing past the array.
  if (contact.mMaterial < 32u * kMaterialWords) mMaterials[contact.mMaterial >> 5] |= 1u << (contact.mMaterial & 31);
  mContactFlags |= kTouchedSkin;
  const cVector3 velocity = mLinearVelocity + mAngularVelocity.Cross(contact.mOffset);
  const float speed = velocity.Length();
  // The maximum starts at 0 and ties pass, so even a contact at zero speed fills the fields. Speed
  // here is that of the part's touching point, sliding included.
  if (speed >= mMaxContactSpeed) {
    mMaxContactSpeed = speed;
    mContactPoint = mPosition + contact.mOffset;
    mContactNormal = contact.mNormal;
    mContactVelocity = velocity;
    mContactMaterial = contact.mMaterial;
  }
}

void JigRagdollPart::PostStep(float) {
  if (gJigRenderDebug && GetJigSubstep() == 0) DrawDebug();
  if ((mContactFlags & kResetPending) != 0) ClearContactState();
  mContactFlags &= ~kResetPending;
}

uint32_t JigRagdollPart::GetContact(cVector3* point, cVector3* normal, cVector3* velocity, uint32_t* material) const {
  // On 0 the outputs stay untouched. Any pointer may be null when the caller does not need that
  // value.
  if (!(mMaxContactSpeed >= kStrongContactSpeed)) return 0;
  if (point != nullptr) *point = mContactPoint;
  if (normal != nullptr) *normal = mContactNormal;
  if (velocity != nullptr) *velocity = mContactVelocity;
  if (material != nullptr) *material = mContactMaterial;
  return 1;
}

int32_t JigRagdollPart::DrawDebug() const {
  int32_t visited = 0;
  for (int32_t i = 0; i < mVolume.mCount; ++i) visited += mVolume.mpWorld[i].radius > 0.0f ? 1 : 0;
  return visited;
}

// ---------------------------------------------------------------------------
// Blobs

Blob::Blob(float radius) : mRadius(radius) {
  // Only the radii scale with the argument; the centres stay one unit out. Radius 0.5 gives 0.5,
  // 0.55, 0.25 and 0.3.
  const cSphere spheres[4] = {{{0.0f, 0.0f, 1.0f}, radius},
                              {{0.0f, 0.0f, -1.0f}, 1.1f * radius},
                              {{1.0f, 0.0f, 0.0f}, 0.5f * radius},
                              {{-1.0f, 0.0f, 0.0f}, 0.6f * radius}};
  mVolume.CopySpheres(spheres, 4);
  mVolume.SetTransform(mPosition, mRotation);
}

// Uses a fixed 0.5, so mGravityScale has no effect on a blob.
void Blob::AddGravityForce() { mForce += WorldGravity * mMass * 0.5f; }
