/*
 * Checks a console-style file layer on real host folders: the fixture makes a new temporary root
 * for each of its tests, hands its content and user folders to the layer as the drives D: and U:,
 * and the tests compare what the layer reports with what the host holds. Put and Slurp go straight
 * to the host, so the layer does not judge itself. The roots, injected faults and free-space
 * limits are shared by the whole process, so TearDown resets them. An error number is read right
 * after the call that failed. The later tests add replacement files with competing processes,
 * symbolic links and two threads.
 */
#include "Platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/System.h"
#include "support/DebugCapture.h"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

// Points "D:" and the user data folder at fresh temporary folders.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    // The random number keeps test processes that run at the same time apart, and the serial
    // number keeps the tests of one process apart.
    mRoot = fs::temp_directory_path() /
            ("zorvex_files_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
    fs::remove_all(mRoot);
    fs::create_directories(mRoot / "content");
    fs::create_directories(mRoot / "user");
    // Both folders must exist by now, because setting a root to a folder that does not exist is
    // refused.
    ASSERT_TRUE(SetContentRoot((mRoot / "content").c_str()));
    ASSERT_TRUE(SetUserDataRoot((mRoot / "user").c_str()));
  }
  void TearDown() override {
    // Faults go first, so that none is left armed for the next test, and the layer lets go of both
    // roots before their folders are deleted.
    ClearFileFaults();
    SetContentRoot(nullptr);
    SetUserDataRoot(nullptr);
    fs::remove_all(mRoot);
  }

  fs::path Content(const std::string& relative) const { return mRoot / "content" / relative; }

  // Writes through the host, so relative is a host path: it needs forward slashes and its exact
  // case, and it may hold names the layer itself would refuse. The temporary stream closes at the
  // end of the statement, so the text is in the file before the next call.
  void Put(const std::string& relative, const std::string& text) const {
    fs::path path = Content(relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Reads through the host and follows links. A file that cannot be opened gives an empty string,
  // the same as an empty file, so tests check existence separately where it matters.
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The whole file read through the layer, or "<error N>".
  static std::string ReadAll(const char* path) {
    FileHandle f = OpenFile(path, kAccessRead, kOpenExisting);
    if (!f) return "<error " + std::to_string(LastFileError()) + ">";
    // A single read of at most 256 bytes, enough for the short texts these tests store.
    char buffer[256];
    uint32_t got = 0;
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &got));
    EXPECT_TRUE(CloseFile(f));
    return std::string(buffer, got);
  }

  fs::path mRoot;
  DebugCapture mCapture;  // refusals report; keep the test output clean
};

TEST_F(FilesTest, OpenReadWriteSeekSizeClose) {
  FileHandle f = OpenFile("D:\\data.bin", kAccessRead | kAccessWrite, kCreateAlways);
  ASSERT_TRUE(f);
  uint32_t n = 0;
  ASSERT_TRUE(WriteFile(f, "0123456789", 10, &n));
  EXPECT_EQ(n, 10u);
  uint64_t size = 0;
  ASSERT_TRUE(FileSize(f, &size));
  EXPECT_EQ(size, 10u);

  int64_t position = -1;
  char buffer[16] = {};
  // The position after each step: seek to 2, read three bytes to reach 5, back one to 4, then two
  // before the end of ten bytes, which is 8. From there a move of -9 would land on -1.
  ASSERT_TRUE(SeekFile(f, 2, kSeekBegin, &position));
  EXPECT_EQ(position, 2);
  ASSERT_TRUE(ReadFile(f, buffer, 3, &n));
  EXPECT_EQ(std::string(buffer, n), "234");
  ASSERT_TRUE(SeekFile(f, -1, kSeekCurrent, &position));
  EXPECT_EQ(position, 4);
  ASSERT_TRUE(SeekFile(f, -2, kSeekEnd, &position));
  EXPECT_EQ(position, 8);

  // A seek before the start fails and leaves the position.
  EXPECT_FALSE(SeekFile(f, -9, kSeekCurrent, &position));
  EXPECT_EQ(LastFileError(), kErrorNegativeSeek);
  // 3 is not one of the seek origins. A null position pointer is allowed, as the later seeks that
  // succeed with one show.
  EXPECT_FALSE(SeekFile(f, 0, 3, nullptr));
  EXPECT_EQ(LastFileError(), kErrorInvalidParameter);
  ASSERT_TRUE(SeekFile(f, 0, kSeekCurrent, &position));
  EXPECT_EQ(position, 8);

  // Reading at an offset leaves the position; reading at the end gives 0.
  ASSERT_TRUE(ReadFileAt(f, 1, buffer, 4, &n));
  EXPECT_EQ(std::string(buffer, n), "1234");
  // The position is still 8 after the read at offset 1, so asking for 16 bytes gives just the last
  // two, and that is a success with a shorter count.
  ASSERT_TRUE(ReadFile(f, buffer, 16, &n));
  EXPECT_EQ(std::string(buffer, n), "89");
  ASSERT_TRUE(ReadFile(f, buffer, 16, &n));
  EXPECT_EQ(n, 0u);

  // Seeking past the end and writing there grows the file.
  ASSERT_TRUE(SeekFile(f, 12, kSeekBegin, nullptr));
  ASSERT_TRUE(WriteFile(f, "X", 1, nullptr));
  ASSERT_TRUE(FlushFile(f));
  ASSERT_TRUE(FileSize(f, &size));
  EXPECT_EQ(size, 13u);
  EXPECT_TRUE(CloseFile(f));
  // Bytes 10 and 11 were never written and read as zero. The length 13 has to be given, since a
  // string built from the literal alone would stop at the first zero.
  EXPECT_EQ(Slurp(Content("data.bin")), std::string("0123456789\0\0X", 13));

  // Transfers against the handle's access are refused.
  FileHandle reader = OpenFile("data.bin", kAccessRead, kOpenExisting);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(WriteFile(reader, "a", 1, &n));
  EXPECT_EQ(LastFileError(), kErrorAccessDenied);
  EXPECT_TRUE(CloseFile(reader));
  FileHandle writer = OpenFile("data.bin", kAccessWrite, kOpenExisting);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &n));
  EXPECT_EQ(LastFileError(), kErrorAccessDenied);
  EXPECT_TRUE(CloseFile(writer));
}

TEST_F(FilesTest, CreationValuesFollowTheConsole) {
  Put("old.txt", "old text");
  Put("sub/keep.txt", "keep");
  struct Case {
    const char* path;
    uint32_t access;
    uint32_t creation;
    uint32_t error;     // 0: opens
    const char* after;  // content after open and close, or null when absent
  };
  // The rows run in order on the same folder and build on each other: sub/keep.txt must still hold
  // its text when kOpenAlways opens it and when a read-only truncate is refused, and only the row
  // after that empties it.
  const Case cases[] = {
      {"old.txt", kAccessWrite, kCreateNew, kErrorFileExists, "old text"},
      {"new1.txt", kAccessWrite, kCreateNew, 0, ""},
      {"missing.txt", kAccessRead, kOpenExisting, kErrorFileNotFound, nullptr},
      {"nofolder\\x.txt", kAccessWrite, kCreateAlways, kErrorPathNotFound, nullptr},
      {"sub\\keep.txt\\x", kAccessRead, kOpenExisting, kErrorPathNotFound, nullptr},
      {"missing.txt", kAccessWrite, kTruncateExisting, kErrorFileNotFound, nullptr},
      {"sub/keep.txt", kAccessWrite, kOpenAlways, 0, "keep"},
      {"new2.txt", kAccessRead, kOpenAlways, 0, ""},
      {"old.txt", kAccessRead | kAccessWrite, kCreateAlways, 0, ""},
      {"sub/keep.txt", kAccessRead, kTruncateExisting, kErrorInvalidParameter, "keep"},
      {"sub/keep.txt", kAccessWrite, kTruncateExisting, 0, ""},
      {"new3.txt", 0, kCreateAlways, kErrorInvalidParameter, nullptr},
      {"new3.txt", kAccessRead, 0, kErrorInvalidParameter, nullptr},
      {"new3.txt", kAccessRead, 6, kErrorInvalidParameter, nullptr},
      {"sub", kAccessRead, kOpenExisting, kErrorAccessDenied, nullptr},
      {"D:\\", kAccessRead, kOpenExisting, kErrorAccessDenied, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileHandle f = OpenFile(c.path, c.access, c.creation);
    // The handle must be valid exactly when the row expects no error.
    EXPECT_EQ(static_cast<bool>(f), c.error == 0);
    if (f) {
      EXPECT_TRUE(CloseFile(f));
    } else {
      EXPECT_EQ(LastFileError(), c.error);
    }
    if (c.after) {
      // Slurp takes the row's path as a host path, so rows that name a content to compare use
      // forward slashes and exact case.
      EXPECT_EQ(Slurp(Content(c.path)), c.after);
    }
  }
  // A refused open must not leave an empty file or a folder behind.
  EXPECT_FALSE(fs::exists(Content("missing.txt")));
  EXPECT_FALSE(fs::exists(Content("new3.txt")));
  EXPECT_FALSE(fs::exists(Content("nofolder")));
}

TEST_F(FilesTest, NamesAreFoundWithoutRegardToCaseAndEitherSeparator) {
  Put("Settings/Settings.xml", "settings");
  Put("Sound/streams/list1/TRACK03", "track");
  // Besides case and separators, the spellings cover a drive letter with no separator after it,
  // doubled separators, a separator at the end and "." as a step.
  const char* paths[] = {
      "D:\\Settings\\Settings.xml", "d:\\SETTINGS\\settings.XML",     "Settings/Settings.xml",
      "settings\\SETTINGS.xml",     "D:Settings/Settings.xml",        "D:/settings//settings.xml\\",
      "./Settings/./Settings.xml",  "D:\\\\Settings\\\\Settings.xml",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadAll(path), "settings");
  }
  EXPECT_EQ(ReadAll("d:\\sound\\streams\\LIST1\\track03"), "track");

  // Of names that differ only in case, the exact one wins, else the first in
  // byte order.
  Put("pick/a.txt", "lower");
  Put("pick/A.TXT", "upper");
  EXPECT_EQ(ReadAll("pick/a.txt"), "lower");
  EXPECT_EQ(ReadAll("pick/A.TXT"), "upper");
  // Neither file matches this spelling exactly, so byte order decides: 'A' is 65 and 'a' is 97,
  // which puts A.TXT first. The two files can only stand side by side on a host file system that
  // tells case apart.
  EXPECT_EQ(ReadAll("pick/a.Txt"), "upper");
}

TEST_F(FilesTest, NewNamesKeepTheirCaseAndExistingNamesAreReused) {
  Put("Settings/Settings.xml", "old");
  FileHandle f = OpenFile("d:\\settings\\NewFile.Bin", kAccessWrite, kCreateAlways);
  ASSERT_TRUE(f);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_TRUE(fs::exists(Content("Settings/NewFile.Bin")));

  // kCreateAlways on another spelling must empty the existing file. A second file beside it would
  // show up in the listing below.
  f = OpenFile("SETTINGS\\settings.XML", kAccessWrite, kCreateAlways);
  ASSERT_TRUE(f);
  EXPECT_TRUE(WriteFile(f, "new", 3, nullptr));
  EXPECT_TRUE(CloseFile(f));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Content("Settings"))) names.push_back(entry.path().filename());
  // The host lists a folder in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NewFile.Bin", "Settings.xml"}));
  EXPECT_EQ(Slurp(Content("Settings/Settings.xml")), "new");

  ASSERT_TRUE(CreateDirectory("D:\\Saves\\"));
  EXPECT_TRUE(fs::is_directory(Content("Saves")));
  EXPECT_FALSE(CreateDirectory("d:\\SAVES"));
  EXPECT_EQ(LastFileError(), kErrorAlreadyExists);
}

TEST_F(FilesTest, PathsThatLeaveTheDriveOrDoNotFitAreRefused) {
  Put("inside/file.txt", "x");
  const std::string longName(kMaxNameBytes + 1, 'n');
  const std::string fittingName(kMaxNameBytes, 'n');
  std::string longPath;
  while (longPath.size() + 10 <= kMaxPathBytes) longPath += "abcdefghi\\";
  // The loop adds pieces of ten characters while they fit, which leaves zero to nine to fill. The
  // padding brings the path to exactly kMaxPathBytes, and the one z added next takes it over the
  // limit.
  std::string fittingPath = longPath + std::string(kMaxPathBytes - longPath.size(), 'z');
  longPath = fittingPath + "z";
  struct Case {
    std::string path;
    uint32_t error;
  };
  // ".." is refused wherever it stands, even in inside/../escape, which would end up back in the
  // drive. The last two rows sit exactly on the name and path limits: they get a not-found error
  // instead of a too-long one, so the limits themselves are allowed.
  const Case cases[] = {
      {"..\\escape", kErrorInvalidName},
      {"D:\\inside\\..\\..\\escape", kErrorInvalidName},
      {"D:..", kErrorInvalidName},
      {"inside/../escape", kErrorInvalidName},
      {"/tmp/escape", kErrorBadPathname},
      {"\\escape", kErrorBadPathname},
      {"\\\\server\\share\\escape", kErrorBadPathname},
      {"C:\\escape", kErrorInvalidDrive},
      {"z:escape", kErrorInvalidDrive},
      {"T:\\escape", kErrorInvalidDrive},
      {"inside\\a:b", kErrorInvalidName},
      {"inside\\a|b", kErrorInvalidName},
      {"inside\\a*b", kErrorInvalidName},
      {"inside\\a?b", kErrorInvalidName},
      {"inside\\a\x01"
       "b",
       kErrorInvalidName},
      {"inside\\" + longName, kErrorFilenameTooLong},
      {longName + "\\x", kErrorFilenameTooLong},
      {longPath, kErrorFilenameTooLong},
      {"inside\\" + fittingName, kErrorFileNotFound},
      {fittingPath, kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(OpenFile(c.path.c_str(), kAccessRead | kAccessWrite, kOpenExisting));
    EXPECT_EQ(LastFileError(), c.error);
    EXPECT_EQ(GetAttributes(c.path.c_str()), kInvalidAttributes);
    EXPECT_EQ(LastFileError(), c.error);
    EXPECT_FALSE(DeleteFile(c.path.c_str()));
    EXPECT_EQ(LastFileError(), c.error);
    // The two rows that merely find nothing have well-formed paths, so creating them would not be
    // refused for their form. The other rows must fail the same way when creating as when opening.
    if (c.error != kErrorFileNotFound && c.error != kErrorPathNotFound) {
      EXPECT_FALSE(CreateDirectory(c.path.c_str()));
      EXPECT_EQ(LastFileError(), c.error);
      EXPECT_FALSE(OpenFile(c.path.c_str(), kAccessWrite, kCreateAlways));
      EXPECT_EQ(LastFileError(), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(mRoot / "escape"));
  EXPECT_TRUE(mCapture.Contains("refused"));
  EXPECT_FALSE(OpenFile(nullptr, kAccessRead, kOpenExisting));
  EXPECT_EQ(LastFileError(), kErrorInvalidParameter);
  // An empty path and a null one are told apart: null is a bad parameter, empty is a path that is
  // not found.
  EXPECT_FALSE(OpenFile("", kAccessRead, kOpenExisting));
  EXPECT_EQ(LastFileError(), kErrorPathNotFound);
}

TEST_F(FilesTest, FindListsAFolderInNameOrder) {
  Put("dir/b.txt", "bb");
  Put("dir/A.txt", "a");
  Put("dir/c.dat", "ccc");
  // Put makes this file on the host, past the layer's name limit. None of the listings below may
  // show it.
  Put("dir/" + std::string(kMaxNameBytes + 8, 'L') + ".txt", "too long for the console");
  fs::create_directories(Content("dir/Sub"));

  // Collects every name a pattern finds, or a single "<error N>" entry when the search does not
  // start. FindFirst already fills in the first entry, so the loop stores a name before it asks
  // for the next. A search must end with kErrorNoMoreFiles, not just with any failure.
  auto list = [](const char* pattern) {
    std::vector<std::string> names;
    FindData data;
    FindHandle find = FindFirst(pattern, &data);
    if (!find) {
      names.push_back("<error " + std::to_string(LastFileError()) + ">");
      return names;
    }
    do names.push_back(data.name);
    while (FindNext(find, &data));
    EXPECT_EQ(LastFileError(), kErrorNoMoreFiles);
    EXPECT_TRUE(FindClose(find));
    return names;
  };
  using Names = std::vector<std::string>;
  // The order ignores case: by bytes, "Sub" would come before "b.txt", since 'S' is 83 and 'b' is
  // 98.
  EXPECT_EQ(list("D:\\dir\\*"), (Names{"A.txt", "b.txt", "c.dat", "Sub"}));
  // "*.*" matches every name, even "Sub", which has no dot.
  EXPECT_EQ(list("DIR/*.*"), (Names{"A.txt", "b.txt", "c.dat", "Sub"}));
  EXPECT_EQ(list("dir\\*.TXT"), (Names{"A.txt", "b.txt"}));
  EXPECT_EQ(list("dir\\?.dat"), (Names{"c.dat"}));
  EXPECT_EQ(list("dir\\*a*"), (Names{"A.txt", "c.dat"}));
  EXPECT_EQ(list("D:\\DIR\\B.TXT"), (Names{"b.txt"}));
  EXPECT_EQ(list("dir\\nothing*"), (Names{"<error 2>"}));
  EXPECT_EQ(list("dir\\missing.txt"), (Names{"<error 2>"}));
  EXPECT_EQ(list("nodir\\*"), (Names{"<error 3>"}));
  // Wildcards may stand only in the last part of the path. In a folder name they are refused
  // rather than searched for.
  EXPECT_EQ(list("d*\\*"), (Names{"<error 123>"}));

  FindData data;
  FindHandle find = FindFirst("dir\\*", &data);
  ASSERT_TRUE(find);
  EXPECT_EQ(data.attributes, kAttributeNormal);
  EXPECT_EQ(data.size, 1u);
  // Three steps on from A.txt pass b.txt and c.dat and reach the folder.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(FindNext(find, &data));
  EXPECT_STREQ(data.name, "Sub");
  EXPECT_EQ(data.attributes, kAttributeDirectory);
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));
  EXPECT_EQ(LastFileError(), kErrorInvalidHandle);
  EXPECT_FALSE(FindNext(find, &data));
  EXPECT_EQ(LastFileError(), kErrorInvalidHandle);
}

TEST_F(FilesTest, FoldersAreMadeRemovedAndFilesDeleted) {
  Put("full/file.txt", "x");
  struct Step {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    bool (*call)();
    uint32_t error;  // 0: succeeds
  };
  // The order matters: "new" must exist before it is made again under another case, and "full" can
  // be removed only after its one file is deleted. A missing last name gives file not found, while
  // a missing folder before it gives path not found.
  const Step steps[] = {
      {"mkdir new", [] { return CreateDirectory("D:\\new"); }, 0},
      {"mkdir new again", [] { return CreateDirectory("D:\\NEW"); }, kErrorAlreadyExists},
      {"mkdir over a file", [] { return CreateDirectory("full\\file.txt"); }, kErrorAlreadyExists},
      {"mkdir without parent", [] { return CreateDirectory("a\\b"); }, kErrorPathNotFound},
      {"mkdir the root", [] { return CreateDirectory("D:\\"); }, kErrorAlreadyExists},
      {"rmdir not empty", [] { return RemoveDirectory("full"); }, kErrorDirectoryNotEmpty},
      {"rmdir a file", [] { return RemoveDirectory("full/file.txt"); }, kErrorNotADirectory},
      {"rmdir missing", [] { return RemoveDirectory("gone"); }, kErrorFileNotFound},
      {"rmdir the root", [] { return RemoveDirectory("D:"); }, kErrorAccessDenied},
      {"delete a folder", [] { return DeleteFile("full"); }, kErrorAccessDenied},
      {"delete missing", [] { return DeleteFile("full\\gone.txt"); }, kErrorFileNotFound},
      {"delete without parent", [] { return DeleteFile("gone\\gone.txt"); }, kErrorPathNotFound},
      {"delete the root", [] { return DeleteFile("D:\\"); }, kErrorAccessDenied},
      {"delete a file", [] { return DeleteFile("FULL\\FILE.TXT"); }, 0},
      {"rmdir now empty", [] { return RemoveDirectory("Full"); }, 0},
      {"rmdir new", [] { return RemoveDirectory("new"); }, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.call(), s.error == 0);
    if (s.error) {
      EXPECT_EQ(LastFileError(), s.error);
    }
  }
  EXPECT_FALSE(fs::exists(Content("full")));
  EXPECT_FALSE(fs::exists(Content("new")));

  EXPECT_EQ(GetAttributes("D:\\"), kAttributeDirectory);
  // The steps above removed the folder and its file, so both are made again.
  Put("full/file.txt", "x");
  EXPECT_EQ(GetAttributes("full"), kAttributeDirectory);
  EXPECT_EQ(GetAttributes("FULL\\file.txt"), kAttributeNormal);
  EXPECT_EQ(GetAttributes("full\\none"), kInvalidAttributes);
  EXPECT_EQ(LastFileError(), kErrorFileNotFound);
}

TEST_F(FilesTest, RenameStaysOnOneDriveAndReplacesOnlyWhenAsked) {
  Put("a.tmp", "new");
  Put("Profiles", "old");
  // "profiles" finds the existing "Profiles", so without leave to replace the rename must fail and
  // change nothing.
  EXPECT_FALSE(RenameFile("a.tmp", "profiles", false));
  EXPECT_EQ(LastFileError(), kErrorAlreadyExists);
  ASSERT_TRUE(RenameFile("A.TMP", "profiles", true));
  EXPECT_FALSE(fs::exists(Content("a.tmp")));
  // The replaced file keeps the case of its old name, not the spelling passed to the rename.
  EXPECT_EQ(Slurp(Content("Profiles")), "new");

  // The new name finds the file being renamed itself. That must not count as a name already taken,
  // so the rename works without leave to replace.
  ASSERT_TRUE(RenameFile("profiles", "PROFILES", false));  // a change of case only
  EXPECT_TRUE(fs::exists(Content("PROFILES")));
  EXPECT_FALSE(fs::exists(Content("Profiles")));

  EXPECT_FALSE(RenameFile("missing", "x", false));
  EXPECT_EQ(LastFileError(), kErrorFileNotFound);
  EXPECT_FALSE(RenameFile("PROFILES", "U:\\PROFILES", false));
  EXPECT_EQ(LastFileError(), kErrorNotSameDevice);
  EXPECT_FALSE(RenameFile("PROFILES", "..\\PROFILES", false));
  EXPECT_EQ(LastFileError(), kErrorInvalidName);
}

TEST_F(FilesTest, HandlesAreCheckedAndLimited) {
  Put("f.txt", "x");
  FileHandle f = OpenFile("f.txt", kAccessRead, kOpenExisting);
  ASSERT_TRUE(f);
  EXPECT_TRUE(CloseFile(f));
  char c;
  // A handle already closed, a default one, one with all bits set, and one next to a real value
  // that was never given out.
  const FileHandle bad[] = {f, FileHandle{}, FileHandle{0xFFFFFFFFu}, FileHandle{f.value + 1}};
  for (FileHandle h : bad) {
    EXPECT_FALSE(ReadFile(h, &c, 1, nullptr));
    EXPECT_EQ(LastFileError(), kErrorInvalidHandle);
    EXPECT_FALSE(CloseFile(h));
    EXPECT_EQ(LastFileError(), kErrorInvalidHandle);
  }
  // A new file in the same slot does not answer to the old handle.
  FileHandle g = OpenFile("f.txt", kAccessRead, kOpenExisting);
  ASSERT_TRUE(g);
  EXPECT_NE(g, f);
  EXPECT_FALSE(SeekFile(f, 0, kSeekBegin, nullptr));
  EXPECT_TRUE(CloseFile(g));

  std::vector<FileHandle> open;
  // Both f and g are closed by now, so all kMaxOpenFiles places are free. The same file may be
  // open many times, and only the open after the last place fails.
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    FileHandle h = OpenFile("f.txt", kAccessRead, kOpenExisting);
    ASSERT_TRUE(h) << i;
    open.push_back(h);
  }
  EXPECT_FALSE(OpenFile("f.txt", kAccessRead, kOpenExisting));
  EXPECT_EQ(LastFileError(), kErrorTooManyOpenFiles);
  for (FileHandle h : open) EXPECT_TRUE(CloseFile(h));
}

TEST(FilesErrors, HostErrorsMapToConsoleNumbers) {
  struct Case {
    int host;
    bool writing;
    uint32_t console;
  };
  // EIO is the row that needs the writing flag: the same host error becomes a read fault or a
  // write fault. EOWNERDEAD shows that a host error without a number of its own becomes a general
  // failure.
  const Case cases[] = {
      {0, false, kErrorSuccess},
      {ENOENT, false, kErrorFileNotFound},
      {ENOTDIR, false, kErrorPathNotFound},
      {EMFILE, false, kErrorTooManyOpenFiles},
      {EACCES, false, kErrorAccessDenied},
      {EPERM, true, kErrorAccessDenied},
      {EBADF, false, kErrorInvalidHandle},
      {ENOMEM, false, kErrorNotEnoughMemory},
      {EROFS, true, kErrorWriteProtect},
      {EIO, false, kErrorReadFault},
      {EIO, true, kErrorWriteFault},
      {ENOSPC, true, kErrorDiskFull},
      {EEXIST, false, kErrorFileExists},
      {EINVAL, false, kErrorInvalidParameter},
      {EPIPE, true, kErrorBrokenPipe},
      {ENOTEMPTY, true, kErrorDirectoryNotEmpty},
      {EBUSY, false, kErrorBusy},
      {ENAMETOOLONG, false, kErrorFilenameTooLong},
      {EXDEV, true, kErrorNotSameDevice},
      {EOWNERDEAD, false, kErrorGeneralFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleErrorFromHost(c.host, c.writing), c.console) << "host error " << c.host;
  }
}

TEST_F(FilesTest, InjectedFaultsFailTheChosenCalls) {
  Put("f.txt", "0123456789");
  // The second and third opens fail; the first and fourth do not.
  FailFileOps(FileOp::Open, kErrorReadFault, 2, 1);
  // The last two arguments above are how many calls fail and how many pass first: call 1 passes,
  // calls 2 and 3 fail, call 4 passes.
  FileHandle f = OpenFile("f.txt", kAccessRead | kAccessWrite, kOpenExisting);
  ASSERT_TRUE(f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(OpenFile("f.txt", kAccessRead, kOpenExisting));
    EXPECT_EQ(LastFileError(), kErrorReadFault);
  }
  FileHandle g = OpenFile("f.txt", kAccessRead, kOpenExisting);
  ASSERT_TRUE(g);

  // A failed read moves nothing.
  FailFileOps(FileOp::Read, kErrorDataError);
  char buffer[4];
  // Starts at a value no read here could give, so the zero below shows that a failed read sets the
  // count.
  uint32_t n = 99;
  EXPECT_FALSE(ReadFile(f, buffer, 4, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(LastFileError(), kErrorDataError);
  // With no count given, a fault fires once. The read starts at 0 again because the failed one did
  // not move the position.
  ASSERT_TRUE(ReadFile(f, buffer, 4, &n));
  EXPECT_EQ(std::string(buffer, n), "0123");

  // A short write reports success with the shorter count.
  ShortenWrites(3);
  ASSERT_TRUE(WriteFile(f, "abcdef", 6, &n));
  EXPECT_EQ(n, 3u);
  // The limit held for one write only. The read left the position at 4, so "abc" fills bytes 4 to
  // 6, "XY" fills 7 and 8, and the old 9 stays.
  ASSERT_TRUE(WriteFile(f, "XY", 2, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Slurp(Content("f.txt")), "0123abcXY9");

  // A failed close still releases the handle.
  FailFileOps(FileOp::Close, kErrorWriteFault);
  EXPECT_FALSE(CloseFile(g));
  EXPECT_EQ(LastFileError(), kErrorWriteFault);
  // The second close fails for another reason: the handle is already gone, although the first
  // close reported an error.
  EXPECT_FALSE(CloseFile(g));
  EXPECT_EQ(LastFileError(), kErrorInvalidHandle);

  const FileOp ops[] = {FileOp::Seek, FileOp::Size, FileOp::Flush};
  // Faults for different operations are armed side by side, and each waits for its own kind of
  // call.
  for (FileOp op : ops) FailFileOps(op, kErrorBusy);
  EXPECT_FALSE(SeekFile(f, 0, kSeekBegin, nullptr));
  uint64_t size;
  EXPECT_FALSE(FileSize(f, &size));
  EXPECT_FALSE(FlushFile(f));
  EXPECT_EQ(LastFileError(), kErrorBusy);
  // The one size fault was used up above, so the same call now works.
  EXPECT_TRUE(FileSize(f, &size));
  EXPECT_TRUE(CloseFile(f));

  FailFileOps(FileOp::Find, kErrorBusyDrive);
  FindData data;
  EXPECT_FALSE(FindFirst("*", &data));
  EXPECT_EQ(LastFileError(), kErrorBusyDrive);
  FailFileOps(FileOp::Attributes, kErrorPathBusy);
  EXPECT_EQ(GetAttributes("f.txt"), kInvalidAttributes);
  EXPECT_EQ(LastFileError(), kErrorPathBusy);
  EXPECT_EQ(GetAttributes("f.txt"), kAttributeNormal);

  // Cleared faults no longer fire.
  FailFileOps(FileOp::Delete, kErrorAccessDenied, 5);
  ClearFileFaults();
  EXPECT_TRUE(DeleteFile("f.txt"));
}

TEST_F(FilesTest, AFullDriveStoresWhatFits) {
  ASSERT_TRUE(CreateDirectory("U:\\save"));
  FileHandle f = OpenFile("U:\\save\\Profiles", kAccessWrite, kCreateAlways);
  ASSERT_TRUE(f);
  // The limit is set after the file is opened, since creating a file on a full drive fails, as
  // shown further down.
  SetDriveFreeSpace('U', 5);
  DriveSpace space;
  ASSERT_TRUE(GetDriveSpace("U:\\", &space));
  EXPECT_EQ(space.freeBytes, 5u);
  EXPECT_GT(space.clusterBytes, 0u);

  uint32_t n = 0;
  EXPECT_FALSE(WriteFile(f, "12345678", 8, &n));
  // A write that runs out of room fails but still stores what fits and reports it, so the count
  // matters after a failure too.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(LastFileError(), kErrorDiskFull);
  ASSERT_TRUE(GetDriveSpace("u:", &space));
  EXPECT_EQ(space.freeBytes, 0u);
  EXPECT_FALSE(OpenFile("U:\\save\\other", kAccessWrite, kCreateAlways));
  EXPECT_EQ(LastFileError(), kErrorDiskFull);
  EXPECT_FALSE(CreateDirectory("U:\\other"));
  EXPECT_EQ(LastFileError(), kErrorDiskFull);

  // The content drive is not affected; lifting the limit frees the save drive.
  FileHandle g = OpenFile("D:\\other", kAccessWrite, kCreateAlways);
  ASSERT_TRUE(g);
  EXPECT_TRUE(WriteFile(g, "12345678", 8, &n));
  EXPECT_TRUE(CloseFile(g));
  SetDriveFreeSpace('U', kUnlimitedSpace);
  // The failed write moved the position to 5, so the last three bytes continue where it stopped
  // and complete "12345678".
  EXPECT_TRUE(WriteFile(f, "678", 3, &n));
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(Slurp(mRoot / "user" / "U" / "save" / "Profiles"), "12345678");
  ASSERT_TRUE(GetDriveSpace("D:\\", &space));
  EXPECT_GT(space.totalBytes, 0u);
}

TEST_F(FilesTest, RootsComeFromCallsTheVariableOrStayPut) {
  Put("a.txt", "first");
  char root[4096];
  ASSERT_TRUE(GetContentRoot(root, sizeof root));
  EXPECT_EQ(fs::path(root), fs::canonical(Content("")));
  // Four bytes cannot hold the path, and the call fails rather than giving a shortened one.
  EXPECT_FALSE(GetContentRoot(root, 4));

  // Stays open through all the root changes below and is read at the end.
  FileHandle open = OpenFile("a.txt", kAccessRead, kOpenExisting);
  ASSERT_TRUE(open);

  // A folder that does not exist is refused and the old root kept.
  EXPECT_FALSE(SetContentRoot((mRoot / "nowhere").c_str()));
  EXPECT_EQ(ReadAll("a.txt"), "first");

  fs::create_directories(mRoot / "second");
  std::ofstream(mRoot / "second" / "a.txt") << "second";
  ASSERT_TRUE(SetContentRoot((mRoot / "second").c_str()));
  EXPECT_EQ(ReadAll("D:\\A.TXT"), "second");

  // Without a call the variable names the root.
  fs::create_directories(mRoot / "third");
  std::ofstream(mRoot / "third" / "a.txt") << "third";
  ASSERT_EQ(setenv(kContentRootVariable, (mRoot / "third").c_str(), 1), 0);
  ASSERT_TRUE(SetContentRoot(nullptr));
  EXPECT_EQ(ReadAll("a.txt"), "third");
  ASSERT_EQ(setenv(kContentRootVariable, (mRoot / "nowhere").c_str(), 1), 0);
  // Going back to the variable succeeds even though it names a missing folder. The failure shows
  // at the next open, as an invalid drive.
  ASSERT_TRUE(SetContentRoot(nullptr));
  EXPECT_FALSE(OpenFile("a.txt", kAccessRead, kOpenExisting));
  EXPECT_EQ(LastFileError(), kErrorInvalidDrive);
  EXPECT_TRUE(mCapture.Contains(kContentRootVariable));
  // The environment belongs to the whole process, so the variable must go before TearDown resets
  // the root and later tests run.
  unsetenv(kContentRootVariable);

  // A handle keeps the file it opened.
  char buffer[8];
  uint32_t n = 0;
  ASSERT_TRUE(ReadFile(open, buffer, sizeof buffer, &n));
  EXPECT_EQ(std::string(buffer, n), "first");
  EXPECT_TRUE(CloseFile(open));

  // The save drive is made below the user data folder on first use.
  EXPECT_FALSE(SetUserDataRoot((mRoot / "nowhere").c_str()));
  fs::create_directories(mRoot / "user2");
  ASSERT_TRUE(SetUserDataRoot((mRoot / "user2").c_str()));
  EXPECT_FALSE(fs::exists(mRoot / "user2" / "U"));
  // Asking about the root of U: is already a first use, and it makes the folder that was absent
  // one line above.
  EXPECT_EQ(GetAttributes("U:\\"), kAttributeDirectory);
  EXPECT_TRUE(fs::is_directory(mRoot / "user2" / "U"));
}

TEST_F(FilesTest, HostFoldersAreToldFromFilesAndGaps) {
  Put("file.txt", "x");
  const struct {
    fs::path path;
    uint32_t expected;
  } cases[] = {
      {mRoot / "content", kErrorSuccess},
      {Content("file.txt"), kErrorNotADirectory},
      {mRoot / "nowhere", kErrorPathNotFound},
      {Content("file.txt") / "below", kErrorPathNotFound},
      {"", kErrorPathNotFound},
  };
  // Only a path that ends at a file is "not a directory". One that goes on below a file counts as
  // a gap, like a missing folder, an empty path or null.
  for (const auto& c : cases) EXPECT_EQ(CheckHostFolder(c.path.c_str()), c.expected) << c.path;
  EXPECT_EQ(CheckHostFolder(nullptr), kErrorPathNotFound);
}

// ---- Replacements ----------------------------------------------------------

// Writes text through a replacement of path and commits it.
bool Replace(const char* path, const std::string& text) {
  FileHandle f = OpenReplacement(path, kAccessWrite, false);
  if (!f) return false;
  uint32_t n = 0;
  // A write can succeed with a shorter count, so the count is checked too; otherwise a cut-off
  // file would be committed.
  if (!WriteFile(f, text.data(), static_cast<uint32_t>(text.size()), &n) || n != text.size()) {
    // Closing without a commit drops the new file. Callers read the error of the failed write
    // after this, so a close that succeeds must leave that number alone.
    CloseFile(f);
    return false;
  }
  return CommitFile(f);
}

TEST_F(FilesTest, AReplacementTakesTheFilesPlaceOnlyWhenCommitted) {
  Put("Saves/Slot.dat", "old bytes");
  FileHandle f = OpenReplacement("saves\\SLOT.DAT", kAccessWrite, false);
  ASSERT_TRUE(f);
  EXPECT_TRUE(IsReplacement(f));
  ASSERT_TRUE(WriteFile(f, "new", 3, nullptr));
  // Until the commit the file is untouched and the new file is out of sight.
  EXPECT_EQ(Slurp(Content("Saves/Slot.dat")), "old bytes");
  FindData data;
  FindHandle find = FindFirst("Saves\\*", &data);
  ASSERT_TRUE(find);
  // The new file lies in the same host folder under a name starting with "Slot.dat:", which the
  // listing must leave out.
  EXPECT_STREQ(data.name, "Slot.dat");
  EXPECT_FALSE(FindNext(find, &data));
  FindClose(find);
  ASSERT_TRUE(CommitFile(f));
  // A commit also ends the handle, so there is no CloseFile after it.
  EXPECT_FALSE(IsReplacement(f));
  EXPECT_EQ(Slurp(Content("Saves/Slot.dat")), "new");  // the existing name, its case kept
  // Counted on the host, where a leftover would be visible: the folder holds the one file and
  // nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(Content("Saves")), fs::directory_iterator()), 1);

  // A new file keeps the case it was given; closing without a commit
  // discards the replacement.
  ASSERT_TRUE(Replace("Saves\\Fresh.DAT", "fresh"));
  EXPECT_EQ(Slurp(Content("Saves/Fresh.DAT")), "fresh");
  f = OpenReplacement("Saves\\Fresh.dat", kAccessWrite, false);
  ASSERT_TRUE(WriteFile(f, "lost", 4, nullptr));
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(Slurp(Content("Saves/Fresh.DAT")), "fresh");
  EXPECT_EQ(std::distance(fs::directory_iterator(Content("Saves")), fs::directory_iterator()), 2);

  // Read and write: the replacement starts as a copy and reads back.
  f = OpenReplacement("Saves\\Slot.dat", kAccessRead | kAccessWrite, true);
  ASSERT_TRUE(f);
  // A replacement opened with true as its last argument holds a copy of the old bytes. "er" is
  // added after the three bytes of "new", which makes "newer".
  ASSERT_TRUE(SeekFile(f, 0, kSeekEnd, nullptr));
  ASSERT_TRUE(WriteFile(f, "er", 2, nullptr));
  ASSERT_TRUE(SeekFile(f, 0, kSeekBegin, nullptr));
  char buffer[8];
  uint32_t n = 0;
  ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &n));
  EXPECT_EQ(std::string(buffer, n), "newer");
  ASSERT_TRUE(CommitFile(f));
  EXPECT_EQ(Slurp(Content("Saves/Slot.dat")), "newer");

  // Plain handles are not replacements; what cannot be replaced is refused.
  f = OpenFile("Saves\\Slot.dat", kAccessRead, kOpenExisting);
  EXPECT_FALSE(CommitFile(f));
  // The refused commit leaves the plain handle open, so it still has to be closed.
  EXPECT_EQ(LastFileError(), kErrorInvalidParameter);
  EXPECT_TRUE(CloseFile(f));
  const struct {
    const char* path;
    uint32_t access;
    uint32_t error;
  } refused[] = {
      {"Saves", kAccessWrite, kErrorAccessDenied},
      {"D:\\", kAccessWrite, kErrorAccessDenied},
      {"Nowhere\\x.dat", kAccessWrite, kErrorPathNotFound},
      {"..\\x.dat", kAccessWrite, kErrorInvalidName},
      {"Saves\\Slot.dat", kAccessRead, kErrorInvalidParameter},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(OpenReplacement(c.path, c.access, false)) << c.path;
    EXPECT_EQ(LastFileError(), c.error) << c.path;
  }
  fs::permissions(Content("Saves/Slot.dat"), fs::perms::owner_read);
  // On a POSIX host, renaming over a file depends on the rights of its folder, not of the file.
  // The layer must therefore check the file itself to refuse a read-only one.
  if (access(Content("Saves/Slot.dat").c_str(), W_OK) != 0) {  // root may write anything
    EXPECT_FALSE(OpenReplacement("Saves\\Slot.dat", kAccessWrite, false));
    EXPECT_EQ(LastFileError(), kErrorAccessDenied);
  }
}

// The replacements of name in a host folder, by their host names.
std::vector<std::string> ReplacementsOf(const fs::path& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string host = entry.path().filename().string();
    if (host.rfind(name + ":", 0) == 0) found.push_back(host);
  }
  return found;
}

TEST_F(FilesTest, LeftoversAreRemovedOnlyOnceTheirOwnerHasEnded) {
  Put("Saves/Slot.dat", "old");
  // An ended process: a child that has exited and been reaped.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit leaves the child at once, without running the test program's exit handlers or flushing
  // its buffers a second time.
  if (ended == 0) _exit(0);
  // Until it is waited for, an exited child still holds its process id and would look alive.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  // The owner is read from the name: ":new", a process id, a dot and a number. The four files
  // belong to an ended process, to our running parent, to this process (with a number far from
  // those in use) and to nobody, as "newest" holds no id. Only the first may be removed.
  const std::string endedLeftover = "Slot.dat:new" + std::to_string(ended) + ".1";
  const std::string runningLeftover = "Slot.dat:new" + std::to_string(getppid()) + ".1";
  const std::string ownLeftover = "Slot.dat:new" + std::to_string(getpid()) + ".999999";
  const std::string foreign = "Slot.dat:newest";
  for (const std::string& name : {endedLeftover, runningLeftover, ownLeftover, foreign}) Put("Saves/" + name, "part");

  // Another process's replacement in progress stays usable beside ours.
  FileHandle f = OpenReplacement("Saves\\Slot.dat", kAccessWrite, false);
  ASSERT_TRUE(f);
  ASSERT_TRUE(WriteFile(f, "new", 3, nullptr));
  ASSERT_TRUE(CommitFile(f));
  EXPECT_EQ(Slurp(Content("Saves/Slot.dat")), "new");
  std::vector<std::string> left = ReplacementsOf(Content("Saves"), "Slot.dat");
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {runningLeftover, ownLeftover, foreign};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// One saved version: kSaveChunks chunks of kSaveChunkBytes, each starting
// with the version number, so a file made of parts of two versions, or cut
// short, is told from a whole one.
constexpr uint32_t kSaveChunks = 16;
// 16 chunks of 4096 bytes make a saved file of 65536 bytes.
constexpr uint32_t kSaveChunkBytes = 4096;

// Byte i is version * 31 + chunk * 7 + i, cut to eight bits: version 2, chunk 3, byte 5 gives 62 +
// 21 + 5 = 88. The version number then overwrites the first four bytes.
void FillChunk(uint32_t version, uint32_t chunk, char* out) {
  for (uint32_t i = 0; i < kSaveChunkBytes; ++i) out[i] = static_cast<char>((version * 31u + chunk * 7u + i) & 0xFF);
  memcpy(out, &version, sizeof version);
}

// Whether bytes are one whole version (its number in *version).
bool IsWholeVersion(const std::string& bytes, uint32_t* version) {
  if (bytes.size() != size_t{kSaveChunks} * kSaveChunkBytes) return false;
  // The first chunk says which version to expect. Each chunk is then made again for that version
  // and compared, so a chunk from another version or in the wrong place fails.
  memcpy(version, bytes.data(), sizeof *version);
  char chunk[kSaveChunkBytes];
  for (uint32_t c = 0; c < kSaveChunks; ++c) {
    FillChunk(*version, c, chunk);
    if (memcmp(chunk, bytes.data() + size_t{c} * kSaveChunkBytes, kSaveChunkBytes) != 0) return false;
  }
  return true;
}

// A game that saves one file over and over, as the save code does: a
// replacement written chunk by chunk, then committed. After every chunk and
// every commit it writes a byte to progress, so that the test can kill it at
// a chosen moment without waiting on a clock. Never returns.
[[noreturn]] void SaveForever(uint32_t firstVersion, int progress) {
  char chunk[kSaveChunkBytes];
  for (uint32_t version = firstVersion;; ++version) {
    FileHandle f = OpenReplacement("U:\\Shared.sav", kAccessWrite, false);
    // Each exit code names the step that failed: 2 opening, 3 writing, 4 reporting progress, 5
    // committing. The test prints it when a game ends by itself.
    if (!f) _exit(2);
    for (uint32_t c = 0; c < kSaveChunks; ++c) {
      FillChunk(version, c, chunk);
      uint32_t n = 0;
      if (!WriteFile(f, chunk, kSaveChunkBytes, &n) || n != kSaveChunkBytes) _exit(3);
      if (write(progress, "w", 1) != 1) _exit(4);
    }
    if (!CommitFile(f)) _exit(5);
    if (write(progress, "c", 1) != 1) _exit(4);
  }
}

TEST_F(FilesTest, TwoGamesSavingOneFileLeaveOneWholeVersion) {
  const fs::path saved = mRoot / "user" / "U" / "Shared.sav";
  // A fixed seed gives the same step counts on every run, though how the two processes interleave
  // still varies.
  std::mt19937 random(48);
  int rounds = 0, roundsWithFile = 0;
  for (; rounds < 24; ++rounds) {
    int pipes[2][2];
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
      ASSERT_EQ(pipe(pipes[g]), 0);
      games[g] = fork();
      ASSERT_GE(games[g], 0);
      if (games[g] == 0) {
        close(pipes[g][0]);
        // Version numbers start a million apart for the two games and a thousand apart for the
        // rounds: in round 2 they start at 1002000 and 2002000.
        SaveForever(static_cast<uint32_t>((g + 1) * 1000000 + rounds * 1000), pipes[g][1]);
      }
      // The parent must give up its write end, or the pipe would never report that its game has
      // ended. Doing it before the next fork also keeps the second game from holding the first
      // one's pipe open.
      close(pipes[g][1]);
    }
    // Both games are killed at once after a chosen number of steps between
    // them, so the moment falls anywhere: mid-write, mid-commit, between saves.
    const int steps = std::uniform_int_distribution<int>(1, 3 * static_cast<int>(kSaveChunks))(random);
    // A save sends 17 bytes, 16 for its chunks and one for the commit, so 1 to 48 steps reach from
    // the first chunk to nearly three saves, counted over both games.
    int seen = 0;
    bool ended = false;
    while (seen < steps && !ended) {
      struct pollfd wait[2] = {{pipes[0][0], POLLIN, 0}, {pipes[1][0], POLLIN, 0}};
      ASSERT_GT(poll(wait, 2, -1), 0);
      for (int g = 0; g < 2; ++g) {
        // A hang-up is read as well: the read then returns 0, which ends the loop instead of
        // waiting for a game that is gone.
        if (!(wait[g].revents & (POLLIN | POLLHUP))) continue;
        char byte;
        if (read(pipes[g][0], &byte, 1) != 1) ended = true;  // a game stopped by itself
        ++seen;
      }
    }
    kill(games[0], SIGKILL);
    kill(games[1], SIGKILL);
    for (int g = 0; g < 2; ++g) {
      int status = 0;
      ASSERT_EQ(waitpid(games[g], &status, 0), games[g]);
      // A game should end only by the kill. One that exited had a save fail, and its exit code
      // says where.
      EXPECT_TRUE(WIFSIGNALED(status)) << "a game failed a save: exit " << WEXITSTATUS(status);
      close(pipes[g][0]);
    }
    // Both games may be killed before either has committed for the first time. The file is not
    // removed between rounds, so once it exists every later round checks it.
    if (!fs::exists(saved)) continue;
    ++roundsWithFile;
    uint32_t version = 0;
    ASSERT_TRUE(IsWholeVersion(Slurp(saved), &version)) << "round " << rounds << ": a partial or mixed file";
  }
  // More than 12 of the 24 rounds must have had a file to check, or the test would have shown
  // little.
  EXPECT_GT(roundsWithFile, rounds / 2);

  // The killed games' leftovers go at the next save of the file.
  ASSERT_TRUE(Replace("U:\\Shared.sav", "after"));
  EXPECT_EQ(Slurp(saved), "after");
  // All the games have been killed and waited for, so their process ids no longer count as running
  // and one save clears what they left.
  EXPECT_TRUE(ReplacementsOf(mRoot / "user" / "U", "Shared.sav").empty());
}

TEST_F(FilesTest, AFailedReplacementLeavesTheOldFile) {
  Put("Profiles", "good");
  // The faults strike at successive stages of a save: writing the bytes, flushing them, closing
  // the file and renaming it into place.
  const struct {
    FileOp op;
    uint32_t error;
  } faults[] = {
      {FileOp::Write, kErrorWriteFault},
      {FileOp::Flush, kErrorWriteFault},
      {FileOp::Close, kErrorDiskFull},
      {FileOp::Rename, kErrorAccessDenied},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault.op));
    FailFileOps(fault.op, fault.error);
    EXPECT_FALSE(Replace("Profiles", "a new profile"));
    EXPECT_EQ(LastFileError(), fault.error);
    ClearFileFaults();
    EXPECT_EQ(Slurp(Content("Profiles")), "good");
    // The failed replacement must also be gone from the host folder, leaving Profiles as its only
    // entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "content"), fs::directory_iterator()), 1);
  }
  // A full drive stores part of the new file and fails; the old one stays.
  SetDriveFreeSpace('D', 4);
  EXPECT_FALSE(Replace("Profiles", "a new profile"));
  EXPECT_EQ(LastFileError(), kErrorDiskFull);
  // This lifts the space limit as well as the faults. The save of "fresh" below needs five bytes
  // and would not fit in four.
  ClearFileFaults();
  EXPECT_EQ(Slurp(Content("Profiles")), "good");

  // What a crash left behind is cleared once its owner has ended
  // (LeftoversAreRemovedOnlyOnceTheirOwnerHasEnded); a name of another
  // form beside the file is never taken for one.
  const std::string other = "Profiles:new0";
  Put(other, "not a replacement of ours");
  ASSERT_TRUE(Replace("Profiles", "fresh"));
  EXPECT_EQ(Slurp(Content("Profiles")), "fresh");
  EXPECT_TRUE(fs::exists(Content(other)));
}

TEST_F(FilesTest, AHostOutputIsReplacedWholeOrNotAtAll) {
  // The capture files a user names on the host's command line.
  fs::create_directories(mRoot / "captures");
  const fs::path target = mRoot / "captures" / "shot.tga";
  std::ofstream(target) << "old picture";
  // Like Replace, but for a host path outside the drives. A failed write closes the handle without
  // a commit, which drops the new file.
  auto save = [&](const std::string& bytes) {
    FileHandle f = OpenHostReplacement(target.c_str());
    if (!f) return false;
    uint32_t written = 0;
    if (!WriteFile(f, bytes.data(), uint32_t(bytes.size()), &written)) {
      CloseFile(f);
      return false;
    }
    return CommitFile(f);
  };
  for (FileOp op : {FileOp::Write, FileOp::Flush, FileOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    FailFileOps(op, kErrorWriteFault);
    EXPECT_FALSE(save("new picture"));
    ClearFileFaults();
    EXPECT_EQ(Slurp(target), "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "captures"), fs::directory_iterator()), 1);
  }
  ASSERT_TRUE(save("new picture"));
  EXPECT_EQ(Slurp(target), "new picture");
  // The same bytes again leave the file itself in place (nothing flushed or
  // renamed), with no new file left beside it; faults still fail the save.
  FailFileOps(FileOp::Rename, kErrorWriteFault);
  EXPECT_FALSE(save("new picture"));
  ClearFileFaults();
  // In order: the bytes already there, a longer text that starts with them, then a shorter text
  // that differs in its last letter. A comparison of lengths alone or of a common start alone
  // would not be enough.
  for (const char* bytes : {"new picture", "new pictures", "new pictura"}) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(save(bytes));
    EXPECT_EQ(Slurp(target), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "captures"), fs::directory_iterator()), 1);
  }
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  ASSERT_TRUE(save("new pictura"));
  struct stat again {};
  ASSERT_EQ(stat(target.c_str(), &again), 0);
  // A rename would have put a new file with another inode number in place. The same number shows
  // that the file itself was kept.
  EXPECT_EQ(again.st_ino, after.st_ino);
  // A folder, a missing folder and an empty name are refused.
  EXPECT_FALSE(OpenHostReplacement((mRoot / "captures").c_str()));
  EXPECT_FALSE(OpenHostReplacement((mRoot / "missing" / "shot.tga").c_str()));
  EXPECT_FALSE(OpenHostReplacement((mRoot / "captures" / "").c_str()));
}

// ---- Links -------------------------------------------------------------------

TEST_F(FilesTest, LinksAreFollowedOnlyWhileTheyStayInTheDrive) {
  fs::create_directories(mRoot / "outside");
  std::ofstream(mRoot / "outside" / "secret.txt") << "secret";
  Put("Inside/real.txt", "real");
  fs::create_symlink(mRoot / "outside" / "secret.txt", Content("Out.txt"));
  fs::create_symlink(mRoot / "outside", Content("OutDir"));
  // A relative link starts from the folder that holds it: from content/Inside, two steps up is the
  // test's root, so this one also leads out of the drive.
  fs::create_symlink("../../outside/secret.txt", Content("Inside/Relative.txt"));
  fs::create_symlink("real.txt", Content("Inside/Same.txt"));
  fs::create_symlink(Content("Inside"), Content("InDir"));  // an absolute link that stays inside
  // The text of a link may hold ".." as long as it ends inside the drive, unlike a path given to
  // the layer.
  fs::create_symlink("Inside/../Inside/real.txt", Content("Around.txt"));

  // The list holds links to a file and to a folder, paths that pass through a linked folder, and a
  // file that does not exist outside, which an open that creates files must not make there.
  const char* outward[] = {"Out.txt", "OUTDIR\\secret.txt", "Inside\\Relative.txt", "OutDir\\new.txt", "OutDir"};
  for (const char* path : outward) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadAll(path), "<error " + std::to_string(kErrorAccessDenied) + ">");
    EXPECT_EQ(GetAttributes(path), kInvalidAttributes);
    EXPECT_EQ(LastFileError(), kErrorAccessDenied);
    EXPECT_FALSE(OpenFile(path, kAccessWrite, kOpenAlways));
    EXPECT_EQ(LastFileError(), kErrorAccessDenied);
    EXPECT_FALSE(Replace(path, "overwritten"));
    EXPECT_EQ(LastFileError(), kErrorAccessDenied);
    FindData data;
    EXPECT_FALSE(FindFirst(path, &data));
    // Deleting or renaming is refused even for the link's own name, so outward links stay as they
    // are.
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_FALSE(RenameFile(path, "Taken.txt", false));
  }
  EXPECT_EQ(Slurp(mRoot / "outside" / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(mRoot / "outside" / "new.txt"));
  // A link to nothing outside: writing never creates the file out there.
  fs::create_symlink(mRoot / "outside" / "planted.txt", Content("Planted.txt"));
  EXPECT_FALSE(OpenFile("Planted.txt", kAccessWrite, kOpenAlways));
  // Unlike the outward links above, a link to a missing file can be replaced: the new file takes
  // the place of the link itself, so the bytes land in the content folder.
  ASSERT_TRUE(Replace("Planted.txt", "kept inside"));
  EXPECT_FALSE(fs::exists(mRoot / "outside" / "planted.txt"));
  EXPECT_EQ(Slurp(Content("Planted.txt")), "kept inside");
  ASSERT_TRUE(DeleteFile("Planted.txt"));

  // Links that lead inside work for reading and writing; a replacement
  // replaces the file the link leads to and keeps the link.
  EXPECT_EQ(ReadAll("Inside\\Same.txt"), "real");
  EXPECT_EQ(ReadAll("indir\\REAL.TXT"), "real");
  EXPECT_EQ(ReadAll("Around.txt"), "real");
  ASSERT_TRUE(Replace("Inside\\Same.txt", "rewritten"));
  EXPECT_TRUE(fs::is_symlink(Content("Inside/Same.txt")));
  EXPECT_EQ(Slurp(Content("Inside/real.txt")), "rewritten");
  ASSERT_TRUE(Replace("InDir\\made.txt", "made"));
  EXPECT_EQ(Slurp(Content("Inside/made.txt")), "made");
  EXPECT_EQ(GetAttributes("InDir\\made.txt"), kAttributeNormal);

  // Listings leave the outward links out.
  std::vector<std::string> names;
  FindData data;
  FindHandle find = FindFirst("*", &data);
  ASSERT_TRUE(find);
  do names.push_back(data.name);
  while (FindNext(find, &data));
  FindClose(find);
  // Out.txt and OutDir are missing from the list, and Planted.txt was deleted above. Links that
  // lead inside are listed under their own names.
  EXPECT_EQ(names, (std::vector<std::string>{"Around.txt", "InDir", "Inside"}));
}

// Given to one thread each. The worker only counts its failures here, and the test thread checks
// the count once the worker has ended.
struct ThreadWork {
  int index = 0;
  std::atomic<int> failures{0};
};

uint32_t ReadAndWriteOwnFiles(void* arg) {
  auto* work = static_cast<ThreadWork*>(arg);
  for (int round = 0; round < 50; ++round) {
    // The file is made under one spelling and looked up under another, so every round searches the
    // folder by case while the other thread may be adding files to it.
    std::string name = "Shared\\Thread" + std::to_string(work->index) + "_" + std::to_string(round) + ".TXT";
    std::string lower = "shared/thread" + std::to_string(work->index) + "_" + std::to_string(round) + ".txt";
    FileHandle f = OpenFile(name.c_str(), kAccessWrite, kCreateAlways);
    // The content is the file's own name, which is different for each thread and round, so bytes
    // that reach the wrong file are noticed.
    if (!f || !WriteFile(f, name.data(), static_cast<uint32_t>(name.size()), nullptr) || !CloseFile(f)) {
      work->failures++;
      continue;
    }
    char buffer[64];
    uint32_t n = 0;
    f = OpenFile(lower.c_str(), kAccessRead, kOpenExisting);
    if (!f || !ReadFile(f, buffer, sizeof buffer, &n) || !CloseFile(f) || std::string(buffer, n) != name) {
      work->failures++;
    }
    FindData data;
    FindHandle find = FindFirst(lower.c_str(), &data);
    // The pattern has no wildcard and must find the one file, with its size equal to the length of
    // the name stored in it.
    if (!find || !FindClose(find) || data.size != name.size()) work->failures++;
  }
  return 0;
}

TEST_F(FilesTest, TwoThreadsResolveAndTransferAtOnce) {
  ASSERT_TRUE(CreateDirectory("Shared"));
  ThreadWork work[2];
  Thread* threads[2];
  for (int i = 0; i < 2; ++i) {
    work[i].index = i;
    threads[i] = CreateThread(0, ReadAndWriteOwnFiles, &work[i], false);
    ASSERT_NE(threads[i], nullptr);
  }
  // Each thread is waited for before its count is read. Both must have ended before work goes out
  // of scope, because they hold pointers into it.
  for (int i = 0; i < 2; ++i) {
    while (GetExitCode(threads[i]) == kStillActive) YieldThread();
    CloseThread(threads[i]);
    EXPECT_EQ(work[i].failures.load(), 0);
  }
}

}  // namespace
