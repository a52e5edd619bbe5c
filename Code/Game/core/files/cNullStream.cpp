// cNullStream (see cNullStream.h).
#include "core/files/cNullStream.h"

// Discards writes and reports an empty stream, overriding the base reads, writes and seeks because
// those fail without a file system.
cNullStream::cNullStream(const char* path, int32_t mode) : cSyncStream(nullptr, path, mode, 0) {}

cNullStream::~cNullStream() { mMode = kOpenClosed; }

int32_t cNullStream::Read(void* buffer, int32_t count) {
  SetError(kFileErrorNone);
  return 0;
}

int32_t cNullStream::Write(const void* buffer, int32_t count) {
  SetError(kFileErrorNone);
  // Claiming the full count keeps callers that check for short writes going.
  return count;
}

int64_t cNullStream::Seek(int64_t offset, int32_t origin) {
  SetError(kFileErrorNone);
  return 0;
}

int64_t cNullStream::Tell() {
  SetError(kFileErrorNone);
  return 0;
}

int64_t cNullStream::GetRemaining() {
  SetError(kFileErrorNone);
  return 0;
}

int32_t cNullStream::Close() {
  SetError(kFileErrorNone);
  return kFileErrorNone;
}
