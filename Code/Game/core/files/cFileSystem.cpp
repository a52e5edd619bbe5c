// cFileSystem base behaviour (see cFileSystem.h).
#include "core/files/cFileSystem.h"

#include "Kiln/Utf8.h"
#include "core/files/PathUtils.h"
#include "core/files/cSearchPathTable.h"

namespace {

// ---- Per-thread error slots --------------------------------------------------

std::atomic<uint32_t> gSlotsInUse{0};

// Claims the lowest free slot for the thread's lifetime; when all are taken
// the thread shares the last one.
struct ThreadSlot {
  // The shared last slot is the starting value, and it stays when the scan finds no free bit. Its
  // own bit is never claimed.
  int mIndex = cFileSystem::kErrorSlots - 1;
  bool mbOwned = false;

  ThreadSlot() {
    uint32_t used = gSlotsInUse.load();
    for (;;) {
      int free = -1;
      for (int i = 0; i < cFileSystem::kErrorSlots - 1; ++i) {
        if ((used & (1u << i)) == 0) {
          free = i;
          break;
        }
      }
      if (free < 0) return;
      // On failure the exchange reloads used with the current bits, so the next pass scans afresh
      // and two threads cannot claim the same slot.
      if (gSlotsInUse.compare_exchange_weak(used, used | (1u << free))) {
        mIndex = free;
        mbOwned = true;
        return;
      }
    }
  }
  ~ThreadSlot() {
    // A thread on the shared slot owns no bit and must not clear one.
    if (mbOwned) gSlotsInUse.fetch_and(~(1u << mIndex));
  }
};

int ErrorSlot() {
  // Claimed at the thread's first error access and given back when the thread ends. The same index
  // serves all file systems.
  thread_local ThreadSlot tSlot;
  return tSlot.mIndex;
}

// ---- Static results ------------------------------------------------------------

thread_local cGenString256 tCanonicalPath;
// Kept apart from the canonical string, so a call for one kind of path does not overwrite the
// other.
thread_local cGenString256 tAbsolutePath;

}  // namespace

cFileSystem::cFileSystem(cSearchPathTable* resolver, bool resolveRelative)
    : mpResolver(resolver), mbResolveRelative(resolveRelative) {}

cFileSystem::~cFileSystem() = default;

int32_t cFileSystem::GetErrorCode() const { return mErrorCodes[ErrorSlot()].load(std::memory_order_relaxed); }

void cFileSystem::SetErrorCode(int32_t code) { mErrorCodes[ErrorSlot()].store(code, std::memory_order_relaxed); }

cFileSystem* cFileSystem::PrefetchDirectory(const char* path, int32_t persistent) {
  SetErrorCode(kFileErrorReadOnly);
  return nullptr;
}

void cFileSystem::ReleaseDirectory(const char* path) {}

const char* cFileSystem::GetCanonicalPath(const char* path) { return CanonicalPathInto(path, tCanonicalPath); }

const char* cFileSystem::CanonicalPathInto(const char* path, cGenString& result) {
  // The caller handed back the string that receives the result. It is already resolved, so it is
  // only folded, and the error code stays as it was.
  if (path == result.Text()) {
    PathUtils::FoldSeparators(result, '/');
    return result.Text();
  }
  SetErrorCode(kFileErrorNone);
  if (path == nullptr || strbytes(path) > kMaxPathBytes) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  bool fits;
  // Without mbResolveRelative a relative path is copied as it stands, with no "/" put in front.
  if (!mbResolveRelative || PathUtils::IsAbsolutePath(path)) {
    fits = result.Assign(path);
  } else if (mpResolver != nullptr) {
    mpResolver->Resolve(this, path, result);
    // Resolve's outcome is read from the text: an empty result counts as failure.
    fits = result.Bytes() > 0;
  } else {
    fits = result.Assign("/") && result.Append(path);
  }
  if (!fits) {
    // A failed Append could leave just "/", which names the root, so the string is emptied.
    result.Assign("");
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  PathUtils::FoldSeparators(result, '/');
  return result.Text();
}

const char* cFileSystem::MakeAbsolutePath(const char* path) {
  // The path may be this function's own earlier result, which Resolve or Assign would overwrite
  // while reading it; hence the local copy. The error code is set on failure only, so test the
  // returned pointer.
  cGenString256 local;
  if (path == nullptr || !local.Assign(path)) {
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  PathUtils::FoldSeparators(local, '/');
  bool fits;
  if (PathUtils::IsAbsolutePath(local.Text())) {
    fits = local == tAbsolutePath || tAbsolutePath.Assign(local);
  } else if (mpResolver != nullptr) {
    mpResolver->Resolve(this, local.Text(), tAbsolutePath);
    fits = tAbsolutePath.Bytes() > 0;
  } else {
    fits = tAbsolutePath.Assign("/") && tAbsolutePath.Append(local);
  }
  if (!fits) {
    tAbsolutePath.Assign("");
    SetErrorCode(kFileErrorInvalidArgument);
    return nullptr;
  }
  return tAbsolutePath.Text();
}

uint32_t cFileSystem::GetAlignment() { return kAlignment; }

// Goes through the virtual GetAlignment, so a class that overrides that one changes both.
uint32_t cFileSystem::GetReadAlignment() { return GetAlignment(); }

// The code is returned, not stored in the thread's error slot.
int32_t cFileSystem::Ioctl(int32_t operation, void* argument) { return kFileErrorIoctlUnsupported; }

const char* FileErrorText(const cFileSystem* fileSystem) {
  return FileErrorCodeText(fileSystem != nullptr ? fileSystem->GetErrorCode() : kFileErrorNone);
}
