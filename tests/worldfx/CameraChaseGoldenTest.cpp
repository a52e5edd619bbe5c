// The chase camera's framing through the software device: the demo's own
// camera settings ("DirtBike") behind a box the size of the bike riding at
// 12 units a second over a tiled floor towards a ramp, drawn from the
// follow camera's view once it has settled; the picture equals its golden
// (ZORVEX_UPDATE_GOLDEN=1 writes it anew: look before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CameraFakes.h"
#include "render/camera/Camera.h"
#include "render/immediate/Immediate.h"
#include "render/view/View.h"
#include "support/GoldenImage.h"
#include "tests/render/ViewTestSupport.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace worldfxtest {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;

std::string SourceFile(const std::string& relative) {
  const char* top = std::getenv("ZORVEX_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(top != nullptr ? top : ".") / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CameraChaseGolden : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(float(kWidth), float(kHeight));
    SetWorldRenderHost(&host);
    SetFirstPersonCamera(false);
    const std::string settings = SourceFile("Content/Settings/FollowCameraSettings.xml");
    ASSERT_FALSE(settings.empty()) << "the demo's camera settings";
    ContentFolderTest::Put(kFollowCameraSettingsFile, settings);
  }
  void TearDown() override {
    director.reset();
    SetWorldRenderHost(nullptr);
    ShaderRendererTest::TearDown();
  }

  void DrawScene(const RenderCamera& camera) {
    ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
    // The floor: a checkerboard of 4-unit tiles under the ride.
    for (int x = -5; x < 5; ++x)
      for (int z = -4; z < 20; ++z) {
        const uint32_t colour = ((x + z) & 1) != 0 ? 0xFF5A7A4Au : 0xFF486A3Au;
        const uint32_t colours[6] = {colour, colour, colour, colour, colour, colour};
        Renderer::DrawBox(cVector3(x * 4.0f + 2.0f, -0.05f, z * 4.0f + 2.0f), kMatrix33Identity,
                          cVector3(2.0f, 0.05f, 2.0f), colours, 0, nullptr, 0.0f);
      }
    // The bike: body, and a rider block above it.
    const uint32_t red[6] = {0xFFC03020u, 0xFFA02818u, 0xFFD04030u, 0xFF902010u, 0xFFB03020u, 0xFFB03020u};
    const uint32_t blue[6] = {0xFF3050C0u, 0xFF2840A0u, 0xFF4060D0u, 0xFF203890u, 0xFF3050B0u, 0xFF3050B0u};
    const cVector3& at = player.view.mPosition;
    Renderer::DrawBox(at + cVector3(0, 0.45f, 0), kMatrix33Identity, cVector3(0.2f, 0.35f, 0.9f), red, 0, nullptr,
                      0.0f);
    Renderer::DrawBox(at + cVector3(0, 1.1f, -0.1f), kMatrix33Identity, cVector3(0.22f, 0.35f, 0.2f), blue, 0, nullptr,
                      0.0f);
    // The ramp ahead.
    const uint32_t grey[6] = {0xFF9A9A90u, 0xFF8A8A80u, 0xFFAAAAA0u, 0xFF7A7A70u, 0xFF909088u, 0xFF909088u};
    const float tilt = 0.3f;
    const cMatrix33 ramp({1, 0, 0}, {0, std::cos(tilt), -std::sin(tilt)}, {0, std::sin(tilt), std::cos(tilt)});
    Renderer::DrawBox(at + cVector3(0, 0.6f, 14.0f), ramp, cVector3(2.0f, 0.2f, 3.0f), grey, 0, nullptr, 0.0f);
  }

  CameraHostFake host;
  FakeVehiclePlayer player;
  std::unique_ptr<cCameraDirector> director;
};

TEST_F(CameraChaseGolden, TheDemoBikeFramedByTheChaseCamera) {
  player.settingsName = "DirtBike";
  player.view.mPosition = {0, 0, 0};
  player.view.mVelocity = {0, 0, 12};
  player.view.mLocalVelocity = {0, 0, 12};
  director = std::make_unique<cCameraDirector>();
  director->SetPlayer(AsPlayer(player));
  director->SetViewportRectAll(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  director->SetType(cCameraDirector::kTypeFollow);
  director->GetGroup()->SetActiveCamera(cFollowCameraGroup::kChase);
  for (int i = 0; i < 180; ++i) {
    player.Drive(1.0f / 60.0f);
    director->UpdateAll(1.0f / 60.0f);
  }
  const RenderCamera& camera = *director->GetRenderCamera();
  // Behind the bike, above it, looking on along the ride.
  EXPECT_LT(camera.mEye.z, player.view.mPosition.z - 2.0f);
  EXPECT_GT(camera.mEye.y, player.view.mPosition.y + 0.5f);
  EXPECT_GT(camera.mRotation.row[2].z, 0.8f);
  DrawScene(camera);

  std::vector<uint32_t> frame;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
  // The bike sits in the middle of the picture, below its centre line.
  int redInMiddle = 0;
  for (uint32_t y = kHeight / 2; y < kHeight; ++y)
    for (uint32_t x = kWidth / 3; x < 2 * kWidth / 3; ++x) {
      const uint32_t p = frame[y * kWidth + x];
      if (((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0x60) ++redInMiddle;
    }
  EXPECT_GT(redInMiddle, 20);

  const std::filesystem::path golden =
      std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/worldfx/golden/chase_camera.tga";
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
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace worldfxtest
