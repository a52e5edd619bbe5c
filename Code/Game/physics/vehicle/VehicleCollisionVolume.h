// The collision volumes of game vehicles (type 1) and traffic vehicles
// (type 12).
//
// Rules:
// - A vehicle volume is a wheel sphere set (one sphere per wheel of its
//   handling model) and a compound (body hull and body spheres); its bounds
//   are the union of the two. Placing it first moves each wheel sphere to
//   the attachment point of its wheel raised by the suspension position,
//   (0, position, 0) in body axes whatever the wheel's suspension axis.
// - A vehicle volume's owner is the vehicle entity; its handling model (the
//   entity's body) is reached through the entity and owns every member.
//   Members are filled by the vehicle's loader.
// - A traffic volume is a compound whose bounds it shares; its owner is the
//   traffic model.
// - UpdateTransform keeps the base behaviour (the bounds are emptied).
// - Placement allocates nothing.
#pragma once

#include "Kiln/cBBox.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionVolume.h"

class cPhysicalObject;
class SimEntity;

class VehicleCollisionVolume : public CollisionVolume {
 public:
  VehicleCollisionVolume();
  ~VehicleCollisionVolume() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;

  // The owner is the vehicle entity, not its handling model: the entity
  // decides what the volume collides for (it is what the broadphase files),
  // and the model, which a vehicle embeds, is reached through it
  // (SimEntity::GetHandlingModel, read here once: the model lives as long as
  // its vehicle). The entity's body becomes the owner body of every member
  // and the base owner field, so code that reads a volume's owner as a body
  // needs no case for vehicles. Null clears the owner.
  void SetOwner(SimEntity* vehicle);
  SimEntity* GetVehicle() const { return mpVehicle; }
  cPhysicalObject* GetModel() const { return mpModel; }

  CollisionSphereSet mWheelSpheres;
  CollisionCompound mCompound;
  cBBox mBodySphereBox;  // local box of the body spheres (SetTransform rebuilds it)

 private:
  void PlaceWheelSpheres();

  SimEntity* mpVehicle;
  cPhysicalObject* mpModel;
};

class TrafficCollisionVolume : public CollisionVolume {
 public:
  TrafficCollisionVolume();
  ~TrafficCollisionVolume() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;

  // The traffic model's body.
  void SetOwner(cPhysicsBody* model);

  CollisionCompound mCompound;
};
