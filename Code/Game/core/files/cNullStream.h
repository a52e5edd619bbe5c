// cNullStream: a stream that drops everything written to it and yields
// nothing when read, for saving passes whose output is not wanted (the
// editor walks an object's fields by "saving" it into a "bit bucket").
//
// Rules:
// - Every operation succeeds and records no error; the stream has no file
//   system and is deleted by its owner (Close does not destroy it).
#pragma once

#include "core/files/cSyncStream.h"

class cNullStream : public cSyncStream {
 public:
  cNullStream(const char* path, int32_t mode);
  ~cNullStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  int64_t GetRemaining() override;
  int32_t Close() override;
};
