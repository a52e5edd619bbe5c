// cDynamicMemoryStream (see cDynamicMemoryStream.h).
#include "core/files/cDynamicMemoryStream.h"

#include <cstring>
#include <new>

#include "Kiln/HeapInterface.h"
#include "core/files/HeapPlacement.h"

// Keeps a memory file in a chain of chunks and its position as a current chunk, that chunk's index
// and an offset inside it. Reads and seeks move the offset first and then normalise it, which
// steps to the neighbouring chunk or stops at the file's end. Writes step through the chunks
// themselves and append one when the last is full. The creating function gives the stream its
// first chunk, which sets the position; reads and seeks before that return 0.
cDynamicMemoryStream::cDynamicMemoryStream(cFileSystem* fileSystem, int32_t chunkBytes, int32_t persistent)
    : cSyncStream(fileSystem, "Dynamic Memory Buffer", kOpenReadWrite, 0), mChunkBytes(chunkBytes) {}

cDynamicMemoryStream::~cDynamicMemoryStream() {
  while (!mChunks.Empty()) {
    auto* chunk = static_cast<Chunk*>(mChunks.Head());
    // The record is unlinked before it is freed, since the list's links lie inside it.
    mChunks.Remove(chunk);
    delete[] chunk->mpData;
    delete chunk;
  }
}

bool cDynamicMemoryStream::AppendChunk(char* data, int32_t usedBytes) {
  cPlacedAt placed(AllocFromTop);
  auto* chunk = new (std::nothrow) Chunk();
  if (chunk != nullptr && data == nullptr) data = new (std::nothrow) char[static_cast<size_t>(mChunkBytes)];
  if (chunk == nullptr || data == nullptr) {
    delete chunk;
    // Handed-in data is freed here too: AppendChunk owns it whether it succeeds or fails, and the
    // caller must not free it again.
    delete[] data;
    return false;
  }
  chunk->mpData = data;
  mChunks.PushBack(chunk);
  // From here on the previous last chunk counts as full, so append only once it is filled.
  mLastUsed = usedBytes;
  if (mpCurrent == nullptr) {
    mpCurrent = chunk;
    mCurrentIndex = 0;
    mOffset = 0;
  }
  return true;
}

void cDynamicMemoryStream::NormaliseForward() {
  while (mOffset >= EndOf(mpCurrent)) {
    if (IsLast(mpCurrent)) {
      // Moving past the end stops at the end. With chunks of 100 bytes, three of them and 40 used
      // in the last, offset 250 from the first chunk becomes 150, then 50, and is cut to 40.
      mOffset = mLastUsed;
      return;
    }
    mOffset -= mChunkBytes;
    mpCurrent = static_cast<Chunk*>(mpCurrent->mpNext);
    ++mCurrentIndex;
  }
}

void cDynamicMemoryStream::NormaliseBackward() {
  while (mOffset < 0) {
    if (mpCurrent->mpPrev == nullptr) {
      mOffset = 0;
      return;
    }
    // An offset of -30 in the third chunk of 100 bytes becomes 70 in the second.
    mOffset += mChunkBytes;
    mpCurrent = static_cast<Chunk*>(mpCurrent->mpPrev);
    --mCurrentIndex;
  }
}

int32_t cDynamicMemoryStream::ReadChunks(void* buffer, int32_t count) {
  if (count < 1 || mpCurrent == nullptr) return 0;
  char* out = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const int64_t available = EndOf(mpCurrent) - mOffset;
    const int32_t take = static_cast<int32_t>(available < count - done ? available : count - done);
    if (take > 0) std::memcpy(out + done, mpCurrent->mpData + mOffset, static_cast<size_t>(take));
    done += take;
    mOffset += take;
    // A write may leave the offset at the very end of a chunk that is not the last. The first pass
    // then copies nothing, and this call moves on to the next chunk.
    NormaliseForward();
    if (IsLast(mpCurrent) && mOffset >= mLastUsed) break;
  }
  return done;
}

int32_t cDynamicMemoryStream::WriteChunks(const void* buffer, int32_t count) {
  if (count < 1 || mpCurrent == nullptr) return count;
  const char* in = static_cast<const char*>(buffer);
  int32_t done = 0;
  for (;;) {
    const int64_t room = mChunkBytes - mOffset;
    const int32_t put = static_cast<int32_t>(room < count - done ? room : count - done);
    if (put > 0) std::memcpy(mpCurrent->mpData + mOffset, in + done, static_cast<size_t>(put));
    done += put;
    mOffset += put;
    // Overwriting earlier bytes leaves the used length alone; it grows only when the write passes
    // it.
    if (IsLast(mpCurrent) && mOffset > mLastUsed) mLastUsed = static_cast<int32_t>(mOffset);
    if (done == count) break;
    // The chunk is full and bytes remain.
    if (IsLast(mpCurrent) && !AppendChunk(nullptr, 0)) return -1;
    mpCurrent = static_cast<Chunk*>(mpCurrent->mpNext);
    ++mCurrentIndex;
    mOffset = 0;
  }
  return count;
}

int64_t cDynamicMemoryStream::SeekChunks(int64_t offset, int32_t origin) {
  if (mpCurrent == nullptr) return 0;
  if (origin == kSeekFromStart) {
    mpCurrent = static_cast<Chunk*>(mChunks.Head());
    mCurrentIndex = 0;
    mOffset = 0;
  } else if (origin == kSeekFromEnd) {
    mpCurrent = static_cast<Chunk*>(mChunks.Tail());
    mCurrentIndex = mChunks.Count() - 1;
    mOffset = mLastUsed;
  }
  // For any other origin the offset counts from the current position. With 240 bytes in chunks of
  // 100, -50 from the end gives 40 - 50 = -10, which becomes 90 in the second chunk, position 190.
  mOffset += offset;
  if (offset >= 0) {
    NormaliseForward();
  } else {
    NormaliseBackward();
  }
  return TellChunks();
}

int64_t cDynamicMemoryStream::TellChunks() const { return static_cast<int64_t>(mCurrentIndex) * mChunkBytes + mOffset; }

int64_t cDynamicMemoryStream::RemainingChunks() const {
  if (mpCurrent == nullptr) return 0;
  const int64_t chunksLeft = static_cast<int64_t>(mChunks.Count()) - mCurrentIndex;
  // With three chunks of 100, 40 used in the last and the position at 30 in the second, this is
  // 100 - 30 + 40 = 110.
  return (chunksLeft - 1) * mChunkBytes - mOffset + mLastUsed;
}

cDynamicMemoryStream* CreateDynamicMemoryStream(cFileSystem* fileSystem, char* firstChunk, int32_t chunkBytes,
                                                int32_t usedBytes, int32_t persistent) {
  if (chunkBytes < 1 || usedBytes < 0 || usedBytes > chunkBytes) {
    delete[] firstChunk;
    return nullptr;
  }
  cDynamicMemoryStream* stream;
  {
    cPlacedShortLived placed(persistent);
    stream = new (std::nothrow) cDynamicMemoryStream(fileSystem, chunkBytes, persistent);
  }
  if (stream == nullptr || !stream->AppendChunk(firstChunk, usedBytes)) {
    // AppendChunk has already freed firstChunk if it was the one that failed, so it is freed here
    // only when there was no stream to take it.
    if (stream == nullptr) delete[] firstChunk;
    delete stream;
    return nullptr;
  }
  return stream;
}
