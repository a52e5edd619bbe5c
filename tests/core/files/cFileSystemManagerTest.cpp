// The manager: name splitting, routing to the named or default file system,
// error copying and refusal of names that do not fit; canonical paths, error
// texts and the per-thread error codes of the file-system base.
#include "core/files/cFileSystemManager.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FakeFileSystem.h"

namespace {

// SplitName cuts at the first bar, so "A|B|C" gives "A" and "B|C". With nothing before the bar
// there is no name, and "|x" stays whole as a path, while "HOST|" does split and leaves an empty
// path.
TEST(SplitName, Table) {
  struct Case {
    const char* name;
    const char* fileSystem;
    const char* path;
    bool split;
  };
  const Case cases[] = {
      {"ARCHIVE|/a/b.txt", "ARCHIVE", "/a/b.txt", true},
      {"|x", "", "|x", false},
      {"x", "", "x", false},
      {"A|B|C", "A", "B|C", true},
      {"", "", "", false},
      {"HOST|", "HOST", "", true},
  };
  for (const Case& c : cases) {
    cGenString256 fileSystem, path;
    EXPECT_EQ(cFileSystemManager::SplitName(c.name, fileSystem, path), c.split) << c.name;
    EXPECT_STREQ(fileSystem.Text(), c.fileSystem) << c.name;
    EXPECT_STREQ(path.Text(), c.path) << c.name;
  }
  // A part that does not fit comes out empty.
  const std::string longName = std::string(300, 'n') + "|ok";
  cGenString256 fileSystem, path;
  // The answer is still true, so a caller can't tell from it that a part was too long; it has to
  // look for the emptied part itself.
  EXPECT_TRUE(cFileSystemManager::SplitName(longName.c_str(), fileSystem, path));
  EXPECT_STREQ(fileSystem.Text(), "");
  EXPECT_STREQ(path.Text(), "ok");
}

// A manager with two fake file systems that record the calls reaching them, so that a test can
// tell where a request was routed.
class ManagerTest : public ::testing::Test {
 protected:
  // The order matters: the first file system registered becomes the default for reading and for
  // writing, and the tests count on that being HOST.
  void SetUp() override {
    ASSERT_TRUE(mManager.RegisterFileSystem(&mHost, "HOST"));
    ASSERT_TRUE(mManager.RegisterFileSystem(&mArchive, "ARCHIVE"));
  }
  cFileSystemManager mManager;
  cFakeFileSystem mHost;
  cFakeFileSystem mArchive;
};

TEST_F(ManagerTest, GlobalPointerLivesWithTheManager) {
  EXPECT_EQ(cFileSystemManager::Instance(), &mManager);
  {
    // A newer manager takes over the global pointer. When it is destroyed the pointer becomes null
    // and does not go back to mManager, although that one is still alive.
    cFileSystemManager other;
    EXPECT_EQ(cFileSystemManager::Instance(), &other);
  }
  EXPECT_EQ(cFileSystemManager::Instance(), nullptr);
}

TEST_F(ManagerTest, BarePathsGoToTheFirstRegisteredUntilDefaultsChange) {
  EXPECT_TRUE(mManager.Exists("Settings/a.xml") == false);
  EXPECT_EQ(mHost.mLastPath, "Settings/a.xml");
  mManager.Delete("x");
  mManager.MakeDirectory("d");
  mManager.Open("y", kOpenRead, 0);
  // Exists, Delete, MakeDirectory and Open make the four calls.
  EXPECT_EQ(mHost.mCalls, 4);
  EXPECT_EQ(mArchive.mCalls, 0);

  // This moves both defaults, so the read open and the write open below each reach the archive.
  ASSERT_TRUE(mManager.SetDefaultsByName("ARCHIVE"));
  mManager.Open("z", kOpenRead, 0);
  mManager.Open("w", kOpenWrite, 0);
  EXPECT_EQ(mArchive.mCalls, 2);
  EXPECT_EQ(mArchive.mLastPath, "w");

  // Named file systems are reached whatever the defaults.
  mManager.Open("HOST|Settings/b.xml", kOpenRead, 0);
  EXPECT_EQ(mHost.mLastPath, "Settings/b.xml");
  EXPECT_EQ(mManager.GetFreeSpace().mBytes, 123u);
}

TEST_F(ManagerTest, WritesGoToTheWriteDefault) {
  // Only reading moves to the archive. Write opens, Delete and RemoveDirectory still follow the
  // write default, so the archive ends with the single read open.
  mManager.SetReadDefault(&mArchive);
  mManager.Open("save.dat", kOpenWrite, 0);
  EXPECT_EQ(mHost.mLastCall, "Open");
  EXPECT_EQ(mHost.mLastMode, kOpenWrite);
  mManager.Open("read.dat", kOpenRead, 0);
  EXPECT_EQ(mArchive.mLastPath, "read.dat");
  mManager.Delete("gone");
  mManager.RemoveDirectory("dir");
  EXPECT_EQ(mHost.mLastCall, "RemoveDirectory");
  EXPECT_EQ(mArchive.mCalls, 1);
}

TEST_F(ManagerTest, CopiesTheFileSystemsError) {
  // The fake reports this error on its next call; the manager must then show the same code as its
  // own, since callers ask the manager and not the file system behind it.
  mHost.mErrorToSet = kFileErrorNoEntry;
  EXPECT_FALSE(mManager.Exists("missing"));
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorNoEntry);
  EXPECT_STREQ(FileErrorText(&mManager), "No such file or directory");
}

TEST_F(ManagerTest, RefusesUnknownNamesAndPartsThatDoNotFit) {
  EXPECT_EQ(mManager.Open("NOPE|x", kOpenRead, 0), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorNoDevice);

  // An over-long path must not become the empty path and act on the root.
  const std::string longPath = std::string(256, 'a');
  // Compared again after the refusals, to show that none of them reached the file system.
  const int calls = mHost.mCalls;
  EXPECT_FALSE(mManager.Delete(longPath.c_str()));
  EXPECT_FALSE(mManager.Delete(("HOST|" + longPath).c_str()));
  // Here the name is the part that does not fit, while the path "x" does.
  EXPECT_FALSE(mManager.RemoveDirectory((std::string(300, 'H') + "|x").c_str()));
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorInvalidArgument);
  EXPECT_EQ(mHost.mCalls, calls);
  // 255 bytes still fit.
  EXPECT_TRUE(mManager.Delete(std::string(255, 'a').c_str()));

  // With nothing registered there is no default to send a bare path to, which gives the same error
  // as an unknown name.
  cFileSystemManager empty;
  EXPECT_FALSE(empty.Exists("x"));
  EXPECT_EQ(empty.GetErrorCode(), kFileErrorNoDevice);
}

TEST_F(ManagerTest, UnregisteringClearsItsDefaults) {
  mManager.UnregisterFileSystem(&mHost);
  EXPECT_FALSE(mManager.IsRegistered(&mHost));
  // The default becomes null instead of passing to the archive, which is still registered, so the
  // bare path below has nowhere to go.
  EXPECT_EQ(mManager.GetReadDefault(), nullptr);
  EXPECT_EQ(mManager.FindFileSystem("ARCHIVE"), &mArchive);
  EXPECT_EQ(mManager.FindFileSystem(""), nullptr);
  EXPECT_FALSE(mManager.Exists("x"));
  // A second registration under a used name is accepted; the first wins.
  cFakeFileSystem second;
  EXPECT_TRUE(mManager.RegisterFileSystem(&second, "ARCHIVE"));
  EXPECT_EQ(mManager.FindFileSystem("ARCHIVE"), &mArchive);
}

// Called on the manager itself, these report failure by value: -1 from Read, an error code from
// Close and Ioctl.
TEST_F(ManagerTest, StreamOperationsOfTheManagerFail) {
  EXPECT_EQ(mManager.Read(nullptr, nullptr, 0), -1);
  EXPECT_EQ(mManager.Close(nullptr), kFileErrorUnknown);
  EXPECT_EQ(mManager.Ioctl(1, nullptr), kFileErrorIoctlUnsupported);
  EXPECT_EQ(mManager.GetAlignment(), 16u);
  EXPECT_EQ(mManager.GetReadAlignment(), 16u);
  EXPECT_EQ(mManager.PrefetchDirectory("HOST|/levels/", 0), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorReadOnly);
}

TEST(CanonicalPath, FoldsAndPrefixes) {
  cFakeFileSystem fileSystem;
  EXPECT_STREQ(fileSystem.GetCanonicalPath("a\\b"), "/a/b");
  EXPECT_STREQ(fileSystem.GetCanonicalPath("\\x\\y"), "/x/y");
  // The result passed back in is only folded.
  const char* result = fileSystem.GetCanonicalPath("/p/q");
  // The pointers are compared, not the texts: the function has to cope with input that is its own
  // result storage and hand the same address back.
  EXPECT_EQ(fileSystem.GetCanonicalPath(result), result);
  EXPECT_EQ(fileSystem.GetCanonicalPath(std::string(255, 'c').c_str()), nullptr);  // 256 with the "/"
  EXPECT_EQ(fileSystem.GetErrorCode(), kFileErrorInvalidArgument);
  EXPECT_STREQ(fileSystem.MakeAbsolutePath("levels\\rio"), "/levels/rio");
  EXPECT_STREQ(fileSystem.MakeAbsolutePath("/levels"), "/levels");
  EXPECT_EQ(fileSystem.MakeAbsolutePath(std::string(300, 'x').c_str()), nullptr);
}

TEST(FileErrorText, KnownAndUnknownCodes) {
  EXPECT_STREQ(FileErrorCodeText(0), "No error");
  EXPECT_STREQ(FileErrorCodeText(-999998), "Incomplete write");
  EXPECT_STREQ(FileErrorCodeText(30), "Read-only file system");
  EXPECT_STREQ(FileErrorCodeText(-999989), "Too many file sopen on PS2 memory card ");
  EXPECT_STREQ(FileErrorCodeText(12345), "Unknown error 12345");
  // The smallest int is written as a subtraction because 2147483648 does not fit an int. It has no
  // positive counterpart either, so formatting that simply flips the sign would fail here.
  EXPECT_STREQ(FileErrorCodeText(-2147483647 - 1), "Unknown error -2147483648");
}

TEST(FileSystemErrors, EachThreadSeesItsOwnLastError) {
  cFakeFileSystem fileSystem;
  fileSystem.SetErrorCode(kFileErrorNone);
  std::thread loader([&] {
    fileSystem.SetErrorCode(kFileErrorIO);
    EXPECT_EQ(fileSystem.GetErrorCode(), kFileErrorIO);
  });
  // Joining first makes sure the loader has set its error before this thread checks that its own
  // is untouched.
  loader.join();
  EXPECT_EQ(fileSystem.GetErrorCode(), kFileErrorNone);
}

}  // namespace
