// cFile and cLzssFile (see cFile.h).
#include "core/archive/cFile.h"

#include <cstring>
#include <new>

#include "Kiln/LzssCodec.h"
#include "Kiln/Mutex.h"
#include "Platform/System.h"
#include "core/files/Files.h"

// Wraps a raw stream whose contents are held in compressed form and lets callers read, write and
// seek in the expanded data. Each operation first goes through Prepare, a state machine that reads
// the raw bytes, expands them into a buffer and puts a memory stream over it; the operation then
// runs on that stream. Errors of the inner streams are carried over to this object. Written data
// stays in memory until Close, which compresses it and stores it through the raw stream. cLzssFile
// supplies the LZSS compression, the expansion and the size check.
cFile::cFile(cStream* raw, bool selfDelete)
    : cStream(raw != nullptr ? raw->GetFileSystem() : nullptr, raw != nullptr ? raw->GetPath() : "",
              raw != nullptr ? raw->GetMode() : kOpenClosed, raw != nullptr ? raw->GetPersistent() : 0),
      mpRaw(raw),
      mbSelfDelete(selfDelete) {}

// Closes the raw stream only if Close has not done so already. Data written but not yet closed is
// dropped here, because only Close compresses it back.
cFile::~cFile() {
  DropPrepared();
  if (mpRaw != nullptr) mpRaw->Close();
}

void cFile::TakeError(cStream* stream) {
  if (stream == nullptr) return;
  const int32_t error = stream->ResetError();
  if (error != kFileErrorNone) SetError(error);
}

// The error is fetched before Close, since a dynamic stream no longer exists afterwards.
void cFile::CloseMemory() {
  if (mpMemory == nullptr) return;
  TakeError(mpMemory);
  mpMemory->Close();
  // A fixed memory stream stays alive after Close; a dynamic one is gone.
  if (mbMemoryIsFixed) delete mpMemory;
  mpMemory = nullptr;
}

// The memory stream goes first: a fixed one reads straight from mpBuffer, so the buffer must
// outlive it.
void cFile::DropPrepared() {
  CloseMemory();
  delete mpBlock;
  mpBlock = nullptr;
  mpBuffer.Reset();
  mSize = 0;
}

// An error code of none is turned into kFileErrorIO, so a failed preparation always leaves an
// error for the caller to find.
void cFile::Fail(int32_t error) {
  SetError(error != kFileErrorNone ? error : kFileErrorIO);
  DropPrepared();
  mState = kStateNothing;
}

// Returns the memory stream once it is ready, and null both while the raw read is pending and
// after a failure; callers tell the two apart with IsUsable. The state is kept between calls, so
// with wait false each call continues where the last one stopped.
cStream* cFile::Prepare(bool wait) {
  if (mpRaw == nullptr) return nullptr;
  for (;;) {
    switch (mState) {
      case kStateNothing: {
        DropPrepared();
        const int64_t remaining = mpRaw->GetRemaining();
        if (remaining < 0) {
          Fail(mpRaw->ResetError());
          return nullptr;
        }
        // An empty raw file has no header to expand, so it skips reading and goes straight to an
        // empty memory stream.
        mState = remaining > 0            ? kStateStartRead
                 : GetMode() == kOpenRead ? kStateMakeReadStream
                                          : kStateMakeWriteStream;
        break;
      }
      case kStateStartRead:
        if (!mpRaw->StartReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator)) {
          Fail(mpRaw->ResetError());
          return nullptr;
        }
        mState = kStateReading;
        // Without wait the call that starts the read does not poll it; the next call does, from
        // kStateReading.
        if (!wait) return nullptr;
        break;
      case kStateReading: {
        cMemoryBlock* block = nullptr;
        if (!mpRaw->FinishReadWhole(&block, wait)) return nullptr;
        // A finished read without a block is a failed one; the raw stream holds the reason.
        if (block == nullptr) {
          Fail(mpRaw->ResetError());
          return nullptr;
        }
        mpBlock = block;
        mState = kStateBlockRead;
        break;
      }
      case kStateBlockRead: {
        const auto* data = reinterpret_cast<const uint8_t*>(mpBlock->GetData());
        const size_t bytes = mpBlock->GetSize();
        // The size comes from the block itself, so it is checked against errors and
        // kMaxExpandedBytes before anything is allocated from it.
        const int64_t size = GetUncompressedSize(data, bytes);
        if (size < 0) {
          Fail(kFileErrorIO);
          return nullptr;
        }
        if (size > kMaxExpandedBytes) {
          Fail(kFileErrorOutOfMemory);
          return nullptr;
        }
        // At least one byte is requested, so a block that expands to nothing still gets a buffer
        // of its own.
        mpBuffer.Reset(new (std::nothrow) char[size > 0 ? static_cast<size_t>(size) : 1]);
        if (mpBuffer == nullptr) {
          Fail(kFileErrorOutOfMemory);
          return nullptr;
        }
        mSize = static_cast<uint32_t>(size);
        Platform::PrefaultPages(mpBuffer.Get(), mSize);
        // The expansion must fill the buffer exactly. The array is not initialised, so a shorter
        // result would expose stray memory at its end.
        if (Decompress(data, bytes, reinterpret_cast<uint8_t*>(mpBuffer.Get()), mSize) != size) {
          Fail(kFileErrorIO);
          return nullptr;
        }
        // The compressed bytes are released as soon as they are expanded, so both copies are not
        // kept while the file is open.
        delete mpBlock;
        mpBlock = nullptr;
        mState = GetMode() == kOpenRead ? kStateMakeReadStream : kStateMakeWriteStream;
        break;
      }
      case kStateMakeReadStream:
        mpMemory = new (std::nothrow) cFixedMemoryStream(mpBuffer.Get(), mSize, static_cast<int32_t>(mSize), kOpenRead);
        mbMemoryIsFixed = true;
        if (mpMemory == nullptr) {
          Fail(kFileErrorOutOfMemory);
          return nullptr;
        }
        mState = kStateReadReady;
        break;
      case kStateMakeWriteStream: {
        // The buffer becomes the first chunk (and the stream's); an empty
        // file starts with a fresh chunk.
        if (cMemFileSystem::Instance() == nullptr) {
          Fail(kFileErrorNoDevice);
          return nullptr;
        }
        char* chunk = mSize > 0 ? mpBuffer.Get() : nullptr;
        const int32_t chunkBytes = mSize > 0 ? static_cast<int32_t>(mSize) : kWriteChunkBytes;
        if (chunk == nullptr) mpBuffer.Reset();
        const int32_t used = static_cast<int32_t>(mSize);
        mSize = 0;
        mpMemory = CreateDynamicMemoryStream(cMemFileSystem::Instance(), chunk, chunkBytes, used, 0);
        mbMemoryIsFixed = false;
        if (mpMemory == nullptr) {
          Fail(kFileErrorOutOfMemory);
          return nullptr;
        }
        mState = kStateWriteReady;
        break;
      }
      case kStateReadReady:
      case kStateWriteReady: return mpMemory;
      default: mState = kStateNothing; return nullptr;
    }
  }
}

// ---- Plain operations ------------------------------------------------------------------------

int32_t cFile::Read(void* buffer, int32_t count) {
  if (!IsUsable()) return -1;
  // The first operation on a file waits here for the whole read and expansion; later ones find the
  // stream ready.
  cStream* memory = Prepare(true);
  if (memory == nullptr) return -1;
  const int32_t result = memory->Read(buffer, count);
  TakeError(memory);
  return result;
}

cMemoryBlock* cFile::ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!StartReadWhole(size, persistent, alignment, terminator)) return nullptr;
  cMemoryBlock* block = nullptr;
  // The result can be ignored: the call waits, and it leaves block null on failure.
  FinishReadWhole(&block, true);
  return block;
}

int32_t cFile::Write(const void* buffer, int32_t count) {
  if (!IsUsable()) return -1;
  cStream* memory = Prepare(true);
  if (memory == nullptr) return -1;
  const int32_t result = memory->Write(buffer, count);
  TakeError(memory);
  return result;
}

int64_t cFile::Seek(int64_t offset, int32_t origin) {
  if (!IsUsable()) return -1;
  // Offsets count expanded bytes, not positions in the raw stream.
  cStream* memory = Prepare(true);
  if (memory == nullptr) return -1;
  const int64_t result = memory->Seek(offset, origin);
  TakeError(memory);
  return result;
}

int64_t cFile::Tell() {
  if (!IsUsable()) return -1;
  cStream* memory = Prepare(true);
  return memory != nullptr ? memory->Tell() : -1;
}

int64_t cFile::GetRemaining() {
  if (!IsUsable()) return -1;
  cStream* memory = Prepare(true);
  return memory != nullptr ? memory->GetRemaining() : -1;
}

// ---- Asynchronous operations -------------------------------------------------------------------

bool cFile::StartRead(void* buffer, int32_t count) {
  if (!IsUsable()) return false;
  // False is also the answer while the file is still being prepared. IsUsable then still holds,
  // and calling again moves the preparation on.
  cStream* memory = Prepare(false);
  return memory != nullptr && memory->StartRead(buffer, count);
}

bool cFile::FinishRead(int32_t* count, bool wait) {
  cStream* memory = IsUsable() ? Prepare(wait) : nullptr;
  if (memory == nullptr) {
    // A failed preparation is finished, not pending: callers never wait on it.
    if (IsUsable()) return false;
    if (count != nullptr) *count = -1;
    return true;
  }
  const bool finished = memory->FinishRead(count, wait);
  TakeError(memory);
  return finished;
}

bool cFile::StartWrite(const void* buffer, int32_t count) {
  if (!IsUsable()) return false;
  cStream* memory = Prepare(false);
  return memory != nullptr && memory->StartWrite(buffer, count);
}

bool cFile::FinishWrite(int32_t* count, bool wait) {
  cStream* memory = IsUsable() ? Prepare(wait) : nullptr;
  if (memory == nullptr) {
    if (IsUsable()) return false;
    if (count != nullptr) *count = -1;
    return true;
  }
  const bool finished = memory->FinishWrite(count, wait);
  TakeError(memory);
  return finished;
}

bool cFile::StartReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!IsUsable()) return false;
  // The shortcut is taken only before anything is prepared and for plain requests, because the
  // expanded buffer has exactly mSize bytes and no room for a terminator. Other requests go to the
  // base class.
  if (mState == kStateNothing && GetMode() == kOpenRead && size == kReadToEnd && alignment == kFileSystemAlignment &&
      terminator == kNoTerminator) {
    // The whole file: the expanded buffer is handed over, not copied.
    mPendingWhole = persistent != 0 ? kWholePersistent : kWholeShortLived;
    // Null is normal here, as the read has only been started; IsUsable shows whether starting it
    // failed.
    Prepare(false);
    return IsUsable();
  }
  mPendingWhole = kWholeGeneral;
  return cStream::StartReadWhole(size, persistent, alignment, terminator);
}

bool cFile::FinishReadWhole(cMemoryBlock** block, bool wait) {
  cMemoryBlock* ignored = nullptr;
  // A caller may pass null to drop the data; the block then lands in ignored and is deleted before
  // returning.
  if (block == nullptr) block = &ignored;
  *block = nullptr;
  if (mPendingWhole == kWholeGeneral) {
    mPendingWhole = kWholeNone;
    const bool finished = cStream::FinishReadWhole(block, wait);
    // Restored while the read is pending, so the next poll takes this branch again.
    if (!finished) mPendingWhole = kWholeGeneral;
    delete ignored;
    return finished;
  }
  cStream* memory = IsUsable() ? Prepare(wait) : nullptr;
  if (memory == nullptr) {
    if (IsUsable()) return false;
    mPendingWhole = kWholeNone;
    return true;
  }
  // Must be asked before DetachBuffer, which closes the memory stream.
  const int64_t remaining = memory->GetRemaining();
  uint32_t bytes = 0;
  char* buffer = DetachBuffer(&bytes);
  {
    cPlacedAt placed(mPendingWhole == kWholePersistent ? AllocFromBottom : AllocFromTop);
    // Only the part after the current position is handed over. With 1000 expanded bytes and the
    // stream at 200, remaining is 800, so the block starts at offset 200 and holds 800 bytes.
    const uint32_t handed = remaining >= 0 && remaining < bytes ? static_cast<uint32_t>(remaining) : bytes;
    *block = new (std::nothrow) cMemoryBlock(buffer, bytes - handed, handed, true);
  }
  if (*block == nullptr) {
    // DetachBuffer gave up ownership, so without a block to hold the buffer it has to be freed
    // here.
    delete[] buffer;
    SetError(kFileErrorOutOfMemory);
  }
  mPendingWhole = kWholeNone;
  delete ignored;
  return true;
}

char* cFile::DetachBuffer(uint32_t* bytes) {
  // From here on the caller owns the array and frees it with delete[].
  char* buffer = mpBuffer.Take();
  *bytes = mSize;
  mSize = 0;
  CloseMemory();
  mState = kStateNothing;
  // The data can be read (and expanded) again from the start.
  mpRaw->Seek(0, kSeekFromStart);
  return buffer;
}

// ---- Close ---------------------------------------------------------------------------------------

int32_t cFile::CloseWriting() {
  // A file opened for writing but never used has no memory stream, and its raw contents stay as
  // they are.
  if (mpMemory == nullptr || mState != kStateWriteReady) return kFileErrorNone;
  // Writing left the position elsewhere, and ReadWhole takes only what follows it.
  mpMemory->Seek(0, kSeekFromStart);
  cMemoryBlock* data = mpMemory->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator);
  if (data == nullptr) return kFileErrorOutOfMemory;
  const uint32_t count = data->GetSize();
  const size_t compressedBytes = LzssCodec::CompressedBound(count);
  uint8_t* compressed;
  {
    cPlacedAt placed(AllocFromTop);
    compressed = new (std::nothrow) uint8_t[compressedBytes];
  }
  int32_t error = kFileErrorNone;
  if (compressed == nullptr) {
    error = kFileErrorOutOfMemory;
  } else {
    const int64_t written =
        Compress(reinterpret_cast<const uint8_t*>(data->GetData()), count, compressed, compressedBytes);
    if (written < 0) {
      error = kFileErrorIO;
    } else {
      mpRaw->Seek(0, kSeekFromStart);
      if (mpRaw->Write(compressed, static_cast<int32_t>(written)) != written) error = mpRaw->ResetError();
    }
  }
  delete[] compressed;
  delete data;
  return error;
}

int32_t cFile::Close() {
  delete mpBlock;
  mpBlock = nullptr;
  if (GetMode() != kOpenRead) {
    // Has to run while both the memory stream and the raw stream are still open, as it reads one
    // and writes the other.
    const int32_t error = CloseWriting();
    if (error != kFileErrorNone) SetError(error);
  }
  CloseMemory();
  mpBuffer.Reset();
  mSize = 0;
  if (mpRaw != nullptr) {
    const int32_t error = mpRaw->Close();
    // Cleared so that the destructor, which may run a few lines below, does not close it a second
    // time.
    mpRaw = nullptr;
    if (error != kFileErrorNone) SetError(error);
  }
  mMode = kOpenClosed;
  mState = kStateNothing;
  // Fetched into a local before the object may delete itself; no member can be touched after that.
  const int32_t error = ResetError();
  if (mbSelfDelete) delete this;
  return error;
}

// ---- cLzssFile ------------------------------------------------------------------------------------

namespace {

// The one codec that compresses, made on first use and kept; its search
// trees are shared state, so compressions take turns.
struct SharedCodec {
  LzssCodec* mpCodec = new (std::nothrow) LzssCodec();
  MutexHolder mLock;
  SharedCodec() { Mutex::Create(&mLock); }
};

SharedCodec* TheCodec() {
  // Initialised once, even with several threads calling. If the allocation fails, the null is kept
  // and every later compression returns -1.
  static SharedCodec* codec = new (std::nothrow) SharedCodec();
  return codec;
}

}  // namespace

int64_t cLzssFile::Compress(const uint8_t* source, size_t count, uint8_t* destination, size_t destinationBytes) {
  SharedCodec* shared = TheCodec();
  // CloseWriting turns this negative result into kFileErrorIO.
  if (shared == nullptr || shared->mpCodec == nullptr) return -1;
  Mutex::Lock(&shared->mLock);
  const int64_t written = shared->mpCodec->Compress(source, count, destination, destinationBytes, false, false);
  Mutex::Unlock(&shared->mLock);
  return written;
}

int64_t cLzssFile::Decompress(const uint8_t* block, size_t blockBytes, uint8_t* destination, size_t destinationBytes) {
  // Needs no lock, as it does not use the shared codec.
  return LzssCodec::Decompress(block, blockBytes, destination, destinationBytes);
}

uint64_t cLzssFile::MaxExpansion(uint64_t bytes) {
  // Eight matches of 18 bytes under one flag byte: 144 bytes from 17.
  return (bytes / 17 + 1) * 144;
}

int64_t cLzssFile::GetUncompressedSize(const uint8_t* block, size_t blockBytes) {
  const int64_t size = LzssCodec::GetUncompressedSize(block, blockBytes);
  if (size < 0) return size;
  uint32_t method;
  std::memcpy(&method, block + 4, 4);
  const uint64_t data = blockBytes - LzssCodec::kHeaderBytes;
  // Stored data does not grow, so its limit is its own length.
  const uint64_t most = method == LzssCodec::kMethodStored ? data : MaxExpansion(data);
  // A header claiming more than its data can yield is refused before Prepare allocates for it: 100
  // compressed bytes may claim up to 864, not a million.
  return static_cast<uint64_t>(size) <= most ? size : LzssCodec::kErrorTruncatedStream;
}
