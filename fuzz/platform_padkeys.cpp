// Parses arbitrary bytes as a keyboard table and plays every key of it, alone
// and all at once. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "Platform/PadKeys.h"
#include "Platform/System.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Platform::PadKeyTable table;
  if (!Platform::ParsePadKeyTable(reinterpret_cast<const char*>(data), size, "fuzz", &table)) return 0;
  bool held[Platform::kPadKeyCodes] = {};
  for (uint32_t i = 0; i < table.count; ++i) {
    const uint16_t key = table.bindings[i].key;
    held[key] = true;
    Platform::PadStateFromKeys(table, held);
  }
  Platform::PadStateFromKeys(table, held);
  return 0;
}
