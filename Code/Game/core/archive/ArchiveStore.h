// The archive's store: the directory tree read from the archive header, the
// data file opened beside it, and lookups of files and directories by path.
//
// An archive is two files. The header ("archive.xml", or its binary form
// when the name contains ".bin") holds "Meta" ("Filename" of the data file,
// "HashedNames") and one root "Directory"; each directory holds its "Path",
// its "File" objects ("Name", "Offset", "CompressedSize", "Compression") and
// its subdirectories. The data file starts with the magic "iMp0" and the
// completion word 0xFFFFFFFF, then the file data at the header's offsets:
// each directory's own files, then its subdirectories depth first, so that a
// directory and everything below it is one byte range.
//
// Rules:
// - Files are found by Crc32 (start 0xFFFFFFFF, no final inversion) of the
//   lower-cased name, over as many bytes as the name has characters;
//   directories by their path, ignoring case, with "/" and "\" alike.
// - Every record's place and size are checked against the data file before
//   use: a record that lies outside it (or did not fit the record's 32-bit
//   offset and 28-bit size) is refused with kFileErrorIO, never read.
// - The binary header keeps "Offset" and "CompressedSize" as raw blocks of
//   8 bytes (little-endian), as the binary form has no 64-bit numbers.
// - The main data stream is shared: TakeDataStream locks it until
//   ReleaseDataStream, so a seek and its read are never interleaved with
//   another thread's. Pool entries are claimed atomically. Either thread
//   may look up files at any time; the tree is read-only after Load.
// - Error codes of the lookups and the pool are kept per thread
//   (GetErrorCode reads the calling thread's last one).
// - The three data-file checks stop with the fatal reporter.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kiln/Mutex.h"
#include "Kiln/cGenString.h"

class cFileSystem;
class cSerialiser;
class cStream;

// Compression kinds of the header.
constexpr int32_t kArchiveKindNone = 0;
constexpr int32_t kArchiveKindZlib = 1;
constexpr int32_t kArchiveKindLzss = 2;
constexpr int32_t kArchiveKindLzhuf = 3;
// Bytes of the data file before the first file: magic and completion word.
constexpr uint32_t kArchiveDataStart = 8;

// The in-memory record of a file: 3 words.
struct cArchiveFileInfo {
  static constexpr uint32_t kSizeMask = 0x0FFFFFFF;
  static constexpr int kKindShift = 28;
  // The offset of a record refused while reading the header.
  static constexpr uint32_t kBadOffset = 0xFFFFFFFF;

  uint32_t mOffset = 0;
  uint32_t mSizeAndKind = 0;  // bits 0-27 size, 28-31 kind
  uint32_t mNameHash = 0;

  uint32_t GetSize() const { return mSizeAndKind & kSizeMask; }
  uint32_t GetKind() const { return mSizeAndKind >> kKindShift; }
  bool IsCompressed() const { return GetKind() != 0; }

  // Reads or writes the record's fields in the current "File" object;
  // returns the end of the file's data (offset + size).
  int64_t Serialise(cSerialiser* serialiser, bool hashedNames);

  // The name hash of a file name (null: 0).
  static uint32_t HashName(const char* name);
  // A 64-bit field of the header: s64 in XML, an 8-byte raw block in the
  // binary form.
  static bool SerialiseWide(cSerialiser* serialiser, const char* name, int64_t* value);
  // The table of the "Compression" enum.
  static const struct KeyValueTable& CompressionTable();
};

// The in-memory record of a directory.
class cArchiveDirInfo {
 public:
  cArchiveDirInfo() = default;
  ~cArchiveDirInfo();
  cArchiveDirInfo(const cArchiveDirInfo&) = delete;
  cArchiveDirInfo& operator=(const cArchiveDirInfo&) = delete;

  // Reads the current "Directory" object; returns the end of its last data.
  int64_t Serialise(cSerialiser* serialiser, int64_t runningOffset, int32_t* fileCount, int32_t* directoryCount,
                    cArchiveDirInfo* parent, bool hashedNames);

  const char* GetPath() const { return mPath.Text(); }
  int GetPathBytes() const { return mPathBytes; }
  int64_t GetStart() const { return mStart; }
  int64_t GetLength() const { return mLength; }
  uint32_t GetFileCount() const { return mFileCount; }
  uint32_t GetDirectoryCount() const { return mDirectoryCount; }
  const cArchiveFileInfo& GetFile(uint32_t index) const { return mpFiles[index]; }
  const cArchiveDirInfo& GetDirectory(uint32_t index) const { return mpDirectories[index]; }
  const cArchiveDirInfo* GetParent() const { return mpParent; }

 private:
  friend class Store;

  cGenString mPath;  // folded to "/", ending in "/"
  int mPathBytes = 0;
  int64_t mStart = 0;
  int64_t mLength = 0;
  cArchiveFileInfo* mpFiles = nullptr;
  uint32_t mFileCount = 0;
  cArchiveDirInfo* mpDirectories = nullptr;
  uint32_t mDirectoryCount = 0;
  cArchiveDirInfo* mpParent = nullptr;
};

class Store {
 public:
  static constexpr int32_t kStartupPoolSize = 16;
  static constexpr int32_t kMaxPoolSize = 64;
  static constexpr uint32_t kCompleteWord = 0xFFFFFFFF;
  static constexpr uint32_t kDataStart = kArchiveDataStart;
  static constexpr const char* kMagic = "iMp0";
  // Header options: WarningsAsErrors and FlushLogOnError.
  static constexpr uint32_t kHeaderOptions = 0x120;

  // An empty store with a pool of poolSize extra data streams (at most
  // kMaxPoolSize).
  explicit Store(int32_t poolSize);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Reads the header (closing its stream), opens the data file through the
  // header stream's file system and verifies it. False after a fatal report
  // (when the fatal stop returns) or when the header has no root.
  bool Load(cStream* headerStream);
  // Reads the header's tree only (closing the stream); the data-file name is
  // made from the header's path. The form follows the name, or is given.
  // False without a root directory.
  bool ReadHeader(cStream* headerStream);
  bool ReadHeader(cStream* headerStream, bool binaryForm);
  // Opens the data file and its pool on fileSystem, verifies it and checks
  // every record against its size.
  bool OpenDataFile(cFileSystem* fileSystem);

  // The record of a canonical path; null with error 2 (not found) or 21 (a
  // directory).
  const cArchiveFileInfo* FindFile(const char* path) const;
  // The directory of a path ("/levels/rio" or "/levels/rio/"); null with
  // error 2. The root is never returned.
  const cArchiveDirInfo* FindDirectory(const char* path) const;

  // The main data stream, locked for the caller until ReleaseDataStream.
  cStream* TakeDataStream();
  void ReleaseDataStream(cStream* stream);
  // A free pooled data stream, or null with kFileErrorTooManyAsyncOps.
  cStream* TakePooledStream();
  void ReturnPooledStream(cStream* stream);

  // The file system of the data file (the one that opened the header).
  cFileSystem* GetHostFileSystem() const { return mpHostFileSystem; }
  // The magic and completion test of the main stream, at position 0.
  bool VerifyDataFile();

  // Whether the record's data lies inside the data file.
  bool HoldsFileData(const cArchiveFileInfo& info) const;
  // Whether a directory's byte range lies inside the data file.
  bool HoldsDirectoryData(const cArchiveDirInfo& directory) const;

  // The calling thread's last error code of a lookup or the pool.
  static int32_t GetErrorCode();

  const cArchiveDirInfo* GetRoot() const { return mpRoot; }
  bool GetHashedNames() const { return mbHashedNames; }
  const char* GetDataFileName() const { return mDataFileName.Text(); }
  int32_t GetFileCount() const { return mFileCount; }
  int32_t GetDirectoryCount() const { return mDirectoryCount; }
  // Records refused because they lie outside the data file.
  int32_t GetBadRecordCount() const { return mBadRecords; }

 private:
  struct PoolEntry {
    cStream* mpStream = nullptr;
    std::atomic<bool> mbInUse{false};
  };

  static void SetErrorCode(int32_t code);
  void CountBadRecords(const cArchiveDirInfo& directory);

  cArchiveDirInfo* mpRoot = nullptr;
  PoolEntry* mpPool = nullptr;
  int32_t mPoolSize = 0;
  cStream* mpMainStream = nullptr;
  bool mbMainInUse = false;
  bool mbHashedNames = false;
  MutexHolder mDataLock;
  cFileSystem* mpHostFileSystem = nullptr;
  cGenString256 mDataFileName;
  int64_t mDataFileSize = 0;
  int32_t mFileCount = 0;
  int32_t mDirectoryCount = 0;
  int32_t mBadRecords = 0;
};
