// PhysicalEntity: the body link, the world-grid record and the substep hooks.
#include "world/PhysicalEntity.h"

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "world/ObjectList.h"
#include "world/SessionNotify.h"

// The simulation reads the entity's life state through SimEntity.
static_assert(SimEntity::kLifeLive == kEntityLive && SimEntity::kLifeRemove == kEntityRemove);

namespace {

// Where a body-less entity stands.
const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
const cMatrix33 kIdentity = [] {
  cMatrix33 m;
  m.SetIdentity();
  return m;
}();

}  // namespace

PhysicalEntity::PhysicalEntity(uint32_t kind)
    : Entity(kind), mCamBox(0), mpBody(nullptr), mpCollisionVolume(nullptr), mbDynamic(0), mbNoLateUpdate(1) {}

PhysicalEntity::PhysicalEntity(uint32_t kind, cPhysicsBody* body, bool dynamic) : PhysicalEntity(kind) {
  mbDynamic = dynamic ? 1u : 0u;
  if (body != nullptr) SetBody(body);
}

PhysicalEntity::~PhysicalEntity() {
  SetCamBox(0);
  NotifySession(kSessionEventPhysicalEntityDestroyed, reinterpret_cast<intptr_t>(this));
  LeaveWorldGrid();
  // Leave the lists while the body link is still ours: leaving the physical
  // lists empties the body's contacts.
  ObjectList::RemoveFromAllLists(this);
}

const cVector3& PhysicalEntity::GetPosition() const { return mpBody != nullptr ? mpBody->mPosition : kOrigin; }

const cMatrix33& PhysicalEntity::GetOrientation() const { return mpBody != nullptr ? mpBody->mRotation : kIdentity; }

void PhysicalEntity::PostPhysicsUpdate(float) {}
void PhysicalEntity::PostPhysicsAlways(float) {}
void PhysicalEntity::ApplyForces(float) {}
void PhysicalEntity::PrePhysics(float) {}

void PhysicalEntity::ClearContacts() {
  if (mpBody != nullptr) mpBody->ClearContacts();
}

void PhysicalEntity::SyncFromBody() {}
void PhysicalEntity::UpdateAttachments(float) {}
void PhysicalEntity::PreCollide(float) {}
void PhysicalEntity::PostForces(float) {}
void PhysicalEntity::ContactCallback() {}

void PhysicalEntity::UpdateWorldGrid() { SimEntity::UpdateWorldGrid(); }

void PhysicalEntity::LateUpdate(float) {}

int32_t PhysicalEntity::SetCamBox(int32_t camBox) {
  mCamBox = camBox;
  return camBox;
}

void PhysicalEntity::SetBody(cPhysicsBody* body) {
  if (body != nullptr) {
    // A body handed over to another must not keep pointing here.
    if (mpBody != nullptr && mpBody != body && mpBody->mpOwnerEntity == this) mpBody->mpOwnerEntity = nullptr;
    mpBody = body;
    body->mpOwnerEntity = this;
    return;
  }
  if (mpBody != nullptr && mpBody->mpOwnerEntity == this) mpBody->mpOwnerEntity = nullptr;
  mpBody = nullptr;
}
