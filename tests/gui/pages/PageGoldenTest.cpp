// The page base drawn on the software device at 160 x 120 with the demo
// content's pictures and front-end particles: a page with its background,
// title and fire and smoke after 30 frames, and a bare page with the
// default background. Each equals its golden image.
//
// Golden images are uncompressed 32-bit Targa files in golden/ beside this
// test. ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing (look at
// them before committing them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kiln/cHandleTable.h"
#include "core/shell/Shell.h"
#include "gui/GuiDrawSupport.h"
#include "gui/pages/Pages.h"
#include "gui/scene/Scene.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "support/GoldenImage.h"

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// The largest difference allowed in each colour channel: 100 against 102 passes, 100 against 103
// counts as a differing pixel.
constexpr int kTolerance = 2;
constexpr float kSixtieth = 1.0f / 60.0f;

// The environment variable must be set: getenv returns null otherwise, and a path cannot be made
// from null.
std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class PageGoldenTest : public guitest::GuiDrawTest {
 protected:
  // The size is set in the constructor because GoogleTest runs that before SetUp, so the base
  // SetUp already finds it.
  PageGoldenTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    UseFixtureFont();
    // The real content is copied into the fixture's files under the same names, so the loaders
    // below find it by its usual paths.
    for (const char* file : {"Init/goat.bog", "gui/tyre_tread.bog", "Particles/particles.bog",
                             "Particles/particles.bed", "Settings/FEParticles.xml"}) {
      std::ifstream in(Source() / "Content" / file, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A file that cannot be opened reads as no bytes, so this also catches a missing one and
      // names it.
      ASSERT_FALSE(bytes.empty()) << file;
      Put(file, bytes);
    }
    const std::string strings = "SELECT AB!BA\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    RegisterParticleClasses();
    // The particle classes are registered and the manager exists before the loader runs, since
    // loading the file fills that manager with systems.
    mParticles = new ParticleManager(30);
    ParticleSystemLoader loader;
    ASSERT_TRUE(loader.LoadFile("Settings\\FEParticles.xml"));
    GetFrontEndDoors() = FrontEndDoorWords();
  }
  void TearDown() override {
    delete mManager;  // the effects go before the systems
    // Cleared so that the base TearDown does not meet a pointer to the deleted manager.
    mManager = nullptr;
    delete mParticles;
    GetStringTable()->Unload();
    guitest::GuiDrawTest::TearDown();
  }
  // Time moves in fixed steps and only the last state is drawn, so the picture does not depend on
  // the machine's speed. Thirty frames are half a second.
  void DrawFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) mManager->Update(kSixtieth);
    Fill(0xFF000000u);
    mManager->Render();
  }
  void ExpectGolden(const char* name) {
    std::vector<uint32_t> captured;
    // Pixels are gathered row by row, the order in which index i is turned back into x and y
    // below. Alpha is forced to opaque so the written image does not carry the device's own alpha.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = Source() / "tests/gui/pages/golden" / (std::string(name) + ".tga");
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    // Only the exact value "1" writes the image. The function then returns without comparing, so
    // such a run proves nothing about the picture.
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, captured));
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden))
        << path << " is missing or not a " << kWidth << " x " << kHeight << " Targa";
    int differing = 0;
    for (size_t i = 0; i < golden.size(); ++i) {
      bool same = true;
      // The shifts cover the three colour bytes; alpha is left out.
      for (int shift : {0, 8, 16})
        same = same && std::abs(int((captured[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) <= kTolerance;
      // The counter goes up for each differing pixel, but only the first five are printed. The
      // total is checked after the loop.
      if (!same && differing++ < 5)
        ADD_FAILURE() << name << " pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << captured[i]
                      << ", golden " << golden[i];
    }
    EXPECT_EQ(differing, 0) << name;
  }

  cHandleTable mHandles{64};
  ParticleManager* mParticles = nullptr;
};

TEST_F(PageGoldenTest, BackgroundTitleAndEffectsAfterThirtyFrames) {
  cFrontEndPage* page = new cFrontEndPage("ID_GOLDEN_PAGE", true);
  ASSERT_EQ(page->mbHasEffects, 1u);
  // Both systems must have been found first. Otherwise a golden image written in this run could
  // record a page without its fire or smoke.
  ASSERT_NE(page->mpFireEffect->GetSystem(), nullptr);
  ASSERT_NE(page->mpSmokeEffect->GetSystem(), nullptr);
  EXPECT_EQ(page->mpFireEffect->mEmitRate, 400);
  page->SetBackground(nullptr);
  page->SetTitle(uint32_t(GetStringTable()->FindIndexByName("SELECT")), 0x11);
  ASSERT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddWithFocus));
  DrawFrames(30);
  ExpectGolden("page_effects");
}

TEST_F(PageGoldenTest, ABarePageShowsTheDefaultBackground) {
  cFrontEndPage* page = new cFrontEndPage("ID_BARE_PAGE", false);
  page->SetBackground(nullptr);
  ASSERT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddWithFocus));
  DrawFrames(2);
  ExpectGolden("page_bare");
}

}  // namespace
