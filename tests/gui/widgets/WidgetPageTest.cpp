// A page of widgets drawn with the demo content at 640 x 480: the legend's
// strip with four prompts, a title, a fitted line of text and a picture
// with a caption. Every pixel that the texts draw lies inside its label's
// (or caption's widget's) rectangle, and every text draws. With
// ZORVEX_SCREENSHOT_DIR set the picture is written there as
// "widget_page.tga".
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/GraphicsImage.h"
#include "core/shell/Shell.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/cButtonLegend.h"
#include "gui/widgets/cDOLabel.h"
#include "gui/widgets/cDOWidget.h"

namespace guitest {
namespace {

// Draws the page twice, with and without its texts, and takes the pixels that differ as the texts'
// own. The fixture copies real fonts and textures into the test's content folder, so the test
// needs the source tree and not only generated images.
class WidgetPageTest : public GuiDrawTest {
 protected:
  // Set here and not in SetUp because the constructor runs first, so the base SetUp already finds
  // these sizes.
  WidgetPageTest() {
    mScreenWidth = 640.0f;
    mScreenHeight = 480.0f;
  }
  void SetUp() override {
    GuiDrawTest::SetUp();
    const char* source = std::getenv("ZORVEX_SOURCE_DIR");
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, which is
    // why mLegend starts as null.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path demo = std::filesystem::path(source) / "Content";
    for (const char* name :
         {"Fonts/Zorvex", "Fonts/FontSquare", "Fonts/Font32_ROC", "gui/xbox_buttons", "gui/torn_strip"}) {
      for (const char* extension : {".bog", ".bed", ".ker"}) {
        const std::filesystem::path file = demo / (std::string(name) + extension);
        // An asset need not have all three extensions; one that is absent is passed over, and a
        // missing font shows up in the Load check below.
        if (!std::filesystem::exists(file)) continue;
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ContentFolderTest::Put(std::string(name) + extension, bytes.str());
      }
    }
    const char* fonts[] = {"Fonts\\Zorvex", "Fonts\\FontSquare", "Fonts\\Font32_ROC"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(mFonts[i].Load(fonts[i])) << fonts[i];
      mText.SetFontRegister(&mFonts[i], i);
    }
    mText.mUpperCase = 0;
    const std::string strings = "SELECT Select\nBACK Back\nDELETE Delete\nEDIT Edit\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  // The legend goes before the manager that holds its page, and both go before the fonts and
  // strings that the page's texts draw from. The pointers are nulled because the base TearDown
  // still runs afterwards.
  void TearDown() override {
    delete mLegend;
    mLegend = nullptr;
    delete mManager;
    mManager = nullptr;
    for (cFont& font : mFonts) font.Unload();
    GetStringTable()->Unload();
    GuiDrawTest::TearDown();
  }
  // Clears to one fixed colour before rendering, so two calls differ only where the page itself
  // changed. Pixels are stored row by row, pixel (x, y) at y * screenWidth + x.
  std::vector<uint32_t> Frame() {
    Fill(0xFF3A5A78u);
    mManager->Render();
    std::vector<uint32_t> pixels(screenWidth * screenHeight);
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) pixels[y * screenWidth + x] = Pixel(x, y);
    return pixels;
  }

  cFont mFonts[3];
  cButtonLegend* mLegend = nullptr;
};

TEST_F(WidgetPageTest, EveryTextDrawsInsideItsRectangle) {
  cDisplayObject* page = new cDisplayObject("ID_TEST_PAGE");
  ASSERT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddImmediately));
  mLegend = new cButtonLegend(page);
  const struct {
    int32_t entry;
    const char* name;
  } prompts[] = {{12, "EDIT"}, {4, "DELETE"}, {6, "BACK"}, {7, "SELECT"}};
  // Entry 0 is the strip; the negative id shows it without a text.
  mLegend->SetEntry(0, -1, true);
  for (const auto& p : prompts) mLegend->SetEntry(p.entry, GetStringTable()->FindIndexByName(p.name), true);
  mLegend->Refresh();

  cDOLabel* title = CreateTextLabel(40, 40, 560, 56, 2, 1.5f, "Button legend", "ID_TITLE");
  cDOLabel* line = CreateTextLabel(40, 130, 300, 32, 0, 1.0f, "Ride anywhere, trick everything", "ID_LINE");
  // The flag is set after the label got its text, so the fit has to be asked for; 0 means the
  // label's own width.
  line->mFitToWidth = 1;
  line->FitText(0.0f);
  for (cDOLabel* label : {title, line}) {
    label->mpTextStrategy->mTopColour = cARGB(0.933f, 0.706f, 0.012f, 1.0f);
    label->mpTextStrategy->mBottomColour = cARGB(1.0f, 0.463f, 0.008f, 1.0f);
    ASSERT_TRUE(page->AddChild(label, cDisplayObjectList::kAddImmediately));
  }
  cDOWidget* panel = CreateSpriteWidget(220, 220, 200, 80, "ID_PANEL", "Init/White", nullptr);
  panel->mpSprite->SetColour(0.2f, 0.2f, 0.2f, 1.0f);
  panel->SetCaption("A caption over a picture");
  panel->SetCaptionColours(0.949f, 0.863f, 0.663f, 1.0f, 0.949f, 0.863f, 0.663f, 1.0f);
  // Sprite widgets are created hidden.
  panel->SetVisible(true);
  ASSERT_TRUE(page->AddChild(panel, cDisplayObjectList::kAddImmediately));
  mManager->Update(0.0f);

  const std::vector<uint32_t> shown = Frame();
  if (const char* folder = std::getenv("ZORVEX_SCREENSHOT_DIR")) {
    const std::string path = std::string(folder) + "/widget_page.tga";
    EXPECT_TRUE(Platform::WriteTargaFile(path.c_str(), shown.data(), screenWidth, screenHeight));
  }

  // The same page with every text switched off.
  std::vector<cDSText*> texts;
  std::vector<cRect> rects;
  for (cDOLabel* label : {title, line}) {
    texts.push_back(label->mpTextStrategy);
    rects.push_back(label->mRect);
  }
  for (const auto& p : prompts) {
    // GetEntryText gives null for an entry that is not shown or has no text widget, so each prompt
    // must be an entry with both.
    texts.push_back(mLegend->GetEntryText(p.entry)->mpTextStrategy);
    rects.push_back(mLegend->GetEntryText(p.entry)->mRect);
  }
  texts.push_back(panel->mpCaption);
  // The caption is a strategy of the panel and is held to the panel's rectangle.
  rects.push_back(panel->mRect);
  for (cDSText* t : texts) t->SetEnabled(false);
  const std::vector<uint32_t> bare = Frame();

  // Rectangles in pixels (left, top, right, bottom), a pixel of slack.
  auto inside = [&](uint32_t x, uint32_t y, const cRect& r) {
    // 320 and 240 are half the screen size set in the constructor. The title, 40, 40, 560, 56 in
    // pixels, has x = -0.875 and w = 1.75, giving left 39 and right 601; y = 0.6 and h = 0.2333
    // give top 39 and bottom 97. Display space has y upwards and pixels have it downwards, hence
    // the subtraction from 1.
    const float left = (r.x + 1.0f) * 320.0f - 1.0f, right = (r.x + r.w + 1.0f) * 320.0f + 1.0f;
    const float top = (1.0f - r.y - r.h) * 240.0f - 1.0f, bottom = (1.0f - r.y) * 240.0f + 1.0f;
    return float(x) >= left && float(x) < right && float(y) >= top && float(y) < bottom;
  };
  std::vector<int> drawn(rects.size(), 0);
  int outside = 0;
  for (uint32_t y = 0; y < screenHeight; ++y) {
    for (uint32_t x = 0; x < screenWidth; ++x) {
      if (shown[y * screenWidth + x] == bare[y * screenWidth + x]) continue;
      bool in = false;
      for (size_t i = 0; i < rects.size(); ++i) {
        if (!inside(x, y, rects[i])) continue;
        in = true;
        // No break: a pixel within overlapping rectangles counts for each of them.
        ++drawn[i];
      }
      outside += in ? 0 : 1;
    }
  }
  EXPECT_EQ(outside, 0);
  // Without this a text that draws nothing would pass, as it has no pixel outside either. Indexes
  // 0 and 1 are the title and the line, 2 to 5 the prompts in their order above, 6 the caption.
  for (size_t i = 0; i < rects.size(); ++i) EXPECT_GT(drawn[i], 20) << "text " << i;
}

}  // namespace
}  // namespace guitest
