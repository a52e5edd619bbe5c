// Layout helpers: pixel rectangles, trigger frame names, numbers and colours.
#include "gui/base/ScreenLayout.h"

#include "Kiln/DebugOutput.h"
#include "Platform/Language.h"

// Converts pixel rectangles to display space and picks constant texts for trigger icons and small
// numbers. The conversion works in place, so ScreenRectToViewport must be applied only once to a
// rectangle.
void PixelRectToScreenRect(cRect* rect, float width, float height) {
  if (rect == nullptr) return;
  // Written as a negated comparison so that a NaN size is refused too.
  if (!(width > 0.0f) || !(height > 0.0f)) {
    DebugPrintf("Layout: a screen of %g x %g pixels converts no rectangle\n", double(width), double(height));
    return;
  }
  rect->x = rect->x * 2.0f / width - 1.0f;
  rect->w = rect->w * 2.0f / width;
  rect->h = rect->h * 2.0f / height;
  // Uses the height already converted above, because y moves from the top edge to the bottom one.
  // On 640 x 480, a box at y 0 with height 120 gets h 0.5 and y 0.5, so its top lies at 1.
  rect->y = 1.0f - rect->y * 2.0f / height - rect->h;
}

void ScreenRectToViewport(cRect* rect) { PixelRectToScreenRect(rect, kLayoutWidth, kLayoutHeight); }

const char* GetLeftTriggerIconName() {
  switch (Platform::GetConsoleLanguage()) {
    case Platform::kLanguageFrench: return "button ltrigger french";
    case Platform::kLanguageSpanish: return "button ltrigger spanish";
    case Platform::kLanguageItalian: return "button ltrigger italian";
    default: return "button ltrigger";
  }
}

const char* GetRightTriggerIconName() {
  switch (Platform::GetConsoleLanguage()) {
    case Platform::kLanguageFrench: return "button rtrigger french";
    case Platform::kLanguageSpanish: return "button rtrigger spanish";
    case Platform::kLanguageItalian: return "button rtrigger italian";
    default: return "button rtrigger";
  }
}

const char* NumberToText(int32_t n) {
  static constexpr const char* kNumbers[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                             "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21"};
  // The index equals the number; 22 or -1 falls back to "0".
  return n >= 1 && n <= 21 ? kNumbers[n] : kNumbers[0];
}

cARGB ColourToARGB(const float colour[4]) {
  if (colour == nullptr) return cARGB(0.0f, 0.0f, 0.0f, 0.0f);
  return cARGB(colour[0], colour[1], colour[2], colour[3]);
}
