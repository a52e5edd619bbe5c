// cHudWarningSign and cHudSkull: the notices' warning sign, a coloured
// triangle that slides up into place, a skull that zooms up inside it and a
// second skull that pulses (or repeats, or holds) over the first; then the
// skulls vanish and the triangle slides away.
//
// Rules: Show restarts the sequence from any state. Sign states: 0 idle,
// 1 sliding in, 4 first skull appearing, 3 skulls active, 5 first skull
// leaving, 2 sliding out. Skull states: 0 idle, 1 pulse, 2 repeat, 3 hold.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;
class cDSSlide;
class cDSZoomTransition;

class cHudSkull : public cDisplayObject {
 public:
  enum : int32_t { kIdle = 0, kPulse = 1, kRepeat = 2, kHold = 3 };
  static constexpr float kZoomSeconds = 0.25f;
  static constexpr float kSwingSeconds = 0.4f;
  static constexpr float kRunSeconds = 2.0f;

  // The rectangle is not used: the skull fills its parent.
  cHudSkull(const cRect& rect, int32_t viewport);
  ~cHudSkull() override;
  UpdateResult Update(float dt) override;

  void ZoomBetween(const float* from, const float* to);
  void StartPulse(float small, float large);
  void StartRepeat(float small, float large);
  void StartHold(float size);
  void Hide();
  bool IsDone() const;
  void SetColour(const float colour[4]);

  int32_t mViewport = 0;
  int32_t mState = kIdle;
  float mTimer = 0.0f;
  float mColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  cDOWidget* mpSprite = nullptr;
  cDSZoomTransition* mpZoom = nullptr;

 private:
  void ShowAll();
  bool InFlight() const;
  void Start(float seconds, float from, float to, int32_t state);
};

class cHudWarningSign : public cDisplayObject {
 public:
  enum : int32_t { kIdle = 0, kSlidingIn = 1, kSlidingOut = 2, kActive = 3, kAppearing = 4, kLeaving = 5 };
  static constexpr float kSlideSeconds = 0.15f;

  cHudWarningSign(const cRect& rect, int32_t viewport);
  ~cHudWarningSign() override;
  UpdateResult Update(float dt) override;

  // sequence 1 pulse, 2 repeat, 3 hold; colour kinds 1..4, others grey.
  void Show(int32_t sequence, int32_t colourKind);
  static void GetKindColour(int32_t colourKind, float colour[4]);

  int32_t mViewport = 0;
  int32_t mState = kIdle;
  int32_t mSequence = 0;
  float mColour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  cDOWidget* mpTriangle = nullptr;
  cDSSlide* mpSlide = nullptr;
  cHudSkull* mpSkullA = nullptr;
  cHudSkull* mpSkullB = nullptr;
};
