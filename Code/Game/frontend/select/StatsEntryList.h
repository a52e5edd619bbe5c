// The entry list of the stats windows: the entries of one settings file in
// file order, read through a serialiser, and the search by key.
//
// Rules:
// - Each read starts from an empty list (a second load replaces the first,
//   never appends); a different entry count reallocates the array.
// - Texts are read through the serialiser's bounded 256-byte text read.
// - Missing attributes leave the field empty or 0 and fail nothing.
// - A key matches the first entry (file order) whose name is the key,
//   ignoring case; a name that only contains it ("rider10" for "rider1")
//   is another entry's.
// - Local to this wing.
#pragma once

#include <climits>
#include <cstdint>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cGenString.h"
#include "Kiln/cOwnedArray.h"
#include "core/serial/Serial.h"

struct StatsRowValue {
  cGenString mTitle;  // string-table name of the row label
  int32_t mValue = 0;
};

// Keys of one file: container, element, name attribute and per row the
// title and value attributes.
struct StatsFileKeys {
  const char* mContainer;
  const char* mElement;
  const char* mNameKey;
  const char* const* mTitleKeys;
  const char* const* mValueKeys;
};

template <typename Entry>
class StatsEntryList {
 public:
  bool Read(cSerialiser* s, const StatsFileKeys& keys) {
    mUsed = 0;
    if (!s->BeginObject(keys.mContainer, cSerialiser::kObjectPlain)) return false;
    const int32_t count = s->CountChildren(keys.mElement);
    mAnnounced = count;
    if (count <= 0) {
      s->EndObject(keys.mContainer);
      return false;
    }
    if (count != mCapacity) {
      mCapacity = 0;
      if (!mEntries.Allocate(size_t(count))) {
        DebugPrintf("Stats: no memory for %d entries of %s\n", static_cast<int>(count), s->GetFileName());
        s->EndObject(keys.mContainer);
        return false;
      }
      mCapacity = count;
    }
    if (!s->BeginObject(keys.mElement, cSerialiser::kObjectPlain)) {
      s->EndObject(keys.mContainer);
      return false;
    }
    char text[cXMLSerialiser::kTextBytes];
    for (int32_t i = 0; i < count; ++i) {
      Entry entry;
      text[0] = 0;
      s->Serialise(keys.mNameKey, text);
      entry.mName.Assign(text);
      for (int32_t r = 0; r < Entry::kRows; ++r) {
        text[0] = 0;
        s->Serialise(keys.mTitleKeys[r], text);
        entry.mStats[r].mTitle.Assign(text);
        s->Serialise(keys.mValueKeys[r], &entry.mStats[r].mValue, INT32_MIN, INT32_MAX);
      }
      mEntries[size_t(mUsed++)] = entry;
      if (i + 1 < count && !s->NextSibling(keys.mElement)) break;
    }
    s->EndObject(keys.mElement);
    s->EndObject(keys.mContainer);
    return true;
  }

  const Entry* Find(const char* key) const {
    if (key == nullptr) return nullptr;
    for (int32_t i = 0; i < mUsed; ++i) {
      if (strcomparei(mEntries[size_t(i)].mName.Text(), key) == 0) return &mEntries[size_t(i)];
    }
    return nullptr;
  }

  int32_t GetCount() const { return mUsed; }
  int32_t GetAnnounced() const { return mAnnounced; }
  const Entry* GetEntry(int32_t i) const { return i >= 0 && i < mUsed ? &mEntries[size_t(i)] : nullptr; }

 private:
  cOwnedArray<Entry> mEntries;
  int32_t mCapacity = 0;
  int32_t mUsed = 0;
  int32_t mAnnounced = 0;
};

// Opens an XML serialiser on the stream (messages logged, version 1.0) and
// hands it to the window's Serialise; false when the file cannot be opened
// as a document.
template <typename Window>
bool ReadStatsStream(Window* window, cStream* stream) {
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return false;
  const bool loaded = window->Serialise(&s);
  s.Close();
  return loaded;
}
