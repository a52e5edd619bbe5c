// cMemFileSystem ("MEM"): growable in-memory files. The path of an open is
// the chunk size in bytes ("MEM|4096"); every open makes a new empty
// cDynamicMemoryStream, whatever the mode. Nothing is kept by name: there
// is nothing to find, delete or list.
//
// Rules:
// - A chunk size below 1 (or no number) is refused with
//   kFileErrorInvalidArgument; one above kMaxChunkBytes likewise.
// - The one instance is reachable through Instance while it lives.
#pragma once

#include "core/files/cFileSystem.h"

class cMemFileSystem : public cFileSystem {
 public:
  static constexpr int32_t kMaxChunkBytes = 0x1000000;  // 16 MiB

  cMemFileSystem();
  ~cMemFileSystem() override;

  static cMemFileSystem* Instance();

  bool Exists(const char* path) override;
  bool Delete(const char* path) override;
  bool MakeDirectory(const char* path) override;
  bool RemoveDirectory(const char* path) override;
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override;
  cFileSystem* PrefetchDirectory(const char* path, int32_t persistent) override;
  void ReleaseDirectory(const char* path) override;
  const char* GetCanonicalPath(const char* path) override;
  const char* GetPlatformPath(const char* path) override;
  FreeSpace GetFreeSpace() override;
  int32_t Read(cStream* stream, void* buffer, int32_t count) override;
  int32_t Write(cStream* stream, const void* buffer, int32_t count) override;
  int64_t Seek(cStream* stream, int64_t offset, int32_t origin) override;
  int64_t Tell(cStream* stream) override;
  int64_t GetRemaining(cStream* stream) override;
  int32_t Close(cStream* stream) override;
  bool StartRead(cStream* stream, void* buffer, int32_t count) override;
  bool FinishRead(cStream* stream, int32_t* count, bool wait) override;
  bool StartWrite(cStream* stream, const void* buffer, int32_t count) override;
  bool FinishWrite(cStream* stream, int32_t* count, bool wait) override;
};
