// VehicleCollisionVolume and TrafficCollisionVolume: ownership and placement.
#include "physics/vehicle/VehicleCollisionVolume.h"

#include "physics/body/SimEntity.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cWheel.h"

namespace {

// Keeps the collision volumes of game and traffic vehicles in step with their bodies. SetOwner
// comes before placement, because it caches the handling model whose wheels position the wheel
// spheres. SetTransform and MoveTo then hand the pose to the nested volumes and gather their
// bounds, while Translate only shifts what is already placed.
void ShiftBox(cBBox& box, const cVector3& offset) {
  box.min += offset;
  box.max += offset;
}

}  // namespace

VehicleCollisionVolume::VehicleCollisionVolume()
    : CollisionVolume(kVolumeVehicle), mpVehicle(nullptr), mpModel(nullptr) {
  mBodySphereBox.Reset();
}

VehicleCollisionVolume::~VehicleCollisionVolume() = default;

void VehicleCollisionVolume::SetOwner(SimEntity* vehicle) {
  mpVehicle = vehicle;
  mpModel = vehicle != nullptr ? vehicle->GetHandlingModel() : nullptr;
  cPhysicsBody* body = vehicle != nullptr ? vehicle->GetBody() : nullptr;
  mpOwner = body;
  mWheelSpheres.mpOwner = body;
  mCompound.mpOwner = body;
  // The hull and the sphere set carry owner fields of their own, which the contact generators read
  // directly, so setting the compound's alone would not reach them.
  mCompound.mHull.mpOwner = body;
  mCompound.mSpheres.mpOwner = body;
}

void VehicleCollisionVolume::PlaceWheelSpheres() {
  if (mpModel == nullptr || mWheelSpheres.mpLocal == nullptr) return;
  for (int32_t i = 0; i < mWheelSpheres.mCount; ++i) {
    const cWheel* wheel = mpModel->GetWheel(i);
    // A wheel the model lacks leaves its sphere at its last local centre.
    if (wheel == nullptr) continue;
    // Kept as the game places it: raised straight up in body axes, not along
    // the suspension axis (the two differ only for a tilted axis).
    mWheelSpheres.mpLocal[i].centre = wheel->mAttachPoint + cVector3(0.0f, wheel->mSuspensionPosition, 0.0f);
  }
}

void VehicleCollisionVolume::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mBounds.Reset();
  // Must precede the wheel set's SetTransform, which would otherwise place the spheres from the
  // previous suspension positions.
  PlaceWheelSpheres();
  mWheelSpheres.SetTransform(position, rotation);
  mCompound.SetTransform(position, rotation);
  mBounds.Add(mWheelSpheres.mBounds);
  mBounds.Add(mCompound.mBounds);
  // Built from local spheres, so it does not depend on the pose; MoveTo can therefore leave it
  // alone unless the body spheres themselves change.
  mBodySphereBox.Reset();
  const CollisionSphereSet& body = mCompound.mSpheres;
  if (body.mpLocal != nullptr)
    for (int32_t i = 0; i < body.mCount; ++i) mBodySphereBox.AddSphere(body.mpLocal[i]);
}

void VehicleCollisionVolume::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mBounds.Reset();
  PlaceWheelSpheres();
  mWheelSpheres.MoveTo(position, rotation);
  mCompound.MoveTo(position, rotation);
  mBounds.Add(mWheelSpheres.mBounds);
  mBounds.Add(mCompound.mBounds);
}

// Suspension travel since the last placement is not picked up here, only by SetTransform or
// MoveTo.
void VehicleCollisionVolume::Translate(const cVector3& offset) {
  mWheelSpheres.Translate(offset);
  mCompound.Translate(offset);
  ShiftBox(mBounds, offset);
}

TrafficCollisionVolume::TrafficCollisionVolume() : CollisionVolume(kVolumeTraffic) {}

TrafficCollisionVolume::~TrafficCollisionVolume() = default;

void TrafficCollisionVolume::SetOwner(cPhysicsBody* model) {
  mpOwner = model;
  mCompound.mpOwner = model;
  mCompound.mHull.mpOwner = model;
  mCompound.mSpheres.mpOwner = model;
}

void TrafficCollisionVolume::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mCompound.SetTransform(position, rotation);
  // A copy, so it has to be refreshed after every change to the compound.
  mBounds = mCompound.mBounds;
}

void TrafficCollisionVolume::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mCompound.MoveTo(position, rotation);
  mBounds = mCompound.mBounds;
}

void TrafficCollisionVolume::Translate(const cVector3& offset) {
  mCompound.Translate(offset);
  ShiftBox(mBounds, offset);
}
