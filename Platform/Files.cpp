// POSIX implementation of the files stand-in.
//
// A path is walked one name at a time from the drive folder's descriptor
// (openat and friends), so ".." never reaches the host, a name is matched
// without regard to case in the folder it lives in, and nothing is built into
// a shared buffer. Folders are opened without following links; a link is
// followed only once the place it leads to is known to lie in the drive
// (checked on the descriptor actually opened, so a link swapped in between
// gains nothing). Open files and searches live in fixed handle tables whose
// handles carry a generation, so a stale or made-up handle fails with
// kErrorInvalidHandle instead of reaching another file. A replacement is a
// new file beside its target, under a name with a ':' (no console path can
// name it) holding its owner's process id, renamed over the target when
// committed.
#include "Platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Platform/System.h"

namespace Platform {

namespace {

thread_local uint32_t tLastFileError = 0;

bool Fail(uint32_t error) {
  tLastFileError = error;
  return false;
}

bool FailHost(bool writing) { return Fail(ConsoleErrorFromHost(errno, writing)); }

void Report(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugOutput(text);
}

// ---- Names -----------------------------------------------------------------

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Name order for listings: without regard to case, then by bytes.
bool NameBefore(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    char x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    if (x == 0) break;
  }
  return strcmp(a, b) < 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsWildcard(char c) { return c == '*' || c == '?'; }

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
         IsWildcard(c);
}

// Whether a console path could name this host entry.
bool IsConsoleName(const char* name) {
  size_t length = strlen(name);
  if (length == 0 || length > kMaxNameBytes || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    if (IsForbidden(name[i]) || name[i] == '\\') return false;
  }
  return true;
}

// "*" any run, "?" one character, case folded; "*.*" matches everything.
bool MatchesPattern(const char* pattern, const char* name) {
  if (strcmp(pattern, "*.*") == 0) return true;
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && FoldCase(*pattern) == FoldCase(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// ---- Drives ----------------------------------------------------------------

struct Folder {
  int fd = -1;
  std::string path;
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (fd >= 0) close(fd);
  }
};
using FolderRef = std::shared_ptr<const Folder>;

FolderRef OpenFolder(const char* hostPath) {
  if (!hostPath || !*hostPath) return nullptr;
  int fd = open(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto folder = std::make_shared<Folder>();
  folder->fd = fd;
  char* real = realpath(hostPath, nullptr);
  folder->path = real ? real : hostPath;
  free(real);
  return folder;
}

bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

struct DriveState {
  std::mutex lock;
  FolderRef content;
  bool contentChosen = false;  // set by a call, or the default search already ran
  FolderRef user;
  bool userChosen = false;
  std::string userDataRoot;  // from SetUserDataRoot; empty: the default
};

DriveState& Drives() {
  static DriveState state;
  return state;
}

// The first folder called "Content" beside the program or above it, else in
// the working folder.
FolderRef FindDefaultContent() {
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length > 0) {
    std::string folder(exe, static_cast<size_t>(length));
    for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/')) {
      folder.resize(slash);
      if (FolderRef found = OpenFolder((folder + "/Content").c_str())) return found;
    }
    if (FolderRef found = OpenFolder("/Content")) return found;
  }
  return OpenFolder("Content");
}

FolderRef ContentFolder() {
  DriveState& d = Drives();
  std::lock_guard<std::mutex> guard(d.lock);
  if (!d.contentChosen) {
    d.contentChosen = true;
    const char* variable = getenv(kContentRootVariable);
    if (variable && *variable) {
      d.content = OpenFolder(variable);
      if (!d.content) Report("Files: %s names no folder: \"%s\"\n", kContentRootVariable, variable);
    } else {
      d.content = FindDefaultContent();
      if (!d.content) Report("Files: no content folder found (set %s)\n", kContentRootVariable);
    }
  }
  return d.content;
}

FolderRef UserDrive() {
  DriveState& d = Drives();
  std::lock_guard<std::mutex> guard(d.lock);
  if (!d.userChosen) {
    d.userChosen = true;
    std::string base = d.userDataRoot;
    if (base.empty()) {
      char named[PATH_MAX];
      if (UserDataFolderFrom(getenv(kUserDataVariable), getenv("XDG_DATA_HOME"), getenv("HOME"), named, sizeof named)) {
        base = named;
      }
    }
    if (base.empty()) {
      Report("Files: no user data folder (set %s)\n", kUserDataVariable);
    } else {
      std::string drive = base + "/U";
      d.user = MakeFolders(drive) ? OpenFolder(drive.c_str()) : nullptr;
      if (!d.user) Report("Files: cannot make the save drive folder \"%s\"\n", drive.c_str());
    }
  }
  return d.user;
}

// ---- Faults ----------------------------------------------------------------

struct FaultRule {
  uint32_t error = 0;
  int count = 0;
  int skip = 0;
};

struct FaultState {
  std::mutex lock;
  FaultRule rules[static_cast<int>(FileOp::Count)];
  uint32_t shortBytes = 0;
  int shortCount = 0;
  int64_t freeSpace[2] = {kUnlimitedSpace, kUnlimitedSpace};  // 'D', 'U'
};

std::atomic<bool> gFaultsArmed{false};

FaultState& Faults() {
  static FaultState state;
  return state;
}

// The drive of the debug log: no space limit applies to it.
constexpr char kHostDrive = 'H';

int DriveIndex(char drive) { return drive == 'U' ? 1 : 0; }

// True (with the error recorded) when an injected fault takes this call.
bool TakeFault(FileOp op) {
  if (!gFaultsArmed.load(std::memory_order_acquire)) return false;
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  FaultRule& rule = f.rules[static_cast<int>(op)];
  if (rule.count <= 0) return false;
  if (rule.skip > 0) {
    --rule.skip;
    return false;
  }
  --rule.count;
  if (rule.error == kKillProcess) raise(SIGKILL);
  tLastFileError = rule.error;
  return true;
}

bool DriveIsFull(char drive) {
  if (!gFaultsArmed.load(std::memory_order_acquire) || drive == kHostDrive) return false;
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  return f.freeSpace[DriveIndex(drive)] == 0;
}

// How many of `bytes` a write may store, and whether the drive ran full.
uint32_t AllowedWrite(char drive, uint32_t bytes, bool* full) {
  *full = false;
  if (!gFaultsArmed.load(std::memory_order_acquire)) return bytes;
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  if (f.shortCount > 0) {
    --f.shortCount;
    bytes = std::min(bytes, f.shortBytes);
  }
  int64_t& space = f.freeSpace[DriveIndex(drive)];
  if (space >= 0 && drive != kHostDrive) {
    if (static_cast<int64_t>(bytes) > space) {
      bytes = static_cast<uint32_t>(space);
      *full = true;
    }
    space -= bytes;
  }
  return bytes;
}

int64_t SpaceLimit(char drive) {
  if (!gFaultsArmed.load(std::memory_order_acquire)) return kUnlimitedSpace;
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  return f.freeSpace[DriveIndex(drive)];
}

// ---- Paths -----------------------------------------------------------------

constexpr int kMaxNames = static_cast<int>(kMaxPathBytes / 2) + 1;

struct ParsedPath {
  char drive = 'D';
  int count = 0;
  std::string_view names[kMaxNames];
};

uint32_t Refuse(const char* path, uint32_t error, const char* why) {
  Report("Files: refused \"%.300s\": %s\n", path, why);
  return error;
}

uint32_t ParsePath(const char* path, bool wildcardsInLast, ParsedPath& out) {
  if (!path) return kErrorInvalidParameter;
  size_t length = strnlen(path, kMaxPathBytes + 1);
  if (length == 0) return kErrorPathNotFound;
  if (length > kMaxPathBytes) return Refuse(path, kErrorFilenameTooLong, "path too long");
  const char* p = path;
  if (length >= 2 && p[1] == ':') {
    char letter = static_cast<char>(p[0] & ~0x20);
    if (letter == 'D' || letter == 'U') {
      out.drive = letter;
      p += 2;
    } else if (letter >= 'A' && letter <= 'Z') {
      return Refuse(path, kErrorInvalidDrive, "no such drive");
    }
  } else if (IsSeparator(p[0])) {
    return Refuse(path, kErrorBadPathname, "host path");
  }
  out.count = 0;
  while (*p) {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    std::string_view name(start, static_cast<size_t>(p - start));
    if (name.empty() || name == ".") continue;
    if (name == "..") return Refuse(path, kErrorInvalidName, "\"..\" is not allowed");
    if (name.size() > kMaxNameBytes) return Refuse(path, kErrorFilenameTooLong, "name too long");
    out.names[out.count++] = name;
  }
  for (int i = 0; i < out.count; ++i) {
    bool last = i == out.count - 1;
    for (char c : out.names[i]) {
      if (IsForbidden(c) && !(last && wildcardsInLast && IsWildcard(c))) {
        return Refuse(path, kErrorInvalidName, "forbidden character in a name");
      }
    }
  }
  return kErrorSuccess;
}

// Callers have checked that the name fits.
void CopyName(std::string_view name, char (&out)[kMaxNameBytes + 1]) {
  size_t length = std::min(name.size(), kMaxNameBytes);
  memcpy(out, name.data(), length);
  out[length] = 0;
}

int OpenDirectoryAt(int parent, const char* name) { return openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Finds `name` in the folder: exactly, else without regard to case (the first
// such name in byte order). found receives the name as it is on the host,
// info what it leads to, isLink whether the entry itself is a symbolic link.
// Returns 0, ENOENT, or another host error.
int FindName(int folder, const char* name, char (&found)[kMaxNameBytes + 1], struct stat* info, bool* isLink) {
  *isLink = false;
  if (fstatat(folder, name, info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(info->st_mode)) {
      CopyName(name, found);
      return 0;
    }
    if (fstatat(folder, name, info, 0) == 0) {
      *isLink = true;
      CopyName(name, found);
      return 0;
    }
    if (errno != ENOENT) return errno;  // a dangling link is no entry
  } else if (errno != ENOENT) {
    return errno;
  }
  // A fresh descriptor: listing through the caller's would share its offset.
  int listFd = OpenDirectoryAt(folder, ".");
  if (listFd < 0) return errno;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    int error = errno;
    close(listFd);
    return error;
  }
  bool any = false;
  std::string_view wanted(name);
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, name) == 0 || !EqualNoCase(entry->d_name, wanted)) continue;
    if (!any || strcmp(entry->d_name, found) < 0) {
      CopyName(entry->d_name, found);  // same length as name
      any = true;
    }
  }
  closedir(dir);
  if (!any) return ENOENT;
  if (fstatat(folder, found, info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISLNK(info->st_mode)) return 0;
  *isLink = true;
  return fstatat(folder, found, info, 0) == 0 ? 0 : errno;
}

// ---- Links -----------------------------------------------------------------

// Where an open descriptor really is, from the kernel's own record of it.
bool HostPathOf(int fd, char (&out)[PATH_MAX]) {
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, out, sizeof out - 1);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof out - 1)) return false;
  out[length] = 0;
  return true;
}

// Whether the open descriptor is the drive's folder or lies below it. When
// that cannot be told, it is not.
bool IsInDrive(const Folder& drive, int fd) {
  char where[PATH_MAX];
  if (!HostPathOf(fd, where)) return false;
  const std::string& root = drive.path;
  if (root == "/") return true;
  return strncmp(where, root.c_str(), root.size()) == 0 && (where[root.size()] == 0 || where[root.size()] == '/');
}

// The host error that stands for a link leading out of the drive.
constexpr int kLeadsOutside = EXDEV;

// Opens the folder `name` of `parent`. A link is followed only when the
// folder it leads to lies in the drive (else -1 with errno kLeadsOutside).
int OpenFolderInDrive(const Folder& drive, int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  fd = OpenDirectoryAt(parent, name);
  if (fd < 0 || IsInDrive(drive, fd)) return fd;
  close(fd);
  errno = kLeadsOutside;
  return -1;
}

// Where a path leads: the folder that holds its last name, and that name.
struct Target {
  char drive = 'D';
  FolderRef folder;     // the drive's folder
  int parent = -1;      // owned descriptor of the folder holding the last name
  bool isRoot = false;  // the path names the drive folder itself
  bool exists = false;
  bool isLink = false;  // the last name is a link (that leads inside the drive)
  struct stat info {};
  char given[kMaxNameBytes + 1] = {};  // last name as the caller wrote it
  char name[kMaxNameBytes + 1] = {};   // as on the host when it exists, else as given

  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() {
    if (parent >= 0) close(parent);
  }
};

// Whether the link `name` of `parent` leads into the drive. A link that
// leads nowhere (dangling) does not lead out either.
bool LinkStaysInDrive(const Folder& drive, int parent, const char* name) {
  int fd = openat(parent, name, O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool inside = IsInDrive(drive, fd);
  close(fd);
  return inside;
}

uint32_t Resolve(const char* path, bool wildcardsInLast, Target& t) {
  ParsedPath parsed;
  if (uint32_t error = ParsePath(path, wildcardsInLast, parsed)) return error;
  t.drive = parsed.drive;
  t.folder = parsed.drive == 'U' ? UserDrive() : ContentFolder();
  if (!t.folder) return kErrorInvalidDrive;
  const Folder& drive = *t.folder;
  t.parent = OpenDirectoryAt(drive.fd, ".");
  if (t.parent < 0) return ConsoleErrorFromHost(errno, false);

  char name[kMaxNameBytes + 1];
  char found[kMaxNameBytes + 1];
  struct stat info;
  bool isLink = false;
  for (int i = 0; i + 1 < parsed.count; ++i) {
    CopyName(parsed.names[i], name);
    int error = FindName(t.parent, name, found, &info, &isLink);
    if (error == 0 && !S_ISDIR(info.st_mode)) error = ENOTDIR;
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) return kErrorPathNotFound;
    if (error != 0) return ConsoleErrorFromHost(error, false);
    int next = OpenFolderInDrive(drive, t.parent, found);
    if (next < 0 && errno == kLeadsOutside) return Refuse(path, kErrorAccessDenied, "a link leads out of the drive");
    if (next < 0) return errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : ConsoleErrorFromHost(errno, false);
    close(t.parent);
    t.parent = next;
  }

  if (parsed.count == 0) {
    t.isRoot = true;
    t.exists = fstat(t.parent, &t.info) == 0;
    snprintf(t.given, sizeof t.given, ".");
    snprintf(t.name, sizeof t.name, ".");
    return kErrorSuccess;
  }
  CopyName(parsed.names[parsed.count - 1], t.given);
  memcpy(t.name, t.given, sizeof t.name);
  if (wildcardsInLast && strpbrk(t.given, "*?")) return kErrorSuccess;
  int error = FindName(t.parent, t.given, found, &t.info, &t.isLink);
  if (error == 0) {
    if (t.isLink && !LinkStaysInDrive(drive, t.parent, found)) {
      return Refuse(path, kErrorAccessDenied, "a link leads out of the drive");
    }
    t.exists = true;
    memcpy(t.name, found, sizeof t.name);
  } else if (error != ENOENT) {
    return error == ELOOP ? kErrorPathNotFound : ConsoleErrorFromHost(error, false);
  }
  return kErrorSuccess;
}

// Makes an open target that is a link (leading inside the drive) the file
// the link leads to: its folder and its name there, so that the open needs
// to follow no link.
uint32_t FollowFinalLink(Target& t) {
  if (!t.exists || !t.isLink) return kErrorSuccess;
  int fd = openat(t.parent, t.name, O_PATH | O_CLOEXEC);
  if (fd < 0) return ConsoleErrorFromHost(errno, false);
  char where[PATH_MAX];
  bool known = HostPathOf(fd, where) && IsInDrive(*t.folder, fd);
  close(fd);
  if (!known) return kErrorAccessDenied;
  char* slash = strrchr(where, '/');
  if (!slash || slash[1] == 0) return kErrorAccessDenied;  // the drive folder itself, or the host's root
  if (strlen(slash + 1) > kMaxNameBytes) return kErrorFilenameTooLong;
  CopyName(slash + 1, t.name);
  *slash = 0;
  int folder = open(where[0] ? where : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return ConsoleErrorFromHost(errno, false);
  if (!IsInDrive(*t.folder, folder)) {
    close(folder);
    return kErrorAccessDenied;
  }
  close(t.parent);
  t.parent = folder;
  t.isLink = false;
  if (fstatat(t.parent, t.name, &t.info, AT_SYMLINK_NOFOLLOW) != 0) return ConsoleErrorFromHost(errno, false);
  return S_ISLNK(t.info.st_mode) ? kErrorAccessDenied : kErrorSuccess;
}

bool IsWritableAt(int parent, const char* name) { return faccessat(parent, name, W_OK, 0) == 0; }

uint32_t AttributesOf(const Target& t) {
  bool writable = IsWritableAt(t.parent, t.name);
  if (S_ISDIR(t.info.st_mode)) return kAttributeDirectory | (writable ? 0 : kAttributeReadOnly);
  return writable ? kAttributeNormal : kAttributeReadOnly;
}

// ---- Handle tables ---------------------------------------------------------

// A handle is (generation << kIndexBits) | (slot + 1); closing bumps the slot's
// generation so that old handles stop matching.
constexpr uint32_t kIndexBits = 9;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationLimit = 1u << (32 - kIndexBits);
static_assert(kMaxOpenFiles <= static_cast<int>(kIndexMask) && kMaxOpenFinds <= static_cast<int>(kIndexMask));

uint32_t NextGeneration(uint32_t generation) { return generation + 1 < kGenerationLimit ? generation + 1 : 1; }

// Room for a replacement's host name: the file's name, the marker, the
// owner's process id and a serial number.
constexpr size_t kReplacementNameBytes = kMaxNameBytes + 48;

struct FileSlot {
  uint32_t generation = 1;
  bool used = false;
  int fd = -1;
  uint32_t access = 0;
  char drive = 'D';
  // A replacement: the folder it lives in (owned), its own name and the name
  // of the file it replaces.
  int folder = -1;
  char newName[kReplacementNameBytes] = {};
  char oldName[kMaxNameBytes + 1] = {};
};

struct FileTable {
  std::mutex lock;
  FileSlot slots[kMaxOpenFiles];
};

FileTable& Files() {
  static FileTable table;
  return table;
}

struct OpenFileInfo {
  int fd = -1;
  uint32_t access = 0;
  char drive = 'D';
};

// A free slot, marked used (with no descriptor yet), or -1 with
// kErrorTooManyOpenFiles.
int ReserveFile() {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    if (table.slots[i].used) continue;
    table.slots[i].used = true;
    return i;
  }
  Fail(kErrorTooManyOpenFiles);
  return -1;
}

void ReleaseReserved(int index) {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  table.slots[index].used = false;
}

// Fills a reserved slot; it takes over the descriptor (and a replacement's
// folder). The generation in the handle tells the slot's uses apart.
FileHandle FillFile(int index, const FileSlot& opened) {
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  FileSlot& slot = table.slots[index];
  const uint32_t generation = slot.generation;
  slot = opened;
  slot.generation = generation;
  slot.used = true;
  return FileHandle{(generation << kIndexBits) | static_cast<uint32_t>(index + 1)};
}

// Puts an open descriptor into a free slot, or closes it when the table is
// full.
FileHandle AddFile(const FileSlot& opened) {
  int index = ReserveFile();
  if (index < 0) {
    close(opened.fd);
    return {};
  }
  return FillFile(index, opened);
}

// A descriptor just opened joins the table when it is a regular file; anything
// else (a folder, a device, a pipe) is closed and refused.
FileHandle AddRegularFile(int fd, uint32_t access, char drive) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Fail(kErrorAccessDenied);
    return {};
  }
  FileSlot opened;
  opened.fd = fd;
  opened.access = access;
  opened.drive = drive;
  return AddFile(opened);
}

// Takes the slot of a handle out of the table (its contents into out). With
// replacementsOnly a plain file is refused and stays open.
bool TakeFile(FileHandle file, FileSlot* out, bool replacementsOnly) {
  uint32_t index = (file.value & kIndexMask) - 1;
  if (file.value == 0 || index >= static_cast<uint32_t>(kMaxOpenFiles)) return Fail(kErrorInvalidHandle);
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  FileSlot& slot = table.slots[index];
  if (!slot.used || slot.generation != file.value >> kIndexBits) return Fail(kErrorInvalidHandle);
  if (replacementsOnly && slot.folder < 0) return Fail(kErrorInvalidParameter);
  *out = slot;
  const uint32_t generation = NextGeneration(slot.generation);
  slot = FileSlot{};
  slot.generation = generation;
  return true;
}

// Removes a replacement's new file and lets go of its folder.
void DiscardReplacement(FileSlot& slot) {
  if (slot.folder < 0) return;
  unlinkat(slot.folder, slot.newName, 0);
  close(slot.folder);
  slot.folder = -1;
}

bool LookUp(FileHandle file, OpenFileInfo* out) {
  uint32_t index = (file.value & kIndexMask) - 1;
  if (file.value == 0 || index >= static_cast<uint32_t>(kMaxOpenFiles)) return Fail(kErrorInvalidHandle);
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  const FileSlot& slot = table.slots[index];
  if (!slot.used || slot.generation != file.value >> kIndexBits) return Fail(kErrorInvalidHandle);
  *out = {slot.fd, slot.access, slot.drive};
  return true;
}

struct FindSlot {
  uint32_t generation = 1;
  bool used = false;
  std::vector<FindData> entries;
  size_t next = 0;
};

struct FindTable {
  std::mutex lock;
  FindSlot slots[kMaxOpenFinds];
};

FindTable& Finds() {
  static FindTable table;
  return table;
}

FindSlot* FindSlotOf(FindTable& table, FindHandle find) {
  uint32_t index = (find.value & kIndexMask) - 1;
  if (find.value == 0 || index >= static_cast<uint32_t>(kMaxOpenFinds)) return nullptr;
  FindSlot& slot = table.slots[index];
  if (!slot.used || slot.generation != find.value >> kIndexBits) return nullptr;
  return &slot;
}

}  // namespace

// ---- Errors ----------------------------------------------------------------

uint32_t LastFileError() { return tLastFileError; }

uint32_t ConsoleErrorFromHost(int hostError, bool writing) {
  switch (hostError) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR:
    case ELOOP: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENOEXEC: return kErrorBadFormat;
    case ENODEV:
    case ENXIO: return kErrorInvalidDrive;
    case EXDEV: return kErrorNotSameDevice;
    case EROFS: return kErrorWriteProtect;
    case EIO: return writing ? kErrorWriteFault : kErrorReadFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EBUSY:
    case ETXTBSY: return kErrorBusy;
    case ENOTEMPTY: return kErrorDirectoryNotEmpty;
    default: return kErrorGeneralFailure;
  }
}

// ---- Roots -----------------------------------------------------------------

bool SetContentRoot(const char* hostFolder) {
  FolderRef folder;
  if (hostFolder) {
    folder = OpenFolder(hostFolder);
    if (!folder) {
      Report("Files: content root \"%s\" is not a folder\n", hostFolder);
      return false;
    }
  }
  DriveState& d = Drives();
  std::lock_guard<std::mutex> guard(d.lock);
  d.content = folder;
  d.contentChosen = hostFolder != nullptr;
  return true;
}

bool SetUserDataRoot(const char* hostFolder) {
  if (hostFolder) {
    struct stat info;
    if (stat(hostFolder, &info) != 0 || !S_ISDIR(info.st_mode)) {
      Report("Files: user data root \"%s\" is not a folder\n", hostFolder);
      return false;
    }
  }
  DriveState& d = Drives();
  std::lock_guard<std::mutex> guard(d.lock);
  d.userDataRoot = hostFolder ? hostFolder : "";
  d.user.reset();
  d.userChosen = false;
  return true;
}

bool UserDataFolderFrom(const char* variable, const char* xdg, const char* home, char* out, size_t capacity) {
  std::string base;
  if (variable && *variable) {
    base = variable;
  } else if (xdg && *xdg) {
    base = std::string(xdg) + "/zorvex";
  } else if (home && *home) {
    base = std::string(home) + "/.local/share/zorvex";
  }
  if (base.empty() || !out || base.size() >= capacity) return false;
  memcpy(out, base.c_str(), base.size() + 1);
  return true;
}

bool GetContentRoot(char* out, size_t capacity) {
  FolderRef folder = ContentFolder();
  if (!folder || !out || folder->path.size() >= capacity) return false;
  memcpy(out, folder->path.c_str(), folder->path.size() + 1);
  return true;
}

bool FindDefaultContentFolder(char* out, size_t capacity) {
  FolderRef folder = FindDefaultContent();
  if (!folder || !out || folder->path.size() >= capacity) return false;
  memcpy(out, folder->path.c_str(), folder->path.size() + 1);
  return true;
}

uint32_t CheckHostFolder(const char* hostPath) {
  struct stat info;
  if (!hostPath || !*hostPath) return kErrorPathNotFound;
  if (stat(hostPath, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : kErrorAccessDenied;
  if (!S_ISDIR(info.st_mode)) return kErrorNotADirectory;
  return OpenFolder(hostPath) ? kErrorSuccess : kErrorAccessDenied;
}

// ---- Files -----------------------------------------------------------------

FileHandle OpenFile(const char* path, uint32_t access, uint32_t creation) {
  if (TakeFault(FileOp::Open)) return {};
  const uint32_t readWrite = kAccessRead | kAccessWrite;
  if (access == 0 || (access & ~readWrite) != 0 || creation < kCreateNew || creation > kTruncateExisting ||
      (creation == kTruncateExisting && !(access & kAccessWrite))) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  Target t;
  uint32_t error = Resolve(path, false, t);
  if (!error) error = FollowFinalLink(t);
  if (error) {
    Fail(error);
    return {};
  }
  if (t.isRoot || (t.exists && !S_ISREG(t.info.st_mode))) {
    Fail(kErrorAccessDenied);
    return {};
  }
  // Never block on a special file that slips in; never follow a link put in
  // place since the path was resolved.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  const char* name = t.name;
  bool truncate = t.exists && (creation == kCreateAlways || creation == kTruncateExisting);
  if (t.exists) {
    if (creation == kCreateNew) {
      Fail(kErrorFileExists);
      return {};
    }
    if (truncate) flags |= O_TRUNC;
  } else {
    if (creation == kOpenExisting || creation == kTruncateExisting) {
      Fail(kErrorFileNotFound);
      return {};
    }
    if (DriveIsFull(t.drive)) {
      Fail(kErrorDiskFull);
      return {};
    }
    flags |= O_CREAT | O_EXCL;
    name = t.given;
  }
  bool hostWrite = (access & kAccessWrite) || truncate;
  if (hostWrite) {
    flags |= (access & kAccessRead) || !(access & kAccessWrite) ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  int fd = openat(t.parent, name, flags, 0666);
  if (fd < 0) {
    FailHost(false);
    return {};
  }
  return AddRegularFile(fd, access, t.drive);
}

namespace {

// Copies the whole of one open file into another, from the start.
bool CopyContents(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailHost(false);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t m = write(to, buffer + done, static_cast<size_t>(n - done));
      if (m < 0 && errno == EINTR) continue;
      if (m < 0) return FailHost(true);
      done += m;
    }
  }
  if (lseek(to, 0, SEEK_SET) < 0) return FailHost(false);
  return true;
}

}  // namespace

namespace {

// The marker between a target's name and its replacement's owner: the ':'
// keeps the name out of every console path and listing.
constexpr const char* kReplacementMarker = ":new";

// Whether the process of pid has ended. A process we may not signal still
// runs; only "no such process" says it is gone.
bool ProcessHasEnded(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Whether found is a replacement "<name>:new<pid>.<serial>" of a process
// that has ended (never this one's: it may be written or committed right
// now). A null name takes a replacement of any file.
bool IsEndedOwnersLeftover(const char* found, const char* name) {
  const char* marker = nullptr;
  if (name != nullptr) {
    const size_t nameBytes = strlen(name);
    if (strncmp(found, name, nameBytes) != 0) return false;
    marker = found + nameBytes;
  } else {
    marker = strstr(found, kReplacementMarker);
    if (marker == nullptr || marker == found) return false;
  }
  const size_t markerBytes = strlen(kReplacementMarker);
  if (strncmp(marker, kReplacementMarker, markerBytes) != 0) return false;
  // Anything else after the marker is not ours to remove.
  const char* digits = marker + markerBytes;
  char* end = nullptr;
  errno = 0;
  const long pid = strtol(digits, &end, 10);
  if (end == digits || *end != '.' || errno != 0) return false;
  return pid != static_cast<long>(getpid()) && ProcessHasEnded(pid);
}

// The leftovers of ended processes in folder (of name, or of any file when
// name is null), in name order.
std::vector<std::string> EndedOwnersLeftovers(int folder, const char* name) {
  std::vector<std::string> found;
  const int listing = dup(folder);
  if (listing < 0) return found;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return found;
  }
  rewinddir(dir);
  while (struct dirent* entry = readdir(dir)) {
    if (IsEndedOwnersLeftover(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// Removes the replacements of name in folder that a process left behind when
// it ended before committing or discarding them. Another running process's
// replacement, and this process's own, are left alone.
void RemoveEndedOwnersLeftovers(int folder, const char* name) {
  for (const std::string& found : EndedOwnersLeftovers(folder, name)) unlinkat(folder, found.c_str(), 0);
}

// Creates the new file of a replacement of opened.oldName in folder, named
// into opened.newName; old is the replaced file's status, or null when there
// is none. The name holds this process's id and a serial number that no
// other replacement of this process shares, and it is created exclusively,
// so two replacements of one file, in one process or in two, never write
// the same file or remove each other's. Leftovers of ended processes are
// cleared first. The descriptor, or -1 with the error.
int CreateReplacementFile(int folder, const struct stat* old, FileSlot& opened) {
  static std::atomic<uint32_t> serial{0};
  RemoveEndedOwnersLeftovers(folder, opened.oldName);
  const mode_t mode = old != nullptr ? (old->st_mode & 0777) : 0666;
  int fd = -1;
  // A name taken (a leftover of an earlier process with this id that still
  // shows as running) moves on to the next serial number.
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    snprintf(opened.newName, sizeof opened.newName, "%s%s%ld.%u", opened.oldName, kReplacementMarker,
             static_cast<long>(getpid()), serial.fetch_add(1) + 1);
    fd = openat(folder, opened.newName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    FailHost(true);
    return -1;
  }
  if (old != nullptr) fchmod(fd, mode);  // the creation mask may have taken bits away
  return fd;
}

}  // namespace

FileHandle OpenReplacement(const char* path, uint32_t access, bool keepContents) {
  if (TakeFault(FileOp::Open)) return {};
  const uint32_t readWrite = kAccessRead | kAccessWrite;
  if (!(access & kAccessWrite) || (access & ~readWrite) != 0) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  Target t;
  uint32_t error = Resolve(path, false, t);
  if (!error) error = FollowFinalLink(t);
  if (error) {
    Fail(error);
    return {};
  }
  if (t.isRoot || (t.exists && (!S_ISREG(t.info.st_mode) || !IsWritableAt(t.parent, t.name)))) {
    Fail(kErrorAccessDenied);
    return {};
  }
  if (DriveIsFull(t.drive)) {
    Fail(kErrorDiskFull);
    return {};
  }
  const int index = ReserveFile();
  if (index < 0) return {};
  FileSlot opened;
  opened.access = access;
  opened.drive = t.drive;
  memcpy(opened.oldName, t.exists ? t.name : t.given, sizeof opened.oldName);
  int fd = CreateReplacementFile(t.parent, t.exists ? &t.info : nullptr, opened);
  if (fd < 0) {
    ReleaseReserved(index);
    return {};
  }
  if (keepContents && t.exists) {
    int old = openat(t.parent, t.name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool copied = old >= 0 ? CopyContents(old, fd) : FailHost(false);
    if (old >= 0) close(old);
    if (!copied) {
      const uint32_t copyError = LastFileError();
      close(fd);
      unlinkat(t.parent, opened.newName, 0);
      ReleaseReserved(index);
      Fail(copyError);
      return {};
    }
  }
  opened.fd = fd;
  opened.folder = t.parent;
  t.parent = -1;  // the slot owns the folder now
  return FillFile(index, opened);
}

// Whether the replacement holds the very bytes of the file it replaces (a
// regular file), so that committing it would change nothing.
bool SameAsReplaced(const FileSlot& slot) {
  struct stat mine {
  }, theirs{};
  if (fstat(slot.fd, &mine) != 0 || fstatat(slot.folder, slot.oldName, &theirs, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(theirs.st_mode) || mine.st_size != theirs.st_size || mine.st_size > (1 << 20)) return false;
  const int old = openat(slot.folder, slot.oldName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (old < 0) return false;
  bool same = true;
  char a[8192], b[8192];
  for (off_t at = 0; same && at < mine.st_size;) {
    const ssize_t got = pread(slot.fd, a, sizeof a, at);
    same = got > 0 && pread(old, b, size_t(got), at) == got && memcmp(a, b, size_t(got)) == 0;
    at += got > 0 ? got : 0;
  }
  close(old);
  return same;
}

bool CommitFile(FileHandle file) {
  FileSlot slot;
  if (!TakeFile(file, &slot, true)) return false;
  // The error of the first step that fails is the one reported.
  bool ok = !TakeFault(FileOp::Flush);
  // A save of what the file holds already (the profile at each start) is
  // not written again: flushing and renaming cost more than the comparison.
  const bool same = ok && SameAsReplaced(slot);
  if (ok && !same && fdatasync(slot.fd) != 0) ok = FailHost(true);
  const bool closeFault = TakeFault(FileOp::Close);
  if (close(slot.fd) != 0 && ok) ok = FailHost(true);
  if (closeFault) ok = false;
  if (ok && TakeFault(FileOp::Rename)) ok = false;
  if (ok && same) {
    DiscardReplacement(slot);
    return true;
  }
  if (ok && renameat(slot.folder, slot.newName, slot.folder, slot.oldName) != 0) ok = FailHost(true);
  if (!ok) {
    const uint32_t error = LastFileError();
    DiscardReplacement(slot);
    return Fail(error);
  }
  fsync(slot.folder);  // makes the rename itself durable; the old or the new file is there either way
  close(slot.folder);
  return true;
}

bool SettleReplacements(const char* path, uint64_t wholeBytes, Settled* settled) {
  if (settled == nullptr) return Fail(kErrorInvalidParameter);
  *settled = Settled::Nothing;
  Target t;
  if (uint32_t error = Resolve(path, false, t)) {
    // No folder: no leftovers either.
    if (error == kErrorPathNotFound || error == kErrorFileNotFound) return true;
    return Fail(error);
  }
  if (t.isRoot) return Fail(kErrorAccessDenied);
  const char* name = t.exists ? t.name : t.given;
  std::vector<std::string> leftovers = EndedOwnersLeftovers(t.parent, name);
  if (leftovers.empty()) return true;
  if (!t.exists) {
    // The newest whole one: its owner flushed it and was stopped before the
    // rename. Ties keep the name order.
    const std::string* newest = nullptr;
    struct timespec newestTime {};
    for (const std::string& found : leftovers) {
      struct stat info;
      if (fstatat(t.parent, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
      if (wholeBytes != 0 && static_cast<uint64_t>(info.st_size) != wholeBytes) continue;
      const bool newer = newest == nullptr || info.st_mtim.tv_sec > newestTime.tv_sec ||
                         (info.st_mtim.tv_sec == newestTime.tv_sec && info.st_mtim.tv_nsec > newestTime.tv_nsec);
      if (newer) {
        newest = &found;
        newestTime = info.st_mtim;
      }
    }
    if (newest != nullptr) {
      if (renameat(t.parent, newest->c_str(), t.parent, name) != 0) return FailHost(true);
      fsync(t.parent);
      *settled = Settled::Finished;
    }
  }
  for (const std::string& found : leftovers) unlinkat(t.parent, found.c_str(), 0);
  if (*settled == Settled::Nothing) *settled = Settled::Cleared;
  return true;
}

bool ClearEndedReplacements(const char* folder) {
  Target t;
  if (uint32_t error = Resolve(folder, false, t)) return Fail(error);
  if (!t.exists) return Fail(kErrorPathNotFound);
  if (!S_ISDIR(t.info.st_mode)) return Fail(kErrorNotADirectory);
  const int inside = openat(t.parent, t.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (inside < 0) return FailHost(false);
  for (const std::string& found : EndedOwnersLeftovers(inside, nullptr)) unlinkat(inside, found.c_str(), 0);
  close(inside);
  return true;
}

bool IsReplacement(FileHandle file) {
  uint32_t index = (file.value & kIndexMask) - 1;
  if (file.value == 0 || index >= static_cast<uint32_t>(kMaxOpenFiles)) return false;
  FileTable& table = Files();
  std::lock_guard<std::mutex> guard(table.lock);
  const FileSlot& slot = table.slots[index];
  return slot.used && slot.generation == file.value >> kIndexBits && slot.folder >= 0;
}

FileHandle OpenHostReplacement(const char* hostPath) {
  if (TakeFault(FileOp::Open)) return {};
  if (!hostPath || !*hostPath) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  const char* slash = strrchr(hostPath, '/');
  const char* name = slash ? slash + 1 : hostPath;
  const size_t nameBytes = strlen(name);
  if (nameBytes == 0 || nameBytes > kMaxNameBytes || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
    Fail(kErrorInvalidName);
    return {};
  }
  // The folder's name, "/" for the root and "." without a slash.
  const size_t folderBytes = slash ? size_t(slash - hostPath) : 0;
  const std::string folderPath = !slash             ? std::string(".")
                                 : folderBytes == 0 ? std::string("/")
                                                    : std::string(hostPath, folderBytes);
  int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    FailHost(true);
    return {};
  }
  struct stat info;
  const bool exists = fstatat(folder, name, &info, 0) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    close(folder);
    Fail(kErrorAccessDenied);
    return {};
  }
  const int index = ReserveFile();
  if (index < 0) {
    close(folder);
    return {};
  }
  FileSlot opened;
  opened.access = kAccessWrite;
  opened.drive = kHostDrive;
  memcpy(opened.oldName, name, nameBytes + 1);
  int fd = CreateReplacementFile(folder, exists ? &info : nullptr, opened);
  if (fd < 0) {
    close(folder);
    ReleaseReserved(index);
    return {};
  }
  opened.fd = fd;
  opened.folder = folder;
  return FillFile(index, opened);
}

FileHandle OpenHostInput(const char* hostPath) {
  if (TakeFault(FileOp::Open)) return {};
  if (!hostPath || !*hostPath) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  int fd = open(hostPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    FailHost(false);
    return {};
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    Fail(kErrorAccessDenied);
    return {};
  }
  return AddRegularFile(fd, kAccessRead, kHostDrive);
}

FileHandle OpenHostLogFile(const char* hostPath) {
  if (TakeFault(FileOp::Open)) return {};
  if (!hostPath || !*hostPath) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  int fd = open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    FailHost(true);
    return {};
  }
  return AddRegularFile(fd, kAccessWrite, kHostDrive);
}

namespace {

// Reads until the count, the end of the file or an error; offset < 0 reads
// at the position.
bool ReadFully(int fd, int64_t offset, void* buffer, uint32_t bytes, uint32_t* bytesRead) {
  uint32_t done = 0;
  while (done < bytes) {
    char* at = static_cast<char*>(buffer) + done;
    ssize_t n = offset < 0 ? read(fd, at, bytes - done) : pread(fd, at, bytes - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (bytesRead) *bytesRead = done;
      return FailHost(false);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytesRead) *bytesRead = done;
  return true;
}

bool CheckTransfer(FileHandle file, const void* buffer, uint32_t bytes, uint32_t* moved, uint32_t neededAccess,
                   OpenFileInfo* info) {
  if (moved) *moved = 0;
  if (!LookUp(file, info)) return false;
  if (!buffer && bytes > 0) return Fail(kErrorInvalidParameter);
  if (!(info->access & neededAccess)) return Fail(kErrorAccessDenied);
  return true;
}

}  // namespace

bool ReadFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t* bytesRead) {
  OpenFileInfo info;
  if (!CheckTransfer(file, buffer, bytes, bytesRead, kAccessRead, &info)) return false;
  if (TakeFault(FileOp::Read)) return false;
  return ReadFully(info.fd, -1, buffer, bytes, bytesRead);
}

bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* bytesRead) {
  OpenFileInfo info;
  if (!CheckTransfer(file, buffer, bytes, bytesRead, kAccessRead, &info)) return false;
  if (offset > static_cast<uint64_t>(INT64_MAX) - bytes) return Fail(kErrorInvalidParameter);
  if (TakeFault(FileOp::Read)) return false;
  return ReadFully(info.fd, static_cast<int64_t>(offset), buffer, bytes, bytesRead);
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t bytes, uint32_t* bytesWritten) {
  OpenFileInfo info;
  if (!CheckTransfer(file, buffer, bytes, bytesWritten, kAccessWrite, &info)) return false;
  if (TakeFault(FileOp::Write)) return false;
  bool full = false;
  uint32_t allowed = AllowedWrite(info.drive, bytes, &full);
  uint32_t done = 0;
  while (done < allowed) {
    ssize_t n = write(info.fd, static_cast<const char*>(buffer) + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (bytesWritten) *bytesWritten = done;
      return FailHost(true);
    }
    done += static_cast<uint32_t>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  if (full) return Fail(kErrorDiskFull);
  return true;
}

bool SeekFile(FileHandle file, int64_t offset, uint32_t origin, int64_t* newPosition) {
  OpenFileInfo info;
  if (!LookUp(file, &info)) return false;
  if (TakeFault(FileOp::Seek)) return false;
  int64_t base = 0;
  if (origin == kSeekCurrent) {
    base = lseek(info.fd, 0, SEEK_CUR);
    if (base < 0) return FailHost(false);
  } else if (origin == kSeekEnd) {
    struct stat st;
    if (fstat(info.fd, &st) != 0) return FailHost(false);
    base = st.st_size;
  } else if (origin != kSeekBegin) {
    return Fail(kErrorInvalidParameter);
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) return Fail(kErrorInvalidParameter);
  if (target < 0) return Fail(kErrorNegativeSeek);
  if (lseek(info.fd, target, SEEK_SET) < 0) return FailHost(false);
  if (newPosition) *newPosition = target;
  return true;
}

bool FileSize(FileHandle file, uint64_t* size) {
  OpenFileInfo info;
  if (!LookUp(file, &info)) return false;
  if (!size) return Fail(kErrorInvalidParameter);
  if (TakeFault(FileOp::Size)) return false;
  struct stat st;
  if (fstat(info.fd, &st) != 0) return FailHost(false);
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FlushFile(FileHandle file) {
  OpenFileInfo info;
  if (!LookUp(file, &info)) return false;
  if (TakeFault(FileOp::Flush)) return false;
  if (fdatasync(info.fd) != 0) return FailHost(true);
  return true;
}

bool CloseFile(FileHandle file) {
  FileSlot slot;
  if (!TakeFile(file, &slot, false)) return false;
  bool faulted = TakeFault(FileOp::Close);
  // close() releases the descriptor even when it reports an error; never retry.
  bool ok = close(slot.fd) == 0 || faulted || FailHost(true);
  DiscardReplacement(slot);
  return ok && !faulted;
}

// ---- Folders and names -----------------------------------------------------

uint32_t GetAttributes(const char* path) {
  if (TakeFault(FileOp::Attributes)) return kInvalidAttributes;
  Target t;
  if (uint32_t error = Resolve(path, false, t)) {
    Fail(error);
    return kInvalidAttributes;
  }
  if (!t.exists) {
    Fail(kErrorFileNotFound);
    return kInvalidAttributes;
  }
  return AttributesOf(t);
}

FindHandle FindFirst(const char* pattern, FindData* out) {
  if (TakeFault(FileOp::Find)) return {};
  if (!out) {
    Fail(kErrorInvalidParameter);
    return {};
  }
  Target t;
  if (uint32_t error = Resolve(pattern, true, t)) {
    Fail(error);
    return {};
  }
  if (t.isRoot) {
    Fail(kErrorFileNotFound);
    return {};
  }
  std::vector<FindData> entries;
  auto add = [&entries](int folder, const char* name, const struct stat& info) {
    FindData data;
    CopyName(name, data.name);  // a console name: it fits
    bool writable = IsWritableAt(folder, name);
    if (S_ISDIR(info.st_mode)) {
      data.attributes = kAttributeDirectory | (writable ? 0 : kAttributeReadOnly);
    } else {
      data.attributes = writable ? kAttributeNormal : kAttributeReadOnly;
      data.size = static_cast<uint64_t>(info.st_size);
    }
    entries.push_back(data);
  };
  if (!strpbrk(t.given, "*?")) {
    if (t.exists) add(t.parent, t.name, t.info);
  } else {
    int listFd = OpenDirectoryAt(t.parent, ".");
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
      if (listFd >= 0) close(listFd);
      FailHost(false);
      return {};
    }
    bool overflow = false;
    while (dirent* entry = readdir(dir)) {
      if (!IsConsoleName(entry->d_name) || !MatchesPattern(t.given, entry->d_name)) continue;
      struct stat info;
      if (fstatat(t.parent, entry->d_name, &info, 0) != 0) continue;  // gone, or a dangling link
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        struct stat own;
        if (fstatat(t.parent, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(own.st_mode) && !LinkStaysInDrive(*t.folder, t.parent, entry->d_name)) continue;
      }
      if (entries.size() == static_cast<size_t>(kMaxFolderEntries)) {
        overflow = true;
        break;
      }
      add(t.parent, entry->d_name, info);
    }
    closedir(dir);
    if (overflow) {
      Report("Files: \"%.300s\" matches more than %d entries\n", pattern, kMaxFolderEntries);
      Fail(kErrorNotEnoughMemory);
      return {};
    }
    std::sort(entries.begin(), entries.end(),
              [](const FindData& a, const FindData& b) { return NameBefore(a.name, b.name); });
  }
  if (entries.empty()) {
    Fail(kErrorFileNotFound);
    return {};
  }
  *out = entries[0];
  FindTable& table = Finds();
  std::lock_guard<std::mutex> guard(table.lock);
  for (int i = 0; i < kMaxOpenFinds; ++i) {
    FindSlot& slot = table.slots[i];
    if (slot.used) continue;
    slot.used = true;
    slot.entries = std::move(entries);
    slot.next = 1;
    return FindHandle{(slot.generation << kIndexBits) | static_cast<uint32_t>(i + 1)};
  }
  Fail(kErrorTooManyOpenFiles);
  return {};
}

bool FindNext(FindHandle find, FindData* out) {
  FindTable& table = Finds();
  std::lock_guard<std::mutex> guard(table.lock);
  FindSlot* slot = FindSlotOf(table, find);
  if (!slot) return Fail(kErrorInvalidHandle);
  if (!out) return Fail(kErrorInvalidParameter);
  if (TakeFault(FileOp::Find)) return false;
  if (slot->next >= slot->entries.size()) return Fail(kErrorNoMoreFiles);
  *out = slot->entries[slot->next++];
  return true;
}

bool FindClose(FindHandle find) {
  FindTable& table = Finds();
  std::lock_guard<std::mutex> guard(table.lock);
  FindSlot* slot = FindSlotOf(table, find);
  if (!slot) return Fail(kErrorInvalidHandle);
  slot->used = false;
  slot->entries = {};
  slot->next = 0;
  slot->generation = NextGeneration(slot->generation);
  return true;
}

bool DeleteFile(const char* path) {
  if (TakeFault(FileOp::Delete)) return false;
  Target t;
  if (uint32_t error = Resolve(path, false, t)) return Fail(error);
  if (t.isRoot) return Fail(kErrorAccessDenied);
  if (!t.exists) return Fail(kErrorFileNotFound);
  if (S_ISDIR(t.info.st_mode)) return Fail(kErrorAccessDenied);
  if (unlinkat(t.parent, t.name, 0) != 0) return FailHost(true);
  return true;
}

bool CreateDirectory(const char* path) {
  if (TakeFault(FileOp::CreateDirectory)) return false;
  Target t;
  if (uint32_t error = Resolve(path, false, t)) return Fail(error);
  if (t.isRoot || t.exists) return Fail(kErrorAlreadyExists);
  if (DriveIsFull(t.drive)) return Fail(kErrorDiskFull);
  if (mkdirat(t.parent, t.given, 0777) != 0) {
    return Fail(errno == EEXIST ? kErrorAlreadyExists : ConsoleErrorFromHost(errno, true));
  }
  return true;
}

bool RemoveDirectory(const char* path) {
  if (TakeFault(FileOp::RemoveDirectory)) return false;
  Target t;
  if (uint32_t error = Resolve(path, false, t)) return Fail(error);
  if (t.isRoot) return Fail(kErrorAccessDenied);
  if (!t.exists) return Fail(kErrorFileNotFound);
  if (!S_ISDIR(t.info.st_mode)) return Fail(kErrorNotADirectory);
  if (unlinkat(t.parent, t.name, AT_REMOVEDIR) != 0) {
    return Fail(errno == EEXIST ? kErrorDirectoryNotEmpty : ConsoleErrorFromHost(errno, true));
  }
  return true;
}

bool RenameFile(const char* from, const char* to, bool replaceExisting) {
  if (TakeFault(FileOp::Rename)) return false;
  Target source, target;
  if (uint32_t error = Resolve(from, false, source)) return Fail(error);
  if (uint32_t error = Resolve(to, false, target)) return Fail(error);
  if (source.drive != target.drive) return Fail(kErrorNotSameDevice);
  if (source.isRoot || target.isRoot) return Fail(kErrorAccessDenied);
  if (!source.exists) return Fail(kErrorFileNotFound);
  const char* targetName = target.given;
  bool sameEntry =
      target.exists && target.info.st_dev == source.info.st_dev && target.info.st_ino == source.info.st_ino;
  if (target.exists && !sameEntry) {
    if (!replaceExisting) return Fail(kErrorAlreadyExists);
    if (S_ISDIR(target.info.st_mode) || S_ISDIR(source.info.st_mode)) return Fail(kErrorAccessDenied);
    targetName = target.name;
  }
  // A rename that only changes case gives the entry the new spelling.
  if (renameat(source.parent, source.name, target.parent, targetName) != 0) return FailHost(true);
  return true;
}

bool GetDriveSpace(const char* path, DriveSpace* out) {
  if (TakeFault(FileOp::Space)) return false;
  if (!out) return Fail(kErrorInvalidParameter);
  Target t;
  if (uint32_t error = Resolve(path, false, t)) return Fail(error);
  struct statvfs info;
  if (fstatvfs(t.parent, &info) != 0) return FailHost(false);
  out->freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  out->totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
  out->clusterBytes = static_cast<uint32_t>(std::min<unsigned long>(info.f_bsize, UINT32_MAX));
  int64_t limit = SpaceLimit(t.drive);
  if (limit >= 0) out->freeBytes = std::min(out->freeBytes, static_cast<uint64_t>(limit));
  return true;
}

// ---- Faults ----------------------------------------------------------------

void FailFileOps(FileOp op, uint32_t error, int count, int skip) {
  if (op >= FileOp::Count) return;
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  f.rules[static_cast<int>(op)] = {error, count, skip};
  gFaultsArmed.store(true, std::memory_order_release);
}

void ShortenWrites(uint32_t maxBytes, int count) {
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  f.shortBytes = maxBytes;
  f.shortCount = count;
  gFaultsArmed.store(true, std::memory_order_release);
}

void SetDriveFreeSpace(char drive, int64_t freeBytes) {
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  f.freeSpace[DriveIndex(static_cast<char>(drive & ~0x20))] = freeBytes < 0 ? kUnlimitedSpace : freeBytes;
  gFaultsArmed.store(true, std::memory_order_release);
}

void ClearFileFaults() {
  FaultState& f = Faults();
  std::lock_guard<std::mutex> guard(f.lock);
  for (FaultRule& rule : f.rules) rule = {};
  f.shortBytes = 0;
  f.shortCount = 0;
  f.freeSpace[0] = f.freeSpace[1] = kUnlimitedSpace;
  gFaultsArmed.store(false, std::memory_order_release);
}

}  // namespace Platform
