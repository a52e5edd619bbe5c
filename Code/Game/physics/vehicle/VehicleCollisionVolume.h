// The collision volumes of game vehicles (type 1) and traffic vehicles
// (type 12).
//
// Rules:
// - A vehicle volume is a wheel sphere set (one sphere per wheel of its
//   handling model) and a compound (body hull and body spheres); its bounds
//   are the union of the two. Placing it first moves each wheel sphere to
//   its wheel's centre in body axes: the attachment point moved along the
//   suspension axis by the suspension position.
// - A traffic volume is a compound whose bounds it shares.
// - The owner is the handling model (the vehicle's body); SetOwner makes it
//   the owner of every member. Members are filled by the vehicle's loader.
// - UpdateTransform keeps the base behaviour (the bounds are emptied).
// - Placement allocates nothing.
#pragma once

#include "Kiln/cBBox.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionVolume.h"

class cPhysicalObject;

class VehicleCollisionVolume : public CollisionVolume {
 public:
  VehicleCollisionVolume();
  ~VehicleCollisionVolume() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;

  void SetOwner(cPhysicalObject* model);
  cPhysicalObject* GetModel() const { return mpModel; }

  CollisionSphereSet mWheelSpheres;
  CollisionCompound mCompound;
  cBBox mBodySphereBox;  // local box of the body spheres (SetTransform rebuilds it)

 private:
  void PlaceWheelSpheres();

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
