// The general loops of the pixel stage, chunk by chunk of a span: the
// texture-stage combiner, interpolation, depth and stencil, the alpha test,
// fog, blending and the writes for every target format. Every kernel set's
// textured loop draws exactly what these draw.
#include <algorithm>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/GraphicsRasterLocal.h"
// The samplers sit in this unit so the per-pixel loops can inline them.
#include "Platform/GraphicsRasterSample.inc"

namespace Platform {
using namespace raster;
namespace raster {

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

// w and depth of a chunk whose first pixel centre lies (cx, oy) from the
// first corner; without kW, depth only (a chunk that needs no coordinates).
template <bool kW>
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

template void InterpolateDepth<true>(const Planes&, const PixelPlan&, float, float, int, Rasteriser::Chunk&);
template void InterpolateDepth<false>(const Planes&, const PixelPlan&, float, float, int, Rasteriser::Chunk&);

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
  if (s.visibility) AddVisible(s, drawn);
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
                             uint8_t* depthAt, int count, Rasteriser::Chunk& c, bool depthTested) {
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

}  // namespace raster

}  // namespace Platform
