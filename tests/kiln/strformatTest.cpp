// The formatter: printf-like conversions, the fixed-point %f rule, the group
// conversion that fills a localised template at %1..%4, and the bounded form
// that cuts instead of overrunning.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Kiln/strformat.h"

namespace {

// Formats through all three entry points and checks that they agree: the
// measuring call, the unbounded write and a bounded write with ample room.
std::string F(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  va_list bounded;
  va_copy(bounded, args);

  const int measured = vstrformat(nullptr, format, measure);
  char buffer[1024];
  std::memset(buffer, '#', sizeof buffer);
  const int written = vstrformat(buffer, format, args);
  char second[1024];
  const int cut = vstrnformat(second, sizeof second, format, bounded);
  va_end(bounded);
  va_end(measure);
  va_end(args);

  EXPECT_EQ(measured, written) << format;
  EXPECT_EQ(cut, written) << format;
  EXPECT_EQ(buffer[written], 0) << format;
  const std::string result(buffer, static_cast<size_t>(written));
  EXPECT_EQ(std::string(second, static_cast<size_t>(cut)), result) << format;
  return result;
}

TEST(strformatTest, PlainTextAndPercent) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strformat(buffer, ""), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], '#');
  EXPECT_EQ(F("caf\xC3\xA9 100%%"), "caf\xC3\xA9 100%");
  EXPECT_EQ(strformat(nullptr, "%s-%d", "ab", 42), 5);
}

TEST(strformatTest, Integers) {
  EXPECT_EQ(F("%d", 0), "0");
  EXPECT_EQ(F("%.0d", 0), "0");  // zero always prints a digit
  EXPECT_EQ(F("%5d", 42), "   42");
  EXPECT_EQ(F("%-5d|", 42), "42   |");
  EXPECT_EQ(F("%05d", -42), "-0042");
  EXPECT_EQ(F("%+d", 5), "+5");
  EXPECT_EQ(F("% d", 5), " 5");
  EXPECT_EQ(F("%+ d", 5), "+5");
  EXPECT_EQ(F("%.3d", 7), "007");
  EXPECT_EQ(F("%.3d", -7), "-007");
  EXPECT_EQ(F("%i %D", -1, 2), "-1 2");
  EXPECT_EQ(F("%d", INT_MIN), "-2147483648");
  EXPECT_EQ(F("%u", 4294967295u), "4294967295");
  EXPECT_EQ(F("%+u", 3u), "+3");
  EXPECT_EQ(F("%*d|", 4, 1), "   1|");
  EXPECT_EQ(F("%*d|", -4, 1), "1   |");
  EXPECT_EQ(F("%**d", 6, 3, 7), "   007");  // '*' width then '*' precision
  EXPECT_EQ(F("%.*d", -2, 7), "7");
  EXPECT_EQ(F("%ld %lld %hd", 5L, 6LL, 7), "5 6 7");
}

// 'l', 'll' and 'z' read the caller's type and print it whole; a plain %d or
// %u stays a 32-bit value. The value after each checks the walk kept step.
TEST(strformatTest, LengthModifiersPrintWholeValues) {
  EXPECT_EQ(F("%zu %d", size_t{0x100000005}, 1), "4294967301 1");
  EXPECT_EQ(F("%zu", SIZE_MAX), "18446744073709551615");
  EXPECT_EQ(F("%zd %d", ptrdiff_t{-5000000000}, 2), "-5000000000 2");
  EXPECT_EQ(F("%llu %d", 18446744073709551615ull, 3), "18446744073709551615 3");
  EXPECT_EQ(F("%lld", LLONG_MIN), "-9223372036854775808");
  EXPECT_EQ(F("%ld %lu", -4294967296L, 4294967296UL), "-4294967296 4294967296");
  EXPECT_EQ(F("%llx %zX", 0x123456789abcull, size_t{0xABCDEF012}), "123456789abc ABCDEF012");
  EXPECT_EQ(F("%08zu|%-6lld|", size_t{42}, -7LL), "00000042|-7    |");
  // Plain conversions still take an int's 32 bits.
  EXPECT_EQ(F("%u %d", 4294967295u, -1), "4294967295 -1");
  long long where = 0;
  ptrdiff_t at = 0;
  EXPECT_EQ(F("ab%lln%zncd", &where, &at), "abcd");
  EXPECT_EQ(where, 2);
  EXPECT_EQ(at, 2);
}

TEST(strformatTest, Hexadecimal) {
  EXPECT_EQ(F("%x", 0u), "0");
  EXPECT_EQ(F("%x", 255u), "ff");
  EXPECT_EQ(F("%#x", 255u), "0xff");
  EXPECT_EQ(F("%#X", 255u), "0xFF");
  EXPECT_EQ(F("%08X", 0xBEEFu), "0000BEEF");
  EXPECT_EQ(F("%#06x", 15u), "0x000f");
  EXPECT_EQ(F("%.4x", 0xAu), "000a");
  EXPECT_EQ(F("%p", reinterpret_cast<void*>(0x1234)), "1234");
}

TEST(strformatTest, FixedPointRule) {
  struct Case {
    const char* format;
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {"%f", 3.14159265, "3.1415927"},  // eight significant digits
      {"%f", 12345.678, "12345.678"},
      {"%f", 123456789.0, "123456789"},  // no room left for a fraction
      {"%f", 0.5, "0.5000000"},
      {"%f", -0.25, "-0.2500000"},
      {"%f", -0.0, "0.0000000"},  // -0.0 counts as non-negative
      {"%.0f", 2.7, "2"},         // truncated, no point
      {"%.1f", 0.96, "0.9"},      // rounding never carries
      {"%.1f", 9.96, "9.9"},
      {"%.2f", 1.125, "1.13"},  // only the last digit rounds
      {"%#f", 2.5, "2.5"},
      {"%#.3f", 2.0, "2"},
      {"%##.3f", 2.0, "2.0"},
      {"%##.3f", 2.25, "2.25"},
      {"%+f", 1.5, "+1.5000000"},
      {"%08.3f", -1.5, "-001.500"},
      {"%-8.1f|", 1.0, "1.0     |"},
      {"%e", 1.5, "1.5000000"},  // e, E, g and G are the same conversion
      {"%G", 1.5, "1.5000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(F(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(strformatTest, FloatSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(F("%f", std::nan("")), "NaN");
  EXPECT_EQ(F("%+f", -std::nan("")), "NaN");
  EXPECT_EQ(F("%f", -inf), "-Inf");
  EXPECT_EQ(F("%+f", inf), "+Inf");
  EXPECT_EQ(F("%6f", inf), "   Inf");
  EXPECT_EQ(F("%Lf", 2.5L), "2.5000000");
  // Beyond 32 bits the integer part is printed whole.
  EXPECT_EQ(F("%f", 1e10), "10000000000");
  EXPECT_EQ(F("%.1f", 1e20), "100000000000000000000.0");
}

TEST(strformatTest, TextAndCharacters) {
  EXPECT_EQ(F("%s", "abc"), "abc");
  EXPECT_EQ(F("%.3s", "abcdef"), "abc");
  const char unterminated[4] = {'w', 'x', 'y', 'z'};  // ASan catches a read past it
  EXPECT_EQ(F("%.4s", unterminated), "wxyz");
  EXPECT_EQ(F("%.1s", "\xC3\xA9x"), "\xC3\xA9");   // a character is never split
  EXPECT_EQ(F("%5s", "\xC3\xA9"), "   \xC3\xA9");  // width counts bytes
  EXPECT_EQ(F("%-4s|", "ab"), "ab  |");
  EXPECT_EQ(F("%s", "50%"), "50%");  // without a group '%' is ordinary
  EXPECT_EQ(F("%s", static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(F("%c", 0xE9), "\xC3\xA9");
  EXPECT_EQ(F("%c%c", 'o', 'k'), "ok");
}

TEST(strformatTest, OddConversions) {
  EXPECT_EQ(F("%y"), "y");  // unknown letter: nothing, then copied
  EXPECT_EQ(F("%5y"), "     y");
  EXPECT_EQ(F("a%ob"), "ab");  // 'o' takes no argument
  EXPECT_EQ(F("%o%d", 4), "4");
  EXPECT_EQ(F("100%"), "100");
  int count = -1;
  EXPECT_EQ(F("ab%nc", &count), "abc");
  EXPECT_EQ(count, 2);
  short small = -1;
  EXPECT_EQ(F("xyz%hn", &small), "xyz");
  EXPECT_EQ(small, 3);
}

TEST(strformatTest, GroupFillsTheTemplate) {
  EXPECT_EQ(F("%(%d%d)s", 3, 7, "%2-%1"), "7-3");
  EXPECT_EQ(F("%(%d)s", 5, "100%%"), "100%");
  EXPECT_EQ(F("%(%d%d)s", 1, 2, "[%3]"), "[]");  // beyond the items: nothing
  EXPECT_EQ(F("%(%d%d)s", 1, 2, "a%xb"), "ab");  // any other mark: nothing
  EXPECT_EQ(F("%(%s)s", "Bob", "Hello %1!"), "Hello Bob!");
  EXPECT_EQ(F(" %(%d%d)s", 10, 20, "%1 of %2"), " 10 of 20");
  EXPECT_EQ(F("%(%3d%-3d)s", 1, 2, "[%1][%2]"), "[  1][2  ]");  // items keep their own width
  EXPECT_EQ(F("%(%d).3s", 12345, "%1"), "123");                 // precision bounds the output
  EXPECT_EQ(F("%(%d)8s|", 42, "n=%1"), "    n=42|");
  EXPECT_EQ(F("%(%(%d)s)s", 5, "<%1>", "{%1}"), "{<5>}");  // an item may hold a group
  EXPECT_EQ(F("%(%d)d|%d", 1, 2, 3), "2|3");               // a group on 'd' is formatted and unused
  EXPECT_EQ(F("%(%c)s", 0x20AC, "%1%1"), "\xE2\x82\xAC\xE2\x82\xAC");
}

TEST(strformatTest, GroupLimits) {
  // A fifth item takes its value but has no slot; "%5" produces nothing.
  EXPECT_EQ(F("%(%d%d%d%d%d)s|%d", 1, 2, 3, 4, 5, "%1%4%5", 9), "14|9");
  // Item texts are cut at 127 bytes.
  const std::string longText(200, 'x');
  EXPECT_EQ(F("%(%s)s", longText.c_str(), "%1"), std::string(127, 'x'));
  // Cut on a character boundary: 63 two-byte characters fit, the 64th not.
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(F("%(%s)s", accents.c_str(), "%1").size(), 126u);
  // An unknown letter inside a group is skipped, not looped on.
  EXPECT_EQ(F("%(%y%d)s", 4, "%1|%2"), "|4");
  // A stray "%)" closes the group instead of being skipped.
  EXPECT_EQ(F("%(%d%)s", 3, "%1"), "3");
  // A format that ends inside a group ends the group there.
  EXPECT_EQ(F("a%(%d", 5), "a");
  // Nesting deeper than the limit is read as unknown letters: the walk ends
  // and takes only the values its conversions name.
  EXPECT_EQ(F("%((((((d)s", 1, "t"), "");
}

TEST(strformatTest, BoundedFormCutsAndTerminates) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strnformat(buffer, 8, "%s", "abcdefghij"), 7);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(buffer[8], '#');

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strnformat(buffer, 5, "a%s", "\xC3\xA9\xC3\xA9"), 3);  // the second é would need 5 bytes
  EXPECT_STREQ(buffer, "a\xC3\xA9");
  EXPECT_EQ(buffer[5], '#');

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strnformat(buffer, 4, "%10d", 5), 3);
  EXPECT_STREQ(buffer, "   ");

  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strnformat(buffer, 1, "%d", 12345), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], '#');
  EXPECT_EQ(strnformat(buffer, 0, "%d", 1), 0);
  EXPECT_EQ(buffer[1], '#');
  EXPECT_EQ(strnformat(nullptr, 8, "%d", 1), 0);

  // A huge width is clamped and cut, never written past the buffer.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(strnformat(buffer, 8, "%999999999d", 1), 7);
  EXPECT_EQ(buffer[8], '#');
}

}  // namespace
