// DebugTrace: printf-style diagnostics for the threads and heap code; the same
// routine as DebugPrintf (a fixed buffer on the stack, longer messages cut, no
// allocation, so the heap itself may report through it). Callers end their
// lines with "\n".
#pragma once

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
