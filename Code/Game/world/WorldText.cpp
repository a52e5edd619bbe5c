// Small text helpers of the world objects.
#include "world/WorldText.h"

#include <cstdarg>

#include "Kiln/strformat.h"

bool FormatWorldName(char* out, int32_t bytes, const char* format, ...) {
  if (out == nullptr || bytes < 1) return false;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int needed = vstrformat(nullptr, format, measure);
  va_end(measure);
  if (needed < 0 || needed >= bytes) {
    out[0] = '\0';
    va_end(args);
    return false;
  }
  vstrnformat(out, bytes, format, args);
  va_end(args);
  return true;
}
