// Occlusion tests through the device's visibility counts: the hidden
// fractions of visible, covered, half-covered, off-screen, tiny and
// out-of-range halos, the split-screen indices, results that arrive frames
// later, and the point test.
#include "render/immediate/OcclusionQueries.h"

#include "render/immediate/ScreenQuad.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;

class OcclusionTest : public ShaderRendererTest {
 protected:
  void View(float width = 64.0f, float height = 48.0f) {
    Start(width, height);
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  // Depth 0.1 over the given clip-space rectangle.
  void Occluder(float x, float y, float w, float h) {
    Renderer::DrawScreenQuad(x, y, w, h, 0, 0, 1, 1, 0xFFFFFFFFu, -0.8f);
  }
  uint32_t QuadsDrawn() const { return device->CountCalls(DeviceCall::DrawVerticesUP); }
  // The halo: 12 x 12 pixels at the centre of the 64 x 48 view, depth 0.75.
  static float Halo(int32_t id = 7) { return Renderer::HaloOcclusionTest(0.0f, 0.0f, 0.5f, 0.5f, 0.5f, id); }
};

TEST_F(OcclusionTest, HiddenFractions) {
  View();
  // The first answer comes from the count cached at start-up (nothing): the
  // new test is only read next time.
  EXPECT_FLOAT_EQ(Halo(), 0.999f);
  EXPECT_FLOAT_EQ(Halo(), 0.0f);  // all 144 pixels counted
  // Covered: every pixel fails the depth test, 0.999 and never 1.0.
  Occluder(-1, 1, 2, -2);
  Halo();
  EXPECT_FLOAT_EQ(Halo(), 0.999f);
  // The left half covered.
  Renderer::ClearView(Renderer::kViewClearDepth);
  Occluder(-1, 1, 1, -2);
  Halo();
  EXPECT_FLOAT_EQ(Halo(), 0.5f);
  // Fully hidden without a test: off screen, ids outside 0-499, and a halo
  // of less than a pixel (no division by its zero pixels).
  device->EnableCallLog(64);
  EXPECT_EQ(Renderer::HaloOcclusionTest(1.5f, 0.0f, 0.5f, 0.5f, 0.5f, 7), 1.0f);
  EXPECT_EQ(Halo(500), 1.0f);
  EXPECT_EQ(Halo(-1), 1.0f);
  EXPECT_EQ(Renderer::HaloOcclusionTest(0.0f, 0.0f, 0.5f, 0.01f, 0.5f, 8), 1.0f);
  EXPECT_EQ(device->CountCalls(DeviceCall::EndVisibilityTest), 1u);  // only the tiny halo tested
}

TEST_F(OcclusionTest, ResultsArriveFramesLater) {
  View();
  device->SetVisibilityLatency(2);
  device->EnableCallLog(256);
  EXPECT_FLOAT_EQ(Halo(), 0.999f);  // start-up's result, a new test drawn
  EXPECT_EQ(QuadsDrawn(), 1u);
  // Not finished: the previous count stands and no new quad is drawn.
  Renderer::Present();
  EXPECT_FLOAT_EQ(Halo(), 0.999f);
  EXPECT_EQ(QuadsDrawn(), 1u);
  Renderer::Present();
  EXPECT_FLOAT_EQ(Halo(), 0.0f);
  EXPECT_EQ(QuadsDrawn(), 2u);
  int32_t ready = -1;
  Renderer::PollVisibilityTest(7, &ready);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(Renderer::PollVisibilityTest(5000, &ready), 0u);
  EXPECT_EQ(ready, 0);
}

TEST_F(OcclusionTest, SplitScreenQuadrantsHaveTheirOwnIndices) {
  View(640.0f, 480.0f);
  struct Case {
    cRect outer;
    uint32_t index;
  };
  const Case cases[] = {{{0.0f, 0.0f, 0.5f, 0.5f}, 7},
                        {{0.0f, 0.5f, 0.5f, 0.5f}, 507},
                        {{0.5f, 0.0f, 0.5f, 0.5f}, 1007},
                        {{0.5f, 0.5f, 0.5f, 0.5f}, 1507}};
  for (const Case& c : cases) {
    RenderCamera camera = Camera();
    camera.mOuterRect = c.outer;
    ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
    device->EnableCallLog(64);
    Halo();
    const uint32_t end = Find(DeviceCall::EndVisibilityTest);
    ASSERT_LT(end, device->CallLogSize());
    EXPECT_EQ(device->CallLogEntry(end).args[0], c.index);
  }
}

TEST_F(OcclusionTest, PointTest) {
  View();
  DebugCapture capture;
  EXPECT_EQ(Renderer::OcclusionTestPoint({0, 0, 10}, 0.5f, 2000), 0u);
  EXPECT_TRUE(capture.Contains("past the 2000 cached tests"));
  device->EnableCallLog(64);
  EXPECT_EQ(Renderer::OcclusionTestPoint({0, 0, 10}, 0.5f, 1999), 0u);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 18u);
  // Drawn with colour writes off, counted all the same.
  EXPECT_GT(Renderer::OcclusionTestPoint({0, 0, 10}, 0.5f, 1999), 0u);
  EXPECT_EQ(Pixel(32, 24), 0xFF000000u);
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::ColorWriteEnable), kColorWriteAll);
}

}  // namespace
}  // namespace rendertest
