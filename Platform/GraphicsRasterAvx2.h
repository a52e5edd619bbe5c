// Internal to the AVX2 and AVX-512 kernel sets: the constants of a
// triangle (TexturedTriangle8) that both sets' loops read, made by
// PrepareTexturedAvx2, with the eight-lane types they are held in.
// Compiled for AVX2 wherever it is included; callers run it only where
// RasterKernelsSupported says the processor can.
#pragma once

#include "Platform/GraphicsRasterLocal.h"

#if defined(ZORVEX_RASTER_AVX2)

#include <immintrin.h>

#include <new>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

namespace Platform::raster {

// A level's numbers eight lanes wide: the wrap masks or clamp limits
// (width and height less one), the pitch and the scales.
struct LevelLanes8 {
  __m256 scaleU, scaleV;
  __m256i lastX, lastY, pitch;
  const uint8_t* bits;
  LevelLanes8() = default;
  explicit LevelLanes8(const LevelView& l)
      : scaleU(_mm256_set1_ps(l.scaleU)),
        scaleV(_mm256_set1_ps(l.scaleV)),
        lastX(_mm256_set1_epi32(l.width - 1)),
        lastY(_mm256_set1_epi32(l.height - 1)),
        pitch(_mm256_set1_epi32(l.pitch)),
        bits(l.bits) {}
};

// A colour as two registers of 16-bit lanes, as the general loops weigh
// it: blue and red in `rb`, green and alpha in `ga`, one pixel per 32 bits.
struct Split8 {
  __m256i rb, ga;
};

inline Split8 SplitOf(__m256i argb) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  return Split8{_mm256_and_si256(argb, low), _mm256_and_si256(_mm256_srli_epi32(argb, 8), low)};
}

// What the textured loop of a triangle reads on every span and chunk and
// that depends only on the triangle, its draw and its span's levels: made
// once per triangle (once per row where perspective changes the levels),
// so a text glyph's few pixels a span do not pay for it each time.
struct TexturedTriangle8 {
  __m256 colourStep[4], uStep, vStep, dq, dz, fixedW, depthScale, fogStep, fogEnd, fogRange;
  __m256i depthMax, passLess, passEqual, passGreater, targetAlpha, mix;
  __m256i alphaRef, alphaLess, alphaEqual, alphaGreater;
  Split8 texelForce, diffuseForce, flatSplit, fogColour;
  LevelLanes8 level0, level1;
  TexturedPlan::Fog fog;
  TexturedPlan::Fog spanFog;  // the fog a lone span weighs per pixel (pairs weigh `fog`)
  bool fogReplaces;           // a lone span's fog factor is 0 at every pixel
  bool flatColour, flatDepth, flatRows, perspective, blend, screen, add, addInverse, depthWrite, tail, alphaTest;
  __m256i writeMask;
  bool masked;            // bytes outside writeMask keep the target's
  bool finish;            // fog or the alpha test (the kFinish loops)
  bool testedDepthWrite;  // depth is written after the alpha test
  bool depthTest;         // a depth target whose test can fail or is written
  bool clearKept;         // pixels of alpha 0 leave the target and depth as they were
  bool clearDrawn;        // and count as drawn (else the alpha test rejects them)
  bool clearTexels;       // and texels of alpha 0 all round give such pixels
  __m256i clearAlpha;     // or of alpha at most this (the alpha bytes), under the triangle's diffuse alpha
  bool allClear;          // every pixel the loop shades is such a one
};
static_assert(sizeof(TexturedTriangle8) <= kTexturedTriangleBytes && alignof(TexturedTriangle8) <= 32);

inline TexturedTriangle8& TriangleOf(Rasteriser::Chunk& c, uint32_t slot) {
  return *std::launder(reinterpret_cast<TexturedTriangle8*>(c.texturedTriangle[slot]));
}
}  // namespace Platform::raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
