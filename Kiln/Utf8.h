// The str family: zero-terminated UTF-8 text handled by code point, in the
// six-byte form that reaches U+7FFFFFFF, plus character classes, case mapping
// and conversions to and from 8-bit and 16-bit text.
//
// Rules:
// - Every text is zero-terminated. Lengths and character indexes count code
//   points; widths, offsets and buffer sizes count bytes.
// - Decoding follows the lead byte alone: a stray continuation byte is a
//   one-byte character holding its low six bits; continuation bytes are not
//   checked. A sequence cut short by the terminator ends at the terminator, so
//   no function reads past it.
// - Nothing here allocates, locks or keeps state, except `strtoken`, whose
//   position between calls is one global (one thread at a time).
// - Destinations must be large enough: the functions that write take no size,
//   except `strncopy`, `strncopyz`, `strnappend` and `StripPath`.
#pragma once

#include <cstdint>

// The largest code point the six-byte form carries.
constexpr int32_t kMaxCodePoint = 0x7FFFFFFF;
// The most bytes `strput` writes for one code point.
constexpr int kMaxCharBytes = 6;

// A decoded character and the position just after it.
struct StrGetResult {
  int32_t mCode;
  const char* mpNext;
};

// ---- Decoding, encoding and widths -----------------------------------------

// Decodes the character at *text and moves *text past it; at the terminator
// returns 0 and leaves *text just after the terminator.
int32_t strget(const char** text);
inline int32_t strget(char** text) { return strget(const_cast<const char**>(text)); }
// The same decoding without moving the argument.
StrGetResult strget(const char* text);
// Writes the encoding of code (no terminator); returns its byte count, 1 to 6.
// Values outside 0..kMaxCodePoint are encoded from their low 31 bits.
int strput(char* dest, int32_t code);
// The byte count `strput` writes for code.
int strcharwidth(int32_t code);
// Width of the sequence whose lead byte is at text, from that byte alone.
int strwidth(const char* text);
// Width of the sequence that ends just before text (counts back over
// continuation bytes to the lead byte, which must exist).
int strprevwidth(const char* text);
// Moves *text back to the first byte of the previous character.
void strprev(const char** text);
inline void strprev(char** text) { strprev(const_cast<const char**>(text)); }
// Moves *text back to the previous character and returns its code point.
int32_t strgetprev(const char** text);
inline int32_t strgetprev(char** text) { return strgetprev(const_cast<const char**>(text)); }

// ---- Lengths, copies and compares -------------------------------------------

// Bytes before the terminator.
int strbytes(const char* text);
// Characters before the terminator.
int strlength(const char* text);
char* strcopy(char* dest, const char* source);
// Copies at most n bytes; the terminator only when fewer than n were copied.
char* strncopy(char* dest, const char* source, int n);
// Copies at most n bytes and always terminates (dest holds n + 1 bytes).
char* strncopyz(char* dest, const char* source, int n);
char* strappend(char* dest, const char* source);
// Appends at most n bytes of source and always terminates.
char* strnappend(char* dest, const char* source, int n);
// Byte-wise: 0 when equal, else a's byte minus b's at the first difference.
int strcompare(const char* a, const char* b);
// By code point folded with CharToLower: 0 or the first folded difference.
int strcomparei(const char* a, const char* b);
// By code point over at most n characters; n below 1 gives 0.
int strncompare(const char* a, const char* b, int n);
int strncomparei(const char* a, const char* b, int n);
// Byte offset of character index; a negative index counts from the end.
// Never passes the terminator.
int stroffset(const char* text, int index);

// ---- Searching and editing in place -----------------------------------------

const char* strfindchar(const char* text, int32_t code);
const char* strfindlastchar(const char* text, int32_t code);
const char* strfindany(const char* text, const char* set);
const char* strfind(const char* text, const char* needle);
const char* strfindi(const char* text, const char* needle);
inline char* strfindchar(char* text, int32_t code) {
  return const_cast<char*>(strfindchar(static_cast<const char*>(text), code));
}
inline char* strfindlastchar(char* text, int32_t code) {
  return const_cast<char*>(strfindlastchar(static_cast<const char*>(text), code));
}
inline char* strfindany(char* text, const char* set) {
  return const_cast<char*>(strfindany(static_cast<const char*>(text), set));
}
inline char* strfind(char* text, const char* needle) {
  return const_cast<char*>(strfind(static_cast<const char*>(text), needle));
}
inline char* strfindi(char* text, const char* needle) {
  return const_cast<char*>(strfindi(static_cast<const char*>(text), needle));
}
// Code point of character index (and the position after it).
StrGetResult strgetat(const char* text, int index);
// Replaces character index by code; returns new width minus old width. An
// index at or past the end changes nothing.
int strsetchar(char* text, int index, int32_t code);
// Inserts code before character index; returns its width.
int strinsertchar(char* text, int index, int32_t code);
// Removes character index; returns minus its width (0 past the end).
int strdeletechar(char* text, int index);
// Case conversion in place; it never lengthens the text (a malformed
// character whose mapping would need more bytes is left unchanged).
char* strupper(char* text);
char* strlower(char* text);
// Tokenizer: a null text continues after the previous token. Delimiters are
// replaced in place by a zero byte.
char* strtoken(char* text, const char* delimiters);
// True when every character is a space, a full stop or a digit.
bool strisnumber(const char* text);
// Copies the file-name part of path (after the last '\\' or '/') into buffer;
// returns 0 and writes nothing when it needs more than bufferBytes.
int StripPath(const char* path, char* buffer, int bufferBytes);

// ---- Character classes and case mapping -------------------------------------

bool CharIsDigit(int32_t code);
bool CharIsAlpha(int32_t code);
bool CharIsAlnum(int32_t code);
bool CharIsPrintable(int32_t code);
bool CharIsSpace(int32_t code);
// Case mapping covers ASCII, Latin-1 and Latin Extended-A.
int32_t CharToLower(int32_t code);
int32_t CharToUpper(int32_t code);

// ---- Conversions (destinations must be large enough; all terminate) ---------

void Latin1ToUtf8(char* dest, const char* latin1);
// U+0080..U+009F are dropped; code points outside 0..0xFF become 127.
void Utf8ToLatin1(char* dest, const char* text);
void Ucs2ToUtf8(char* dest, const uint16_t* ucs2);
void Utf8ToUcs2(uint16_t* dest, const char* text);
