// cSearchPathTable (see cSearchPathTable.h).
#include "core/files/cSearchPathTable.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/Utf8.h"
#include "core/files/HeapPlacement.h"
#include "core/files/PathUtils.h"
#include "core/files/cFileSystem.h"

// Resolves relative file names by trying the directories registered for their extension, in the
// order they were added. Every operation first turns the extension into a short lower-case key and
// finds it by binary search in a sorted array, so adding and removing extensions shifts the
// entries behind them. Each entry owns a linked list of counted directories, whose nodes stay in
// place while entries move. If the array cannot be allocated the capacity is 0, and every new
// extension is refused as if the table were full.
cSearchPathTable::cSearchPathTable(int capacity) {
  if (capacity > 0) mpEntries = new (std::nothrow) Entry[capacity];
  mCapacity = mpEntries != nullptr ? capacity : 0;
}

cSearchPathTable::~cSearchPathTable() {
  for (int i = 0; i < mCount; ++i) ReleaseList(mpEntries[i]);
  if (mbOwnsEntries) delete[] mpEntries;
}

void cSearchPathTable::MakeKey(const char* extension, cGenString& key) {
  // Cut to the key's room at a character boundary, then lower-case.
  char text[kKeyBytes + 1] = {};
  const char* p = extension != nullptr ? extension : "";
  int used = 0;
  // A character is taken whole or not at all: after 7 bytes, a two-byte character would make 9, so
  // the key ends at 7. The zeroed array has one spare byte for the terminator.
  while (*p != 0 && used + strwidth(p) <= kKeyBytes) {
    const int width = strwidth(p);
    for (int i = 0; i < width; ++i) text[used++] = p[i];
    p += width;
  }
  strlower(text);
  key.Assign(text);
}

int cSearchPathTable::FindKey(const cGenString& key) const {
  int low = 0;
  int high = mCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = strcompare(mpEntries[middle].mKey.Text(), key.Text());
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // Subtracting 1 keeps "insert at 0" apart from "found at 0". With keys "bmp" and "tga", a search
  // for "png" ends with low = 1 and returns -2, which AddSearchDirectory turns back into index 1.
  return -low - 1;
}

// The pointer holds only until an extension is added or removed, since both shift entries within
// the array.
cSearchPathTable::Entry* cSearchPathTable::FindEntry(const char* extension) {
  cGenStringFixed<kKeyBytes + 1> key;
  MakeKey(extension, key);
  const int index = FindKey(key);
  return index >= 0 ? &mpEntries[index] : nullptr;
}

bool cSearchPathTable::AddSearchDirectory(const char* extension, const char* directory, int32_t placement) {
  cPlacedAt placed(placement);
  cGenStringFixed<kKeyBytes + 1> key;
  MakeKey(extension, key);
  cGenString path(directory != nullptr ? directory : "");
  if (!PathUtils::EnsureTrailingSeparator(path, mSeparator)) return false;
  PathUtils::FoldSeparators(path, mSeparator);

  int index = FindKey(key);
  if (index < 0) {
    if (mCount == mCapacity) {
      DebugPrintf("cSearchPathTable: table full (%d extensions), '%s' refused\n", mCapacity, key.Text());
      return false;
    }
    index = -index - 1;
    // Shifting runs from the end down so that no entry is overwritten before it is copied. Only
    // the list pointers move; the nodes stay where they are.
    for (int i = mCount; i > index; --i) {
      mpEntries[i].mKey = mpEntries[i - 1].mKey;
      mpEntries[i].mpFirst = mpEntries[i - 1].mpFirst;
      mpEntries[i].mpCursor = mpEntries[i - 1].mpCursor;
    }
    mpEntries[index].mKey = key;
    mpEntries[index].mpFirst = nullptr;
    mpEntries[index].mpCursor = nullptr;
    ++mCount;
  }
  Entry& entry = mpEntries[index];
  DirectoryNode** link = &entry.mpFirst;
  // The walk keeps the address of the link rather than the node, so it ends on the null link at
  // the tail. Appending there makes the order of adding the order of searching.
  for (; *link != nullptr; link = &(*link)->mpNext) {
    if ((*link)->mPath == path) {
      ++(*link)->mReferences;
      return true;
    }
  }
  auto* node = new (std::nothrow) DirectoryNode();
  if (node == nullptr || !node->mPath.Assign(path)) {
    delete node;
    return false;
  }
  node->mReferences = 1;
  *link = node;
  return true;
}

void cSearchPathTable::RemoveSearchDirectory(const char* extension, const char* directory) {
  Entry* entry = FindEntry(extension);
  if (entry == nullptr) return;
  // The path is normalised as in AddSearchDirectory, because nodes are matched by their stored
  // path.
  cGenString path(directory != nullptr ? directory : "");
  PathUtils::EnsureTrailingSeparator(path, mSeparator);
  PathUtils::FoldSeparators(path, mSeparator);
  for (DirectoryNode** link = &entry->mpFirst; *link != nullptr; link = &(*link)->mpNext) {
    DirectoryNode* node = *link;
    if (!(node->mPath == path)) continue;
    if (--node->mReferences <= 0) {
      *link = node->mpNext;
      // The cursor must not outlive its node. The entry itself stays even when its list becomes
      // empty, and holds its slot until RemoveExtension.
      if (entry->mpCursor == node) entry->mpCursor = nullptr;
      delete node;
    }
    return;
  }
}

bool cSearchPathTable::CopySearchDirectories(const char* toExtension, const char* fromExtension) {
  Entry* from = FindEntry(fromExtension);
  if (from == nullptr) return true;
  // Nodes never move (adding may move the entries), and a copy onto its own
  // key only raises counts, so the walk ends.
  HeapInterface* heap = HeapInterface::Existing();
  const int32_t placement = heap != nullptr ? heap->GetPlacement() : AllocFromBottom;
  bool ok = true;
  for (DirectoryNode* node = from->mpFirst; node != nullptr; node = node->mpNext) {
    // The count is read once, because copying a key onto itself raises it during the loop: 2
    // references end as 4.
    const int references = node->mReferences;
    for (int i = 0; i < references; ++i) {
      // The call stands before "&& ok" so that the remaining directories are still added after one
      // fails.
      ok = AddSearchDirectory(toExtension, node->mPath.Text(), placement) && ok;
    }
  }
  return ok;
}

void cSearchPathTable::ReleaseList(Entry& entry) {
  for (DirectoryNode* node = entry.mpFirst; node != nullptr;) {
    DirectoryNode* next = node->mpNext;
    delete node;
    node = next;
  }
  entry.mpFirst = nullptr;
  entry.mpCursor = nullptr;
}

void cSearchPathTable::RemoveExtension(const char* extension) {
  cGenStringFixed<kKeyBytes + 1> key;
  MakeKey(extension, key);
  const int index = FindKey(key);
  if (index < 0) return;
  ReleaseList(mpEntries[index]);
  for (int i = index; i + 1 < mCount; ++i) {
    mpEntries[i].mKey = mpEntries[i + 1].mKey;
    mpEntries[i].mpFirst = mpEntries[i + 1].mpFirst;
    mpEntries[i].mpCursor = mpEntries[i + 1].mpCursor;
  }
  --mCount;
  // After the shift this slot still holds the pointers of the entry now before it; clearing them
  // leaves each list with a single owner.
  mpEntries[mCount].mKey.Assign("");
  mpEntries[mCount].mpFirst = nullptr;
  mpEntries[mCount].mpCursor = nullptr;
}

void cSearchPathTable::Fallback(const char* path, cGenString& outPath) const {
  // With '/' as separator, "maps/a.dat" becomes "/maps/a.dat", while an absolute path gets an
  // empty prefix.
  const char prefix[2] = {PathUtils::IsAbsolutePath(path) ? '\0' : '/', 0};
  if (!outPath.Assign(prefix) || !outPath.Append(path)) {
    outPath.Assign("");
    return;
  }
  PathUtils::FoldSeparators(outPath, mSeparator);
}

bool cSearchPathTable::Resolve(cFileSystem* fileSystem, const char* path, cGenString& outPath) {
  if (path == nullptr) path = "";
  if (PathUtils::IsAbsolutePath(path)) {
    Fallback(path, outPath);
    return false;
  }
  Entry* entry = FindEntry(PathUtils::GetExtension(path));
  if (entry != nullptr && fileSystem != nullptr) {
    for (DirectoryNode* node = entry->mpFirst; node != nullptr; node = node->mpNext) {
      // The cursor marks the last directory tried, which after a hit is the one that holds the
      // file.
      entry->mpCursor = node;
      // A joined path that cannot be stored skips this directory only; the next attempt or the
      // fallback overwrites the partial text.
      if (!outPath.Assign(node->mPath) || !outPath.Append(path)) continue;
      PathUtils::FoldSeparators(outPath, mSeparator);
      if (fileSystem->Exists(outPath.Text())) return true;
    }
  }
  Fallback(path, outPath);
  return false;
}
