// The renderer's frame: present, gamma, multisampling, the swap monitor, the
// screenshot and the scratch texture.
#include "render/frame/Renderer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/frame/GraphicsStartup.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"

using Renderer::gRenderer;

namespace {

// Zero until someone writes through the pointer GetLaunchData returns. That pointer carries no
// length, so writers must keep to kLaunchDataBytes themselves.
uint8_t gLaunchData[kLaunchDataBytes];
uint32_t gLaunchDataType = 0;

void SwapCallback(const Platform::SwapRecord& record, void*) {
  gRenderer.timeUntilSwapVBlank = record.timeUntilSwapVBlank;
  // The test keeps the off value intact: adding 2 to 0xFFFFFFFF would wrap to 1 and look like a
  // running monitor.
  if (gRenderer.missedVBlanks != 0xFFFFFFFFu) gRenderer.missedVBlanks += record.missedVBlanks;
}

// Points a target record's header at the buffer's memory now; a header
// larger than the buffer is left without memory rather than reading past it.
void RefreshRecord(cTexture* record, int32_t index) {
  if (!record || !record->GetDeviceTexture()) return;
  Platform::Texture* header = record->GetDeviceTexture();
  // Only a header has its data pointer replaced here; a texture that is not one is left alone.
  if (!header->IsHeader()) return;
  Platform::Surface* buffer = nullptr;
  if (Platform::Failed(gRenderer.pDevice->GetBackBuffer(index, &buffer))) return;
  Platform::SurfaceDesc desc;
  header->GetLevelDesc(0, &desc);
  header->SetData(buffer->Size() >= desc.size ? buffer->Data() : nullptr);
  buffer->Release();
}

// Surfaces taken at start-up go stale when the device makes new buffers.
void RefetchSurfaces() {
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  // The old references are dropped and the pointers cleared before fetching, so a fetch that fails
  // cannot leave a pointer to a released surface.
  for (Platform::Surface** s : {&gRenderer.pBackBuffer, &gRenderer.pFrontBuffer, &gRenderer.pDepthSurface}) {
    if (*s) (*s)->Release();
    *s = nullptr;
  }
  device->GetBackBuffer(0, &gRenderer.pBackBuffer);
  device->GetBackBuffer(-1, &gRenderer.pFrontBuffer);
  device->GetDepthStencilSurface(&gRenderer.pDepthSurface);
}

// The shared path for changing present parameters. Callers pass an altered copy of
// gRenderer.present, which is stored only after the device accepts it, so a failed reset leaves
// the recorded settings as they were.
bool ResetDevice(const Platform::PresentParameters& params) {
  const Platform::Result result = gRenderer.pDevice->Reset(params);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't reset D3D device!");
    return false;
  }
  gRenderer.present = params;
  gRenderer.multiSampleType = params.multiSampleType;
  RefetchSurfaces();
  // The back buffer and the depth view change size with the sample count:
  // their records are made again over the new buffers.
  const uint32_t w = uint32_t(gRenderer.screenWidth), h = uint32_t(gRenderer.screenHeight);
  if (gRenderer.pBackBufferTexture)
    gRenderer.pBackBufferTexture->CreateInVRAM(cTexture::kModeBackBuffer, w, h, kImageFormatAuto, false);
  if (gRenderer.pDepthTexture)
    gRenderer.pDepthTexture->CreateInVRAM(cTexture::kModeDepthView, w, h, kImageFormatAuto, false);
  // The front buffer's record keeps its size, so only its memory pointer needs renewing.
  RefreshRecord(gRenderer.pFrontBufferTexture, -1);
  return true;
}

}  // namespace

namespace Renderer {

int32_t InitResources() { return RendererStartup(); }

void Present() {
  if (!gRenderer.pDevice) return;
  // The flag is 0 while the swap is under way and 1 once the frame is finished; without a device
  // it is not touched.
  gRenderer.framePresent = 0;
  gRenderer.pDevice->Present();
  if (gRenderer.pStopwatch) gRenderer.pStopwatch->Sample();
  // The flip changes which memory is the back and which the front buffer, so both records must be
  // pointed again after the swap, not before it.
  RefreshRecord(gRenderer.pBackBufferTexture, 0);
  RefreshRecord(gRenderer.pFrontBufferTexture, -1);
  DynamicGeometry::NextBuffer();
  gRenderer.framePresent = 1;
}

void CallFrameHook() {
  if (gRenderer.frameHook) gRenderer.frameHook();
}

void SetFrameHook(FrameHook hook) { gRenderer.frameHook = hook; }

// Worked example for contrast 0.9 and brightness 1.175: slope 1.0575, offset 150.4. Entry 0 is
// 15.04, stored as 15; entry 128 is 150; entry 255 is about 284.7, stored as 255.
void BuildGammaRamp(float contrast, float brightness, uint8_t out[256]) {
  const float slope = contrast * brightness, offset = 128.0f * brightness;
  for (int i = 0; i < 256; ++i) {
    const float v = float(i - 128) * slope + offset;
    // The clamp comes before the cast because converting a float that does not fit uint8_t is
    // undefined.
    out[i] = v < 0.0f ? 0 : (v > 255.0f ? 255 : uint8_t(v));
  }
}

void SetGamma(float contrast, float brightness) {
  if (!gRenderer.pDevice) return;
  // A script may pass anything; a ramp of NaNs would be undefined.
  if (!std::isfinite(contrast) || !std::isfinite(brightness)) {
    DebugPrintf("SetGamma: refused a contrast or brightness that is not finite\n");
    return;
  }
  Platform::GammaRamp ramp;
  BuildGammaRamp(contrast, brightness, ramp.red);
  std::memcpy(ramp.green, ramp.red, sizeof ramp.red);
  std::memcpy(ramp.blue, ramp.red, sizeof ramp.red);
  gRenderer.pDevice->SetGammaRamp(Platform::kGammaImmediate, ramp);
}

// Asking for the current type returns early, which spares a device reset. The antialias state is
// switched only after the reset succeeded.
void SetMultiSampleType(uint32_t type) {
  if (!gRenderer.pDevice || type == gRenderer.multiSampleType) return;
  Platform::PresentParameters params = gRenderer.present;
  params.multiSampleType = type;
  if (!ResetDevice(params)) return;
  gRenderer.pDevice->SetRenderState(Platform::RenderState::MultiSampleAntiAlias,
                                    type == Platform::kMultiSampleNone ? Platform::kFalse : Platform::kTrue);
}

void SetPresentationInterval(uint32_t interval) {
  if (!gRenderer.pDevice || (interval != 1 && interval != 2) || interval == gRenderer.presentationInterval) return;
  Platform::PresentParameters params = gRenderer.present;
  params.presentationInterval = interval;
  // Recorded only on success, so a request that failed can be made again instead of being dropped
  // as already set.
  if (ResetDevice(params)) gRenderer.presentationInterval = interval;
}

void EnableSwapMonitor() {
  if (!gRenderer.pDevice || gRenderer.missedVBlanks != 0xFFFFFFFFu) return;
  // Leaving the off value is what switches counting on, so it happens before the callback is
  // installed; otherwise SwapCallback would ignore the first misses.
  gRenderer.missedVBlanks = 0;
  gRenderer.pDevice->SetSwapCallback(SwapCallback, nullptr);
}

void DisableSwapMonitor() {
  if (!gRenderer.pDevice || gRenderer.missedVBlanks == 0xFFFFFFFFu) return;
  gRenderer.missedVBlanks = 0xFFFFFFFFu;
  gRenderer.pDevice->SetSwapCallback(nullptr, nullptr);
}

uint32_t GetMissedVBlanks() { return gRenderer.missedVBlanks; }

void ResetMissedVBlanks() {
  // Writing 0 while the monitor is off would make it look on, and EnableSwapMonitor would then
  // return without installing the callback.
  if (gRenderer.missedVBlanks != 0xFFFFFFFFu) gRenderer.missedVBlanks = 0;
}

uint32_t GetTimeUntilSwapVBlank() {
  // Disabling leaves the last measured time in the field, so the off state is tested here to keep
  // that old value from being returned.
  return gRenderer.missedVBlanks == 0xFFFFFFFFu ? 0xFFFFFFFFu : gRenderer.timeUntilSwapVBlank;
}

// Needs no device: GraphicsStartup calls it before creating one. The caller owns the memory that
// caps points to.
bool GetDeviceCaps(Platform::DeviceCaps* caps) {
  const Platform::Result result = Platform::GetAdapterCaps(0, caps);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't get D3D device caps!");
    return false;
  }
  return true;
}

void SetFramePresentFlag() { gRenderer.framePresent = 1; }
void ClearFramePresentFlag() { gRenderer.framePresent = 0; }
bool GetFramePresentFlag() { return gRenderer.framePresent != 0; }

void SaveScreenshot(const char* fileName) {
  if (!gRenderer.pDevice || gRenderer.colourDepth != 32 || !fileName) return;
  Platform::Surface* front = nullptr;
  // Fetches its own reference to the front buffer, released at the end, instead of using the one
  // held in gRenderer.
  if (Platform::Failed(gRenderer.pDevice->GetBackBuffer(-1, &front))) return;
  Platform::LockedRect locked;
  const uint32_t width = front->Width(), height = front->Height();
  if (Platform::Succeeded(front->LockRect(&locked)) && Platform::BytesPerPixel(front->GetFormat()) == 4) {
    uint32_t* pixels = new (std::nothrow) uint32_t[size_t(width) * height];
    if (pixels) {
      // Rows are copied singly because the surface's rows lie pitch bytes apart while the file
      // writer gets them packed. At width 640 and a pitch of 2816, row 2 is read from byte 5632
      // and stored at byte 5120.
      for (uint32_t y = 0; y < height; ++y)
        std::memcpy(pixels + size_t(y) * width, static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                    size_t(width) * 4);
      cTga::Write(fileName, kImageFormatARGB8888, width, height, pixels, nullptr);
      delete[] pixels;
    }
    front->UnlockRect();
  }
  front->Release();
}

void CreateScratchTexture(uint32_t width, uint32_t height) {
  // The old texture goes first, so if creation fails GetScratchTexture returns null, not the
  // previous texture.
  FreeScratchTexture();
  cTexture* texture = new (std::nothrow) cTexture;
  if (!texture) return;
  if (!texture->CreateInVRAM(cTexture::kModeRenderTarget, width, height, kImageFormatAuto, false)) {
    delete texture;
    return;
  }
  gRenderer.pScratchTexture = texture;
}

void FreeScratchTexture() {
  delete gRenderer.pScratchTexture;
  gRenderer.pScratchTexture = nullptr;
}

// The renderer keeps ownership; the pointer is dead after the next CreateScratchTexture,
// FreeScratchTexture or RendererShutdown.
cTexture* GetScratchTexture() { return gRenderer.pScratchTexture; }

}  // namespace Renderer

uint8_t* GetLaunchData() { return gLaunchData; }
uint32_t GetLaunchDataType() { return gLaunchDataType; }
