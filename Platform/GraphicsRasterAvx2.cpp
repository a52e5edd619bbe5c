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

// A chunk of a span as TexturedChunk draws it; returns the pixels drawn.
// Footprints, depth and colours are made eight pixels at a time; pixels are
// shaded four at a time, two to each half of a register. `r` holds the
// triangle's constants (PrepareTexturedAvx2).
// With kPair, the chunk is two spans of a row side by side: pixels from
// `split` on are the second triangle's (`p2`, `r2`), whose span starts
// there; each pixel takes its own triangle's starts and steps, so it is
// what drawing the two spans one after the other gives. Pairs are of
// triangles without perspective whose levels and draw are the same.
template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels, bool kPair, bool kFinish>
[[gnu::always_inline]] inline uint32_t TexturedSpanAvx2(const DrawSetup& s, const Planes& p, const Planes& p2,
                                                        const TexturedTriangle8& r, const TexturedTriangle8& r2,
                                                        float cx, float cx2, float oy, float oy2, int split, int count,
                                                        uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const Rasteriser::RasterVertex& v2 = *p2.origin;
  auto start = [&](uint32_t k) { return _mm256_set1_ps(v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy); };
  auto start2 = [&](uint32_t k) { return _mm256_set1_ps(v2.a[k] + p2.dadx[k] * cx2 + p2.dady[k] * oy2); };
  const bool flatColour = r.flatColour;
  __m256 colourStart[4], colourStart2[4];
  if (!flatColour)
    for (uint32_t k = 0; k < 4; ++k) {
      colourStart[k] = start(k);
      if (kPair) colourStart2[k] = start2(k);
    }
  const uint32_t k = s.stages[0].attribute;
  const __m256 uStart = start(k), vStart = start(k + 1);
  const __m256 q0 = _mm256_set1_ps(v0.q + p.dqdx * cx + p.dqdy * oy);
  const __m256 z0 = _mm256_set1_ps(v0.z + p.dzdx * cx + p.dzdy * oy);
  // Fog and the alpha test only in the kFinish loops, so the others pay nothing for them.
  const TexturedPlan::Fog fog = !kFinish ? TexturedPlan::Fog::None : kPair ? r.fog : r.spanFog;
  const bool fogReplaces = kFinish && !kPair && r.fogReplaces;
  const bool testedDepthWrite = kFinish && r.testedDepthWrite, clearDrawn = !kFinish || r.clearDrawn;
  const __m256 fogStart = fog != TexturedPlan::Fog::None ? start(s.fogOffset) : _mm256_setzero_ps();
  __m256 uStart2 = uStart, vStart2 = vStart, z02 = z0, fogStart2 = fogStart;
  if (kPair) {
    uStart2 = start2(k);
    vStart2 = start2(k + 1);
    z02 = _mm256_set1_ps(v2.z + p2.dzdx * cx2 + p2.dzdy * oy2);
    if (fog != TexturedPlan::Fog::None) fogStart2 = start2(s.fogOffset);
  }
  const __m256i splitAt = _mm256_set1_epi32(split);
  // Lanes of the second triangle, and the one of each pair of values a
  // pixel takes.
  auto secondOf = [&](__m256i lane) {
    return _mm256_cmpgt_epi32(lane, _mm256_sub_epi32(splitAt, _mm256_set1_epi32(1)));
  };
  auto pick = [](__m256 a, __m256 b, __m256i second) {
    return kPair ? _mm256_blendv_ps(a, b, _mm256_castsi256_ps(second)) : a;
  };
  if (!r.depthTest) depthAt = nullptr;
  // Rows are drawn downwards, and a row's first depth reads stall on
  // memory: ask for the run two rows below now, early enough to arrive (a
  // hint only, which never faults; an address, as it may lie past the
  // target; one row ahead paid less).
  if (depthAt) {
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(depthAt) + 2 * uintptr_t(s.depthPitch);
    for (int b = 0; b < count * 4; b += 64) _mm_prefetch(reinterpret_cast<const char*>(ahead + b), _MM_HINT_T0);
  }
  const bool flatDepth = r.flatDepth, flatRows = r.flatRows, perspective = r.perspective;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  TexturedFootprints& at = c.footprints;
  const __m256 none = _mm256_setzero_ps();
  auto depthOf = [&](__m256 step, __m256i second) {
    const __m256 zc = _mm256_min_ps(
        _mm256_max_ps(_mm256_add_ps(pick(z0, z02, second), _mm256_mul_ps(pick(r.dz, r2.dz, second), step)),
                      _mm256_setzero_ps()),
        _mm256_set1_ps(1.0f));
    return _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(zc, r.depthScale), _mm256_set1_ps(0.5f))),
                            r.depthMax);
  };
  auto diffuseOf = [&](__m256 step, __m256 w, __m256i second) {
    auto channel = [&](int i) {
      return Byte8(_mm256_mul_ps(_mm256_add_ps(pick(colourStart[i], colourStart2[i], second),
                                               _mm256_mul_ps(pick(r.colourStep[i], r2.colourStep[i], second), step)),
                                 w));
    };
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(channel(3), 24), _mm256_slli_epi32(channel(0), 16)),
                           _mm256_or_si256(_mm256_slli_epi32(channel(1), 8), channel(2)));
  };
  const __m256i flatZ = !kPair && depthAt && flatDepth ? depthOf(none, splitAt) : _mm256_setzero_si256();
  FootprintRows8 flatRows0{}, flatRows1{};
  if (!kPair && kTexels && flatRows) {
    const __m256 v = _mm256_mul_ps(_mm256_add_ps(vStart, _mm256_mul_ps(r.vStep, none)), r.fixedW);
    flatRows0 = Rows8<kV>(r.level0, v);
    if (kTwoLevels) flatRows1 = Rows8<kV>(r.level1, v);
  }

  // Depth, the depth test and its writes, colours and footprints.
  uint64_t live = 0;
  for (int j = 0; j < count; j += 8) {
    const __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);
    const __m256i second = kPair ? secondOf(lane) : _mm256_setzero_si256();
    // Pixels of the second triangle count from its span's first.
    const __m256 step = _mm256_cvtepi32_ps(kPair ? _mm256_sub_epi32(lane, _mm256_and_si256(second, splitAt)) : lane);
    const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane);
    __m256i pass = inside;
    if (depthAt) {
      const __m256i z = !kPair && flatDepth ? flatZ : depthOf(step, second);
      if (r.tail) _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.depth + j), z);
      // Nothing past the span is read or written; a whole group reads
      // plainly, as masked loads stall far longer on this path.
      int* words = reinterpret_cast<int*>(depthAt + size_t(j) * 4);
      const __m256i stored = j + 8 <= count ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words))
                                            : _mm256_maskload_epi32(words, inside);
      const __m256i old = _mm256_srli_epi32(stored, 8);
      pass = _mm256_and_si256(
          inside, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(old, z), r.passLess),
                                                  _mm256_and_si256(_mm256_cmpeq_epi32(old, z), r.passEqual)),
                                  _mm256_and_si256(_mm256_cmpgt_epi32(z, old), r.passGreater)));
      const __m256i written =
          _mm256_or_si256(_mm256_slli_epi32(z, 8), _mm256_and_si256(stored, _mm256_set1_epi32(255)));
      if (r.depthWrite && !_mm256_testz_si256(pass, pass)) _mm256_maskstore_epi32(words, pass, written);
      // Written by the shading pass, for the pixels the alpha test keeps.
      if (testedDepthWrite) _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.depth + j), written);
    }
    const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
    if (bits == 0) continue;
    live |= uint64_t(bits) << j;
    if (r.allClear) continue;
    const __m256 w = !kPair && perspective
                         ? _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(r.dq, step)))
                         : pick(r.fixedW, r2.fixedW, second);
    if (!flatColour) _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.diffuse + j), diffuseOf(step, w, second));
    if (fog != TexturedPlan::Fog::None) {
      // The fog attribute and factor as FogAttribute and FogPass make them.
      const __m256 d = _mm256_mul_ps(
          _mm256_add_ps(pick(fogStart, fogStart2, second), _mm256_mul_ps(pick(r.fogStep, r2.fogStep, second), step)),
          w);
      __m256i factor;
      if (fog == TexturedPlan::Fog::Linear) {
        factor = Byte8(_mm256_div_ps(_mm256_sub_ps(r.fogEnd, d), r.fogRange));
      } else if (fog == TexturedPlan::Fog::Step) {
        factor = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(d, r.fogEnd, _CMP_LT_OQ)), _mm256_set1_epi32(255));
      } else {
        factor = Byte8(d);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.args[0] + j), factor);
    }
    if (!kTexels) continue;
    const __m256 u = _mm256_mul_ps(
        _mm256_add_ps(pick(uStart, uStart2, second), _mm256_mul_ps(pick(r.uStep, r2.uStep, second), step)), w);
    FootprintRows8 rows0 = flatRows0, rows1 = flatRows1;
    if (kPair || !flatRows) {
      const __m256 v = _mm256_mul_ps(
          _mm256_add_ps(pick(vStart, vStart2, second), _mm256_mul_ps(pick(r.vStep, r2.vStep, second), step)), w);
      rows0 = Rows8<kV>(r.level0, v);
      if (kTwoLevels) rows1 = Rows8<kV>(r.level1, v);
    }
    Columns8<kU>(r.level0, u, rows0, 0, j, at);
    if (kTwoLevels) Columns8<kU>(r.level1, u, rows1, 1, j, at);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[0] + j), rows0.down);
    if (kTwoLevels) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[1] + j), rows1.down);
  }
  if (live == 0) return 0;
  if (r.tail) {
    for (int j = 0; j < count; ++j) c.live[j] = uint8_t((live >> j) & 1);
    colourAt = reinterpret_cast<uint8_t*>(c.colours[2]);
  }
  if (r.allClear) return clearDrawn ? uint32_t(std::popcount(live)) : 0;

  const __m256i full = _mm256_set1_epi16(255);
  const __m256i alphaHigh = _mm256_set1_epi32(int(0xFFFF0000u));
  const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  const uint8_t* bits0 = r.level0.bits;
  const uint8_t* bits1 = r.level1.bits;
  const bool blend = r.blend, clearKept = r.clearKept, clearTexels = r.clearTexels, alphaTest = kFinish && r.alphaTest;
  // A pair's pixels are such pixels under the lower of its triangles' bounds.
  const __m256i clearAlpha = kPair ? _mm256_min_epu8(r.clearAlpha, r2.clearAlpha) : r.clearAlpha;
  uint32_t drawn = 0;
  for (int j = 0; j < count; j += 8) {
    uint32_t mask = uint32_t(live >> j) & 255;
    if (mask == 0) continue;
    Split8 texel{_mm256_setzero_si256(), _mm256_setzero_si256()};
    // Under a fog that replaces colours only the texels' green and alpha count.
    if (clearTexels) {
      bool clear = false;
      texel = fogReplaces ? Bilinear8<true, true>(bits0, at, 0, j, &clear, clearAlpha)
                          : Bilinear8<true>(bits0, at, 0, j, &clear, clearAlpha);
      if (clear) {
        if (clearDrawn) drawn += uint32_t(_mm_popcnt_u32(mask));
        continue;
      }
    } else if constexpr (kTexels) {
      texel = fogReplaces ? Bilinear8<false, true>(bits0, at, 0, j) : Bilinear8(bits0, at, 0, j);
      if constexpr (kTwoLevels) texel = Weigh8(texel, Bilinear8(bits1, at, 1, j), r.mix);
    }
    Split8 diffuse = r.flatSplit;
    if (!flatColour) {
      diffuse = SplitOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.diffuse + j)));
    } else if (kPair) {
      const __m256i second = secondOf(_mm256_add_epi32(_mm256_set1_epi32(j), lanes));
      diffuse = Split8{_mm256_blendv_epi8(r.flatSplit.rb, r2.flatSplit.rb, second),
                       _mm256_blendv_epi8(r.flatSplit.ga, r2.flatSplit.ga, second)};
    }
    Split8 colour{
        fogReplaces
            ? r.fogColour.rb
            : Modulate8(_mm256_or_si256(texel.rb, r.texelForce.rb), _mm256_or_si256(diffuse.rb, r.diffuseForce.rb)),
        Modulate8(_mm256_or_si256(texel.ga, r.texelForce.ga), _mm256_or_si256(diffuse.ga, r.diffuseForce.ga))};
    int* target = reinterpret_cast<int*>(colourAt + size_t(j) * 4);
    __m256i writes = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(mask)), laneBits), laneBits);
    if (alphaTest) {
      const __m256i alpha = _mm256_srli_epi32(colour.ga, 16);
      const __m256i passes =
          _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi32(r.alphaRef, alpha), r.alphaLess),
                                          _mm256_and_si256(_mm256_cmpeq_epi32(alpha, r.alphaRef), r.alphaEqual)),
                          _mm256_and_si256(_mm256_cmpgt_epi32(alpha, r.alphaRef), r.alphaGreater));
      writes = _mm256_and_si256(writes, passes);
      mask = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(writes)));
      if (mask == 0) continue;
      if (testedDepthWrite) {
        int* words = reinterpret_cast<int*>(depthAt + size_t(j) * 4);
        const __m256i written = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.depth + j));
        if (mask == 255) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), written);
        } else {
          _mm256_maskstore_epi32(words, writes, written);
        }
      }
    }
    drawn += uint32_t(_mm_popcnt_u32(mask));
    if (clearKept) {
      const __m256i alphas = _mm256_and_si256(colour.ga, _mm256_and_si256(writes, alphaHigh));
      if (_mm256_testz_si256(alphas, alphas)) continue;
    }
    if (fog != TexturedPlan::Fog::None) {
      // Lerp towards the fog colour, alpha kept (Lerp(a, x, 255) == a).
      const __m256i factor = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.args[0] + j));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(factor, _mm256_set1_epi32(255))) != -1) {
        const __m256i rb = _mm256_or_si256(factor, _mm256_slli_epi32(factor, 16));
        const __m256i ga = _mm256_or_si256(factor, _mm256_set1_epi32(0x00FF0000));
        colour.rb = Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.rb, rb),
                                                  _mm256_mullo_epi16(r.fogColour.rb, _mm256_sub_epi16(full, rb))));
        colour.ga = Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.ga, ga),
                                                  _mm256_mullo_epi16(r.fogColour.ga, _mm256_sub_epi16(full, ga))));
      }
    } else if (fogReplaces) {
      // Red and blue are the fog colour's already; green from its lanes,
      // alpha from the pixel's.
      colour.ga = _mm256_blend_epi16(colour.ga, r.fogColour.ga, 0x55);
    }
    if (blend) {
      const __m256i stored = mask == 255 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target))
                                         : _mm256_maskload_epi32(target, writes);
      const Split8 old = SplitOf(_mm256_or_si256(stored, r.targetAlpha));
      if (r.add) {
        // s x f + d x 255 passes 16 bits: each channel in 32-bit lanes,
        // rounded as Div255 and clamped.
        const __m256i top = _mm256_set1_epi32(255), low = _mm256_set1_epi32(0xFFFF);
        const __m256i f =
            r.addInverse ? _mm256_sub_epi32(top, _mm256_srli_epi32(old.ga, 16)) : _mm256_srli_epi32(colour.ga, 16);
        auto add = [&](__m256i source, __m256i target) {
          const __m256i x = _mm256_add_epi32(
              _mm256_add_epi32(_mm256_mullo_epi32(source, f), _mm256_sub_epi32(_mm256_slli_epi32(target, 8), target)),
              _mm256_set1_epi32(128));
          return _mm256_min_epi32(_mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), 8), top);
        };
        auto both = [&](__m256i source, __m256i target) {
          return _mm256_or_si256(
              _mm256_slli_epi32(add(_mm256_srli_epi32(source, 16), _mm256_srli_epi32(target, 16)), 16),
              add(_mm256_and_si256(source, low), _mm256_and_si256(target, low)));
        };
        colour.rb = both(colour.rb, old.rb);
        colour.ga = both(colour.ga, old.ga);
      } else if (r.screen) {
        // s x (255 - d) + d x 255 stays within 255 x 255.
        colour.rb = Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.rb, _mm256_sub_epi16(full, old.rb)),
                                                  _mm256_mullo_epi16(old.rb, full)));
        colour.ga = Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.ga, _mm256_sub_epi16(full, old.ga)),
                                                  _mm256_mullo_epi16(old.ga, full)));
      } else {
        // The source alpha in both lanes of each pixel.
        const __m256i alpha = _mm256_or_si256(_mm256_srli_epi32(colour.ga, 16), _mm256_and_si256(colour.ga, alphaHigh));
        const __m256i inverse = _mm256_sub_epi16(full, alpha);
        colour.rb =
            Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.rb, alpha), _mm256_mullo_epi16(old.rb, inverse)));
        colour.ga =
            Div255Lanes8(_mm256_add_epi16(_mm256_mullo_epi16(colour.ga, alpha), _mm256_mullo_epi16(old.ga, inverse)));
      }
    }
    __m256i packed = _mm256_or_si256(colour.rb, _mm256_slli_epi32(colour.ga, 8));
    if (r.masked) {
      const __m256i stored = mask == 255 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target))
                                         : _mm256_maskload_epi32(target, writes);
      packed = _mm256_or_si256(_mm256_and_si256(packed, r.writeMask),
                               _mm256_andnot_si256(r.writeMask, _mm256_or_si256(stored, r.targetAlpha)));
    }
    if (mask == 255) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), packed);
    } else {
      _mm256_maskstore_epi32(target, writes, packed);
    }
  }
  return drawn;
}

template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels = true>
uint32_t TexturedChunkAvx2(const DrawSetup& s, const Planes& p, const PixelPlan&, const StageSpan&, float cx, float oy,
                           int count, uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const TexturedTriangle8& r = TriangleOf(c, c.texturedSlot);
  if (r.finish)
    return TexturedSpanAvx2<kU, kV, kTwoLevels, kTexels, false, true>(s, p, p, r, r, cx, cx, oy, oy, count, count,
                                                                      colourAt, depthAt, c);
  return TexturedSpanAvx2<kU, kV, kTwoLevels, kTexels, false, false>(s, p, p, r, r, cx, cx, oy, oy, count, count,
                                                                     colourAt, depthAt, c);
}

// Two triangles' spans side by side in a row: the first's from its slot 0
// constants, the second's from slot 1, or the other way round.
template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels = true>
uint32_t TexturedPairAvx2(const DrawSetup& s, const Planes& p, const Planes& p2, uint32_t slot, float cx, float cx2,
                          float oy, float oy2, int split, int count, uint8_t* colourAt, uint8_t* depthAt,
                          Rasteriser::Chunk& c) {
  const TexturedTriangle8& r = TriangleOf(c, slot);
  if (r.finish)
    return TexturedSpanAvx2<kU, kV, kTwoLevels, kTexels, true, true>(s, p, p2, r, TriangleOf(c, slot ^ 1u), cx, cx2, oy,
                                                                     oy2, split, count, colourAt, depthAt, c);
  return TexturedSpanAvx2<kU, kV, kTwoLevels, kTexels, true, false>(s, p, p2, r, TriangleOf(c, slot ^ 1u), cx, cx2, oy,
                                                                    oy2, split, count, colourAt, depthAt, c);
}

// SampleChunk32's texels eight pixels at a time, with the footprints and
// weighing of the textured span loop; whole groups only.
template <AxisMode kU, AxisMode kV>
int SampleGroupsAvx2(const StageSetup& st, const StageSpan& span, const float* u, const float* v, uint32_t* out, int n,
                     TexturedFootprints& at) {
  auto view = [](const SamplerLevel& l) {
    return LevelView{l.bits, int32_t(l.pitch), l.width, l.height, l.scaleU, l.scaleV};
  };
  const LevelLanes8 level0(view(st.levels[0][span.level0])), level1(view(st.levels[0][span.level1]));
  const bool two = span.mix != 0;
  const __m256i mix = _mm256_set1_epi16(int16_t(span.mix));
  // Opaque texels weigh 255s into 255.
  const __m256i alpha = _mm256_set1_epi32(st.kind == TexelKind::Xrgb8888 ? int(0xFF000000u) : 0);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256 cu = _mm256_loadu_ps(u + j), cv = _mm256_loadu_ps(v + j);
    const FootprintRows8 rows0 = Rows8<kV>(level0, cv);
    Columns8<kU>(level0, cu, rows0, 0, j, at);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[0] + j), rows0.down);
    Split8 texel = Bilinear8(level0.bits, at, 0, j);
    if (two) {
      const FootprintRows8 rows1 = Rows8<kV>(level1, cv);
      Columns8<kU>(level1, cu, rows1, 1, j, at);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.down[1] + j), rows1.down);
      texel = Weigh8(texel, Bilinear8(level1.bits, at, 1, j), mix);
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

// Mirrored axes are few in a frame: their loops are made for one level with
// the other axis clamped or wrapped, and the general loops draw the rest.
TexturedPairLoop PairLoopForAvx2(int addressing, bool two, bool texels) {
  using enum AxisMode;
  if (!texels) return TexturedPairAvx2<Clamp, Clamp, false, false>;
  switch (addressing) {
    case kWrappedU | kWrappedV: return two ? TexturedPairAvx2<Wrap, Wrap, true> : TexturedPairAvx2<Wrap, Wrap, false>;
    case kWrappedU: return two ? TexturedPairAvx2<Wrap, Clamp, true> : TexturedPairAvx2<Wrap, Clamp, false>;
    case kWrappedV: return two ? TexturedPairAvx2<Clamp, Wrap, true> : TexturedPairAvx2<Clamp, Wrap, false>;
    case 0: return two ? TexturedPairAvx2<Clamp, Clamp, true> : TexturedPairAvx2<Clamp, Clamp, false>;
    case kMirroredU: return two ? nullptr : TexturedPairAvx2<Mirror, Clamp, false>;
    case kMirroredU | kWrappedV: return two ? nullptr : TexturedPairAvx2<Mirror, Wrap, false>;
    case kMirroredV: return two ? nullptr : TexturedPairAvx2<Clamp, Mirror, false>;
    case kWrappedU | kMirroredV: return two ? nullptr : TexturedPairAvx2<Wrap, Mirror, false>;
    default: return nullptr;
  }
}

// As PairLoopForAvx2.
TexturedChunkLoop TexturedLoopForAvx2(int addressing, bool two, bool texels) {
  using enum AxisMode;
  if (!texels) return TexturedChunkAvx2<Clamp, Clamp, false, false>;
  switch (addressing) {
    case kWrappedU | kWrappedV: return two ? TexturedChunkAvx2<Wrap, Wrap, true> : TexturedChunkAvx2<Wrap, Wrap, false>;
    case kWrappedU: return two ? TexturedChunkAvx2<Wrap, Clamp, true> : TexturedChunkAvx2<Wrap, Clamp, false>;
    case kWrappedV: return two ? TexturedChunkAvx2<Clamp, Wrap, true> : TexturedChunkAvx2<Clamp, Wrap, false>;
    case 0: return two ? TexturedChunkAvx2<Clamp, Clamp, true> : TexturedChunkAvx2<Clamp, Clamp, false>;
    case kMirroredU: return two ? nullptr : TexturedChunkAvx2<Mirror, Clamp, false>;
    case kMirroredU | kWrappedV: return two ? nullptr : TexturedChunkAvx2<Mirror, Wrap, false>;
    case kMirroredV: return two ? nullptr : TexturedChunkAvx2<Clamp, Mirror, false>;
    case kWrappedU | kMirroredV: return two ? nullptr : TexturedChunkAvx2<Wrap, Mirror, false>;
    default: return nullptr;
  }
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
