// Fuzzes ink files read by a model instance: any file builds no collision
// triangles, or exactly the count it claims, all of them finite, with the
// instance's placement applied.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Platform/System.h"
#include "render/model/Model.h"

// The hooks keep what they are given.
struct CollisionTriangle {
  cVector3 mCorners[3];
  uint32_t mMaterial;
};
class CollisionTriMesh {
 public:
  int32_t mCount = 0;
};

namespace {

const InstanceCollisionHooks kHooks = {
    [](int32_t count) { return new (std::nothrow) CollisionTriangle[size_t(count)](); },
    [](CollisionTriangle* t) { delete[] t; },
    [](CollisionTriangle* t, int32_t i, const cVector3& a, const cVector3& b, const cVector3& c, uint32_t material) {
      t[i] = {{a, b, c}, material};
    },
    [] { return new (std::nothrow) CollisionTriMesh; },
    [](CollisionTriMesh* m) { delete m; },
    [](CollisionTriMesh* m, CollisionTriangle*, int32_t count, int32_t) { m->mCount = count; },
};

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Platform::SetDebugEcho(false), SetInstanceCollisionHooks(&kHooks), true);
  (void)ready;
  ModelInstance instance;
  instance.mMatrix = kMatrix33Identity;
  instance.mScale = size % 3 == 0 ? 0.0f : 2.0f;
  instance.mPosition = cVector3(1, 2, 3);
  const bool built = instance.LoadInkFromMemory(data, size, "fuzz.ink");
  const int32_t count = instance.mCollisionTriangleCount;
  if (built != (count > 0)) __builtin_trap();
  if (count > 0) {
    if (instance.mScale == 0.0f || size < 8 || size_t(count) > (size - 8) / 36) __builtin_trap();
    if (!instance.mpCollisionMesh || instance.mpCollisionMesh->mCount != count) __builtin_trap();
    for (int32_t t = 0; t < count; ++t)
      for (const cVector3& c : instance.mpCollisionTriangles[t].mCorners)
        if (!Finite(c)) __builtin_trap();
  }
  return 0;
}
