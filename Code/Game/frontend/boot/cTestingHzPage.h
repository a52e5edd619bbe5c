// cTestingHzPage: the 50/60 Hz question, its three-second test and the
// confirmation. The page only shows its texts and counts down: nothing in
// it changes the display mode.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;

class cTestingHzPage : public cFrontEndPage {
 public:
  static constexpr int32_t kQuestion = 0;
  static constexpr int32_t kTest = 1;
  static constexpr int32_t kConfirmation = 2;
  static constexpr int32_t kCountFrom = 3;
  static constexpr float kCountSeconds = 1.0f;

  explicit cTestingHzPage(const char* pageID);

  const char* GetClassName() const override { return "cTestingHzPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // Shows the mode's texts and legend; the count back at 3.
  void SetMode(int32_t mode);
  int32_t GetMode() const { return mMode; }
  int32_t GetCount() const { return mCount; }
  const char* GetCountText() const { return mCountText; }

  cButtonLegend* mpLegend = nullptr;
  cDOWidget* mpFrame = nullptr;
  cDOWidget* mpClock = nullptr;
  cDOLabel* mpModeText = nullptr;
  cDOLabel* mpReturnText = nullptr;
  cDOLabel* mpCountLabel = nullptr;

 private:
  void Post(uint32_t code, const InputEvent& event);

  int32_t mMode = kQuestion;
  int32_t mCount = kCountFrom;
  float mCountTimer = kCountSeconds;  // seconds
  char mCountText[2] = "3";
};
