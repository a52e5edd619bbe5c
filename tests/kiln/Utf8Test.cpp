// The str family: six-byte UTF-8, widths, lengths, compares with and without
// case, searches, in-place edits, the tokenizer, case mapping, conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kiln/Utf8.h"

namespace {

// The explicit length lets a comparison include zero bytes and buffers that have no terminator.
std::string Bytes(const char* text, int n) { return std::string(text, static_cast<size_t>(n)); }

TEST(Utf8Test, EncodeAndDecodeEveryWidth) {
  struct Case {
    int32_t code;
    const char* bytes;
  };
  // Beyond the plain letter, the rows are the smallest and largest codes of each width. Two bytes
  // carry 5 + 6 = 11 bits and so end at 0x7FF; six bytes carry 1 + 30 = 31 bits and end at
  // 0x7FFFFFFF, the largest int32_t. For 0x80, the lead C2 gives 2 and 2 << 6 is 0x80.
  const Case cases[] = {
      {0x41, "\x41"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
      {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int width = static_cast<int>(std::strlen(c.bytes));
    char out[8] = {};
    EXPECT_EQ(strput(out, c.code), width);
    EXPECT_EQ(strcharwidth(c.code), width);
    EXPECT_EQ(Bytes(out, width), std::string(c.bytes));
    EXPECT_EQ(strwidth(c.bytes), width);
    // Starts just behind the character and has to find the lead byte by going backwards.
    EXPECT_EQ(strprevwidth(c.bytes + width), width);

    // One form of strget moves the caller's pointer, the other leaves it alone and returns the
    // code together with the next position; both must agree.
    const char* p = c.bytes;
    EXPECT_EQ(strget(&p), c.code);
    EXPECT_EQ(p, c.bytes + width);
    const StrGetResult pair = strget(c.bytes);
    EXPECT_EQ(pair.mCode, c.code);
    EXPECT_EQ(pair.mpNext, c.bytes + width);
  }
}

// Width comes from the lead byte alone, and the following bytes give their low six bits whatever
// they are. For C3 41 that is (3 << 6) + 1 = 0xC1.
TEST(Utf8Test, MalformedLeadBytesFollowTheRule) {
  // A stray continuation byte is one character holding its low six bits.
  const char* p = "\xA9x";
  // 0xA9 & 0x3F is 0x29. One byte is consumed, so a loop over stray bytes still moves forward.
  EXPECT_EQ(strget(&p), 0x29);
  EXPECT_EQ(*p, 'x');
  EXPECT_EQ(strwidth("\xA9"), 1);
  // The lead announces two bytes even though the terminator follows at once, so adding the width
  // to a pointer can step past the end of a cut text.
  EXPECT_EQ(strwidth("\xC3"), 2);
  // 0xFE takes seven bytes and contributes nothing; 0xFF takes eight.
  EXPECT_EQ(strwidth("\xFE"), 7);
  EXPECT_EQ(strwidth("\xFF"), 8);
  const char seven[] = "\xFE\x80\x80\x80\x80\x80\x81z";
  p = seven;
  // Five continuation bytes add zero and the last adds 0x81 & 0x3F = 1, which leaves p on the z
  // after seven bytes.
  EXPECT_EQ(strget(&p), 1);
  EXPECT_EQ(*p, 'z');
  // Continuation bytes are not examined: "C3 41" is one character.
  EXPECT_EQ(strget("\xC3\x41").mCode, 0xC1);
}

TEST(Utf8Test, SequenceCutShortStopsAtTheTerminator) {
  const char text[] = "\xE2\x82";  // three-byte lead, one continuation, then the end
  const char* p = text;
  // The decoded value is not checked here, only that the pointer stops at the terminator instead
  // of taking the third byte the lead asks for.
  strget(&p);
  EXPECT_EQ(p, text + 2);
  // Reading the terminator returns 0 and also steps over it, so a loop has to stop on the code 0
  // and not read again.
  EXPECT_EQ(strget(&p), 0);
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(strlength(text), 1);
}

TEST(Utf8Test, StepBack) {
  const char text[] = "a\xC3\xA9\xE2\x82\xAC";  // a, é, €
  // sizeof counts the terminator, so p starts on it at offset 6. Stepping back over 3, 2 and 1
  // bytes visits offsets 3, 1 and 0.
  const char* p = text + sizeof text - 1;
  EXPECT_EQ(strprevwidth(p), 3);
  EXPECT_EQ(strgetprev(&p), 0x20AC);
  EXPECT_EQ(p, text + 3);
  strprev(&p);
  EXPECT_EQ(p, text + 1);
  EXPECT_EQ(strgetprev(&p), 'a');
  EXPECT_EQ(p, text);
}

TEST(Utf8Test, LengthsAndOffsets) {
  EXPECT_EQ(strlength("a\xC3\xA9"), 2);
  EXPECT_EQ(strbytes("a\xC3\xA9"), 3);
  struct Case {
    int index;
    int offset;
  };
  // A negative index counts from the end: -1 is the é at byte 1 and -2 the a at byte 0. Indexes
  // beyond either side are clamped, so 5 gives the terminator at byte 3 and -7 the start.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {5, 3}, {-1, 1}, {-2, 0}, {-7, 0}};
  for (const Case& c : cases) EXPECT_EQ(stroffset("a\xC3\xA9", c.index), c.offset) << c.index;
  EXPECT_EQ(strlength(""), 0);
}

TEST(Utf8Test, Copies) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  strncopy(out, "abc", 3);  // n equal to the length: no terminator
  EXPECT_EQ(Bytes(out, 4), "abcx");
  strncopy(out, "ab", 3);
  EXPECT_EQ(Bytes(out, 3), std::string("ab\0", 3));
  std::memset(out, 'x', sizeof out);
  strncopy(out, "", 1);
  EXPECT_EQ(out[0], 0);
  std::memset(out, 'x', sizeof out);
  // Here n leaves out the terminator: with 3, four bytes of the buffer are needed.
  strncopyz(out, "abcdef", 3);
  EXPECT_STREQ(out, "abc");
  strcopy(out, "ab");
  strappend(out, "cd");
  EXPECT_STREQ(out, "abcd");
  // Two characters are taken from the source and a terminator follows, so the buffer needs 7 of
  // its 8 bytes.
  strnappend(out, "efgh", 2);
  EXPECT_STREQ(out, "abcdef");
}

TEST(Utf8Test, Compares) {
  struct Case {
    const char* a;
    const char* b;
    int exact;
    int folded;
  };
  // The exact column is a byte difference: the end of "a" against b gives 0 - 98, and É against é
  // differs only in the second byte, 0x89 - 0xA9. The folded column is zero where the texts differ
  // in case alone.
  const Case cases[] = {
      {"abc", "abc", 0, 0},
      {"a", "ab", -98, -98},
      {"b", "a", 1, 1},
      {"ABC", "abc", 'A' - 'a', 0},
      {"\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole",
       0x89 - 0xA9, 0},                          // ÉCOLE / école
      {"\xC5\xB8", "\xC3\xBF", 0xC5 - 0xC3, 0},  // Ÿ / ÿ
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(strcompare(c.a, c.b), c.exact);
    EXPECT_EQ(strcomparei(c.a, c.b), c.folded);
  }
  // strcomparei reports the difference of folded code points.
  EXPECT_EQ(strcomparei("\xC3\xA9", "a"), 0xE9 - 'a');
  // Unfolded, the difference of z and Y would be 122 - 89 = 33.
  EXPECT_EQ(strcomparei("z", "Y"), 1);
}

TEST(Utf8Test, CompareOverNCharacters) {
  EXPECT_EQ(strncompare("abcd", "abcz", 3), 0);
  EXPECT_EQ(strncompare("abcd", "abcz", 4), 'd' - 'z');
  EXPECT_EQ(strncompare("abc", "xyz", 0), 0);
  // The compare ends at the terminators, so n may be larger than both texts.
  EXPECT_EQ(strncompare("ab", "ab", 10), 0);
  EXPECT_EQ(strncompare("\xC3\xA9x", "\xC3\xA9y", 1), 0);  // counts characters
  EXPECT_EQ(strncomparei("HELLO world", "hello WORLD", 11), 0);
  EXPECT_EQ(strncomparei("abc", "ABD", 3), 'c' - 'd');
}

TEST(Utf8Test, ComparesOfMalformedTextDoNotOverflow) {
  // An 0xFF lead decodes to a large value; the difference is clamped.
  const char big[] = "\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF";
  // The right-hand text decodes to 1. Just the inequality is checked, so the test does not tie
  // callers to a value for such text.
  EXPECT_NE(strncompare(big, "\xFE\x80\x80\x80\x80\x80\x81", 1), 0);
  EXPECT_NE(strcomparei(big, "a"), 0);
}

TEST(Utf8Test, Searches) {
  const char text[] =
      "ab\xC3\xA9"
      "cab";
  EXPECT_EQ(strfindchar(text, 'b'), text + 1);
  EXPECT_EQ(strfindchar(text, 0xE9), text + 2);
  // Looking for 0 finds the terminator rather than nothing, as strchr does.
  EXPECT_EQ(strfindchar(text, 0), text + sizeof text - 1);
  EXPECT_EQ(strfindchar(text, 'z'), nullptr);
  EXPECT_EQ(strfindlastchar(text, 'b'), text + 6);
  EXPECT_EQ(strfindlastchar(text, 'z'), nullptr);
  EXPECT_EQ(strfindlastchar("", 'a'), nullptr);
  // The earliest place in the text wins, not the order of the set: é at byte 2 comes before c at
  // byte 4, although c is listed first.
  EXPECT_EQ(strfindany(text, "zc\xC3\xA9"), text + 2);
  EXPECT_EQ(strfindany(text, "xyz"), nullptr);

  EXPECT_EQ(strfind(text, "ca"), text + 4);
  EXPECT_EQ(strfind(text, "\xC3\xA9"), text + 2);
  // The match runs through "cab" and then meets the terminator, which must end it without a hit.
  EXPECT_EQ(strfind(text, "cab!"), nullptr);
  EXPECT_EQ(strfind(text, "b"), text + 1);
  const char abc[] = "abc";
  EXPECT_EQ(strfind(abc, ""), abc);
  // An empty text gives null even for an empty search string, unlike strstr, while a non-empty
  // text gives its own start.
  EXPECT_EQ(strfind("", ""), nullptr);
  EXPECT_EQ(strfind("", "a"), nullptr);
  EXPECT_EQ(strfindi(text, "CAB"), text + 4);
  EXPECT_EQ(strfindi(text, "\xC3\x89"), text + 2);  // É finds é

  // The index counts characters: number 2 is the é at byte 2, and the next character starts two
  // bytes later.
  const StrGetResult at = strgetat(text, 2);
  EXPECT_EQ(at.mCode, 0xE9);
  EXPECT_EQ(at.mpNext, text + 4);
}

TEST(Utf8Test, InPlaceEdits) {
  // The edits take no capacity, so the caller has to leave room for growth; 32 bytes are ample
  // here.
  char text[32] = "a\xC3\xA9z";
  // The return value is the change in bytes, new width minus old: 1 - 2 here and 3 - 1 for the
  // euro sign below. A caller can use it to correct a stored length.
  EXPECT_EQ(strsetchar(text, 1, 'e'), -1);  // é -> e shrinks
  EXPECT_STREQ(text, "aez");
  EXPECT_EQ(strsetchar(text, 0, 0x20AC), 2);  // a -> € grows
  EXPECT_STREQ(text,
               "\xE2\x82\xAC"
               "ez");
  EXPECT_EQ(strsetchar(text, 9, 'q'), 0);  // past the end changes nothing
  EXPECT_STREQ(text,
               "\xE2\x82\xAC"
               "ez");
  EXPECT_EQ(strinsertchar(text, 1, 0xE9), 2);
  EXPECT_STREQ(text,
               "\xE2\x82\xAC\xC3\xA9"
               "ez");
  // An index past the end is clamped for an insertion, whereas strsetchar and strdeletechar do
  // nothing and return 0.
  EXPECT_EQ(strinsertchar(text, 99, '!'), 1);  // clamped: appends
  EXPECT_STREQ(text,
               "\xE2\x82\xAC\xC3\xA9"
               "ez!");
  EXPECT_EQ(strdeletechar(text, 0), -3);
  EXPECT_STREQ(text,
               "\xC3\xA9"
               "ez!");
  EXPECT_EQ(strdeletechar(text, 10), 0);
}

TEST(Utf8Test, CaseConversion) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
      {"\xC3\xA9"
       "cole",
       "\xC3\x89"
       "COLE",
       "\xC3\xA9"
       "cole"},                                                                              // école
      {"\xC3\x9F\xC3\xB7\xC3\x97", "\xC3\x9F\xC3\xB7\xC3\x97", "\xC3\x9F\xC3\xB7\xC3\x97"},  // ß ÷ × stay
      {"\xC3\xBF", "\xC5\xB8", "\xC3\xBF"},                                                  // ÿ -> Ÿ
      {"\xC4\xB0\xC4\xB1", "\xC4\xB0\xC4\xB0", "\xC4\xB1\xC4\xB1"},                          // İ ı
      {"\xD0\x96", "\xD0\x96", "\xD0\x96"},                                                  // Cyrillic is not mapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both conversions work in place and return the buffer, so the constant text is copied anew
    // before each.
    char buffer[32];
    strcopy(buffer, c.text);
    EXPECT_STREQ(strupper(buffer), c.upper);
    strcopy(buffer, c.text);
    EXPECT_STREQ(strlower(buffer), c.lower);
  }
}

TEST(Utf8Test, CaseConversionNeverLengthensMalformedText) {
  // A lone 0xFF before the terminator reads as U+00FF, whose upper case
  // would need two bytes: it stays, and nothing is written past the text.
  char text[] = "a\xFF";
  // U+0178 takes C5 B8, while the array has three bytes in all; writing both would push the
  // terminator out of it.
  EXPECT_STREQ(strupper(text), "A\xFF");
}

TEST(Utf8Test, CaseMappingTable) {
  struct Case {
    int32_t code;
    int32_t lower;
    int32_t upper;
  };
  // The rows sit at the edges of the mapped runs. Around 0x100 to 0x137 and 0x14A to 0x177 the
  // even code is the upper case, but around 0x139 to 0x148 and 0x179 to 0x17E the odd one is.
  // 0x138, 0x149 and 0x17F lie between or after these runs and map to themselves, as does a
  // negative code.
  const Case cases[] = {
      {'A', 'a', 'A'},       {'z', 'z', 'Z'},       {'@', '@', '@'},       {0xC0, 0xE0, 0xC0},    {0xD7, 0xD7, 0xD7},
      {0xDE, 0xFE, 0xDE},    {0xDF, 0xDF, 0xDF},    {0xE0, 0xE0, 0xC0},    {0xF7, 0xF7, 0xF7},    {0xFE, 0xFE, 0xDE},
      {0xFF, 0xFF, 0x178},   {0x100, 0x101, 0x100}, {0x101, 0x101, 0x100}, {0x130, 0x131, 0x130}, {0x137, 0x137, 0x136},
      {0x138, 0x138, 0x138}, {0x139, 0x13A, 0x139}, {0x13A, 0x13A, 0x139}, {0x148, 0x148, 0x147}, {0x149, 0x149, 0x149},
      {0x14A, 0x14B, 0x14A}, {0x177, 0x177, 0x176}, {0x178, 0xFF, 0x178},  {0x179, 0x17A, 0x179}, {0x17E, 0x17E, 0x17D},
      {0x17F, 0x17F, 0x17F}, {0xB5, 0xB5, 0xB5},    {-5, -5, -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharToLower(c.code), c.lower) << std::hex << c.code;
    EXPECT_EQ(CharToUpper(c.code), c.upper) << std::hex << c.code;
  }
}

TEST(Utf8Test, CharacterClasses) {
  EXPECT_TRUE(CharIsDigit('7'));
  EXPECT_FALSE(CharIsDigit('a'));
  EXPECT_TRUE(CharIsAlpha('Q'));
  // The letter class covers ASCII only, although é does have a case mapping.
  EXPECT_FALSE(CharIsAlpha(0xE9));
  EXPECT_TRUE(CharIsAlnum('0'));
  EXPECT_FALSE(CharIsAlnum('_'));
  EXPECT_TRUE(CharIsPrintable(' '));
  EXPECT_FALSE(CharIsPrintable(127));
  for (int32_t c : {' ', '\t', '\r', '\n', '\f', '\v'}) EXPECT_TRUE(CharIsSpace(c));
  EXPECT_FALSE(CharIsSpace(0xA0));
  EXPECT_TRUE(strisnumber(" 12.5 "));
  // No character is there to be rejected, so an empty text passes; a true result does not promise
  // a value that can be parsed, and a minus sign is refused.
  EXPECT_TRUE(strisnumber(""));
  EXPECT_FALSE(strisnumber("-1"));
}

TEST(Utf8Test, TokenizeSkipsRunsOfDelimiters) {
  char text[] = "a,,b";
  // The first call passes the text and later ones pass null to go on from a remembered position,
  // as with strtok. Since that position is kept between calls, two texts cannot be tokenized in
  // turns.
  EXPECT_STREQ(strtoken(text, ","), "a");
  EXPECT_STREQ(strtoken(nullptr, ","), "b");
  EXPECT_EQ(strtoken(nullptr, ","), nullptr);
  // Once the text is used up, further calls keep returning null.
  EXPECT_EQ(strtoken(nullptr, ","), nullptr);

  char spaced[] = "  one two\tthree  ";
  const char* expected[] = {"one", "two", "three"};
  const char* token = strtoken(spaced, " \t");
  for (const char* want : expected) {
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, want);
    token = strtoken(nullptr, " \t");
  }
  EXPECT_EQ(token, nullptr);

  char only[] = ",,,";
  // A text of nothing but delimiters has no tokens, so even the first call returns null.
  EXPECT_EQ(strtoken(only, ","), nullptr);
}

TEST(Utf8Test, TokenizeWithMultiByteDelimiter) {
  // The delimiter becomes one zero byte and the rest of the text moves down.
  char text[] = "x\xC2\xA7y\xC2\xA7z";  // x§y§z
  // Seven bytes of text become x, 0, y, C2, A7, z, one fewer, and the next token starts directly
  // after the zero.
  EXPECT_STREQ(strtoken(text, "\xC2\xA7"), "x");
  EXPECT_STREQ(strtoken(nullptr, "\xC2\xA7"), "y");
  EXPECT_STREQ(strtoken(nullptr, "\xC2\xA7"), "z");
  EXPECT_EQ(strtoken(nullptr, "\xC2\xA7"), nullptr);
}

TEST(Utf8Test, StripPath) {
  char out[8];
  // Both kinds of slash separate, and the part after the last one is kept.
  EXPECT_EQ(StripPath("a\\b/c.txt", out, sizeof out), 1);
  EXPECT_STREQ(out, "c.txt");
  EXPECT_EQ(StripPath("name", out, sizeof out), 1);
  EXPECT_STREQ(out, "name");
  EXPECT_EQ(StripPath(nullptr, out, sizeof out), 1);
  EXPECT_STREQ(out, "");
  std::memset(out, 'x', sizeof out);
  // The size includes the terminator: eight characters need nine bytes. A name that does not fit
  // is refused whole and the output stays untouched, not even emptied.
  EXPECT_EQ(StripPath("dir/12345678", out, sizeof out), 0);  // needs 9 bytes
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(StripPath("dir/1234567", out, sizeof out), 1);  // exactly 8
  // Even an empty name needs one byte for its terminator.
  EXPECT_EQ(StripPath("", out, 0), 0);
}

TEST(Utf8Test, Conversions) {
  char utf8[16];
  Latin1ToUtf8(utf8, "caf\xE9");
  EXPECT_STREQ(utf8, "caf\xC3\xA9");

  char latin1[16];
  Utf8ToLatin1(latin1,
               "a\xC2\x85"
               "b\xE2\x82\xAC\xC3\xA9");  // a, U+0085, b, €, é
  // U+0085 is dropped, while the euro sign, which lies above 0xFF, becomes 0x7F; so the result can
  // have fewer characters than the source.
  EXPECT_STREQ(latin1, "ab\x7F\xE9");

  const uint16_t ucs2[] = {'h', 0xE9, 0x20AC, 0};
  Ucs2ToUtf8(utf8, ucs2);
  EXPECT_STREQ(utf8, "h\xC3\xA9\xE2\x82\xAC");

  uint16_t back[8];
  Utf8ToUcs2(back, "h\xC3\xA9\xF0\x9F\x98\x80");  // U+1F600 keeps its low 16 bits
  // One unit is written per character, with no surrogate pair, so the terminator lands at index 3.
  EXPECT_EQ(back[0], 'h');
  EXPECT_EQ(back[1], 0xE9);
  EXPECT_EQ(back[2], 0xF600);
  EXPECT_EQ(back[3], 0);
}

}  // namespace
