// The vehicle preview's draw of an assembled dirt bike (the scene callback:
// alpha test on, the part list through the 3D object's model drawing, alpha
// test off) beside the same part instances drawn straight through
// ModelInstance::Render, in the preview's own view on a 640 x 480 frame with
// the demo content. Both rasterise the same pixels.
#include <benchmark/benchmark.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "bench/support/ContentFrame.h"
#include "core/files/Files.h"
#include "frontend/select/Select.h"
#include "render/device/Device.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"

namespace {

// The demo content's first dirt bike loaded on the background loader and
// assembled, with its view current.
struct PreviewFrame : benchframe::ContentFrame {
  cTextureManager textures;
  ModelManager models{64};
  BackgroundLoader* loader = nullptr;
  cVehiclePreview3D* preview = nullptr;

  PreviewFrame() {
    SetTextureManager(&textures);
    SetModelManager(&models);
    InstallModelLoaderHooks();
    loader = new BackgroundLoader(BackgroundLoader::kJobCount);
    loader->Resume();
    SetBackgroundLoader(loader);
    preview = new cVehiclePreview3D(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_3DMODEL");
    preview->SetVehicle(kFamilyDirtBike, 0, 0);
    while (!preview->AreLoadsFinished()) Platform::Sleep(1);
    preview->Update(0.0f);
    preview->mCamera.mEye = cVector3(6.0f, 1.2f, 0.5f);
    preview->mLocked = 0;
    RenderCamera camera = preview->mCamera;
    camera.mWindowWidth = 1.0f;
    camera.mWindowHeight = 0.75f;
    Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7);
    preview->RenderModel();  // the first call only marks the preview drawn
  }
  ~PreviewFrame() {
    delete preview;
    SetBackgroundLoader(nullptr);
    delete loader;
    BackgroundLoader::SetModelHooks(nullptr);
    SetModelManager(nullptr);
    SetTextureManager(nullptr);
  }
};

void CountPixels(benchmark::State& state, Platform::GraphicsDevice* device) {
  state.counters["pixels_per_frame"] =
      double(device->Statistics().pixelsWritten) / double(state.iterations() ? state.iterations() : 1);
}

void BM_VehiclePreviewDraw(benchmark::State& state) {
  PreviewFrame frame;
  frame.device->ResetStatistics();
  for (auto _ : state) frame.preview->RenderModel();
  CountPixels(state, frame.device);
}
BENCHMARK(BM_VehiclePreviewDraw);

void BM_VehiclePreviewInstancesDirect(benchmark::State& state) {
  PreviewFrame frame;
  frame.device->ResetStatistics();
  for (auto _ : state) {
    Renderer::SetZEnable(true);
    Renderer::EnableZWrite();
    for (int32_t slot = 0; slot < cVehiclePreview3D::kPartSlots; ++slot) {
      if (ModelInstance* part = frame.preview->GetPart(slot)) part->Render(part->mRenderFlags);
    }
  }
  CountPixels(state, frame.device);
}
BENCHMARK(BM_VehiclePreviewInstancesDirect);

}  // namespace
