// cDynamicMemoryStream ("Dynamic Memory Buffer"): a growable memory file made
// of a chain of equal chunks. All chunks but the last are full; the file's
// size is (chunks - 1) x chunk size + the used length of the last chunk.
// Written data never moves: the file grows by whole chunks.
//
// Rules:
// - The stream owns its chunks, also a first chunk handed in, and frees them
//   when it is closed.
// - New chunks (record and data) are placed at the top of the heap.
// - Its plain operations are those of the "MEM" file system, which calls
//   the members below.
#pragma once

#include "Kiln/cIntrusiveList.h"
#include "core/files/cSyncStream.h"

class cDynamicMemoryStream : public cSyncStream {
 public:
  // Streams are made by cMemFileSystem::Open and CreateDynamicMemoryStream.
  cDynamicMemoryStream(cFileSystem* fileSystem, int32_t chunkBytes, int32_t persistent);
  ~cDynamicMemoryStream() override;

  // Appends a chunk over data (taken over; array new) or a new one; its used
  // length is usedBytes. False when memory runs out.
  bool AppendChunk(char* data, int32_t usedBytes);

  int32_t ReadChunks(void* buffer, int32_t count);
  // The count asked, or -1 (error 12) when a new chunk cannot be had.
  int32_t WriteChunks(const void* buffer, int32_t count);
  int64_t SeekChunks(int64_t offset, int32_t origin);
  int64_t TellChunks() const;
  int64_t RemainingChunks() const;

  uint32_t GetChunkCount() const { return mChunks.Count(); }
  int32_t GetLastUsedBytes() const { return mLastUsed; }

 private:
  struct Chunk : cIntrusiveNode {
    char* mpData = nullptr;
  };

  bool IsLast(const Chunk* chunk) const { return chunk->mpNext == mChunks.End(); }
  int64_t EndOf(const Chunk* chunk) const { return IsLast(chunk) ? mLastUsed : mChunkBytes; }
  void NormaliseForward();
  void NormaliseBackward();

  cIntrusiveList mChunks;
  Chunk* mpCurrent = nullptr;
  uint32_t mCurrentIndex = 0;
  int32_t mChunkBytes;
  int32_t mLastUsed = 0;
  int64_t mOffset = 0;  // inside the current chunk
};

// A new stream whose only chunk is firstChunk (taken over; array new) or a
// new chunk of chunkBytes; current chunk the first, offset 0. Null when the
// chunk size is below 1 or memory runs out (firstChunk is then freed).
cDynamicMemoryStream* CreateDynamicMemoryStream(cFileSystem* fileSystem, char* firstChunk, int32_t chunkBytes,
                                                int32_t usedBytes, int32_t persistent);
