// Fuzzes the level's collision skin as the level loads it: the input is the
// level's ".kdt" file in the content, read whole through the file systems
// (4-byte aligned, as the level reads it), handed to the skin and, when
// accepted, installed as the level's collision. Spheres are then pushed out
// of it as the handling models do, so a count or index the skin failed to
// check trips the sanitizer.
#include <cstdint>
#include <cstdlib>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "fuzz/support/MemoryFiles.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/collision/ProbeLevelSphere.h"

namespace {

volatile float gSink = 0.0f;

constexpr const char* kSkinName = "\\Fuzz\\World\\Fuzz.kdt";

fuzzfiles::cMemoryHost& Get() {
  static fuzzfiles::cMemoryHost* host = new fuzzfiles::cMemoryHost();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  fuzzfiles::cMemoryHost& setup = Get();
  setup.files.Clear();
  setup.files.Put(kSkinName, data, size);
  uint32_t bytes = 0;
  char* skinData = LoadWholeFile(setup.manager.Open(kSkinName, kOpenRead, 1), &bytes, false, 1, 4);
  if (skinData == nullptr) return 0;
  CollisionTriMesh skin;
  if (skin.SetSkinData(skinData, bytes)) {
    LevelCollision level;
    level.mpSkin = &skin;
    SetLevelCollision(&level);
    const cVector3 centres[] = {
        {0, 0, 0}, {0, 1, 0}, skin.mBounds.min, skin.mBounds.max, (skin.mBounds.min + skin.mBounds.max) * 0.5f};
    for (const cVector3& centre : centres) {
      for (int32_t horizontal = 0; horizontal < 2; ++horizontal) {
        cVector3 point;
        cPlane plane;
        gSink += ProbeLevelSphere(point, plane, centre, 1.5f, horizontal) != 0 ? point.x + plane.d : 0.0f;
      }
    }
    SetLevelCollision(nullptr);
  }
  delete[] skinData;
  setup.files.Clear();
  return 0;
}
