// The archive: folders packed by the packing tool, mounted as "ARCHIVE" over
// the host file system, and read back through the manager. Lookups in any
// case and with either separator, stored and compressed entries whole and by
// seeks, the fallback to the host, the error codes, both header forms, the
// data-file checks, prefetched directories, reads from two threads, and the
// mended faults (records outside the data file, corrupt LZSS blocks, size
// fields that would ask for huge buffers).
#include "core/archive/cArchiveFileSystem.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/DebugOutput.h"
#include "Kiln/LzssCodec.h"
#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/archive/PrefetchedDirectory.h"
#include "core/archive/cFile.h"
#include "core/files/Files.h"
#include "support/DebugCapture.h"
#include "tools/pack/ArchivePacker.h"

namespace fs = std::filesystem;

namespace {

// The last fatal message. A test that expects a failed mount clears it first, so that a message
// from an earlier case cannot satisfy the check.
std::string gFatal;
void RecordFatal(const char* line) { gFatal = line; }

// Repeats one sentence with a changing number, so LZSS finds long matches. The number comes from
// the length so far: with seed 1 the first line says 1 and is 23 bytes long, so the next says 24.
// The loop may overshoot, and the resize cuts the text to the exact size.
std::string Compressible(size_t bytes, int seed) {
  std::string text;
  while (text.size() < bytes) text += "line " + std::to_string(text.size() % 977 + seed) + " of the map file\n";
  text.resize(bytes);
  return text;
}

// Noise that LZSS cannot shrink, so the packer stores it. The standard fixes the output of mt19937
// for a seed, which makes the bytes the same on each run.
std::string Random(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(bytes, 0);
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

// Fixture with two folders under one temporary top: "source" is what the tool packs, "content" is
// the root the host file system reads, where the archive is written. Add fills the first and
// remembers the bytes, Pack writes the archive, and Mount lays it over the host. A file therefore
// has to be added before Pack to be in the archive, while PutContent changes what the host offers
// at any time.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates tests in one process and the random number separates processes, so
    // parallel runs do not share a folder.
    static std::atomic<int> serial{0};
    mTop = fs::temp_directory_path() /
           ("zorvex_archive_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
    fs::create_directories(mTop / "content");
    // A folder with no files, so that the archive also holds a directory of length 0.
    fs::create_directories(mTop / "source" / "Empty");
    Add("Settings/Settings.xml", "<Root FileVersion=\"1.0000000\" />\n");
    Add("Levels/rio/Map.ent", Compressible(5000, 1));
    Add("Levels/rio/Noise.bin", Random(3000, 7));
    Add("Levels/rio/Big.dat", Compressible(200000, 3));
    // Rio2 and rio share their first letters when case is ignored, and each has a Map.ent, so a
    // lookup that matches only a prefix would return the wrong bytes.
    Add("Levels/Rio2/Map.ent", Compressible(4000, 2));
    Add("Levels/Rio2/Tiny.txt", "tiny");
    Add("Readme.txt", "");
    ASSERT_TRUE(Platform::SetContentRoot((mTop / "content").c_str()));
    Platform::SetDebugEcho(false);
    mManager.RegisterFileSystem(&mHost, "HOST");
    mManager.RegisterFileSystem(&mMem, "MEM");
    // With this hook in place a fatal stop leaves its message in gFatal and control returns to the
    // test, which can then check that the mount gave null.
    mPreviousStop = SetFatalStopHook(RecordFatal);
    gFatal.clear();
  }
  void TearDown() override {
    // The manager must let go of the archive before it is deleted. Tests that unmount by
    // themselves set mpArchive to null, which skips this step and makes the delete do nothing.
    if (mpArchive != nullptr) mManager.UnregisterFileSystem(mpArchive);
    delete mpArchive;
    // The hook, the content root and the debug echo are global, so they are put back for the tests
    // that follow.
    SetFatalStopHook(mPreviousStop);
    Platform::SetContentRoot(nullptr);
    Platform::SetDebugEcho(true);
    fs::remove_all(mTop);
  }

  // Writes a source file and records its bytes as the expected result. Adding the same name again
  // replaces both.
  void Add(const std::string& relative, const std::string& bytes) {
    const fs::path path = mTop / "source" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    mSources[relative] = bytes;
  }
  void PutContent(const std::string& relative, const std::string& bytes) const {
    const fs::path path = mTop / "content" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, so this alone does not tell a missing file
  // from an empty one.
  std::string Content(const std::string& relative) const {
    std::ifstream in(mTop / "content" / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Reports the tool's error text on failure and also returns the result, so that a caller can
  // stop with ASSERT_TRUE. mSummary keeps the counts of the last pack.
  bool Pack(const std::string& header, PackOptions options = PackOptions()) {
    std::string error;
    const bool packed =
        PackFolder((mTop / "source").string(), (mTop / "content" / header).string(), options, &mSummary, &error);
    EXPECT_TRUE(packed) << error;
    return packed;
  }
  // Keeps the result in mpArchive, null on failure, which is what TearDown relies on. A test that
  // mounts twice has to unmount and delete the first archive itself, or its pointer is lost.
  cArchiveFileSystem* Mount(const char* header = "archive.xml") {
    mpArchive = MountArchive(&mManager, header);
    return mpArchive;
  }

  // The whole stream, read in chunks of the given size.
  static std::string ReadAll(cStream* stream, int32_t chunk = 4096) {
    std::string text;
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
      const int32_t read = stream->Read(buffer.data(), chunk);
      // Zero is the end and a negative count an error. Both end the loop, so a failed read shows
      // up as text that is too short.
      if (read <= 0) break;
      text.append(buffer.data(), static_cast<size_t>(read));
    }
    return text;
  }
  std::string ReadFile(const char* name) {
    cStream* stream = mManager.Open(name, kOpenRead, 0);
    // A marker no source file contains, so a failed open cannot be mistaken for a file with no
    // bytes.
    if (stream == nullptr) return "<not opened>";
    const std::string text = ReadAll(stream);
    stream->Close();
    return text;
  }

  fs::path mTop;
  // Expected bytes by path, in the exact case given to Add. operator[] with a mistyped key adds an
  // empty entry instead of failing.
  std::map<std::string, std::string> mSources;
  cFileSystemManager mManager;
  cHostFileSystem mHost{{"D:", nullptr}};
  cMemFileSystem mMem;
  // Owned by the fixture; the manager only has it registered.
  cArchiveFileSystem* mpArchive = nullptr;
  PackSummary mSummary;
  FatalStopHook mPreviousStop = nullptr;
};

TEST_F(ArchiveTest, TheToolPacksEachFileStoredOrCompressedWhicheverIsSmaller) {
  ASSERT_TRUE(Pack("archive.xml"));
  EXPECT_EQ(mSummary.mFiles, 7);
  EXPECT_EQ(mSummary.mDirectories, 6);  // root, Empty, Levels, Rio2, rio, Settings
  EXPECT_EQ(mSummary.mCompressed, 3);   // the two maps and Big.dat
  // The four are Settings.xml, Noise.bin, Tiny.txt and Readme.txt: too short or too random for
  // compression to pay.
  EXPECT_EQ(mSummary.mStored, 4);
  const std::string data = Content("archive.dat");
  ASSERT_GE(data.size(), 8u);
  EXPECT_EQ(data.substr(0, 4), "iMp0");
  // These four bytes mark a finished archive; TheDataFileIsCheckedBeforeUse zeroes them and the
  // mount is refused as incomplete.
  EXPECT_EQ(data.substr(4, 4), std::string(4, '\xFF'));
  const std::string header = Content("archive.xml");
  EXPECT_NE(header.find("<Meta Filename=\"archive.dat\" HashedNames=\"false\" />"), std::string::npos) << header;
  EXPECT_NE(header.find("Compression=\"lzss\""), std::string::npos);
}

// Each fault strikes a different step of a pack over an existing archive. Afterwards header and
// data must be byte for byte the old ones and the folder must list the same names, which also
// catches temporary files left behind.
TEST_F(ArchiveTest, APackThatFailsLeavesTheOldArchiveWhole) {
  ASSERT_TRUE(Pack("archive.xml"));
  const std::string oldHeader = Content("archive.xml");
  const std::string oldData = Content("archive.dat");
  auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(mTop / "content")) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> before = names();
  // Tiny.txt grows from 4 to 17 bytes, so a new archive would differ from the old one and a
  // partial replacement would show.
  Add("Levels/Rio2/Tiny.txt", "tiny, then longer");
  // Stored: the faults are in the writing, not the compression.
  PackOptions stored;
  stored.mCompression = PackOptions::Compression::kStored;

  // The files layer's fault seam stands in for a full disk: the first
  // write, one in the middle of the data, the header's write, then the
  // flush, close and rename of the commit.
  const struct {
    Platform::FileOp op;
    uint32_t error;
    // How many operations of this kind succeed before the failing one: 0 hits the first write, 4
    // the fifth.
    int skip;
  } faults[] = {
      {Platform::FileOp::Write, Platform::kErrorDiskFull, 0},   {Platform::FileOp::Write, Platform::kErrorDiskFull, 4},
      {Platform::FileOp::Write, Platform::kErrorDiskFull, 10},  {Platform::FileOp::Open, Platform::kErrorDiskFull, 1},
      {Platform::FileOp::Flush, Platform::kErrorDiskFull, 0},   {Platform::FileOp::Flush, Platform::kErrorDiskFull, 1},
      {Platform::FileOp::Close, Platform::kErrorWriteFault, 0}, {Platform::FileOp::Rename, Platform::kErrorDiskFull, 0},
  };
  for (const auto& fault : faults) {
    // Gives each row its own number in a failure message, as the skips stay below 100.
    SCOPED_TRACE(static_cast<int>(fault.op) * 100 + fault.skip);
    Platform::FailFileOps(fault.op, fault.error, 1, fault.skip);
    std::string error;
    EXPECT_FALSE(
        PackFolder((mTop / "source").string(), (mTop / "content" / "archive.xml").string(), stored, &mSummary, &error));
    EXPECT_FALSE(error.empty());
    // Cleared before anything else touches the files, since a fault the pack did not reach would
    // otherwise hit a later step.
    Platform::ClearFileFaults();
    // Compared with EXPECT_TRUE so that a mismatch does not print whole archives, binary data
    // included.
    EXPECT_TRUE(Content("archive.xml") == oldHeader);
    EXPECT_TRUE(Content("archive.dat") == oldData);
    EXPECT_EQ(names(), before);  // nothing half-written left beside them
  }
  // A short write is a full disk too.
  Platform::ShortenWrites(2, 1);
  std::string error;
  EXPECT_FALSE(
      PackFolder((mTop / "source").string(), (mTop / "content" / "archive.xml").string(), stored, &mSummary, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  Platform::ClearFileFaults();
  EXPECT_TRUE(Content("archive.dat") == oldData);

  // The old archive still mounts; a clean pack then replaces it whole.
  ASSERT_NE(Mount(), nullptr) << gFatal;
  EXPECT_EQ(ReadFile("Levels/Rio2/Tiny.txt"), "tiny");
  mManager.UnregisterFileSystem(mpArchive);
  // Mounting makes the archive the manager's read default, so the host is set again before the old
  // archive is deleted and the next one mounted.
  mManager.SetDefaults(&mHost);
  delete mpArchive;
  mpArchive = nullptr;
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr) << gFatal;
  EXPECT_EQ(ReadFile("Levels/Rio2/Tiny.txt"), "tiny, then longer");
  EXPECT_EQ(names(), before);
}

TEST_F(ArchiveTest, NamesAreFoundInAnyCaseAndWithEitherSeparator) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  // The mounted archive becomes the read default, which is why the names below need no prefix;
  // "ARCHIVE|" in the last one picks the file system by name.
  EXPECT_EQ(mManager.GetReadDefault(), mpArchive);
  const std::string& map = mSources["Levels/rio/Map.ent"];
  for (const char* name :
       {"/Levels/rio/Map.ent", "levels/RIO/map.ENT", "\\LEVELS\\Rio\\MAP.ent", "ARCHIVE|levels\\rio/map.ent"}) {
    EXPECT_EQ(ReadFile(name), map) << name;
  }
  // Rio2 comes before rio in the directory and does not capture it.
  EXPECT_EQ(ReadFile("/levels/rio2/map.ent"), mSources["Levels/Rio2/Map.ent"]);
  EXPECT_TRUE(mManager.Exists("levels/rio2/TINY.txt"));
  EXPECT_EQ(ReadFile("Readme.txt"), "");
}

// One way to pack: the header's name, how entries are compressed, and whether the header holds
// hashed names in place of plain ones.
struct PackCase {
  const char* mpHeader;
  PackOptions::Compression mCompression;
  bool mbHashed;
};

// Runs the same round trip for each PackCase, with the source tree of ArchiveTest.
class ArchiveForms : public ArchiveTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(ArchiveForms, EveryEntryReadsBackWholeAndBySeeks) {
  PackOptions options;
  options.mCompression = GetParam().mCompression;
  options.mbHashedNames = GetParam().mbHashed;
  ASSERT_TRUE(Pack(GetParam().mpHeader, options));
  ASSERT_NE(Mount(GetParam().mpHeader), nullptr) << gFatal;
  // The flag comes from the mounted header, so this shows that the pack option survived writing
  // and reading.
  EXPECT_EQ(mpArchive->GetStore().GetHashedNames(), GetParam().mbHashed);
  // A fixed seed repeats the same offsets on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  for (const auto& [name, bytes] : mSources) {
    cStream* stream = mManager.Open(name.c_str(), kOpenRead, 0);
    ASSERT_NE(stream, nullptr) << name;
    EXPECT_EQ(stream->GetRemaining(), static_cast<int64_t>(bytes.size())) << name;
    // 333 does not divide the sizes evenly, so the last read is a short one: the 3000 bytes of
    // Noise.bin take nine full reads and one of 3 bytes.
    EXPECT_TRUE(ReadAll(stream, 333) == bytes) << name;
    // Seeks from each origin, clamped to the file. A stored entry counts
    // the offset from its end backwards; a compressed one seeks in memory.
    const int64_t size = static_cast<int64_t>(bytes.size());
    // Only compressed entries open as a cFile, so the cast tells which sign the offset from the
    // end needs. Both calls aim at size - 10; Tiny.txt, with 4 bytes, is clamped to 0.
    if (dynamic_cast<cFile*>(stream) == nullptr) {
      EXPECT_EQ(stream->Seek(10, kSeekFromEnd), size >= 10 ? size - 10 : 0);
    } else {
      EXPECT_EQ(stream->Seek(-10, kSeekFromEnd), size >= 10 ? size - 10 : 0);
    }
    EXPECT_EQ(stream->Seek(0, kSeekFromEnd), size);
    EXPECT_EQ(stream->Seek(-5, kSeekFromStart), 0);
    EXPECT_EQ(stream->Seek(size + 500, kSeekFromStart), size);
    // An entry with no bytes skips the loop, as the modulo by its size would divide by zero.
    for (int k = 0; k < 20 && size > 0; ++k) {
      const int64_t at = static_cast<int64_t>(random() % static_cast<uint32_t>(size));
      const int32_t count = static_cast<int32_t>(random() % 700);
      ASSERT_EQ(stream->Seek(at, kSeekFromStart), at);
      EXPECT_EQ(stream->Tell(), at);
      std::string chunk(static_cast<size_t>(count), 0);
      const int32_t read = stream->Read(chunk.data(), count);
      ASSERT_GE(read, 0);
      // substr cuts the expected part at the end of the file, so near the end the read must return
      // just the bytes left. Equal strings also mean equal lengths: a read that stops early fails
      // here.
      EXPECT_TRUE(chunk.substr(0, static_cast<size_t>(read)) ==
                  bytes.substr(static_cast<size_t>(at), static_cast<size_t>(count)))
          << name << " at " << at;
    }
    // A whole read after the seeks hands out the rest.
    stream->Seek(0, kSeekFromStart);
    cMemoryBlock* block = stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator);
    ASSERT_NE(block, nullptr) << name;
    EXPECT_TRUE(std::string(block->GetData(), block->GetSize()) == bytes) << name;
    // ReadWhole hands the block to the caller, who has to delete it.
    delete block;
    EXPECT_EQ(stream->Close(), kFileErrorNone);
  }
}

// Five chosen combinations, not the full product. The header names vary in ending and case, and
// both hashed cases use kLzss.
INSTANTIATE_TEST_SUITE_P(HeadersAndCompression, ArchiveForms,
                         ::testing::Values(PackCase{"archive.xml", PackOptions::Compression::kChoose, false},
                                           PackCase{"archive.xml", PackOptions::Compression::kStored, false},
                                           PackCase{"archive.xml", PackOptions::Compression::kLzss, true},
                                           PackCase{"archive.BIN", PackOptions::Compression::kChoose, false},
                                           PackCase{"archive.bin.hdr", PackOptions::Compression::kLzss, true}));

TEST_F(ArchiveTest, WholeReadsOfCompressedEntriesHandTheBufferOver) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  cStream* stream = mManager.Open("/levels/rio/big.dat", kOpenRead, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(dynamic_cast<cFile*>(stream), nullptr);
  // The first pass gives the expanded buffer away, so the second, with no seek between, must
  // expand the entry again to return the same bytes.
  for (int pass = 0; pass < 2; ++pass) {
    cMemoryBlock* block = stream->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->OwnsData());
    EXPECT_TRUE(std::string(block->GetData(), block->GetSize()) == mSources["Levels/rio/Big.dat"]);
    delete block;
  }
  // The size is still known although the expanded buffer has left with the block: Seek gives
  // 200000 without a new read.
  EXPECT_EQ(stream->Seek(0, kSeekFromEnd), 200000);
  EXPECT_EQ(stream->Tell(), 200000);
  stream->Close();
}

TEST_F(ArchiveTest, WhatTheArchiveLacksComesFromTheHost) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  // Written after the mount, so the host is asked at the time of the open and not from a list made
  // earlier.
  PutContent("Only/OnHost.txt", "host file");
  PutContent("Settings/Settings.xml", "the host's copy");
  EXPECT_EQ(ReadFile("only/onhost.txt"), "host file");
  // Present in both: the archive's.
  EXPECT_EQ(ReadFile("Settings/Settings.xml"), mSources["Settings/Settings.xml"]);
  EXPECT_TRUE(mManager.Exists("only/onhost.txt"));
  EXPECT_FALSE(mManager.Exists("nothing/x"));
  EXPECT_EQ(mManager.Open("/nothing/x", kOpenRead, 0), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorNoEntry);

  // Writes reach the host through a proxy.
  cStream* out = mManager.Open("new.txt", kOpenWrite, 0);
  ASSERT_NE(out, nullptr);
  // The stream names the archive as its file system although the bytes land on the host.
  EXPECT_EQ(out->GetFileSystem(), mpArchive);
  EXPECT_EQ(out->Write("written", 7), 7);
  EXPECT_EQ(out->Close(), kFileErrorNone);
  // Checked only after Close, when the written bytes must have reached the file.
  EXPECT_EQ(Content("new.txt"), "written");
  // The host has this file, but Delete is not passed on: the archive answers that it is read-only.
  EXPECT_FALSE(mpArchive->Delete("/new.txt"));
  EXPECT_EQ(mpArchive->GetErrorCode(), kFileErrorReadOnly);
}

TEST_F(ArchiveTest, LookupErrorCodes) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  const Store& store = mpArchive->GetStore();
  EXPECT_EQ(store.FindFile("/levels/rio"), nullptr);
  // The code is static, shared by all stores, so it is read right after the lookup it belongs to.
  EXPECT_EQ(Store::GetErrorCode(), kFileErrorIsDirectory);
  EXPECT_EQ(mManager.Open("/levels/rio", kOpenRead, 0), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorIsDirectory);
  EXPECT_EQ(store.FindFile("/nothing/x"), nullptr);
  EXPECT_EQ(Store::GetErrorCode(), kFileErrorNoEntry);

  const cArchiveDirInfo* rio = store.FindDirectory("/levels/rio");
  ASSERT_NE(rio, nullptr);
  // The same pointer for another case and a trailing slash: both spellings reach one record, whose
  // path keeps the packed case and has slashes at both ends.
  EXPECT_EQ(store.FindDirectory("/LEVELS/RIO/"), rio);
  EXPECT_STREQ(rio->GetPath(), "/Levels/rio/");
  // The root has no record that can be found by name, so the lookup fails like that of an unknown
  // path.
  EXPECT_EQ(store.FindDirectory("/"), nullptr);
  EXPECT_EQ(Store::GetErrorCode(), kFileErrorNoEntry);
  // A directory without data starts where the data before it ended.
  const cArchiveDirInfo* empty = store.FindDirectory("/Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetLength(), 0);
  EXPECT_EQ(empty->GetStart(), static_cast<int64_t>(kArchiveDataStart));
  // Every directory's data is one range: the parent's covers its children.
  const cArchiveDirInfo* levels = store.FindDirectory("/levels");
  ASSERT_NE(levels, nullptr);
  // The two checks together say that rio's range lies inside that of Levels. A directory prefetch
  // depends on this, as it can then load one range.
  EXPECT_LE(levels->GetStart(), rio->GetStart());
  EXPECT_GE(levels->GetStart() + levels->GetLength(), rio->GetStart() + rio->GetLength());
}

// The pool holds 16 outstanding reads, shared by the streams. The seventeenth is refused with its
// own error code and works once the others have finished. Entries are stored, not compressed, so
// that reads go to the data file instead of an expanded buffer.
TEST_F(ArchiveTest, TheSeventeenthAsynchronousReadFindsThePoolEmpty) {
  ASSERT_TRUE(Pack("archive.xml", {PackOptions::Compression::kStored, false, {}}));
  ASSERT_NE(Mount(), nullptr);
  std::vector<cStream*> streams;
  // All buffers exist before the first read starts and none moves afterwards, which a read still
  // under way requires.
  std::vector<std::vector<char>> buffers(17, std::vector<char>(64));
  for (int i = 0; i < 17; ++i) {
    streams.push_back(mManager.Open("/levels/rio/map.ent", kOpenRead, 0));
    ASSERT_NE(streams.back(), nullptr);
  }
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(streams[i]->StartRead(buffers[i].data(), 64)) << i;
  EXPECT_FALSE(streams[16]->StartRead(buffers[16].data(), 64));
  // ResetError returns the refusal and clears it, so the same stream can start a read further
  // down.
  EXPECT_EQ(streams[16]->ResetError(), kFileErrorTooManyAsyncOps);
  EXPECT_STREQ(FileErrorCodeText(kFileErrorTooManyAsyncOps), "Too many outstanding async ops");
  for (int i = 0; i < 16; ++i) {
    // A count that FinishRead fails to write stays -1 and does not pass for 64.
    int32_t count = -1;
    EXPECT_TRUE(streams[i]->FinishRead(&count, true));
    EXPECT_EQ(count, 64);
    EXPECT_EQ(std::string(buffers[i].data(), 64), mSources["Levels/rio/Map.ent"].substr(0, 64));
  }
  EXPECT_TRUE(streams[16]->StartRead(buffers[16].data(), 64));
  int32_t count = -1;
  EXPECT_TRUE(streams[16]->FinishRead(&count, true));
  for (cStream* stream : streams) stream->Close();
}

// Each case damages a fresh copy of the good data file and expects a null mount with its own fatal
// message.
TEST_F(ArchiveTest, TheDataFileIsCheckedBeforeUse) {
  struct Case {
    const char* mpName;
    std::function<void(std::string&)> mpEdit;
    const char* mpMessage;
  };
  const Case cases[] = {
      {"bad magic", [](std::string& data) { data[0] = 'X'; },
       "Bad Magic in Archive '/archive.dat': Archive(XMp0) != Store(iMp0)"},
      {"incomplete", [](std::string& data) { data.replace(4, 4, std::string(4, '\0')); },
       "Incomplete archive '/archive.dat' - you must rebuild it"},
      {"missing", [](std::string& data) { data.clear(); }, "Could not read Magic from Archive '/archive.dat'"},
  };
  ASSERT_TRUE(Pack("archive.xml"));
  const std::string good = Content("archive.dat");
  for (const Case& c : cases) {
    std::string data = good;
    c.mpEdit(data);
    PutContent("archive.dat", data);
    gFatal.clear();
    EXPECT_EQ(MountArchive(&mManager, "archive.xml"), nullptr) << c.mpName;
    EXPECT_NE(gFatal.find(c.mpMessage), std::string::npos) << c.mpName << ": " << gFatal;
  }
  // With the header gone the mount fails earlier, before any data file is looked at.
  fs::remove(mTop / "content" / "archive.xml");
  gFatal.clear();
  EXPECT_EQ(MountArchive(&mManager, "archive.xml"), nullptr);
  EXPECT_NE(gFatal.find("The archive header failed to open"), std::string::npos) << gFatal;
  // None of the failed mounts may leave a file system registered, as the manager would then hold a
  // pointer nobody owns.
  EXPECT_EQ(mManager.FindFileSystem("ARCHIVE"), nullptr);
}

// Mended: offsets and sizes are checked against the data file before any
// read; such an entry fails with an I/O error and never reads stray bytes.
TEST_F(ArchiveTest, RecordsOutsideTheDataFileAreRefused) {
  ASSERT_TRUE(Pack("archive.xml", {PackOptions::Compression::kStored, false, {}}));
  std::string header = Content("archive.xml");
  const std::string data = Content("archive.dat");
  // Tiny.txt is the last file before Levels/rio; move it past the end.
  const size_t tiny = header.find("Name=\"Tiny.txt\"");
  ASSERT_NE(tiny, std::string::npos);
  // 8 is the length of the searched text, Offset=", so the position is that of the first digit;
  // the 16 for CompressedSize=" below works the same way.
  const size_t offset = header.find("Offset=\"", tiny) + 8;
  // Starts 2 bytes before the end of the data file, so the 4 bytes of Tiny.txt would run 2 bytes
  // past it.
  header.replace(offset, header.find('"', offset) - offset, std::to_string(data.size() - 2));
  // Rio2 is written before rio, so the first Map.ent is Rio2's. The new size, 99999999999, does
  // not fit in 32 bits, so a reader that cut it down could take it for a smaller value.
  const size_t map = header.find("Name=\"Map.ent\"");
  const size_t size = header.find("CompressedSize=\"", map) + 16;
  header.replace(size, header.find('"', size) - size, "99999999999");
  PutContent("archive.xml", header);
  // Must exist before the mount, which is when the records are counted and the message is written.
  DebugCapture capture;
  ASSERT_NE(Mount(), nullptr);
  EXPECT_EQ(mpArchive->GetStore().GetBadRecordCount(), 2);
  EXPECT_TRUE(capture.Contains("2 records of archive '/archive.dat' lie outside its data file")) << capture.Text();
  // A bad record is an error, not a missing file: the host's copy must not be served in its place.
  PutContent("Levels/Rio2/Tiny.txt", "the host's");
  EXPECT_EQ(mManager.Open("/levels/rio2/tiny.txt", kOpenRead, 0), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorIO);
  EXPECT_EQ(mManager.Open("/levels/rio2/map.ent", kOpenRead, 0), nullptr);
  EXPECT_EQ(ReadFile("/levels/rio/map.ent"), mSources["Levels/rio/Map.ent"]);
}

// Mended: a corrupt block fails the read with an error, and its size field
// cannot ask for more memory than its data could ever fill.
TEST_F(ArchiveTest, CorruptCompressedEntriesFailTheirReads) {
  ASSERT_TRUE(Pack("archive.xml", {PackOptions::Compression::kLzss, false, {}}));
  ASSERT_NE(Mount(), nullptr);
  const cArchiveFileInfo* info = mpArchive->GetStore().FindFile("/levels/rio/big.dat");
  ASSERT_NE(info, nullptr);
  // Copied out now, since the record belongs to the archive and is gone after unmount().
  const uint32_t at = info->mOffset;
  const uint32_t blockBytes = info->GetSize();
  const std::string good = Content("archive.dat");
  auto unmount = [&] {
    mManager.UnregisterFileSystem(mpArchive);
    delete mpArchive;
    mpArchive = nullptr;
    mManager.SetDefaults(&mHost);
  };
  unmount();

  struct Case {
    const char* mpName;
    // Zero leaves the packed size as it is.
    uint32_t mSizeField;
    bool mbCutStream;
  };
  const Case cases[] = {
      {"huge size", 0x7FFFFFF0u, false},
      {"size beyond the tokens", 0u, true},
  };
  for (const Case& c : cases) {
    std::string data = good;
    // The expanded size is the 4 bytes at offset 8 of the block, and the tokens start at 12.
    // 0x7FFFFFF0 claims almost 2 GiB, far more than these tokens could produce. Replacing bytes
    // one for one keeps the offsets in the header valid.
    if (c.mSizeField != 0) data.replace(at + 8, 4, std::string(reinterpret_cast<const char*>(&c.mSizeField), 4));
    // The tokens replaced by literals of nothing: the stream runs out early.
    if (c.mbCutStream) data.replace(at + 12, blockBytes - 12, std::string(blockBytes - 12, '\xFF'));
    PutContent("archive.dat", data);
    ASSERT_NE(Mount(), nullptr) << c.mpName;
    cStream* stream = mManager.Open("/levels/rio/big.dat", kOpenRead, 0);
    // Opening succeeds because the block is expanded only at the first Read. That read gives -1,
    // and Close still reports the error.
    ASSERT_NE(stream, nullptr) << c.mpName;
    char buffer[16];
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), -1) << c.mpName;
    EXPECT_EQ(stream->Close(), kFileErrorIO) << c.mpName;
    unmount();
  }
}

TEST_F(ArchiveTest, PrefetchedDirectoriesServeTheirFilesFromMemory) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  // A directory without data gives null, just like an unknown one.
  EXPECT_EQ(mManager.PrefetchDirectory("/Empty", 1), nullptr);
  EXPECT_EQ(mManager.PrefetchDirectory("/nothing", 1), nullptr);
  EXPECT_EQ(mManager.GetErrorCode(), kFileErrorNoEntry);
  cFileSystem* first = mManager.PrefetchDirectory("/levels/rio", 1);
  ASSERT_NE(first, nullptr);
  cFileSystem* second = mManager.PrefetchDirectory("/levels/rio/", 1);
  ASSERT_NE(second, nullptr);
  // Prefetching the same directory again makes a second entry and does not share the first, so
  // each needs its own release.
  EXPECT_EQ(mpArchive->GetPrefetchCount(), 2u);
  auto* directory = static_cast<PrefetchedDirectory*>(first);

  // A stored file inside comes as a view into the loaded data.
  cStream* noise = mManager.Open("/levels/rio/noise.bin", kOpenRead, 0);
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(directory->GetOpenCount(), 1);
  cMemoryBlock* view = noise->ReadWhole(kReadToEnd, 0, kFileSystemAlignment, kNoTerminator);
  ASSERT_NE(view, nullptr);
  // The block points into the prefetched data, so the directory has to stay loaded while the view
  // is in use.
  EXPECT_FALSE(view->OwnsData());
  EXPECT_EQ(std::string(view->GetData(), view->GetSize()), mSources["Levels/rio/Noise.bin"]);
  delete view;
  // Compressed files expand from it as well.
  EXPECT_TRUE(ReadFile("/levels/rio/big.dat") == mSources["Levels/rio/Big.dat"]);
  EXPECT_EQ(ReadFile("/levels/rio2/map.ent"), mSources["Levels/Rio2/Map.ent"]);

  // Not released while a file of it is open.
  mManager.ReleaseDirectory("/levels/rio");
  // Both entries stay, although the open file belongs to only one of them.
  EXPECT_EQ(mpArchive->GetPrefetchCount(), 2u);
  noise->Close();
  EXPECT_EQ(directory->GetOpenCount(), 0);
  mManager.ReleaseDirectory("/levels/rio");
  // One call releases one of the two entries.
  EXPECT_EQ(mpArchive->GetPrefetchCount(), 1u);
  EXPECT_EQ(ReadFile("/levels/rio/map.ent"), mSources["Levels/rio/Map.ent"]);
  mManager.ReleaseDirectory("");
  EXPECT_EQ(mpArchive->GetPrefetchCount(), 0u);
}

// Three readers in fact, as the test's own thread reads too. Noise.bin is stored and the two maps
// are compressed, so both ways of reading overlap; chunks of 97 bytes make many small reads that
// can interleave.
TEST_F(ArchiveTest, TwoThreadsReadThroughTheArchiveAtOnce) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_NE(Mount(), nullptr);
  std::atomic<int> mismatches{0};
  // Worker threads only count mismatches, and the one assertion follows the joins. The lambda
  // captures by reference, so the joins must come before the end of the test.
  auto reader = [&](const char* name, const std::string& expected) {
    for (int i = 0; i < 40; ++i) {
      cStream* stream = mManager.Open(name, kOpenRead, 0);
      if (stream == nullptr || ReadAll(stream, 97) != expected) ++mismatches;
      if (stream != nullptr) stream->Close();
    }
  };
  std::thread loader(reader, "/levels/rio/noise.bin", mSources["Levels/rio/Noise.bin"]);
  std::thread other(reader, "/levels/rio/map.ent", mSources["Levels/rio/Map.ent"]);
  reader("/levels/rio2/map.ent", mSources["Levels/Rio2/Map.ent"]);
  loader.join();
  other.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ArchiveTest, TheToolRefusesNamesThatOnlyDifferInCase) {
  // Needs a temporary folder on a file system that tells case apart; elsewhere this would
  // overwrite Map.ent and leave no clash to refuse.
  Add("Levels/rio/MAP.ENT", "other");
  std::string error;
  EXPECT_FALSE(PackFolder((mTop / "source").string(), (mTop / "content" / "archive.xml").string(), PackOptions(),
                          nullptr, &error));
  EXPECT_NE(error.find("cannot be told apart"), std::string::npos) << error;
}

TEST_F(ArchiveTest, HeadersOfBothFormsShareAFolderButNeverADataFile) {
  ASSERT_TRUE(Pack("archive.xml"));
  ASSERT_TRUE(Pack("archive.bin"));
  // The data file of archive.xml is archive.dat, but archive.bin keeps its full name and gets
  // archive.bin.dat, so the second pack leaves the first one's data alone.
  EXPECT_EQ(Content("archive.bin.dat").substr(0, 4), "iMp0");
  for (const char* header : {"archive.xml", "archive.bin"}) {
    ASSERT_NE(Mount(header), nullptr) << header << ": " << gFatal;
    EXPECT_EQ(ReadFile("levels/rio/map.ent"), mSources["Levels/rio/Map.ent"]) << header;
    mManager.UnregisterFileSystem(mpArchive);
    delete mpArchive;
    mpArchive = nullptr;
    // The manager's default must be the host again before the next header is mounted.
    mManager.SetDefaultsByName("HOST");
  }

  // A data file another header names is refused, and nothing is written,
  // unless overwriting is asked for; the header itself never is one.
  const std::string xmlData = Content("archive.dat");
  struct Case {
    const char* header;
    const char* data;
    bool overwrite;
    const char* refusal;  // null: packed
  };
  // The second row shows that names are compared without case, the fourth that overwriting does
  // not lift the rule against using the header itself. The last row must stay last: it packs over
  // archive.dat, which the rows before it compare with xmlData.
  const Case cases[] = {
      {"other.bin", "archive.dat", false, "belongs to the archive header archive.xml"},
      {"other.bin", "ARCHIVE.DAT", false, "belongs to the archive header archive.xml"},
      {"other.bin", "archive.bin.dat", false, "belongs to the archive header archive.bin"},
      {"other.bin", "other.bin", true, "cannot be the header other.bin itself"},
      {"archive.bin", "archive.dat", true, nullptr},
  };
  for (const Case& c : cases) {
    PackOptions options;
    options.mDataFileName = c.data;
    options.mbOverwrite = c.overwrite;
    std::string error;
    const bool packed =
        PackFolder((mTop / "source").string(), (mTop / "content" / c.header).string(), options, nullptr, &error);
    EXPECT_EQ(packed, c.refusal == nullptr) << c.header << " " << c.data << ": " << error;
    if (c.refusal == nullptr) continue;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    // The refused rows all name other.bin, so no header of that name may appear.
    EXPECT_FALSE(fs::exists(mTop / "content" / c.header)) << c.header;
    EXPECT_TRUE(Content("archive.dat") == xmlData);
  }
}

TEST_F(ArchiveTest, AWritableCompressedFileCompressesIntoItsRawStreamWhenClosed) {
  const std::string text = Compressible(5000, 9);
  cStream* raw = mHost.Open("packed.lz", kOpenReadWrite, 0);
  ASSERT_NE(raw, nullptr);
  // The text is held until Close, which writes the compressed block to the raw stream. The test
  // closes only this file and then finds the block complete on the host.
  cFile* file = new cLzssFile(raw, true);
  EXPECT_EQ(file->Write(text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
  EXPECT_EQ(file->Close(), kFileErrorNone);
  const std::string block = Content("packed.lz");
  // More than a bare header, so there are tokens to expand below.
  ASSERT_GT(block.size(), LzssCodec::kHeaderBytes);
  EXPECT_LT(block.size(), text.size());
  std::string expanded(text.size(), 0);
  // Decompress returns the number of bytes produced. Equality with the text's size shows that the
  // block holds the whole text and fits the buffer.
  EXPECT_EQ(LzssCodec::Decompress(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                  reinterpret_cast<uint8_t*>(expanded.data()), expanded.size()),
            static_cast<int64_t>(text.size()));
  EXPECT_EQ(expanded, text);
}

}  // namespace
