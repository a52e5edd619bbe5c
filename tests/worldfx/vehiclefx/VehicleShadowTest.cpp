// The projected vehicle shadow on fake vehicles: sizes and priorities by
// camera distance and turn, one re-creation per class per frame, a fresh
// texture drawn at once, and what is projected (nothing from a vehicle not
// drawn this frame, or whose texture could not be made).
#include "worldfx/vehiclefx/VehicleShadow.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "anim/AnimHooks.h"
#include "render/device/Device.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "tests/render/ViewTestSupport.h"

namespace {

class FakeVehicle : public ShadowVehicle {
 public:
  bool IsLevelLoaded() override { return loaded; }
  cVector3 GetShadowPosition() override { return position; }
  cMatrix33 GetShadowOrientation() override { return orientation; }
  int32_t GetViewportCount() override { return int32_t(distances.size()); }
  float GetCameraDistance(int32_t viewport) override { return distances[size_t(viewport)]; }
  int32_t GetCurrentViewport() override { return current; }
  cVector3 GetLightColour() override { return light; }
  uint32_t GetFrameNumber() override { return *frame; }
  void DrawShadowParts(uint32_t flags) override { drawFlags.push_back(flags); }

  bool loaded = true;
  cVector3 position{0.0f, 0.0f, 0.0f};
  cMatrix33 orientation = kMatrix33Identity;
  std::vector<float> distances{4.0f};
  int32_t current = 0;
  cVector3 light{1.0f, 1.0f, 1.0f};
  uint32_t* frame = nullptr;
  std::vector<uint32_t> drawFlags;
};

struct Projection {
  cARGB colour{0, 0, 0, 0};
  float nearDepth = 0.0f, farDepth = 0.0f;
  int32_t flags = -1;
  cTexture* texture = nullptr;
};
std::vector<Projection> gProjections;

void RecordProjection(const RenderCamera&, cTexture* texture, const cARGB& colour, float nearDepth, float farDepth,
                      int32_t flags) {
  gProjections.push_back({colour, nearDepth, farDepth, flags, texture});
}

// A turn of the angle (radians) about the vertical.
cMatrix33 Turned(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return cMatrix33({c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c});
}

// With the renderer started on a screen whose depth surface holds the
// largest texture: device textures can be made and drawn into.
class VehicleShadowTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    rendertest::ShaderRendererTest::SetUp();
    Start(320.0f, 256.0f);
    cVehicleShadow::ResetRecreationFrames();
    Renderer::SetSunDirection(cVector3(0.0f, -1.0f, 0.0f));
    gProjections.clear();
    SetProjectTextureHook(&RecordProjection);
  }
  void TearDown() override {
    SetProjectTextureHook(nullptr);
    cVehicleShadow::ResetRecreationFrames();
    rendertest::ShaderRendererTest::TearDown();
  }
  FakeVehicle Vehicle(float distance) {
    FakeVehicle v;
    v.distances = {distance};
    v.frame = &mFrame;
    return v;
  }
  uint32_t mFrame = 1;
};

TEST_F(VehicleShadowTest, SizeAndPriorityFollowTheNearestCamera) {
  const struct {
    std::vector<float> distances;
    uint32_t size;
  } cases[] = {
      {{4.9f}, 256}, {{5.0f}, 128}, {{6.9f}, 128},        {{7.0f}, 64},
      {{29.9f}, 64}, {{30.0f}, 0},  {{40.0f, 6.0f}, 128},  // the nearest of two viewports
      {{}, 0},                                             // no viewport: no texture
  };
  for (const auto& c : cases) {
    cVehicleShadow::ResetRecreationFrames();
    FakeVehicle v = Vehicle(0.0f);
    v.distances = c.distances;
    cVehicleShadow shadow(&v, ShadowClass::kBike);
    const float priority = shadow.UpdateShadowTarget();
    EXPECT_EQ(shadow.GetTextureSize(), c.size) << c.distances.size();
    // A texture just made asks to be drawn at once; none asks for nothing.
    EXPECT_EQ(priority, c.size != 0 ? cVehicleShadow::kFreshPriority : 0.0f);
  }
}

TEST_F(VehicleShadowTest, ANewTextureIsDrawnTheSameFrameAndProjected) {
  FakeVehicle v = Vehicle(4.0f);
  v.position = {3.0f, 1.0f, 2.0f};
  v.light = {0.5f, 0.5f, 0.5f};
  cVehicleShadow shadow(&v, ShadowClass::kCar);
  ASSERT_EQ(shadow.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  ASSERT_TRUE(shadow.GetTexture()->IsCreated());
  EXPECT_EQ(shadow.GetTexture()->GetWidth(), 256u);
  shadow.RenderShadow();
  EXPECT_TRUE(shadow.IsImageValid());
  EXPECT_EQ(v.drawFlags, std::vector<uint32_t>{cVehicleShadow::kVehicleDrawFlags});
  // The camera stands 27 behind the vehicle along the light, looking along it.
  EXPECT_NEAR(shadow.GetShadowCamera().mEye.y, 28.0f, 1e-4f);
  EXPECT_NEAR(shadow.GetShadowCamera().mRotation.row[2].y, -1.0f, 1e-6f);

  shadow.MarkDrawn();
  const float strength = shadow.ProjectShadow();
  // 4 from the camera: full strength 127.5, times the light level 0.5.
  EXPECT_FLOAT_EQ(strength, 63.75f);
  ASSERT_EQ(gProjections.size(), 1u);
  EXPECT_FLOAT_EQ(gProjections[0].colour.a, 63.75f / 255.0f);
  EXPECT_EQ(gProjections[0].colour.r, 1.0f);
  EXPECT_EQ(gProjections[0].nearDepth, 20.0f);
  EXPECT_EQ(gProjections[0].farDepth, 30.0f);
  EXPECT_EQ(gProjections[0].flags, 0);
  EXPECT_EQ(gProjections[0].texture, shadow.GetTexture());
}

TEST_F(VehicleShadowTest, PriorityGrowsWithTurnAndNearnessAndIsZeroWithoutTurn) {
  FakeVehicle v = Vehicle(4.0f);
  cVehicleShadow shadow(&v, ShadowClass::kAtv);
  shadow.UpdateShadowTarget();
  shadow.RenderShadow();
  ++mFrame;
  // Not turned since its drawing: never chosen, however near.
  EXPECT_EQ(shadow.UpdateShadowTarget(), 0.0f);

  v.orientation = Turned(0.5f);
  const float near = shadow.UpdateShadowTarget();
  // Same distance band (no resize), farther: less.
  v.distances = {4.5f};
  const float farther = shadow.UpdateShadowTarget();
  EXPECT_GT(near, 0.0f);
  EXPECT_LT(farther, near);
  const float a = 1.0f - std::cos(0.5f);
  const float t = (30.0f - 4.5f) / 30.0f;
  EXPECT_NEAR(farther, (1.0f - (1.0f - t) * (1.0f - t)) * std::sqrt(2.0f * a * a), 1e-6f);
}

TEST_F(VehicleShadowTest, OneResizePerClassPerFrame) {
  FakeVehicle a = Vehicle(4.0f), b = Vehicle(4.0f), other = Vehicle(4.0f);
  cVehicleShadow first(&a, ShadowClass::kBike), second(&b, ShadowClass::kBike), car(&other, ShadowClass::kCar);
  EXPECT_EQ(first.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  // The second bike keeps its size this frame; another class is free.
  second.UpdateShadowTarget();
  EXPECT_EQ(second.GetTextureSize(), 0u);
  EXPECT_EQ(car.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  ++mFrame;
  EXPECT_EQ(second.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  EXPECT_EQ(second.GetTextureSize(), 256u);

  // Both cross a step in the same frame: only the first follows.
  ++mFrame;
  a.distances = b.distances = {8.0f};
  first.UpdateShadowTarget();
  second.UpdateShadowTarget();
  EXPECT_EQ(first.GetTextureSize(), 64u);
  EXPECT_EQ(second.GetTextureSize(), 256u);
  // Releasing beyond the cut-off is not held back.
  b.distances = {31.0f};
  second.UpdateShadowTarget();
  EXPECT_EQ(second.GetTextureSize(), 0u);
}

TEST_F(VehicleShadowTest, NothingIsProjectedWhenAConditionFails) {
  const struct {
    const char* name;
    bool drawn;
    float distance;
    bool level;
    bool rendered;
  } cases[] = {
      {"drawn, near", true, 4.0f, true, true},
      {"hidden from every camera", false, 4.0f, true, true},
      {"exactly at the cut-off", true, 30.0f, true, true},
      {"created, never drawn", true, 4.0f, true, false},
      {"no level", true, 4.0f, false, true},
  };
  for (const auto& c : cases) {
    cVehicleShadow::ResetRecreationFrames();
    gProjections.clear();
    FakeVehicle v = Vehicle(c.distance);
    v.loaded = c.level;
    cVehicleShadow shadow(&v, ShadowClass::kKart);
    shadow.UpdateShadowTarget();
    if (c.rendered) shadow.RenderShadow();
    if (c.drawn) shadow.MarkDrawn();
    const bool expected = c.drawn && c.distance < 30.0f && c.level && c.rendered;
    EXPECT_EQ(shadow.ProjectShadow() > 0.0f, expected) << c.name;
    EXPECT_EQ(gProjections.size(), expected ? 1u : 0u) << c.name;
    // The next frame's update clears the drawn flag.
    shadow.UpdateShadowTarget();
    EXPECT_FALSE(shadow.WasDrawnThisFrame()) << c.name;
  }
}

TEST_F(VehicleShadowTest, StrengthFadesOutTowardsTheCutOffForTheViewBeingDrawn) {
  FakeVehicle v = Vehicle(4.0f);
  v.distances = {4.0f, 25.0f};
  cVehicleShadow shadow(&v, ShadowClass::kTrike);
  shadow.UpdateShadowTarget();
  shadow.RenderShadow();
  shadow.MarkDrawn();
  v.current = 1;
  EXPECT_FLOAT_EQ(shadow.ProjectShadow(), 5.0f * 12.75f);
  v.current = 0;
  EXPECT_FLOAT_EQ(shadow.ProjectShadow(), 127.5f);
}

TEST_F(VehicleShadowTest, TheRiderIsDrawnOnlyIntoAnExistingTexture) {
  FakeVehicle v = Vehicle(40.0f);
  cVehicleShadow shadow(&v, ShadowClass::kBike);
  shadow.UpdateShadowTarget();
  ModelInstance rider;
  const uint32_t before = device->CallLogSize();
  shadow.RenderModelToShadow(&rider);
  shadow.RenderShadow();
  EXPECT_EQ(device->CallLogSize(), before) << "no texture: nothing drawn";
  EXPECT_TRUE(v.drawFlags.empty());
}

// Without a device the texture cannot be made: the vehicle casts nothing
// that frame, and nothing is drawn.
TEST(VehicleShadowWithoutDevice, ATextureThatCannotBeMadeGivesNoProjection) {
  cVehicleShadow::ResetRecreationFrames();
  gProjections.clear();
  SetProjectTextureHook(&RecordProjection);
  uint32_t frame = 1;
  FakeVehicle v;
  v.frame = &frame;
  cVehicleShadow shadow(&v, ShadowClass::kVoviv);
  EXPECT_EQ(shadow.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  EXPECT_FALSE(shadow.GetTexture()->IsCreated());
  shadow.RenderShadow();
  shadow.MarkDrawn();
  EXPECT_EQ(shadow.ProjectShadow(), 0.0f);
  EXPECT_TRUE(gProjections.empty());
  EXPECT_TRUE(v.drawFlags.empty());
  SetProjectTextureHook(nullptr);
  cVehicleShadow::ResetRecreationFrames();
}

}  // namespace
