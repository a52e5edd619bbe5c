// The archive's store (see ArchiveStore.h).
#include "core/archive/ArchiveStore.h"

#include <cstring>
#include <new>

#include "Kiln/Checksum.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/KeyValueTable.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

constexpr KeyValuePair kCompressionPairs[] = {
    {kArchiveKindNone, "none"},
    {kArchiveKindZlib, "zlib"},
    {kArchiveKindLzss, "lzss"},
    {kArchiveKindLzhuf, "lzhuf"},
    {-1, ""},
};
// The count of 5 includes the closing pair of -1, so it has to change with the list above.
constexpr KeyValueTable kCompressionTable{kCompressionPairs, 5};

// Kept per thread, so a lookup on one thread cannot replace the error another thread is about to
// read.
thread_local int32_t tStoreError = 0;

// The hash of a name of bytes bytes (not necessarily terminated).
uint32_t HashNameBytes(const char* name, int bytes) {
  char lowered[kPathStringBytes];
  // The limit keeps the copy and its terminator inside the local buffer; a longer name hashes to
  // 0. The copy is needed because the name may be the middle of a path, with no terminator of its
  // own.
  if (bytes < 0 || bytes > kMaxPathBytes) return 0;
  std::memcpy(lowered, name, static_cast<size_t>(bytes));
  lowered[bytes] = 0;
  // Lowering first makes names that differ in case hash alike, both when a header is read and when
  // a path is looked up. With one two-byte character, a name of 6 bytes and 5 characters is then
  // hashed over its first 5 bytes.
  strlower(lowered);
  // As many bytes as the name has characters: the form the headers were
  // made with, kept for hashed names.
  return Crc32(lowered, static_cast<size_t>(strlength(lowered)), 0xFFFFFFFFu);
}

// Whether stored (a directory path ending in "/") equals the first bytes
// bytes of path followed by "/", ignoring case, with "/" and "\" alike.
int32_t FoldAscii(int32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c == '\\' ? '/' : c; }

// Stored "/data/maps/" matches the path "/data/maps/a.bin" with bytes = 10, the length of
// "/data/maps". The path need not end there, so the comparison is bounded by bytes and not by a
// terminator.
bool DirectoryPathMatches(const char* stored, int storedBytes, const char* path, int bytes) {
  // Siblings share their parent's path: their last names tell them apart
  // soonest, so a differing last character rejects at once.
  if (storedBytes < 2 || bytes < 1) return false;
  // The last stored byte is the closing separator, so the last character of the name sits two from
  // the end.
  const unsigned char lastStored = static_cast<unsigned char>(stored[storedBytes - 2]);
  const unsigned char lastPath = static_cast<unsigned char>(path[bytes - 1]);
  // The shortcut is limited to ASCII on both sides. A byte of 0x80 or more is part of a longer
  // character, whose other case may end in a different byte, so such names go on to the full
  // comparison.
  if (lastStored < 0x80 && lastPath < 0x80 && FoldAscii(lastStored) != FoldAscii(lastPath)) return false;
  const char* a = stored;
  const char* b = path;
  const char* end = path + bytes;
  while (b < end) {
    if (*a == 0) return false;
    // Plain ASCII pairs are folded directly. As soon as either side is not ASCII, whole characters
    // are decoded, and each pointer advances by the length of its own character.
    if (static_cast<unsigned char>(*a) < 0x80 && static_cast<unsigned char>(*b) < 0x80) {
      if (FoldAscii(*a++) != FoldAscii(*b++)) return false;
      continue;
    }
    const int32_t ca = strget(&a);
    const int32_t cb = strget(&b);
    if (PathUtils::IsSeparator(ca) && PathUtils::IsSeparator(cb)) continue;
    if (CharToLower(ca) != CharToLower(cb)) return false;
  }
  // The stored path must have exactly its closing separator left. Path "/a" against stored
  // "/a/ba/" gets this far, but a 'b' follows the separator, so a deeper directory is not taken
  // for its parent.
  return b == end && PathUtils::IsSeparator(*a) && a[1] == 0;
}

// The child directory of the component of path that starts at *position;
// *position moves to the next component, or -1 after the last.
const cArchiveDirInfo* FindChild(const cArchiveDirInfo& directory, const char* path, int pathBytes, int* position) {
  // For "/data/maps/a.bin" with *position 1, end becomes 5 and *position 6, and the children are
  // compared with "/data". The position moves even when no child matches; FindFile reads it to
  // learn whether the missing component was the last.
  const int start = *position;
  int end = start;
  while (end < pathBytes && !PathUtils::IsSeparator(path[end])) ++end;
  *position = end < pathBytes ? end + 1 : -1;
  for (uint32_t i = 0; i < directory.GetDirectoryCount(); ++i) {
    const cArchiveDirInfo& child = directory.GetDirectory(i);
    // The comparison covers the path from its beginning up to this component, because each
    // directory stores its full path and not just its own name.
    if (DirectoryPathMatches(child.GetPath(), child.GetPathBytes(), path, end)) return &child;
  }
  return nullptr;
}

}  // namespace

// ---- cArchiveFileInfo --------------------------------------------------------------------

uint32_t cArchiveFileInfo::HashName(const char* name) {
  if (name == nullptr) return 0;
  return HashNameBytes(name, strbytes(name));
}

const KeyValueTable& cArchiveFileInfo::CompressionTable() { return kCompressionTable; }

bool cArchiveFileInfo::SerialiseWide(cSerialiser* serialiser, const char* name, int64_t* value) {
  // The binary form takes the eight bytes raw, while the other form goes through the ranged
  // integer call. The kind check is what makes the cast valid.
  if (serialiser->GetKind() == cSerialiser::kKindBinary) {
    return static_cast<cBinSerialiser*>(serialiser)->SerialiseRaw(name, value, sizeof *value);
  }
  return serialiser->Serialise(name, value, INT64_MIN, INT64_MAX);
}

int64_t cArchiveFileInfo::Serialise(cSerialiser* serialiser, bool hashedNames) {
  if (hashedNames) {
    // The hash travels as a signed number with its bits unchanged: 0xFFFFFFFF is written as -1 and
    // comes back the same.
    int32_t hash = static_cast<int32_t>(mNameHash);
    serialiser->Serialise("Name", &hash, INT32_MIN, INT32_MAX);
    mNameHash = static_cast<uint32_t>(hash);
  } else {
    cGenString256 name;
    serialiser->Serialise("Name", &name);
    // The text is dropped once hashed, so lookups compare hashes whichever form the header uses.
    mNameHash = HashName(name.Text());
  }
  // Offset and size begin out of range, so a field that the serialiser leaves untouched fails the
  // fits test below.
  int64_t offset = -1;
  int64_t size = -1;
  int32_t kind = -1;
  SerialiseWide(serialiser, "Offset", &offset);
  SerialiseWide(serialiser, "CompressedSize", &size);
  serialiser->Serialise("Compression", &kind, &kCompressionTable);
  // The record keeps the low 32 bits of the offset and 28 of the size, and
  // the data of the next record follows these.
  const uint32_t packedOffset = static_cast<uint32_t>(offset);
  const uint32_t packedSize = static_cast<uint32_t>(size) & kSizeMask;
  mSizeAndKind = packedSize | static_cast<uint32_t>(kind) << kKindShift;
  // A record whose fields do not fit is refused whenever it is asked for.
  const bool fits = offset >= kArchiveDataStart && offset < kBadOffset && size >= 0 && size <= kSizeMask;
  // The fits test excludes kBadOffset itself, so this mark cannot be confused with a usable
  // offset. HoldsFileData refuses a record that carries it.
  mOffset = fits ? packedOffset : kBadOffset;
  // The end of this file's data, taken from the packed values even for a refused record, so the
  // caller's running offset goes on from it.
  return static_cast<int64_t>(packedOffset) + packedSize;
}

// ---- cArchiveDirInfo ---------------------------------------------------------------------

cArchiveDirInfo::~cArchiveDirInfo() {
  // Each directory owns its two arrays; deleting the child array runs this destructor on the
  // children, so deleting the root frees the whole tree.
  delete[] mpFiles;
  delete[] mpDirectories;
}

// Reads depth first: this directory's files, then each subdirectory with all it holds. The running
// offset passed along is the end of the data read so far, and the value returned closes this
// directory's span.
int64_t cArchiveDirInfo::Serialise(cSerialiser* serialiser, int64_t runningOffset, int32_t* fileCount,
                                   int32_t* directoryCount, cArchiveDirInfo* parent, bool hashedNames) {
  const int64_t entryOffset = runningOffset;
  mpParent = parent;
  cGenString256 path;
  serialiser->Serialise("Path", &path);
  PathUtils::FoldSeparators(path, '/');
  // The closing separator is required: DirectoryPathMatches finds the last character of the name
  // by counting back from it.
  if (!PathUtils::EnsureTrailingSeparator(path, '/')) path.Assign("/");
  mPath.Assign(path);
  mPathBytes = mPath.Bytes();

  const int files = serialiser->CountChildren("File");
  *fileCount += files;
  if (files > 0) {
    // If the allocation fails, mFileCount stays 0 and the loops over the files have nothing to
    // visit, although the running total has already counted them.
    mpFiles = new (std::nothrow) cArchiveFileInfo[static_cast<uint32_t>(files)];
    if (mpFiles != nullptr && serialiser->BeginObject("File", cSerialiser::kObjectPlain)) {
      mFileCount = static_cast<uint32_t>(files);
      for (uint32_t i = 0; i < mFileCount; ++i) {
        // BeginObject has entered the first element, so the step to a sibling is needed from the
        // second on. If the siblings run out, the count is cut to the records read: 5 announced
        // and 3 found leaves 3.
        if (i > 0 && !serialiser->NextSibling("File")) {
          mFileCount = i;
          break;
        }
        // Replaced and not added to, because each record returns the absolute end of its own data.
        runningOffset = mpFiles[i].Serialise(serialiser, hashedNames);
      }
      serialiser->EndObject("File");
    }
  }

  const int directories = serialiser->CountChildren("Directory");
  if (directories > 0) {
    mpDirectories = new (std::nothrow) cArchiveDirInfo[static_cast<uint32_t>(directories)];
    if (mpDirectories != nullptr && serialiser->BeginObject("Directory", cSerialiser::kObjectPlain)) {
      mDirectoryCount = static_cast<uint32_t>(directories);
      for (uint32_t i = 0; i < mDirectoryCount; ++i) {
        if (i > 0 && !serialiser->NextSibling("Directory")) {
          mDirectoryCount = i;
          break;
        }
        // Each child starts from the end its predecessor returned and gives back the end of its
        // whole subtree. The shared totals pass through all levels, so they end up covering the
        // full tree.
        runningOffset =
            mpDirectories[i].Serialise(serialiser, runningOffset, fileCount, directoryCount, this, hashedNames);
      }
      serialiser->EndObject("Directory");
    }
  }

  ++*directoryCount;
  if (mFileCount == 0 && mDirectoryCount == 0) {
    // An empty directory has no record to take a start from, so it keeps the position where it was
    // reached, with length 0.
    mStart = entryOffset;
    mLength = 0;
  } else {
    // The first file's offset widened with its sign, as the headers expect.
    mStart = mFileCount > 0 ? static_cast<int64_t>(static_cast<int32_t>(mpFiles[0].mOffset)) : mpDirectories[0].mStart;
    // The span reaches from the first file to the end of the last subdirectory. A first file at 8
    // and a last record ending at 300 give a start of 8 and a length of 292.
    mLength = runningOffset - mStart;
  }
  return runningOffset;
}

// ---- Store ---------------------------------------------------------------------------------

Store::Store(int32_t poolSize) {
  if (poolSize < 0) poolSize = 0;
  if (poolSize > kMaxPoolSize) poolSize = kMaxPoolSize;
  mPoolSize = poolSize;
  if (poolSize > 0) mpPool = new (std::nothrow) PoolEntry[static_cast<uint32_t>(poolSize)];
  // Without the array the size drops to 0, so the loops over the pool, including the destructor's,
  // do not touch the null pointer.
  if (mpPool == nullptr) mPoolSize = 0;
  Mutex::Create(&mDataLock);
}

Store::~Store() {
  if (mpMainStream != nullptr) mpMainStream->Close();
  for (int32_t i = 0; i < mPoolSize; ++i) {
    if (mpPool[i].mpStream != nullptr) mpPool[i].mpStream->Close();
  }
  delete[] mpPool;
  delete mpRoot;
  Mutex::Destroy(&mDataLock);
}

int32_t Store::GetErrorCode() { return tStoreError; }

void Store::SetErrorCode(int32_t code) { tStoreError = code; }

bool Store::Load(cStream* headerStream) {
  if (headerStream == nullptr) {
    Fatal("The archive header failed to open");
    return false;
  }
  // Fetched first because ReadHeader closes the header stream, while the same file system is still
  // needed to open the data file.
  cFileSystem* fileSystem = headerStream->GetFileSystem();
  if (!ReadHeader(headerStream)) return false;
  return OpenDataFile(fileSystem);
}

bool Store::ReadHeader(cStream* headerStream) {
  // Looks for ".bin" anywhere in the path, so a folder name containing it selects the binary form
  // as well.
  return headerStream != nullptr && ReadHeader(headerStream, strfindi(headerStream->GetPath(), ".bin") != nullptr);
}

bool Store::ReadHeader(cStream* headerStream, bool binaryForm) {
  if (headerStream == nullptr) return false;
  // The data file lies beside the header.
  mDataFileName.Assign(headerStream->GetPath());
  PathUtils::StripFileName(mDataFileName);

  cSerialiser* serialiser = nullptr;
  {
    cPlacedAt placed(AllocFromTop);
    if (binaryForm) {
      serialiser = new (std::nothrow) cBinSerialiser(headerStream, kHeaderOptions, 1.0f);
    } else {
      serialiser = new (std::nothrow) cXMLSerialiser(headerStream, kHeaderOptions, 1.0f);
    }
  }
  if (serialiser == nullptr) {
    // Once a serialiser exists it closes the stream; when none could be made, that has to be done
    // here so that the stream is closed on this path too.
    headerStream->Close();
    return false;
  }
  serialiser->Open();

  cGenString256 fileName;
  serialiser->BeginObject("Meta", cSerialiser::kObjectPlain);
  serialiser->Serialise("Filename", &fileName);
  serialiser->SetReportMask(cSerialiser::kSeverityMissing);
  serialiser->Serialise("HashedNames", &mbHashedNames);
  serialiser->SetReportMask(0);
  serialiser->EndObject("Meta");
  if (!mDataFileName.Append(fileName)) mDataFileName.Assign("");

  if (serialiser->BeginObject("Directory", cSerialiser::kObjectPlain)) {
    mpRoot = new (std::nothrow) cArchiveDirInfo();
    if (mpRoot != nullptr) mpRoot->Serialise(serialiser, 0, &mFileCount, &mDirectoryCount, nullptr, mbHashedNames);
    serialiser->EndObject("Directory");
  }
  serialiser->Close();
  // Header errors are reported but do not fail the load; the result depends on whether a root
  // directory was created.
  if (serialiser->GetErrorCount() > 0) {
    DebugPrintf("Store: the archive header '%s' has %d errors\n", serialiser->GetFileName(),
                serialiser->GetErrorCount());
  }
  delete serialiser;  // closes the header stream
  return mpRoot != nullptr;
}

bool Store::OpenDataFile(cFileSystem* fileSystem) {
  mpHostFileSystem = fileSystem;
  if (fileSystem != nullptr && mDataFileName.Bytes() > 0) {
    // The main stream and each pool entry open the data file separately, so each has its own read
    // position and a pooled read does not move the main one.
    mpMainStream = fileSystem->Open(mDataFileName.Text(), kOpenRead, 1);
    mbMainInUse = false;
    for (int32_t i = 0; i < mPoolSize; ++i) {
      mpPool[i].mpStream = fileSystem->Open(mDataFileName.Text(), kOpenRead, 1);
      mpPool[i].mbInUse = false;
    }
  }
  // Measured before VerifyDataFile reads its eight bytes, so what remains is the whole file;
  // afterwards it would come out 8 short. Without a stream the size is -1.
  mDataFileSize = mpMainStream != nullptr ? mpMainStream->GetRemaining() : -1;
  if (!VerifyDataFile()) return false;
  if (mpRoot != nullptr) CountBadRecords(*mpRoot);
  if (mBadRecords > 0) {
    DebugPrintf("Store: %d records of archive '%s' lie outside its data file and cannot be read\n", mBadRecords,
                mDataFileName.Text());
  }
  return mpRoot != nullptr;
}

bool Store::VerifyDataFile() {
  // The fifth byte stays zero, so the four bytes read can be printed as a terminated string in the
  // message below.
  uint8_t magic[5] = {};
  const bool usable = mpMainStream != nullptr && mpMainStream->IsUsable();
  const int32_t read = usable ? mpMainStream->Read(magic, 4) : -1;
  // A short read is marked as incomplete here; a negative result is a failed read and does not set
  // this error. Both end in the fatal message.
  if (read >= 0 && read < 4) mpMainStream->SetError(kFileErrorIncompleteRead);
  if (read != 4) {
    Fatal("Could not read Magic from Archive '%s'", mDataFileName.Text());
    return false;
  }
  if (std::memcmp(magic, kMagic, 4) != 0) {
    Fatal("Bad Magic in Archive '%s': Archive(%s) != Store(%s)", mDataFileName.Text(),
          reinterpret_cast<const char*>(magic), kMagic);
    return false;
  }
  // This word directly follows the magic, so it relies on the read position the first read left
  // behind.
  uint32_t complete = 0;
  const int32_t completeRead = mpMainStream->Read(&complete, 4);
  if (completeRead >= 0 && completeRead < 4) mpMainStream->SetError(kFileErrorIncompleteRead);
  if (completeRead != 4 || complete != kCompleteWord) {
    Fatal("Incomplete archive '%s' - you must rebuild it", mDataFileName.Text());
    return false;
  }
  return true;
}

// Walks the whole tree and counts without removing anything, so bad records remain in their
// directories and one of them does not stop the archive from loading. It needs mDataFileSize to be
// set.
void Store::CountBadRecords(const cArchiveDirInfo& directory) {
  for (uint32_t i = 0; i < directory.mFileCount; ++i) {
    if (!HoldsFileData(directory.mpFiles[i])) ++mBadRecords;
  }
  for (uint32_t i = 0; i < directory.mDirectoryCount; ++i) CountBadRecords(directory.mpDirectories[i]);
}

bool Store::HoldsFileData(const cArchiveFileInfo& info) const {
  if (info.mOffset == cArchiveFileInfo::kBadOffset || info.mOffset < kDataStart) return false;
  // Summed in 64 bits, so a large 32-bit offset cannot wrap. In a data file of 1000 bytes, offset
  // 900 with size 100 passes and with size 101 fails.
  return static_cast<int64_t>(info.mOffset) + info.GetSize() <= mDataFileSize;
}

bool Store::HoldsDirectoryData(const cArchiveDirInfo& directory) const {
  // Comparing with what is left after the start avoids adding the two. In a file of 1000 bytes a
  // start of 800 allows a length up to 200; a start past the end leaves a negative remainder that
  // no length passes.
  return directory.mStart >= kDataStart && directory.mLength >= 0 &&
         directory.mLength <= mDataFileSize - directory.mStart;
}

// ---- Lookups ---------------------------------------------------------------------------------

const cArchiveFileInfo* Store::FindFile(const char* path) const {
  if (mpRoot == nullptr || path == nullptr) {
    SetErrorCode(kFileErrorNoEntry);
    return nullptr;
  }
  const int pathBytes = strbytes(path);
  // Position 1 skips the leading separator, which stands for the root. For "/data/a.bin" the first
  // step finds "/data" and moves to 6; the second finds no child at the last component, so "a.bin"
  // is hashed and looked for among the files of "/data".
  int position = 1;
  const cArchiveDirInfo* directory = mpRoot;
  while (position != -1 && position <= pathBytes && pathBytes <= kMaxPathBytes) {
    const int start = position;
    const cArchiveDirInfo* child = FindChild(*directory, path, pathBytes, &position);
    if (child == nullptr) {
      // A component missing before the last means the directory does not exist, so no file is
      // searched for.
      if (position != -1) break;
      const uint32_t hash = HashNameBytes(path + start, pathBytes - start);
      for (uint32_t i = 0; i < directory->GetFileCount(); ++i) {
        // Names are told apart by hash alone, and the first record with an equal hash is returned.
        if (directory->GetFile(i).mNameHash == hash) {
          SetErrorCode(kFileErrorNone);
          return &directory->GetFile(i);
        }
      }
      break;
    }
    if (position == -1) {
      // Children are tried before files, so a last component that names a directory ends here with
      // its own error, even if a file beside it has the same name.
      SetErrorCode(kFileErrorIsDirectory);
      return nullptr;
    }
    directory = child;
  }
  SetErrorCode(kFileErrorNoEntry);
  return nullptr;
}

const cArchiveDirInfo* Store::FindDirectory(const char* path) const {
  cGenString256 copy;
  if (mpRoot == nullptr || path == nullptr || !copy.Assign(path)) {
    SetErrorCode(kFileErrorNoEntry);
    return nullptr;
  }
  // A closing separator would leave an empty last component after the directory wanted. Without
  // it, "/data/maps/" is searched as "/data/maps", and position becomes -1 exactly at "maps".
  if (PathUtils::EndsWithSeparator(copy.Text())) copy.Truncate(-1);
  const char* text = copy.Text();
  const int pathBytes = copy.Bytes();
  int position = 1;
  const cArchiveDirInfo* directory = mpRoot;
  while (position != -1) {
    // A path with nothing after its leading separator, such as "/", stops here and is reported as
    // no entry; the root itself is not returned.
    if (position > pathBytes) break;
    directory = FindChild(*directory, text, pathBytes, &position);
    if (directory == nullptr) break;
    if (position == -1) {
      SetErrorCode(kFileErrorNone);
      return directory;
    }
  }
  SetErrorCode(kFileErrorNoEntry);
  return nullptr;
}

// ---- Data streams ------------------------------------------------------------------------------

cStream* Store::TakeDataStream() {
  // The lock stays held when this returns, giving the caller sole use of the main stream and its
  // read position. Each call must be paired with ReleaseDataStream, even if the stream returned is
  // null.
  Mutex::Lock(&mDataLock);
  mbMainInUse = true;
  SetErrorCode(kFileErrorNone);
  return mpMainStream;
}

void Store::ReleaseDataStream(cStream* stream) {
  // The flag is cleared while the lock is still held; after the unlock another thread may already
  // have set it for itself.
  mbMainInUse = false;
  SetErrorCode(kFileErrorNone);
  Mutex::Unlock(&mDataLock);
}

cStream* Store::TakePooledStream() {
  for (int32_t i = 0; i < mPoolSize; ++i) {
    PoolEntry& entry = mpPool[i];
    if (entry.mpStream == nullptr) continue;
    // Reset for each entry, because a failed exchange writes the value it found into expected, and
    // the next exchange would then match an entry in use.
    bool expected = false;
    // Test and claim are one atomic step: if two threads reach the same free entry, one gets it
    // and the other moves on to the next.
    if (entry.mbInUse.compare_exchange_strong(expected, true)) {
      SetErrorCode(kFileErrorNone);
      return entry.mpStream;
    }
  }
  // Does not wait for an entry: when all are taken, or the pool is empty, the caller gets null and
  // this error.
  SetErrorCode(kFileErrorTooManyAsyncOps);
  return nullptr;
}

void Store::ReturnPooledStream(cStream* stream) {
  for (int32_t i = 0; i < mPoolSize; ++i) {
    // Found by pointer, so a stream that is not from the pool frees no entry. The stream stays
    // open, ready for the next taker.
    if (mpPool[i].mpStream == stream) mpPool[i].mbInUse = false;
  }
  SetErrorCode(kFileErrorNone);
}
