// cStream: an open file of some file system. A stream reads, writes, seeks,
// tells and reports the bytes left, reads itself whole into a cMemoryBlock,
// and is destroyed by closing it. The plain operations go through the file
// system that opened the stream; derived streams replace them.
//
// Rules:
// - Once a stream records an error it is unusable: reads, writes, seeks and
//   the starts of asynchronous requests are refused (-1, null or false)
//   until ResetError; Close then returns the recorded error.
// - Close destroys the stream (through its file system); the caller drops its
//   pointer. A stream without a file system is deleted by its owner.
// - A stream belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "core/files/FileErrors.h"
#include "core/files/FileModes.h"

class cFileSystem;
class cMemoryBlock;

class cStream {
 public:
  // Asynchronous states.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kReadPending = 1;
  static constexpr int32_t kWholeReadPending = 2;
  static constexpr int32_t kWritePending = 3;

  // The path's buffer is placed short-lived by `persistent`.
  cStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent);
  virtual ~cStream();
  cStream(const cStream&) = delete;
  cStream& operator=(const cStream&) = delete;

  // Bytes read, or -1.
  virtual int32_t Read(void* buffer, int32_t count);
  // The next `size` bytes (kReadToEnd: all that is left) in a new block that
  // the caller deletes; null on any shortfall. persistent places the block,
  // alignment is bytes or kFileSystemAlignment, terminator kAddTerminator or
  // kNoTerminator.
  virtual cMemoryBlock* ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator);
  // Bytes written, or -1.
  virtual int32_t Write(const void* buffer, int32_t count);
  // New position, or -1.
  virtual int64_t Seek(int64_t offset, int32_t origin);
  virtual int64_t Tell();
  // Bytes from the position to the end, or -1.
  virtual int64_t GetRemaining();
  // Destroys the stream; returns its error code.
  virtual int32_t Close();
  virtual bool StartRead(void* buffer, int32_t count);
  virtual bool FinishRead(int32_t* count, bool wait);
  virtual bool StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator);
  virtual bool FinishReadWhole(cMemoryBlock** block, bool wait);
  virtual bool StartWrite(const void* buffer, int32_t count);
  virtual bool FinishWrite(int32_t* count, bool wait);

  // Returns the recorded error and makes the stream usable again.
  int32_t ResetError();
  // Records code while the stream is usable; a non-zero code makes it
  // unusable.
  void SetError(int32_t code);

  const char* GetPath() const { return mPath.Text(); }
  cFileSystem* GetFileSystem() const { return mpFileSystem; }
  int32_t GetMode() const { return mMode; }
  int32_t GetPersistent() const { return mPersistent; }
  int32_t GetErrorCode() const { return mErrorCode; }
  bool IsUsable() const { return mbUsable; }

 protected:
  // The alignment of this stream's allocations: its file system's, else 16.
  uint32_t FileAlignment() const;
  // Steps 1 to 5 of a whole read: the block with room for the data, or null.
  // *dataBytes receives the bytes to read into it.
  cMemoryBlock* MakeWholeBlock(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator,
                               uint32_t* dataBytes);
  // Copies the file system's error into the stream while it is usable.
  void TakeFileSystemError();

  cGenString mPath;
  cFileSystem* mpFileSystem;
  int32_t mMode;
  int32_t mPersistent;
  int32_t mErrorCode = 0;
  bool mbUsable = true;
  int32_t mAsyncState = kIdle;
  int8_t mPendingTerminator = kNoTerminator;
  cMemoryBlock* mpPendingBlock = nullptr;
  uint32_t mPendingBytes = 0;
};

// Reads the rest of the stream into a new buffer (array new; the caller
// frees it with delete[]) and closes the stream, except when it is null.
// With addTerminator a zero byte follows the data. *size (when size is not
// null) receives the bytes of the buffer, terminator included. Null (size 0)
// when the stream fails, falls short or reports an error when closed.
// alignment 0 means 16.
char* LoadWholeFile(cStream* stream, uint32_t* size, bool addTerminator, int32_t persistent, uint32_t alignment);

// Whole reads are refused beyond this size: files of this system are a few
// megabytes at most and the heap holds 20 MiB.
constexpr int64_t kMaxWholeReadBytes = 0x7FFFFFF0;
