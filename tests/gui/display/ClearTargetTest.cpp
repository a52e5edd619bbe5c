// The display manager's own full-screen view: ClearTarget clears by its
// flags with the manager's opaque black, never runs the world's visibility
// pass, and with flags 0 only makes the view current again.
#include <gtest/gtest.h>

#include "gui/display/DisplayManager.h"
#include "render/ViewTestSupport.h"
#include "render/view/View.h"

namespace {

int gEyesTold = 0;
void CountEye(const cVector3&) { ++gEyesTold; }

class ClearTargetTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    gEyesTold = 0;
    Renderer::SetWorldEyeHook(&CountEye);
  }
  void TearDown() override {
    Renderer::SetWorldEyeHook(nullptr);
    ShaderRendererTest::TearDown();
  }
  void Fill(uint32_t colour) { device->Clear(0, nullptr, Platform::kClearTarget, colour, 1.0f, 0); }
};

TEST_F(ClearTargetTest, ClearsByItsFlagsWithoutTheVisibilityPass) {
  DisplayManager manager(4, 0);
  Fill(0xFF20A040u);
  EXPECT_FALSE(manager.ClearTarget(0));
  EXPECT_EQ(Pixel(5, 5), 0xFF20A040u);
  EXPECT_FALSE(manager.ClearTarget(1 | Renderer::kViewTellWorldEye));
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(63, 47), 0xFF000000u);
  EXPECT_EQ(gEyesTold, 0);

  // A camera of the caller's, with its own clear colour.
  RenderCamera camera = Camera();
  camera.mFogColour = cARGB(1.0f, 0.0f, 0.0f, 1.0f);
  manager.ClearTarget(&camera, nullptr, 7);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
}

}  // namespace
