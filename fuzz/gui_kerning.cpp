// Fuzzes the kerning (".ker") reader: any bytes give a table that is used
// whole, with every amount a number, or a cleared table and no kerning.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "Platform/System.h"
#include "gui/text/Text.h"

namespace {

cKerningTable gTable;
volatile float gSink = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (Platform::SetDebugEcho(false), true);
  (void)quiet;
  const bool read = ReadKerningData(data, uint32_t(size), "fuzz.ker", &gTable);
  if (read) {
    if (size != cKerningTable::kFileBytes && size != cKerningTable::kFileBytes + cKerningTable::kExtraBytes)
      __builtin_trap();
    float sum = 0.0f;
    for (int32_t a : {0, 32, 64, 65, 97, 200, 255, 0x141})
      for (int32_t b : {0, 32, 65, 73, 128, 255}) {
        const float k = gTable.GetKerning(a, b);
        if (!std::isfinite(k)) __builtin_trap();
        sum += k;
      }
    gSink = sum + gTable.mLineHeight;
  } else {
    // Nothing half filled.
    static const cKerningTable kCleared = [] {
      cKerningTable t;
      t.Clear();
      return t;
    }();
    if (std::memcmp(&gTable, &kCleared, sizeof gTable) != 0) __builtin_trap();
  }
  return 0;
}
