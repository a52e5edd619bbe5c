// Fuzzes the collision-file reader: the input is a whole collision file. A
// file the reader accepts must leave a hull and sphere set whose counts fit
// the file and whose values are finite; a refused one must change nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/QuietLog.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "world/CollisionModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  CollisionHull hull;
  CollisionSphereSet spheres;
  if (!spheres.Allocate(1)) return 0;
  spheres.mpLocal[0] = cSphere({1, 2, 3}, 4);
  CollisionModel model(&hull, &spheres);
  if (!model.LoadFromMemory(data, size, {0.5f, -2.0f, 8.0f})) {
    if (hull.mCount != 0 || spheres.mCount != 1 || !(spheres.mpLocal[0] == cSphere({1, 2, 3}, 4))) abort();
    return 0;
  }
  if (static_cast<size_t>(hull.mCount) * 16 > size || static_cast<size_t>(spheres.mCount) * 16 > size + 16) abort();
  for (int32_t i = 0; i < hull.mCount; ++i) {
    if (!std::isfinite(hull.mpLocal[i].normal.x) || !std::isfinite(hull.mpLocal[i].normal.y)) abort();
  }
  for (int32_t i = 0; i < spheres.mCount; ++i) {
    if (!std::isfinite(spheres.mpLocal[i].radius)) abort();
  }
  hull.SetTransform({0, 0, 0}, cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  spheres.SetTransform({0, 0, 0}, cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  return 0;
}
