// cHostFileSystem ("HOST"): paths below a root on the console's own drives,
// reached through the platform's file calls. Start-up makes it with the root
// "D:", the content folder, and the disk-error screen as its callback.
//
// Rules:
// - Nothing escapes the root: a path with a ".." name or with a drive prefix
//   other than the root's own is refused with kFileErrorInvalidArgument
//   before the platform sees it; a platform path that would not fit its 256
//   bytes is refused the same way, never cut. The root's own drive prefix
//   ("D:\Settings\x.xml") names the same place as the bare path.
// - "\" and "/" both separate; the platform finds names without regard to
//   case.
// - Saves never lose the last good file: a stream opened for writing (modes
//   2 and 3) writes a replacement beside its file (mode 3: one that starts
//   as a copy of it). Close flushes it and renames it over the file in one
//   step, but only when every write succeeded and the stream is usable;
//   otherwise, and when the stream is dropped without Close, the replacement
//   is removed and the file keeps its old bytes. Close returns the error of
//   the failed write, flush or rename.
// - Platform errors map to the codes of FileErrors.h; read faults (platform
//   errors 30, 23, 29) on open and read call the disk-error callback first.
// - The platform-path result lives in a per-thread static string; any thread
//   may use the file system, each stream belongs to one thread at a time.
#pragma once

#include <atomic>

#include "Kiln/cGenString.h"
#include "core/files/cFileSystem.h"

class cHostFileSystem : public cFileSystem {
 public:
  using DiskErrorCallback = void (*)();

  struct Desc {
    const char* mpRoot;             // "D:"; a trailing separator is dropped
    DiskErrorCallback mpDiskError;  // may be null
  };

  explicit cHostFileSystem(const Desc& desc);
  ~cHostFileSystem() override;

  bool Exists(const char* path) override;
  bool Delete(const char* path) override;
  bool MakeDirectory(const char* path) override;
  bool RemoveDirectory(const char* path) override;
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override;
  cFileSystem* PrefetchDirectory(const char* path, int32_t persistent) override;
  void ReleaseDirectory(const char* path) override;
  const char* GetPlatformPath(const char* path) override;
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

  const char* GetRoot() const { return mRoot.Text(); }
  int32_t GetOpenCount() const { return mOpenCount.load(); }

  // The file-layer code of a platform error number.
  static int32_t MapPlatformError(uint32_t platformError);

 private:
  friend class cHostStream;  // counts itself in and out

  // root + path with "\" separators into the per-thread platform path; null
  // (error recorded) when the path is refused or does not fit. canonical
  // says whether path is first made canonical.
  const char* BuildPlatformPath(const char* path, bool canonical);
  // Maps the platform's last error, calling the disk-error callback first
  // for read faults when askCallback is set.
  void TakePlatformError(bool askCallback);

  cGenString mRoot;
  std::atomic<int32_t> mOpenCount{0};
  DiskErrorCallback mpDiskError;
};
