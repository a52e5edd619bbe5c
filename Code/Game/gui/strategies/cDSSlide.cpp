// The slide, jitter and zoom strategies.
#include "gui/strategies/cDSSlide.h"

#include "gui/base/Base.h"
#include "gui/display/Display.h"

namespace {

// Moves, shakes or scales what an owner draws by editing the display context, not the owner
// itself. Update turns elapsed time into a fraction with StepFraction and advances a stored
// progress or blend; PreRender then turns that number into a position, size or alpha. The slide
// and the zoom also read their parent's state to decide whether to advance, while the jitter runs
// on its own clock. Triggers are plain fields that Update reads, so setting one takes effect at
// the next Update.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Where a grown mode-1 zoom keeps its progress.
constexpr float kGrownProgress = 1.0001f;
// Below this product of the offsets the jitter picks a new target.
constexpr float kJitterRest = 1e-14f;

}  // namespace

// ---- cDSSlide --------------------------------------------------------------------------------------

cDSSlide::cDSSlide(float targetX, float targetY, int32_t fromTarget, float duration, int32_t mode, float fadeDuration)
    : mTargetX(targetX),
      mTargetY(targetY),
      mDuration(duration),
      mFadeDuration(fadeDuration),
      mMode(mode),
      mFromTarget(fromTarget) {}

// Puts progress back to 0 for the next showing, but leaves mTriggered as it was, so an interrupted
// triggered slide starts over from 0.
void cDSSlide::OnHide() {
  mShown = 0;
  mProgress = 0.0f;
  mAlphaFactor = 0.0f;
}

bool cDSSlide::PreRender(cDisplayContext& context) {
  float x, y;
  // With mFromTarget clear, progress leads from the owner's place to the target; otherwise it
  // leads from the target to the place. For place 0.2, target 1.0 and progress 0.25 the results
  // are 0.4 and 0.8.
  if (mFromTarget == 0) {
    x = context.x + (mTargetX - context.x) * mProgress;
    y = context.y + (mTargetY - context.y) * mProgress;
  } else {
    x = mTargetX + (context.x - mTargetX) * mProgress;
    y = mTargetY + (context.y - mTargetY) * mProgress;
  }
  // At progress 0 the context keeps its own position, even when the slide is one that starts from
  // the target.
  if (mProgress != 0.0f) {
    context.x = x;
    context.y = y;
  }
  // The clamp matters because the fade has its own duration: with a slide of 1 second and a fade
  // of 0.5, the factor climbs towards 2 before the slide ends and Update sets it to 1.
  if (mFadeDuration != 0.0f) context.alpha = Clamp01(context.alpha * mAlphaFactor);
  return true;
}

UpdateResult cDSSlide::Update(float dt) {
  const cDisplayObject* owner = mpParent;
  if (owner == nullptr) return kUpdateNone;
  const float step = StepFraction(dt, mDuration);
  const float fade = mFadeDuration != 0.0f ? StepFraction(dt, mFadeDuration) : 0.0f;
  const uint32_t state = owner->mDisplayState;
  // While the owner is visible, a slide-out is held at full progress and alpha, so its countdown
  // starts from 1. This test comes before both transition tests and wins over them.
  if (owner->mVisible != 0 && mMode == kSlideOut) {
    mProgress = mAlphaFactor = 1.0f;
    return kUpdateNone;
  }
  if (state == cDisplayObject::TRANSITION_IN && (mMode == kSlideIn || mMode == kSlideInAndOut)) {
    mProgress += step;
    mAlphaFactor += fade;
    if (mProgress < 1.0f) return kUpdateBusy;
    mProgress = mAlphaFactor = 1.0f;
    return kUpdateNone;
  }
  if (state == cDisplayObject::TRANSITION_OUT && (mMode == kSlideOut || mMode == kSlideInAndOut)) {
    mProgress -= step;
    mAlphaFactor -= fade;
    if (mProgress > 0.0f) return kUpdateBusy;
    mProgress = 0.0f;
    mAlphaFactor = 1.0f;
    return kUpdateNone;
  }
  if (mTriggered == 0 || mMode != kSlideWhenTriggered) return kUpdateBusy;
  mProgress += step;
  mAlphaFactor -= fade;
  if (mProgress < 1.0f) return kUpdateBusy;
  // Progress stays at 1 after the run, which keeps the owner at the end point until OnHide clears
  // it. With a fade the owner also stays at alpha 0.
  mProgress = 1.0f;
  mAlphaFactor = mFadeDuration == 0.0f ? 1.0f : 0.0f;
  mTriggered = 0;
  return kUpdateNone;
}

// ---- cDSJitter -------------------------------------------------------------------------------------

void cDSJitter::PickTarget(const cDisplayContext& context) {
  // The difference of two draws can be negative as well as positive, so the target lies on either
  // side of the place. With r3 0.75, r1 0.25, width 2 and amplitude 0.1, x moves by +0.1.
  cRandom& random = GetGuiRandom();
  const float r1 = random.GetFloat(1.0f);
  const float r2 = random.GetFloat(1.0f);
  const float r3 = random.GetFloat(1.0f);
  const float r4 = random.GetFloat(1.0f);
  mOffsetX = context.x + (r3 - r1) * context.w * mAmplitudeX;
  mOffsetY = context.y + (r4 - r2) * context.h * mAmplitudeY;
}

bool cDSJitter::PreRender(cDisplayContext& context) {
  if (mStop >= 1.0f || (mState == 3 && mHold == 0)) return true;
  mContextWidth = context.w;
  mContextHeight = context.h;
  // The blend of 0 makes the first frame after a restart draw the owner exactly at its place.
  if (mRestart != 0) {
    mBlend = 0.0f;
    PickTarget(context);
    mRestart = 0;
  }
  if ((mOffsetX - context.x) * (mOffsetY - context.y) <= kJitterRest) PickTarget(context);
  // The blended position is stored back, so the displacement shrinks again each frame: 0.1 at
  // blend 0.5 becomes 0.05, then 0.025. Once it is near rest, the test above picks a new target.
  mOffsetX = context.x + (mOffsetX - context.x) * mBlend;
  mOffsetY = context.y + (mOffsetY - context.y) * mBlend;
  context.x = mOffsetX;
  context.y = mOffsetY;
  return true;
}

UpdateResult cDSJitter::Update(float dt) {
  const float step = StepFraction(dt, mPeriod);
  // The blend runs up and down between 0 and 1, and time beyond either end is dropped.
  if (mRising != 0) {
    mBlend += step;
    if (mBlend >= 1.0f) {
      mBlend = 1.0f;
      mRising = 0;
    }
  } else {
    mBlend -= step;
    if (mBlend <= 0.0f) {
      mBlend = 0.0f;
      mRising = 1;
    }
  }
  return kUpdateNone;
}

// ---- cDSZoomTransition ---------------------------------------------------------------------------

cDSZoomTransition::cDSZoomTransition(float duration, float fromScale, float toScale, int32_t mode)
    : mDuration(duration), mFromScale(fromScale), mToScale(toScale), mMode(mode) {}

// Does not touch mEnabled, so a zoom that mode 4 switched off must also be enabled again.
void cDSZoomTransition::SetParams(float duration, float fromScale, float toScale, int32_t mode) {
  mDuration = duration;
  mFromScale = fromScale;
  mToScale = toScale;
  mMode = mode;
  mProgress = 0.0f;
  mTriggered = 0;
  mReturning = 0;
}

bool cDSZoomTransition::PreRender(cDisplayContext& context) {
  // On the way back mode 4 ends at scale 1 instead of mFromScale. Both formulas give mToScale at
  // progress 1, so nothing jumps at the turn. From 0 to 1.2, progress 0.5 gives 0.6 going out and
  // 1.1 coming back.
  const float scale = mMode == 4 && mReturning != 0 ? 1.0f + (mToScale - 1.0f) * mProgress
                                                    : mFromScale + (mToScale - mFromScale) * mProgress;
  const float w = context.w * scale;
  const float h = context.h * scale;
  context.x += (context.w - w) * 0.5f;
  context.y += (context.h - h) * 0.5f;
  context.w = w;
  context.h = h;
  return true;
}

UpdateResult cDSZoomTransition::OutAndBack(float step, bool disableAtEnd) {
  // Doubled so that both halves together take mDuration. mReturning stays set at the end, so later
  // steps rest at progress 0 until SetParams clears it.
  step *= 2.0f;
  if (mReturning == 0) {
    mProgress += step;
    if (mProgress >= 1.0f) {
      mProgress = 1.0f;
      mReturning = 1;
    }
    return kUpdateBusy;
  }
  mProgress -= step;
  if (mProgress >= 0.0f) return kUpdateBusy;
  mProgress = 0.0f;
  if (disableAtEnd) mEnabled = 0;
  return kUpdateNone;
}

UpdateResult cDSZoomTransition::Update(float dt) {
  const float step = StepFraction(dt, mDuration);
  switch (mMode) {
    case 0:
    case 1:
      if (mMode == 0 && mTriggered == 0) return kUpdateBusy;
      // An invisible owner pauses the growth; progress is kept, not reset.
      if (mpParent == nullptr || mpParent->mVisible == 0) return kUpdateBusy;
      mProgress += step;
      if (mProgress < 1.0f) return kUpdateBusy;
      mProgress = kGrownProgress;
      return kUpdateNone;
    case 2:
    case 3:
      if (mMode == 2 && mTriggered == 0) return kUpdateBusy;
      return OutAndBack(step, false);
    case 4:
      if (mTriggered == 0) return kUpdateBusy;
      return OutAndBack(step, true);
    default: return kUpdateBusy;
  }
}
