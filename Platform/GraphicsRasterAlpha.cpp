// Pixels whose final alpha is surely 0 and so cannot change the target:
// boxes of texels whose alpha is not 0, kept per level across draws until
// their memory is written, and the bounds that show a chunk, a row or a run
// of rows reads only texels outside them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

// Boxes found by earlier draws, by the memory and shape of their level. One
// stands until a door to device memory hands out its texels for writing
// (ForgetTexels), which a texture's memory also goes through before it is
// freed and taken again. A texture may be filled on another thread than the
// one drawing, hence the lock.
struct KnownAlphaBox {
  uintptr_t bits = 0;  // 0: free
  uint32_t pitch = 0;
  int32_t width = 0, height = 0;
  int16_t box[4] = {};
};
constexpr uint32_t kKnownAlphaBoxes = 16;
KnownAlphaBox gKnownAlphaBoxes[kKnownAlphaBoxes];
uint32_t gKnownAlphaBoxesNext = 0;
std::atomic_flag gKnownAlphaBoxesBusy;

class KnownAlphaBoxesLock {
 public:
  KnownAlphaBoxesLock() {
    while (gKnownAlphaBoxesBusy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~KnownAlphaBoxesLock() { gKnownAlphaBoxesBusy.clear(std::memory_order_release); }
};

bool FindKnownAlphaBox(const SamplerLevel& l, int16_t* box) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(l.bits);
  KnownAlphaBoxesLock lock;
  for (const KnownAlphaBox& k : gKnownAlphaBoxes)
    if (k.bits == bits && k.pitch == l.pitch && k.width == l.width && k.height == l.height) {
      std::memcpy(box, k.box, sizeof k.box);
      return true;
    }
  return false;
}

void KeepAlphaBox(const SamplerLevel& l, const int16_t* box) {
  KnownAlphaBoxesLock lock;
  KnownAlphaBox& k = gKnownAlphaBoxes[gKnownAlphaBoxesNext++ % kKnownAlphaBoxes];
  k.bits = reinterpret_cast<uintptr_t>(l.bits);
  k.pitch = l.pitch;
  k.width = l.width;
  k.height = l.height;
  std::memcpy(k.box, box, sizeof k.box);
}

const int16_t* AlphaBoxOf(const DrawSetup& s, const SamplerLevel& l, int stage, uint32_t index, AlphaBoxes& boxes) {
  const uint8_t key = uint8_t(stage << 4 | int(index));
  const uint32_t filled = std::min(boxes.count, AlphaBoxes::kSlots);
  for (uint32_t i = 0; i < filled; ++i)
    if (boxes.key[i] == key) return boxes.box[i];
  const uint32_t slot = boxes.count++ % AlphaBoxes::kSlots;
  boxes.key[slot] = key;
  // A texture drawn into by this draw changes under it: its box holds every
  // texel, so no footprint misses it.
  const uintptr_t target = reinterpret_cast<uintptr_t>(s.colour);
  const uintptr_t targetEnd = target + uintptr_t(s.colourPitch) * uintptr_t(s.clipY1);
  const uintptr_t bits = reinterpret_cast<uintptr_t>(l.bits);
  const uintptr_t bitsEnd = bits + uintptr_t(l.pitch) * uintptr_t(l.height);
  if (bits < targetEnd && target < bitsEnd) {
    const int16_t full[4] = {0, 0, int16_t(l.width - 1), int16_t(l.height - 1)};
    std::memcpy(boxes.box[slot], full, sizeof full);
    return boxes.box[slot];
  }
  // Nor is a box kept past this draw when its depth may write the level.
  const uintptr_t depth = reinterpret_cast<uintptr_t>(s.depth);
  const uintptr_t depthEnd = depth + uintptr_t(s.depthPitch) * uintptr_t(s.clipY1);
  const bool keep = s.stages[stage].ownedTexels && !(s.depth && bits < depthEnd && depth < bitsEnd);
  if (keep && FindKnownAlphaBox(l, boxes.box[slot])) return boxes.box[slot];
  int32_t b[4] = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
  for (int32_t y = 0; y < l.height; ++y) {
    const uint8_t* row = l.bits + size_t(y) * l.pitch;
    int32_t first = -1, last = -1, x = 0;
#if defined(__SSE2__)
    // A level is scanned again whenever it may have changed: sixteen texels at a time, and the
    // four-texel groups of those with alpha.
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u)), zero = _mm_setzero_si128();
    auto load = [&](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * size_t(at))); };
    auto group = [&](int32_t at) {
      const unsigned seen =
          ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(load(at), alpha), zero)))) & 15u;
      if (seen == 0) return;
      if (first < 0) first = at + std::countr_zero(seen);
      last = at + 31 - std::countl_zero(seen);
    };
    for (; x + 16 <= l.width; x += 16) {
      const __m128i any = _mm_or_si128(_mm_or_si128(load(x), load(x + 4)), _mm_or_si128(load(x + 8), load(x + 12)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, alpha), zero)) == 0xFFFF) continue;
      for (int32_t at = x; at < x + 16; at += 4) group(at);
    }
    for (; x + 4 <= l.width; x += 4) group(x);
#endif
    for (; x < l.width; ++x)
      if (Load32(row + 4 * size_t(x)) >> 24) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    b[0] = std::min(b[0], first);
    b[2] = std::max(b[2], last);
    b[1] = std::min(b[1], y);
    b[3] = y;
  }
  for (int k = 0; k < 4; ++k) boxes.box[slot][k] = int16_t(b[k]);
  if (keep) KeepAlphaBox(l, boxes.box[slot]);
  return boxes.box[slot];
}

// True when every texel the stage's samples of the chunk read has alpha 0:
// the footprints come from the extreme coordinates, as the samplers find
// them, and addressing clamps them to the edges.
bool FootprintAlphaZero(const DrawSetup& s, int stage, const StageSpan& span, float u0, float u1, float v0, float v1,
                        AlphaBoxes& boxes);

bool ChunkAlphaZero(const DrawSetup& s, int stage, const StageSpan& span, const Rasteriser::Chunk& c, int n,
                    AlphaBoxes& boxes) {
  const StageSetup& st = s.stages[stage];
  const float* u = c.attr[st.attribute];
  const float* v = c.attr[st.attribute + 1];
  float u0 = u[0], u1 = u[0], v0 = v[0], v1 = v[0];
  bool numbers = true;
  int j = 0;
#if defined(__SSE2__)
  // Without NaNs the extremes do not depend on the order they are found in.
  if (n >= 4) {
    __m128 lowU = _mm_loadu_ps(u), highU = lowU, lowV = _mm_loadu_ps(v), highV = lowV;
    __m128 nan = _mm_cmpunord_ps(lowU, lowV);
    for (j = 4; j + 4 <= n; j += 4) {
      const __m128 a = _mm_loadu_ps(u + j), b = _mm_loadu_ps(v + j);
      nan = _mm_or_ps(nan, _mm_cmpunord_ps(a, b));
      lowU = _mm_min_ps(lowU, a);
      highU = _mm_max_ps(highU, a);
      lowV = _mm_min_ps(lowV, b);
      highV = _mm_max_ps(highV, b);
    }
    if (_mm_movemask_ps(nan) != 0) return false;
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], lowU);
    _mm_store_ps(lanes[1], highU);
    _mm_store_ps(lanes[2], lowV);
    _mm_store_ps(lanes[3], highV);
    for (int k = 0; k < 4; ++k) {
      u0 = Min(u0, lanes[0][k]);
      u1 = Max(u1, lanes[1][k]);
      v0 = Min(v0, lanes[2][k]);
      v1 = Max(v1, lanes[3][k]);
    }
  }
#endif
  for (; j < n; ++j) {
    numbers &= u[j] == u[j] && v[j] == v[j];
    u0 = Min(u0, u[j]);
    u1 = Max(u1, u[j]);
    v0 = Min(v0, v[j]);
    v1 = Max(v1, v[j]);
  }
  if (!numbers) return false;
  return FootprintAlphaZero(s, stage, span, u0, u1, v0, v1, boxes);
}

// True when every texel the stage's samples read at coordinates within
// [u0, u1] x [v0, v1] has alpha 0. The footprint only grows with the range,
// so any range that holds a chunk's coordinates will do.
bool FootprintAlphaZero(const DrawSetup& s, int stage, const StageSpan& span, float u0, float u1, float v0, float v1,
                        AlphaBoxes& boxes) {
  const StageSetup& st = s.stages[stage];
  for (uint32_t index : {span.level0, span.level1}) {
    const SamplerLevel& l = st.levels[0][index];
    const float bias = span.linear ? 0.5f : 0.0f;
    const int reach = span.linear ? 1 : 0;
    auto clamp = [](int32_t i, int32_t size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); };
    const int32_t x0 = clamp(FixedFloor8(u0 * l.scaleU - bias) >> 8, l.width);
    const int32_t x1 = clamp((FixedFloor8(u1 * l.scaleU - bias) >> 8) + reach, l.width);
    const int32_t y0 = clamp(FixedFloor8(v0 * l.scaleV - bias) >> 8, l.height);
    const int32_t y1 = clamp((FixedFloor8(v1 * l.scaleV - bias) >> 8) + reach, l.height);
    const int16_t* b = AlphaBoxOf(s, l, stage, index, boxes);
    if (x0 <= b[2] && b[0] <= x1 && y0 <= b[3] && b[1] <= y1) return false;
    if (span.mix == 0) break;
  }
  return true;
}

// The q plane over a chunk's pixels, shared by its coordinates' bounds: its
// values at the ends, their reciprocals, and its rounding (see
// CoordinateBounds). False when q may be near 0 or is not finite.
struct RunDepth {
  double x0, x1, reach, rounding;
  double d0, d1, eD, dMin;
  double inv0, inv1, invMin;
};
bool RunDepthOf(const Planes& p, float cx, float oy, int count, RunDepth* r) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  constexpr double kUnit = 0x1p-24;
  r->x0 = cx;
  r->x1 = double(cx) + double(count - 1);
  r->reach = std::fabs(r->x0) + double(count);
  r->rounding = (8.0 + double(count)) * kUnit * 1.01;
  const double y = oy;
  r->d0 = r->d1 = v0.q;  // without perspective w is 1 / q of the first corner
  r->eD = 0.0;
  if (p.perspective) {
    const double q = v0.q, qx = p.dqdx, qy = p.dqdy;
    r->d0 = q + qx * r->x0 + qy * y;
    r->d1 = q + qx * r->x1 + qy * y;
    r->eD = r->rounding * (std::fabs(q) + std::fabs(qx) * r->reach + std::fabs(qy) * std::fabs(y)) + 1e-36;
  }
  r->dMin = std::min(r->d0, r->d1) - r->eD;
  // Also keeps 1 / q and every float term finite.
  if (!(r->dMin > 1e-30) || !(r->eD < 1e30)) return false;
  r->inv0 = 1.0 / r->d0;
  r->inv1 = 1.0 / r->d1;
  r->invMin = 1.0 / r->dMin;
  return true;
}

// Bounds on one coordinate over a chunk's pixels as the general loop makes
// them: (a + da * (cx + j) + db * oy) * w, w = 1 / (q + dq * (cx + j) + dr * oy)
// in float. The exact quotient of the two planes is monotonic along the chunk
// while q stays positive, so its ends bound it. Each float term of a plane
// takes at most a few roundings (8 + count covers a plane stepped pixel by
// pixel as well), which moves the quotient by at most
// (eN + |N/D| eD) / (D - eD), and w and the product two more; the 1% over
// in the rounding and 2^-40 of the quotient cover the double arithmetic,
// reciprocals included. False when the bound cannot be shown: not finite or
// huge.
// The bound [low - margin, high + margin] as floats rounded outwards; false
// when it is not finite or huge.
bool OutwardBounds(double low, double high, double margin, float* lo, float* hi) {
  low -= margin;
  high += margin;
  if (!(low >= -1048576.0) || !(high <= 1048576.0)) return false;
  *lo = float(low);
  if (double(*lo) > low) *lo = std::nextafter(*lo, -2e6f);
  *hi = float(high);
  if (double(*hi) < high) *hi = std::nextafter(*hi, 2e6f);
  return true;
}

bool CoordinateBounds(const Planes& p, const RunDepth& d, uint32_t k, float oy, float* lo, float* hi) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  constexpr double kUnit = 0x1p-24;
  const double y = oy;
  const double a = v0.a[k], dx = p.dadx[k], dy = p.dady[k];
  const double n0 = a + dx * d.x0 + dy * y, n1 = a + dx * d.x1 + dy * y;
  const double eN = d.rounding * (std::fabs(a) + std::fabs(dx) * d.reach + std::fabs(dy) * std::fabs(y)) + 1e-36;
  if (!(eN < 1e30)) return false;
  const double r0 = n0 * d.inv0, r1 = n1 * d.inv1, r = std::max(std::fabs(r0), std::fabs(r1));
  const double drift = (eN + r * d.eD) * d.invMin;
  const double margin = drift + (r + drift) * 3.0 * kUnit + r * 0x1p-40;
  return OutwardBounds(std::min(r0, r1), std::max(r0, r1), margin, lo, hi);
}

// CoordinateBounds over the same pixels of every row from `top` (at oyTop)
// to `bottom` (at oyBottom). With q > 0 over them the quotient is monotonic
// down each column as well as along each row, so the four corners bound it;
// and each term of a row's margin is largest at one of the two end rows, so
// taking every term at its largest covers the rows between.
bool BlockCoordinateBounds(const Planes& p, const RunDepth& top, const RunDepth& bottom, uint32_t k, float oyTop,
                           float oyBottom, float* lo, float* hi) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  constexpr double kUnit = 0x1p-24;
  const double a = v0.a[k], dx = p.dadx[k], dy = p.dady[k];
  double low = HUGE_VAL, high = -HUGE_VAL, r = 0.0, eN = 0.0;
  for (const auto& [d, oy] : {std::pair<const RunDepth&, float>{top, oyTop}, {bottom, oyBottom}}) {
    const double y = oy;
    const double r0 = (a + dx * d.x0 + dy * y) * d.inv0, r1 = (a + dx * d.x1 + dy * y) * d.inv1;
    low = std::min({low, r0, r1});
    high = std::max({high, r0, r1});
    r = std::max({r, std::fabs(r0), std::fabs(r1)});
    eN = std::max(eN, d.rounding * (std::fabs(a) + std::fabs(dx) * d.reach + std::fabs(dy) * std::fabs(y)) + 1e-36);
  }
  if (!(eN < 1e30) || !(r < 1e30)) return false;
  const double eD = std::max(top.eD, bottom.eD);
  const double dMin = std::min({top.d0, top.d1, bottom.d0, bottom.d1}) - eD;
  if (!(dMin > 1e-30)) return false;
  const double drift = (eN + r * eD) / dMin;
  const double margin = drift + (r + drift) * 3.0 * kUnit + r * 0x1p-40;
  return OutwardBounds(low, high, margin, lo, hi);
}

// True when bounds on the zero-alpha stages' coordinates, found from the
// planes alone, show every texel they read has alpha 0.
bool ChunkSurelyZero(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, float cx,
                     float oy, int count, AlphaBoxes& boxes) {
  RunDepth d;
  if (!RunDepthOf(p, cx, oy, count, &d)) return false;
  for (uint32_t stages = plan.zeroAlphaStages; stages != 0; stages &= stages - 1) {
    const int i = std::countr_zero(stages);
    const uint32_t k = s.stages[i].attribute;
    float u0, u1, v0, v1;
    if (!CoordinateBounds(p, d, k, oy, &u0, &u1) || !CoordinateBounds(p, d, k + 1, oy, &v0, &v1) ||
        !FootprintAlphaZero(s, i, spans[i], u0, u1, v0, v1, boxes))
      return false;
  }
  return true;
}

// True when bounds on the zero-alpha stages' coordinates over the pixels
// [cx, cx + count) of every row from oyTop to oyBottom, found from the planes
// alone, show every texel they read has alpha 0.
bool RowsSurelyZero(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, float cx,
                    int count, float oyTop, float oyBottom, AlphaBoxes& boxes) {
  RunDepth top, bottom;
  if (!RunDepthOf(p, cx, oyTop, count, &top) || !RunDepthOf(p, cx, oyBottom, count, &bottom)) return false;
  for (uint32_t stages = plan.zeroAlphaStages; stages != 0; stages &= stages - 1) {
    const int i = std::countr_zero(stages);
    const uint32_t k = s.stages[i].attribute;
    float u0, u1, v0, v1;
    if (!BlockCoordinateBounds(p, top, bottom, k, oyTop, oyBottom, &u0, &u1) ||
        !BlockCoordinateBounds(p, top, bottom, k + 1, oyTop, oyBottom, &v0, &v1) ||
        !FootprintAlphaZero(s, i, spans[i], u0, u1, v0, v1, boxes))
      return false;
  }
  return true;
}

// Whether every pixel the textured loop makes in a triangle's rows [y0, y1)
// passes the draw's alpha test (the general writer that a tail hands on to
// tests for itself): the alpha is the diffuse one over opaque texels, a
// coordinate-like quotient of planes, bounded over the triangle's box as the
// zero-alpha proofs bound coordinates, and the test passes its lowest byte
// and every one above. The world's cut-out test over its solid ground.
bool AlphaTestPasses(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const Rasteriser::RasterVertex& v1,
                     const Rasteriser::RasterVertex& v2, int y0, int y1) {
  const TexturedPlan& t = plan.texturedPlan;
  const Rasteriser::RasterVertex& v0 = *p.origin;
  using Source = TexturedPlan::Source;
  const bool opaqueTexels = t.opaqueTexels || t.alpha == Source::Diffuse || (!t.texels && t.texel >> 24 == 255);
  // Small triangles would pay more for the bounds than they save.
  if (!t.alphaTest || t.tail || y1 - y0 < 8 || t.alpha == Source::Texture || !opaqueTexels ||
      (s.alphaFunc != kCmpGreater && s.alphaFunc != kCmpGreaterEqual))
    return false;
  const float left = std::max(std::min({v0.x, v1.x, v2.x}), float(s.clipX0));
  const float right = std::min(std::max({v0.x, v1.x, v2.x}), float(s.clipX1));
  if (!(left <= right)) return false;
  const int from = int(std::floor(left)), count = int(std::ceil(right)) - from + 1;
  const float cx = float(from) + 0.5f - v0.x, oyTop = float(y0) + 0.5f - v0.y, oyBottom = float(y1 - 1) + 0.5f - v0.y;
  RunDepth top, bottom;
  float low, high;
  // q far from 0 both ways keeps w a normal float.
  if (!RunDepthOf(p, cx, oyTop, count, &top) || !RunDepthOf(p, cx, oyBottom, count, &bottom) ||
      !(std::max({top.d0, top.d1, bottom.d0, bottom.d1}) + std::max(top.eD, bottom.eD) < 1e30) ||
      !BlockCoordinateBounds(p, top, bottom, 3, oyTop, oyBottom, &low, &high))
    return false;
  // The byte the loop makes of the lowest alpha, which rounds no higher than any other's.
  const float lowest = std::min(std::max(low * 255.0f + 0.5f, 0.0f), 255.5f);
  return Compare(s.alphaFunc, uint32_t(lowest), s.alphaRef);
}

// A chunk shown to read only alpha-0 texels: its early depth and stencil
// tests, and the pixels they pass (which the blend keeps as they are).
uint32_t SurelyZeroChunk(const DrawSetup& s, const Planes& p, const PixelPlan& plan, float cx, float oy, int count,
                         uint8_t* depthAt, Rasteriser::Chunk& c) {
  if (!plan.earlyTests) return 0;
  if (depthAt) InterpolateDepth<false>(p, plan, cx, oy, count, c);
  return uint32_t(EarlyTests(s, plan, depthAt, count, c));
}

// Tests a draw's zero-alpha stages in a chunk, by bounds from the planes
// and, when those are not enough, by the coordinates they read: true when no
// pixel of the chunk can change the target, with its early depth and stencil
// tests run and the pixels they pass (which the blend keeps as they are) in
// `drawn`. Otherwise the chunk is interpolated in full.
bool ZeroAlphaChunk(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, float cx,
                    float oy, int count, uint8_t* depthAt, Rasteriser::Chunk& c, AlphaBoxes& boxes, uint32_t* drawn) {
  if (ChunkSurelyZero(s, p, plan, spans, cx, oy, count, boxes)) {
    *drawn = SurelyZeroChunk(s, p, plan, cx, oy, count, depthAt, c);
    return true;
  }
  InterpolateDepth(p, plan, cx, oy, count, c);
  uint64_t made = 0;  // coordinate pairs interpolated, by first attribute
  for (uint32_t stages = plan.zeroAlphaStages; stages != 0; stages &= stages - 1) {
    const int i = std::countr_zero(stages);
    const uint32_t k = s.stages[i].attribute;
    if (!(made >> k & 1)) InterpolateAttributes(p, cx, oy, count, k, k + 2, c);
    made |= uint64_t(1) << k;
    if (!ChunkAlphaZero(s, i, spans[i], c, count, boxes)) {
      InterpolateAttributes(p, cx, oy, count, 0, s.attributeCount, c);
      return false;
    }
  }
  // The depth and stencil writes stay; the pixels that pass are counted.
  *drawn = plan.earlyTests ? uint32_t(EarlyTests(s, plan, depthAt, count, c)) : 0;
  return true;
}

// The pixels of a row [xs, xe) (first pixel centre cx0 from the first
// corner) that surely read only alpha-0 texels in the zero-alpha stages:
// [xs, *left) and [*right, xe). Along the row a coordinate is N(x) / D(x)
// with both linear, so where D > 0 each side of each stage level's alpha box
// is missed on a half-line of x; the nearest ends, less a margin, guess the
// cut-offs, and each cut-off run is then shown by the chunk test's bounds
// over the whole run. A run that cannot be shown is left to the chunks.
void ZeroAlphaRow(const DrawSetup& s, const Planes& p, const PixelPlan& plan, const StageSpan* spans, int xs, int xe,
                  float originX, float oy, AlphaBoxes& boxes, int* left, int* right) {
  *left = xs;
  *right = xe;
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const double y = oy, first = double(xs) + 0.5 - double(originX), last = first + double(xe - xs - 1);
  const double d0 = p.perspective ? double(v0.q) + double(p.dqdy) * y : double(v0.q);
  const double dx = p.perspective ? double(p.dqdx) : 0.0;
  if (!(d0 + dx * first > 0.0) || !(d0 + dx * last > 0.0)) return;
  // Pixels with x below `low` or above `high` miss every box.
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (uint32_t stages = plan.zeroAlphaStages; stages != 0; stages &= stages - 1) {
    const int i = std::countr_zero(stages);
    const StageSetup& st = s.stages[i];
    const StageSpan& span = spans[i];
    const uint32_t k = st.attribute;
    for (uint32_t index : {span.level0, span.level1}) {
      const SamplerLevel& l = st.levels[0][index];
      const int16_t* b = AlphaBoxOf(s, l, i, index, boxes);
      const double bias = span.linear ? 0.5 : 0.0, reach = span.linear ? 1.0 : 0.0, slack = 1.0 / 16;
      double before = -HUGE_VAL, after = HUGE_VAL;  // this level's box is missed outside [before, after]
      bool always = b[0] > b[2] || b[1] > b[3];
      // The coordinate's side of t: below (sign 1) or above (sign -1).
      auto side = [&](uint32_t attr, double t, double sign) {
        const double n0 = double(v0.a[attr]) + double(p.dady[attr]) * y, nx = p.dadx[attr];
        // sign * (N - t D) < 0, linear in x: c x < r.
        const double c = sign * (nx - t * dx), r = sign * (t * d0 - n0);
        if (c > 0.0) {
          before = std::max(before, r / c);
        } else if (c < 0.0) {
          after = std::min(after, r / c);
        } else if (r > 0.0) {
          always = true;
        }
      };
      const double size[2] = {double(l.width), double(l.height)}, scale[2] = {l.scaleU, l.scaleV};
      for (int a = 0; a < 2; ++a) {
        // Clamping keeps footprints on the edge texels.
        if (b[a] > 0) side(k + a, (b[a] - reach + bias - slack) / scale[a], 1.0);
        if (b[a + 2] < size[a] - 1) side(k + a, (b[a + 2] + 1 + bias + slack) / scale[a], -1.0);
      }
      if (!always) {
        low = std::min(low, before);
        high = std::max(high, after);
      }
      if (span.mix == 0) break;
    }
  }
  if (std::isnan(low) || std::isnan(high)) return;
  // As pixel indices, a pixel within: [xs, a) lies below `low`, [b, xe)
  // above `high`.
  auto below = [&](double x) {
    const double at = x + double(originX) - 0.5;
    return at <= double(xs) ? xs : at >= double(xe) ? xe : int(std::ceil(at));
  };
  auto above = [&](double x) {
    const double at = x + double(originX) - 0.5;
    return at < double(xs) ? xs : at >= double(xe) ? xe : int(std::floor(at)) + 1;
  };
  const int a = below(low - 1.0), b = above(high + 1.0);
  auto shown = [&](int from, int to) {
    return from >= to || ChunkSurelyZero(s, p, plan, spans, float(from) + 0.5f - originX, oy, to - from, boxes);
  };
  if (a >= b) {
    // Every pixel: each run misses each box on its own side, or the whole
    // row on one side.
    if (a == xe || b == xs) {
      if (shown(xs, xe)) *left = xe;
      return;
    }
    const bool head = shown(xs, b), tail = shown(b, xe);
    if (head && tail) {
      *left = xe;
    } else {
      *left = head ? b : xs;
      *right = tail ? b : xe;
    }
    return;
  }
  if (a > xs && shown(xs, a)) *left = a;
  if (b < xe && shown(b, xe)) *right = b;
}

}  // namespace raster

void ForgetTexels(const uint8_t* begin, const uint8_t* end) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(begin), to = reinterpret_cast<uintptr_t>(end);
  KnownAlphaBoxesLock lock;
  for (KnownAlphaBox& k : gKnownAlphaBoxes)
    if (k.bits != 0 && k.bits < to && from < k.bits + uintptr_t(k.pitch) * uintptr_t(k.height)) k.bits = 0;
}

}  // namespace Platform
