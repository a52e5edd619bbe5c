// The render-state cache: every drawing part sets device state through these
// setters, never through the device. The cache keeps the last value written
// for each state; a setter compares and writes the device only when the value
// differs. On top: the sixteen numbered blend modes, the per-stage texture
// and palette binding, and the functions that put everything back to known
// defaults.
//
// Rules:
// - The cache is valid only while nothing else writes the device; code that
//   does (movies, the loading screen) ends with Renderer::InitDeviceStates
//   or Renderer::ResetRenderStates, which set device and cache together.
// - Values are the console's (comparisons, blend factors, operations); the
//   constants are those of Platform/GraphicsTypes.h.
// - Stages are 0 to 3; a setter given another stage does nothing.
// - Main thread, or the loading-screen thread under its render lock; the
//   cache is plain memory with no lock.
#pragma once

#include <cstdint>

class cTexture;
class cPalette;

// Blend modes of Renderer::SetBlendMode.
constexpr uint32_t kBlendModeCount = 16;
constexpr uint32_t kBlendModeAlpha = 0;      // RenderState::EnableAlphaBlend
constexpr uint32_t kBlendModeAdd = 2;        // Renderer::SetBlendAdd
constexpr uint32_t kBlendModeAddAlpha = 3;   // Renderer::SetBlendAddAlpha
constexpr uint32_t kBlendModeDepthOnly = 8;  // colour unchanged: depth or stencil only
constexpr uint32_t kBlendModeOff = 14;       // RenderState::DisableAlphaBlend

// Per-frame statistics counters cleared by ResetRenderStates.
constexpr uint32_t kFrameStatisticCount = 3;

namespace RenderState {
// The argument is ignored.
void EnableAlphaBlend(int32_t = 0);
void DisableAlphaBlend(int32_t = 0);
}  // namespace RenderState

namespace Renderer {

// Blending.
void SetBlendMode(int32_t argument, uint32_t mode);
void SetBlendAdd();
// Blending on with factors and operation of the console's numbering (for
// blends no numbered mode has, such as the screen filter's).
void SetBlendFactors(uint32_t source, uint32_t destination, uint32_t operation);
void SetBlendAddAlpha();
void EnableAlphaModulate();
// The alpha reference written when blending is switched on (1 in normal
// running) and when it is switched off (128 after InitDeviceStates).
void SetBlendAlphaRef(uint32_t reference);
void SetOpaqueAlphaRef(uint32_t reference);
uint32_t GetBlendAlphaRef();
uint32_t GetOpaqueAlphaRef();
void SetAlphaRef(uint32_t reference);
void SetAlphaTestEnable(bool on);

// Depth, stencil, colour, culling and specular.
void EnableZWrite();
void DisableZWrite();
void SetZEnable(bool on);
void SetZFunc(int32_t ignored, uint32_t function);
void SetStencilEnable(bool on);
void SetStencilFunc(uint32_t function);
void SetStencilRef(uint32_t reference);
// Written every time.
void SetStencilOps(uint32_t fail, uint32_t zFail, uint32_t pass);
void SetColorWriteEnable(uint32_t mask);
void SetCullMode(uint32_t mode);
void SetCullModeCW();
void SetCullModeCCW();
void EnableSpecular();
void DisableSpecular();

// Texture-stage combiner and addressing.
void SetColorOp(uint32_t stage, uint32_t operation);
void SetAlphaOp(uint32_t stage, uint32_t operation);
void SetTextureAddress(uint32_t stage, uint32_t u, uint32_t v, uint32_t w);

// Fog. Enable and disable act only when their argument is 0. Start and end
// are fractions of the current camera's far distance.
void EnableFog(int32_t argument = 0);
void DisableFog(int32_t argument = 0);
void SetFogDistances(float start, float end, float minimum, float maximum, float density);
void SetFogTableMode(uint32_t mode);
// Vertex-shader constant slot 186 = (a, b, c, d); SetFogDistances passes
// (-1 / (end - start), end / (end - start), minimum, maximum).
void SetFogConstants(float a, float b, float c, float d);
// The current camera's far distance (world units), which fog distances scale by.
void SetFogFarDistance(float far);

// Textures. A null texture, or one with no content, unbinds the stage.
void SetTexture(uint32_t stage, cTexture* texture);
// A null palette only clears the stage's palette cache.
void SetPalette(uint32_t stage, cPalette* palette, int32_t ignored = 0);
void UnbindAllTextures();
void SetWhiteTexture(cTexture* texture);
cTexture* GetWhiteTexture();
// The stage's cached texture and palette (null when none).
cTexture* GetBoundTexture(uint32_t stage);
cPalette* GetBoundPalette(uint32_t stage);
// Forgets a texture or palette that is going away, wherever it is cached.
void ForgetTexture(const cTexture* texture);
void ForgetPalette(const cPalette* palette);

// Whole state.
int32_t SetDefaultRenderStates();
void ResetRenderStates();
int32_t InitDeviceStates();
uint32_t* GetFrameStatistics();  // kFrameStatisticCount counters

// The constant-size factor of face-me sprites (the current camera's).
float GetSizeFactor();
// The shared environment texture that model drawing reads.
void SetEnvironmentTexture(cTexture* texture);
cTexture* GetEnvironmentTexture();

}  // namespace Renderer

// A 32-bit ARGB colour from four components, each capped at 255.
uint32_t PackColour(uint32_t* colour, uint32_t a, uint32_t r, uint32_t g, uint32_t b);
