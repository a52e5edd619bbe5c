// The vehicles' contact generators against meshes and hulls.
#include "physics/vehicle/VehicleMeshContacts.h"

#include <cmath>

#include "physics/body/BodyContact.h"
#include "physics/body/SimEntity.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/MeshContacts.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

// Normal · up above this is ground under a body sphere (45°).
constexpr float kGroundCos = 0.70710677f;
// Steeper than this (|normal y| below it) ends the vehicle's ground scan.
constexpr float kFlatNormalY = 0.8f;
// World units added on every side of the vehicle's bounds for the ground scan.
constexpr float kGroundScanMargin = 1.5f;
// Hull faces with |normal y| below this, tilted more than about 66° from level, tie the hull's
// body to the wheel contact.
constexpr float kHullLinkNormalY = 0.4f;

const cVector3 kZero{0.0f, 0.0f, 0.0f};

// Body-sphere contact weights of the vehicles: ground gets little weight
// and a tenth of the friction so that the wheels carry the vehicle.
void WeighBodySphereContact(BodyContact& c, const cVector3& up) {
  // Measured against the vehicle's own up axis: on its roof on level road the dot product is -1,
  // so the contact takes the other branch and keeps its full friction.
  if (c.mNormal.Dot(up) > kGroundCos) {
    c.mLeverArmScale = 0.4f;
    c.mFriction *= 0.1f;
  } else {
    // Runs from 0.75 on a vertical face to 1 on a level one; a normal y of 0.6 gives 0.9.
    c.mLeverArmScale = std::fabs(c.mNormal.y) * 0.25f + 0.75f;
  }
}

// One vehicle tested against one mesh, triangle by triangle. Boxes and triangle tests are in the
// mesh's frame, while the planes, points and offsets that go into the records are in world space.
// Both callers initialise it by position, so the order of the fields matters.
struct VehicleMeshPass {
  VehicleCollisionVolume& vehicle;
  cPhysicalObject& model;
  cPhysicsBody* otherBody;
  const MeshFrame* frame;  // null for a static mesh
  cVector3 surfaceLinear;
  cVector3 surfaceAngular;
  cBBox wheelBox;  // the sphere sets' boxes, in the mesh's frame
  cBBox bodyBox;
  int32_t made;

  // Linear velocity plus the turning about the frame's origin: an angular velocity of (0, 2, 0) at
  // a point 3 along x adds (0, 0, -6). It reads the frame, so it may only be called for a moving
  // mesh.
  cVector3 SurfaceVelocityAt(const cVector3& point) const {
    return surfaceLinear + surfaceAngular.Cross(point - frame->position);
  }

  // The query covers more than either sphere set, so each set's own box is checked before its
  // spheres are. The result is true even without a contact, because false would end the walk over
  // the mesh.
  bool Triangle(const CollisionTriangle& triangle) {
    const SurfaceMaterialProperties& material = GetSurfaceMaterial(triangle.GetMaterialIndex());
    if (wheelBox.Intersects(triangle.mBounds)) Wheels(triangle, material);
    if (bodyBox.Intersects(triangle.mBounds)) BodySpheres(triangle, material);
    return true;
  }

  // Both centres go through the mesh's current frame, so the sweep holds the sphere's motion but
  // not the mesh's own movement during the step. On success the plane comes back in world space;
  // the outputs mean nothing when it returns false.
  bool Touch(const CollisionTriangle& triangle, const cSphere& previous, const cSphere& current, float& depth,
             float& previousDepth, cPlane& plane) const {
    const cVector3 p = frame != nullptr ? frame->ToLocal(previous.centre) : previous.centre;
    const cVector3 c = frame != nullptr ? frame->ToLocal(current.centre) : current.centre;
    if (!triangle.SphereContact(p, c, current.radius, depth, previousDepth, plane)) return false;
    if (!ContactIsValid(plane, depth, previousDepth)) return false;
    if (frame != nullptr) plane = frame->PlaneToWorld(plane);
    return true;
  }

  void Wheels(const CollisionTriangle& triangle, const SurfaceMaterialProperties& material) {
    CollisionSphereSet& spheres = vehicle.mWheelSpheres;
    // The triangle's reference point and edge are worked out at the first wheel that touches it
    // and reused for the others.
    bool haveSurface = false;
    cVector3 reference = kZero, edge = kZero;
    for (int32_t i = 0; i < spheres.mCount; ++i) {
      float depth, previousDepth;
      cPlane plane;
      if (!Touch(triangle, spheres.mpPrevious[i], spheres.mpWorld[i], depth, previousDepth, plane)) continue;
      VehicleContact* vc = VehicleContact::Alloc(&model, i, model.GetWheel(i), otherBody);
      if (vc == nullptr) continue;
      BodyContact& c = vc->mContact;
      const cSphere& s = spheres.mpWorld[i];
      // The sphere's deepest point along the normal: centre (0, 1, 0), radius 0.4 and an upward
      // normal give (0, 0.6, 0).
      const cVector3 point = s.centre - s.radius * plane.normal;
      c.mOffset = point - model.mPosition;
      FillContactPlane(c, plane, depth, previousDepth);
      // Material and global scale only; unlike the body spheres, the body's own friction plays no
      // part for a wheel.
      c.mFriction = material.mFriction * GetSurfaceFrictionScale();
      c.mRestitution = 0.0f;
      c.mMaterial = triangle.GetMaterialIndex();
      c.mBump = triangle.GetBumpIndex();
      vc->mSurfaceDamping = material.mDamping * GetSurfaceDampingScale();
      if (!haveSurface) {
        reference = TriangleCentroid(triangle);
        edge = TriangleEdgeDirection(triangle);
        haveSurface = true;
      }
      // Alloc leaves these two fields as they were, so each record must write both or it would
      // carry values from an earlier use.
      vc->mSurfacePoint = reference;
      vc->mSurfaceDirection = edge;
      if (frame != nullptr) c.mSurfaceVelocity = SurfaceVelocityAt(point);
      // Comes last because Commit copies fields into the mirror record; a value set afterwards
      // would not reach the second body.
      vc->Commit();
      ++made;
    }
  }

  void BodySpheres(const CollisionTriangle& triangle, const SurfaceMaterialProperties& material) {
    CollisionSphereSet& spheres = vehicle.mCompound.mSpheres;
    // The sphere set's owner supplies the friction, with the model standing in while no owner is
    // set.
    const float bodyFriction = spheres.mpOwner != nullptr ? spheres.mpOwner->mFriction : model.mFriction;
    for (int32_t i = 0; i < spheres.mCount; ++i) {
      float depth, previousDepth;
      cPlane plane;
      if (!Touch(triangle, spheres.mpPrevious[i], spheres.mpWorld[i], depth, previousDepth, plane)) continue;
      BodyContact* c = BodyContact::Alloc(&model, otherBody);
      if (c == nullptr) continue;
      const cSphere& s = spheres.mpWorld[i];
      const cVector3 point = s.centre - s.radius * plane.normal;
      c->mOffset = point - model.mPosition;
      FillContactPlane(*c, plane, depth, previousDepth);
      // Material 0.8, body 0.5 and scale 1 give 0.4, which the weighting below cuts to 0.04 on
      // ground.
      c->mFriction = material.mFriction * bodyFriction * GetSurfaceFrictionScale();
      c->mRestitution = 0.0f;
      c->mMaterial = triangle.GetMaterialIndex();
      c->mBump = triangle.GetBumpIndex();
      // Has to follow both the plane and the friction, since it reads the normal and multiplies
      // the friction in place.
      WeighBodySphereContact(*c, model.mRotation.row[1]);
      if (frame != nullptr) c->mSurfaceVelocity = SurfaceVelocityAt(point);
      c->Commit();
      ++made;
    }
  }
};

void ShiftBox(cBBox& box, const cVector3& offset) {
  box.min += offset;
  box.max += offset;
}

}  // namespace

// Only the compound's body spheres are tested, not its hull. The records name no second body, so
// Commit has none to pass on to the mesh's owner.
int32_t CollideTrafficWithMesh(TrafficCollisionVolume& traffic, const CollisionTriMesh& mesh) {
  cPhysicsBody* body = traffic.mpOwner;
  CollisionSphereSet& spheres = traffic.mCompound.mSpheres;
  if (body == nullptr || spheres.mCount <= 0) return 0;
  const float sphereFriction = spheres.mpOwner != nullptr ? spheres.mpOwner->mFriction : body->mFriction;
  const cBBox box = spheres.mBounds;
  int32_t made = 0;
  ForEachMeshTriangle(mesh, box, [&](const CollisionTriangle& triangle) {
    // Returning true passes over this triangle and carries on with the next.
    if (!box.Intersects(triangle.mBounds)) return true;
    const SurfaceMaterialProperties& material = GetSurfaceMaterial(triangle.GetMaterialIndex());
    for (int32_t i = 0; i < spheres.mCount; ++i) {
      const cSphere& s = spheres.mpWorld[i];
      float depth, previousDepth;
      cPlane plane;
      if (!triangle.SphereContact(spheres.mpPrevious[i].centre, s.centre, s.radius, depth, previousDepth, plane))
        continue;
      if (!ContactIsValid(plane, depth, previousDepth)) continue;
      BodyContact* c = BodyContact::Alloc(body, nullptr);
      if (c == nullptr) continue;
      c->mOffset = (s.centre - s.radius * plane.normal) - body->mPosition;
      FillContactPlane(*c, plane, depth, previousDepth);
      c->mFriction = material.mFriction * sphereFriction * GetSurfaceFrictionScale();
      c->mRestitution = 0.0f;
      // The ground test uses the body's up axis, not the world's, so a wall under the wheels of a
      // vehicle lying on its side counts as ground.
      if (plane.normal.Dot(body->mRotation.row[1]) > kGroundCos) {
        c->mLeverArmScale = 0.4f;
        c->mRestitution = -0.5f;
        c->mFriction *= 0.1f;
      } else {
        c->mLeverArmScale = std::fabs(plane.normal.y) * 0.25f + 0.75f;
      }
      c->mMaterial = triangle.GetMaterialIndex();
      c->Commit();
      ++made;
    }
    return true;
  });
  return made;
}

int32_t CollideVehicleWithMesh(VehicleCollisionVolume& vehicle, const CollisionTriMesh& mesh) {
  cPhysicalObject* model = vehicle.GetModel();
  if (model == nullptr) return 0;

  // Ground scan: safe ground needs flat ground around and nothing steep.
  cBBox grown = vehicle.mBounds;
  const cVector3 margin{kGroundScanMargin, kGroundScanMargin, kGroundScanMargin};
  grown.min -= margin;
  grown.max += margin;
  bool steep = false, ahead = false, behind = false;
  ForEachMeshTriangle(mesh, grown, [&](const CollisionTriangle& triangle) {
    if (!grown.Intersects(triangle.mBounds)) return true;
    // Tilted more than about 37° from level. The absolute value lets a level ceiling pass as flat,
    // and the margin means a wall 1.4 units beyond the bounds still counts.
    if (std::fabs(triangle.mFace.normal.y) < kFlatNormalY) {
      steep = true;
      // One steep triangle settles the answer, so the walk stops here.
      return false;
    }
    const float d = (triangle.mBounds.GetCentre() - model->mPosition).Dot(model->mRotation.row[0]);
    if (d < 0.0f) behind = true;
    if (d > 0.0f) ahead = true;
    return true;
  });
  // An empty scan leaves both flags false, so a vehicle with no triangle near it suspends its safe
  // ground too; either flag alone is enough to avoid that.
  if (steep || !(ahead || behind)) model->SuspendSafeGround();

  VehicleMeshPass pass{vehicle,
                       *model,
                       mesh.mpOwner,
                       nullptr,
                       kZero,
                       kZero,
                       vehicle.mWheelSpheres.mBounds,
                       vehicle.mCompound.mSpheres.mBounds,
                       0};
  // A second walk is needed because the scan may have stopped early; this one uses the vehicle's
  // bounds without the margin.
  ForEachMeshTriangle(mesh, vehicle.mBounds,
                      [&](const CollisionTriangle& triangle) { return pass.Triangle(triangle); });
  return pass.made;
}

int32_t CollideVehicleWithMovingMesh(VehicleCollisionVolume& vehicle, const SimEntity& entity) {
  cPhysicalObject* model = vehicle.GetModel();
  const CollisionTriMesh* mesh = entity.GetCollidingMesh();
  if (model == nullptr || mesh == nullptr) return 0;
  MeshFrame frame;
  entity.GetMovingFrame(frame.position, frame.rotation);

  const cVector3 worldCentre = vehicle.mBounds.GetCentre();
  const cVector3 localCentre = frame.ToLocal(worldCentre);
  // Half the diagonal of the local body-sphere box, a reach that holds for any rotation between
  // vehicle and mesh. A box of 2 by 1 by 4 gives about 2.29. It relies on SetTransform having
  // built that box.
  const float r = 0.5f * (vehicle.mBodySphereBox.max - vehicle.mBodySphereBox.min).Length();
  const cBBox query({localCentre.x - r, localCentre.y - r, localCentre.z - r},
                    {localCentre.x + r, localCentre.y + r, localCentre.z + r});
  // The sphere sets' boxes move into the mesh's frame with the centre; their
  // rotation is ignored.
  const cVector3 shift = localCentre - worldCentre;
  VehicleMeshPass pass{vehicle,
                       *model,
                       mesh->mpOwner,
                       &frame,
                       kZero,
                       kZero,
                       vehicle.mWheelSpheres.mBounds,
                       vehicle.mCompound.mSpheres.mBounds,
                       0};
  // Replaces the zero velocities given above, and must run before the walk because each contact
  // reads them.
  entity.GetMovingVelocity(pass.surfaceLinear, pass.surfaceAngular);
  // With the vehicle centred at (10, 0, 0) and an unrotated mesh at (8, 0, 0), the shift is (-8,
  // 0, 0), so a box from x 9 to 11 becomes 1 to 3. Only the pass's copies move; the vehicle's own
  // bounds stay in world space.
  ShiftBox(pass.wheelBox, shift);
  ShiftBox(pass.bodyBox, shift);
  ForEachMeshTriangle(*mesh, query, [&](const CollisionTriangle& triangle) { return pass.Triangle(triangle); });
  // Being near the mesh is not enough: without a committed contact the model is left as it was.
  if (pass.made > 0) model->Activate();
  return pass.made;
}

// Each sphere yields at most one contact, on the single face chosen for it. The sphere index
// doubles as the wheel index, so the set passed in must be ordered like the model's wheels.
int32_t CollideVehicleSpheresWithHull(CollisionSphereSet& spheres, CollisionHull& hull,
                                      VehicleCollisionVolume& vehicle) {
  cPhysicalObject* model = vehicle.GetModel();
  cPhysicsBody* sphereBody = spheres.mpOwner;
  cPhysicsBody* hullBody = hull.mpOwner;
  if (model == nullptr || sphereBody == nullptr || hull.mpWorld == nullptr) return 0;
  int32_t made = 0;
  for (int32_t i = 0; i < spheres.mCount; ++i) {
    const cVector3 c = spheres.mpWorld[i].centre;
    const float r = spheres.mpWorld[i].radius;
    float bestDist;
    const int32_t best = Plane::ChooseSphereFace(hull.mpWorld, hull.mCount, c, r, spheres.mpPrevious[i].centre,
                                                 spheres.mpPrevious[i].radius, bestDist);
    // A negative index means no face was chosen for this sphere.
    if (best < 0) continue;

    const cPlane& plane = hull.mpWorld[best];
    // A radius of 0.5 with the centre 0.3 in front of the face gives 0.2; a centre 0.1 behind it
    // gives 0.6.
    const float depth = r - bestDist;
    const cVector3 point = c - r * plane.normal;
    const cVector3 offset = point - sphereBody->mPosition;
    // A hull without a body has no position to measure from, so the world point itself is stored.
    const cVector3 otherOffset = hullBody != nullptr ? point - hullBody->mPosition : point;
    // Either body can turn the contact down with a non-zero result. The hull's body is asked with
    // the plane flipped and its own offset, so it sees the contact from its side.
    if (sphereBody->GetSpareWord(hullBody, plane, offset, depth) != 0) continue;
    if (hullBody != nullptr &&
        hullBody->GetSpareWord(sphereBody, cPlane(-plane.normal, 0.0f - plane.d), otherOffset, depth) != 0)
      continue;
    // No earlier depth is worked out for hulls, so the current one serves as both.
    if (!ContactIsValid(plane, depth, depth)) continue;

    // A wheel resting on a flat face, normal y 1, gets no second body, so Commit makes no mirror
    // and the hull's body receives nothing from it. A side face, normal y 0, links the two.
    cPhysicsBody* linked = std::fabs(plane.normal.y) < kHullLinkNormalY ? hullBody : nullptr;
    VehicleContact* vc = VehicleContact::Alloc(model, i, model->GetWheel(i), linked);
    if (vc == nullptr) continue;
    BodyContact& contact = vc->mContact;
    contact.mOffset = offset;
    contact.mOtherOffset = otherOffset;
    // From 0.1 on a vertical face to 1 on a level one; a normal y of 0.5 gives 0.55.
    contact.mLeverArmScale = std::fabs(plane.normal.y) * 0.9f + 0.1f;
    FillContactPlane(contact, plane, depth, depth);
    contact.mFriction = 1.0f;
    float hardness = sphereBody->mHardness;
    // The harder of the two bodies decides: 0.2 against 0.6 gives 0.6.
    if (hullBody != nullptr && hullBody->mHardness > hardness) hardness = hullBody->mHardness;
    contact.mRestitution = hardness;
    vc->mSurfacePoint = spheres.mBounds.GetCentre() + offset;
    // Written although zero, because Alloc does not clear it and an edge from an earlier mesh
    // contact could remain.
    vc->mSurfaceDirection = kZero;
    // Set even when the hull's body was not linked, so a wheel on top of a moving hull still knows
    // its surface velocity. Only the linear part is used.
    if (hullBody != nullptr) contact.mSurfaceVelocity = hullBody->mLinearVelocity;
    vc->Commit();
    ++made;
  }
  return made;
}
