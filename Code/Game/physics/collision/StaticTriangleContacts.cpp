// The sphere test of the grid and the quadtree against one triangle.
#include "physics/collision/StaticTriangleContacts.h"

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/ContactSanity.h"
#include "physics/collision/SurfacePhysics.h"

// Turns each sphere's sweep against one triangle into a filled and committed contact record. The
// surface material is looked up once, since the triangle is the same for the whole set. A sphere
// that misses, fails the sanity check or gets no record is skipped, and the loop goes on with the
// next.
int32_t CollideSpheresWithStaticTriangle(CollisionSphereSet& spheres, cPhysicsBody& body, cPhysicsBody* other,
                                         const CollisionTriangle& triangle, bool recordMaterial) {
  const SurfaceMaterialProperties& material = GetSurfaceMaterial(triangle.GetMaterialIndex());
  int32_t made = 0;
  for (int32_t i = 0; i < spheres.mCount; ++i) {
    const cSphere& sphere = spheres.mpWorld[i];
    float depth, planeDepth;
    cPlane plane;
    if (triangle.SphereContact(spheres.mpPrevious[i].centre, sphere.centre, sphere.radius, depth, planeDepth, plane) ==
        0)
      continue;
    if (IsContactSane(plane, depth, planeDepth) == 0) continue;
    BodyContact* contact = BodyContact::Alloc(&body, other);
    if (contact == nullptr) continue;
    // The touching point on the sphere, relative to the body: centre (2, 0.9, 0), radius 1, normal
    // (0, 1, 0) and body at (0, 1, 0) give (2, -1.1, 0).
    contact->mOffset = (sphere.centre - sphere.radius * plane.normal) - body.mPosition;
    contact->mNormal = plane.normal;
    contact->mPlaneDistance = plane.d;
    contact->mDepth = depth;
    contact->mPlaneDepth = planeDepth;
    // Factors multiply, so a zero in one of them removes friction.
    contact->mFriction = material.mFriction * body.mFriction * GetSurfaceFrictionScale();
    contact->mRestitution = material.mHardness * body.mHardness;
    if (recordMaterial) contact->mMaterial = triangle.GetMaterialIndex();
    contact->Commit();
    ++made;
  }
  return made;
}
