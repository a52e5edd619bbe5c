// The text label: its text strategy, fitting and the fade.
#include "gui/widgets/cDOLabel.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"

namespace {

// The mode of a fade made by SetAlphaFade: in and out.
constexpr uint32_t kLabelFadeMode = cDSAlphaFade::kFadeInAndOut;

}  // namespace

// The old fade leaves the strategy list before the new one is made, so the object never holds two
// fades at once. If the new one can't be made or added, the object is left with no fade and *fade
// stays null.
void ReplaceAlphaFade(cDisplayObject* object, cDSAlphaFade** fade, float fadeTime) {
  if (*fade != nullptr) {
    object->RemoveStrategy(*fade);
    *fade = nullptr;
  }
  cDSAlphaFade* made = new (std::nothrow) cDSAlphaFade(fadeTime, kLabelFadeMode);
  if (made != nullptr && object->AddStrategy(made, cDisplayObjectBase::kStrategyAtFront)) *fade = made;
}

cDOLabel::cDOLabel(const cRect& rect, const char* id, float textSize, uint32_t layoutFlags) : cDisplayObject(rect, id) {
  AttachText(textSize, layoutFlags);
}

void cDOLabel::AttachText(float textSize, uint32_t layoutFlags) {
  // The strategy gets the address of mpLabelText, so a pointer stored there later by SetText is
  // seen without binding again.
  cDSText* text = new (std::nothrow) cDSText(&mpLabelText, layoutFlags);
  if (text != nullptr) {
    text->SetTextSize(textSize);
    text->mTopColour = text->mBottomColour = cARGB(kDefaultGrey, kDefaultGrey, kDefaultGrey, 1.0f);
    text->SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
    text->mLayout = 0x11;
    // A refused strategy is still owned here and is deleted. mpTextStrategy is then null, which
    // SetText, FitText and CreateTextLabel check for.
    if (!AddStrategy(text, 0)) {
      delete text;
      text = nullptr;
    }
  } else {
    DebugPrintf("cDOLabel: no memory for the text of '%s'\n", GetID());
  }
  mpTextStrategy = text;
  SetAvailable(false);
  mBaseTextSize = textSize;
  mpFade = nullptr;
  mFitToWidth = 0;
}

void cDOLabel::SetText(const char* text) {
  mpLabelText = text;
  if (mpTextStrategy != nullptr) mpTextStrategy->MarkTextChanged();
  FitText(0.0f);
}

void cDOLabel::FitText(float widthLimit) {
  cDSText* s = mpTextStrategy;
  if (s == nullptr) return;
  const uint32_t horizontal = s->mLayout & 0x0F, vertical = s->mLayout & 0xF0;
  if ((s->mFlags & cDSText::kWrap) != 0 || horizontal == 0x03 || vertical == 0x30) return;
  cRect screen;
  GetScreenRect(&screen);
  const float available = widthLimit != 0.0f ? widthLimit : screen.w;
  if (!(screen.w > 0.0f)) return;
  float factor = 1.0f;
  cTextRenderer* r = GetTextRenderer();
  if (r != nullptr && mpLabelText != nullptr) {
    r->mpFont = r->GetFontRegister(s->mFontRegister);
    // Measures at the base size, not at the strategy's current size, so repeated fits do not add
    // up. With a base of 0.5, 300 available and 400 measured, the factor is 0.75 and the size
    // 0.375; a later text measuring 200 gets 0.5 again.
    r->mXScale = r->mYScale = mBaseTextSize;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mpLabelText, &bounds) && bounds.mWidth >= available && bounds.mWidth > 0.0f) {
      factor = available / bounds.mWidth;
    }
  }
  // Without mFitToWidth the measured factor is dropped and the strategy returns to the base size.
  if (mFitToWidth == 0) factor = 1.0f;
  s->SetTextSize(factor * mBaseTextSize);
}

void cDOLabel::Render(const cDisplayContext& context) { cDisplayObject::Render(context); }

void cDOLabel::SetAlphaFade(float fadeTime) { ReplaceAlphaFade(this, &mpFade, fadeTime); }

cDOLabel* CreateTextLabel(float x, float y, float w, float h, int32_t fontRegister, float textSize, const char* text,
                          const char* id) {
  cRect rect(x, y, w, h);
  ScreenRectToViewport(&rect);
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, textSize, 0);
  if (label == nullptr) {
    DebugPrintf("CreateTextLabel: no memory for the label '%s'\n", id != nullptr ? id : "");
    return nullptr;
  }
  // The font register has to be set before SetText, because the fit in SetText measures with it.
  if (label->mpTextStrategy != nullptr) label->mpTextStrategy->SetFontRegister(fontRegister);
  label->SetText(text);
  return label;
}
