// Save games as folders on the save drive, the keyed signature and its key.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/SaveGames.h"

namespace {

// The id of a process that has ended (and been reaped): what a killed save's
// leftover carries.
long EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return long(child);
}

class SaveGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mTop = std::filesystem::temp_directory_path() / ("zorvex_savegames_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(mTop);
    ASSERT_TRUE(Platform::SetUserDataRoot(mTop.c_str()));
    Platform::SetSignatureKey(nullptr, 0);
  }
  void TearDown() override {
    Platform::SetSignatureKey(nullptr, 0);
    Platform::ClearFileFaults();
    Platform::SetUserDataRoot(nullptr);
    std::filesystem::remove_all(mTop);
  }
  static std::string Sign(const std::string& text) {
    Platform::SignatureContext context;
    uint8_t out[Platform::kSignatureBytes];
    if (!Platform::SignatureBegin(0, &context)) return "";
    Platform::SignatureUpdate(&context, text.data(), text.size());
    Platform::SignatureEnd(&context, out);
    return std::string(reinterpret_cast<char*>(out), sizeof(out));
  }
  static std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
  }
  std::filesystem::path mTop;
};

// HMAC-SHA-1 test vectors (keyed hash of a known key and message).
TEST_F(SaveGamesTest, TheSignatureIsAKeyedHash) {
  const std::string key1(20, '\x0b');
  Platform::SetSignatureKey(reinterpret_cast<const uint8_t*>(key1.data()), key1.size());
  EXPECT_EQ(Hex(Sign("Hi There")), "b617318655057264e28bc0b6fb378c8ef146be00");
  const std::string key2 = "Jefe";
  Platform::SetSignatureKey(reinterpret_cast<const uint8_t*>(key2.data()), key2.size());
  EXPECT_EQ(Hex(Sign("what do ya want for nothing?")), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // Updates in pieces sign the same as one.
  Platform::SignatureContext context;
  uint8_t out[Platform::kSignatureBytes];
  ASSERT_TRUE(Platform::SignatureBegin(0, &context));
  Platform::SignatureUpdate(&context, "what do ya ", 11);
  Platform::SignatureUpdate(&context, "want for nothing?", 17);
  Platform::SignatureEnd(&context, out);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 20)), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // A message of many blocks, fed in pieces that start mid-block, whole
  // blocks and a tail.
  std::string longMessage(1000, '\0');
  for (size_t i = 0; i < longMessage.size(); ++i) longMessage[i] = char(i % 251);
  ASSERT_TRUE(Platform::SignatureBegin(0, &context));
  Platform::SignatureUpdate(&context, longMessage.data(), 3);
  Platform::SignatureUpdate(&context, longMessage.data() + 3, 61);
  Platform::SignatureUpdate(&context, longMessage.data() + 64, 700);
  Platform::SignatureUpdate(&context, longMessage.data() + 764, 236);
  Platform::SignatureEnd(&context, out);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 20)), "e35c71b00e4c7351bf3888e6be6eef7c0583f4ee");
  EXPECT_EQ(Hex(Sign(longMessage)), "e35c71b00e4c7351bf3888e6be6eef7c0583f4ee");
  Platform::FailSignatureBegins(1);
  EXPECT_FALSE(Platform::SignatureBegin(0, &context));
  EXPECT_FALSE(Platform::SignatureUpdate(&context, "x", 1));
}

TEST_F(SaveGamesTest, TheKeyIsMadeOnceAndKeptInTheUserDataFolder) {
  const std::string first = Sign("image");
  ASSERT_EQ(first.size(), 20u);
  const std::filesystem::path keyFile = mTop / "U" / "SignatureKey";
  ASSERT_TRUE(std::filesystem::exists(keyFile));
  EXPECT_EQ(std::filesystem::file_size(keyFile), Platform::kSignatureKeyBytes);
  // Forgotten in memory: read back from the folder, the same signature.
  Platform::SetSignatureKey(nullptr, 0);
  EXPECT_EQ(Sign("image"), first);
  // A damaged key file is not replaced: nothing is signed.
  std::ofstream(keyFile, std::ios::binary | std::ios::trunc) << "short";
  Platform::SetSignatureKey(nullptr, 0);
  EXPECT_EQ(Sign("image"), "");
  EXPECT_EQ(std::filesystem::file_size(keyFile), 5u);
}

TEST_F(SaveGamesTest, SaveGamesAreFoldersOnTheDrive) {
  Platform::SaveGameInfo info;
  EXPECT_EQ(Platform::FindFirstSaveGame("U:\\", &info), Platform::kErrorNoMoreFiles);
  char directory[64];
  ASSERT_EQ(Platform::CreateSaveGame("U:\\", "Profiles", Platform::kSaveCreateNew, directory, sizeof(directory)),
            Platform::kErrorSuccess);
  EXPECT_STREQ(directory, "U:\\Profiles\\");
  EXPECT_EQ(Platform::CreateSaveGame("U:\\", "Profiles", Platform::kSaveCreateNew, nullptr, 0),
            Platform::kErrorAlreadyExists);
  EXPECT_EQ(Platform::CreateSaveGame("U:\\", "Profiles", Platform::kSaveOpenAlways, nullptr, 0),
            Platform::kErrorSuccess);
  // A loose file on the drive (the key, say) is no save game.
  std::ofstream(mTop / "U" / "Loose") << "x";
  ASSERT_EQ(Platform::FindFirstSaveGame("U:\\", &info), Platform::kErrorSuccess);
  EXPECT_STREQ(info.directory, "U:\\Profiles\\");
  std::ofstream(mTop / "U" / "Profiles" / "Profiles") << "data";
  EXPECT_EQ(Platform::DeleteSaveGame("U:\\", "Profiles"), Platform::kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(mTop / "U" / "Profiles"));
  EXPECT_EQ(Platform::FindFirstSaveGame("U:\\", &info), Platform::kErrorNoMoreFiles);
  for (const char* bad : {"..", "a\\b", "a/b", "*", "", "x:y"}) {
    EXPECT_EQ(Platform::CreateSaveGame("U:\\", bad, Platform::kSaveCreateNew, nullptr, 0), Platform::kErrorInvalidName)
        << bad;
    EXPECT_EQ(Platform::DeleteSaveGame("U:\\", bad), Platform::kErrorInvalidName) << bad;
  }
}

// What a save stopped before its rename left: a whole new file finishes a
// missing file, anything else goes, and a running owner's is never touched.
TEST_F(SaveGamesTest, LeftoversOfEndedSavesAreFinishedOrCleared) {
  const std::filesystem::path folder = mTop / "U" / "Profiles";
  const std::string ended = std::to_string(EndedProcessId());
  struct Case {
    const char* what;
    const char* old;                     // the file's bytes, null: none
    std::vector<std::string> leftovers;  // of the ended process, in order
    bool runningOwner;                   // one more, of a process that runs
    Platform::Settled settled;
    const char* after;  // the file's bytes after, null: none
  };
  const Case cases[] = {
      {"nothing left", "old", {}, false, Platform::Settled::Nothing, "old"},
      {"a whole one beside the file", "old", {"whole"}, false, Platform::Settled::Cleared, "old"},
      {"a whole one, no file", nullptr, {"whole"}, false, Platform::Settled::Finished, "whole"},
      {"a short one, no file", nullptr, {"who"}, false, Platform::Settled::Cleared, nullptr},
      {"the newest whole one wins", nullptr, {"first", "whole", "wh"}, false, Platform::Settled::Finished, "whole"},
      {"a running owner's", nullptr, {}, true, Platform::Settled::Nothing, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (c.old != nullptr) std::ofstream(folder / "Profiles") << c.old;
    int serial = 0;
    for (const std::string& bytes : c.leftovers) {
      std::ofstream(folder / ("Profiles:new" + ended + "." + std::to_string(++serial))) << bytes;
      // Distinct times: the last written is the newest.
      std::filesystem::last_write_time(
          folder / ("Profiles:new" + ended + "." + std::to_string(serial)),
          std::filesystem::file_time_type::clock::now() + std::chrono::seconds(serial - 100));
    }
    if (c.runningOwner) std::ofstream(folder / "Profiles:new1.1") << "whole";
    Platform::Settled settled = Platform::Settled::Nothing;
    ASSERT_TRUE(Platform::SettleReplacements("U:\\Profiles\\Profiles", 5, &settled));
    EXPECT_EQ(settled, c.settled);
    if (c.after != nullptr) {
      std::ifstream in(folder / "Profiles");
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes, c.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder / "Profiles"));
    }
    size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      left += entry.path().filename().string().find(":new") != std::string::npos;
    }
    EXPECT_EQ(left, c.runningOwner ? 1u : 0u);
  }
  // A folder that is not there settles nothing.
  Platform::Settled settled = Platform::Settled::Cleared;
  EXPECT_TRUE(Platform::SettleReplacements("U:\\Missing\\Profiles", 5, &settled));
  EXPECT_EQ(settled, Platform::Settled::Nothing);
}

// A leftover no listing shows once kept the save game from being deleted.
TEST_F(SaveGamesTest, DeletingASaveGameRemovesTheLeftoversOfEndedSaves) {
  ASSERT_EQ(Platform::CreateSaveGame("U:\\", "Profiles", Platform::kSaveCreateNew, nullptr, 0),
            Platform::kErrorSuccess);
  std::ofstream(mTop / "U" / "Profiles" / ("Profiles:new" + std::to_string(EndedProcessId()) + ".3")) << "half";
  EXPECT_EQ(Platform::DeleteSaveGame("U:\\", "Profiles"), Platform::kErrorSuccess);
  EXPECT_FALSE(std::filesystem::exists(mTop / "U" / "Profiles"));
}

TEST_F(SaveGamesTest, ClusterSizeAndFreeSpace) {
  EXPECT_GT(Platform::GetDiskClusterSize("U:\\"), 0u);
  Platform::SetClusterBytes(0);
  EXPECT_EQ(Platform::GetDiskClusterSize("U:\\"), 0u);
  Platform::SetClusterBytes(Platform::kHostClusterBytes);
  Platform::SetDriveFreeSpace('U', 1000);
  uint64_t freeBytes = 0;
  ASSERT_TRUE(Platform::GetDiskFreeSpace("U:\\", &freeBytes));
  EXPECT_EQ(freeBytes, 1000u);
}

}  // namespace
