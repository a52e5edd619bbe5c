// cSyncStream (see cSyncStream.h).
#include "core/files/cSyncStream.h"

#include "core/files/cMemoryBlock.h"

// Requests pass from start to finish through one set of member fields, so a stream can hold one
// request at a time. The transfer runs inside the finishing call, which ignores wait and returns
// true even when the transfer failed.
cSyncStream::cSyncStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent)
    : cStream(fileSystem, path, mode, persistent) {}

bool cSyncStream::StartRead(void* buffer, int32_t count) {
  if (!IsUsable()) return false;
  // Only the pointer is kept, so the buffer must stay valid until FinishRead.
  mpRequestBuffer = buffer;
  mRequestCount = count;
  mPendingKind = kReadRequest;
  return true;
}

bool cSyncStream::FinishRead(int32_t* count, bool wait) {
  const int32_t result = Read(mpRequestBuffer, mRequestCount);
  if (count != nullptr) *count = result;
  mPendingKind = kNoRequest;
  return true;
}

bool cSyncStream::StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!IsUsable()) return false;
  mRequestSize = size;
  mRequestPersistent = persistent;
  mRequestAlignment = alignment;
  mRequestTerminator = terminator;
  mPendingKind = kWholeReadRequest;
  return true;
}

bool cSyncStream::FinishReadWhole(cMemoryBlock** block, bool wait) {
  cMemoryBlock* result = ReadWhole(mRequestSize, mRequestPersistent, mRequestAlignment, mRequestTerminator);
  if (block != nullptr) {
    *block = result;
  } else {
    // The caller did not ask for the block, so it is freed here; deleting null does nothing.
    delete result;
  }
  mPendingKind = kNoRequest;
  return true;
}

bool cSyncStream::StartWrite(const void* buffer, int32_t count) {
  if (!IsUsable()) return false;
  mpRequestSource = buffer;
  // Shared with StartRead: a read of 100 followed by a write of 20 leaves 20 for both finishes.
  mRequestCount = count;
  mPendingKind = kWriteRequest;
  return true;
}

bool cSyncStream::FinishWrite(int32_t* count, bool wait) {
  const int32_t result = Write(mpRequestSource, mRequestCount);
  if (count != nullptr) *count = result;
  mPendingKind = kNoRequest;
  return true;
}
