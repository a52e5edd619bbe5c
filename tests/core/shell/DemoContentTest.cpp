// The demo content in Content/ is what the start-up expects: the settings
// load cleanly, every string name has a text in every language file, the
// scripts run, and the loading image has the layout the start-up reads.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/GlobalTweaks.h"
#include "core/shell/StringTable.h"
#include "support/DebugCapture.h"

namespace {

// Runs the real start-up loaders over the shipped Content folder instead of made-up files. SetUp
// finds the folder through an environment variable, makes it the platform's content root and
// registers it as "HOST", so tests can reach the same file loose or through the mounted archive.
// The other tests load settings, string tables and scripts through their usual global entry
// points, while the image test reads its bytes straight from disk.
class DemoContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    // Skipping in SetUp also skips the test body, but TearDown still runs, so it has to work when
    // no content root was set.
    if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
    mContent = std::filesystem::path(source) / "Content";
    ASSERT_TRUE(Platform::SetContentRoot(mContent.c_str()));
    mManager.RegisterFileSystem(&mHost, "HOST");
  }
  void TearDown() override { Platform::SetContentRoot(nullptr); }

  std::filesystem::path mContent;
  // Declared before mManager and therefore destroyed after it, so the manager never outlives the
  // file system registered with it.
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mManager;
};

std::string ReadAll(cFileSystemManager& manager, const std::string& name) {
  uint32_t size = 0;
  char* data = LoadWholeFile(manager.Open(name.c_str(), kOpenRead, 0), &size, false, 0, 16);
  if (data == nullptr) return "<unreadable>";
  // Built from the size, not up to a terminator, so files with zero bytes compare in full. The
  // buffer is the caller's to free with delete[].
  std::string text(data, size);
  delete[] data;
  return text;
}

TEST_F(DemoContentTest, TheArchiveMountsAndHoldsTheLooseFilesByteForByte) {
  cArchiveFileSystem* archive = MountArchive(&mManager, "archive.xml");
  ASSERT_NE(archive, nullptr);
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mContent)) {
    const std::string relative = std::filesystem::relative(entry.path(), mContent).generic_string();
    // rfind with position 0 is a "starts with" test, and generic_string gives forward slashes on
    // every platform, so "Sections/" matches everywhere. The archive's own files, such as
    // archive.xml, are left out along with Sections.
    if (!entry.is_regular_file() || relative.rfind("Sections/", 0) == 0 || relative.rfind("archive.", 0) == 0) continue;
    EXPECT_EQ(ReadAll(mManager, "ARCHIVE|" + relative), ReadAll(mManager, "HOST|" + relative)) << relative;
    ++checked;
  }
  // Without this, an empty or wrongly chosen folder would pass with nothing compared.
  EXPECT_GT(checked, 5);
  // The test owns the mounted archive, and it must leave the manager before it is deleted, or the
  // manager would keep a dangling pointer.
  mManager.UnregisterFileSystem(archive);
  delete archive;
}

TEST_F(DemoContentTest, SettingsLoadCleanly) {
  GetGlobalTweaks() = GlobalTweaks{};
  EXPECT_TRUE(GlobalSettings::Load());
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mHangTime, 0.1f);
  EXPECT_EQ(GetGlobalTweaks().mObjectListSize_Render, 550);
}

TEST_F(DemoContentTest, EveryNameHasATextInEveryLanguageTheStartUpPicks) {
  StringTable* table = GetStringTable();
  for (int32_t language = 0; language <= 5; ++language) {
    ASSERT_TRUE(table->Load(language)) << GetLanguageCode(language);
    for (int32_t id = 0; id < table->GetCount(); ++id) {
      ASSERT_STRNE(table->GetString(id), StringTable::kMissingText) << table->GetName(id);
    }
  }
  // The loop ends with language 5 loaded, so this is the text expected from that language.
  EXPECT_STREQ(table->GetString(table->FindIndexByName("TRICK_WHEELIE")), "Trick wheelie");
  table->Unload();
}

TEST_F(DemoContentTest, TheStartUpScriptsRun) {
  DebugCapture capture;
  ClearLuaGuardFlags();
  ASSERT_TRUE(InitLuaState(0));
  // The sound scripts need the Sound table: the script tests run them.
  EXPECT_EQ(DoScript("scripts\\startup.luc", 0), nullptr);
  EXPECT_TRUE(capture.Contains("start-up script running"));
  EXPECT_FALSE(capture.Contains("undeclared"));
  CloseLuaState(0);
}

TEST_F(DemoContentTest, TheLoadingImageIsAColourMappedTarga) {
  std::ifstream in(mContent / "Sections" / "Loading.bin", std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Pixels start at byte 786: an 18-byte Targa header plus 256 palette entries of three bytes, 18
  // + 768. Stopping here also keeps the indexed reads below inside the vector.
  ASSERT_GT(bytes.size(), 786u);
  EXPECT_EQ(bytes[1], 1);   // colour map present
  EXPECT_EQ(bytes[2], 1);   // uncompressed, colour-mapped
  EXPECT_EQ(bytes[7], 24);  // three-byte palette entries
  EXPECT_EQ(bytes[16], 8);  // one index byte per pixel
  // Targa stores sizes low byte first: bytes 128 and 2 give 128 + 2 * 256 = 640.
  const size_t width = bytes[12] | bytes[13] << 8;
  const size_t height = bytes[14] | bytes[15] << 8;
  EXPECT_EQ(bytes.size(), 786 + width * height);
}

}  // namespace
