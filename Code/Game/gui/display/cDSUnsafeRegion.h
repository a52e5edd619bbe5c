// cDSUnsafeRegion: the overlay the display manager attaches to the top-level
// page: translucent red bands along the screen edges where a television may
// cut the picture, drawn after the whole page. Its class name is the base
// strategy's. Made disabled; the script function RenderUnsafeRegion sets
// the sizes 0.07 and 0.15 and enables it.
#pragma once

#include "gui/display/cDisplayStrategy.h"

class cDSUnsafeRegion : public cDisplayStrategy {
 public:
  static constexpr float kStartSideWidth = 0.095f;
  static constexpr float kStartBandHeight = 0.165f;
  static constexpr float kBandAlpha = 0.2f;

  cDSUnsafeRegion() { mEnabled = 0; }

  // The four bands in the page's -1..1 space; depth test and culling off
  // while they draw, the usual states back afterwards.
  bool PostRender(cDisplayContext& context) override;

  // Side band width and top and bottom band height, in the screen's -1..1.
  float mSideWidth = kStartSideWidth;
  float mBandHeight = kStartBandHeight;
};
