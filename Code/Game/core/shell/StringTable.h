// StringTable: every text the program shows to a user. A table knows a fixed
// list of string names (its string ids are their positions) and loads the
// texts of one language from a file "Strings/text_<code>.txt".
//
// The text file: one entry a line, a name (letters, digits, '_'), one
// separator byte (normally a blank or a tab), optional further blanks and
// tabs, then the text to the end of the line. Lines end in CR LF or LF.
// Trailing blanks and tabs are dropped. Escapes: "\n" gives a line feed,
// "\\" one backslash; a backslash before any other byte keeps both bytes (so
// a backslash before a line end carries the text on to the next line).
// Unknown names are skipped; a name given twice keeps its last text; names
// the file leaves out read "(!M1551NG!)".
//
// Rules:
// - Before a load every lookup reads "STRINGS NOT LOADED!"; an id outside
//   the list reads "(!M1551NG!)".
// - A file that cannot be read leaves the table not loaded. The parser never
//   reads past the file's bytes: a last line without a line end ends there,
//   and a backslash as the last byte is kept as it is.
// - Name lookups with a first-letter index are case-sensitive and start at
//   the first name of the initial; without an index they ignore case.
// - Loaded tables are listed in a registry of kRegistryEntries by table id;
//   a load that finds the registry full keeps its texts but is not listed.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class StringTable {
 public:
  static constexpr int32_t kRegistryEntries = 16;
  static constexpr int32_t kInitials = 26;  // 'A' to 'Z'
  static constexpr int32_t kPathBytes = 256;
  static constexpr const char* kMissingText = "(!M1551NG!)";
  static constexpr int32_t kMissingTextLength = 11;
  static constexpr const char* kNotLoadedText = "STRINGS NOT LOADED!";

  // Nothing is loaded. names and firstLetterIndex (may be null) stay the
  // caller's and must outlive the table.
  StringTable(const char* pathPattern, const char* const* names, int32_t count, const int32_t* firstLetterIndex,
              uint16_t tableId);
  ~StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  // Reads the language's file (index into the language table). False, and
  // nothing loaded, when the index is unknown or the file cannot be read.
  bool Load(int32_t language);
  // Loads the texts from a copy of bytes [data, data + size) as if it were
  // the language's file.
  bool LoadFromMemory(const char* data, uint32_t size, int32_t language);
  void Unload();

  const char* GetString(int32_t id) const;
  // Bytes of the id's text (11 for a missing one); 0 when not loaded or out
  // of range.
  int32_t GetLength(int32_t id) const;
  // The id, or -1.
  int32_t FindIndexByName(const char* name) const;
  // The first id whose name has this HashName, or -1.
  int32_t FindIndexByHash(uint32_t hash) const;
  static StringTable* FindById(uint16_t tableId);

  int32_t GetLoadedLanguage() const { return mLoadedLanguage; }
  bool IsLoaded() const { return mLoadedLanguage >= 0; }
  int32_t GetCount() const { return mCount; }
  const char* GetName(int32_t id) const { return id >= 0 && id < mCount ? mpNames[id] : nullptr; }

  // For each initial 'A' to 'Z' the lowest id of a name that starts with it,
  // or -1. The lowest id, not the first in a sorted run, so that names out
  // of order are still found.
  static void BuildFirstLetterIndex(const char* const* names, int32_t count, int32_t index[kInitials]);

 private:
  // Parses buffer[0 .. size) in place; the last byte must be its zero.
  bool Build(char* buffer, uint32_t size);
  bool Register();
  void Unregister();

  uint16_t mTableId;
  const char* mpPathPattern;
  const char* const* mpNames;
  int32_t mCount;
  const int32_t* mpFirstLetterIndex;
  bool mbInitialsAscend;  // the names are in order of their (folded) initials
  int32_t mLoadedLanguage = -1;
  const char** mpTexts = nullptr;
  int32_t* mpLengths = nullptr;
  char* mpTextBuffer = nullptr;
  // HashName of every name with its id, in order of hash then id, made at
  // the first hash lookup (a lookup used to hash the whole list).
  struct NameHash {
    uint32_t mHash;
    int32_t mId;
  };
  mutable cOwnedArray<NameHash> mpNameHashes;
  mutable bool mbNameHashesMade = false;
  // The ids in order of name then id, made at the first name lookup (the
  // file's load looks up every line).
  mutable cOwnedArray<int32_t> mpNamesSorted;
  mutable bool mbNamesSortedMade = false;
};

// The language table: index to the code used in the file name ("en_US",
// "en_GB", "fr", "de", "es", "it", "nl", "pt", "jp", "ko", "zh").
constexpr int32_t kLanguageCount = 11;
struct LanguageRecord {
  const char* mpCode;
};
extern const LanguageRecord LanguageTable[kLanguageCount];
// The record of the index, or null for another index.
const LanguageRecord* GetLanguageRecord(int32_t language);
// Its code, or null.
const char* GetLanguageCode(int32_t language);

// The text string table: the compiled-in names, "Strings/text_%s.txt", table
// id 0; made on first use.
StringTable* GetStringTable();
bool LoadStringTableLanguage(int32_t language);
