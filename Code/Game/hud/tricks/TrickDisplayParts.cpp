// Helpers the trick display's files share.
#include "hud/tricks/TrickDisplayParts.h"

#include <new>

#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "hud/layout/Layout.h"

namespace tricks {

// Small setters, a label factory and a text measurer that the trick display builds on. The setters
// and MakeLabel skip a missing text strategy, and MakeLabel returns null when allocation fails, so
// its result has to be checked. MakeLabel selects font register 1, the same register MeasureWidth
// tries first, so widths measured here suit the labels made here.
void SetColours(cDOLabel* label, const cARGB& top, const cARGB& bottom) {
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  label->mpTextStrategy->mTopColour = top;
  label->mpTextStrategy->mBottomColour = bottom;
}

void SetTextSize(cDOLabel* label, float size) {
  if (label == nullptr || label->mpTextStrategy == nullptr) return;
  label->mpTextStrategy->SetTextSize(size);
  label->mBaseTextSize = size;
}

cRect PixelRect(float x, float y, float w, float h, float spaceW, float spaceH) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, spaceW, spaceH);
  return rect;
}

cDOLabel* MakeLabel(const cRect& rect, const char* id, float size, uint32_t layout, const cARGB& top,
                    const cARGB& bottom) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, size, 0);
  if (label == nullptr) return nullptr;
  if (cDSText* text = label->mpTextStrategy) {
    text->SetFontRegister(1);
    text->mLayout = layout;
    text->mTopColour = top;
    text->mBottomColour = bottom;
  }
  label->SetText("");
  return label;
}

float MeasureWidth(const char* text, float scale) {
  cTextRenderer* renderer = GetTextRenderer();
  // Null or empty text is 0 wide, and the renderer is left untouched.
  if (renderer == nullptr || text == nullptr || text[0] == '\0') return 0.0f;
  cFont* saved = renderer->mpFont;
  const float savedX = renderer->mXScale;
  const float savedY = renderer->mYScale;
  // The renderer is shared, so its font and both scales are borrowed for one measurement and put
  // back even when measuring fails. With no font in register 1 the current font is used.
  if (cFont* font = renderer->GetFontRegister(1)) renderer->mpFont = font;
  renderer->mXScale = scale;
  renderer->mYScale = scale;
  cTextRenderer::Bounds bounds{};
  const bool measured = renderer->MeasureText(text, &bounds);
  renderer->mpFont = saved;
  renderer->mXScale = savedX;
  renderer->mYScale = savedY;
  return measured ? bounds.mWidth : 0.0f;
}

int32_t ViewportCount() {
  const int32_t count = HudViewportCount();
  // A count of 0 or below becomes 1, so callers can test for more than 1 to detect a split screen.
  return count > 0 ? count : 1;
}

}  // namespace tricks
