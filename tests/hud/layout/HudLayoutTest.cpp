// The mission-bar rectangles and where a viewport sits on a split screen.
#include <gtest/gtest.h>

#include "hud/layout/Layout.h"
#include "tests/hud/HudTestSupport.h"

namespace {

using hudtest::HudTest;

// Checks the layout helpers against tables of expected values. Bar rectangles are written in
// layout pixels and pass through the same pixel-to-screen conversion as the layout, then are
// compared edge by edge. The split-screen tests set player count, split direction and host
// viewport count, then ask where a viewport lies.
cRect Pixels(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

void ExpectRect(const cRect& actual, const cRect& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.w, expected.w);
  EXPECT_FLOAT_EQ(actual.h, expected.h);
}

TEST(HudBarRectTest, PartsAndIconsOfARowWithIntegerHalves) {
  struct Case {
    int32_t row, part, icon;
    cRect pixels;
  };
  // Rows are 27 pixels apart, so row 1 starts at 127 + 27 = 154. Icon 2 is 23 by 24: x is 48 + (32
  // - 23) / 2 = 52 with the half cut off, and y is 127 + 4 - 5 = 126.
  const Case cases[] = {
      {0, kHudBarBody, 6, {0, 127, 130, 21}},
      {1, kHudBarCap, 6, {130, 154, 15, 21}},
      {2, kHudBarText, 6, {71, 183, 65, 19}},
      {0, kHudBarIcon, 6, {48, 127, 32, 32}},
      // (32 - 21) / 2 = 5 and (32 - 28) / 2 - 5 = -3: integer halves.
      {0, kHudBarIcon, 4, {53, 124, 21, 28}},
      {1, kHudBarIcon, 0, {51, 154 + 5 - 5, 26, 21}},
      {0, kHudBarIcon, 2, {52, 127 + 4 - 5, 23, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "/" << c.part << "/" << c.icon);
    ExpectRect(HudBarRect(c.row, c.part, c.icon), Pixels(c.pixels.x, c.pixels.y, c.pixels.w, c.pixels.h));
  }
}

TEST_F(HudTest, TopRowAndLeftColumnByPlayerCountAndArrangement) {
  struct Case {
    int32_t players, viewports;
    uint32_t horizontal;
    int32_t viewport;
    bool top, left;
  };
  // With four viewports, 0 and 1 form the top row and 0 and 2 the left column. Numbers outside the
  // range, 4 and -1, belong to neither.
  const Case cases[] = {
      {2, 2, 1, 0, true, true},   {2, 2, 1, 1, false, true},  // stacked
      {2, 2, 0, 1, true, false},                              // side by side
      {4, 4, 1, 0, true, true},   {4, 4, 1, 1, true, false},  {4, 4, 1, 2, false, true},
      {4, 4, 1, 3, false, false}, {4, 4, 1, 4, false, false}, {4, 4, 1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, viewport " << c.viewport);
    GetGameSetup().mPlayerCount = c.players;
    GetGameSetup().mHorizontalSplit = c.horizontal;
    host.count = c.viewports;
    EXPECT_EQ(HudIsTopRow(c.viewport), c.top);
    EXPECT_EQ(HudIsLeftColumn(c.viewport), c.left);
  }
}

TEST_F(HudTest, ViewportCountIsClampedToFour) {
  // The host's count is taken as given and limited on reading, so 6 becomes 4 and -2 becomes 0.
  host.count = 6;
  EXPECT_EQ(HudViewportCount(), 4);
  EXPECT_EQ(HudSplitArrangement(), 4);
  host.count = -2;
  EXPECT_EQ(HudViewportCount(), 0);
}

}  // namespace
