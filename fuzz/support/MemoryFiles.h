// Named files held in memory, for fuzz targets of loaders that open files by
// name: no disk is touched, so a run costs what the loader costs.
//
// Rules:
// - It is the "MEM" file system as well (cMemFileSystem, whose memory
//   streams it hands out): an open of a name it holds reads a copy of that
//   file, with the name as the stream's path; any other open is MEM's own
//   (a chunk size), as compressed archive entries need.
// - Names are found without regard to case, "/" and "\" alike, a leading
//   separator ignored. Files are read-only: opens for writing are refused
//   with error 30.
// - Platform paths are MEM's (the path itself) unless a drive is set: then
//   they are the drive and the path, as the host file system gives them
//   ("D:" makes the files the game's content).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"

namespace fuzzfiles {

// A memory stream that carries the name it was opened by.
class cNamedMemoryStream : public cDynamicMemoryStream {
 public:
  cNamedMemoryStream(cFileSystem* fileSystem, const char* name, int32_t chunkBytes)
      : cDynamicMemoryStream(fileSystem, chunkBytes, 0) {
    mPath.Assign(name);
  }
};

class cMemoryFiles : public cMemFileSystem {
 public:
  void Put(const char* name, const void* data, size_t size) {
    mFiles.push_back(
        {Fold(name), std::vector<char>(static_cast<const char*>(data), static_cast<const char*>(data) + size)});
  }
  void Clear() { mFiles.clear(); }
  void SetPlatformDrive(const char* drive) { mDrive = drive != nullptr ? drive : ""; }

  const char* GetPlatformPath(const char* path) override {
    if (mDrive.empty() || path == nullptr) return cMemFileSystem::GetPlatformPath(path);
    mPlatformPath = mDrive + "\\" + Fold(path);
    return mPlatformPath.c_str();
  }

  bool Exists(const char* path) override { return Find(path) != nullptr; }

  cStream* Open(const char* path, int32_t mode, int32_t persistent) override {
    const std::vector<char>* bytes = Find(path);
    if (bytes == nullptr) return cMemFileSystem::Open(path, mode, persistent);
    if (mode != kOpenRead) {
      SetErrorCode(kFileErrorReadOnly);
      return nullptr;
    }
    const int32_t size = static_cast<int32_t>(bytes->size());
    auto* stream = new cNamedMemoryStream(this, path, size > 0 ? size : 1);
    char* copy = new char[size > 0 ? size : 1];
    if (size > 0) std::memcpy(copy, bytes->data(), static_cast<size_t>(size));
    stream->AppendChunk(copy, size);
    SetErrorCode(kFileErrorNone);
    return stream;
  }

 private:
  struct File {
    std::string mName;
    std::vector<char> mBytes;
  };

  static std::string Fold(const char* path) {
    std::string folded;
    if (path == nullptr) return folded;
    while (*path == '/' || *path == '\\') ++path;
    for (; *path != 0; ++path) {
      char c = *path == '\\' ? '/' : *path;
      folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
  }

  const std::vector<char>* Find(const char* path) const {
    const std::string folded = Fold(path);
    for (const File& file : mFiles) {
      if (file.mName == folded) return &file.mBytes;
    }
    return nullptr;
  }

  std::vector<File> mFiles;
  std::string mDrive;
  std::string mPlatformPath;
};

// The memory files registered as "HOST" with a manager of their own, the
// game's messages silenced: the set-up of a target whose loader opens files
// by name. A drive ("D:") makes the files the game's content.
struct cMemoryHost {
  explicit cMemoryHost(const char* drive = nullptr) {
    Platform::SetDebugEcho(false);
    DisableDebugOutput();
    if (drive != nullptr) files.SetPlatformDrive(drive);
    manager.RegisterFileSystem(&files, "HOST");
  }

  cMemoryFiles files;
  cFileSystemManager manager;
};

}  // namespace fuzzfiles
