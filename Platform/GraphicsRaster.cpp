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
constexpr float kCoordLimit = 16777216.0f;
constexpr uint32_t kInvalid = 0x80000000u;
constexpr uint32_t kClipPlanes = 7;
constexpr uint32_t kMaxPolygon = 3 + kClipPlanes;

struct C4 {
  int r, g, b, a;
};

inline C4 Unpack(uint32_t c) {
  return C4{int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255), int(c >> 24)};
}
inline uint32_t Pack(const C4& c) {
  return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// Round(x / 255) for 0 <= x <= 255 * 255 * 2.
inline int Div255(int x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }
inline int Mul(int a, int b) { return Div255(a * b); }
inline int Lerp(int a, int b, int f) { return Div255(a * f + b * (255 - f)); }

inline int ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return int(v * 255.0f + 0.5f);
}

inline float ClampCoord(float f) {
  if (!(f > -kCoordLimit)) return -kCoordLimit;
  return f > kCoordLimit ? kCoordLimit : f;
}

inline int FloorToInt(float f) { return int(std::floor(f)); }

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

inline int Address(uint32_t mode, int i, int size, bool* border) {
  if (i >= 0 && i < size) return i;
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
    case kAddressBorder: *border = true; return 0;
    default: return i < 0 ? 0 : size - 1;
  }
}

inline uint32_t Fetch(const StageSetup& st, const SamplerLevel& level, int x, int y, uint32_t addressU,
                      uint32_t addressV) {
  bool border = false;
  x = Address(addressU, x, level.width, &border);
  y = Address(addressV, y, level.height, &border);
  if (border) return st.border;
  return FetchTexel(st.kind, level.bits, level.pitch, uint32_t(x), uint32_t(y), st.palette, st.paletteCount,
                    st.yuv);
}

uint32_t SampleLevel(const StageSetup& st, const SamplerLevel& level, float u, float v, bool linear,
                     uint32_t addressU, uint32_t addressV) {
  float fu = ClampCoord(u * level.scaleU);
  float fv = ClampCoord(v * level.scaleV);
  if (!linear) return Fetch(st, level, FloorToInt(fu), FloorToInt(fv), addressU, addressV);
  fu -= 0.5f;
  fv -= 0.5f;
  const float flu = std::floor(fu), flv = std::floor(fv);
  const int x0 = int(flu), y0 = int(flv);
  const int wx = int((fu - flu) * 256.0f), wy = int((fv - flv) * 256.0f);
  const uint32_t c00 = Fetch(st, level, x0, y0, addressU, addressV);
  const uint32_t c10 = Fetch(st, level, x0 + 1, y0, addressU, addressV);
  const uint32_t c01 = Fetch(st, level, x0, y0 + 1, addressU, addressV);
  const uint32_t c11 = Fetch(st, level, x0 + 1, y0 + 1, addressU, addressV);
  const uint32_t w00 = uint32_t((256 - wx) * (256 - wy)), w10 = uint32_t(wx * (256 - wy));
  const uint32_t w01 = uint32_t((256 - wx) * wy), w11 = uint32_t(wx * wy);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sum = ((c00 >> shift) & 255) * w00 + ((c10 >> shift) & 255) * w10 +
                         ((c01 >> shift) & 255) * w01 + ((c11 >> shift) & 255) * w11;
    out |= ((sum + 32768) >> 16) << shift;
  }
  return out;
}

inline uint32_t MixColours(uint32_t a, uint32_t b, int f) {  // f: 0..256 weight of b
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= ((ca * uint32_t(256 - f) + cb * uint32_t(f) + 128) >> 8) << shift;
  }
  return out;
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
  return MixColours(c0, c1, span.mix);
}

struct StageInputs {
  C4 diffuse, specular, factor, texture, current, temp;
};

inline C4 Argument(uint32_t arg, const StageInputs& in) {
  C4 v;
  switch (arg & kTaSelectMask) {
    case kTaDiffuse: v = in.diffuse; break;
    case kTaTexture: v = in.texture; break;
    case kTaTFactor: v = in.factor; break;
    case kTaSpecular: v = in.specular; break;
    case kTaTemp: v = in.temp; break;
    default: v = in.current; break;
  }
  if (arg & kTaComplement) v = C4{255 - v.r, 255 - v.g, 255 - v.b, 255 - v.a};
  if (arg & kTaAlphaReplicate) v.r = v.g = v.b = v.a;
  return v;
}

// One channel of a texture operation. `alpha1` is the alpha of argument 1,
// `blendAlpha` the alpha of the blend ops' source.
inline int Operate(uint32_t op, int a0, int a1, int a2, int alpha1, int blendAlpha) {
  switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return Mul(a1, a2);
    case kTopModulate2x: return Clamp255(2 * Mul(a1, a2));
    case kTopModulate4x: return Clamp255(4 * Mul(a1, a2));
    case kTopAdd: return Clamp255(a1 + a2);
    case kTopAddSigned: return Clamp255(a1 + a2 - 128);
    case kTopAddSigned2x: return Clamp255(2 * (a1 + a2 - 128));
    case kTopSubtract: return Clamp255(a1 - a2);
    case kTopAddSmooth: return Clamp255(a1 + a2 - Mul(a1, a2));
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
    case kTopBlendCurrentAlpha: return Lerp(a1, a2, blendAlpha);
    case kTopBlendTextureAlphaPm: return Clamp255(a1 + Mul(a2, 255 - blendAlpha));
    case kTopModulateAlphaAddColor: return Clamp255(a1 + Mul(alpha1, a2));
    case kTopModulateColorAddAlpha: return Clamp255(Mul(a1, a2) + alpha1);
    case kTopModulateInvAlphaAddColor: return Clamp255(a1 + Mul(255 - alpha1, a2));
    case kTopModulateInvColorAddAlpha: return Clamp255(Mul(255 - a1, a2) + alpha1);
    case kTopMultiplyAdd: return Clamp255(a0 + Mul(a1, a2));
    case kTopLerp: return Div255(a0 * a1 + (255 - a0) * a2);
    default: return a1;  // pre-modulate and the bump operations pass argument 1
  }
}

inline int BlendSourceAlpha(uint32_t op, const StageInputs& in) {
  switch (op) {
    case kTopBlendDiffuseAlpha: return in.diffuse.a;
    case kTopBlendFactorAlpha: return in.factor.a;
    case kTopBlendCurrentAlpha: return in.current.a;
    default: return in.texture.a;
  }
}

// Runs the stages; false when alpha kill discards the pixel.
bool Combine(const DrawSetup& s, const StageSpan* spans, const float* attr, float w, StageInputs& in,
             C4* out) {
  in.current = in.diffuse;
  in.temp = C4{0, 0, 0, 0};
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    const StageSetup& st = s.stages[i];
    if (st.readsTexture) {
      if (st.textured) {
        float coord[3] = {attr[st.attribute] * w, attr[st.attribute + 1] * w,
                          st.components > 2 ? attr[st.attribute + 2] * w : 0.0f};
        in.texture = Unpack(Sample(st, spans[i], coord));
        if (st.alphaKill && in.texture.a == 0) return false;
      } else {
        in.texture = C4{255, 255, 255, 255};
      }
    }
    C4 result;
    const C4 c1 = Argument(st.colorArg[1], in), c2 = Argument(st.colorArg[2], in);
    if (st.colorOp == kTopDotProduct3) {
      const int dot = ((c1.r - 128) * (c2.r - 128) + (c1.g - 128) * (c2.g - 128) + (c1.b - 128) * (c2.b - 128)) /
                      64;
      result.r = result.g = result.b = result.a = Clamp255(dot);
    } else {
      const C4 c0 = (st.colorOp == kTopMultiplyAdd || st.colorOp == kTopLerp) ? Argument(st.colorArg[0], in)
                                                                              : C4{0, 0, 0, 0};
      const int blendAlpha = BlendSourceAlpha(st.colorOp, in);
      result.r = Operate(st.colorOp, c0.r, c1.r, c2.r, c1.a, blendAlpha);
      result.g = Operate(st.colorOp, c0.g, c1.g, c2.g, c1.a, blendAlpha);
      result.b = Operate(st.colorOp, c0.b, c1.b, c2.b, c1.a, blendAlpha);
      if (st.alphaOp == kTopDisable) {
        result.a = in.current.a;
      } else {
        const C4 a1 = Argument(st.alphaArg[1], in), a2 = Argument(st.alphaArg[2], in);
        const int a0 = (st.alphaOp == kTopMultiplyAdd || st.alphaOp == kTopLerp) ? Argument(st.alphaArg[0], in).a
                                                                                : 0;
        uint32_t op = st.alphaOp;
        if (op >= kTopModulateAlphaAddColor && op <= kTopModulateInvColorAddAlpha) op = kTopSelectArg1;
        result.a = Operate(op, a0, a1.a, a2.a, a1.a, BlendSourceAlpha(op, in));
      }
    }
    if ((st.resultArg & kTaSelectMask) == kTaTemp) {
      in.temp = result;
    } else {
      in.current = result;
    }
  }
  *out = in.current;
  return true;
}

inline int BlendFactor(uint32_t factor, int channelS, int channelD, const C4& s, const C4& d, const C4& k,
                       int channelK, bool alphaChannel) {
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
}

bool Rasteriser::Allocate() {
  mpShaded = new (std::nothrow) ShadedVertex[kMaxDrawVertices];
  mpProjected = new (std::nothrow) Projected[kMaxDrawVertices];
  return mpShaded && mpProjected;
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
  const int y0 = int(std::ceil(std::fmin(std::fmax(top->y - 0.5f, clipTop), clipBottom)));
  const int y1 = int(std::ceil(std::fmin(std::fmax(bot->y - 0.5f, clipTop), clipBottom)));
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
  const C4 factor = Unpack(s.textureFactor);
  const C4 constant = Unpack(s.blendColor);
  const C4 fogColour = Unpack(s.fogColor);

  for (int y = y0; y < y1; ++y) {
    const float cy = float(y) + 0.5f;
    const float xLong = top->x + (cy - top->y) * slopeLong;
    const float xShort = cy < mid->y ? top->x + (cy - top->y) * slopeTop : mid->x + (cy - mid->y) * slopeBottom;
    const float left = std::fmin(xLong, xShort), right = std::fmax(xLong, xShort);
    const int xs = int(std::ceil(std::fmin(std::fmax(left - 0.5f, clipLeft), clipRight)));
    const int xe = int(std::ceil(std::fmin(std::fmax(right - 0.5f, clipLeft), clipRight)));
    if (xs >= xe) continue;

    const float ox = float(xs) + 0.5f - v0.x, oy = cy - v0.y;
    float z = v0.z + dzdx * ox + dzdy * oy;
    float q = v0.q + dqdx * ox + dqdy * oy;
    float a[kMaxAttributes];
    for (uint32_t k = 0; k < n; ++k) a[k] = v0.a[k] + dadx[k] * ox + dady[k] * oy;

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
        const float um = (a[k] + dadx[k] * half) * wm, vm = (a[k + 1] + dadx[k + 1] * half) * wm;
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
    for (int x = xs; x < xe; ++x) {
      uint8_t* cp = colourRow + size_t(x) * colourBytes;
      uint8_t* dp = depthRow ? depthRow + size_t(x) * depthBytes : nullptr;
      const float zc = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
      // At 24 bits a float product can round past the largest depth.
      uint32_t zv = uint32_t(zc * depthScale + 0.5f);
      if (zv > depthMax) zv = depthMax;
      const float w = perspective ? 1.0f / q : constantW;
      z += dzdx;
      q += dqdx;

      bool passed = true;
      if (earlyTests && dp) passed = DepthStencil(s, dp, zv);
      if (passed && needShade) {
        StageInputs in;
        in.diffuse = C4{ToByte(a[0] * w), ToByte(a[1] * w), ToByte(a[2] * w), ToByte(a[3] * w)};
        if (s.specularAttribute) {
          const uint32_t o = s.specularOffset;
          in.specular = C4{ToByte(a[o] * w), ToByte(a[o + 1] * w), ToByte(a[o + 2] * w), 255};
        } else {
          in.specular = C4{0, 0, 0, 255};
        }
        in.factor = factor;
        C4 c;
        if (!Combine(s, spans, a, w, in, &c)) {
          passed = false;
        } else {
          if (s.specular) {
            c.r = Clamp255(c.r + in.specular.r);
            c.g = Clamp255(c.g + in.specular.g);
            c.b = Clamp255(c.b + in.specular.b);
          }
          if (s.alphaTest && !Compare(s.alphaFunc, uint32_t(c.a), s.alphaRef)) passed = false;
        }
        if (passed && !earlyTests && dp) passed = DepthStencil(s, dp, zv);
        if (passed) {
          if (s.visibility) ++*s.visibility;
          ++stats.pixels;
          if (s.shadeColour) {
            if (s.fog) {
              const int f = ToByte(FogFactor(s, a[s.fogOffset] * w));
              c.r = Lerp(c.r, fogColour.r, f);
              c.g = Lerp(c.g, fogColour.g, f);
              c.b = Lerp(c.b, fogColour.b, f);
            }
            const uint32_t old = ReadTarget(s.colourKind, cp);
            uint32_t value;
            if (s.blend) {
              const C4 d = Unpack(old);
              C4 r;
              r.r = BlendChannel(s, c.r, d.r, c, d, constant, constant.r, false);
              r.g = BlendChannel(s, c.g, d.g, c, d, constant, constant.g, false);
              r.b = BlendChannel(s, c.b, d.b, c, d, constant, constant.b, false);
              r.a = BlendChannel(s, c.a, d.a, c, d, constant, constant.a, true);
              value = Pack(r);
            } else {
              value = Pack(c);
            }
            WriteTarget(s.colourKind, cp, (value & s.writeMask) | (old & ~s.writeMask));
          }
        }
      } else if (passed) {
        if (s.visibility) ++*s.visibility;
        ++stats.pixels;
      }
      for (uint32_t k = 0; k < n; ++k) a[k] += dadx[k];
    }
  }
}

}  // namespace Platform
