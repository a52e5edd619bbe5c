// The draw path of the graphics device: the per-draw set-up of the
// rasteriser from the device's states and bindings, vertex fetch with its
// bounds checks, the vertex program, and primitive assembly of triangle
// lists, strips and fans.
#include <cmath>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsRaster.h"

namespace Platform {

namespace {

// Turns a draw call into triangles handed to the rasteriser. The public entry points log the call,
// check their own arguments and funnel into Draw, which finds the run of vertices needed, checks
// it against the bound memory and refuses the draw before anything is shaded if a check fails.
// PrepareDraw then copies the device's states into the shared setup, calling PrepareStage for each
// texture stage in turn. After that the vertex program shades the run once, and the assembly loop
// passes corners to the rasteriser as positions within that run, between Begin and End.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Size of one vertex element in memory, which Draw adds to the element's offset for its bounds
// check. A type outside the list counts as 16 bytes, the largest size here, so the check errs
// towards refusing.
uint32_t ElementBytes(VertexType type) {
  switch (type) {
    case VertexType::Float1: return 4;
    case VertexType::Float2: return 8;
    case VertexType::Float3: return 12;
    case VertexType::Float4: return 16;
    case VertexType::Color: return 4;
    case VertexType::Short2: return 4;
    case VertexType::Short4: return 8;
    case VertexType::UByte4: return 4;
  }
  return 16;
}

}  // namespace

// ---- Drawing ----------------------------------------------------------------------------------------

bool GraphicsDevice::PrepareDraw(DrawSetup* setup) {
  // Fills the setup from the current states and returns false only when the target has no memory
  // or a format the rasteriser has no colour kind for. The setup object is reused between draws,
  // so a state added here must be written on every draw, or the last draw's value lingers.
  DrawSetup& s = *setup;
  const uint32_t* rs = mRenderStates;
  auto state = [rs](RenderState r) { return rs[static_cast<uint32_t>(r)]; };

  s.colour = mpTarget->DrawnData();
  if (!s.colour || !TargetKindOf(mpTarget->GetFormat(), &s.colourKind)) return false;
  s.colourPitch = mpTarget->Pitch();
  // Depth is optional. A missing surface, one without memory or one of an unknown kind all end up
  // as a null pointer with DepthKind::None, so the two fields agree.
  s.depth = mpDepth ? mpDepth->DrawnData() : nullptr;
  s.depthKind = s.depth ? DepthKindOf(mpDepth->GetFormat()) : DepthKind::None;
  if (s.depthKind == DepthKind::None) s.depth = nullptr;
  s.depthPitch = mpDepth ? mpDepth->Pitch() : 0;

  const Viewport& v = mViewport;
  s.clipX0 = int32_t(v.x);
  s.clipY0 = int32_t(v.y);
  // Only the clip rectangle is cut to the target; the half sizes below keep the full viewport, so
  // geometry is cropped and not squeezed. With a target 640 wide and a viewport at x 600 of width
  // 100, clipX1 is 640 while viewHalfWidth stays 50.
  s.clipX1 = int32_t(v.x + v.width < mpTarget->Width() ? v.x + v.width : mpTarget->Width());
  s.clipY1 = int32_t(v.y + v.height < mpTarget->Height() ? v.y + v.height : mpTarget->Height());
  s.viewX = float(v.x);
  s.viewY = float(v.y);
  s.viewHalfWidth = float(v.width) * 0.5f;
  s.viewHalfHeight = float(v.height) * 0.5f;
  s.viewMinZ = v.minZ;
  s.viewScaleZ = v.maxZ - v.minZ;

  s.zEnable = state(RenderState::ZEnable) != 0;
  s.zWrite = state(RenderState::ZWriteEnable) != 0;
  s.zFunc = state(RenderState::ZFunc);
  // Stencil needs a buffer that holds stencil bits, so with any other depth kind, or none, the
  // state is ignored.
  s.stencilEnable = state(RenderState::StencilEnable) != 0 && s.depthKind == DepthKind::D24S8;
  s.stencilFunc = state(RenderState::StencilFunc);
  s.stencilRef = state(RenderState::StencilRef) & 255;
  s.stencilMask = state(RenderState::StencilMask) & 255;
  s.stencilWriteMask = state(RenderState::StencilWriteMask) & 255;
  s.stencilFail = state(RenderState::StencilFail);
  s.stencilZFail = state(RenderState::StencilZFail);
  s.stencilPass = state(RenderState::StencilPass);
  s.alphaTest = state(RenderState::AlphaTestEnable) != 0;
  s.alphaFunc = state(RenderState::AlphaFunc);
  s.alphaRef = state(RenderState::AlphaRef) & 255;
  s.blend = state(RenderState::AlphaBlendEnable) != 0;
  s.srcBlend = state(RenderState::SrcBlend);
  s.destBlend = state(RenderState::DestBlend);
  s.blendOp = state(RenderState::BlendOp);
  s.blendColor = state(RenderState::BlendColor);
  const uint32_t cw = state(RenderState::ColorWriteEnable);
  // Spreads the four channel flags into a byte mask over a 0xAARRGGBB pixel. Red and blue enabled
  // alone give 0x00FF00FF.
  s.writeMask = ((cw & kColorWriteAlpha) ? 0xFF000000u : 0u) | ((cw & kColorWriteRed) ? 0x00FF0000u : 0u) |
                ((cw & kColorWriteGreen) ? 0x0000FF00u : 0u) | ((cw & kColorWriteBlue) ? 0x000000FFu : 0u);
  // Source times zero combined with destination times one leaves the destination as it was, both
  // for add and for destination minus source. Plain subtract is left out because it would negate
  // the destination. Such a draw needs no shaded colour, though it may still touch depth, stencil
  // or the visibility count.
  const bool keepsDest = s.blend && s.srcBlend == kBlendZero && s.destBlend == kBlendOne &&
                         (s.blendOp == kBlendOpAdd || s.blendOp == kBlendOpRevSubtract);
  s.shadeColour = s.writeMask != 0 && !keepsDest;
  s.fog = state(RenderState::FogEnable) != 0;
  s.fogMode = state(RenderState::FogTableMode);
  s.fogStart = BitsFloat(state(RenderState::FogStart));
  s.fogEnd = BitsFloat(state(RenderState::FogEnd));
  s.fogDensity = BitsFloat(state(RenderState::FogDensity));
  s.fogColor = state(RenderState::FogColor);
  s.specular = state(RenderState::SpecularEnable) != 0;
  s.cull = state(RenderState::CullMode);
  s.textureFactor = state(RenderState::TextureFactor);
  const bool yuv = state(RenderState::YuvEnable) != 0;

  // The combiner: the selected pixel shader's, else the stages' own.
  s.stageCount = 0;
  bool readsSpecular = s.specular;
  // Stages run from 0 up to the first disabled one, and later stages are ignored even if enabled.
  // The stage that ends the loop has already written into its slot, but stageCount leaves it out.
  while (s.stageCount < kMaxTextureStages && PrepareStage(s.stageCount, yuv, &s.stages[s.stageCount], &readsSpecular))
    ++s.stageCount;

  // Attribute layout: diffuse, then specular, fog and each textured stage.
  uint8_t offset = 4;
  s.specularAttribute = readsSpecular;
  if (readsSpecular) {
    s.specularOffset = offset;
    offset += 3;
  }
  if (s.fog) s.fogOffset = offset++;
  for (uint32_t i = 0; i < s.stageCount; ++i) {
    StageSetup& st = s.stages[i];
    // Stages that sample nothing have no components and take no slot; their attribute field is
    // left unset and must not be read.
    if (!st.components) continue;
    st.attribute = offset;
    offset = uint8_t(offset + st.components);
  }
  s.attributeCount = offset;
  s.visibility = mVisibilityOpen ? &mVisibilityCounts[mVisibilitySlot] : nullptr;
  return true;
}

// Whether every level the stage samples lies in one of the device's own
// colour or depth buffers (a header showing the back buffer, say).
bool GraphicsDevice::ShowsOwnBuffer(const StageSetup& st) const {
  // The current target and depth surface are included because they need not be the device's own
  // buffers. Each level must fit whole inside a single surface; one level outside them all makes
  // the answer false.
  const Surface* buffers[] = {mpBuffers[0], mpBuffers[1], mpAutoDepth, mpTarget, mpDepth};
  for (uint32_t f = 0; f < (st.cube ? 6u : 1u); ++f)
    for (uint32_t l = 0; l < st.levelCount; ++l) {
      const SamplerLevel& level = st.levels[f][l];
      const uint8_t* end = level.bits + size_t(level.pitch) * size_t(level.height);
      bool inside = false;
      for (const Surface* b : buffers)
        inside |= b && b->Texels() && level.bits >= b->Texels() && end <= b->Texels() + b->Size();
      if (!inside) return false;
    }
  return true;
}

// Resolves one stage's combiner and sampler. It returns false only for a disabled colour
// operation, and before touching readsSpecular, so a disabled stage cannot reserve specular slots.
// When the stage is not textured, the sampler fields keep whatever an earlier draw left and are
// valid only if textured is set.
bool GraphicsDevice::PrepareStage(uint32_t i, bool yuv, StageSetup* out, bool* readsSpecular) {
  StageSetup& st = *out;
  const uint32_t* ts = mStages[i].states;
  auto tstate = [ts](TextureStageState t) { return ts[static_cast<uint32_t>(t)]; };
  // Shader handles are one-based and 0 means none. A pixel shader replaces just the operations and
  // arguments; filters, addressing, alpha kill and the rest still come from the stage's own
  // states.
  if (mPixelShader) {
    const PixelCombinerStage& c = mpPixelShaders[mPixelShader - 1].stages[i];
    st.colorOp = c.colorOp;
    st.colorArg[0] = c.colorArg0;
    st.colorArg[1] = c.colorArg1;
    st.colorArg[2] = c.colorArg2;
    st.alphaOp = c.alphaOp;
    st.alphaArg[0] = c.alphaArg0;
    st.alphaArg[1] = c.alphaArg1;
    st.alphaArg[2] = c.alphaArg2;
    st.resultArg = c.resultArg;
  } else {
    st.colorOp = tstate(TextureStageState::ColorOp);
    st.colorArg[0] = tstate(TextureStageState::ColorArg0);
    st.colorArg[1] = tstate(TextureStageState::ColorArg1);
    st.colorArg[2] = tstate(TextureStageState::ColorArg2);
    st.alphaOp = tstate(TextureStageState::AlphaOp);
    st.alphaArg[0] = tstate(TextureStageState::AlphaArg0);
    st.alphaArg[1] = tstate(TextureStageState::AlphaArg1);
    st.alphaArg[2] = tstate(TextureStageState::AlphaArg2);
    st.resultArg = tstate(TextureStageState::ResultArg);
  }
  if (st.colorOp == kTopDisable) return false;

  // These two operations blend by the texture's alpha without naming the texture as an argument,
  // so the argument scan below would miss them.
  bool readsTexture = st.colorOp == kTopBlendTextureAlpha || st.colorOp == kTopBlendTextureAlphaPm ||
                      st.alphaOp == kTopBlendTextureAlpha || st.alphaOp == kTopBlendTextureAlphaPm;
  // The mask strips modifier bits so that a modified argument still matches its source. All three
  // arguments count whatever the operation uses, which may overstate a read but cannot miss one.
  // Alpha arguments count only while the alpha operation is enabled.
  for (int k = 0; k < 3; ++k) {
    const uint32_t c = st.colorArg[k] & kTaSelectMask;
    const uint32_t a = st.alphaArg[k] & kTaSelectMask;
    readsTexture |= c == kTaTexture || (st.alphaOp != kTopDisable && a == kTaTexture);
    *readsSpecular |= c == kTaSpecular || (st.alphaOp != kTopDisable && a == kTaSpecular);
  }
  st.alphaKill = tstate(TextureStageState::AlphaKill) != kAlphaKillDisable;
  // Alpha kill tests the texel itself, so it needs the texture even when no argument reads it.
  st.readsTexture = readsTexture || st.alphaKill;
  Texture* t = mStages[i].texture;
  st.textured = st.readsTexture && t && t->Texels();
  st.components = 0;
  // With no texture or no texel memory the stage still combines its other arguments, so the answer
  // is true, but alpha kill has no texel to test and is switched off.
  if (!st.textured) {
    st.alphaKill = false;
    return true;
  }
  st.kind = TexelKindOf(t->GetFormat());
  st.cube = t->IsCube();
  st.yuv = yuv;
  st.ownedTexels = !t->IsHeader();
  st.levelCount = t->LevelCount();
  const uint32_t maxLevel = tstate(TextureStageState::MaxMipLevel);
  // Clamps to the smallest level present: a MaxMipLevel of 7 on a texture with 4 levels starts at
  // level 3.
  st.firstLevel = maxLevel < st.levelCount ? maxLevel : st.levelCount - 1;
  const bool texelCoords = IsLinearFormat(t->GetFormat());
  const uint32_t faces = st.cube ? 6 : 1;
  for (uint32_t f = 0; f < faces; ++f) {
    for (uint32_t l = 0; l < st.levelCount; ++l) {
      const Surface* level = t->Level(f, l);
      SamplerLevel& sl = st.levels[f][l];
      sl.bits = level->Texels();
      sl.pitch = level->Pitch();
      sl.width = int32_t(level->Width());
      sl.height = int32_t(level->Height());
      // Linear formats are addressed in texels and need no scaling, while the others take
      // coordinates from 0 to 1 that are multiplied by the level's size. A u of 0.5 on a 256-wide
      // level lands at 128, but on a linear one it stays 0.5.
      sl.scaleU = texelCoords ? 1.0f : float(level->Width());
      sl.scaleV = texelCoords ? 1.0f : float(level->Height());
    }
  }
  // Must follow the level loop, since ShowsOwnBuffer reads the cube flag, level count and levels
  // just stored.
  st.writtenUnseen = t->IsHeader() && !ShowsOwnBuffer(st);
  Palette* palette = mStages[i].palette;
  st.palette = palette ? palette->Entries() : nullptr;
  st.paletteCount = palette ? palette->EntryCount() : 0;
  st.addressU = tstate(TextureStageState::AddressU);
  st.addressV = tstate(TextureStageState::AddressV);
  st.border = tstate(TextureStageState::BorderColor);
  st.magFilter = tstate(TextureStageState::MagFilter);
  st.minFilter = tstate(TextureStageState::MinFilter);
  st.mipFilter = tstate(TextureStageState::MipFilter);
  st.lodBias = BitsFloat(tstate(TextureStageState::MipMapLodBias));
  // The state holds raw float bits, so it can be an infinity or a NaN, which would spoil any level
  // computed from it.
  if (!std::isfinite(st.lodBias)) st.lodBias = 0.0f;
  const uint32_t set = tstate(TextureStageState::TexCoordIndex) & 0xFFFF;
  // Only the low 16 bits name the set, and a set out of range falls back to 0.
  st.texCoordSet = set < kMaxTexCoordSets ? set : 0;
  st.components = st.cube ? 3 : 2;
  return true;
}

// Common path of all four entry points. A null indices pointer means consecutive vertices from
// firstVertex; a non-null upData replaces stream 0 with the caller's memory, and other streams are
// still read from their bound buffers.
Result GraphicsDevice::Draw(PrimitiveType type, uint32_t count, const uint16_t* indices, uint32_t baseVertex,
                            uint32_t firstVertex, const uint8_t* upData, uint32_t upStride, uint32_t upVertexCount) {
  if (type != kPrimitiveTriangleList && type != kPrimitiveTriangleStrip && type != kPrimitiveTriangleFan)
    return Refuse("only triangle lists, strips and fans are drawn");
  if (mVertexShader == 0) return Refuse("draw without a vertex shader");
  // Counted before the early exits, so draws with no triangles and draws in other fill modes are
  // included, and so are those refused further down.
  ++mStats.draws;
  // Leftover vertices are dropped: 7 vertices make 2 list triangles, and 5 make 3 strip or fan
  // triangles. Past the next line count is at least 3, which the range code below relies on.
  const uint32_t triangles = type == kPrimitiveTriangleList ? count / 3 : (count >= 3 ? count - 2 : 0);
  if (triangles == 0) return kResultOk;
  // The rasteriser fills triangles only. An outline drawn filled would hide
  // what it outlines, so wireframe and point fills leave the target as it is.
  if (mRenderStates[static_cast<uint32_t>(RenderState::FillMode)] != kFillSolid) return kResultOk;

  // The run of vertices the draw reads.
  uint32_t low, high;
  if (indices) {
    // With base vertex 100 and indices 5, 9 and 7, low is 105, high is 109 and five vertices are
    // shaded, however often each is used.
    uint32_t minIndex = 0xFFFF, maxIndex = 0;
    for (uint32_t i = 0; i < count; ++i) {
      minIndex = indices[i] < minIndex ? indices[i] : minIndex;
      maxIndex = indices[i] > maxIndex ? indices[i] : maxIndex;
    }
    low = baseVertex + minIndex;
    high = baseVertex + maxIndex;
    if (high < low) return Refuse("base vertex overflows the vertex index");
  } else {
    low = firstVertex;
    high = firstVertex + count - 1;
    if (high < low) return Refuse("start vertex overflows the vertex index");
  }
  const uint32_t run = high - low + 1;
  if (run > kMaxDrawVertices) return Refuse("draw reads more vertices than the vertex cache holds");
  // The caller's vertices are bounded by their count here, while buffers are bounded by bytes per
  // element below.
  if (upData && high >= upVertexCount) return Refuse("index past the caller's vertices");

  const VertexShaderRecord& shader = mpVertexShaders[mVertexShader - 1];
  VertexRegisterView views[kMaxVertexRegisters];
  for (uint32_t e = 0; e < shader.elementCount; ++e) {
    const VertexElement& el = shader.elements[e];
    const uint8_t* data;
    uint32_t stride;
    if (upData && el.stream == 0) {
      data = upData;
      stride = upStride;
    } else {
      const Stream& stream = mStreams[el.stream];
      if (!stream.buffer) return Refuse("draw reads an unbound stream");
      data = stream.buffer->Data();
      stride = stream.stride;
      // Worked out in 64 bits because high times stride can exceed 32. It ends at the element and
      // not the stride: for high 9, stride 24, offset 12 and a Float3 the buffer needs 9 * 24 + 12
      // + 12 = 240 bytes.
      const uint64_t end = uint64_t(high) * stride + el.offset + ElementBytes(el.type);
      if (end > stream.buffer->Size()) return Refuse("draw reads past the end of a vertex buffer");
    }
    VertexRegisterView& view = views[el.reg];
    // Rebased so that vertex 0 of the program's input is vertex low of the stream, matching the
    // run that starts at 0 below.
    view.base = data + size_t(low) * stride + el.offset;
    view.stride = stride;
    view.type = el.type;
  }

  DrawSetup& setup = *mpSetup;
  if (!PrepareDraw(&setup)) return Refuse("draw into a render target without memory");
  setup.screenSpace = shader.program.screenSpace;

  // Matrices apply left to right, as for row vectors, so the order of these products matters.
  const Matrix4 worldView = Multiply(mTransforms[0], mTransforms[1]);
  const Matrix4 worldViewProjection = Multiply(worldView, mTransforms[2]);
  VertexProgramInput input{views, mConstants, &worldViewProjection, &worldView, shader.program.user, setup.fogMode};
  ShadedVertex* shaded = mpRaster->Shaded();
  shader.program.run(input, 0, run, shaded);
  // Takes the program's output, so it must follow the run, and it gets the setup by pointer, so it
  // must precede Begin.
  ReduceToLastStage(&setup, shaded, run);
  mpRaster->Begin(&setup, run);

  // The rasteriser's counters keep running across draws, so the total is taken as a difference.
  const RasterStatistics before = mpRaster->stats;
  // Maps a corner to its place in the shaded run. With base 100, low 105 and an index of 7 the
  // result is 2; without indices it is simply i.
  auto vertex = [&](uint32_t i) { return indices ? baseVertex + indices[i] - low : firstVertex + i - low; };
  for (uint32_t t = 0; t < triangles; ++t) {
    uint32_t a, b, c;
    if (type == kPrimitiveTriangleList) {
      a = 3 * t;
      b = a + 1;
      c = a + 2;
    } else if (type == kPrimitiveTriangleStrip) {
      // Odd triangles swap their first two corners to keep one winding.
      a = (t & 1) ? t + 1 : t;
      b = (t & 1) ? t : t + 1;
      c = t + 2;
    } else {
      // Every fan triangle shares the first vertex: 0 1 2, then 0 2 3, then 0 3 4.
      a = 0;
      b = t + 1;
      c = t + 2;
    }
    mpRaster->Triangle(vertex(a), vertex(b), vertex(c));
  }
  mpRaster->End();
  mStats.trianglesSubmitted += triangles;
  mStats.trianglesRasterised += mpRaster->stats.triangles - before.triangles;
  return kResultOk;
}

Result GraphicsDevice::DrawVertices(PrimitiveType type, uint32_t startVertex, uint32_t vertexCount) {
  Log(DeviceCall::DrawVertices, type, startVertex, vertexCount);
  return Draw(type, vertexCount, nullptr, 0, startVertex, nullptr, 0, 0);
}

Result GraphicsDevice::DrawIndexedVertices(PrimitiveType type, uint32_t startIndex, uint32_t indexCount) {
  Log(DeviceCall::DrawIndexedVertices, type, startIndex, indexCount);
  if (!mpIndices) return Refuse("indexed draw without an index buffer");
  // Subtracting after the first test keeps a huge indexCount from wrapping the sum and passing.
  if (startIndex > mpIndices->IndexCount() || indexCount > mpIndices->IndexCount() - startIndex)
    return Refuse("indexed draw past the end of the index buffer");
  return Draw(type, indexCount, mpIndices->Data() + startIndex, mBaseVertex, 0, nullptr, 0, 0);
}

// Draws from the caller's memory, then unbinds stream 0 whether or not Draw succeeded, so a later
// buffered draw must bind it again. A refusal for missing vertices returns earlier and leaves the
// stream bound.
Result GraphicsDevice::DrawVerticesUP(PrimitiveType type, uint32_t vertexCount, const void* vertices, uint32_t stride) {
  Log(DeviceCall::DrawVerticesUP, type, vertexCount, stride);
  if (!vertices && vertexCount) return Refuse("DrawVerticesUP without vertices");
  const Result result =
      Draw(type, vertexCount, nullptr, 0, 0, static_cast<const uint8_t*>(vertices), stride, vertexCount);
  SetStreamSource(0, nullptr, 0);
  return result;
}

// Indices count from the start of the caller's vertices, as the device's base vertex is not
// applied. Draw checks the highest one against vertexCount, and stream 0 is unbound afterwards.
Result GraphicsDevice::DrawIndexedVerticesUP(PrimitiveType type, uint32_t indexCount, const uint16_t* indices,
                                             uint32_t vertexCount, const void* vertices, uint32_t stride) {
  Log(DeviceCall::DrawIndexedVerticesUP, type, indexCount, vertexCount, stride);
  if ((!indices && indexCount) || (!vertices && vertexCount)) return Refuse("DrawIndexedVerticesUP without data");
  const Result result =
      Draw(type, indexCount, indices, 0, 0, static_cast<const uint8_t*>(vertices), stride, vertexCount);
  SetStreamSource(0, nullptr, 0);
  return result;
}

}  // namespace Platform
