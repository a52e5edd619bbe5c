// Internal to the AVX2 and AVX-512 kernel sets: the textured span loop
// written once over a lane type `L`, which each set instantiates at its own
// width (eight lanes, sixteen). A mend to the loop is made here, once.
//
// Rules:
// - Only templates over `L` live here: each kernel set's file includes this
//   header after its own target options, so every instantiation is compiled
//   for that set alone, and no inline function is shared between sets.
// - `L` is a small struct of static functions: its width kWidth, float and
//   integer registers F and I, a lane mask M, and the operations below in
//   32-bit lanes (I32), 16-bit lanes (I16) and bytes (U8). Each must give
//   the same bits at every width: the loop's arithmetic is the general
//   loops', step by step (see GraphicsRasterSse2.cpp for the steps).
// - The loop reads the triangle's constants (TexturedTriangle8, made once by
//   PrepareTexturedAvx2) through L::Wide, which widens an eight-lane
//   register to the set's width.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "Platform/GraphicsRasterAvx2.h"
#include "Platform/GraphicsRasterLocal.h"

#if defined(ZORVEX_RASTER_AVX2)

namespace Platform::raster::lanes {

// A colour as two registers of 16-bit lanes, as the general loops weigh it:
// blue and red in `rb`, green and alpha in `ga`, one pixel per 32 bits.
template <class L>
struct Split {
  typename L::I rb, ga;
};

template <class L>
inline Split<L> SplitOf(typename L::I argb) {
  const typename L::I low = L::SetI32(0x00FF00FF);
  return Split<L>{L::And(argb, low), L::And(L::SrliI32(argb, 8), low)};
}

template <class L>
inline Split<L> Wide(const Split8& s) {
  return Split<L>{L::Wide(s.rb), L::Wide(s.ga)};
}

// a + (b - a) * w / 256 rounded in each 16-bit lane, as Lerp4.
template <class L>
inline typename L::I Weigh(typename L::I a, typename L::I b, typename L::I w) {
  const typename L::I sum = L::AddI16(L::MulloI16(a, L::SubI16(L::SetI16(256), w)), L::MulloI16(b, w));
  return L::SrliI16(L::AddI16(sum, L::SetI16(128)), 8);
}

template <class L>
inline Split<L> Weigh(const Split<L>& a, const Split<L>& b, typename L::I w) {
  return Split<L>{Weigh<L>(a.rb, b.rb, w), Weigh<L>(a.ga, b.ga, w)};
}

// Round(x / 255) in each 16-bit lane for x <= 255 * 255, as Div255: with
// y = x + 128, (y + (y >> 8)) >> 8 == (y * 257) >> 16.
template <class L>
inline typename L::I Div255(typename L::I x) {
  return L::MulhiU16(L::AddI16(x, L::SetI16(128)), L::SetI16(257));
}

// Mul in each 16-bit lane.
template <class L>
inline typename L::I Modulate(typename L::I a, typename L::I b) {
  return Div255<L>(L::MulloI16(a, b));
}

// As ToByte.
template <class L>
inline typename L::I Byte(typename L::F v) {
  const typename L::F scaled = L::AddF(L::MulF(v, L::SetF(255.0f)), L::SetF(0.5f));
  return L::TruncateF(L::MinF(L::MaxF(scaled, L::SetF(0.0f)), L::SetF(255.5f)));
}

// As FixedCoordinates: a NaN lands on the low limit.
template <class L>
inline typename L::I Fixed(typename L::F v, typename L::F scale) {
  const typename L::F e = L::SubF(L::MulF(v, scale), L::SetF(0.5f));
  const typename L::F limited = L::MinF(L::MaxF(e, L::SetF(-kCoordLimit)), L::SetF(kCoordLimit));
  const typename L::F f = L::MulF(limited, L::SetF(256.0f));
  const typename L::I i = L::TruncateF(f);
  return L::SubI32(i, L::Select(L::GreaterF(L::ToFloat(i), f), L::SetI32(1)));
}

// A level's numbers at the set's width, as LevelLanes8 holds them.
template <class L>
struct LevelLanes {
  typename L::F scaleU, scaleV;
  typename L::I lastX, lastY, pitch;
  const uint8_t* bits;
  explicit LevelLanes(const LevelLanes8& l)
      : scaleU(L::Wide(l.scaleU)),
        scaleV(L::Wide(l.scaleV)),
        lastX(L::Wide(l.lastX)),
        lastY(L::Wide(l.lastY)),
        pitch(L::Wide(l.pitch)),
        bits(l.bits) {}
};

// Texel indices along an axis of a power-of-two size (any size clamped), as
// Address gives them; `last` is the size less one.
template <class L, AxisMode kMode>
inline typename L::I AddressLanes(typename L::I i, typename L::I last) {
  if constexpr (kMode == AxisMode::Wrap) {
    return L::And(i, last);
  } else if constexpr (kMode == AxisMode::Mirror) {
    // The index within two sizes or its reflection, whichever is less.
    const typename L::I fold = L::Or(L::AddI32(last, last), L::SetI32(1));
    return L::MinI32(L::And(i, fold), L::AndNot(i, fold));
  } else {
    return L::MinI32(L::MaxI32(i, L::SetI32(0)), last);
  }
}

// The rows of the pixels' footprints in one level from their coordinates
// down: byte offsets of the top and bottom rows, and the weights down as
// w | w << 16.
template <class L>
struct FootprintRows {
  typename L::I top, bottom, down;
};

template <class L, AxisMode kV, class Level>
inline FootprintRows<L> RowsOf(const Level& level, typename L::F v) {
  const typename L::I fv = Fixed<L>(v, level.scaleV);
  const typename L::I y0 = L::SraiI32(fv, 8), y1 = L::AddI32(y0, L::SetI32(1));
  const typename L::I ya = AddressLanes<L, kV>(y0, level.lastY), yb = AddressLanes<L, kV>(y1, level.lastY);
  const typename L::I wy = L::And(fv, L::SetI32(255));
  return FootprintRows<L>{L::MulloI32(ya, level.pitch), L::MulloI32(yb, level.pitch), L::Or(wy, L::SlliI32(wy, 16))};
}

// The footprints of the pixels j on in one level, their columns from the
// coordinates across, stored as the sampling steps read them.
template <class L, AxisMode kU, class Level>
inline void Columns(const Level& level, typename L::F u, const FootprintRows<L>& rows, int level01, int j,
                    TexturedFootprints& out) {
  const typename L::I fu = Fixed<L>(u, level.scaleU);
  const typename L::I x0 = L::SraiI32(fu, 8), x1 = L::AddI32(x0, L::SetI32(1));
  const typename L::I xa = AddressLanes<L, kU>(x0, level.lastX), xb = AddressLanes<L, kU>(x1, level.lastX);
  const typename L::I left = L::SlliI32(xa, 2);
  L::Store(out.top[level01] + j, L::AddI32(rows.top, left));
  L::Store(out.bottom[level01] + j, L::AddI32(rows.bottom, left));
  L::Store(out.across[level01] + j, L::SlliI32(L::SubI32(xb, xa), 2));
  const typename L::I wx = L::And(fu, L::SetI32(255));
  L::Store(out.weightAcross[level01] + j, L::Or(wx, L::SlliI32(wx, 16)));
}

// The texels of pixels j on in a level, weighed across, then down, as
// Bilinear32 weighs them. With kClearCheck, `*clear` tells instead, with
// nothing weighed, that no texel read has alpha above the alpha byte of
// `clearAlpha` (so neither has a weighed one: a weighed alpha lies between
// the two it weighs). With kAlphaOnly, only green and alpha are weighed
// (`rb` is left 0).
template <class L, bool kClearCheck = false, bool kAlphaOnly = false>
[[gnu::always_inline]] inline Split<L> Bilinear(const uint8_t* bits, const TexturedFootprints& at, int level01, int j,
                                                bool* clear = nullptr, typename L::I clearAlpha = L::SetI32(0)) {
  using I = typename L::I;
  const int32_t* across = at.across[level01] + j;
  const bool adjacent = L::All(L::Equal(L::Load(across), L::SetI32(4)));
  I topLeft, topRight, bottomLeft, bottomRight;
  L::Texels(bits, at.top[level01] + j, across, adjacent, &topLeft, &topRight);
  const I weights = L::Load(at.weightAcross[level01] + j);
  const I down = L::Load(at.down[level01] + j);
  const I alphaBytes = L::SetI32(int(0xFF000000u));
  // A weight of 0 gives the first texel exactly ((a x 256 + 128) >> 8 == a):
  // pixels on texel centres, as screen-aligned images draw, skip the rest.
  const bool across0 = L::NoneOf(weights, weights);
  auto clearOf = [&](I most) { return L::NoneOf(L::SubsU8(most, clearAlpha), alphaBytes); };
  auto split = [](I argb) {
    const Split<L> both = SplitOf<L>(argb);
    return kAlphaOnly ? Split<L>{L::SetI32(0), both.ga} : both;
  };
  auto weigh = [](const Split<L>& a, const Split<L>& b, I w) {
    if constexpr (kAlphaOnly) {
      return Split<L>{a.rb, Weigh<L>(a.ga, b.ga, w)};
    } else {
      return Weigh<L>(a, b, w);
    }
  };
  if (L::NoneOf(down, down)) {
    if constexpr (kClearCheck) {
      *clear = clearOf(L::MaxU8(topLeft, topRight));
      if (*clear) return Split<L>{};
    }
    if (across0) return split(topLeft);
    return weigh(split(topLeft), split(topRight), weights);
  }
  L::Texels(bits, at.bottom[level01] + j, across, adjacent, &bottomLeft, &bottomRight);
  if constexpr (kClearCheck) {
    *clear = clearOf(L::MaxU8(L::MaxU8(topLeft, topRight), L::MaxU8(bottomLeft, bottomRight)));
    if (*clear) return Split<L>{};
  }
  const Split<L> top = weigh(split(topLeft), split(topRight), weights);
  const Split<L> bottom = weigh(split(bottomLeft), split(bottomRight), weights);
  return weigh(top, bottom, down);
}

// Of a pair's two values, the one each lane's pixel takes: `b` for the
// second triangle's.
template <class L, bool kPair>
[[gnu::always_inline]] inline typename L::F Pick(typename L::F a, typename L::F b, typename L::M second) {
  if constexpr (kPair) {
    return L::BlendF(second, a, b);
  } else {
    return a;
  }
}

// A chunk of a span as TexturedChunk draws it; returns the pixels drawn.
// Footprints, depth and colours are made L::kWidth pixels at a time, then
// the pixels are shaded as many at a time. `r` holds the triangle's
// constants (PrepareTexturedAvx2).
// With kPair, the chunk is two spans of a row side by side: pixels from
// `split` on are the second triangle's (`p2`, `r2`), whose span starts
// there; each pixel takes its own triangle's starts and steps, so it is
// what drawing the two spans one after the other gives. Pairs are of
// triangles without perspective whose levels and draw are the same.
template <class L, AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels, bool kPair, bool kFinish>
[[gnu::always_inline]] inline uint32_t TexturedSpan(const DrawSetup& s, const Planes& p, const Planes& p2,
                                                    const TexturedTriangle8& r, const TexturedTriangle8& r2, float cx,
                                                    float cx2, float oy, float oy2, int split, int count,
                                                    uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  using F = typename L::F;
  using I = typename L::I;
  using M = typename L::M;
  constexpr int kWidth = L::kWidth;
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const Rasteriser::RasterVertex& v2 = *p2.origin;
  auto start = [&](uint32_t k) { return L::SetF(v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy); };
  auto start2 = [&](uint32_t k) { return L::SetF(v2.a[k] + p2.dadx[k] * cx2 + p2.dady[k] * oy2); };
  const bool flatColour = r.flatColour;
  F colourStart[4], colourStart2[4], colourStep[4], colourStep2[4];
  if (!flatColour)
    for (uint32_t k = 0; k < 4; ++k) {
      colourStart[k] = start(k);
      colourStep[k] = L::Wide(r.colourStep[k]);
      if (kPair) {
        colourStart2[k] = start2(k);
        colourStep2[k] = L::Wide(r2.colourStep[k]);
      }
    }
  const uint32_t k = s.stages[0].attribute;
  const F uStart = start(k), vStart = start(k + 1);
  const F q0 = L::SetF(v0.q + p.dqdx * cx + p.dqdy * oy);
  const F z0 = L::SetF(v0.z + p.dzdx * cx + p.dzdy * oy);
  // Fog and the alpha test only in the kFinish loops, so the others pay nothing for them.
  const TexturedPlan::Fog fog = !kFinish ? TexturedPlan::Fog::None : kPair ? r.fog : r.spanFog;
  const bool fogReplaces = kFinish && !kPair && r.fogReplaces;
  const bool testedDepthWrite = kFinish && r.testedDepthWrite, clearDrawn = !kFinish || r.clearDrawn;
  const F fogStart = fog != TexturedPlan::Fog::None ? start(s.fogOffset) : L::SetF(0.0f);
  F uStart2 = uStart, vStart2 = vStart, z02 = z0, fogStart2 = fogStart;
  if (kPair) {
    uStart2 = start2(k);
    vStart2 = start2(k + 1);
    z02 = L::SetF(v2.z + p2.dzdx * cx2 + p2.dzdy * oy2);
    if (fog != TexturedPlan::Fog::None) fogStart2 = start2(s.fogOffset);
  }
  const I splitAt = L::SetI32(split);
  // Lanes of the second triangle.
  auto secondOf = [&](I lane) { return L::Greater(lane, L::SubI32(splitAt, L::SetI32(1))); };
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
  TexturedFootprints& at = c.footprints;
  const F none = L::SetF(0.0f);
  // References where the set's width is the constants' own (the target's
  // stores may alias them, so copies would be made at every span).
  const auto &dz = L::Wide(r.dz), &dz2 = L::Wide(r2.dz), &depthScale = L::Wide(r.depthScale);
  const auto &fixedW = L::Wide(r.fixedW), &fixedW2 = L::Wide(r2.fixedW), &dq = L::Wide(r.dq);
  const auto &uStep = L::Wide(r.uStep), &uStep2 = L::Wide(r2.uStep), &vStep = L::Wide(r.vStep),
             &vStep2 = L::Wide(r2.vStep);
  const auto &fogStep = L::Wide(r.fogStep), &fogStep2 = L::Wide(r2.fogStep);
  const auto& depthMax = L::Wide(r.depthMax);
  const auto &passLess = L::WideMask(r.passLess), &passEqual = L::WideMask(r.passEqual),
             &passGreater = L::WideMask(r.passGreater);
  auto depthOf = [&](F step, M second) {
    const F zc =
        L::MinF(L::MaxF(L::AddF(Pick<L, kPair>(z0, z02, second), L::MulF(Pick<L, kPair>(dz, dz2, second), step)), none),
                L::SetF(1.0f));
    return L::MinI32(L::TruncateF(L::AddF(L::MulF(zc, depthScale), L::SetF(0.5f))), depthMax);
  };
  auto diffuseOf = [&](F step, F w, M second) {
    auto channel = [&](int i) {
      return Byte<L>(L::MulF(L::AddF(Pick<L, kPair>(colourStart[i], colourStart2[i], second),
                                     L::MulF(Pick<L, kPair>(colourStep[i], colourStep2[i], second), step)),
                             w));
    };
    return L::Or(L::Or(L::SlliI32(channel(3), 24), L::SlliI32(channel(0), 16)),
                 L::Or(L::SlliI32(channel(1), 8), channel(2)));
  };
  const M noSecond = L::NoLanes();
  const I flatZ = !kPair && depthAt && flatDepth ? depthOf(none, noSecond) : L::SetI32(0);
  const auto &level0 = L::Level(r.level0), &level1 = L::Level(r.level1);
  FootprintRows<L> flatRows0{}, flatRows1{};
  if (!kPair && kTexels && flatRows) {
    const F v = L::MulF(L::AddF(vStart, L::MulF(vStep, none)), fixedW);
    flatRows0 = RowsOf<L, kV>(level0, v);
    if (kTwoLevels) flatRows1 = RowsOf<L, kV>(level1, v);
  }

  // Depth, the depth test and its writes, colours and footprints.
  uint64_t live = 0;
  for (int j = 0; j < count; j += kWidth) {
    const I lane = L::AddI32(L::SetI32(j), L::LaneIndices());
    const M second = kPair ? secondOf(lane) : noSecond;
    // Pixels of the second triangle count from its span's first.
    const F step = L::ToFloat(kPair ? L::SubI32(lane, L::Select(second, splitAt)) : lane);
    const M inside = L::Greater(L::SetI32(count), lane);
    M pass = inside;
    if (depthAt) {
      const I z = !kPair && flatDepth ? flatZ : depthOf(step, second);
      if (r.tail) L::Store(c.depth + j, z);
      // Nothing past the span is read or written; a whole group reads
      // plainly, as masked loads stall far longer on this path.
      int32_t* words = reinterpret_cast<int32_t*>(depthAt + size_t(j) * 4);
      const I stored = j + kWidth <= count ? L::Load(words) : L::LoadMasked(words, inside);
      const I old = L::SrliI32(stored, 8);
      pass = L::AndM(inside, L::OrM(L::OrM(L::AndM(L::Greater(old, z), passLess), L::AndM(L::Equal(old, z), passEqual)),
                                    L::AndM(L::Greater(z, old), passGreater)));
      const I written = L::Or(L::SlliI32(z, 8), L::And(stored, L::SetI32(255)));
      if (r.depthWrite && L::Bits(pass) != 0) L::StoreMasked(words, pass, written);
      // Written by the shading pass, for the pixels the alpha test keeps.
      if (testedDepthWrite) L::Store(c.depth + j, written);
    }
    const uint32_t bits = L::Bits(pass);
    if (bits == 0) continue;
    live |= uint64_t(bits) << j;
    if (r.allClear) continue;
    const F w = !kPair && perspective ? L::DivF(L::SetF(1.0f), L::AddF(q0, L::MulF(dq, step)))
                                      : Pick<L, kPair>(fixedW, fixedW2, second);
    if (!flatColour) L::Store(c.diffuse + j, diffuseOf(step, w, second));
    if (fog != TexturedPlan::Fog::None) {
      // The fog attribute and factor as FogAttribute and FogPass make them.
      const F d = L::MulF(L::AddF(Pick<L, kPair>(fogStart, fogStart2, second),
                                  L::MulF(Pick<L, kPair>(fogStep, fogStep2, second), step)),
                          w);
      I factor;
      if (fog == TexturedPlan::Fog::Linear) {
        factor = Byte<L>(L::DivF(L::SubF(L::Wide(r.fogEnd), d), L::Wide(r.fogRange)));
      } else if (fog == TexturedPlan::Fog::Step) {
        factor = L::Select(L::LessF(d, L::Wide(r.fogEnd)), L::SetI32(255));
      } else {
        factor = Byte<L>(d);
      }
      L::Store(c.args[0] + j, factor);
    }
    if (!kTexels) continue;
    const F u = L::MulF(
        L::AddF(Pick<L, kPair>(uStart, uStart2, second), L::MulF(Pick<L, kPair>(uStep, uStep2, second), step)), w);
    FootprintRows<L> rows0 = flatRows0, rows1 = flatRows1;
    if (kPair || !flatRows) {
      const F v = L::MulF(
          L::AddF(Pick<L, kPair>(vStart, vStart2, second), L::MulF(Pick<L, kPair>(vStep, vStep2, second), step)), w);
      rows0 = RowsOf<L, kV>(level0, v);
      if (kTwoLevels) rows1 = RowsOf<L, kV>(level1, v);
    }
    Columns<L, kU>(level0, u, rows0, 0, j, at);
    if (kTwoLevels) Columns<L, kU>(level1, u, rows1, 1, j, at);
    L::Store(at.down[0] + j, rows0.down);
    if (kTwoLevels) L::Store(at.down[1] + j, rows1.down);
  }
  if (live == 0) return 0;
  if (r.tail) {
    for (int j = 0; j < count; ++j) c.live[j] = uint8_t((live >> j) & 1);
    colourAt = reinterpret_cast<uint8_t*>(c.colours[2]);
  }
  if (r.allClear) return clearDrawn ? uint32_t(std::popcount(live)) : 0;

  const I full = L::SetI16(255);
  const I alphaHigh = L::SetI32(int(0xFFFF0000u));
  const uint8_t* bits0 = level0.bits;
  const uint8_t* bits1 = level1.bits;
  const bool blend = r.blend, clearKept = r.clearKept, clearTexels = r.clearTexels, alphaTest = kFinish && r.alphaTest;
  // A pair's pixels are such pixels under the lower of its triangles' bounds.
  const I clearAlpha = kPair ? L::MinU8(L::Wide(r.clearAlpha), L::Wide(r2.clearAlpha)) : L::Wide(r.clearAlpha);
  const Split<L> flatSplit = Wide<L>(r.flatSplit), flatSplit2 = Wide<L>(r2.flatSplit);
  const Split<L> fogColour = Wide<L>(r.fogColour);
  const Split<L> texelForce = Wide<L>(r.texelForce), diffuseForce = Wide<L>(r.diffuseForce);
  const auto &mix = L::Wide(r.mix), &targetAlpha = L::Wide(r.targetAlpha), &writeMask = L::Wide(r.writeMask);
  const auto& alphaRef = L::Wide(r.alphaRef);
  const auto &alphaLess = L::WideMask(r.alphaLess), &alphaEqual = L::WideMask(r.alphaEqual),
             &alphaGreater = L::WideMask(r.alphaGreater);
  constexpr uint32_t kAllLanes = kWidth == 32 ? ~0u : (1u << kWidth) - 1;
  uint32_t drawn = 0;
  for (int j = 0; j < count; j += kWidth) {
    uint32_t mask = uint32_t(live >> j) & kAllLanes;
    if (mask == 0) continue;
    Split<L> texel{L::SetI32(0), L::SetI32(0)};
    // Under a fog that replaces colours only the texels' green and alpha count.
    if (clearTexels) {
      bool clear = false;
      texel = fogReplaces ? Bilinear<L, true, true>(bits0, at, 0, j, &clear, clearAlpha)
                          : Bilinear<L, true>(bits0, at, 0, j, &clear, clearAlpha);
      if (clear) {
        if (clearDrawn) drawn += uint32_t(std::popcount(mask));
        continue;
      }
    } else if constexpr (kTexels) {
      texel = fogReplaces ? Bilinear<L, false, true>(bits0, at, 0, j) : Bilinear<L>(bits0, at, 0, j);
      if constexpr (kTwoLevels) texel = Weigh<L>(texel, Bilinear<L>(bits1, at, 1, j), mix);
    }
    Split<L> diffuse = flatSplit;
    if (!flatColour) {
      diffuse = SplitOf<L>(L::Load(c.diffuse + j));
    } else if (kPair) {
      const M second = secondOf(L::AddI32(L::SetI32(j), L::LaneIndices()));
      diffuse =
          Split<L>{L::BlendI(second, flatSplit.rb, flatSplit2.rb), L::BlendI(second, flatSplit.ga, flatSplit2.ga)};
    }
    Split<L> colour{
        fogReplaces ? fogColour.rb : Modulate<L>(L::Or(texel.rb, texelForce.rb), L::Or(diffuse.rb, diffuseForce.rb)),
        Modulate<L>(L::Or(texel.ga, texelForce.ga), L::Or(diffuse.ga, diffuseForce.ga))};
    int32_t* target = reinterpret_cast<int32_t*>(colourAt + size_t(j) * 4);
    M writes = L::FromBits(mask);
    if (alphaTest) {
      const I alpha = L::SrliI32(colour.ga, 16);
      writes = L::AndM(writes, L::OrM(L::OrM(L::AndM(L::Greater(alphaRef, alpha), alphaLess),
                                             L::AndM(L::Equal(alpha, alphaRef), alphaEqual)),
                                      L::AndM(L::Greater(alpha, alphaRef), alphaGreater)));
      mask = L::Bits(writes);
      if (mask == 0) continue;
      if (testedDepthWrite) {
        int32_t* words = reinterpret_cast<int32_t*>(depthAt + size_t(j) * 4);
        const I written = L::Load(c.depth + j);
        if (mask == kAllLanes) {
          L::Store(words, written);
        } else {
          L::StoreMasked(words, writes, written);
        }
      }
    }
    drawn += uint32_t(std::popcount(mask));
    if (clearKept && L::NoneOf(colour.ga, L::Select(writes, alphaHigh))) continue;
    if (fog != TexturedPlan::Fog::None) {
      // Lerp towards the fog colour, alpha kept (Lerp(a, x, 255) == a).
      const I factor = L::Load(c.args[0] + j);
      if (!L::All(L::Equal(factor, L::SetI32(255)))) {
        const I rb = L::Or(factor, L::SlliI32(factor, 16));
        const I ga = L::Or(factor, L::SetI32(0x00FF0000));
        colour.rb = Div255<L>(L::AddI16(L::MulloI16(colour.rb, rb), L::MulloI16(fogColour.rb, L::SubI16(full, rb))));
        colour.ga = Div255<L>(L::AddI16(L::MulloI16(colour.ga, ga), L::MulloI16(fogColour.ga, L::SubI16(full, ga))));
      }
    } else if (fogReplaces) {
      // Red and blue are the fog colour's already; green from its lanes,
      // alpha from the pixel's.
      colour.ga = L::BlendEvenI16(colour.ga, fogColour.ga);
    }
    const bool whole = mask == kAllLanes;
    if (blend) {
      const I stored = whole ? L::Load(target) : L::LoadMasked(target, writes);
      const Split<L> old = SplitOf<L>(L::Or(stored, targetAlpha));
      if (r.add) {
        // s x f + d x 255 passes 16 bits: each channel in 32-bit lanes,
        // rounded as Div255 and clamped.
        const I top = L::SetI32(255), low = L::SetI32(0xFFFF);
        const I f = r.addInverse ? L::SubI32(top, L::SrliI32(old.ga, 16)) : L::SrliI32(colour.ga, 16);
        auto add = [&](I source, I target) {
          const I x =
              L::AddI32(L::AddI32(L::MulloI32(source, f), L::SubI32(L::SlliI32(target, 8), target)), L::SetI32(128));
          return L::MinI32(L::SrliI32(L::AddI32(x, L::SrliI32(x, 8)), 8), top);
        };
        auto both = [&](I source, I target) {
          return L::Or(L::SlliI32(add(L::SrliI32(source, 16), L::SrliI32(target, 16)), 16),
                       add(L::And(source, low), L::And(target, low)));
        };
        colour.rb = both(colour.rb, old.rb);
        colour.ga = both(colour.ga, old.ga);
      } else if (r.screen) {
        // s x (255 - d) + d x 255 stays within 255 x 255.
        colour.rb = Div255<L>(L::AddI16(L::MulloI16(colour.rb, L::SubI16(full, old.rb)), L::MulloI16(old.rb, full)));
        colour.ga = Div255<L>(L::AddI16(L::MulloI16(colour.ga, L::SubI16(full, old.ga)), L::MulloI16(old.ga, full)));
      } else {
        // The source alpha in both lanes of each pixel.
        const I alpha = L::Or(L::SrliI32(colour.ga, 16), L::And(colour.ga, alphaHigh));
        const I inverse = L::SubI16(full, alpha);
        colour.rb = Div255<L>(L::AddI16(L::MulloI16(colour.rb, alpha), L::MulloI16(old.rb, inverse)));
        colour.ga = Div255<L>(L::AddI16(L::MulloI16(colour.ga, alpha), L::MulloI16(old.ga, inverse)));
      }
    }
    I packed = L::Or(colour.rb, L::SlliI32(colour.ga, 8));
    if (r.masked) {
      const I stored = whole ? L::Load(target) : L::LoadMasked(target, writes);
      packed = L::Or(L::And(packed, writeMask), L::AndNot(writeMask, L::Or(stored, targetAlpha)));
    }
    if (whole) {
      L::Store(target, packed);
    } else {
      L::StoreMasked(target, writes, packed);
    }
  }
  return drawn;
}

// A chunk of one triangle's span, from the constants in the chunk's slot.
template <class L, AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
uint32_t ChunkLoop(const DrawSetup& s, const Planes& p, const PixelPlan&, const StageSpan&, float cx, float oy,
                   int count, uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const TexturedTriangle8& r = TriangleOf(c, c.texturedSlot);
  if (r.finish)
    return TexturedSpan<L, kU, kV, kTwoLevels, kTexels, false, true>(s, p, p, r, r, cx, cx, oy, oy, count, count,
                                                                     colourAt, depthAt, c);
  return TexturedSpan<L, kU, kV, kTwoLevels, kTexels, false, false>(s, p, p, r, r, cx, cx, oy, oy, count, count,
                                                                    colourAt, depthAt, c);
}

// Two triangles' spans side by side in a row: the first's from its slot's
// constants, the second's from the other slot.
template <class L, AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
uint32_t PairLoop(const DrawSetup& s, const Planes& p, const Planes& p2, uint32_t slot, float cx, float cx2, float oy,
                  float oy2, int split, int count, uint8_t* colourAt, uint8_t* depthAt, Rasteriser::Chunk& c) {
  const TexturedTriangle8& r = TriangleOf(c, slot);
  if (r.finish)
    return TexturedSpan<L, kU, kV, kTwoLevels, kTexels, true, true>(s, p, p2, r, TriangleOf(c, slot ^ 1u), cx, cx2, oy,
                                                                    oy2, split, count, colourAt, depthAt, c);
  return TexturedSpan<L, kU, kV, kTwoLevels, kTexels, true, false>(s, p, p2, r, TriangleOf(c, slot ^ 1u), cx, cx2, oy,
                                                                   oy2, split, count, colourAt, depthAt, c);
}

// The set's loops as LoopByAddressing picks them.
template <class L>
struct ChunkLoops {
  using Fn = TexturedChunkLoop;
  template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
  static constexpr Fn Of = ChunkLoop<L, kU, kV, kTwoLevels, kTexels>;
};
template <class L>
struct PairLoops {
  using Fn = TexturedPairLoop;
  template <AxisMode kU, AxisMode kV, bool kTwoLevels, bool kTexels>
  static constexpr Fn Of = PairLoop<L, kU, kV, kTwoLevels, kTexels>;
};

}  // namespace Platform::raster::lanes

#endif
