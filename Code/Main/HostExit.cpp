// The host's exit code and failure line (see HostExit.h).
#include "Code/Main/HostExit.h"

#include <cstdarg>
#include <cstdlib>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"

namespace {

HostExitCode sExitCode = kExitDone;

}  // namespace

void ReportHostFailure(HostExitCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int bytes = vstrformat(nullptr, format, measure);
  va_end(measure);
  // The host's own memory: the line may be longer than any buffer of the
  // debug output, and the heap may be what failed.
  char* line = static_cast<char*>(std::malloc(size_t(bytes) + 2));
  if (line != nullptr) {
    vstrformat(line, format, args);
    line[bytes] = '\n';
    line[bytes + 1] = '\0';
    DebugOutput("zorvex: ", line);
    std::free(line);
  } else {
    DebugOutput("zorvex: ", "start-up failed, and there is no memory to say why\n");
  }
  va_end(args);
  if (sExitCode == kExitDone) sExitCode = code;
}

HostExitCode GetHostExitCode() { return sExitCode; }
