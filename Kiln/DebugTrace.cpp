// DebugTrace: the same bounded formatting as DebugPrintf, under the name the
// threads and heap code report with.
#include "Kiln/DebugTrace.h"

#include <cstdarg>

#include "Kiln/DebugOutput.h"

void DebugTrace(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  DebugVPrintf(format, args);
  va_end(args);
}
