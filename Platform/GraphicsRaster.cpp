// The software rasteriser of the graphics device: projection and clipping of
// shaded vertices, triangle set-up with attribute gradients, and the span
// loop with texture sampling, the texture-stage combiner, specular, fog,
// alpha test, stencil, depth, blending and colour writes.
#include "Platform/GraphicsRaster.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace Platform {

namespace {

constexpr float kGuardBand = 8.0f;
constexpr float kMinW = 1e-6f;
constexpr float kCoordLimit = 4194304.0f;  // texels
constexpr uint32_t kInvalid = 0x80000000u;
constexpr uint32_t kClipPlanes = 7;
constexpr uint32_t kMaxPolygon = 3 + kClipPlanes;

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

// Bilinear sample of a 32-bit level with wrap (power-of-two sizes) or
// clamp addressing: the common case, without per-texel decisions.
template <bool kWrapU, bool kWrapV>
inline uint32_t Bilinear32(const SamplerLevel& level, float u, float v, uint32_t alpha) {
  const int32_t fu = FixedFloor8(u * level.scaleU - 0.5f), fv = FixedFloor8(v * level.scaleV - 0.5f);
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
  const uint32_t top = Lerp2(Load32(rowA + 4 * xa) | alpha, Load32(rowA + 4 * xb) | alpha, wx);
  const uint32_t bottom = Lerp2(Load32(rowB + 4 * xa) | alpha, Load32(rowB + 4 * xb) | alpha, wx);
  return Lerp2(top, bottom, wy);
}

template <bool kWrapU, bool kWrapV>
void SampleChunk32(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                   uint32_t* out, int n) {
  const uint32_t alpha = st.kind == TexelKind::Xrgb8888 ? 0xFF000000u : 0u;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  for (int j = 0; j < n; ++j) {
    if (!live[j]) {
      out[j] = 0;
      continue;
    }
    const uint32_t c0 = Bilinear32<kWrapU, kWrapV>(l0, u[j], v[j], alpha);
    out[j] = span.mix ? Lerp2(c0, Bilinear32<kWrapU, kWrapV>(l1, u[j], v[j], alpha), uint32_t(span.mix)) : c0;
  }
}

inline bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Samples a stage for the live pixels of a chunk; false when the common
// 32-bit case does not apply and the caller samples texel by texel.
bool SampleChunkFast(const StageSetup& st, const StageSpan& span, const float* u, const float* v, const uint8_t* live,
                     uint32_t* out, int n) {
  if (st.cube || !span.linear || (st.kind != TexelKind::Argb8888 && st.kind != TexelKind::Xrgb8888)) return false;
  const SamplerLevel& l0 = st.levels[0][span.level0];
  const SamplerLevel& l1 = st.levels[0][span.level1];
  auto mode = [&](uint32_t address, bool pow2) -> int {
    if (address == kAddressWrap && pow2) return 1;
    if (address == kAddressClamp || address == kAddressClampToEdge) return 0;
    return -1;
  };
  const int mu = mode(st.addressU, PowerOfTwo(l0.width) && PowerOfTwo(l1.width));
  const int mv = mode(st.addressV, PowerOfTwo(l0.height) && PowerOfTwo(l1.height));
  if (mu < 0 || mv < 0) return false;
  if (mu && mv)
    SampleChunk32<true, true>(st, span, u, v, live, out, n);
  else if (mu)
    SampleChunk32<true, false>(st, span, u, v, live, out, n);
  else if (mv)
    SampleChunk32<false, true>(st, span, u, v, live, out, n);
  else
    SampleChunk32<false, false>(st, span, u, v, live, out, n);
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

// Working arrays of the pixel stage for up to kChunk pixels of one span.
constexpr int kChunk = 64;

}  // namespace

struct Rasteriser::Chunk {
  float w[kChunk];
  float attr[kMaxAttributes][kChunk];  // perspective-corrected
  uint32_t depth[kChunk];
  uint8_t live[kChunk];
  uint32_t diffuse[kChunk], specular[kChunk], texture[kChunk], factor[kChunk];
  uint32_t colours[3][kChunk];  // current, temp and the result being made
  uint32_t args[3][kChunk];     // arguments changed by their modifiers
};

namespace {

// Runs the stages over a chunk; the result is the array of final colours.
// Texels are sampled for live pixels only; alpha kill clears `live`.
const uint32_t* CombineChunk(const DrawSetup& s, const StageSpan* spans, Rasteriser::Chunk& c, int n) {
  uint32_t* current = c.colours[0];
  uint32_t* temp = c.colours[1];
  uint32_t* result = c.colours[2];
  std::memcpy(current, c.diffuse, sizeof(uint32_t) * size_t(n));
  std::memset(temp, 0, sizeof(uint32_t) * size_t(n));
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (st.readsTexture) {
      if (st.textured) {
        const float* u = c.attr[st.attribute];
        const float* v = c.attr[st.attribute + 1];
        const float* r = st.components > 2 ? c.attr[st.attribute + 2] : u;
        if (!SampleChunkFast(st, spans[i], u, v, c.live, c.texture, n)) {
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
    } else {
      const uint32_t* a0 = UsesArgument0(st.colorOp) ? ArgumentArray(st.colorArg[0], src, c.args[0], n) : a1;
      Operate<false>(st.colorOp, n, a0, a1, a2, AlphaSource(st.colorOp, src, a1), result);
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

// ---- Vertex stage ---------------------------------------------------------------------

struct Rasteriser::Projected {
  float x, y, z, q;
  uint32_t outside;  // clip-plane bits, or kInvalid
};

struct Rasteriser::RasterVertex {
  float x, y, z, q;
  float a[kMaxAttributes];  // already multiplied by q
};

Rasteriser::~Rasteriser() {
  delete[] mpShaded;
  delete[] mpProjected;
  delete mpChunk;
}

bool Rasteriser::Allocate() {
  mpShaded = new (std::nothrow) ShadedVertex[kMaxDrawVertices];
  mpProjected = new (std::nothrow) Projected[kMaxDrawVertices];
  mpChunk = new (std::nothrow) Chunk;
  return mpShaded && mpProjected && mpChunk;
}

static uint32_t OutsideBits(const float* p) {
  const float x = p[0], y = p[1], z = p[2], w = p[3];
  const float g = kGuardBand * w;
  uint32_t bits = 0;
  if (z < 0.0f) bits |= 1;
  if (z > w) bits |= 2;
  if (x < -g) bits |= 4;
  if (x > g) bits |= 8;
  if (y < -g) bits |= 16;
  if (y > g) bits |= 32;
  if (w < kMinW) bits |= 64;
  return bits;
}

static float PlaneDistance(uint32_t plane, const float* p) {
  switch (plane) {
    case 0: return p[2];
    case 1: return p[3] - p[2];
    case 2: return p[0] + kGuardBand * p[3];
    case 3: return kGuardBand * p[3] - p[0];
    case 4: return p[1] + kGuardBand * p[3];
    case 5: return kGuardBand * p[3] - p[1];
    default: return p[3] - kMinW;
  }
}

void Rasteriser::Begin(const DrawSetup* setup, uint32_t count) {
  mpSetup = setup;
  const DrawSetup& s = *setup;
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

void Rasteriser::Gather(const ShadedVertex& v, float* out) const {
  const DrawSetup& s = *mpSetup;
  out[0] = v.diffuse[0];
  out[1] = v.diffuse[1];
  out[2] = v.diffuse[2];
  out[3] = v.diffuse[3];
  if (s.specularAttribute) {
    out[s.specularOffset] = v.specular[0];
    out[s.specularOffset + 1] = v.specular[1];
    out[s.specularOffset + 2] = v.specular[2];
  }
  if (s.fog) out[s.fogOffset] = v.fog;
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (!st.components) continue;
    const float* t = v.tex[st.texCoordSet];
    for (uint32_t c = 0; c < st.components; ++c) out[st.attribute + c] = t[c];
  }
}

void Rasteriser::ToRaster(const float* p, const float* attributes, RasterVertex* out) const {
  const DrawSetup& s = *mpSetup;
  const float q = 1.0f / p[3];
  out->q = q;
  out->x = s.viewX + (p[0] * q + 1.0f) * s.viewHalfWidth;
  out->y = s.viewY + (1.0f - p[1] * q) * s.viewHalfHeight;
  out->z = s.viewMinZ + p[2] * q * s.viewScaleZ;
  for (uint32_t k = 0; k < s.attributeCount; ++k) out->a[k] = attributes[k] * q;
}

void Rasteriser::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  const Projected& pa = mpProjected[a];
  const Projected& pb = mpProjected[b];
  const Projected& pc = mpProjected[c];
  const uint32_t any = pa.outside | pb.outside | pc.outside;
  if (any & kInvalid) return;
  if (pa.outside & pb.outside & pc.outside) return;
  if (any) {
    ClipAndDraw(a, b, c, any);
    return;
  }
  RasterVertex v[3];
  const uint32_t index[3] = {a, b, c};
  const uint32_t n = mpSetup->attributeCount;
  for (int i = 0; i < 3; ++i) {
    const Projected& p = mpProjected[index[i]];
    v[i].x = p.x;
    v[i].y = p.y;
    v[i].z = p.z;
    v[i].q = p.q;
    Gather(mpShaded[index[i]], v[i].a);
    for (uint32_t k = 0; k < n; ++k) v[i].a[k] *= p.q;
  }
  Fill(v[0], v[1], v[2]);
}

void Rasteriser::ClipAndDraw(uint32_t a, uint32_t b, uint32_t c, uint32_t outside) {
  struct ClipVertex {
    float p[4];
    float a[kMaxAttributes];
  };
  const uint32_t n = mpSetup->attributeCount;
  ClipVertex buffers[2][kMaxPolygon];
  uint32_t count = 3;
  const uint32_t index[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(buffers[0][i].p, mpShaded[index[i]].position, sizeof(float) * 4);
    Gather(mpShaded[index[i]], buffers[0][i].a);
  }
  int cur = 0;
  for (uint32_t plane = 0; plane < kClipPlanes && count >= 3; ++plane) {
    if (!(outside & (1u << plane))) continue;
    const ClipVertex* in = buffers[cur];
    ClipVertex* out = buffers[cur ^ 1];
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const ClipVertex& v0 = in[i];
      const ClipVertex& v1 = in[(i + 1) % count];
      const float d0 = PlaneDistance(plane, v0.p), d1 = PlaneDistance(plane, v1.p);
      // Overflowing positions, or a polygon bent by rounding into more
      // crossings than a convex one has, drop the triangle.
      if (!std::isfinite(d0) || !std::isfinite(d1) || written + 2 > kMaxPolygon) return;
      if (d0 >= 0.0f) out[written++] = v0;
      if ((d0 >= 0.0f) != (d1 >= 0.0f)) {
        const float t = d0 / (d0 - d1);
        ClipVertex& m = out[written++];
        for (int k = 0; k < 4; ++k) m.p[k] = v0.p[k] + (v1.p[k] - v0.p[k]) * t;
        for (uint32_t k = 0; k < n; ++k) m.a[k] = v0.a[k] + (v1.a[k] - v0.a[k]) * t;
      }
    }
    count = written;
    cur ^= 1;
  }
  if (count < 3) return;
  RasterVertex v[kMaxPolygon];
  for (uint32_t i = 0; i < count; ++i) ToRaster(buffers[cur][i].p, buffers[cur][i].a, &v[i]);
  for (uint32_t i = 1; i + 1 < count; ++i) Fill(v[0], v[i], v[i + 1]);
}

// ---- Triangle fill -------------------------------------------------------------------

void Rasteriser::Fill(const RasterVertex& v0, const RasterVertex& v1, const RasterVertex& v2) {
  const DrawSetup& s = *mpSetup;
  const float dx1 = v1.x - v0.x, dy1 = v1.y - v0.y, dx2 = v2.x - v0.x, dy2 = v2.y - v0.y;
  const float area = dx1 * dy2 - dx2 * dy1;
  if (!(area != 0.0f) || !std::isfinite(area)) return;
  // Positive area: clockwise on screen (y grows downwards).
  if ((s.cull == kCullCw && area > 0.0f) || (s.cull == kCullCcw && area < 0.0f)) return;
  const float inv = 1.0f / area;

  // Rows whose centres lie in [top, bottom).
  const RasterVertex* top = &v0;
  const RasterVertex* mid = &v1;
  const RasterVertex* bot = &v2;
  if (mid->y < top->y) std::swap(mid, top);
  if (bot->y < mid->y) std::swap(bot, mid);
  if (mid->y < top->y) std::swap(mid, top);
  const float clipTop = float(s.clipY0), clipBottom = float(s.clipY1);
  const int y0 = int(std::ceil(Min(Max(top->y - 0.5f, clipTop), clipBottom)));
  const int y1 = int(std::ceil(Min(Max(bot->y - 0.5f, clipTop), clipBottom)));
  if (y0 >= y1) return;
  ++stats.triangles;

  const uint32_t n = s.attributeCount;
  auto gradient = [&](float a0, float a1, float a2, float* ddx, float* ddy) {
    const float da1 = a1 - a0, da2 = a2 - a0;
    *ddx = (da1 * dy2 - da2 * dy1) * inv;
    *ddy = (da2 * dx1 - da1 * dx2) * inv;
  };
  float dzdx, dzdy, dqdx, dqdy;
  gradient(v0.z, v1.z, v2.z, &dzdx, &dzdy);
  gradient(v0.q, v1.q, v2.q, &dqdx, &dqdy);
  float dadx[kMaxAttributes], dady[kMaxAttributes];
  for (uint32_t k = 0; k < n; ++k) gradient(v0.a[k], v1.a[k], v2.a[k], &dadx[k], &dady[k]);
  const bool perspective = !(v0.q == v1.q && v1.q == v2.q);
  const float constantW = 1.0f / v0.q;

  const float slopeLong = (bot->x - top->x) / (bot->y - top->y);
  const float slopeTop = mid->y > top->y ? (mid->x - top->x) / (mid->y - top->y) : 0.0f;
  const float slopeBottom = bot->y > mid->y ? (bot->x - mid->x) / (bot->y - mid->y) : 0.0f;
  const float clipLeft = float(s.clipX0), clipRight = float(s.clipX1);

  // Depth and stencil may run before shading unless alpha can still discard.
  bool alphaKill = false;
  for (uint32_t i = 0; i < s.stageCount; ++i) alphaKill |= s.stages[i].alphaKill && s.stages[i].textured;
  const bool earlyTests = !s.alphaTest && !alphaKill;
  const bool needShade = s.shadeColour || !earlyTests;
  const float depthScale = s.depthKind == DepthKind::D16 ? 65535.0f : 16777215.0f;
  const uint32_t depthMax = s.depthKind == DepthKind::D16 ? 0xFFFFu : 0xFFFFFFu;
  const uint32_t depthBytes = s.depthKind == DepthKind::D16 ? 2 : 4;
  const uint32_t colourBytes = TargetBytes(s.colourKind);
  const C4 constant = Unpack(s.blendColor);
  const C4 fogColour = Unpack(s.fogColor);

  for (int y = y0; y < y1; ++y) {
    const float cy = float(y) + 0.5f;
    const float xLong = top->x + (cy - top->y) * slopeLong;
    const float xShort = cy < mid->y ? top->x + (cy - top->y) * slopeTop : mid->x + (cy - mid->y) * slopeBottom;
    const float left = Min(xLong, xShort), right = Max(xLong, xShort);
    const int xs = int(std::ceil(Min(Max(left - 0.5f, clipLeft), clipRight)));
    const int xe = int(std::ceil(Min(Max(right - 0.5f, clipLeft), clipRight)));
    if (xs >= xe) continue;

    const float ox = float(xs) + 0.5f - v0.x, oy = cy - v0.y;
    const float q = v0.q + dqdx * ox + dqdy * oy;

    // Level of detail once per span, at its middle.
    StageSpan spans[kMaxTextureStages];
    if (needShade) {
      const float half = float(xe - xs - 1) * 0.5f;
      const float qm = q + dqdx * half;
      const float wm = perspective ? 1.0f / qm : constantW;
      for (uint32_t i = 0; i < s.stageCount; ++i) {
        const StageSetup& st = s.stages[i];
        if (!st.textured) continue;
        const SamplerLevel& base = st.levels[0][st.firstLevel];
        const uint32_t k = st.attribute;
        const float uStart = v0.a[k] + dadx[k] * ox + dady[k] * oy;
        const float vStart = v0.a[k + 1] + dadx[k + 1] * ox + dady[k + 1] * oy;
        const float um = (uStart + dadx[k] * half) * wm, vm = (vStart + dadx[k + 1] * half) * wm;
        float dudx, dvdx, dudy, dvdy;
        if (perspective) {
          dudx = (dadx[k] - um * dqdx) * wm;
          dvdx = (dadx[k + 1] - vm * dqdx) * wm;
          dudy = (dady[k] - um * dqdy) * wm;
          dvdy = (dady[k + 1] - vm * dqdy) * wm;
        } else {
          dudx = dadx[k] * wm;
          dvdx = dadx[k + 1] * wm;
          dudy = dady[k] * wm;
          dvdy = dady[k + 1] * wm;
        }
        const float sx = base.scaleU, sy = base.scaleV;
        const float rx = (dudx * sx) * (dudx * sx) + (dvdx * sy) * (dvdx * sy);
        const float ry = (dudy * sx) * (dudy * sx) + (dvdy * sy) * (dvdy * sy);
        const float rho2 = rx > ry ? rx : ry;
        const float lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
        ChooseLevels(st, lod, &spans[i]);
      }
    }

    uint8_t* colourRow = s.colour + size_t(y) * s.colourPitch;
    uint8_t* depthRow = s.depth ? s.depth + size_t(y) * s.depthPitch : nullptr;
    Chunk& c = *mpChunk;
    for (int xc = xs; xc < xe; xc += kChunk) {
      const int count = xe - xc < kChunk ? xe - xc : kChunk;
      const float cx = float(xc) + 0.5f - v0.x;
      const float zStart = v0.z + dzdx * cx + dzdy * oy;
      const float qStart = v0.q + dqdx * cx + dqdy * oy;
      for (int j = 0; j < count; ++j) {
        c.w[j] = perspective ? 1.0f / (qStart + dqdx * float(j)) : constantW;
        // At 24 bits a float product can round past the largest depth.
        const float zc = Min(Max(zStart + dzdx * float(j), 0.0f), 1.0f);
        const uint32_t zv = uint32_t(zc * depthScale + 0.5f);
        c.depth[j] = zv < depthMax ? zv : depthMax;
      }
      for (uint32_t k = 0; k < n; ++k) {
        const float start = v0.a[k] + dadx[k] * cx + dady[k] * oy, step = dadx[k];
        float* out = c.attr[k];
        for (int j = 0; j < count; ++j) out[j] = (start + step * float(j)) * c.w[j];
      }

      uint8_t* colourAt = colourRow + size_t(xc) * colourBytes;
      uint8_t* depthAt = depthRow ? depthRow + size_t(xc) * depthBytes : nullptr;
      int alive = 0;
      for (int j = 0; j < count; ++j) {
        c.live[j] = (earlyTests && depthAt) ? uint8_t(DepthStencil(s, depthAt + size_t(j) * depthBytes, c.depth[j]))
                                            : uint8_t(1);
        alive += c.live[j];
      }
      if (alive == 0) continue;
      if (!needShade) {
        if (s.visibility) *s.visibility += uint32_t(alive);
        stats.pixels += uint64_t(alive);
        continue;
      }

      for (int j = 0; j < count; ++j)
        c.diffuse[j] = uint32_t(ToByte(c.attr[3][j])) << 24 | uint32_t(ToByte(c.attr[0][j])) << 16 |
                       uint32_t(ToByte(c.attr[1][j])) << 8 | uint32_t(ToByte(c.attr[2][j]));
      if (s.specularAttribute) {
        const float* r = c.attr[s.specularOffset];
        const float* g = c.attr[s.specularOffset + 1];
        const float* b = c.attr[s.specularOffset + 2];
        for (int j = 0; j < count; ++j)
          c.specular[j] =
              0xFF000000u | uint32_t(ToByte(r[j])) << 16 | uint32_t(ToByte(g[j])) << 8 | uint32_t(ToByte(b[j]));
      }
      const uint32_t* colours = CombineChunk(s, spans, c, count);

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
        if (!earlyTests && depthAt && !DepthStencil(s, depthAt + size_t(j) * depthBytes, c.depth[j])) continue;
        if (s.visibility) ++*s.visibility;
        ++stats.pixels;
        if (!s.shadeColour) continue;
        if (s.fog) {
          const int f = ToByte(FogFactor(s, c.attr[s.fogOffset][j]));
          colour.r = Lerp(colour.r, fogColour.r, f);
          colour.g = Lerp(colour.g, fogColour.g, f);
          colour.b = Lerp(colour.b, fogColour.b, f);
        }
        uint8_t* cp = colourAt + size_t(j) * colourBytes;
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
    }
  }
}

}  // namespace Platform
