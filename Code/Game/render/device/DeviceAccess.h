// The device as it stands, for every part of the renderer: the device
// itself, the frame stopwatch, the screen size and colour depth, the target
// records of the device's own buffers, and the multisample type taken apart.
// The frame API (render/frame) starts, presents and resets it; these only
// read what start-up left in the module state (and set the depth target).
//
// Rules:
// - Before GraphicsStartup succeeds the device and the records are null and
//   the sizes zero.
#pragma once

#include <cstdint>

namespace Platform {
class GraphicsDevice;
}  // namespace Platform

class Stopwatch;
class cTexture;

namespace Renderer {

using FrameHook = void (*)();

// The device, or null before start-up.
Platform::GraphicsDevice* GetDevice();
// The frame stopwatch made by GraphicsStartup (null before, or when it could
// not be made).
Stopwatch* GetFrameStopwatch();

// Screen size as passed to GraphicsStartup (640 x 480 in the game), and the
// colour depth in bits (32, or 16).
float GetScreenWidth();
float GetScreenHeight();

// The target records that name the device's own buffers (made by
// RendererStartup), the default depth record, and the depth record the next
// render-target switch uses.
cTexture* GetBackBufferTexture();
cTexture* GetFrontBufferTexture();
cTexture* GetDefaultDepthTexture();
void SetDepthTarget(cTexture* depth);
cTexture* GetDepthTarget();

}  // namespace Renderer

// Multisample type of the present parameters, taken apart.
float GetSuperSampleScaleX();
float GetSuperSampleScaleY();
uint32_t GetMultiSampleFilterKind();
uint32_t GetMultiSampleKind();
