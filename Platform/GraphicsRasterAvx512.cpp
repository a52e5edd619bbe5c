// The textured span loop with AVX-512 (F and BW), chosen at run time.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/GraphicsRasterAvx2.h"
#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

#if defined(ZORVEX_RASTER_AVX2)

// ---- The textured span loop on AVX-512 ---------------------------------------------------
// TexturedSpanAvx2 for one triangle's span, sixteen pixels at a time with
// the same lane arithmetic, reading the triangle's constants that
// PrepareTexturedAvx2 made (each widened to sixteen lanes as it is read).
// Pairs of spans keep the AVX2 loop. The file is built without contraction,
// so no product is fused into a sum here either.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx2,popcnt")
// The compiler's own AVX-512 headers start some results from an undefined
// register, which its flow analysis takes for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

inline __m512 Wide(__m256 v) { return _mm512_castpd_ps(_mm512_broadcast_f64x4(_mm256_castps_pd(v))); }
inline __m512i Wide(__m256i v) { return _mm512_broadcast_i64x4(v); }
// All sixteen lanes or none, as a constant of all ones or all zeros.
inline __mmask16 AllOrNone(__m256i v) { return _mm256_testz_si256(v, v) ? 0 : 0xFFFF; }

// As Weigh8, thirty-two lanes.
inline __m512i Weigh16(__m512i a, __m512i b, __m512i w) {
  const __m512i sum =
      _mm512_add_epi16(_mm512_mullo_epi16(a, _mm512_sub_epi16(_mm512_set1_epi16(256), w)), _mm512_mullo_epi16(b, w));
  return _mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(128)), 8);
}

inline __m512i Div255Lanes16(__m512i x) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

inline __m512i Modulate16(__m512i a, __m512i b) { return Div255Lanes16(_mm512_mullo_epi16(a, b)); }

inline __m512i Byte16(__m512 v) {
  const __m512 scaled = _mm512_add_ps(_mm512_mul_ps(v, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f));
  return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(scaled, _mm512_setzero_ps()), _mm512_set1_ps(255.5f)));
}

inline __m512i Fixed16(__m512 v, __m512 scale) {
  const __m512 e = _mm512_sub_ps(_mm512_mul_ps(v, scale), _mm512_set1_ps(0.5f));
  const __m512 limited = _mm512_min_ps(_mm512_max_ps(e, _mm512_set1_ps(-kCoordLimit)), _mm512_set1_ps(kCoordLimit));
  const __m512 f = _mm512_mul_ps(limited, _mm512_set1_ps(256.0f));
  const __m512i i = _mm512_cvttps_epi32(f);
  return _mm512_mask_sub_epi32(i, _mm512_cmp_ps_mask(_mm512_cvtepi32_ps(i), f, _CMP_GT_OQ), i, _mm512_set1_epi32(1));
}

struct LevelLanes16 {
  __m512 scaleU, scaleV;
  __m512i lastX, lastY, pitch;
  const uint8_t* bits;
  explicit LevelLanes16(const LevelLanes8& l)
      : scaleU(Wide(l.scaleU)),
        scaleV(Wide(l.scaleV)),
        lastX(Wide(l.lastX)),
        lastY(Wide(l.lastY)),
        pitch(Wide(l.pitch)),
        bits(l.bits) {}
};

template <AxisMode kMode>
inline __m512i AddressLanes16(__m512i i, __m512i last) {
  if constexpr (kMode == AxisMode::Wrap) {
    return _mm512_and_si512(i, last);
  } else if constexpr (kMode == AxisMode::Mirror) {
    const __m512i fold = _mm512_or_si512(_mm512_add_epi32(last, last), _mm512_set1_epi32(1));
    return _mm512_min_epi32(_mm512_and_si512(i, fold), _mm512_andnot_si512(i, fold));
  } else {
    return _mm512_min_epi32(_mm512_max_epi32(i, _mm512_setzero_si512()), last);
  }
}

struct FootprintRows16 {
  __m512i top, bottom, down;
};

template <AxisMode kV>
inline FootprintRows16 Rows16(const LevelLanes16& level, __m512 v) {
  const __m512i fv = Fixed16(v, level.scaleV);
  const __m512i y0 = _mm512_srai_epi32(fv, 8), y1 = _mm512_add_epi32(y0, _mm512_set1_epi32(1));
  const __m512i ya = AddressLanes16<kV>(y0, level.lastY), yb = AddressLanes16<kV>(y1, level.lastY);
  const __m512i wy = _mm512_and_si512(fv, _mm512_set1_epi32(255));
  return FootprintRows16{_mm512_mullo_epi32(ya, level.pitch), _mm512_mullo_epi32(yb, level.pitch),
                         _mm512_or_si512(wy, _mm512_slli_epi32(wy, 16))};
}

template <AxisMode kU>
inline void Columns16(const LevelLanes16& level, __m512 u, const FootprintRows16& rows, int level01, int j,
                      TexturedFootprints& out) {
  const __m512i fu = Fixed16(u, level.scaleU);
  const __m512i x0 = _mm512_srai_epi32(fu, 8), x1 = _mm512_add_epi32(x0, _mm512_set1_epi32(1));
  const __m512i xa = AddressLanes16<kU>(x0, level.lastX), xb = AddressLanes16<kU>(x1, level.lastX);
  const __m512i left = _mm512_slli_epi32(xa, 2);
  _mm512_storeu_si512(out.top[level01] + j, _mm512_add_epi32(rows.top, left));
  _mm512_storeu_si512(out.bottom[level01] + j, _mm512_add_epi32(rows.bottom, left));
  _mm512_storeu_si512(out.across[level01] + j, _mm512_slli_epi32(_mm512_sub_epi32(xb, xa), 2));
  const __m512i wx = _mm512_and_si512(fu, _mm512_set1_epi32(255));
  _mm512_storeu_si512(out.weightAcross[level01] + j, _mm512_or_si512(wx, _mm512_slli_epi32(wx, 16)));
}

struct Split16 {
  __m512i rb, ga;
};

inline Split16 SplitOf16(__m512i argb) {
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  return Split16{_mm512_and_si512(argb, low), _mm512_and_si512(_mm512_srli_epi32(argb, 8), low)};
}

inline Split16 Wide(const Split8& s) { return Split16{Wide(s.rb), Wide(s.ga)}; }

inline Split16 Weigh16(const Split16& a, const Split16& b, __m512i w) {
  return Split16{Weigh16(a.rb, b.rb, w), Weigh16(a.ga, b.ga, w)};
}

// As Texels8, sixteen rows.
[[gnu::always_inline]] inline void Texels16(const uint8_t* bits, const int32_t* rows, const int32_t* across,
                                            bool adjacent, __m512i* left, __m512i* right) {
  if (adjacent) [[likely]] {
    auto pair = [&](int i) {
      return _mm_castpd_si128(
          _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + rows[i]))),
                       reinterpret_cast<const double*>(bits + rows[i + 1])));
    };
    auto four = [&](int i) {
      return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set_m128i(pair(i + 4), pair(i))),
                                _mm256_set_m128i(pair(i + 12), pair(i + 8)), 1);
    };
    const __m512 a = _mm512_castsi512_ps(four(0));
    const __m512 b = _mm512_castsi512_ps(four(2));
    *left = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return;
  }
  const __m512i offsets = _mm512_loadu_si512(rows);
  const __m512i steps = _mm512_loadu_si512(across);
  *left = _mm512_i32gather_epi32(offsets, bits, 1);
  *right = _mm512_i32gather_epi32(_mm512_add_epi32(offsets, steps), bits, 1);
}

// As Bilinear8, sixteen pixels.
template <bool kClearCheck = false, bool kAlphaOnly = false>
[[gnu::always_inline]] inline Split16 Bilinear16(const uint8_t* bits, const TexturedFootprints& at, int level01, int j,
                                                 bool* clear = nullptr, __m512i clearAlpha = __m512i{}) {
  const int32_t* across = at.across[level01] + j;
  const bool adjacent = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(across), _mm512_set1_epi32(4)) == 0;
  __m512i topLeft, topRight, bottomLeft, bottomRight;
  Texels16(bits, at.top[level01] + j, across, adjacent, &topLeft, &topRight);
  const __m512i weights = _mm512_loadu_si512(at.weightAcross[level01] + j);
  const __m512i down = _mm512_loadu_si512(at.down[level01] + j);
  const __m512i alphaBytes = _mm512_set1_epi32(int(0xFF000000u));
  const bool across0 = _mm512_test_epi32_mask(weights, weights) == 0;
  auto clearOf = [&](__m512i most) {
    return _mm512_test_epi32_mask(_mm512_subs_epu8(most, clearAlpha), alphaBytes) == 0;
  };
  auto split = [](__m512i argb) {
    const Split16 both = SplitOf16(argb);
    return kAlphaOnly ? Split16{_mm512_setzero_si512(), both.ga} : both;
  };
  auto weigh = [](const Split16& a, const Split16& b, __m512i w) {
    if constexpr (kAlphaOnly) {
      return Split16{a.rb, Weigh16(a.ga, b.ga, w)};
    } else {
      return Weigh16(a, b, w);
    }
  };
  if (_mm512_test_epi32_mask(down, down) == 0) {
    if constexpr (kClearCheck) {
      *clear = clearOf(_mm512_max_epu8(topLeft, topRight));
      if (*clear) return Split16{};
    }
    if (across0) return split(topLeft);
    return weigh(split(topLeft), split(topRight), weights);
  }
  Texels16(bits, at.bottom[level01] + j, across, adjacent, &bottomLeft, &bottomRight);
  if constexpr (kClearCheck) {
    *clear = clearOf(_mm512_max_epu8(_mm512_max_epu8(topLeft, topRight), _mm512_max_epu8(bottomLeft, bottomRight)));
    if (*clear) return Split16{};
  }
  const Split16 top = weigh(split(topLeft), split(topRight), weights);
  const Split16 bottom = weigh(split(bottomLeft), split(bottomRight), weights);
  return weigh(top, bottom, down);
}

// As TexturedSpanAvx2 for one triangle's span.
template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels, bool kFinish>
[[gnu::always_inline]] inline uint32_t TexturedSpanAvx512(const DrawSetup& s, const Planes& p,
                                                          const TexturedTriangle8& r, float cx, float oy, int count,
                                                          uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  auto start = [&](uint32_t k) { return _mm512_set1_ps(v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy); };
  const bool flatColour = r.flatColour;
  __m512 colourStart[4], colourStep[4];
  if (!flatColour)
    for (uint32_t k = 0; k < 4; ++k) {
      colourStart[k] = start(k);
      colourStep[k] = Wide(r.colourStep[k]);
    }
  const uint32_t k = s.stages[0].attribute;
  const __m512 uStart = start(k), vStart = start(k + 1);
  const __m512 q0 = _mm512_set1_ps(v0.q + p.dqdx * cx + p.dqdy * oy);
  const __m512 z0 = _mm512_set1_ps(v0.z + p.dzdx * cx + p.dzdy * oy);
  const TexturedPlan::Fog fog = !kFinish ? TexturedPlan::Fog::None : r.spanFog;
  const bool fogReplaces = kFinish && r.fogReplaces;
  const bool testedDepthWrite = kFinish && r.testedDepthWrite, clearDrawn = !kFinish || r.clearDrawn;
  const __m512 fogStart = fog != TexturedPlan::Fog::None ? start(s.fogOffset) : _mm512_setzero_ps();
  if (!r.depthTest) depthAt = nullptr;
  if (depthAt) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(depthAt) + 2 * uintptr_t(s.depthPitch);
    for (int b = 0; b < count * 4; b += 64) _mm_prefetch(reinterpret_cast<const char*>(ahead + b), _MM_HINT_T0);
  }
  const bool flatDepth = r.flatDepth, flatRows = r.flatRows, perspective = r.perspective;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  TexturedFootprints& at = c.footprints;
  const __m512 none = _mm512_setzero_ps();
  const __m512 dz = Wide(r.dz), depthScale = Wide(r.depthScale), fixedW = Wide(r.fixedW), dq = Wide(r.dq);
  const __m512 uStep = Wide(r.uStep), vStep = Wide(r.vStep);
  const __m512i depthMax = Wide(r.depthMax);
  const __mmask16 passLess = AllOrNone(r.passLess), passEqual = AllOrNone(r.passEqual),
                  passGreater = AllOrNone(r.passGreater);
  auto depthOf = [&](__m512 step) {
    const __m512 zc = _mm512_min_ps(_mm512_max_ps(_mm512_add_ps(z0, _mm512_mul_ps(dz, step)), _mm512_setzero_ps()),
                                    _mm512_set1_ps(1.0f));
    return _mm512_min_epi32(_mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(zc, depthScale), _mm512_set1_ps(0.5f))),
                            depthMax);
  };
  auto diffuseOf = [&](__m512 step, __m512 w) {
    auto channel = [&](int i) {
      return Byte16(_mm512_mul_ps(_mm512_add_ps(colourStart[i], _mm512_mul_ps(colourStep[i], step)), w));
    };
    return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(channel(3), 24), _mm512_slli_epi32(channel(0), 16)),
                           _mm512_or_si512(_mm512_slli_epi32(channel(1), 8), channel(2)));
  };
  const __m512i flatZ = depthAt && flatDepth ? depthOf(none) : _mm512_setzero_si512();
  const LevelLanes16 level0(r.level0), level1(r.level1);
  FootprintRows16 flatRows0{}, flatRows1{};
  if (kTexels && flatRows) {
    const __m512 v = _mm512_mul_ps(_mm512_add_ps(vStart, _mm512_mul_ps(vStep, none)), fixedW);
    flatRows0 = Rows16<kV>(level0, v);
    if (kTwoLevels) flatRows1 = Rows16<kV>(level1, v);
  }

  // Depth, the depth test and its writes, colours and footprints.
  uint64_t live = 0;
  for (int j = 0; j < count; j += 16) {
    const __m512i lane = _mm512_add_epi32(_mm512_set1_epi32(j), lanes);
    const __m512 step = _mm512_cvtepi32_ps(lane);
    const __mmask16 inside = _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(count), lane);
    __mmask16 pass = inside;
    if (depthAt) {
      const __m512i z = flatDepth ? flatZ : depthOf(step);
      if (r.tail) _mm512_storeu_si512(c.depth + j, z);
      int* words = reinterpret_cast<int*>(depthAt + size_t(j) * 4);
      const __m512i stored = j + 16 <= count ? _mm512_loadu_si512(words) : _mm512_maskz_loadu_epi32(inside, words);
      const __m512i old = _mm512_srli_epi32(stored, 8);
      pass = inside & ((_mm512_cmpgt_epi32_mask(old, z) & passLess) | (_mm512_cmpeq_epi32_mask(old, z) & passEqual) |
                       (_mm512_cmpgt_epi32_mask(z, old) & passGreater));
      const __m512i written =
          _mm512_or_si512(_mm512_slli_epi32(z, 8), _mm512_and_si512(stored, _mm512_set1_epi32(255)));
      if (r.depthWrite && pass != 0) _mm512_mask_storeu_epi32(words, pass, written);
      if (testedDepthWrite) _mm512_storeu_si512(c.depth + j, written);
    }
    if (pass == 0) continue;
    live |= uint64_t(pass) << j;
    if (r.allClear) continue;
    const __m512 w =
        perspective ? _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(q0, _mm512_mul_ps(dq, step))) : fixedW;
    if (!flatColour) _mm512_storeu_si512(c.diffuse + j, diffuseOf(step, w));
    if (fog != TexturedPlan::Fog::None) {
      const __m512 d = _mm512_mul_ps(_mm512_add_ps(fogStart, _mm512_mul_ps(Wide(r.fogStep), step)), w);
      __m512i factor;
      if (fog == TexturedPlan::Fog::Linear) {
        factor = Byte16(_mm512_div_ps(_mm512_sub_ps(Wide(r.fogEnd), d), Wide(r.fogRange)));
      } else if (fog == TexturedPlan::Fog::Step) {
        factor = _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(d, Wide(r.fogEnd), _CMP_LT_OQ), _mm512_set1_epi32(255));
      } else {
        factor = Byte16(d);
      }
      _mm512_storeu_si512(c.args[0] + j, factor);
    }
    if (!kTexels) continue;
    const __m512 u = _mm512_mul_ps(_mm512_add_ps(uStart, _mm512_mul_ps(uStep, step)), w);
    FootprintRows16 rows0 = flatRows0, rows1 = flatRows1;
    if (!flatRows) {
      const __m512 v = _mm512_mul_ps(_mm512_add_ps(vStart, _mm512_mul_ps(vStep, step)), w);
      rows0 = Rows16<kV>(level0, v);
      if (kTwoLevels) rows1 = Rows16<kV>(level1, v);
    }
    Columns16<kU>(level0, u, rows0, 0, j, at);
    if (kTwoLevels) Columns16<kU>(level1, u, rows1, 1, j, at);
    _mm512_storeu_si512(at.down[0] + j, rows0.down);
    if (kTwoLevels) _mm512_storeu_si512(at.down[1] + j, rows1.down);
  }
  if (live == 0) return 0;
  if (r.tail) {
    for (int j = 0; j < count; ++j) c.live[j] = uint8_t((live >> j) & 1);
    colourAt = reinterpret_cast<uint8_t*>(c.colours[2]);
  }
  if (r.allClear) return clearDrawn ? uint32_t(std::popcount(live)) : 0;

  const __m512i full = _mm512_set1_epi16(255);
  const __m512i alphaHigh = _mm512_set1_epi32(int(0xFFFF0000u));
  const uint8_t* bits0 = r.level0.bits;
  const uint8_t* bits1 = r.level1.bits;
  const bool blend = r.blend, clearKept = r.clearKept, clearTexels = r.clearTexels, alphaTest = kFinish && r.alphaTest;
  const __m512i clearAlpha = Wide(r.clearAlpha);
  const Split16 flatSplit = Wide(r.flatSplit), fogColour = Wide(r.fogColour);
  const Split16 texelForce = Wide(r.texelForce), diffuseForce = Wide(r.diffuseForce);
  const __m512i mix = Wide(r.mix), targetAlpha = Wide(r.targetAlpha), writeMask = Wide(r.writeMask);
  const __m512i alphaRef = Wide(r.alphaRef);
  const __mmask16 alphaLess = AllOrNone(r.alphaLess), alphaEqual = AllOrNone(r.alphaEqual),
                  alphaGreater = AllOrNone(r.alphaGreater);
  uint32_t drawn = 0;
  for (int j = 0; j < count; j += 16) {
    __mmask16 writes = __mmask16(live >> j);
    if (writes == 0) continue;
    Split16 texel{_mm512_setzero_si512(), _mm512_setzero_si512()};
    if (clearTexels) {
      bool clear = false;
      texel = fogReplaces ? Bilinear16<true, true>(bits0, at, 0, j, &clear, clearAlpha)
                          : Bilinear16<true>(bits0, at, 0, j, &clear, clearAlpha);
      if (clear) {
        if (clearDrawn) drawn += uint32_t(_mm_popcnt_u32(writes));
        continue;
      }
    } else if constexpr (kTexels) {
      texel = fogReplaces ? Bilinear16<false, true>(bits0, at, 0, j) : Bilinear16(bits0, at, 0, j);
      if constexpr (kTwoLevels) texel = Weigh16(texel, Bilinear16(bits1, at, 1, j), mix);
    }
    const Split16 diffuse = flatColour ? flatSplit : SplitOf16(_mm512_loadu_si512(c.diffuse + j));
    Split16 colour{fogReplaces ? fogColour.rb
                               : Modulate16(_mm512_or_si512(texel.rb, texelForce.rb),
                                            _mm512_or_si512(diffuse.rb, diffuseForce.rb)),
                   Modulate16(_mm512_or_si512(texel.ga, texelForce.ga), _mm512_or_si512(diffuse.ga, diffuseForce.ga))};
    int* target = reinterpret_cast<int*>(colourAt + size_t(j) * 4);
    if (alphaTest) {
      const __m512i alpha = _mm512_srli_epi32(colour.ga, 16);
      writes &= (_mm512_cmpgt_epi32_mask(alphaRef, alpha) & alphaLess) |
                (_mm512_cmpeq_epi32_mask(alpha, alphaRef) & alphaEqual) |
                (_mm512_cmpgt_epi32_mask(alpha, alphaRef) & alphaGreater);
      if (writes == 0) continue;
      if (testedDepthWrite) _mm512_mask_storeu_epi32(depthAt + size_t(j) * 4, writes, _mm512_loadu_si512(c.depth + j));
    }
    drawn += uint32_t(_mm_popcnt_u32(writes));
    if (clearKept && _mm512_mask_test_epi32_mask(writes, colour.ga, alphaHigh) == 0) continue;
    if (fog != TexturedPlan::Fog::None) {
      const __m512i factor = _mm512_loadu_si512(c.args[0] + j);
      if (_mm512_cmpneq_epi32_mask(factor, _mm512_set1_epi32(255)) != 0) {
        const __m512i rb = _mm512_or_si512(factor, _mm512_slli_epi32(factor, 16));
        const __m512i ga = _mm512_or_si512(factor, _mm512_set1_epi32(0x00FF0000));
        colour.rb = Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.rb, rb),
                                                   _mm512_mullo_epi16(fogColour.rb, _mm512_sub_epi16(full, rb))));
        colour.ga = Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.ga, ga),
                                                   _mm512_mullo_epi16(fogColour.ga, _mm512_sub_epi16(full, ga))));
      }
    } else if (fogReplaces) {
      colour.ga = _mm512_mask_blend_epi16(0x55555555u, colour.ga, fogColour.ga);
    }
    const bool whole = writes == 0xFFFF;
    if (blend) {
      const __m512i stored = whole ? _mm512_loadu_si512(target) : _mm512_maskz_loadu_epi32(writes, target);
      const Split16 old = SplitOf16(_mm512_or_si512(stored, targetAlpha));
      if (r.add) {
        const __m512i top = _mm512_set1_epi32(255), low = _mm512_set1_epi32(0xFFFF);
        const __m512i f =
            r.addInverse ? _mm512_sub_epi32(top, _mm512_srli_epi32(old.ga, 16)) : _mm512_srli_epi32(colour.ga, 16);
        auto add = [&](__m512i source, __m512i target) {
          const __m512i x = _mm512_add_epi32(
              _mm512_add_epi32(_mm512_mullo_epi32(source, f), _mm512_sub_epi32(_mm512_slli_epi32(target, 8), target)),
              _mm512_set1_epi32(128));
          return _mm512_min_epi32(_mm512_srli_epi32(_mm512_add_epi32(x, _mm512_srli_epi32(x, 8)), 8), top);
        };
        auto both = [&](__m512i source, __m512i target) {
          return _mm512_or_si512(
              _mm512_slli_epi32(add(_mm512_srli_epi32(source, 16), _mm512_srli_epi32(target, 16)), 16),
              add(_mm512_and_si512(source, low), _mm512_and_si512(target, low)));
        };
        colour.rb = both(colour.rb, old.rb);
        colour.ga = both(colour.ga, old.ga);
      } else if (r.screen) {
        colour.rb = Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.rb, _mm512_sub_epi16(full, old.rb)),
                                                   _mm512_mullo_epi16(old.rb, full)));
        colour.ga = Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.ga, _mm512_sub_epi16(full, old.ga)),
                                                   _mm512_mullo_epi16(old.ga, full)));
      } else {
        const __m512i alpha = _mm512_or_si512(_mm512_srli_epi32(colour.ga, 16), _mm512_and_si512(colour.ga, alphaHigh));
        const __m512i inverse = _mm512_sub_epi16(full, alpha);
        colour.rb =
            Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.rb, alpha), _mm512_mullo_epi16(old.rb, inverse)));
        colour.ga =
            Div255Lanes16(_mm512_add_epi16(_mm512_mullo_epi16(colour.ga, alpha), _mm512_mullo_epi16(old.ga, inverse)));
      }
    }
    __m512i packed = _mm512_or_si512(colour.rb, _mm512_slli_epi32(colour.ga, 8));
    if (r.masked) {
      const __m512i stored = whole ? _mm512_loadu_si512(target) : _mm512_maskz_loadu_epi32(writes, target);
      packed = _mm512_or_si512(_mm512_and_si512(packed, writeMask),
                               _mm512_andnot_si512(writeMask, _mm512_or_si512(stored, targetAlpha)));
    }
    if (whole) {
      _mm512_storeu_si512(target, packed);
    } else {
      _mm512_mask_storeu_epi32(target, writes, packed);
    }
  }
  return drawn;
}

template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels = true>
uint32_t TexturedChunkAvx512(const DrawSetup& s, const Planes& p, const PixelPlan&, const StageSpan&, float cx,
                             float oy, int count, uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const TexturedTriangle8& r = TriangleOf(c, c.texturedSlot);
  if (r.finish)
    return TexturedSpanAvx512<kU, kV, kTwoLevels, kTexels, true>(s, p, r, cx, oy, count, colourAt, depthAt, c);
  return TexturedSpanAvx512<kU, kV, kTwoLevels, kTexels, false>(s, p, r, cx, oy, count, colourAt, depthAt, c);
}

// As TexturedLoopForAvx2.
TexturedChunkLoop TexturedLoopForAvx512(int addressing, bool two, bool texels) {
  using enum AxisMode;
  if (!texels) return TexturedChunkAvx512<Clamp, Clamp, false, false>;
  switch (addressing) {
    case kWrappedU | kWrappedV:
      return two ? TexturedChunkAvx512<Wrap, Wrap, true> : TexturedChunkAvx512<Wrap, Wrap, false>;
    case kWrappedU: return two ? TexturedChunkAvx512<Wrap, Clamp, true> : TexturedChunkAvx512<Wrap, Clamp, false>;
    case kWrappedV: return two ? TexturedChunkAvx512<Clamp, Wrap, true> : TexturedChunkAvx512<Clamp, Wrap, false>;
    case 0: return two ? TexturedChunkAvx512<Clamp, Clamp, true> : TexturedChunkAvx512<Clamp, Clamp, false>;
    case kMirroredU: return two ? nullptr : TexturedChunkAvx512<Mirror, Clamp, false>;
    case kMirroredU | kWrappedV: return two ? nullptr : TexturedChunkAvx512<Mirror, Wrap, false>;
    case kMirroredV: return two ? nullptr : TexturedChunkAvx512<Clamp, Mirror, false>;
    case kWrappedU | kMirroredV: return two ? nullptr : TexturedChunkAvx512<Wrap, Mirror, false>;
    default: return nullptr;
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif

}  // namespace raster

}  // namespace Platform
