// Fuzzes ".row" world files loaded from memory: any file is refused with
// nothing left behind (no tree, no tables, no meshes, no vertex regions), or
// becomes a loaded world whose lights, lookups and opaque pass run and
// whose Free gives every mesh and region back.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/RenderFuzzSetup.h"
#include "render/camera/Camera.h"
#include "render/mesh/Mesh.h"
#include "render/view/View.h"
#include "worldfx/geometry/WorldGeometry.h"

namespace {

struct Setup {
  RenderFuzzSetup render;
  Setup() {
    RenderCamera camera;
    camera.mFar = 1000.0f;
    Renderer::SetCamera(camera, false);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup* setup = new Setup;
  (void)setup;
  const int32_t meshes = cBaseMesh::sLiveMeshes;
  WorldGeometry world;
  if (!world.LoadFromMemory(data, size, "fuzz.row")) {
    if (world.IsLoaded() || world.GetRoot() != nullptr || world.GetTextureCount() != 0 ||
        cBaseMesh::sLiveMeshes != meshes || VertexBufferPool::Instance()->GetVerticesInUse() != 0)
      __builtin_trap();
    return 0;
  }
  world.LoadAmbient();
  world.FindBox("GlobalWeather");
  world.FindLightRecord("sun");
  world.Render(true);
  world.RenderAlpha(true);
  world.RenderMeshBatches();
  world.RenderFaceMes();
  world.Free();
  if (cBaseMesh::sLiveMeshes != meshes || VertexBufferPool::Instance()->GetVerticesInUse() != 0) __builtin_trap();
  return 0;
}
