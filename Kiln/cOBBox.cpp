// cOBBox: corners, bounds, containment of other boxes, growth and merging.
#include "Kiln/cOBBox.h"

#include "Kiln/WorkingFrame.h"
#include "Kiln/cQuat.h"

namespace {

constexpr int kCornerCount = 8;
// Signs of the corners in box coordinates.
constexpr float kCornerSign[kCornerCount][3] = {
    {-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}, {+1, -1, +1}, {+1, -1, -1},
};

// Gives a component by index so that loops over the box axes can change half extents; an index
// other than 0 or 1 selects z.
float& Axis(cVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

void cOBBox::GetLocalCorner(int i, cVector3& out) const {
  if (i < 0 || i >= kCornerCount) return;
  out = {kCornerSign[i][0] * halfExtents.x, kCornerSign[i][1] * halfExtents.y, kCornerSign[i][2] * halfExtents.z};
}

void cOBBox::GetWorldCorner(int i, cVector3& out) const {
  if (i < 0 || i >= kCornerCount) return;
  cVector3 local;
  GetLocalCorner(i, local);
  // Applies the transform directly instead of through the working frame, so Merge, which calls
  // this, leaves that frame alone.
  out = local * orientation + centre;
}

void cOBBox::GetBounds(cBBox& out) const {
  out.Reset();
  // Set once for all eight corners; nothing in the loop may change the frame, as each transform
  // below reads it.
  SetCurrentFrame(orientation, centre);
  for (int i = 0; i < kCornerCount; ++i) {
    cVector3 local;
    GetLocalCorner(i, local);
    out.AddPoint(TransformByCurrentFrame(local));
  }
}

bool cOBBox::ContainsBox(const cOBBox& other) const {
  SetCurrentFrame(other.orientation, other.centre);
  for (int i = 0; i < kCornerCount; ++i) {
    cVector3 local;
    other.GetLocalCorner(i, local);
    // Testing corners is enough here: this box is convex, so once it holds all eight it holds
    // everything between them.
    if (!ContainsPoint(TransformByCurrentFrame(local))) return false;
  }
  return true;
}

// False does not mean the boxes are apart: two long boxes crossing like a plus sign overlap with
// no corner of either inside the other.
bool cOBBox::ContainsAnyCorner(const cOBBox& other) const {
  SetCurrentFrame(other.orientation, other.centre);
  for (int i = 0; i < kCornerCount; ++i) {
    cVector3 local;
    other.GetLocalCorner(i, local);
    if (ContainsPoint(TransformByCurrentFrame(local))) return true;
  }
  return false;
}

void cOBBox::ExpandToPoint(cOBBox& out, const cVector3& p) const {
  out = *this;
  for (int i = 0; i < 3; ++i) {
    const cVector3& axis = out.orientation.row[i];
    const float q = (p - out.centre).Dot(axis);
    const float h = Axis(out.halfExtents, i);
    if (std::fabs(q) > h) {
      // The new span runs from the old far face to p. With h = 2 and q = 6, grown is 4 and the
      // centre moves by 2, so the span -2 to 2 becomes -2 to 6.
      const float grown = (std::fabs(q) + h) / 2.0f;
      Axis(out.halfExtents, i) = grown;
      out.centre += axis * (q - (q < 0.0f ? -grown : grown));
    }
  }
}

cOBBox cOBBox::FromBBox(const cBBox& box) {
  // Where min exceeds max the half extent is negative, and ContainsPoint then rejects every point.
  return {(box.min + box.max) / 2.0f, kMatrix33Identity, (box.max - box.min) / 2.0f};
}

void cOBBox::Merge(const cOBBox& a, const cOBBox& b, cOBBox& out) {
  const cVector3 centre = (a.centre + b.centre) / 2.0f;
  const cQuat qa = cQuat::FromMatrix(a.orientation);
  cQuat qb = cQuat::FromMatrix(b.orientation);
  // A quaternion and its negative describe the same rotation. Flipping one to the same side keeps
  // the sum from nearly cancelling and gives the orientation halfway along the shorter turn.
  if (qa.Dot(qb) < 0.0f) qb = {-qb.x, -qb.y, -qb.z, -qb.s};
  cQuat sum(qa.x + qb.x, qa.y + qb.y, qa.z + qb.z, qa.s + qb.s);
  sum.NormaliseSafe();

  // Built aside so that out may be a or b.
  cOBBox merged(centre, cMatrix33::FromQuat(sum), {0.0f, 0.0f, 0.0f});
  const cOBBox* boxes[2] = {&a, &b};
  for (const cOBBox* box : boxes) {
    for (int corner = 0; corner < kCornerCount; ++corner) {
      cVector3 world;
      box->GetWorldCorner(corner, world);
      const cVector3 offset = world - centre;
      for (int i = 0; i < 3; ++i) {
        // The box is symmetric about its centre, so the largest absolute offset over the sixteen
        // corners is the half extent. Two unrotated boxes of half extent 1, centred at x = 0 and x
        // = 10, give centre 5 and half extent 6 along x.
        const float extent = std::fabs(offset.Dot(merged.orientation.row[i]));
        if (extent > Axis(merged.halfExtents, i)) Axis(merged.halfExtents, i) = extent;
      }
    }
  }
  out = merged;
}
