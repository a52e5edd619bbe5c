// cMemFileSystem (see cMemFileSystem.h).
#include "core/files/cMemFileSystem.h"

#include "Kiln/HeapInterface.h"
#include "Kiln/Utf8.h"
#include "core/files/cDynamicMemoryStream.h"

namespace {

// Serves in-memory files whose chunk size is parsed from the path given to Open. Open is the one
// place here that creates streams, and Close deletes them. In between, each plain stream call
// passes through DynamicOf, which turns away null and streams of another file system, and then
// hands the work to the chunk methods of the stream itself. The outcome is also left in the file
// system's error code, which cStream copies into the stream after the call. Path queries find
// nothing, and asynchronous requests are refused.
cMemFileSystem* gpMemFileSystem = nullptr;

// Leading blanks, an optional sign, then digits; saturates instead of
// overflowing. False when no digit follows.
bool ReadChunkSize(const char* text, int64_t* value) {
  // The value is written only on success, and text after the digits is ignored, so "4096x" reads
  // as 4096.
  if (text == nullptr) return false;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return false;
  int64_t result = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Digits stop being added once the result reaches 2^40. The last accepted step yields less
    // than 11 * 2^40, which fits in 64 bits and is still far above kMaxChunkBytes, so Open refuses
    // it.
    if (result < (int64_t{1} << 40)) result = result * 10 + (*text - '0');
  }
  *value = negative ? -result : result;
  return true;
}

// The downcast is unchecked: it relies on every stream that carries this file system being a
// cDynamicMemoryStream, as those made by Open are. Another stream type opened here would break it.
cDynamicMemoryStream* DynamicOf(cFileSystem* fileSystem, cStream* stream) {
  if (stream == nullptr || stream->GetFileSystem() != fileSystem) return nullptr;
  return static_cast<cDynamicMemoryStream*>(stream);
}

}  // namespace

cMemFileSystem::cMemFileSystem() : cFileSystem(nullptr, true) { gpMemFileSystem = this; }

cMemFileSystem::~cMemFileSystem() {
  // The pointer is cleared only if it still names this object, so destroying an earlier instance
  // leaves a later one reachable.
  if (gpMemFileSystem == this) gpMemFileSystem = nullptr;
}

cMemFileSystem* cMemFileSystem::Instance() { return gpMemFileSystem; }

// Always false, so cSearchPathTable::Resolve over this file system ends in its fallback.
bool cMemFileSystem::Exists(const char* path) { return false; }
bool cMemFileSystem::Delete(const char* path) { return false; }
bool cMemFileSystem::MakeDirectory(const char* path) { return false; }
bool cMemFileSystem::RemoveDirectory(const char* path) { return false; }

cStream* cMemFileSystem::Open(const char* path, int32_t mode, int32_t persistent) {
  int64_t chunkBytes = 0;
  // The range is checked on the 64-bit value, before the cast to 32 bits below could cut it.
  if (!ReadChunkSize(path, &chunkBytes) || chunkBytes < 1 || chunkBytes > kMaxChunkBytes) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  cDynamicMemoryStream* stream =
      CreateDynamicMemoryStream(this, nullptr, static_cast<int32_t>(chunkBytes), 0, persistent);
  SetErrorCode(stream != nullptr ? kFileErrorNone : kFileErrorOutOfMemory);
  return stream;
}

cFileSystem* cMemFileSystem::PrefetchDirectory(const char* path, int32_t persistent) {
  SetErrorCode(kFileErrorReadOnly);
  return nullptr;
}

void cMemFileSystem::ReleaseDirectory(const char* path) {}

const char* cMemFileSystem::GetCanonicalPath(const char* path) { return path; }

const char* cMemFileSystem::GetPlatformPath(const char* path) { return path; }

FreeSpace cMemFileSystem::GetFreeSpace() {
  HeapInterface* heap = HeapInterface::Existing();
  const int32_t free = heap != nullptr ? heap->GetFreeMemory() : 0x7FFFFFFF;
  // A negative figure is raised to 0, because the unsigned cast would turn it into a huge amount
  // of space.
  return {static_cast<uint32_t>(free > 0 ? free : 0), 1};
}

int32_t cMemFileSystem::Read(cStream* stream, void* buffer, int32_t count) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  // A null buffer is accepted when nothing is to be copied.
  if (dynamic == nullptr || (buffer == nullptr && count > 0)) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return dynamic->ReadChunks(buffer, count);
}

int32_t cMemFileSystem::Write(cStream* stream, const void* buffer, int32_t count) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  if (dynamic == nullptr || (buffer == nullptr && count > 0)) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  const int32_t written = dynamic->WriteChunks(buffer, count);
  SetErrorCode(written < 0 ? kFileErrorOutOfMemory : kFileErrorNone);
  return written;
}

int64_t cMemFileSystem::Seek(cStream* stream, int64_t offset, int32_t origin) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  if (dynamic == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return dynamic->SeekChunks(offset, origin);
}

int64_t cMemFileSystem::Tell(cStream* stream) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  if (dynamic == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return dynamic->TellChunks();
}

int64_t cMemFileSystem::GetRemaining(cStream* stream) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  if (dynamic == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return dynamic->RemainingChunks();
}

int32_t cMemFileSystem::Close(cStream* stream) {
  cDynamicMemoryStream* dynamic = DynamicOf(this, stream);
  if (dynamic == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return kFileErrorBadFileNumber;
  }
  // The stream is gone after this; cStream::Close therefore uses only local values once this call
  // returns.
  delete dynamic;
  SetErrorCode(kFileErrorNone);
  return kFileErrorNone;
}

bool cMemFileSystem::StartRead(cStream* stream, void* buffer, int32_t count) { return false; }

// StartRead accepts nothing, so no read can be pending. Reporting "finished" with -1 bytes ends a
// caller's wait at once.
bool cMemFileSystem::FinishRead(cStream* stream, int32_t* count, bool wait) {
  if (count != nullptr) *count = -1;
  return true;
}

bool cMemFileSystem::StartWrite(cStream* stream, const void* buffer, int32_t count) { return false; }

bool cMemFileSystem::FinishWrite(cStream* stream, int32_t* count, bool wait) {
  if (count != nullptr) *count = -1;
  return true;
}
