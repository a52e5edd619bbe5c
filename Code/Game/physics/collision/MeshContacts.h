// The contact generators of sphere sets against triangle meshes (the level's
// collision skin, static and added mesh instances, moving meshes of
// Colliding-list entities), and the mesh walks and frames that the vehicles'
// generators (VehicleMeshContacts.h) share with them.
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

#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/ContactSanity.h"

struct BodyContact;
struct CollisionTriangle;
class CollisionSphereSet;
class SimEntity;

// The plausibility test of every contact candidate.
inline bool ContactIsValid(const cPlane& plane, float depth, float previousDepth) {
  return IsContactSane(plane, depth, previousDepth) != 0;
}

// Visits the triangles of the mesh's leaves that meet box, each once, in node
// then triangle order, until visit returns false.
template <typename Visit>
void ForEachMeshTriangle(const CollisionTriMesh& mesh, const cBBox& box, Visit&& visit) {
  const BoxTreeNode* const* leaves;
  const int32_t leafCount = mesh.GetLeavesInBox(box, leaves);
  for (int32_t l = 0; l < leafCount; ++l) {
    const BoxTreeNode& leaf = *leaves[l];
    for (int32_t t = leaf.mFirst; t < leaf.mFirst + leaf.mCount; ++t) {
      if (!visit(mesh.mpTriangles[t])) return;
    }
  }
}

// A mesh's frame: world = local × rotation + position.
struct MeshFrame {
  cVector3 position;
  cMatrix33 rotation;
  cVector3 ToLocal(const cVector3& world) const { return rotation.Transform(world - position); }
  cPlane PlaneToWorld(const cPlane& local) const {
    cPlane world;
    world.normal = local.normal * rotation;
    world.d = local.d - world.normal.Dot(position);
    return world;
  }
};

// The mean of a triangle's corners.
cVector3 TriangleCentroid(const CollisionTriangle& triangle);
// Copies the contact plane and the two depths into a record.
void FillContactPlane(BodyContact& c, const cPlane& plane, float depth, float previousDepth);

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
