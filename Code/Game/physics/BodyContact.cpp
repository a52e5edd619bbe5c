// The body contact pool, taking and committing records, and the relative
// velocity at a contact.
#include "physics/BodyContact.h"

#include "physics/cPhysicsBody.h"

namespace {

// Hands out contact records from one fixed pool and links them into the lists of the bodies they
// push. A caller takes a record with Alloc, fills it and calls Commit, which gives a second body
// its own reversed copy. The two counters must be zeroed together with the pool, because Alloc
// decides by them.
ContactPool<BodyContact> gBodyContactPool;
int32_t gTaken = 0;      // records taken in the substep
int32_t gPairTaken = 0;  // of those, records with a second body

}  // namespace

bool BodyContact::InitPool(int32_t count) {
  gTaken = 0;
  gPairTaken = 0;
  return gBodyContactPool.Resize(count);
}

void BodyContact::ResetPool() {
  gBodyContactPool.Reset();
  gTaken = 0;
  gPairTaken = 0;
}

int32_t BodyContact::GetTakenCount() { return gTaken; }
int32_t BodyContact::GetPairTakenCount() { return gPairTaken; }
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
  // A pair record counts twice, and so does its mirror: one committed pair adds 4 to the sum, so
  // 100 mirrored pairs close a pool of 400 to world contacts as well.
  if (gTaken + gPairTaken >= gBodyContactPool.GetCapacity()) return nullptr;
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

// The record must be filled before this call, since the mirror copies its values here. The mirror
// is linked directly rather than committed, which would mirror it again without end.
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
  // With the normal pointing up, a body falling at 3 onto a still surface gives -3.
  mNormalSpeed = velocity.Dot(mNormal);
  mUpAlignment = body.mRotation.row[1].Dot(mNormal);
}
