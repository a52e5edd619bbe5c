// cHudCinemaBar: a torn-paper letterbox strip at the top or the bottom of the
// screen (HUD slots 0 and 1). The bar keeps the full-screen rectangle; the
// Hud slides the whole bar off screen to hide it.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;

class cHudCinemaBar : public cDisplayObject {
 public:
  cHudCinemaBar(int32_t viewport, bool top);
  ~cHudCinemaBar() override;

  int32_t mViewport = 0;
  cDOWidget* mpStrip = nullptr;
};
