// Oriented box: centre, orientation (one box axis per row) and half extents
// (half the box's size along each of its axes): the box is
// centre + Σ a_i · axis_i with |a_i| ≤ halfExtents_i.
//
// Rules:
// - Corners are numbered 0 to 7: 0 to 3 around the top face (+y) and 4 to 7
//   around the bottom face in the same order, starting at (−x, −z).
// - A point on a face is inside.
// - GetBounds, ContainsBox and ContainsAnyCorner overwrite the working frame
//   (WorkingFrame.h).
#pragma once

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

struct cOBBox {
  cVector3 centre;
  cMatrix33 orientation;
  cVector3 halfExtents;

  cOBBox() = default;
  constexpr cOBBox(const cVector3& c, const cMatrix33& o, const cVector3& h)
      : centre(c), orientation(o), halfExtents(h) {}

  void Set(const cVector3& c, const cMatrix33& o, const cVector3& h) {
    centre = c;
    orientation = o;
    halfExtents = h;
  }

  // False as soon as |(p − centre) · axis i| > half extent i.
  bool ContainsPoint(const cVector3& p) const {
    const cVector3 v = p - centre;
    return !(std::fabs(v.Dot(orientation.row[0])) > halfExtents.x) &&
           !(std::fabs(v.Dot(orientation.row[1])) > halfExtents.y) &&
           !(std::fabs(v.Dot(orientation.row[2])) > halfExtents.z);
  }
  // Corner i in box coordinates; an index outside 0 to 7 leaves out unchanged.
  void GetLocalCorner(int i, cVector3& out) const;
  // Corner i × orientation + centre; an index outside 0 to 7 leaves out unchanged.
  void GetWorldCorner(int i, cVector3& out) const;
  // The axis-aligned box of the eight world corners.
  void GetBounds(cBBox& out) const;
  // All eight corners of the other box lie in this one.
  bool ContainsBox(const cOBBox& other) const;
  // At least one corner of the other box lies in this one.
  bool ContainsAnyCorner(const cOBBox& other) const;
  // A copy grown along its own axes just enough to reach p: along each axis
  // where p lies outside, the box then spans from its old far face to p.
  void ExpandToPoint(cOBBox& out, const cVector3& p) const;

  // Centre (min + max) / 2, identity orientation, half extents (max − min) / 2.
  static cOBBox FromBBox(const cBBox& box);
  // A box that contains both: centred on the midpoint of the two centres and
  // oriented halfway between them (not in general the smallest such box).
  static void Merge(const cOBBox& a, const cOBBox& b, cOBBox& out);

  friend constexpr bool operator==(const cOBBox&, const cOBBox&) = default;
};

static_assert(sizeof(cOBBox) == 60);
