// The demo content's fonts as the start-up loads them: each of the three
// loads with its kerning and a glyph for every Latin-1 character, and a line
// drawn with the main font lies within the bounds it measured. The button
// atlas holds every frame the markup and the button legend name.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/GuiDrawSupport.h"
#include "render/device/Device.h"

namespace guitest {
namespace {

class DemoFontContentTest : public GuiDrawTest {
 protected:
  // The pixel conversions in the measured-bounds test are written for this size, 160 and 120 being
  // its halves, so they have to change together.
  DemoFontContentTest() {
    mScreenWidth = 320.0f;
    mScreenHeight = 240.0f;
  }
  // Copies the real font and atlas files from the source tree into the test's own content, so that
  // the tests can load them by their usual relative names. The base class is set up first.
  void SetUp() override {
    GuiDrawTest::SetUp();
    // The test run has to supply this variable. Without it the fatal assertion ends SetUp, and
    // gtest then does not run the test body.
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path demo = std::filesystem::path(source) / "Content";
    for (const char* name : {"Fonts/Zorvex", "Fonts/FontSquare", "Fonts/Font32_ROC", "gui/xbox_buttons"}) {
      for (const char* extension : {".bog", ".bed", ".ker"}) {
        const std::filesystem::path file = demo / (std::string(name) + extension);
        // Not every name needs all three files, so a missing one is passed over here. If it was
        // needed, the test that loads it fails instead.
        if (!std::filesystem::exists(file)) continue;
        // Binary mode matters: in text mode Windows translates line endings, which would damage
        // the data.
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ContentFolderTest::Put(std::string(name) + extension, bytes.str());
      }
    }
  }
};

TEST_F(DemoFontContentTest, TheThreeFontsLoadWithKerning) {
  for (const char* name : {"Fonts\\Zorvex", "Fonts\\FontSquare", "Fonts\\Font32_ROC"}) {
    cFont font;
    ASSERT_TRUE(font.Load(name)) << name;
    EXPECT_NE(font.GetKerning(), nullptr) << name;
    for (int c = 32; c < 256; ++c) {
      // 127 to 159 are control codes in Latin-1 and have nothing to draw. That leaves 32 to 126
      // and 160 to 255, 191 characters in each font.
      if (c >= 127 && c < 160) continue;
      EXPECT_TRUE(cFont::HasBox(font.GetGlyph(c))) << name << " " << c;
    }
    // One line cell high, the baseline evened out across the rows.
    EXPECT_EQ(font.GetGlyph('A').mHeight, font.GetGlyph('g').mHeight) << name;
    // Two characters from far apart in the table must share one baseline, or letters on the same
    // line would sit at different heights.
    EXPECT_EQ(font.GetGlyph('A').mYOffset, font.GetGlyph(255).mYOffset) << name;
    EXPECT_GT(font.GetGlyph('A').mYOffset, 0.5f * font.GetGlyph('A').mHeight) << name;
  }
}

TEST_F(DemoFontContentTest, ALineOfTheMainFontLiesInItsMeasuredBounds) {
  cFont font;
  ASSERT_TRUE(font.Load("Fonts\\Zorvex"));
  mText.mpFont = &font;
  mText.mUpperCase = 0;
  mText.mXScale = mText.mYScale = 1.0f;
  // White on the black fill lets Extent find the text as whatever differs from the background.
  mText.mTopColour = mText.mBottomColour = 0xFFFFFFFFu;
  const char* line = "Zorvex: Ride (jump)!";
  cTextRenderer::Bounds bounds;
  ASSERT_TRUE(mText.MeasureText(line, &bounds));
  mText.mX = -0.8f;
  mText.mY = 0.0f;
  Fill(0xFF000000u);
  mText.DrawText(line);
  const PixelBox box = Extent(0xFF000000u);
  // An empty extent could pass the containment checks below without anything having been drawn, so
  // this has to stop the test first.
  ASSERT_GT(box.right, box.left);
  // Display units to pixels of the 320 x 240 screen, a pixel of slack.
  const auto px = [](float x) { return (x + 1.0f) * 160.0f; };
  // Display y runs upwards and pixel rows downwards, hence 1 - y. The bounds are negated because
  // they are measured downwards from mY, which is 0 here and drops out of the sum.
  const auto py = [](float y) { return (1.0f - y) * 120.0f; };
  EXPECT_GE(box.left, px(-0.8f) - 1.0f);
  EXPECT_LE(box.right, px(-0.8f + bounds.mWidth) + 1.0f);
  EXPECT_GE(box.top, py(-bounds.mTop) - 1.0f);
  EXPECT_LE(box.bottom, py(-bounds.mBottom) + 1.0f);
  // And it fills most of them.
  EXPECT_GT(box.right - box.left, 0.9f * bounds.mWidth * 160.0f);
  font.Unload();
}

TEST_F(DemoFontContentTest, TheButtonAtlasHoldsEveryNamedFrame) {
  cTexture* atlas = mTextures.LoadTexture("gui/xbox_buttons", 32768, 1, 0, -1);
  ASSERT_NE(atlas, nullptr);
  mLoaded.push_back(atlas);
  // This list is written out by hand, so a frame newly named by the markup or the legend is
  // checked only once it is added here as well.
  for (const char* frame : {"button select",
                            "button lstick",
                            "button rstick",
                            "button lup",
                            "button lright",
                            "button ldown",
                            "button lleft",
                            "button ltrigger",
                            "button rtrigger",
                            "button ltrigger french",
                            "button rtrigger french",
                            "button ltrigger spanish",
                            "button rtrigger spanish",
                            "button ltrigger italian",
                            "button rtrigger italian",
                            "button rup",
                            "button rright",
                            "button rdown",
                            "button rleft",
                            "button white",
                            "button black",
                            "button back",
                            "arrow left",
                            "arrow right",
                            "arrow up",
                            "arrow down",
                            "dpad updown",
                            "dpad leftright",
                            "dpad fullset"}) {
    // FindBox gives null for a name the atlas does not have. EXPECT rather than ASSERT lets one
    // run report all the missing frames.
    EXPECT_NE(atlas->FindBox(frame), nullptr) << frame;
  }
}

}  // namespace
}  // namespace guitest
