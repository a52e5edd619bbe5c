// The textured span loop with SSE2, which every x86-64 processor runs:
// four pixels at a time.
#include <bit>
#include <cstring>

#include <emmintrin.h>

#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

#if defined(__SSE2__)

// ---- The textured span loop ------------------------------------------------------------
// One pass over a chunk computes depth, the depth test, the diffuse colour
// and the texel coordinates four pixels at a time; a second samples,
// modulates and writes each live pixel with texels in 16-bit lanes. Every
// step is the general loops' arithmetic in their order (Interpolate,
// EarlyTests, ColoursOf, FixedCoordinates, Bilinear32, ModulateBytes or
// Operate, BlendChannel), so both draw the same pixels bit for bit.

// a + (b - a) * w / 256 rounded in each 16-bit lane, as Lerp4.
inline __m128i Weigh(__m128i a, __m128i b, __m128i w) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(b, w));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Round(x / 255) in each 16-bit lane for x <= 255 * 255, as Div255: with
// y = x + 128, (y + (y >> 8)) >> 8 == (y * 257) >> 16.
inline __m128i Div255Lanes(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// max(0, min(v, top)) in each 32-bit lane.
inline __m128i ClampLanes(__m128i v, __m128i top) {
  const __m128i low = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
  const __m128i above = _mm_cmpgt_epi32(low, top);
  return _mm_or_si128(_mm_and_si128(above, top), _mm_andnot_si128(above, low));
}
// A level's numbers four lanes wide, made once per chunk.
struct LevelLanes {
  __m128 scaleU, scaleV;
  __m128i lastX, lastY;  // width and height less one: the wrap masks or the clamp limits
  __m128i pitch;
  explicit LevelLanes(const LevelView& l)
      : scaleU(_mm_set1_ps(l.scaleU)),
        scaleV(_mm_set1_ps(l.scaleV)),
        lastX(_mm_set1_epi32(l.width - 1)),
        lastY(_mm_set1_epi32(l.height - 1)),
        pitch(_mm_set1_epi32(l.pitch)) {}
};

// Texel indices along an axis of a power-of-two size (any size clamped), as
// Address gives them; `last` is the size less one.
template <AxisMode kMode>
inline __m128i AddressLanes(__m128i i, __m128i last) {
  if constexpr (kMode == AxisMode::Wrap) {
    return _mm_and_si128(i, last);
  } else if constexpr (kMode == AxisMode::Mirror) {
    // The index within two sizes or its reflection, whichever is less; both
    // below 32768 (TexturedLoopFor's limits), so 16-bit lanes compare them.
    const __m128i fold = _mm_or_si128(_mm_add_epi32(last, last), _mm_set1_epi32(1));
    return _mm_min_epi16(_mm_and_si128(i, fold), _mm_andnot_si128(i, fold));
  } else {
    return ClampLanes(i, last);
  }
}

// The rows of four pixels' footprints in one level from their 24.8 texel
// coordinates down, addressed as AddressLanes addresses them: byte offsets of
// the top and bottom rows, and the weights down as w | w << 16.
struct FootprintRows {
  __m128i top, bottom, down;
};

template <AxisMode kMode>
inline FootprintRows RowsOf(const LevelLanes& level, __m128i fv) {
  const __m128i y0 = _mm_srai_epi32(fv, 8), y1 = _mm_add_epi32(y0, _mm_set1_epi32(1));
  const __m128i ya = AddressLanes<kMode>(y0, level.lastY), yb = AddressLanes<kMode>(y1, level.lastY);
  const __m128i wy = _mm_and_si128(fv, _mm_set1_epi32(255));
  // Rows and pitch below 32768: one 16-bit product per lane.
  return FootprintRows{_mm_madd_epi16(ya, level.pitch), _mm_madd_epi16(yb, level.pitch),
                       _mm_or_si128(wy, _mm_slli_epi32(wy, 16))};
}

// The footprints of four pixels in one level, their columns from the 24.8
// texel coordinates across.
template <AxisMode kMode>
inline void StoreFootprints(const LevelLanes& level, __m128i fu, const FootprintRows& rows, int level01, int j,
                            TexturedFootprints& out) {
  const __m128i x0 = _mm_srai_epi32(fu, 8), x1 = _mm_add_epi32(x0, _mm_set1_epi32(1));
  const __m128i xa = AddressLanes<kMode>(x0, level.lastX), xb = AddressLanes<kMode>(x1, level.lastX);
  const __m128i left = _mm_slli_epi32(xa, 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.top[level01] + j), _mm_add_epi32(rows.top, left));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.bottom[level01] + j), _mm_add_epi32(rows.bottom, left));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.across[level01] + j), _mm_slli_epi32(_mm_sub_epi32(xb, xa), 2));
  const __m128i wx = _mm_and_si128(fu, _mm_set1_epi32(255));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.weightAcross[level01] + j), _mm_or_si128(wx, _mm_slli_epi32(wx, 16)));
}

// Depth, the depth test and its writes, the diffuse colour and the texel
// footprints of a chunk's pixels, four at a time.
template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
class TexturedGroups {
 public:
  TexturedGroups(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const LevelView* levels, float cx,
                 float oy, int count, uint8_t* depthAt, Rasteriser::Chunk& c)
      : mLanes0(levels[0]), mLanes1(levels[1]), mCount(count), mpDepth(depthAt), mChunk(c) {
    const Rasteriser::RasterVertex& v0 = *p.origin;
    const TexturedPlan& t = plan.texturedPlan;
    auto start = [&](uint32_t k) { return _mm_set1_ps(v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy); };
    for (uint32_t k = 0; k < 4; ++k) {
      mColourStart[k] = start(k);
      mColourStep[k] = _mm_set1_ps(p.dadx[k]);
    }
    const uint32_t k = s.stages[0].attribute;
    mUStart = start(k);
    mVStart = start(k + 1);
    mUStep = _mm_set1_ps(p.dadx[k]);
    mVStep = _mm_set1_ps(p.dadx[k + 1]);
    mQ0 = _mm_set1_ps(v0.q + p.dqdx * cx + p.dqdy * oy);
    mDq = _mm_set1_ps(p.dqdx);
    mZ0 = _mm_set1_ps(v0.z + p.dzdx * cx + p.dzdy * oy);
    mDz = _mm_set1_ps(p.dzdx);
    mFixedW = _mm_set1_ps(p.constantW);
    mDepthScale = _mm_set1_ps(plan.depthScale);
    mDepthMax = _mm_set1_epi32(int32_t(plan.depthMax));
    mPassLess = _mm_set1_epi32(t.depthPasses & 1 ? -1 : 0);
    mPassEqual = _mm_set1_epi32(t.depthPasses & 2 ? -1 : 0);
    mPassGreater = _mm_set1_epi32(t.depthPasses & 4 ? -1 : 0);
    mDepthWrite = t.depthWrite;
    mTail = t.tail;
    mPerspective = p.perspective;
    // Steps of zero leave every pixel the value of the first.
    const __m128 zero = _mm_setzero_ps();
    mFlatColour = p.flatDiffuse;
    mFlat = p.flatColour;
    mFlatDepth = p.dzdx == 0.0f;
    // So are the rows of every footprint when v does not change along the span.
    mFlatRows = !p.perspective && p.dadx[k + 1] == 0.0f;
    if (kTexels && mFlatRows) {
      const __m128 v = _mm_mul_ps(mVStart, mFixedW);
      mRows0 = RowsOf<kV>(mLanes0, Fixed(v, mLanes0.scaleV));
      mRows1 = RowsOf<kV>(mLanes1, Fixed(v, mLanes1.scaleV));
    }
    mFlatZ = Depth(zero);
  }

  // The diffuse colour of every pixel when it is flat, else 0.
  uint32_t Flat() const { return mFlat; }

  // Pixels j to j + 3 (those before `count`); returns a bit per live one.
  uint32_t Make(int j) {
    const __m128i lane = _mm_setr_epi32(j, j + 1, j + 2, j + 3);
    const __m128 step = _mm_cvtepi32_ps(lane);
    __m128i pass = _mm_cmpgt_epi32(_mm_set1_epi32(mCount), lane);
    const __m128 w = mPerspective ? _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(mQ0, _mm_mul_ps(mDq, step))) : mFixedW;
    if (mpDepth) {
      const __m128i z = mFlatDepth ? mFlatZ : Depth(step);
      if (mTail) _mm_storeu_si128(reinterpret_cast<__m128i*>(mChunk.depth + j), z);
      pass = _mm_and_si128(pass, DepthTest(j, z, pass));
    }
    const uint32_t bits = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(pass)));
    if (bits == 0) return 0;
    TexturedFootprints& at = mChunk.footprints;
    if (!mFlatColour) _mm_storeu_si128(reinterpret_cast<__m128i*>(mChunk.diffuse + j), Diffuse(step, w));
    if (!kTexels) return bits;
    const __m128 u = _mm_mul_ps(_mm_add_ps(mUStart, _mm_mul_ps(mUStep, step)), w);
    FootprintRows rows0 = mRows0, rows1 = mRows1;
    if (!mFlatRows) {
      const __m128 v = _mm_mul_ps(_mm_add_ps(mVStart, _mm_mul_ps(mVStep, step)), w);
      rows0 = RowsOf<kV>(mLanes0, Fixed(v, mLanes0.scaleV));
      if (kTwoLevels) rows1 = RowsOf<kV>(mLanes1, Fixed(v, mLanes1.scaleV));
    }
    StoreFootprints<kU>(mLanes0, Fixed(u, mLanes0.scaleU), rows0, 0, j, at);
    if (kTwoLevels) StoreFootprints<kU>(mLanes1, Fixed(u, mLanes1.scaleU), rows1, 1, j, at);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at.weightDown[j]), _mm_unpacklo_epi32(rows0.down, rows1.down));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at.weightDown[j + 2]), _mm_unpackhi_epi32(rows0.down, rows1.down));
    return bits;
  }

 private:
  // As ToByte.
  static __m128i Byte(__m128 v) {
    const __m128 scaled = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.5f)));
  }

  // As FixedCoordinates.
  static __m128i Fixed(__m128 v, __m128 scale) {
    const __m128 e = _mm_sub_ps(_mm_mul_ps(v, scale), _mm_set1_ps(0.5f));
    const __m128 limited = _mm_min_ps(_mm_max_ps(e, _mm_set1_ps(-kCoordLimit)), _mm_set1_ps(kCoordLimit));
    const __m128 f = _mm_mul_ps(limited, _mm_set1_ps(256.0f));
    const __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
  }

  __m128i Diffuse(__m128 step, __m128 w) const {
    auto channel = [&](int i) {
      return Byte(_mm_mul_ps(_mm_add_ps(mColourStart[i], _mm_mul_ps(mColourStep[i], step)), w));
    };
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(channel(3), 24), _mm_slli_epi32(channel(0), 16)),
                        _mm_or_si128(_mm_slli_epi32(channel(1), 8), channel(2)));
  }

  __m128i Depth(__m128 step) const {
    const __m128 zc =
        _mm_min_ps(_mm_max_ps(_mm_add_ps(mZ0, _mm_mul_ps(mDz, step)), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i z = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(zc, mDepthScale), _mm_set1_ps(0.5f)));
    const __m128i over = _mm_cmpgt_epi32(z, mDepthMax);
    return _mm_or_si128(_mm_andnot_si128(over, z), _mm_and_si128(over, mDepthMax));
  }

  // The depth test of pixels j to j + 3 against the stored depths, with the
  // writes of those that pass among `inside`; returns the passing lanes.
  __m128i DepthTest(int j, __m128i z, __m128i inside) {
    // A short group loads and stores only its own words, so that nothing
    // past the span is touched; lanes past it read 0. (Through a copy in
    // memory the wide load stalls on the narrow stores before it, which
    // short spans such as a glyph's pay on every row.)
    const int lanes = mCount - j < 4 ? mCount - j : 4;
    uint8_t* words = mpDepth + size_t(j) * 4;
    const __m128i stored = LoadWords(words, lanes);
    const __m128i old = _mm_srli_epi32(stored, 8);
    const __m128i pass = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(old, z), mPassLess),
                                                   _mm_and_si128(_mm_cmpeq_epi32(old, z), mPassEqual)),
                                      _mm_and_si128(_mm_cmpgt_epi32(z, old), mPassGreater));
    const __m128i write = _mm_and_si128(pass, inside);
    if (mDepthWrite && _mm_movemask_epi8(write)) {
      const __m128i written = _mm_or_si128(_mm_slli_epi32(z, 8), _mm_and_si128(stored, _mm_set1_epi32(255)));
      const __m128i result = _mm_or_si128(_mm_and_si128(write, written), _mm_andnot_si128(write, stored));
      StoreWords(words, lanes, result);
    }
    return pass;
  }

  // The first `lanes` (1 to 4) 32-bit words at `p`, the rest 0.
  static __m128i LoadWords(const uint8_t* p, int lanes) {
    switch (lanes) {
      case 1: return _mm_cvtsi32_si128(int(Load32(p)));
      case 2: return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      case 3:
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_cvtsi32_si128(int(Load32(p + 8))));
      default: return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
  }

  static void StoreWords(uint8_t* p, int lanes, __m128i v) {
    const uint32_t first = uint32_t(_mm_cvtsi128_si32(v));
    switch (lanes) {
      case 1: std::memcpy(p, &first, 4); break;
      case 2: _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); break;
      case 3: {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        const uint32_t third = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        std::memcpy(p + 8, &third, 4);
        break;
      }
      default: _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); break;
    }
  }

  const LevelLanes mLanes0, mLanes1;
  __m128 mColourStart[4], mColourStep[4], mUStart, mVStart, mUStep, mVStep;
  __m128 mQ0, mDq, mZ0, mDz, mFixedW, mDepthScale;
  __m128i mDepthMax, mPassLess, mPassEqual, mPassGreater, mFlatZ;
  FootprintRows mRows0{}, mRows1{};
  int mCount;
  uint8_t* mpDepth;
  Rasteriser::Chunk& mChunk;
  uint32_t mFlat = 0;
  bool mDepthWrite, mTail, mPerspective, mFlatColour, mFlatDepth, mFlatRows;
};

// The two rows of a pixel's footprint in a level, each weighed across: the
// top in lanes 0-3, the bottom in lanes 4-7 (blue, green, red, alpha).
inline __m128i WeighedRows(const uint8_t* bits, const TexturedFootprints& at, int level01, int j) {
  const uint8_t* top = bits + at.top[level01][j];
  const uint8_t* bottom = bits + at.bottom[level01][j];
  const int32_t across = at.across[level01][j];
  const __m128i zero = _mm_setzero_si128();
  __m128i left, right;
  if (across == 4) [[likely]] {
    // Both columns in one load per row.
    const __m128i pairs = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)));
    left = _mm_unpacklo_epi8(pairs, zero);
    right = _mm_unpackhi_epi8(pairs, zero);
  } else {
    left = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(Load32(top))), _mm_cvtsi32_si128(int(Load32(bottom)))), zero);
    right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(Load32(top + across))),
                                                 _mm_cvtsi32_si128(int(Load32(bottom + across)))),
                              zero);
  }
  const __m128i weight = _mm_shuffle_epi32(_mm_cvtsi32_si128(int(at.weightAcross[level01][j])), 0);
  return Weigh(left, right, weight);
}

// A chunk of a span through the textured span loop; returns the pixels drawn.
// All groups are prepared before any pixel is shaded: interleaving the two
// measured slower.
template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels = true>
uint32_t TexturedChunk(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan& span, float cx,
                       float oy, int count, uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const StageSetup& st = s.stages[0];
  auto view = [](const SamplerLevel& l) {
    return LevelView{l.bits, int32_t(l.pitch), l.width, l.height, l.scaleU, l.scaleV};
  };
  const LevelView levels[2] = {view(st.levels[0][span.level0]), view(st.levels[0][span.level1])};
  TexturedGroups<kU, kV, kTwoLevels, kTexels> groups(s, p, plan, levels, cx, oy, count, depthAt, c);
  const TexturedPlan& t = plan.texturedPlan;
  const uint8_t* bits0 = levels[0].bits;
  const uint8_t* bits1 = levels[1].bits;
  const TexturedFootprints& at = c.footprints;
  const __m128i zero = _mm_setzero_si128();
  // 255 in both pixels' lanes where a side's channel reads as 255 or is
  // passed over (Mul(x, 255) == x), so that every plan is one modulation.
  using Source = TexturedPlan::Source;
  const __m128i colourLanes = _mm_setr_epi16(255, 255, 255, 0, 255, 255, 255, 0);
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
  const bool texelsOpaque = t.opaqueTexels || t.alpha == Source::Diffuse;
  // Without sampling every texel reads as the plan's one texel.
  const __m128i texelForce =
      _mm_or_si128(kTexels ? zero : _mm_unpacklo_epi8(_mm_set1_epi32(int(t.texel)), zero),
                   _mm_or_si128(t.colour == Source::Diffuse ? colourLanes : zero, texelsOpaque ? alphaLanes : zero));
  const __m128i diffuseForce =
      _mm_or_si128(t.colour == Source::Texture ? colourLanes : zero, t.alpha == Source::Texture ? alphaLanes : zero);
  const __m128i targetAlpha = _mm_set1_epi32(t.opaqueTarget ? int(0xFF000000u) : 0);
  const __m128i mix = _mm_set1_epi16(int16_t(span.mix));
  const __m128i full = _mm_set1_epi16(255);
  const __m128i flatDiffuse =
      _mm_or_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(groups.Flat())), zero), diffuseForce);
  // Held in registers: the target's stores may alias what pointers reach.
  const bool blend = t.blend, screen = t.screen, flatColour = p.flatDiffuse;
  uint64_t live = 0;
  for (int group = 0; group < count; group += 4) live |= uint64_t(groups.Make(group)) << group;
  if (t.tail) {
    if (live == 0) return 0;
    for (int j = 0; j < count; ++j) c.live[j] = uint8_t((live >> j) & 1);
    colourAt = reinterpret_cast<uint8_t*>(c.colours[2]);
  }
  // The texel of pixel j in lanes 0-3; for two levels, level 0's and level
  // 1's before the weighing between them.
  auto levelsOf = [&](int j) {
    if constexpr (!kTexels) {
      return zero;
    } else if constexpr (kTwoLevels) {
      const __m128i rows0 = WeighedRows(bits0, at, 0, j);
      const __m128i rows1 = WeighedRows(bits1, at, 1, j);
      // Lanes 0-3 level 0's weight down, 4-7 level 1's.
      const __m128i down = _mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at.weightDown[j])),
                                             _MM_SHUFFLE(1, 1, 0, 0));
      return Weigh(_mm_unpacklo_epi64(rows0, rows1), _mm_unpackhi_epi64(rows0, rows1), down);
    } else {
      const __m128i rows0 = WeighedRows(bits0, at, 0, j);
      const __m128i down = _mm_shuffle_epi32(_mm_cvtsi32_si128(int(at.weightDown[j][0])), 0);
      return Weigh(rows0, _mm_srli_si128(rows0, 8), down);
    }
  };
  auto diffuseOf = [&](int j) {
    return flatColour ? flatDiffuse
                      : _mm_or_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c.diffuse[j])), zero), diffuseForce);
  };
  // Texels (one or two pixels', in lanes 0-3 and 4-7) modulated by their
  // diffuse colours and blended over the target's `old` pixels, as bytes in
  // the low half.
  auto finish = [&](__m128i texel, __m128i diffuse, __m128i old) {
    __m128i colour = Div255Lanes(_mm_mullo_epi16(_mm_or_si128(texel, texelForce), diffuse));
    if (screen) {
      // s x (255 - d) + d x 255 stays within 255 x 255.
      const __m128i d = _mm_unpacklo_epi8(_mm_or_si128(old, targetAlpha), zero);
      colour = Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(colour, _mm_sub_epi16(full, d)), _mm_mullo_epi16(d, full)));
    } else if (blend) {
      const __m128i alpha =
          _mm_shufflehi_epi16(_mm_shufflelo_epi16(colour, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
      colour = Div255Lanes(_mm_add_epi16(
          _mm_mullo_epi16(colour, alpha),
          _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_or_si128(old, targetAlpha), zero), _mm_sub_epi16(full, alpha))));
    }
    return _mm_packus_epi16(colour, colour);
  };
  auto shade = [&](int j) {
    __m128i texel = levelsOf(j);
    if constexpr (kTwoLevels) texel = Weigh(texel, _mm_srli_si128(texel, 8), mix);
    uint8_t* target = colourAt + size_t(j) * 4;
    const __m128i old = blend ? _mm_cvtsi32_si128(int(Load32(target))) : zero;
    const uint32_t value = uint32_t(_mm_cvtsi128_si32(finish(texel, diffuseOf(j), old)));
    std::memcpy(target, &value, 4);
  };
  // Pixels j and j + 1 side by side: the weighing between levels, the
  // modulation, blending and the write once for both.
  auto shadePair = [&](int j) {
    const __m128i a = levelsOf(j), b = levelsOf(j + 1);
    __m128i texels;
    if constexpr (kTwoLevels) {
      texels = Weigh(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), mix);
    } else {
      texels = _mm_unpacklo_epi64(a, b);
    }
    const __m128i diffuse =
        flatColour ? _mm_unpacklo_epi64(flatDiffuse, flatDiffuse) : _mm_unpacklo_epi64(diffuseOf(j), diffuseOf(j + 1));
    uint8_t* target = colourAt + size_t(j) * 4;
    const __m128i old = blend ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target)) : zero;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), finish(texels, diffuse, old));
  };
  // Whole chunks are common (a screen cleared to the far plane): no bit search.
  const uint64_t whole = count == kChunk ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  if (live == whole) {
    int j = 0;
    for (; j + 2 <= count; j += 2) shadePair(j);
    if (j < count) shade(j);
    return uint32_t(count);
  }
  uint32_t drawn = 0;
  for (; live; live &= live - 1, ++drawn) shade(std::countr_zero(live));
  return drawn;
}

namespace {
struct Sse2Loops {
  using Fn = TexturedChunkLoop;
  template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
  static constexpr Fn Of = TexturedChunk<kU, kV, kTwoLevels, kTexels>;
};
}  // namespace

TexturedChunkLoop TexturedLoopForSse2(int addressing, bool two, bool texels) {
  return LoopByAddressing<Sse2Loops>(addressing, two, texels);
}

#endif

}  // namespace raster

}  // namespace Platform
