// cHostFileSystem and its stream (see cHostFileSystem.h).
#include "core/files/cHostFileSystem.h"

#include <new>

#include "Kiln/Utf8.h"
#include "Platform/Files.h"
#include "core/files/HeapPlacement.h"
#include "core/files/PathUtils.h"
#include "core/files/cSyncStream.h"

// A host file opened by cHostFileSystem. A stream opened for writing writes
// a replacement of its file, which takes the file's place only when the
// stream is closed after every write succeeded.
class cHostStream : public cSyncStream {
 public:
  cHostStream(cHostFileSystem* fileSystem, const char* path, int32_t mode, int32_t persistent,
              Platform::FileHandle file)
      : cSyncStream(fileSystem, path, mode, persistent), mpHost(fileSystem), mFile(file) {
    // Paired with the decrement in the destructor, so GetOpenCount follows the life of the stream
    // objects, not of the platform handles.
    ++mpHost->mOpenCount;
  }
  // A stream dropped without Close lets its handle go; a replacement is
  // discarded with it, so the file keeps its old bytes.
  ~cHostStream() override {
    // Close empties mFile before it deletes the stream, so this runs only for a stream that was
    // dropped.
    if (mFile) Platform::CloseFile(mFile);
    --mpHost->mOpenCount;
  }

  cHostFileSystem* mpHost;
  Platform::FileHandle mFile;
  int32_t mWriteError = kFileErrorNone;  // the first failed write's code
};

namespace {

// BuildPlatformPath returns a pointer into this string, so its result holds only until the same
// thread builds another path.
thread_local cGenString256 tPlatformPath;

struct ModeValues {
  uint32_t mAccess;
  uint32_t mCreation;
};

// Indexed by open mode, 0 to 3, so the rows must stay in the order closed, read, write, read and
// write.
constexpr ModeValues kModeValues[] = {
    {0, 0},
    {Platform::kAccessRead, Platform::kOpenExisting},
    {Platform::kAccessWrite, Platform::kCreateAlways},
    {Platform::kAccessRead | Platform::kAccessWrite, Platform::kOpenAlways},
};

bool IsReadFault(uint32_t platformError) {
  return platformError == Platform::kErrorReadFault || platformError == Platform::kErrorDataError ||
         platformError == Platform::kErrorWriteFault;
}

// Length of the drive prefix ("D:") that starts text, or 0.
int DrivePrefixBytes(const char* text) {
  const char* colon = strfindchar(text, ':');
  if (colon == nullptr) return 0;
  // A colon behind a separator belongs to a later name and is no drive: "D:\x" gives 2, "a\b:c"
  // gives 0.
  for (const char* p = text; p < colon; ++p) {
    if (PathUtils::IsSeparator(*p)) return 0;
  }
  return static_cast<int>(colon - text) + 1;
}

// Whether path names something below the root: no ".." name and no drive.
bool StaysBelowRoot(const char* path) {
  // BuildPlatformPath has already stripped the root's own drive, so a colon still present here is
  // refused wherever it stands.
  if (strfindchar(path, ':') != nullptr) return false;
  for (const char* name = path; *name != 0;) {
    while (PathUtils::IsSeparator(*name)) ++name;
    const char* end = PathUtils::FindSeparator(name);
    // Whole names are compared, so "a\..\b" is refused while "a..b" passes.
    if (end - name == 2 && name[0] == '.' && name[1] == '.') return false;
    name = end;
  }
  return true;
}

}  // namespace

cHostFileSystem::cHostFileSystem(const Desc& desc) : cFileSystem(nullptr, true), mpDiskError(desc.mpDiskError) {
  mRoot.Assign(desc.mpRoot != nullptr ? desc.mpRoot : "");
  while (PathUtils::EndsWithSeparator(mRoot.Text())) mRoot.Truncate(-1);
}

cHostFileSystem::~cHostFileSystem() = default;

// Several platform numbers share one code (80 and 183 both give kFileErrorExists), so the
// platform's number can't be recovered from the result. Unlisted numbers give kFileErrorUnknown.
int32_t cHostFileSystem::MapPlatformError(uint32_t platformError) {
  switch (platformError) {
    case 2:
    case 3: return kFileErrorNoEntry;
    case 4: return kFileErrorTooManyOpenFiles;
    case 5: return kFileErrorPermissionDenied;
    case 6:
    case 87: return kFileErrorInvalidArgument;
    case 8:
    case 14: return kFileErrorOutOfMemory;
    case 11: return kFileErrorExecFormat;
    case 15:
    case 20: return kFileErrorNoDevice;
    case 19: return kFileErrorReadOnly;
    case 29:
    case 30: return kFileErrorIO;
    case 39: return kFileErrorNoSpace;
    case 80:
    case 183: return kFileErrorExists;
    case 109:
    case 233: return kFileErrorBrokenPipe;
    case 142:
    case 148:
    case 170: return kFileErrorBusy;
    case 145: return kFileErrorNotEmpty;
    default: return kFileErrorUnknown;
  }
}

void cHostFileSystem::TakePlatformError(bool askCallback) {
  // Must run directly after the failed call. The number is saved before the callback, which may
  // make platform calls of its own and replace the last error.
  const uint32_t platformError = Platform::LastFileError();
  if (askCallback && IsReadFault(platformError) && mpDiskError != nullptr) mpDiskError();
  SetErrorCode(MapPlatformError(platformError));
}

const char* cHostFileSystem::BuildPlatformPath(const char* path, bool canonical) {
  // Open passes false because it has already made the path canonical and needs that string again
  // for the stream.
  if (canonical) path = GetCanonicalPath(path);
  if (path == nullptr) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  // The root's own drive names the same place as the bare path.
  const int rootDrive = DrivePrefixBytes(mRoot.Text());
  const char* rest = path;
  while (PathUtils::IsSeparator(*rest)) ++rest;
  // The comparison ignores case and needs equal prefix lengths: with root "D:",
  // "d:\Settings\x.xml" goes on as "\Settings\x.xml", while "E:\x" keeps its drive and is refused
  // below.
  if (rootDrive > 0 && DrivePrefixBytes(rest) == rootDrive && strncomparei(rest, mRoot.Text(), rootDrive) == 0) {
    path = rest + rootDrive;
  }
  // The check has to follow the stripping above, or the root's own colon would refuse the path.
  // Assign and Append report a text that does not fit, and the result is then emptied so no
  // partial path remains.
  if (!StaysBelowRoot(path) || !tPlatformPath.Assign(mRoot) || !tPlatformPath.Append(path)) {
    tPlatformPath.Assign("");
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  // Folding comes after the append, so the separators of the root and of the path are treated
  // alike.
  PathUtils::FoldSeparators(tPlatformPath, '\\');
  return tPlatformPath.Text();
}

const char* cHostFileSystem::GetPlatformPath(const char* path) { return BuildPlatformPath(path, true); }

// ---- Names -------------------------------------------------------------------------

bool cHostFileSystem::Exists(const char* path) {
  const char* platformPath = BuildPlatformPath(path, true);
  if (platformPath == nullptr) return false;
  Platform::FindData found;
  // The search matches directories as well as files, so true does not mean that the name can be
  // opened as a file.
  const Platform::FindHandle find = Platform::FindFirst(platformPath, &found);
  if (!find) {
    TakePlatformError(false);
    return false;
  }
  Platform::FindClose(find);
  SetErrorCode(kFileErrorNone);
  return true;
}

bool cHostFileSystem::Delete(const char* path) {
  const char* platformPath = BuildPlatformPath(path, false);
  if (platformPath == nullptr) return false;
  // A file that is already gone counts as deleted, so callers may delete without testing first;
  // other errors still fail.
  if (Platform::DeleteFile(platformPath) || Platform::LastFileError() == Platform::kErrorFileNotFound) {
    SetErrorCode(kFileErrorNone);
    return true;
  }
  TakePlatformError(false);
  return false;
}

bool cHostFileSystem::MakeDirectory(const char* path) {
  const char* platformPath = BuildPlatformPath(path, false);
  if (platformPath == nullptr) return false;
  if (Platform::CreateDirectory(platformPath)) {
    SetErrorCode(kFileErrorNone);
    return true;
  }
  // Saved before GetAttributes, which may change the last error. That is why the failure path maps
  // this value itself instead of calling TakePlatformError.
  const uint32_t platformError = Platform::LastFileError();
  // An existing directory counts as success, but a file with that name does not.
  if (platformError == Platform::kErrorAlreadyExists &&
      Platform::GetAttributes(platformPath) == Platform::kAttributeDirectory) {
    SetErrorCode(kFileErrorNone);
    return true;
  }
  SetErrorCode(MapPlatformError(platformError));
  return false;
}

bool cHostFileSystem::RemoveDirectory(const char* path) {
  const char* platformPath = BuildPlatformPath(path, false);
  if (platformPath == nullptr) return false;
  // Unlike Delete, a missing name is a failure here.
  if (!Platform::RemoveDirectory(platformPath)) {
    TakePlatformError(false);
    return false;
  }
  SetErrorCode(kFileErrorNone);
  return true;
}

cStream* cHostFileSystem::Open(const char* path, int32_t mode, int32_t persistent) {
  const char* canonical = GetCanonicalPath(path);
  const char* platformPath = canonical != nullptr ? BuildPlatformPath(canonical, false) : nullptr;
  if (platformPath == nullptr) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  // The range is tested before the table is indexed; a mode outside 0 to 3 gets the first row,
  // with no access.
  const ModeValues values = mode >= 0 && mode <= kOpenReadWrite ? kModeValues[mode] : kModeValues[0];
  // Writing never truncates the file in place: the stream writes a
  // replacement (for read and write, one that starts as a copy of the file)
  // that Close puts in the file's place.
  const bool writing = (values.mAccess & Platform::kAccessWrite) != 0;
  const Platform::FileHandle file =
      writing ? Platform::OpenReplacement(platformPath, values.mAccess, mode == kOpenReadWrite)
              : Platform::OpenFile(platformPath, values.mAccess, values.mCreation);
  if (!file) {
    TakePlatformError(true);
    return nullptr;
  }
  cHostStream* stream;
  {
    // Lives only to the end of this block, so the persistent choice covers the stream's allocation
    // and nothing after it.
    cPlacedShortLived placed(persistent);
    stream = new (std::nothrow) cHostStream(this, canonical, mode, persistent, file);
  }
  if (stream == nullptr) {
    // No stream exists yet to own the handle, so it is closed here. For a writing mode this
    // discards the replacement and leaves the old file in place.
    Platform::CloseFile(file);
    SetErrorCode(kFileErrorOutOfMemory);
    return nullptr;
  }
  SetErrorCode(kFileErrorNone);
  return stream;
}

cFileSystem* cHostFileSystem::PrefetchDirectory(const char* path, int32_t persistent) {
  // This file system offers no prefetched directories: each request fails, and ReleaseDirectory
  // therefore has nothing to undo.
  SetErrorCode(kFileErrorReadOnly);
  return nullptr;
}

void cHostFileSystem::ReleaseDirectory(const char* path) {}

// A constant answer that does not ask the drive; a full drive shows up only as a failed write or
// Close.
FreeSpace cHostFileSystem::GetFreeSpace() { return {0x7FFFFFFF, 1}; }

// ---- Streams -----------------------------------------------------------------------

namespace {

// The platform file of a stream this file system opened, else an empty
// handle.
Platform::FileHandle FileOf(cFileSystem* fileSystem, cStream* stream) {
  // The owner test is what makes the cast valid, since Open creates every stream of this file
  // system as a cHostStream. Callers treat the empty handle as kFileErrorBadFileNumber.
  if (stream == nullptr || stream->GetFileSystem() != fileSystem) return {};
  return static_cast<cHostStream*>(stream)->mFile;
}

}  // namespace

int32_t cHostFileSystem::Read(cStream* stream, void* buffer, int32_t count) {
  const Platform::FileHandle file = FileOf(this, stream);
  // Negative counts must stop here: cast to unsigned below, -1 would ask for 4294967295 bytes.
  if (!file || count < 0 || (buffer == nullptr && count > 0)) {
    SetErrorCode(!file ? kFileErrorBadFileNumber : kFileErrorInvalidArgument);
    return -1;
  }
  uint32_t read = 0;
  if (!Platform::ReadFile(file, buffer, static_cast<uint32_t>(count), &read)) {
    TakePlatformError(true);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  // May be less than count near the end of the file; that is not an error.
  return static_cast<int32_t>(read);
}

int32_t cHostFileSystem::Write(cStream* stream, const void* buffer, int32_t count) {
  const Platform::FileHandle file = FileOf(this, stream);
  if (!file || count < 0 || (buffer == nullptr && count > 0)) {
    SetErrorCode(!file ? kFileErrorBadFileNumber : kFileErrorInvalidArgument);
    return -1;
  }
  uint32_t written = 0;
  auto* host = static_cast<cHostStream*>(stream);
  if (!Platform::WriteFile(file, buffer, static_cast<uint32_t>(count), &written)) {
    TakePlatformError(false);
    // Only the first failure is kept, and a later successful write does not clear it, so Close
    // still refuses to replace the file.
    if (host->mWriteError == kFileErrorNone) host->mWriteError = GetErrorCode();
    return -1;
  }
  // The platform call can succeed yet store too little: 1000 of 4096 bytes is a failure here and
  // also blocks the replacement.
  if (written != static_cast<uint32_t>(count)) {
    SetErrorCode(kFileErrorIncompleteWrite);
    if (host->mWriteError == kFileErrorNone) host->mWriteError = kFileErrorIncompleteWrite;
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return count;
}

int64_t cHostFileSystem::Seek(cStream* stream, int64_t offset, int32_t origin) {
  const Platform::FileHandle file = FileOf(this, stream);
  if (!file) {
    SetErrorCode(kFileErrorBadFileNumber);
    return -1;
  }
  // The console's call takes a 32-bit distance and no high part.
  int64_t position = 0;
  // The origin goes through unchanged, so the kSeekFrom values have to match the platform's own
  // numbering.
  if (!Platform::SeekFile(file, static_cast<int32_t>(offset), static_cast<uint32_t>(origin), &position)) {
    TakePlatformError(false);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return position;
}

// Moving by 0 leaves the position as it is and returns it, with Seek's handle check and error
// codes.
int64_t cHostFileSystem::Tell(cStream* stream) { return Seek(stream, 0, kSeekFromCurrent); }

int64_t cHostFileSystem::GetRemaining(cStream* stream) {
  const int64_t position = Tell(stream);
  // Tell has already recorded the error. Its check also covers the FileOf call below, which would
  // otherwise pass on an empty handle.
  if (position < 0) return -1;
  uint64_t size = 0;
  if (!Platform::FileSize(FileOf(this, stream), &size)) {
    TakePlatformError(false);
    return -1;
  }
  SetErrorCode(kFileErrorNone);
  return static_cast<int64_t>(size) - position;
}

int32_t cHostFileSystem::Close(cStream* stream) {
  const Platform::FileHandle file = FileOf(this, stream);
  if (!file) {
    SetErrorCode(kFileErrorBadFileNumber);
    // The stream is not deleted on this path; on the paths below it is, even when Close returns an
    // error, so the caller must then drop its pointer.
    return kFileErrorBadFileNumber;
  }
  auto* host = static_cast<cHostStream*>(stream);
  // Emptied first, because the delete below runs the destructor, which would otherwise close the
  // same handle again.
  host->mFile = {};
  // Success is assumed here, and each failing branch below overwrites it.
  SetErrorCode(kFileErrorNone);
  if (!Platform::IsReplacement(file)) {
    if (!Platform::CloseFile(file)) TakePlatformError(false);
  } else if (host->mWriteError != kFileErrorNone || !stream->IsUsable()) {
    // Something the writer meant to store is missing: the file keeps its
    // old bytes.
    Platform::CloseFile(file);
    // The first write error takes precedence; the stream's own error is used when no write through
    // this file system failed.
    SetErrorCode(host->mWriteError != kFileErrorNone ? host->mWriteError : stream->GetErrorCode());
  } else if (!Platform::CommitFile(file)) {
    TakePlatformError(false);
  }
  const int32_t error = GetErrorCode();
  delete stream;
  return error;
}

// No background transfer is ever started; a caller that gets false has to use Read.
bool cHostFileSystem::StartRead(cStream* stream, void* buffer, int32_t count) { return false; }

bool cHostFileSystem::FinishRead(cStream* stream, int32_t* count, bool wait) {
  // Reports completion at once with a count of -1, whatever wait says, so a caller polling for the
  // end does not loop forever.
  if (count != nullptr) *count = -1;
  return true;
}

// Nothing is written and mWriteError stays unchanged, so a refused start does not by itself stop
// Close from replacing the file.
bool cHostFileSystem::StartWrite(cStream* stream, const void* buffer, int32_t count) { return false; }

bool cHostFileSystem::FinishWrite(cStream* stream, int32_t* count, bool wait) {
  if (count != nullptr) *count = -1;
  return true;
}
