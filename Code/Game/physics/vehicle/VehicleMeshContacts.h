// The contact generators of game and traffic vehicles against triangle meshes
// (the level's collision skin and static instances, moving meshes of
// Colliding-list entities) and of vehicle wheel spheres against hulls.
//
// Rules: as for the mesh generators (MeshContacts.h): sphere by sphere, swept
// from the previous to the current centre, every candidate sane before a
// record is taken, a full pool dropping it silently; each returns the records
// it committed. Main thread only; nothing allocates but pool records.
#pragma once

#include <cstdint>

class CollisionHull;
class CollisionSphereSet;
class CollisionTriMesh;
class SimEntity;
class TrafficCollisionVolume;
class VehicleCollisionVolume;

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
