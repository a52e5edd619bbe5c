// cStream base behaviour and LoadWholeFile (see cStream.h).
#include "core/files/cStream.h"

#include <new>

#include "Kiln/HeapInterface.h"
#include "Platform/System.h"
#include "core/files/HeapPlacement.h"
#include "core/files/cFileSystem.h"
#include "core/files/cMemoryBlock.h"

// Forwards stream operations to the file system that opened the stream and copies that system's
// error code back after each one. The first error sticks: later operations are refused until
// ResetError, so a caller may run several and check once. Whole reads are built on top:
// MakeWholeBlock sizes and allocates, then Read or StartRead fills the block. An asynchronous
// whole read keeps its block in the stream between StartReadWhole and FinishReadWhole.
// LoadWholeFile does the same job into a plain array and closes the stream as well.
cStream::cStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent)
    : mpFileSystem(fileSystem), mMode(mode), mPersistent(persistent) {
  cPlacedShortLived placed(persistent);
  mPath.Reserve(kMaxPathBytes);
  mPath.Assign(path != nullptr ? path : "");
}

// Frees the block of a whole read that was started but never collected; FinishReadWhole clears the
// pointer when it takes the block.
cStream::~cStream() { delete mpPendingBlock; }

int32_t cStream::ResetError() {
  const int32_t code = mErrorCode;
  mErrorCode = kFileErrorNone;
  mbUsable = true;
  return code;
}

void cStream::SetError(int32_t code) {
  // Later codes are dropped, so the recorded error is the first one and a following success cannot
  // hide it.
  if (!mbUsable) return;
  mErrorCode = code;
  if (code != kFileErrorNone) mbUsable = false;
}

void cStream::TakeFileSystemError() {
  if (mbUsable && mpFileSystem != nullptr) SetError(mpFileSystem->GetErrorCode());
}

uint32_t cStream::FileAlignment() const {
  return mpFileSystem != nullptr ? mpFileSystem->GetAlignment() : cFileSystem::kAlignment;
}

// ---- Plain operations ------------------------------------------------------------

int32_t cStream::Read(void* buffer, int32_t count) {
  if (!mbUsable) return -1;
  if (mpFileSystem == nullptr) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  const int32_t result = mpFileSystem->Read(this, buffer, count);
  TakeFileSystemError();
  return result;
}

int32_t cStream::Write(const void* buffer, int32_t count) {
  if (!mbUsable) return -1;
  if (mpFileSystem == nullptr) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  const int32_t result = mpFileSystem->Write(this, buffer, count);
  TakeFileSystemError();
  return result;
}

int64_t cStream::Seek(int64_t offset, int32_t origin) {
  if (!mbUsable) return -1;
  if (mpFileSystem == nullptr) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  const int64_t result = mpFileSystem->Seek(this, offset, origin);
  TakeFileSystemError();
  return result;
}

int64_t cStream::Tell() {
  if (!mbUsable) return -1;
  if (mpFileSystem == nullptr) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  const int64_t result = mpFileSystem->Tell(this);
  TakeFileSystemError();
  return result;
}

int64_t cStream::GetRemaining() {
  if (!mbUsable) return -1;
  if (mpFileSystem == nullptr) {
    SetError(kFileErrorBadFileNumber);
    return -1;
  }
  const int64_t result = mpFileSystem->GetRemaining(this);
  TakeFileSystemError();
  return result;
}

int32_t cStream::Close() {
  // Both values are copied first because the file system's Close destroys this object. No member
  // may be touched after that call.
  const bool usable = mbUsable;
  const int32_t error = mErrorCode;
  mMode = kOpenClosed;
  if (mpFileSystem == nullptr) return usable ? kFileErrorNone : error;
  const int32_t result = mpFileSystem->Close(this);  // destroys this stream
  // An error recorded earlier takes precedence over the result of closing, so a failed write still
  // shows up here.
  return usable ? result : error;
}

// ---- Whole reads -----------------------------------------------------------------

cMemoryBlock* cStream::MakeWholeBlock(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator,
                                      uint32_t* dataBytes) {
  const int64_t remaining = GetRemaining();
  if (remaining < 0) return nullptr;
  // A negative size means everything left, and a request beyond the end is cut to what remains.
  if (size < 0 || size > remaining) size = remaining;
  if (size > kMaxWholeReadBytes) {
    SetError(kFileErrorOutOfMemory);
    return nullptr;
  }
  const uint32_t bytes = static_cast<uint32_t>(size) + (terminator == kAddTerminator ? 1u : 0u);
  const uint32_t fileAlignment = FileAlignment();
  // Rounds up to a multiple of the file alignment: 100 data bytes plus a terminator make 101,
  // which at alignment 16 gives (101 + 15) / 16 * 16 = 112. The block still reports 101.
  const uint32_t rounded = (bytes + fileAlignment - 1) / fileAlignment * fileAlignment;
  uint32_t blockAlignment = static_cast<uint32_t>(alignment);
  if (alignment <= 0) blockAlignment = mpFileSystem != nullptr ? mpFileSystem->GetReadAlignment() : fileAlignment;

  cPlacedByPersistent placed(persistent);
  // This applies to the next allocation, so it must stay directly before the array and not the
  // block object.
  SetNextFileAllocation(persistent, blockAlignment);
  // An empty read without terminator still allocates one alignment unit, so the block always has
  // memory behind it.
  char* memory = new (std::nothrow) char[rounded > 0 ? rounded : fileAlignment];
  cMemoryBlock* block = memory != nullptr ? new (std::nothrow) cMemoryBlock(memory, 0, bytes, true) : nullptr;
  if (block == nullptr) {
    // No block took ownership, so the array is freed here; it is null if the first allocation
    // failed.
    delete[] memory;
    SetError(kFileErrorOutOfMemory);
    return nullptr;
  }
  *dataBytes = static_cast<uint32_t>(size);
  return block;
}

cMemoryBlock* cStream::ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  uint32_t dataBytes = 0;
  cMemoryBlock* block = MakeWholeBlock(size, persistent, alignment, terminator, &dataBytes);
  if (block == nullptr) return nullptr;
  // Read is virtual, so a derived stream fills the block its own way. A short count is treated
  // like an error, and the partly filled block is dropped.
  if (dataBytes > 0 && Read(block->GetData(), static_cast<int32_t>(dataBytes)) != static_cast<int32_t>(dataBytes)) {
    delete block;
    return nullptr;
  }
  if (terminator == kAddTerminator) block->GetData()[dataBytes] = 0;
  return block;
}

// ---- Asynchronous operations -------------------------------------------------------

bool cStream::StartRead(void* buffer, int32_t count) {
  if (!mbUsable || mpFileSystem == nullptr) return false;
  const bool started = mpFileSystem->StartRead(this, buffer, count);
  TakeFileSystemError();
  if (started) mAsyncState = kReadPending;
  return started;
}

bool cStream::FinishRead(int32_t* count, bool wait) {
  int32_t ignored = -1;
  if (count == nullptr) count = &ignored;
  if (mpFileSystem == nullptr) {
    *count = -1;
    return true;
  }
  const bool finished = mpFileSystem->FinishRead(this, count, wait);
  if (finished) {
    // The error is taken only once the request has finished; until then the pending state stays as
    // it is.
    TakeFileSystemError();
    mAsyncState = kIdle;
  }
  return finished;
}

bool cStream::StartWrite(const void* buffer, int32_t count) {
  if (!mbUsable || mpFileSystem == nullptr) return false;
  const bool started = mpFileSystem->StartWrite(this, buffer, count);
  TakeFileSystemError();
  if (started) mAsyncState = kWritePending;
  return started;
}

bool cStream::FinishWrite(int32_t* count, bool wait) {
  int32_t ignored = -1;
  if (count == nullptr) count = &ignored;
  if (mpFileSystem == nullptr) {
    *count = -1;
    return true;
  }
  const bool finished = mpFileSystem->FinishWrite(this, count, wait);
  if (finished) {
    TakeFileSystemError();
    mAsyncState = kIdle;
  }
  return finished;
}

bool cStream::StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  // One whole read may be pending at a time, since there is a single slot for its block.
  if (!mbUsable || mpPendingBlock != nullptr) return false;
  uint32_t dataBytes = 0;
  cMemoryBlock* block = MakeWholeBlock(size, persistent, alignment, terminator, &dataBytes);
  if (block == nullptr) return false;
  mpPendingBlock = block;
  mPendingBytes = dataBytes;
  Platform::PrefaultPages(block->GetData(), dataBytes);
  // The block must stay alive until FinishReadWhole, because the request writes into it. If the
  // start is refused nothing will, and it can be deleted at once.
  if (!StartRead(block->GetData(), static_cast<int32_t>(dataBytes))) {
    delete mpPendingBlock;
    mpPendingBlock = nullptr;
    return false;
  }
  mPendingTerminator = static_cast<int8_t>(terminator);
  // Set after StartRead, which has just marked the request as a plain read.
  mAsyncState = kWholeReadPending;
  return true;
}

bool cStream::FinishReadWhole(cMemoryBlock** block, bool wait) {
  cMemoryBlock* ignored = nullptr;
  // A caller may pass null to discard the data; the block then lands in the local pointer and is
  // deleted at the end.
  if (block == nullptr) block = &ignored;
  *block = nullptr;
  // The request underneath is a plain read, so the state says so while FinishRead runs and is put
  // back if the read is still going.
  mAsyncState = kReadPending;
  int32_t count = -1;
  if (!FinishRead(&count, wait)) {
    mAsyncState = kWholeReadPending;
    return false;
  }
  cMemoryBlock* pending = mpPendingBlock;
  mpPendingBlock = nullptr;
  // The block is handed out only if every requested byte arrived. Otherwise the caller gets null
  // together with true: finished, but without data.
  if (pending != nullptr && count >= 0 && static_cast<uint32_t>(count) == mPendingBytes) {
    if (mPendingTerminator == kAddTerminator) pending->GetData()[mPendingBytes] = 0;
    *block = pending;
  } else {
    delete pending;
  }
  mAsyncState = kIdle;
  delete ignored;
  return true;
}

// ---- LoadWholeFile -------------------------------------------------------------------

char* LoadWholeFile(cStream* stream, uint32_t* size, bool addTerminator, int32_t persistent, uint32_t alignment) {
  if (size != nullptr) *size = 0;
  if (stream == nullptr) return nullptr;
  const int64_t remaining = stream->GetRemaining();
  if (remaining < 0 || remaining > kMaxWholeReadBytes) {
    // Nothing sensible to allocate: a failed stream or a size beyond any file
    // of this system.
    stream->Close();
    return nullptr;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(remaining);
  const uint32_t bytes = dataBytes + (addTerminator ? 1u : 0u);
  SetNextFileAllocation(persistent, alignment);
  // At least one byte is allocated, so an empty file gives a non-null buffer and differs from a
  // failure.
  char* buffer = new (std::nothrow) char[bytes > 0 ? bytes : 1];
  Platform::PrefaultPages(buffer, dataBytes);
  const int32_t read = buffer != nullptr && dataBytes > 0 ? stream->Read(buffer, static_cast<int32_t>(dataBytes)) : 0;
  // The stream is closed before the checks, so it is destroyed on failure too, and an error
  // recorded by the read comes back here.
  const int32_t closeError = stream->Close();
  // A short read would hand out bytes that were never read: refused as well.
  if (buffer == nullptr || closeError != kFileErrorNone || static_cast<uint32_t>(read) != dataBytes) {
    delete[] buffer;
    return nullptr;
  }
  // For 10 data bytes the buffer has 11, the zero goes to index 10, and the reported size is 11.
  if (addTerminator) buffer[dataBytes] = 0;
  if (size != nullptr) *size = bytes;
  return buffer;
}
