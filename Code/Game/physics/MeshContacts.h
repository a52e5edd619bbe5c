// The contact generators of the moving kinds against triangle meshes (the
// level's collision skin, static and added mesh instances, moving meshes of
// Colliding-list entities) and of vehicle spheres against hulls.
//
// Rules:
// - Every generator works sphere by sphere, swept from the previous to the
//   current centre, and every candidate passes IsContactSane before a
//   record is taken; a full pool drops the candidate silently and the
//   generator goes on with the next sphere.
// - Surface friction, hardness and damping come from the published surface
//   materials at the triangle's material index, with the global scales.
// - Each returns the number of records it committed (mirrors not counted).
// - A mesh query fills one shared leaf list, so generators never nest.
// - Main thread only; nothing allocates but pool records.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"
#include "physics/ContactSanity.h"

struct CollisionTriangle;
class CollisionTriMesh;
class CollisionSphereSet;
class CollisionHull;
class SimEntity;
class TrafficCollisionVolume;
class VehicleCollisionVolume;

// The plausibility test of every contact candidate.
inline bool ContactIsValid(const cPlane& plane, float depth, float previousDepth) {
  return IsContactSane(plane, depth, previousDepth) != 0;
}

// −1 for negative x, else 1 (also for −0 and NaN).
inline float SignOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// The unit direction of the triangle's edge V2 − V1 when |V1 − V0|² >
// |V0 − V2|² > |V2 − V1|², else of V0 − V2 (zero for a zero edge).
cVector3 TriangleEdgeDirection(const CollisionTriangle& triangle);

// Sphere-set body against a static mesh (other body: the mesh's owner).
int32_t CollideSpheresWithMesh(const CollisionTriMesh& mesh, CollisionSphereSet& spheres);
// Against the mesh of a Colliding-list entity, in that entity's frame; the
// contacts carry the surface's velocity and wake the sphere set's body.
int32_t CollideSpheresWithMovingMesh(CollisionSphereSet& spheres, const SimEntity& entity);
// A traffic vehicle's body spheres against a static mesh.
int32_t CollideTrafficWithMesh(TrafficCollisionVolume& traffic, const CollisionTriMesh& mesh);
// A vehicle against a static mesh: the ground scan (which may suspend the
// model's safe ground), then wheel-sphere and body-sphere contacts.
int32_t CollideVehicleWithMesh(VehicleCollisionVolume& vehicle, const CollisionTriMesh& mesh);
// A vehicle against the mesh of a Colliding-list entity (no ground scan).
int32_t CollideVehicleWithMovingMesh(VehicleCollisionVolume& vehicle, const SimEntity& entity);
// Spheres of a vehicle (its wheel spheres) against a hull: vehicle contacts
// of the vehicle's model, on the face the sphere crossed last when it moved.
int32_t CollideVehicleSpheresWithHull(CollisionSphereSet& spheres, CollisionHull& hull,
                                      VehicleCollisionVolume& vehicle);
