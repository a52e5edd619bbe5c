// cFileSystem: the interface every file system implements ("HOST", "MEM",
// "ARCHIVE", a prefetched archive directory), and the manager itself.
// Operations 14 to 23 take a stream this file system opened; callers use
// them through the stream, never directly.
//
// Rules:
// - Paths hold at most kMaxPathBytes bytes. A path that does not fit is
//   refused with kFileErrorInvalidArgument, never cut: a cut or emptied path
//   would act on another file, or on the root.
// - The canonical form of a path uses "/" and begins with "/"; "\" is
//   accepted anywhere on input.
// - The error code is kept per thread: each thread reads the code of its own
//   last operation, so the loader thread's failures never show up in the
//   main thread's results, and the reverse. The last slot is shared by every
//   thread beyond kErrorSlots - 1 at once.
// - Canonical and absolute path results live in per-thread static strings
//   that the same thread's next call overwrites; copy what you keep.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kiln/cGenString.h"
#include "core/files/FileErrors.h"
#include "core/files/FileModes.h"

class cStream;
class cSearchPathTable;

// Result of GetFreeSpace.
struct FreeSpace {
  uint32_t mBytes;
  uint32_t mKnown;
};

class cFileSystem {
 public:
  static constexpr uint32_t kAlignment = 16;
  // Threads that keep error codes of their own at the same time.
  static constexpr int kErrorSlots = 8;

  cFileSystem(cSearchPathTable* resolver, bool resolveRelative);
  virtual ~cFileSystem();
  cFileSystem(const cFileSystem&) = delete;
  cFileSystem& operator=(const cFileSystem&) = delete;

  virtual bool Exists(const char* path) = 0;
  virtual bool Delete(const char* path) = 0;
  virtual bool MakeDirectory(const char* path) = 0;
  virtual bool RemoveDirectory(const char* path) = 0;
  // persistent 0 marks a short-lived open.
  virtual cStream* Open(const char* path, int32_t mode, int32_t persistent) = 0;
  // A handle for the directory's data read ahead, or null; base: error 30.
  virtual cFileSystem* PrefetchDirectory(const char* path, int32_t persistent);
  virtual void ReleaseDirectory(const char* path);
  // The canonical path in a per-thread static string; null (error 22) when
  // it does not fit.
  virtual const char* GetCanonicalPath(const char* path);
  // The platform's name of the file in a per-thread static string; null when
  // there is none.
  virtual const char* GetPlatformPath(const char* path) = 0;
  virtual uint32_t GetAlignment();
  virtual uint32_t GetReadAlignment();
  virtual FreeSpace GetFreeSpace() = 0;
  // An error code; base: kFileErrorIoctlUnsupported.
  virtual int32_t Ioctl(int32_t operation, void* argument);
  virtual int32_t Read(cStream* stream, void* buffer, int32_t count) = 0;
  virtual int32_t Write(cStream* stream, const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(cStream* stream, int64_t offset, int32_t origin) = 0;
  virtual int64_t Tell(cStream* stream) = 0;
  virtual int64_t GetRemaining(cStream* stream) = 0;
  // Destroys the stream; returns the error code.
  virtual int32_t Close(cStream* stream) = 0;
  virtual bool StartRead(cStream* stream, void* buffer, int32_t count) = 0;
  virtual bool FinishRead(cStream* stream, int32_t* count, bool wait) = 0;
  virtual bool StartWrite(cStream* stream, const void* buffer, int32_t count) = 0;
  virtual bool FinishWrite(cStream* stream, int32_t* count, bool wait) = 0;

  // The path made absolute: through the resolver when there is one, else
  // with "/" in front of a relative path; separators folded to "/". A
  // per-thread static string of its own; null (error 22) when it does not
  // fit.
  const char* MakeAbsolutePath(const char* path);

  // The calling thread's last error code on this file system.
  int32_t GetErrorCode() const;
  void SetErrorCode(int32_t code);

  cSearchPathTable* GetResolver() const { return mpResolver; }

 protected:
  // The base rule of GetCanonicalPath into result (a per-thread string of
  // the calling class): path itself when it is result, else resolved or
  // prefixed, and folded. Null (error 22) when it does not fit.
  const char* CanonicalPathInto(const char* path, cGenString& result);

 private:
  std::atomic<int32_t> mErrorCodes[kErrorSlots] = {};
  cSearchPathTable* mpResolver;
  bool mbResolveRelative;
};

// The text of the file system's last error code (see FileErrorCodeText).
const char* FileErrorText(const cFileSystem* fileSystem);
