// Fuzzes the speech stream index ("Sound\HashStream.bin"): any input is
// refused with a reason or gives a table in strictly ascending hash order in
// which every hash finds its own entry and a hash between two finds none.
#include <cstdint>
#include <cstdlib>

#include "audio/StreamIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StreamIndexEntry* table = nullptr;
  int32_t count = 0;
  const char* reason = nullptr;
  if (!ParseStreamIndex(data, size, &table, &count, &reason)) {
    if (reason == nullptr || table != nullptr || count != 0) abort();
    return 0;
  }
  if (size_t(count) != size / 8 || (count == 0) != (table == nullptr)) abort();
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && !(table[i - 1].mNameHash < table[i].mNameHash)) abort();
    if (FindStreamIndexEntry(table, count, table[i].mNameHash) != int32_t(table[i].mEntry)) abort();
    if (i > 0 && table[i].mNameHash - table[i - 1].mNameHash > 1 &&
        FindStreamIndexEntry(table, count, table[i].mNameHash - 1) != -1)
      abort();
  }
  delete[] table;
  return 0;
}
