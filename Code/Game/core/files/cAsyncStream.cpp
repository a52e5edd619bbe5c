// cAsyncStream (see cAsyncStream.h).
#include "core/files/cAsyncStream.h"

#include "core/files/cMemoryBlock.h"

// Builds the blocking Read, ReadWhole and Write from a start call followed at once by a finish
// call that waits. A refused start returns -1 or null without calling finish.
cAsyncStream::cAsyncStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent)
    : cStream(fileSystem, path, mode, persistent) {}

int32_t cAsyncStream::Read(void* buffer, int32_t count) {
  if (!StartRead(buffer, count)) return -1;
  // Set before the finish call, so failure is reported unless the finish stores a count.
  int32_t result = -1;
  FinishRead(&result, true);
  return result;
}

cMemoryBlock* cAsyncStream::ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!StartReadWhole(size, persistent, alignment, terminator)) return nullptr;
  cMemoryBlock* block = nullptr;
  FinishReadWhole(&block, true);
  return block;
}

int32_t cAsyncStream::Write(const void* buffer, int32_t count) {
  if (!StartWrite(buffer, count)) return -1;
  int32_t result = -1;
  FinishWrite(&result, true);
  return result;
}
