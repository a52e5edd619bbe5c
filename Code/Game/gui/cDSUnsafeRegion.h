// cDSUnsafeRegion: the overlay the display manager attaches to the top-level
// page: translucent bands along the screen edges where a television may cut
// the picture. Its class name is the base strategy's. Made disabled; the band
// drawing belongs to the GUI's drawing operations and draws nothing yet.
#pragma once

#include "gui/cDisplayStrategy.h"

class cDSUnsafeRegion : public cDisplayStrategy {
 public:
  static constexpr float kStartSideWidth = 0.095f;
  static constexpr float kStartBandHeight = 0.165f;

  cDSUnsafeRegion() { mEnabled = 0; }

  // Side band width and top and bottom band height, in the screen's -1..1.
  float mSideWidth = kStartSideWidth;
  float mBandHeight = kStartBandHeight;
};
