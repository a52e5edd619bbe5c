// Helpers the trick display's files share (local to the wing).
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "gui/display/Display.h"

class cDOLabel;
struct cRect;

namespace tricks {

inline constexpr cARGB kGold{0.933f, 0.706f, 0.012f, 1.0f};
inline constexpr cARGB kOrange{1.0f, 0.463f, 0.008f, 1.0f};
inline constexpr cARGB kSilver{0.847f, 0.886f, 0.886f, 1.0f};
inline constexpr cARGB kYellow{1.0f, 0.757f, 0.0118f, 1.0f};
inline constexpr cARGB kBlood{0.807843f, 0.0196078f, 0.0196078f, 1.0f};
inline constexpr cARGB kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kPi = 3.14159265358979f;

// Shown, or still on its way out: what the display calls "not off".
inline bool IsOn(const cDisplayObject* object) {
  return object != nullptr && (object->mVisible != 0 || object->GetDisplayState() != cDisplayObjectBase::INACTIVE);
}
inline void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}
void SetColours(cDOLabel* label, const cARGB& top, const cARGB& bottom);
void SetTextSize(cDOLabel* label, float size);
// A rectangle of a pixel space (y from the top) in its parent's -1..1 space.
cRect PixelRect(float x, float y, float w, float h, float spaceW, float spaceH);
// A label with layout flags 0 and font register 1.
cDOLabel* MakeLabel(const cRect& rect, const char* id, float size, uint32_t layout, const cARGB& top,
                    const cARGB& bottom);
// The width of the text at the given scale with font register 1.
float MeasureWidth(const char* text, float scale);
// The number of players' viewports in the session (at least 1).
int32_t ViewportCount();

}  // namespace tricks
