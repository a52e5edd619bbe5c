// A vehicle's turbo flame and its crash burst as the content gives them
// (descriptions and particle texture), emitted through the emitter base at
// the game's frame order and drawn through the software device: the nitro
// flame trails behind its outlet on the left, the burst of a hard crash
// (explosion, debris, fire and smoke) rises on the right. The frame equals
// the golden image beside this test (ZORVEX_UPDATE_GOLDEN=1 writes it anew;
// look at it before committing it).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Kiln/cRandom.h"
#include "ParticleTestSupport.h"
#include "particles/EffectEmitter.h"
#include "particles/ParticleInitialisers.h"
#include "particles/ParticleLifeBehaviours.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ViewTestSupport.h"

namespace particletest {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kSky = 0xFF405060u;
constexpr int kTolerance = 2;
constexpr float kFrame = 1.0f / 60.0f;

std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

int ByteOf(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The primitives only: the family drivers live with the vehicles.
class BurstEmitter : public EffectEmitter {
 public:
  using EffectEmitter::EffectEmitter;
  void Update(float, uint32_t) override {}
};

class VehicleBurstsGoldenTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(float(kWidth), float(kHeight));
    SetTextureManager(&mTextureManager);
    const std::filesystem::path content = Source() / "Content";
    for (const char* file : {"Settings/Particles.xml", "Particles/particles.bog", "Particles/particles.bed"}) {
      std::filesystem::create_directories((mTop / file).parent_path());
      std::filesystem::copy_file(content / file, mTop / file, std::filesystem::copy_options::overwrite_existing);
    }
    mpManager = new ParticleManager(80);
    InitialiserRandom() = cRandom();
    EmissionRateRandom() = cRandom();
    EffectEmitter::Random() = cRandom();
  }
  void TearDown() override {
    delete mpManager;
    mTextureManager.Reset();
    SetTextureManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  // Pixels off the sky in the columns x0..x1 of the last frame.
  int Shown(uint32_t x0, uint32_t x1) {
    int shown = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = x0; x < x1; ++x)
        if ((Pixel(x, y) | 0xFF000000u) != mSky) ++shown;
    return shown;
  }

  cTextureManager mTextureManager;
  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
  uint32_t mSky = 0;
};

TEST_F(VehicleBurstsGoldenTest, TurboFlameAndCrashBurstShow) {
  ASSERT_TRUE(mLoader.LoadFile("Settings\\Particles.xml"));
  // The turbo bike rides away from the eye on the left; the crashed one
  // lies on the right, hit hard enough for every part of the burst.
  EmitterVehicle turbo;
  turbo.mPosition = {-1.4f, -0.6f, 5.0f};
  turbo.mOutlets[0] = {-1.4f, -0.3f, 4.4f};
  turbo.mOutletCount = 1;
  turbo.mbTurbo = 1;
  turbo.mCameraDistance = 5.0f;
  EmitterVehicle crashed;
  crashed.mPosition = {4.0f, -1.5f, 18.0f};
  crashed.mCameraDistance = 18.0f;
  BurstEmitter flame(&turbo);
  BurstEmitter burst(&crashed);
  flame.SetupAll();
  burst.SetupAll();
  burst.mbCrashActive = 1;
  burst.mImpactStrength = 2000.0f;

  RenderCamera camera = Camera();
  camera.mEye = {0.0f, 0.8f, 0.0f};
  camera.mFogColour.SetFromPacked(kSky);
  // A second of riding at 60 frames a second: the manager moves what was
  // emitted, the emitters add this frame's particles (the flame follows
  // its outlet), then the scene's particle pass draws.
  // The outlet points back at the eye (the flame's local -z is ahead).
  const cMatrix33 facing{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  for (int frame = 0; frame < 60; ++frame) {
    mpManager->Update(kFrame);
    flame.UpdateNitro(0, &facing, 0);
    flame.UpdateNitro(0, &facing, 1);
    burst.UpdateCrash(&crashed.mPosition);
    burst.mCrashTime += kFrame;
    ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
    mSky = Pixel(0, 0) | 0xFF000000u;
    mpManager->Render(camera.mEye, 130.0f);
  }
  EXPECT_GT(Shown(0, kWidth / 2), 20) << "the turbo flame (left) is not drawn";
  EXPECT_GT(Shown(kWidth / 2, kWidth), 100) << "the crash burst (right) is not drawn";

  std::vector<uint32_t> frame;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
  const std::filesystem::path golden = Source() / "tests/particles/golden/vehicle_bursts.tga";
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

}  // namespace
}  // namespace particletest
