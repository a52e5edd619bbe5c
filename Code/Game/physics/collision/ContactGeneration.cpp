// Hull-against-spheres, compound pairs and the smash-part box test.
#include "physics/collision/ContactGeneration.h"

#include <cmath>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/ContactSanity.h"
#include "physics/collision/SmashPartCollisionVolume.h"

namespace {

// The points the box test gathers (at most 8).
struct ContactPointList {
  static constexpr int32_t kCapacity = 8;
  cVector3 mPoints[kCapacity];
  int32_t mCount;
};
// One list serves all box tests. CollideBoxes empties it at its start, so the points last only
// until the next box test.
ContactPointList gContactPointList;

constexpr float kSmallAxisSquared = 1e-6f;

const cVector3 kZero{0.0f, 0.0f, 0.0f};

// Contact factors of a pair; a missing other body leaves the body's own.
float PairFriction(const cPhysicsBody& body, const cPhysicsBody* other) {
  // The factors multiply: 0.5 against 0.8 gives 0.4.
  return other != nullptr ? body.mFriction * other->mFriction : body.mFriction;
}

struct OrientedBox {
  cVector3 position;
  cMatrix33 axes;  // rows
  float half[3];
};

OrientedBox BoxOf(const SmashPartCollisionVolume& part) {
  return {part.mPosition, part.mWorldRotation, {part.mHalfExtents.x, part.mHalfExtents.y, part.mHalfExtents.z}};
}

void ProjectBoxOnAxis(const OrientedBox& box, const cVector3& axis, float& low, float& high) {
  const float centre = box.position.Dot(axis);
  float half = 0.0f;
  // Each half extent counts by how far its axis leans along the given one. The axis need not be a
  // unit vector: the interval scales with its length, which CollideBoxes divides out again.
  for (int k = 0; k < 3; ++k) half += box.half[k] * std::fabs(box.axes.row[k].Dot(axis));
  low = centre - half;
  high = centre + half;
}

// The corner farthest against dir; axes nearly at right angles to it stay
// at the centre.
cVector3 BoxSupportPoint(const OrientedBox& box, const cVector3& dir) {
  cVector3 p = box.position;
  for (int k = 0; k < 3; ++k) {
    const float along = box.axes.row[k].Dot(dir);
    // When dir is square to a face, the two axes lying in that face fall inside ±0.001 and add
    // nothing, so the result is the face's centre instead of an arbitrary corner.
    if (along < -0.001f)
      p += box.half[k] * box.axes.row[k];
    else if (along > 0.001f)
      p -= box.half[k] * box.axes.row[k];
  }
  return p;
}

void AddOrMergePoint(const cVector3& p, float mergeDistance) {
  ContactPointList& list = gContactPointList;
  const float mergeSquared = mergeDistance * mergeDistance;
  for (int32_t i = 0; i < list.mCount; ++i) {
    if ((list.mPoints[i] - p).LengthSquared() < mergeSquared) {
      // The midpoint with the newest point, not a true mean: points at 0, 1 and 2 with a merge
      // distance of 1.8 become 0.5 and then 1.25.
      list.mPoints[i] = (list.mPoints[i] + p) * 0.5f;
      return;
    }
  }
  // Once the list is full, a point that merges with none is dropped.
  if (list.mCount < ContactPointList::kCapacity) list.mPoints[list.mCount++] = p;
}

float Component(const cVector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The eight corners of a box given by centre, axes and half extents, each
// numbered by its sign pattern (bit k set: minus along axis k).
void BoxCorners(const cVector3& centre, const cVector3 axes[3], const float half[3], cVector3 corners[8]) {
  for (int c = 0; c < 8; ++c) {
    const float sx = (c & 1) != 0 ? -1.0f : 1.0f;
    const float sy = (c & 2) != 0 ? -1.0f : 1.0f;
    const float sz = (c & 4) != 0 ? -1.0f : 1.0f;
    corners[c] = centre + (sx * half[0]) * axes[0] + (sy * half[1]) * axes[1] + (sz * half[2]) * axes[2];
  }
}

// One edge (in the reference box's frame) against the reference box's six
// faces: at most two crossings, each inside the other two slabs, go to the
// point list in world space. Returns the crossings found.
int ClipEdgeAgainstBox(const OrientedBox& reference, const cVector3& p0, const cVector3& p1, float mergeDistance,
                       int allowed) {
  int crossings = 0;
  for (int k = 0; k < 3; ++k) {
    for (int side = 0; side < 2; ++side) {
      // Checked before each face, because a straight edge meets the surface of a convex box at
      // most twice, and because the caller may have fewer than two crossings left.
      if (crossings >= 2 || crossings >= allowed) return crossings;
      const float face = side == 0 ? -reference.half[k] : reference.half[k];
      const float e0 = Component(p0, k) - face;
      const float e1 = Component(p1, k) - face;
      float t;
      if (e0 * e1 < -1e-6f) {
        // The ends lie on opposite sides of the face here. With the face at 1 and the ends at 3
        // and 0, e0 = 2 and e1 = −1 give t = 2/3, which puts q at 1.
        t = e0 / (e0 - e1);
        if (t < 0.0f) continue;
      } else if (std::fabs(e0) < 1e-6f) {
        // An end lying on the face counts as a crossing, so boxes that touch flush still give
        // points.
        t = 0.0f;
      } else if (std::fabs(e1) < 1e-6f) {
        t = 1.0f;
      } else {
        continue;
      }
      const cVector3 q = (1.0f - t) * p0 + t * p1;
      bool inside = true;
      for (int j = 0; j < 3; ++j) {
        if (j == k) continue;
        // The small margin keeps points that lie exactly on the rim of the face.
        const float limit = reference.half[j] + 1e-6f;
        const float v = Component(q, j);
        if (!(v > -limit && v < limit)) inside = false;
      }
      if (!inside) continue;
      AddOrMergePoint(q * reference.axes + reference.position, mergeDistance);
      // Counted even when the point was merged or dropped, so the limit of 8 is on crossings, not
      // on list entries.
      ++crossings;
    }
  }
  return crossings;
}

// Clips the other box's twelve edges against the reference box's faces,
// working in the reference box's frame, until 8 crossings are found.
void ClipBoxEdges(const OrientedBox& reference, const OrientedBox& other, float mergeDistance) {
  // Corner pairs whose numbers differ in one bit: 2 and 6 differ in bit 2, so that edge runs along
  // axis 2. The table depends on the numbering in BoxCorners.
  static const int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {2, 3}, {2, 6}, {4, 5},
                                    {4, 6}, {1, 3}, {1, 5}, {3, 7}, {5, 7}, {6, 7}};
  const cMatrix33& r = reference.axes;
  const cVector3 offset = other.position - reference.position;
  // Dot products with the rows undo the reference box's placement, so its faces lie at plus and
  // minus the half extents on each coordinate.
  const cVector3 centre(offset.Dot(r.row[0]), offset.Dot(r.row[1]), offset.Dot(r.row[2]));
  cVector3 axes[3];
  for (int i = 0; i < 3; ++i) axes[i] = r.Transform(other.axes.row[i]);
  cVector3 corners[8];
  BoxCorners(centre, axes, other.half, corners);
  int found = 0;
  for (int e = 0; e < 12 && found < ContactPointList::kCapacity; ++e)
    found += ClipEdgeAgainstBox(reference, corners[kEdges[e][0]], corners[kEdges[e][1]], mergeDistance,
                                ContactPointList::kCapacity - found);
}

// Each box in turn is the reference box for the other's edges.
void ClipBoxes(const OrientedBox& a, const OrientedBox& b, float mergeDistance) {
  // Both passes are needed: when a small box rests on a large one, the small box's edges cross the
  // large face, but the large box's edges may miss the small box altogether. The passes share the
  // list, so the first has first claim on its 8 places.
  ClipBoxEdges(a, b, mergeDistance);
  ClipBoxEdges(b, a, mergeDistance);
}

// False when the axis separates the boxes; else their overlap along it
// (in units of the axis' length).
bool BoxAxisOverlap(const OrientedBox& a, const OrientedBox& b, const cVector3& axis, float& overlap) {
  float lowA, highA, lowB, highB;
  ProjectBoxOnAxis(a, axis, lowA, highA);
  ProjectBoxOnAxis(b, axis, lowB, highB);
  // Boxes that just touch are not separated; their overlap is 0. A zero axis projects both boxes
  // to 0 and so never separates them.
  if (lowA > highB || lowB > highA) return false;
  // For a from 0 to 2 and b from 1.5 to 4 this is 2 − 1.5 = 0.5.
  overlap = (highA < highB ? highA : highB) - (lowA > lowB ? lowA : lowB);
  return true;
}

}  // namespace

int32_t CollideHullSphereSet(CollisionHull& h, CollisionSphereSet& s) {
  cPhysicsBody* body = s.mpOwner;
  cPhysicsBody* other = h.mpOwner;
  // Contacts are made for the spheres' body, so a sphere set without an owner gets none, even
  // against a hull that has one.
  if (body == nullptr || h.mCount <= 0) return 0;
  const float friction = PairFriction(*body, other);
  float restitution = body->mHardness;
  // The greater hardness wins here, whereas CollideBoxes multiplies the two.
  if (other != nullptr && other->mHardness > restitution) restitution = other->mHardness;

  int32_t made = 0;
  for (int32_t i = 0; i < s.mCount; ++i) {
    const cVector3 c = s.mpWorld[i].centre;
    const float r = s.mpWorld[i].radius;
    float best;
    const int32_t chosen =
        Plane::ChooseSphereFace(h.mpWorld, h.mCount, c, r, s.mpPrevious[i].centre, s.mpPrevious[i].radius, best);
    if (chosen < 0) continue;

    const cPlane& plane = h.mpWorld[chosen];
    const float depth = r - best;
    // The point of the sphere's surface farthest against the face normal, not a point on the face.
    const cVector3 point = c - r * plane.normal;
    const cVector3 offset = point - body->mPosition;
    const cVector3 otherOffset = other != nullptr ? point - other->mPosition : kZero;
    // A non-zero answer from either body drops this contact. The other body is asked second, with
    // normal and distance both negated, which is the same plane seen from its side.
    if (body->GetSpareWord(other, plane, offset, depth) != 0) continue;
    if (other != nullptr && other->GetSpareWord(body, cPlane(-plane.normal, 0.0f - plane.d), otherOffset, depth) != 0)
      continue;
    if (IsContactSane(plane, depth, depth) == 0) continue;
    BodyContact* contact = BodyContact::Alloc(body, other);
    // A failed allocation skips this sphere only; the loop goes on, and the sphere is not counted
    // in the result.
    if (contact == nullptr) continue;
    contact->mOffset = offset;
    contact->mOtherOffset = otherOffset;
    contact->mPoint = point;
    contact->mNormal = plane.normal;
    contact->mPlaneDistance = plane.d;
    contact->mDepth = depth;
    contact->mPlaneDepth = depth;
    contact->mFriction = friction;
    contact->mRestitution = restitution;
    contact->Commit();
    ++made;
  }
  return made;
}

int32_t CollideCompounds(CollisionCompound& a, CollisionCompound& b) {
  // When just one side has hull priority, its hull meets the other's spheres and the reverse test
  // is left out. With equal flags both directions run and their contacts add up.
  if (b.mbHullPriority != 0 && a.mbHullPriority == 0) return CollideHullSphereSet(b.mHull, a.mSpheres);
  if (a.mbHullPriority != 0 && b.mbHullPriority == 0) return CollideHullSphereSet(a.mHull, b.mSpheres);
  return CollideHullSphereSet(a.mHull, b.mSpheres) + CollideHullSphereSet(b.mHull, a.mSpheres);
}

int32_t CollideSmashParts(SmashPartCollisionVolume& a, SmashPartCollisionVolume& b) {
  // How far a moved relative to b since their previous placements. Parts moving together give zero
  // and go to the box test; with both radii at 0.5 the limit is 0.1, so a relative move beyond
  // about 0.32 goes to the compounds.
  const cVector3 relative = (a.mPosition - a.mPrevPosition) - (b.mPosition - b.mPrevPosition);
  const float radiusA = 0.5f * (a.mBounds.max - a.mBounds.min).Length();
  const float radiusB = 0.5f * (b.mBounds.max - b.mBounds.min).Length();
  // Kept as the game does it: a squared length against a length.
  if (relative.LengthSquared() > 0.1f * (radiusA + radiusB)) return CollideCompounds(a.mCompound, b.mCompound);
  return CollideBoxes(a, b);
}

int32_t CollideBoxes(SmashPartCollisionVolume& a, SmashPartCollisionVolume& b) {
  gContactPointList.mCount = 0;
  const OrientedBox boxA = BoxOf(a);
  const OrientedBox boxB = BoxOf(b);

  // Candidate separating axes: 0–2 are a's, 3–5 are b's, and 6 + 3i + j is a's axis i crossed with
  // b's axis j. The fallback below decodes the index, so the order matters: 11 means i = 1, j = 2.
  cVector3 axes[15];
  for (int i = 0; i < 3; ++i) {
    axes[i] = boxA.axes.row[i];
    axes[3 + i] = boxB.axes.row[i];
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[6 + 3 * i + j] = boxA.axes.row[i].Cross(boxB.axes.row[j]);

  int bestAxis = -1;
  float depth = 0.0f;
  for (int n = 0; n < 15; ++n) {
    float overlap;
    if (!BoxAxisOverlap(boxA, boxB, axes[n], overlap)) return 0;  // a separating axis
    const float lengthSquared = axes[n].LengthSquared();
    // Nearly parallel edges give a cross product near zero, whose direction is mostly rounding
    // error, so it may not become the contact axis.
    if (lengthSquared < kSmallAxisSquared) continue;
    const float length = std::sqrt(lengthSquared);
    // Turns the overlap into a real distance: 0.4 along an axis of length 0.5 is 0.8. Without
    // this, short cross products would look like the shallowest axis.
    const float scaled = overlap / length;
    // On equal depths the earlier axis stays, so face axes win over edge pairs.
    if (bestAxis < 0 || scaled < depth) {
      bestAxis = n;
      depth = scaled;
    }
  }
  if (bestAxis < 0) return 0;
  cVector3 axis = axes[bestAxis];
  axis.Normalise();
  if ((boxB.position - boxA.position).Dot(axis) > 0.0f) axis = -axis;  // from b towards a

  // Grows with the depth because crossings on opposite sides of the overlap lie about that far
  // apart. A depth of 0.05 merges points closer than 0.15.
  const float mergeDistance = depth + 0.1f;
  ClipBoxes(boxA, boxB, mergeDistance);
  if (gContactPointList.mCount == 0) {
    cVector3 p;
    // No edge crossed a face, so one point is made from the best axis. For a face of a, it is b's
    // deepest point, moved back by half the depth to the middle of the overlap.
    if (bestAxis < 3) {
      p = BoxSupportPoint(boxB, -axis) - (0.5f * depth) * axis;
    } else if (bestAxis < 6) {
      p = BoxSupportPoint(boxA, axis) + (0.5f * depth) * axis;
    } else {
      const cVector3& axisA = boxA.axes.row[(bestAxis - 6) / 3];
      const cVector3& axisB = boxB.axes.row[(bestAxis - 6) % 3];
      const cVector3 pA = BoxSupportPoint(boxA, axis);
      const cVector3 pB = BoxSupportPoint(boxB, -axis);
      // w is at right angles to both the contact axis and b's edge, so solving along w finds where
      // a's edge passes b's. The point is then moved half the depth towards the middle.
      const cVector3 w = axis.Cross(axisB);
      const float den = w.Dot(axisA);
      // The two edges are nearly parallel, so they have no single crossing, and the pair gets no
      // contact.
      if (std::fabs(den) < 1e-6f) return 0;
      const float t = (pB - pA).Dot(w) / den;
      p = pA + t * axisA + (0.5f * depth) * axis;
    }
    gContactPointList.mPoints[0] = p;
    gContactPointList.mCount = 1;
  }

  cPhysicsBody* body = a.mpOwner;
  cPhysicsBody* other = b.mpOwner;
  // Only a's owner is checked, so in a pair with one body the part that has it must be passed as
  // a.
  if (body == nullptr) return 0;
  const float friction = PairFriction(*body, other);
  const float restitution = other != nullptr ? body->mHardness * other->mHardness : body->mHardness;
  for (int32_t i = 0; i < gContactPointList.mCount; ++i) {
    const cVector3& p = gContactPointList.mPoints[i];
    // All points share one normal and one depth; only the plane's distance changes, so that each
    // plane passes through its own point.
    const cPlane plane(axis, -axis.Dot(p));
    if (IsContactSane(plane, depth, depth) == 0) continue;
    BodyContact* contact = BodyContact::Alloc(body, other);
    // Unlike the hull test, this gives up on the remaining points; contacts already committed
    // stay.
    if (contact == nullptr) return 0;
    contact->mOffset = p - a.mPosition;
    contact->mOtherOffset = other != nullptr ? p - b.mPosition : kZero;
    contact->mPoint = p;
    contact->mNormal = axis;
    contact->mPlaneDistance = plane.d;
    contact->mDepth = depth;
    contact->mPlaneDepth = depth;
    contact->mFriction = friction;
    contact->mRestitution = restitution;
    contact->Commit();
  }
  // Kept as the game does it: the box test reports no count, so resting
  // smash parts raise no collision notification.
  return 0;
}
