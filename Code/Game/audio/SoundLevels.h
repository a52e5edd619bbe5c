// The conversions from the engine's linear values to the device's units:
// gains to hundredths of a decibel, playback rates to pitch units (4096 an
// octave, 0 at 48000 Hz). Used by voices, streams and the reverb.
//
// Rules: every input gives a value inside the device's range. NaN, infinite
// (either sign) and zero inputs give the bottom of the range (silence, the lowest pitch),
// never an undefined float-to-integer conversion.
#pragma once

#include <cstdint>

constexpr int32_t kSoundVolumeSilent = -10000;
constexpr int32_t kSoundPitchLowest = -32767;
constexpr int32_t kSoundPitchHighest = 8191;

// Linear gain to hundredths of a decibel: below 0.001 gives -10000, 1.0 or
// more gives 0, otherwise 2000 × log10(gain) truncated toward zero.
int32_t GainToVolume(float gain);

// base frequency (Hz) × pitch factor to pitch units: a factor below 0.001
// gives -32767, otherwise 4096 × log2(frequency × pitch / 48000) truncated
// toward zero and held within -32767 to 8191.
int32_t RateToPitch(float baseFrequency, float pitch);
