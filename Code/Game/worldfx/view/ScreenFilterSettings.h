// ScreenFilterSettings: the screen filter's lookup texture name, tap spread
// and strength, which the game session holds for every viewport and the
// scripts set (SetXBoxFilterTexture, SetXBoxFilterBlur,
// SetXBoxFilterIntensity).
//
// Rules:
// - The name holds at most kNameBytes - 1 bytes; a longer one is cut at the
//   last whole UTF-8 character that fits, with a message.
// - Values are kept as given; the filter clamps the intensity when it makes
//   its colour byte.
// - Main thread only.
#pragma once

#include <cstdint>

struct ScreenFilterSettings {
  static constexpr int32_t kNameBytes = 128;
  static constexpr const char* kDefaultTexture = "LEVELS/shared/Textures/xboxfilter";
  static constexpr float kDefaultBlur = 0.0f;
  static constexpr float kDefaultIntensity = 0.7f;

  ScreenFilterSettings() { Reset(); }

  // The level-start values.
  void Reset();
  // A null name is refused.
  bool SetTexture(const char* name);
  void SetBlur(float blur) { mBlur = blur; }
  void SetIntensity(float intensity) { mIntensity = intensity; }

  char mTexture[kNameBytes] = {};
  float mBlur = kDefaultBlur;
  float mIntensity = kDefaultIntensity;
};

// The composite's colour byte: the low 8 bits of trunc(intensity x 255),
// the intensity clamped to 0..1 first (NaN counts as 0).
uint8_t FilterIntensityByte(float intensity);
