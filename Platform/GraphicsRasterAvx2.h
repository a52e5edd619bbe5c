// Internal to the AVX2 and AVX-512 kernel sets: the AVX2 lane helpers and
// the constants of a triangle (TexturedTriangle8) that both sets' loops
// read. Compiled for AVX2 wherever it is included; callers run it only
// where RasterKernelsSupported says the processor can.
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

// As Weigh, sixteen lanes.
inline __m256i Weigh8(__m256i a, __m256i b, __m256i w) {
  const __m256i sum =
      _mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(_mm256_set1_epi16(256), w)), _mm256_mullo_epi16(b, w));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// As Div255Lanes.
inline __m256i Div255Lanes8(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// As ClampLanes.
inline __m256i ClampLanes8(__m256i v, __m256i top) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), top);
}

// As ToByte.
inline __m256i Byte8(__m256 v) {
  const __m256 scaled = _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f));
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(scaled, _mm256_setzero_ps()), _mm256_set1_ps(255.5f)));
}

// As FixedCoordinates.
inline __m256i Fixed8(__m256 v, __m256 scale) {
  const __m256 e = _mm256_sub_ps(_mm256_mul_ps(v, scale), _mm256_set1_ps(0.5f));
  const __m256 limited = _mm256_min_ps(_mm256_max_ps(e, _mm256_set1_ps(-kCoordLimit)), _mm256_set1_ps(kCoordLimit));
  const __m256 f = _mm256_mul_ps(limited, _mm256_set1_ps(256.0f));
  const __m256i i = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), f, _CMP_GT_OQ)));
}

// A level's numbers eight lanes wide, as LevelLanes.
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

// As AddressLanes.
template <AxisMode kMode>
inline __m256i AddressLanes8(__m256i i, __m256i last) {
  if constexpr (kMode == AxisMode::Wrap) {
    return _mm256_and_si256(i, last);
  } else if constexpr (kMode == AxisMode::Mirror) {
    const __m256i fold = _mm256_or_si256(_mm256_add_epi32(last, last), _mm256_set1_epi32(1));
    return _mm256_min_epi32(_mm256_and_si256(i, fold), _mm256_andnot_si256(i, fold));
  } else {
    return ClampLanes8(i, last);
  }
}

// The rows of eight pixels' footprints in one level, as RowsOf makes them.
struct FootprintRows8 {
  __m256i top, bottom, down;
};

template <AxisMode kV>
inline FootprintRows8 Rows8(const LevelLanes8& level, __m256 v) {
  const __m256i fv = Fixed8(v, level.scaleV);
  const __m256i y0 = _mm256_srai_epi32(fv, 8), y1 = _mm256_add_epi32(y0, _mm256_set1_epi32(1));
  const __m256i lastY = level.lastY;
  const __m256i ya = AddressLanes8<kV>(y0, lastY), yb = AddressLanes8<kV>(y1, lastY);
  const __m256i pitch = level.pitch;
  const __m256i wy = _mm256_and_si256(fv, _mm256_set1_epi32(255));
  return FootprintRows8{_mm256_mullo_epi32(ya, pitch), _mm256_mullo_epi32(yb, pitch),
                        _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16))};
}

// The footprints of eight pixels in one level, stored as StoreFootprints
// stores them, their columns from the coordinates across.
template <AxisMode kU>
inline void Columns8(const LevelLanes8& level, __m256 u, const FootprintRows8& rows, int level01, int j,
                     TexturedFootprints& out) {
  const __m256i fu = Fixed8(u, level.scaleU);
  const __m256i x0 = _mm256_srai_epi32(fu, 8), x1 = _mm256_add_epi32(x0, _mm256_set1_epi32(1));
  const __m256i lastX = level.lastX;
  const __m256i xa = AddressLanes8<kU>(x0, lastX), xb = AddressLanes8<kU>(x1, lastX);
  const __m256i left = _mm256_slli_epi32(xa, 2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.top[level01] + j), _mm256_add_epi32(rows.top, left));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.bottom[level01] + j), _mm256_add_epi32(rows.bottom, left));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.across[level01] + j),
                      _mm256_slli_epi32(_mm256_sub_epi32(xb, xa), 2));
  const __m256i wx = _mm256_and_si256(fu, _mm256_set1_epi32(255));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.weightAcross[level01] + j),
                      _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16)));
}

// A colour as two registers of 16-bit lanes, as the general loops weigh
// it: blue and red in `rb`, green and alpha in `ga`, one pixel per 32 bits.
struct Split8 {
  __m256i rb, ga;
};

inline Split8 SplitOf(__m256i argb) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  return Split8{_mm256_and_si256(argb, low), _mm256_and_si256(_mm256_srli_epi32(argb, 8), low)};
}

inline Split8 Weigh8(const Split8& a, const Split8& b, __m256i w) {
  return Split8{Weigh8(a.rb, b.rb, w), Weigh8(a.ga, b.ga, w)};
}

// Mul in each 16-bit lane.
inline __m256i Modulate8(__m256i a, __m256i b) { return Div255Lanes8(_mm256_mullo_epi16(a, b)); }

// The left and right texels of eight rows of footprints (pixel order),
// from the rows' byte offsets and the steps across.
[[gnu::always_inline]] inline void Texels8(const uint8_t* bits, const int32_t* rows, const int32_t* across,
                                           bool adjacent, __m256i* left, __m256i* right) {
  if (adjacent) [[likely]] {
    // Each row's two texels in one load; pairs 0-1 and 4-5 in one register,
    // 2-3 and 6-7 in the other, then the left and right words picked out.
    auto pair = [&](int i) {
      return _mm_castpd_si128(
          _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + rows[i]))),
                       reinterpret_cast<const double*>(bits + rows[i + 1])));
    };
    const __m256 a = _mm256_castsi256_ps(_mm256_set_m128i(pair(4), pair(0)));
    const __m256 b = _mm256_castsi256_ps(_mm256_set_m128i(pair(6), pair(2)));
    *left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return;
  }
  // A footprint across the wrap, at a clamped edge or where a mirror turns:
  // each texel on its own.
  const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows));
  const __m256i steps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across));
  const int* words = reinterpret_cast<const int*>(bits);
  *left = _mm256_i32gather_epi32(words, offsets, 1);
  *right = _mm256_i32gather_epi32(words, _mm256_add_epi32(offsets, steps), 1);
}

// The texels of pixels j to j + 7 in a level, weighed across, then down, as
// Bilinear32 weighs them. With kClearCheck, `*clear` tells instead, with
// nothing weighed, that no texel read has alpha above the alpha byte of
// `clearAlpha` (so neither has a weighed one: a weighed alpha lies between
// the two it weighs). With kAlphaOnly, only green and alpha are weighed
// (`rb` is left 0).
template <bool kClearCheck = false, bool kAlphaOnly = false>
[[gnu::always_inline]] inline Split8 Bilinear8(const uint8_t* bits, const TexturedFootprints& at, int level01, int j,
                                               bool* clear = nullptr, __m256i clearAlpha = __m256i{}) {
  const int32_t* across = at.across[level01] + j;
  const __m256i steps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across));
  const bool adjacent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(steps, _mm256_set1_epi32(4))) == -1;
  __m256i topLeft, topRight, bottomLeft, bottomRight;
  Texels8(bits, at.top[level01] + j, across, adjacent, &topLeft, &topRight);
  const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at.weightAcross[level01] + j));
  const __m256i down = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at.down[level01] + j));
  const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
  // A weight of 0 gives the first texel exactly ((a x 256 + 128) >> 8 == a):
  // pixels on texel centres, as screen-aligned images draw, skip the rest.
  const bool across0 = _mm256_testz_si256(weights, weights);
  auto clearOf = [&](__m256i most) { return _mm256_testz_si256(_mm256_subs_epu8(most, clearAlpha), alphaBytes); };
  auto split = [](__m256i argb) {
    const Split8 both = SplitOf(argb);
    return kAlphaOnly ? Split8{_mm256_setzero_si256(), both.ga} : both;
  };
  auto weigh = [](const Split8& a, const Split8& b, __m256i w) {
    if constexpr (kAlphaOnly) {
      return Split8{a.rb, Weigh8(a.ga, b.ga, w)};
    } else {
      return Weigh8(a, b, w);
    }
  };
  if (_mm256_testz_si256(down, down)) {
    if constexpr (kClearCheck) {
      *clear = clearOf(_mm256_max_epu8(topLeft, topRight));
      if (*clear) return Split8{};
    }
    if (across0) return split(topLeft);
    return weigh(split(topLeft), split(topRight), weights);
  }
  Texels8(bits, at.bottom[level01] + j, across, adjacent, &bottomLeft, &bottomRight);
  if constexpr (kClearCheck) {
    *clear = clearOf(_mm256_max_epu8(_mm256_max_epu8(topLeft, topRight), _mm256_max_epu8(bottomLeft, bottomRight)));
    if (*clear) return Split8{};
  }
  const Split8 top = weigh(split(topLeft), split(topRight), weights);
  const Split8 bottom = weigh(split(bottomLeft), split(bottomRight), weights);
  return weigh(top, bottom, down);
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
