// The shadow choice of six vehicles (each sizes its texture and gives its
// priority; the two highest draw their parts and a rider into their
// textures) beside one bare view into a render target of the same models.
// Every vehicle turns a little each frame, so two always draw.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ContentFrame.h"
#include "bench/support/ModelFile.h"
#include "render/device/Device.h"
#include "render/model/Model.h"
#include "render/view/View.h"
#include "worldfx/vehiclefx/VehicleShadow.h"

namespace {

using benchmodel::Bytes;

// The main benchmark asks six vehicle shadows for a priority each frame and draws the two highest,
// each with the shared rider; the baseline draws two vehicles and two riders in a single view.
// Both use ShadowScene, which owns the cube model, the vehicles, their shadows and a frame
// counter. The vehicles read that counter through a pointer, so one increment gives all of them a
// new orientation and frame number. The baseline leaves the counter alone.
constexpr int kVehicles = 6;
constexpr int kPartsPerVehicle = 6;

// Builds a cube of side 1 about the origin. Each face has its own four vertices, since a corner
// shared by three faces would need three normals: 24 vertices, 36 indices and 12 triangles in all.
Bytes CubeModel() {
  std::vector<uint32_t> indices;
  std::vector<benchmodel::Vertex> vertices;
  for (uint32_t face = 0; face < 6; ++face) {
    const uint32_t v = 4 * face;
    indices.insert(indices.end(), {v, v + 2, v + 1, v + 1, v + 2, v + 3});
    // Faces come in pairs along an axis, the even one on the negative side. Face 3 gives axis 3 /
    // 2 = 1, which is y, and side 0.5.
    const int axis = int(face / 2);
    const float side = (face & 1) ? 0.5f : -0.5f;
    for (uint32_t corner = 0; corner < 4; ++corner) {
      benchmodel::Vertex x = {{}, {0, 0, 0}, 0xFF404040u};
      x.position[axis] = side;
      // The corner's two bits choose the signs along the other two axes. On face 3, corner 2 has z
      // = -0.5 and x = 0.5, so it lies at (0.5, 0.5, -0.5).
      x.position[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
      x.position[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
      // Doubling the half side gives -1 or 1, a normal of unit length.
      x.normal[axis] = side * 2.0f;
      vertices.push_back(x);
    }
  }
  return benchmodel::UntexturedMesh(indices, vertices);
}

// A vehicle of cube parts a few units from the camera.
class BenchVehicle : public ShadowVehicle {
 public:
  BenchVehicle(cModel* model, int index, const uint32_t* frame) : mpFrame(frame), mIndex(index) {
    mPosition = cVector3(float(index) * 3.0f, 0.0f, 0.0f);
    for (int i = 0; i < kPartsPerVehicle; ++i) {
      parts.push_back(std::make_unique<ModelInstance>());
      parts.back()->SetModel(model);
      // Lays the six parts out three by two: x offsets of -1, 0 and 1, z offsets of -0.5 and 0.5.
      // Part 4 has 4 % 3 = 1 and 4 / 3 = 1, so it sits at offset (0, 0.5, 0.5).
      parts.back()->mPosition = mPosition + cVector3(float(i % 3) - 1.0f, 0.5f, float(i / 3) - 0.5f);
    }
  }
  bool IsLevelLoaded() override { return true; }
  cVector3 GetShadowPosition() override { return mPosition; }
  // Only the reported orientation changes; the parts keep their places. At frame 2, vehicle 3
  // gives 0.05 * 5 = 0.25.
  cMatrix33 GetShadowOrientation() override { return cMatrix33::RotationY(0.05f * float(*mpFrame + mIndex)); }
  int32_t GetViewportCount() override { return 1; }
  // Distances run from 4 to 9, different for each vehicle.
  float GetCameraDistance(int32_t) override { return 4.0f + float(mIndex); }
  int32_t GetCurrentViewport() override { return 0; }
  cVector3 GetLightColour() override { return {1.0f, 1.0f, 1.0f}; }
  uint32_t GetFrameNumber() override { return *mpFrame; }
  void DrawShadowParts(uint32_t flags) override {
    for (auto& p : parts) p->Render(flags);
  }

  std::vector<std::unique_ptr<ModelInstance>> parts;

 private:
  const uint32_t* mpFrame;
  int mIndex;
  cVector3 mPosition;
};

struct ShadowScene : benchframe::ContentFrame {
  cModel model;
  uint32_t frame = 1;
  std::vector<std::unique_ptr<BenchVehicle>> vehicles;
  std::vector<std::unique_ptr<cVehicleShadow>> shadows;
  ModelInstance rider;

  ShadowScene() {
    Bytes file = CubeModel();
    uint8_t* buffers[1] = {file.data()};
    const size_t sizes[1] = {file.size()};
    model.LoadFromMemory("cube.rom", buffers, sizes, 1, 0, 0, nullptr);
    rider.SetModel(&model);
    // This state belongs to the class, not to one shadow, so it is reset both here and in the
    // destructor to keep one benchmark's run out of the next.
    cVehicleShadow::ResetRecreationFrames();
    for (int i = 0; i < kVehicles; ++i) {
      vehicles.push_back(std::make_unique<BenchVehicle>(&model, i, &frame));
      // The shadow gets a bare pointer to its vehicle. The vehicles are allocated singly, so the
      // vector can grow without moving them. The classes alternate 0 and 1.
      shadows.push_back(std::make_unique<cVehicleShadow>(vehicles.back().get(), ShadowClass(i % 2)));
    }
  }
  ~ShadowScene() {
    // Users go before what they use: the shadows point at the vehicles, and the vehicles' parts at
    // the model. All of it happens before the base class shuts the graphics down.
    shadows.clear();
    vehicles.clear();
    model.Free();
    cVehicleShadow::ResetRecreationFrames();
  }
};

void BM_ShadowChoiceTwoRenders(benchmark::State& state) {
  ShadowScene scene;
  for (auto _ : state) {
    ++scene.frame;
    // Starting at 0 means that a vehicle with a priority of zero or less is never chosen, and its
    // index stays -1.
    float best = 0.0f, second = 0.0f;
    int bestIndex = -1, secondIndex = -1;
    for (int i = 0; i < kVehicles; ++i) {
      const float p = scene.shadows[size_t(i)]->UpdateShadowTarget();
      // A new best pushes the old one down to second. Priorities 3, 5, 4 end with best 5 and
      // second 4: the 5 moves 3 to second, then the 4 replaces it. A vehicle that ties with second
      // doesn't displace it.
      if (p > best) {
        second = best;
        secondIndex = bestIndex;
        best = p;
        bestIndex = i;
      } else if (p > second) {
        second = p;
        secondIndex = i;
      }
    }
    for (int i : {bestIndex, secondIndex}) {
      if (i < 0) continue;
      scene.shadows[size_t(i)]->RenderShadow();
      // One rider serves both shadows, so it is moved to the vehicle before each draw.
      scene.rider.mPosition = scene.vehicles[size_t(i)]->GetShadowPosition();
      scene.shadows[size_t(i)]->RenderModelToShadow(&scene.rider);
    }
  }
  // Both benchmarks count six items a pass, so their item rates can be compared directly.
  state.SetItemsProcessed(int64_t(state.iterations()) * kVehicles);
}
BENCHMARK(BM_ShadowChoiceTwoRenders);

// Baseline: one view into a 256-texel target of two vehicles' parts and two
// riders, no choice, no camera aiming, no second view.
class BareScene : public RenderScene {
 public:
  explicit BareScene(ShadowScene* scene) : mpScene(scene) {}
  void DrawScene(const RenderCamera&) override {
    for (int i = 0; i < 2; ++i) {
      for (auto& p : mpScene->vehicles[size_t(i)]->parts) p->Render(cVehicleShadow::kVehicleDrawFlags);
      mpScene->rider.Render(cVehicleShadow::kModelDrawFlags);
    }
  }

 private:
  ShadowScene* mpScene;
};

void BM_BareRenderTargetDraw(benchmark::State& state) {
  ShadowScene scene;
  cTexture target;
  // The target is made before the loop, so its creation isn't timed.
  target.CreateInVRAM(cTexture::kModeRenderTargetLater, 256, 256, cVehicleShadow::kTextureFormat, false);
  target.Create();
  // A copy of the first shadow's camera, so its other settings carry over while the eye and
  // rotation are replaced: 27 above the origin, with a third vector of (0, -1, 0), straight down.
  RenderCamera camera = scene.shadows[0]->GetShadowCamera();
  camera.mEye = cVector3(0.0f, 27.0f, 0.0f);
  camera.mRotation = cMatrix33({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  BareScene bare(&scene);
  for (auto _ : state) Renderer::BeginView(camera, &bare, &target, 7);
  // Released by hand while the graphics are still up; the scene shuts them down when the function
  // returns.
  target.Free();
  state.SetItemsProcessed(int64_t(state.iterations()) * kVehicles);
}
BENCHMARK(BM_BareRenderTargetDraw);

}  // namespace
