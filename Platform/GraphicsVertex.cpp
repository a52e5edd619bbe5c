// Vertex input of the graphics device stand-in: reading a declared register
// of a vertex, and the two built-in vertex programs (the fixed transform and
// pre-transformed screen-space vertices). Renderer-specific programs plug in
// through `VertexProgram` the same way.
#include <cstring>

#include "Platform/GraphicsTypes.h"

namespace Platform {

namespace {

// Turns raw vertex streams into ShadedVertex values. RunFixed and RunScreenSpace both read
// positions through FetchVertexRegister, differ in how they set position and fog, and share
// FetchCommon for colours and texture coordinates. FixedFunctionProgram and ScreenSpaceProgram
// pair one of them with a layout, which the run function takes back untyped from input.user, so
// the pair must stay matched.
const FixedFunctionLayout kDefaultLayout{};

float ReadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int16_t ReadShort(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Row vector times matrix, so a translation sits in row 3. `out` must not overlap `p`, which is
// read again for every component.
void Transform(const float p[4], const Matrix4& m, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + p[3] * m.m[3][c];
}

// A negative register number marks an input the layout lacks; it gets a fixed value, so no field
// set here keeps what an earlier vertex left in `v`.
void FetchCommon(const VertexProgramInput& input, const FixedFunctionLayout& layout, uint32_t index, ShadedVertex& v) {
  if (layout.diffuse >= 0) {
    FetchVertexRegister(input, uint32_t(layout.diffuse), index, v.diffuse);
  } else {
    v.diffuse[0] = v.diffuse[1] = v.diffuse[2] = v.diffuse[3] = 1.0f;
  }
  if (layout.specular >= 0) {
    FetchVertexRegister(input, uint32_t(layout.specular), index, v.specular);
  } else {
    v.specular[0] = v.specular[1] = v.specular[2] = v.specular[3] = 0.0f;
  }
  for (uint32_t set = 0; set < kMaxTexCoordSets; ++set) {
    if (layout.texCoord[set] >= 0) {
      FetchVertexRegister(input, uint32_t(layout.texCoord[set]), index, v.tex[set]);
    } else {
      v.tex[set][0] = v.tex[set][1] = v.tex[set][2] = 0.0f;
      v.tex[set][3] = 1.0f;
    }
  }
}

void RunFixed(const VertexProgramInput& input, uint32_t first, uint32_t count, ShadedVertex* out) {
  const FixedFunctionLayout& layout = *static_cast<const FixedFunctionLayout*>(input.user);
  const Matrix4& wvp = *input.worldViewProjection;
  const Matrix4& wv = *input.worldView;
  // `first` moves only the reading side: first 10 and count 3 read vertices 10 to 12 into out[0]
  // to out[2].
  for (uint32_t i = 0; i < count; ++i) {
    ShadedVertex& v = out[i];
    float p[4];
    FetchVertexRegister(input, uint32_t(layout.position), first + i, p);
    Transform(p, wvp, v.position);
    // Fog is the view-space z, so only column 2 of the world-view matrix is needed.
    v.fog = p[0] * wv.m[0][2] + p[1] * wv.m[1][2] + p[2] * wv.m[2][2] + p[3] * wv.m[3][2];
    FetchCommon(input, layout, first + i, v);
  }
}

void RunScreenSpace(const VertexProgramInput& input, uint32_t first, uint32_t count, ShadedVertex* out) {
  const FixedFunctionLayout& layout = *static_cast<const FixedFunctionLayout*>(input.user);
  for (uint32_t i = 0; i < count; ++i) {
    ShadedVertex& v = out[i];
    FetchVertexRegister(input, uint32_t(layout.position), first + i, v.position);
    // A fourth component of 0.25 gives fog 4; zero gives 0 instead of a division by zero.
    v.fog = v.position[3] != 0.0f ? 1.0f / v.position[3] : 0.0f;
    FetchCommon(input, layout, first + i, v);
  }
}

}  // namespace

// Components the type lacks keep (0, 0, 0, 1), so a Float3 position gets w 1 and can go straight
// through a matrix. A register out of range or without a base gives just these defaults.
void FetchVertexRegister(const VertexProgramInput& input, uint32_t reg, uint32_t index, float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (reg >= kMaxVertexRegisters) return;
  const VertexRegisterView& r = input.registers[reg];
  if (!r.base) return;
  const uint8_t* p = r.base + size_t(index) * r.stride;
  switch (r.type) {
    case VertexType::Float4: out[3] = ReadFloat(p + 12); [[fallthrough]];
    case VertexType::Float3: out[2] = ReadFloat(p + 8); [[fallthrough]];
    case VertexType::Float2: out[1] = ReadFloat(p + 4); [[fallthrough]];
    case VertexType::Float1: out[0] = ReadFloat(p); break;
    case VertexType::Color: {
      // Bytes B, G, R, A.
      constexpr float kScale = 1.0f / 255.0f;
      out[0] = float(p[2]) * kScale;
      out[1] = float(p[1]) * kScale;
      out[2] = float(p[0]) * kScale;
      out[3] = float(p[3]) * kScale;
      break;
    }
    case VertexType::Short4:
      // Shorts are converted, not scaled: -5 becomes -5.0.
      out[2] = ReadShort(p + 4);
      out[3] = ReadShort(p + 6);
      [[fallthrough]];
    case VertexType::Short2:
      out[0] = ReadShort(p);
      out[1] = ReadShort(p + 2);
      break;
    case VertexType::UByte4:
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out[3] = p[3];
      break;
  }
}

VertexProgram FixedFunctionProgram(const FixedFunctionLayout* layout) {
  VertexProgram program;
  program.run = RunFixed;
  // The pointer is kept, not a copy, so a caller's layout must outlive the program's use.
  program.user = layout ? layout : &kDefaultLayout;
  program.screenSpace = false;
  return program;
}

VertexProgram ScreenSpaceProgram(const FixedFunctionLayout* layout) {
  VertexProgram program;
  program.run = RunScreenSpace;
  program.user = layout ? layout : &kDefaultLayout;
  program.screenSpace = true;
  return program;
}

}  // namespace Platform
