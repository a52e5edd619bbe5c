// Loads arbitrary bytes as a language file of the text string table (the
// game's own 1940 names) and reads every text back. Nothing may crash, read
// past the file's bytes or keep memory; every id must give a terminated text
// whose length matches what the table reports.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/System.h"
#include "core/shell/Shell.h"

namespace {

StringTable& Table() {
  static int32_t sIndex[StringTable::kInitials];
  static StringTable* sTable = [] {
    Platform::SetDebugEcho(false);
    StringTable::BuildFirstLetterIndex(kStringNames, kStringNameCount, sIndex);
    return new StringTable("Strings/text_%s.txt", kStringNames, kStringNameCount, sIndex, 0);
  }();
  return *sTable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  StringTable& table = Table();
  if (!table.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), 0)) return 0;
  for (int32_t id = -1; id <= kStringNameCount; ++id) {
    const char* text = table.GetString(id);
    const size_t bytes = std::strlen(text);
    const int32_t length = table.GetLength(id);
    // A text may hold a zero byte from the file; it then reads shorter.
    if (bytes > static_cast<size_t>(length) && id >= 0 && id < kStringNameCount) std::abort();
  }
  table.Unload();
  return 0;
}
