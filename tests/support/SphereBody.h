// A test body made of spheres: a physics body of the mass with the same
// inertia about every axis, posed at a position without rotation, and a
// sphere set (spheres in the body's frame) owned by it and placed with it.
// Shared by the physics and world tests.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cSphere.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"

inline void SetUpSphereBody(cPhysicsBody& body, CollisionSphereSet& set, const cVector3& position,
                            const cSphere* spheres, int32_t count, float mass, float inertia) {
  PhysicsBodyDesc desc;
  desc.mMass = mass;
  desc.mInertia = {{inertia, 0, 0}, {0, inertia, 0}, {0, 0, inertia}};
  body.Setup(desc);
  body.ResetToPose(position, kMatrix33Identity);
  set.CopySpheres(spheres, count);
  set.mpOwner = &body;
  set.SetTransform(position, kMatrix33Identity);
}

// A solid ball: one sphere at the body's centre, inertia 0.4 m r².
inline void SetUpBall(cPhysicsBody& body, CollisionSphereSet& set, const cVector3& position, float radius, float mass) {
  const cSphere sphere({0, 0, 0}, radius);
  SetUpSphereBody(body, set, position, &sphere, 1, mass, 0.4f * mass * radius * radius);
}
