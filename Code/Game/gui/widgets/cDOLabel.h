// cDOLabel: the text label that pages and HUD elements are built from: a
// display object drawn by a text strategy (cDSText) bound to the object's
// text pointer, which can shrink its text to fit its width.
//
// Rules:
// - The label keeps the caller's text pointer (mpLabelText), never a copy:
//   the text must outlive the label or be replaced first.
// - Fitting scales from the size the label was made with, so a label with
//   mFitToWidth set shrinks for a long text and grows back for a short one.
// - The label is not available for focus.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDSAlphaFade;
class cDSText;

class cDOLabel : public cDisplayObject {
 public:
  // Default colours of a label's text and of a caption: grey 0.15, opaque.
  static constexpr float kDefaultGrey = 0.15f;

  // textSize: the text strategy's size; layoutFlags: its flags (cDSText).
  cDOLabel(const cRect& rect, const char* id, float textSize, uint32_t layoutFlags);

  // Slot 15: the children, unless inactive (the strategy draws the text).
  void Render(const cDisplayContext& context) override;

  // Makes the text strategy (see the constructor) at the back of the list.
  void AttachText(float textSize, uint32_t layoutFlags);
  // Keeps the pointer, then fits it; the tag pictures load again.
  void SetText(const char* text);
  // widthLimit in screen units; 0: the label's screen width.
  void FitText(float widthLimit);
  // Replaces the fade strategy by a new one of fadeTime seconds (mode 2, fade
  // in and out) at the front of the strategy list.
  void SetAlphaFade(float fadeTime);

  cDSText* mpTextStrategy = nullptr;
  cDSAlphaFade* mpFade = nullptr;
  float mBaseTextSize = 0.5f;
  uint32_t mFitToWidth = 0;
};

// A label from a pixel rectangle of the 640 x 480 layout screen (y from the
// top): layout flags 0, the font register, the text size and the text.
cDOLabel* CreateTextLabel(float x, float y, float w, float h, int32_t fontRegister, float textSize, const char* text,
                          const char* id);

// Replaces the object's fade (the one *fade points at, which must be the
// object's or null) by a new one of fadeTime seconds at the front of its
// strategy list. Labels and widgets share it.
void ReplaceAlphaFade(cDisplayObject* object, cDSAlphaFade** fade, float fadeTime);
