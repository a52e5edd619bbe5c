// The mesh contact generators and the helpers they share with the vehicles'.
#include "physics/collision/MeshContacts.h"

#include <cmath>

#include "physics/body/BodyContact.h"
#include "physics/body/SimEntity.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/StaticTriangleContacts.h"
#include "physics/collision/SurfacePhysics.h"

namespace {
// Turns overlaps between a body's spheres and mesh triangles into contact records, for a fixed
// mesh or one carried by a moving entity. The fixed case hands each nearby triangle to the shared
// static-triangle test. The moving case brings the spheres into the mesh's frame, tests there, and
// turns the resulting plane back to world space before filling a record.
const cVector3 kZero{0.0f, 0.0f, 0.0f};
}  // namespace

// A corner that GetVertex does not deliver adds nothing, yet the divisor stays 3.
cVector3 TriangleCentroid(const CollisionTriangle& triangle) {
  cVector3 sum = kZero;
  for (int32_t i = 0; i < 3; ++i) {
    cVector3 v;
    if (triangle.GetVertex(i, v)) sum += v;
  }
  return sum * (1.0f / 3.0f);
}

void FillContactPlane(BodyContact& c, const cPlane& plane, float depth, float previousDepth) {
  c.mNormal = plane.normal;
  c.mPlaneDistance = plane.d;
  c.mDepth = depth;
  c.mPlaneDepth = previousDepth;
}

cVector3 TriangleEdgeDirection(const CollisionTriangle& triangle) {
  cVector3 v[3] = {kZero, kZero, kZero};
  for (int32_t i = 0; i < 3; ++i) triangle.GetVertex(i, v[i]);
  const float a = (v[1] - v[0]).LengthSquared();
  const float b = (v[2] - v[1]).LengthSquared();
  const float c = (v[0] - v[2]).LengthSquared();
  // Squared lengths a=25, b=9, c=16 pass both tests and give V2 − V1; a tie or any other order
  // gives V0 − V2.
  cVector3 direction = (a > c && c > b) ? v[2] - v[1] : v[0] - v[2];
  const float length = direction.Length();
  if (length > 0.0f) direction *= 1.0f / length;
  return direction;
}

int32_t CollideSpheresWithMesh(const CollisionTriMesh& mesh, CollisionSphereSet& spheres) {
  cPhysicsBody* body = spheres.mpOwner;
  if (body == nullptr || spheres.mCount <= 0) return 0;
  const cBBox box = spheres.mBounds;
  int32_t made = 0;
  ForEachMeshTriangle(mesh, box, [&](const CollisionTriangle& triangle) {
    // A leaf that meets the box can still hold triangles outside it, so each triangle's own bounds
    // are tested too.
    if (box.Intersects(triangle.mBounds))
      made += CollideSpheresWithStaticTriangle(spheres, *body, mesh.mpOwner, triangle, true);
    return true;
  });
  return made;
}

int32_t CollideSpheresWithMovingMesh(CollisionSphereSet& spheres, const SimEntity& entity) {
  cPhysicsBody* body = spheres.mpOwner;
  const CollisionTriMesh* mesh = entity.GetCollidingMesh();
  if (body == nullptr || mesh == nullptr || spheres.mCount <= 0) return 0;
  MeshFrame frame;
  entity.GetMovingFrame(frame.position, frame.rotation);
  cVector3 linear, angular;
  entity.GetMovingVelocity(linear, angular);

  const cBBox& box = spheres.mBounds;
  const cVector3 centre = frame.ToLocal(box.GetCentre());
  // Half the box diagonal, so the local query cube covers the box however the mesh is turned: a 2
  // × 2 × 1 box has diagonal 3 and r = 1.5.
  const float r = 0.5f * (box.max - box.min).Length();
  const cBBox query({centre.x - r, centre.y - r, centre.z - r}, {centre.x + r, centre.y + r, centre.z + r});

  int32_t made = 0;
  ForEachMeshTriangle(*mesh, query, [&](const CollisionTriangle& triangle) {
    const SurfaceMaterialProperties& material = GetSurfaceMaterial(triangle.GetMaterialIndex());
    for (int32_t i = 0; i < spheres.mCount; ++i) {
      const cSphere& s = spheres.mpWorld[i];
      float depth, previousDepth;
      cPlane plane;
      // The radius is used unscaled in local space, which holds only while the frame's rotation
      // carries no scale.
      if (!triangle.SphereContact(frame.ToLocal(spheres.mpPrevious[i].centre), frame.ToLocal(s.centre), s.radius, depth,
                                  previousDepth, plane))
        continue;
      if (!ContactIsValid(plane, depth, previousDepth)) continue;
      BodyContact* c = BodyContact::Alloc(body, nullptr);
      if (c == nullptr) continue;
      const cPlane world = frame.PlaneToWorld(plane);
      const cVector3 point = s.centre - s.radius * world.normal;
      c->mOffset = point - body->mPosition;
      // Runs from 0.1 on a vertical wall to 1 on level ground; a normal y of 0.5 gives 0.55.
      c->mLeverArmScale = std::fabs(world.normal.y) * 0.9f + 0.1f;
      FillContactPlane(*c, world, depth, previousDepth);
      // Velocity of the surface at the contact point itself: the entity's linear part plus its
      // spin about the frame's position.
      c->mSurfaceVelocity = linear + angular.Cross(point - frame.position);
      c->mFriction = material.mFriction * GetSurfaceFrictionScale();
      c->mRestitution = 0.0f;
      c->mMaterial = triangle.GetMaterialIndex();
      c->mBump = triangle.GetBumpIndex();
      c->Commit();
      ++made;
    }
    return true;
  });
  // Wakes the body once, after the walk, and only if a record was committed.
  if (made > 0) body->Activate();
  return made;
}
