// Files stand-in: the console's drives as folders of the host.
//
// Paths are console paths: an optional drive, then names separated by "\" or
// "/" (both work everywhere, repeated separators count as one, "." is
// skipped). Drives:
// - "D:" (or no drive) is the content folder: the folder given to
//   SetContentRoot, else the one named by the environment variable
//   ZORVEX_CONTENT, else the first folder called "Content" found beside the
//   program or in a folder above it, else "Content" in the working folder.
// - "U:" is the user save drive: the folder "U" below the user data folder
//   (SetUserDataRoot, else ZORVEX_USER_DATA, else $XDG_DATA_HOME/zorvex,
//   else ~/.local/share/zorvex); it is made on first use.
// Drive letters are read without regard to case ("d:\Sound" is "D:\Sound").
//
// Rules:
// - Nothing escapes a drive's folder: a ".." name (kErrorInvalidName), a
//   path that starts with a separator but has no drive, i.e. a host path
//   (kErrorBadPathname), and any other drive letter (kErrorInvalidDrive) are
//   refused. Symbolic links inside the folders are followed while they lead
//   to the drive's folder or below it; a path through a link that leads
//   anywhere else is refused (kErrorAccessDenied), for reading, writing and
//   every other call, and wildcard listings leave such links out.
// - A path longer than kMaxPathBytes or a name longer than kMaxNameBytes is
//   refused (kErrorFilenameTooLong), never cut. Control characters and
//   < > : " | ? * inside names are refused (kErrorInvalidName); FindFirst
//   allows * and ? in its last name. An empty path gives kErrorPathNotFound;
//   "D:" or "D:\" alone names the drive folder itself.
// - Names are found without regard to case (ASCII letters): when the exact
//   name is absent, the folder is searched and, of several names that differ
//   only in case, the first in byte order is taken. A new file or folder keeps
//   the case it was given.
// - Every failure returns false, an empty handle or kInvalidAttributes and
//   records the console's error number, read with LastFileError on the same
//   thread. Successful calls leave it as it was.
// - Any thread may call; each handle belongs to one thread at a time. Paths
//   are resolved in the caller's own buffers.
// - Directories are listed in name order (without regard to case), so results
//   never depend on the host's directory order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

// ---- The console's error numbers -------------------------------------------

constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorBadFormat = 11;
constexpr uint32_t kErrorOutOfMemory = 14;
constexpr uint32_t kErrorInvalidDrive = 15;
constexpr uint32_t kErrorNotSameDevice = 17;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorBadUnit = 20;
constexpr uint32_t kErrorDataError = 23;
constexpr uint32_t kErrorWriteFault = 29;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorGeneralFailure = 31;
constexpr uint32_t kErrorDiskFull = 39;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBrokenPipe = 109;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uint32_t kErrorBusyDrive = 142;
constexpr uint32_t kErrorDirectoryNotEmpty = 145;
constexpr uint32_t kErrorPathBusy = 148;
constexpr uint32_t kErrorBadPathname = 161;
constexpr uint32_t kErrorBusy = 170;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr uint32_t kErrorPipeNotConnected = 233;
constexpr uint32_t kErrorNotADirectory = 267;

// The console error number of the calling thread's last failed file call.
uint32_t LastFileError();

// The console error number for a host error number (errno); `writing` picks
// the write fault over the read fault for a host I/O error.
uint32_t ConsoleErrorFromHost(int hostError, bool writing);

// ---- Limits ----------------------------------------------------------------

constexpr size_t kMaxPathBytes = 259;  // a whole console path, drive included
constexpr size_t kMaxNameBytes = 42;   // one name on a console drive
constexpr int kMaxOpenFiles = 256;
constexpr int kMaxOpenFinds = 16;
constexpr int kMaxFolderEntries = 4096;  // a drive folder holds no more

// ---- Roots -----------------------------------------------------------------

constexpr const char* kContentRootVariable = "ZORVEX_CONTENT";
constexpr const char* kUserDataVariable = "ZORVEX_USER_DATA";

// Makes hostFolder the "D:" drive (start-up passes the folder named on the
// command line; tests a temporary folder). Refused (false, old root kept) when
// it is not a folder. Null returns to the variable or the default search at
// the next file call. Open handles keep the folder they were opened in.
bool SetContentRoot(const char* hostFolder);
// Same for the user data folder that holds the "U:" drive.
bool SetUserDataRoot(const char* hostFolder);
// The user data folder the environment names, as the "U:" drive's folder is
// found when no root is set: the variable's folder, else xdg + "/zorvex",
// else home + "/.local/share/zorvex" (empty texts count as unset). Copies it
// into out; false when none is set or it does not fit.
bool UserDataFolderFrom(const char* variable, const char* xdg, const char* home, char* out, size_t capacity);
// Copies the host folder of "D:" into out; false when there is none usable or
// it does not fit.
bool GetContentRoot(char* out, size_t capacity);
// The default search for "D:" alone (no set root, no variable): the first
// folder called "Content" beside the program or above it, else "Content" in
// the working folder. Copies its host path into out; false when there is
// none or it does not fit. Reports nothing: the caller says what is missing.
bool FindDefaultContentFolder(char* out, size_t capacity);
// What a host path holds, so that start-up can say why a folder it was given
// cannot be the content folder: kErrorSuccess for a folder this program can
// open, kErrorPathNotFound when nothing is there (or the path is empty),
// kErrorNotADirectory for a file or anything else, kErrorAccessDenied for a
// folder it may not open.
uint32_t CheckHostFolder(const char* hostPath);

// ---- Files -----------------------------------------------------------------

// Access bits and creation values of OpenFile, with the console's values.
constexpr uint32_t kAccessRead = 0x80000000u;
constexpr uint32_t kAccessWrite = 0x40000000u;
constexpr uint32_t kCreateNew = 1;         // fails with kErrorFileExists when present
constexpr uint32_t kCreateAlways = 2;      // create or truncate
constexpr uint32_t kOpenExisting = 3;      // fails with kErrorFileNotFound when absent
constexpr uint32_t kOpenAlways = 4;        // open or create
constexpr uint32_t kTruncateExisting = 5;  // needs write access

// Seek origins, with the console's values.
constexpr uint32_t kSeekBegin = 0;
constexpr uint32_t kSeekCurrent = 1;
constexpr uint32_t kSeekEnd = 2;

struct FileHandle {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(FileHandle, FileHandle) = default;
};

// Opens a regular file (a folder gives kErrorAccessDenied). The position
// starts at 0. Other handles may read the same file at the same time.
FileHandle OpenFile(const char* path, uint32_t access, uint32_t creation);
// Reads up to `bytes` at the position and advances it; at the end of the file
// it succeeds with fewer (or 0) bytes. bytesRead may be null.
bool ReadFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t* bytesRead);
// Reads at a byte offset without moving the position (overlapped reads).
bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, uint32_t bytes, uint32_t* bytesRead);
// Writes at the position and advances it. A full drive stores what fits,
// reports that count and fails with kErrorDiskFull. bytesWritten may be null.
bool WriteFile(FileHandle file, const void* buffer, uint32_t bytes, uint32_t* bytesWritten);
// Moves the position by offset bytes from the origin; a position past the end
// is allowed, a negative one fails with kErrorNegativeSeek and leaves the
// position. newPosition may be null.
bool SeekFile(FileHandle file, int64_t offset, uint32_t origin, int64_t* newPosition);
bool FileSize(FileHandle file, uint64_t* size);
// Makes the written bytes durable.
bool FlushFile(FileHandle file);
// Releases the handle, also when the close reports an error. Closing a
// replacement (below) discards it.
bool CloseFile(FileHandle file);

// ---- Replacing a file whole ------------------------------------------------
//
// A save never truncates the file it replaces: it writes a new file beside
// it and renames that over the old one in one step once every byte is on the
// disk, so a failed write, a full drive, a crash or a dropped handle leave
// the last good file as it was.
//
// Each replacement's new file is its own: created exclusively under a name
// that holds the owning process's id and a serial number, so two saves of
// one file, in one game or in two games running at once, never write into
// or remove each other's new file, and the file always holds one whole
// version, the last committed. A new file left behind by a process that
// ended before committing is removed by the next replacement of its file,
// never while its owner still runs.

// Opens a replacement of the file at path: a new file in the same folder,
// under a host name that no console path can name (listings never show it),
// that takes the file's place when CommitFile succeeds. access as OpenFile
// and must include kAccessWrite. With keepContents the new file starts as a
// copy of the old one (empty when there is none), for read-and-write opens.
// The folder must exist; a folder, the drive folder itself or a file that
// may not be written (kErrorAccessDenied) cannot be replaced. A link that
// leads inside the drive is followed: its target is replaced.
FileHandle OpenReplacement(const char* path, uint32_t access, bool keepContents);
// Makes a replacement's bytes durable, closes it and renames it over its
// file in one step. When the flush, the close or the rename fails (an
// injected Flush, Close or Rename fault included) the file keeps its old
// bytes, the new file is removed and false is returned with the error. The
// handle is released in every case; the handle of a plain OpenFile is
// refused with kErrorInvalidParameter and stays open.
bool CommitFile(FileHandle file);
// Whether the handle is an open replacement.
bool IsReplacement(FileHandle file);

// What SettleReplacements did with the new files of ended processes.
enum class Settled : uint8_t {
  Nothing,   // none was there
  Cleared,   // they were removed; the file keeps its last committed bytes
  Finished,  // the file was missing and a whole one took its place
};
// Settles what a process that ended in the middle of a replacement of path
// left behind (a kill or a power cut before the rename). When the file
// exists its last committed version stands and the leftovers are removed.
// When it is missing, the newest leftover of exactly wholeBytes bytes (0:
// any size) is renamed into its place (a save killed just before its
// rename) and the others are removed. Replacements of running processes are
// left alone. A folder that does not exist settles nothing.
bool SettleReplacements(const char* path, uint64_t wholeBytes, Settled* settled);
// Removes every leftover of an ended process in the folder, whatever file it
// replaced (before the folder itself is removed).
bool ClearEndedReplacements(const char* folder);

// ---- Host outputs ------------------------------------------------------------

// Opens a replacement of a host file that the person running the program
// named on the host program's own command line (a window or sound capture),
// never one a script or the game's launch data names. Like OpenReplacement:
// the file takes its place only when CommitFile succeeds, CloseFile throws it
// away. The folder must exist; a folder or a name longer than a console name
// is refused. No drive's space limit applies.
FileHandle OpenHostReplacement(const char* hostPath);

// Opens for reading a host file that the person running the program named on
// the host program's own command line (a pad script), never one a script or
// the game's launch data names. Only a regular file is opened.
FileHandle OpenHostInput(const char* hostPath);

// ---- The debug log ---------------------------------------------------------

// Opens (creates or truncates) the host file that the debug output is
// copied to. The one host path of this layer: the program chooses it itself,
// never from a script or its command line. Writes go through WriteFile like
// any other, with its faults and error numbers; no drive's space limit
// applies.
FileHandle OpenHostLogFile(const char* hostPath);

// ---- Folders and names -----------------------------------------------------

// Attribute bits, with the console's values.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;  // a writable file, alone
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// A folder: kAttributeDirectory (| kAttributeReadOnly when not writable); a
// file: kAttributeNormal, or kAttributeReadOnly when not writable.
uint32_t GetAttributes(const char* path);

struct FindData {
  uint32_t attributes = 0;
  uint64_t size = 0;  // bytes; 0 for a folder
  char name[kMaxNameBytes + 1] = {};
};

struct FindHandle {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(FindHandle, FindHandle) = default;
};

// Lists the entries of a folder whose names match the last name of pattern
// without regard to case ("*" any run, "?" one character, "*.*" everything);
// without wildcards it finds that one entry. Fills out with the first match.
// No match: kErrorFileNotFound. Entries whose names no console path could
// name (too long, forbidden characters) are left out. The matches are taken
// when the search starts.
FindHandle FindFirst(const char* pattern, FindData* out);
// The next match; kErrorNoMoreFiles after the last.
bool FindNext(FindHandle find, FindData* out);
bool FindClose(FindHandle find);

// Deletes a file (a folder gives kErrorAccessDenied).
bool DeleteFile(const char* path);
// Makes one folder; its parent must exist (else kErrorPathNotFound); a name
// that exists gives kErrorAlreadyExists.
bool CreateDirectory(const char* path);
// Removes an empty folder (else kErrorDirectoryNotEmpty).
bool RemoveDirectory(const char* path);
// Renames a file or folder within one drive (else kErrorNotSameDevice).
// Without replaceExisting a target that exists gives kErrorAlreadyExists; with
// it an existing file is replaced in one step (a crash leaves the old or the
// new file, never neither).
bool RenameFile(const char* from, const char* to, bool replaceExisting);

struct DriveSpace {
  uint64_t freeBytes = 0;  // available to this program
  uint64_t totalBytes = 0;
  uint32_t clusterBytes = 0;
};
// The space of the drive that holds path ("U:\" for the save drive).
bool GetDriveSpace(const char* path, DriveSpace* out);

// ---- Faults on demand (tests) ----------------------------------------------

enum class FileOp : uint8_t {
  Open,
  Read,
  Write,
  Seek,
  Size,
  Flush,
  Close,
  Find,
  Delete,
  CreateDirectory,
  RemoveDirectory,
  Rename,
  Attributes,
  Space,
  Count
};

// After `skip` more calls of the kind, the next `count` fail with `error`
// (a failed Read or Write moves no bytes; a failed Close still releases the
// handle). A new call for the same kind replaces the old one. The error
// kKillProcess ends the process there and then (SIGKILL), as a kill or a
// power cut would, with nothing cleaned up (tests, in a child process).
constexpr uint32_t kKillProcess = 0xFFFFFFFFu;
void FailFileOps(FileOp op, uint32_t error, int count = 1, int skip = 0);
// The next `count` writes store at most maxBytes each and report the shorter
// count as success.
void ShortenWrites(uint32_t maxBytes, int count = 1);
// From now on the drive ('D' or 'U') takes at most freeBytes more bytes:
// writes use them up, a write past them stores what fits and fails with
// kErrorDiskFull, creating a file or folder on a drive with none left fails
// the same way, and GetDriveSpace reports no more than what is left.
// kUnlimitedSpace lifts it.
constexpr int64_t kUnlimitedSpace = -1;
void SetDriveFreeSpace(char drive, int64_t freeBytes);
// Removes every injected fault and space limit.
void ClearFileFaults();

}  // namespace Platform
