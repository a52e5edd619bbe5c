// cArchiveFileSystem and its stream (see cArchiveFileSystem.h).
#include "core/archive/cArchiveFileSystem.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/archive/PrefetchedDirectory.h"
#include "core/archive/cFile.h"
#include "core/files/Files.h"

namespace {

// One buffer per thread holds the result of GetCanonicalPath. It is overwritten by the thread's
// next call, so callers that go on to other lookups copy it first.
thread_local cGenString256 tArchiveCanonicalPath;

// A stored or raw entry of the archive: reads come from the data file,
// clamped to the entry.
class cArchiveStream : public cStream {
 public:
  cArchiveStream(cFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent,
                 const cArchiveFileInfo* info)
      : cStream(fileSystem, path, mode, persistent), mpInfo(info) {}

  // Points into the store's tree, which does not change after loading; the stream does not own it.
  const cArchiveFileInfo* mpInfo;
  // Counted from the start of the entry, not of the data file; the record's offset is added just
  // before each seek. Several streams can thus read one entry independently.
  int64_t mPosition = 0;
  cStream* mpPooled = nullptr;  // the data stream of a pending asynchronous read
};

// Keeps a position within 0..size. The end itself is allowed and leaves 0 bytes to read.
int64_t Clamp(int64_t position, int64_t size) {
  if (position < 0) return 0;
  return position > size ? size : position;
}

}  // namespace

cArchiveFileSystem::cArchiveFileSystem(cStream* headerStream, cSearchPathTable* resolver, int32_t sourceOrderCapacity,
                                       int32_t poolSize)
    : cFileSystem(resolver, true), mStore(poolSize) {
  Mutex::Create(&mPrefetchLock);
  // At least one slot is needed for the base entry pushed below.
  if (sourceOrderCapacity < 1) sourceOrderCapacity = 1;
  mpSourceOrder = new (std::nothrow) uint32_t[static_cast<uint32_t>(sourceOrderCapacity)];
  if (mpSourceOrder != nullptr) {
    mSourceOrderCapacity = sourceOrderCapacity;
    // Order 0 has neither kHostFirst nor kFirstSourceOnly set, so lookups try the archive and then
    // the host.
    mpSourceOrder[mSourceOrderCount++] = 0;
  }
  // The store takes over the header stream and closes it, so the caller must not use it
  // afterwards. The outcome is only recorded here; MountArchive tests it through IsLoaded.
  mbLoaded = mStore.Load(headerStream);
}

cArchiveFileSystem::~cArchiveFileSystem() {
  // Prefetched directories give their pooled streams back to the store, so
  // they go first.
  while (!mPrefetches.Empty()) {
    PrefetchedDirectory* directory = static_cast<PrefetchedDirectory*>(mPrefetches.Head());
    // Unlinked before the delete, because the list node is part of the directory object. The store
    // is a member and is destroyed only after this body, so it can still take the pooled streams
    // back.
    mPrefetches.Remove(directory);
    delete directory;
  }
  delete[] mpSourceOrder;
  Mutex::Destroy(&mPrefetchLock);
}

// ---- Source order --------------------------------------------------------------------------

bool cArchiveFileSystem::PushSourceOrder(uint32_t order) {
  // A refused push leaves the stack unchanged, so a caller that gets false must not pop.
  if (mpSourceOrder == nullptr || mSourceOrderCount >= mSourceOrderCapacity) {
    DebugPrintf("cArchiveFileSystem: the source-order stack is full (%d entries)\n", mSourceOrderCapacity);
    return false;
  }
  mpSourceOrder[mSourceOrderCount++] = order;
  return true;
}

void cArchiveFileSystem::PopSourceOrder() {
  // The base entry is never removed, so an extra pop has no effect and a current order remains.
  if (mSourceOrderCount > 1) --mSourceOrderCount;
}

bool cArchiveFileSystem::ResolveInArchive(const char* path, cGenString& outPath) {
  // Exists and GetCanonicalPath read the current order, so this entry confines to the archive
  // whatever checks are made through them until the pop.
  if (!PushSourceOrder(kArchiveOnly)) return false;
  bool found;
  if (GetResolver() != nullptr) {
    found = GetResolver()->Resolve(this, path, outPath);
  } else {
    const char* canonical = GetCanonicalPath(path);
    // Copied into the caller's string before the lookup, so the result does not depend on the
    // thread's shared buffer.
    found = canonical != nullptr && outPath.Assign(canonical) && mStore.FindFile(outPath.Text()) != nullptr;
  }
  PopSourceOrder();
  return found;
}

bool cArchiveFileSystem::ExistsInArchive(const char* path) {
  const char* canonical = GetCanonicalPath(path);
  const bool found = canonical != nullptr && mStore.FindFile(canonical) != nullptr;
  // A miss passes on the store's code, which tells an unknown name from one that is a directory.
  SetErrorCode(found ? kFileErrorNone : Store::GetErrorCode());
  return found;
}

bool cArchiveFileSystem::ExistsOnHost(const char* path) {
  cFileSystem* host = GetHost();
  if (host == nullptr) {
    SetErrorCode(kFileErrorNoDevice);
    return false;
  }
  const bool found = host->Exists(path);
  SetErrorCode(host->GetErrorCode());
  return found;
}

// ---- Names ----------------------------------------------------------------------------------

bool cArchiveFileSystem::Exists(const char* path) {
  const char* canonical = GetCanonicalPath(path);
  if (canonical == nullptr) return false;
  // A copy, as the thread's buffer may be rewritten while the sources are asked.
  cGenString256 local(canonical);
  const uint32_t order = GetSourceOrder();
  const int passes = (order & kFirstSourceOnly) != 0 ? 1 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    // Picks the source of each pass. Without kHostFirst, pass 0 gives true == true, the archive,
    // and pass 1 gives false == true, the host. With it, pass 0 gives true == false, the host, and
    // pass 1 the archive. With kFirstSourceOnly only pass 0 runs.
    const bool archive = (pass == 0) == ((order & kHostFirst) == 0);
    bool found;
    if (archive) {
      found = mStore.FindFile(local.Text()) != nullptr;
      // A miss in the archive is cleared to "no error", or the test below would end the search
      // before the host is asked.
      SetErrorCode(kFileErrorNone);
    } else {
      cFileSystem* host = GetHost();
      found = host != nullptr && host->Exists(local.Text());
      SetErrorCode(host != nullptr ? host->GetErrorCode() : kFileErrorNoDevice);
    }
    if (found) return true;
    // A source that reports an error ends the search; only a plain miss moves on to the next one.
    if (GetErrorCode() != kFileErrorNone) return false;
  }
  SetErrorCode(kFileErrorNone);
  return false;
}

bool cArchiveFileSystem::Delete(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

bool cArchiveFileSystem::MakeDirectory(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

bool cArchiveFileSystem::RemoveDirectory(const char* path) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

cStream* cArchiveFileSystem::OpenOnHost(const char* path, int32_t mode, int32_t persistent) {
  cFileSystem* host = GetHost();
  if (host == nullptr) {
    SetErrorCode(kFileErrorNoDevice);
    return nullptr;
  }
  cStream* inner = host->Open(path, mode, persistent);
  // Recorded before wrapping, so that a failure to make the proxy can replace it with
  // kFileErrorOutOfMemory.
  SetErrorCode(host->GetErrorCode());
  return inner != nullptr ? WrapInProxy(inner, path, persistent) : nullptr;
}

cStream* cArchiveFileSystem::WrapInProxy(cStream* inner, const char* path, int32_t persistent) {
  cStreamProxy* proxy;
  {
    cPlacedShortLived placed(persistent);
    proxy = new (std::nothrow) cStreamProxy(inner, this, path, true);
  }
  if (proxy == nullptr) {
    // This method owns the inner stream from the call on: when no proxy can be made it closes the
    // stream, and the callers just return the null.
    inner->Close();
    SetErrorCode(kFileErrorOutOfMemory);
  }
  return proxy;
}

cStream* cArchiveFileSystem::OpenFromArchive(const char* path, int32_t mode, int32_t persistent) {
  const cArchiveFileInfo* info = mStore.FindFile(path);
  if (info == nullptr) {
    SetErrorCode(Store::GetErrorCode());
    return nullptr;
  }
  // Tested before any stream is made, so the later seeks and reads can rely on the record's place
  // and size.
  if (!mStore.HoldsFileData(*info)) {
    DebugPrintf("cArchiveFileSystem: '%s' lies outside the archive's data file\n", path);
    SetErrorCode(kFileErrorIO);
    return nullptr;
  }

  // The lock covers both the search and the holder's Open. Otherwise ReleaseDirectory on another
  // thread could delete the directory after it was found but before its open count rose. Open
  // takes the same lock again on this thread, so the lock has to allow that. While a first open
  // waits for its data, other opens from the archive wait here too.
  LockPrefetches();
  PrefetchedDirectory* holder = nullptr;
  for (cIntrusiveNode* node = mPrefetches.Head(); node != mPrefetches.End(); node = node->mpNext) {
    PrefetchedDirectory* directory = static_cast<PrefetchedDirectory*>(node);
    // The first directory in prefetch order that covers the file is used, also when a later,
    // smaller one covers it as well.
    if (directory->HoldsFile(*info)) {
      holder = directory;
      break;
    }
  }
  if (holder != nullptr) {
    cStream* inner = holder->Open(path, mode, persistent);
    // A failed open in the holder is final for the archive: its error is passed on, and the data
    // file is not tried instead.
    SetErrorCode(holder->GetErrorCode());
    UnlockPrefetches();
    return inner != nullptr ? WrapInProxy(inner, path, persistent) : nullptr;
  }
  UnlockPrefetches();

  cStream* stream;
  {
    cPlacedByPersistent placed(persistent);
    stream = new (std::nothrow) cArchiveStream(this, path, mode, persistent, info);
    // The raw stream yields the stored bytes, so any kind other than 0 gets the unpacking stream
    // around it. If that cannot be allocated, the raw one is deleted here, as nothing else refers
    // to it.
    if (stream != nullptr && info->IsCompressed()) {
      cStream* raw = stream;
      stream = new (std::nothrow) cLzssFile(raw, true);
      if (stream == nullptr) delete raw;
    }
  }
  SetErrorCode(stream != nullptr ? kFileErrorNone : kFileErrorOutOfMemory);
  return stream;
}

cStream* cArchiveFileSystem::Open(const char* path, int32_t mode, int32_t persistent) {
  // The archive is read-only, so every other mode goes straight to the host, whatever the source
  // order says.
  if (mode != kOpenRead) return OpenOnHost(path, mode, persistent);
  const char* canonical = GetCanonicalPath(path);
  if (canonical == nullptr) return nullptr;
  const cGenString256 local(canonical);
  const uint32_t order = GetSourceOrder();
  const int passes = (order & kFirstSourceOnly) != 0 ? 1 : 2;
  for (int pass = 0; pass < passes; ++pass) {
    const bool archive = (pass == 0) == ((order & kHostFirst) == 0);
    // The archive is searched by canonical name, while the host gets the path as the caller gave
    // it.
    cStream* stream = archive ? OpenFromArchive(local.Text(), mode, persistent) : OpenOnHost(path, mode, persistent);
    if (stream != nullptr) return stream;
    const int32_t error = GetErrorCode();
    // Only "not found" moves on to the next source. A damaged record, for example, gives
    // kFileErrorIO and stops here, so it is not hidden by a host file of the same name.
    if (error != kFileErrorNone && error != kFileErrorNoEntry) return nullptr;
  }
  SetErrorCode(kFileErrorNoEntry);
  return nullptr;
}

// ---- Prefetched directories ------------------------------------------------------------------

cFileSystem* cArchiveFileSystem::PrefetchDirectory(const char* path, int32_t persistent) {
  // With the host first, files would normally come from there, and data read ahead from the
  // archive would not match that order.
  if ((GetSourceOrder() & kHostFirst) != 0) {
    SetErrorCode(kFileErrorNotPermitted);
    return nullptr;
  }
  const cArchiveDirInfo* found = mStore.FindDirectory(path);
  if (found == nullptr) {
    SetErrorCode(kFileErrorNoEntry);
    return nullptr;
  }
  // An empty directory has nothing to read. The result is null without an error, so callers must
  // check the error code to tell this from a failure.
  if (found->GetLength() <= 0) {
    SetErrorCode(kFileErrorNone);
    return nullptr;
  }
  if (!mStore.HoldsDirectoryData(*found)) {
    DebugPrintf("cArchiveFileSystem: the directory '%s' lies outside the archive's data file\n", found->GetPath());
    SetErrorCode(kFileErrorIO);
    return nullptr;
  }
  PrefetchedDirectory* directory;
  {
    cPlacedByPersistent placed(persistent);
    directory = new (std::nothrow) PrefetchedDirectory(this, found, persistent);
  }
  if (directory == nullptr) {
    SetErrorCode(kFileErrorOutOfMemory);
    return nullptr;
  }
  if (!directory->StartLoad()) {
    // The directory keeps its own error code, which has to be copied before the object goes.
    SetErrorCode(directory->GetErrorCode());
    delete directory;
    return nullptr;
  }
  LockPrefetches();
  // From here on the list owns the directory. The returned pointer is only borrowed and ends with
  // ReleaseDirectory or with this file system. The data may still be on its way; the first open
  // waits for it.
  mPrefetches.PushBack(directory);
  UnlockPrefetches();
  DebugTrace("Archive: directory %s read ahead into memory (%lld bytes)\n", found->GetPath(),
             static_cast<long long>(found->GetLength()));
  SetErrorCode(kFileErrorNone);
  return directory;
}

// The caller must hold the prefetch lock, as this changes the list and relies on no open starting
// between the count test and the delete. Deleting waits for a load that is still pending.
bool cArchiveFileSystem::Release(PrefetchedDirectory* directory) {
  if (directory->GetOpenCount() > 0) {
    DebugPrintf("cArchiveFileSystem: '%s' still has %d open files and stays prefetched\n",
                directory->GetDirectory()->GetPath(), directory->GetOpenCount());
    SetErrorCode(kFileErrorBusy);
    return false;
  }
  mPrefetches.Remove(directory);
  DebugTrace("Archive: prefetched directory %s released\n", directory->GetDirectory()->GetPath());
  delete directory;
  return true;
}

void cArchiveFileSystem::ReleaseDirectory(const char* path) {
  if ((GetSourceOrder() & kHostFirst) != 0 || path == nullptr) return;
  LockPrefetches();
  // An empty path releases every prefetched directory that has no open files; busy ones stay in
  // the list and the walk goes on.
  if (path[0] == 0) {
    for (cIntrusiveNode* node = mPrefetches.Head(); node != mPrefetches.End();) {
      // Fetched first, because Release may delete the node.
      cIntrusiveNode* next = node->mpNext;
      Release(static_cast<PrefetchedDirectory*>(node));
      node = next;
    }
  } else {
    // The stored paths end in "/"; the path may name the directory either way.
    cGenString256 wanted;
    if (wanted.Assign(path)) {
      PathUtils::FoldSeparators(wanted, '/');
      // Makes both spellings match: "\levels\rio" and "/levels/rio/" each become "/levels/rio/",
      // the form of the stored paths.
      PathUtils::EnsureTrailingSeparator(wanted, '/');
      for (cIntrusiveNode* node = mPrefetches.Head(); node != mPrefetches.End(); node = node->mpNext) {
        PrefetchedDirectory* directory = static_cast<PrefetchedDirectory*>(node);
        if (strcomparei(directory->GetDirectory()->GetPath(), wanted.Text()) == 0) {
          Release(directory);
          // One call releases at most one directory, the earliest match in the list.
          break;
        }
      }
    }
  }
  UnlockPrefetches();
}

// ---- Paths and properties -------------------------------------------------------------------

const char* cArchiveFileSystem::GetCanonicalPath(const char* path) {
  // A path that is this thread's own buffer is an earlier result, so it is not sent through the
  // resolver again.
  if (GetResolver() == nullptr || path == tArchiveCanonicalPath.Text()) {
    return CanonicalPathInto(path, tArchiveCanonicalPath);
  }
  SetErrorCode(kFileErrorNone);
  const uint32_t order = GetSourceOrder();
  const int passes = (order & kFirstSourceOnly) != 0 ? 1 : 2;
  bool found = false;
  // Asks the resolver once per source, in the order Exists and Open use, with a temporary entry
  // that confines the lookup to that source. The first hit ends the loop.
  for (int pass = 0; pass < passes && !found; ++pass) {
    const bool archive = (pass == 0) == ((order & kHostFirst) == 0);
    if (!PushSourceOrder(archive ? kArchiveOnly : kHostOnly)) break;
    found = GetResolver()->Resolve(this, path, tArchiveCanonicalPath);
    PopSourceOrder();
  }
  // A path found in neither source is not an error here: the text in the buffer is still returned,
  // and the caller's lookup reports the miss. Only an empty result gives null.
  if (tArchiveCanonicalPath.Bytes() == 0) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  PathUtils::FoldSeparators(tArchiveCanonicalPath, '/');
  return tArchiveCanonicalPath.Text();
}

const char* cArchiveFileSystem::GetPlatformPath(const char* path) {
  return GetHost() != nullptr ? GetHost()->GetPlatformPath(path) : nullptr;
}

uint32_t cArchiveFileSystem::GetAlignment() {
  return GetHost() != nullptr ? GetHost()->GetAlignment() : cFileSystem::kAlignment;
}

uint32_t cArchiveFileSystem::GetReadAlignment() {
  return GetHost() != nullptr ? GetHost()->GetReadAlignment() : cFileSystem::kAlignment;
}

FreeSpace cArchiveFileSystem::GetFreeSpace() { return {0, 0}; }

// ---- Streams --------------------------------------------------------------------------------

namespace {

// Returns null for streams of other file systems and for the proxies and unpacking streams that
// Open can hand out, since only a raw entry has a record and a position here.
cArchiveStream* ArchiveStreamOf(cFileSystem* fileSystem, cStream* stream) {
  if (stream == nullptr || stream->GetFileSystem() != fileSystem) return nullptr;
  return dynamic_cast<cArchiveStream*>(stream);
}

}  // namespace

int32_t cArchiveFileSystem::Read(cStream* stream, void* buffer, int32_t count) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr || count < 0 || (buffer == nullptr && count > 0)) {
    SetErrorCode(archive == nullptr ? kFileErrorBadFileNumber : kFileErrorInvalidArgument);
    return -1;
  }
  const int64_t remaining = archive->mpInfo->GetSize() - archive->mPosition;
  // Keeps the read inside the entry, as the next file's bytes follow in the same data file. With
  // size 100 and position 90, a request for 64 bytes becomes 10; at the end it becomes 0.
  if (count > remaining) count = static_cast<int32_t>(remaining > 0 ? remaining : 0);
  cStream* data = mStore.TakeDataStream();
  if (data == nullptr) {
    // Each take is paired with a release, even when no stream came back, because the lock lasts
    // until ReleaseDataStream.
    mStore.ReleaseDataStream(data);
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  // The shared stream stands wherever its last user left it, so every read seeks first. The offset
  // is widened to 64 bits before the sum, which therefore cannot wrap.
  data->Seek(static_cast<int64_t>(archive->mpInfo->mOffset) + archive->mPosition, kSeekFromStart);
  const int32_t read = data->Read(buffer, count);
  // Read off while the stream is still locked; after the release another thread could change it.
  const int32_t error = data->ResetError();
  mStore.ReleaseDataStream(data);
  SetErrorCode(error);
  // A failed read leaves the position alone, so the caller can try again from the same place.
  if (read > 0) archive->mPosition += read;
  return read;
}

int32_t cArchiveFileSystem::Write(cStream* stream, const void* buffer, int32_t count) {
  SetErrorCode(kFileErrorReadOnly);
  return -1;
}

int64_t cArchiveFileSystem::Seek(cStream* stream, int64_t offset, int32_t origin) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  const int64_t size = archive->mpInfo->GetSize();
  int64_t position = archive->mPosition;
  if (origin == kSeekFromStart) position = offset;
  if (origin == kSeekFromCurrent) position += offset;
  // The offset counts back from the end: with size 100, an offset of 30 gives 70, and a negative
  // offset is clamped to 100.
  if (origin == kSeekFromEnd) position = size - offset;
  archive->mPosition = Clamp(position, size);
  SetErrorCode(kFileErrorNone);
  return archive->mPosition;
}

int64_t cArchiveFileSystem::Tell(cStream* stream) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return archive->mPosition;
}

int64_t cArchiveFileSystem::GetRemaining(cStream* stream) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return archive->mpInfo->GetSize() - archive->mPosition;
}

int32_t cArchiveFileSystem::Close(cStream* stream) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr) {
    SetErrorCode(kFileErrorBadFileNumber);
    return kFileErrorBadFileNumber;
  }
  // A read still pending gives its data stream back, or the pool would lose it.
  if (archive->mpPooled != nullptr) {
    int32_t ignored = 0;
    // Waits, because the pending read still writes into the caller's buffer; once Close returns,
    // that buffer is free for other use. The error is then reset so that the stream's next user
    // does not inherit it.
    archive->mpPooled->FinishRead(&ignored, true);
    archive->mpPooled->ResetError();
    mStore.ReturnPooledStream(archive->mpPooled);
  }
  delete archive;
  SetErrorCode(kFileErrorNone);
  return kFileErrorNone;
}

bool cArchiveFileSystem::StartRead(cStream* stream, void* buffer, int32_t count) {
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  // One read may be pending per stream, as there is a single slot for its pooled stream.
  if (archive == nullptr || archive->mpPooled != nullptr || count < 0) {
    SetErrorCode(archive == nullptr ? kFileErrorBadFileNumber : kFileErrorInvalidArgument);
    return false;
  }
  cStream* pooled = mStore.TakePooledStream();
  if (pooled == nullptr) {
    SetErrorCode(kFileErrorTooManyAsyncOps);
    return false;
  }
  archive->mpPooled = pooled;
  const int64_t remaining = archive->mpInfo->GetSize() - archive->mPosition;
  if (count > remaining) count = static_cast<int32_t>(remaining > 0 ? remaining : 0);
  // The pooled stream has its own position, so this read does not need the lock of the main
  // stream. The entry's position stays unchanged until FinishRead knows how much arrived.
  pooled->Seek(static_cast<int64_t>(archive->mpInfo->mOffset) + archive->mPosition, kSeekFromStart);
  if (!pooled->StartRead(buffer, count)) {
    SetErrorCode(pooled->ResetError());
    mStore.ReturnPooledStream(pooled);
    archive->mpPooled = nullptr;
    return false;
  }
  SetErrorCode(kFileErrorNone);
  return true;
}

bool cArchiveFileSystem::FinishRead(cStream* stream, int32_t* count, bool wait) {
  int32_t ignored = 0;
  if (count == nullptr) count = &ignored;
  cArchiveStream* archive = ArchiveStreamOf(this, stream);
  if (archive == nullptr || archive->mpPooled == nullptr) {
    *count = -1;
    // With nothing pending the call reports "finished" with a count of -1 and no error, so a
    // polling loop ends.
    SetErrorCode(archive == nullptr ? kFileErrorBadFileNumber : kFileErrorNone);
    return true;
  }
  cStream* pooled = archive->mpPooled;
  // False means the read is still running: the pooled stream stays with the entry and the caller
  // has to ask again.
  if (!pooled->FinishRead(count, wait)) return false;
  SetErrorCode(pooled->ResetError());
  if (*count > 0) archive->mPosition += *count;
  mStore.ReturnPooledStream(pooled);
  // An empty slot is what allows the next StartRead and tells Close that nothing is left to wait
  // for.
  archive->mpPooled = nullptr;
  return true;
}

bool cArchiveFileSystem::StartWrite(cStream* stream, const void* buffer, int32_t count) {
  SetErrorCode(kFileErrorReadOnly);
  return false;
}

bool cArchiveFileSystem::FinishWrite(cStream* stream, int32_t* count, bool wait) {
  // No write is ever started, so this too answers "finished" to let a polling caller stop.
  if (count != nullptr) *count = -1;
  return true;
}

// ---- Start-up ---------------------------------------------------------------------------------

cArchiveFileSystem* MountArchive(cFileSystemManager* manager, const char* headerName) {
  if (manager == nullptr) return nullptr;
  cStream* header = manager->Open(headerName != nullptr ? headerName : cArchiveFileSystem::kHeaderName, kOpenRead, 0);
  // Created without a resolver, so until one is set GetCanonicalPath only normalises paths and
  // searches nothing.
  cArchiveFileSystem* archive = new (std::nothrow) cArchiveFileSystem(
      header, nullptr, cArchiveFileSystem::kStartupSourceOrderCapacity, cArchiveFileSystem::kStartupPoolSize);
  if (archive == nullptr) {
    // Only in this case is the header still this function's to close; once the constructor has
    // run, the store has dealt with it.
    if (header != nullptr) header->Close();
    return nullptr;
  }
  if (!archive->IsLoaded()) {
    delete archive;
    return nullptr;
  }
  // A second entry of order 0 above the constructor's. It can be popped, while the one below it
  // always stays.
  archive->PushSourceOrder(0);
  // If registration fails, the archive is still owned here and is deleted.
  if (!manager->RegisterFileSystem(archive, cArchiveFileSystem::kName)) {
    delete archive;
    return nullptr;
  }
  // Done after the registration, since the defaults are looked up by the registered name.
  manager->SetDefaultsByName(cArchiveFileSystem::kName);
  return archive;
}
