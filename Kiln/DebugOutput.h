// The core library's debug-output service and its fatal-error reporter.
//
// Rules:
// - DebugOutput and DebugPrintf go to the installed hook first; a hook result
//   of 0 means it consumed the line, anything else passes the line on to the
//   platform's debug output as well. No hook is installed at start.
// - DisableDebugOutput silences DebugPrintf for the rest of the run.
// - DebugPrintf formats into a buffer on the caller's stack (kDebugLineBytes,
//   longer lines are cut), so two threads may print at once.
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

// Called by Fatal after the report with the formatted "FATAL: ...\n" line.
using FatalStopHook = void (*)(const char* line);
// Returns the previous stop hook; null restores the default (end the program).
FatalStopHook SetFatalStopHook(FatalStopHook hook);
void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
