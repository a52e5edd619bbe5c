// cHudScreenFade: a black fade over the viewport (HUD slot 13), used before a
// respot or the end of a mission and back in afterwards. Once fully dark it
// runs its follow-up action (1 continue the viewport's player, 2 acknowledge
// the result) on the frame after the screen went dark.
//
// Rules:
// - A full fade takes 0.5 s of frame time (the level moves by 2 per second).
// - With the instant flag the level jumps to its end without drawing the
//   frames between.
// - A fade-out asked for while one runs restarts from the current level with
//   the new action.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cHudScreenFade : public cDisplayObject {
 public:
  enum : int32_t { kIdle = 0, kFadingOut = 1, kFadingIn = 2, kHeldDark = 3 };
  static constexpr float kLevelPerSecond = 2.0f;

  explicit cHudScreenFade(int32_t viewport);
  ~cHudScreenFade() override;

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  void AdjustForViewport() override;

  void FadeOut(int32_t action);
  void FadeIn();

  int32_t mViewport = 0;
  int32_t mState = kIdle;
  float mFrameTime = 1.0f;
  float mLevel = 0.0f;
  uint32_t mDone = 0;
  int32_t mAction = 0;
  float mMaximum = 1.0f;
  uint32_t mInstant = 0;
  // Follow-up actions run so far.
  int32_t mFollowUpsRun = 0;

 private:
  void DrawQuad(float level) const;
};
