// The menu frame shared by the list menus (main menu, options, sound
// options, developer menu): background, title bar with its slide-and-zoom,
// the textured strip, an optional picture, the title, the description
// ticker that runs in a loop, the item list sliding in and the button
// legend. Each page gives its values and keeps its own items and input.
//
// Rules:
// - Widgets are the page's children; the legend too. Every pointer of the
//   frame may be null when memory ran out: the frame's helpers check.
// - Texts are string names, resolved through the string table; a name the
//   table lacks shows nothing.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cFrontEndPage;
class cMenuList;

struct MenuLegendEntry {
  int32_t mEntry;
  const char* mText;  // string name; null: icon only
  float mIconFade;    // seconds; 0: none
  float mTextFade;
};

struct MenuFrameValues {
  static constexpr int32_t kMaxItems = 24;
  static constexpr int32_t kMaxLegendEntries = 4;

  const char* mBackground = "gui/bground_texture1";
  float mTitleBarY = 196.0f;  // pixels
  const char* mStripID = "ID_BARBEDWIRE";
  const char* mStripTexture = "gui/bike_chain_narrow";
  const char* mPicture = nullptr;  // "ID_PIC" at 347, 0, 293, 480; null: none
  const char* mTitle = nullptr;
  float mListY = -0.035f;  // display space
  int32_t mItemCount = 0;
  const char* const* mLabels = nullptr;  // string names, mItemCount of them
  const char* mFirstDescription = nullptr;
  float mSpacing = 0.5f;
  MenuLegendEntry mLegend[kMaxLegendEntries] = {};
  int32_t mLegendCount = 0;
};

struct MenuFrame {
  static constexpr float kTickerScale = 0.55f;
  static constexpr float kTickerX = -5.0f;
  static constexpr float kTickerY = -0.5540265f;
  static constexpr float kTickerHeight = 0.111111f;
  static constexpr float kTickerSeconds = 20.0f;

  cMenuList* mpList = nullptr;
  cDOWidget* mpTitleBar = nullptr;
  cDOWidget* mpStrip = nullptr;
  cDOWidget* mpPicture = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpTicker = nullptr;
  cDSSlide* mpTickerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpTitleZoom = nullptr;
  const char* mpTickerText = nullptr;
  const char* mpLabels[MenuFrameValues::kMaxItems] = {};

  // The ticker back at its start with the text of that string name.
  void RestartTicker(const char* description);
  // After a move: the new description from the ticker's start, triggered.
  void ShowDescription(const char* description);
  // Once a frame: a ticker that reached either end starts again.
  void LoopTicker();
  // The three slides stop (accept leaves the page).
  void StopSlides();
};

// Builds the frame into the page. Children in this order: picture, strip,
// ticker, title bar, legend, list.
void BuildMenuFrame(cFrontEndPage* page, const MenuFrameValues& values, MenuFrame* frame);

// The text of a string name, null when the table lacks it; its index, -1.
const char* MenuString(const char* name);
int32_t MenuStringId(const char* name);
// The cues of the menus; quiet without a sound system.
void PlayMenuAccept();
void PlayMenuCancel();
void PlayMenuNavigate();
// A request to the page's state: message code, no integers, the name.
void SendMenuRequest(cDisplayObject* page, uint32_t code, const char* name);
