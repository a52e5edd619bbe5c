// cMultiplayerPrefPage: the last page before a multiplayer game: the time
// limit or the laps (whichever the game kind uses) with left and right, and
// a default-options row. Accept writes the options into the game setup,
// offers the autosave and asks the state to start the game; back resets the
// options.
//
// Rules:
// - The option values outlive the page: a second visit shows the last
//   chosen ones; only back, or accept on the defaults row with YES, resets
//   them.
// - Rows the mission type does not use are unavailable: no value, no
//   arrows, and left and right change nothing there.
// - Left on NO and right on YES do nothing (the navigate cue still plays).
// - Input only from the active controller ports, after the first update.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;

class cMultiplayerPrefPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MULTIPLAYERPREF_PAGE";
  static constexpr int32_t kRowCount = 3;
  static constexpr int32_t kTimeLimits = 9;
  static constexpr int32_t kDefaultTimeLimit = 4;
  static constexpr int32_t kDefaultLaps = 3;
  static constexpr int32_t kMaxLaps = 9;
  static constexpr float kArrowFlash = 0.35f;  // seconds
  static constexpr int32_t kValueBytes = 64;

  // The options, kept between visits.
  struct Options {
    int32_t mTimeLimit = kDefaultTimeLimit;  // index into the minutes table
    int32_t mLaps = kDefaultLaps;
    uint32_t mOrientation = 1;  // horizontal split
  };
  static Options& GetOptions();
  static void ResetOptions();
  static int32_t GetMinutes(int32_t index);

  cMultiplayerPrefPage(const char* pageID, const cRect& rect);
  ~cMultiplayerPrefPage() override = default;

  const char* GetClassName() const override { return "cMultiplayerPrefPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  bool IsRowAvailable(int32_t row) const;
  const char* GetValueText(int32_t row) const;
  void RefreshValueText();
  void ApplyModeToRows();
  bool ChangeOption(const InputEvent& event);

  cMenuList* mpList = nullptr;
  cDOWidget* mpTextBar = nullptr;
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  cDOLabel* mpValues[kRowCount] = {};
  cButtonLegend* mpLegend = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpBarZoom = nullptr;
  int32_t mRow = 0;
  uint32_t mDefaultsChoice = 0;  // 0 NO, 1 YES
  float mArrowFlash = kArrowFlash;
  int32_t mMissionType = 0;
  int32_t mLegendString = -1;

 private:
  void ResetAndRedraw();
  void UpdateArrows();
  void PlaceRightArrow();
  char mValueTexts[kRowCount][kValueBytes] = {};
  const char* mpRowLabels[kRowCount] = {};
};
