// The screen filter: its settings (level-start values, long names cut at a
// character, the intensity byte), its targets, the lookup texture that
// follows the session's name (also while the filter is off), and the
// composite read back as pixels, for one viewport and for each half of a
// split screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WorldFxSupport.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

// Filter settings are checked first by themselves, then through Viewport::ApplyScreenFilter on a
// back buffer filled with flat grey. A test fills rows, applies the filter and reads back pixels,
// draw counts or the lookup texture. Expected greys come from Screened, which works out the same
// blend in plain arithmetic. Name and intensity live in the host's one settings object, which all
// viewports read, while each viewport has its own targets and lookup texture.
TEST(ScreenFilterSettingsTest, LevelStartValuesNamesAndTheIntensityByte) {
  DebugCapture capture;
  ScreenFilterSettings settings;
  EXPECT_STREQ(settings.mTexture, "LEVELS/shared/Textures/xboxfilter");
  EXPECT_EQ(settings.mBlur, 0.0f);
  EXPECT_EQ(settings.mIntensity, 0.7f);

  // 126 ASCII bytes then a two-byte character: it does not fit in the 127
  // bytes, so the name stops before it.
  const std::string longName = std::string(126, 'a') + "\xC3\xA9" + "tail";
  // A shortened name still counts as set; only null is refused below.
  EXPECT_TRUE(settings.SetTexture(longName.c_str()));
  EXPECT_EQ(std::string(settings.mTexture), std::string(126, 'a'));
  EXPECT_TRUE(capture.Contains("cut to 126"));
  const std::string exact(127, 'b');
  settings.SetTexture(exact.c_str());
  // 127 bytes is the longest name that is kept whole.
  EXPECT_EQ(std::string(settings.mTexture), exact);
  EXPECT_FALSE(settings.SetTexture(nullptr));
  settings.Reset();
  EXPECT_STREQ(settings.mTexture, ScreenFilterSettings::kDefaultTexture);

  struct Case {
    float intensity;
    uint8_t byte;
  };
  const Case cases[] = {{0.0f, 0},   {0.7f, 178}, {1.0f, 255},        {0.5f, 127},
                        {1.5f, 255}, {-2.0f, 0},  {std::nanf(""), 0}, {INFINITY, 255}};
  // The product with 255 is cut, not rounded: 0.5 gives 127.5 and then 127. Values outside 0 to 1
  // are clamped, and NaN becomes 0.
  for (const Case& c : cases) EXPECT_EQ(FilterIntensityByte(c.intensity), c.byte) << c.intensity;
}

class ScreenFilterTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    // The lookup test asks for this file by its name without the extension.
    Put("Filters/soft.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes(4, 0x80)));
  }
  // The back buffer's rows [top, bottom) filled with one colour.
  void FillRows(uint32_t top, uint32_t bottom, uint32_t colour) {
    Renderer::SetRenderTarget(Renderer::GetBackBufferTexture());
    // The rectangle is given in fractions of the screen: rows 24 to 48 of 48 become top 0.5 and
    // height 0.5.
    Renderer::SetViewportRect(
        cRect(0.0f, float(top) / float(screenHeight), 1.0f, float(bottom - top) / float(screenHeight)));
    device->Clear(0, nullptr, Platform::kClearTarget, colour, 1.0f, 0);
    // The clear is limited to the viewport, so the full rectangle has to be put back before
    // anything else is drawn.
    Renderer::SetViewportRect(cRect(0, 0, 1, 1));
  }
  static const RenderCamera& CameraOf(const Viewport& viewport) {
    return *viewport.GetCameraDirector()->GetRenderCamera();
  }
  // A channel c under the composite at byte b: the reduced image (c again)
  // at strength b, screen-blended over c.
  static int Screened(int c, int b) {
    const float source = float(c) * float(b) / 255.0f;
    // For c = 64 and b = 178 the source is about 44.7; scaled by 1 - 64/255 it adds about 33.5,
    // giving 97. At b = 255 the result is 112.
    return int(std::lround(source * (1.0f - float(c) / 255.0f) + float(c)));
  }
  static uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }
};

TEST_F(ScreenFilterTest, TheCompositeAtIntensitiesZeroPointSevenAndOne) {
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  ASSERT_NE(viewport.GetHalfTarget()->GetDeviceTexture(), nullptr);
  // The screen is 64 by 48, so the half target is 32 wide and the quarter target 12 high.
  EXPECT_EQ(viewport.GetHalfTarget()->GetWidth(), 32u);
  EXPECT_EQ(viewport.GetQuarterTarget()->GetHeight(), 12u);
  const int c = 0x40;
  for (float intensity : {0.0f, 0.7f, 1.0f}) {
    host.filter.SetIntensity(intensity);
    // The composite is written back into the back buffer, so without a new fill each pass would
    // build on the one before.
    FillRows(0, 48, Grey(c));
    viewport.ApplyScreenFilter(CameraOf(viewport));
    const int expected = Screened(c, FilterIntensityByte(intensity));
    for (uint32_t y : {4u, 24u, 44u})
      for (uint32_t x : {4u, 32u, 60u})
        EXPECT_TRUE(rendertest::Near(Pixel(x, y), Grey(expected), 2, true))
            << intensity << " at " << x << "," << y << ": " << std::hex << Pixel(x, y);
  }
  EXPECT_EQ(Screened(c, 0), c) << "intensity 0 adds nothing";
  // The two greys are 97 and 112, far enough apart that the tolerance of 2 cannot hide a wrong
  // intensity.
  EXPECT_NE(Screened(c, 178), Screened(c, 255));
}

TEST_F(ScreenFilterTest, AtIntensityZeroNothingIsDrawnAndTheFrameStays) {
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  struct Case {
    float intensity;
    uint64_t draws;  // two reductions and the composite, or none
  };
  // 0.001 is above zero, but its byte is 0.255 cut to 0, so the skip has to depend on the byte and
  // not on the float.
  for (const Case& c : {Case{0.0f, 0}, Case{0.001f, 0}, Case{0.7f, 3}}) {
    host.filter.SetIntensity(c.intensity);
    FillRows(0, 48, Grey(0x40));
    // Reset after the fill, so that only the filter's own draws are counted.
    device->ResetStatistics();
    viewport.ApplyScreenFilter(CameraOf(viewport));
    EXPECT_EQ(device->Statistics().draws, c.draws) << c.intensity;
    if (c.draws == 0) EXPECT_EQ(Pixel(32, 24), Grey(0x40)) << c.intensity;
  }
}

TEST_F(ScreenFilterTest, EachHalfOfASplitScreenIsFilteredFromItsOwnRegion) {
  Viewport upper(nullptr, 0), lower(nullptr, 1);
  // A rectangle is left, bottom, width and height in a space from -1 to 1 with y upwards, so a
  // bottom of 0 is the upper half, rows 0 to 24.
  upper.SetRect(cRect(-1, 0, 2, 1));
  lower.SetRect(cRect(-1, -1, 2, 1));
  host.filter.SetIntensity(1.0f);
  // The two greys come out as 60 and 220, so a half that sampled the other's region would show at
  // once.
  const int top = 0x20, bottom = 0xA0;
  FillRows(0, 24, Grey(top));
  FillRows(24, 48, Grey(bottom));
  upper.ApplyScreenFilter(CameraOf(upper));
  lower.ApplyScreenFilter(CameraOf(lower));
  for (uint32_t x : {6u, 32u, 58u}) {
    for (uint32_t y : {2u, 10u, 18u})
      EXPECT_TRUE(rendertest::Near(Pixel(x, y), Grey(Screened(top, 255)), 2, true)) << x << "," << y;
    for (uint32_t y : {30u, 38u, 46u})
      EXPECT_TRUE(rendertest::Near(Pixel(x, y), Grey(Screened(bottom, 255)), 2, true))
          << x << "," << y << " " << std::hex << Pixel(x, y) << " vs " << Grey(Screened(bottom, 255));
  }
}

TEST_F(ScreenFilterTest, TheLookupTextureFollowsTheNameAlsoWhileTheFilterIsOff) {
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.SetFilterEnabled(false);
  host.filter.SetTexture("Filters/soft");
  FillRows(0, 48, Grey(0x40));
  device->EnableCallLog(4096);
  // Emptied just before the call, so a draw found in the log can only come from the filter.
  device->ClearCallLog();
  viewport.ApplyScreenFilter(CameraOf(viewport));
  ASSERT_NE(viewport.GetLookupTexture(), nullptr);
  EXPECT_STREQ(viewport.GetLookupTexture()->GetName(), "Filters/soft");
  for (Platform::DeviceCall draw : {Platform::DeviceCall::DrawVertices, Platform::DeviceCall::DrawIndexedVertices})
    EXPECT_EQ(Find(draw), device->CallLogSize()) << "nothing drawn while off";
  EXPECT_EQ(Pixel(10, 10), Grey(0x40));

  // The same name again keeps the texture; a missing one gives the
  // placeholder, renamed after the request.
  cTexture* soft = viewport.GetLookupTexture();
  viewport.ApplyScreenFilter(CameraOf(viewport));
  // The same pointer shows that an unchanged name does not lead to a new load.
  EXPECT_EQ(viewport.GetLookupTexture(), soft);
  host.filter.SetTexture("Filters/nothing");
  viewport.ApplyScreenFilter(CameraOf(viewport));
  ASSERT_NE(viewport.GetLookupTexture(), nullptr);
  EXPECT_STREQ(viewport.GetLookupTexture()->GetName(), "Filters/nothing");
}

TEST_F(ScreenFilterTest, ATargetThatCouldNotBeMadeSkipsTheFilter) {
  DebugCapture capture;
  // The fault has to be set before the viewport is constructed, as that is where its targets are
  // made. It is switched off straight afterwards so that later resources can be created.
  Platform::InjectGraphicsFault(Platform::GraphicsFault::ResourceCreation, 1);
  Viewport viewport(nullptr, 0);
  Platform::InjectGraphicsFault(Platform::GraphicsFault::ResourceCreation, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  EXPECT_TRUE(capture.Contains("the screen filter's targets could not be made"));
  FillRows(0, 48, Grey(0x40));
  viewport.ApplyScreenFilter(CameraOf(viewport));
  EXPECT_EQ(Pixel(32, 24), Grey(0x40)) << "unfiltered";
  // The lookup texture is still fetched without targets, so callers can use it even when no
  // filtering takes place.
  EXPECT_STREQ(viewport.GetLookupTexture()->GetName(), ScreenFilterSettings::kDefaultTexture);
}

}  // namespace
}  // namespace worldfxtest
