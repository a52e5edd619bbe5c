// The fixture of the HUD's golden-image tests: the software device on a
// 640 x 480 screen with the demo content's GUI pictures, a session host, the
// HUD message slot, the game set-up and HUD switches at single-view values,
// a font of solid blocks, and the comparison with (or, with
// ZORVEX_UPDATE_GOLDEN=1, the writing of) an image in tests/hud/golden.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/setup/Setup.h"
#include "gui/GuiDrawSupport.h"
#include "hud/layout/Layout.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudTestSupport.h"

namespace hudtest {

inline std::filesystem::path SourceDir() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class HudDrawFixture : public guitest::GuiDrawTest {
 protected:
  static constexpr int kTolerance = 2;

  void SetUp() override {
    mScreenWidth = 640.0f;
    mScreenHeight = 480.0f;
    GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy(SourceDir() / "Content" / "gui", mTop / "gui",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    SetWorldRenderHost(&host);
    GameSetup& setup = GetGameSetup();
    mSaved[0] = setup.mMissionType;
    mSaved[1] = setup.mPlayerCount;
    mSaved[2] = int32_t(setup.mHorizontalSplit);
    setup.mMissionType = 1;
    setup.mPlayerCount = 1;
    setup.mHorizontalSplit = 1;
    GetHudSwitches() = HudSwitches();
    HudMessageSlot::Create();
  }
  void TearDown() override {
    for (cDisplayObject* object : mOwned) delete object;
    mOwned.clear();
    mText.SetFontRegister(nullptr, 1);
    mText.SetFontRegister(nullptr, 0);
    mDigits.Unload();
    HudMessageSlot::Destroy();
    GetHudSwitches() = HudSwitches();
    GameSetup& setup = GetGameSetup();
    setup.mMissionType = mSaved[0];
    setup.mPlayerCount = mSaved[1];
    setup.mHorizontalSplit = uint32_t(mSaved[2]);
    SetWorldRenderHost(nullptr);
    GuiDrawTest::TearDown();
  }

  template <typename T>
  T* Own(T* object) {
    mOwned.push_back(object);
    return object;
  }
  // A full-screen object owned by the test that the scene is drawn through,
  // so that each child is drawn in its own rectangle.
  cDisplayObject* Root() { return Own(new cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ROOT")); }
  // Steps of no time, so that every shown object is on without anything
  // moving.
  static void Settle(cDisplayObject* object) {
    object->mDisplayState = cDisplayObjectBase::ACTIVE;
    for (int i = 0; i < 4; ++i) object->Update(0.0f);
  }
  static void Step(cDisplayObject* object, float seconds) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += kFrame) object->Update(kFrame);
  }

  std::vector<uint32_t> Screen() const {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) pixels.push_back(Pixel(x, y) | 0xFF000000u);
    return pixels;
  }
  void ExpectGolden(const char* name) {
    const std::filesystem::path path = SourceDir() / "tests/hud/golden" / name;
    const std::vector<uint32_t> pixels = Screen();
    if (std::getenv("ZORVEX_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(goldenimage::WriteTarga(path, screenWidth, screenHeight, pixels)) << path;
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, screenWidth, screenHeight, &golden)) << path;
    int off = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) > kTolerance) {
          ++off;
          break;
        }
      }
    }
    EXPECT_EQ(off, 0) << name;
  }

  // Register 1 (the bars' numbers): solid blocks for the digits and a
  // blank. With letters, also marks and letters, on registers 0 and 1, so
  // that every text shows where and how large it is drawn.
  void UseDigitFont(bool letters = false) {
    std::vector<guitest::BoxSpec> boxes{{"", 0, 12, 0, 0}, {"32", 60, 0, 3, 16, 0}};
    for (int d = 0; d < 10; ++d) boxes.push_back({std::to_string(48 + d), d * 6, 0, 5, 16 - d, 0});
    if (letters) {
      for (int c : {'+', '-', '.', ':', '/'}) boxes.push_back({std::to_string(c), 66, 0, 2, 4, 0});
      for (int c = 'A'; c <= 'Z'; ++c) boxes.push_back({std::to_string(c), 70, 0, 5, 12, 0});
      for (int c = 'a'; c <= 'z'; ++c) boxes.push_back({std::to_string(c), 76, 0, 4, 9, 0});
    }
    PutFont("Fonts/Digits", boxes);
    ASSERT_TRUE(mDigits.Load("Fonts\\Digits"));
    mText.SetFontRegister(&mDigits, 1);
    if (letters) mText.SetFontRegister(&mDigits, 0);
  }

  cFont mDigits;
  SessionHost host;
  std::vector<cDisplayObject*> mOwned;
  int32_t mSaved[3] = {};
};

}  // namespace hudtest
