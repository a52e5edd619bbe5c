// The screen fade: its states and the dark quad over the viewport.
#include "hud/elements/cHudScreenFade.h"

#include "Platform/GraphicsTypes.h"
#include "game/setup/Setup.h"
#include "hud/layout/Layout.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

// Darkens a viewport with a black quad whose opacity is stepped by a small state machine. FadeOut
// and FadeIn only choose the state, Update only stores the frame time, and Render draws the quad
// and then moves the level. Render must therefore run once per Update, or the fade changes speed.
cHudScreenFade::cHudScreenFade(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {}

cHudScreenFade::~cHudScreenFade() = default;

// Leaves mLevel alone, so a fade-out begun halfway through a fade-in darkens from there without a
// jump.
void cHudScreenFade::FadeOut(int32_t action) {
  mState = kFadingOut;
  mDone = 0;
  mAction = action;
}

void cHudScreenFade::FadeIn() {
  mState = kFadingIn;
  mDone = 0;
}

UpdateResult cHudScreenFade::Update(float dt) {
  mFrameTime = dt;
  return cDisplayObject::Update(dt);
}

void cHudScreenFade::DrawQuad(float level) const {
  // The viewport's rectangle; the whole screen without a viewport.
  cRect rect(-1.0f, -1.0f, 2.0f, 2.0f);
  if (const Viewport* viewport = GetWorldRenderHost().GetViewport(mViewport)) rect = viewport->mRect;
  RenderState::EnableAlphaBlend();
  Renderer::SetCullMode(Platform::kCullNone);
  Renderer::SetZEnable(false);
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetTexture(0, Renderer::GetWhiteTexture());
  uint32_t colour;
  // Clamped first because converting a negative float to unsigned is undefined; a level of 0.5
  // packs as 128.
  const float clamped = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
  PackColour(&colour, uint32_t(clamped * 255.0f + 0.5f), 0, 0, 0);
  Renderer::DrawScreenQuad(rect.x, rect.y, rect.w, rect.h, 0.0f, 0.0f, 0.0f, 0.0f, colour, -1.0f);
  Renderer::SetZEnable(true);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::SetCullModeCCW();
  RenderState::DisableAlphaBlend();
}

void cHudScreenFade::Render(const cDisplayContext& context) {
  switch (mState) {
    case kFadingOut:
      if (mInstant != 0) {
        mLevel = mMaximum;
      } else {
        DrawQuad(mLevel);
      }
      if (mDone != 0) {
        mDone = 0;
        // The state changes before the action runs, so an action that calls FadeIn is not
        // overwritten.
        mState = kHeldDark;
        ++mFollowUpsRun;
        RunFadeFollowUp(mViewport, mAction);
      } else {
        // The quad was drawn before this step: with 0.25 s frames it shows 0, 0.5, then 1, and the
        // action runs on that third frame.
        mLevel += mFrameTime * kLevelPerSecond;
        if (mLevel >= mMaximum) {
          mLevel = mMaximum;
          mDone = 1;
        }
      }
      break;
    case kFadingIn:
      if (mInstant != 0) {
        mLevel = 0.0f;
      } else {
        DrawQuad(mLevel);
      }
      if (mDone != 0) {
        mDone = 0;
        mState = kIdle;
        // The instant flag lasts through a fade-out and the fade-in after it, and is cleared only
        // here.
        mInstant = 0;
      } else {
        mLevel -= mFrameTime * kLevelPerSecond;
        if (mLevel <= 0.0f) {
          mLevel = 0.0f;
          mDone = 1;
        }
      }
      break;
    case kHeldDark: DrawQuad(mMaximum); break;
    default: break;
  }
  cDisplayObject::Render(context);
}

// The quad keeps its size, as DrawQuad takes the viewport's rectangle.
void cHudScreenFade::AdjustForViewport() { HalveSizeCentred(HudSplitArrangement() == 1 ? 1 : 0); }
