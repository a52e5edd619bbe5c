// Fuzzes the ink-file reader: any file gives no triangles or exactly the
// triangles its count promises, all of them finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Platform/System.h"
#include "render/model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Platform::SetDebugEcho(false), true);
  (void)quiet;
  int32_t count = -1;
  rom::InkTriangle* triangles = ReadInkFile(data, size, "fuzz.ink", 0.5f, &count);
  if ((triangles == nullptr) != (count == 0) || count < 0) __builtin_trap();
  if (count > 0 && 8 + size_t(count) * sizeof(rom::InkTriangle) > size) __builtin_trap();
  for (int32_t t = 0; t < count; ++t)
    for (const cVector3& c : triangles[t].mCorners)
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) __builtin_trap();
  delete[] triangles;
  return 0;
}
