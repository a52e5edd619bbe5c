// What a draw's pixel stage does, decided once per draw (which loops, which
// tests before shading, which stages can be left out), and a triangle's
// set-up: its planes of depth, 1/w and attributes, and its levels of detail.
#include <algorithm>
#include <bit>
#include <cmath>

#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

// True when a draw may change memory it samples: a texture level that lies in
// the colour or depth target it draws into.
bool SamplesItsTarget(const DrawSetup& s) {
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

}  // namespace raster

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

}  // namespace Platform
