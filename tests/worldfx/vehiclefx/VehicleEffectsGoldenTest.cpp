// The skid marks a bike leaves through a hard brake and a sharp turn, drawn
// through the software device against a golden (ZORVEX_UPDATE_GOLDEN=1
// writes it anew: look before committing).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/camera/Camera.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ViewTestSupport.h"
#include "world/SurfaceMaterials.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/vehiclefx/VehicleEffects.h"

namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 72;

class VehicleEffectsGolden : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(float(kWidth), float(kHeight));
  }

  void CompareGolden(const char* name) {
    std::vector<uint32_t> frame;
    int lit = 0;
    const uint32_t background = Pixel(0, 0) | 0xFF000000u;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        frame.push_back(Pixel(x, y) | 0xFF000000u);
        if (frame.back() != background) ++lit;
      }
    EXPECT_GT(lit, 50) << name << ": nothing drawn";
    const char* top = std::getenv("ZORVEX_SOURCE_DIR");
    ASSERT_NE(top, nullptr);
    const std::filesystem::path golden = std::filesystem::path(top) / "tests/worldfx/golden" / name;
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(golden, kWidth, kHeight, frame));
      GTEST_SKIP() << "golden image written to " << golden;
    }
    std::vector<uint32_t> expected;
    ASSERT_TRUE(goldenimage::ReadTarga(golden, kWidth, kHeight, &expected)) << golden;
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i)
      for (int shift : {0, 8, 16})
        if (std::abs(int((frame[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)) > 2) {
          ++differing;
          break;
        }
    EXPECT_EQ(differing, 0) << name;
  }
};

TEST_F(VehicleEffectsGolden, AHardBrakeThenASharpTurnLeavesSkidMarks) {
  SkidMarkManager skids;
  ASSERT_TRUE(skids.Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip));
  skids.ResetAll();
  VehicleEffectsWorld world;
  world.mpSkidMarks = &skids;
  SetVehicleEffectsWorld(&world);

  SurfaceEffects dirt = kDefaultSurfaceEffects;
  dirt.mSkidType = kWheelSkidDirt;
  dirt.mSkidColour = PackedColour(0xFFF0D8A0u);
  EffectsVehicleState bike;
  bike.mWheelCount = 2;
  for (EffectsWheel& w : bike.mWheels) {
    w.mbInContact = 1;
    w.mpMaterial = &dirt;
    w.mSkidWidth = 0.25f;
  }
  bike.mbAllWheelsOnGround = 1;
  cBikeEffects effects(&bike);
  effects.Init();
  // 1.2 s at 30 frames a second: the rear wheel locks straight ahead, then
  // both wheels slide sideways through a turn to the right.
  for (int frame = 0; frame < 36; ++frame) {
    const float t = float(frame) / 30.0f;
    const bool turning = t > 0.6f;
    const float x = turning ? 1.5f * (t - 0.6f) * (t - 0.6f) * 4.0f : 0.0f;
    const float z = -1.0f + 4.0f * t;
    bike.mVelocity = {turning ? 6.0f : 0.0f, 0.0f, 6.0f};
    for (int k = 0; k < 2; ++k) {
      EffectsWheel& w = bike.mWheels[k];
      w.mContactPosition = {x - 0.4f * float(k), 0.0f, z + (k == 0 ? 0.7f : -0.65f)};
      w.mbSlideA = k == 1 ? 1 : 0;
      w.mSlideA = 0.9f;
      w.mbSlideB = turning ? 1 : 0;
      w.mSlideB = 0.8f;
    }
    for (int k = 0; k < 2; ++k) effects.UpdateSkidMarks(k, 1.0f / 30.0f);
  }
  SetVehicleEffectsWorld(nullptr);

  RenderCamera camera = Camera();
  // From behind and above, looking 35 degrees down.
  camera.mEye = {0.5f, 4.0f, -4.0f};
  camera.mRotation = cMatrix33{{1.0f, 0.0f, 0.0f}, {0.0f, 0.819f, 0.574f}, {0.0f, -0.574f, 0.819f}};
  camera.mFogColour.SetFromPacked(0xFF304050u);
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  EXPECT_GT(skids.Render(), 0);
  CompareGolden("bike_skid_marks.tga");
}

}  // namespace
