// cAsyncStream: the base of a stream whose plain operations are made of its
// asynchronous ones (start, then finish with waiting).
#pragma once

#include "core/files/cStream.h"

class cAsyncStream : public cStream {
 public:
  cAsyncStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent);

  int32_t Read(void* buffer, int32_t count) override;
  cMemoryBlock* ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  int32_t Write(const void* buffer, int32_t count) override;
};
