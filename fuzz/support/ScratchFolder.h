// Scratch folders for fuzz targets that work on real files, and a cheap
// count of what a folder holds for their after-run checks.
//
// The folder is made in shared memory when the system has it (a run of such
// a target makes and drops files by the thousand; a disk's journal would set
// its pace), else in the temporary folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace fuzzscratch {

// A fresh name for a folder of the given stem, not yet made.
inline std::filesystem::path NewFolder(const char* stem) {
  std::filesystem::path base = "/dev/shm";
  std::error_code error;
  if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
    base = std::filesystem::temp_directory_path();
  return base / (std::string(stem) + std::to_string(std::random_device{}()));
}

// The entries in a folder (and below it when asked), symbolic links not
// followed. Read with the system's directory calls: the library's iterators
// cost more than a target's own work.
inline size_t CountEntries(const std::string& folder, bool below) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  size_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++count;
    if (!below) continue;
    const std::string path = folder + "/" + entry->d_name;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      isFolder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (isFolder) count += CountEntries(path, true);
  }
  closedir(dir);
  return count;
}

}  // namespace fuzzscratch
