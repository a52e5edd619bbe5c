// The sprite strategy: texture ownership, atlas frames, drawing and the
// serialised form.
#include "gui/strategies/cDSSprite.h"

#include "Platform/GraphicsTypes.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"
#include "render/image/Image.h"

// Draws a textured quad for its owner and manages who gives the texture back. The constructors and
// setters bring in a texture with an ownership flag, and ReleaseTexture returns it only when that
// flag is set. PreRender passes the stored texture and colour to Draw, which brackets its quads
// with BeginQuads and EndQuads.
cDSSprite::cDSSprite(const cRect& rect, const char* textureName) : mRect(rect) { SetTextureByName(textureName); }

cDSSprite::cDSSprite(const cRect& rect, cTexture* texture, bool owns) : mRect(rect) { SetTexture(texture, owns); }

cDSSprite::~cDSSprite() { ReleaseTexture(); }

void cDSSprite::ReleaseTexture() {
  if (mOwnsTexture != 0) ReleaseGuiTexture(mpTexture);
  // Clearing both fields makes a second call harmless, which the setters and the destructor rely
  // on.
  mpTexture = nullptr;
  mOwnsTexture = 0;
}

void cDSSprite::SetTextureByName(const char* name) {
  // The old texture goes back before the load, so a null name or a failed load leaves the sprite
  // with no texture, not with the old one.
  ReleaseTexture();
  if (name == nullptr) return;
  mpTexture = LoadGuiTexture(name);
  mOwnsTexture = mpTexture != nullptr ? 1 : 0;
}

void cDSSprite::SetTexture(cTexture* texture, bool owns) {
  // Setting the same texture again must not release it first, since that could give back the very
  // texture being kept. Only the ownership changes here.
  if (texture == mpTexture && texture != nullptr) {
    mOwnsTexture = owns ? 1 : 0;
    return;
  }
  ReleaseTexture();
  mpTexture = texture;
  mOwnsTexture = texture != nullptr && owns ? 1 : 0;
}

void cDSSprite::SetUVRect(float u0, float v0, float u1, float v1) {
  mU0 = u0;
  mV0 = v0;
  mU1 = u1;
  mV1 = v1;
}

bool cDSSprite::SetAtlasFrame(const char* name) {
  BoxFrame frame;
  if (mpTexture == nullptr || !GetBoxFrame(mpTexture->FindBox(name), &frame)) return false;
  // V0 takes the bottom and V1 the top, matching the defaults of 1 and 0.
  SetUVRect(frame.left, frame.bottom, frame.right, frame.top);
  return true;
}

void cDSSprite::SetRotationCentre(float x, float y) {
  mRotationX = x;
  mRotationY = y;
}

void cDSSprite::BeginQuads(const cDisplayContext& context, cTexture* texture) {
  RenderState::EnableAlphaBlend();
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::SetTexture(0, texture);
  Renderer::SetTextureAddress(0, context.addressU, context.addressV, Platform::kAddressClamp);
}

void cDSSprite::EndQuads() {
  // These are fixed values, not the state found by BeginQuads, so a caller that had blending on
  // must enable it again.
  Renderer::SetCullModeCCW();
  RenderState::DisableAlphaBlend();
}

void cDSSprite::Draw(const cDisplayContext& context, cTexture* texture, const cARGB& colour) const {
  // Written as a negated comparison so that a NaN alpha is rejected too.
  if (texture == nullptr || !(colour.a > 0.0f)) return;
  BeginQuads(context, texture);
  if (mRotation == 0.0f) {
    // The shadow is opaque black; only the context's alpha fades it.
    if (mShadow != 0.0f) {
      context.DrawQuad(mRect.x - mShadow, mRect.y - mShadow, mRect.w, mRect.h, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, mU0, mV0,
                       mU1, mV1);
    }
    context.DrawQuad(mRect.x, mRect.y, mRect.w, mRect.h, 1.0f, colour.r, colour.g, colour.b, colour.a, mU0, mV0, mU1,
                     mV1);
  } else {
    const cVector2 centre(mRotationX, mRotationY);
    if (mShadow != 0.0f) {
      const cRect offset(mRect.x - mShadow, mRect.y - mShadow, mRect.w, mRect.h);
      context.DrawRotatedQuad(offset, centre, mRotation, colour, mU0, mV0, mU1, mV1);
    }
    context.DrawRotatedQuad(mRect, centre, mRotation, colour, mU0, mV0, mU1, mV1);
  }
  EndQuads();
}

bool cDSSprite::PreRender(cDisplayContext& context) {
  Draw(context, mpTexture, mColour);
  return true;
}

bool cDSSprite::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  constexpr float kLimit = cSerialiser::kFloatLimit;
  bool ok = cDisplayStrategy::Serialise(s);
  // The call stands before "&& ok" so that it still runs after an earlier field failed; the other
  // way round, one failure would skip all later fields.
  ok = s->Serialise("Rct", &mRect) && ok;
  ok = SerialiseColourRGBA(&mColour, s, "Col") && ok;
  ok = s->Serialise("Rot", &mRotation, -kLimit, kLimit) && ok;
  ok = s->Serialise("RX", &mRotationX, -kLimit, kLimit) && ok;
  ok = s->Serialise("RY", &mRotationY, -kLimit, kLimit) && ok;
  ok = s->Serialise("Shad", &mShadow, -kLimit, kLimit) && ok;
  ok = s->Serialise("U0", &mU0, -kLimit, kLimit) && ok;
  ok = s->Serialise("U1", &mU1, -kLimit, kLimit) && ok;
  ok = s->Serialise("V0", &mV0, -kLimit, kLimit) && ok;
  ok = s->Serialise("V1", &mV1, -kLimit, kLimit) && ok;
  return ok;
}
