// Fuzzes the combiner-text reader of the compiled pixel shaders: any bytes
// are refused, leaving the output alone, or give a combiner whose stages all
// hold known operations and arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "Platform/System.h"
#include "render/shader/Shader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Platform::PixelCombiner combiner;
  combiner.stages[0].colorOp = 0xDEAD;
  if (!ReadPixelShaderFile(data, uint32_t(size), &combiner)) {
    if (combiner.stages[0].colorOp != 0xDEAD) std::abort();
    return 0;
  }
  for (const Platform::PixelCombinerStage& s : combiner.stages) {
    if (s.colorOp < Platform::kTopDisable || s.colorOp > Platform::kTopLerp) std::abort();
    if (s.alphaOp < Platform::kTopDisable || s.alphaOp > Platform::kTopLerp) std::abort();
    for (uint32_t arg : {s.colorArg0, s.colorArg1, s.colorArg2, s.alphaArg0, s.alphaArg1, s.alphaArg2, s.resultArg})
      if ((arg & Platform::kTaSelectMask) > Platform::kTaTemp || (arg & ~0x3Fu)) std::abort();
  }
  return 0;
}
