// cViewportMessage: the one-line message in the upper middle of the whole
// screen that map entities show for five seconds. One per session, on the
// display manager's top-level page over every viewport.
//
// Rules: the label keeps the text pointer it is given (texts of the text
// table, or a buffer that outlives the message); a new text replaces the one
// up and starts the five seconds again.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;

class cViewportMessage : public cDisplayObject {
 public:
  static constexpr float kShowSeconds = 5.0f;

  explicit cViewportMessage(const char* id);
  ~cViewportMessage() override;

  UpdateResult Update(float dt) override;
  // False (nothing shown) for a name the text table lacks.
  bool ShowString(const char* stringName);
  void ShowText(const char* text);
  bool IsShown() const { return mShown != 0; }

  cRect mLabelRect{-1.0f, 0.17f, 2.0f, 0.4f};
  cDOLabel* mpLabel = nullptr;
  uint32_t mShown = 0;
  float mTimer = 0.0f;

 private:
  void Init();
};
