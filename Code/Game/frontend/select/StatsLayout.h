// The colours both stats windows share. Local to this wing.
#pragma once

#include <cstdint>

class cStatsWindow;

// The unlit colour and the eight column colours, first segment to last.
void ApplyStatsColours(cStatsWindow* window);
// Row labels: scale and colour.
inline constexpr float kStatsLabelScale = 0.45f;
inline constexpr float kStatsLabelColour[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
