// The skid marks a bike leaves through a hard brake and a sharp turn, and
// brake-light halos through their ramp, drawn through the software device
// against goldens (ZORVEX_UPDATE_GOLDEN=1 writes them anew: look before
// committing).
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
#include "world/WorldHooks.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleEffects.h"

namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 72;

class GoldenTest : public rendertest::ShaderRendererTest {
 protected:
  void Begin(uint32_t width, uint32_t height) {
    ShaderRendererTest::SetUp();
    Start(float(width), float(height));
    mWidth = width;
    mHeight = height;
  }

  void CompareGolden(const char* name, int least = 50) {
    const uint32_t kWidth = mWidth, kHeight = mHeight;
    std::vector<uint32_t> frame;
    int lit = 0;
    const uint32_t background = Pixel(0, 0) | 0xFF000000u;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        frame.push_back(Pixel(x, y) | 0xFF000000u);
        if (frame.back() != background) ++lit;
      }
    EXPECT_GT(lit, least) << name << ": nothing drawn";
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

  uint32_t mWidth = 0, mHeight = 0;
};

class VehicleEffectsGolden : public GoldenTest {
 protected:
  void SetUp() override { Begin(kWidth, kHeight); }
};

// Halo probes need whole pixels: a larger screen.
class BrakeLightsGolden : public GoldenTest {
 protected:
  void SetUp() override { Begin(320, 240); }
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

// One brake light at the origin of a vehicle turned to face the camera.
class BrakePoint : public PointSet {
 public:
  const cVector3* FindPoint(const char* name) const override {
    return std::string(name) == "BrakeLight_01" ? &mAt : nullptr;
  }
  cVector3 mAt{0.0f, 0.0f, 0.0f};
};

class FacingVehicle : public LightVehicle {
 public:
  explicit FacingVehicle(float x) : mOffset(x, 0.0f, 2.5f) {}
  cVector3 LocalToWorldPoint(const cVector3& local) const override { return local + mOffset; }
  cVector3 LocalToWorldDirection(const cVector3& local) const override { return local * -1.0f; }
  float GetBrakeInput() const override { return mBrake; }
  cVector3 mOffset;
  float mBrake = 0.0f;
};

TEST_F(BrakeLightsGolden, BrakeLightHalosBrightenWhileBraking) {
  // Three vehicles side by side, 12 frames at 60 a second: the left never
  // brakes (its light dims to the glow), the middle brakes for the last 3
  // frames, the right for the last 6 (full red).
  HaloManager halos;
  const BrakePoint point;
  FacingVehicle vehicles[3] = {FacingVehicle(-0.8f), FacingVehicle(0.0f), FacingVehicle(0.8f)};
  VehicleLights lights[3];
  for (int i = 0; i < 3; ++i) {
    lights[i].Load(&point, &vehicles[i], &halos, nullptr, 1);
    ASSERT_EQ(lights[i].GetCount(), 1);
  }
  RenderCamera camera = Camera();
  camera.mFogColour.SetFromPacked(0xFF101418u);
  camera.mFar = 500.0f;
  const HaloView view = HaloView::FromCamera(camera);
  const int brakesFrom[3] = {99, 9, 6};
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  ASSERT_TRUE(Renderer::SetCamera(camera, false));
  for (int frame = 0; frame < 12; ++frame) {
    for (int i = 0; i < 3; ++i) {
      vehicles[i].mBrake = frame >= brakesFrom[i] ? 1.0f : 0.0f;
      lights[i].Update(1.0f / 60.0f);
    }
    halos.UpdateAll(1.0f / 60.0f);
    // The probes read the frame before: the last frame shows every halo.
    Renderer::ClearView(Renderer::kViewClearColour | Renderer::kViewClearDepth);
    halos.UpdateVisibility(view);
    halos.RenderFlares(view, HaloManager::kPartGlows);
  }
  EXPECT_NEAR(lights[0].GetLight(0)->mHalo.mColour.r, 0.3f, 1e-5f);
  EXPECT_NEAR(lights[1].GetLight(0)->mHalo.mColour.r, 0.8f, 1e-5f);
  EXPECT_NEAR(lights[2].GetLight(0)->mHalo.mColour.r, 1.0f, 1e-5f);
  CompareGolden("brake_light_halos.tga", 20);
  for (VehicleLights& l : lights) l.Release();
}

}  // namespace
