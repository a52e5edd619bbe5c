// The race outcome's texts.
#include "gui/boxes/RaceText.h"

#include <cmath>
#include <cstdio>

#include "gui/boxes/ModalLoop.h"

void FormatRaceTime(float seconds, char* buffer, size_t size, bool shortForm) {
  if (buffer == nullptr || size == 0) return;
  // A bad clock reading shows as no time at all; a time past about 248 days
  // is held there.
  constexpr float kLongest = 21474836.0f;
  const float time = std::isfinite(seconds) && seconds > 0.0f ? std::fmin(seconds, kLongest) : 0.0f;
  const int32_t whole = int32_t(time);
  const int32_t cents = int32_t(int64_t(time * 100.0f) % 100);
  std::snprintf(buffer, size, shortForm ? "%02d:%02d:%02d" : "%03d:%02d:%02d", int(whole / 60), int(whole % 60),
                int(cents));
}

void FormatRacePosition(int32_t position, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  const char* name = position == 1 ? "RACEPOS1" : position == 2 ? "RACEPOS2" : position == 3 ? "RACEPOS3" : "RACEPOS4";
  std::snprintf(buffer, size, "%s", BoxString(name));
}
