// Feeds arbitrary bytes to the UTF-8 decoder, lengths, widths, compares, case
// conversion, searches, the tokenizer and the formatter's template walk. The
// input is copied into a zero-terminated buffer first (the functions take
// zero-terminated text) behind a zero byte, so stepping back from any
// character end stops inside the buffer; the sanitizers catch any read or
// write past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kiln/Utf8.h"
#include "Kiln/cGenString.h"
#include "Kiln/cGenStringArray.h"
#include "Kiln/strformat.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // [0] text... [0]: the leading zero ends every backward walk.
  std::vector<char> buffer(size + 2, 0);
  std::memcpy(buffer.data() + 1, data, size);
  char* text = buffer.data() + 1;
  const int bytes = strbytes(text);

  // Forward walk: character starts, widths and the length agree.
  std::vector<const char*> ends;
  const char* p = text;
  int length = 0;
  for (;;) {
    const char* start = p;
    const int32_t code = strget(&p);
    if (code == 0) break;
    Check(p > start && p <= text + bytes);
    Check(strwidth(start) >= static_cast<int>(p - start));
    char encoded[kMaxCharBytes];
    Check(strput(encoded, code) == strcharwidth(code));
    ends.push_back(p);
    ++length;
  }
  Check(strlength(text) == length);
  Check(stroffset(text, length) <= bytes);
  Check(stroffset(text, -1) <= bytes);
  for (const char* end : ends) {
    const char* back = end;
    strprev(&back);
    Check(back >= buffer.data() && back < end);
    Check(strprevwidth(end) == end - back);
  }

  // Compares against itself and against its case-mapped copies.
  std::vector<char> upper(buffer.begin() + 1, buffer.end());
  std::vector<char> lower(buffer.begin() + 1, buffer.end());
  strupper(upper.data());
  strlower(lower.data());
  Check(strbytes(upper.data()) <= bytes && strbytes(lower.data()) <= bytes);
  Check(strcompare(text, text) == 0);
  Check(strcomparei(text, upper.data()) == 0);
  Check(strcomparei(lower.data(), upper.data()) == 0);
  Check(strncomparei(text, lower.data(), length) == 0);
  strncompare(text, upper.data(), length);

  // Searches with pieces of the input as needles and sets: at most 64
  // bytes from its middle, as the searches walk text and needle in nested
  // loops and a needle of half a long input made a run take milliseconds.
  const size_t half = static_cast<size_t>(bytes) / 2;
  const size_t needleBytes = static_cast<size_t>(bytes) - half < 64 ? static_cast<size_t>(bytes) - half : 64;
  std::vector<char> needle(text + half, text + half + needleBytes);
  needle.push_back(0);
  const char* found = strfind(text, needle.data());
  Check(found == nullptr || (found >= text && found <= text + bytes));
  strfindi(text, needle.data());
  strfindany(text, needle.data());
  if (length > 0) {
    const int32_t first = strget(text).mCode;
    Check(strfindchar(text, first) == text);
    Check(strfindlastchar(text, first) != nullptr);
  }

  // Conversions stay within the sizes their inputs bound.
  std::vector<char> latin1(static_cast<size_t>(bytes) + 1);
  Utf8ToLatin1(latin1.data(), text);
  std::vector<uint16_t> ucs2(static_cast<size_t>(length) + 1);
  Utf8ToUcs2(ucs2.data(), text);

  // The input as a template of a group, into a bounded buffer.
  char formatted[64];
  const int written = strnformat(formatted, sizeof formatted, "%(%d%s)s|%.5s", 42, "x", text, text);
  Check(written >= 0 && written < static_cast<int>(sizeof formatted) && formatted[written] == 0);

  // String edits over a fixed string: refused or done, never past the end.
  cGenString32 fixed;
  fixed.Assign(text);
  fixed.ReplaceChar('a', 0x20AC);
  fixed.Truncate(-2);
  fixed.TrimLeft();
  Check(fixed.Bytes() < 32);
  cGenStringArray* parts = cGenString(text).Split(',');
  delete parts;

  // The tokenizer edits in place.
  std::vector<char> tokens(buffer.begin() + 1, buffer.end());
  for (char* t = strtoken(tokens.data(), " ,\xC2\xA7"); t != nullptr; t = strtoken(nullptr, " ,\xC2\xA7")) {
    Check(t >= tokens.data() && t < tokens.data() + tokens.size());
  }
  return 0;
}
