// cHudAftertouchIcon: four pulsing arrows round the screen centre that show
// which way the player steers the ragdoll after a bail. Shown only while the
// rider's ragdoll touches neither the world nor a body.
//
// Rules: without a player, a driver or an airborne ragdoll the arrows are
// hidden (never a call through a null player).
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;

class cHudAftertouchIcon : public cDisplayObject {
 public:
  enum : int32_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kArrows = 4 };
  // Driver actions that steer the ragdoll.
  static constexpr int32_t kActionUp = 19;
  static constexpr int32_t kActionDown = 20;
  static constexpr int32_t kActionLeft = 21;
  static constexpr int32_t kActionRight = 22;
  static constexpr float kDeadZone = 0.1f;
  static constexpr float kPulse = 0.025f;

  explicit cHudAftertouchIcon(int32_t viewport);
  ~cHudAftertouchIcon() override;

  UpdateResult Update(float dt) override;

  int32_t mViewport = 0;
  cDOWidget* mpArrows[kArrows] = {};
  float mPhase = 0.0f;
  float mLeftW = 0.0f, mLeftH = 0.0f;
  float mUpW = 0.0f, mUpH = 0.0f;
};
