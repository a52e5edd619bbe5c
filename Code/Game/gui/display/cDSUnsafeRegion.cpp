// The unsafe-region bands.
#include "gui/display/cDSUnsafeRegion.h"

#include "Platform/GraphicsTypes.h"
#include "gui/display/cDisplayContext.h"
#include "render/device/Device.h"

// Draws four translucent red quads along the edges of the context with depth testing, depth writes
// and culling off, and afterwards sets fixed states instead of the ones it found.
bool cDSUnsafeRegion::PostRender(cDisplayContext& context) {
  const float w = mSideWidth, h = mBandHeight;
  Renderer::SetTexture(0, Renderer::GetWhiteTexture());
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::DisableZWrite();
  Renderer::SetCullMode(Platform::kCullNone);
  RenderState::EnableAlphaBlend();
  // The side bands fill only the height between the other two, so no corner is blended twice: h =
  // 0.165 gives y = -0.835 and height 1.67.
  const float bands[4][4] = {{-1.0f, -1.0f, 2.0f, h},
                             {-1.0f, 1.0f - h, 2.0f, h},
                             {-1.0f, h - 1.0f, w, 2.0f - 2.0f * h},
                             {1.0f - w, h - 1.0f, w, 2.0f - 2.0f * h}};
  for (const auto& band : bands) {
    context.DrawQuad(band[0], band[1], band[2], band[3], 1.0f, 1.0f, 0.0f, 0.0f, kBandAlpha, 0.0f, 0.0f, 1.0f, 1.0f);
  }
  Renderer::SetCullModeCCW();
  RenderState::DisableAlphaBlend();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
  return true;
}
