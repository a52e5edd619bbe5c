// Texture sampling of the general loops: levels chosen per span, point and
// bilinear samples with every addressing mode and format, and the common
// 32-bit bilinear case over a whole chunk (on AVX2 where the kernels run).
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

// Turns texture coordinates into 32-bit colours, either one pixel at a time or for a whole chunk.
// ChooseLevels has to fill the StageSpan first, because both sampling routes read their two
// levels, the blend weight and the linear flag from it. Sample handles cube faces and goes through
// SampleLevel, which takes point or bilinear samples in any addressing mode. SampleChunkFast
// accepts only 32-bit bilinear spans with wrap or clamp addressing, and returns false when the
// caller must use the per-texel route. Both routes work in 24.8 fixed point, where the low eight
// bits are the blend weight.
static uint32_t SampleLevel(const StageSetup& st, const SamplerLevel& level, float u, float v, bool linear,
                            uint32_t addressU, uint32_t addressV) {
  if (!linear) {
    return Fetch(st, level, Address(addressU, FixedFloor8(u * level.scaleU) >> 8, level.width),
                 Address(addressV, FixedFloor8(v * level.scaleV) >> 8, level.height));
  }
  // Texel centres lie at half positions, so half a texel is taken off before splitting. A scaled u
  // of 2.75 becomes 2.25, or 576 in 24.8, giving x0 = 2 and wx = 64, a quarter of the way to texel
  // 3.
  const int32_t fu = FixedFloor8(u * level.scaleU - 0.5f), fv = FixedFloor8(v * level.scaleV - 0.5f);
  const int x0 = fu >> 8, y0 = fv >> 8;
  const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
  const int xa = Address(addressU, x0, level.width), xb = Address(addressU, x0 + 1, level.width);
  const int ya = Address(addressV, y0, level.height), yb = Address(addressV, y0 + 1, level.height);
  uint32_t c00, c10, c01, c11;
  // A single negative index sets the sign bit of the OR, so this one test sends all such cases to
  // Fetch and keeps the direct reads below from indexing before the level.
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

void ChooseLevels(const StageSetup& st, float lod, StageSpan* out) {
  lod += st.lodBias;
  // levelCount must be at least 1, since zero would wrap to a huge last level and disable the
  // limits below.
  const uint32_t last = st.levelCount - 1;
  out->level0 = out->level1 = st.firstLevel;
  out->mix = 0;
  // Written as a negation so that a NaN lod also counts as magnification and never reaches the
  // integer conversions.
  if (!(lod > 0.0f)) {
    out->linear = st.magFilter >= kFilterLinear;
    return;
  }
  out->linear = st.minFilter >= kFilterLinear;
  // Cube maps stop here with mix at 0, which matches Sample, where the cube branch reads level0
  // alone.
  if (st.mipFilter == kFilterNone || st.cube) return;
  // Limited before the conversion to unsigned, which is undefined for an infinite or oversized
  // float.
  if (lod > float(kMaxMipLevels)) lod = float(kMaxMipLevels);
  if (st.mipFilter == kFilterPoint) {
    // Rounds to the nearest level: a lod of 1.4 picks one level past firstLevel, 1.5 picks two.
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
  // The fraction becomes a weight of 0..255, so a lod of 2.25 gives 64. Once both levels are held
  // at the last one the weight is 0, which spares the second sample.
  out->mix = l0 == l1 ? 0 : int((lod - float(whole)) * 256.0f);
}

// Major-axis face selection; (u, v) in 0..1 across the face.
inline uint32_t CubeFace(float s, float t, float r, float* u, float* v) {
  const float as = std::fabs(s), at = std::fabs(t), ar = std::fabs(r);
  uint32_t face;
  float sc, tc, ma;
  // Ties go to s first, then t, so every direction gets exactly one face. For (2, 1, -1) this
  // picks face 0 with sc = 1, tc = -1 and ma = 2, hence u = 0.75 and v = 0.25.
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
  // A zero vector has no major axis; it takes the centre of face 0 instead of dividing by zero.
  // The negated test catches a NaN in ma as well.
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
    // Faces are always clamped, whatever addressing the stage asks for, so filtering stays within
    // the chosen face.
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

inline uint64_t Spread(uint32_t c) { return uint64_t(c & 0x00FF00FFu) | uint64_t(c & 0xFF00FF00u) << 24; }
// Undoes Spread: shifting down by 24 brings green back to bit 8 and alpha to bit 24.
inline uint32_t Gather(uint64_t e) { return uint32_t(e & 0x00FF00FFu) | (uint32_t(e >> 24) & 0xFF00FF00u); }
inline uint64_t Lerp4(uint64_t a, uint64_t b, uint32_t w) {
  // The weight must be 0..256. The largest lane is then 255 * 256 + 128 = 65408, which fits in 16
  // bits, so no lane carries into the next. The mask drops the fraction bits that the shift brings
  // down from the lane above.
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
    // Conversion truncates toward zero, so negative fractions come out one too high. Those lanes
    // compare as all ones, which is -1, and adding it gives the floor: -3.5 becomes -3, then -4.
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_add_epi32(i, above));
  }
#endif
  // Takes the last n % 4 values, or all of them without SSE2. It must match the vector lanes
  // exactly, or a pixel's colour would depend on its place in the chunk.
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
  // The half texel is already taken off by FixedCoordinates and must not be subtracted again. The
  // shift floors negatives too: fu = -64 gives x0 = -1 and wx = 192.
  const int x0 = fu >> 8, y0 = fv >> 8;
  const uint32_t wx = uint32_t(fu & 255), wy = uint32_t(fv & 255);
  int xa, xb, ya, yb;
  if constexpr (kWrapU) {
    // The mask wraps negatives as well: at width 8, x0 = -1 reads texel 7 and its neighbour texel
    // 0.
    xa = x0 & (level.width - 1);
    xb = (x0 + 1) & (level.width - 1);
  } else {
    // Each neighbour is clamped on its own, so beyond an edge both become the same texel and the
    // weight stops mattering.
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

template <bool kWrapU, bool kWrapV>
void SampleChunk32(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                   uint32_t* out, int n, ChunkCoordinates& at) {
  const uint32_t alpha = st.kind == TexelKind::Xrgb8888 ? 0xFF000000u : 0u;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  // Coordinates are converted for dead pixels too; live is tested only before texels are read. The
  // arrays in at are scratch and must hold n entries.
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
    // Both samples stay in spread lanes through the level blend, so the colour is packed only
    // once.
    out[j] = Gather(Lerp4(c0, c1, mix));
  }
}

int BilinearAddressing(const StageSetup& st, const StageSpan& span) {
  // Returns -1 when the 32-bit bilinear loops cannot serve the span, otherwise the addressing
  // flags of both axes. Clamp adds no flag, so 0 means clamp on both.
  if (st.cube || !span.linear || (st.kind != TexelKind::Argb8888 && st.kind != TexelKind::Xrgb8888)) return -1;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  auto mode = [&](uint32_t address, bool pow2, int wrapped, int mirrored) -> int {
    if (address == kAddressWrap && pow2) return wrapped;
    if (address == kAddressMirror && pow2) return mirrored;
    if (address == kAddressClamp || address == kAddressClampToEdge) return 0;
    return -1;
  };
  // Both levels must have power-of-two sizes, because the same masking is applied to each of them.
  const int mu = mode(st.addressU, PowerOfTwo(l0.width) && PowerOfTwo(l1.width), kWrappedU, kMirroredU);
  const int mv = mode(st.addressV, PowerOfTwo(l0.height) && PowerOfTwo(l1.height), kWrappedV, kMirroredV);
  if (mu < 0 || mv < 0) return -1;
  return mu | mv;
}

// 32-bit case does not apply and the caller samples texel by texel.
bool SampleChunkFast(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                     uint32_t* out, int n, ChunkCoordinates& at, TexturedFootprints& footprints) {
  const int addressing = BilinearAddressing(st, span);
  // Mirroring is a valid answer from BilinearAddressing but has no loop here. Nothing has been
  // written to out at this point, so the caller can start the chunk afresh.
  if (addressing < 0 || (addressing & (kMirroredU | kMirroredV))) return false;
  int done = 0;
#if defined(ZORVEX_RASTER_AVX2)
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  // Pitch and height must fit a signed 16-bit value for the kernel; larger levels go through the
  // scalar loops.
  if (RunsAvx2Loops(gKernels) && l0.pitch <= 32767 && l1.pitch <= 32767 && l0.height <= 32767 && l1.height <= 32767)
    done = SampleChunkAvx2(st, span, addressing, u, v, out, n, footprints);
#else
  (void)footprints;
#endif
  // The kernel reports how many pixels it finished, and every per-pixel pointer moves by that
  // count so the scalar loop resumes at the right one. The scratch in at is simply filled again
  // from index 0.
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
    // Mirrored modes were turned away above, so this is clamp on both axes.
    default: SampleChunk32<false, false>(st, span, u, v, live, out, n, at); break;
  }
  return true;
}

}  // namespace raster

}  // namespace Platform
