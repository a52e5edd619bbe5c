// The projected vehicle shadow through the software device: a caster above
// a floor is drawn into the shadow texture from the light and projected
// onto the floor's world mesh, which must darken under it (by the shadow's
// strength) and nowhere else.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/AnimHooks.h"
#include "support/GoldenImage.h"
#include "tests/worldfx/RowFixtures.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "tools/level/writers/RowWriter.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/vehiclefx/VehicleShadow.h"

namespace worldfxtest {
namespace {

WorldGeometry* gWorld = nullptr;

void ProjectOntoTestWorld(const RenderCamera& projector, cTexture* texture, const cARGB& colour, float nearDepth,
                          float farDepth, int32_t flags) {
  const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
  gWorld->ProjectOntoMeshes(projector, texture, rgba, nearDepth, farDepth, flags != 0);
}

// A horizontal plank, double sided, of the given half sizes at height y.
RomMeshSpec Plank(float halfX, float halfZ, float y, float z = 0.0f) {
  RomMeshSpec m;
  m.flags = 0x2;
  m.textures = {0, kNoIndex, kNoIndex};
  m.triangles = {{0, 1, 2}, {2, 1, 3}};
  for (uint32_t i = 0; i < 4; ++i) {
    RomVertexSpec v;
    v.position = {(i & 1) ? halfX : -halfX, y, z + ((i & 2) ? halfZ : -halfZ)};
    v.uv[0] = {float(i & 1), float(i >> 1)};
    m.vertices.push_back(v);
  }
  return m;
}

class CasterVehicle : public ShadowVehicle {
 public:
  bool IsLevelLoaded() override { return true; }
  cVector3 GetShadowPosition() override { return position; }
  cMatrix33 GetShadowOrientation() override { return kMatrix33Identity; }
  int32_t GetViewportCount() override { return 1; }
  float GetCameraDistance(int32_t) override { return 8.0f; }
  int32_t GetCurrentViewport() override { return 0; }
  cVector3 GetLightColour() override { return {1.0f, 1.0f, 1.0f}; }
  uint32_t GetFrameNumber() override { return 1; }
  void DrawShadowParts(uint32_t flags) override {
    if (parts != nullptr) parts->Render(flags);
  }
  cVector3 position{0.0f, 0.0f, 0.0f};
  ModelInstance* parts = nullptr;
};

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 72;

class VehicleShadowPixels : public WorldFxTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    WorldFxTest::SetUp();
    cVehicleShadow::ResetRecreationFrames();
    SetProjectTextureHook(&ProjectOntoTestWorld);
  }
  void TearDown() override {
    SetProjectTextureHook(nullptr);
    gWorld = nullptr;
    cVehicleShadow::ResetRecreationFrames();
    WorldFxTest::TearDown();
  }

  // The frame against its golden (ZORVEX_UPDATE_GOLDEN=1 writes it anew:
  // look before committing); 2 per channel of slack.
  void CompareGolden(const char* name) {
    std::vector<uint32_t> frame;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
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

// The vehicle's body comes as its shadow model (the part pass draws shadow
// models only) and the rider as a plain model; the sun slants, so the
// shadow falls beside the caster. Only the floor is drawn, with the shadow
// projected onto it: the golden shows the projected shadow alone.
TEST_F(VehicleShadowPixels, TheCastersShadowDarkensTheFloorUnderItAndNowhereElse) {
  cVector3 sun(0.35f, -1.0f, 0.25f);
  sun.Normalise();
  Renderer::SetSunDirection(sun);
  WorldGeometry world;
  gWorld = &world;
  const uint32_t kFloor = 0xFFB0A080u;
  const RowMesh floor = RowMesh::Quad({-6, 0, -2}, {-6, 0, 10}, {6, 0, 10}, {6, 0, -2}, kFloor, 0, 0x2);
  const LevelBytes bytes = rowfixtures::World({{floor}}).Build();
  ASSERT_TRUE(world.LoadFromMemory(bytes.Data(), bytes.Size(), "floor.row"));

  // A long body with a cross bar (the shadow model), and a block above it.
  Put("body.rom", rendertest::BuildRom(WhiteModel({Plank(0.2f, 0.05f, 0.2f)})));
  Put("body.shm", rendertest::BuildRom(WhiteModel({Plank(0.15f, 0.8f, 0.0f), Plank(0.45f, 0.08f, 0.1f, 0.55f)})));
  cModel body;
  ASSERT_TRUE(body.Load("body.rom", kModelLoadShadow, 0, nullptr));
  ASSERT_NE(body.GetShadowModel(), nullptr);
  cModel* rider = Load(WhiteModel({Plank(0.22f, 0.22f, 0.9f, -0.1f)}), "rider.rom");
  ModelInstance bodyInstance, riderInstance;
  for (ModelInstance* i : {&bodyInstance, &riderInstance}) {
    i->mPosition = {0.0f, 0.6f, 3.0f};
    i->mMatrix = kMatrix33Identity;
  }
  bodyInstance.mpModel = &body;
  riderInstance.mpModel = rider;

  CasterVehicle vehicle;
  vehicle.position = bodyInstance.mPosition;
  vehicle.parts = &bodyInstance;
  cVehicleShadow shadow(&vehicle, ShadowClass::kBike);
  ASSERT_EQ(shadow.UpdateShadowTarget(), cVehicleShadow::kFreshPriority);
  shadow.RenderShadow();
  shadow.RenderModelToShadow(&riderInstance);

  RenderCamera camera = Camera();
  // Looking 55 degrees down at the caster's foot.
  camera.mEye = {0.0f, 4.0f, 0.2f};
  camera.mRotation = cMatrix33{{1.0f, 0.0f, 0.0f}, {0.0f, 0.574f, 0.819f}, {0.0f, -0.819f, 0.574f}};
  camera.mFogColour.SetFromPacked(0xFF304050u);
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  world.Render(false);
  shadow.MarkDrawn();
  EXPECT_FLOAT_EQ(shadow.ProjectShadow(), 127.5f);
  world.RenderMeshBatches();

  // Darker than the floor inside, the floor itself outside: never lighter.
  int shaded = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t p = Pixel(x, y);
      if ((p & 0xFFFFFF) == 0x304050u) continue;  // the sky above the floor
      const uint32_t red = (p >> 16) & 0xFF;
      ASSERT_LE(red, 0xB0u) << x << ", " << y << ": the shadow lightens the floor";
      if (red < 0xA0u) ++shaded;
    }
  EXPECT_GT(shaded, 60);
  // Full strength is half: the darkest is half the floor.
  const uint32_t centre = Pixel(kWidth / 2 + 6, kHeight / 2 + 4);
  EXPECT_NEAR(int((centre >> 16) & 0xFF), 0xB0 / 2, 4) << std::hex << centre;
  CompareGolden("vehicle_shadow_projected.tga");
}

}  // namespace
}  // namespace worldfxtest
