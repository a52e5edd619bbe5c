// The texture strategies.
#include "gui/strategies/cDSFadeTexture.h"

#include <cmath>

#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "render/device/Device.h"

namespace {

// Draws textures whose strength changes over time. The fade strategy reads a blend value through a
// pointer and draws each texture with its share; the off-on and pulse strategies point it at a
// value of their own, which their Update moves. The foreground fader stands apart: it steps an
// amount up or down and uses it as the alpha of a sprite drawn before and after its owner.
constexpr float kTwoPi = 6.2831853f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// ---- cDSFadeTexture ------------------------------------------------------------------------------

cDSFadeTexture::cDSFadeTexture(float* blend, const char* textureA, const char* textureB) : mpBlend(blend) {
  SetTextureByName(0, textureA);
  SetTextureByName(1, textureB);
}

cDSFadeTexture::~cDSFadeTexture() {
  for (cTexture*& texture : mpTextures) {
    ReleaseGuiTexture(texture);
    texture = nullptr;
  }
}

// Gives back the old texture before loading the new one. The texture coordinates are left alone,
// so an atlas frame is chosen after the texture.
void cDSFadeTexture::SetTextureByName(int32_t index, const char* name) {
  if (index < 0 || index > 1) return;
  ReleaseGuiTexture(mpTextures[index]);
  mpTextures[index] = LoadGuiTexture(name);
}

bool cDSFadeTexture::SetAtlasFrame(int32_t index, const char* name) {
  BoxFrame frame;
  // The order of the tests matters: the index is checked before it is used, and the texture before
  // it is searched. On failure the old coordinates stay.
  if (index < 0 || index > 1 || mpTextures[index] == nullptr ||
      !GetBoxFrame(mpTextures[index]->FindBox(name), &frame)) {
    return false;
  }
  mUV[index][0] = frame.left;
  mUV[index][1] = frame.bottom;
  mUV[index][2] = frame.right;
  mUV[index][3] = frame.top;
  return true;
}

// Both quads get the same blended colour and differ only in their share. A blend of 0.25 draws A
// at 0.75 and B at 0.25, with a colour a quarter of the way from A's to B's; a texture with a
// share of 0 is skipped.
bool cDSFadeTexture::PreRender(cDisplayContext& context) {
  const float t = Clamp01(mpBlend != nullptr ? *mpBlend : 0.0f);
  const cARGB c(mColourA.r + (mColourB.r - mColourA.r) * t, mColourA.g + (mColourB.g - mColourA.g) * t,
                mColourA.b + (mColourB.b - mColourA.b) * t, mColourA.a + (mColourB.a - mColourA.a) * t);
  const float shares[2] = {1.0f - t, t};
  for (int32_t i = 0; i < 2; ++i) {
    if (shares[i] == 0.0f || mpTextures[i] == nullptr) continue;
    cDSSprite::BeginQuads(context, mpTextures[i]);
    context.DrawQuad(mRect.x, mRect.y, mRect.w, mRect.h, shares[i], c.r, c.g, c.b, c.a, mUV[i][0], mUV[i][1], mUV[i][2],
                     mUV[i][3]);
    cDSSprite::EndQuads();
  }
  return true;
}

// ---- cDSOffOnTexture --------------------------------------------------------------------------------

cDSOffOnTexture::cDSOffOnTexture(uint32_t* on, const char* textureA, const char* textureB)
    : cDSFadeTexture(nullptr, textureA, textureB), mpOn(on) {
  // Ties the inherited drawing to mValue, which Update writes and PreRender reads.
  mpBlend = &mValue;
}

UpdateResult cDSOffOnTexture::Update(float dt) {
  const float step = StepFraction(dt, mFadeTime);
  // Steps from the current value, so a flag that flips midway reverses the fade without a jump.
  mValue = Clamp01(mpOn != nullptr && *mpOn != 0 ? mValue + step : mValue - step);
  return kUpdateNone;
}

// ---- cDSPulseTexture ------------------------------------------------------------------------------

cDSPulseTexture::cDSPulseTexture(uint32_t* enable, const char* textureA, const char* textureB)
    : cDSFadeTexture(nullptr, textureA, textureB), mpEnable(enable) {
  mpBlend = &mValue;
}

UpdateResult cDSPulseTexture::Update(float dt) {
  const bool enabled = mpEnable != nullptr && *mpEnable != 0;
  if (enabled || mPhase > 0.0f) {
    mPhase += StepFraction(dt, mPeriod);
    // While enabled, the phase wraps and keeps its excess: 1.1 becomes 0.1. Once disabled, it ends
    // the cycle at exactly 0, which also stops the stepping above.
    if (mPhase >= 1.0f) mPhase = enabled ? mPhase - std::floor(mPhase) : 0.0f;
  }
  // A cosine eases the pulse at both ends: phase 0 gives 0, 0.25 gives 0.5, 0.5 gives 1, and then
  // it falls back.
  mValue = (1.0f - std::cos(mPhase * kTwoPi)) * 0.5f;
  return kUpdateNone;
}

// ---- cDSForegroundTextureFader ------------------------------------------------------------------

cDSForegroundTextureFader::cDSForegroundTextureFader(float fadeInTime, float fadeOutTime, const char* textureName)
    : mSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), textureName), mFadeInTime(fadeInTime), mFadeOutTime(fadeOutTime) {
  mSprite.mColour.a = 0.0f;
}

UpdateResult cDSForegroundTextureFader::Update(float dt) {
  // Copied before the running test, so the final amount, set on the frame that stops the fade,
  // still reaches the sprite at the next Update.
  mSprite.mColour.a = mAmount;
  if (mRunning == 0) return kUpdateNone;
  if (mDirection == 1) {
    mAmount += StepFraction(dt, mFadeInTime);
    if (mAmount >= 1.0f) {
      mAmount = 1.0f;
      mRunning = 0;
      return kUpdateNone;
    }
  } else {
    mAmount -= StepFraction(dt, mFadeOutTime);
    if (mAmount <= 0.0f) {
      mAmount = 0.0f;
      mRunning = 0;
      return kUpdateNone;
    }
  }
  return mpParent != nullptr && mpParent->mVisible != 0 ? kUpdateBusy : kUpdateNone;
}

bool cDSForegroundTextureFader::PreRender(cDisplayContext& context) {
  mSprite.Draw(context, mSprite.mpTexture, mSprite.mColour);
  return true;
}

bool cDSForegroundTextureFader::PostRender(cDisplayContext& context) {
  const float zed = context.zed;
  // The context is shared with later drawing, so the depth is changed for this one sprite and then
  // put back.
  context.zed = -1.0f;
  mSprite.Draw(context, mSprite.mpTexture, mSprite.mColour);
  context.zed = zed;
  return true;
}

// mAmount is not reset, so showing during a fade-out carries on from the strength reached.
void cDSForegroundTextureFader::OnShow() {
  mDirection = 1;
  mRunning = 1;
}

void cDSForegroundTextureFader::OnHide() {
  mDirection = 0;
  mRunning = 1;
}
