// The fixture of the front end's golden images: pages drawn on the software
// device at 160 x 120 with the demo content's GUI pictures and the fixture
// font, compared with Targa files below tests/frontend
// (ZORVEX_UPDATE_GOLDEN=1 writes them anew).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/spine/Spine.h"
#include "gui/GuiDrawSupport.h"
#include "gui/pages/Pages.h"
#include "support/GoldenImage.h"

namespace fegolden {

inline constexpr uint32_t kWidth = 160;
inline constexpr uint32_t kHeight = 120;
inline constexpr int kTolerance = 2;

inline std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

// Draws front-end pages with the demo content's GUI pictures.
class FrontEndGoldenTest : public guitest::GuiDrawTest {
 protected:
  FrontEndGoldenTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    UseFixtureFont();
    for (const char* folder : {"gui", "Init"}) {
      for (const auto& entry : std::filesystem::directory_iterator(Source() / "Content" / folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Put(std::string(folder) + "/" + entry.path().filename().string(), bytes);
      }
    }
    ResetFrontEndStateWords();
    ResetFrontEndWords();
    mMachine = new cStateMachine(kFrontEndMachineName);
  }
  void TearDown() override {
    delete mMachine;
    ResetFrontEndStateWords();
    ResetFrontEndWords();
    guitest::GuiDrawTest::TearDown();
  }
  // The state built, updated for the frames and drawn; the picture
  // compared with the golden image of that name. prepare (may be null)
  // acts on the state's page after its first frame.
  // The state built, updated for the frames and drawn; Leave ends it.
  void Draw(int32_t index, int frames, float dt, void (*prepare)(cDisplayObject* page) = nullptr) {
    cFrontEndState* state = cFrontEndState::CreateByIndex(index, nullptr);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(mMachine->ChangeState(state));
    GetFrontEndDoors().mDoorsEnabled = 0;
    for (int frame = 0; frame < frames; ++frame) {
      mManager->Update(dt);
      if (frame == 0 && prepare != nullptr) prepare(state->mpPage);
    }
    Fill(0xFF000000u);
    mManager->Render();
  }
  void Leave() {
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
  // Pixels of the box (x0, y0) to (x1, y1), exclusive, at 160 x 120, whose
  // every channel passes the test.
  template <typename Test>
  int CountPixels(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Test test) const {
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y) {
      for (uint32_t x = x0; x < x1; ++x) {
        const uint32_t p = Pixel(x, y);
        if (test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF))) ++n;
      }
    }
    return n;
  }
  void Check(int32_t index, const char* golden, int frames, float dt, void (*prepare)(cDisplayObject* page) = nullptr) {
    SCOPED_TRACE(golden);
    Draw(index, frames, dt, prepare);
    if (HasFatalFailure()) return;
    std::vector<uint32_t> captured;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = Source() / "tests/frontend" / golden;
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      EXPECT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, captured));
    } else {
      std::vector<uint32_t> expected;
      EXPECT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &expected)) << path;
      expected.resize(captured.size());
      int differing = 0;
      for (size_t i = 0; i < captured.size(); ++i) {
        for (int shift : {0, 8, 16}) {
          const int want = int((expected[i] >> shift) & 0xFF);
          const int got = int((captured[i] >> shift) & 0xFF);
          if (std::abs(want - got) > kTolerance) {
            if (differing++ < 5) ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ")";
            break;
          }
        }
      }
      EXPECT_EQ(differing, 0);
    }
    Leave();
  }
  cStateMachine* mMachine = nullptr;
};

}  // namespace fegolden
