// The software rasteriser of the graphics device: its settings, the choice
// of kernel set and the walk of a triangle's rows in chunks through the
// textured span loops or the general loops. Its parts:
//   GraphicsRasterBands.cpp   draws, kept triangles, bands, the queue and lanes
//   GraphicsClip.cpp          clipping of shaded triangles
//   GraphicsRasterSetup.cpp   a draw's plan and a triangle's planes
//   GraphicsRasterSample.cpp  texture sampling of the general loops
//   GraphicsRasterPixels.cpp  the general loops: combiner, tests, fog, blending, writes
//   GraphicsRasterAlpha.cpp   pixels that surely read only alpha-0 texels
//   GraphicsRasterSse2.cpp, GraphicsRasterAvx2.cpp, GraphicsRasterAvx512.cpp
//                             the kernel sets' textured span loops
// GraphicsRasterLocal.h holds what these files share.
#include "Platform/GraphicsRaster.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Platform/GraphicsRasterLocal.h"

namespace Platform {

namespace raster {

RasterKernels gKernels = RasterKernels::Sse2;
bool gKernelsChosen = false;
// A band of 32 rows of a 640-pixel target with 32-bit colour and depth is
// 160 KiB: it stays in the second-level cache while a draw covers it.
uint32_t gBandRows = 32;
uint32_t gRasterLanes = 0;

}  // namespace raster

using namespace raster;

bool RasterKernelsSupported(RasterKernels kernels) {
  if (kernels == RasterKernels::Sse2) return true;
#if defined(ZORVEX_RASTER_AVX2)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (kernels == RasterKernels::Avx2) return avx2;
  return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

bool SetRasterKernels(RasterKernels kernels) {
  if (!RasterKernelsSupported(kernels)) return false;
  gKernels = kernels;
  gKernelsChosen = true;
  return true;
}

RasterKernels GetRasterKernels() { return gKernels; }

void SetRasterBandRows(uint32_t rows) { gBandRows = rows; }
void SetRasterThreads(uint32_t lanes) { gRasterLanes = lanes < kMaxRasterLanes ? lanes : kMaxRasterLanes; }
uint32_t GetRasterThreads() { return RasterLanes(); }
uint32_t GetRasterBandRows() { return gBandRows; }

namespace {

// The textured span loop for a span's levels and addressing; null when the
// general loops must draw it.
TexturedChunkLoop TexturedLoopFor(const StageSetup& st, bool texels, const StageSpan& span, RasterKernels kernels) {
#if defined(__SSE2__)
  int addressing = 0;
  bool two = false;
  if (texels) {
    two = span.mix != 0;
    for (const SamplerLevel* l : {&st.levels[0][span.level0], &st.levels[0][span.level1]})
      if (l->pitch > 32767 || l->height > 32767) return nullptr;
    addressing = BilinearAddressing(st, span);
  }
#if defined(ZORVEX_RASTER_AVX2)
  if (kernels == RasterKernels::Avx512) return TexturedLoopForAvx512(addressing, two, texels);
  if (kernels == RasterKernels::Avx2) return TexturedLoopForAvx2(addressing, two, texels);
#endif
  return TexturedLoopForSse2(addressing, two, texels);
#else
  (void)st, (void)texels, (void)span, (void)kernels;
  return nullptr;
#endif
}

// The pair loop for two triangles' spans whose single loops TexturedLoopFor
// gives for `span`; null where there is none (the SSE2 kernels).
TexturedPairLoop PairLoopFor(const StageSetup& st, bool texels, const StageSpan& span, RasterKernels kernels) {
#if defined(ZORVEX_RASTER_AVX2)
  if (!RunsAvx2Loops(kernels)) return nullptr;
  return PairLoopForAvx2(texels ? BilinearAddressing(st, span) : 0, span.mix != 0, texels);
#else
  (void)st, (void)texels, (void)span, (void)kernels;
  return nullptr;
#endif
}

// Makes what the kernels of TexturedLoopFor read of a triangle into a slot
// of the chunk, before its first chunk and again whenever its span's
// levels change (`sameTriangle`: the slot was made for this triangle).
void PrepareTextured(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan& span,
                     RasterKernels kernels, Rasteriser::Chunk& c, uint32_t slot = 0, bool sameTriangle = false,
                     bool passes = false) {
  c.texturedSlot = slot;
#if defined(ZORVEX_RASTER_AVX2)
  if (RunsAvx2Loops(kernels)) PrepareTexturedAvx2(s, p, plan, span, c, slot, sameTriangle, passes);
#else
  (void)s, (void)p, (void)plan, (void)span, (void)kernels, (void)sameTriangle, (void)passes;
#endif
}

}  // namespace

// Two triangles over the same rows, as FillRows draws the first and then
// the second. Where a row's two spans meet end to end they go to the pair
// loop as one chunk; elsewhere each span is drawn alone, the first's
// before the second's. Each pixel is drawn by its own triangle's planes,
// and a pixel both cover sees them in the same order, so the result is
// the same.
void Rasteriser::FillPair(const RasterVertex* a, float areaA, const RasterVertex* b, float areaB, int rowStart,
                          int rowEnd) {
  const DrawSetup& s = *mpSetup;
  // The pair loop draws no perspective: leave such pairs before their planes.
  if (Perspective(a[0], a[1], a[2]) || Perspective(b[0], b[1], b[2])) {
    FillRows(a[0], a[1], a[2], areaA, rowStart, rowEnd);
    FillRows(b[0], b[1], b[2], areaB, rowStart, rowEnd);
    return;
  }
  const PixelPlan& plan = DrawPlan().pixels;
  const Planes planes[2] = {PlanesOf(s, a[0], a[1], a[2], 1.0f / areaA), PlanesOf(s, b[0], b[1], b[2], 1.0f / areaB)};
  StageSpan spans[2][kMaxTextureStages];
  TexturedChunkLoop loop = nullptr;
  TexturedPairLoop pair = nullptr;
  // Both without perspective (one level choice each), with the same levels
  // and loop, and both flat or both shaded; a flat alpha of 0 (which the
  // loop passes over whole) in both or neither.
  if (plan.textured && !plan.texturedPlan.tail && !planes[0].perspective && !planes[1].perspective &&
      planes[0].flatDiffuse == planes[1].flatDiffuse &&
      (!planes[0].flatDiffuse || (planes[0].flatColour >> 24 == 0) == (planes[1].flatColour >> 24 == 0))) {
    ChooseSpanLevels(s, planes[0], 0.0f, 0.0f, 1, spans[0]);
    ChooseSpanLevels(s, planes[1], 0.0f, 0.0f, 1, spans[1]);
    const StageSpan& l = spans[0][0];
    const StageSpan& r = spans[1][0];
    loop = TexturedLoopFor(s.stages[0], plan.texturedPlan.texels, l, gKernels);
    if (loop && l.level0 == r.level0 && l.level1 == r.level1 && l.mix == r.mix && l.linear == r.linear &&
        loop == TexturedLoopFor(s.stages[0], plan.texturedPlan.texels, r, gKernels))
      pair = PairLoopFor(s.stages[0], plan.texturedPlan.texels, l, gKernels);
  }
  if (!pair) {
    FillRows(a[0], a[1], a[2], areaA, rowStart, rowEnd);
    FillRows(b[0], b[1], b[2], areaB, rowStart, rowEnd);
    return;
  }
  Chunk& c = *mpChunk;
  PrepareTextured(s, planes[0], plan, spans[0][0], gKernels, c, 0);
  PrepareTextured(s, planes[1], plan, spans[1][0], gKernels, c, 1);
  const RowEdges edges[2] = {RowEdges(CornersDown(a[0], a[1], a[2])), RowEdges(CornersDown(b[0], b[1], b[2]))};
  const RasterVertex* origins[2] = {&a[0], &b[0]};
  const float clipLeft = float(s.clipX0), clipRight = float(s.clipX1);
  for (int y = rowStart; y < rowEnd; ++y) {
    const float cy = float(y) + 0.5f;
    int xs[2], xe[2];
    edges[0].Span(cy, clipLeft, clipRight, &xs[0], &xe[0]);
    edges[1].Span(cy, clipLeft, clipRight, &xs[1], &xe[1]);
    uint8_t* colourRow = s.colour + size_t(y) * s.colourPitch;
    uint8_t* depthRow = s.depth ? s.depth + size_t(y) * s.depthPitch : nullptr;
    const bool both = xs[0] < xe[0] && xs[1] < xe[1];
    const int total = (xe[0] - xs[0]) + (xe[1] - xs[1]);
    if (both && total <= kChunk && (xe[0] == xs[1] || xe[1] == xs[0])) {
      const uint32_t first = xe[0] == xs[1] ? 0 : 1, second = first ^ 1u;
      const int x = xs[first], split = xe[first] - xs[first];
      const float cx = float(x) + 0.5f - origins[first]->x;
      const float cx2 = float(xs[second]) + 0.5f - origins[second]->x;
      stats.pixels += pair(s, planes[first], planes[second], first, cx, cx2, cy - origins[first]->y,
                           cy - origins[second]->y, split, total, colourRow + size_t(x) * plan.colourBytes,
                           depthRow ? depthRow + size_t(x) * plan.depthBytes : nullptr, c);
      continue;
    }
    for (uint32_t t = 0; t < 2; ++t) {
      c.texturedSlot = t;
      const float oy = cy - origins[t]->y;
      for (int xc = xs[t]; xc < xe[t]; xc += kChunk) {
        const int count = xe[t] - xc < kChunk ? xe[t] - xc : kChunk;
        const float cx = float(xc) + 0.5f - origins[t]->x;
        stats.pixels += loop(s, planes[t], plan, spans[t][0], cx, oy, count, colourRow + size_t(xc) * plan.colourBytes,
                             depthRow ? depthRow + size_t(xc) * plan.depthBytes : nullptr, c);
      }
    }
  }
}

void Rasteriser::FillRows(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2, float area,
                          int rowStart, int rowEnd) {
  const DrawSetup& s = *mpSetup;
  const RowEdges edges(CornersDown(v0, v1, v2));
  const int y0 = rowStart, y1 = rowEnd;

  const Planes planes = PlanesOf(s, v0, v1, v2, 1.0f / area);
  const PixelPlan& plan = DrawPlan().pixels;
  const float clipLeft = float(s.clipX0), clipRight = float(s.clipX1);

  // Without perspective the level of detail is the same on every span; some
  // draws' levels do not follow it at all.
  StageSpan spans[kMaxTextureStages];
  const bool spanLevels = plan.needShade && planes.perspective && mpPlan->levelsPerSpan;
  if (plan.needShade && !spanLevels) ChooseSpanLevels(s, planes, 0.0f, 0.0f, 1, spans);
  TexturedChunkLoop textured = nullptr;
  const bool passes = plan.textured && RunsAvx2Loops(gKernels) && AlphaTestPasses(s, planes, plan, v1, v2, y0, y1);
  if (plan.textured && !spanLevels) {
    textured = TexturedLoopFor(s.stages[0], plan.texturedPlan.texels, spans[0], gKernels);
    if (textured) PrepareTextured(s, planes, plan, spans[0], gKernels, *mpChunk, 0, false, passes);
  }
  bool prepared = false;
  StageSpan looped;  // the span `textured` was chosen for

  // Decals spread over a whole mesh leave most of its rows alone: runs of
  // rows are shown at once to read only alpha-0 texels, rows below
  // `zeroRowsEnd`, so that they skip the row-by-row proof. A run that
  // cannot be shown is halved down to a few rows, left to that proof (to
  // `zeroTriedEnd`); after each run shown the next one tried is twice as long.
  constexpr int kFewestZeroRows = 4, kMostZeroRows = 64;
  // The textured loops shade every pixel they are given: theirs are passed
  // over only where such pixels leave everything alone, with nothing
  // before shading (soft sprites, which the alpha test cuts out).
  auto zeroAlpha = [&] { return plan.zeroAlphaStages != 0 && (!textured || !plan.earlyTests); };
  const bool zeroRows = zeroAlpha() && !spanLevels;
  int zeroRowsEnd = y0, zeroTriedEnd = y0, zeroRun = kMostZeroRows;
  auto rowsZero = [&](int from, int to) {
    int left = INT_MAX, right = INT_MIN;
    for (int y = from; y < to; ++y) {
      int xs, xe;
      edges.Span(float(y) + 0.5f, clipLeft, clipRight, &xs, &xe);
      if (xs >= xe) continue;
      left = std::min(left, xs);
      right = std::max(right, xe);
    }
    return left >= right || RowsSurelyZero(s, planes, plan, spans, float(left) + 0.5f - v0.x, right - left,
                                           float(from) + 0.5f - v0.y, float(to - 1) + 0.5f - v0.y, mpPlan->alphaBoxes);
  };

  for (int y = y0; y < y1; ++y) {
    const float cy = float(y) + 0.5f;
    int xs, xe;
    edges.Span(cy, clipLeft, clipRight, &xs, &xe);
    if (xs >= xe) continue;
    const float oy = cy - v0.y;

    if (zeroRows && y >= zeroRowsEnd && y >= zeroTriedEnd) {
      for (int run = zeroRun;; run /= 2) {
        const int end = std::min(y + run, y1);
        if (rowsZero(y, end)) {
          zeroRowsEnd = end;
          zeroRun = std::min(2 * run, kMostZeroRows);
          break;
        }
        if (run <= kFewestZeroRows) {
          zeroTriedEnd = end;
          zeroRun = kFewestZeroRows;
          break;
        }
      }
    }
    // Without depth or stencil before shading such a row changes nothing.
    const bool zeroRow = y < zeroRowsEnd;
    if (zeroRow && !plan.earlyTests) continue;

    if (spanLevels) {
      ChooseSpanLevels(s, planes, float(xs) + 0.5f - v0.x, oy, xe - xs, spans);
      // The loop follows the levels, the filter and whether two are mixed.
      const StageSpan& l = spans[0];
      if (plan.textured && (!prepared || l.level0 != looped.level0 || l.level1 != looped.level1 ||
                            (l.mix != 0) != (looped.mix != 0) || l.linear != looped.linear)) {
        textured = TexturedLoopFor(s.stages[0], plan.texturedPlan.texels, l, gKernels);
        looped = l;
      }
      if (textured) PrepareTextured(s, planes, plan, spans[0], gKernels, *mpChunk, 0, prepared, passes);
      prepared = textured != nullptr;
    }

    // The row's pixels that surely read only alpha-0 texels.
    int zeroLeft = zeroRow ? xe : xs, zeroRight = xe;
    const bool rowZeroAlpha = zeroAlpha();
    if (rowZeroAlpha && !zeroRow)
      ZeroAlphaRow(s, planes, plan, spans, xs, xe, v0.x, oy, mpPlan->alphaBoxes, &zeroLeft, &zeroRight);

    uint8_t* colourRow = s.colour + size_t(y) * s.colourPitch;
    uint8_t* depthRow = s.depth ? s.depth + size_t(y) * s.depthPitch : nullptr;
    Chunk& c = *mpChunk;
    for (int xc = xs; xc < xe; xc += kChunk) {
      int count = xe - xc < kChunk ? xe - xc : kChunk;
      const float cx = float(xc) + 0.5f - v0.x;
      uint8_t* colourAt = colourRow + size_t(xc) * plan.colourBytes;
      uint8_t* depthAt = depthRow ? depthRow + size_t(xc) * plan.depthBytes : nullptr;
      if (textured) {
        if (rowZeroAlpha) {
          if (xc + count <= zeroLeft || xc >= zeroRight) continue;
          count = std::min(count, zeroRight - xc);  // see below
        }
        const uint32_t drawn = textured(s, planes, plan, spans[0], cx, oy, count, colourAt, depthAt, c);
        if (!plan.texturedPlan.tail) {
          stats.pixels += drawn;
        } else if (drawn != 0) {
          if (s.fog) FogAttribute(s, planes, cx, oy, count, c);
          stats.pixels += plan.passWrites
                              ? WritePixelsByPasses(s, plan, c.colours[2], colourAt, depthAt, count, c, true)
                              : WritePixels(s, plan, c.colours[2], colourAt, depthAt, count, c);
        }
        continue;
      }
      if (plan.zeroAlphaStages != 0) {
        // The stages' coordinates first: most such chunks end there.
        if (xc + count <= zeroLeft || xc >= zeroRight) {
          stats.pixels += SurelyZeroChunk(s, planes, plan, cx, oy, count, depthAt, c);
          continue;
        }
        // Without depth or stencil before shading the pixels from
        // `zeroRight` on change nothing; the others keep their values, which
        // count from the chunk's first pixel.
        if (!plan.earlyTests) count = std::min(count, zeroRight - xc);
        uint32_t drawn = 0;
        if (ZeroAlphaChunk(s, planes, plan, spans, cx, oy, count, depthAt, c, mpPlan->alphaBoxes, &drawn)) {
          stats.pixels += drawn;
          continue;
        }
      } else {
        Interpolate(s, planes, plan, cx, oy, count, c);
      }
      const int alive = EarlyTests(s, plan, depthAt, count, c);
      if (alive == 0) continue;
      if (!plan.needShade) {
        if (s.visibility) AddVisible(s, uint32_t(alive));
        stats.pixels += uint64_t(alive);
        continue;
      }
      ColoursOf(s, count, c);
      const uint32_t* colours = CombineChunk(s, spans, c, count);
      stats.pixels += plan.passWrites ? WritePixelsByPasses(s, plan, colours, colourAt, depthAt, count, c)
                                      : WritePixels(s, plan, colours, colourAt, depthAt, count, c);
    }
  }
}

}  // namespace Platform
