// cSearchPathTable: the optional path resolver of a file system. It maps a
// file extension to an ordered list of directories, so that a relative name
// is looked for in each listed directory in turn.
//
// Rules:
// - The table's capacity (extensions) is fixed when it is made; a full table
//   refuses new extensions with a message.
// - Entries stay sorted by key (byte-wise); keys are lower-cased extensions
//   without their dot, cut to kKeyBytes.
// - A directory listed twice under one key is counted, not repeated.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"

class cFileSystem;

class cSearchPathTable {
 public:
  static constexpr int kKeyBytes = 8;

  explicit cSearchPathTable(int capacity);
  ~cSearchPathTable();
  cSearchPathTable(const cSearchPathTable&) = delete;
  cSearchPathTable& operator=(const cSearchPathTable&) = delete;

  // Adds directory to the list of extension (heap placement pushed while it
  // allocates). False when the table is full or memory runs out.
  bool AddSearchDirectory(const char* extension, const char* directory, int32_t placement);
  // Lowers the directory's count; at 0 it leaves the list.
  void RemoveSearchDirectory(const char* extension, const char* directory);
  // Adds every directory of one key's list to another, as often as counted.
  bool CopySearchDirectories(const char* toExtension, const char* fromExtension);
  // Releases the whole list and the entry.
  void RemoveExtension(const char* extension);
  // The first listed directory in which fileSystem has path fills outPath:
  // true. Otherwise outPath gets the fallback ("/" before a relative path,
  // an absolute path as it is; folded) and false. An absolute path is never
  // looked up. outPath is left empty when even the fallback does not fit.
  bool Resolve(cFileSystem* fileSystem, const char* path, cGenString& outPath);
  void SetSeparator(char separator) { mSeparator = separator; }

  int Count() const { return mCount; }
  int Capacity() const { return mCapacity; }

 private:
  struct DirectoryNode {
    cGenString mPath;  // ends in the separator
    int32_t mReferences = 0;
    DirectoryNode* mpNext = nullptr;
  };
  struct Entry {
    cGenStringFixed<kKeyBytes + 1> mKey;
    DirectoryNode* mpFirst = nullptr;
    DirectoryNode* mpCursor = nullptr;
  };

  static void MakeKey(const char* extension, cGenString& key);
  // Index of the entry of key, or -(insertion index) - 1.
  int FindKey(const cGenString& key) const;
  Entry* FindEntry(const char* extension);
  void ReleaseList(Entry& entry);
  void Fallback(const char* path, cGenString& outPath) const;

  Entry* mpEntries = nullptr;
  int mCapacity = 0;
  int mCount = 0;
  bool mbOwnsEntries = true;
  char mSeparator = '/';
};
