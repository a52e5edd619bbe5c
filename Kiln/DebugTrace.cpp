// DebugTrace: bounded formatting into the platform's debug output.
#include "Kiln/DebugTrace.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/System.h"

void DebugTrace(const char* format, ...) {
  if (!format) return;
  char buffer[kDebugTraceBytes];
  va_list args;
  va_start(args, format);
  int written = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (written < 0) return;
  Platform::DebugOutput(buffer);
}
