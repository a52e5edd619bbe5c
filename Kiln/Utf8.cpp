// The str family over zero-terminated UTF-8 (see Utf8.h for the rules).
#include "Kiln/Utf8.h"

#include <bit>
#include <climits>
#include <cstring>

namespace {

// Decodes, measures, searches and edits UTF-8 text in place. The character-wise functions rest on
// the by-value strget, which gives a code point and the next position, and their loops follow that
// position until the code is 0. strput is the writing side and takes its width from strcharwidth.
// The editing functions turn an index into a byte position with stroffset and shift the tail,
// terminator included, with memmove. The limited compares share CompareN and the substring
// searches share Find, each with its variant passed as a template argument.
inline bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Width of a sequence from its lead byte: 1 below 0x80 and for continuation
// bytes, else 1 plus the one bits after the top bit (0xFE gives 7, 0xFF 8).
inline int LeadWidth(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xE2 shifted left is 0xC4 in eight bits, whose two leading ones give width 3. A continuation
  // byte has a clear bit 6, so it counts no ones and gives 1.
  return 1 + std::countl_one(static_cast<unsigned char>(lead << 1));
}

// Compare results are differences of code points; a malformed sequence can
// decode to any 32-bit value, so the difference is clamped instead of
// overflowing.
inline int Difference(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  if (d > INT_MAX) return INT_MAX;
  if (d < INT_MIN) return INT_MIN;
  return static_cast<int>(d);
}

inline bool InSet(int32_t code, const char* set) {
  for (;;) {
    const StrGetResult s = strget(set);
    // The end test comes before the match, so code 0 is never a member of a set.
    if (s.mCode == 0) return false;
    if (s.mCode == code) return true;
    set = s.mpNext;
  }
}

// Shared by the two compares; Fold maps each code point before comparing.
template <int32_t (*Fold)(int32_t)>
int CompareN(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int32_t ca = Fold(strget(&a));
    const int32_t cb = Fold(strget(&b));
    if (ca != cb) return Difference(ca, cb);
    // Both texts ended together. Going on would decode past the terminators; when only one has
    // ended, its 0 already differed on the line above.
    if (ca == 0) return 0;
  }
  return 0;
}

inline int32_t NoFold(int32_t code) { return code; }

template <int (*Compare)(const char*, const char*, int)>
const char* Find(const char* text, const char* needle) {
  // Empty text gives null even for an empty needle.
  if (strget(text).mCode == 0) return nullptr;
  // Counted in characters because that is the unit of Compare's limit; only this many are
  // compared, so the needle may match a prefix of what remains. An empty needle has length 0 and
  // matches at the first character.
  const int length = strlength(needle);
  for (const char* p = text;;) {
    if (Compare(p, needle, length) == 0) return p;
    p = strget(p).mpNext;
    if (strget(p).mCode == 0) return nullptr;
  }
}

// Points into the caller's text, which must therefore stay alive and in place between strtoken
// calls. Null means that no token is left.
char* gpTokenNext = nullptr;

}  // namespace

// ---- Decoding, encoding and widths -----------------------------------------

StrGetResult strget(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = *p++;
  if (lead < 0x80) return {lead, reinterpret_cast<const char*>(p)};
  const int width = LeadWidth(lead);
  // The lead byte keeps the bits below its ones; 0xFF (width 8) keeps all.
  uint32_t code = lead & ((0x80u >> width) - 1u);
  // For 0xC3 0xA9 the width is 2, the lead keeps 3, and 3 << 6 | 0x29 gives U+00E9. The zero test
  // keeps a truncated sequence from swallowing the terminator.
  for (int i = 1; i < width && *p != 0; ++i) code = (code << 6) | (*p++ & 0x3Fu);
  return {static_cast<int32_t>(code), reinterpret_cast<const char*>(p)};
}

int32_t strget(const char** text) {
  const StrGetResult s = strget(*text);
  *text = s.mpNext;
  return s.mCode;
}

int strcharwidth(int32_t code) {
  const uint32_t c = static_cast<uint32_t>(code) & 0x7FFFFFFFu;
  if (c < 0x80) return 1;
  const int bits = std::bit_width(c);  // at least 8 here
  if (bits <= 11) return 2;
  // Each further byte adds six bits but costs the lead byte one, a net gain of five: 12 to 16 bits
  // take 3 bytes, 17 to 21 take 4, and 31 take 6.
  return (bits - 12) / 5 + 3;
}

int strput(char* dest, int32_t code) {
  const uint32_t c = static_cast<uint32_t>(code) & 0x7FFFFFFFu;
  const int width = strcharwidth(static_cast<int32_t>(c));
  auto* out = reinterpret_cast<unsigned char*>(dest);
  if (width == 1) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  for (int i = width - 1; i > 0; --i)
    out[i] = static_cast<unsigned char>(0x80u | ((c >> (6 * (width - 1 - i))) & 0x3Fu));
  // The shift leaves as many ones at the top of the low byte as the sequence has bytes, and the
  // cast drops the rest. U+20AC has width 3: the lead is 0xE0 | 2 = 0xE2, followed by 0x82 and
  // 0xAC.
  out[0] = static_cast<unsigned char>((0xFF00u >> width) | (c >> (6 * (width - 1))));
  return width;
}

// This is the width the lead byte promises; a sequence cut short by the terminator is shorter,
// which only strget's next position shows.
int strwidth(const char* text) { return LeadWidth(static_cast<unsigned char>(*text)); }

int strprevwidth(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int continuations = 0;
  while (IsContinuation(p[-1 - continuations])) ++continuations;
  return continuations == 0 ? 1 : continuations + 1;
}

void strprev(const char** text) {
  // The step back has no lower bound, so *text must not be at the start of its buffer.
  const auto* p = reinterpret_cast<const unsigned char*>(*text) - 1;
  while (IsContinuation(*p)) --p;
  *text = reinterpret_cast<const char*>(p);
}

int32_t strgetprev(const char** text) {
  strprev(text);
  // The by-value strget leaves *text on the character; the pointer form would move it forward
  // again.
  return strget(*text).mCode;
}

// ---- Lengths, copies and compares -------------------------------------------

int strbytes(const char* text) { return static_cast<int>(std::strlen(text)); }

int strlength(const char* text) {
  int count = 0;
  while (strget(&text) != 0) ++count;
  return count;
}

char* strcopy(char* dest, const char* source) {
  // The + 1 takes the terminator along. As this is memcpy, source and dest must not overlap, which
  // binds strappend too.
  std::memcpy(dest, source, std::strlen(source) + 1);
  return dest;
}

char* strncopy(char* dest, const char* source, int n) {
  int i = 0;
  // The limit is in bytes, so a cut can fall inside a multi-byte character.
  for (; i < n && source[i] != 0; ++i) dest[i] = source[i];
  if (i < n) dest[i] = 0;
  return dest;
}

char* strncopyz(char* dest, const char* source, int n) {
  int i = 0;
  for (; i < n && source[i] != 0; ++i) dest[i] = source[i];
  // i is at most n here, and a limit of 0 or less still writes the terminator at dest[0].
  dest[i] = 0;
  return dest;
}

char* strappend(char* dest, const char* source) {
  strcopy(dest + strbytes(dest), source);
  return dest;
}

char* strnappend(char* dest, const char* source, int n) {
  strncopyz(dest + strbytes(dest), source, n);
  return dest;
}

int strcompare(const char* a, const char* b) {
  // Unsigned bytes make everything from 0x80 up sort above ASCII, whatever the signedness of char.
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  while (*pa != 0 && *pa == *pb) {
    ++pa;
    ++pb;
  }
  return static_cast<int>(*pa) - static_cast<int>(*pb);
}

int strcomparei(const char* a, const char* b) { return CompareN<CharToLower>(a, b, INT_MAX); }
int strncompare(const char* a, const char* b, int n) { return CompareN<NoFold>(a, b, n); }
int strncomparei(const char* a, const char* b, int n) { return CompareN<CharToLower>(a, b, n); }

int stroffset(const char* text, int index) {
  // In a text of three characters, index -1 becomes 2. An index still negative after this, such as
  // -5, gives offset 0.
  if (index < 0) index += strlength(text);
  if (index <= 0) return 0;
  const char* p = text;
  for (int i = 0; i < index; ++i) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) break;
    p = s.mpNext;
  }
  return static_cast<int>(p - text);
}

// ---- Searching and editing in place -----------------------------------------

const char* strfindchar(const char* text, int32_t code) {
  for (const char* p = text;;) {
    const StrGetResult s = strget(p);
    // Testing for the match first lets a search for code 0 find the terminator; strfindlastchar
    // tests for the end first and gives null for it.
    if (s.mCode == code) return p;
    if (s.mCode == 0) return nullptr;
    p = s.mpNext;
  }
}

// One forward pass remembering the last match gives the same answer as the
// backward search by index, without its quadratic cost.
const char* strfindlastchar(const char* text, int32_t code) {
  const char* found = nullptr;
  for (const char* p = text;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) return found;
    if (s.mCode == code) found = p;
    p = s.mpNext;
  }
}

const char* strfindany(const char* text, const char* set) {
  for (const char* p = text;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) return nullptr;
    if (InSet(s.mCode, set)) return p;
    p = s.mpNext;
  }
}

const char* strfind(const char* text, const char* needle) { return Find<strncompare>(text, needle); }
const char* strfindi(const char* text, const char* needle) { return Find<strncomparei>(text, needle); }

StrGetResult strgetat(const char* text, int index) { return strget(text + stroffset(text, index)); }

int strsetchar(char* text, int index, int32_t code) {
  char* p = text + stroffset(text, index);
  const StrGetResult old = strget(p);
  if (old.mCode == 0) return 0;
  // Measured from the decoded position rather than by strwidth, so that a truncated character
  // counts only the bytes it has.
  const int oldWidth = static_cast<int>(old.mpNext - p);
  const int newWidth = strcharwidth(code);
  // The tail must move before strput writes, or a wider character would overwrite its first bytes.
  // Replacing 'e' by U+00E9 moves it one byte right and returns 1.
  if (newWidth != oldWidth) std::memmove(p + newWidth, old.mpNext, std::strlen(old.mpNext) + 1);
  strput(p, code);
  return newWidth - oldWidth;
}

int strinsertchar(char* text, int index, int32_t code) {
  char* p = text + stroffset(text, index);
  const int width = strcharwidth(code);
  // An index past the end lands on the terminator, so the character is appended. The buffer needs
  // width spare bytes.
  std::memmove(p + width, p, std::strlen(p) + 1);
  strput(p, code);
  return width;
}

int strdeletechar(char* text, int index) {
  char* p = text + stroffset(text, index);
  const StrGetResult old = strget(p);
  if (old.mCode == 0) return 0;
  std::memmove(p, old.mpNext, std::strlen(old.mpNext) + 1);
  return -static_cast<int>(old.mpNext - p);
}

namespace {

// Case mapping never needs more bytes for well-formed text. A malformed
// character that would (a lone 0xFF before the terminator reads as U+00FF,
// whose upper case takes two bytes) is left as it is, so the text never grows
// past its buffer.
template <int32_t (*Map)(int32_t)>
char* MapCase(char* text) {
  for (char* p = text;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) return text;
    const int32_t mapped = Map(s.mCode);
    if (mapped == s.mCode || strcharwidth(mapped) > s.mpNext - p) {
      p += s.mpNext - p;
    } else {
      // Index 0 from p edits the current character without walking the text from its start again.
      strsetchar(p, 0, mapped);
      p += strcharwidth(mapped);
    }
  }
}

}  // namespace

char* strupper(char* text) { return MapCase<CharToUpper>(text); }
char* strlower(char* text) { return MapCase<CharToLower>(text); }

char* strtoken(char* text, const char* delimiters) {
  char* p = text != nullptr ? text : gpTokenNext;
  if (p == nullptr) return nullptr;
  for (;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) {
      gpTokenNext = nullptr;
      return nullptr;
    }
    if (!InSet(s.mCode, delimiters)) break;
    // Leading delimiters are skipped, so a run of them yields no empty tokens: ",,a,b" split at
    // "," gives "a", then "b", then null.
    p += s.mpNext - p;
  }
  char* token = p;
  for (;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0) {
      gpTokenNext = nullptr;
      return token;
    }
    if (InSet(s.mCode, delimiters)) {
      // A delimiter may take several bytes. strsetchar shrinks it to a single zero byte and pulls
      // the tail in, which is why the next token is searched from p + 1.
      strsetchar(p, 0, 0);
      gpTokenNext = p + 1;
      return token;
    }
    p += s.mpNext - p;
  }
}

bool strisnumber(const char* text) {
  for (;;) {
    const int32_t c = strget(&text);
    // Empty text therefore counts as a number, and so does "1.2.3", since only the characters are
    // checked, not their order.
    if (c == 0) return true;
    if (c != ' ' && c != '.' && !CharIsDigit(c)) return false;
  }
}

int StripPath(const char* path, char* buffer, int bufferBytes) {
  if (path == nullptr || *path == 0) {
    if (bufferBytes < 1) return 0;
    buffer[0] = 0;
    return 1;
  }
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    // Scanning by bytes is enough, because every byte of a well-formed multi-byte character is
    // 0x80 or above and cannot equal a separator. A path that ends in a separator gives an empty
    // name.
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  const size_t need = std::strlen(name) + 1;
  // The sign is tested first, since a negative size would become a huge one in the cast.
  if (bufferBytes < 0 || need > static_cast<size_t>(bufferBytes)) return 0;
  std::memcpy(buffer, name, need);
  return 1;
}

// ---- Character classes and case mapping -------------------------------------

bool CharIsDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool CharIsAlpha(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool CharIsAlnum(int32_t c) { return CharIsAlpha(c) || CharIsDigit(c); }
bool CharIsPrintable(int32_t c) { return c >= 32 && c <= 126; }
bool CharIsSpace(int32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

int32_t CharToLower(int32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case;
  // CharToUpper excepts the division sign 0xF7 likewise.
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;
  if (c < 0x100) return c;
  // In this run capitals are even and their small letters are the next odd code, so setting bit 0
  // gives lower case: 0x100 becomes 0x101.
  if (c <= 0x137) return c | 1;
  if (c == 0x138) return c;
  // After 0x138 the pairing flips and capitals are odd: 0x139 becomes 0x13A, while 0x13A stays.
  if (c <= 0x148) return c + (c & 1);
  if (c == 0x149) return c;
  if (c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c <= 0x17E) return c + (c & 1);
  return c;
}

int32_t CharToUpper(int32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 32;
  if (c == 0xFF) return 0x178;
  if (c < 0x100) return c;
  if (c <= 0x137) return c & ~1;
  if (c == 0x138) return c;
  // Here the small letters are even, so 0x13A goes down to 0x139.
  if (c <= 0x148) return (c & 1) ? c : c - 1;
  if (c == 0x149) return c;
  if (c <= 0x177) return c & ~1;
  if (c == 0x178) return c;
  if (c <= 0x17E) return (c & 1) ? c : c - 1;
  return c;
}

// ---- Conversions ------------------------------------------------------------

void Latin1ToUtf8(char* dest, const char* latin1) {
  // Read as unsigned so that bytes from 0x80 up stay positive; each of those takes two bytes, so
  // dest may need twice the source length plus one.
  for (const auto* p = reinterpret_cast<const unsigned char*>(latin1); *p != 0; ++p) dest += strput(dest, *p);
  *dest = 0;
}

void Utf8ToLatin1(char* dest, const char* text) {
  for (;;) {
    const int32_t c = strget(&text);
    if (c == 0) break;
    if (c >= 0x80 && c <= 0x9F) continue;  // control characters have no Latin-1 place
    *dest++ = static_cast<char>(c < 0 || c > 0xFF ? 127 : c);
  }
  *dest = 0;
}

void Ucs2ToUtf8(char* dest, const uint16_t* ucs2) {
  // A 16-bit unit takes at most three bytes in UTF-8.
  for (; *ucs2 != 0; ++ucs2) dest += strput(dest, *ucs2);
  *dest = 0;
}

void Utf8ToUcs2(uint16_t* dest, const char* text) {
  for (;;) {
    const int32_t c = strget(&text);
    if (c == 0) break;
    *dest++ = static_cast<uint16_t>(c);
  }
  *dest = 0;
}
