// cFixedMemoryStream ("Fixed Memory Buffer"): a stream over a block of memory
// that someone else owns. It has no file system; its owner deletes it after
// Close, which only marks it closed.
//
// Rules:
// - Reads stop at the length; writes stop at the capacity (a write that does
//   not fit stores what fits and fails with "Incomplete write"). A stream
//   opened for reading refuses writes, so read-only memory is never written.
// - Seeks are clamped to 0 .. length.
#pragma once

#include "core/files/cSyncStream.h"

class cFixedMemoryStream : public cSyncStream {
 public:
  // length is clamped to capacity.
  cFixedMemoryStream(void* data, uint32_t capacity, int32_t length, int32_t mode);

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  int64_t GetRemaining() override;
  // Marks the stream closed (mode 0) and returns the recorded error, making
  // it usable again; the stream stays alive.
  int32_t Close() override;

  // Sets the mode, clears the error and returns to the start.
  void Reopen(int32_t mode);

  char* GetData() const { return mpData; }
  uint32_t GetCapacity() const { return mCapacity; }
  int64_t GetLength() const { return mLength; }

 private:
  char* mpData;
  uint32_t mCapacity;
  int64_t mPosition = 0;
  int64_t mLength;
};
