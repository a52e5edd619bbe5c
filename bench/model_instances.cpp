// A frame of a few hundred model instances drawn through ModelInstance::Render
// (frustum test, detail level, light constants, transforms, culling and
// blending, textures, tints and shaders per mesh) beside the same meshes
// drawn straight through the device (one constant write, the index buffer and
// one draw each, everything else set once), on a 640 x 480 view with the
// game's shaders. Both rasterise the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/GraphicsDevice.h"
#include "bench/support/ContentFrame.h"
#include "bench/support/ModelFile.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"

namespace {

using namespace Platform;
using benchmodel::Bytes;

// A model file of one untextured cube of side 1: 24 vertices, 12 triangles.
Bytes CubeModel() {
  std::vector<uint32_t> indices;
  std::vector<benchmodel::Vertex> vertices;
  for (uint32_t face = 0; face < 6; ++face) {
    const uint32_t v = 4 * face;
    indices.insert(indices.end(), {v, v + 2, v + 1, v + 1, v + 2, v + 3});
    const int axis = int(face / 2);
    const float side = (face & 1) ? 0.5f : -0.5f;
    for (uint32_t corner = 0; corner < 4; ++corner) {
      benchmodel::Vertex x = {{}, {0, 0, 0}, 0xFFC08040u};
      x.position[axis] = side;
      x.position[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
      x.position[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
      x.normal[axis] = side * 2.0f;
      vertices.push_back(x);
    }
  }
  return benchmodel::UntexturedMesh(indices, vertices);
}

// The game's start-up with its view current and count instances of the cube.
struct InstanceFrame : benchframe::ContentFrame {
  cModel model;
  std::vector<ModelInstance> instances;

  explicit InstanceFrame(int count) : instances(size_t(count)) {
    Bytes file = CubeModel();
    uint8_t* buffers[1] = {file.data()};
    const size_t sizes[1] = {file.size()};
    model.LoadFromMemory("cube.rom", buffers, sizes, 1, 0, 0, nullptr);
    // A grid of cubes 20 to 40 units ahead, some turned.
    for (int i = 0; i < count; ++i) {
      ModelInstance& m = instances[size_t(i)];
      m.SetModel(&model);
      m.mMatrix = cMatrix33::RotationY(0.1f * float(i));
      m.mPosition = cVector3(float(i % 20) - 9.5f, float(i / 20 % 15) * 0.8f - 6.0f, 20.0f + float(i % 7));
    }
  }
  ~InstanceFrame() {
    instances.clear();
    model.Free();
  }
};

// Pixels written per frame, to show that both draw the same.
void CountPixels(benchmark::State& state, GraphicsDevice* device) {
  state.counters["pixels_per_frame"] =
      double(device->Statistics().pixelsWritten) / double(state.iterations() ? state.iterations() : 1);
}

void BM_ModelInstancesFrame(benchmark::State& state) {
  InstanceFrame frame(int(state.range(0)));
  frame.device->ResetStatistics();
  for (auto _ : state) {
    for (ModelInstance& m : frame.instances) m.Render(ModelInstance::kDefaultRenderFlags);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  CountPixels(state, frame.device);
}
BENCHMARK(BM_ModelInstancesFrame)->Arg(300);

void BM_ModelInstancesDeviceBaseline(benchmark::State& state) {
  InstanceFrame frame(int(state.range(0)));
  const cModelMesh& mesh = *frame.model.GetMesh(0);
  GraphicsDevice* device = frame.device;
  device->ResetStatistics();
  for (auto _ : state) {
    Renderer::SetCullModeCCW();
    Renderer::SetLightConstants(1, 1, 0, nullptr, nullptr, nullptr);
    VertexShaderManager::SetTextureMode(0);
    VertexShaderManager::SetMeshShader();
    mesh.GetBuffer()->SetStreamSources(0);
    for (const ModelInstance& m : frame.instances) {
      cMatrix44 world;
      world.SetRotationTranslation(m.mMatrix, m.mPosition);
      const cMatrix44 t = (world * Renderer::GetViewProjection()).GetTranspose();
      device->SetVertexShaderConstant(96, &t.row[0].x, 4);
      device->SetIndices(mesh.GetIndexBuffer(), mesh.GetFirstVertex());
      device->DrawIndexedVertices(kPrimitiveTriangleList, 0, 36);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  CountPixels(state, device);
}
BENCHMARK(BM_ModelInstancesDeviceBaseline)->Arg(300);

}  // namespace
