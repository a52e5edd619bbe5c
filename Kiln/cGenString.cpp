// cGenString (see cGenString.h for the forms and rules). Buffers come from
// the heap through new and delete, which the game routes to its own heap.
#include "Kiln/cGenString.h"

#include <cstring>
#include <functional>
#include <new>

#include "Kiln/Utf8.h"
#include "Kiln/cGenStringArray.h"
#include "Kiln/strformat.h"

namespace {

const char kEmptyText[1] = {0};

inline bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// strprev that never steps in front of the text's first byte.
const char* PrevWithin(const char* start, const char* p) {
  // At the first byte the step stays put, so loops that walk backwards must test for the start
  // themselves.
  if (p <= start) return start;
  --p;
  while (p > start && IsContinuation(*p)) --p;
  return p;
}

// Gives null instead of throwing, which lets the callers keep the old buffer when memory runs out.
char* NewBuffer(size_t bytes) { return new (std::nothrow) char[bytes]; }

}  // namespace

const char* cGenString::EmptyText() { return kEmptyText; }

cGenString::cGenString() = default;

cGenString::cGenString(const char* text) { Assign(text); }

// Copies the text only: the new string is growable with the default flags, whatever form other
// has.
cGenString::cGenString(const cGenString& other) { Splice(0, -1, other, 0, -1, &GrowCallback); }

cGenString::cGenString(const char* text, int count, bool resizable)
    : mFlags(kConstructed | (resizable ? kResizable : 0u)) {
  Splice(0, -1, cGenStringView(text), 0, count, &GrowCallback);
}

cGenString::cGenString(int capacityBytes, bool resizable) : mFlags(kConstructed | (resizable ? kResizable : 0u)) {
  if (capacityBytes < 0) return;
  mpData = NewBuffer(static_cast<size_t>(capacityBytes) + 1);
  if (mpData == nullptr) return;
  std::memset(mpData, 0, static_cast<size_t>(capacityBytes) + 1);
  // Set only once the buffer exists; after a failed allocation the string stays the empty one with
  // capacity 0.
  mCapacity = static_cast<uint32_t>(capacityBytes) + 1;
}

cGenString::~cGenString() {
  if (IsHeapForm()) {
    delete[] mpData;
    // Cleared so that ReleaseOwned, called next, cannot free the same buffer again.
    mpData = nullptr;
  }
  ReleaseOwned();
}

cGenString& cGenString::operator=(const cGenString& other) {
  Assign(other);
  return *this;
}

void cGenString::InitFixed(char* storage, uint32_t bytes, const char* text) {
  // Must come before the flags change, since IsHeapForm reads them to tell whether the old buffer
  // is the heap's.
  if (IsHeapForm()) delete[] mpData;
  mpData = storage;
  mCapacity = bytes;
  mFlags = kConstructed | kInline;
  // Establishes the zero tail that Splice counts on. It also means text must not lie inside
  // storage, as it would be wiped before being copied.
  std::memset(storage, 0, bytes);
  Splice(0, -1, cGenStringView(text), 0, -1, nullptr);
}

void cGenString::InitView(const char* text) {
  if (IsHeapForm()) delete[] mpData;
  // The const is cast away only to fit the member; the view capacity set below makes Splice and
  // the other edits refuse to write.
  mpData = const_cast<char*>(text != nullptr ? text : kEmptyText);
  mCapacity = kViewCapacity;
  mFlags = 0;
}

void cGenString::ReleaseOwned() {
  if ((mFlags & kOwned) != 0 && mpData != nullptr) delete[] mpData;
  mpData = nullptr;
}

int cGenString::Room() const {
  if (mpData == nullptr) return 0;
  // A view's capacity is a marker and not a size, so its room is the length of its text.
  if (IsView()) return strbytes(mpData);
  return static_cast<int>(mCapacity) - 1;
}

int cGenString::Length() const { return strlength(Text()); }
int cGenString::Bytes() const { return strbytes(Text()); }

// ---- Edits ------------------------------------------------------------------

bool cGenString::Splice(int destStart, int destLength, const cGenString& source, int sourceStart, int sourceLength,
                        GrowFn grow) {
  // Every size and offset is worked out before the first byte moves, so a refusal leaves the text
  // as it was. Example: in "abcdef", replacing 3 characters from index 1 by "X" gives destBytes 3,
  // delta -2 and newTotal 4; the tail "ef" moves from offset 4 to 2, two bytes are cleared, and
  // "X" lands at 1: "aXef".
  if (IsView()) return false;
  const char* src = source.Text();
  // A source inside this buffer would move under the edit: splice from a copy.
  if (mpData != nullptr && std::less_equal<const char*>()(mpData, src) &&
      std::less<const char*>()(src, mpData + mCapacity)) {
    const cGenString copy(src);
    // Even an empty text gets a 4-byte buffer when copied, so null here means that memory ran out.
    if (copy.mpData == nullptr) return false;
    return Splice(destStart, destLength, copy, sourceStart, sourceLength, grow);
  }

  const bool whole = destStart == 0 && destLength == -1;
  int64_t oldTotal = 0;
  int64_t destOffset = 0;
  int64_t destBytes = 0;
  if (mpData != nullptr) {
    if (whole) {
      // The bytes after the terminator are zero, so the whole buffer can be
      // replaced without measuring the old text.
      oldTotal = destBytes = static_cast<int64_t>(mCapacity) - 1;
    } else {
      oldTotal = strbytes(mpData);
      destOffset = destStart == -1 ? oldTotal : stroffset(mpData, destStart);
      destBytes = destLength == -1 ? oldTotal - destOffset : stroffset(mpData + destOffset, destLength);
    }
  }

  const int64_t sourceOffset = stroffset(src, sourceStart);
  const int64_t sourceBytes =
      sourceLength == -1 ? strbytes(src) - sourceOffset : stroffset(src + sourceOffset, sourceLength);
  const int64_t delta = sourceBytes - destBytes;
  const int64_t newTotal = oldTotal + delta;

  if (newTotal + 1 > static_cast<int64_t>(mCapacity)) {
    // The grow function takes an int, hence the upper limit on the total.
    if (grow == nullptr || newTotal >= 0x7FFFFFFF) return false;
    grow(*this, static_cast<int>(newTotal));
    // The grow function returns nothing, so success is read from the capacity. The positions above
    // are offsets and stay valid when the buffer is replaced.
    if (mpData == nullptr || newTotal + 1 > static_cast<int64_t>(mCapacity)) return false;
  }

  if (sourceBytes != destBytes) {
    const int64_t tail = oldTotal - destOffset - destBytes;
    // The tail has to move before the source is written, or a longer source would overwrite it.
    if (tail != 0) {
      std::memmove(mpData + destOffset + sourceBytes, mpData + destOffset + destBytes, static_cast<size_t>(tail));
    }
    if (delta >= 0) {
      mpData[newTotal] = 0;
    } else {
      std::memset(mpData + newTotal, 0, static_cast<size_t>(-delta));
    }
  } else if (whole) {
    mpData[newTotal] = 0;
  }
  if (sourceBytes != 0) std::memmove(mpData + destOffset, src + sourceOffset, static_cast<size_t>(sourceBytes));
  return true;
}

bool cGenString::Assign(const cGenString& other) { return Splice(0, -1, other, 0, -1, OwnGrow()); }
bool cGenString::Assign(const char* text) { return Assign(cGenStringView(text)); }
bool cGenString::Append(const cGenString& other) { return Splice(-1, 0, other, 0, -1, OwnGrow()); }
bool cGenString::Append(const char* text) { return Append(cGenStringView(text)); }

bool cGenString::AppendChar(int32_t code, GrowFn grow) {
  // Zero-filled, so the encoded character is already terminated when it is read through the view.
  char bytes[kMaxCharBytes + 1] = {};
  strput(bytes, code);
  return Splice(-1, 0, cGenStringView(bytes), 0, 1, grow);
}

int cGenString::ReplaceChar(int32_t oldCode, int32_t newCode, GrowFn grow) {
  if (IsView()) return -1;
  if (mpData == nullptr) return 0;
  const int newWidth = strcharwidth(newCode);
  int64_t total = strbytes(mpData);
  int64_t offset = 0;
  int replaced = 0;
  for (;;) {
    const StrGetResult s = strget(mpData + offset);
    if (s.mCode == 0) return replaced;
    const int oldWidth = static_cast<int>(s.mpNext - (mpData + offset));
    if (s.mCode != oldCode) {
      offset += oldWidth;
      continue;
    }
    // The width of the character found, not of oldCode: a malformed
    // sequence may be longer than the code point it decodes to.
    const int delta = newWidth - oldWidth;
    // Only a wider replacement can run out of room; total is kept up to date so the text is not
    // measured again for each one.
    if (delta > 0 && total + delta + 1 > static_cast<int64_t>(mCapacity)) {
      if (grow == nullptr) return -1;
      grow(*this, static_cast<int>(total + delta));
      if (mpData == nullptr || total + delta + 1 > static_cast<int64_t>(mCapacity)) return -1;
    }
    strsetchar(mpData + offset, 0, newCode);
    total += delta;
    // Steps past the new character, so it is not examined again even when newCode equals oldCode.
    offset += newWidth;
    ++replaced;
    // Byte total is the new terminator; the old text's leftover bytes behind it are cleared. Going
    // from 3 bytes to 1 in a 5-byte text makes total 3 and clears byte 4.
    if (delta < -1) std::memset(mpData + total + 1, 0, static_cast<size_t>(-delta - 1));
    if (newCode == 0) return replaced;  // the text ends here now
  }
}

void cGenString::Truncate(int n) {
  if (IsView() || mpData == nullptr) return;
  const int total = strbytes(mpData);
  int cut;
  if (n >= 0) {
    cut = stroffset(mpData, n);
  } else {
    const char* p = mpData + total;
    // Steps back by whole characters and stops at the start, so dropping more than there are
    // empties the text.
    for (int i = 0; i < -n && p > mpData; ++i) p = PrevWithin(mpData, p);
    cut = static_cast<int>(p - mpData);
  }
  // Clears all the cut bytes and not just the first, because a whole-string Splice assumes zeros
  // after the terminator.
  std::memset(mpData + cut, 0, static_cast<size_t>(total - cut));
}

void cGenString::TrimLeft() {
  if (IsView() || mpData == nullptr) return;
  const char* p = mpData;
  for (;;) {
    const StrGetResult s = strget(p);
    if (s.mCode == 0 || !CharIsSpace(s.mCode)) break;
    p = s.mpNext;
  }
  const int skipped = static_cast<int>(p - mpData);
  if (skipped == 0) return;
  const int total = strbytes(mpData);
  std::memmove(mpData, mpData + skipped, static_cast<size_t>(total - skipped));
  // The move leaves the terminator out; this clear supplies it. For two spaces and "ab", total is
  // 4 and skipped 2: "ab" moves to the front and bytes 2 and 3 become zero.
  std::memset(mpData + total - skipped, 0, static_cast<size_t>(skipped));
}

void cGenString::TrimRight() {
  if (IsView() || mpData == nullptr) return;
  const int total = strbytes(mpData);
  const char* end = mpData + total;
  while (end > mpData) {
    // Goes back to the start of a character before decoding, so spaces of several bytes are
    // recognised.
    const char* p = PrevWithin(mpData, end);
    if (!CharIsSpace(strget(p).mCode)) break;
    end = p;
  }
  std::memset(mpData + (end - mpData), 0, static_cast<size_t>(total - (end - mpData)));
}

int cGenString::Format(const char* format, va_list args) {
  if (IsView()) return 0;
  const int room = Room();
  const bool resizable = (mFlags & kResizable) != 0 && IsHeapForm();
  if (room <= 0 && !resizable) return 0;
  int size = room;
  if (resizable) {
    va_list measure;
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_copy(measure, args);
    size = vstrformat(nullptr, format, measure);
    va_end(measure);
  }
  if (size == 0) {
    if (mpData != nullptr) std::memset(mpData, 0, static_cast<size_t>(room) + 1);
    return 0;
  }
  // True only for a resizable string, since otherwise size equals room. The new buffer is obtained
  // before the old one is deleted, so a failure keeps the old text.
  if (size > room) {
    char* buffer = NewBuffer(static_cast<size_t>(size) + 1);
    if (buffer == nullptr) return 0;
    delete[] mpData;
    mpData = buffer;
    mCapacity = static_cast<uint32_t>(size) + 1;
  }
  // A string that may not be replaced is written with its room as the
  // bound: the text is cut, never written past the buffer.
  const int written =
      resizable ? vstrformat(mpData, format, args) : vstrnformat(mpData, static_cast<int>(mCapacity), format, args);
  // Clears to the end of the buffer, as the former text may have been longer than the new one.
  std::memset(mpData + written, 0, mCapacity - static_cast<uint32_t>(written));
  return written;
}

int FormatString(cGenString& string, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = string.Format(format, args);
  va_end(args);
  return written;
}

// Format is the one method here that heeds this bit. The other edits take OwnGrow, which goes by
// the storage form, so a heap string with the bit clear still grows on Append.
void cGenString::SetResizable(bool on) {
  if (on) {
    mFlags |= kResizable;
  } else {
    mFlags &= ~kResizable;
  }
}

// ---- Queries ------------------------------------------------------------------

const char* cGenString::CharAt(int n) const {
  const char* text = Text();
  return text + stroffset(text, n);
}

int cGenString::FindChar(int32_t code, int start) const {
  const char* p = Text();
  // Characters differ in width, so the scan decodes from the first one even when start is larger.
  // Code 0 is never found, because the terminator ends the search first.
  for (int index = 0;; ++index) {
    const int32_t c = strget(&p);
    if (c == 0) return -1;
    if (index >= start && c == code) return index;
  }
}

int cGenString::FindLastChar(int32_t code) const {
  const char* p = Text();
  int found = -1;
  for (int index = 0;; ++index) {
    const int32_t c = strget(&p);
    if (c == 0) return found;
    if (c == code) found = index;
  }
}

void cGenString::Substring(cGenString& out, int start, int count) const {
  // When out is this string, Splice notices the overlap and works from a copy. A fixed out that is
  // too small keeps its old text.
  out.Splice(0, -1, *this, start, count, out.OwnGrow());
  out.SetResizable(false);
}

cGenStringArray* cGenString::Split(int32_t separator) const {
  auto* array = new (std::nothrow) cGenStringArray();
  if (array == nullptr) return nullptr;
  const char* text = Text();
  if (*text == 0) return array;

  // One part more than there are separators: "a,,b" gives 3, the middle one empty. Counting comes
  // first because Resize destroys the elements and can only be done once.
  int count = 1;
  for (const char* p = text;;) {
    const int32_t c = strget(&p);
    if (c == 0) break;
    if (c == separator) ++count;
  }
  if (!array->Resize(count)) return array;

  const char* part = text;
  int partChars = 0;
  int element = 0;
  for (const char* p = text;;) {
    const StrGetResult s = strget(p);
    // The terminator closes the last part just as a separator closes the others.
    if (s.mCode == 0 || s.mCode == separator) {
      (*array)[element++].Splice(0, -1, cGenStringView(part), 0, partChars, &GrowCallback);
      if (s.mCode == 0) break;
      part = s.mpNext;
      partChars = 0;
    } else {
      ++partChars;
    }
    p = s.mpNext;
  }
  return array;
}

bool cGenString::operator==(const cGenString& other) const { return strcompare(Text(), other.Text()) == 0; }
// Has to keep the same order as strcompare, since cFieldMap bisects with one and tests for equal
// names with the other.
bool cGenString::operator<(const cGenString& other) const { return strcompare(Text(), other.Text()) < 0; }

// ---- Buffer management ----------------------------------------------------------

void cGenString::GrowCallback(cGenString& string, int neededBytes) { string.Reserve(neededBytes); }

// Takes the smallest power of two above n: n = 10 gives 16 bytes with room for 15, n = 4 gives 8.
// From n = 0x40000000 on it returns without growing, which Splice detects by checking the capacity
// again.
void cGenString::Reserve(int n) {
  if (mpData != nullptr && Room() >= n) return;
  uint64_t size = 4;
  while (size <= static_cast<uint64_t>(n > 0 ? n : 0)) size <<= 1;
  if (size - 1 > 0x7FFFFFFE) return;
  Resize(static_cast<int>(size - 1));
}

void cGenString::EnsureCapacity(int n) {
  // Unlike Reserve, this allocates nothing for n = 0 on a string without a buffer.
  if (Room() < n) Resize(n);
}

bool cGenString::Resize(int n) {
  if (!IsHeapForm() || n < 0 || n >= 0x7FFFFFFF) return false;
  const int room = Room();
  if (n == room) return true;
  if (mpData != nullptr && n < room) {
    const int bytes = strbytes(mpData);
    // Shrinking stops at the length of the text, so no character is lost.
    if (n < bytes) n = bytes;
  }
  char* buffer = NewBuffer(static_cast<size_t>(n) + 1);
  if (buffer == nullptr) return false;
  if (mpData == nullptr) {
    std::memset(buffer, 0, static_cast<size_t>(n) + 1);
  } else if (n < room) {
    // Byte n is the terminator or one of the zeros after it, so the shortened copy is still
    // terminated.
    std::memcpy(buffer, mpData, static_cast<size_t>(n) + 1);
  } else {
    std::memcpy(buffer, mpData, static_cast<size_t>(room) + 1);
    // Growing from room 3 to 7 copies 4 bytes and clears the other 4.
    std::memset(buffer + room + 1, 0, static_cast<size_t>(n - room));
  }
  delete[] mpData;
  mpData = buffer;
  mCapacity = static_cast<uint32_t>(n) + 1;
  return true;
}

void cGenString::Free() {
  if (!IsHeapForm()) return;
  delete[] mpData;
  mpData = nullptr;
  // Capacity 0 makes the next edit ask for a new buffer; the flags stay, so the string remains
  // usable.
  mCapacity = 0;
}
