// The host file system over a temporary content folder: reads and writes
// through the manager, the edge cases of deletion, directories and lookups,
// refusal of paths that would leave the root, platform errors with the
// disk-error callback, the stream's error latch and LoadWholeFile.
#include "core/files/cHostFileSystem.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/files/cFileSystemManager.h"
#include "core/files/cMemoryBlock.h"
#include "core/files/cStream.h"
#include "core/serial/Serial.h"
#include "support/SaveFaults.h"

namespace fs = std::filesystem;

namespace {

// Counts the calls of the disk-error handler. It has file scope because the handler is a plain
// function without arguments and so has no way to reach the fixture; SetUp sets it back to 0 for
// each test.
int gDiskErrors = 0;
void CountDiskError() { ++gDiskErrors; }

// Gives each test its own temporary tree with two sibling folders: "content", which stands behind
// the drive root "D:\", and "outside", which no path may reach. The host file system is the only
// one registered, so bare paths and "HOST|" paths both lead to it.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    // The random number keeps test processes running side by side apart, and the serial number
    // keeps the tests of one process apart.
    mTop = fs::temp_directory_path() /
           ("zorvex_host_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
    fs::create_directories(mTop / "content");
    fs::create_directories(mTop / "outside");
    ASSERT_TRUE(Platform::SetContentRoot((mTop / "content").c_str()));
    Platform::SetDebugEcho(false);
    gDiskErrors = 0;
    mManager.RegisterFileSystem(&mHost, "HOST");
  }
  // The faults, the content root and the debug echo belong to the platform layer and not to the
  // fixture, so they would carry over into the next test. The folder is removed last, once it is
  // no longer the content root.
  void TearDown() override {
    Platform::ClearFileFaults();
    Platform::SetContentRoot(nullptr);
    Platform::SetDebugEcho(true);
    fs::remove_all(mTop);
  }

  // Writes with the standard library instead of the code under test, so a fault there can't hide
  // in the preparation. Missing parent folders are created, and binary mode keeps the bytes as
  // given.
  void Put(const std::string& relative, const std::string& text) const {
    const fs::path path = mTop / "content" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Reads the real file past the code under test. A missing file gives an empty string, the same
  // as an empty file.
  std::string Slurp(const std::string& relative) const {
    std::ifstream in(mTop / "content" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path mTop;
  cHostFileSystem mHost{{"D:\\", &CountDiskError}};
  cFileSystemManager mManager;
};

TEST_F(HostTest, RootLosesItsTrailingSeparator) {
  EXPECT_STREQ(mHost.GetRoot(), "D:");
  // With the root's own backslash kept, the join would give "D:\\Settings" with two separators.
  EXPECT_STREQ(mHost.GetPlatformPath("Settings/Settings.xml"), "D:\\Settings\\Settings.xml");
}

TEST_F(HostTest, ReadsWithoutRegardToCaseAndBothSeparators) {
  Put("Settings/Settings.xml", "<Root/>");
  // The three spellings reach one file: by file-system name, through the default with other case
  // and a backslash, and with a leading separator.
  for (const char* name : {"HOST|Settings/Settings.xml", "settings\\SETTINGS.XML", "/Settings/Settings.xml"}) {
    cStream* stream = mManager.Open(name, kOpenRead, 0);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(mHost.GetOpenCount(), 1);
    char text[16] = {};
    // Sixteen bytes are asked for and the seven in the file are returned, which is no error. The
    // zeroed buffer supplies the terminator for the comparison.
    EXPECT_EQ(stream->Read(text, sizeof text), 7);
    EXPECT_STREQ(text, "<Root/>");
    EXPECT_EQ(stream->Close(), kFileErrorNone);
    // Close ends the use of the stream as well as the file: these tests delete a stream themselves
    // only where they leave Close out.
    EXPECT_EQ(mHost.GetOpenCount(), 0);
  }
  // The root's own drive names the same place.
  EXPECT_TRUE(mManager.Exists("D:\\Settings\\Settings.xml"));
  EXPECT_TRUE(mManager.Exists("d:/settings/settings.xml"));
}

TEST_F(HostTest, WritesSeeksAndTells) {
  cStream* stream = mManager.Open("HOST|Saves/slot.dat", kOpenWrite, 1);
  EXPECT_EQ(stream, nullptr);  // the folder does not exist yet
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorNoEntry);
  ASSERT_TRUE(mManager.MakeDirectory("Saves"));
  stream = mManager.Open("HOST|Saves/slot.dat", kOpenWrite, 1);
  ASSERT_NE(stream, nullptr);
  // The stream keeps the canonical path, with a leading "/" and without the "HOST|" part.
  EXPECT_STREQ(stream->GetPath(), "/Saves/slot.dat");
  EXPECT_EQ(stream->Write("0123456789", 10), 10);
  EXPECT_EQ(stream->Tell(), 10);
  // Four back from the end of ten bytes is position 6, which leaves 4 to read.
  EXPECT_EQ(stream->Seek(-4, kSeekFromEnd), 6);
  EXPECT_EQ(stream->GetRemaining(), 4);
  EXPECT_EQ(stream->Seek(2, kSeekFromStart), 2);
  // Overwrites positions 2 and 3 only, so "23" becomes "ab" and the length stays 10.
  EXPECT_EQ(stream->Write("ab", 2), 2);
  EXPECT_EQ(stream->Close(), kFileErrorNone);
  EXPECT_EQ(Slurp("Saves/slot.dat"), "01ab456789");

  stream = mManager.Open("Saves/slot.dat", kOpenReadWrite, 0);
  ASSERT_NE(stream, nullptr);
  // A read-and-write open keeps the old contents, unlike a plain write open, and starts at
  // position 0.
  EXPECT_EQ(stream->GetRemaining(), 10);
  EXPECT_EQ(stream->Seek(3, kSeekFromCurrent), 3);
  char text[8] = {};
  EXPECT_EQ(stream->Read(text, 3), 3);
  EXPECT_STREQ(text, "b45");
  EXPECT_EQ(stream->Close(), kFileErrorNone);
}

TEST_F(HostTest, DeletionDirectoriesAndLookups) {
  // Deleting a file that is not there counts as success, as does making a folder that already
  // exists, and neither leaves an error behind.
  EXPECT_TRUE(mHost.Delete("missing.txt"));
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorNone);
  ASSERT_TRUE(mHost.MakeDirectory("Levels"));
  EXPECT_TRUE(mHost.MakeDirectory("Levels"));
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorNone);
  EXPECT_FALSE(mHost.Exists("Levels/nothing.row"));
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorNoEntry);
  Put("Levels/Rio/map.ent", "x");
  EXPECT_TRUE(mHost.Exists("levels/rio/MAP.ENT"));
  // Levels still holds Rio, so it is refused. Rio itself can go only after its file has been
  // deleted.
  EXPECT_FALSE(mHost.RemoveDirectory("Levels"));
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorNotEmpty);
  EXPECT_TRUE(mHost.Delete("Levels/Rio/map.ent"));
  EXPECT_TRUE(mHost.RemoveDirectory("Levels/Rio"));
  EXPECT_FALSE(fs::exists(mTop / "content" / "Levels" / "Rio"));
  EXPECT_EQ(mHost.GetFreeSpace().mBytes, 0x7FFFFFFFu);
  EXPECT_EQ(mHost.PrefetchDirectory("/Levels/", 0), nullptr);
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorReadOnly);
}

TEST_F(HostTest, NoPathLeavesTheRoot) {
  std::ofstream(mTop / "outside" / "secret.txt") << "secret";
  Put("inside.txt", "in");
  // The rows climb above the root with either separator, climb after first entering a folder, name
  // another drive, hide a drive behind a leading separator, and put a colon inside a later part.
  const char* refused[] = {
      "../outside/secret.txt",   "a/../../outside/secret.txt",
      "..\\outside\\secret.txt", "U:/Saves/x",
      "C:\\Windows\\x",          "/E:/x",
      "Settings/a:b.xml",
  };
  for (const char* path : refused) {
    // Each operation is tried on its own, since any one of them could skip the check. All have to
    // refuse the path as an invalid argument, which tells it apart from a file that is merely
    // missing.
    EXPECT_FALSE(mHost.Exists(path)) << path;
    EXPECT_EQ(mHost.GetErrorCode(), kFileErrorInvalidArgument) << path;
    EXPECT_EQ(mHost.Open(path, kOpenRead, 0), nullptr) << path;
    EXPECT_EQ(mHost.Open(path, kOpenWrite, 0), nullptr) << path;
    EXPECT_FALSE(mHost.Delete(path)) << path;
    EXPECT_FALSE(mHost.MakeDirectory(path)) << path;
    EXPECT_EQ(mHost.GetErrorCode(), kFileErrorInvalidArgument) << path;
  }
  // The return values alone would not show that a refused Delete had left the outside file in
  // place, so the disk is checked too.
  EXPECT_TRUE(fs::exists(mTop / "outside" / "secret.txt"));
  EXPECT_FALSE(fs::exists(mTop / "outside" / "Saves"));

  // A path that does not fit the platform path is refused, not cut.
  const std::string longPath = "dir/" + std::string(252, 'f');
  // The path has 256 characters even before the root is put in front. Cut to fit, it would name a
  // different file, and a write open would create that one.
  EXPECT_EQ(mHost.Open(longPath.c_str(), kOpenWrite, 0), nullptr);
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorInvalidArgument);
  EXPECT_FALSE(mHost.Delete(std::string(260, 'x').c_str()));
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorInvalidArgument);
  EXPECT_TRUE(fs::exists(mTop / "content" / "inside.txt"));
}

// These paths look harmless as text, and only the disk shows where they lead. That is why the
// refusal is a denied permission here and not an invalid argument.
TEST_F(HostTest, LinksThatLeadOutOfTheContentAreRefused) {
  std::ofstream(mTop / "outside" / "secret.txt") << "secret";
  Put("Scripts/real.lua", "inside");
  // One link is a file and one a folder, both leading outside; the third is relative, so it
  // resolves from its own folder to real.lua.
  fs::create_symlink(mTop / "outside" / "secret.txt", mTop / "content" / "Scripts" / "secret.lua");
  fs::create_symlink(mTop / "outside", mTop / "content" / "Elsewhere");
  fs::create_symlink("real.lua", mTop / "content" / "Scripts" / "alias.lua");
  for (const char* path : {"Scripts/secret.lua", "Elsewhere/secret.txt", "Elsewhere/new.txt"}) {
    SCOPED_TRACE(path);
    // The write modes matter most for "Elsewhere/new.txt", which does not exist yet: an open that
    // followed the folder link would create it outside.
    for (int32_t mode : {kOpenRead, kOpenWrite, kOpenReadWrite}) {
      EXPECT_EQ(mManager.Open(path, mode, 0), nullptr);
      EXPECT_EQ(mManager.GetErrorCode(), kFileErrorPermissionDenied);
    }
    EXPECT_FALSE(mManager.Exists(path));
  }
  EXPECT_EQ(savefaults::ReadHostFile(mTop / "outside" / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(mTop / "outside" / "new.txt"));

  // One that stays inside reads and writes the file it leads to.
  char* text = LoadWholeFile(mManager.Open("scripts/ALIAS.lua", kOpenRead, 0), nullptr, true, 0, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "inside");
  delete[] text;
  cStream* stream = mManager.Open("Scripts/alias.lua", kOpenWrite, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Write("rewritten", 9), 9);
  EXPECT_EQ(stream->Close(), kFileErrorNone);
  EXPECT_EQ(Slurp("Scripts/real.lua"), "rewritten");
  // A write replaces the file as a whole on Close, so the replacement has to land on real.lua.
  // Placed under the link's own name it would turn the link into a plain file and leave real.lua
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(mTop / "content" / "Scripts" / "alias.lua"));
}

TEST_F(HostTest, PlatformErrorsMapAndReadFaultsCallTheDiskErrorHandler) {
  Put("a.bin", "abcdef");
  // A fault set this way strikes one operation: the open below fails, and after the next fault is
  // used up the third open succeeds.
  Platform::FailFileOps(Platform::FileOp::Open, Platform::kErrorReadFault);
  EXPECT_EQ(mHost.Open("a.bin", kOpenRead, 0), nullptr);
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorIO);
  EXPECT_EQ(gDiskErrors, 1);

  Platform::FailFileOps(Platform::FileOp::Open, Platform::kErrorAccessDenied);
  EXPECT_EQ(mHost.Open("a.bin", kOpenRead, 0), nullptr);
  EXPECT_EQ(mHost.GetErrorCode(), kFileErrorPermissionDenied);
  // A denied access is no fault of the disk, so the handler is not called and the count stays at
  // 1.
  EXPECT_EQ(gDiskErrors, 1);

  cStream* stream = mHost.Open("a.bin", kOpenRead, 0);
  ASSERT_NE(stream, nullptr);
  Platform::FailFileOps(Platform::FileOp::Read, Platform::kErrorDataError);
  char buffer[8];
  EXPECT_EQ(stream->Read(buffer, 2), -1);
  // The handler goes by the platform's code and not by the mapped one: this error is reported as
  // unknown and yet counts as a disk error.
  EXPECT_EQ(gDiskErrors, 2);
  EXPECT_EQ(stream->GetErrorCode(), kFileErrorUnknown);  // data error has no mapping of its own

  struct Mapping {
    uint32_t platform;
    int32_t code;
  };
  // Several platform codes may share one file error, as 2 and 3 both give 2, and a code without an
  // entry, such as 123 or 1, gives -1000000.
  const Mapping mappings[] = {{2, 2},    {3, 2},    {4, 24},         {5, 13},      {6, 22},   {87, 22},  {8, 12},
                              {14, 12},  {11, 8},   {15, 19},        {20, 19},     {19, 30},  {29, 5},   {30, 5},
                              {39, 28},  {80, 17},  {183, 17},       {109, 32},    {233, 32}, {142, 16}, {148, 16},
                              {170, 16}, {145, 39}, {123, -1000000}, {1, -1000000}};
  for (const Mapping& m : mappings) EXPECT_EQ(cHostFileSystem::MapPlatformError(m.platform), m.code) << m.platform;
  // The failed read was never reset, so Close reports an error too.
  EXPECT_NE(stream->Close(), kFileErrorNone);
}

TEST_F(HostTest, AStreamStaysUnusableAfterAnErrorUntilReset) {
  Put("a.bin", "abcdef");
  cStream* stream = mManager.Open("a.bin", kOpenReadWrite, 0);
  ASSERT_NE(stream, nullptr);
  Platform::FailFileOps(Platform::FileOp::Read, Platform::kErrorAccessDenied);
  char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, 2), -1);
  EXPECT_FALSE(stream->IsUsable());
  // Refused without reaching the platform: these would succeed.
  EXPECT_EQ(stream->Read(buffer, 2), -1);
  EXPECT_EQ(stream->Write("x", 1), -1);
  EXPECT_EQ(stream->Seek(0, kSeekFromStart), -1);
  EXPECT_EQ(stream->Tell(), -1);
  EXPECT_EQ(stream->GetRemaining(), -1);
  EXPECT_EQ(stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator), nullptr);
  EXPECT_FALSE(stream->StartRead(buffer, 2));
  // The error survives other calls until it is reset.
  EXPECT_EQ(stream->GetErrorCode(), kFileErrorPermissionDenied);
  // ResetError returns the error it clears, so the caller can still learn what went wrong.
  EXPECT_EQ(stream->ResetError(), kFileErrorPermissionDenied);
  // Reading starts at "ab" because neither the failed read nor the refused calls moved the
  // position.
  EXPECT_EQ(stream->Read(buffer, 2), 2);
  EXPECT_STREQ(buffer, "ab");

  Platform::FailFileOps(Platform::FileOp::Seek, Platform::kErrorInvalidParameter);
  EXPECT_EQ(stream->Seek(1, kSeekFromStart), -1);
  // Close returns the error still held from the seek, but it closes the file all the same, as the
  // open count shows.
  EXPECT_EQ(stream->Close(), kFileErrorInvalidArgument);
  EXPECT_EQ(mHost.GetOpenCount(), 0);
}

TEST_F(HostTest, ShortWriteIsIncomplete) {
  cStream* stream = mHost.Open("w.bin", kOpenWrite, 0);
  ASSERT_NE(stream, nullptr);
  Platform::ShortenWrites(3);
  // The platform takes 3 of the 6 bytes. Write answers -1 rather than 3, so a caller need not
  // compare counts to notice the loss.
  EXPECT_EQ(stream->Write("abcdef", 6), -1);
  EXPECT_EQ(stream->Close(), kFileErrorIncompleteWrite);
}

TEST_F(HostTest, LoadWholeFileReadsTheRestAndCloses) {
  Put("ten.txt", "0123456789");
  cStream* stream = mManager.Open("ten.txt", kOpenRead, 0);
  ASSERT_NE(stream, nullptr);
  uint32_t size = 0;
  char* data = LoadWholeFile(stream, &size, true, 0, 0);
  ASSERT_NE(data, nullptr);
  // Ten bytes of text and the terminator: the size includes the added zero.
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(data[10], 0);
  EXPECT_STREQ(data, "0123456789");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(mHost.GetOpenCount(), 0);
  // The caller owns the buffer and frees it with delete[]; the stream has already been closed by
  // LoadWholeFile.
  delete[] data;

  // The rest of the stream, without a terminator.
  stream = mManager.Open("ten.txt", kOpenRead, 0);
  ASSERT_NE(stream, nullptr);
  // Skipping four of the ten bytes leaves six. Without a terminator the text has to be built from
  // data and size together.
  stream->Seek(4, kSeekFromStart);
  data = LoadWholeFile(stream, &size, false, 1, 16);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(data, size), "456789");
  delete[] data;

  // A failing read: null, size 0, closed all the same.
  stream = mManager.Open("ten.txt", kOpenRead, 0);
  Platform::FailFileOps(Platform::FileOp::Read, Platform::kErrorAccessDenied);
  // Starts at a value other than 0, so the check shows that the failure wrote the size.
  size = 99;
  EXPECT_EQ(LoadWholeFile(stream, &size, true, 0, 0), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(mHost.GetOpenCount(), 0);
  // A null stream is accepted, so the result of Open can be passed straight in without a check, as
  // other tests here do.
  EXPECT_EQ(LoadWholeFile(nullptr, &size, true, 0, 0), nullptr);
}

TEST_F(HostTest, WholeReadsMakeBlocks) {
  Put("five.txt", "hello");
  cStream* stream = mHost.Open("five.txt", kOpenRead, 1);
  ASSERT_NE(stream, nullptr);
  cMemoryBlock* block = stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kAddTerminator);
  ASSERT_NE(block, nullptr);
  // The block's size counts the terminator: five letters and the zero. So after two bytes have
  // been read, a request for 100 gets the remaining 4.
  EXPECT_EQ(block->GetSize(), 6u);
  EXPECT_STREQ(block->GetData(), "hello");
  char part[8] = {};
  EXPECT_EQ(block->Read(part, 2), 2u);
  EXPECT_EQ(block->Read(part, 100), 4u);  // never past the data
  EXPECT_EQ(block->Read(part, 1), 0u);
  // Blocks from whole reads belong to the caller, who deletes them.
  delete block;

  // Through the imitated asynchronous calls.
  stream->Seek(1, kSeekFromStart);
  // Three bytes from position 1 of "hello" are "ell". The stream then stands at 4 with one byte
  // left, so the read of two below finishes with a count of 1.
  ASSERT_TRUE(stream->StartReadWhole(3, 0, kFileSystemAlignment, kNoTerminator));
  ASSERT_TRUE(stream->FinishReadWhole(&block, true));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block->GetData(), block->GetSize()), "ell");
  delete block;
  char buffer[4] = {};
  ASSERT_TRUE(stream->StartRead(buffer, 2));
  int32_t count = 0;
  ASSERT_TRUE(stream->FinishRead(&count, true));
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(buffer, "o");
  EXPECT_EQ(stream->Close(), kFileErrorNone);
}

TEST_F(HostTest, SettingsRoundTripThroughTheManager) {
  // Opening for writing does not create folders, so this one has to exist first.
  ASSERT_TRUE(mManager.MakeDirectory("Settings"));
  {
    // The inner scope ends the saver before the file is examined and loaded again.
    cXMLSerialiser saver(mManager.Open("HOST|Settings/Test.xml", kOpenWrite, 0), cSerialiser::TextLog, 1.0f);
    ASSERT_TRUE(saver.Open());
    float hangTime = 1.25f;
    saver.BeginObject("Tweaks", cSerialiser::kObjectPlain);
    saver.Serialise("mHangTime", &hangTime, 0.0f, 10.0f);
    saver.EndObject("Tweaks");
    saver.Close();
  }
  EXPECT_EQ(mHost.GetOpenCount(), 0);  // the serialiser closed the stream
  EXPECT_EQ(Slurp("Settings/Test.xml"),
            "<Root FileVersion=\"1.0000000\">\n  <Tweaks mHangTime=\"1.2500000\" />\n</Root>\n");

  cXMLSerialiser loader(mManager.Open("settings\\test.xml", kOpenRead, 0), cSerialiser::TextLog, 1.0f);
  ASSERT_TRUE(loader.Open());
  // The name comes from the path as it was opened: separators are folded, but the case stays the
  // caller's and not the disk's.
  EXPECT_STREQ(loader.GetFileName(), "/settings/test.xml");
  float hangTime = 0.0f;
  loader.BeginObject("Tweaks", cSerialiser::kObjectPlain);
  EXPECT_TRUE(loader.Serialise("mHangTime", &hangTime, 0.0f, 10.0f));
  // Exact comparison works because 1.25 has an exact binary form and the written digits give it in
  // full.
  EXPECT_EQ(hangTime, 1.25f);
  loader.Close();

  // A file that is not there: the serialiser has no stream and says so.
  cXMLSerialiser missing(mManager.Open("Settings/None.xml", kOpenRead, 0), cSerialiser::TextLog, 1.0f);
  EXPECT_FALSE(missing.Open());
  // Without a stream there is no file name either, so the quotes in the message are empty.
  EXPECT_NE(std::string(missing.GetLogText()).find("ERROR: Couldn't load XML file `': No stream"), std::string::npos);
}

TEST_F(HostTest, WritesReachTheFileOnlyWhenClosedAfterEverySuccess) {
  Put("Saves/slot.dat", "last good");
  const fs::path file = mTop / "content" / "Saves" / "slot.dat";
  // A plain writer through the manager, in both write modes.
  for (int32_t mode : {kOpenWrite, kOpenReadWrite}) {
    SCOPED_TRACE(mode);
    // The callback has to answer true only for a save that got through completely. The helper
    // relies on that answer to judge which contents the file should hold after each fault.
    savefaults::ExpectSaveNeverLosesTheOldFile(file, "last good", [&] {
      cStream* stream = mManager.Open("Saves/slot.dat", mode, 0);
      if (stream == nullptr) return false;
      bool ok = true;
      for (const char* part : {"a new ", "slot ", "of ", "bytes"}) {
        // Once a part has failed, the remaining ones are not written.
        ok = ok && stream->Write(part, static_cast<int32_t>(strlen(part))) == static_cast<int32_t>(strlen(part));
      }
      // Close comes first in the condition so that it runs even after a failed write; with ok in
      // front, the stream would stay open.
      return stream->Close() == kFileErrorNone && ok;
    });
    EXPECT_EQ(Slurp("Saves/slot.dat"), "a new slot of bytes");
  }

  // A failed write discards the replacement even when the writer resets the
  // error and carries on; Close reports the write's error.
  cStream* stream = mManager.Open("Saves/slot.dat", kOpenWrite, 0);
  ASSERT_NE(stream, nullptr);
  Platform::FailFileOps(Platform::FileOp::Write, Platform::kErrorDiskFull);
  EXPECT_EQ(stream->Write("x", 1), -1);
  EXPECT_EQ(stream->ResetError(), kFileErrorNoSpace);
  // This write succeeds, so the error that Close returns can only come from the earlier one, which
  // the reset did not wipe out for the file's sake.
  EXPECT_EQ(stream->Write("whole", 5), 5);
  EXPECT_EQ(stream->Close(), kFileErrorNoSpace);
  EXPECT_EQ(Slurp("Saves/slot.dat"), "a new slot of bytes");

  // A stream dropped without Close leaves the file as it was and nothing
  // beside it.
  stream = mHost.Open("Saves/slot.dat", kOpenWrite, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Write("dropped", 7), 7);
  // Only Close puts the new bytes in place. Deleting the stream must therefore discard them,
  // release the open file and remove any temporary neighbour.
  delete stream;
  EXPECT_EQ(mHost.GetOpenCount(), 0);
  EXPECT_EQ(Slurp("Saves/slot.dat"), "a new slot of bytes");
  EXPECT_EQ(savefaults::FolderNames(mTop / "content" / "Saves"), std::set<std::string>{"slot.dat"});

  // A read-and-write open sees the old bytes and keeps what it does not
  // overwrite.
  stream = mManager.Open("Saves/slot.dat", kOpenReadWrite, 0);
  ASSERT_NE(stream, nullptr);
  // Position 6 is the s of "slot" in "a new slot of bytes"; the four letters there are replaced.
  EXPECT_EQ(stream->Seek(6, kSeekFromStart), 6);
  EXPECT_EQ(stream->Write("SLOT", 4), 4);
  // Until Close the new bytes are visible only through the stream, and the file on disk still
  // reads as before.
  EXPECT_EQ(Slurp("Saves/slot.dat"), "a new slot of bytes");
  EXPECT_EQ(stream->Close(), kFileErrorNone);
  EXPECT_EQ(Slurp("Saves/slot.dat"), "a new SLOT of bytes");
}

TEST_F(HostTest, SerialiserSavesNeverLoseTheLastGoodFile) {
  ASSERT_TRUE(mManager.MakeDirectory("Data"));
  // Each saver writes one object with a few fields and answers whether the
  // save got through as far as the serialiser can tell.
  auto saveFields = [](cSerialiser& saver) {
    bool ok = saver.Open();
    int32_t laps = 3;
    float best = 61.5f;
    char name[16] = "Cancun";
    // The call stands in front of ok on each line, so it is made even after a failure and the
    // object and the serialiser are still closed in order.
    ok = saver.BeginObject("Record", cSerialiser::kObjectPlain) && ok;
    ok = saver.Serialise("Laps", &laps, 0, 99) && ok;
    ok = saver.Serialise("Best", &best, 0.0f, 1000.0f) && ok;
    ok = saver.Serialise("Level", name, sizeof name) && ok;
    ok = saver.EndObject("Record") && ok;
    return saver.Close() && ok;
  };
  const struct {
    const char* name;
    bool xml;
  } forms[] = {{"Data/Record.xml", true}, {"Data/Record.bin", false}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const int writes =
        savefaults::ExpectSaveNeverLosesTheOldFile(mTop / "content" / form.name, "the last good record", [&] {
          cStream* stream = mManager.Open(form.name, kOpenWrite, 0);
          if (stream == nullptr) return false;
          if (form.xml) {
            cXMLSerialiser saver(stream, 0, 1.0f);
            const bool ok = saveFields(saver);
            // The file is replaced when its stream closes, so success inside the serialiser is not
            // enough: the result of that last step has to be checked as well.
            return saver.CloseStream() == kFileErrorNone && ok;
          }
          cBinSerialiser saver(stream, 0, 1.0f);
          const bool ok = saveFields(saver);
          return saver.CloseStream() == kFileErrorNone && ok;
        });
    // A save made of many small writes can break off between any two of them, so the count
    // confirms that the binary case really offers such points.
    if (!form.xml) {
      EXPECT_GT(writes, 5);  // the binary form writes value by value
    }
  }
  // The XML file ends up holding the complete new record. The floats carry eight significant
  // digits, so 61.5 is written as 61.500000.
  EXPECT_EQ(Slurp("Data/Record.xml"),
            "<Root FileVersion=\"1.0000000\">\n  <Record Laps=\"3\" Best=\"61.500000\" Level=\"Cancun\" />\n</Root>\n");
}

// Both threads share one host file system and one manager, so canonical paths and error codes must
// be kept per thread for each to see its own.
TEST_F(HostTest, TwoThreadsReadThroughTheSameFileSystems) {
  Put("Main/a.txt", "main");
  Put("Loader/b.txt", "loader");
  // Both threads add to this counter, so it has to be atomic. Counting also keeps a repeated
  // failure from flooding the output.
  std::atomic<int> mismatches{0};
  auto reader = [&](const char* name, const char* canonical, const char* text) {
    for (int i = 0; i < 300; ++i) {
      const char* path = mHost.GetCanonicalPath(name);
      // If the threads shared one result buffer, the other thread's path could show up here before
      // the comparison.
      if (path == nullptr || std::string(path) != canonical) ++mismatches;
      cStream* stream = mManager.Open(name, kOpenRead, 0);
      char* data = LoadWholeFile(stream, nullptr, true, 0, 0);
      if (data == nullptr || std::string(data) != text || mManager.GetErrorCode() != kFileErrorNone) ++mismatches;
      delete[] data;
    }
  };
  // The names differ in case from the files on disk. Opening still finds them, while the canonical
  // path keeps the spelling it was given.
  std::thread loader(reader, "loader\\B.TXT", "/loader/B.TXT", "loader");
  reader("main/A.txt", "/main/A.txt", "main");
  // The loader uses the fixture's objects and this function's locals by reference, so it has to
  // finish before the results are read and the test ends.
  loader.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(mHost.GetOpenCount(), 0);
}

}  // namespace
