// The boxes drawn on the software device with the demo content (fonts, box
// pictures, English strings) at 160 x 120: each frame equals its golden
// image. The demo mission's description wraps into the seven-line notice.
//
// Golden images are uncompressed 32-bit Targa files in golden/ beside this
// test. ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing (look at
// them before committing them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/frame/Frame.h"
#include "support/GoldenImage.h"
#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;

// A frame is 160 x 120 = 19200 pixels, the size ExpectGolden demands of both the capture and the
// stored image.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// The largest difference allowed in each colour channel: 0x80 against 0x82 passes, 0x80 against
// 0x83 does not.
constexpr int kTolerance = 2;

// Needs ZORVEX_SOURCE_DIR in the environment; the demo content and the golden images are both
// looked up below it.
std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class BoxGoldenTest : public BoxTest {
 protected:
  // Set in the constructor, which GoogleTest runs before SetUp, so the small screen size is known
  // when the base fixtures start.
  BoxGoldenTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    BoxTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // checked before going on.
    if (HasFatalFailure()) return;
    const std::filesystem::path content = Source() / "Content";
    std::filesystem::copy(content / "gui", mTop / "gui",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(mTop / "Fonts");
    for (const char* name : {"Zorvex", "FontSquare"})
      for (const char* extension : {".bog", ".bed", ".ker"})
        std::filesystem::copy_file(content / "Fonts" / (std::string(name) + extension),
                                   mTop / "Fonts" / (std::string(name) + extension),
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(mMain.Load("Fonts\\Zorvex"));
    ASSERT_TRUE(mSquare.Load("Fonts\\FontSquare"));
    mText.SetFontRegister(&mMain, 0);
    mText.SetFontRegister(&mSquare, 1);
    mText.mpFont = &mMain;
    mText.mUpperCase = 0;
    std::ifstream in(content / "Strings" / "text_en_GB.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string strings = bytes.str();
    // Replaces BoxTest's short string list as the source of texts: names such as PAUSE_RESTARTSURE
    // are not in that list.
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    // Capture finds the test through this pointer, so it is set before the hook is installed and
    // cleared after the hook is removed.
    sGolden = this;
    Renderer::SetFrameHook(&Capture);
  }
  void TearDown() override {
    Renderer::SetFrameHook(nullptr);
    sGolden = nullptr;
    mMain.Unload();
    mSquare.Unload();
    BoxTest::TearDown();
  }
  // Runs as the renderer's frame hook and copies the screen once, when the host frame number
  // equals mCaptureFrame. A later call finds mCaptured filled and leaves it alone. Alpha is forced
  // to 0xFF, so it plays no part in the images.
  static void Capture() {
    BoxGoldenTest* t = sGolden;
    if (t == nullptr || t->mFrame != t->mCaptureFrame || !t->mCaptured.empty()) return;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) t->mCaptured.push_back(t->Pixel(x, y) | 0xFF000000u);
  }
  // Compares the captured frame with its stored image, or writes that image when updating. The
  // ASSERTs return only from this helper, not from the calling test, so the tests call it last.
  void ExpectGolden(const char* name) {
    ASSERT_EQ(mCaptured.size(), size_t(kWidth * kHeight)) << "no frame captured";
    const std::filesystem::path path = Source() / "tests/gui/boxes/golden" / (std::string(name) + ".tga");
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, mCaptured));
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden))
        << path << " is missing or not a " << kWidth << " x " << kHeight << " Targa";
    int differing = 0;
    for (size_t i = 0; i < golden.size(); ++i) {
      bool same = true;
      for (int shift : {0, 8, 16})
        same = same && std::abs(int((mCaptured[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) <= kTolerance;
      // The counter rises only for differing pixels, and just the first five are reported one by
      // one; the check after the loop gives the total. Index 325 is pixel (5, 2), since 325 = 2 *
      // 160 + 5.
      if (!same && differing++ < 5)
        ADD_FAILURE() << name << " pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << mCaptured[i]
                      << ", golden " << golden[i];
    }
    EXPECT_EQ(differing, 0) << name;
  }

  // The frame hook is a plain function without a context argument, so the running test is reached
  // through a static pointer.
  static inline BoxGoldenTest* sGolden = nullptr;
  cFont mMain, mSquare;
  // Tests set this to a frame at which their box is still open, before the scripted A closes it.
  int mCaptureFrame = 5;
  std::vector<uint32_t> mCaptured;
};

TEST_F(BoxGoldenTest, YesNoBox) {
  // A goes down at frame 8, after the picture is taken at frame 5, and ends the modal loop inside
  // Show.
  Tap(8, "A");
  int32_t answer = -9;
  auto* box = new cScalingMessageBox(2, 0, 0.0f, 0);
  box->mDim = 1;
  box->SetTitle(BoxString("PAUSE_RESTARTSURE"));
  box->AddOption(BoxString("YES"));
  box->AddOption(BoxString("NO"));
  box->SetSelection(0);
  box->SetResultTarget(&answer);
  box->Show();
  // With YES selected the answer is 1, not the option's index 0. The starting value -9 shows that
  // the box really wrote a result.
  EXPECT_EQ(answer, 1);
  ExpectGolden("yes_no_box");
}

TEST_F(BoxGoldenTest, ListBox) {
  Tap(8, "A");
  int32_t answer = -9;
  auto* box = new cScalingMessageBox(3, 0, 0.0f, 0);
  box->mDim = 1;
  box->SetTitle(BoxString("MESSAGEBOX_MISSIONSTART"));
  for (const char* name : {"MESSAGEBOX_RETRY", "MESSAGEBOX_QUITTOMAIN", "BACK"}) box->AddOption(BoxString(name));
  box->SetResultTarget(&answer);
  box->Show();
  EXPECT_EQ(answer, 0);
  ExpectGolden("list_box");
}

TEST_F(BoxGoldenTest, DemoMissionNoticeHasSevenLinesAndArrows) {
  // This assignment replaces the whole script, so it has to come before Tap, which appends. DOWN
  // is held from frame 2 to 4 and the picture follows at frame 6.
  mSteps = {{2, 0, "press", "DOWN"}, {4, 0, "release", "DOWN"}};
  Tap(10, "A");
  mCaptureFrame = 6;
  int32_t answer = -9;
  auto* box = new cScalingMessageBox(0, 1, 0.0f, 0);
  box->mDim = 1;
  box->mBackEnabled = 0;
  box->SetTitle(BoxString("MESSAGEBOX_MISSIONSTART"));
  box->SetNoticeText(BoxString("DESIGNER_CANCUN_SAND_INTRO"));
  EXPECT_EQ(box->mLineCount, 7);
  EXPECT_NE(box->mpUpArrow, nullptr);
  box->SetResultTarget(&answer);
  box->Show();
  EXPECT_EQ(answer, 0);
  ExpectGolden("notice_box");
}

TEST_F(BoxGoldenTest, OpenPopup) {
  // The 0.2 s zoom takes 12 frames at 60 Hz, so at frame 16 the popup is fully open, and A at
  // frame 18 has not yet answered it.
  mCaptureFrame = 16;
  Tap(18, "A");
  auto* popup = new cPopupBox(0.2f, "PadRemovedDialog");
  popup->SetTitle(BoxString("PAD_REMOVED_TITLE"));
  ASSERT_TRUE(popup->SetMessageFormatted(BoxString("PAD_REMOVED_SPECIFIC_PORT_XBOX"), 1));
  popup->ShowYesNo(1, 0);
  EXPECT_EQ(popup->RunModal(), 1);
  ExpectGolden("popup_open");
}

TEST_F(BoxGoldenTest, RushBox) {
  Tap(8, "A");
  StringTable* table = GetStringTable();
  std::vector<RushTask> tasks;
  for (const char* name : {"MESSAGEBOX_RETRY", "PAUSE_RESTART", "PAUSE_TRICK_LIST"}) {
    RushTask task;
    task.mNameId = uint16_t(table->FindIndexByName(name));
    task.mDetailId = uint16_t(table->FindIndexByName("SELECT_BUTTON"));
    // The size is read before the push, so it equals the index of the task being built: only the
    // second task is marked done.
    task.mDone = tasks.size() == 1 ? 1 : 0;
    tasks.push_back(task);
  }
  auto* box = new cRushMessageBox(tasks.data(), int32_t(tasks.size()));
  EXPECT_EQ(box->RunModal(), 1);
  ExpectGolden("rush_box");
}

TEST_F(BoxGoldenTest, CarouselMidSlide) {
  auto* selector = new cArrowSelector("ID_HORIZCAROUSEL", 3);
  ASSERT_TRUE(mManager->AddObject(selector, cDisplayObjectList::kAddImmediately));
  StringTable* table = GetStringTable();
  const char* names[3] = {"MESSAGEBOX_RETRY", "PAUSE_RESTART", "PAUSE_TRICK_LIST"};
  for (int32_t i = 0; i < 3; ++i) selector->SetEntry(uint32_t(table->FindIndexByName(names[i])), i);
  ASSERT_NE(selector->mpArrowTexture, nullptr);
  ASSERT_NE(selector->mpPressedTexture, nullptr);
  selector->Update(1.0f / 60.0f);
  selector->StepForward(0);
  // 20 updates of 1/60 s are about 0.33 s, a little under half of the 0.7 s slide, so the texts
  // are caught between two places.
  for (int i = 0; i < 20; ++i) mManager->Update(1.0f / 60.0f);
  mManager->ClearTarget(7);
  mManager->Render();
  // No modal loop runs here, so HostFrame has not advanced mFrame from 0 and Capture would refuse
  // the picture. Setting the number by hand after Render lets the direct call through.
  mFrame = mCaptureFrame;
  Capture();
  ExpectGolden("carousel_mid_slide");
}

}  // namespace
