// The core library's debug-output service and its fatal-error reporter.
//
// Rules:
// - DebugOutput and DebugPrintf go to the installed hook first; a hook result
//   of 0 means it consumed the line, anything else passes the line on to the
//   platform's debug output as well. No hook is installed at start.
// - DisableDebugOutput silences DebugPrintf for the rest of the run.
// - DebugPrintf formats into a buffer on the caller's stack (kDebugLineBytes,
//   longer lines are cut, keeping the line end a format ends with), so two
//   threads may print at once.
// - DebugTrace is the trace of internals (a subsystem's start-up steps, each
//   file a serialiser finished): a DebugPrintf that is dropped unless traces
//   are shown. They are shown at start, so tests see everything; the host
//   program hides them unless its user asks for them.
// - Fatal writes its framed report straight to the platform output, bypassing
//   the hook, then calls the stop hook. The default stop ends the program;
//   tests install one that records the stop and returns, and only then does
//   Fatal return to its caller, which must then fail what it was doing.
#pragma once

#include <cstdarg>

inline constexpr int kDebugLineBytes = 1024;
inline constexpr int kFatalMessageBytes = 1024;

// Takes a prefix (may be null) and a line; returns 0 when it consumed the line.
using DebugOutputHook = int (*)(const char* prefix, const char* text);
// Returns the previous hook; null removes it.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

void DebugOutput(const char* prefix, const char* text);
void DisableDebugOutput();
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugVPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Whether DebugTrace lines are printed; returns the previous setting.
bool ShowDebugTraces(bool shown);
bool DebugTracesShown();
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by Fatal after the report with the formatted "FATAL: ...\n" line.
using FatalStopHook = void (*)(const char* line);
// Returns the previous stop hook; null restores the default (end the program).
FatalStopHook SetFatalStopHook(FatalStopHook hook);
// Whether Fatal prints its framed report (it does at start); returns the
// previous setting. A caller whose stop hook reports the line in its own
// words turns it off around the call that may stop.
bool ShowFatalFrame(bool shown);
void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
