// Heat haze and lens drops on the software device: the haze disturbs only
// pixels whose scene lies at or behind its layers, and a lens drop shows
// the picture around it upside down.
#include <gtest/gtest.h>

#include "../WorldFxSupport.h"
#include "render/device/Device.h"
#include "render/view/View.h"
#include "worldfx/effects/DistortionEffect.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cLensDroplets.h"

namespace worldfxtest {
namespace {

class ScreenEffectsPixelTest : public WorldFxTest {
 protected:
  ScreenEffectsPixelTest() {
    // The haze's 256 x 256 frame copy needs a depth surface at least as big.
    mScreenWidth = 320.0f;
    mScreenHeight = 256.0f;
  }
  // Fills a rectangle of the back buffer (fractions) with a colour and a depth.
  void Fill(float x, float y, float w, float h, uint32_t colour, float depth) {
    Renderer::SetRenderTarget(Renderer::GetBackBufferTexture());
    Renderer::SetViewportRect(cRect(x, y, w, h));
    device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer, colour, depth, 0);
    Renderer::SetViewportRect(cRect(0, 0, 1, 1));
  }
  std::vector<uint32_t> Row(uint32_t y) const {
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < uint32_t(mScreenWidth); ++x) row.push_back(Pixel(x, y));
    return row;
  }
};

TEST_F(ScreenEffectsPixelTest, HeatHazeMovesOnlyPixelsAtOrBehindItsLayers) {
  // Vertical stripes four pixels wide; the left half near (depth 0.3), the
  // right half far (1.0).
  for (int s = 0; s < 40; ++s) {
    const float x = float(s) / 40.0f;
    Fill(x, 0, 1.0f / 40.0f, 1, s % 2 ? 0xFFFFFFFFu : 0xFF000000u, x < 0.5f ? 0.3f : 1.0f);
  }
  Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 0);
  const std::vector<uint32_t> before = Row(128);
  DistortionEffect haze;
  ASSERT_TRUE(haze.Create(1, 256, 256, 8, 8));
  haze.SetStrength(0.5f);  // layers at 0.75, 0.833 and 0.917
  haze.GrabFrame();
  haze.Render();  // disabled: copies, draws nothing
  EXPECT_EQ(Row(128), before);
  haze.SetEnabled(true);
  haze.GrabFrame();
  haze.Render();
  const std::vector<uint32_t> after = Row(128);
  int changedRight = 0;
  for (uint32_t x = 0; x < 160; ++x) EXPECT_EQ(after[x], before[x]) << "near pixel " << x;
  for (uint32_t x = 160; x < 320; ++x) changedRight += after[x] != before[x] ? 1 : 0;
  EXPECT_GT(changedRight, 40);
}

TEST_F(ScreenEffectsPixelTest, HeatHazeBeyondTheFarEndDrawsNothing) {
  Fill(0, 0, 1, 1, 0xFF804020u, 1.0f);
  Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 0);
  const std::vector<uint32_t> before = Row(128);
  DistortionEffect haze;
  ASSERT_TRUE(haze.Create(1, 256, 256, 8, 8));
  haze.SetEnabled(true);
  haze.SetStrength(1.5f);
  EXPECT_TRUE(haze.IsBeyondFarEnd());
  device->ResetStatistics();
  haze.GrabFrame();
  haze.Render();
  EXPECT_EQ(device->Statistics().draws, 0u);
  EXPECT_EQ(Row(128), before);
  // Strength 1 leaves the far layer at the far end itself: still drawn.
  haze.SetStrength(1.0f);
  EXPECT_FALSE(haze.IsBeyondFarEnd());
  haze.GrabFrame();
  haze.Render();
  EXPECT_GT(device->Statistics().draws, 0u);
}

TEST_F(ScreenEffectsPixelTest, MistThatRoundsToAlphaZeroIsNotDrawn) {
  Fill(0, 0, 1, 1, 0xFF804020u, 1.0f);
  Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 0);
  const std::vector<uint32_t> before = Row(128);
  MistSettings settings;
  struct Case {
    float target;
    uint64_t draws;
  };
  // One second moves the amount 1.2 times the target: 0.0036 is alpha 0.
  for (const Case& c : {Case{0.003f, 0}, Case{0.5f, 1}}) {
    MistLayer mist(&settings);
    mist.SetTarget(c.target);
    mist.Update(1.0f, Camera());
    device->ResetStatistics();
    mist.Draw();
    EXPECT_EQ(device->Statistics().draws, c.draws) << c.target;
    if (c.draws == 0) EXPECT_EQ(Row(128), before);
  }
}

TEST_F(ScreenEffectsPixelTest, ALensDropShowsThePictureAroundItUpsideDown) {
  Fill(0, 0, 1, 0.5f, 0xFFFF0000u, 1.0f);     // top half red
  Fill(0, 0.5f, 1, 0.5f, 0xFF0000FFu, 1.0f);  // bottom half blue
  Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 0);
  cLensDroplets lens;
  lens.Reset();
  // Spawns until a big enough drop sits across the middle of the screen.
  const int32_t index = 0;
  bool found = false;
  for (int tries = 0; tries < 20000 && !found; ++tries) {
    lens.Reset();
    lens.Spawn(0.0f, 0xFFFFFFFFu, 1.0f);
    const cVector3& c = lens.GetDrop(index).mPositions[0];
    found = std::fabs(c.x) < 0.5f && std::fabs(c.y) < 0.004f && lens.GetDrop(index).mPositions[1].y - c.y > 0.035f;
  }
  ASSERT_TRUE(found);
  lens.Render();
  const cVector3& c = lens.GetDrop(index).mPositions[0];
  // The drop sits on the line between red and blue; two pixels above and
  // below its centre lie inside it.
  const uint32_t px = uint32_t((c.x + 1.0f) * 0.5f * mScreenWidth);
  const uint32_t above = uint32_t(mScreenHeight) / 2 - 3;
  const uint32_t below = uint32_t(mScreenHeight) / 2 + 2;
  // The drop's upper part shows what lies below it, and the other way round.
  const uint32_t up = Pixel(px, above), down = Pixel(px, below);
  EXPECT_GT(up & 0xFF, (up >> 16) & 0xFF) << std::hex << up;
  EXPECT_GT((down >> 16) & 0xFF, down & 0xFF) << std::hex << down;
}

}  // namespace
}  // namespace worldfxtest
