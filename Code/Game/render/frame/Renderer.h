// The renderer's frame: the one graphics device and the surfaces taken from
// it, present, gamma, multisampling and presentation interval, the swap
// monitor, the screenshot, and the frame's stopwatch. The renderer is a
// module of free functions over global state, not a class; there is exactly
// one device. Start-up and shutdown are in GraphicsStartup.h; the device,
// its size and target records in render/device (DeviceAccess.h), the cached
// device states there too (RenderStates.h).
//
// Rules:
// - Everything here belongs to one thread at a time: the main thread, or the
//   loading-screen thread while it holds its render lock. Nothing here takes
//   a lock.
// - Before GraphicsStartup succeeds, every function that needs the device
//   does nothing (or returns failure).
// - Present allocates nothing.
#pragma once

#include <cstdint>

#include "render/device/Device.h"

namespace Platform {
struct DeviceCaps;
}  // namespace Platform

class cTexture;

namespace Renderer {

// The staged renderer start-up (same as RendererStartup).
int32_t InitResources();

// Ends the frame: swap, sample the frame stopwatch, refresh the device-data
// pointers of the back- and front-buffer records, step the dynamic-geometry
// ring of the current size class.
void Present();
void CallFrameHook();
// Nothing in the game sets one.
void SetFrameHook(FrameHook hook);

// Contrast and brightness: entry i of the ramp is
// (i - 128) * contrast * brightness + 128 * brightness, clamped to 0..255 and
// truncated; the same for red, green and blue. Usual values (0.9, 1.175).
void SetGamma(float contrast, float brightness);

// Multisample type as the console encodes it (0x11: one sample, no filter).
void SetMultiSampleType(uint32_t type);
// 1 or 2 refreshes per present; anything else is ignored.
void SetPresentationInterval(uint32_t interval);

// Counts the refreshes the presents miss while on.
void EnableSwapMonitor();
void DisableSwapMonitor();
uint32_t GetMissedVBlanks();  // 0xFFFFFFFF while off
void ResetMissedVBlanks();
uint32_t GetTimeUntilSwapVBlank();  // 0xFFFFFFFF while off

bool GetDeviceCaps(Platform::DeviceCaps* caps);

void SetFramePresentFlag();
void ClearFramePresentFlag();
bool GetFramePresentFlag();

// The front buffer as a 32-bit Targa file (only at 32-bit colour).
void SaveScreenshot(const char* fileName);

// One extra texture of the display's format held by the renderer.
void CreateScratchTexture(uint32_t width, uint32_t height);
void FreeScratchTexture();
cTexture* GetScratchTexture();

// Bracket a block of drawing; they do nothing.
inline void BeginMarker() {}
inline void EndMarker() {}
// Marks a switch of render target before (0) and after (1) it; does nothing.
inline void MarkTargetSwitch(int32_t, int32_t) {}

// The gamma ramp's bytes for a contrast and brightness (SetGamma's table).
void BuildGammaRamp(float contrast, float brightness, uint8_t out[256]);

}  // namespace Renderer

// The console's launch data: main copies it into this buffer.
constexpr uint32_t kLaunchDataBytes = 3072;
uint8_t* GetLaunchData();
uint32_t GetLaunchDataType();
