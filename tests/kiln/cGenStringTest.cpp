// cGenString in its growable, fixed and view forms: the one splice, growth in
// powers of two, fixed strings refusing what does not fit, character edits,
// Format (cut in fixed strings), queries and Split.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kiln/cGenString.h"
#include "Kiln/cGenStringArray.h"

namespace {

// Every byte after the terminator up to the end of the buffer is zero.
void ExpectCleanTail(const cGenString& s) {
  const char* data = s.Text();
  // A string without a buffer has capacity 0 and the text "", so used is 1 and the loop does not
  // run.
  const size_t used = std::strlen(data) + 1;
  for (size_t i = used; i < s.Capacity(); ++i) EXPECT_EQ(data[i], 0) << "byte " << i << " of \"" << data << "\"";
}

TEST(cGenStringTest, GrowableGetsPowersOfTwo) {
  cGenString s;
  // A default string owns no buffer, so Data is null while Text still gives a readable empty text.
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_STREQ(s.Text(), "");
  EXPECT_EQ(s.Flags(), cGenString::kResizable | cGenString::kConstructed);

  EXPECT_TRUE(s.Assign(""));
  EXPECT_NE(s.Data(), nullptr);
  // Even an empty text needs a terminator, and the smallest buffer has 4 bytes. "abcd" needs 5 and
  // therefore gets 8.
  EXPECT_EQ(s.Capacity(), 4u);
  EXPECT_TRUE(s.Assign("abcd"));
  EXPECT_EQ(s.Capacity(), 8u);

  cGenString grown;
  for (int length = 1; length <= 16; ++length) {
    EXPECT_TRUE(grown.AppendChar('a' + length % 26));
    // The buffer holds length + 1 bytes rounded up to a power of two: length 7 just fits in 8, and
    // length 8 needs 9 and moves to 16.
    const uint32_t expected = length < 4 ? 4u : length < 8 ? 8u : length < 16 ? 16u : 32u;
    EXPECT_EQ(grown.Capacity(), expected) << length;
    EXPECT_EQ(grown.Length(), length);
  }
}

TEST(cGenStringTest, ReserveAndResize) {
  struct Case {
    int n;
    uint32_t capacity;
  };
  // Reserve takes a length without the terminator: 3 needs 4 bytes and gets them, 4 needs 5 and
  // gets 8, 100 needs 101 and gets 128.
  for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{4, 8}, Case{8, 16}, Case{100, 128}}) {
    cGenString s;
    s.Reserve(c.n);
    EXPECT_EQ(s.Capacity(), c.capacity) << c.n;
  }
  cGenString s("hello");
  s.Resize(2);  // never below the text
  // Resize sets an exact size without rounding, and the five letters with their terminator need 6.
  // EnsureCapacity likewise turns 10 into 11.
  EXPECT_EQ(s.Capacity(), 6u);
  EXPECT_STREQ(s.Text(), "hello");
  s.EnsureCapacity(10);
  EXPECT_EQ(s.Capacity(), 11u);
  EXPECT_STREQ(s.Text(), "hello");
  ExpectCleanTail(s);
  s.Free();
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_STREQ(s.Text(), "");

  cGenString sized(7, false);
  EXPECT_EQ(sized.Capacity(), 8u);
  EXPECT_EQ(sized.Flags(), cGenString::kConstructed);
  ExpectCleanTail(sized);
}

TEST(cGenStringTest, SpliceCases) {
  struct Case {
    const char* initial;
    int destStart;
    int destLength;
    const char* source;
    int sourceStart;
    int sourceLength;
    const char* expected;
  };
  // The columns are the text, the start and length of the part replaced, then the source with its
  // start and length. A start of -1 means the end of the text and a length of -1 means the rest.
  // In the last row "bc" is removed and the source from its second character on, "éx", takes its
  // place.
  const Case cases[] = {
      {"ab", -1, 0, "xy", 0, -1, "abxy"},   // append
      {"abc", 1, 1, "XYZ", 1, 1, "aYc"},    // replace one by one
      {"hello", 0, -1, "", 0, -1, ""},      // assign empty
      {"abc", -1, 0, "xy", 5, -1, "abc"},   // source start past its end
      {"abc", 0, 0, "xy", 0, -1, "xyabc"},  // insert at the front
      {"abcdef", 1, 3, "", 0, -1, "aef"},   // delete
      {"h\xC3\xA9llo", 1, 1, "\xE2\x82\xAC", 0, -1,
       "h\xE2\x82\xAC"
       "llo"},                                                  // counts characters
      {"ab", 10, 2, "z", 0, -1, "abz"},                         // clamped to the end
      {"abc", 1, -1, "\xC3\xA9\xC3\xA9x", 1, 5, "a\xC3\xA9x"},  // lengths past the ends are clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial);
    cGenString s(c.initial);
    // Growth comes in through the callback, so the caller decides whether the splice may enlarge
    // the buffer.
    EXPECT_TRUE(s.Splice(c.destStart, c.destLength, cGenStringView(c.source), c.sourceStart, c.sourceLength,
                         &cGenString::GrowCallback));
    EXPECT_STREQ(s.Text(), c.expected);
    ExpectCleanTail(s);
  }
}

TEST(cGenStringTest, ShorterAssignmentZeroesTheBuffer) {
  cGenString s("a long text here");
  const uint32_t capacity = s.Capacity();
  s.Assign("ab");
  // The buffer is kept when the text shrinks, so the old letters would still lie behind the new
  // terminator if they were not zeroed.
  EXPECT_EQ(s.Capacity(), capacity);
  ExpectCleanTail(s);
  s.Truncate(1);
  ExpectCleanTail(s);
}

TEST(cGenStringTest, SpliceFromItself) {
  cGenString s("abc");
  // "abcabc" needs 7 bytes and the buffer has 4, so it must grow while the source lies in that
  // same buffer; the source text has to survive the move.
  EXPECT_TRUE(s.Append(s));
  EXPECT_STREQ(s.Text(), "abcabc");
  cGenString t("abc");
  // The a is replaced by "bc" taken from the same text, so "bc" followed by the old "bc" gives
  // "bcbc".
  EXPECT_TRUE(t.Splice(0, 1, t, 1, 2, &cGenString::GrowCallback));
  EXPECT_STREQ(t.Text(), "bcbc");
  cGenString u("hello world");
  EXPECT_TRUE(u.Assign(cGenStringView(u.Text() + 6)));  // a view into its own buffer
  EXPECT_STREQ(u.Text(), "world");
}

TEST(cGenStringTest, FixedStringRefusesWhatDoesNotFit) {
  cGenString8 s;
  EXPECT_EQ(s.Capacity(), 8u);
  EXPECT_TRUE(s.IsFixed());
  // A fixed string offers no grow callback, and that is what makes its edits fail instead of
  // allocating.
  EXPECT_EQ(s.OwnGrow(), nullptr);
  EXPECT_TRUE(s.Assign("1234567"));
  EXPECT_STREQ(s.Text(), "1234567");
  const char* storage = s.Text();
  // Eight letters and a terminator need 9 bytes. The text is refused as a whole, not cut, and the
  // old one stays in the same storage.
  EXPECT_FALSE(s.Assign("12345678"));
  EXPECT_STREQ(s.Text(), "1234567");
  EXPECT_EQ(s.Text(), storage);
  EXPECT_FALSE(s.Append("x"));
  EXPECT_FALSE(s.AppendChar('x'));
  EXPECT_STREQ(s.Text(), "1234567");

  EXPECT_TRUE(s.Assign("ab"));
  EXPECT_TRUE(s.Append("\xC3\xA9\xC3\xA9"));  // 6 bytes
  EXPECT_FALSE(s.AppendChar(0xE9));           // would need 9
  EXPECT_STREQ(s.Text(), "ab\xC3\xA9\xC3\xA9");
  ExpectCleanTail(s);
}

TEST(cGenStringTest, FixedSizesInUse) {
  cGenString32 s32("name");
  cGenString64 s64("key");
  cGenString128 s128;
  s128.InitInline128("system");
  cGenString256 s256("path/to/file");
  cGenString512 s512("report line");
  EXPECT_EQ(s32.Capacity(), 32u);
  EXPECT_EQ(s64.Capacity(), 64u);
  EXPECT_EQ(s128.Capacity(), 128u);
  EXPECT_STREQ(s128.Text(), "system");
  EXPECT_EQ(s256.Capacity(), 256u);
  EXPECT_EQ(s512.Capacity(), 512u);

  // A text longer than the capacity leaves a valid empty string.
  const std::string tooLong(40, 'x');
  cGenString32 refused(tooLong.c_str());
  EXPECT_STREQ(refused.Text(), "");
  // 31 letters and the terminator fill the 32 bytes exactly, which also shows that the string is
  // still usable after the refusal.
  EXPECT_TRUE(refused.Assign(std::string(31, 'y').c_str()));
  EXPECT_EQ(refused.Bytes(), 31);

  cGenString32 copy(s32);
  EXPECT_STREQ(copy.Text(), "name");
  // Each fixed string carries its own storage, so a copy must not point into the original.
  EXPECT_NE(copy.Text(), s32.Text());
  cGenString growable(s32);  // a plain copy of a fixed string is growable
  EXPECT_FALSE(growable.IsFixed());
  EXPECT_TRUE(growable.Append(tooLong.c_str()));
}

TEST(cGenStringTest, ViewIsReadOnly) {
  const char text[] = "view";
  cGenStringView v(text);
  EXPECT_TRUE(v.IsView());
  EXPECT_EQ(v.Capacity(), cGenString::kViewCapacity);
  EXPECT_EQ(v.Flags(), 0u);
  // The view points at the caller's text without copying it, so that text has to outlive the view.
  EXPECT_EQ(v.Text(), text);
  EXPECT_FALSE(v.Append("x"));
  // The v is present, so -1 reports the refusal, whereas 0 would mean that nothing matched.
  EXPECT_EQ(v.ReplaceChar('v', 'w'), -1);
  v.Truncate(1);
  EXPECT_STREQ(text, "view");
  EXPECT_STREQ(cGenStringView(nullptr).Text(), "");
}

TEST(cGenStringTest, TextConstructors) {
  // The second argument counts characters, so 2 keeps the three bytes of "hé", and -1 takes the
  // whole text. The third decides whether the string is resizable.
  cGenString part("h\xC3\xA9llo", 2, false);
  EXPECT_STREQ(part.Text(), "h\xC3\xA9");
  EXPECT_EQ(part.Flags() & cGenString::kResizable, 0u);
  cGenString all("abc", -1, true);
  EXPECT_STREQ(all.Text(), "abc");
  EXPECT_NE(all.Flags() & cGenString::kResizable, 0u);
  cGenString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.Text(), "");
  cGenString copy(all);
  EXPECT_STREQ(copy.Text(), "abc");
  copy = part;
  EXPECT_STREQ(copy.Text(), "h\xC3\xA9");
}

TEST(cGenStringTest, TruncateAndTrim) {
  struct Case {
    int n;
    const char* expected;
  };
  // A count of zero or more keeps that many characters, a negative one drops that many from the
  // end: -2 turns five characters into three. Counts beyond the text are clamped on both sides.
  for (const Case& c :
       {Case{2, "h\xC3\xA9"}, Case{-2, "h\xC3\xA9l"}, Case{0, ""}, Case{99, "h\xC3\xA9llo"}, Case{-99, ""}}) {
    cGenString s("h\xC3\xA9llo");
    s.Truncate(c.n);
    EXPECT_STREQ(s.Text(), c.expected) << c.n;
    ExpectCleanTail(s);
  }
  // Neither byte is a lead byte, so a search for the start of the last character finds none and
  // the whole text goes.
  cGenString stray("\xA9\xA9");  // stepping back stops at the first byte
  stray.Truncate(-1);
  EXPECT_STREQ(stray.Text(), "");

  cGenString s(" \t padded \r\n");
  s.TrimLeft();
  EXPECT_STREQ(s.Text(), "padded \r\n");
  ExpectCleanTail(s);
  s.TrimRight();
  EXPECT_STREQ(s.Text(), "padded");
  ExpectCleanTail(s);
  cGenString blank("   ");
  // With nothing but blanks the trim reaches the first byte and must stop there.
  blank.TrimRight();
  EXPECT_STREQ(blank.Text(), "");
}

TEST(cGenStringTest, ReplaceChar) {
  cGenString8 fixed("aaaa");
  // Each é adds a byte, so three replacements bring the text to 7 bytes plus terminator. A failure
  // is not rolled back: the replacements already made stay, and -1 takes the place of their
  // number.
  EXPECT_EQ(fixed.ReplaceChar('a', 0xE9), -1);  // the fourth would need 8 bytes of text
  EXPECT_STREQ(fixed.Text(),
               "\xC3\xA9\xC3\xA9\xC3\xA9"
               "a");

  cGenString growable("aaaa");
  EXPECT_EQ(growable.ReplaceChar('a', 0xE9), 4);
  EXPECT_STREQ(growable.Text(), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");

  cGenString shrink(
      "x\xE2\x82\xAC"
      "y\xE2\x82\xAC");
  EXPECT_EQ(shrink.ReplaceChar(0x20AC, 'e'), 2);
  EXPECT_STREQ(shrink.Text(), "xeye");
  ExpectCleanTail(shrink);

  cGenString none("abc");
  EXPECT_EQ(none.ReplaceChar('z', 'y'), 0);
  cGenString empty;
  EXPECT_EQ(empty.ReplaceChar('a', 'b'), 0);
}

TEST(cGenStringTest, FormatGrowsOrCuts) {
  cGenString s;
  EXPECT_EQ(FormatString(s, "%d", 12345), 5);
  EXPECT_STREQ(s.Text(), "12345");
  // Format makes exactly the room it needs, 5 + 1, instead of rounding up to a power of two.
  EXPECT_EQ(s.Capacity(), 6u);
  EXPECT_EQ(FormatString(s, "%s", "ab"), 2);
  EXPECT_STREQ(s.Text(), "ab");
  ExpectCleanTail(s);
  EXPECT_EQ(FormatString(s, "%s", ""), 0);
  EXPECT_STREQ(s.Text(), "");

  // A fixed string is cut at its room, never written past its end.
  struct Guarded {
    cGenString8 text;
    char canary[8];
  } g;
  std::memset(g.canary, 'C', sizeof g.canary);
  // The full result would be "abcdef-123456" with 13 characters. The return value is the 7 that
  // were kept, not the wanted length that snprintf reports.
  EXPECT_EQ(FormatString(g.text, "%s-%d", "abcdef", 123456), 7);
  EXPECT_STREQ(g.text.Text(), "abcdef-");
  for (char c : g.canary) EXPECT_EQ(c, 'C');
  EXPECT_EQ(FormatString(g.text, "%d", 7), 1);
  EXPECT_STREQ(g.text.Text(), "7");
  ExpectCleanTail(g.text);

  // Not resizable and no room: left alone.
  cGenString fixedEmpty("x", 0, false);
  // Freeing takes away the buffer, and without kResizable the string may not get a new one, so
  // Format returns 0.
  fixedEmpty.Free();
  EXPECT_EQ(FormatString(fixedEmpty, "%d", 1), 0);
  EXPECT_EQ(fixedEmpty.Data(), nullptr);

  // A growable string that is not resizable keeps its buffer and is cut.
  cGenString bounded(3, false);
  EXPECT_EQ(FormatString(bounded, "%s", "abcdef"), 3);
  EXPECT_STREQ(bounded.Text(), "abc");
  EXPECT_EQ(bounded.Capacity(), 4u);
}

TEST(cGenStringTest, Queries) {
  cGenString s("a\xC3\xA9");
  EXPECT_EQ(s.CharAt(-1), s.Text() + 1);
  EXPECT_EQ(s.CharAt(0), s.Text());
  // An index past the end gives the terminator, here at byte 3, and -1 gives the last character;
  // the result is a pointer and not a code.
  EXPECT_EQ(s.CharAt(9), s.Text() + 3);

  cGenString t("abcb");
  // The second argument is where the search begins, but the result still counts from the start of
  // the text.
  EXPECT_EQ(t.FindChar('b', 2), 3);
  EXPECT_EQ(t.FindChar('b', 0), 1);
  EXPECT_EQ(t.FindLastChar('b'), 3);
  EXPECT_EQ(t.FindChar('z', 0), -1);
  EXPECT_EQ(cGenString().FindChar('a', 0), -1);
  EXPECT_EQ(cGenString().FindLastChar('a'), -1);

  cGenString sub;
  cGenString("h\xC3\xA9llo").Substring(sub, 1, 3);
  EXPECT_STREQ(sub.Text(), "\xC3\xA9ll");
  // The result string loses kResizable, yet the next Substring can still fill it.
  EXPECT_EQ(sub.Flags() & cGenString::kResizable, 0u);
  cGenString("hello").Substring(sub, 2, -1);
  EXPECT_STREQ(sub.Text(), "llo");

  // A string without a buffer equals one that holds an empty text.
  EXPECT_TRUE(cGenString() == cGenStringView(""));
  EXPECT_TRUE(cGenStringView("") < cGenStringView("a"));
  EXPECT_FALSE(cGenStringView("b") < cGenStringView("a"));
  EXPECT_FALSE(cGenString("a") == cGenString("A"));
}

TEST(cGenStringTest, Split) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  };
  // A separator at either end or next to another yields an empty part, so "a,b," has three. An
  // empty text is the exception and gives no parts instead of one empty part.
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"a,b,", {"a", "b", ""}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"\xC3\xA9,x\xC3\xA9", {"\xC3\xA9", "x\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    cGenStringArray* array = cGenString(c.text).Split(',');
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Count(), static_cast<int>(c.parts.size()));
    for (int i = 0; i < array->Count(); ++i) EXPECT_EQ((*array)[i].Text(), c.parts[static_cast<size_t>(i)]);
    // The caller owns the array that Split returns, including the one with no parts below.
    delete array;
  }
  cGenStringArray* none = cGenString().Split(',');
  EXPECT_EQ(none->Count(), 0);
  delete none;
}

}  // namespace
