// Gain and pitch conversions (see SoundLevels.h).
#include "audio/SoundLevels.h"

#include <cmath>

// Maps linear gains and playback rates onto the device's logarithmic integer scales, catching
// unusable input before the logarithm and limiting the result before the cast.
int32_t GainToVolume(float gain) {
  // Written so that NaN and infinities fall to the bottom.
  if (!(gain >= 0.001f) || !std::isfinite(gain)) return kSoundVolumeSilent;
  if (gain >= 1.0f) return 0;
  // A gain of 0.5 gives 2000 × -0.30103 = -602.06, truncated to -602.
  const double level = std::trunc(2000.0 * std::log10(double(gain)));
  if (level < kSoundVolumeSilent) return kSoundVolumeSilent;
  return level > 0.0 ? 0 : int32_t(level);
}

int32_t RateToPitch(float baseFrequency, float pitch) {
  if (!(pitch >= 0.001f) || !std::isfinite(pitch)) return kSoundPitchLowest;
  const double rate = double(baseFrequency) * double(pitch);
  if (!(rate > 0.0) || !std::isfinite(rate)) return kSoundPitchLowest;
  // 24000 Hz at pitch 1 is an octave down, -4096; 192000 Hz gives 8192 and is held to 8191.
  const double units = std::trunc(4096.0 * std::log2(rate / 48000.0));
  if (units < kSoundPitchLowest) return kSoundPitchLowest;
  if (units > kSoundPitchHighest) return kSoundPitchHighest;
  return int32_t(units);
}
