// The transition strategies: cDSAlphaFade fades its owner and the subtree
// below it in and out, cDSSlideAndZoom grows or shrinks it about its centre.
// Both change only the render context in PreRender, so the owner, its
// children and every later strategy see the change, and report kUpdateBusy
// from Update while they move, which holds the owner in its transition.
//
// Rules: a zero time completes a fade or transition at once.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDSAlphaFade : public cDisplayStrategy {
 public:
  // mMode.
  static constexpr uint32_t kFadeInCutOut = 0;
  static constexpr uint32_t kCutInFadeOut = 1;
  static constexpr uint32_t kFadeInAndOut = 2;
  static constexpr uint32_t kManual = 3;

  // fadeTime in seconds (a full fade).
  cDSAlphaFade(float fadeTime, uint32_t mode) : mFadeTime(fadeTime), mMode(mode) {}

  const char* GetClassName() const override { return "cDSAlphaFade"; }
  bool PreRender(cDisplayContext& context) override;
  UpdateResult Update(float dt) override;
  // Every appearance starts transparent.
  void OnShow() override { mAmount = 0.0f; }

  float mFadeTime;
  float mAmount = 0.0f;
  uint32_t mMode;
  // Mode 3: a manual fade runs while set, upwards while rising; each fade
  // that ends clears the first and turns the second over.
  uint32_t mManualRunning = 0;
  uint32_t mManualRising = 1;
};

class cDSSlideAndZoom : public cDisplayStrategy {
 public:
  // mMode.
  static constexpr uint32_t kScaleWidth = 0;
  static constexpr uint32_t kScaleHeight = 1;
  static constexpr uint32_t kScaleBoth = 2;
  static constexpr uint32_t kPop = 3;

  // time in seconds; startScale is the size factor at amount 0.
  cDSSlideAndZoom(float time, float slideX, float slideY, float startScale, uint32_t mode)
      : mTime(time), mSlideX(slideX), mSlideY(slideY), mStartScale(startScale), mMode(mode) {}

  const char* GetClassName() const override { return "cDSSlideAndZoom"; }
  bool PreRender(cDisplayContext& context) override;
  UpdateResult Update(float dt) override;
  void OnShow() override { mShown = 1; }
  void OnHide() override { mShown = 0; }

  float mTime;
  float mSlideX;
  float mSlideY;
  float mStartScale;
  float mAmount = 0.0f;
  uint32_t mShown = 0;
  uint32_t mMode;
  // Mode 3: while a pop runs the size grows to (mPopFactor + 1) times and
  // snaps back once the amount reaches 1.
  float mPopFactor = 1.0f;
  uint32_t mPopRunning = 0;
};
