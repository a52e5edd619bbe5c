// The cameras' smoothing, world probe, sphere keep-out and trail.
#include "worldfx/cameras/CameraTools.h"

#include <cmath>

#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/LevelCollision.h"
#include "vehicles/VehiclePlayer.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"
#include "world/Smasher.h"
#include "world/SmasherDefs.h"

namespace {

// The step of a critically damped spring, with the decay exp(-x) approximated by the fraction k,
// so a large t can't make it blow up. It needs only +, - and scaling from T, which lets floats,
// vectors and wrapped matrices share it; zero is passed in because T has no common way to make
// one. Example: value 0, target 10, velocity 0, smoothTime 1 and t 0.1 give x = 0.2, k = 0.819, a
// new value of about 0.17 and a velocity of about 3.3.
template <typename T>
void SmoothStep(T& value, T& velocity, float t, const T& target, float smoothTime, const T& zero) {
  // With a positive smoothTime and t = 0, k is 1 and temp is zero, so value and velocity both stay
  // as they are.
  if (smoothTime > 0.0f) {
    const float omega = 2.0f / smoothTime;
    const float x = omega * t;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const T change = value - target;
    // Taken from the old velocity, so it has to be worked out before the next line overwrites that
    // velocity.
    const T temp = (velocity + change * omega) * t;
    velocity = (velocity - temp * omega) * k;
    value = target + (change + temp) * k;
  } else if (t > 0.0f) {
    velocity = (target - value) * (1.0f / t);
    value = target;
  } else {
    // No smoothing and no elapsed time: a rate would need a division by t, so the velocity is
    // cleared instead.
    value = target;
    velocity = zero;
  }
}

// Element-wise matrix arithmetic for the smoothing template.
struct Elements {
  cMatrix33 m;
  Elements operator+(const Elements& b) const { return {MatrixSum(m, b.m)}; }
  Elements operator-(const Elements& b) const { return {MatrixDifference(m, b.m)}; }
  Elements operator*(float s) const {
    // Scale works in place, so a copy is scaled and the operand stays as it was.
    cMatrix33 r = m;
    r.Scale(s);
    return {r};
  }
};

}  // namespace

cMatrix33 MatrixSum(const cMatrix33& a, const cMatrix33& b) {
  return {a.row[0] + b.row[0], a.row[1] + b.row[1], a.row[2] + b.row[2]};
}

cMatrix33 MatrixDifference(const cMatrix33& a, const cMatrix33& b) {
  return {a.row[0] - b.row[0], a.row[1] - b.row[1], a.row[2] - b.row[2]};
}

void SmoothCD(cVector3& value, cVector3& velocity, float t, const cVector3& target, float smoothTime) {
  SmoothStep(value, velocity, t, target, smoothTime, cVector3(0.0f, 0.0f, 0.0f));
}

void SmoothCD(cMatrix33& value, cMatrix33& velocity, float t, const cMatrix33& target, float smoothTime) {
  // The wrapper keeps every operation per element; the matrix type's own * is the matrix product
  // and would give a different result in the template.
  Elements v{value};
  Elements rate{velocity};
  const cVector3 zero(0.0f, 0.0f, 0.0f);
  SmoothStep(v, rate, t, Elements{target}, smoothTime, Elements{cMatrix33(zero, zero, zero)});
  value = v.m;
  velocity = rate.m;
}

void SmoothCD(float& value, float& velocity, float t, float target, float smoothTime) {
  SmoothStep(value, velocity, t, target, smoothTime, 0.0f);
}

// ---- The world probe ----

namespace {

// Null when no level is installed or when it has no skin, so one test by the caller covers both.
CollisionTriMesh* LevelSkin() {
  const LevelCollision* level = GetLevelCollision();
  // The skin's ray cast only notes its last hit.
  return level != nullptr ? const_cast<CollisionTriMesh*>(level->mpSkin) : nullptr;
}

// A smashable that stands intact and is marked to block the camera.
CollisionVolume* BlockingSmasherVolume(Entity* entity) {
  // The cast also turns a null entity into null, so the list's entries need no test of their own.
  Smasher* smasher = dynamic_cast<Smasher*>(entity);
  if (smasher == nullptr || !smasher->IsIntact()) return nullptr;
  if ((smasher->GetDefinition().mFlags & kSmasherBlockCamera) == 0) return nullptr;
  return smasher->GetCollisionVolume();
}

// A moving object whose body carries a triangle mesh.
PhysicalEntity* MovingMeshEntity(Entity* entity, CollisionTriMesh** mesh) {
  // *mesh is written only on success; a caller must test the returned entity before it uses the
  // mesh.
  PhysicalEntity* physical = dynamic_cast<PhysicalEntity*>(entity);
  if (physical == nullptr || physical->GetBody() == nullptr) return nullptr;
  CollisionVolume* volume = physical->GetCollisionVolume();
  if (volume == nullptr || volume->mType != kVolumeTriMesh) return nullptr;
  *mesh = static_cast<CollisionTriMesh*>(volume);
  return physical;
}

// What the list visitors share through the context pointer: the segment, its bounds, and the
// nearest hit so far, which each visitor may only improve.
struct RayState {
  cVector3 mFrom;
  cVector3 mDirection;
  cBBox mBox;
  float mBest;
  const CollisionTriangle* mpTriangle;
};

// World-space copy of a moving object's hit triangle. A later RayCast that hits a moving object
// overwrites it, so a caller must take what it needs before it casts again.
CollisionTriangle gRayTriangle;

// The candidates gathered by BeginBoxQuery and the cursors NextTriangle advances. Moving objects
// are stored with the pose they had at the start, so the whole walk sees one pose for each of
// them. The mesh pointers are not owned and must stay valid until the walk ends.
struct WalkState {
  cBBox mBox;
  const CollisionTriMesh* mpSkin = nullptr;
  const BoxTreeNode* mLeaves[CollisionTriMesh::kLeafListSize] = {};
  int32_t mLeafCount = 0;
  int32_t mLeaf = 0;
  int32_t mTriangle = 0;
  bool mbLevelRunning = false;
  const CollisionTriMesh* mpSmashing[CameraProbe::kMaxWalkEntities] = {};
  int32_t mSmashingCount = 0;
  int32_t mSmashing = 0;
  int32_t mSmashingTriangle = 0;
  struct Moving {
    const CollisionTriMesh* mpMesh;
    cVector3 mPosition;
    cMatrix33 mOrientation;
  };
  Moving mMoving[CameraProbe::kMaxWalkEntities] = {};
  int32_t mCollidingCount = 0;
  int32_t mColliding = 0;
  int32_t mCollidingTriangle = 0;
  CollisionTriangle mTemp;
};

// The single walk record: starting a second walk before the first has ended replaces the first.
WalkState gWalk;

}  // namespace

// Asks the level skin, the blocking smashables and the moving meshes in turn. Each stage replaces
// the best fraction only with a strictly smaller one, so on a tie the earlier stage keeps the hit.
float CameraProbe::RayCast(const cVector3& from, const cVector3& direction, const CollisionTriangle** triangle) {
  RayState ray{from, direction, cBBox(), kRayMiss, nullptr};
  if (CollisionTriMesh* skin = LevelSkin()) {
    ray.mBest = skin->RayCast(from, direction, nullptr, 0);
    ray.mpTriangle = skin->GetHitTriangle();
  }
  // The segment's bounds, used to reject an object cheaply before its own ray cast.
  ray.mBox.Reset();
  ray.mBox.AddPoint(from);
  ray.mBox.AddPoint(from + direction);

  ObjectList::Visit(
      ObjectList::kSmashing,
      [](Entity* entity, void* context) {
        RayState& r = *static_cast<RayState*>(context);
        CollisionVolume* volume = BlockingSmasherVolume(entity);
        if (volume == nullptr || !volume->mBounds.Intersects(r.mBox)) return;
        const float f = volume->RayCast(r.mFrom, r.mDirection, nullptr, 0);
        if (f < r.mBest) {
          r.mBest = f;
          r.mpTriangle = volume->GetHitTriangle();
        }
      },
      &ray);

  ObjectList::Visit(
      ObjectList::kColliding,
      [](Entity* entity, void* context) {
        RayState& r = *static_cast<RayState*>(context);
        CollisionTriMesh* mesh = nullptr;
        PhysicalEntity* physical = MovingMeshEntity(entity, &mesh);
        if (physical == nullptr || !mesh->mBounds.Intersects(r.mBox)) return;
        const cVector3& position = physical->GetPosition();
        const cMatrix33& orientation = physical->GetOrientation();
        // World = local × R + p, so local = R (world − p) for orthonormal R.
        const cVector3 start = orientation.Transform(r.mFrom - position);
        // Both ends go into the object's space. The segment stays straight and keeps its length
        // there, so the fraction found can be compared directly with the world-space ones.
        const cVector3 end = orientation.Transform(r.mFrom + r.mDirection - position);
        const float f = mesh->RayCast(start, end - start, nullptr, 0);
        // The triangle is copied below, so a hit that reports none is passed over.
        if (f < r.mBest && mesh->GetHitTriangle() != nullptr) {
          r.mBest = f;
          // The mesh holds its triangle in local space; the copy is moved to world space so the
          // mesh itself stays unchanged.
          gRayTriangle.Assign(*mesh->GetHitTriangle());
          gRayTriangle.TransformPlanes(position, &orientation);
          r.mpTriangle = &gRayTriangle;
        }
      },
      &ray);

  // The triangle is given only for a hit within the segment, although the returned fraction is the
  // raw best one.
  if (triangle != nullptr) *triangle = ray.mBest <= 1.0f ? ray.mpTriangle : nullptr;
  return ray.mBest;
}

// Collects the candidates of all three sources and resets every cursor, so a walk that was left
// half done can simply be started anew.
void CameraProbe::BeginBoxQuery(const cBBox& box) {
  WalkState& w = gWalk;
  w.mBox = box;
  w.mbLevelRunning = true;
  w.mSmashingCount = 0;
  w.mSmashing = 0;
  w.mSmashingTriangle = 0;
  w.mCollidingCount = 0;
  w.mColliding = 0;
  w.mCollidingTriangle = 0;
  ObjectList::Visit(
      ObjectList::kSmashing,
      [](Entity* entity, void* context) {
        WalkState& s = *static_cast<WalkState*>(context);
        CollisionVolume* volume = BlockingSmasherVolume(entity);
        // Only triangle meshes can be walked; a blocking smashable with another kind of volume is
        // met by RayCast alone.
        if (volume == nullptr || volume->mType != kVolumeTriMesh || !volume->mBounds.Intersects(s.mBox)) return;
        // Entities beyond the table's size are dropped from the walk.
        if (s.mSmashingCount < CameraProbe::kMaxWalkEntities)
          s.mpSmashing[s.mSmashingCount++] = static_cast<CollisionTriMesh*>(volume);
      },
      &w);
  ObjectList::Visit(
      ObjectList::kColliding,
      [](Entity* entity, void* context) {
        WalkState& s = *static_cast<WalkState*>(context);
        CollisionTriMesh* mesh = nullptr;
        PhysicalEntity* physical = MovingMeshEntity(entity, &mesh);
        if (physical == nullptr || !mesh->mBounds.Intersects(s.mBox)) return;
        if (s.mCollidingCount < CameraProbe::kMaxWalkEntities)
          s.mMoving[s.mCollidingCount++] = {mesh, physical->GetPosition(), physical->GetOrientation()};
      },
      &w);
  // The mesh's leaf list is shared by every query: keep a copy.
  w.mpSkin = LevelSkin();
  w.mLeafCount = 0;
  if (w.mpSkin != nullptr) {
    const BoxTreeNode* const* leaves = nullptr;
    const int32_t count = w.mpSkin->GetLeavesInBox(box, leaves);
    for (int32_t i = 0; i < count && i < CollisionTriMesh::kLeafListSize; ++i) w.mLeaves[w.mLeafCount++] = leaves[i];
  }
  w.mLeaf = 0;
  w.mTriangle = 0;
}

// Resumes where the last call stopped: first the skin's leaves, then the smashables, then the
// moving meshes. Each source moves on to its next leaf or mesh once its triangle cursor reaches
// the count.
const CollisionTriangle* CameraProbe::NextTriangle() {
  WalkState& w = gWalk;
  while (w.mbLevelRunning) {
    if (w.mLeaf >= w.mLeafCount || w.mpSkin == nullptr) {
      w.mbLevelRunning = false;
      break;
    }
    const BoxTreeNode* leaf = w.mLeaves[w.mLeaf];
    if (w.mTriangle < leaf->mCount) {
      // The cursor advances before the index is checked, so an index outside the mesh is skipped
      // and can't hold the loop on one place.
      const int32_t index = leaf->mFirst + w.mTriangle++;
      if (index >= 0 && index < w.mpSkin->mTriangleCount) return &w.mpSkin->mpTriangles[index];
      continue;
    }
    ++w.mLeaf;
    w.mTriangle = 0;
  }
  while (w.mSmashing < w.mSmashingCount) {
    const CollisionTriMesh* mesh = w.mpSmashing[w.mSmashing];
    // A mesh whose bounds meet the box hands out all its triangles, not just the near ones; the
    // caller must do the exact test.
    if (w.mSmashingTriangle < mesh->mTriangleCount) return &mesh->mpTriangles[w.mSmashingTriangle++];
    ++w.mSmashing;
    w.mSmashingTriangle = 0;
  }
  while (w.mColliding < w.mCollidingCount) {
    const WalkState::Moving& moving = w.mMoving[w.mColliding];
    if (w.mCollidingTriangle < moving.mpMesh->mTriangleCount) {
      w.mTemp.Assign(moving.mpMesh->mpTriangles[w.mCollidingTriangle++]);
      w.mTemp.TransformPlanes(moving.mPosition, &moving.mOrientation);
      return &w.mTemp;
    }
    ++w.mColliding;
    w.mCollidingTriangle = 0;
  }
  return nullptr;
}

// ---- The sphere keep-out ----

namespace {

// World units of contact depth that count as touching, not overlapping.
constexpr float kRestingDepth = 1e-4f;

}  // namespace

// Works in three stages: a ray pull-in with a slide along the surface, a push-out from the
// triangles touched, and the rider keep-out. Each stage starts from the place the one before it
// left.
bool ResolveCollision(const cVector3& eye, const cVector3& position, float radius, VehiclePlayer* player,
                      cVector3* resolved) {
  cVector3 p = position;
  const cVector3 d = position - eye;
  const float length = d.Length();
  // Written early so that the return below also leaves a valid result.
  if (resolved != nullptr) *resolved = p;
  // Too short a segment has no usable direction, and the division by length below needs one. The
  // negated test also catches NaN.
  if (!(length >= 0.001f)) return false;

  // Pull in: stop one radius short of the first surface, then slide.
  const cVector3 start = eye - d * (radius / length);
  const cVector3 ray = p - start;
  const CollisionTriangle* hit = nullptr;
  const float f = CameraProbe::RayCast(start, ray, &hit);
  const float rayLength = ray.Length();
  if (f >= 0.0f && f <= 1.0f && rayLength > 0.0f) {
    const cVector3 before = p;
    p = start + ray * (f - radius / rayLength);
    if (hit != nullptr) {
      // Copied out here because the second ray cast below may overwrite the record that hit points
      // to.
      const cVector3 n = hit->mFace.normal;
      const cVector3 r = before - p;
      // The rest of the move without its part into the surface, plus a small lift so that the
      // slide's ray leaves the surface.
      cVector3 slide = r - n * r.Dot(n) + n * 0.01f;
      const float slideLength = slide.Length();
      // Replaces slide by the projection of the remaining move on the slide's direction, so the
      // slide never gets longer than that move.
      if (slideLength > 0.001f) slide = slide * (1.0f / slideLength) * slide.Dot(r) * (1.0f / slideLength);
      const float g = CameraProbe::RayCast(p, slide, nullptr);
      if (g >= 0.0f && g <= 1.0f)
        p += slide * g;
      else if (g == kRayMiss)
        p += slide;
    }
  }

  bool moved = false;
  // Push out of every triangle the sphere touches, in one walk.
  cBBox box;
  box.Reset();
  box.AddPoint(eye);
  box.AddPoint(p);
  // The box is fixed when the walk begins, while p still moves during it; the margin leaves room
  // for those pushes.
  const cVector3 grow(2.0f * radius, 2.0f * radius, 2.0f * radius);
  box.min -= grow;
  box.max += grow;
  CameraProbe::BeginBoxQuery(box);
  while (const CollisionTriangle* triangle = CameraProbe::NextTriangle()) {
    float depth = 0.0f;
    float planeDepth = 0.0f;
    cPlane plane;
    // A sphere that rests on the surface (the pull-in leaves it there, to
    // within rounding) is not pushed.
    if (triangle->SphereContact(p, p, radius, depth, planeDepth, plane) != 0 && depth > kRestingDepth) {
      // p changes at once, so the triangles after this one are tested against the place already
      // pushed to.
      p += plane.normal * depth;
      moved = true;
    }
  }

  // Keep out of the rider.
  if (player != nullptr) {
    CameraVehicleView view;
    cVector3 centre;
    const bool crashed = player->GetCameraVehicleView(view) && view.mbCrashed != 0;
    // After a crash the rider is not kept clear of the camera.
    if (!crashed && player->GetRiderCollisionSphere(centre)) {
      const cVector3 v = p - centre;
      const float squared = v.LengthSquared();
      const float vLength = std::sqrt(squared);
      // The length test keeps a sphere exactly on the rider's centre from being divided by zero;
      // it has no direction to leave in and stays put.
      if (squared < radius * radius + 0.0625f && vLength > 1e-6f) {
        p = centre + v * ((radius + 0.25f) / vLength);
        moved = true;
      }
    }
  }
  if (resolved != nullptr) *resolved = p;
  return moved;
}

// ---- The trail ----

void CameraTrail::Fill(const cVector3& p) {
  // Fills the slots beyond the capacity in use too, so no slot keeps an old point.
  for (int32_t i = 0; i < kSlots; ++i) {
    mPositions[i] = p;
    mAges[i] = 0.0f;
  }
  mWriteIndex = 0;
  mCapacity = kCapacityInUse;
}

void CameraTrail::Record(const cVector3& p) {
  const cVector3 candidate = p + cVector3(0.0f, kRaise, 0.0f);
  // The slot before the write index, wrapped: with write index 0 and capacity 20 it is slot 19.
  const int32_t newest = mWriteIndex == 0 ? mCapacity - 1 : mWriteIndex - 1;
  // Points less than half a unit apart are not stored, so a standing vehicle doesn't flush the
  // ring with copies of one place.
  if ((candidate - mPositions[newest]).LengthSquared() <= kMinSpacingSquared) return;
  mPositions[mWriteIndex] = candidate;
  mAges[mWriteIndex] = 0.0f;
  mWriteIndex = mWriteIndex + 1 >= mCapacity ? 0 : mWriteIndex + 1;
}

bool CameraTrail::FindVisible(cVector3* point, float t) {
  const int32_t capacity = mCapacity > 0 && mCapacity <= kSlots ? mCapacity : kCapacityInUse;
  // Begins one point before the newest. The second modulo lifts a negative remainder: write index
  // 0 and capacity 20 give -2, then 18.
  int32_t index = ((mWriteIndex - 2) % capacity + capacity) % capacity;
  const cVector3 origin = mpProbeOrigin != nullptr ? *mpProbeOrigin : mPositions[index];
  // Goes back in time until a point has a clear line. The write index marks the oldest point,
  // which is returned without a test when everything newer is blocked.
  while (index != mWriteIndex) {
    const float f = CameraProbe::RayCast(origin, mPositions[index] - origin, nullptr);
    if (!(f >= 0.0f && f <= 1.0f)) break;
    index = index == 0 ? capacity - 1 : index - 1;
  }
  // Only the chosen point ages, so an age counts the time a point has served as the answer, not
  // the time since it was recorded.
  mAges[index] += t;
  if (point != nullptr) *point = mPositions[index];
  return mAges[index] > kMaxAge;
}
