// Number texts (see NumberText.h).
#include "core/serial/NumberText.h"

#include <charconv>
#include <cstring>

namespace NumberText {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

// Reads the magnitude after an optional sign; saturates at UINT64_MAX.
const char* ReadMagnitude(const char* text, bool* negative, uint64_t* magnitude) {
  text = SkipBlanks(text);
  *negative = false;
  if (*text == '+' || *text == '-') *negative = *text++ == '-';
  uint64_t value = 0;
  for (; IsDigit(*text); ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  *magnitude = value;
  return text;
}

// Parses a float at text; returns the end of what was read (text when
// nothing was).
const char* ParseFloat(const char* text, double* value) {
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '+' || *p == '-') {
    *value = 0.0;
    return text;
  }
  double result = 0.0;
  const std::from_chars_result parsed = std::from_chars(p, p + std::strlen(p), result);
  if (parsed.ec == std::errc::invalid_argument) {
    *value = 0.0;
    return text;
  }
  // Out of range: from_chars leaves the value; the sign of the exponent
  // decides between zero and infinity.
  if (parsed.ec == std::errc::result_out_of_range) {
    const char* e = p;
    while (e < parsed.ptr && *e != 'e' && *e != 'E') ++e;
    const bool tiny = e < parsed.ptr && e[1] == '-';
    result = tiny ? 0.0 : __builtin_huge_val();
  }
  *value = negative ? -result : result;
  return parsed.ptr;
}

}  // namespace

int64_t ReadDecimal(const char* text) {
  if (text == nullptr) return 0;
  bool negative = false;
  uint64_t magnitude = 0;
  ReadMagnitude(text, &negative, &magnitude);
  if (negative) return magnitude >= uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
}

uint64_t ReadUnsigned(const char* text) {
  if (text == nullptr) return 0;
  bool negative = false;
  uint64_t magnitude = 0;
  ReadMagnitude(text, &negative, &magnitude);
  return negative ? 0 - magnitude : magnitude;
}

double ReadFloat(const char* text) {
  if (text == nullptr) return 0.0;
  double value = 0.0;
  ParseFloat(text, &value);
  return value;
}

bool IsDecimal(const char* text) {
  if (text == nullptr) return true;
  text = SkipBlanks(text);
  if (*text == '+' || *text == '-') ++text;
  for (; *text != 0; ++text) {
    if (!IsDigit(*text) && *text != '.' && !IsBlank(*text)) return false;
  }
  return true;
}

bool IsFloat(const char* text) {
  if (text == nullptr) return true;
  const char* start = SkipBlanks(text);
  if (*start == 0) return true;
  double value = 0.0;
  const char* end = ParseFloat(start, &value);
  if (end == start) return false;
  return *SkipBlanks(end) == 0;
}

}  // namespace NumberText
