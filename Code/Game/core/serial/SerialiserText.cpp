// Text handling shared by the serialiser forms (see SerialiserText.h).
#include "core/serial/SerialiserText.h"

#include <cstring>
#include <new>

#include "Kiln/Utf8.h"

namespace SerialiserText {

uint32_t FittingBytes(const char* text, uint32_t length, uint32_t room) {
  uint32_t used = 0;
  while (used < length) {
    int width = strwidth(text + used);
    if (width < 1) width = 1;
    if (used + static_cast<uint32_t>(width) > room || used + static_cast<uint32_t>(width) > length) break;
    used += static_cast<uint32_t>(width);
  }
  return used;
}

bool CopyBounded(const char* text, uint32_t length, char* buffer, uint32_t capacity) {
  if (length < capacity) {
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return true;
  }
  const uint32_t kept = FittingBytes(text, length, capacity - 1);
  std::memcpy(buffer, text, kept);
  buffer[kept] = 0;
  return false;
}

bool ParseBool(const char* text, bool* value) {
  if (strcomparei(text, "true") == 0) {
    *value = true;
  } else if (strcomparei(text, "false") == 0) {
    *value = false;
  } else {
    return false;
  }
  return true;
}

bool ReplaceWithCopy(char** text, const char* stored, uint32_t length) {
  delete[] * text;
  *text = nullptr;
  if (length == 0) return true;
  *text = new (std::nothrow) char[length + 1];
  if (*text == nullptr) return false;
  std::memcpy(*text, stored, length);
  (*text)[length] = 0;
  return true;
}

}  // namespace SerialiserText
