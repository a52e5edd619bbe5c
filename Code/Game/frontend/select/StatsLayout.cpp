// The shared colours of the stats windows.
#include "frontend/select/StatsLayout.h"

#include "frontend/select/cStatsWindow.h"

namespace {

// RGB in 1/255 units.
constexpr uint8_t kColumnColours[8][3] = {{238, 158, 0}, {232, 141, 0}, {225, 119, 0}, {218, 96, 0},
                                          {210, 72, 0},  {195, 26, 0},  {193, 21, 0},  {188, 6, 0}};
constexpr float kUnlitGrey = 70.0f / 255.0f;
constexpr float kUnlitAlpha = 0.5f;

}  // namespace

// The setters take fractions, so the table's bytes are divided by 255: the first column's 238,
// 158, 0 becomes about 0.933, 0.620, 0.
void ApplyStatsColours(cStatsWindow* window) {
  window->SetUnlitColour(kUnlitGrey, kUnlitGrey, kUnlitGrey, kUnlitAlpha);
  // The bound matches the table's eight rows; change both together, or the loop reads past the
  // table.
  for (int32_t c = 0; c < 8; ++c) {
    window->SetColumnColour(c, float(kColumnColours[c][0]) / 255.0f, float(kColumnColours[c][1]) / 255.0f,
                            float(kColumnColours[c][2]) / 255.0f, 1.0f);
  }
}
