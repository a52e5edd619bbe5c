// CollisionModel: the convex hull and sphere set of a vehicle's or object's
// collision model, filled from a collision file (".hsc").
//
// The file (little-endian, no header): a signed 32-bit group count G; G
// groups, each a signed 32-bit plane count N and N planes of four floats
// (normal x, y, z and d, with n · p + d = 0 on the plane; N ≤ 0: no
// planes); a signed 32-bit sphere count M; M spheres of four floats (centre
// x, y, z and radius). Bytes after the spheres are ignored.
//
// Rules:
// - Each non-empty group replaces the planes of the one before, so the hull
//   keeps the last non-empty group. Planes are stored with the normal's x
//   negated and d moved by the offset; sphere centres with x negated, then
//   the offset added. Without a hull the groups are skipped; without a
//   sphere set, or with M < 1, the spheres are.
// - The whole file is checked before anything is stored: every count
//   against the bytes that remain, every float for being finite. A missing,
//   short or corrupt file returns false and changes nothing.
// - Main thread only (the hull and sphere set are the caller's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cVector.h"

class CollisionHull;
class CollisionSphereSet;

class CollisionModel {
 public:
  CollisionModel() = default;
  CollisionModel(CollisionHull* hull, CollisionSphereSet* spheres) : mpHull(hull), mpSpheres(spheres) {}

  // Reads the named file through the file systems and stores it at the
  // offset. False when it cannot be read or is not a whole collision file.
  bool Load(const char* fileName, const cVector3& offset);
  // The same from a file already in memory.
  bool LoadFromMemory(const void* data, size_t size, const cVector3& offset);

  CollisionHull* mpHull = nullptr;          // may be null
  CollisionSphereSet* mpSpheres = nullptr;  // may be null
};
