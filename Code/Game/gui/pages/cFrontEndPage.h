// cFrontEndPage: the display object every menu page derives from (and the
// in-game pages built like them): a background picture, a title strip with
// its text, the fire and smoke effects, a page clock, the door opening at
// the first render, focus stepping over the children with the directional
// pad, and the accept and back messages that tell the current front-end
// state what the player chose.
//
// Rules:
// - The page owns its children and strategies (the display object's rule);
//   the display manager owns the page once it is added.
// - A page takes the index of the state that was left to build it once, at
//   construction.
// - Accept posts the focused child's id (else the page's) with code 0; back
//   posts the page's id with code 1. Both travel up to the display
//   manager's broadcast.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOParticleEffect;
class cDSBackgroundTexture;

class cFrontEndPage : public cDisplayObject {
 public:
  static constexpr const char* kDefaultBackground = "Init/goat";
  static constexpr const char* kTitleStripID = "ID_TREAD";
  static constexpr const char* kTitleStripTexture = "gui/tyre_tread";
  static constexpr const char* kTitleTextID = "ID_TITLETEXT";
  static constexpr const char* kFireID = "ID_EFFECT1";
  static constexpr const char* kSmokeID = "ID_EFFECT4";
  static constexpr const char* kFireSystem = "FE_Fire";
  static constexpr const char* kSmokeSystem = "FE_Smoke";
  static constexpr const char* kDoorOpenCue = "ui_assaultnav";
  static constexpr int32_t kFireEmitRate = 400;  // particles a second
  static constexpr float kZedOffset = -0.1f;
  static constexpr uint32_t kCodeAccept = 0;
  static constexpr uint32_t kCodeBack = 1;

  cFrontEndPage(const cRect& rect, const char* id, bool effects);
  // Over the full screen (-1, -1, 2, 2).
  cFrontEndPage(const char* id, bool effects);
  ~cFrontEndPage() override = default;

  const char* GetClassName() const override { return "cFrontEndPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // Null: kDefaultBackground. Each call adds another background.
  void SetBackground(const char* textureName);
  // stringRef: string id in the low 16 bits, table id in the high 16 bits.
  // Only the first call makes the title.
  void SetTitle(uint32_t stringRef, uint32_t layoutFlags);
  // Pixels of a 620 x 480 screen, y from the top.
  void SetTitleRect(float x, float y, float width, float height);

  int32_t mFromStateIndex = -1;
  cDSBackgroundTexture* mpBackground = nullptr;
  cDOParticleEffect* mpFireEffect = nullptr;
  cDOParticleEffect* mpSmokeEffect = nullptr;
  cDisplayObject* mpTitleStrip = nullptr;
  cDOLabel* mpTitleText = nullptr;
  float mPageTime = 0.0f;  // seconds since construction
  uint32_t mbHasEffects = 0;
  uint32_t mbInputReady = 0;
  uint32_t mbOpenDoorsOnRender = 1;

 private:
  void Construct(bool effects);
  void CreateEffects();
  // Action 5 or 8 steps forward, 6 or 7 back, wrapping.
  void StepFocus(bool forward);

  const char* mpTitleString = nullptr;
};
