// The compiled shader files of this system and the stand-in for the graphics
// library's run-time vertex-shader assembler.
//
// A compiled vertex shader ("VertexShader\Assembled\VS%i%i%i%i" and
// "VertexShader\Assembled\VSA_P%dD%d") is 28 bytes, little-endian: the magic
// "ZVSH", the version 1, the kind (0 a keyed shader, 1 a skinned one) and the
// four selectors A, B, C, D (a skinned shader has A = B = 0). The device's
// program for it is the fixed equivalent of its key (VertexPrograms.h).
//
// A compiled pixel shader ("PixelShader\Assembled\%s") is a combiner text: a
// first line "combiner 1", then one statement a line:
//   stage N colour OP [ARG1 [ARG2 [ARG0]]]
//   stage N alpha OP [ARG1 [ARG2 [ARG0]]]
//   stage N result current|temp
// N is 0-3; OP a texture operation in lower case without its prefix
// ("modulate", "selectarg1", "blenddiffusealpha", ...); ARG one of diffuse,
// current, texture, tfactor, specular, temp, with "1-" before it for the
// complement and ".a" after it for the alpha replicated. Blank lines and
// lines that start with '#' or ';' are comments. Stages not named stay off.
//
// Rules: every reader checks its bytes whole; any byte, word or number it
// does not know refuses the file (false, nothing written to the output).
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

constexpr uint32_t kVertexShaderFileBytes = 28;
constexpr uint32_t kVertexShaderFileVersion = 1;
constexpr uint32_t kVertexShaderKeyed = 0;
constexpr uint32_t kVertexShaderSkinned = 1;
// Combiner texts are a few lines; anything longer is not one.
constexpr uint32_t kMaxPixelShaderFileBytes = 16384;

struct VertexShaderFileKey {
  uint32_t kind;  // kVertexShaderKeyed or kVertexShaderSkinned
  uint32_t a, b, c, d;
};

bool ReadVertexShaderFile(const void* bytes, uint32_t size, VertexShaderFileKey* out);
// Fills the 28 bytes of a compiled vertex shader; false for a key out of range.
bool WriteVertexShaderFile(const VertexShaderFileKey& key, uint8_t out[kVertexShaderFileBytes]);

bool ReadPixelShaderFile(const void* bytes, uint32_t size, Platform::PixelCombiner* out);

// The run-time assembler's stand-in: the shader text must hold exactly one
// line "key A B C D" or "skinned C D" (the shader's key); every other line is
// an instruction or comment that the fixed equivalent makes unnecessary.
// Fills out (the compiled file) and returns true; false when the text names
// no key, more than one, or one out of range.
bool AssembleVertexShaderText(const char* text, uint32_t size, uint32_t flags, uint8_t out[kVertexShaderFileBytes]);
