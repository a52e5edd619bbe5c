// CollisionSphereSet: arrays, placement, ray cast and the sphere-pair test.
#include "physics/collision/CollisionSphereSet.h"

#include <cmath>
#include <cstring>

#include "Kiln/Geometry.h"
#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/ContactSanity.h"
#include "physics/collision/PlacedArrays.h"

// Keeps a group of spheres placed in the world along with their previous placement, casts rays at
// them and makes contacts between two such groups. SetTransform makes both placements equal,
// MoveTo turns the current one into the previous one and places anew, and UpdateTransform and
// Translate change the current one alone. Each of the four leaves mBounds rebuilt from the
// placement boxes. CollideSphereSet reads previous and world centres as the start and end of a
// step, so a placement call has to come before it.
CollisionSphereSet::CollisionSphereSet()
    : CollisionVolume(kVolumeSphereSet),
      mpLocal(nullptr),
      mpWorld(nullptr),
      mpPrevious(nullptr),
      mCount(0),
      mbOwnsLocal(0) {
  mCurrentBox.Reset();
  mPreviousBox.Reset();
  // Until the first hit GetHitTriangle hands out this zeroed triangle. Its bounds are reset
  // afterwards, as zeros would describe a box at the origin and not an empty one.
  std::memset(static_cast<void*>(&mHitTriangle), 0, sizeof(mHitTriangle));
  mHitTriangle.mBounds.Reset();
}

CollisionSphereSet::~CollisionSphereSet() { FreeArrays(); }

void CollisionSphereSet::FreeArrays() { PlacedArrays::Free(*this); }

bool CollisionSphereSet::Allocate(int32_t count) { return PlacedArrays::Allocate(*this, count); }

bool CollisionSphereSet::CopySpheres(const cSphere* spheres, int32_t count) {
  return PlacedArrays::Copy(*this, spheres, count);
}

bool CollisionSphereSet::UseSpheres(cSphere* spheres, int32_t count) {
  return PlacedArrays::Borrow(*this, spheres, count);
}

// Writes the world array and the current box and nothing else; each caller combines that box with
// the previous one into mBounds in its own way.
void CollisionSphereSet::Place(const cVector3& position, const cMatrix33& rotation) {
  mCurrentBox.Reset();
  for (int32_t i = 0; i < mCount; ++i) {
    // The local centre is rotated about the owner's origin first and shifted second. The radius is
    // copied unchanged, since a rotation cannot alter it.
    mpWorld[i].centre = mpLocal[i].centre * rotation + position;
    mpWorld[i].radius = mpLocal[i].radius;
    mCurrentBox.AddSphere(mpWorld[i]);
  }
}

void CollisionSphereSet::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mBounds.Reset();
  mPreviousBox.Reset();
  Place(position, rotation);
  // With both arrays equal the set has no motion of its own, so the contact test does not sweep it
  // from wherever it was before.
  for (int32_t i = 0; i < mCount; ++i) mpPrevious[i] = mpWorld[i];
  // The previous box stays empty: the bounds cover the current spheres only.
  mBounds = mCurrentBox;
}

void CollisionSphereSet::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mBounds.Reset();
  // The swap has to come before Place: the last world spheres become the previous ones, and Place
  // then overwrites the older array.
  PlacedArrays::SwapWorldAndPrevious(*this);
  // Taken before Place, which resets the current box.
  mPreviousBox = mCurrentBox;
  mBounds = mPreviousBox;
  Place(position, rotation);
  mBounds.Add(mCurrentBox);
}

// Leaves the previous spheres alone, so repeated calls within a step still measure the motion from
// the same start.
void CollisionSphereSet::UpdateTransform(const cVector3& position, const cMatrix33& rotation) {
  mBounds = mPreviousBox;
  Place(position, rotation);
  mBounds.Add(mCurrentBox);
}

// Shifts the current placement without rotating it. The previous spheres stay, so the shift counts
// as motion in the contact test.
void CollisionSphereSet::Translate(const cVector3& offset) {
  for (int32_t i = 0; i < mCount; ++i) mpWorld[i].centre += offset;
  mCurrentBox.min += offset;
  mCurrentBox.max += offset;
  mBounds = mCurrentBox;
  mBounds.Add(mPreviousBox);
}

// Both crossing points of each sphere compete for the smallest parameter. The hit triangle is
// rewritten on a hit only; after a miss it still holds the last one.
float CollisionSphereSet::RayCast(const cVector3& start, const cVector3& delta, const uint32_t*, int32_t) {
  // 0.1 × cos 30° and 0.1 × sin 30°: a tangent triangle of circumradius 0.1.
  static const float kTangentB = 0.1f * std::cos(0.5235988f);
  static const float kTangentA = 0.1f * std::sin(0.5235988f);

  float best = kRayMiss;
  cVector3 hit{0.0f, 0.0f, 0.0f};
  cVector3 normal{0.0f, 0.0f, 0.0f};
  const cRay ray{start, delta};
  for (int32_t i = 0; i < mCount; ++i) {
    const cSphere& sphere = mpWorld[i];
    cVector3 first, second;
    float t1 = 0.0f, t2 = 0.0f;
    const int points = SphereSegmentIntersect(sphere, ray, first, second, t1, t2);
    if (points >= 1 && t1 < best) {
      best = t1;
      hit = first;
      normal = first - sphere.centre;
    }
    if (points == 2 && t2 < best) {
      best = t2;
      hit = second;
      normal = second - sphere.centre;
    }
  }
  if (best < kRayMiss) {
    normal.Normalise();
    const cVector3 reference = normal.Dot({0.0f, 1.0f, 0.0f}) > 0.6f ? cVector3(1, 0, 0) : cVector3(0, 1, 0);
    cVector3 a = reference.Cross(normal);
    a.Normalise();
    cVector3 b = normal.Cross(a);
    b.Normalise();
    // The corners lie at 0.1·a and at −0.05·a ± 0.0866·b from the hit, each 0.1 away and 120°
    // apart, in the plane at right angles to the normal.
    mHitTriangle.Set(hit + 0.1f * a, hit - kTangentA * a + kTangentB * b, hit - kTangentA * a - kTangentB * b, 0);
  }
  return best;
}

// Treats each pair as relative motion: d0 and d1 run from a's centre to b's at the start and end
// of the step, and m is the change between them. Pairs that overlap at the start use the end
// distance; the others are solved for their first touch.
int32_t CollisionSphereSet::CollideSphereSet(CollisionSphereSet& a, CollisionSphereSet& b) {
  cPhysicsBody* bodyA = a.mpOwner;
  cPhysicsBody* bodyB = b.mpOwner;
  if (bodyA == nullptr) return 0;
  // Without an owner the other set stands still at the origin of its frame.
  const cVector3 positionB = bodyB != nullptr ? bodyB->mPosition : cVector3(0, 0, 0);
  // The two bodies' factors multiply, so 0.5 against 0.4 gives 0.2; against a set without an owner
  // a's own value stands.
  const float friction = bodyB != nullptr ? bodyA->mFriction * bodyB->mFriction : bodyA->mFriction;
  const float restitution = bodyB != nullptr ? bodyA->mHardness * bodyB->mHardness : bodyA->mHardness;

  int32_t made = 0;
  for (int32_t i = 0; i < a.mCount; ++i) {
    const cVector3 ca = a.mpWorld[i].centre;
    const cVector3 pa = a.mpPrevious[i].centre;
    const float ra = a.mpWorld[i].radius;
    for (int32_t j = 0; j < b.mCount; ++j) {
      const cVector3 cb = b.mpWorld[j].centre;
      const cVector3 pb = b.mpPrevious[j].centre;
      const float rb = b.mpWorld[j].radius;
      const cVector3 d0 = pb - pa;
      const cVector3 d1 = cb - ca;
      const cVector3 m = d1 - d0;
      const float reach = ra + rb;
      const float reachSquared = reach * reach;
      const float motionSquared = m.LengthSquared();
      // Closest approach of the relative motion line.
      if (motionSquared > 0.0f) {
        // s is where the separation is least on the endless line, so this rejects pairs that could
        // not meet at any time, before any square root is taken.
        const float s = -m.Dot(d0) / motionSquared;
        if ((d0 + s * m).LengthSquared() > reachSquared) continue;
      }

      cVector3 normal, offset, otherOffset;
      float depth, planeDepth;
      const float before = d0.LengthSquared();
      if (before < reachSquared) {
        const float now = d1.LengthSquared();
        // Pairs that have separated by the end are dropped, and so are nearly coincident centres,
        // which give no direction to divide out. The negated form also refuses a NaN.
        if (!(now < reachSquared && now > 1e-6f)) continue;
        const float distance = std::sqrt(now);
        const cVector3 u = d1 / distance;
        normal = -u;
        // Overlap at the end of the step, and below it the overlap at the start. With reach 2, a
        // start distance of 1.9 and an end distance of 1.5 they are 0.5 and 0.1.
        depth = reach - distance;
        planeDepth = reach - std::sqrt(before);
        offset = (ca - bodyA->mPosition) + u * ra;
        otherOffset = (cb - positionB) - u * rb;
      } else {
        // First touch during the step.
        if (motionSquared < 1e-6f) continue;
        const float md = m.Dot(d0);
        const float disc = 4.0f * md * md - 4.0f * motionSquared * (before - reachSquared);
        if (disc < 0.0f) continue;
        // The smaller root of |d0 + t·m|² = reach² is the first touch. With d0 = (3, 0, 0), m =
        // (−2, 0, 0) and reach 2, md is −6, disc is 64 and t is 0.5.
        const float t = (-2.0f * md - std::sqrt(disc)) / (2.0f * motionSquared);
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const cVector3 h = d0 + t * m;  // separation at first touch, a towards b
        const float hLength = h.Length();
        if (hLength <= 0.0f) continue;
        // The normal runs along the line of centres at first touch, from b to
        // a; the approach still to come over the step is the depth (the
        // plain sign and the body-centre direction never made a contact).
        normal = -(h / hLength);
        const float approach = normal.Dot(m);
        // In the same example the approach is 2, so depth is 1, which equals the overlap at the
        // end of the step (reach 2 less distance 1), and planeDepth is −1.
        depth = (1.0f - t) * approach;
        if (!(depth > 0.0f)) continue;
        planeDepth = -t * approach;
        // At first touch h is as long as reach, so ra / reach cuts it down to a's radius.
        offset = (ca - bodyA->mPosition) + h * (ra / reach);
        otherOffset = (cb - positionB) - h * (rb / reach);
      }
      // Without their heights, a horizontal push at these offsets can turn a body about the y axis
      // only.
      offset.y = 0.0f;
      otherOffset.y = 0.0f;

      const cPlane plane(normal, 0.0f);
      if (IsContactSane(plane, depth, planeDepth) == 0) continue;
      BodyContact* contact = BodyContact::Alloc(bodyA, bodyB);
      // No contact to be had skips this pair alone, and the count leaves it out.
      if (contact == nullptr) continue;
      contact->mOffset = offset;
      contact->mOtherOffset = bodyB != nullptr ? otherOffset : cVector3(0, 0, 0);
      contact->mNormal = normal;
      contact->mPlaneDistance = 0.0f;
      contact->mDepth = depth;
      contact->mPlaneDepth = planeDepth;
      contact->mFriction = friction;
      contact->mRestitution = restitution;
      contact->Commit();
      ++made;
    }
  }
  return made;
}
