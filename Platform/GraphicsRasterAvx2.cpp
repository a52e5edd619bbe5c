// The textured span loops with AVX2 (and POPCNT), chosen at run time.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/GraphicsRasterAvx2.h"
#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

#if defined(ZORVEX_RASTER_AVX2)

// ---- The textured span loop on AVX2 ------------------------------------------------------
// Eight pixels at a time: the same steps as TexturedGroups and TexturedChunk
// in the same order and the same lane arithmetic, the texels of eight
// footprints loaded as row pairs and weighed side by side (the processor's
// gathers measured slower). Compiled for AVX2 only here (no FMA, so no
// product is fused into a sum) and chosen at run time by a CPU check.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

}  // namespace raster
}  // namespace Platform
#include "Platform/GraphicsRasterLanes.h"
namespace Platform {
namespace raster {

// The draw's part of a slot is made at its first triangle in the draw, the
// levels' part again when the span's levels change, the triangle's part
// unless the slot already holds this triangle (`sameTriangle`: a later row).
void PrepareTexturedAvx2(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan& span,
                         Rasteriser::Chunk& c, uint32_t slot, bool sameTriangle, bool passes) {
  const StageSetup& st = s.stages[0];
  const TexturedPlan& t = plan.texturedPlan;
  const bool texels = t.texels;
  const uint32_t k = st.attribute;
  using Source = TexturedPlan::Source;
  const bool texelsOpaque = t.opaqueTexels || t.alpha == Source::Diffuse;
  const bool drawMade = (c.texturedDrawMade >> slot) & 1u;
  TexturedTriangle8& r = drawMade ? TriangleOf(c, slot) : *new (c.texturedTriangle[slot]) TexturedTriangle8();
  if (!drawMade) {
    r.depthScale = _mm256_set1_ps(plan.depthScale);
    r.depthMax = _mm256_set1_epi32(int32_t(plan.depthMax));
    r.passLess = _mm256_set1_epi32(t.depthPasses & 1 ? -1 : 0);
    r.passEqual = _mm256_set1_epi32(t.depthPasses & 2 ? -1 : 0);
    r.passGreater = _mm256_set1_epi32(t.depthPasses & 4 ? -1 : 0);
    r.blend = t.blend;
    r.screen = t.screen;
    r.add = t.add;
    r.addInverse = t.addInverse;
    r.tail = t.tail;
    r.fog = t.fog;
    r.fogEnd = _mm256_set1_ps(s.fogEnd);
    r.fogRange = _mm256_set1_ps(s.fogEnd - s.fogStart);
    r.fogColour = SplitOf(_mm256_set1_epi32(int(s.fogColor)));
    // References past 255 order every alpha as 256 does.
    r.alphaRef = _mm256_set1_epi32(int(std::min(s.alphaRef, 256u)));
    r.alphaLess = _mm256_set1_epi32(t.alphaPasses & 1 ? -1 : 0);
    r.alphaEqual = _mm256_set1_epi32(t.alphaPasses & 2 ? -1 : 0);
    r.alphaGreater = _mm256_set1_epi32(t.alphaPasses & 4 ? -1 : 0);
    // A test that passes every order and writes nothing leaves depth alone;
    // the tail still hands its depths on to the general writer.
    r.depthTest = s.depth && (t.depthPasses != 7 || t.depthWrite || t.tail);
    // 255 in a channel's lanes where a side reads as 255 or is passed over
    // (Mul(x, 255) == x), so that every plan is one modulation; without
    // sampling every texel reads as the plan's one texel.
    const bool texelColour = t.colour == Source::Diffuse;
    const Split8 one = SplitOf(_mm256_set1_epi32(texels ? 0 : int(t.texel)));
    r.texelForce = Split8{
        _mm256_or_si256(one.rb, _mm256_set1_epi32(texelColour ? 0x00FF00FF : 0)),
        _mm256_or_si256(one.ga, _mm256_set1_epi32((texelColour ? 0x000000FF : 0) | (texelsOpaque ? 0x00FF0000 : 0)))};
    // Bytes outside the write mask keep the target's, read as the general
    // writer reads them; the tail leaves the mask to that writer.
    r.masked = !t.tail && s.writeMask != 0xFFFFFFFFu;
    r.writeMask = _mm256_set1_epi32(int(s.writeMask));
    r.diffuseForce = Split8{_mm256_set1_epi32(t.colour == Source::Texture ? 0x00FF00FF : 0),
                            _mm256_set1_epi32((t.colour == Source::Texture ? 0x000000FF : 0) |
                                              (t.alpha == Source::Texture ? 0x00FF0000 : 0))};
    r.targetAlpha = _mm256_set1_epi32(t.opaqueTarget ? int(0xFF000000u) : 0);
    // Source alpha over the target with an alpha of 0 leaves the target's
    // word as it was (Div255(d x 255) == d); over an opaque target its alpha
    // byte would become 255, so those are written, and so is depth after an
    // alpha test that keeps them. An alpha test that rejects 0 leaves
    // everything as it was.
    const bool zeroPasses = t.alphaPasses & (s.alphaRef == 0 ? 2 : 1);
    r.clearDrawn = !t.alphaTest || zeroPasses;
    r.clearKept =
        !r.clearDrawn || (t.blend && !t.screen && !t.addInverse && !t.opaqueTarget && !(t.depthWrite && t.alphaTest));
  }
  StageSpan& made = c.texturedSpan[slot];
  const bool levelsMade = drawMade && made.level0 == span.level0 && made.level1 == span.level1;
  // Under perspective the blend weight changes on most rows, the levels seldom.
  if (!levelsMade || made.mix != span.mix) {
    made = span;
    auto view = [](const SamplerLevel& l) {
      return LevelView{l.bits, int32_t(l.pitch), l.width, l.height, l.scaleU, l.scaleV};
    };
    if (!levelsMade) {
      r.level0 = LevelLanes8(view(st.levels[0][span.level0]));
      r.level1 = LevelLanes8(view(st.levels[0][span.level1]));
    }
    r.mix = _mm256_set1_epi16(int16_t(span.mix));
    // Texels whose alpha the result's alpha is made of (times the diffuse's,
    // or alone), all 0, make such pixels too: known before any weighing.
    r.clearTexels = r.clearKept && texels && span.mix == 0 && !texelsOpaque;
  }
  const bool triangleMade = drawMade && sameTriangle;
  c.texturedDrawMade |= 1u << slot;
  if (triangleMade) return;
  for (uint32_t i = 0; i < 4; ++i) r.colourStep[i] = _mm256_set1_ps(p.dadx[i]);
  r.uStep = _mm256_set1_ps(p.dadx[k]);
  r.vStep = _mm256_set1_ps(p.dadx[k + 1]);
  r.dq = _mm256_set1_ps(p.dqdx);
  r.dz = _mm256_set1_ps(p.dzdx);
  r.fixedW = _mm256_set1_ps(p.constantW);
  r.fogStep = _mm256_set1_ps(p.dadx[s.fogOffset]);
  r.flatColour = p.flatDiffuse;  // made with the planes
  r.perspective = p.perspective;
  // Steps of zero leave every pixel the value of the first (see
  // TexturedGroups): a flat colour, depth or row is made once per chunk.
  r.flatDepth = p.dzdx == 0.0f;
  r.flatRows = !p.perspective && p.dadx[k + 1] == 0.0f;
  r.flatSplit = SplitOf(_mm256_set1_epi32(int(p.flatColour)));
  // Texels whose alpha is multiplied by a flat diffuse alpha a make alpha 0
  // up to 127 / a (Div255(x) == 0 for x <= 127): a faint layer's pixels
  // over its texture's fainter half.
  const int diffuseAlpha = r.flatColour && t.alpha == Source::Modulate ? int(p.flatColour >> 24) : 255;
  r.clearAlpha = _mm256_set1_epi32(int(uint32_t(diffuseAlpha == 0 ? 255 : 127 / diffuseAlpha) << 24));
  // A flat diffuse alpha of 0 that the texels' alpha is multiplied by (or
  // that stands alone) makes every pixel of the chunk such a one.
  r.allClear = r.clearKept && r.flatColour && (p.flatColour >> 24) == 0 && t.alpha != Source::Texture;
  // Where every pixel passes the alpha test (`passes`, see AlphaTestPasses)
  // depth is written as without one.
  const bool alphaTest = t.alphaTest && !passes;
  r.alphaTest = alphaTest;
  r.depthWrite = t.depthWrite && !alphaTest;
  r.testedDepthWrite = t.depthWrite && alphaTest;
  r.finish = t.fog != TexturedPlan::Fog::None || alphaTest;
  // A fog factor that is the same at every pixel (a flat attribute without
  // perspective) is known here: 255 leaves colours as they are and 0 makes
  // them the fog colour, alpha kept (Lerp(x, f, 0) == f), so no pixel
  // weighs it. The screen-space layers, whose attribute is 0.
  r.spanFog = t.fog;
  r.fogReplaces = false;
  const uint32_t f = s.fogOffset;
  if (t.fog == TexturedPlan::Fog::Factor && !p.perspective && p.dadx[f] == 0.0f && p.dady[f] == 0.0f &&
      std::isfinite(p.origin->x) && std::isfinite(p.origin->y)) {
    const int factor = ToByte(p.origin->a[f] * p.constantW);
    if (factor == 255 || factor == 0) r.spanFog = TexturedPlan::Fog::None;
    r.fogReplaces = factor == 0;
  }
}

namespace {

// The AVX2 set's lanes for the lane-generic loop (GraphicsRasterLanes.h):
// eight 32-bit lanes, masks as lanes of all ones.
struct Avx2Lanes {
  static constexpr int kWidth = 8;
  using F = __m256;
  using I = __m256i;
  using M = __m256i;

  static F SetF(float v) { return _mm256_set1_ps(v); }
  static I SetI32(int v) { return _mm256_set1_epi32(v); }
  static I SetI16(int v) { return _mm256_set1_epi16(int16_t(v)); }
  // The triangle's constants are read where they stand.
  static const F& Wide(const __m256& v) { return v; }
  static const I& Wide(const __m256i& v) { return v; }
  static const M& WideMask(const __m256i& v) { return v; }
  static const LevelLanes8& Level(const LevelLanes8& l) { return l; }
  static I LaneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static M NoLanes() { return _mm256_setzero_si256(); }

  static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
  static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
  static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static F MinF(F a, F b) { return _mm256_min_ps(a, b); }
  static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }
  static I TruncateF(F v) { return _mm256_cvttps_epi32(v); }
  static F ToFloat(I v) { return _mm256_cvtepi32_ps(v); }
  static M GreaterF(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GT_OQ)); }
  static M LessF(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }

  static I And(I a, I b) { return _mm256_and_si256(a, b); }
  static I Or(I a, I b) { return _mm256_or_si256(a, b); }
  static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }  // ~a & b
  static I AddI32(I a, I b) { return _mm256_add_epi32(a, b); }
  static I SubI32(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I MinI32(I a, I b) { return _mm256_min_epi32(a, b); }
  static I MaxI32(I a, I b) { return _mm256_max_epi32(a, b); }
  static I MulloI32(I a, I b) { return _mm256_mullo_epi32(a, b); }
  static I SrliI32(I v, int n) { return _mm256_srli_epi32(v, n); }
  static I SlliI32(I v, int n) { return _mm256_slli_epi32(v, n); }
  static I SraiI32(I v, int n) { return _mm256_srai_epi32(v, n); }
  static I AddI16(I a, I b) { return _mm256_add_epi16(a, b); }
  static I SubI16(I a, I b) { return _mm256_sub_epi16(a, b); }
  static I MulloI16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
  static I SrliI16(I v, int n) { return _mm256_srli_epi16(v, n); }
  static I MinU8(I a, I b) { return _mm256_min_epu8(a, b); }
  static I MaxU8(I a, I b) { return _mm256_max_epu8(a, b); }
  static I SubsU8(I a, I b) { return _mm256_subs_epu8(a, b); }

  static M Greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static M Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  static M AndM(M a, M b) { return _mm256_and_si256(a, b); }
  static M OrM(M a, M b) { return _mm256_or_si256(a, b); }
  static uint32_t Bits(M m) { return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(m))); }
  static bool All(M m) { return Bits(m) == 0xFF; }
  static M FromBits(uint32_t bits) {
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(bits)), laneBits), laneBits);
  }
  static I Select(M m, I v) { return _mm256_and_si256(m, v); }                               // v where m, else 0
  static F BlendF(M m, F a, F b) { return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(m)); }  // b where m
  static I BlendI(M m, I a, I b) { return _mm256_blendv_epi8(a, b, m); }
  static I BlendEvenI16(I a, I b) { return _mm256_blend_epi16(a, b, 0x55); }  // b's even 16-bit lanes
  static bool NoneOf(I a, I b) { return _mm256_testz_si256(a, b); }           // a & b == 0

  static I Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static I LoadMasked(const int32_t* p, M m) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m); }
  static void StoreMasked(int32_t* p, M m, I v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v); }

  // The left and right texels of eight rows of footprints (pixel order),
  // from the rows' byte offsets and the steps across.
  [[gnu::always_inline]] static void Texels(const uint8_t* bits, const int32_t* rows, const int32_t* across,
                                            bool adjacent, I* left, I* right) {
    if (adjacent) [[likely]] {
      // Each row's two texels in one load; pairs 0-1 and 4-5 in one register,
      // 2-3 and 6-7 in the other, then the left and right words picked out
      // (the processor's gathers measured slower).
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
};

}  // namespace

// SampleChunk32's texels eight pixels at a time, with the footprints and
// weighing of the textured span loop; whole groups only.
template <AxisMode kU, AxisMode kV>
int SampleGroupsAvx2(const StageSetup& st, const StageSpan& span, const float* u, const float* v, uint32_t* out, int n,
                     TexturedFootprints& at) {
  auto view = [](const SamplerLevel& l) {
    return LevelView{l.bits, int32_t(l.pitch), l.width, l.height, l.scaleU, l.scaleV};
  };
  using L = Avx2Lanes;
  const LevelLanes8 level0(view(st.levels[0][span.level0])), level1(view(st.levels[0][span.level1]));
  const bool two = span.mix != 0;
  const __m256i mix = _mm256_set1_epi16(int16_t(span.mix));
  // Opaque texels weigh 255s into 255.
  const __m256i alpha = _mm256_set1_epi32(st.kind == TexelKind::Xrgb8888 ? int(0xFF000000u) : 0);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256 cu = _mm256_loadu_ps(u + j), cv = _mm256_loadu_ps(v + j);
    const lanes::FootprintRows<L> rows0 = lanes::RowsOf<L, kV>(level0, cv);
    lanes::Columns<L, kU>(level0, cu, rows0, 0, j, at);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[0] + j), rows0.down);
    lanes::Split<L> texel = lanes::Bilinear<L>(level0.bits, at, 0, j);
    if (two) {
      const lanes::FootprintRows<L> rows1 = lanes::RowsOf<L, kV>(level1, cv);
      lanes::Columns<L, kU>(level1, cu, rows1, 1, j, at);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[1] + j), rows1.down);
      texel = lanes::Weigh<L>(texel, lanes::Bilinear<L>(level1.bits, at, 1, j), mix);
    }
    const __m256i packed = _mm256_or_si256(_mm256_or_si256(texel.rb, _mm256_slli_epi32(texel.ga, 8)), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), packed);
  }
  return j;
}

using SampleGroupsLoop = int (*)(const StageSetup&, const StageSpan&, const float*, const float*, uint32_t*, int,
                                 TexturedFootprints&);
// For the addressing SampleChunkFast takes: wrapped or clamped axes.
SampleGroupsLoop SampleGroupsFor(int addressing) {
  using enum AxisMode;
  switch (addressing) {
    case kWrappedU | kWrappedV: return SampleGroupsAvx2<Wrap, Wrap>;
    case kWrappedU: return SampleGroupsAvx2<Wrap, Clamp>;
    case kWrappedV: return SampleGroupsAvx2<Clamp, Wrap>;
    default: return SampleGroupsAvx2<Clamp, Clamp>;
  }
}

TexturedPairLoop PairLoopForAvx2(int addressing, bool two, bool texels) {
  return LoopByAddressing<lanes::PairLoops<Avx2Lanes>>(addressing, two, texels);
}

TexturedChunkLoop TexturedLoopForAvx2(int addressing, bool two, bool texels) {
  return LoopByAddressing<lanes::ChunkLoops<Avx2Lanes>>(addressing, two, texels);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

int SampleChunkAvx2(const StageSetup& st, const StageSpan& span, int addressing, const float* u, const float* v,
                    uint32_t* out, int n, TexturedFootprints& at) {
  return SampleGroupsFor(addressing)(st, span, u, v, out, n, at);
}

#endif

}  // namespace raster

}  // namespace Platform
