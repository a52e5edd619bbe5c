// The device accessors: plain reads of the module state that start-up fills.
#include "render/device/DeviceAccess.h"

#include "render/device/RendererState.h"

using Renderer::gRenderer;

namespace Renderer {

// Hands out fields of the shared gRenderer record with no check or lock, so callers get whatever
// was last stored, null included.
Platform::GraphicsDevice* GetDevice() { return gRenderer.pDevice; }
Stopwatch* GetFrameStopwatch() { return gRenderer.pStopwatch; }
float GetScreenWidth() { return gRenderer.screenWidth; }
float GetScreenHeight() { return gRenderer.screenHeight; }
cTexture* GetBackBufferTexture() { return gRenderer.pBackBufferTexture; }
cTexture* GetFrontBufferTexture() { return gRenderer.pFrontBufferTexture; }
cTexture* GetDefaultDepthTexture() { return gRenderer.pDepthTexture; }
void SetDepthTarget(cTexture* depth) { gRenderer.pDepthTarget = depth; }
cTexture* GetDepthTarget() { return gRenderer.pDepthTarget; }

}  // namespace Renderer

// The type packs four values of four bits: y scale lowest, then x scale, filter kind and kind.
// 0x1234 gives y 4, x 3, filter 2 and kind 1.
float GetSuperSampleScaleX() { return float((gRenderer.multiSampleType >> 4) & 15); }
float GetSuperSampleScaleY() { return float(gRenderer.multiSampleType & 15); }
uint32_t GetMultiSampleFilterKind() { return (gRenderer.multiSampleType >> 8) & 15; }
uint32_t GetMultiSampleKind() { return (gRenderer.multiSampleType >> 12) & 15; }
