// cArchiveFileSystem ("ARCHIVE"): serves reads from the archive (see
// ArchiveStore.h) and falls back to the host file system, the one that opened
// the archive header, for files the archive does not hold and for every
// write. Stored entries are read through the store's data streams, clamped to
// the entry; compressed entries come wrapped in a cLzssFile. A directory of
// the archive can be read ahead into memory with PrefetchDirectory; files
// inside it are then served from memory.
//
// Rules:
// - The source-order stack decides where a file is looked for: bit 0 clear
//   searches the archive first (set: the host first), bit 1 clear searches
//   both (set: only the first). Start-up uses 0 only.
// - Opens for writing go to the host, wrapped in a stream proxy; Delete,
//   MakeDirectory, RemoveDirectory, Write and StartWrite are refused with
//   error 30.
// - A record that lies outside the data file ends the search with
//   kFileErrorIO; it never falls back to the host nor reads stray bytes.
// - Any thread may open and read: plain reads lock the store's main data
//   stream around each seek and read, asynchronous reads claim their own
//   pooled stream, and the list of prefetched directories is locked. The
//   source-order stack is changed only at start-up, before the loader thread
//   runs.
// - A prefetched directory with open streams is not released (error 16):
//   its streams read its memory.
#pragma once

#include <cstdint>

#include "Kiln/Mutex.h"
#include "Kiln/cIntrusiveList.h"
#include "core/archive/ArchiveStore.h"
#include "core/files/Files.h"

class cFileSystemManager;
class PrefetchedDirectory;

class cArchiveFileSystem : public cFileSystem {
 public:
  static constexpr const char* kName = "ARCHIVE";
  static constexpr const char* kHeaderName = "archive.xml";
  static constexpr int32_t kStartupSourceOrderCapacity = 32;
  static constexpr int32_t kStartupPoolSize = Store::kStartupPoolSize;
  // Source-order bits.
  static constexpr uint32_t kHostFirst = 1;
  static constexpr uint32_t kFirstSourceOnly = 2;
  // Single-source entries.
  static constexpr uint32_t kArchiveOnly = kFirstSourceOnly;
  static constexpr uint32_t kHostOnly = kFirstSourceOnly | kHostFirst;

  // Makes the store with poolSize data streams and loads it from the header
  // stream (which the load closes); pushes 0 on the source order.
  cArchiveFileSystem(cStream* headerStream, cSearchPathTable* resolver, int32_t sourceOrderCapacity, int32_t poolSize);
  ~cArchiveFileSystem() override;

  // Whether the store loaded (header read, data file verified).
  bool IsLoaded() const { return mbLoaded; }
  Store& GetStore() { return mStore; }
  const Store& GetStore() const { return mStore; }

  // False (with a message) when the stack is full.
  bool PushSourceOrder(uint32_t order);
  // The first entry stays.
  void PopSourceOrder();
  uint32_t GetSourceOrder() const { return mpSourceOrder != nullptr ? mpSourceOrder[mSourceOrderCount - 1] : 0; }
  // The resolver's answer with the archive as the only source.
  bool ResolveInArchive(const char* path, cGenString& outPath);
  bool ExistsInArchive(const char* path);
  bool ExistsOnHost(const char* path);

  bool Exists(const char* path) override;
  bool Delete(const char* path) override;
  bool MakeDirectory(const char* path) override;
  bool RemoveDirectory(const char* path) override;
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override;
  cFileSystem* PrefetchDirectory(const char* path, int32_t persistent) override;
  void ReleaseDirectory(const char* path) override;
  const char* GetCanonicalPath(const char* path) override;
  const char* GetPlatformPath(const char* path) override;
  uint32_t GetAlignment() override;
  uint32_t GetReadAlignment() override;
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

  // The host file system (the store's).
  cFileSystem* GetHost() const { return mStore.GetHostFileSystem(); }
  uint32_t GetPrefetchCount() const { return mPrefetches.Count(); }

  // The lock of the prefetched-directory list (recursive); prefetched
  // directories take it around their opens.
  void LockPrefetches() { Mutex::Lock(&mPrefetchLock); }
  void UnlockPrefetches() { Mutex::Unlock(&mPrefetchLock); }

 private:
  cStream* OpenFromArchive(const char* path, int32_t mode, int32_t persistent);
  cStream* OpenOnHost(const char* path, int32_t mode, int32_t persistent);
  // A proxy of this file system around a stream another one opened; without
  // memory the inner stream is closed and the answer is null.
  cStream* WrapInProxy(cStream* inner, const char* path, int32_t persistent);
  // Removes and destroys a prefetched directory unless streams of it are
  // open; false then.
  bool Release(PrefetchedDirectory* directory);

  Store mStore;
  bool mbLoaded = false;
  uint32_t* mpSourceOrder = nullptr;
  int32_t mSourceOrderCapacity = 0;
  int32_t mSourceOrderCount = 0;
  cIntrusiveList mPrefetches;
  MutexHolder mPrefetchLock;
};

// Start-up in archive mode: opens the header through the manager (read,
// short-lived), makes the archive file system over it (32 source-order
// entries, 16 pooled streams), pushes 0 on its source order, registers it as
// "ARCHIVE" and makes it both defaults. Null when the archive could not be
// loaded (nothing is registered then).
cArchiveFileSystem* MountArchive(cFileSystemManager* manager, const char* headerName);
