// Token and number scanning for the skeleton and mask text readers (only
// their two source files include it).
//
// Rules:
// - Text is a range [p, end) inside a file buffer that need not be
//   terminated; nothing reads past end.
// - Blanks are spaces, tabs and carriage returns.
// - Numbers are read as the runtime's formatted scan reads "%d" and "%f",
//   except that an integer beyond ±999999999 is refused instead of
//   overflowing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace anim_text {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

// The next token: [*token, *token + *length); false at the end of the text.
inline bool NextToken(const char*& p, const char* end, const char** token, size_t* length) {
  p = SkipBlanks(p, end);
  if (p >= end) return false;
  *token = p;
  while (p < end && !IsBlank(*p)) ++p;
  *length = static_cast<size_t>(p - *token);
  return true;
}

// The token equals the keyword without regard to (ASCII) case.
inline bool TokenIs(const char* token, size_t length, const char* keyword) {
  size_t i = 0;
  for (; i < length; ++i) {
    char a = token[i], b = keyword[i];
    if (b == '\0') return false;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return keyword[i] == '\0';
}

// "%d": blanks, an optional sign, at least one digit.
inline bool ReadInt(const char*& p, const char* end, int32_t* out) {
  const char* q = SkipBlanks(p, end);
  bool negative = false;
  if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
  if (q >= end || *q < '0' || *q > '9') return false;
  int64_t value = 0;
  while (q < end && *q >= '0' && *q <= '9') {
    value = value * 10 + (*q++ - '0');
    if (value > 999999999) return false;
  }
  *out = static_cast<int32_t>(negative ? -value : value);
  p = q;
  return true;
}

// "%d %c %d": two integers with any one non-blank character between them.
inline bool ReadPair(const char*& p, const char* end, int32_t* a, int32_t* b) {
  if (!ReadInt(p, end, a)) return false;
  const char* q = SkipBlanks(p, end);
  if (q >= end) return false;
  ++q;
  if (!ReadInt(q, end, b)) return false;
  p = q;
  return true;
}

// "%f" on the next token (at most 31 characters).
inline bool ReadFloat(const char*& p, const char* end, float* out) {
  const char* token;
  size_t length;
  if (!NextToken(p, end, &token, &length) || length > 31) return false;
  char buffer[32];
  for (size_t i = 0; i < length; ++i) buffer[i] = token[i];
  buffer[length] = '\0';
  char* stop = nullptr;
  const float value = std::strtof(buffer, &stop);
  if (stop == buffer) return false;
  *out = value;
  return true;
}

}  // namespace anim_text
