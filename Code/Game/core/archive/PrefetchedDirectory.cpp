// PrefetchedDirectory and cPrefetchedStream (see PrefetchedDirectory.h).
#include "core/archive/PrefetchedDirectory.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/archive/ArchiveStore.h"
#include "core/archive/cArchiveFileSystem.h"
#include "core/archive/cFile.h"
#include "core/files/Files.h"

namespace {

// Resolves a stream argument to one of this directory's own streams. The file-system comparison
// comes before the cast because a stream of another prefetched directory has the same type, but
// its record belongs to another byte range. A null result is what the callers report as
// kFileErrorBadFileNumber.
cPrefetchedStream* PrefetchedStreamOf(cFileSystem* fileSystem, cStream* stream) {
  if (stream == nullptr || stream->GetFileSystem() != fileSystem) return nullptr;
  return dynamic_cast<cPrefetchedStream*>(stream);
}

}  // namespace

// Nothing is read yet: the caller must follow with StartLoad. The directory record is kept by
// pointer, so the store's tree must outlive this object.
PrefetchedDirectory::PrefetchedDirectory(cArchiveFileSystem* archive, const cArchiveDirInfo* directory,
                                         int32_t persistent)
    : cFileSystem(nullptr, true), mpArchive(archive), mpDirectory(directory), mPersistent(persistent) {}

PrefetchedDirectory::~PrefetchedDirectory() {
  // A read that is still pending must end first, as it holds a pooled stream that belongs to the
  // store. The store must therefore still exist when this runs.
  FinishLoad();
  delete mpData;
}

bool PrefetchedDirectory::StartLoad() {
  Store& store = mpArchive->GetStore();
  // The pooled stream stays claimed from here until FinishLoad, so each directory that was
  // prefetched but not yet opened or released takes one entry away from the asynchronous reads of
  // the archive's files.
  cStream* pooled = store.TakePooledStream();
  if (pooled == nullptr) {
    SetErrorCode(kFileErrorTooManyAsyncOps);
    return false;
  }
  pooled->Seek(mpDirectory->GetStart(), kSeekFromStart);
  if (!pooled->StartReadWhole(mpDirectory->GetLength(), mPersistent, kFileSystemAlignment, kNoTerminator)) {
    // The error is taken off the stream before the stream goes back, since the next user may claim
    // it at once. A refusal without a code still becomes kFileErrorIO, so false always comes with
    // an error.
    const int32_t error = pooled->ResetError();
    SetErrorCode(error != kFileErrorNone ? error : kFileErrorIO);
    store.ReturnPooledStream(pooled);
    return false;
  }
  mpPooledStream = pooled;
  SetErrorCode(kFileErrorNone);
  return true;
}

void PrefetchedDirectory::FinishLoad() {
  // No pooled stream means that no load is pending, so repeated calls cost nothing and leave
  // mpData and mLoadError as they are.
  if (mpPooledStream == nullptr) return;
  cMemoryBlock* block = nullptr;
  // The first call only polls; the second one waits, and is made only when the read has not ended
  // yet.
  if (!mpPooledStream->FinishReadWhole(&block, false)) mpPooledStream->FinishReadWhole(&block, true);
  mLoadError = mpPooledStream->ResetError();
  // A short read hands out nothing; the directory then has no data.
  if (block != nullptr && block->GetSize() < mpDirectory->GetLength()) {
    delete block;
    block = nullptr;
  }
  // Open tells a failed load by the null mpData and reports mLoadError, so a missing block must
  // not go without a code.
  if (block == nullptr && mLoadError == kFileErrorNone) mLoadError = kFileErrorIncompleteRead;
  mpData = block;
  mpArchive->GetStore().ReturnPooledStream(mpPooledStream);
  mpPooledStream = nullptr;
}

// Both ends are inclusive: with a range of 500 bytes from 1000, a file of 100 bytes at 1400 ends
// at 1500 and is held, while one of 101 bytes is not.
bool PrefetchedDirectory::HoldsFile(const cArchiveFileInfo& info) const {
  const int64_t start = mpDirectory->GetStart();
  const int64_t offset = static_cast<int32_t>(info.mOffset);
  return start <= offset && offset + info.GetSize() <= start + mpDirectory->GetLength();
}

// Turns a position in the file into an address in the loaded block. With the directory at 8 and a
// file of 50 bytes at 108, position 10 gives block offset 110 and 40 bytes left. Position 50, the
// exact end, is valid and gives 0 bytes, which lets Read return 0 there instead of an error.
const char* PrefetchedDirectory::DataOf(const cArchiveFileInfo& info, int64_t position, int64_t* bytes) const {
  *bytes = 0;
  if (mpData == nullptr || !HoldsFile(info) || position < 0 || position > info.GetSize()) return nullptr;
  const int64_t at = static_cast<int32_t>(info.mOffset) - mpDirectory->GetStart() + position;
  const int64_t left = info.GetSize() - position;
  // Checked against the block as well as the directory's range, because the block's size is what
  // bounds the memory.
  if (at < 0 || at + left > mpData->GetSize()) return nullptr;
  *bytes = left;
  return mpData->GetData() + at;
}

// ---- Names --------------------------------------------------------------------------------------

bool PrefetchedDirectory::Exists(const char* path) {
  // Answers from the tree alone, so it neither waits for the load nor shows whether the load
  // worked. A miss is no error.
  const char* canonical = mpArchive->GetCanonicalPath(path);
  const cArchiveFileInfo* info = canonical != nullptr ? mpArchive->GetStore().FindFile(canonical) : nullptr;
  SetErrorCode(kFileErrorNone);
  return info != nullptr && HoldsFile(*info);
}

bool PrefetchedDirectory::Delete(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

bool PrefetchedDirectory::MakeDirectory(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

bool PrefetchedDirectory::RemoveDirectory(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

cStream* PrefetchedDirectory::Open(const char* path, int32_t mode, int32_t persistent) {
  if (mode != kOpenRead) {
    SetErrorCode(kFileErrorReadOnly);
    return nullptr;
  }
  const char* canonical = mpArchive->GetCanonicalPath(path);
  const cArchiveFileInfo* info = canonical != nullptr ? mpArchive->GetStore().FindFile(canonical) : nullptr;
  // A file that the archive has outside this directory's range counts as missing here.
  if (info == nullptr || !HoldsFile(*info)) {
    SetErrorCode(kFileErrorNoEntry);
    return nullptr;
  }
  // The first open waits inside this lock; later ones find nothing pending. Without it two threads
  // could both finish the same read and return its pooled stream twice.
  mpArchive->LockPrefetches();
  FinishLoad();
  mpArchive->UnlockPrefetches();
  if (mpData == nullptr) {
    SetErrorCode(mLoadError != kFileErrorNone ? mLoadError : kFileErrorIO);
    return nullptr;
  }
  cStream* stream;
  {
    cPlacedByPersistent placed(persistent);
    stream = new (std::nothrow) cPrefetchedStream(this, path, persistent, info);
    if (stream != nullptr && info->IsCompressed()) {
      cStream* raw = stream;
      stream = new (std::nothrow) cLzssFile(raw, true);
      // Deleted directly and not through Close, which would lower an open count that has not been
      // raised yet.
      if (stream == nullptr) delete raw;
    }
  }
  if (stream == nullptr) {
    SetErrorCode(kFileErrorOutOfMemory);
    return nullptr;
  }
  // Counted only once the stream exists. The archive refuses to release the directory while this
  // is above 0, which keeps mpData in place for open streams.
  ++mOpenCount;
  DebugTrace("Archive: %s served from the prefetched %s\n", path, mpDirectory->GetPath());
  SetErrorCode(kFileErrorNone);
  return stream;
}

cFileSystem* PrefetchedDirectory::PrefetchDirectory(const char* path, int32_t persistent) {
  SetErrorCode(kFileErrorReadOnly);
  return nullptr;
}

void PrefetchedDirectory::ReleaseDirectory(const char* path) {}

const char* PrefetchedDirectory::GetCanonicalPath(const char* path) { return mpArchive->GetCanonicalPath(path); }

const char* PrefetchedDirectory::GetPlatformPath(const char* path) { return mpArchive->GetPlatformPath(path); }

uint32_t PrefetchedDirectory::GetAlignment() { return cFileSystem::kAlignment; }

uint32_t PrefetchedDirectory::GetReadAlignment() { return cFileSystem::kAlignment; }

FreeSpace PrefetchedDirectory::GetFreeSpace() { return {0, 0}; }

// ---- Streams --------------------------------------------------------------------------------------

int32_t PrefetchedDirectory::Read(cStream* stream, void* buffer, int32_t count) {
  cPrefetchedStream* prefetched = PrefetchedStreamOf(this, stream);
  if (prefetched == nullptr || count < 0 || (buffer == nullptr && count > 0)) {
    SetErrorCode(prefetched == nullptr ? kFileErrorBadFileNumber : kFileErrorInvalidArgument);
    return -1;
  }
  int64_t bytes = 0;
  const char* data = DataOf(*prefetched->mpInfo, prefetched->mPosition, &bytes);
  if (data == nullptr) {
    SetErrorCode(kFileErrorIO);
    return -1;
  }
  if (count > bytes) count = static_cast<int32_t>(bytes);
  if (count > 0) std::memcpy(buffer, data, static_cast<size_t>(count));
  prefetched->mPosition += count;
  SetErrorCode(kFileErrorNone);
  return count;
}

int32_t PrefetchedDirectory::Write(cStream* stream, const void* buffer, int32_t count) {
  SetErrorCode(kFileErrorReadOnly);
  return -1;
}

int64_t PrefetchedDirectory::Seek(cStream* stream, int64_t offset, int32_t origin) {
  cPrefetchedStream* prefetched = PrefetchedStreamOf(this, stream);
  if (prefetched == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  const int64_t size = prefetched->mpInfo->GetSize();
  int64_t position = prefetched->mPosition;
  if (origin == kSeekFromStart) position = offset;
  if (origin == kSeekFromCurrent) position += offset;
  // From the end, the offset counts backwards: size 100 and offset 10 give position 90. The result
  // is then clamped to 0..size, so a seek too far succeeds and stops at the nearer end.
  if (origin == kSeekFromEnd) position = size - offset;
  prefetched->mPosition = position < 0 ? 0 : position > size ? size : position;
  SetErrorCode(kFileErrorNone);
  return prefetched->mPosition;
}

int64_t PrefetchedDirectory::Tell(cStream* stream) {
  cPrefetchedStream* prefetched = PrefetchedStreamOf(this, stream);
  if (prefetched == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return prefetched->mPosition;
}

int64_t PrefetchedDirectory::GetRemaining(cStream* stream) {
  cPrefetchedStream* prefetched = PrefetchedStreamOf(this, stream);
  if (prefetched == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return prefetched->mpInfo->GetSize() - prefetched->mPosition;
}

int32_t PrefetchedDirectory::Close(cStream* stream) {
  cPrefetchedStream* prefetched = PrefetchedStreamOf(this, stream);
  if (prefetched == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return kFileErrorBadFileNumber;
  }
  delete prefetched;
  --mOpenCount;
  SetErrorCode(kFileErrorNone);
  return kFileErrorNone;
}

// Its streams imitate the asynchronous operations themselves.
bool PrefetchedDirectory::StartRead(cStream* stream, void* buffer, int32_t count) { return false; }

bool PrefetchedDirectory::FinishRead(cStream* stream, int32_t* count, bool wait) {
  // Nothing is ever pending here, so the answer is "finished" with a count of -1; a false would
  // keep a polling caller waiting.
  if (count != nullptr) *count = -1;
  return true;
}

bool PrefetchedDirectory::StartWrite(cStream* stream, const void* buffer, int32_t count) { return false; }

bool PrefetchedDirectory::FinishWrite(cStream* stream, int32_t* count, bool wait) {
  if (count != nullptr) *count = -1;
  return true;
}

// ---- cPrefetchedStream --------------------------------------------------------------------------

cPrefetchedStream::cPrefetchedStream(PrefetchedDirectory* directory, const char* path, int32_t persistent,
                                     const cArchiveFileInfo* info)
    : cSyncStream(directory, path, kOpenRead, persistent), mpInfo(info) {}

cMemoryBlock* cPrefetchedStream::ReadWhole(int64_t size, int32_t persistent, int32_t alignment, int32_t terminator) {
  if (!IsUsable()) return nullptr;
  auto* directory = static_cast<PrefetchedDirectory*>(GetFileSystem());
  int64_t bytes = 0;
  const char* data = directory->DataOf(*mpInfo, mPosition, &bytes);
  if (data == nullptr) {
    SetError(kFileErrorIO);
    return nullptr;
  }
  // A negative size asks for everything from the position on; a larger one than what is left is
  // cut to it.
  if (size >= 0 && size < bytes) bytes = size;
  const uintptr_t step = alignment > 0 ? static_cast<uintptr_t>(alignment) : 1;
  // A view needs three things: the address meets the alignment, no terminator is wanted (the byte
  // after the file belongs to its neighbour or lies past the block), and a persistent request is
  // met only by a persistent directory.
  if (reinterpret_cast<uintptr_t>(data) % step == 0 && terminator == kNoTerminator &&
      (directory->GetPersistent() != 0 || persistent == 0)) {
    cMemoryBlock* view;
    {
      cPlacedByPersistent placed(persistent);
      view = new (std::nothrow) cMemoryBlock(const_cast<char*>(data), 0, static_cast<uint32_t>(bytes), false);
    }
    if (view == nullptr) {
      SetError(kFileErrorOutOfMemory);
      return nullptr;
    }
    // The view bypasses Read, so the position is advanced here as a copying read would have done.
    mPosition += bytes;
    return view;
  }
  return cStream::ReadWhole(size, persistent, alignment, terminator);
}
