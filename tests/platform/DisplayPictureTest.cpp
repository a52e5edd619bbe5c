// The displayed picture of a front buffer (every pixel through the gamma
// ramp, from any drawable format) and the place of a picture in a window.
#include "Platform/DisplayPicture.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsResources.h"

namespace {

using namespace Platform;

// One row gives the size of the area and of the picture, then the rectangle FitPicture must
// return. The x and y offsets are signed, the sizes are not.
struct FitCase {
  uint32_t areaWidth, areaHeight, pictureWidth, pictureHeight;
  int32_t x, y;
  uint32_t width, height;
};

TEST(FitPictureTest, KeepsTheShapeCentredWithBars) {
  // The smaller of the two scales decides. For 1920 x 1080 the scales are 3 and 2.25, so the
  // picture is 1440 x 1080 and the 480 columns left over give x = 240. For 101 x 100 and a 4 x 3
  // picture the height is 75.75, rounded to 76, and y = 24 / 2 = 12.
  const FitCase cases[] = {
      {640, 480, 640, 480, 0, 0, 640, 480},        // exact
      {1280, 960, 640, 480, 0, 0, 1280, 960},      // a whole multiple
      {1000, 480, 640, 480, 180, 0, 640, 480},     // wide: bars left and right
      {640, 600, 640, 480, 0, 60, 640, 480},       // tall: bars above and below
      {1920, 1080, 640, 480, 240, 0, 1440, 1080},  // full screen on a wide display
      {101, 100, 4, 3, 0, 12, 101, 76},            // rounded to the nearest pixel
      {1, 1000, 640, 480, 0, 499, 1, 1},           // never narrower than a pixel
      {0, 480, 640, 480, 0, 0, 0, 0},              // nothing to show in
      {640, 480, 0, 480, 0, 0, 0, 0},
  };
  for (const FitCase& c : cases) {
    const PictureRect r = FitPicture(c.areaWidth, c.areaHeight, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(r.x, c.x) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(r.y, c.y) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(r.width, c.width) << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(r.height, c.height) << c.areaWidth << "x" << c.areaHeight;
  }
}

class DisplayPictureTest : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    PresentParameters p;
    p.backBufferWidth = 5;
    p.backBufferHeight = 3;
    p.backBufferFormat = GetParam();
    p.enableAutoDepthStencil = 0;
    ASSERT_EQ(CreateGraphicsDevice(0, kCreateSoftwareVertexProcessing, p, &mpDevice), kResultOk);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the device may still be null.
    if (mpDevice != nullptr) mpDevice->Release();
  }
  GraphicsDevice* mpDevice = nullptr;
};

TEST_P(DisplayPictureTest, EveryChannelGoesThroughItsOwnRampAndAlphaIsOpaque) {
  Surface* back = nullptr;
  ASSERT_EQ(mpDevice->GetBackBuffer(0, &back), kResultOk);
  LockedRect locked;
  ASSERT_EQ(back->LockRect(&locked), kResultOk);
  // The pixel size comes from the pitch, so one loop fills both the 16-bit and the 32-bit formats.
  // The copy below then takes only that many low bytes of v.
  const uint32_t bytes = back->Pitch() / back->Width();
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) {
      const uint32_t v = 0x00F0A050u + x * 0x0B1D07u + y * 0x310B3Bu;  // alpha 0 where the format keeps it
      std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bytes, &v, bytes);
    }
  back->Release();
  ASSERT_EQ(mpDevice->Present(), kResultOk);

  GammaRamp ramp;
  // The three ramps differ, so a swapped channel shows. The value 0x50 becomes 175 in red, 10 in
  // green and 26 in blue.
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = uint8_t(255 - i);
    ramp.green[i] = uint8_t(i ^ 0x5A);
    ramp.blue[i] = uint8_t(i / 3);
  }
  // These pixels have not been through the ramp: the expected picture is worked out from them,
  // which also takes in the bits a 16-bit format drops.
  std::vector<uint32_t> front(15);
  ASSERT_EQ(mpDevice->ReadFrontBuffer(front.data(), 15), kResultOk);
  Surface* frontSurface = nullptr;
  ASSERT_EQ(mpDevice->GetBackBuffer(-1, &frontSurface), kResultOk);
  std::vector<uint32_t> picture(15, 0x12345678u);
  // Room for 14 pixels is one short of 5 x 3, so the call must refuse before it touches the
  // output.
  EXPECT_FALSE(MakeDisplayPicture(*frontSurface, ramp, picture.data(), 14));
  EXPECT_EQ(picture[0], 0x12345678u) << "a refused picture writes nothing";
  ASSERT_TRUE(MakeDisplayPicture(*frontSurface, ramp, picture.data(), 15));
  frontSurface->Release();
  for (size_t i = 0; i < 15; ++i) {
    const uint32_t c = front[i];
    const uint32_t want = 0xFF000000u | uint32_t(ramp.red[(c >> 16) & 255]) << 16 |
                          uint32_t(ramp.green[(c >> 8) & 255]) << 8 | ramp.blue[c & 255];
    EXPECT_EQ(picture[i], want) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayPictureTest,
                         ::testing::Values(kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5, kFormatLinA8R8G8B8));

}  // namespace
