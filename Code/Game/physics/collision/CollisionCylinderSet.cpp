// The sphere-against-capped-cylinder sweep and its contacts.
#include "physics/collision/CollisionCylinderSet.h"

#include <cmath>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/ContactSanity.h"

namespace {

constexpr float kFar = 9e30f;

enum class Entry { kNone, kSide, kBottom, kTop, kInside };

// The span of t in which the moving centre lies within the side's reach.
bool CylinderSideRange(const cVector3& s, const cVector3& v, const cVector3& axis, float reach, float& t1, float& t2) {
  const cVector3 sPerp = s - s.Dot(axis) * axis;
  const cVector3 vPerp = v - v.Dot(axis) * axis;
  const float a = vPerp.LengthSquared();
  if (a < 1e-6f) {
    // Moving along the axis: within reach all the time, or never.
    if (sPerp.LengthSquared() >= reach * reach) return false;
    t1 = -kFar;
    t2 = kFar;
    return true;
  }
  const float b = 2.0f * sPerp.Dot(vPerp);
  const float c = sPerp.LengthSquared() - reach * reach;
  const float disc = b * b - 4.0f * a * c;
  if (!(disc > 0.0f)) return false;
  const float root = std::sqrt(disc);
  t1 = (-b - root) / (2.0f * a);
  t2 = (-b + root) / (2.0f * a);
  return true;
}

// Which way the sphere meets the cylinder; a cap entry comes with the
// fraction of the step at which the centre reaches the cap's reach.
Entry CylinderCapClip(float t1, float t2, float a0, float av, float bottom, float top, float& tCap) {
  if (t1 < 0.0f && t2 >= 0.0f && t2 <= 1.0f) return Entry::kNone;
  if (t1 < 0.0f && t2 < 0.0f) return Entry::kNone;
  if (t1 > 1.0f && t2 > 1.0f) return Entry::kNone;
  if (t1 < 0.0f && t2 > 1.0f) {
    if (a0 < bottom && bottom < a0 + av) {
      tCap = (bottom - a0) / av;
      return Entry::kBottom;
    }
    if (a0 + av < top && top < a0) {
      tCap = (top - a0) / av;
      return Entry::kTop;
    }
    if (a0 <= bottom || top <= a0 + av) return Entry::kNone;
    return Entry::kInside;
  }
  const float p1 = a0 + t1 * av;
  const float p2 = a0 + t2 * av;
  if ((p1 > top && p2 > top) || (p1 < bottom && p2 < bottom)) return Entry::kNone;
  if (p1 >= bottom && p1 <= top) return Entry::kSide;
  // The axial motion cannot be 0 here: both ends would lie beyond the cap.
  tCap = ((p1 < bottom ? bottom : top) - a0) / av;
  return p1 < bottom ? Entry::kBottom : Entry::kTop;
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

}  // namespace

uint32_t SweepSphereCylinder(const CollisionCylinder& cylinder, const cVector3& previousCentre, const cVector3& centre,
                             float radius, float& depth, cPlane& plane) {
  // A cylinder of no length has no axis.
  if (!(cylinder.mLength > 0.0f)) return 0;
  const cVector3 v = centre - previousCentre;
  const cVector3 s = previousCentre - cylinder.mCentre;
  const cVector3 axis = cylinder.mHalfAxis * (2.0f / cylinder.mLength);
  const float reach = radius + cylinder.mRadius;
  const float halfLength = 0.5f * cylinder.mLength;

  float t1, t2;
  if (!CylinderSideRange(s, v, axis, reach, t1, t2)) return 0;
  const float a0 = s.Dot(axis);
  const float av = v.Dot(axis);
  const float bottom = -halfLength - radius;
  const float top = halfLength + radius;
  float tCap = 0.0f;
  const Entry entry = CylinderCapClip(t1, t2, a0, av, bottom, top, tCap);

  cVector3 normal{0.0f, 0.0f, 0.0f};
  float d = 0.0f;
  switch (entry) {
    case Entry::kNone: return 0;
    case Entry::kSide: {
      depth = (1.0f - t1) * v.Length();
      const cVector3 q = s + t1 * v;
      normal = (q - q.Dot(axis) * axis) / reach;
      d = -reach;
      break;
    }
    case Entry::kBottom:
    case Entry::kTop:
      depth = (1.0f - Clamp01(tCap)) * v.Length();
      normal = entry == Entry::kBottom ? -axis : axis;
      d = -halfLength;
      break;
    case Entry::kInside: {
      const cVector3 s1 = s + v;
      const float a1 = s1.Dot(axis);
      const cVector3 radial = s1 - a1 * axis;
      const float rho = radial.Length();
      // Every depth is measured to the surface grown by the sphere's radius,
      // as the side's is: cap depths without it would stay negative until the
      // sphere had sunk its whole radius into the cap, and make no contact.
      const float sideDepth = reach - rho;
      const float bottomDepth = a1 + halfLength + radius;
      const float topDepth = halfLength + radius - a1;
      // On the axis there is no radial direction to push along.
      if (rho > 1e-6f && sideDepth < bottomDepth && sideDepth < topDepth) {
        depth = sideDepth;
        normal = radial / rho;
        d = -reach;
      } else if (sideDepth <= bottomDepth || topDepth <= bottomDepth) {
        depth = topDepth;
        normal = axis;
        d = -halfLength;
      } else {
        depth = bottomDepth;
        normal = -axis;
        d = -halfLength;
      }
      break;
    }
  }
  plane = cPlane(normal, d - normal.Dot(cylinder.mCentre));
  return 1;
}

int32_t CollideCylinderSet(CollisionCylinderSet& c, CollisionSphereSet& s) {
  cPhysicsBody* body = s.mpOwner;
  cPhysicsBody* other = c.mpOwner;
  if (body == nullptr || c.mpCylinders == nullptr) return 0;
  int32_t made = 0;
  for (int32_t i = 0; i < s.mCount; ++i) {
    const cVector3 centre = s.mpWorld[i].centre;
    const cVector3 previous = s.mpPrevious[i].centre;
    const float r = s.mpWorld[i].radius;
    for (int32_t k = 0; k < c.mCount; ++k) {
      float depth;
      cPlane plane;
      if (SweepSphereCylinder(c.mpCylinders[k], previous, centre, r, depth, plane) == 0) continue;
      if (IsContactSane(plane, depth, depth) == 0) continue;
      BodyContact* contact = BodyContact::Alloc(body, other);
      if (contact == nullptr) continue;
      const cVector3 point = centre - r * plane.normal;
      contact->mOffset = point - body->mPosition;
      contact->mPoint = point;
      contact->mNormal = plane.normal;
      contact->mPlaneDistance = plane.d;
      contact->mDepth = depth;
      contact->mPlaneDepth = depth;
      if (other == nullptr) {
        contact->mOtherOffset = {0.0f, 0.0f, 0.0f};
        contact->mRestitution = body->mHardness;
      } else {
        contact->mOtherOffset = point - other->mPosition;
        contact->mRestitution = body->mHardness > other->mHardness ? body->mHardness : other->mHardness;
      }
      // Friction stays 0: the cylinder test never set it.
      contact->Commit();
      ++made;
    }
  }
  return made;
}
