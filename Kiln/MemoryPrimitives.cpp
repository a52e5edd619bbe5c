// Memory primitives. Copies and fills go to the C runtime, which already moves
// whole words (and wider) in the aligned middle of an area; the compare and
// the pattern fill have contracts of their own.
#include "Kiln/MemoryPrimitives.h"

#include <cstring>

namespace Kiln {

void* memcpy(void* dest, const void* source, int bytes) {
  if (bytes > 0) std::memcpy(dest, source, static_cast<size_t>(bytes));
  return dest;
}

void* memmove(void* dest, const void* source, int bytes) {
  if (bytes > 0) std::memmove(dest, source, static_cast<size_t>(bytes));
  return dest;
}

int memcmp(const void* a, const void* b, int bytes) {
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  for (int i = 0; i < bytes; ++i) {
    if (pa[i] != pb[i]) return static_cast<int>(pa[i]) - static_cast<int>(pb[i]);
  }
  return 0;
}

void* memset(void* dest, int value, int bytes) {
  if (bytes > 0) std::memset(dest, value, static_cast<size_t>(bytes));
  return dest;
}

void* memfill32(void* dest, uint32_t pattern, int bytes) {
  auto* p = static_cast<unsigned char*>(dest);
  const unsigned char* end = p + (bytes > 0 ? bytes : 0);
  const auto byteAt = [pattern](const unsigned char* at) {
    return static_cast<unsigned char>(pattern >> (8 * (reinterpret_cast<uintptr_t>(at) & 3u)));
  };
  while (p < end && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
    *p = byteAt(p);
    ++p;
  }
  // Aligned middle: the pattern's bytes in memory order are its little-endian bytes.
  const unsigned char word[4] = {static_cast<unsigned char>(pattern), static_cast<unsigned char>(pattern >> 8),
                                 static_cast<unsigned char>(pattern >> 16), static_cast<unsigned char>(pattern >> 24)};
  for (; end - p >= 4; p += 4) std::memcpy(p, word, 4);
  for (; p < end; ++p) *p = byteAt(p);
  return dest;
}

}  // namespace Kiln
