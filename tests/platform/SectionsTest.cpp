// Loadable sections as content files: names, sharing between users, and
// refusals; and the video settings with their override.
#include "Platform/Sections.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "Platform/Video.h"

namespace fs = std::filesystem;

namespace {

// Runs the section loader against real files in a fresh temporary folder, and checks the video
// settings with an override set and then cleared. The fixture makes that folder the content root,
// and Put writes a section as Sections/name.bin, so a test must put a file before LoadSection can
// find it. TearDown frees no sections, so each test gives back the loads it made.
class SectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mTop = fs::temp_directory_path() / ("zorvex_sections_" + std::to_string(std::random_device{}()));
    fs::create_directories(mTop / "Sections");
    ASSERT_TRUE(Platform::SetContentRoot(mTop.c_str()));
    Platform::SetDebugEcho(false);
  }
  void TearDown() override {
    Platform::SetDebugEcho(true);
    Platform::SetContentRoot(nullptr);
    fs::remove_all(mTop);
  }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(mTop / "Sections" / (name + ".bin"), std::ios::binary) << bytes;
  }
  fs::path mTop;
};

TEST_F(SectionsTest, LoadsShareAndFreeWithTheLastUser) {
  Put("Loading", "picture");
  uint32_t size = 0;
  const void* first = Platform::LoadSection("Loading", &size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(std::string(static_cast<const char*>(first), size), "picture");
  // A second load returns the same pointer and counts one more user, and a null size is accepted.
  // Two loads therefore allow two frees, and the third is refused.
  EXPECT_EQ(Platform::LoadSection("Loading", nullptr), first);
  EXPECT_TRUE(Platform::FreeSection("Loading"));
  EXPECT_TRUE(Platform::FreeSection("Loading"));
  EXPECT_FALSE(Platform::FreeSection("Loading"));
  // Names are found without regard to case, like every content file.
  EXPECT_NE(Platform::LoadSection("loading", &size), nullptr);
  EXPECT_TRUE(Platform::FreeSection("loading"));
}

TEST_F(SectionsTest, RefusesBadNamesMissingAndEmptySectionsAndOverflow) {
  // Starts at 5 so that the zero checked below must have been written by the refused load.
  uint32_t size = 5;
  for (const char* name : {"", "..", "a/b", "a\\b", "x.bin", "D:Loading", "name with space",
                           "a_name_that_is_far_too_long_for_a_section"}) {
    EXPECT_EQ(Platform::LoadSection(name, &size), nullptr) << name;
    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(Platform::LoadSection(nullptr, &size), nullptr);
  EXPECT_EQ(Platform::LoadSection("Missing", &size), nullptr);
  Put("Empty", "");
  EXPECT_EQ(Platform::LoadSection("Empty", &size), nullptr);
  // Puts one file more than the limit, so the last load is refused for want of room and not for a
  // missing file.
  for (uint32_t i = 0; i <= Platform::kMaxSections; ++i) Put("S" + std::to_string(i), "x");
  for (uint32_t i = 0; i < Platform::kMaxSections; ++i)
    EXPECT_NE(Platform::LoadSection(("S" + std::to_string(i)).c_str(), nullptr), nullptr);
  EXPECT_EQ(Platform::LoadSection(("S" + std::to_string(Platform::kMaxSections)).c_str(), nullptr), nullptr);
  for (uint32_t i = 0; i < Platform::kMaxSections; ++i)
    EXPECT_TRUE(Platform::FreeSection(("S" + std::to_string(i)).c_str()));
}

TEST(VideoSettings, OverrideReplacesTheSettings) {
  Platform::SetVideoOverride(Platform::kVideoStandardPalI, Platform::kVideoFlagPal60 | Platform::kVideoFlagWidescreen);
  EXPECT_EQ(Platform::GetVideoStandard(), Platform::kVideoStandardPalI);
  EXPECT_EQ(Platform::GetVideoFlags(), 0x41u);
  // Without the override the exact standard is not known here, so only its range is checked.
  Platform::ClearVideoOverride();
  const uint32_t standard = Platform::GetVideoStandard();
  EXPECT_TRUE(standard >= Platform::kVideoStandardNtscM && standard <= Platform::kVideoStandardPalI);
}

}  // namespace
