// Mission-bar rectangles and the split-screen position of a viewport.
//
// Rules:
// - Rectangles are written in pixels of the 640 x 480 layout screen and
//   returned in display space; halvings are integer halvings (towards zero),
//   as the bars have always been placed.
// - The viewport count is the session's, clamped to 0..4.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"

// Parts of a mission-bar row.
enum HudBarPart : int32_t { kHudBarBody = 0, kHudBarCap = 1, kHudBarIcon = 2, kHudBarText = 3 };

// The row's top is 127 + 27 x row pixels. icon: 6 the 32 x 32 icon, 0..4 the
// sized icons; any other icon takes icon 6's size.
cRect HudBarRect(int32_t row, int32_t part, int32_t icon);

// The session's viewport count, 0..4.
int32_t HudViewportCount();
// The split-screen arrangement: 0 one viewport, 1 two stacked, 2 two side by
// side, 3 three and 4 four in quarters.
int32_t HudSplitArrangement();
// Where the viewport sits on a split screen; any index outside 0..3 is in
// neither the top row nor the left column.
bool HudIsTopRow(int32_t viewport);
bool HudIsLeftColumn(int32_t viewport);
