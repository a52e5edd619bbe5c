// The channel vocabulary of particle records: the standard channel names,
// the kinds of channel (size and alignment) and the particle states, with
// the conversions every component uses to turn floats into channel bytes.
//
// Rules:
// - A description renames a channel with the key formed by the channel name
//   and "Name" ("PositionName"); fixed channels have no key.
// - Names are compared byte by byte with their case. The field map holds
//   names of at most 31 bytes: a longer one is refused, and the component
//   naming it fails to read.
// - Float to integer conversions here are defined for every input: NaN and
//   infinities give 0, and out-of-range values keep their low bits or clamp
//   as each function says.
#pragma once

#include <cmath>
#include <cstdint>

namespace ParticleChannel {

// The particle state, first channel of every record; no description may use
// the name for anything else.
inline constexpr char kState[] = "P-SYSTEM PRIVATE DATA";
inline constexpr char kPosition[] = "Position";
inline constexpr char kVelocity[] = "Velocity";
inline constexpr char kPositionLocal[] = "PositionLocal";
inline constexpr char kPositionGlobal[] = "PositionGlobal";
inline constexpr char kMatrixGlobal[] = "MatrixGlobal";
inline constexpr char kFloorPlane[] = "FloorPlane";
inline constexpr char kAngle[] = "Angle";
inline constexpr char kAngularVelocity[] = "AngularVelocity";
inline constexpr char kWidth[] = "Width";
inline constexpr char kHeight[] = "Height";
inline constexpr char kWidthRate[] = "WidthRate";
inline constexpr char kHeightRate[] = "HeightRate";
inline constexpr char kExpandRate[] = "ExpandRate";
inline constexpr char kColour[] = "Colour";
inline constexpr char kFinalColour[] = "FinalColour";
inline constexpr char kInitColour[] = "cBColourFade::InitColour";
inline constexpr char kLife[] = "Life";
inline constexpr char kAge[] = "Age";
inline constexpr char kFade[] = "Fade";
inline constexpr char kFadeInTime[] = "FadeInTime";
inline constexpr char kFadeOutTime[] = "FadeOutTime";
inline constexpr char kDelay[] = "Delay";
inline constexpr char kIndex[] = "Index";
inline constexpr char kKillParticle[] = "KillParticle";
inline constexpr char kScreenPosition[4][16] = {"ScreenPosition0", "ScreenPosition1", "ScreenPosition2",
                                                "ScreenPosition3"};
inline constexpr char kScreenPositionInxMax[] = "ScreenPositionInxMax";
// The target of an initialiser without "ValueName" (random kinds only).
inline constexpr char kValue[] = "Value";

// Channel names as read from a description: 63 bytes and the terminator.
constexpr int kNameBytes = 64;

}  // namespace ParticleChannel

// Size and alignment of a channel, in bytes.
struct ParticleChannelKind {
  int32_t mSize;
  int32_t mAlignment;
};

inline constexpr ParticleChannelKind kChannelF32{4, 4};
inline constexpr ParticleChannelKind kChannelS32{4, 4};
inline constexpr ParticleChannelKind kChannelU32{4, 4};  // flags and counters
inline constexpr ParticleChannelKind kChannelARGB{4, 4};
inline constexpr ParticleChannelKind kChannelU8{1, 1};
inline constexpr ParticleChannelKind kChannelVector3{12, 4};
inline constexpr ParticleChannelKind kChannelVector4{16, 4};  // also cPlane
inline constexpr ParticleChannelKind kChannelMatrix33{36, 4};

// Values of the state channel.
constexpr uint32_t kParticleFree = 0;
constexpr uint32_t kParticleAllocated = 1;
constexpr uint32_t kParticleLive = 2;

// Truncation toward zero, clamped to the int32 range; NaN gives 0.
inline int32_t ParticleTruncate(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The low 8 bits of the value truncated toward zero, as a byte store of the
// integer would keep them; NaN and infinities give 0.
inline uint32_t ParticleLowByte(float value) {
  if (!std::isfinite(value)) return 0;
  if (value > -2147483520.0f && value < 2147483520.0f) return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFF;
  // Far outside the int range a float is a multiple of 256: its low bits are 0.
  return 0;
}
