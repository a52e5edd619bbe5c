// The text string table: file parser, lookups and the table registry.
#include "core/shell/StringTable.h"

#include <algorithm>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "core/shell/StringNames.h"

namespace {

struct RegistryEntry {
  uint16_t mTableId;
  StringTable* mpTable;
};
RegistryEntry sRegistry[StringTable::kRegistryEntries];
int32_t sRegistryCount = 0;

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A byte with upper-case letters taken as lower-case: the order of the names.
unsigned char FoldedByte(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Whether each name's first byte (folded) is at least its predecessor's, as
// in the game's sorted list: a lookup can then stop where the initials pass
// the one it seeks.
bool InitialsAscend(const char* const* names, int32_t count) {
  for (int32_t id = 1; id < count; ++id) {
    if (FoldedByte(names[id][0]) < FoldedByte(names[id - 1][0])) return false;
  }
  return true;
}

}  // namespace

const LanguageRecord LanguageTable[kLanguageCount] = {{"en_US"}, {"en_GB"}, {"fr"}, {"de"}, {"es"}, {"it"},
                                                      {"nl"},    {"pt"},    {"jp"}, {"ko"}, {"zh"}};

const LanguageRecord* GetLanguageRecord(int32_t language) {
  return language >= 0 && language < kLanguageCount ? &LanguageTable[language] : nullptr;
}

const char* GetLanguageCode(int32_t language) {
  const LanguageRecord* record = GetLanguageRecord(language);
  return record != nullptr ? record->mpCode : nullptr;
}

StringTable::StringTable(const char* pathPattern, const char* const* names, int32_t count,
                         const int32_t* firstLetterIndex, uint16_t tableId)
    : mTableId(tableId),
      mpPathPattern(pathPattern),
      mpNames(names),
      mCount(names != nullptr && count > 0 ? count : 0),
      mpFirstLetterIndex(firstLetterIndex),
      mbInitialsAscend(InitialsAscend(names, mCount)) {}

StringTable::~StringTable() { Unload(); }

void StringTable::BuildFirstLetterIndex(const char* const* names, int32_t count, int32_t index[kInitials]) {
  for (int32_t i = 0; i < kInitials; ++i) index[i] = -1;
  for (int32_t id = 0; id < count; ++id) {
    const char first = names[id][0];
    if (first >= 'A' && first <= 'Z' && index[first - 'A'] < 0) index[first - 'A'] = id;
  }
}

bool StringTable::Load(int32_t language) {
  const char* code = GetLanguageCode(language);
  if (code == nullptr) {
    DebugPrintf("StringTable: no language %d\n", language);
    return false;
  }
  Unload();
  char path[kPathBytes];
  strnformat(path, kPathBytes, mpPathPattern, code);
  cFileSystemManager* manager = cFileSystemManager::Instance();
  cStream* stream = manager != nullptr ? manager->Open(path, kOpenRead, 0) : nullptr;
  uint32_t size = 0;
  // Read at the top of the heap: the buffer is gone again once parsed.
  char* buffer = stream != nullptr ? LoadWholeFile(stream, &size, true, 0, 16) : nullptr;
  if (buffer == nullptr) {
    DebugPrintf("StringTable: cannot read '%s'; strings not loaded\n", path);
    return false;
  }
  const bool built = Build(buffer, size);
  delete[] buffer;
  if (!built) return false;
  mLoadedLanguage = language;
  Register();
  return true;
}

bool StringTable::LoadFromMemory(const char* data, uint32_t size, int32_t language) {
  if (GetLanguageCode(language) == nullptr || (data == nullptr && size > 0) || size == UINT32_MAX) return false;
  Unload();
  char* buffer = new char[size + 1];
  if (buffer == nullptr) return false;
  if (size > 0) std::memcpy(buffer, data, size);
  buffer[size] = '\0';
  const bool built = Build(buffer, size + 1);
  delete[] buffer;
  if (!built) return false;
  mLoadedLanguage = language;
  Register();
  return true;
}

void StringTable::Unload() {
  if (mLoadedLanguage < 0) return;
  delete[] mpTextBuffer;
  delete[] mpLengths;
  delete[] mpTexts;
  mpTextBuffer = nullptr;
  mpLengths = nullptr;
  mpTexts = nullptr;
  Unregister();
  mLoadedLanguage = -1;
}

bool StringTable::Build(char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0 || buffer[size - 1] != '\0') {
    DebugPrintf("StringTable: the text is not terminated; strings not loaded\n");
    return false;
  }
  const char** texts = new const char*[mCount > 0 ? mCount : 1];
  int32_t* lengths = new int32_t[mCount > 0 ? mCount : 1];
  if (texts == nullptr || lengths == nullptr) {
    delete[] texts;
    delete[] lengths;
    return false;
  }
  for (int32_t id = 0; id < mCount; ++id) {
    texts[id] = nullptr;
    lengths[id] = 0;
  }

  char* p = buffer;
  char* const end = buffer + size - 1;  // the terminating zero
  while (p < end) {
    // The name; the byte that ends it (the separator) becomes its zero.
    char* name = p;
    while (p < end && IsNameByte(*p)) ++p;
    if (p < end) *p++ = '\0';
    while (p < end && IsBlank(*p)) ++p;

    // The text to the first line end that is not escaped, unescaped in place.
    char* text = p;
    char* out = p;
    while (p < end && *p != '\r' && *p != '\n') {
      if (*p == '\\' && p + 1 < end) {
        if (p[1] == 'n' || p[1] == '\\') {
          *out++ = p[1] == 'n' ? '\n' : '\\';
          p += 2;
        } else {
          *out++ = *p++;
          *out++ = *p++;
        }
        continue;
      }
      *out++ = *p++;
    }
    const char lineEnd = p < end ? *p : '\0';
    while (out > text && IsBlank(out[-1])) --out;
    *out = '\0';  // out never passes p, so this is at most the line end
    if (lineEnd == '\r') ++p;
    if (p < end) ++p;  // the LF (or whatever byte follows the CR)

    const int32_t id = FindIndexByName(name);
    if (id >= 0) {
      texts[id] = text;
      lengths[id] = static_cast<int32_t>(out - text);
    }
  }

  // One compact buffer of the recorded texts in id order.
  size_t total = 0;
  for (int32_t id = 0; id < mCount; ++id) {
    if (texts[id] != nullptr) total += static_cast<size_t>(lengths[id]) + 1;
  }
  char* compact = new char[total > 0 ? total : 1];
  if (compact == nullptr) {
    delete[] texts;
    delete[] lengths;
    return false;
  }
  char* write = compact;
  for (int32_t id = 0; id < mCount; ++id) {
    if (texts[id] == nullptr) {
      texts[id] = kMissingText;
      lengths[id] = kMissingTextLength;
      continue;
    }
    std::memcpy(write, texts[id], static_cast<size_t>(lengths[id]));
    write[lengths[id]] = '\0';
    texts[id] = write;
    write += lengths[id] + 1;
  }
  mpTexts = texts;
  mpLengths = lengths;
  mpTextBuffer = compact;
  return true;
}

const char* StringTable::GetString(int32_t id) const {
  if (mLoadedLanguage < 0) return kNotLoadedText;
  if (id < 0 || id >= mCount) return kMissingText;
  return mpTexts[id];
}

int32_t StringTable::GetLength(int32_t id) const {
  if (mLoadedLanguage < 0 || id < 0 || id >= mCount) return 0;
  return mpLengths[id];
}

int32_t StringTable::FindIndexByName(const char* name) const {
  if (name == nullptr) return -1;
  if (mpFirstLetterIndex == nullptr) {
    for (int32_t id = 0; id < mCount; ++id) {
      if (strcomparei(mpNames[id], name) == 0) return id;
    }
    return -1;
  }
  int32_t start = 0;
  if (name[0] >= 'A' && name[0] <= 'Z') {
    start = mpFirstLetterIndex[name[0] - 'A'];
    if (start < 0) return -1;
  }
  // Every file entry is looked up: the lowest id of the exact name comes
  // from the ids in name order. Below the initial's first id it cannot lie
  // unless the index disagrees with the names; the scan below decides then.
  if (!mbNamesSortedMade) {
    mbNamesSortedMade = true;
    if (mpNamesSorted.Allocate(size_t(mCount) + 1)) {
      for (int32_t id = 0; id < mCount; ++id) mpNamesSorted[id] = id;
      const char* const* names = mpNames;
      std::sort(mpNamesSorted.Get(), mpNamesSorted.Get() + mCount, [names](int32_t a, int32_t b) {
        const int order = std::strcmp(names[a], names[b]);
        return order != 0 ? order < 0 : a < b;
      });
    }
  }
  if (const int32_t* sorted = mpNamesSorted.Get()) {
    const int32_t* at = std::lower_bound(sorted, sorted + mCount, name, [this](int32_t id, const char* wanted) {
      return std::strcmp(mpNames[id], wanted) < 0;
    });
    if (at == sorted + mCount || std::strcmp(mpNames[*at], name) != 0) return -1;
    if (*at >= start) return *at;
  }
  // Past the names of its initial there is nothing more to find in a
  // sorted list.
  const unsigned char initial = FoldedByte(name[0]);
  for (int32_t id = start; id < mCount; ++id) {
    if (mbInitialsAscend && FoldedByte(mpNames[id][0]) > initial) break;
    if (std::strcmp(mpNames[id], name) == 0) return id;
  }
  return -1;
}

int32_t StringTable::FindIndexByHash(uint32_t hash) const {
  const auto before = [](const NameHash& a, const NameHash& b) {
    return a.mHash != b.mHash ? a.mHash < b.mHash : a.mId < b.mId;
  };
  if (!mbNameHashesMade) {
    mbNameHashesMade = true;
    if (mpNameHashes.Allocate(size_t(mCount) + 1)) {
      for (int32_t id = 0; id < mCount; ++id) mpNameHashes[id] = {HashName(mpNames[id]), id};
      std::sort(mpNameHashes.Get(), mpNameHashes.Get() + mCount, before);
    }
  }
  const NameHash* hashes = mpNameHashes.Get();
  if (hashes == nullptr) {
    for (int32_t id = 0; id < mCount; ++id) {
      if (HashName(mpNames[id]) == hash) return id;
    }
    return -1;
  }
  // The first of the names with this hash: ties are in order of id.
  const NameHash* found = std::lower_bound(hashes, hashes + mCount, NameHash{hash, -1}, before);
  return found != hashes + mCount && found->mHash == hash ? found->mId : -1;
}

StringTable* StringTable::FindById(uint16_t tableId) {
  for (int32_t i = 0; i < sRegistryCount; ++i) {
    if (sRegistry[i].mTableId == tableId) return sRegistry[i].mpTable;
  }
  return nullptr;
}

bool StringTable::Register() {
  if (sRegistryCount >= kRegistryEntries) {
    DebugPrintf("StringTable: the registry holds %d tables; table %u is not listed\n", kRegistryEntries,
                static_cast<unsigned>(mTableId));
    return false;
  }
  sRegistry[sRegistryCount++] = {mTableId, this};
  return true;
}

void StringTable::Unregister() {
  for (int32_t i = 0; i < sRegistryCount; ++i) {
    if (sRegistry[i].mpTable != this) continue;
    for (int32_t j = i + 1; j < sRegistryCount; ++j) sRegistry[j - 1] = sRegistry[j];
    --sRegistryCount;
    return;
  }
}

namespace {

// The text string table: the compiled-in names with their first-letter
// index, the language files, table id 0.
StringTable* CreateStringTable() {
  static int32_t sFirstLetters[StringTable::kInitials];
  StringTable::BuildFirstLetterIndex(kStringNames, kStringNameCount, sFirstLetters);
  static StringTable sTable("Strings/text_%s.txt", kStringNames, kStringNameCount, sFirstLetters, 0);
  return &sTable;
}

}  // namespace

StringTable* GetStringTable() {
  static StringTable* sTable = CreateStringTable();
  return sTable;
}

bool LoadStringTableLanguage(int32_t language) { return GetStringTable()->Load(language); }
