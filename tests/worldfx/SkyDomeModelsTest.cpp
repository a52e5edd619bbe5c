// The sky: the dome scaled to the far plane and turned towards the sun, the
// cloud layers below and inside it, their turning (once per viewport), the
// five slots, a model that does not load or has no size, and the states the
// sky leaves behind.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFxSupport.h"
#include "render/camera/Camera.h"
#include "render/shader/Shader.h"
#include "worldfx/view/SkyDomeModels.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

using RS = Platform::RenderState;

void ExpectRows(const cMatrix33& m, const cMatrix33& expected, float tolerance) {
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(m.row[r].x, expected.row[r].x, tolerance) << "row " << r;
    EXPECT_NEAR(m.row[r].y, expected.row[r].y, tolerance) << "row " << r;
    EXPECT_NEAR(m.row[r].z, expected.row[r].z, tolerance) << "row " << r;
  }
}

class SkyDomeModelsTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    // Every vertex at distance 1 from the origin: a dome of radius 1.
    Put("Dome.rom", rendertest::BuildRom(WhiteModel({FacingQuad(0, 0, 1, 0)})));
    Put("Cloud.rom", rendertest::BuildRom(WhiteModel({FacingQuad(0, 0, 1, 0)})));
    Put("Point.rom", rendertest::BuildRom(WhiteModel({FacingQuad(0, 0, 0, 0)})));
    camera.mFar = 5000.0f;
    camera.mEye = cVector3(10, 20, 30);
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  RenderCamera camera;
};

TEST_F(SkyDomeModelsTest, TheDomeTouchesTheFarPlaneAndTheCloudsSitBelowIt) {
  SkyDomeModels sky;
  ASSERT_TRUE(sky.SetModel("Dome.rom"));
  EXPECT_EQ(sky.GetModel()->mRenderFlags & SkyDomeModels::kUnlitMask, 0u);
  ASSERT_TRUE(sky.AddCloudLayer("Cloud.rom", 0.5f, 0.25f));
  EXPECT_EQ(sky.GetLayer(0)->mTint1, cARGB(0.25f, 0.25f, 0.25f, 1.0f));

  // The sun straight overhead (or below) leaves the dome unturned.
  Renderer::SetSunDirection(cVector3(0, -1, 0));
  sky.Render(camera);
  const ModelInstance* dome = sky.GetModel();
  EXPECT_EQ(dome->mScale, 5000.0f);
  EXPECT_EQ(dome->mMatrix, Matrix3::Scaled(kMatrix33Identity, 5000.0f));
  EXPECT_EQ(dome->mPosition, camera.mEye);
  const ModelInstance* layer = sky.GetLayer(0);
  EXPECT_EQ(layer->mScale, 4500.0f);
  EXPECT_EQ(layer->mPosition, cVector3(10, -30, 30));
  ExpectRows(layer->mMatrix, Matrix3::Scaled(kMatrix33Identity, 4500.0f), 0.01f);

  // A low sun in +x: forward along x, the side row up x forward.
  Renderer::SetSunDirection(cVector3(3, -1, 0));
  sky.Update(1.0f);  // the layer turns by 0.5
  sky.Render(camera);
  const cMatrix33 turned({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  ExpectRows(dome->mMatrix, Matrix3::Scaled(turned, 5000.0f), 0.01f);
  ExpectRows(layer->mMatrix, Matrix3::Scaled(turned, 4500.0f) * cMatrix33::RotationY(0.5f), 0.01f);
  Renderer::ResetSceneLights();
}

TEST_F(SkyDomeModelsTest, LayersTurnOncePerViewportAndOnlyFiveFit) {
  SkyDomeModels sky;
  ASSERT_TRUE(sky.SetModel("Dome.rom"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sky.AddCloudLayer("Cloud.rom", 0.1f, 1.0f));
  EXPECT_FALSE(sky.AddCloudLayer("Cloud.rom", 0.1f, 1.0f)) << "a sixth layer is ignored";
  EXPECT_EQ(sky.GetLayer(5), nullptr);

  // Two viewports updated for one second of frames.
  host.sky = &sky;
  Viewport first(nullptr, 0), second(nullptr, 1);
  for (int frame = 0; frame < 60; ++frame) {
    first.Update(1.0f / 60.0f);
    second.Update(1.0f / 60.0f);
  }
  host.sky = nullptr;
  EXPECT_NEAR(sky.GetLayerAngle(4), 0.2f, 1e-5f);
}

TEST_F(SkyDomeModelsTest, MissingAndSizelessModels) {
  SkyDomeModels sky;
  EXPECT_FALSE(sky.SetModel("Nowhere.rom"));
  ASSERT_NE(sky.GetModel(), nullptr) << "an instance without a model, which draws nothing";
  EXPECT_EQ(sky.GetModel()->mpModel, nullptr);
  sky.Render(camera);

  // A dome of radius 0 keeps scale 1 instead of dividing by zero.
  ASSERT_TRUE(sky.SetModel("Point.rom"));
  sky.Render(camera);
  EXPECT_EQ(sky.GetModel()->mScale, 1.0f);
  EXPECT_TRUE(std::isfinite(sky.GetModel()->mMatrix.row[0].x));
  sky.Free();
  EXPECT_EQ(sky.GetModel(), nullptr);
}

TEST_F(SkyDomeModelsTest, TheSkyLeavesDepthWritesOnAndFogAsTheCameraHasIt) {
  SkyDomeModels sky;
  ASSERT_TRUE(sky.SetModel("Dome.rom"));
  for (int32_t fog : {1, 0}) {
    camera.mFog = fog;
    device->EnableCallLog(4096);
    device->ClearCallLog();
    sky.Render(camera);
    EXPECT_LT(FindState(RS::ZWriteEnable, Platform::kFalse), FindState(RS::ZWriteEnable, Platform::kTrue));
    EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), Platform::kTrue);
    EXPECT_EQ(device->GetRenderState(RS::ZFunc), Platform::kCmpLessEqual);
    EXPECT_EQ(device->GetRenderState(RS::FogEnable), fog ? Platform::kTrue : Platform::kFalse);
  }
}

}  // namespace
}  // namespace worldfxtest
