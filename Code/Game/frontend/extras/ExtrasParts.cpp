// The extras wing's shared helpers (see ExtrasParts.h).
#include "frontend/extras/ExtrasParts.h"

#include <new>

#include "core/shell/Shell.h"
#include "frontend/menus/Menus.h"
#include "gui/pages/Pages.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace extras {

// Makes the sprites and labels of the wing and adjusts them afterwards through setters that skip a
// null widget, label or strategy. Label converts its pixel rect and hands it to LabelAt, which
// uses the same layout and colour setters that pages can call later. SearchPaths ties two texture
// folders to a scope, for use around the code that creates sprites. Text and Measure fall back to
// an empty string or zero width when their service is absent.
const cARGB kCream{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kGold{0.933f, 0.706f, 0.012f, 1.0f};
const cARGB kOrange{1.0f, 0.463f, 0.008f, 1.0f};
const cARGB kHighlight{1.0f, 0.757f, 0.0118f, 1.0f};

cDOWidget* Sprite(float x, float y, float w, float h, const char* id, const char* texture, const char* frame,
                  bool shown) {
  cDOWidget* widget = CreateSpriteWidget(x, y, w, h, id, texture, frame);
  if (widget != nullptr) widget->SetVisible(shown);
  return widget;
}

// Returns null when memory runs out. Otherwise the caller owns the label until a parent accepts
// it, which Add takes care of.
cDOLabel* LabelAt(const cRect& rect, const char* id, float scale, uint32_t layout, const cARGB& colour) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, scale, 0);
  if (label == nullptr) return nullptr;
  SetLabelLayout(label, layout);
  SetLabelColour(label, colour);
  label->SetVisible(true);
  return label;
}

cDOLabel* Label(float x, float y, float w, float h, const char* id, float scale, uint32_t layout, const cARGB& colour) {
  // The conversion works in place, so it gets a local rect of its own.
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return LabelAt(rect, id, scale, layout, colour);
}

void SetLabelColour(cDOLabel* label, const cARGB& colour) {
  if (label != nullptr && label->mpTextStrategy != nullptr) {
    // Both slots get the same colour, which leaves the text without a vertical blend.
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
  }
}

void SetLabelLayout(cDOLabel* label, uint32_t layout) {
  if (label != nullptr && label->mpTextStrategy != nullptr) label->mpTextStrategy->mLayout = layout;
}

void SetSpriteTexture(cDOWidget* widget, const char* texture) {
  // A null name leaves the present texture in place.
  if (widget != nullptr && widget->mpSprite != nullptr && texture != nullptr)
    widget->mpSprite->SetTextureByName(texture);
}

void SetAlpha(cDOWidget* widget, float alpha) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->mColour.a = alpha;
}

SearchPaths::SearchPaths() {
  if (cTextureManager* textures = GetTextureManager()) {
    textures->GetSearchPaths().AddPath("GUI");
    textures->GetSearchPaths().AddPath("GUI/Extras");
  }
}

SearchPaths::~SearchPaths() {
  if (cTextureManager* textures = GetTextureManager()) {
    // Removed in the reverse order of adding. The manager is looked up afresh, so a holder also
    // copes with having none at either end.
    textures->GetSearchPaths().RemovePath("GUI/Extras");
    textures->GetSearchPaths().RemovePath("GUI");
  }
}

const char* Text(const char* name) {
  StringTable* table = GetStringTable();
  // A null name gives an empty string and not the missing-text marker, which stands for a name the
  // table lacks.
  if (table == nullptr || name == nullptr) return "";
  const char* text = table->GetString(table->FindIndexByName(name));
  return text != nullptr ? text : StringTable::kMissingText;
}

int32_t TextId(const char* name) { return MenuStringId(name); }

float Measure(const char* text, int32_t fontRegister, float scale) {
  cTextRenderer* renderer = GetTextRenderer();
  if (renderer == nullptr || text == nullptr || text[0] == '\0') return 0.0f;
  // The font and scale stay set on the renderer after the call, so code that uses it next must set
  // its own.
  renderer->mpFont = renderer->GetFontRegister(fontRegister);
  renderer->mXScale = renderer->mYScale = scale;
  cTextRenderer::Bounds bounds{};
  // A failed measurement counts as zero width, the same as an empty text.
  return renderer->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

void CueAccept() { PlayMenuAccept(); }
void CueCancel() { PlayMenuCancel(); }
void CueNavigate() { PlayMenuNavigate(); }
void CueNamed(const char* name) { PlayFrontEndCue(name); }

}  // namespace extras
