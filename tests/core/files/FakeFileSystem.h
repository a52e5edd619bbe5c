// A file system that records what reaches it, for the manager's routing and
// the search-path table. Exists is true for the paths listed in mExisting.
#pragma once

#include <set>
#include <string>

#include "core/files/cFileSystem.h"
#include "core/files/cNullStream.h"

class cFakeFileSystem : public cFileSystem {
 public:
  explicit cFakeFileSystem(cSearchPathTable* resolver = nullptr) : cFileSystem(resolver, true) {}

  // The lookup builds a std::string from the path, so the path must not be null here.
  bool Exists(const char* path) override { return Note("Exists", path, mExisting.count(path) > 0); }
  bool Delete(const char* path) override { return Note("Delete", path, true); }
  bool MakeDirectory(const char* path) override { return Note("MakeDirectory", path, true); }
  bool RemoveDirectory(const char* path) override { return Note("RemoveDirectory", path, true); }
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override {
    Note("Open", path, true);
    mLastMode = mode;
    // Each open returns the same member stream. It belongs to this object, so callers must not
    // delete it, and it lives no longer than the file system does.
    return &mStream;
  }
  const char* GetPlatformPath(const char* path) override { return path; }
  FreeSpace GetFreeSpace() override { return {123, 1}; }
  // The stream calls below return fixed values and are not recorded, so they leave mLastCall and
  // mCalls as they were.
  int32_t Read(cStream*, void*, int32_t) override { return -1; }
  int32_t Write(cStream*, const void*, int32_t) override { return -1; }
  int64_t Seek(cStream*, int64_t, int32_t) override { return -1; }
  int64_t Tell(cStream*) override { return -1; }
  int64_t GetRemaining(cStream*) override { return -1; }
  int32_t Close(cStream*) override { return 0; }
  bool StartRead(cStream*, void*, int32_t) override { return false; }
  bool FinishRead(cStream*, int32_t*, bool) override { return true; }
  bool StartWrite(cStream*, const void*, int32_t) override { return false; }
  bool FinishWrite(cStream*, int32_t*, bool) override { return true; }

  std::set<std::string> mExisting;
  std::string mLastCall;
  std::string mLastPath;
  // Stays at -1 until the first Open, which tells "not opened" apart from a recorded mode.
  int32_t mLastMode = -1;
  int mCalls = 0;
  // Set this before a call to have the call leave that error code behind. It does not change the
  // call's return value.
  int32_t mErrorToSet = 0;
  cNullStream mStream{"fake", 1};

 private:
  // Keeps the last call and path, then sets the error code on every noted call. With mErrorToSet
  // at 0, an earlier code is therefore overwritten with 0. A null path is stored as readable text,
  // because a std::string cannot be assigned from null.
  bool Note(const char* call, const char* path, bool result) {
    mLastCall = call;
    mLastPath = path != nullptr ? path : "<null>";
    ++mCalls;
    SetErrorCode(mErrorToSet);
    return result;
  }
};
