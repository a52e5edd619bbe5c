// Number texts of the serialisers: the decimal and floating-point readers
// (blanks, an optional sign, then the number, like the C library's atoi and
// atof) and the tests for whether a text is a number.
//
// Rules:
// - The readers never fail: a text without a number reads as 0, digits
//   beyond the range saturate instead of overflowing.
// - A number text has blanks, an optional sign, then only digits, points
//   and spaces (floats may add an exponent); the empty text counts.
#pragma once

#include <cstdint>

namespace NumberText {

// Signed 64-bit, saturating at the ends of the range.
int64_t ReadDecimal(const char* text);
// Unsigned 64-bit; a leading minus negates modulo 2^64.
uint64_t ReadUnsigned(const char* text);
double ReadFloat(const char* text);
bool IsDecimal(const char* text);
bool IsFloat(const char* text);

}  // namespace NumberText
