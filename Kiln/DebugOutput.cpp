// Debug output through a replaceable hook, and the framed fatal report.
#include "Kiln/DebugOutput.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kiln/strformat.h"
#include "Platform/System.h"

namespace {

// Carries formatted text from DebugPrintf and DebugTrace through DebugVPrintf to DebugOutput,
// which offers it to the hook and then to the platform. Fatal goes straight to the platform, past
// the hook and both output switches, and then stops the program. The settings are atomics, so one
// thread can change them while another prints; the setters that exchange return the old value for
// the caller to restore.
std::atomic<DebugOutputHook> gHook{nullptr};
std::atomic<int> gEnabled{1};
std::atomic<bool> gTracesShown{true};
std::atomic<FatalStopHook> gStopHook{nullptr};
std::atomic<bool> gFatalFrameShown{true};

// "FATAL:" followed by 73 dashes.
constexpr char kFatalFrame[] = "FATAL:-------------------------------------------------------------------------\n";
// Six characters of "FATAL:", 73 dashes, then the newline and the terminator.
static_assert(sizeof(kFatalFrame) == 6 + 73 + 2);

void ToPlatform(const char* prefix, const char* text) {
  if (prefix) Platform::DebugOutput(prefix);
  Platform::DebugOutput(text);
}

[[noreturn]] void DefaultStop(const char*) { std::abort(); }

}  // namespace

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) { return gHook.exchange(hook); }

void DebugOutput(const char* prefix, const char* text) {
  if (!text) return;
  // Loaded once, so the hook tested is the hook called even if another thread swaps it in between.
  // A hook that returns 0 has dealt with the text, and the platform doesn't get it.
  const DebugOutputHook hook = gHook.load();
  if (hook && hook(prefix, text) == 0) return;
  ToPlatform(prefix, text);
}

// Silences formatted output only; direct DebugOutput calls and Fatal still print.
void DisableDebugOutput() { gEnabled.store(0); }

void DebugVPrintf(const char* format, va_list args) {
  if (!gEnabled.load() || !format) return;
  char line[kDebugLineBytes];
  const int bytes = vstrnformat(line, sizeof line, format, args);
  // A cut line keeps the line end its format asks for.
  const size_t formatBytes = std::strlen(format);
  // An exact fit also gets here, but its last character is already the newline, so the write
  // changes nothing.
  if (bytes == kDebugLineBytes - 1 && formatBytes > 0 && format[formatBytes - 1] == '\n') line[bytes - 1] = '\n';
  DebugOutput(nullptr, line);
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugVPrintf(format, args);
  va_end(args);
}

bool ShowDebugTraces(bool shown) { return gTracesShown.exchange(shown); }

bool DebugTracesShown() { return gTracesShown.load(); }

void DebugTrace(const char* format, ...) {
  if (!gTracesShown.load()) return;
  va_list args;
  va_start(args, format);
  DebugVPrintf(format, args);
  va_end(args);
}

FatalStopHook SetFatalStopHook(FatalStopHook hook) { return gStopHook.exchange(hook); }

bool ShowFatalFrame(bool shown) { return gFatalFrameShown.exchange(shown); }

void Fatal(const char* format, ...) {
  // Starts empty so that a null format still gives a valid, blank message.
  char message[kFatalMessageBytes] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    vstrnformat(message, sizeof message, format, args);
    va_end(args);
  }
  // The 9 taken off below is the seven characters of "FATAL: " plus the newline and the
  // terminator.
  char line[kFatalMessageBytes];
  // The message is cut so that the line always keeps its newline.
  snprintf(line, sizeof line, "FATAL: %.*s\n", static_cast<int>(sizeof line) - 9, message);

  if (gFatalFrameShown.load()) {
    Platform::DebugOutput("\n");
    Platform::DebugOutput(kFatalFrame);
    Platform::DebugOutput(line);
    Platform::DebugOutput(kFatalFrame);
    Platform::DebugOutput("\n");
  }

  // The stop hook receives the finished line even when the frame is hidden; with no hook set, the
  // program aborts.
  const FatalStopHook stop = gStopHook.load();
  if (stop)
    stop(line);
  else
    DefaultStop(line);
}
