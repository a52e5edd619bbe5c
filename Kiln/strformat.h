// The library's own formatter, through which every message, file name, label
// and number shown to the user is produced.
//
// Rules:
// - printf-like conversions d i D u U x X p c s f e E g G n o, flags - + space
//   # ## 0, width and precision (also '*'), length modifiers h l ll z L.
//   Integers without a length modifier are printed as 32-bit values; with
//   'l', 'll' or 'z' at their type's full width (%zu, %llu). Floating point is always the
//   fixed-point form with eight significant digits unless a precision is
//   given, and rounds only its last digit (0.96 at precision 1 prints "0.9").
// - Group conversion: "%(%d%d)s" formats up to kFormatGroupItems values into
//   item buffers of kFormatItemBytes; the 's' text is then a template whose
//   "%1".."%4" insert them and "%%" a percent sign. Localised texts receive
//   their numbers and names this way, in the order their language needs.
// - `strformat`/`vstrformat` have no size argument: the caller's buffer must
//   hold the result (a null buffer only measures). Anything writing into a
//   fixed buffer uses `strnformat`/`vstrnformat`, which cut the text before
//   the first character that does not fit and always terminate.
// - Widths and precisions are clamped to kFormatFieldLimit bytes; groups nest
//   at most kFormatGroupDepth deep. Item texts are cut at kFormatItemBytes - 1.
#pragma once

#include <cstdarg>

constexpr int kFormatGroupItems = 4;
constexpr int kFormatItemBytes = 128;
constexpr int kFormatGroupDepth = 4;
constexpr int kFormatFieldLimit = 1 << 20;

// Writes the text and a terminator; returns its bytes without the terminator.
// A null buffer writes nothing and returns the bytes the text would take.
int strformat(char* buffer, const char* format, ...);
int vstrformat(char* buffer, const char* format, va_list args);

// Bounded forms: at most bufferBytes - 1 bytes of text and a terminator
// (nothing when bufferBytes is below 1); returns the bytes written.
int strnformat(char* buffer, int bufferBytes, const char* format, ...);
int vstrnformat(char* buffer, int bufferBytes, const char* format, va_list args);
