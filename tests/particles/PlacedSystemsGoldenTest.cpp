// The demo level's placed systems as the content gives them (descriptions,
// particle texture and placement file): a smoke plume and a spark fountain
// beside the low ramp, emitted and moved for two seconds at the game's
// frame order, then drawn through the software device from the start of
// the floor. Both must show, each on its side of the frame, and the frame
// equals the golden image beside this test (ZORVEX_UPDATE_GOLDEN=1 writes it
// anew; look at it before committing it).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Kiln/cRandom.h"
#include "ParticleTestSupport.h"
#include "particles/ParticleInitialisers.h"
#include "particles/ParticleLifeBehaviours.h"
#include "particles/WorldParticles.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ViewTestSupport.h"

namespace particletest {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kSky = 0xFF8098B0u;
// Channels may differ by this much (rounding in the rasteriser's blends).
constexpr int kTolerance = 2;

std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

int ByteOf(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

class PlacedSystemsGoldenTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(float(kWidth), float(kHeight));
    SetTextureManager(&mTextureManager);
    const std::filesystem::path content = Source() / "Content";
    for (const char* file : {"Settings/Particles.xml", "Particles/particles.bog", "Particles/particles.bed",
                             "Levels/Demo/World/Demo.wpd"}) {
      std::filesystem::create_directories((mTop / file).parent_path());
      std::filesystem::copy_file(content / file, mTop / file, std::filesystem::copy_options::overwrite_existing);
    }
    mpManager = new ParticleManager(80);
    // The generators as the program starts them, whatever ran before.
    InitialiserRandom() = cRandom();
    EmissionRateRandom() = cRandom();
  }
  void TearDown() override {
    delete mpManager;
    mTextureManager.Reset();
    SetTextureManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  cTextureManager mTextureManager;
  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
};

TEST_F(PlacedSystemsGoldenTest, PlumeAndFountainShowBesideTheRamp) {
  ASSERT_TRUE(mLoader.LoadFile("Settings\\Particles.xml"));
  WorldParticles placed;
  DebugCapture log;
  // The third placement names a system the descriptions lack.
  ASSERT_EQ(placed.Load("Levels\\Demo\\World\\Demo.wpd"), 2);
  EXPECT_EQ(placed.GetFileCount(), 3);

  // The eye over the start of the floor, 3 m up, looking down it.
  RenderCamera camera = Camera();
  camera.mEye = {0.0f, -6.0f, 0.0f};
  camera.mFogColour.SetFromPacked(kSky);
  // As the in-game frame runs them: the manager's update, the world
  // effects' emission, then the scene's particle pass (a streak draws from
  // its previous frame's place); two seconds at 60 frames a second.
  uint32_t sky = 0;
  for (int frame = 0; frame < 120; ++frame) {
    mpManager->Update(1.0f / 60.0f);
    placed.Emit();
    ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
    sky = Pixel(0, 0) | 0xFF000000u;
    mpManager->Render(camera.mEye, 130.0f);
  }

  std::vector<uint32_t> frame;
  int shown[2] = {0, 0};  // pixels off the sky in the left and right halves
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = Pixel(x, y) | 0xFF000000u;
      frame.push_back(c);
      if (c != sky) ++shown[x < kWidth / 2 ? 0 : 1];
    }
  EXPECT_GT(shown[0], 20) << "the smoke plume (left) is not drawn";
  EXPECT_GT(shown[1], 5) << "the spark fountain (right) is not drawn";

  const std::filesystem::path golden = Source() / "tests/particles/golden/placed_systems.tga";
  const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(goldenimage::WriteTarga(golden, kWidth, kHeight, frame));
    GTEST_SKIP() << "golden image written to " << golden;
  }
  std::vector<uint32_t> expected;
  ASSERT_TRUE(goldenimage::ReadTarga(golden, kWidth, kHeight, &expected))
      << golden << " is missing or not a " << kWidth << " x " << kHeight << " Targa file";
  int differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    bool same = true;
    for (int shift : {0, 8, 16})
      same = same && std::abs(ByteOf(frame[i], shift) - ByteOf(expected[i], shift)) <= kTolerance;
    if (!same && differing++ < 5)
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i] << ", golden "
                    << expected[i];
  }
  EXPECT_EQ(differing, 0);
}

// The face-me drawing multiplies alpha by Fade, which stays as the pool slot
// left it (0 in a new pool) unless a behaviour or an initialiser writes it:
// every face-me system of the level's, the editor's and the front end's
// descriptions must give its live particles some Fade.
TEST_F(PlacedSystemsGoldenTest, EveryFaceMeSystemFadesIn) {
  for (const char* file : {"Settings/Particles.xml", "Settings/ParticleEditor.tpl", "Settings/FEParticles.xml"}) {
    SCOPED_TRACE(file);
    std::filesystem::copy_file(Source() / "Content" / file, mTop / file,
                               std::filesystem::copy_options::overwrite_existing);
    delete mpManager;
    mpManager = new ParticleManager(80);
    ASSERT_TRUE(mLoader.LoadFile(file));
    ASSERT_GT(mpManager->GetCount(), 2u);
    for (uint32_t i = 0; i < mpManager->GetCount(); ++i) {
      cParticleSystem* system = mpManager->GetSystem(i);
      if (std::string(system->GetRenderer()->GetClassName()) != "cRendererSimpleFaceme") continue;
      SCOPED_TRACE(mpManager->GetName(i));
      // A particle a frame for half a second, as an emitter feeds it: a
      // system without a life of its own (the water's ripples) takes the
      // emitter's, which a second stands for.
      cFieldLayout::Handle life;
      system->GetLayout().GetField(life, "Life");
      for (int frame = 0; frame < 15; ++frame) {
        if (char* record = system->AllocParticle()) {
          if (life.mOffset >= 0) cFieldLayout::Field<float>(record, life) = 1.0f;
          system->EmitParticle(record);
        }
        system->Update(1.0f / 30.0f);
      }
      float fade = 0.0f;
      cParticleIterator it;
      for (it.Begin(system); it.Record() != nullptr; it.Next())
        fade = std::max(fade, Channel<float>(system, it.Record(), "Fade"));
      EXPECT_GT(fade, 0.0f);
    }
  }
}

}  // namespace
}  // namespace particletest
