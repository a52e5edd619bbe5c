// Start-up and shutdown of the graphics system: the device at the screen size
// with its present parameters, then the renderer's own resources in fixed
// stages, each framed by memory reports.
//
// Rules:
// - GraphicsStartup runs once; a second call is refused with its message
//   until GraphicsShutdown. Its failures leave the device absent and the
//   caller carries on (every renderer function then does nothing).
// - RendererStartup runs once after GraphicsStartup; RendererShutdown and
//   GraphicsShutdown release what each made, in reverse.
// - Main thread only.
#pragma once

#include <cstdint>

namespace Platform {
struct PresentParameters;
}

// The game calls ("Zorvex Rampage", 2, 640.0, 480.0, 32). The title is not
// used; mode is stored only; bits 16 selects 16-bit colour and depth, any
// other value 32-bit colour with a 24-bit depth and 8-bit stencil buffer.
// 1 on success, 0 on failure.
int32_t GraphicsStartup(const char* title, int32_t mode, float width, float height, int32_t bits);
// 1, or 0 with "System not initialized!" when start-up never succeeded.
int32_t GraphicsShutdown();

// 1 when the stages ran (0 without a device).
int32_t RendererStartup();
void RendererShutdown();

// The present parameters GraphicsStartup creates the device with, for a
// screen size, colour depth and the console's video standard and flags.
Platform::PresentParameters MakePresentParameters(float width, float height, int32_t bits, uint32_t videoStandard,
                                                  uint32_t videoFlags);

namespace Renderer {
// 1 unless the console's video standard is PAL-I.
uint32_t GetNtscFlag();
}  // namespace Renderer
