// The speed-blur screen overlay: the viewport's part of the frame copied,
// then laid back over it in strips whose alpha grows towards the edges, so
// the middle stays sharp and the rim smears.
#include <cmath>
#include <new>

#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"
#include "vehicles/VehicleRenderHooks.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kMaxStripVertices = 64;

// The copy of the frame the overlay samples, at half the size so that the
// filtered read smears it; made at the first overlay and remade when the
// back buffer changes size. Main thread only.
cTexture* gpScreenCopy = nullptr;
uint32_t gCopyWidth = 0;
uint32_t gCopyHeight = 0;

cTexture* ScreenCopyFor(const cTexture* back) {
  const uint32_t w = back->GetWidth() / 2, h = back->GetHeight() / 2;
  if (w == 0 || h == 0) return nullptr;
  if (gpScreenCopy != nullptr && gCopyWidth == w && gCopyHeight == h) return gpScreenCopy;
  delete gpScreenCopy;
  gpScreenCopy = new (std::nothrow) cTexture();
  gCopyWidth = gCopyHeight = 0;
  if (gpScreenCopy == nullptr) return nullptr;
  if (!gpScreenCopy->CreateInVRAM(cTexture::kModeRenderTarget, w, h, kImageFormatAuto, true)) {
    delete gpScreenCopy;
    gpScreenCopy = nullptr;
    return nullptr;
  }
  gCopyWidth = w;
  gCopyHeight = h;
  return gpScreenCopy;
}

// Texel units of a texture: its size for the device's linear textures
// (the back buffer, render targets), else 1.
void TexelUnits(const cTexture* texture, float* u, float* v) {
  const bool linear = Platform::IsLinearFormat(Platform::Format(texture->GetDeviceFormat()));
  *u = linear ? float(texture->GetWidth()) : 1.0f;
  *v = linear ? float(texture->GetHeight()) : 1.0f;
}

uint32_t Byte(float value) {
  const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}

}  // namespace

void DrawVehicleScreenOverlay(const RenderCamera* camera, const OverlayVertex* vertices, int32_t strips,
                              int32_t perStrip) {
  if (camera == nullptr || vertices == nullptr || strips <= 0 || perStrip < 3 || perStrip > kMaxStripVertices) return;
  cTexture* back = Renderer::GetBackBufferTexture();
  if (back == nullptr) return;
  cTexture* copy = ScreenCopyFor(back);
  if (copy == nullptr) return;

  // The copy: the whole frame, reduced, unblended.
  RenderState::DisableAlphaBlend();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::DisableZWrite();
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  if (!Renderer::SetRenderTarget(copy)) return;
  Renderer::SetViewportRect(cRect(0.0f, 0.0f, 1.0f, 1.0f));
  Renderer::SetTexture(0, back);
  float W, H;
  TexelUnits(back, &W, &H);
  Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, W, H, kWhite, 0.0f);
  TexelUnits(copy, &W, &H);

  // The strips over the camera's viewport, the copy's same rectangle under
  // them, blended by alpha.
  Renderer::SetRenderTarget(back);
  Renderer::SetViewportFromCamera(*camera);
  if (camera->mInset) Renderer::InsetViewport(camera->mInset);
  Renderer::SetTexture(0, copy);
  RenderState::EnableAlphaBlend();
  const cRect& rect = camera->mOuterRect;
  ScreenStripVertex strip[kMaxStripVertices];
  for (int32_t s = 0; s < strips; ++s) {
    for (int32_t k = 0; k < perStrip; ++k) {
      const OverlayVertex& in = vertices[s * perStrip + k];
      const uint32_t c = Byte(in.mColour);
      strip[k] = {in.mX,
                  in.mY,
                  in.mZ,
                  W * (rect.x + in.mU * rect.w),
                  H * (rect.y + in.mV * rect.h),
                  Byte(in.mAlpha) << 24 | c << 16 | c << 8 | c};
    }
    Renderer::DrawScreenStrip(PixelShaderTable::kSlotFaceMe, strip, static_cast<uint32_t>(perStrip));
  }
  RenderState::DisableAlphaBlend();

  Renderer::SetTexture(0, Renderer::GetWhiteTexture());
  Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressWrap, Platform::kAddressWrap);
  Renderer::EnableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::SetCullModeCCW();
}
