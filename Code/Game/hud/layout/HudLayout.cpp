// Mission-bar rectangles and the split-screen position of a viewport.
#include "hud/layout/HudLayout.h"

#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Supplies the placement rules the gauges share: where a mission bar's pieces go and where a
// viewport sits on the split screen. Bar rectangles are worked out in layout pixels and converted
// by ToScreen. The split queries build on HudViewportCount and HudSplitArrangement, so they read
// the live setup on every call and store nothing.
constexpr int32_t kRowTop = 127;
constexpr int32_t kRowStep = 27;
// Two pixels below the row top: the 19 high text ends level with the 21 high bar, at 148 in row 0.
constexpr int32_t kTextTop = 129;

struct IconSize {
  int32_t w, h;
};
constexpr IconSize kIconSizes[5] = {{26, 21}, {32, 29}, {23, 24}, {21, 23}, {21, 28}};
constexpr int32_t kMaxViewports = 4;

cRect ToScreen(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

}  // namespace

cRect HudBarRect(int32_t row, int32_t part, int32_t icon) {
  const int32_t top = kRowTop + kRowStep * row;
  switch (part) {
    case kHudBarBody: return ToScreen(0.0f, float(top), 130.0f, 21.0f);
    case kHudBarCap: return ToScreen(130.0f, float(top), 15.0f, 21.0f);
    case kHudBarIcon: {
      if (icon < 0 || icon > 4) return ToScreen(48.0f, float(top), 32.0f, 32.0f);
      const IconSize size = kIconSizes[icon];
      // Integer halvings, rounded towards zero.
      const int32_t x = 48 + (32 - size.w) / 2;
      // Icons are centred in a 32 pixel box, then raised by 5. Icon 4, 21 by 28, lands in row 0 at
      // x 48 + 5 = 53 and y 127 + 2 - 5 = 124.
      const int32_t y = top + (32 - size.h) / 2 - 5;
      return ToScreen(float(x), float(y), float(size.w), float(size.h));
    }
    default: return ToScreen(71.0f, float(kTextTop + kRowStep * row), 65.0f, 19.0f);
  }
}

int32_t HudViewportCount() {
  const int32_t count = GetWorldRenderHost().GetViewportCount();
  // Mended: a count above the four viewports a HUD knows is clamped.
  return count < 0 ? 0 : count > kMaxViewports ? kMaxViewports : count;
}

int32_t HudSplitArrangement() {
  switch (HudViewportCount()) {
    // With two views, 1 means one above the other and 2 side by side; a single view or none gives
    // 0.
    case 2: return GetGameSetup().mHorizontalSplit != 0 ? 1 : 2;
    case 3: return 3;
    case 4: return 4;
    default: return 0;
  }
}

bool HudIsTopRow(int32_t viewport) {
  if (viewport < 0 || viewport >= kMaxViewports) return false;
  if (GetGameSetup().mPlayerCount == 2) {
    if (viewport == 0) return true;
    // Side by side, both viewports touch the top.
    return viewport == 1 && HudSplitArrangement() == 2;
  }
  return viewport == 0 || viewport == 1;
}

bool HudIsLeftColumn(int32_t viewport) {
  if (viewport < 0 || viewport >= kMaxViewports) return false;
  if (GetGameSetup().mPlayerCount == 2) {
    if (viewport == 0) return true;
    return viewport == 1 && HudSplitArrangement() != 2;
  }
  // Otherwise viewports fill a two by two grid row by row, so 0 and 2 are on the left.
  return viewport == 0 || viewport == 2;
}
