// cSyncStream: the base of every stream that does its work at once. The
// asynchronous operations only imitate: a start stores its arguments, the
// matching finish performs the plain operation with them.
//
// Rules:
// - The finishing operations do not test the pending kind: called without a
//   start they perform the operation with whatever arguments are stored.
#pragma once

#include "core/files/cStream.h"

class cSyncStream : public cStream {
 public:
  static constexpr int32_t kNoRequest = 0;
  static constexpr int32_t kReadRequest = 1;
  static constexpr int32_t kWholeReadRequest = 2;
  static constexpr int32_t kWriteRequest = 3;

  cSyncStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent);

  bool StartRead(void* buffer, int32_t count) override;
  bool FinishRead(int32_t* count, bool wait) override;
  bool StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  bool FinishReadWhole(cMemoryBlock** block, bool wait) override;
  bool StartWrite(const void* buffer, int32_t count) override;
  bool FinishWrite(int32_t* count, bool wait) override;

 private:
  int32_t mPendingKind = kNoRequest;
  void* mpRequestBuffer = nullptr;
  const void* mpRequestSource = nullptr;
  int32_t mRequestCount = 0;
  int64_t mRequestSize = 0;
  int32_t mRequestPersistent = 0;
  int32_t mRequestAlignment = kFileSystemAlignment;
  int32_t mRequestTerminator = kNoTerminator;
};
