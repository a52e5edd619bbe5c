// Internal to the graphics device: the rasteriser's vertex stage as its
// two files share it (GraphicsRaster.cpp projects and classifies,
// GraphicsClip.cpp clips): the guard band, the clip planes and the corners
// the triangle fill takes.
#pragma once

#include <cstdint>

#include "Platform/GraphicsRaster.h"

namespace Platform {

constexpr float kGuardBand = 8.0f;
constexpr float kMinW = 1e-6f;
constexpr uint32_t kInvalid = 0x80000000u;
constexpr uint32_t kClipPlanes = 7;
constexpr uint32_t kMaxPolygon = 3 + kClipPlanes;

struct Rasteriser::Projected {
  float x, y, z, q;
  uint32_t outside;  // clip-plane bits, or kInvalid
};

struct Rasteriser::RasterVertex {
  float x, y, z, q;
  float a[kMaxAttributes];  // already multiplied by q
};

inline uint32_t OutsideBits(const float* p) {
  const float x = p[0], y = p[1], z = p[2], w = p[3];
  const float g = kGuardBand * w;
  uint32_t bits = 0;
  if (z < 0.0f) bits |= 1;
  if (z > w) bits |= 2;
  if (x < -g) bits |= 4;
  if (x > g) bits |= 8;
  if (y < -g) bits |= 16;
  if (y > g) bits |= 32;
  if (w < kMinW) bits |= 64;
  return bits;
}

}  // namespace Platform
