// PrefetchedDirectory: a directory of the archive read into memory ahead of
// use, as one asynchronous read of its whole byte range through a pooled
// data stream. It is a file system of its own for the files inside the
// range; the archive file system sends opens of those files here.
//
// Rules:
// - A file is served only when its whole data lies inside the directory's
//   range; reads are bounded by the loaded data as well.
// - The first open waits for the data. A load that failed leaves the
//   directory without data: opens fail with the load's error.
// - Whole reads may hand out views into the loaded data (no copy); such a
//   block is valid only while the directory lives.
// - Opens take the archive's prefetch lock, so two threads never finish the
//   load at once; the open count is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "core/files/Files.h"

class cArchiveDirInfo;
class cArchiveFileSystem;
class cMemoryBlock;
struct cArchiveFileInfo;

class PrefetchedDirectory : public cFileSystem, public cIntrusiveNode {
 public:
  PrefetchedDirectory(cArchiveFileSystem* archive, const cArchiveDirInfo* directory, int32_t persistent);
  ~PrefetchedDirectory() override;

  // Starts the read of the directory's data; false with the error recorded.
  bool StartLoad();
  // Waits for a pending read and keeps its data.
  void FinishLoad();
  // Whether the record's whole data lies inside the directory's range.
  bool HoldsFile(const cArchiveFileInfo& info) const;

  bool Exists(const char* path) override;
  bool Delete(const char* path) override;
  bool MakeDirectory(const char* path) override;
  bool RemoveDirectory(const char* path) override;
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override;
  cFileSystem* PrefetchDirectory(const char* path, int32_t persistent) override;
  void ReleaseDirectory(const char* path) override;
  const char* GetCanonicalPath(const char* path) override;
  const char* GetPlatformPath(const char* path) override;
  uint32_t GetAlignment() override;
  uint32_t GetReadAlignment() override;
  FreeSpace GetFreeSpace() override;
  int32_t Read(cStream* stream, void* buffer, int32_t count) override;
  int32_t Write(cStream* stream, const void* buffer, int32_t count) override;
  int64_t Seek(cStream* stream, int64_t offset, int32_t origin) override;
  int64_t Tell(cStream* stream) override;
  int64_t GetRemaining(cStream* stream) override;
  int32_t Close(cStream* stream) override;
  bool StartRead(cStream* stream, void* buffer, int32_t count) override;
  bool FinishRead(cStream* stream, int32_t* count, bool wait) override;
  bool StartWrite(cStream* stream, const void* buffer, int32_t count) override;
  bool FinishWrite(cStream* stream, int32_t* count, bool wait) override;

  const cArchiveDirInfo* GetDirectory() const { return mpDirectory; }
  const cMemoryBlock* GetData() const { return mpData; }
  int32_t GetPersistent() const { return mPersistent; }
  int32_t GetOpenCount() const { return mOpenCount.load(); }
  bool IsLoading() const { return mpPooledStream != nullptr; }
  // The loaded bytes of a file from position on (null without data); the
  // count of them in *bytes.
  const char* DataOf(const cArchiveFileInfo& info, int64_t position, int64_t* bytes) const;

 private:
  cArchiveFileSystem* mpArchive;
  cStream* mpPooledStream = nullptr;
  const cArchiveDirInfo* mpDirectory;
  cMemoryBlock* mpData = nullptr;
  int32_t mPersistent;
  std::atomic<int32_t> mOpenCount{0};
  int32_t mLoadError = 0;
};

// A file of a prefetched directory.
class cPrefetchedStream : public cSyncStream {
 public:
  cPrefetchedStream(PrefetchedDirectory* directory, const char* path, int32_t persistent, const cArchiveFileInfo* info);

  // The whole file as a view into the directory's data when it is aligned,
  // unterminated and may live as long as the directory; else a copy.
  cMemoryBlock* ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;

  const cArchiveFileInfo* mpInfo;
  int64_t mPosition = 0;
};
