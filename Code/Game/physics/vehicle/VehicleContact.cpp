// The vehicle contact pool and committing a record to its wheel.
#include "physics/vehicle/VehicleContact.h"

#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/cWheel.h"

namespace {

// Hands out wheel contact records from one fixed pool and files each finished record with its
// wheel. InitPool sizes the pool first; a caller then takes a record with Alloc, fills it and
// calls Commit, which also mirrors it for a second body. gTaken counts the records taken since the
// last InitPool or ResetPool.
ContactPool<VehicleContact> gVehicleContactPool;
int32_t gTaken = 0;

}  // namespace

bool VehicleContact::InitPool(int32_t count) {
  gTaken = 0;
  return gVehicleContactPool.Resize(count);
}

void VehicleContact::ResetPool() {
  gVehicleContactPool.Reset();
  gTaken = 0;
}

int32_t VehicleContact::GetTakenCount() { return gTaken; }

VehicleContact* VehicleContact::Alloc(cPhysicsBody* body, int32_t sphereIndex, cWheel* wheel, cPhysicsBody* otherBody) {
  if (gTaken >= gVehicleContactPool.GetCapacity()) return nullptr;
  VehicleContact* contact = gVehicleContactPool.Take();
  if (contact == nullptr) return nullptr;
  contact->mContact.Clear();
  contact->mContact.mpNext = nullptr;
  contact->mContact.mpPrev = nullptr;
  contact->mContact.mpBody = body;
  contact->mContact.mpOtherBody = otherBody;
  contact->mSurfaceDamping = 0.0f;
  contact->mSphereIndex = sphereIndex;
  contact->mpWheel = wheel;
  contact->mpNext = nullptr;
  contact->mpPrev = nullptr;
  ++gTaken;
  return contact;
}

void VehicleContact::Commit() {
  if (mpWheel != nullptr) mpWheel->AddContact(this);
  const BodyContact& c = mContact;
  if (c.mpOtherBody == nullptr) return;
  BodyContact* mirror = BodyContact::Alloc(c.mpOtherBody, c.mpBody);
  // With no mirror record left, the wheel still keeps its contact and only the other body goes
  // without.
  if (mirror == nullptr) return;
  mirror->mOffset = c.mOtherOffset;
  mirror->mOtherOffset = c.mOffset;
  mirror->mPoint = c.mPoint;
  mirror->mNormal = -c.mNormal;
  // The same plane seen from the other side: normal (0, 1, 0) with distance 2 becomes (0, -1, 0)
  // with -2. Subtracting from zero keeps a zero distance at +0.
  mirror->mPlaneDistance = 0.0f - c.mPlaneDistance;
  mirror->mDepth = c.mDepth;
  mirror->mPlaneDepth = c.mPlaneDepth;
  mirror->mFriction = c.mFriction;
  mirror->mRestitution = c.mRestitution;
  c.mpOtherBody->AddContact(mirror);
}
