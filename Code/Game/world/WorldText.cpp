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
  // A text that filled the buffer may have been cut: only then is it
  // measured.
  const int written = vstrnformat(out, bytes, format, args);
  const bool fits = written < bytes - 1 || vstrformat(nullptr, format, measure) == written;
  va_end(measure);
  va_end(args);
  if (!fits) out[0] = '\0';
  return fits;
}
