// cHudCountdown: the race-start light (HUD slot 8): a wheel with four bars
// that go out one by one with a cue each, then "go", zooming in and away.
// At "go" the in-game state starts the mission.
//
// Rules:
// - Trigger starts it; it draws and steps only while started. A second
//   Trigger after the run stops at once and draws nothing new (the stage
//   stays at its end), kept as the game does it.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;
class cDSZoomTransition;

class cHudCountdown : public cDisplayObject {
 public:
  static constexpr int32_t kSprites = 11;
  static constexpr int32_t kLastStage = 11;
  static constexpr int32_t kGoStage = 7;
  // Seconds between the bars.
  static constexpr float kStepSeconds = 0.8f;

  explicit cHudCountdown(int32_t viewport);
  ~cHudCountdown() override;

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  void AdjustForViewport() override;

  void Trigger() { mStarted = 1; }
  bool IsStarted() const { return mStarted != 0; }
  int32_t GetStage() const { return mStage; }

  float mTimer = 0.0f;
  float mStepTime = 0.0f;
  uint32_t mStarted = 0;
  cDOWidget* mpSprites[kSprites] = {};
  cDSZoomTransition* mpZoom = nullptr;
  int32_t mStage = 0;
  int32_t mViewport = 0;
  // The cues played so far and the last one's number (-1 before any).
  int32_t mCuesPlayed = 0;
  int32_t mLastCue = -1;

 private:
  void ShowStage(int32_t stage);
};
