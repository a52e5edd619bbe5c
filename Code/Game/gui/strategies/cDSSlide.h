// cDSSlide, cDSJitter and cDSZoomTransition: strategies that move or scale the
// context their owner draws with. The slide moves the owner between its place
// and a point while it turns on or off (or once when triggered), the jitter
// shakes it about its place, the zoom scales it about its centre between two
// factors. Each changes only the context (and, for the slide, the alpha) in
// PreRender and advances its own clock in Update, reporting kUpdateBusy while
// it moves.
//
// Rules: a zero duration or period completes its step at once, so a frame of
// time 0 never puts a NaN into a context.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDSSlide : public cDisplayStrategy {
 public:
  // mMode.
  static constexpr int32_t kSlideIn = 0;
  static constexpr int32_t kSlideOut = 1;
  static constexpr int32_t kSlideInAndOut = 2;
  static constexpr int32_t kSlideWhenTriggered = 3;

  // Target in the context's units; durations in seconds (fade 0: no fading).
  cDSSlide(float targetX, float targetY, int32_t fromTarget, float duration, int32_t mode, float fadeDuration);

  const char* GetClassName() const override { return "cDSSlide"; }
  bool PreRender(cDisplayContext& context) override;
  UpdateResult Update(float dt) override;
  void OnShow() override { mShown = 1; }
  void OnHide() override;

  float mTargetX;
  float mTargetY;
  float mDuration;
  float mFadeDuration;
  int32_t mMode;
  int32_t mTriggered = 0;
  int32_t mFromTarget;
  int32_t mShown = 0;
  float mProgress = 0.0f;
  float mAlphaFactor = 1.0f;
};

// The front-end pages' name for the slide: it fades as it slides.
using cDSSlideFade = cDSSlide;

// Built field by field by its users.
class cDSJitter : public cDisplayStrategy {
 public:
  const char* GetClassName() const override { return "cDSJitter"; }
  bool PreRender(cDisplayContext& context) override;
  UpdateResult Update(float dt) override;
  void OnShow() override { mShown = 1; }
  void OnHide() override { mShown = 0; }

  float mOffsetX = 0.0f;
  float mOffsetY = 0.0f;
  // Largest offsets as fractions of the context's width and height.
  float mAmplitudeX = 0.0f;
  float mAmplitudeY = 0.0f;
  // Seconds for the blend to rise from 0 to 1 or fall back.
  float mPeriod = 0.05f;
  // With 3 and mHold clear the jitter is off.
  int32_t mState = 2;
  int32_t mShown = 0;
  // Off while at least 1.
  float mStop = 0.0f;
  int32_t mHold = 0;
  float mBlend = 0.0f;
  float mContextWidth = 0.0f;
  float mContextHeight = 0.0f;
  int32_t mRestart = 1;
  int32_t mRising = 1;

 private:
  void PickTarget(const cDisplayContext& context);
};

class cDSZoomTransition : public cDisplayStrategy {
 public:
  // mMode: 0 grow once when triggered, 1 grow once while the owner is
  // visible, 2 out and back when triggered, 3 out and back, 4 as 2 but back
  // from a scale of 1, then off.
  cDSZoomTransition(float duration, float fromScale, float toScale, int32_t mode);

  const char* GetClassName() const override { return "cDSZoomTransition"; }
  bool PreRender(cDisplayContext& context) override;
  UpdateResult Update(float dt) override;
  void OnShow() override { mShown = 1; }
  void OnHide() override { mShown = 0; }
  // The constructor's values again, clearing progress, trigger and return.
  void SetParams(float duration, float fromScale, float toScale, int32_t mode);

  float mDuration;
  float mFromScale;
  float mToScale;
  int32_t mMode;
  float mProgress = 0.0f;
  int32_t mTriggered = 0;
  int32_t mReturning = 0;
  int32_t mShown = 0;

 private:
  UpdateResult OutAndBack(float step, bool disableAtEnd);
};
