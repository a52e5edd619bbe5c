// Graphics start-up and shutdown, the renderer's staged start, and the
// module state they fill.
#include "render/frame/GraphicsStartup.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/ThreadSystem.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Renderer.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"

namespace Renderer {

Globals gRenderer;

// Overwrites every field and releases nothing, so whatever the pointers own must be released
// first. GraphicsShutdown therefore calls it last.
void ResetGlobals() {
  std::memset(static_cast<void*>(&gRenderer), 0, sizeof gRenderer);
  gRenderer.displayMode = 2;
  gRenderer.multiSampleType = Platform::kMultiSampleNone;
  gRenderer.presentationInterval = Platform::kPresentIntervalOne;
  gRenderer.ntsc = 1;
  // All ones means the swap monitor is off; the monitor functions in Renderer.cpp test for this
  // value, so a plain zero would read as a running monitor.
  gRenderer.missedVBlanks = 0xFFFFFFFFu;
  gRenderer.blendAlphaRef = 1;
  gRenderer.sizeFactor = 1.0f;
  gRenderer.fogFar = 100.0f;  // a new camera's far distance
}

namespace {
// The state starts as a shut-down renderer would leave it.
const bool gInitialised = (ResetGlobals(), true);
}  // namespace

uint32_t GetNtscFlag() { return gRenderer.ntsc; }

}  // namespace Renderer

using Renderer::gRenderer;

namespace {

// Largest screen the device can hold; screens are 640 x 480 in the game.
constexpr float kMaxScreenSize = 4096.0f;

// Installed as the stopwatch's refresh-rate hook. The null test comes first so that the call is
// valid without a device; 0 stands for an unknown rate.
uint32_t DisplayRefreshRate() {
  Platform::DisplayMode mode;
  if (!gRenderer.pDevice || Platform::Failed(gRenderer.pDevice->GetDisplayMode(&mode))) return 0;
  return mode.refreshRateHz;
}

// Takes the pointer by reference so that the caller's own copy becomes null and a second call does
// nothing.
void ReleaseSurface(Platform::Surface*& surface) {
  if (surface) surface->Release();
  surface = nullptr;
}

void Stage(const char* text) {
  MemoryReport("Memory Report: %s\n", text);
  ReportFreeMemory();
}

}  // namespace

Platform::PresentParameters MakePresentParameters(float width, float height, int32_t bits, uint32_t videoStandard,
                                                  uint32_t videoFlags) {
  Platform::PresentParameters p;
  p.backBufferWidth = uint32_t(width);
  p.backBufferHeight = uint32_t(height);
  p.backBufferFormat = bits == 16 ? Platform::kFormatR5G6B5 : Platform::kFormatA8R8G8B8;
  p.backBufferCount = 1;
  p.multiSampleType = Platform::kMultiSampleNone;
  p.swapEffect = Platform::kSwapEffectFlip;
  p.windowed = 0;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = bits == 16 ? Platform::kFormatD16 : Platform::kFormatD24S8;
  p.flags = Platform::kPresentFlagLockableBackBuffer;
  // An exact comparison is enough because 640 has an exact float value; a width of 720, for
  // instance, leaves the flag out.
  if (width == 640.0f) p.flags |= Platform::kPresentFlag10x11PixelAspect;
  if (videoFlags & Platform::kVideoFlagWidescreen) p.flags |= Platform::kPresentFlagWidescreen;
  // Stays 0 for every standard but PAL-I, where the rate is 60 with the PAL-60 flag and 50 without
  // it.
  p.refreshRateHz = 0;
  if (videoStandard == Platform::kVideoStandardPalI)
    p.refreshRateHz = (videoFlags & Platform::kVideoFlagPal60) ? 60 : 50;
  p.presentationInterval = Platform::kPresentIntervalImmediate | Platform::kPresentIntervalOne;
  return p;
}

int32_t GraphicsStartup(const char* title, int32_t mode, float width, float height, int32_t bits) {
  (void)title;
  // The flag is set only at the very end of a successful start, so a failed attempt does not block
  // another one.
  if (gRenderer.initialised) {
    DebugPrintf("System already initialized!\n");
    return 0;
  }
  MemoryReport("Initial Memory (Pre DX Init)\n");
  ReportFreeMemory();
  // A screen of no pixels (or of more than the device holds) is refused
  // before anything divides by it.
  if (!(width >= 1.0f && width <= kMaxScreenSize && height >= 1.0f && height <= kMaxScreenSize)) {
    // The range test is negated as a whole because any comparison with NaN is false, so a NaN size
    // lands here too. NaN and infinity have no int32_t value, so they are printed as 0.
    DebugPrintf("Can't create D3D device! Screen size %dx%d\n", int32_t(std::isfinite(width) ? width : 0),
                int32_t(std::isfinite(height) ? height : 0));
    return 0;
  }
  gRenderer.displayMode = mode;
  gRenderer.screenWidth = width;
  gRenderer.screenHeight = height;
  gRenderer.colourDepth = bits;
  gRenderer.pCaps = new (std::nothrow) Platform::DeviceCaps;
  if (!gRenderer.pCaps) {
    DebugPrintf("Can't create D3D!\n");
    return 0;
  }
  // Each failure from here on frees the caps and clears the pointer, so the next attempt neither
  // leaks them nor finds a stale pointer.
  if (!Renderer::GetDeviceCaps(gRenderer.pCaps)) {
    delete gRenderer.pCaps;
    gRenderer.pCaps = nullptr;
    return 0;
  }

  const uint32_t standard = Platform::GetVideoStandard();
  gRenderer.ntsc = standard == Platform::kVideoStandardPalI ? 0 : 1;
  gRenderer.present = MakePresentParameters(width, height, bits, standard, Platform::GetVideoFlags());
  gRenderer.multiSampleType = gRenderer.present.multiSampleType;
  // Holds the plain interval, not the combined flags in present; SetPresentationInterval compares
  // its argument with this field.
  gRenderer.presentationInterval = Platform::kPresentIntervalOne;

  // The low 16 bits carry the shader version: 0xFFFE0101 gives 0x0101 and selects hardware
  // processing, 0xFFFE0000 gives 0 and selects software.
  const uint32_t behaviour = (gRenderer.pCaps->vertexShaderVersion & 0xFFFF)
                                 ? Platform::kCreateHardwareVertexProcessing
                                 : Platform::kCreateSoftwareVertexProcessing;
  Platform::GraphicsDevice* device = nullptr;
  const Platform::Result result = Platform::CreateGraphicsDevice(0, behaviour, gRenderer.present, &device);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't create D3D device!");
    delete gRenderer.pCaps;
    gRenderer.pCaps = nullptr;
    return 0;
  }
  gRenderer.pDevice = device;
  Renderer::SeedStateCache();
  device->PersistDisplay();
  // Index 0 is the back buffer and -1 the front. These references are held until GraphicsShutdown,
  // or until a device reset fetches new ones.
  device->GetBackBuffer(0, &gRenderer.pBackBuffer);
  device->GetBackBuffer(-1, &gRenderer.pFrontBuffer);
  device->GetDepthStencilSurface(&gRenderer.pDepthSurface);
  // Opaque black, farthest depth and zero stencil, so the first frame does not start from leftover
  // memory.
  device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer | Platform::kClearStencil, 0xFF000000u,
                1.0f, 0);

  MemoryReport("Init (Post D3D Init)\n");
  ReportFreeMemory();
  // A failed allocation does not stop the start; Present tests the pointer before sampling.
  gRenderer.pStopwatch = new (std::nothrow) Stopwatch;
  ReportFreeMemory();
  ThreadSystem::Create()->RegisterThread(Platform::CurrentThread());
  Stopwatch::SetRefreshRateHook(DisplayRefreshRate);
  gRenderer.initialised = 1;
  return 1;
}

// Undoes GraphicsStartup. The renderer's resources and the surfaces go before the device they came
// from, and ResetGlobals comes last because it wipes the pointers the earlier steps need.
int32_t GraphicsShutdown() {
  if (!gRenderer.initialised) {
    DebugPrintf("System not initialized!\n");
    return 0;
  }
  RendererShutdown();
  // Must come before the device is released: pDevice stays non-null until ResetGlobals, so the
  // null test in DisplayRefreshRate would not catch a released device.
  Stopwatch::SetRefreshRateHook(nullptr);
  ReleaseSurface(gRenderer.pBackBuffer);
  ReleaseSurface(gRenderer.pFrontBuffer);
  ReleaseSurface(gRenderer.pDepthSurface);
  gRenderer.pDevice->Release();
  delete gRenderer.pCaps;
  delete gRenderer.pStopwatch;
  Renderer::ResetGlobals();
  return 1;
}

int32_t RendererStartup() {
  if (!gRenderer.pDevice) return 0;
  Platform::GraphicsDevice* device = gRenderer.pDevice;

  Renderer::ResetView();
  Stage("Pre VertexShader Init");
  VertexShaderManager::Init(device);
  Stage("Post VertexShader Init");
  Stage("Pre Shader Init");
  PixelShaderTable::Fill();
  Stage("Post Shader Init");

  // Every visibility test is opened and closed once so that each has a
  // result before its first real use.
  Stage("Pre Occlusion Test Init");
  Renderer::ClearOcclusionCache();
  Renderer::InitOcclusionTests();
  for (uint32_t i = 0; i < Platform::kVisibilityTestCount; ++i) {
    device->BeginVisibilityTest();
    device->EndVisibilityTest(i);
  }
  Stage("Post Occlusion Test Init");

  Stage("Pre DynVertBuff");
  DynamicGeometry::Create();
  Stage("Post DynVertBuff");

  Stage("Pre BackBuffer Creation");
  const uint32_t w = uint32_t(gRenderer.screenWidth), h = uint32_t(gRenderer.screenHeight);
  struct Record {
    cTexture** slot;
    uint32_t mode;
  } records[] = {{&gRenderer.pBackBufferTexture, cTexture::kModeBackBuffer},
                 {&gRenderer.pFrontBufferTexture, cTexture::kModeFrontBuffer},
                 {&gRenderer.pDepthTexture, cTexture::kModeDepthView}};
  for (const Record& r : records) {
    // A record that already exists is reused. If allocation fails the slot stays null and the
    // start goes on; ResetDevice and RefreshRecord skip null records.
    if (!*r.slot) *r.slot = new (std::nothrow) cTexture;
    if (*r.slot) (*r.slot)->CreateInVRAM(r.mode, w, h, 32768, false);
  }
  Renderer::SetDepthTarget(gRenderer.pDepthTexture);
  Stage("Post BackBuffer Creation");

  Renderer::ResetSceneLights();
  Renderer::SetEnvironmentTexture(nullptr);
  Renderer::InitDeviceStates();
  // With these values the slope is 1.2 and the offset 128: entry 0 comes to -25.6 and is clamped
  // to 0, entry 128 stays 128, and entries from 234 up reach 255.
  Renderer::SetGamma(1.2f, 1.0f);
  return 1;
}

// Releases what RendererStartup made but leaves the device and its surfaces to GraphicsShutdown,
// which calls this first.
void RendererShutdown() {
  Renderer::FreeScratchTexture();
  for (cTexture** slot : {&gRenderer.pBackBufferTexture, &gRenderer.pFrontBufferTexture, &gRenderer.pDepthTexture}) {
    delete *slot;
    *slot = nullptr;
  }
  // RendererStartup made the depth texture the depth target, so this pointer must not outlive the
  // record deleted above.
  gRenderer.pDepthTarget = nullptr;
  ReleaseSharedHeaders();
  Renderer::ResetView();
  DynamicGeometry::Release();
  PixelShaderTable::Free();
  VertexShaderManager::Release();
  Renderer::ReleaseOcclusionTests();
}
