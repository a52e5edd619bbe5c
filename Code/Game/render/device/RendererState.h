// The renderer's module state, seen only by the render library's own files:
// the device and its surfaces, the present parameters, the frame, the swap
// monitor, the target records and the render-state cache.
//
// Rules:
// - One instance (gRenderer), zero before GraphicsStartup; GraphicsShutdown
//   and RendererShutdown return it to that.
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"
#include "render/device/DeviceAccess.h"
#include "render/device/RenderStates.h"

namespace Platform {
class Surface;
class Texture;
}  // namespace Platform

namespace Renderer {

constexpr uint32_t kStageCount = 4;

struct StageCache {
  uint32_t addressU, addressV, addressW;
  uint32_t colorOp, colorArg1, colorArg2;
  uint32_t alphaOp, alphaArg1, alphaArg2;
  cTexture* texture;
  cPalette* palette;
};

// The last value written for each cached state; zero before start-up.
struct StateCache {
  uint32_t stencilEnable, stencilFunc, stencilRef, stencilMask, stencilWriteMask;
  uint32_t specularEnable;
  uint32_t alphaModulate;  // the renderer's own: stage 0 alpha is modulated for blending
  uint32_t alphaTestEnable, alphaRef;
  uint32_t zEnable, zFunc, zWriteEnable;
  uint32_t colorWriteEnable;
  uint32_t fogEnable, fogTableMode;
  float fogStart, fogEnd, fogDensity;
  uint32_t alphaBlendEnable, srcBlend, destBlend, blendOp;
  uint32_t cullMode;
  StageCache stages[kStageCount];
};

// Shared texture headers of the video-memory creation modes 1, 3 and 6.
enum SharedHeader : uint32_t { kHeaderBackBuffer, kHeaderFrontBuffer, kHeaderDepth, kSharedHeaderCount };

struct Globals {
  // Graphics system.
  uint32_t initialised;
  float screenWidth, screenHeight;
  int32_t colourDepth;
  int32_t displayMode;
  Platform::DeviceCaps* pCaps;
  Platform::PresentParameters present;
  Platform::GraphicsDevice* pDevice;
  Platform::Surface* pBackBuffer;
  Platform::Surface* pFrontBuffer;
  Platform::Surface* pDepthSurface;
  Stopwatch* pStopwatch;
  uint32_t multiSampleType;
  uint32_t presentationInterval;
  uint32_t ntsc;
  uint32_t missedVBlanks;  // 0xFFFFFFFF: monitor off
  uint32_t timeUntilSwapVBlank;
  uint32_t framePresent;
  FrameHook frameHook;

  // Target records and textures the renderer holds.
  cTexture* pBackBufferTexture;
  cTexture* pFrontBufferTexture;
  cTexture* pDepthTexture;
  cTexture* pDepthTarget;
  cTexture* pScratchTexture;
  cTexture* pWhiteTexture;
  cTexture* pEnvironmentTexture;
  Platform::Texture* pSharedHeaders[kSharedHeaderCount];

  // Render states the renderer keeps beside the cache.
  uint32_t blendAlphaRef;
  uint32_t opaqueAlphaRef;
  float sizeFactor;
  float fogFar;
  uint32_t frameStatistics[kFrameStatisticCount];
  StateCache cache;
};

extern Globals gRenderer;

// The values of a freshly started (or shut down) renderer.
void ResetGlobals();

}  // namespace Renderer

namespace Renderer {
// Makes the cache hold the device's current states (after device creation).
void SeedStateCache();
}  // namespace Renderer
