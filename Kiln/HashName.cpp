// HashName.
#include "Kiln/HashName.h"

namespace {
inline uint32_t Mix(uint32_t hash, unsigned char c, uint32_t weight) {
  // For "ab", 0x41 × 2 = 130 rotates to 260, then 260 + 0x42 × 3 = 458 rotates to 916.
  const uint32_t sum = hash + (c & 0xDFu) * weight;
  return sum << 1 | sum >> 31;
}
}  // namespace

uint32_t HashName(const char* text) {
  if (!text) return 0;
  uint32_t hash = 0;
  uint32_t weight = 2;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) hash = Mix(hash, *p, weight++);
  return hash;
}

uint32_t HashName(const char* text, size_t length) {
  if (!text) return 0;
  uint32_t hash = 0;
  uint32_t weight = 2;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // The length is tested before the byte is read, so the text needs no terminator within length.
  for (size_t i = 0; i < length && p[i]; ++i) hash = Mix(hash, p[i], weight++);
  return hash;
}
