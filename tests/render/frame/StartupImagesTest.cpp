// The shell's pictures: the loading image from the program's "Loading"
// section, drawn full screen and read back through a screenshot, the
// disk-error picture, and refusal of corrupt sections.
#include "render/frame/StartupImages.h"

#include <cstdlib>
#include <filesystem>

#include "Platform/Sections.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "support/SaveFaults.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/ShaderContent.h"

namespace rendertest {
namespace {

using namespace Platform;

class StartupImagesTest : public ContentFixture {
 protected:
  void Start(float width, float height) {
    CopyShaderContent(mTop);  // the screen quad draws through the shaders
    SetVideoOverride(kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("Zorvex Rampage", 2, width, height, 32), 1);
    ASSERT_EQ(RendererStartup(), 1);
  }
  void TearDown() override {
    GraphicsShutdown();
    ClearVideoOverride();
    ContentFixture::TearDown();
  }
  // The screenshot of the front buffer as pixels, top row first.
  std::vector<uint32_t> Screenshot() {
    Renderer::SaveScreenshot("screen.tga");
    const Bytes file = Slurp("screen.tga");
    cTga tga;
    EXPECT_TRUE(tga.Read(file.data(), file.size(), true));
    const uint32_t* p = reinterpret_cast<const uint32_t*>(tga.mpPixels);
    return std::vector<uint32_t>(p, p + tga.mWidth * tga.mHeight);
  }
};

TEST_F(StartupImagesTest, LoadingScreenShowsTheSectionImage) {
  // The game's own section, copied into this test's content folder.
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(fs::path(source) / "Content" / "Sections" / "Loading.bin", std::ios::binary);
  const Bytes section((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(section.size(), size_t(kLoadingPixelOffset));
  Put("Sections/Loading.bin", section);
  const uint32_t width = section[12] | section[13] << 8, height = section[14] | section[15] << 8;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);

  Start(640.0f, 480.0f);
  uint32_t size = 0;
  const void* loaded = LoadSection("Loading", &size);
  ASSERT_NE(loaded, nullptr);
  cTexture* texture = CreateLoadingTexture(loaded, size);
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->GetName(), "LoadingCog");
  DrawStartupImage(texture, 0.0f, 0.0f, float(width), float(height));
  delete texture;
  Renderer::UnbindAllTextures();
  EXPECT_TRUE(FreeSection("Loading"));

  // Row 0 of the section is the picture's bottom row.
  const std::vector<uint32_t> shot = Screenshot();
  ASSERT_EQ(shot.size(), size_t(width) * height);
  uint32_t mismatches = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t index = section[kLoadingPixelOffset + (height - 1 - y) * width + x];
      const uint8_t* e = &section[kLoadingPaletteOffset + 3 * index];
      const uint32_t expected = index == 0 ? 0u : Argb(0, e[2], e[1], e[0]);
      mismatches += !Near(shot[y * width + x], expected, 1, true);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(StartupImagesTest, CorruptSectionsGiveNoTexture) {
  Start(32.0f, 24.0f);
  Bytes section(kLoadingPixelOffset + 4, 1);
  section[12] = 2, section[13] = 0, section[14] = 2, section[15] = 0;
  cTexture* texture = CreateLoadingTexture(section.data(), uint32_t(section.size()));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetWidth(), 2u);
  delete texture;
  EXPECT_EQ(CreateLoadingTexture(section.data(), uint32_t(section.size() - 1)), nullptr);
  section[12] = 0;
  EXPECT_EQ(CreateLoadingTexture(section.data(), uint32_t(section.size())), nullptr);
  EXPECT_EQ(CreateLoadingTexture(section.data(), 100), nullptr);
  EXPECT_EQ(CreateLoadingTexture(nullptr, 0), nullptr);
}

TEST_F(StartupImagesTest, DiskErrorScreenShowsThePictureUpright) {
  Start(512.0f, 512.0f);
  cTexture* texture = CreateDiskErrorTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->GetName(), "CorruptDisk");
  DrawStartupImage(texture, 0.0f, float(kDiskErrorSize), float(kDiskErrorSize), 0.0f);
  delete texture;
  const std::vector<uint32_t> shot = Screenshot();
  ASSERT_EQ(shot.size(), size_t(512) * 512);
  // Stored bottom row first: screen row y shows stored row 511 - y; a set bit
  // is black.
  const uint8_t* picture = GetDiskErrorPicture();
  uint32_t mismatches = 0, black = 0;
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) {
      const bool set = picture[(511 - y) * kDiskErrorRowBytes + x / 8] & (0x80 >> (x % 8));
      black += set;
      mismatches += !Near(shot[y * 512 + x], set ? 0x00000000u : 0xFFFFFFFFu, 1);
    }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(black, 1000u);
  // The disc is in the upper half, the words below it.
  EXPECT_EQ(shot[190 * 512 + 256] & 0xFFFFFF, 0u);  // the disc's slash through its centre
  EXPECT_EQ(shot[20 * 512 + 20], 0xFFFFFFFFu);
}

TEST_F(StartupImagesTest, AScreenshotNeverLosesTheLastGoodFile) {
  Start(64.0f, 48.0f);
  std::filesystem::create_directories(mTop / "Shots");
  // The screenshot answers nothing: only the bytes on disk tell.
  savefaults::Options options;
  options.reportsWriteFailure = false;
  // Every write of the save is failed in turn, however many it makes.
  savefaults::ExpectSaveNeverLosesTheOldFile(
      mTop / "Shots" / "screen.tga", "the last good screenshot",
      [] {
        Renderer::SaveScreenshot("Shots/screen.tga");
        return true;
      },
      options);
  cTga tga;
  const Bytes file = Slurp("Shots/screen.tga");
  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  EXPECT_EQ(tga.mWidth, 64u);
}

}  // namespace
}  // namespace rendertest
