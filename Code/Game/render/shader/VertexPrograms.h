// The vertex programs that stand in for the shader microcode on this device:
// for every key of the vertex-shader manager (screen-space A, texture mode B,
// sun C, point lights D) and for the skinned keys (C, D), the fixed transform
// and lighting that key's shader performs, run through the device's
// VertexProgram seam; and the three vertex declarations.
//
// What a program does, reading the constant slots of the lighting module:
// - Position: A = 1 takes clip-space positions as they are (w = 1); A = 0
//   transforms by slots 96-99 (the transposed world-view-projection rows).
//   The skinned programs first blend the position and normal by up to four
//   bone matrices of three slots each from slot 116 (slot 116 + the stream-6
//   offset), weighted by the stream-6 weights; offsets outside 116-169 add
//   nothing.
// - Colour: diffuse x (slot 101 + C x slot 102 x max(0, n.L) + the D point
//   lights from slot 122), alpha diffuse x slot 101's alpha, clamped to 0-1;
//   L is slot 100. A point light adds its colour x max(0, 1 - d^2 / r^2) x
//   max(0, n.l) and, for spot lights, x cos(angle x pi / cone) inside half the
//   cone.
// - Texture sets: by default 0-2 are the vertex's three pairs. B = 2 and 6 put
//   an environment pair in set 0 (the normal turned by slots 108-110, mapped
//   to 0-1) and the vertex's first pair in set 1; B = 6 puts the projector
//   pair (slots 111-112, the model draw's projector rows, dotted with the
//   position) in set 2, B = 7 in set 1;
//   B = 5 (the filter quad) makes sets 0-3 the first pair plus the four tap
//   offsets of slots 118-121. B = 9 (projected layers) makes sets 0-3 the
//   rows of slots 122-129 (two a layer) dotted with the position and the
//   colour slot 130, its alpha times clamp(slot 131 . position, 0, 1).
// - Fog (A = 0): the factor clamp(x w + y, min, max) of slot 186 (x, y, min,
//   max), handed to the device as the distance at which its linear fog table
//   gives that factor; clip-space programs are not fogged.
// - No specular colour.
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

namespace VertexPrograms {

constexpr uint32_t kScreenSpaceValues = 2;
constexpr uint32_t kTextureModeValues = 10;
constexpr uint32_t kSunValues = 2;
constexpr uint32_t kLightCountValues = 5;
constexpr uint32_t kKeyCount = kScreenSpaceValues * kTextureModeValues * kSunValues * kLightCountValues;  // 200
constexpr uint32_t kSkinnedCount = kSunValues * kLightCountValues;                                        // 10

// k = D + 5 (C + 2 (B + 10 A)); the key must be in range.
constexpr uint32_t KeyIndex(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return d + 5 * (c + 2 * (b + 10 * a)); }
// C + 2 D.
constexpr uint32_t SkinnedIndex(uint32_t c, uint32_t d) { return c + 2 * d; }
inline bool KeyInRange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a < kScreenSpaceValues && b < kTextureModeValues && c < kSunValues && d < kLightCountValues;
}

// The program of a key (in range); its user data is static.
Platform::VertexProgram KeyedProgram(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
Platform::VertexProgram SkinnedProgram(uint32_t c, uint32_t d);

// Immediate vertex (52 bytes, one stream): position, normal, diffuse, three
// texture pairs. Mesh: the same registers, each in its own stream 0-5.
// Skinned: the mesh streams plus stream 6 (24 bytes): register 6 the four
// bone offsets (SHORT4), register 7 the four weights (FLOAT4).
constexpr uint32_t kImmediateStride = 52;
constexpr uint32_t kSkinStreamStride = 24;
extern const Platform::VertexElement kImmediateDeclaration[6];
extern const Platform::VertexElement kMeshDeclaration[6];
extern const Platform::VertexElement kSkinnedDeclaration[8];

}  // namespace VertexPrograms
