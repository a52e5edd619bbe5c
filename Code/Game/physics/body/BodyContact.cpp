// The body contact pool, taking and committing records, and the relative
// velocity at a contact.
#include "physics/body/BodyContact.h"

#include <algorithm>

#include "physics/body/cPhysicsBody.h"

namespace {

ContactPool<BodyContact> gBodyContactPool;
// The bodies whose lists link records of the pool, each once; a slot of a
// body that went away is null. Every noted body holds a record, so the
// pool's size is room enough.
ContactPool<cPhysicsBody*> gListedBodies;
int32_t gSharedCount = 0;  // the records every contact may take, as counted
int32_t gTaken = 0;        // records taken in the substep
int32_t gPairTaken = 0;    // of those, records with a second body

// Unlinks the pool's records from every noted body's list.
void ReleaseListedBodies() {
  for (int32_t i = 0; cPhysicsBody** slot = gListedBodies.GetTaken(i); ++i)
    if (*slot != nullptr) (*slot)->ReleasePoolContacts();
  gListedBodies.Reset();
}

}  // namespace

bool BodyContact::InitPool(int32_t count, int32_t worldReserve) {
  ReleaseListedBodies();
  gTaken = 0;
  gPairTaken = 0;
  if (count < 0) count = 0;
  if (worldReserve < 0) worldReserve = 0;
  const bool made = gBodyContactPool.Resize(count + worldReserve) && gListedBodies.Resize(count + worldReserve);
  gSharedCount = made ? count : 0;
  return made;
}

int32_t BodyContact::WorldReserveFor(int32_t dynamicEntities) {
  const int32_t entities = std::clamp(dynamicEntities, 0, kMaxReserveEntities);
  return entities * kWorldContactsPerEntity;
}

void BodyContact::ResetPool() {
  ReleaseListedBodies();
  gBodyContactPool.Reset();
  gTaken = 0;
  gPairTaken = 0;
}

void BodyContact::NoteListed(cPhysicsBody* body) {
  // A full note (lists linking records held elsewhere) leaves the body
  // unnoted, and so noted again at its next contact.
  if (cPhysicsBody** slot = gListedBodies.Take()) {
    *slot = body;
    body->mbListedInPool = 1;
  }
}

void BodyContact::ForgetListed(const cPhysicsBody* body) {
  for (int32_t i = 0; cPhysicsBody** slot = gListedBodies.GetTaken(i); ++i)
    if (*slot == body) *slot = nullptr;
}

bool BodyContact::IsPoolRecord(const BodyContact* record) { return gBodyContactPool.Holds(record); }

int32_t BodyContact::GetTakenCount() { return gTaken; }
int32_t BodyContact::GetPoolCapacity() { return gBodyContactPool.GetCapacity(); }
BodyContact* BodyContact::GetTaken(int32_t index) { return gBodyContactPool.GetTaken(index); }

void BodyContact::Clear() {
  mFriction = 0.0f;
  mRestitution = 0.0f;
  mMaterial = 0;
  mBump = 0;
  mPassTag = 0;
  mNormalImpulse = 0.0f;
  mLeverArmScale = 1.0f;
  mSurfaceVelocity = {0.0f, 0.0f, 0.0f};
}

BodyContact* BodyContact::Alloc(cPhysicsBody* body, cPhysicsBody* otherBody) {
  // Pair records stop at the shared count; world records may go on into the
  // reserve beyond it.
  const int32_t limit = otherBody != nullptr ? gSharedCount : gBodyContactPool.GetCapacity();
  if (gTaken + gPairTaken >= limit) return nullptr;
  BodyContact* contact = gBodyContactPool.Take();
  if (contact == nullptr) return nullptr;
  contact->mpBody = body;
  contact->mpOtherBody = otherBody;
  contact->mpNext = nullptr;
  contact->mpPrev = nullptr;
  contact->Clear();
  ++gTaken;
  if (otherBody != nullptr) ++gPairTaken;
  return contact;
}

void BodyContact::Commit() {
  mpBody->AddContact(this);
  if (mpOtherBody == nullptr) return;
  BodyContact* mirror = Alloc(mpOtherBody, mpBody);
  // A refused mirror leaves the contact one-sided for the substep.
  if (mirror == nullptr) return;
  mirror->mOffset = mOtherOffset;
  mirror->mOtherOffset = mOffset;
  mirror->mPoint = mPoint;
  mirror->mNormal = -mNormal;
  mirror->mPlaneDistance = 0.0f - mPlaneDistance;
  mirror->mDepth = mDepth;
  mirror->mPlaneDepth = mPlaneDepth;
  mirror->mFriction = mFriction;
  mirror->mRestitution = mRestitution;
  mpOtherBody->AddContact(mirror);
}

void BodyContact::UpdateRelativeVelocity() {
  const cPhysicsBody& body = *mpBody;
  cVector3 velocity = body.mLinearVelocity + body.mAngularVelocity.Cross(mOffset);
  if (mpOtherBody != nullptr)
    velocity -= mpOtherBody->mLinearVelocity + mpOtherBody->mAngularVelocity.Cross(mOtherOffset);
  else
    velocity -= mSurfaceVelocity;
  mRelativeVelocity = velocity;
  mNormalSpeed = velocity.Dot(mNormal);
  mUpAlignment = body.mRotation.row[1].Dot(mNormal);
}
