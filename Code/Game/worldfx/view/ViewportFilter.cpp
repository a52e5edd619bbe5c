// The screen filter: the viewport's part of the frame reduced twice with a
// four-tap filter, then laid back over the frame with a screen blend through
// the lookup texture's pixel-shader slot.
//
// Texture coordinates are in texels for the device's linear textures (the
// back buffer and the reduction targets), in fractions for any other.
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

constexpr uint32_t kLookupSlot = 34;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Texel units of a source texture: its size for a linear texture, else 1.
void TexelUnits(const cTexture* texture, float* u, float* v) {
  const bool linear = Platform::IsLinearFormat(Platform::Format(texture->GetDeviceFormat()));
  *u = linear ? float(texture->GetWidth()) : 1.0f;
  *v = linear ? float(texture->GetHeight()) : 1.0f;
}

cTexture* LoadLookup(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

void BindAllStages(cTexture* texture) {
  for (uint32_t stage = 0; stage < 4; ++stage) Renderer::SetTexture(stage, texture);
}

// One reduction: source over the viewport's region (x, y, w, h fractions)
// into the same region of target.
void Reduce(cTexture* source, cTexture* target, const cRect& region, float blur) {
  BindAllStages(source);
  if (!Renderer::SetRenderTarget(target)) return;
  Renderer::SetViewportRect(cRect(0.0f, 0.0f, 1.0f, 1.0f));
  Renderer::SetCamera(RenderCamera(), false);
  Renderer::SetFilterOffsets(blur);
  float W, H;
  TexelUnits(source, &W, &H);
  Renderer::DrawFilterQuad(2.0f * region.x - 1.0f, 1.0f - 2.0f * region.y, 2.0f * region.w, -2.0f * region.h,
                           W * region.x, H * region.y, W * (region.x + region.w), H * (region.y + region.h), kWhite,
                           0.0f, true);
}

}  // namespace

void Viewport::CreateFilterTextures() {
  const cTexture* back = Renderer::GetBackBufferTexture();
  mbTargetsMade = false;
  if (back != nullptr && mpHalfTarget != nullptr && mpQuarterTarget != nullptr) {
    const uint32_t w = back->GetWidth(), h = back->GetHeight();
    mbTargetsMade = w >= 4 && h >= 4 &&
                    mpHalfTarget->CreateInVRAM(cTexture::kModeRenderTarget, w / 2, h / 2, kImageFormatAuto, true) &&
                    mpQuarterTarget->CreateInVRAM(cTexture::kModeRenderTarget, w / 4, h / 4, kImageFormatAuto, true);
  }
  if (!mbTargetsMade)
    DebugPrintf("Viewport %d: the screen filter's targets could not be made; the filter is skipped\n",
                static_cast<int>(mIndex));
  mpLookup = LoadLookup(ScreenFilterSettings::kDefaultTexture);
}

void Viewport::ApplyScreenFilter(const RenderCamera& camera) {
  const ScreenFilterSettings& settings = GetWorldRenderHost().GetFilterSettings();
  // The lookup texture follows the session's name, filter on or off.
  const char* current = mpLookup != nullptr ? mpLookup->GetName() : nullptr;
  if (GetTextureManager() != nullptr && (current == nullptr || std::strcmp(current, settings.mTexture) != 0)) {
    if (mpLookup != nullptr) GetTextureManager()->FreeTexture(mpLookup);
    mpLookup = LoadLookup(settings.mTexture);
    if (mpLookup != nullptr) mpLookup->SetName(settings.mTexture);
  }
  // Mended: a target that could not be made skips the filter instead of
  // drawing into a texture that is not there.
  if (mFilterEnabled == 0 || !mbTargetsMade) return;
  cTexture* back = Renderer::GetBackBufferTexture();
  if (back == nullptr) return;

  RenderState::DisableAlphaBlend();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::DisableZWrite();
  Renderer::SetAlphaTestEnable(false);
  Renderer::SetCullMode(Platform::kCullNone);
  VertexShaderManager::SetScreenSpace(0);
  for (uint32_t stage = 0; stage < 4; ++stage)
    Renderer::SetTextureAddress(stage, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::ClearAlpha(255);

  // At intensity 0 the composite adds nothing to the frame: neither it nor
  // the reductions that feed it are drawn.
  const uint32_t b = FilterIntensityByte(settings.mIntensity);
  const cRect& region = camera.mOuterRect;
  if (b != 0) {
    Reduce(back, mpHalfTarget, region, settings.mBlur);
    Reduce(mpHalfTarget, mpQuarterTarget, region, settings.mBlur);
  }

  // The composite: result = source x (1 - destination) + destination.
  Renderer::SetRenderTarget(back);
  Renderer::SetViewportFromCamera(camera);
  if (camera.mInset) Renderer::InsetViewport(camera.mInset);
  Renderer::SetCamera(camera, false);
  Renderer::SetTexture(0, mpQuarterTarget);
  Renderer::SetTexture(1, mpLookup);
  Renderer::SetBlendFactors(Platform::kBlendInvDestColor, Platform::kBlendOne, Platform::kBlendOpAdd);
  Renderer::SetCullMode(Platform::kCullNone);
  const uint32_t colour = b << 24 | b << 16 | b << 8 | b;
  float Wq, Hq;
  TexelUnits(mpQuarterTarget, &Wq, &Hq);
  // The top-left corner starts one texel in (texel units only).
  const float stepU = Wq > 1.0f ? 1.0f : 0.0f, stepV = Hq > 1.0f ? 1.0f : 0.0f;
  if (b != 0)
    Renderer::DrawScreenQuadWithSlot(kLookupSlot, -1.0f, 1.0f, 2.0f, -2.0f, Wq * region.x + stepU,
                                     Hq * region.y + stepV, Wq * (region.x + region.w), Hq * (region.y + region.h),
                                     colour, 0.0f);

  cTexture* white = Renderer::GetWhiteTexture();
  for (uint32_t stage = 0; stage < 4; ++stage) {
    Renderer::SetTexture(stage, white);
    Renderer::SetTextureAddress(stage, Platform::kAddressWrap, Platform::kAddressWrap, Platform::kAddressWrap);
  }
  Renderer::SetAlphaTestEnable(true);
  Renderer::EnableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::SetCullModeCCW();
  RenderState::DisableAlphaBlend();
}
