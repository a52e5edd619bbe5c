// CollisionVolume: the base behaviour of every slot.
#include "physics/collision/CollisionVolume.h"

// Gives each slot a default for volumes that do not override it: the placement slots empty the
// bounds and keep no pose, Translate does nothing, the volume stays enabled, and a ray cast
// misses.
CollisionVolume::~CollisionVolume() = default;

void CollisionVolume::SetTransform(const cVector3&, const cMatrix33&) { mBounds.Reset(); }
void CollisionVolume::MoveTo(const cVector3&, const cMatrix33&) { mBounds.Reset(); }
void CollisionVolume::UpdateTransform(const cVector3&, const cMatrix33&) { mBounds.Reset(); }
void CollisionVolume::Translate(const cVector3&) {}
uint32_t CollisionVolume::IsCollisionDisabled() const { return 0; }
float CollisionVolume::RayCast(const cVector3&, const cVector3&, const uint32_t*, int32_t) { return kRayMiss; }
const CollisionTriangle* CollisionVolume::GetHitTriangle() const { return nullptr; }
