// Bounded copies for the select pages.
#include "frontend/select/SelectText.h"

#include <cstring>

bool CopyTextBounded(char* dest, size_t capacity, const char* text) {
  if (dest == nullptr || capacity == 0) return false;
  if (text == nullptr) {
    dest[0] = 0;
    return true;
  }
  size_t length = strlen(text);
  const bool fits = length < capacity;
  if (!fits) {
    length = capacity - 1;
    // Never end inside a multi-byte sequence: step back over continuation
    // bytes to the start of the cut character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(dest, text, length);
  dest[length] = 0;
  return fits;
}
