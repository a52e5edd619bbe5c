// PhysicalEntity: the body link, the world-grid node and the substep hooks.
#include "world/PhysicalEntity.h"

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/CollisionVolume.h"
#include "physics/cPhysicsBody.h"
#include "world/ObjectList.h"
#include "world/SessionNotify.h"

namespace {

PhysicalEntityGridHooks gGridHooks{};
bool gbGridHooksSet = false;

// Where a body-less entity stands.
const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
const cMatrix33 kIdentity = [] {
  cMatrix33 m;
  m.SetIdentity();
  return m;
}();

}  // namespace

void SetPhysicalEntityGridHooks(const PhysicalEntityGridHooks* hooks) {
  gbGridHooksSet = hooks != nullptr;
  gGridHooks = hooks != nullptr ? *hooks : PhysicalEntityGridHooks{};
}

PhysicalEntity::PhysicalEntity(uint32_t kind)
    : Entity(kind),
      mpGridNode(nullptr),
      mCamBox(0),
      mpBody(nullptr),
      mpCollisionVolume(nullptr),
      mbDynamic(0),
      mbNoLateUpdate(1) {}

PhysicalEntity::PhysicalEntity(uint32_t kind, cPhysicsBody* body, bool dynamic) : PhysicalEntity(kind) {
  mbDynamic = dynamic ? 1u : 0u;
  if (body != nullptr) SetBody(body);
}

PhysicalEntity::~PhysicalEntity() {
  SetCamBox(0);
  NotifySession(kSessionEventPhysicalEntityDestroyed, reinterpret_cast<intptr_t>(this));
  if (mpGridNode != nullptr) {
    if (gGridHooks.mpRemove != nullptr) gGridHooks.mpRemove(mpGridNode);
    mpGridNode = nullptr;
  }
  // Leave the lists while the body link is still ours: leaving the physical
  // lists empties the body's contacts.
  ObjectList::RemoveFromAllLists(this);
}

const cVector3& PhysicalEntity::GetPosition() const { return mpBody != nullptr ? mpBody->mPosition : kOrigin; }

const cMatrix33& PhysicalEntity::GetOrientation() const {
  return mpBody != nullptr ? mpBody->mRotation : kIdentity;
}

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

void PhysicalEntity::UpdateWorldGrid() {
  if (!gbGridHooksSet) return;
  cBBox bounds;
  GetGridBounds(bounds);
  if (mpGridNode == nullptr) {
    if (gGridHooks.mpAdd != nullptr) mpGridNode = gGridHooks.mpAdd(this, bounds);
  } else if (gGridHooks.mpInsert != nullptr) {
    gGridHooks.mpInsert(mpGridNode, bounds);
  }
}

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

void PhysicalEntity::GetGridBounds(cBBox& bounds) const {
  if (mpCollisionVolume != nullptr && mpCollisionVolume->mBounds.min.x <= mpCollisionVolume->mBounds.max.x) {
    bounds = mpCollisionVolume->mBounds;
    return;
  }
  const cVector3& position = GetPosition();
  bounds = cBBox(position, position);
}
