// cBinSerialiser (see cBinSerialiser.h).
#include "core/serial/cBinSerialiser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/Checksum.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/serial/SerialiserText.h"
#include "core/serial/cSerialiseObject.h"

static_assert(std::endian::native == std::endian::little, "the binary form is read and written in place");

namespace {

const char* Printable(const char* name) { return name != nullptr ? name : "<NULL>"; }

// Assigns a text of length bytes (not terminated) to the string: a growable
// string grows, a fixed one takes what fits at a character boundary. True
// when all of it fitted.
bool AssignBytes(cGenString& string, const char* text, uint32_t length) {
  string.Assign("");
  if (!string.IsFixed()) string.Reserve(static_cast<int>(length));
  char* data = string.Data();
  if (data == nullptr || string.Capacity() == 0) return length == 0;
  const uint32_t room = string.Capacity() - 1;
  const uint32_t kept = length <= room ? length : SerialiserText::FittingBytes(text, length, room);
  std::memcpy(data, text, kept);
  data[kept] = 0;
  return kept == length;
}

}  // namespace

uint32_t cBinSerialiser::Key(const char* name) {
  if (name == nullptr) return 0;
  return Crc32(name, std::strlen(name), 0xFFFFFFFFu);
}

cBinSerialiser::cBinSerialiser(cStream* stream, uint32_t options, float expectedVersion)
    : cSerialiser(stream, options, expectedVersion),
      mFlags(kVersion << 16 | ((options & UnkeyedBinary) != 0 ? 0u : kKeyedFlag)) {
  mKind = kKindBinary;
}

cBinSerialiser::~cBinSerialiser() { FreeBuffer(); }

void cBinSerialiser::FreeBuffer() {
  mpBuffer.Reset();
  mSize = 0;
  mCursor = 0;
}

// ---- Open and Close -------------------------------------------------------------------

bool cBinSerialiser::Open() {
  mbOpen = true;
  if (mbSaving) {
    WriteWord(mFlags);
    BeginObject("Root", kObjectPlain);
    Serialise("FileVersion", &mExpectedVersion, -kFloatLimit, kFloatLimit);
    SetUpDynamicCreation();
    return true;
  }

  const int64_t size = mpStream != nullptr ? mpStream->GetRemaining() : -1;
  bool usable = size >= 0 && size <= kMaxFileBytes;
  if (usable) {
    // The file lives only until Close: top of the heap.
    SetNextFileAllocation(0, StreamAlignment());
    mpBuffer.Reset(new (std::nothrow) char[size > 0 ? static_cast<size_t>(size) : 1]);
    mSize = static_cast<uint32_t>(size);
    usable = mpBuffer != nullptr &&
             (size == 0 || mpStream->Read(mpBuffer.Get(), static_cast<int32_t>(size)) == static_cast<int32_t>(size));
  }
  if (usable && mSize < 4) {
    Report(kSeverityUnusable, "Bin file %s is too short", GetFileName());
    usable = false;
  }
  if (!usable) {
    FreeBuffer();
    CloseSummary();
    return false;
  }

  mCursor = 0;
  mNodeCount = 0;
  mNodeStack[mNodeCount++] = 0;
  mFlags = WordAt(0);
  mCursor = 4;
  const uint32_t version = mFlags >> 16;
  if (version != kVersion) {
    Report(kSeverityWarning, "Obsolete bin file %s. Expected v%d, found v%d", GetFileName(), kVersion, version);
    if (version != 0) {
      Report(kSeverityBadVersion, "Bin file %s has unknown version %d", GetFileName(), version);
    } else {
      mBeginMarker = kOldBeginMarker;
      mEndMarker = kOldEndMarker;
    }
  }
  BeginObject("Root", kObjectPlain);
  Serialise("FileVersion", &mFileVersion, -kFloatLimit, kFloatLimit);
  if (!(mFileVersion == mExpectedVersion)) {
    Report(kSeverityWarning, "File versions do not match.  Expected '%f', file is '%f'",
           static_cast<double>(mExpectedVersion), static_cast<double>(mFileVersion));
  }
  SetUpDynamicCreation();
  return true;
}

bool cBinSerialiser::Close() {
  FinishDynamicCreation();
  EndObject("Root");
  if (mDepth != 0) {
    Report(kSeverityWarning, "BeginObject/EndObject pairs did not match! bad things will probably happen now :(");
  }
  bool result = true;
  if (mbSaving) result = mpStream != nullptr && mpStream->IsUsable();
  FreeBuffer();
  CloseSummary();
  FlushLog();
  return result;
}

// ---- Saving helpers ---------------------------------------------------------------------

bool cBinSerialiser::WriteBytes(const void* data, uint32_t bytes) {
  if (mpStream == nullptr) return false;
  if (bytes == 0) return true;
  return mpStream->Write(data, static_cast<int32_t>(bytes)) == static_cast<int32_t>(bytes);
}

bool cBinSerialiser::WriteWord(uint32_t word) { return WriteBytes(&word, 4); }

bool cBinSerialiser::WriteKey(const char* name) { return !IsKeyed() || WriteWord(Key(name)); }

bool cBinSerialiser::WriteText(const char* name, const char* text, uint32_t bytes) {
  if (bytes > kMaxTextBytes) {
    Report(kSeverityUnusable, "Text '%s' of %u bytes is too long for a binary file", Printable(name), bytes);
    return false;
  }
  const uint16_t length = static_cast<uint16_t>(bytes);
  bool ok = WriteKey(name);
  ok = WriteBytes(&length, 2) && ok;
  return WriteBytes(text, bytes) && ok;
}

template <typename T>
bool cBinSerialiser::SaveNumber(const char* name, T value) {
  const bool ok = WriteKey(name);
  return WriteBytes(&value, sizeof value) && ok;
}

// ---- Loading helpers --------------------------------------------------------------------

uint32_t cBinSerialiser::WordAt(uint32_t position) const {
  uint32_t word;
  std::memcpy(&word, mpBuffer.Get() + position, 4);
  return word;
}

bool cBinSerialiser::IsMarkerAt(uint32_t position) const {
  if (position > mSize || mSize - position < 4) return false;
  const uint32_t word = WordAt(position);
  return word == mBeginMarker || word == mEndMarker;
}

namespace {

// Jumps a scan over the file from one byte that can start a word it looks
// for to the next: loaders look up every field and sibling by scanning the
// current object, most of them in damaged or older files that lack them, so
// the bytes between such places are passed at memchr's pace. The next place
// of each byte is kept while the scan moves forward towards the same stop.
class cWordStarts {
 public:
  static constexpr int kMaxBytes = 3;

  cWordStarts(const uint8_t* bytes, std::initializer_list<uint8_t> firsts) : mpBytes(bytes) {
    for (uint8_t first : firsts) {
      if (mCount < kMaxBytes) mFirsts[mCount++] = first;
    }
  }

  // The first position from `from` on, below `stop`, that holds one of the
  // bytes; `stop` when none does.
  uint32_t Next(uint32_t from, uint32_t stop) {
    if (from < mCachedFrom || stop != mCachedStop) {
      for (uint32_t& at : mNextAt) at = 0;
      mCachedStop = stop;
    }
    mCachedFrom = from;
    uint32_t nearest = stop;
    for (int i = 0; i < mCount; ++i) {
      if (mNextAt[i] < from) {
        const void* found = from < stop ? std::memchr(mpBytes + from, mFirsts[i], stop - from) : nullptr;
        mNextAt[i] = found != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - mpBytes) : stop;
      }
      if (mNextAt[i] < nearest) nearest = mNextAt[i];
    }
    return nearest > from ? nearest : from;
  }

 private:
  const uint8_t* mpBytes;
  uint8_t mFirsts[kMaxBytes] = {};
  int mCount = 0;
  uint32_t mNextAt[kMaxBytes] = {};
  uint32_t mCachedFrom = UINT32_MAX;
  uint32_t mCachedStop = 0;
};

}  // namespace

bool cBinSerialiser::FindField(const char* name, bool objectSought) {
  if (mpBuffer == nullptr || mNodeCount == 0) return false;
  if (!IsKeyed()) {
    // Values and objects come in call order: an object is the begin marker
    // at the cursor, whatever its name.
    if (objectSought) {
      if (mCursor > mSize || mSize - mCursor < 4 || WordAt(mCursor) != mBeginMarker) return false;
      mCursor += 4;
      return true;
    }
    return mCursor < mSize && !IsMarkerAt(mCursor);
  }
  const uint32_t key = name != nullptr ? Key(name) : mBeginMarker;
  const uint32_t start = mCursor;
  uint32_t position = mCursor;
  int level = 0;
  bool wrapped = false;
  // Only a byte that starts the key or a marker can start a word the scan
  // stops at.
  cWordStarts starts(reinterpret_cast<const uint8_t*>(mpBuffer.Get()),
                     {static_cast<uint8_t>(key), static_cast<uint8_t>(mBeginMarker), static_cast<uint8_t>(mEndMarker)});
  const uint32_t wordEnd = mSize >= 4 ? mSize - 3 : 0;  // positions below it hold a whole word
  // Once wrapped the scan ends where it began; skips of four bytes may step
  // over that point, so the test is "reached or passed".
  while (!(wrapped && position >= start) && position <= mSize && mSize - position >= 4) {
    const uint32_t word = WordAt(position);
    if (word == key) {
      if (name == nullptr) {
        if (mSize - position < 8) break;
        mCursor = position + 8;
        return true;
      }
      if (level == 0 || (level == 1 && objectSought)) {
        mCursor = position + 4;
        return true;
      }
      position += 4;
    } else if (word == mBeginMarker) {
      ++level;
      position += 4;
    } else if (word == mEndMarker) {
      if (level > 0) {
        --level;
        position += 4;
      } else {
        // The end of the current object: on from its start, once.
        if (wrapped) break;
        wrapped = true;
        position = CurrentStart();
      }
    } else {
      position = starts.Next(position + 1, wrapped && start < wordEnd ? start : wordEnd);
    }
  }
  mCursor = position <= mSize ? position : mSize;
  return false;
}

bool cBinSerialiser::ReadBytes(void* destination, uint32_t bytes) {
  if (!CanRead(bytes)) return false;
  if (bytes > 0) std::memcpy(destination, mpBuffer.Get() + mCursor, bytes);
  mCursor += bytes;
  return true;
}

bool cBinSerialiser::CanRead(uint32_t bytes) const {
  if (mpBuffer == nullptr || mCursor > mSize || mSize - mCursor < bytes) return false;
  // Only a byte that starts the end marker can start one.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(mpBuffer.Get());
  const uint32_t wordEnd = mSize >= 4 ? mSize - 3 : 0;
  const uint32_t stop = std::min(mCursor + bytes, wordEnd);
  for (uint32_t position = mCursor; position < stop; ++position) {
    const void* found = std::memchr(base + position, static_cast<uint8_t>(mEndMarker), stop - position);
    if (found == nullptr) return true;
    position = static_cast<uint32_t>(static_cast<const uint8_t*>(found) - base);
    if (WordAt(position) == mEndMarker) return false;
  }
  return true;
}

bool cBinSerialiser::ReadText(const char** text, uint32_t* bytes) {
  const uint32_t start = mCursor;
  uint16_t length = 0;
  if (!ReadBytes(&length, 2)) return false;
  if (!CanRead(length)) {
    mCursor = start;
    return false;
  }
  *text = mpBuffer.Get() + mCursor;
  *bytes = length;
  mCursor += length;
  return true;
}

bool cBinSerialiser::LoadText(const char* name, const char* missingFormat, const char** text, uint32_t* bytes) {
  if (FindField(name, false) && ReadText(text, bytes)) return true;
  Report(kSeverityMissing, missingFormat, Printable(name));
  return false;
}

template <typename T>
bool cBinSerialiser::LoadNumber(const char* name, T* value) {
  T read;
  if (!FindField(name, false) || !ReadBytes(&read, sizeof read)) {
    Report(kSeverityMissing, "Couldn't find '%s' under parent node", Printable(name));
    return false;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(read)) {
      Report(kSeverityWarning, "'%s' is not a number; kept its value", Printable(name));
      return true;
    }
  }
  *value = read;
  return true;
}

bool cBinSerialiser::PushNode(uint32_t position, const char* name) {
  if (mNodeCount >= kNodeStackEntries) {
    Report(kSeverityUnusable, "Objects nest too deep at '%s'", Printable(name));
    return false;
  }
  mNodeStack[mNodeCount++] = position;
  return true;
}

// ---- Objects ------------------------------------------------------------------------------

bool cBinSerialiser::EnterObject(const char* name, int32_t mode, bool report) {
  cGenStringFixed<kObjectNameBytes> converted;
  if (!ConvertObjectName(name, converted)) return false;
  if (name == nullptr && mNodeCount > 0) mCursor = CurrentStart();
  if (!FindField(name != nullptr ? converted.Text() : nullptr, true)) {
    if (report) Report(kSeverityMissing, "Couldn't find node '%s'", name != nullptr ? converted.Text() : "<NULL>");
    return false;
  }
  if (!PushNode(mCursor, converted.Text())) return false;
  // Unkeyed files hold the name of a named object at its start: read it so
  // that the values after it come in order.
  if (!IsKeyed() && mode == kObjectNamed) {
    const char* text = nullptr;
    uint32_t bytes = 0;
    mNodeName.Assign("");
    if (ReadText(&text, &bytes)) AssignBytes(mNodeName, text, bytes);
  }
  return true;
}

bool cBinSerialiser::BeginObject(const char* name, int32_t mode) {
  ++mDepth;
  if (mbSaving) {
    cGenStringFixed<kObjectNameBytes> converted;
    if (!ConvertObjectName(name, converted)) {
      --mDepth;
      return false;
    }
    bool ok = WriteWord(mBeginMarker);
    ok = WriteKey(converted.Text()) && ok;
    if (mode == kObjectNamed) {
      const char* text = name != nullptr ? name : "";
      ok = WriteText(kObjectNameField, text, static_cast<uint32_t>(std::strlen(text))) && ok;
    }
    return ok;
  }
  if (!EnterObject(name, mode, true)) {
    --mDepth;
    return false;
  }
  return true;
}

bool cBinSerialiser::EndObject(const char* name) {
  --mDepth;
  if (mbSaving) return WriteWord(mEndMarker);
  if (mpBuffer == nullptr || mNodeCount <= 1) return false;
  int level = 0;
  // Only a byte that starts a marker can start one: skip to the next such.
  cWordStarts starts(reinterpret_cast<const uint8_t*>(mpBuffer.Get()),
                     {static_cast<uint8_t>(mBeginMarker), static_cast<uint8_t>(mEndMarker)});
  const uint32_t wordEnd = mSize >= 4 ? mSize - 3 : 0;
  for (uint32_t position = mCursor; position <= mSize && mSize - position >= 4;) {
    const uint32_t word = WordAt(position);
    if (word == mBeginMarker) {
      ++level;
      position += 4;
    } else if (word == mEndMarker) {
      if (level == 0) {
        mCursor = position + 4;
        --mNodeCount;
        return true;
      }
      --level;
      position += 4;
    } else {
      position = starts.Next(position + 1, wordEnd);
    }
  }
  return false;
}

bool cBinSerialiser::FindNextSibling(const char* name) {
  if (mpBuffer == nullptr || mNodeCount <= 1) return false;
  cGenStringFixed<kObjectNameBytes> converted;
  if (name != nullptr && !ConvertObjectName(name, converted)) return false;
  const bool compareNames = name != nullptr && IsKeyed();
  const uint32_t key = compareNames ? Key(converted.Text()) : 0;
  int level = 0;
  cWordStarts starts(reinterpret_cast<const uint8_t*>(mpBuffer.Get()),
                     {static_cast<uint8_t>(mBeginMarker), static_cast<uint8_t>(mEndMarker)});
  const uint32_t wordEnd = mSize >= 4 ? mSize - 3 : 0;
  for (uint32_t position = mCursor; position <= mSize && mSize - position >= 4;) {
    const uint32_t word = WordAt(position);
    if (word == mBeginMarker) {
      if (level == -1) {
        const uint32_t after = position + 4 + (IsKeyed() ? 4u : 0u);
        if (after > mSize) break;
        if (!compareNames || WordAt(position + 4) == key) {
          mCursor = after;
          mNodeStack[mNodeCount - 1] = after;
          return true;
        }
      }
      ++level;
      position += 4;
    } else if (word == mEndMarker) {
      if (--level < -1) break;
      position += 4;
    } else {
      position = starts.Next(position + 1, wordEnd);
    }
  }
  mCursor = CurrentStart();
  return false;
}

bool cBinSerialiser::NextSibling(const char* name) {
  if (mbSaving) {
    // A list saved with the loader's calls: each sibling is its own object.
    EndObject(name);
    return BeginObject(name, kObjectPlain);
  }
  return FindNextSibling(name);
}

bool cBinSerialiser::FirstSibling(const char* name) {
  if (mbSaving) return NextSibling(name);
  if (mpBuffer == nullptr || mNodeCount <= 1) return false;
  --mNodeCount;
  --mDepth;
  mCursor = CurrentStart();
  return BeginObject(name, kObjectPlain);
}

int cBinSerialiser::CountChildren(const char* name) {
  if (mbSaving || mpBuffer == nullptr) return 0;
  const uint32_t cursor = mCursor;
  const int nodeCount = mNodeCount;
  const int32_t depth = mDepth;
  int count = 0;
  if (EnterObject(name, kObjectPlain, false)) {
    count = 1;
    while (FindNextSibling(name)) ++count;
  }
  mCursor = cursor;
  mNodeCount = nodeCount;
  mDepth = depth;
  return count;
}

const char* cBinSerialiser::GetNodeName() {
  if (mbSaving || mpBuffer == nullptr || mNodeCount <= 1) return "";
  if (!IsKeyed()) return mNodeName.Text();
  const uint32_t cursor = mCursor;
  mCursor = CurrentStart();
  const char* text = nullptr;
  uint32_t bytes = 0;
  mNodeName.Assign("");
  if (FindField(kObjectNameField, false) && ReadText(&text, &bytes)) AssignBytes(mNodeName, text, bytes);
  mCursor = cursor;
  return mNodeName.Text();
}

bool cBinSerialiser::SerialiseChild(SerialiseNode node, cSerialiseObject* object) {
  if (object == nullptr) return false;
  if (mbSaving) return object->Serialise(this);
  if (node == 0 || node > mSize) return false;
  const uint32_t cursor = mCursor;
  const int nodeCount = mNodeCount;
  if (!PushNode(static_cast<uint32_t>(node), "?")) return false;
  mCursor = static_cast<uint32_t>(node);
  object->Serialise(this);
  mNodeCount = nodeCount;
  mCursor = cursor;
  return true;
}

SerialiseNode* cBinSerialiser::GetCurrentNode(SerialiseNode* node) {
  if (node != nullptr) *node = mbSaving ? 0 : mCursor;
  return node;
}

// ---- Texts ----------------------------------------------------------------------------------

bool cBinSerialiser::SerialiseText(const char* name, char* text, uint32_t capacity) {
  if (mbSaving) {
    const char* saved = text != nullptr ? text : "";
    return WriteText(name, saved, static_cast<uint32_t>(std::strlen(saved)));
  }
  if (text == nullptr || capacity == 0) return false;
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find '%s' under parent node", &stored, &bytes)) return false;
  if (!SerialiserText::CopyBounded(stored, bytes, text, capacity)) {
    Report(kSeverityWarning, "String '%s: %s' has been truncated to %d characters", Printable(name), text,
           static_cast<int>(capacity) - 1);
  }
  return true;
}

bool cBinSerialiser::Serialise(const char* name, const char* text) {
  if (!mbSaving) return false;
  const char* saved = text != nullptr ? text : "";
  return WriteText(name, saved, static_cast<uint32_t>(std::strlen(saved)));
}

bool cBinSerialiser::Serialise(const char* name, char* text, int32_t size) {
  if (size < 1) return false;
  if (mbSaving) {
    const char* saved = text != nullptr ? text : "";
    const uint32_t bytes = static_cast<uint32_t>(std::strlen(saved));
    if (bytes >= static_cast<uint32_t>(size)) {
      Report(kSeverityWarning, "String '%s: %s' will be truncated to %d characters upon load", Printable(name), saved,
             size - 1);
    }
    return WriteText(name, saved, bytes);
  }
  if (text == nullptr) return false;
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find attribute '%s'", &stored, &bytes)) {
    text[0] = 0;
    return false;
  }
  if (!SerialiserText::CopyBounded(stored, bytes, text, static_cast<uint32_t>(size))) {
    Report(kSeverityWarning, "Warning: String '%s: %s' has been truncated to %d characters", Printable(name), text,
           size - 1);
  }
  return true;
}

bool cBinSerialiser::Serialise(const char* name, char** text) {
  if (text == nullptr) return false;
  if (mbSaving) return Serialise(name, static_cast<const char*>(*text));
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find '%s' under parent node", &stored, &bytes)) return false;
  return SerialiserText::ReplaceWithCopy(text, stored, bytes);
}

bool cBinSerialiser::SerialiseFixedString(const char* name, cGenString* string) {
  if (string == nullptr) return false;
  if (mbSaving) return WriteText(name, string->Text(), static_cast<uint32_t>(string->Bytes()));
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find '%s'", &stored, &bytes)) return false;
  if (!AssignBytes(*string, stored, bytes)) {
    Report(kSeverityWarning, "String '%s: %s' has been truncated to %d characters", Printable(name), string->Text(),
           static_cast<int>(string->Capacity()) - 1);
  }
  return true;
}

bool cBinSerialiser::Serialise(const char* name, cGenString* string) {
  if (string == nullptr) return false;
  if (mbSaving) return WriteText(name, string->Text(), static_cast<uint32_t>(string->Bytes()));
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find '%s'", &stored, &bytes)) return false;
  return AssignBytes(*string, stored, bytes);
}

bool cBinSerialiser::Serialise(const char* name, bool* value) {
  if (value == nullptr) return false;
  if (mbSaving) return Serialise(name, *value ? "true" : "false");
  const char* stored = nullptr;
  uint32_t bytes = 0;
  if (!LoadText(name, "Couldn't find '%s' under parent node", &stored, &bytes)) return false;
  char text[8];
  if (bytes >= sizeof text) return false;
  std::memcpy(text, stored, bytes);
  text[bytes] = 0;
  return SerialiserText::ParseBool(text, value);
}

// ---- Numbers ----------------------------------------------------------------------------------

template <typename T>
bool cBinSerialiser::SerialiseNumber(const char* name, T* value) {
  if (value == nullptr) return false;
  return mbSaving ? SaveNumber(name, *value) : LoadNumber(name, value);
}

bool cBinSerialiser::Serialise(const char* name, double* value, double minimum, double maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, float* value, float minimum, float maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum) { return false; }
bool cBinSerialiser::Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum) { return false; }
bool cBinSerialiser::Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) {
  return SerialiseNumber(name, value);
}
bool cBinSerialiser::Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) {
  return SerialiseNumber(name, value);
}

bool cBinSerialiser::Serialise(const char* name, uint32_t* bits, const KeyValueTable* table) {
  return SerialiseNumber(name, bits);
}

bool cBinSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table) {
  return false;
}

// ---- Arrays and raw blocks ----------------------------------------------------------------------

template <typename T>
bool cBinSerialiser::SerialiseArray(const char* name, T** array, uint32_t* count) {
  static_assert(sizeof(T) == 4);
  if (array == nullptr || count == nullptr) return false;
  if (mbSaving) {
    const uint32_t saved = *array != nullptr ? *count : 0;
    bool ok = WriteKey(name);
    ok = WriteBytes(&saved, 4) && ok;
    return WriteBytes(*array, saved * 4) && ok;
  }
  uint32_t stored = 0;
  if (!FindField(name, false) || !ReadBytes(&stored, 4)) {
    Report(kSeverityMissing, "Couldn't find '%s'", Printable(name));
    return false;
  }
  // A count can never ask for more than the bytes that are left.
  if (stored > (mSize - mCursor) / 4) {
    Report(kSeverityUnusable, "Array '%s' holds %u values but the file has room for %u", Printable(name), stored,
           (mSize - mCursor) / 4);
    return false;
  }
  T* fresh = new (std::nothrow) T[stored > 0 ? stored : 1]();
  if (fresh == nullptr) return false;
  bool ok = true;
  for (uint32_t i = 0; i < stored && ok; ++i) ok = ReadBytes(&fresh[i], 4);
  delete[] * array;
  *array = fresh;
  *count = stored;
  if (!ok) Report(kSeverityMissing, "Couldn't find '%s'", Printable(name));
  return ok;
}

bool cBinSerialiser::Serialise(const char* name, float** array, uint32_t* count) {
  return SerialiseArray(name, array, count);
}

bool cBinSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count) {
  return SerialiseArray(name, array, count);
}

bool cBinSerialiser::SerialiseRawConst(const char* name, const void* data, uint32_t size) {
  if (!mbSaving) {
    Report(kSeverityUnusable, "can't serialise %s to const value", Printable(name));
    return false;
  }
  if (data == nullptr && size > 0) return false;
  const bool ok = WriteKey(name);
  return WriteBytes(data, size) && ok;
}

bool cBinSerialiser::SerialiseRaw(const char* name, void* data, uint32_t size) {
  if (data == nullptr && size > 0) return false;
  if (mbSaving) return SerialiseRawConst(name, data, size);
  if (!FindField(name, false) || !ReadBytes(data, size)) {
    Report(kSeverityMissing, "Couldn't find '%s' under parent node", Printable(name));
    return false;
  }
  return true;
}
