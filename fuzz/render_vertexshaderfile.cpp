// Fuzzes the compiled vertex-shader reader and the assembler stand-in: any
// bytes are refused or give a key in range, and an assembled text always
// reads back as the file it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Platform/System.h"
#include "render/shader/Shader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  VertexShaderFileKey key{};
  if (ReadVertexShaderFile(data, uint32_t(size), &key)) {
    if (key.kind == kVertexShaderKeyed && !VertexPrograms::KeyInRange(key.a, key.b, key.c, key.d)) std::abort();
    if (key.kind == kVertexShaderSkinned && (key.a || key.b || key.c > 1 || key.d > 4)) std::abort();
  }
  uint8_t code[kVertexShaderFileBytes];
  if (AssembleVertexShaderText(reinterpret_cast<const char*>(data), uint32_t(size), 0x20000, code) &&
      !ReadVertexShaderFile(code, sizeof code, &key))
    std::abort();
  return 0;
}
