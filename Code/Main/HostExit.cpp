// The host's exit code and failure line (see HostExit.h).
#include "Code/Main/HostExit.h"

#include <cstdarg>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"

namespace {

HostExitCode sExitCode = kExitDone;

}  // namespace

void ReportHostFailure(HostExitCode code, const char* format, ...) {
  char line[kDebugLineBytes];
  va_list args;
  va_start(args, format);
  vstrnformat(line, sizeof line, format, args);
  va_end(args);
  DebugPrintf("zorvex: %s\n", line);
  if (sExitCode == kExitDone) sExitCode = code;
}

HostExitCode GetHostExitCode() { return sExitCode; }
