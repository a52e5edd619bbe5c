// cFile: the stream of a compressed archive entry. It wraps the raw stream of
// the entry, reads the whole block on the first operation that needs data,
// expands it into one buffer and serves everything from a memory stream over
// that buffer; asked for the whole file it hands the buffer over instead of
// copying it. Opened for writing it collects the data in a growable memory
// stream and compresses it into the raw stream when closed. cLzssFile is the
// one concrete class, over the shared LZSS codec.
//
// Rules:
// - The raw stream belongs to this stream and is closed with it.
// - A block that does not decode (a size beyond what its data can give, a
//   token stream that runs out) fails the read with kFileErrorIO; a size
//   beyond kMaxExpandedBytes or memory running out with kFileErrorOutOfMemory.
//   Nothing is allocated from a size field before it is checked.
// - A refused or failed raw read records its error on this stream and starts
//   preparation over at the next call: one attempt per call, never a retry
//   loop.
// - Decompression keeps no shared state, so any thread may read compressed
//   entries; compression goes through the shared codec under its lock.
// - A stream belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/files/Files.h"

#include "Kiln/cOwnedArray.h"

class cFile : public cStream {
 public:
  // Preparation states.
  static constexpr int32_t kStateNothing = 0;
  static constexpr int32_t kStateStartRead = 1;
  static constexpr int32_t kStateReading = 2;
  static constexpr int32_t kStateBlockRead = 3;
  static constexpr int32_t kStateMakeReadStream = 4;
  static constexpr int32_t kStateReadReady = 5;
  static constexpr int32_t kStateMakeWriteStream = 6;
  static constexpr int32_t kStateWriteReady = 7;
  // Pending whole-read kinds.
  static constexpr int32_t kWholeNone = 0;
  static constexpr int32_t kWholeGeneral = 1;
  static constexpr int32_t kWholeShortLived = 2;
  static constexpr int32_t kWholePersistent = 3;

  static constexpr int32_t kWriteChunkBytes = 4096;
  // No entry of this system expands beyond this (the heap holds 20 MiB).
  static constexpr int64_t kMaxExpandedBytes = 64 * 1024 * 1024;

  // raw: the entry's stream (taken over). selfDelete: Close destroys this.
  cFile(cStream* raw, bool selfDelete);
  ~cFile() override;

  int32_t Read(void* buffer, int32_t count) override;
  cMemoryBlock* ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  int64_t GetRemaining() override;
  int32_t Close() override;
  bool StartRead(void* buffer, int32_t count) override;
  bool FinishRead(int32_t* count, bool wait) override;
  bool StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) override;
  bool FinishReadWhole(cMemoryBlock** block, bool wait) override;
  bool StartWrite(const void* buffer, int32_t count) override;
  bool FinishWrite(int32_t* count, bool wait) override;

  // The codec: bytes written, the expanded size, or the block's size field
  // (negative: the block cannot be used).
  virtual int64_t Compress(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationBytes) = 0;
  virtual int64_t Decompress(const uint8_t* block, size_t blockBytes, uint8_t* destination,
                             size_t destinationBytes) = 0;
  virtual int64_t GetUncompressedSize(const uint8_t* block, size_t blockBytes) = 0;

  bool IsIdle() const { return mState == kStateNothing; }
  int32_t GetState() const { return mState; }

 private:
  // Runs the preparation states; the memory stream once ready, else null.
  cStream* Prepare(bool wait);
  // Records the error and drops everything prepared (state 0).
  void Fail(int32_t error);
  void DropPrepared();
  // Closes the memory stream (taking its error) and forgets it.
  void CloseMemory();
  // Moves a stream's error into this one.
  void TakeError(cStream* stream);
  // Hands the expanded buffer over and starts again from state 0.
  char* DetachBuffer(uint32_t* bytes);
  int32_t CloseWriting();

  cStream* mpRaw;
  cStream* mpMemory = nullptr;
  bool mbMemoryIsFixed = false;
  int32_t mState = kStateNothing;
  cMemoryBlock* mpBlock = nullptr;
  uint32_t mSize = 0;
  cOwnedArray<char> mpBuffer;
  int32_t mPendingWhole = kWholeNone;
  bool mbSelfDelete;
};

// cFile over the shared LZSS codec.
class cLzssFile : public cFile {
 public:
  cLzssFile(cStream* raw, bool selfDelete) : cFile(raw, selfDelete) {}

  int64_t Compress(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationBytes) override;
  int64_t Decompress(const uint8_t* block, size_t blockBytes, uint8_t* destination, size_t destinationBytes) override;
  // Also refuses (negative) a size beyond what the block's data could expand
  // to, so that no size field asks for memory its block cannot fill.
  int64_t GetUncompressedSize(const uint8_t* block, size_t blockBytes) override;

  // The most bytes a token stream of bytes bytes can produce.
  static uint64_t MaxExpansion(uint64_t bytes);
};
