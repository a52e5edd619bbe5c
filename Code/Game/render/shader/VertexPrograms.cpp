// The fixed equivalents of the vertex shaders (see VertexPrograms.h).
#include "render/shader/VertexPrograms.h"

#include <cmath>

namespace VertexPrograms {

using Platform::VertexType;

const Platform::VertexElement kImmediateDeclaration[6] = {
    {0, 0, 0, VertexType::Float3},  {0, 1, 12, VertexType::Float3}, {0, 2, 24, VertexType::Color},
    {0, 3, 28, VertexType::Float2}, {0, 4, 36, VertexType::Float2}, {0, 5, 44, VertexType::Float2}};
const Platform::VertexElement kMeshDeclaration[6] = {{0, 0, 0, VertexType::Float3}, {1, 1, 0, VertexType::Float3},
                                                     {2, 2, 0, VertexType::Color},  {3, 3, 0, VertexType::Float2},
                                                     {4, 4, 0, VertexType::Float2}, {5, 5, 0, VertexType::Float2}};
const Platform::VertexElement kSkinnedDeclaration[8] = {{0, 0, 0, VertexType::Float3}, {1, 1, 0, VertexType::Float3},
                                                        {2, 2, 0, VertexType::Color},  {3, 3, 0, VertexType::Float2},
                                                        {4, 4, 0, VertexType::Float2}, {5, 5, 0, VertexType::Float2},
                                                        {6, 6, 0, VertexType::Short4}, {6, 7, 8, VertexType::Float4}};

namespace {

// Constant slots the programs read.
constexpr uint32_t kSlotWorldViewProj = 96;
constexpr uint32_t kSlotLightDirection = 100;
constexpr uint32_t kSlotAmbient = 101;
constexpr uint32_t kSlotSun = 102;
// The model draw's projector rows (its projected texture, B = 6 and 7).
constexpr uint32_t kSlotProjector = 111;
constexpr uint32_t kSlotRotation = 108;
constexpr uint32_t kSlotBones = 116;
constexpr uint32_t kSlotBonesEnd = 169;  // last slot of the bone matrices
constexpr uint32_t kSlotFilterOffsets = 118;
constexpr uint32_t kSlotPointLights = 122;
constexpr uint32_t kSlotFog = 186;
// Projected layers (B = 9): two rows a layer, the colour, the depth row.
constexpr uint32_t kSlotProjectionRows = 122;
constexpr uint32_t kSlotProjectionColour = 130;
constexpr uint32_t kSlotProjectionDepth = 131;
constexpr uint32_t kProjectionLayers = 4;
constexpr float kPi = 3.14159265f;

struct Key {
  uint8_t a, b, c, d;
  bool skinned;
};

constexpr Key MakeKey(uint32_t k) {
  // Inverse of KeyIndex.
  return Key{uint8_t(k / 100), uint8_t(k / 10 % 10), uint8_t(k / 5 % 2), uint8_t(k % 5), false};
}

struct KeyTable {
  Key keys[kKeyCount];
  Key skinned[kSkinnedCount];
  constexpr KeyTable() : keys{}, skinned{} {
    for (uint32_t k = 0; k < kKeyCount; ++k) keys[k] = MakeKey(k);
    for (uint32_t s = 0; s < kSkinnedCount; ++s) skinned[s] = Key{0, 0, uint8_t(s % 2), uint8_t(s / 2), true};
  }
};
constexpr KeyTable kKeys;
static_assert(KeyIndex(1, 0, 0, 0) == 100 && KeyIndex(0, 9, 1, 4) == 99);
static_assert(kKeys.keys[99].b == 9 && kKeys.keys[99].c == 1 && kKeys.keys[99].d == 4 && kKeys.keys[100].a == 1);

using Slots = const float (*)[4];

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A slot's first three components dotted with (p, 1).
float DotPoint(const float* slot, const float* p) { return Dot3(slot, p) + slot[3]; }
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Blends position and normal by the bone matrices the vertex names.
void Skin(const Platform::VertexProgramInput& input, uint32_t index, float p[4], float n[4]) {
  float offsets[4], weights[4];
  Platform::FetchVertexRegister(input, 6, index, offsets);
  Platform::FetchVertexRegister(input, 7, index, weights);
  float sp[3] = {0, 0, 0}, sn[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const float w = weights[k];
    const float offset = offsets[k];
    if (w == 0.0f || !(offset >= 0.0f) || offset > float(kSlotBonesEnd - 2 - kSlotBones)) continue;
    const float(*rows)[4] = input.constants + kSlotBones + uint32_t(offset);
    for (int r = 0; r < 3; ++r) {
      sp[r] += w * DotPoint(rows[r], p);
      sn[r] += w * Dot3(rows[r], n);
    }
  }
  for (int r = 0; r < 3; ++r) {
    p[r] = sp[r];
    n[r] = sn[r];
  }
}

// The light that reaches a vertex, before the vertex colour.
void Light(const Key& key, Slots c, const float* p, const float* n, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = c[kSlotAmbient][i];
  if (key.c) {
    const float lambert = Dot3(n, c[kSlotLightDirection]);
    if (lambert > 0.0f)
      for (int i = 0; i < 3; ++i) out[i] += c[kSlotSun][i] * lambert;
  }
  for (uint32_t j = 0; j < key.d; ++j) {
    const float* position = c[kSlotPointLights + 3 * j];
    const float* direction = c[kSlotPointLights + 3 * j + 1];
    const float* colour = c[kSlotPointLights + 3 * j + 2];
    const float l[3] = {position[0] - p[0], position[1] - p[1], position[2] - p[2]};
    const float d2 = Dot3(l, l);
    const float falloff = 1.0f - d2 * position[3];
    if (!(falloff > 0.0f)) continue;
    const float length = std::sqrt(d2);
    const float lambert = length > 0.0f ? Dot3(n, l) / length : 0.0f;
    if (!(lambert > 0.0f)) continue;
    float spot = 1.0f;
    if (direction[3] != 0.0f) {
      // direction holds the light's negated direction, so its dot with the
      // way to the light is the cosine off the cone's axis.
      const float axis = std::sqrt(Dot3(direction, direction));
      const float cosine = axis > 0.0f && length > 0.0f ? Dot3(direction, l) / (axis * length) : 1.0f;
      const float angle = std::acos(cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine)) * direction[3];
      spot = angle < kPi * 0.5f ? std::cos(angle) : 0.0f;
    }
    const float scale = falloff * lambert * spot;
    for (int i = 0; i < 3; ++i) out[i] += colour[i] * scale;
  }
}

// The fog output as the device reads it under the draw's fog table mode:
// without a table (the scene's vertex fog) the factor of slot 186 itself,
// clamped to its minimum and maximum; under a table the distance at which
// the device's linear fog gives that factor. Screen-space drawing is never
// fogged.
float FogOutput(Slots c, float w, bool screenSpace, uint32_t mode) {
  const bool factor = mode == Platform::kFogNone;
  if (screenSpace) return factor ? 1.0f : 0.0f;
  const float* fog = c[kSlotFog];
  if (!std::isfinite(fog[0]) || !std::isfinite(fog[1])) return factor ? 1.0f : w;
  if (fog[0] == 0.0f && !factor) return w;
  float f = fog[0] * w + fog[1];
  f = f < fog[2] ? fog[2] : (f > fog[3] ? fog[3] : f);
  return factor ? f : (fog[1] - f) / -fog[0];
}

void Run(const Platform::VertexProgramInput& input, uint32_t first, uint32_t count, Platform::ShadedVertex* out) {
  const Key& key = *static_cast<const Key*>(input.user);
  Slots c = input.constants;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = first + i;
    Platform::ShadedVertex& v = out[i];
    float p[4], n[4], diffuse[4], tex[3][4];
    Platform::FetchVertexRegister(input, 0, index, p);
    Platform::FetchVertexRegister(input, 1, index, n);
    Platform::FetchVertexRegister(input, 2, index, diffuse);
    for (uint32_t t = 0; t < 3; ++t) Platform::FetchVertexRegister(input, 3 + t, index, tex[t]);
    if (key.skinned) Skin(input, index, p, n);

    if (key.a) {
      v.position[0] = p[0];
      v.position[1] = p[1];
      v.position[2] = p[2];
      v.position[3] = 1.0f;
    } else {
      for (int r = 0; r < 4; ++r) v.position[r] = DotPoint(c[kSlotWorldViewProj + r], p);
    }
    v.fog = FogOutput(c, v.position[3], key.a != 0, input.fogMode);

    float light[3];
    Light(key, c, p, n, light);
    for (int k = 0; k < 3; ++k) v.diffuse[k] = Clamp01(diffuse[k] * light[k]);
    v.diffuse[3] = Clamp01(diffuse[3] * c[kSlotAmbient][3]);
    v.specular[0] = v.specular[1] = v.specular[2] = v.specular[3] = 0.0f;

    for (uint32_t set = 0; set < Platform::kMaxTexCoordSets; ++set) {
      const float* from = tex[set < 3 ? set : 0];
      v.tex[set][0] = from[0];
      v.tex[set][1] = from[1];
      v.tex[set][2] = 0.0f;
      v.tex[set][3] = 1.0f;
    }
    const bool environment = key.b == 2 || key.b == 6;
    if (environment) {
      const float e0 = Dot3(c[kSlotRotation], n), e1 = Dot3(c[kSlotRotation + 1], n);
      v.tex[1][0] = tex[0][0];
      v.tex[1][1] = tex[0][1];
      v.tex[0][0] = 0.5f + 0.5f * e0;
      v.tex[0][1] = 0.5f - 0.5f * e1;
    }
    if (key.b == 6 || key.b == 7) {
      const uint32_t set = key.b == 6 ? 2 : 1;
      v.tex[set][0] = DotPoint(c[kSlotProjector], p);
      v.tex[set][1] = DotPoint(c[kSlotProjector + 1], p);
    }
    if (key.b == 9) {
      // The layers' coordinates from their rows; the colour of the batch,
      // faded by the depth row.
      for (uint32_t set = 0; set < kProjectionLayers; ++set) {
        v.tex[set][0] = DotPoint(c[kSlotProjectionRows + 2 * set], p);
        v.tex[set][1] = DotPoint(c[kSlotProjectionRows + 2 * set + 1], p);
      }
      // The depth row carries the alpha already (alpha at its full depth,
      // 0 at the far end): nearer than the full depth it stays at alpha.
      for (int k = 0; k < 4; ++k) v.diffuse[k] = Clamp01(c[kSlotProjectionColour][k]);
      const float faded = DotPoint(c[kSlotProjectionDepth], p);
      v.diffuse[3] = faded < v.diffuse[3] ? Clamp01(faded) : v.diffuse[3];
    }
    if (key.b == 5) {
      for (uint32_t set = 0; set < 4; ++set) {
        v.tex[set][0] = tex[0][0] + c[kSlotFilterOffsets + set][0];
        v.tex[set][1] = tex[0][1] + c[kSlotFilterOffsets + set][1];
      }
    }
  }
}

}  // namespace

Platform::VertexProgram KeyedProgram(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Platform::VertexProgram program;
  program.run = Run;
  program.user = &kKeys.keys[KeyInRange(a, b, c, d) ? KeyIndex(a, b, c, d) : 0];
  program.screenSpace = false;
  return program;
}

Platform::VertexProgram SkinnedProgram(uint32_t c, uint32_t d) {
  Platform::VertexProgram program;
  program.run = Run;
  program.user = &kKeys.skinned[c < kSunValues && d < kLightCountValues ? SkinnedIndex(c, d) : 0];
  program.screenSpace = false;
  return program;
}

}  // namespace VertexPrograms
