// The software rasteriser of the graphics device: projection of shaded
// vertices (clipping is in GraphicsClip.cpp), triangle set-up with attribute
// gradients, and the span loop with texture sampling, the texture-stage combiner, specular, fog,
// alpha test, stencil, depth, blending and colour writes.
#include "Platform/GraphicsRaster.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 kernels are built beside the SSE2 ones and chosen at run time.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define ZORVEX_RASTER_AVX2 1
#include <immintrin.h>
#endif

#include "Platform/GraphicsVertexStage.h"
#include "Platform/GraphicsWorkers.h"
#include "Platform/System.h"

namespace Platform {

namespace {

constexpr float kCoordLimit = 4194304.0f;  // texels
// Working arrays of the pixel stage hold up to kChunk pixels of one span.
constexpr int kChunk = 64;

// Room in a chunk for the textured loop's constants of a triangle.
constexpr size_t kTexturedTriangleBytes = 1536;

// The span loops' kernels for every rasteriser; chosen by the first
// rasteriser made unless a caller set them before.
RasterKernels gKernels = RasterKernels::Sse2;
bool gKernelsChosen = false;
// The AVX-512 set draws lone spans sixteen pixels at a time and runs the
// AVX2 kernels for the rest, with their constants.
inline bool RunsAvx2Loops(RasterKernels kernels) { return kernels != RasterKernels::Sse2; }

// A band of 32 rows of a 640-pixel target with 32-bit colour and depth is
// 160 KiB: it stays in the second-level cache while a draw covers it.
uint32_t gBandRows = 32;
// Lanes for the bands of large draws; 0: DefaultRasterLanes().
uint32_t gRasterLanes = 0;
inline uint32_t RasterLanes() { return gRasterLanes != 0 ? gRasterLanes : DefaultRasterLanes(); }
// Below about this many pixels a draw's bands are drawn on the calling
// thread: waking the lanes would cost more than they save.
constexpr float kSharedPixels = 8192.0f;
// Bands of shared draws are no lower than this (unless the draw's own
// bands are), so a triangle is set up only a few times over.
constexpr int kFewestSharedRows = 12;
// Room for the triangles a draw keeps before its bands are drawn; a draw
// with more draws its bands each time the room is full.
constexpr uint32_t kKeptTriangles = 2048;
constexpr uint32_t kKeptFloats = 65536;
// Room of the queue: its draws and their triangles. A queue that is full is
// drawn and starts again.
constexpr uint32_t kQueuedDraws = 256;
constexpr uint32_t kQueuedTriangles = 32768;
constexpr uint32_t kQueuedFloats = kQueuedTriangles * 48;

struct C4 {
  int r, g, b, a;
};

inline C4 Unpack(uint32_t c) { return C4{int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)}; }
inline uint32_t Pack(const C4& c) {
  return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Round(x / 255) for 0 <= x <= 255 * 255 * 2.
inline int Div255(int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }
inline int Mul(int a, int b) { return Div255(a * b); }
inline int Lerp(int a, int b, int f) { return Div255(a * f + b * (255 - f)); }

// Plain comparisons compile to min/max instructions; NaN gives `b`.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }

inline int ToByte(float v) { return int(Min(Max(v * 255.0f + 0.5f, 0.0f), 255.5f)); }

inline bool Compare(uint32_t func, uint32_t a, uint32_t b) {
  switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return a < b;
    case kCmpEqual: return a == b;
    case kCmpLessEqual: return a <= b;
    case kCmpGreater: return a > b;
    case kCmpNotEqual: return a != b;
    case kCmpGreaterEqual: return a >= b;
    default: return true;
  }
}

inline uint32_t StencilOp(uint32_t op, uint32_t s, uint32_t ref) {
  switch (op) {
    case kStencilOpZero: return 0;
    case kStencilOpReplace: return ref & 255;
    case kStencilOpIncrSat: return s < 255 ? s + 1 : 255;
    case kStencilOpDecrSat: return s > 0 ? s - 1 : 0;
    case kStencilOpInvert: return ~s & 255;
    case kStencilOpIncr: return (s + 1) & 255;
    case kStencilOpDecr: return (s - 1) & 255;
    default: return s;
  }
}

// A texel index inside 0..size-1 by the addressing mode, or -1 for the
// border colour.
inline int Address(uint32_t mode, int i, int size) {
  if (uint32_t(i) < uint32_t(size)) return i;
  switch (mode) {
    case kAddressWrap: {
      const int m = i % size;
      return m < 0 ? m + size : m;
    }
    case kAddressMirror: {
      const int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case kAddressBorder: return -1;
    default: return i < 0 ? 0 : size - 1;
  }
}

inline uint32_t Fetch(const StageSetup& st, const SamplerLevel& level, int x, int y) {
  if (x < 0 || y < 0) return st.border;
  return FetchTexel(st.kind, level.bits, level.pitch, uint32_t(x), uint32_t(y), st.palette, st.paletteCount, st.yuv);
}

// a + (b - a) * w / 256 on all four channels, two at a time, rounded.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

// Floor of v in 24.8 fixed point; v is first held to +-kCoordLimit texels,
// which keeps wrapping exact for any coordinate a game passes.
inline int32_t FixedFloor8(float v) {
  const float t = Min(Max(v, -kCoordLimit), kCoordLimit) * 256.0f;
  int32_t i = int32_t(t);
  if (float(i) > t) --i;
  return i;
}

uint32_t SampleLevel(const StageSetup& st, const SamplerLevel& level, float u, float v, bool linear, uint32_t addressU,
                     uint32_t addressV) {
  if (!linear) {
    return Fetch(st, level, Address(addressU, FixedFloor8(u * level.scaleU) >> 8, level.width),
                 Address(addressV, FixedFloor8(v * level.scaleV) >> 8, level.height));
  }
  const int32_t fu = FixedFloor8(u * level.scaleU - 0.5f), fv = FixedFloor8(v * level.scaleV - 0.5f);
  const int x0 = fu >> 8, y0 = fv >> 8;
  const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
  const int xa = Address(addressU, x0, level.width), xb = Address(addressU, x0 + 1, level.width);
  const int ya = Address(addressV, y0, level.height), yb = Address(addressV, y0 + 1, level.height);
  uint32_t c00, c10, c01, c11;
  if ((st.kind == TexelKind::Argb8888 || st.kind == TexelKind::Xrgb8888) && (xa | xb | ya | yb) >= 0) {
    const uint8_t* rowA = level.bits + size_t(ya) * level.pitch;
    const uint8_t* rowB = level.bits + size_t(yb) * level.pitch;
    const uint32_t alpha = st.kind == TexelKind::Xrgb8888 ? 0xFF000000u : 0u;
    c00 = Load32(rowA + 4 * xa) | alpha;
    c10 = Load32(rowA + 4 * xb) | alpha;
    c01 = Load32(rowB + 4 * xa) | alpha;
    c11 = Load32(rowB + 4 * xb) | alpha;
  } else {
    c00 = Fetch(st, level, xa, ya);
    c10 = Fetch(st, level, xb, ya);
    c01 = Fetch(st, level, xa, yb);
    c11 = Fetch(st, level, xb, yb);
  }
  return Lerp2(Lerp2(c00, c10, wx), Lerp2(c01, c11, wx), wy);
}

// Per-span choice of levels and filter for one stage.
struct StageSpan {
  uint32_t level0 = 0, level1 = 0;
  int mix = 0;  // 0..256 towards level1
  bool linear = false;
};

void ChooseLevels(const StageSetup& st, float lod, StageSpan* out) {
  lod += st.lodBias;
  const uint32_t last = st.levelCount - 1;
  out->level0 = out->level1 = st.firstLevel;
  out->mix = 0;
  if (!(lod > 0.0f)) {
    out->linear = st.magFilter >= kFilterLinear;
    return;
  }
  out->linear = st.minFilter >= kFilterLinear;
  if (st.mipFilter == kFilterNone || st.cube) return;
  if (lod > float(kMaxMipLevels)) lod = float(kMaxMipLevels);
  if (st.mipFilter == kFilterPoint) {
    uint32_t l = st.firstLevel + uint32_t(lod + 0.5f);
    out->level0 = out->level1 = l > last ? last : l;
    return;
  }
  const uint32_t whole = uint32_t(lod);
  uint32_t l0 = st.firstLevel + whole, l1 = l0 + 1;
  if (l0 > last) l0 = last;
  if (l1 > last) l1 = last;
  out->level0 = l0;
  out->level1 = l1;
  out->mix = l0 == l1 ? 0 : int((lod - float(whole)) * 256.0f);
}

// Major-axis face selection; (u, v) in 0..1 across the face.
inline uint32_t CubeFace(float s, float t, float r, float* u, float* v) {
  const float as = std::fabs(s), at = std::fabs(t), ar = std::fabs(r);
  uint32_t face;
  float sc, tc, ma;
  if (as >= at && as >= ar) {
    face = s >= 0 ? 0 : 1;
    sc = s >= 0 ? -r : r;
    tc = -t;
    ma = as;
  } else if (at >= ar) {
    face = t >= 0 ? 2 : 3;
    sc = s;
    tc = t >= 0 ? r : -r;
    ma = at;
  } else {
    face = r >= 0 ? 4 : 5;
    sc = r >= 0 ? s : -s;
    tc = -t;
    ma = ar;
  }
  if (!(ma > 0.0f)) {
    *u = *v = 0.5f;
    return 0;
  }
  *u = (sc / ma + 1.0f) * 0.5f;
  *v = (tc / ma + 1.0f) * 0.5f;
  return face;
}

uint32_t Sample(const StageSetup& st, const StageSpan& span, const float* coord) {
  if (st.cube) {
    float u, v;
    const uint32_t face = CubeFace(coord[0], coord[1], coord[2], &u, &v);
    return SampleLevel(st, st.levels[face][span.level0], u, v, span.linear, kAddressClamp, kAddressClamp);
  }
  const uint32_t c0 =
      SampleLevel(st, st.levels[0][span.level0], coord[0], coord[1], span.linear, st.addressU, st.addressV);
  if (span.mix == 0) return c0;
  const uint32_t c1 =
      SampleLevel(st, st.levels[0][span.level1], coord[0], coord[1], span.linear, st.addressU, st.addressV);
  return Lerp2(c0, c1, uint32_t(span.mix));
}

// A texel with its four channels spread into 16-bit lanes of a 64-bit word
// (blue, red, green, alpha from the bottom), so that one multiply weighs all
// four. Lerp4 gives exactly Lerp2's result, lane by lane.
inline uint64_t Spread(uint32_t c) { return uint64_t(c & 0x00FF00FFu) | uint64_t(c & 0xFF00FF00u) << 24; }
inline uint32_t Gather(uint64_t e) { return uint32_t(e & 0x00FF00FFu) | (uint32_t(e >> 24) & 0xFF00FF00u); }
inline uint64_t Lerp4(uint64_t a, uint64_t b, uint32_t w) {
  return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}

// Floors of a chunk's coordinates in 24.8 texels of one level, exactly as
// FixedFloor8 gives them (a NaN, too, lands on the low limit). The compiler
// keeps the float clamps scalar, so four lanes at a time are written out.
void FixedCoordinates(const float* c, float scale, int n, int32_t* out) {
  int j = 0;
#if defined(__SSE2__)
  const __m128 low = _mm_set1_ps(-kCoordLimit), high = _mm_set1_ps(kCoordLimit);
  const __m128 factor = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f), fixed = _mm_set1_ps(256.0f);
  for (; j + 4 <= n; j += 4) {
    const __m128 v = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(c + j), factor), half);
    // max and min return their second operand for a NaN, as Max and Min do.
    const __m128 t = _mm_mul_ps(_mm_min_ps(_mm_max_ps(v, low), high), fixed);
    const __m128i i = _mm_cvttps_epi32(t);
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_add_epi32(i, above));
  }
#endif
  for (; j < n; ++j) {
    const float t = Min(Max(c[j] * scale - 0.5f, -kCoordLimit), kCoordLimit) * 256.0f;
    const int32_t i = int32_t(t);
    out[j] = i - int32_t(float(i) > t);
  }
}

// Bilinear sample of a 32-bit level at 24.8 texel coordinates with wrap
// (power-of-two sizes) or clamp addressing, spread into lanes.
template <bool kWrapU, bool kWrapV>
inline uint64_t Bilinear32(const SamplerLevel& level, int32_t fu, int32_t fv, uint32_t alpha) {
  const int x0 = fu >> 8, y0 = fv >> 8;
  const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
  int xa, xb, ya, yb;
  if constexpr (kWrapU) {
    xa = x0 & (level.width - 1);
    xb = (x0 + 1) & (level.width - 1);
  } else {
    xa = x0 < 0 ? 0 : (x0 >= level.width ? level.width - 1 : x0);
    xb = x0 + 1 < 0 ? 0 : (x0 + 1 >= level.width ? level.width - 1 : x0 + 1);
  }
  if constexpr (kWrapV) {
    ya = y0 & (level.height - 1);
    yb = (y0 + 1) & (level.height - 1);
  } else {
    ya = y0 < 0 ? 0 : (y0 >= level.height ? level.height - 1 : y0);
    yb = y0 + 1 < 0 ? 0 : (y0 + 1 >= level.height ? level.height - 1 : y0 + 1);
  }
  const uint8_t* rowA = level.bits + size_t(ya) * level.pitch;
  const uint8_t* rowB = level.bits + size_t(yb) * level.pitch;
  const uint64_t top = Lerp4(Spread(Load32(rowA + 4 * xa) | alpha), Spread(Load32(rowA + 4 * xb) | alpha), wx);
  const uint64_t bottom = Lerp4(Spread(Load32(rowB + 4 * xa) | alpha), Spread(Load32(rowB + 4 * xb) | alpha), wx);
  return Lerp4(top, bottom, wy);
}

// The bilinear footprints of a chunk's pixels in its one or two levels, made
// four at a time: byte offsets of the top and bottom rows' left texels, the
// step to the right texel (4 unless the pair wraps or clamps) and the
// weights across and down, as w | w << 16.
struct TexturedFootprints {
  int32_t top[2][kChunk], bottom[2][kChunk], across[2][kChunk];
  uint32_t weightAcross[2][kChunk];
  uint32_t weightDown[kChunk][2];  // both levels' side by side
  uint32_t down[2][kChunk];        // the same, level by level (the AVX2 loop)
};

// Fixed-point coordinates of a chunk for the two levels of a stage.
struct ChunkCoordinates {
  int32_t u0[kChunk], v0[kChunk], u1[kChunk], v1[kChunk];
};

template <bool kWrapU, bool kWrapV>
void SampleChunk32(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                   uint32_t* out, int n, ChunkCoordinates& at) {
  const uint32_t alpha = st.kind == TexelKind::Xrgb8888 ? 0xFF000000u : 0u;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  FixedCoordinates(u, l0.scaleU, n, at.u0);
  FixedCoordinates(v, l0.scaleV, n, at.v0);
  if (span.mix == 0) {
    for (int j = 0; j < n; ++j)
      out[j] = live[j] ? Gather(Bilinear32<kWrapU, kWrapV>(l0, at.u0[j], at.v0[j], alpha)) : 0;
    return;
  }
  FixedCoordinates(u, l1.scaleU, n, at.u1);
  FixedCoordinates(v, l1.scaleV, n, at.v1);
  const uint32_t mix = uint32_t(span.mix);
  for (int j = 0; j < n; ++j) {
    if (!live[j]) {
      out[j] = 0;
      continue;
    }
    const uint64_t c0 = Bilinear32<kWrapU, kWrapV>(l0, at.u0[j], at.v0[j], alpha);
    const uint64_t c1 = Bilinear32<kWrapU, kWrapV>(l1, at.u1[j], at.v1[j], alpha);
    out[j] = Gather(Lerp4(c0, c1, mix));
  }
}

inline bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// How the textured span loops address texels along an axis, as Address does.
enum class AxisMode { Clamp, Wrap, Mirror };

// How a span of a stage can be sampled by the 32-bit bilinear loops: -1 when
// they do not apply (point filtering, other formats or addressing), else
// kWrappedU and kWrappedV bits for wrapped axes and kMirroredU and kMirroredV
// bits for mirrored ones (power-of-two sizes both); clamped otherwise.
constexpr int kWrappedU = 1, kWrappedV = 2, kMirroredU = 4, kMirroredV = 8;
int BilinearAddressing(const StageSetup& st, const StageSpan& span) {
  if (st.cube || !span.linear || (st.kind != TexelKind::Argb8888 && st.kind != TexelKind::Xrgb8888)) return -1;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  auto mode = [&](uint32_t address, bool pow2, int wrapped, int mirrored) -> int {
    if (address == kAddressWrap && pow2) return wrapped;
    if (address == kAddressMirror && pow2) return mirrored;
    if (address == kAddressClamp || address == kAddressClampToEdge) return 0;
    return -1;
  };
  const int mu = mode(st.addressU, PowerOfTwo(l0.width) && PowerOfTwo(l1.width), kWrappedU, kMirroredU);
  const int mv = mode(st.addressV, PowerOfTwo(l0.height) && PowerOfTwo(l1.height), kWrappedV, kMirroredV);
  if (mu < 0 || mv < 0) return -1;
  return mu | mv;
}

#if defined(ZORVEX_RASTER_AVX2)
// SampleChunk32 on AVX2 for the first whole groups of eight pixels of a
// chunk, dead ones too (their texels are not used); returns the pixels done.
int SampleChunkAvx2(const StageSetup& st, const StageSpan& span, int addressing, const float* u, const float* v,
                    uint32_t* out, int n, TexturedFootprints& at);
#endif

// Samples a stage for the live pixels of a chunk; false when the common
// 32-bit case does not apply and the caller samples texel by texel.
bool SampleChunkFast(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                     uint32_t* out, int n, ChunkCoordinates& at, TexturedFootprints& footprints) {
  const int addressing = BilinearAddressing(st, span);
  if (addressing < 0 || (addressing & (kMirroredU | kMirroredV))) return false;
  int done = 0;
#if defined(ZORVEX_RASTER_AVX2)
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  if (RunsAvx2Loops(gKernels) && l0.pitch <= 32767 && l1.pitch <= 32767 && l0.height <= 32767 && l1.height <= 32767)
    done = SampleChunkAvx2(st, span, addressing, u, v, out, n, footprints);
#else
  (void)footprints;
#endif
  u += done;
  v += done;
  live += done;
  out += done;
  n -= done;
  if (n == 0) return true;
  switch (addressing) {
    case kWrappedU | kWrappedV: SampleChunk32<true, true>(st, span, u, v, live, out, n, at); break;
    case kWrappedU: SampleChunk32<true, false>(st, span, u, v, live, out, n, at); break;
    case kWrappedV: SampleChunk32<false, true>(st, span, u, v, live, out, n, at); break;
    default: SampleChunk32<false, false>(st, span, u, v, live, out, n, at); break;
  }
  return true;
}

// ---- The texture-stage combiner over a chunk of a span ------------------------------

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 255; }

// The arrays a stage's arguments may name.
struct StageSources {
  const uint32_t* diffuse;
  const uint32_t* specular;
  const uint32_t* texture;
  const uint32_t* factor;
  const uint32_t* current;
  const uint32_t* temp;
};

// The array an argument names; with modifiers, a copy changed by them.
const uint32_t* ArgumentArray(uint32_t arg, const StageSources& src, uint32_t* scratch, int n) {
  const uint32_t* base;
  switch (arg & kTaSelectMask) {
    case kTaDiffuse: base = src.diffuse; break;
    case kTaTexture: base = src.texture; break;
    case kTaTFactor: base = src.factor; break;
    case kTaSpecular: base = src.specular; break;
    case kTaTemp: base = src.temp; break;
    default: base = src.current; break;
  }
  if (!(arg & (kTaComplement | kTaAlphaReplicate))) return base;
  for (int i = 0; i < n; ++i) {
    uint32_t v = base[i];
    if (arg & kTaComplement) v = ~v;
    if (arg & kTaAlphaReplicate) v = (v >> 24) * 0x01010101u;
    scratch[i] = v;
  }
  return scratch;
}

// out = f(arg0, arg1, arg2, alpha) on each colour channel; out's alpha is 0.
template <typename F>
inline void RgbLoop(int n, const uint32_t* a0, const uint32_t* a1, const uint32_t* a2, const uint32_t* alpha,
                    uint32_t* out, F f) {
  for (int i = 0; i < n; ++i) {
    const uint32_t x0 = a0[i], x1 = a1[i], x2 = a2[i];
    const int al = int(alpha[i] >> 24);
    out[i] = uint32_t(f(int(Ch(x0, 16)), int(Ch(x1, 16)), int(Ch(x2, 16)), al)) << 16 |
             uint32_t(f(int(Ch(x0, 8)), int(Ch(x1, 8)), int(Ch(x2, 8)), al)) << 8 |
             uint32_t(f(int(Ch(x0, 0)), int(Ch(x1, 0)), int(Ch(x2, 0)), al));
  }
}

// out's alpha = f(arg0, arg1, arg2, alpha) on the alpha channel.
template <typename F>
inline void AlphaLoop(int n, const uint32_t* a0, const uint32_t* a1, const uint32_t* a2, const uint32_t* alpha,
                      uint32_t* out, F f) {
  for (int i = 0; i < n; ++i) {
    const uint32_t v = uint32_t(f(int(a0[i] >> 24), int(a1[i] >> 24), int(a2[i] >> 24), int(alpha[i] >> 24)));
    out[i] = (out[i] & 0x00FFFFFFu) | v << 24;
  }
}

// One operation over a chunk, the switch outside the pixel loop. `alpha`
// holds the alpha that the blend operations weigh with.
template <bool kAlpha>
void Operate(uint32_t op, int n, const uint32_t* a0, const uint32_t* a1, const uint32_t* a2, const uint32_t* alpha,
             uint32_t* out) {
  auto run = [&](auto f) {
    if constexpr (kAlpha) {
      AlphaLoop(n, a0, a1, a2, alpha, out, f);
    } else {
      RgbLoop(n, a0, a1, a2, alpha, out, f);
    }
  };
  switch (op) {
    case kTopSelectArg2: run([](int, int, int x2, int) { return x2; }); break;
    case kTopModulate: run([](int, int x1, int x2, int) { return Mul(x1, x2); }); break;
    case kTopModulate2x: run([](int, int x1, int x2, int) { return Clamp255(2 * Mul(x1, x2)); }); break;
    case kTopModulate4x: run([](int, int x1, int x2, int) { return Clamp255(4 * Mul(x1, x2)); }); break;
    case kTopAdd: run([](int, int x1, int x2, int) { return Clamp255(x1 + x2); }); break;
    case kTopAddSigned: run([](int, int x1, int x2, int) { return Clamp255(x1 + x2 - 128); }); break;
    case kTopAddSigned2x: run([](int, int x1, int x2, int) { return Clamp255(2 * (x1 + x2 - 128)); }); break;
    case kTopSubtract: run([](int, int x1, int x2, int) { return Clamp255(x1 - x2); }); break;
    case kTopAddSmooth: run([](int, int x1, int x2, int) { return Clamp255(x1 + x2 - Mul(x1, x2)); }); break;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
    case kTopBlendCurrentAlpha: run([](int, int x1, int x2, int al) { return Lerp(x1, x2, al); }); break;
    case kTopBlendTextureAlphaPm:
      run([](int, int x1, int x2, int al) { return Clamp255(x1 + Mul(x2, 255 - al)); });
      break;
    case kTopMultiplyAdd: run([](int x0, int x1, int x2, int) { return Clamp255(x0 + Mul(x1, x2)); }); break;
    case kTopLerp: run([](int x0, int x1, int x2, int) { return Div255(x0 * x1 + (255 - x0) * x2); }); break;
    case kTopModulateAlphaAddColor:
      if (!kAlpha) {
        run([](int, int x1, int x2, int al) { return Clamp255(x1 + Mul(al, x2)); });
        break;
      }
      [[fallthrough]];
    case kTopModulateColorAddAlpha:
      if (!kAlpha) {
        run([](int, int x1, int x2, int al) { return Clamp255(Mul(x1, x2) + al); });
        break;
      }
      [[fallthrough]];
    case kTopModulateInvAlphaAddColor:
      if (!kAlpha) {
        run([](int, int x1, int x2, int al) { return Clamp255(x1 + Mul(255 - al, x2)); });
        break;
      }
      [[fallthrough]];
    case kTopModulateInvColorAddAlpha:
      if (!kAlpha) {
        run([](int, int x1, int x2, int al) { return Clamp255(Mul(255 - x1, x2) + al); });
        break;
      }
      [[fallthrough]];
    default:  // select argument 1; pre-modulate and the bump operations pass it too
      run([](int, int x1, int, int) { return x1; });
      break;
  }
}

// Modulate on all four channels at once, byte by byte: the same rounded
// product as the per-channel loops, in a loop the compiler vectorises.
void ModulateBytes(const uint32_t* a, const uint32_t* b, uint32_t* out, int n) {
  const auto* x = reinterpret_cast<const uint8_t*>(a);
  const auto* y = reinterpret_cast<const uint8_t*>(b);
  auto* o = reinterpret_cast<uint8_t*>(out);
  for (int k = 0; k < 4 * n; ++k) {
    const uint16_t p = uint16_t(x[k] * y[k] + 128);
    o[k] = uint8_t((p + (p >> 8)) >> 8);
  }
}

inline bool UsesArgument0(uint32_t op) { return op == kTopMultiplyAdd || op == kTopLerp; }

// The array whose alpha an operation weighs with.
inline const uint32_t* AlphaSource(uint32_t op, const StageSources& src, const uint32_t* arg1) {
  switch (op) {
    case kTopBlendDiffuseAlpha: return src.diffuse;
    case kTopBlendFactorAlpha: return src.factor;
    case kTopBlendCurrentAlpha: return src.current;
    case kTopBlendTextureAlpha:
    case kTopBlendTextureAlphaPm: return src.texture;
    default: return arg1;
  }
}

}  // namespace

struct Rasteriser::Chunk {
  ChunkCoordinates coordinates;
  TexturedFootprints footprints;
  float w[kChunk];
  float attr[kMaxAttributes][kChunk];  // perspective-corrected
  uint32_t depth[kChunk];
  uint8_t live[kChunk];
  uint32_t diffuse[kChunk], specular[kChunk], texture[kChunk], factor[kChunk];
  uint32_t colours[3][kChunk];  // current, temp and the result being made
  uint32_t args[3][kChunk];     // arguments changed by their modifiers
  // The AVX2 textured loop's constants of the triangle being drawn.
  // Two: the triangles of a quad are drawn a row of both at a time.
  alignas(32) unsigned char texturedTriangle[2][kTexturedTriangleBytes];
  uint32_t texturedSlot = 0;      // the one a span of a single triangle reads
  uint32_t texturedDrawMade = 0;  // slots holding the current draw's part
  StageSpan texturedSpan[2];      // the levels each slot holds
};

namespace {

// Whether stage `i`'s texels can go unread when the diffuse alpha is 255 in
// every live pixel: the next stage's colour is then its own texels blended
// over the current colour by that alpha, which is exactly its texels, and
// nothing else of stage `i` (its alpha, a kill, a temp result) reads them.
// The screen filter's taps are such stages.
bool TexelsOverwrittenByNext(const DrawSetup& s, uint32_t i) {
  if (i + 1 >= s.stageCount) return false;
  const StageSetup& st = s.stages[i];
  const StageSetup& next = s.stages[i + 1];
  auto notTexels = [](uint32_t arg) { return (arg & kTaSelectMask) != kTaTexture; };
  const bool alphaWithoutTexels = st.alphaOp == kTopDisable ||
                                  (st.alphaOp == kTopSelectArg1 && notTexels(st.alphaArg[1])) ||
                                  (st.alphaOp == kTopSelectArg2 && notTexels(st.alphaArg[2]));
  return alphaWithoutTexels && !st.alphaKill && st.colorOp != kTopDotProduct3 &&
         (st.resultArg & kTaSelectMask) != kTaTemp && next.colorOp == kTopBlendDiffuseAlpha &&
         next.colorArg[1] == kTaTexture && next.colorArg[2] == kTaCurrent &&
         (next.resultArg & kTaSelectMask) != kTaTemp;
}

// Runs the stages over a chunk; the result is the array of final colours.
// Texels are sampled for live pixels only; alpha kill clears `live`.
const uint32_t* CombineChunk(const DrawSetup& s, const StageSpan* spans, Rasteriser::Chunk& c, int n) {
  uint32_t* current = c.colours[0];
  uint32_t* temp = c.colours[1];
  uint32_t* result = c.colours[2];
  std::memcpy(current, c.diffuse, sizeof(uint32_t) * size_t(n));
  std::memset(temp, 0, sizeof(uint32_t) * size_t(n));
  int opaqueDiffuse = -1;  // unknown until a stage asks
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    bool unread = false;
    if (st.readsTexture && st.textured && TexelsOverwrittenByNext(s, i)) {
      if (opaqueDiffuse < 0) {
        opaqueDiffuse = 1;
        for (int j = 0; j < n; ++j)
          if (c.live[j] && (c.diffuse[j] >> 24) != 255) opaqueDiffuse = 0;
      }
      unread = opaqueDiffuse == 1;
    }
    if (unread) {
      std::memset(c.texture, 0, sizeof(uint32_t) * size_t(n));
    } else if (st.readsTexture) {
      if (st.textured) {
        const float* u = c.attr[st.attribute];
        const float* v = c.attr[st.attribute + 1];
        const float* r = st.components > 2 ? c.attr[st.attribute + 2] : u;
        if (!SampleChunkFast(st, spans[i], u, v, c.live, c.texture, n, c.coordinates, c.footprints)) {
          for (int j = 0; j < n; ++j) {
            const float coord[3] = {u[j], v[j], r[j]};
            c.texture[j] = c.live[j] ? Sample(st, spans[i], coord) : 0;
          }
        }
        if (st.alphaKill)
          for (int j = 0; j < n; ++j)
            if ((c.texture[j] >> 24) == 0) c.live[j] = 0;
      } else {
        for (int j = 0; j < n; ++j) c.texture[j] = 0xFFFFFFFFu;
      }
    }
    const StageSources src{c.diffuse, c.specular, c.texture, c.factor, current, temp};
    const uint32_t* a1 = ArgumentArray(st.colorArg[1], src, c.args[1], n);
    const uint32_t* a2 = ArgumentArray(st.colorArg[2], src, c.args[2], n);
    if (st.colorOp == kTopDotProduct3) {
      for (int j = 0; j < n; ++j) {
        const int dot = ((int(Ch(a1[j], 16)) - 128) * (int(Ch(a2[j], 16)) - 128) +
                         (int(Ch(a1[j], 8)) - 128) * (int(Ch(a2[j], 8)) - 128) +
                         (int(Ch(a1[j], 0)) - 128) * (int(Ch(a2[j], 0)) - 128)) /
                        64;
        result[j] = uint32_t(Clamp255(dot)) * 0x01010101u;
      }
    } else if (st.colorOp == kTopModulate && st.alphaOp == kTopModulate && st.alphaArg[1] == st.colorArg[1] &&
               st.alphaArg[2] == st.colorArg[2]) {
      ModulateBytes(a1, a2, result, n);
    } else {
      const uint32_t* a0 = UsesArgument0(st.colorOp) ? ArgumentArray(st.colorArg[0], src, c.args[0], n) : a1;
      // Unread texels make a colour the next stage overwrites: none is made.
      if (unread) {
        std::memset(result, 0, sizeof(uint32_t) * size_t(n));
      } else {
        Operate<false>(st.colorOp, n, a0, a1, a2, AlphaSource(st.colorOp, src, a1), result);
      }
      if (st.alphaOp == kTopDisable) {
        for (int j = 0; j < n; ++j) result[j] |= current[j] & 0xFF000000u;
      } else {
        const uint32_t* b1 = ArgumentArray(st.alphaArg[1], src, c.args[1], n);
        const uint32_t* b2 = ArgumentArray(st.alphaArg[2], src, c.args[2], n);
        const uint32_t* b0 = UsesArgument0(st.alphaOp) ? ArgumentArray(st.alphaArg[0], src, c.args[0], n) : b1;
        Operate<true>(st.alphaOp, n, b0, b1, b2, AlphaSource(st.alphaOp, src, b1), result);
      }
    }
    if ((st.resultArg & kTaSelectMask) == kTaTemp) {
      std::swap(temp, result);
    } else {
      std::swap(current, result);
    }
  }
  return current;
}

inline int BlendFactor(uint32_t factor, int channelS, int channelD, const C4& s, const C4& d, const C4& k, int channelK,
                       bool alphaChannel) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendOne: return 255;
    case kBlendSrcColor: return channelS;
    case kBlendInvSrcColor: return 255 - channelS;
    case kBlendSrcAlpha: return s.a;
    case kBlendInvSrcAlpha: return 255 - s.a;
    case kBlendDestAlpha: return d.a;
    case kBlendInvDestAlpha: return 255 - d.a;
    case kBlendDestColor: return channelD;
    case kBlendInvDestColor: return 255 - channelD;
    case kBlendSrcAlphaSat: return alphaChannel ? 255 : (s.a < 255 - d.a ? s.a : 255 - d.a);
    case kBlendConstantColor: return channelK;
    case kBlendInvConstantColor: return 255 - channelK;
    case kBlendConstantAlpha: return k.a;
    case kBlendInvConstantAlpha: return 255 - k.a;
    default: return 255;
  }
}

inline int BlendChannel(const DrawSetup& st, int cs, int cd, const C4& s, const C4& d, const C4& k, int ck,
                        bool alphaChannel) {
  const int fs = BlendFactor(st.srcBlend, cs, cd, s, d, k, ck, alphaChannel);
  const int fd = BlendFactor(st.destBlend, cs, cd, s, d, k, ck, alphaChannel);
  switch (st.blendOp) {
    case kBlendOpMin: return cs < cd ? cs : cd;
    case kBlendOpMax: return cs > cd ? cs : cd;
    case kBlendOpSubtract: return Clamp255(Div255(cs * fs) - Div255(cd * fd));
    case kBlendOpRevSubtract: return Clamp255(Div255(cd * fd) - Div255(cs * fs));
    case kBlendOpAddSigned: return Clamp255(Div255(cs * fs + cd * fd) - 128);
    default: return Clamp255(Div255(cs * fs + cd * fd));
  }
}

inline uint32_t ReadTarget(TargetKind kind, const uint8_t* p) {
  switch (kind) {
    case TargetKind::Argb8888: return Load32(p);
    case TargetKind::Xrgb8888: return Load32(p) | 0xFF000000u;
    case TargetKind::Rgb565: return Rgb565ToArgb(Load16(p));
    case TargetKind::Argb1555: return Argb1555ToArgb(Load16(p));
    case TargetKind::Xrgb1555: return Argb1555ToArgb(Load16(p)) | 0xFF000000u;
    case TargetKind::Argb4444: return Argb4444ToArgb(Load16(p));
  }
  return 0;
}

inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void WriteTarget(TargetKind kind, uint8_t* p, uint32_t c) {
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (kind) {
    case TargetKind::Argb8888:
    case TargetKind::Xrgb8888: std::memcpy(p, &c, 4); break;
    case TargetKind::Rgb565: Store16(p, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
    case TargetKind::Argb1555:
    case TargetKind::Xrgb1555: Store16(p, (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
    case TargetKind::Argb4444: Store16(p, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
  }
}

inline uint32_t TargetBytes(TargetKind kind) {
  return (kind == TargetKind::Argb8888 || kind == TargetKind::Xrgb8888) ? 4 : 2;
}

// The depth and stencil tests with their writes; false discards the pixel.
inline bool DepthStencil(const DrawSetup& s, uint8_t* p, uint32_t z) {
  if (s.depthKind == DepthKind::D16) {
    if (!s.zEnable) return true;
    const uint32_t stored = Load16(p);
    if (!Compare(s.zFunc, z, stored)) return false;
    if (s.zWrite) Store16(p, z);
    return true;
  }
  uint32_t stored = Load32(p);
  uint32_t stencil = stored & 255;
  const uint32_t depth = stored >> 8;
  bool pass = true;
  uint32_t op = kStencilOpKeep;
  if (s.stencilEnable && !Compare(s.stencilFunc, s.stencilRef & s.stencilMask, stencil & s.stencilMask)) {
    pass = false;
    op = s.stencilFail;
  } else if (s.zEnable && !Compare(s.zFunc, z, depth)) {
    pass = false;
    op = s.stencilZFail;
  } else {
    op = s.stencilPass;
  }
  uint32_t result = stored;
  if (s.stencilEnable && op != kStencilOpKeep) {
    const uint32_t changed = StencilOp(op, stencil, s.stencilRef);
    stencil = (stencil & ~s.stencilWriteMask) | (changed & s.stencilWriteMask);
    result = (result & ~255u) | (stencil & 255);
  }
  if (pass && s.zEnable && s.zWrite) result = (z << 8) | (result & 255);
  if (result != stored) std::memcpy(p, &result, 4);
  return pass;
}

inline float FogFactor(const DrawSetup& s, float d) {
  float f;
  switch (s.fogMode) {
    case kFogLinear: {
      const float range = s.fogEnd - s.fogStart;
      f = range != 0.0f ? (s.fogEnd - d) / range : (d < s.fogEnd ? 1.0f : 0.0f);
      break;
    }
    case kFogExp: f = std::exp(-s.fogDensity * d); break;
    case kFogExp2: {
      const float e = s.fogDensity * d;
      f = std::exp(-e * e);
      break;
    }
    default: f = d; break;
  }
  return f;
}

}  // namespace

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

// True when a draw may change memory it samples: a texture level that lies in
// the colour or depth target it draws into.
static bool SamplesItsTarget(const DrawSetup& s) {
  const uintptr_t colour = reinterpret_cast<uintptr_t>(s.colour);
  const uintptr_t colourEnd = colour + uintptr_t(s.colourPitch) * uintptr_t(s.clipY1);
  const uintptr_t depth = reinterpret_cast<uintptr_t>(s.depth);
  const uintptr_t depthEnd = depth + uintptr_t(s.depthPitch) * uintptr_t(s.clipY1);
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.textured) continue;
    for (uint32_t f = 0; f < (st.cube ? 6u : 1u); ++f)
      for (uint32_t l = 0; l < st.levelCount; ++l) {
        const SamplerLevel& level = st.levels[f][l];
        const uintptr_t bits = reinterpret_cast<uintptr_t>(level.bits);
        const uintptr_t end = bits + uintptr_t(level.pitch) * uintptr_t(level.height);
        if (bits < colourEnd && colour < end) return true;
        if (s.depth && bits < depthEnd && depth < end) return true;
      }
  }
  return false;
}

// A draw of several stages whose last stage's colour is its own texels
// blended over the current colour by the diffuse alpha, with that alpha 255
// at every pixel and the alpha made of the diffuse one alone, draws as its
// last stage alone: the stages before make nothing that reaches the target.
// The screen filter's reductions are such draws. The alpha is 255 at every
// pixel when every vertex has the same alpha of at least 1 and the same w:
// clipping makes corners of the same values, the planes of alpha and q are
// flat, and alpha x q x (1 / q) rounds to 255.
bool ReduceToLastStage(DrawSetup* setup, const ShadedVertex* shaded, uint32_t count) {
  const DrawSetup& s = *setup;
  if (s.stageCount < 2 || count == 0) return false;
  const uint32_t last = s.stageCount - 1;
  const StageSetup& top = s.stages[last];
  const bool alphaKept = top.alphaOp == kTopDisable || (top.alphaOp == kTopSelectArg1 && top.alphaArg[1] == kTaCurrent);
  if (!top.textured || top.alphaKill || top.colorOp != kTopBlendDiffuseAlpha || top.colorArg[1] != kTaTexture ||
      top.colorArg[2] != kTaCurrent || (top.resultArg & kTaSelectMask) == kTaTemp || !alphaKept)
    return false;
  for (uint32_t i = 0; i < last; ++i) {
    const StageSetup& st = s.stages[i];
    // Dot products write alpha; a kill drops pixels; temp results could be read.
    if (st.alphaKill || st.colorOp == kTopDotProduct3 || (st.resultArg & kTaSelectMask) == kTaTemp) return false;
    // At stage 0 the current alpha is the diffuse one.
    const bool keeps = st.alphaOp == kTopDisable || (st.alphaOp == kTopSelectArg1 && st.alphaArg[1] == kTaCurrent) ||
                       (i == 0 && st.alphaOp == kTopSelectArg1 && st.alphaArg[1] == kTaDiffuse);
    if (!keeps) return false;
  }
  const float alpha = shaded[0].diffuse[3], w = shaded[0].position[3];
  if (!(alpha >= 1.0f && alpha <= 2.0f) || !(w > 1e-6f && w < 1e6f)) return false;
  for (uint32_t i = 1; i < count; ++i)
    if (shaded[i].diffuse[3] != alpha || shaded[i].position[3] != w) return false;
  uint8_t at = 0xFF;  // the first stage's coordinates come first
  for (uint32_t i = 0; i <= last; ++i)
    if (s.stages[i].components) at = std::min(at, s.stages[i].attribute);
  setup->stageCount = 1;
  StageSetup& st = setup->stages[0];
  st = top;
  st.colorOp = kTopSelectArg1;
  st.alphaOp = kTopSelectArg1;
  st.alphaArg[1] = kTaDiffuse;
  if (st.components) {
    st.attribute = at;
    setup->attributeCount = uint8_t(at + st.components);
  }
  return true;
}

// ---- Triangle fill -------------------------------------------------------------------

namespace {

// A triangle's planes: depth, 1/w and each attribute over w, as a value at
// the first corner and steps per pixel across and down.
struct Planes {
  const Rasteriser::RasterVertex* origin;
  float dzdx, dzdy, dqdx, dqdy;
  float dadx[kMaxAttributes], dady[kMaxAttributes];
  bool perspective;  // false when all corners share one w
  bool flatDiffuse;  // and the diffuse colour is the same everywhere
  float constantW;
  uint32_t flatColour;  // that colour as the span loops make it, when flatDiffuse
};

// The commonest draws of a frame, for the textured span loop: one stage
// over a 32-bit texture and the diffuse colour whose colour and alpha each
// are their product or one of them passed through (sprites modulate both;
// text takes its colour from the diffuse one and its alpha from the
// product); depth tested without stencil (or no depth at all); nothing
// after the combiner but a plain write or blending by source alpha. The
// same stage with no texture bound (its texels read as white, as particles
// without theirs draw), with a texture of one colour or whose texels are not
// read, or no stage at all takes the loop without texels. Draws whose pixels
// go on to fog, an alpha test, a write mask or other blending take the loop
// for their colours only (its tail): it leaves them with their depths and
// live pixels in the chunk, and the general pixel writer finishes them. The
// AVX2 loop finishes fog (but the exponential tables), the alpha test and
// write masks itself.
struct TexturedPlan {
  enum class Fog : uint8_t { None, Linear, Step, Factor };
  enum class Source : uint8_t { Modulate, Texture, Diffuse };
  Source colour = Source::Modulate;
  Source alpha = Source::Modulate;
  uint8_t depthPasses = 7;  // passing orders of new against stored depth: 1 less, 2 equal, 4 greater
  // Finished by the loop (not the tail): the fog factor as FogPass makes
  // it (Linear with a range, Step without, Factor the attribute as it
  // stands), and the alpha test, before which depth is not written.
  Fog fog = Fog::None;
  uint8_t alphaPasses = 7;  // as depthPasses, of the alpha against the reference
  // Flags as bits, so that the plan keeps its size and the rasteriser's
  // allocations their places in the heap.
  bool blend : 1 = false;         // source alpha over the target, else a plain write
  bool screen : 1 = false;        // and blending is source x (1 - target) + target instead
  bool add : 1 = false;           // or source x factor + target, the factor source alpha
  bool addInverse : 1 = false;    // or 1 - target alpha
  bool opaqueTarget : 1 = false;  // the target's alpha reads as 255
  bool opaqueTexels : 1 = false;  // the texture's alpha reads as 255
  bool texels : 1 = true;         // false: nothing is sampled; every texel reads as `texel`
  bool depthWrite : 1 = false;
  bool tail : 1 = false;  // colours into the chunk for the general pixel writer; the target is not touched
  bool alphaTest : 1 = false;
  uint32_t texel = 0xFFFFFFFFu;  // white when no texture is bound
};

// What the pixel stage of a draw does, decided once per triangle.
struct PixelPlan {
  bool earlyTests;  // depth and stencil before shading (nothing can discard after)
  bool needShade;
  // The plain depth test: 24-bit depth, no stencil, no discard after it.
  bool plainDepth;
  // Shaded colours go straight to a 32-bit target: no specular, alpha test,
  // fog, blending or write mask.
  bool plainWrite;
  // The textured span loop applies: see TexturedPlan.
  bool textured;
  // Pixels are finished by WritePixelsByPasses.
  bool passWrites;
  TexturedPlan texturedPlan;
  // The stages whose texels' alpha, all 0, makes a pixel's final alpha 0,
  // which then cannot change the target; 0 when there are none (see
  // ZeroAlphaStages).
  uint32_t zeroAlphaStages;
  float depthScale;
  uint32_t depthMax, depthBytes, colourBytes;
};

// What a stage-0 argument names plainly: at stage 0 the current colour is
// the diffuse one.
enum class StageZeroArgument : uint8_t { Other, Texture, Diffuse };
StageZeroArgument StageZeroArgumentOf(uint32_t arg) {
  if (arg & (kTaComplement | kTaAlphaReplicate)) return StageZeroArgument::Other;
  switch (arg & kTaSelectMask) {
    case kTaTexture: return StageZeroArgument::Texture;
    case kTaTFactor:
    case kTaSpecular:
    case kTaTemp: return StageZeroArgument::Other;
    default: return StageZeroArgument::Diffuse;
  }
}

// The passing orders of a depth comparison, as TexturedPlan keeps them.
uint8_t DepthPasses(uint32_t func) {
  switch (func) {
    case kCmpNever: return 0;
    case kCmpLess: return 1;
    case kCmpEqual: return 2;
    case kCmpLessEqual: return 3;
    case kCmpGreater: return 4;
    case kCmpNotEqual: return 5;
    case kCmpGreaterEqual: return 6;
    default: return 7;
  }
}

// The one value every texel a stage's samples can reach holds, if there is
// one: bilinear and trilinear weighing of equal texels gives them back
// exactly, so any filter samples it. Border addressing mixes in the border
// colour, and a texture the draw writes into changes under it.
bool OneTexelOf(const DrawSetup& s, const StageSetup& st, uint32_t* out) {
  if (!st.textured || st.cube || (st.kind != TexelKind::Argb8888 && st.kind != TexelKind::Xrgb8888) ||
      st.addressU == kAddressBorder || st.addressV == kAddressBorder || st.firstLevel >= st.levelCount)
    return false;
  const uint32_t alpha = st.kind == TexelKind::Xrgb8888 ? 0xFF000000u : 0u;
  const SamplerLevel& first = st.levels[0][st.firstLevel];
  if (!first.bits || first.width <= 0 || first.height <= 0) return false;
  const uint32_t texel = Load32(first.bits) | alpha;
  // Real textures differ within their first rows.
  for (uint32_t i = st.firstLevel; i < st.levelCount; ++i) {
    const SamplerLevel& l = st.levels[0][i];
    if (!l.bits || l.width <= 0 || l.height <= 0) return false;
    for (int32_t y = 0; y < l.height; ++y) {
      const uint8_t* row = l.bits + size_t(y) * l.pitch;
      uint32_t differ = 0;
      for (int32_t x = 0; x < l.width; ++x) differ |= (Load32(row + 4 * size_t(x)) | alpha) ^ texel;
      if (differ != 0) return false;
    }
  }
  if (SamplesItsTarget(s)) return false;
  *out = texel;
  return true;
}

// True when the textured span loop draws what the general loops would,
// with its plan in `out`. `plain` is the plan of the general loops so far.
bool PlanTextured(const DrawSetup& s, const PixelPlan& plain, TexturedPlan* out) {
#if defined(__SSE2__)
  if (s.stageCount > 1 || !s.shadeColour || s.specular || s.visibility) return false;
  const bool screenBlend =
      s.blend && s.srcBlend == kBlendInvDestColor && s.destBlend == kBlendOne && s.blendOp == kBlendOpAdd;
  const bool sourceAlphaBlend =
      !s.blend || screenBlend ||
      (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha && s.blendOp == kBlendOpAdd);
  const bool direct = plain.earlyTests && !s.fog && s.writeMask == 0xFFFFFFFFu && TargetBytes(s.colourKind) == 4 &&
                      sourceAlphaBlend && (!s.depth || plain.plainDepth);
  // Blends that add to the target: the source by its alpha or by the
  // target's inverse alpha.
  const bool addBlend = s.blend && s.destBlend == kBlendOne && s.blendOp == kBlendOpAdd &&
                        (s.srcBlend == kBlendSrcAlpha || s.srcBlend == kBlendInvDestAlpha);
  // The AVX2 loop also finishes fog, the alpha test (not alpha kill), write
  // masks and the adding blends.
  bool finished = false;
#if defined(ZORVEX_RASTER_AVX2)
  const bool killed = s.stageCount == 1 && s.stages[0].alphaKill && s.stages[0].textured;
  // A draw that reads its own target must sample a whole chunk before it
  // writes any of it, as the general writer does: it keeps to the tail.
  finished = !direct && RunsAvx2Loops(gKernels) && !killed && !SamplesItsTarget(s) && TargetBytes(s.colourKind) == 4 &&
             (sourceAlphaBlend || addBlend) && (!s.depth || (s.depthKind == DepthKind::D24S8 && !s.stencilEnable)) &&
             !(s.fog && (s.fogMode == kFogExp || s.fogMode == kFogExp2));
#endif
  if (!direct && !finished) {
    // The loop's own depth test (never a write before the alpha test) reads
    // 24-bit depth; alpha kill stays with the general loops.
    if (s.depth && (s.depthKind != DepthKind::D24S8 || s.stencilEnable)) return false;
    if (s.stageCount == 1 && s.stages[0].alphaKill && s.stages[0].textured) return false;
  }
  TexturedPlan& t = *out;
  const bool writes = direct || finished;
  t.tail = !writes;
  t.blend = writes && s.blend;
  t.screen = writes && screenBlend;
  t.add = finished && addBlend;
  t.addInverse = t.add && s.srcBlend == kBlendInvDestAlpha;
  t.opaqueTarget = s.colourKind == TargetKind::Xrgb8888;
  t.depthPasses = s.depth && s.zEnable ? DepthPasses(s.zFunc) : 7;
  // After an alpha test in the tail the general writer tests depth again and writes it.
  t.depthWrite = s.depth && s.zEnable && s.zWrite && (plain.earlyTests || finished);
  t.alphaTest = finished && s.alphaTest;
  t.alphaPasses = t.alphaTest ? DepthPasses(s.alphaFunc) : 7;
  if (finished && s.fog)
    t.fog = s.fogMode != kFogLinear         ? TexturedPlan::Fog::Factor
            : s.fogEnd - s.fogStart != 0.0f ? TexturedPlan::Fog::Linear
                                            : TexturedPlan::Fog::Step;
  using Source = TexturedPlan::Source;
  if (s.stageCount == 0) {  // the diffuse colour as it stands
    t.colour = t.alpha = Source::Diffuse;
    t.texels = false;
    return true;
  }
  const StageSetup& st = s.stages[0];
  if ((st.textured && (st.cube || (st.kind != TexelKind::Argb8888 && st.kind != TexelKind::Xrgb8888))) ||
      (st.resultArg & kTaSelectMask) == kTaTemp)
    return false;
  t.texels = st.textured;
  // An operation and its arguments as the source of a channel group; false
  // for anything else.
  auto sourceOf = [](uint32_t op, uint32_t arg1, uint32_t arg2, Source* source) {
    StageZeroArgument from = StageZeroArgument::Other;
    switch (op) {
      case kTopModulate: {
        const StageZeroArgument a = StageZeroArgumentOf(arg1), b = StageZeroArgumentOf(arg2);
        *source = Source::Modulate;
        return (a == StageZeroArgument::Texture && b == StageZeroArgument::Diffuse) ||
               (a == StageZeroArgument::Diffuse && b == StageZeroArgument::Texture);
      }
      case kTopSelectArg1: from = StageZeroArgumentOf(arg1); break;
      case kTopSelectArg2: from = StageZeroArgumentOf(arg2); break;
      default: return false;
    }
    *source = from == StageZeroArgument::Texture ? Source::Texture : Source::Diffuse;
    return from != StageZeroArgument::Other;
  };
  if (!sourceOf(st.colorOp, st.colorArg[1], st.colorArg[2], &t.colour)) return false;
  if (st.alphaOp == kTopDisable) {
    t.alpha = Source::Diffuse;  // the current alpha, which at stage 0 is the diffuse one
  } else if (!sourceOf(st.alphaOp, st.alphaArg[1], st.alphaArg[2], &t.alpha)) {
    return false;
  }
  t.opaqueTexels = st.kind == TexelKind::Xrgb8888;
  // Texels that nothing reads, or that all read one value, are not sampled.
  if (t.texels && ((t.colour == Source::Diffuse && t.alpha == Source::Diffuse) || OneTexelOf(s, st, &t.texel)))
    t.texels = false;
  return true;
#else
  return false;
#endif
}

// Whether WritePixelsByPasses finishes a draw's pixels.
bool PassWritable(const DrawSetup& s) {
  return TargetBytes(s.colourKind) == 4 && !s.specular && !s.visibility && s.shadeColour &&
         (!s.depth || (s.depthKind == DepthKind::D24S8 && !s.stencilEnable));
}

// The stages whose texels' alpha, when 0 in every texel a pixel's samples
// read (through clamped 32-bit textures), make its final alpha 0, as a bit
// mask; 0 when there are none. Projected decals spread over a whole mesh are
// mostly such pixels.
uint32_t ZeroAlphaStages(const DrawSetup& s) {
  if (s.specular || !s.shadeColour) return 0;
  // Per value, the stages whose texels at 0 make it 0; kUnknown when none do.
  constexpr uint32_t kUnknown = ~0u;
  auto both = [](uint32_t a, uint32_t b) { return a == kUnknown || b == kUnknown ? kUnknown : a | b; };
  auto either = [](uint32_t a, uint32_t b) { return std::popcount(a) <= std::popcount(b) ? a : b; };
  uint32_t current = kUnknown;  // at stage 0 the diffuse alpha, which is not known
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    const bool clamped = st.addressU != kAddressWrap && st.addressU != kAddressMirror &&
                         st.addressU != kAddressBorder && st.addressV != kAddressWrap &&
                         st.addressV != kAddressMirror && st.addressV != kAddressBorder;
    const uint32_t texture = st.textured && !st.cube && st.kind == TexelKind::Argb8888 && clamped ? 1u << i : kUnknown;
    // Modifiers turn 0 into something else.
    auto of = [&](uint32_t arg) { return arg == kTaTexture ? texture : arg == kTaCurrent ? current : kUnknown; };
    const uint32_t a0 = of(st.alphaArg[0]), a1 = of(st.alphaArg[1]), a2 = of(st.alphaArg[2]);
    uint32_t alpha = kUnknown;
    switch (st.alphaOp) {
      case kTopDisable: alpha = current; break;
      case kTopSelectArg1: alpha = a1; break;
      case kTopSelectArg2: alpha = a2; break;
      case kTopModulate:
      case kTopModulate2x:
      case kTopModulate4x: alpha = either(a1, a2); break;
      case kTopLerp: alpha = both(a2, either(a0, a1)); break;  // x0 * x1 + (255 - x0) * x2
      default: break;
    }
    if (st.colorOp == kTopDotProduct3) alpha = kUnknown;  // it writes alpha too
    if ((st.resultArg & kTaSelectMask) != kTaTemp) current = alpha;
  }
  return current == kUnknown ? 0 : current;
}

// Whether a pixel of final alpha 0 leaves the target's word as it was:
// rejected by the alpha test, or blended by its alpha (old * 255 / 255 is
// exact). Depth and stencil before shading still run for such pixels.
bool ZeroAlphaKeepsTarget(const DrawSetup& s, const PixelPlan& plan) {
  if (!plan.earlyTests) return s.alphaTest && !Compare(s.alphaFunc, 0, s.alphaRef);
  // An opaque target's word gets alpha 255 when written.
  return s.blend && s.blendOp == kBlendOpAdd && s.srcBlend == kBlendSrcAlpha &&
         (s.destBlend == kBlendInvSrcAlpha || s.destBlend == kBlendOne) && s.colourKind == TargetKind::Argb8888 &&
         !s.visibility;
}

PixelPlan PlanPixels(const DrawSetup& s) {
  PixelPlan plan;
  bool alphaKill = false;
  for (uint32_t i = 0; i < s.stageCount; ++i) alphaKill |= s.stages[i].alphaKill && s.stages[i].textured;
  // Depth and stencil may run before shading unless alpha can still discard.
  plan.earlyTests = !s.alphaTest && !alphaKill;
  plan.needShade = s.shadeColour || !plan.earlyTests;
  plan.plainDepth = plan.earlyTests && s.depthKind == DepthKind::D24S8 && !s.stencilEnable;
  plan.plainWrite = plan.earlyTests && s.shadeColour && !s.specular && !s.fog && !s.blend &&
                    s.writeMask == 0xFFFFFFFFu && !s.visibility && TargetBytes(s.colourKind) == 4;
  plan.textured = PlanTextured(s, plan, &plan.texturedPlan);
  plan.passWrites = !plan.plainWrite && PassWritable(s);
  plan.zeroAlphaStages = ZeroAlphaKeepsTarget(s, plan) ? ZeroAlphaStages(s) : 0;
  plan.depthScale = s.depthKind == DepthKind::D16 ? 65535.0f : 16777215.0f;
  plan.depthMax = s.depthKind == DepthKind::D16 ? 0xFFFFu : 0xFFFFFFu;
  plan.depthBytes = s.depthKind == DepthKind::D16 ? 2 : 4;
  plan.colourBytes = TargetBytes(s.colourKind);
  return plan;
}

// Whether a triangle's w changes over it, from its corners alone.
inline bool Perspective(const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                        const Rasteriser::RasterVertex& v2) {
  return !(v0.q == v1.q && v1.q == v2.q);
}

Planes PlanesOf(const DrawSetup& s, const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                const Rasteriser::RasterVertex& v2, float inv) {
  Planes p;
  p.origin = &v0;
  const float dx1 = v1.x - v0.x, dy1 = v1.y - v0.y, dx2 = v2.x - v0.x, dy2 = v2.y - v0.y;
  auto gradient = [&](float a0, float a1, float a2, float* ddx, float* ddy) {
    const float da1 = a1 - a0, da2 = a2 - a0;
    *ddx = (da1 * dy2 - da2 * dy1) * inv;
    *ddy = (da2 * dx1 - da1 * dx2) * inv;
  };
  gradient(v0.z, v1.z, v2.z, &p.dzdx, &p.dzdy);
  gradient(v0.q, v1.q, v2.q, &p.dqdx, &p.dqdy);
  for (uint32_t k = 0; k < s.attributeCount; ++k) gradient(v0.a[k], v1.a[k], v2.a[k], &p.dadx[k], &p.dady[k]);
  p.perspective = Perspective(v0, v1, v2);
  p.flatDiffuse = !p.perspective;
  for (uint32_t k = 0; k < 4; ++k) p.flatDiffuse &= p.dadx[k] == 0.0f && p.dady[k] == 0.0f;
  p.constantW = 1.0f / v0.q;
  // Steps of exactly 0 leave the first corner's value at every pixel.
  p.flatColour = 0;
  if (p.flatDiffuse) {
    auto channel = [&](uint32_t k) { return uint32_t(ToByte(v0.a[k] * p.constantW)); };
    p.flatColour = channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
  }
  return p;
}

// The level of detail of each textured stage, once per span at its middle.
// (ox, oy): the first pixel centre of the span from the first corner.
void ChooseSpanLevels(const DrawSetup& s, const Planes& p, float ox, float oy, int pixels, StageSpan* spans) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const float q = v0.q + p.dqdx * ox + p.dqdy * oy;
  const float half = float(pixels - 1) * 0.5f;
  const float qm = q + p.dqdx * half;
  const float wm = p.perspective ? 1.0f / qm : p.constantW;
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.textured) continue;
    const SamplerLevel& base = st.levels[0][st.firstLevel];
    const uint32_t k = st.attribute;
    const float uStart = v0.a[k] + p.dadx[k] * ox + p.dady[k] * oy;
    const float vStart = v0.a[k + 1] + p.dadx[k + 1] * ox + p.dady[k + 1] * oy;
    const float um = (uStart + p.dadx[k] * half) * wm, vm = (vStart + p.dadx[k + 1] * half) * wm;
    float dudx, dvdx, dudy, dvdy;
    if (p.perspective) {
      dudx = (p.dadx[k] - um * p.dqdx) * wm;
      dvdx = (p.dadx[k + 1] - vm * p.dqdx) * wm;
      dudy = (p.dady[k] - um * p.dqdy) * wm;
      dvdy = (p.dady[k + 1] - vm * p.dqdy) * wm;
    } else {
      dudx = p.dadx[k] * wm;
      dvdx = p.dadx[k + 1] * wm;
      dudy = p.dady[k] * wm;
      dvdy = p.dady[k + 1] * wm;
    }
    const float sx = base.scaleU, sy = base.scaleV;
    const float rx = (dudx * sx) * (dudx * sx) + (dvdx * sy) * (dvdx * sy);
    const float ry = (dudy * sx) * (dudy * sx) + (dvdy * sy) * (dvdy * sy);
    const float rho2 = rx > ry ? rx : ry;
    // Without a bias only the sign of a magnified span's lod is read, and
    // log2 of 1 or less is never above 0.
    const float lod = !(rho2 > 0.0f) || (st.lodBias == 0.0f && !(rho2 > 1.0f)) ? -100.0f : 0.5f * std::log2(rho2);
    ChooseLevels(st, lod, &spans[i]);
  }
}

// False when ChooseLevels gives every textured stage the same span whatever
// the level of detail: one usable level (or no mipmapping) and one filter
// for magnifying and minifying. Such draws choose once per triangle.
bool LevelsFollowDetail(const DrawSetup& s) {
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.textured) continue;
    const bool oneLevel = st.mipFilter == kFilterNone || st.cube || st.firstLevel + 1 == st.levelCount;
    if (!oneLevel || (st.magFilter >= kFilterLinear) != (st.minFilter >= kFilterLinear)) return true;
  }
  return false;
}

// w and depth of a chunk whose first pixel centre lies (cx, oy) from the
// first corner; without kW, depth only (a chunk that needs no coordinates).
template <bool kW = true>
void InterpolateDepth(const Planes& p, const PixelPlan& plan, float cx, float oy, int count, Rasteriser::Chunk& c) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const float zStart = v0.z + p.dzdx * cx + p.dzdy * oy;
  const float qStart = v0.q + p.dqdx * cx + p.dqdy * oy;
  int j = 0;
#if defined(__SSE2__)
  // The same arithmetic four lanes at a time (see FixedCoordinates).
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
  const __m128 scale = _mm_set1_ps(plan.depthScale), dq = _mm_set1_ps(p.dqdx), dz = _mm_set1_ps(p.dzdx);
  const __m128 q0 = _mm_set1_ps(qStart), z0 = _mm_set1_ps(zStart), fixedW = _mm_set1_ps(p.constantW);
  const __m128i depthMax = _mm_set1_epi32(int32_t(plan.depthMax));
  for (; j + 4 <= count; j += 4) {
    const __m128 step = _mm_cvtepi32_ps(_mm_setr_epi32(j, j + 1, j + 2, j + 3));
    const __m128 w = p.perspective ? _mm_div_ps(one, _mm_add_ps(q0, _mm_mul_ps(dq, step))) : fixedW;
    if constexpr (kW) _mm_storeu_ps(c.w + j, w);
    const __m128 zc = _mm_min_ps(_mm_max_ps(_mm_add_ps(z0, _mm_mul_ps(dz, step)), zero), one);
    const __m128i zv = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(zc, scale), half));
    const __m128i over = _mm_cmpgt_epi32(zv, depthMax);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.depth + j),
                     _mm_or_si128(_mm_andnot_si128(over, zv), _mm_and_si128(over, depthMax)));
  }
#endif
  for (; j < count; ++j) {
    if constexpr (kW) c.w[j] = p.perspective ? 1.0f / (qStart + p.dqdx * float(j)) : p.constantW;
    // At 24 bits a float product can round past the largest depth.
    const float zc = Min(Max(zStart + p.dzdx * float(j), 0.0f), 1.0f);
    const uint32_t zv = uint32_t(zc * plan.depthScale + 0.5f);
    c.depth[j] = zv < plan.depthMax ? zv : plan.depthMax;
  }
}

// Attributes first..end-1 of the chunk, perspective-corrected with its w.
void InterpolateAttributes(const Planes& p, float cx, float oy, int count, uint32_t first, uint32_t end,
                           Rasteriser::Chunk& c) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  for (uint32_t k = first; k < end; ++k) {
    const float start = v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy, step = p.dadx[k];
    float* out = c.attr[k];
    int j = 0;
#if defined(__SSE2__)
    // The same operations in the same order, four pixels at a time.
    const __m128 a0 = _mm_set1_ps(start), da = _mm_set1_ps(step);
    for (; j + 4 <= count; j += 4) {
      const __m128 at = _mm_cvtepi32_ps(_mm_setr_epi32(j, j + 1, j + 2, j + 3));
      _mm_storeu_ps(out + j, _mm_mul_ps(_mm_add_ps(a0, _mm_mul_ps(da, at)), _mm_loadu_ps(c.w + j)));
    }
#endif
    for (; j < count; ++j) out[j] = (start + step * float(j)) * c.w[j];
  }
}

// w, depth and the perspective-corrected attributes of a chunk.
void Interpolate(const DrawSetup& s, const Planes& p, const PixelPlan& plan, float cx, float oy, int count,
                 Rasteriser::Chunk& c) {
  InterpolateDepth(p, plan, cx, oy, count, c);
  InterpolateAttributes(p, cx, oy, count, 0, s.attributeCount, c);
}

// The fog attribute of a chunk, as Interpolate makes it, for the textured
// loop's tail.
void FogAttribute(const DrawSetup& s, const Planes& p, float cx, float oy, int count, Rasteriser::Chunk& c) {
  const Rasteriser::RasterVertex& v0 = *p.origin;
  const float qStart = v0.q + p.dqdx * cx + p.dqdy * oy;
  const uint32_t k = s.fogOffset;
  const float start = v0.a[k] + p.dadx[k] * cx + p.dady[k] * oy, step = p.dadx[k];
  float* out = c.attr[k];
  int j = 0;
#if defined(__SSE2__)
  // The same operations in the same order, four pixels at a time.
  const __m128 q0 = _mm_set1_ps(qStart), dq = _mm_set1_ps(p.dqdx), a0 = _mm_set1_ps(start), da = _mm_set1_ps(step);
  const __m128 constantW = _mm_set1_ps(p.constantW), one = _mm_set1_ps(1.0f);
  for (; j + 4 <= count; j += 4) {
    const __m128 at = _mm_add_ps(_mm_set1_ps(float(j)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 w = p.perspective ? _mm_div_ps(one, _mm_add_ps(q0, _mm_mul_ps(dq, at))) : constantW;
    _mm_storeu_ps(out + j, _mm_mul_ps(_mm_add_ps(a0, _mm_mul_ps(da, at)), w));
  }
#endif
  for (; j < count; ++j) {
    const float w = p.perspective ? 1.0f / (qStart + p.dqdx * float(j)) : p.constantW;
    out[j] = (start + step * float(j)) * w;
  }
}

// The 24-bit depth test without stencil over a chunk, with its writes;
// returns the pixels that pass. Stored words keep their stencil byte.
template <typename Pass>
int PlainDepthChunk(uint8_t* depthAt, const uint32_t* z, bool write, int count, uint8_t* live, Pass pass) {
  int alive = 0;
  for (int j = 0; j < count; ++j) {
    uint8_t* p = depthAt + size_t(j) * 4;
    const uint32_t stored = Load32(p);
    const bool ok = pass(z[j], stored >> 8);
    if (ok && write) {
      const uint32_t result = (z[j] << 8) | (stored & 255);
      std::memcpy(p, &result, 4);
    }
    live[j] = uint8_t(ok);
    alive += ok;
  }
  return alive;
}

// The depth and stencil tests before shading; returns the live pixels.
int EarlyTests(const DrawSetup& s, const PixelPlan& plan, uint8_t* depthAt, int count, Rasteriser::Chunk& c) {
  if (!plan.earlyTests || !depthAt) {
    std::memset(c.live, 1, size_t(count));
    return count;
  }
  if (plan.plainDepth) {
    const bool write = s.zWrite;
    if (!s.zEnable) {
      std::memset(c.live, 1, size_t(count));
      return count;
    }
    switch (s.zFunc) {
      case kCmpLess: return PlainDepthChunk(depthAt, c.depth, write, count, c.live, std::less<uint32_t>());
      case kCmpLessEqual: return PlainDepthChunk(depthAt, c.depth, write, count, c.live, std::less_equal<uint32_t>());
      case kCmpAlways:
        return PlainDepthChunk(depthAt, c.depth, write, count, c.live, [](uint32_t, uint32_t) { return true; });
      default: break;
    }
  }
  int alive = 0;
  for (int j = 0; j < count; ++j) {
    c.live[j] = uint8_t(DepthStencil(s, depthAt + size_t(j) * plan.depthBytes, c.depth[j]));
    alive += c.live[j];
  }
  return alive;
}

// Diffuse and specular of a chunk as 8-bit colours.
void ColoursOf(const DrawSetup& s, int count, Rasteriser::Chunk& c) {
  int j = 0;
#if defined(__SSE2__)
  // ToByte four lanes at a time (see FixedCoordinates).
  const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(255.5f);
  auto bytes = [&](const float* v) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v), scale), half), zero), top));
  };
  for (; j + 4 <= count; j += 4) {
    const __m128i argb =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(bytes(c.attr[3] + j), 24), _mm_slli_epi32(bytes(c.attr[0] + j), 16)),
                     _mm_or_si128(_mm_slli_epi32(bytes(c.attr[1] + j), 8), bytes(c.attr[2] + j)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.diffuse + j), argb);
  }
#endif
  for (; j < count; ++j)
    c.diffuse[j] = uint32_t(ToByte(c.attr[3][j])) << 24 | uint32_t(ToByte(c.attr[0][j])) << 16 |
                   uint32_t(ToByte(c.attr[1][j])) << 8 | uint32_t(ToByte(c.attr[2][j]));
  if (!s.specularAttribute) return;
  const float* r = c.attr[s.specularOffset];
  const float* g = c.attr[s.specularOffset + 1];
  const float* b = c.attr[s.specularOffset + 2];
  for (int j = 0; j < count; ++j)
    c.specular[j] = 0xFF000000u | uint32_t(ToByte(r[j])) << 16 | uint32_t(ToByte(g[j])) << 8 | uint32_t(ToByte(b[j]));
}

// Specular, alpha test, late depth and stencil, fog, blending and the write
// of each live pixel; returns the pixels drawn.
uint32_t WritePixels(const DrawSetup& s, const PixelPlan& plan, const uint32_t* colours, uint8_t* colourAt,
                     uint8_t* depthAt, int count, const Rasteriser::Chunk& c) {
  if (plan.plainWrite) {
    uint32_t drawn = 0;
    for (int j = 0; j < count; ++j) {
      if (!c.live[j]) continue;
      std::memcpy(colourAt + size_t(j) * 4, &colours[j], 4);
      ++drawn;
    }
    return drawn;
  }
  const C4 constant = Unpack(s.blendColor);
  const C4 fogColour = Unpack(s.fogColor);
  uint32_t drawn = 0;
  for (int j = 0; j < count; ++j) {
    if (!c.live[j]) continue;
    C4 colour = Unpack(colours[j]);
    if (s.specular) {
      const uint32_t sp = c.specular[j];
      colour.r = Clamp255(colour.r + int(Ch(sp, 16)));
      colour.g = Clamp255(colour.g + int(Ch(sp, 8)));
      colour.b = Clamp255(colour.b + int(Ch(sp, 0)));
    }
    if (s.alphaTest && !Compare(s.alphaFunc, uint32_t(colour.a), s.alphaRef)) continue;
    if (!plan.earlyTests && depthAt && !DepthStencil(s, depthAt + size_t(j) * plan.depthBytes, c.depth[j])) continue;
    if (s.visibility) ++*s.visibility;
    ++drawn;
    if (!s.shadeColour) continue;
    if (s.fog) {
      const int f = ToByte(FogFactor(s, c.attr[s.fogOffset][j]));
      colour.r = Lerp(colour.r, fogColour.r, f);
      colour.g = Lerp(colour.g, fogColour.g, f);
      colour.b = Lerp(colour.b, fogColour.b, f);
    }
    uint8_t* cp = colourAt + size_t(j) * plan.colourBytes;
    uint32_t value = Pack(colour);
    if (s.blend || s.writeMask != 0xFFFFFFFFu) {
      const uint32_t old = ReadTarget(s.colourKind, cp);
      if (s.blend) {
        const C4 d = Unpack(old);
        C4 r;
        r.r = BlendChannel(s, colour.r, d.r, colour, d, constant, constant.r, false);
        r.g = BlendChannel(s, colour.g, d.g, colour, d, constant, constant.g, false);
        r.b = BlendChannel(s, colour.b, d.b, colour, d, constant, constant.b, false);
        r.a = BlendChannel(s, colour.a, d.a, colour, d, constant, constant.a, true);
        value = Pack(r);
      }
      value = (value & s.writeMask) | (old & ~s.writeMask);
    }
    WriteTarget(s.colourKind, cp, value);
  }
  return drawn;
}

// ---- The pixel writer by passes ------------------------------------------------------
// WritePixels for the commonest targets (32 bits a pixel, 24-bit depth
// without stencil or none, no specular or visibility test): each step runs
// over the whole chunk with its choice made once, so the loops vectorise.
// Pixels touch only their own words, so the order of steps across pixels
// does not change what is written.

template <typename Test>
void KeepPassing(const uint32_t* values, uint32_t ref, int count, uint8_t* live, Test test) {
  for (int j = 0; j < count; ++j) live[j] &= uint8_t(test(values[j] >> 24, ref));
}

// The alpha test on every live pixel.
void AlphaTestPass(uint32_t func, uint32_t ref, const uint32_t* colours, int count, uint8_t* live) {
  switch (func) {
    case kCmpNever: std::memset(live, 0, size_t(count)); break;
    case kCmpLess: KeepPassing(colours, ref, count, live, std::less<uint32_t>()); break;
    case kCmpEqual: KeepPassing(colours, ref, count, live, std::equal_to<uint32_t>()); break;
    case kCmpLessEqual: KeepPassing(colours, ref, count, live, std::less_equal<uint32_t>()); break;
    case kCmpGreater: KeepPassing(colours, ref, count, live, std::greater<uint32_t>()); break;
    case kCmpNotEqual: KeepPassing(colours, ref, count, live, std::not_equal_to<uint32_t>()); break;
    case kCmpGreaterEqual: KeepPassing(colours, ref, count, live, std::greater_equal<uint32_t>()); break;
    default: break;
  }
}

// The late 24-bit depth test of the live pixels, with its writes. Every
// word of the span is stored back, changed or not, so that the loop has no
// branch.
template <typename Pass>
void LateDepth(uint8_t* depthAt, const uint32_t* z, bool write, int count, uint8_t* live, Pass pass) {
  for (int j = 0; j < count; ++j) {
    uint8_t* p = depthAt + size_t(j) * 4;
    const uint32_t stored = Load32(p);
    const bool ok = live[j] && pass(z[j], stored >> 8);
    const uint32_t result = ok && write ? (z[j] << 8) | (stored & 255) : stored;
    std::memcpy(p, &result, 4);
    live[j] = uint8_t(ok);
  }
}

#if defined(__SSE2__)
// Four pixels' live flags as all-ones lanes, and back as flags of 0 or 1.
inline __m128i LiveLanes(const uint8_t* live) {
  uint32_t flags;
  std::memcpy(&flags, live, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(flags)), zero), zero);
  return _mm_xor_si128(_mm_cmpeq_epi32(words, zero), _mm_set1_epi32(-1));
}

inline void StoreLiveLanes(__m128i lanes, uint8_t* live) {
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(lanes, lanes), lanes);
  const uint32_t flags = uint32_t(_mm_cvtsi128_si32(_mm_and_si128(bytes, _mm_set1_epi8(1))));
  std::memcpy(live, &flags, 4);
}

// LateDepth four pixels at a time for the first whole groups, by the
// passing orders of the comparison (DepthPasses); returns the pixels done.
int LateDepthGroups(uint8_t* depthAt, const uint32_t* z, bool write, int count, uint8_t* live, uint8_t passes) {
  // Biased so that signed comparisons order the unsigned depths.
  const __m128i bias = _mm_set1_epi32(int(0x80000000u));
  const __m128i passLess = _mm_set1_epi32(passes & 1 ? -1 : 0);
  const __m128i passEqual = _mm_set1_epi32(passes & 2 ? -1 : 0);
  const __m128i passGreater = _mm_set1_epi32(passes & 4 ? -1 : 0);
  const __m128i writes = _mm_set1_epi32(write ? -1 : 0);
  const __m128i stencil = _mm_set1_epi32(255);
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(depthAt + size_t(j) * 4);
    const __m128i stored = _mm_loadu_si128(p);
    const __m128i zz = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + j));
    const __m128i a = _mm_xor_si128(zz, bias), b = _mm_xor_si128(_mm_srli_epi32(stored, 8), bias);
    const __m128i pass = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(a, b), passLess), _mm_and_si128(_mm_cmpeq_epi32(a, b), passEqual)),
        _mm_and_si128(_mm_cmpgt_epi32(a, b), passGreater));
    const __m128i ok = _mm_and_si128(pass, LiveLanes(live + j));
    const __m128i written = _mm_or_si128(_mm_slli_epi32(zz, 8), _mm_and_si128(stored, stencil));
    const __m128i change = _mm_and_si128(ok, writes);
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(change, written), _mm_andnot_si128(change, stored)));
    StoreLiveLanes(ok, live + j);
  }
  return j;
}
#endif

void LateDepthPass(const DrawSetup& s, uint8_t* depthAt, const uint32_t* z, int count, uint8_t* live) {
  const bool write = s.zWrite;
#if defined(__SSE2__)
  const int done = LateDepthGroups(depthAt, z, write, count, live, DepthPasses(s.zFunc));
  depthAt += size_t(done) * 4;
  z += done;
  live += done;
  count -= done;
#endif
  switch (s.zFunc) {
    case kCmpNever: std::memset(live, 0, size_t(count)); break;
    case kCmpLess: LateDepth(depthAt, z, write, count, live, std::less<uint32_t>()); break;
    case kCmpEqual: LateDepth(depthAt, z, write, count, live, std::equal_to<uint32_t>()); break;
    case kCmpLessEqual: LateDepth(depthAt, z, write, count, live, std::less_equal<uint32_t>()); break;
    case kCmpGreater: LateDepth(depthAt, z, write, count, live, std::greater<uint32_t>()); break;
    case kCmpNotEqual: LateDepth(depthAt, z, write, count, live, std::not_equal_to<uint32_t>()); break;
    case kCmpGreaterEqual: LateDepth(depthAt, z, write, count, live, std::greater_equal<uint32_t>()); break;
    default: LateDepth(depthAt, z, write, count, live, [](uint32_t, uint32_t) { return true; }); break;
  }
}

#if defined(__SSE2__)
// ToByte of four values: the same clamps (a NaN goes to 0, as Max gives its
// second argument) and the same truncation.
inline __m128i ToByteLanes(__m128 v) {
  const __m128 scaled = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.5f)));
}

// Lerp in 16-bit lanes: a * f + b * (255 - f) is at most 65025, so the
// sums of Div255 fit.
inline __m128i LerpLanes16(__m128i a, __m128i b, __m128i f) {
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, f), _mm_mullo_epi16(b, _mm_sub_epi16(_mm_set1_epi16(255), f)));
  const __m128i x = _mm_add_epi16(sum, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four pixels' factors (0 to 255 in 32-bit lanes) over their channels in
// 16-bit lanes: pixels 0 and 1 in `low`, 2 and 3 in `high`.
inline void SpreadFactors(__m128i f, __m128i* low, __m128i* high) {
  const __m128i words = _mm_packs_epi32(f, f);
  const __m128i pairs = _mm_unpacklo_epi16(words, words);
  *low = _mm_unpacklo_epi32(pairs, pairs);
  *high = _mm_unpackhi_epi32(pairs, pairs);
}

// Lerp of each channel of four pixels towards `b` by the pixels' factors.
inline __m128i LerpPixels(__m128i a, __m128i bLow, __m128i bHigh, __m128i factors) {
  const __m128i zero = _mm_setzero_si128();
  __m128i fLow, fHigh;
  SpreadFactors(factors, &fLow, &fHigh);
  return _mm_packus_epi16(LerpLanes16(_mm_unpacklo_epi8(a, zero), bLow, fLow),
                          LerpLanes16(_mm_unpackhi_epi8(a, zero), bHigh, fHigh));
}
#endif

// Fog over the colour channels, alpha kept: Lerp towards the fog colour by
// each pixel's factor.
void FogPass(const DrawSetup& s, const float* d, int count, uint32_t* colours) {
  alignas(16) int f[kChunk];
  int i = 0;
  switch (s.fogMode) {
    case kFogLinear: {
      const float range = s.fogEnd - s.fogStart;
      if (range != 0.0f) {
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4)
          _mm_store_si128(
              reinterpret_cast<__m128i*>(f + i),
              ToByteLanes(_mm_div_ps(_mm_sub_ps(_mm_set1_ps(s.fogEnd), _mm_loadu_ps(d + i)), _mm_set1_ps(range))));
#endif
        for (int j = i; j < count; ++j) f[j] = ToByte((s.fogEnd - d[j]) / range);
      } else {
        for (int j = 0; j < count; ++j) f[j] = ToByte(d[j] < s.fogEnd ? 1.0f : 0.0f);
      }
      break;
    }
    case kFogExp:
    case kFogExp2:
      for (int j = 0; j < count; ++j) f[j] = ToByte(FogFactor(s, d[j]));
      break;
    default:
#if defined(__SSE2__)
      for (; i + 4 <= count; i += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(f + i), ToByteLanes(_mm_loadu_ps(d + i)));
#endif
      for (int j = i; j < count; ++j) f[j] = ToByte(d[j]);
      break;
  }
  int j = 0;
#if defined(__SSE2__)
  const __m128i fogLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s.fogColor)), _mm_setzero_si128());
  const __m128i fogPair = _mm_unpacklo_epi64(fogLanes, fogLanes);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; j + 4 <= count; j += 4) {
    const __m128i factors = _mm_load_si128(reinterpret_cast<const __m128i*>(f + j));
    // A factor of 255 keeps the colour; most of a frame is out of the fog.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(factors, _mm_set1_epi32(255))) == 0xFFFF) continue;
    __m128i* p = reinterpret_cast<__m128i*>(colours + j);
    const __m128i c = _mm_loadu_si128(p);
    const __m128i fogged = LerpPixels(c, fogPair, fogPair, factors);
    _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(alpha, fogged), _mm_and_si128(alpha, c)));
  }
#endif
  const int fr = int(Ch(s.fogColor, 16)), fg = int(Ch(s.fogColor, 8)), fb = int(Ch(s.fogColor, 0));
  for (; j < count; ++j) {
    const uint32_t c = colours[j];
    const int w = f[j];
    const uint32_t r = uint32_t(Lerp(int(Ch(c, 16)), fr, w)), g = uint32_t(Lerp(int(Ch(c, 8)), fg, w)),
                   b = uint32_t(Lerp(int(Ch(c, 0)), fb, w));
    colours[j] = (c & 0xFF000000u) | r << 16 | g << 8 | b;
  }
}

// Blending with factors and operation known here, channel by channel as
// BlendChannel does it.
template <uint32_t kSrc, uint32_t kDest, uint32_t kOp>
void BlendPass(const DrawSetup& s, const uint32_t* colours, const uint32_t* old, int count, uint32_t* out) {
  const C4 k = Unpack(s.blendColor);
  for (int j = 0; j < count; ++j) {
    const C4 a = Unpack(colours[j]), d = Unpack(old[j]);
    auto channel = [&](int cs, int cd, int ck, bool alphaChannel) {
      const int fs = BlendFactor(kSrc, cs, cd, a, d, k, ck, alphaChannel);
      const int fd = BlendFactor(kDest, cs, cd, a, d, k, ck, alphaChannel);
      switch (kOp) {
        case kBlendOpMin: return cs < cd ? cs : cd;
        case kBlendOpMax: return cs > cd ? cs : cd;
        case kBlendOpSubtract: return Clamp255(Div255(cs * fs) - Div255(cd * fd));
        case kBlendOpRevSubtract: return Clamp255(Div255(cd * fd) - Div255(cs * fs));
        case kBlendOpAddSigned: return Clamp255(Div255(cs * fs + cd * fd) - 128);
        default: return Clamp255(Div255(cs * fs + cd * fd));
      }
    };
    out[j] = Pack(C4{channel(a.r, d.r, k.r, false), channel(a.g, d.g, k.g, false), channel(a.b, d.b, k.b, false),
                     channel(a.a, d.a, k.a, true)});
  }
}

void BlendAnyPass(const DrawSetup& s, const uint32_t* colours, const uint32_t* old, int count, uint32_t* out) {
  const C4 k = Unpack(s.blendColor);
  for (int j = 0; j < count; ++j) {
    const C4 a = Unpack(colours[j]), d = Unpack(old[j]);
    out[j] = Pack(C4{BlendChannel(s, a.r, d.r, a, d, k, k.r, false), BlendChannel(s, a.g, d.g, a, d, k, k.g, false),
                     BlendChannel(s, a.b, d.b, a, d, k, k.b, false), BlendChannel(s, a.a, d.a, a, d, k, k.a, true)});
  }
}

// Source alpha over the target four pixels at a time: each channel, alpha
// too, is Lerp(source, target, source alpha).
void BlendSourceAlphaPass(const DrawSetup& s, const uint32_t* colours, const uint32_t* old, int count, uint32_t* out) {
  int j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; j + 4 <= count; j += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + j));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old + j));
    const __m128i blended =
        LerpPixels(c, _mm_unpacklo_epi8(d, zero), _mm_unpackhi_epi8(d, zero), _mm_srli_epi32(c, 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), blended);
  }
#endif
  if (j < count) BlendPass<kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd>(s, colours + j, old + j, count - j, out + j);
}

using BlendPassLoop = void (*)(const DrawSetup&, const uint32_t*, const uint32_t*, int, uint32_t*);
BlendPassLoop BlendPassFor(const DrawSetup& s) {
  if (s.blendOp != kBlendOpAdd) return BlendAnyPass;
  if (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha) return BlendSourceAlphaPass;
  if (s.srcBlend == kBlendInvDestColor && s.destBlend == kBlendOne)
    return BlendPass<kBlendInvDestColor, kBlendOne, kBlendOpAdd>;
  if (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendOne)
    return BlendPass<kBlendSrcAlpha, kBlendOne, kBlendOpAdd>;
  if (s.srcBlend == kBlendOne && s.destBlend == kBlendOne) return BlendPass<kBlendOne, kBlendOne, kBlendOpAdd>;
  if (s.srcBlend == kBlendDestColor && s.destBlend == kBlendZero)
    return BlendPass<kBlendDestColor, kBlendZero, kBlendOpAdd>;
  return BlendAnyPass;
}

// WritePixels for a setup PassWritable accepts; `c.live` is changed.
// `depthTested`: the live pixels have passed the depth test already (the
// textured loop's tail), so without depth writes it would change nothing.
uint32_t WritePixelsByPasses(const DrawSetup& s, const PixelPlan& plan, const uint32_t* colours, uint8_t* colourAt,
                             uint8_t* depthAt, int count, Rasteriser::Chunk& c, bool depthTested = false) {
  uint8_t* live = c.live;
  if (s.alphaTest) AlphaTestPass(s.alphaFunc, s.alphaRef, colours, count, live);
  if (!plan.earlyTests && depthAt && s.zEnable && !(depthTested && !s.zWrite))
    LateDepthPass(s, depthAt, c.depth, count, live);
  uint32_t drawn = 0;
  for (int j = 0; j < count; ++j) drawn += live[j];
  if (drawn == 0) return 0;
  uint32_t* value = c.args[0];
  std::memcpy(value, colours, sizeof(uint32_t) * size_t(count));
  if (s.fog) FogPass(s, c.attr[s.fogOffset], count, value);
  if (s.blend || s.writeMask != 0xFFFFFFFFu) {
    uint32_t* old = c.args[1];
    const uint32_t opaque = s.colourKind == TargetKind::Xrgb8888 ? 0xFF000000u : 0u;
    for (int j = 0; j < count; ++j) old[j] = Load32(colourAt + size_t(j) * 4) | opaque;
    if (s.blend) BlendPassFor(s)(s, value, old, count, value);
    const uint32_t mask = s.writeMask;
    for (int j = 0; j < count; ++j) value[j] = (value[j] & mask) | (old[j] & ~mask);
  }
  // Dead pixels are written back as they stand.
  int j = 0;
#if defined(__SSE2__)
  for (; j + 4 <= count; j += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(colourAt + size_t(j) * 4);
    const __m128i keep = LiveLanes(live + j);
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + j));
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keep, words), _mm_andnot_si128(keep, _mm_loadu_si128(p))));
  }
#endif
  for (; j < count; ++j) {
    uint8_t* p = colourAt + size_t(j) * 4;
    const uint32_t word = live[j] ? value[j] : Load32(p);
    std::memcpy(p, &word, 4);
  }
  return drawn;
}

// ---- The textured span loop ------------------------------------------------------------
// One pass over a chunk computes depth, the depth test, the diffuse colour
// and the texel coordinates four pixels at a time; a second samples,
// modulates and writes each live pixel with texels in 16-bit lanes. Every
// step is the general loops' arithmetic in their order (Interpolate,
// EarlyTests, ColoursOf, FixedCoordinates, Bilinear32, ModulateBytes or
// Operate, BlendChannel), so both draw the same pixels bit for bit.

// Draws a chunk of a span; returns the pixels drawn.
using TexturedChunkLoop = uint32_t (*)(const DrawSetup&, const Planes&, const PixelPlan&, const StageSpan&, float,
                                       float, int, uint8_t*, uint8_t*, Rasteriser::Chunk&);
// Draws two triangles' spans of a row side by side as one chunk.
using TexturedPairLoop = uint32_t (*)(const DrawSetup&, const Planes&, const Planes&, uint32_t, float, float, float,
                                      float, int, int, uint8_t*, uint8_t*, Rasteriser::Chunk&);

#if defined(__SSE2__)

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

// A level as the textured span loop reads it, held in registers: stores
// to the target may alias anything reached through a pointer.
struct LevelView {
  const uint8_t* bits;
  int32_t pitch, width, height;
  float scaleU, scaleV;
};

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

// ---- The textured span loop on AVX2 ------------------------------------------------------
// Eight pixels at a time: the same steps as TexturedGroups and TexturedChunk
// in the same order and the same lane arithmetic, the texels of eight
// footprints loaded as row pairs and weighed side by side (the processor's
// gathers measured slower). Compiled for AVX2 only here (no FMA, so no
// product is fused into a sum) and chosen at run time by a CPU check.

#if defined(ZORVEX_RASTER_AVX2)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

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

TexturedTriangle8& TriangleOf(Rasteriser::Chunk& c, uint32_t slot) {
  return *std::launder(reinterpret_cast<TexturedTriangle8*>(c.texturedTriangle[slot]));
}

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
TexturedPairLoop PairLoopForAvx2(int addressing, bool two) {
  using enum AxisMode;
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
TexturedChunkLoop TexturedLoopForAvx2(int addressing, bool two) {
  using enum AxisMode;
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
TexturedChunkLoop TexturedLoopForAvx512(int addressing, bool two) {
  using enum AxisMode;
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

int SampleChunkAvx2(const StageSetup& st, const StageSpan& span, int addressing, const float* u, const float* v,
                    uint32_t* out, int n, TexturedFootprints& at) {
  return SampleGroupsFor(addressing)(st, span, u, v, out, n, at);
}

#endif

// The textured span loop for a span's levels and addressing; null when the
// general loops must draw it.
TexturedChunkLoop TexturedLoopFor(const StageSetup& st, bool texels, const StageSpan& span, RasterKernels kernels) {
#if defined(ZORVEX_RASTER_AVX2)
  if (!texels) {
    if (kernels == RasterKernels::Avx512) return TexturedChunkAvx512<AxisMode::Clamp, AxisMode::Clamp, false, false>;
    if (kernels == RasterKernels::Avx2) return TexturedChunkAvx2<AxisMode::Clamp, AxisMode::Clamp, false, false>;
    return TexturedChunk<AxisMode::Clamp, AxisMode::Clamp, false, false>;
  }
#else
  if (!texels) return TexturedChunk<AxisMode::Clamp, AxisMode::Clamp, false, false>;
#endif
  const bool two = span.mix != 0;
  for (const SamplerLevel* l : {&st.levels[0][span.level0], &st.levels[0][span.level1]})
    if (l->pitch > 32767 || l->height > 32767) return nullptr;
#if defined(ZORVEX_RASTER_AVX2)
  if (kernels == RasterKernels::Avx512) return TexturedLoopForAvx512(BilinearAddressing(st, span), two);
  if (kernels == RasterKernels::Avx2) return TexturedLoopForAvx2(BilinearAddressing(st, span), two);
#else
  (void)kernels;
#endif
  using enum AxisMode;
  switch (BilinearAddressing(st, span)) {
    case kWrappedU | kWrappedV: return two ? TexturedChunk<Wrap, Wrap, true> : TexturedChunk<Wrap, Wrap, false>;
    case kWrappedU: return two ? TexturedChunk<Wrap, Clamp, true> : TexturedChunk<Wrap, Clamp, false>;
    case kWrappedV: return two ? TexturedChunk<Clamp, Wrap, true> : TexturedChunk<Clamp, Wrap, false>;
    case 0: return two ? TexturedChunk<Clamp, Clamp, true> : TexturedChunk<Clamp, Clamp, false>;
    case kMirroredU: return two ? nullptr : TexturedChunk<Mirror, Clamp, false>;
    case kMirroredU | kWrappedV: return two ? nullptr : TexturedChunk<Mirror, Wrap, false>;
    case kMirroredV: return two ? nullptr : TexturedChunk<Clamp, Mirror, false>;
    case kWrappedU | kMirroredV: return two ? nullptr : TexturedChunk<Wrap, Mirror, false>;
    default: return nullptr;
  }
}

#else

TexturedChunkLoop TexturedLoopFor(const StageSetup&, bool, const StageSpan&, RasterKernels) { return nullptr; }

#endif

// The pair loop for two triangles' spans whose single loops TexturedLoopFor
// gives for `span`; null where there is none (the SSE2 kernels).
TexturedPairLoop PairLoopFor(const StageSetup& st, bool texels, const StageSpan& span, RasterKernels kernels) {
#if defined(ZORVEX_RASTER_AVX2)
  if (!RunsAvx2Loops(kernels)) return nullptr;
  if (!texels) return TexturedPairAvx2<AxisMode::Clamp, AxisMode::Clamp, false, false>;
  return PairLoopForAvx2(BilinearAddressing(st, span), span.mix != 0);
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

}  // namespace

void ForgetTexels(const uint8_t* begin, const uint8_t* end) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(begin), to = reinterpret_cast<uintptr_t>(end);
  KnownAlphaBoxesLock lock;
  for (KnownAlphaBox& k : gKnownAlphaBoxes)
    if (k.bits != 0 && k.bits < to && from < k.bits + uintptr_t(k.pitch) * uintptr_t(k.height)) k.bits = 0;
}

namespace {

// Per stage and level of a draw's zero-alpha stages, the box of texels whose
// alpha is not 0, found at the first chunk that asks. It keeps the size it
// had with one stage's levels, so the rasteriser's allocations keep their
// places in the heap.
struct AlphaBoxes {
  static constexpr uint32_t kSlots = 23;
  uint32_t count = 0;      // boxes found; past kSlots the oldest slot is taken again
  uint8_t key[kSlots];     // stage << 4 | level
  int16_t box[kSlots][4];  // x0, y0, x1, y1 inclusive; x0 > x1 when empty
};
static_assert(sizeof(AlphaBoxes) == 4 + kMaxMipLevels * 16 && kMaxTextureSize <= 32768);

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

}  // namespace

struct Rasteriser::Kept {
  int32_t y0, y1;  // rows whose centres it covers
  float area;
  uint32_t first;  // its corners' floats in mpKeptFloats
  uint32_t draw;   // its draw's record in the queue
};

struct Rasteriser::Plan {
  PixelPlan pixels;
  AlphaBoxes alphaBoxes;
  bool levelsPerSpan;  // a stage's levels or filter follow the level of detail
};

// The lanes past the first: each a rasteriser with its own working arrays
// and plan (its boxes of alpha-0 texels found anew each draw), drawing the
// triangles the first one keeps.
struct Rasteriser::Lanes {
  WorkerPool* pool = nullptr;
  Rasteriser* lane[kMaxRasterLanes] = {};
  Rasteriser* owner = nullptr;
  int top = 0, bottom = 0, bandRows = 0;
  bool queued = false;  // the bands are the queue's
  std::atomic<int> nextBand{0};
  ~Lanes() {
    delete pool;
    for (Rasteriser* r : lane) delete r;
  }
};

struct Rasteriser::QueuedDraw {
  DrawSetup setup;
  PixelPlan pixels;
  bool levelsPerSpan;
  bool planned;
};

// Taken from the C library, not the game's heap: a few megabytes that only
// drawing on several lanes needs.
struct Rasteriser::Queue {
  QueuedDraw* draws = nullptr;
  uint32_t drawCount = 0;  // records in use; the current draw's is the last
  Kept* kept = nullptr;
  float* floats = nullptr;
  ~Queue() {
    std::free(draws);
    std::free(kept);
    std::free(floats);
  }
};

namespace {
// Drawing and settling hold this lock, so that a door called on another
// thread draws the queue between two draws, never inside one.
std::mutex gQueueLock;
Rasteriser* gQueued = nullptr;  // the rasteriser whose queue holds draws
}  // namespace

void SettleQueuedDraws() {
  std::lock_guard<std::mutex> lock(gQueueLock);
  if (gQueued) gQueued->DrawQueue();
}

Rasteriser::~Rasteriser() {
  // Only a rasteriser with a queue can be gQueued (the lanes' have none and
  // are ended inside a draw, holding the lock).
  if (mpQueue) {
    std::lock_guard<std::mutex> lock(gQueueLock);
    if (gQueued == this) gQueued = nullptr;  // its targets may be gone: dropped
  }
  delete mpQueue;
  delete mpLanes;
  delete[] mpShaded;
  delete[] mpProjected;
  delete mpChunk;
  delete mpPlan;
  delete[] mpOwnKeptFloats;
  delete[] mpOwnKept;
}

bool Rasteriser::Allocate() {
  if (!gKernelsChosen)
    SetRasterKernels(RasterKernelsSupported(RasterKernels::Avx512) ? RasterKernels::Avx512
                     : RasterKernelsSupported(RasterKernels::Avx2) ? RasterKernels::Avx2
                                                                   : RasterKernels::Sse2);
  mpShaded = new (std::nothrow) ShadedVertex[kMaxDrawVertices];
  mpProjected = new (std::nothrow) Projected[kMaxDrawVertices];
  mpChunk = new (std::nothrow) Chunk;
  mpPlan = new (std::nothrow) Plan;
  mpKeptFloats = mpOwnKeptFloats = new (std::nothrow) float[kKeptFloats];
  mpKept = mpOwnKept = new (std::nothrow) Kept[kKeptTriangles];
  mKeptRoom = kKeptTriangles;
  mKeptFloatRoom = kKeptFloats;
  return mpShaded && mpProjected && mpChunk && mpPlan && mpKeptFloats && mpKept;
}

bool Rasteriser::MakeQueue() {
  if (mpQueue) return true;
  Queue* q = new (std::nothrow) Queue;
  if (!q) return false;
  q->draws = static_cast<QueuedDraw*>(std::malloc(sizeof(QueuedDraw) * kQueuedDraws));
  q->kept = static_cast<Kept*>(std::malloc(sizeof(Kept) * kQueuedTriangles));
  q->floats = static_cast<float*>(std::malloc(sizeof(float) * kQueuedFloats));
  if (!q->draws || !q->kept || !q->floats) {
    delete q;
    return false;
  }
  mpQueue = q;
  return true;
}

void Rasteriser::Begin(const DrawSetup* setup, uint32_t count) {
  gQueueLock.lock();  // until End
  const DrawSetup& s = *setup;
  mBandRows = gBandRows != 0 && !SamplesItsTarget(s) ? gBandRows : 0;
  const bool lanes = RasterLanes() > 1;
  mQueueing = lanes && mBandRows != 0 && !s.visibility && MakeQueue();
  // A queue is drawn before a draw that does not join it.
  if (gQueued && (gQueued != this || !mQueueing)) gQueued->DrawQueue();
  mDraw = 0;
  if (mQueueing) {
    static_assert(std::is_trivially_copyable_v<DrawSetup> && std::is_trivially_copyable_v<PixelPlan>);
    mDraw = mpQueue->drawCount;
    QueuedDraw& draw = mpQueue->draws[mDraw];
    std::memcpy(&draw.setup, setup, sizeof(DrawSetup));
    draw.planned = false;
    mpSetup = &draw.setup;
    mpKept = mpQueue->kept;
    mpKeptFloats = mpQueue->floats;
    mKeptRoom = kQueuedTriangles;
    mKeptFloatRoom = kQueuedFloats;
    // Memory the device does not own may change with no call to it.
    mSettleAtEnd = false;
    for (uint32_t i = 0; i < s.stageCount; ++i)
      if (s.stages[i].textured && !s.stages[i].ownedTexels) mSettleAtEnd = true;
  } else {
    mpSetup = setup;
    mpKept = mpOwnKept;
    mpKeptFloats = mpOwnKeptFloats;
    mKeptRoom = kKeptTriangles;
    mKeptFloatRoom = kKeptFloats;
  }
  mPlanned = false;
  mKeepAll = mBandRows != 0 && !s.visibility && lanes;
  for (int j = 0; j < kChunk; ++j) mpChunk->factor[j] = s.textureFactor;
  for (uint32_t i = 0; i < count; ++i) {
    const float* p = mpShaded[i].position;
    Projected& out = mpProjected[i];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3])) {
      out.outside = kInvalid;
      continue;
    }
    if (s.screenSpace) {
      out.x = p[0];
      out.y = p[1];
      out.z = p[2];
      out.q = p[3];
      out.outside = p[3] > 0.0f ? 0 : kInvalid;
      continue;
    }
    out.outside = OutsideBits(p);
    if (out.outside == 0) {
      const float q = 1.0f / p[3];
      out.q = q;
      out.x = s.viewX + (p[0] * q + 1.0f) * s.viewHalfWidth;
      out.y = s.viewY + (1.0f - p[1] * q) * s.viewHalfHeight;
      out.z = s.viewMinZ + p[2] * q * s.viewScaleZ;
    }
  }
}

namespace {

// std::ceil as an int for values held inside the viewport: a truncation is
// the ceiling at or below zero and one short of it above, so one compare
// makes it exact for any float of int range.
inline int CeilToInt(float v) {
  const int i = int(v);
  return i + int(float(i) < v);
}

// The corners in order down the screen, and the rows whose centres lie in
// [top, bottom) within the viewport.
struct RowSpan {
  const Rasteriser::RasterVertex *top, *mid, *bot;
  int y0, y1;
};

// The corners in order down the screen only (rows left at 0).
RowSpan CornersDown(const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
                    const Rasteriser::RasterVertex& v2) {
  RowSpan r{&v0, &v1, &v2, 0, 0};
  if (r.mid->y < r.top->y) std::swap(r.mid, r.top);
  if (r.bot->y < r.mid->y) std::swap(r.bot, r.mid);
  if (r.mid->y < r.top->y) std::swap(r.mid, r.top);
  return r;
}

RowSpan RowsOf(const DrawSetup& s, const Rasteriser::RasterVertex& v0, const Rasteriser::RasterVertex& v1,
               const Rasteriser::RasterVertex& v2) {
  RowSpan r = CornersDown(v0, v1, v2);
  const float clipTop = float(s.clipY0), clipBottom = float(s.clipY1);
  r.y0 = CeilToInt(Min(Max(r.top->y - 0.5f, clipTop), clipBottom));
  r.y1 = CeilToInt(Min(Max(r.bot->y - 0.5f, clipTop), clipBottom));
  return r;
}

// The floats of a corner the pixel stage reads: position and attributes.
inline uint32_t CornerFloats(const DrawSetup& s) { return 4 + s.attributeCount; }

// A triangle's edges, walked row by row.
struct RowEdges {
  const Rasteriser::RasterVertex *top, *mid, *bot;
  float slopeLong, slopeTop, slopeBottom;
  explicit RowEdges(const RowSpan& rows)
      : top(rows.top),
        mid(rows.mid),
        bot(rows.bot),
        slopeLong((bot->x - top->x) / (bot->y - top->y)),
        slopeTop(mid->y > top->y ? (mid->x - top->x) / (mid->y - top->y) : 0.0f),
        slopeBottom(bot->y > mid->y ? (bot->x - mid->x) / (bot->y - mid->y) : 0.0f) {}
  // The pixels [xs, xe) of the row whose centres lie at cy, within the
  // viewport's columns.
  [[gnu::always_inline]] void Span(float cy, float clipLeft, float clipRight, int* xs, int* xe) const {
    const float xLong = top->x + (cy - top->y) * slopeLong;
    const float xShort = cy < mid->y ? top->x + (cy - top->y) * slopeTop : mid->x + (cy - mid->y) * slopeBottom;
    const float left = Min(xLong, xShort), right = Max(xLong, xShort);
    *xs = CeilToInt(Min(Max(left - 0.5f, clipLeft), clipRight));
    *xe = CeilToInt(Min(Max(right - 0.5f, clipLeft), clipRight));
  }
};

}  // namespace

void Rasteriser::Fill(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
  const DrawSetup& s = *mpSetup;
  const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
  if (!(area != 0.0f) || !std::isfinite(area)) return;
  // Positive area: clockwise on screen (y grows downwards).
  if ((s.cull == kCullCw && area > 0.0f) || (s.cull == kCullCcw && area < 0.0f)) return;
  const RowSpan rows = RowsOf(s, v0, v1, v2);
  if (rows.y0 >= rows.y1) return;
  ++stats.triangles;
  if (mBandRows == 0) {
    FillRows(v0, v1, v2, area, rows.y0, rows.y1);
    return;
  }
  // A triangle no taller than a band, on rows no kept triangle covers,
  // gains nothing from the bands: drawn now, every pixel still sees the
  // draw's triangles in order. Flat triangles wait where the pair loop may
  // take them with the next one.
  if (!mKeepAll && rows.y1 - rows.y0 <= int(mBandRows) &&
      (mKeptCount == 0 || rows.y1 <= mKeptTop || rows.y0 >= mKeptBottom)) {
    bool mayPair = false;
    if (!Perspective(v0, v1, v2)) {
      const PixelPlan& plan = DrawPlan().pixels;
      mayPair = plan.textured && !plan.texturedPlan.tail && RunsAvx2Loops(gKernels);
    }
    if (!mayPair) {
      FillRows(v0, v1, v2, area, rows.y0, rows.y1);
      return;
    }
  }
  const uint32_t floats = CornerFloats(s);
  if (mKeptCount == mKeptRoom || (mKeptCount != 0 && mKeptFloatsUsed + 3 * floats > mKeptFloatRoom)) DrawBands();
  // Queued draws keep corners of different sizes.
  const uint32_t first = mKeptCount ? mKeptFloatsUsed : 0;
  mKeptFloatsUsed = first + 3 * floats;
  float* out = mpKeptFloats + first;
  for (const RasterVertex* v : {&v0, &v1, &v2}) {
    std::memcpy(out, v, sizeof(float) * floats);
    out += floats;
  }
  static_assert(kMaxTextureSize <= 65535);
  mKeptTop = uint16_t(mKeptCount ? std::min(int(mKeptTop), rows.y0) : rows.y0);
  mKeptBottom = uint16_t(mKeptCount ? std::max(int(mKeptBottom), rows.y1) : rows.y1);
  mpKept[mKeptCount++] = Kept{rows.y0, rows.y1, area, first, mDraw};
  if (mQueueing) mpQueue->drawCount = mDraw + 1;
}

void Rasteriser::End() {
  if (mQueueing) {
    if (mpQueue->drawCount != 0) gQueued = this;
    if (mSettleAtEnd || mpQueue->drawCount == kQueuedDraws) DrawQueue();
    mQueueing = false;
  } else if (mKeptCount) {
    DrawBands();
  }
  gQueueLock.unlock();
}

// Band by band down the target, each band's triangles in the draw's order.
void Rasteriser::DrawBands() {
  if (mQueueing) {
    // The queue is full in the middle of a draw: drawn, and the draw's
    // record goes first in the queue that starts again.
    DrawQueue();
    if (mDraw != 0) std::memcpy(&mpQueue->draws[0], &mpQueue->draws[mDraw], sizeof(QueuedDraw));
    mDraw = 0;
    UseDraw(mpQueue->draws[0]);  // planned by DrawQueue
    return;
  }
  DrawPlan();  // made before any lane reads it
  const int top = mKeptTop, bottom = mKeptBottom;
  if (!mKeepAll || !ShareBands(top, bottom, false))
    for (int band = top; band < bottom; band += int(mBandRows))
      DrawBand(*this, band, std::min(bottom, band + int(mBandRows)), false);
  mKeptCount = 0;
}

// Draws every queued triangle, band by band, on the lanes when there is
// enough to share. Called with gQueueLock held.
void Rasteriser::DrawQueue() {
  Queue& q = *mpQueue;
  if (mKeptCount != 0) {
    for (uint32_t d = 0; d < q.drawCount; ++d) {  // made before any lane reads them
      QueuedDraw& draw = q.draws[d];
      if (draw.planned) continue;
      draw.pixels = PlanPixels(draw.setup);
      draw.levelsPerSpan = LevelsFollowDetail(draw.setup);
      draw.planned = true;
    }
    const int top = mKeptTop, bottom = mKeptBottom;
    if (!ShareBands(top, bottom, true))
      for (int band = top; band < bottom; band += int(gBandRows))
        DrawBand(*this, band, std::min(bottom, band + int(gBandRows)), true);
  }
  mKeptCount = 0;
  q.drawCount = 0;
  if (gQueued == this) gQueued = nullptr;
  // Lane 0 drew with the queued draws' plans: the current draw's is made again.
  mPlanned = false;
}

void Rasteriser::UseDraw(const QueuedDraw& draw) {
  mpSetup = &draw.setup;
  mpPlan->pixels = draw.pixels;
  mpPlan->levelsPerSpan = draw.levelsPerSpan;
  mpPlan->alphaBoxes.count = 0;
  mPlanned = true;
  mpChunk->texturedDrawMade = 0;
  for (int j = 0; j < kChunk; ++j) mpChunk->factor[j] = draw.setup.textureFactor;
}

void Rasteriser::DrawBand(const Rasteriser& kept, int band, int bandEnd, bool queued) {
  const float* pool = kept.mpKeptFloats;
  const Kept* list = kept.mpKept;
  const uint32_t count = kept.mKeptCount;
  uint32_t floats = 0;
  // Two triangles in a row over the same rows (the two halves of a quad,
  // as text and sprites draw) may be drawn a row of both at a time.
  bool pairs = false;
  auto planned = [&] {
    floats = CornerFloats(*mpSetup);
    const PixelPlan& plan = DrawPlan().pixels;
    pairs = plan.textured && !plan.texturedPlan.tail && RunsAvx2Loops(gKernels);
  };
  uint32_t draw = UINT32_MAX;  // the queued draw this lane draws with
  if (!queued) planned();
  RasterVertex v[3], w[3];
  for (uint32_t i = 0; i < count; ++i) {
    const Kept& k = list[i];
    if (k.y1 <= band || k.y0 >= bandEnd) continue;
    if (queued && k.draw != draw) {
      draw = k.draw;
      UseDraw(kept.mpQueue->draws[draw]);
      planned();
    }
    for (int c = 0; c < 3; ++c) std::memcpy(&v[c], pool + k.first + c * floats, sizeof(float) * floats);
    const int rowStart = std::max(k.y0, band), rowEnd = std::min(k.y1, bandEnd);
    if (pairs && i + 1 < count && list[i + 1].y0 == k.y0 && list[i + 1].y1 == k.y1 && list[i + 1].draw == k.draw) {
      const Kept& n = list[++i];
      for (int c = 0; c < 3; ++c) std::memcpy(&w[c], pool + n.first + c * floats, sizeof(float) * floats);
      FillPair(v, k.area, w, n.area, rowStart, rowEnd);
      continue;
    }
    FillRows(v[0], v[1], v[2], k.area, rowStart, rowEnd);
  }
}

void Rasteriser::LaneJob(uint32_t index, void* user) {
  Lanes& lanes = *static_cast<Lanes*>(user);
  Rasteriser& owner = *lanes.owner;
  Rasteriser& r = index == 0 ? owner : *lanes.lane[index];
  if (index != 0 && !lanes.queued) {
    r.mpSetup = owner.mpSetup;
    r.mpPlan->pixels = owner.mpPlan->pixels;
    r.mpPlan->levelsPerSpan = owner.mpPlan->levelsPerSpan;
    r.mpPlan->alphaBoxes.count = 0;
    r.mPlanned = true;
    r.mpChunk->texturedDrawMade = 0;
    std::memcpy(r.mpChunk->factor, owner.mpChunk->factor, sizeof r.mpChunk->factor);
  }
  for (;;) {
    const int band = lanes.top + lanes.nextBand.fetch_add(1, std::memory_order_relaxed) * lanes.bandRows;
    if (band >= lanes.bottom) break;
    r.DrawBand(owner, band, std::min(lanes.bottom, band + lanes.bandRows), lanes.queued);
  }
}

// Draws the kept triangles' bands on every lane; false (nothing drawn) when
// the draw is too small to gain or the lanes cannot be made.
bool Rasteriser::ShareBands(int top, int bottom, bool queued) {
  const uint32_t count = RasterLanes();
  if (count < 2 || bottom - top < 2 * kFewestSharedRows) return false;
  float pixels = 0.0f;
  for (uint32_t i = 0; i < mKeptCount && pixels < kSharedPixels; ++i) {
    const DrawSetup& s = queued ? mpQueue->draws[mpKept[i].draw].setup : *mpSetup;
    pixels +=
        std::min(0.5f * std::fabs(mpKept[i].area), float(mpKept[i].y1 - mpKept[i].y0) * float(s.clipX1 - s.clipX0));
  }
  if (pixels < kSharedPixels) return false;
  if (mpLanes && mpLanes->pool->Lanes() != count) {
    delete mpLanes;
    mpLanes = nullptr;
  }
  if (!mpLanes) {
    // Made on the ordinary heap, where leak checkers look for its pointers.
    Lanes* made = new (std::nothrow) Lanes;
    bool ok = made != nullptr;
    for (uint32_t i = 1; ok && i < count; ++i) {
      Rasteriser* r = made->lane[i] = new (std::nothrow) Rasteriser;
      ok = r && (r->mpChunk = new (std::nothrow) Chunk) && (r->mpPlan = new (std::nothrow) Plan);
    }
    if (ok) made->pool = WorkerPool::Create(count);
    if (!ok || !made->pool || made->pool->Lanes() != count) {
      delete made;
      SetRasterThreads(1);  // said once: later draws stay on this thread
      DebugOutput("GraphicsDevice: the drawing lanes could not be made; drawing on one thread\n");
      return false;
    }
    mpLanes = made;
  }
  Lanes& lanes = *mpLanes;
  lanes.owner = this;
  lanes.queued = queued;
  lanes.top = top;
  lanes.bottom = bottom;
  // About three bands a lane, so that one slow band leaves the others work.
  const int rows = bottom - top;
  const int wanted = (rows + 3 * int(count) - 1) / (3 * int(count));
  lanes.bandRows = std::min(int(queued ? gBandRows : mBandRows), std::max(wanted, kFewestSharedRows));
  lanes.nextBand.store(0, std::memory_order_relaxed);
  // Zeroed here: a lane no worker came to this time adds nothing.
  for (uint32_t i = 1; i < count; ++i) lanes.lane[i]->stats = RasterStatistics{};
  lanes.pool->Run(&Rasteriser::LaneJob, &lanes);
  for (uint32_t i = 1; i < count; ++i) {
    stats.pixels += lanes.lane[i]->stats.pixels;
    stats.triangles += lanes.lane[i]->stats.triangles;
  }
  return true;
}

// Made at the first triangle a draw fills: the setup holds for the draw.
Rasteriser::Plan& Rasteriser::DrawPlan() {
  if (!mPlanned) {
    mpPlan->pixels = PlanPixels(*mpSetup);
    mpPlan->levelsPerSpan = LevelsFollowDetail(*mpSetup);
    mpPlan->alphaBoxes.count = 0;
    mpChunk->texturedDrawMade = 0;
    mPlanned = true;
  }
  return *mpPlan;
}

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
        if (s.visibility) *s.visibility += uint32_t(alive);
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
