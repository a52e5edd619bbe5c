// TrashEffect: the step and the walk of the owner's contacts.
#include "world/TrashEffect.h"

#include "physics/body/BodyContact.h"
#include "world/TrashObject.h"

TrashEffect::~TrashEffect() = default;

void TrashEffect::Step(float dt, int32_t stop) {
  // Reset before the contacts are walked, so a value left by the last step does not scale this
  // one's emission.
  mIntensity = 1.0f;
  if (stop != 0)
    KillAll();
  else
    EmitFromContacts(dt);
}

void TrashEffect::Burst() {}
void TrashEffect::KillAll() {}
void TrashEffect::Bind() {}

void TrashEffect::EmitFromContacts(float dt) {
  if (mpOwner == nullptr) return;
  const cPhysicsBody& body = mpOwner->GetLightBody();
  const cVector3 u = body.mLinearVelocity;
  for (const BodyContact* c = body.mpFirstContact; c != nullptr; c = c->mpNext) {
    const cVector3& d = c->mNormal;
    // Needs a normal of unit length. With u = (3, -4, 0) and d = (0, 1, 0) the dot product is -4,
    // so normal is (0, -4, 0), tangential is (3, 0, 0) and the speeds passed on are 4 and 3.
    const cVector3 normal = d * u.Dot(d);
    const cVector3 tangential = u - normal;
    EmitAtContact(dt, *c, c->mMaterial, tangential, tangential.Length(), normal, normal.Length());
  }
}

void TrashEffect::EmitOne(const cVector3&, const cVector3&, float) {}
void TrashEffect::EmitAtContact(float, const BodyContact&, uint32_t, const cVector3&, float, const cVector3&, float) {}
