// The alpha fade and the slide-and-zoom transition.
#include "gui/strategies/cDSTransition.h"

#include "gui/display/Display.h"

namespace {

// Fades an owner's alpha, or scales and shifts its context, as it turns on and off. Both
// strategies keep one amount that Update steps towards 0 or 1 and PreRender applies. The fade
// follows the parent's transition state, the slide-and-zoom its visible flag, and both have a mode
// started by a running flag instead.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// ---- cDSAlphaFade --------------------------------------------------------------------------------

UpdateResult cDSAlphaFade::Update(float dt) {
  // Without a parent the state counts as inactive, so only the manual mode can move the amount.
  const uint32_t state = mpParent != nullptr ? mpParent->mDisplayState : cDisplayObject::INACTIVE;
  const float step = StepFraction(dt, mFadeTime);
  const bool in = state == cDisplayObject::TRANSITION_IN, out = state == cDisplayObject::TRANSITION_OUT;
  if (in && mMode == kCutInFadeOut) {
    mAmount = 1.0f;
    return kUpdateNone;
  }
  if (out && mMode == kFadeInCutOut) {
    mAmount = 0.0f;
    return kUpdateNone;
  }
  if (in && (mMode == kFadeInCutOut || mMode == kFadeInAndOut)) {
    // Continues from the current amount, so a fade-out turned round at 0.4 rises from 0.4.
    mAmount += step;
    if (mAmount < 1.0f) return kUpdateBusy;
    mAmount = 1.0f;
    return kUpdateNone;
  }
  if (out && (mMode == kCutInFadeOut || mMode == kFadeInAndOut)) {
    mAmount -= step;
    if (mAmount > 0.0f) return kUpdateBusy;
    mAmount = 0.0f;
    return kUpdateNone;
  }
  if (mMode == kManual && mManualRunning != 0) {
    // The direction flips at the end of a run, so the next start of mManualRunning fades the other
    // way.
    if (mManualRising != 0) {
      mAmount += step;
      if (mAmount < 1.0f) return kUpdateBusy;
      mAmount = 1.0f;
      mManualRising = 0;
    } else {
      mAmount -= step;
      if (mAmount > 0.0f) return kUpdateBusy;
      mAmount = 0.0f;
      mManualRising = 1;
    }
    mManualRunning = 0;
    return kUpdateNone;
  }
  // Kept as the game has it: an owner that is on, or a fade with nothing to
  // do, reports busy; an on parent ignores its children's results.
  return kUpdateBusy;
}

bool cDSAlphaFade::PreRender(cDisplayContext& context) {
  // Multiplies the alpha already in the context: 0.5 at amount 0.5 gives 0.25.
  context.alpha = Clamp01(context.alpha * mAmount);
  return true;
}

// ---- cDSSlideAndZoom ------------------------------------------------------------------------------

UpdateResult cDSSlideAndZoom::Update(float dt) {
  const float step = StepFraction(dt, mTime);
  if (mMode == kPop) {
    if (mPopRunning == 0) return kUpdateBusy;
    // The amount is not reset here, so whoever sets mPopRunning also decides where the pop starts.
    mAmount += step;
    if (mAmount < 1.0f) return kUpdateBusy;
    mAmount = 1.0f;
    mPopRunning = 0;
    return kUpdateNone;
  }
  if (mpParent != nullptr && mpParent->mVisible != 0) {
    mAmount += step;
    if (mAmount < 1.0f) return kUpdateBusy;
    mAmount = 1.0f;
  } else {
    mAmount -= step;
    if (mAmount > 0.0f) return kUpdateBusy;
    mAmount = 0.0f;
  }
  return kUpdateNone;
}

bool cDSSlideAndZoom::PreRender(cDisplayContext& context) {
  const float a = mAmount;
  if (a >= 1.0f) return true;
  // Runs from mStartScale at amount 0 to 1 at amount 1: a start of 0.5 gives 0.75 halfway.
  const float grown = (1.0f - a) * mStartScale + a;
  float w = context.w, h = context.h;
  switch (mMode) {
    case kScaleWidth: w *= grown; break;
    case kScaleHeight: h *= grown; break;
    case kScaleBoth:
      w *= grown;
      h *= grown;
      break;
    default:
      // The pop grows from nothing past full size: a factor of 0.2 nears 1.2, and at amount 1 the
      // early return above draws the plain size.
      w *= (mPopFactor + 1.0f) * a;
      h *= (mPopFactor + 1.0f) * a;
      break;
  }
  // Half the size difference keeps the scaled rectangle centred; the slide is added in proportion
  // to the amount.
  context.x += (context.w - w) * 0.5f + mSlideX * a;
  context.y += (context.h - h) * 0.5f + mSlideY * a;
  context.w = w;
  context.h = h;
  return true;
}
