// The cinema bar: its strip widget.
#include "hud/elements/cHudCinemaBar.h"

#include <new>

#include "gui/base/Base.h"
#include "gui/widgets/Widgets.h"

// Makes the bar's one strip widget from a pixel rectangle converted to screen units, with the
// texture repeated twice across and flipped vertically for the top bar. The top strip spans rows
// -4 to 82, the bottom one 394 to 480.
cHudCinemaBar::cHudCinemaBar(int32_t viewport, bool top) : cDisplayObject(nullptr), mViewport(viewport) {
  cRect rect = top ? cRect(0.0f, -4.0f, 640.0f, 86.0f) : cRect(0.0f, 394.0f, 640.0f, 86.0f);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  mpStrip =
      new (std::nothrow) cDOWidget(rect, top ? "ID_CBAR_TOP" : "ID_CBAR_BOTTOM", "GUI/torn_strip", 2.0f, 1.0f, 1.0f);
  if (mpStrip == nullptr) return;
  if (top) mpStrip->FlipVertical();
  mpStrip->SetVisible(true);
  mpStrip->mAlpha = 1.0f;
  // After this mpStrip is either a child of the bar or null.
  if (!AddChild(mpStrip, 0)) {
    delete mpStrip;
    mpStrip = nullptr;
  }
}

cHudCinemaBar::~cHudCinemaBar() = default;
