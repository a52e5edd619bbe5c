// DebugTrace: the one printf-style diagnostic routine of the core library.
//
// Rules:
// - Formats into a fixed buffer on the stack (kDebugTraceBytes); longer
//   messages are cut, never grown. It never allocates, so the heap itself may
//   report through it.
// - The text goes to the platform's debug output unchanged: callers end their
//   lines with "\n".
#pragma once

constexpr int kDebugTraceBytes = 1024;

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
