// The placeholder page of a state whose page is not built yet, drawn on the
// software device at 160 x 120 with the demo content's default background
// and the fixture font: the main menu's, after two frames. It equals its
// golden image (see tests/gui/pages/PageGoldenTest.cpp for the format;
// ZORVEX_UPDATE_GOLDEN=1 writes it anew).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/spine/Spine.h"
#include "gui/GuiDrawSupport.h"

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// The tolerance is per colour channel and inclusive: a difference of 2 passes, 3 counts the pixel
// as differing.
constexpr int kTolerance = 2;

std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class PlaceholderGoldenTest : public guitest::GuiDrawTest {
 protected:
  PlaceholderGoldenTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before the fixture goes on.
    if (HasFatalFailure()) return;
    UseFixtureFont();
    std::ifstream in(Source() / "Content/Init/goat.bog", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    Put("Init/goat.bog", bytes);
    ResetFrontEndStateWords();
    mMachine = new cStateMachine(kFrontEndMachineName);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp; mMachine is then still null and the delete does
    // nothing. The machine deletes the states it holds, so the test never deletes its own.
    delete mMachine;
    ResetFrontEndStateWords();
    guitest::GuiDrawTest::TearDown();
  }
  cStateMachine* mMachine = nullptr;
};

TEST_F(PlaceholderGoldenTest, TheMainMenusPlaceholder) {
  cFrontEndState* state = cFrontEndState::CreateByIndex(10, nullptr);
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(mMachine->ChangeState(state));
  for (int frame = 0; frame < 2; ++frame) mManager->Update(1.0f / 60.0f);
  Fill(0xFF000000u);
  mManager->Render();

  std::vector<uint32_t> captured;
  // Rows run from the top and alpha is forced to opaque, so index i is pixel (i % 160, i / 160)
  // here and in the file.
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
  const std::filesystem::path path = Source() / "tests/frontend/spine/golden/placeholder_main_menu.tga";
  const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // An 18-byte TGA header for uncompressed 32-bit pixels stored from the top row. Both sizes fit
    // in one byte, so their high bytes stay 0.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = kWidth & 0xFF;
    out[14] = kHeight & 0xFF;
    out[16] = 32;
    out[17] = 0x28;
    // Low byte first: 0xFF102030 is written as 30 20 10 FF, the order the comparison below reads
    // back.
    for (uint32_t p : captured)
      for (int shift : {0, 8, 16, 24}) out.push_back(uint8_t(p >> shift));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    ASSERT_TRUE(bool(file));
    return;
  }
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> golden((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // For 160 x 120 this is 18 + 4 * 19200 = 76818 bytes. A missing file reads as empty and stops
  // here, before the loop could index past the end.
  ASSERT_EQ(golden.size(), 18 + 4 * captured.size()) << path;
  int differing = 0;
  for (size_t i = 0; i < captured.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      const int want = golden[18 + 4 * i + size_t(c)];
      const int got = int((captured[i] >> (8 * c)) & 0xFF);
      if (std::abs(want - got) > kTolerance) {
        // The break makes this a count of pixels, not channels. Only the first five are named, but
        // all are counted.
        if (differing++ < 5) ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ")";
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
