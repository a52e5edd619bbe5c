// Checks that a writer never loses the last good file: its save runs with a
// fault at each of its writes in turn (first, middle and last among them),
// then with the flush, the close and the rename failing, and each time the
// file must hold exactly its old bytes with nothing left beside it; then the
// save runs clean and must replace the file whole.
//
// The writer's save must write the same new bytes on every run; it returns
// whether it reported success (checked as far as Options say the writer can
// tell).
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Files.h"

namespace savefaults {

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::set<std::string> FolderNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

struct Options {
  // Whether the save's result tells a failed write at all (a writer without
  // a result cannot), and a failed flush, close or rename (writers that
  // close their stream after they answer cannot).
  bool reportsWriteFailure = true;
  bool reportsCommitFailure = true;
  // The drive the file lies on ('D' the content, 'U' the save drive), for
  // the full-drive case.
  char drive = 'D';
};

// Returns the number of writes a clean save made.
inline int ExpectSaveNeverLosesTheOldFile(const std::filesystem::path& file, const std::string& oldBytes,
                                          const std::function<bool()>& save, Options options = {}) {
  auto putOld = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << oldBytes; };
  putOld();
  const std::set<std::string> before = FolderNames(file.parent_path());
  auto expectUnchanged = [&](const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ReadHostFile(file), oldBytes);
    EXPECT_EQ(FolderNames(file.parent_path()), before);
  };

  // A fault at write k fails the save until k reaches the number of writes.
  int writes = 0;
  for (;; ++writes) {
    SCOPED_TRACE("fault at write " + std::to_string(writes));
    Platform::FailFileOps(Platform::FileOp::Write, Platform::kErrorWriteFault, 1, writes);
    const bool reported = save();
    Platform::ClearFileFaults();
    if (ReadHostFile(file) != oldBytes) {
      EXPECT_TRUE(reported);
      break;
    }
    if (options.reportsWriteFailure) {
      EXPECT_FALSE(reported);
    }
    expectUnchanged("write " + std::to_string(writes));
    if (writes > 100000) {
      ADD_FAILURE() << "the save never got through";
      return writes;
    }
  }
  EXPECT_GT(writes, 0) << "the save wrote nothing";
  const std::string newBytes = ReadHostFile(file);
  EXPECT_NE(newBytes, oldBytes);

  // A full drive in the middle of the save.
  putOld();
  Platform::SetDriveFreeSpace(options.drive, static_cast<int64_t>(newBytes.size() / 2));
  const bool fullReported = save();
  Platform::ClearFileFaults();
  if (options.reportsWriteFailure) {
    EXPECT_FALSE(fullReported);
  }
  expectUnchanged("a full drive");

  const Platform::FileOp commitOps[] = {Platform::FileOp::Flush, Platform::FileOp::Close, Platform::FileOp::Rename};
  for (Platform::FileOp op : commitOps) {
    Platform::FailFileOps(op, Platform::kErrorWriteFault);
    const bool reported = save();
    Platform::ClearFileFaults();
    if (options.reportsWriteFailure && options.reportsCommitFailure) {
      EXPECT_FALSE(reported);
    }
    expectUnchanged("commit step " + std::to_string(static_cast<int>(op)));
  }

  // A clean save replaces the file whole.
  EXPECT_TRUE(save());
  EXPECT_EQ(ReadHostFile(file), newBytes);
  EXPECT_EQ(FolderNames(file.parent_path()), before);
  return writes;
}

}  // namespace savefaults
