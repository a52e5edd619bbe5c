// Small helpers the extras wing's pages share: widgets in pixels of the
// 640 x 480 layout, labels with their colour and alignment, the texture
// search paths held while a page builds, texts by string name, and cues.
//
// Rules: local to the extras wing. Every helper tolerates null (memory ran
// out) and says so once through the message routine where it matters.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

namespace extras {

// Text colours of the wing.
extern const cARGB kCream;      // text (0.949, 0.863, 0.663)
extern const cARGB kGold;       // built-in songs, bio rows (0.933, 0.706, 0.012)
extern const cARGB kOrange;     // titles and user songs (1.0, 0.463, 0.008)
extern const cARGB kHighlight;  // highlighted items (1.0, 0.757, 0.0118)

// A sprite widget over the pixel rect, shown or hidden.
cDOWidget* Sprite(float x, float y, float w, float h, const char* id, const char* texture, const char* frame,
                  bool shown);
// A label over the pixel rect: text scale, alignment (cDSText's layout
// word) and the colour in both slots; shown.
cDOLabel* Label(float x, float y, float w, float h, const char* id, float scale, uint32_t layout, const cARGB& colour);
// The same over a display-space rect.
cDOLabel* LabelAt(const cRect& rect, const char* id, float scale, uint32_t layout, const cARGB& colour);
void SetLabelColour(cDOLabel* label, const cARGB& colour);
void SetLabelLayout(cDOLabel* label, uint32_t layout);
void SetSpriteTexture(cDOWidget* widget, const char* texture);
void SetAlpha(cDOWidget* widget, float alpha);

// Adds child to parent (flags 0); on refusal deletes it and nulls it.
template <typename T>
bool Add(cDisplayObject* parent, T*& child) {
  if (child == nullptr) return false;
  if (parent->AddChild(child, 0)) return true;
  delete child;
  child = nullptr;
  return false;
}

// "GUI" and "GUI/Extras" on the texture search paths for the holder's life.
class SearchPaths {
 public:
  SearchPaths();
  ~SearchPaths();
  SearchPaths(const SearchPaths&) = delete;
  SearchPaths& operator=(const SearchPaths&) = delete;
};

// The text of a string name; the table's missing-text marker when the
// table lacks it, "" without a table.
const char* Text(const char* name);
// Its id in the text table, -1 when missing.
int32_t TextId(const char* name);
// Width of the text in display units at the scale with the font register;
// 0 for an empty text or without a renderer.
float Measure(const char* text, int32_t fontRegister, float scale);

void CueAccept();
void CueCancel();
void CueNavigate();
void CueNamed(const char* name);

}  // namespace extras
