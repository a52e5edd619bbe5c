// cControllerSelectPage: three on/off game settings (vibration, inverted
// free camera, automatic saving). Left switches off, right on. Vibration
// on gives the player's pad a one-second fading test rumble; automatic
// saving asks first. Accept keeps the settings and lets the profile store
// save; back restores vibration and automatic saving (the camera setting
// keeps its change).
//
// Rules:
// - A press towards the value already set does nothing (no cue, no
//   rumble, no question).
// - The pad of the last event is the page's pad.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"
#include "worldfx/cameras/CameraHost.h"  // InvertFreeCamera, the row-1 setting

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;

class cControllerSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_CONTROLLERSELECT_PAGE";
  static constexpr int32_t kRowCount = 3;
  static constexpr float kRumbleSeconds = 1.0f;

  cControllerSelectPage(const char* pageID, const cRect& rect);
  ~cControllerSelectPage() override = default;

  const char* GetClassName() const override { return "cControllerSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The value label shows the row's value.
  void ShowValue(int32_t row);
  bool RowValue(int32_t row) const;
  const char* GetValueText() const { return mpValueText; }

  cMenuList* mpList = nullptr;
  cDOWidget* mpTitleStrip = nullptr;
  cDOWidget* mpTitleBar = nullptr;
  cDOLabel* mpTitleLabel = nullptr;
  cDOWidget* mpWindow = nullptr;
  cDOLabel* mpValue = nullptr;
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpTitleZoom = nullptr;
  int32_t mSelected = 0;
  int32_t mPad = 0;
  float mRumbleTime = 0.0f;  // seconds
  bool mSavedVibration = true;
  bool mSavedAutoSave = false;

 private:
  void SetValueText(bool on);
  const char* mpValueText = nullptr;
};
