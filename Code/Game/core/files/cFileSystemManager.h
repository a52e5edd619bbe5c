// cFileSystemManager: the one holder of the named file systems. A file is
// named by a file-system name, a vertical bar and a path ("HOST|Settings/
// Settings.xml"), or by a bare path, which goes to the read default (opens
// for reading, existence tests, prefetches) or the write default (opens for
// writing, deletions, directory changes, free space). The manager is itself
// a cFileSystem that forwards each operation to the file system the name
// selects and copies that file system's error code.
//
// Rules:
// - File systems are registered during start-up on the main thread, before
//   the loader thread starts; afterwards the registrations are only read, so
//   both threads may open and read through the manager.
// - A name is split at its first "|" unless that bar is its first character;
//   both parts hold at most kMaxPathBytes bytes. A part that does not fit
//   refuses the operation (kFileErrorInvalidArgument) instead of acting on an
//   empty path. A name of no registered file system, or a bare path before
//   any registration, gives kFileErrorNoDevice.
// - The manager owns its registrations, not the file systems.
#pragma once

#include "Kiln/cGenString.h"
#include "Kiln/cIntrusiveList.h"
#include "core/files/cFileSystem.h"

class cFileSystemManager : public cFileSystem {
 public:
  static constexpr uint32_t kMaxRegistrations = 16;

  // Sets the global pointer (Instance); the destructor clears it.
  cFileSystemManager();
  ~cFileSystemManager() override;

  // The manager made at start-up, or null.
  static cFileSystemManager* Instance();

  bool Exists(const char* name) override;
  bool Delete(const char* name) override;
  bool MakeDirectory(const char* name) override;
  bool RemoveDirectory(const char* name) override;
  cStream* Open(const char* name, int32_t mode, int32_t persistent) override;
  cFileSystem* PrefetchDirectory(const char* name, int32_t persistent) override;
  void ReleaseDirectory(const char* name) override;
  const char* GetCanonicalPath(const char* name) override;
  const char* GetPlatformPath(const char* name) override;
  uint32_t GetAlignment() override;
  uint32_t GetReadAlignment() override;
  FreeSpace GetFreeSpace() override;
  int32_t Ioctl(int32_t operation, void* argument) override;
  // Streams are handled by their own file systems; these fail.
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

  // Appends a registration; the first file system registered becomes both
  // defaults where they are still unset. A name used twice is accepted;
  // lookups find the first. False when the name does not fit or the table
  // is full.
  bool RegisterFileSystem(cFileSystem* fileSystem, const char* name);
  // Removes the first registration of the object; defaults that named it
  // are cleared.
  void UnregisterFileSystem(cFileSystem* fileSystem);
  bool IsRegistered(const cFileSystem* fileSystem) const;
  // The empty name (or null) gives the read or the write default.
  cFileSystem* FindFileSystem(const char* name) const;
  cFileSystem* FindWriteFileSystem(const char* name) const;
  void SetDefaults(cFileSystem* fileSystem);
  bool SetDefaultsByName(const char* name);
  void SetReadDefault(cFileSystem* fileSystem) { mpReadDefault = fileSystem; }
  void SetWriteDefault(cFileSystem* fileSystem) { mpWriteDefault = fileSystem; }
  bool SetReadDefaultByName(const char* name);
  bool SetWriteDefaultByName(const char* name);
  cFileSystem* GetReadDefault() const { return mpReadDefault; }

  // Splits name into its file-system name and path; true when a bar split
  // it. A part longer than kMaxPathBytes comes out empty.
  static bool SplitName(const char* name, cGenString& fileSystemName, cGenString& path);

 private:
  struct Registration : cIntrusiveNode {
    cGenString mName;
    cFileSystem* mpFileSystem = nullptr;
  };
  enum class Default { Read, Write };

  // Splits name and picks its file system; null (error recorded) when the
  // name is refused or names none. path receives the path part.
  cFileSystem* Route(const char* name, Default which, cGenString256& path);
  cFileSystem* FindByName(const char* name) const;

  cIntrusiveList mRegistrations;
  cFileSystem* mpReadDefault = nullptr;
  cFileSystem* mpWriteDefault = nullptr;
};
