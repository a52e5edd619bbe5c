// cFileSystemManager (see cFileSystemManager.h).
#include "core/files/cFileSystemManager.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"

namespace {

// Routes file operations to registered file systems by name. A name such as "HOST|a/b" is split at
// the bar: the first part picks the file system and the rest is the path passed on, while a name
// without a bar goes to the read or the write default. Route does this for the path operations,
// which then call the chosen file system and, ReleaseDirectory aside, copy its error code into the
// manager's own, so a caller can ask the manager alone. Operations on open streams are refused
// here, as a stream works with the file system that opened it.
cFileSystemManager* gpManager = nullptr;

// Splits at the first bar that is not the first character. A part that does
// not fit comes out empty and clears *fits. Returns whether a bar split it.
bool SplitParts(const char* name, cGenString& fileSystemName, cGenString& path, bool* fits) {
  fileSystemName.Assign("");
  path.Assign("");
  *fits = true;
  if (name == nullptr) return false;
  // The search skips the first character, so "|x" is a plain path. An empty name is tested first
  // because name + 1 would lie past its terminator.
  const char* bar = name[0] != 0 ? strfindchar(name + 1, '|') : nullptr;
  const char* pathText = bar != nullptr ? bar + 1 : name;
  if (bar != nullptr) {
    const int nameBytes = static_cast<int>(bar - name);
    // The splice length is in characters, found as the difference of two lengths: for "HOST|a/b"
    // it is 8 - 4 = 4.
    if (nameBytes > kMaxPathBytes ||
        !fileSystemName.Splice(0, -1, cGenStringView(name), 0, strlength(name) - strlength(bar), nullptr)) {
      fileSystemName.Assign("");
      *fits = false;
    }
  }
  if (!path.Assign(pathText)) {
    path.Assign("");
    *fits = false;
  }
  return bar != nullptr;
}

}  // namespace

// The newest manager becomes the one Instance returns.
cFileSystemManager::cFileSystemManager() : cFileSystem(nullptr, true) { gpManager = this; }

cFileSystemManager::~cFileSystemManager() {
  // Frees the registration records only; the file systems belong to whoever registered them.
  while (!mRegistrations.Empty()) {
    auto* registration = static_cast<Registration*>(mRegistrations.Head());
    mRegistrations.Remove(registration);
    delete registration;
  }
  // A manager created later may have taken the place, and it must stay reachable.
  if (gpManager == this) gpManager = nullptr;
}

cFileSystemManager* cFileSystemManager::Instance() { return gpManager; }

bool cFileSystemManager::SplitName(const char* name, cGenString& fileSystemName, cGenString& path) {
  // The fit flag is dropped here, so a part that is too long simply comes out empty.
  bool fits;
  return SplitParts(name, fileSystemName, path, &fits);
}

// ---- Registrations -----------------------------------------------------------------

bool cFileSystemManager::RegisterFileSystem(cFileSystem* fileSystem, const char* name) {
  if (fileSystem == nullptr) return false;
  // The same name may be registered twice. Lookups go from the head of the list and return the
  // first match, so the earlier registration wins.
  if (mRegistrations.Count() >= kMaxRegistrations) {
    DebugPrintf("cFileSystemManager: no room for file system '%s' (%u registered)\n", name ? name : "",
                kMaxRegistrations);
    return false;
  }
  if (name == nullptr || strbytes(name) > kMaxPathBytes) {
    DebugPrintf("cFileSystemManager: file-system name refused\n");
    return false;
  }
  auto* registration = new (std::nothrow) Registration();
  if (registration == nullptr || !registration->mName.Assign(name)) {
    delete registration;
    return false;
  }
  registration->mpFileSystem = fileSystem;
  mRegistrations.PushBack(registration);
  // The first file system registered serves as both defaults until others are set. A default
  // emptied by UnregisterFileSystem is likewise filled by the next registration.
  if (mpReadDefault == nullptr) mpReadDefault = fileSystem;
  if (mpWriteDefault == nullptr) mpWriteDefault = fileSystem;
  return true;
}

void cFileSystemManager::UnregisterFileSystem(cFileSystem* fileSystem) {
  for (cIntrusiveNode* node = mRegistrations.Head(); node != mRegistrations.End(); node = node->mpNext) {
    auto* registration = static_cast<Registration*>(node);
    if (registration->mpFileSystem != fileSystem) continue;
    mRegistrations.Remove(registration);
    delete registration;
    // A default must never outlive its registration.
    if (mpReadDefault == fileSystem) mpReadDefault = nullptr;
    if (mpWriteDefault == fileSystem) mpWriteDefault = nullptr;
    // The loop must end here, because node has been freed and its next link is gone. One call
    // removes one registration.
    return;
  }
}

bool cFileSystemManager::IsRegistered(const cFileSystem* fileSystem) const {
  for (const cIntrusiveNode* node = mRegistrations.Head(); node != mRegistrations.End(); node = node->mpNext) {
    // Compares addresses without touching the file system itself.
    if (static_cast<const Registration*>(node)->mpFileSystem == fileSystem) return true;
  }
  return false;
}

cFileSystem* cFileSystemManager::FindByName(const char* name) const {
  for (const cIntrusiveNode* node = mRegistrations.Head(); node != mRegistrations.End(); node = node->mpNext) {
    const auto* registration = static_cast<const Registration*>(node);
    if (strcompare(registration->mName.Text(), name) == 0) return registration->mpFileSystem;
  }
  return nullptr;
}

cFileSystem* cFileSystemManager::FindFileSystem(const char* name) const {
  // An empty name means the default, which may be null when none is set.
  if (name == nullptr || name[0] == 0) return mpReadDefault;
  return FindByName(name);
}

cFileSystem* cFileSystemManager::FindWriteFileSystem(const char* name) const {
  if (name == nullptr || name[0] == 0) return mpWriteDefault;
  return FindByName(name);
}

void cFileSystemManager::SetDefaults(cFileSystem* fileSystem) {
  // Null clears both defaults; names without a file-system part then fail with kFileErrorNoDevice.
  mpReadDefault = fileSystem;
  mpWriteDefault = fileSystem;
}

bool cFileSystemManager::SetDefaultsByName(const char* name) {
  // FindByName is used, not FindFileSystem, so an empty or null name does not quietly pick the
  // present read default. An unknown name returns false and leaves both defaults as they were.
  cFileSystem* fileSystem = FindByName(name != nullptr ? name : "");
  if (fileSystem == nullptr) return false;
  SetDefaults(fileSystem);
  return true;
}

bool cFileSystemManager::SetReadDefaultByName(const char* name) {
  // Same lookup rule as SetDefaultsByName, but the write default is kept.
  cFileSystem* fileSystem = FindByName(name != nullptr ? name : "");
  if (fileSystem == nullptr) return false;
  mpReadDefault = fileSystem;
  return true;
}

bool cFileSystemManager::SetWriteDefaultByName(const char* name) {
  // The counterpart for writing; the read default is kept.
  cFileSystem* fileSystem = FindByName(name != nullptr ? name : "");
  if (fileSystem == nullptr) return false;
  mpWriteDefault = fileSystem;
  return true;
}

// ---- Forwarding ----------------------------------------------------------------------

cFileSystem* cFileSystemManager::Route(const char* name, Default which, cGenString256& path) {
  cGenString256 fileSystemName;
  // Starts false so that a null name, which is not split at all, is refused as an invalid
  // argument.
  bool fits = false;
  if (name != nullptr) SplitParts(name, fileSystemName, path, &fits);
  // A part that did not fit came out empty, and an empty file-system name would select a default.
  // Stopping here keeps the operation from acting on the wrong file.
  if (!fits) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  cFileSystem* fileSystem =
      which == Default::Read ? FindFileSystem(fileSystemName.Text()) : FindWriteFileSystem(fileSystemName.Text());
  if (fileSystem == nullptr) SetErrorCode(kFileErrorNoDevice);
  return fileSystem;
}

bool cFileSystemManager::Exists(const char* name) {
  cGenString256 path;
  cFileSystem* fileSystem = Route(name, Default::Read, path);
  if (fileSystem == nullptr) return false;
  const bool result = fileSystem->Exists(path.Text());
  // The code is copied on success as well, so it replaces whatever an earlier call left in the
  // manager's slot for this thread.
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

bool cFileSystemManager::Delete(const char* name) {
  cGenString256 path;
  // Names without a file-system part go to the write default, while Exists asks the read default.
  // When the two differ, a file that Exists reports need not be the one Delete acts on.
  cFileSystem* fileSystem = Route(name, Default::Write, path);
  if (fileSystem == nullptr) return false;
  const bool result = fileSystem->Delete(path.Text());
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

bool cFileSystemManager::MakeDirectory(const char* name) {
  cGenString256 path;
  cFileSystem* fileSystem = Route(name, Default::Write, path);
  if (fileSystem == nullptr) return false;
  const bool result = fileSystem->MakeDirectory(path.Text());
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

bool cFileSystemManager::RemoveDirectory(const char* name) {
  cGenString256 path;
  cFileSystem* fileSystem = Route(name, Default::Write, path);
  if (fileSystem == nullptr) return false;
  const bool result = fileSystem->RemoveDirectory(path.Text());
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

cStream* cFileSystemManager::Open(const char* name, int32_t mode, int32_t persistent) {
  cGenString256 path;
  // Only plain reading uses the read default. kOpenReadWrite goes to the write default because it
  // may create the file.
  cFileSystem* fileSystem = Route(name, mode == kOpenRead ? Default::Read : Default::Write, path);
  if (fileSystem == nullptr) return nullptr;
  cStream* stream = fileSystem->Open(path.Text(), mode, persistent);
  SetErrorCode(fileSystem->GetErrorCode());
  return stream;
}

cFileSystem* cFileSystemManager::PrefetchDirectory(const char* name, int32_t persistent) {
  cGenString256 path;
  // Prefetching serves reading, so it takes the read default.
  cFileSystem* fileSystem = Route(name, Default::Read, path);
  if (fileSystem == nullptr) return nullptr;
  cFileSystem* handle = fileSystem->PrefetchDirectory(path.Text(), persistent);
  SetErrorCode(fileSystem->GetErrorCode());
  return handle;
}

void cFileSystemManager::ReleaseDirectory(const char* name) {
  cGenString256 path;
  // Must reach the file system that did the prefetch. If the read default changes in between, a
  // name without a file-system part goes to another one. The error code changes only when routing
  // fails.
  cFileSystem* fileSystem = Route(name, Default::Read, path);
  if (fileSystem != nullptr) fileSystem->ReleaseDirectory(path.Text());
}

const char* cFileSystemManager::GetCanonicalPath(const char* name) {
  cGenString256 path;
  cFileSystem* fileSystem = Route(name, Default::Read, path);
  if (fileSystem == nullptr) return nullptr;
  // The text returned is the file system's per-thread string, not the local path, so it outlives
  // this call until the next one overwrites it.
  const char* result = fileSystem->GetCanonicalPath(path.Text());
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

const char* cFileSystemManager::GetPlatformPath(const char* name) {
  cGenString256 path;
  cFileSystem* fileSystem = Route(name, Default::Read, path);
  if (fileSystem == nullptr) return nullptr;
  // Null can also mean that the file has no platform name; the copied error code belongs to the
  // file system asked.
  const char* result = fileSystem->GetPlatformPath(path.Text());
  SetErrorCode(fileSystem->GetErrorCode());
  return result;
}

// A fixed value for the manager itself; the registered file systems are not asked, and theirs may
// differ.
uint32_t cFileSystemManager::GetAlignment() { return kAlignment; }

uint32_t cFileSystemManager::GetReadAlignment() { return GetAlignment(); }

FreeSpace cFileSystemManager::GetFreeSpace() {
  // Takes no name, so it reports on the write default, where new files without a file-system part
  // go. Without one, both fields are 0.
  if (mpWriteDefault == nullptr) {
    SetErrorCode(kFileErrorNoDevice);
    return {0, 0};
  }
  const FreeSpace space = mpWriteDefault->GetFreeSpace();
  SetErrorCode(mpWriteDefault->GetErrorCode());
  return space;
}

int32_t cFileSystemManager::Ioctl(int32_t operation, void* argument) { return kFileErrorIoctlUnsupported; }

// The manager's Open returns the streams of other file systems and makes none of its own, so the
// stream operations from here on report failure without touching the stream.
int32_t cFileSystemManager::Read(cStream* stream, void* buffer, int32_t count) { return -1; }
int32_t cFileSystemManager::Write(cStream* stream, const void* buffer, int32_t count) { return -1; }
int64_t cFileSystemManager::Seek(cStream* stream, int64_t offset, int32_t origin) { return -1; }
int64_t cFileSystemManager::Tell(cStream* stream) { return -1; }
int64_t cFileSystemManager::GetRemaining(cStream* stream) { return -1; }
// The stream is not destroyed here, unlike in a file system that opened it.
int32_t cFileSystemManager::Close(cStream* stream) { return kFileErrorUnknown; }
bool cFileSystemManager::StartRead(cStream* stream, void* buffer, int32_t count) { return false; }

bool cFileSystemManager::FinishRead(cStream* stream, int32_t* count, bool wait) {
  // True with a count of -1 means finished and failed, so a caller that polls until the operation
  // is done does not wait forever.
  if (count != nullptr) *count = -1;
  return true;
}

bool cFileSystemManager::StartWrite(cStream* stream, const void* buffer, int32_t count) { return false; }

bool cFileSystemManager::FinishWrite(cStream* stream, int32_t* count, bool wait) {
  // Ends a polled write in the same way as FinishRead.
  if (count != nullptr) *count = -1;
  return true;
}
