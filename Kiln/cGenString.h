// cGenString: the string class of the whole system. Zero-terminated UTF-8
// text with a capacity and a flags word, in three storage forms:
// - growable: a heap buffer that grows in powers of two (at least 4 bytes);
// - fixed: N bytes inside the object (`cGenStringFixed<N>`, N = 8, 32, 64,
//   128, 256, 512 in use); an edit that does not fit is refused and leaves
//   the string unchanged;
// - view: a read-only wrapper of an existing text for the length of one call
//   (`cGenStringView`); never edited.
//
// Rules:
// - Every edit goes through `Splice`; the grow function handed to it decides
//   whether the string may grow (null: fixed capacity).
// - Indexes and counts are characters; capacities and room are bytes.
// - A null buffer reads as the empty text everywhere.
// - The bytes after the terminator, up to the end of the former text, are
//   kept zero by every edit.
// - A failed allocation leaves the string as it was.
#pragma once

#include <cstdarg>
#include <cstdint>

class cGenStringArray;

class cGenString {
 public:
  // Flags word.
  static constexpr uint32_t kOwned = 1u << 0;        // plain destruction frees the buffer
  static constexpr uint32_t kResizable = 1u << 1;    // Format may replace the buffer by one that fits
  static constexpr uint32_t kConstructed = 1u << 2;  // set by every constructor, clear in views
  static constexpr uint32_t kInline = 1u << 3;       // the buffer is the object's own array (fixed form)
  // The capacity that marks a view; its length is measured.
  static constexpr uint32_t kViewCapacity = 0xFFFFFFFFu;

  // Called when an edit needs room for neededBytes of text (terminator not
  // counted); may replace the buffer.
  using GrowFn = void (*)(cGenString& string, int neededBytes);

  cGenString();
  explicit cGenString(const char* text);
  cGenString(const cGenString& other);
  // The first count characters of text (-1: all).
  cGenString(const char* text, int count, bool resizable);
  // A zero-filled buffer of exactly capacityBytes + 1 bytes.
  cGenString(int capacityBytes, bool resizable);
  ~cGenString();
  cGenString& operator=(const cGenString& other);

  // ---- Edits ----
  // Replaces characters destStart .. destStart + destLength of this string by
  // characters sourceStart .. sourceStart + sourceLength of source. destStart
  // -1 is the end (append); destLength and sourceLength -1 run to the end.
  // Returns false, changing nothing, when the result does not fit and there
  // is no grow function (or growing failed), or when this is a view.
  bool Splice(int destStart, int destLength, const cGenString& source, int sourceStart, int sourceLength, GrowFn grow);
  bool Assign(const cGenString& other);
  bool Assign(const char* text);
  bool Append(const cGenString& other);
  bool Append(const char* text);
  bool AppendChar(int32_t code, GrowFn grow);
  bool AppendChar(int32_t code) { return AppendChar(code, OwnGrow()); }
  // Number replaced, or -1 when a replacement needed more room than there is
  // and could not grow (the replacements before it stay).
  int ReplaceChar(int32_t oldCode, int32_t newCode, GrowFn grow);
  int ReplaceChar(int32_t oldCode, int32_t newCode) { return ReplaceChar(oldCode, newCode, OwnGrow()); }
  // n >= 0 keeps the first n characters; n < 0 drops the last -n.
  void Truncate(int n);
  void TrimLeft();
  void TrimRight();
  // Formats with the library's formatter. A resizable growable string gets a
  // buffer that fits; any other string is cut to its room, never overrun.
  // Returns the bytes of text written.
  int Format(const char* format, va_list args);
  void SetResizable(bool on);

  // ---- Queries ----
  // Pointer to character n; negative n counts from the end (-1 is the last).
  const char* CharAt(int n) const;
  int FindChar(int32_t code, int start) const;
  int FindLastChar(int32_t code) const;
  // count characters from start (-1: to the end) into out, resizable bit clear.
  void Substring(cGenString& out, int start, int count) const;
  // A new array (the caller deletes it), null only when memory runs out.
  cGenStringArray* Split(int32_t separator) const;
  bool operator==(const cGenString& other) const;
  bool operator<(const cGenString& other) const;

  const char* Text() const { return mpData != nullptr ? mpData : EmptyText(); }
  char* Data() { return mpData; }
  uint32_t Capacity() const { return mCapacity; }
  uint32_t Flags() const { return mFlags; }
  int Length() const;
  int Bytes() const;
  bool IsView() const { return mCapacity == kViewCapacity; }
  bool IsFixed() const { return (mFlags & kInline) != 0; }
  // The grow function this string's own edits use: null for fixed strings.
  GrowFn OwnGrow() const { return IsHeapForm() ? &GrowCallback : nullptr; }

  // ---- Buffer management ----
  static void GrowCallback(cGenString& string, int neededBytes);
  // Room for n bytes of text, growing to a power of two (at least 4 bytes).
  void Reserve(int n);
  // Room for n bytes of text, growing to exactly n + 1 bytes.
  void EnsureCapacity(int n);
  // Replaces the buffer by one of exactly n + 1 bytes (never fewer than the
  // text needs). Only growable strings have a buffer to replace.
  bool Resize(int n);
  void Free();
  // Destruction of the fixed and view forms: frees only an owned buffer.
  void ReleaseOwned();

  // The shared empty text.
  static const char* EmptyText();

 protected:
  // Fixed form over storage of the given bytes, then text spliced in without
  // a grow function (a text that does not fit leaves the string empty).
  void InitFixed(char* storage, uint32_t bytes, const char* text);
  void InitView(const char* text);

 private:
  bool IsHeapForm() const { return !IsView() && !IsFixed(); }
  int Room() const;

  char* mpData = nullptr;
  uint32_t mCapacity = 0;
  uint32_t mFlags = kResizable | kConstructed;
};

// Formats into the string (see cGenString::Format).
int FormatString(cGenString& string, const char* format, ...);

// A string with N bytes of its own.
template <uint32_t N>
class cGenStringFixed : public cGenString {
  static_assert(N >= 1, "a fixed string needs room for its terminator");

 public:
  cGenStringFixed() { InitFixed(mStorage, N, ""); }
  explicit cGenStringFixed(const char* text) { InitFixed(mStorage, N, text); }
  cGenStringFixed(const cGenStringFixed& other) : cGenString() { InitFixed(mStorage, N, other.Text()); }
  cGenStringFixed& operator=(const cGenStringFixed& other) {
    Assign(other);
    return *this;
  }

  void InitInline8(const char* text) requires(N == 8) { InitFixed(mStorage, N, text); }
  void InitInline32(const char* text) requires(N == 32) { InitFixed(mStorage, N, text); }
  void InitInline64(const char* text) requires(N == 64) { InitFixed(mStorage, N, text); }
  void InitInline128(const char* text) requires(N == 128) { InitFixed(mStorage, N, text); }
  void InitInline256(const char* text) requires(N == 256) { InitFixed(mStorage, N, text); }
  void InitInline512(const char* text) requires(N == 512) { InitFixed(mStorage, N, text); }

 private:
  char mStorage[N];
};

using cGenString8 = cGenStringFixed<8>;
using cGenString32 = cGenStringFixed<32>;
using cGenString64 = cGenStringFixed<64>;
using cGenString128 = cGenStringFixed<128>;
using cGenString256 = cGenStringFixed<256>;
using cGenString512 = cGenStringFixed<512>;

// A read-only view of a text (null reads as empty) for the length of a call.
class cGenStringView : public cGenString {
 public:
  explicit cGenStringView(const char* text) { InitView(text); }
  cGenStringView(const cGenStringView&) = delete;
  cGenStringView& operator=(const cGenStringView&) = delete;
};
