// DebugTrace: the one printf-style diagnostic routine of the core library.
//
// Rules:
// - Goes through DebugVPrintf: a fixed buffer on the stack; longer
//   messages are cut, never grown. It never allocates, so the heap itself may
//   report through it.
// - The text goes to the platform's debug output unchanged: callers end their
//   lines with "\n".
#pragma once


void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
