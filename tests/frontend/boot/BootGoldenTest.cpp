// Every boot page drawn after two frames: the language page, the 50/60 Hz
// question, the legal screen in English, the safety screen in French, the
// sound logo and press start. Each equals its golden image
// (tests/frontend/boot/golden).
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/boot/Boot.h"

namespace {

using fegolden::FrontEndGoldenTest;

TEST_F(FrontEndGoldenTest, EveryBootPage) {
  InstallBootStates();
  Check(0, "boot/golden/language_select.tga", 2, 1.0f / 60.0f);
  Check(1, "boot/golden/testing_hz.tga", 2, 1.0f / 60.0f);
  Check(5, "boot/golden/legal_english.tga", 2, 1.0f / 60.0f);
  GameLanguage = 2;
  Check(6, "boot/golden/safety_french.tga", 2, 1.0f / 60.0f);
  GameLanguage = 0;
  Check(7, "boot/golden/sound_logo.tga", 2, 1.0f / 60.0f);
  Check(8, "boot/golden/press_start.tga", 2, 1.0f / 60.0f);
  for (int32_t i = 0; i <= 8; ++i) {
    SetFrontEndPageMaker(i, nullptr);
    SetFrontEndStateStep(i, nullptr);
  }
}

}  // namespace
