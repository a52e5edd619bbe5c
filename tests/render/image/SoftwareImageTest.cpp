// Software images: the pixel conversions of Blit, the resampler's passes and
// weights, the size rules, colour keys, halving, normal maps and cube faces.
#include "render/image/SoftwareImage.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/image/ImageFormats.h"

namespace {

// Packing drops bits above a field's width, so they cannot spill into the neighbouring field:
// alpha 0x1F packs as F and blue 0x21 packs as 1. Conversion from ARGB8888 cuts the low bits off
// instead of rounding, which is why 0x4F becomes 4. The 1-bit alpha is the top bit of the 8, so
// 0x80 gives 1 and 0x7F gives 0.
TEST(PixelPackers, TakeTheDocumentedBits) {
  EXPECT_EQ(PackARGB4444(0x1F, 0x12, 0x3, 0x4), 0xF234);
  EXPECT_EQ(PackARGB1555(1, 31, 1, 0x21), 0xFC21);
  EXPECT_EQ(ARGB8888ToARGB4444(0x8F4F2F1Fu), 0x8421);
  EXPECT_EQ(ARGB8888ToARGB1555(0x80FF0808u), 0xFC21);
  EXPECT_EQ(ARGB8888ToARGB1555(0x7FFF0808u), 0x7C21);
}

// One source pixel of each format and what each class makes of it.
struct BlitCase {
  uint32_t format;
  std::vector<uint8_t> source;
  uint32_t argb8888;
  uint16_t argb4444, argb1555;
};

// Source bytes lie low byte first, so 0xAF, 0x95 is the pixel 0x95AF. Widening shifts a field up
// and leaves the new low bits clear: a 4-bit 9 becomes 0x90, not 0x99, and a set 1-bit alpha
// becomes 0x80. Formats without alpha read as opaque. In the last case alpha 0x40 lacks the top
// bit, so the ARGB1555 result 0x7A02 has its alpha clear.
const BlitCase kBlitCases[] = {
    // A 9, R 5, G 10, B 15.
    {kImageFormatARGB4444, {0xAF, 0x95}, 0x9050A0F0u, 0x95AF, PackARGB1555(1, 10, 20, 30)},
    // R 20, G 40, B 10.
    {kImageFormatRGB565, {0x0A, 0xA5}, 0xFFA0A050u, PackARGB4444(15, 10, 10, 5), PackARGB1555(1, 20, 20, 10)},
    // Alpha set, R 20, G 10, B 5.
    {kImageFormatARGB1555, {0x45, 0xD1}, 0x80A05028u, PackARGB4444(8, 10, 5, 2), 0xD145},
    // Bytes B, G, R.
    {kImageFormatRGB888, {0x10, 0x80, 0xF0}, 0xFFF08010u, PackARGB4444(15, 15, 8, 1), PackARGB1555(1, 30, 16, 2)},
    {kImageFormatARGB8888, {0x10, 0x80, 0xF0, 0x40}, 0x40F08010u, 0x4F81, 0x7A02},
};

TEST(Blit, ConvertsEachSourceFormatIntoEachClass) {
  for (const BlitCase& c : kBlitCases) {
    SCOPED_TRACE(c.format);
    cImageARGB8888 a;
    cImageARGB4444 b;
    cImageARGB1555 d;
    ASSERT_TRUE(a.Allocate(1, 1) && b.Allocate(1, 1) && d.Allocate(1, 1));
    ASSERT_TRUE(a.Blit(0, 0, 1, 1, c.source.data(), c.format));
    ASSERT_TRUE(b.Blit(0, 0, 1, 1, c.source.data(), c.format));
    ASSERT_TRUE(d.Blit(0, 0, 1, 1, c.source.data(), c.format));
    EXPECT_EQ(a.mpPixels[0], c.argb8888);
    EXPECT_EQ(b.mpPixels[0], c.argb4444);
    EXPECT_EQ(d.mpPixels[0], c.argb1555);
  }
}

// False means that the image has no pixels or that the rectangle crosses an edge. A format the
// image does not convert returns true and leaves the pixels alone, so the result does not tell
// whether anything was written.
TEST(Blit, RefusesWhatDoesNotFitAndIgnoresUnknownFormats) {
  cImageARGB8888 image;
  const uint32_t source[4] = {1, 2, 3, 4};
  EXPECT_FALSE(image.Blit(0, 0, 1, 1, source, kImageFormatARGB8888));  // no pixels
  ASSERT_TRUE(image.Allocate(2, 2));
  EXPECT_FALSE(image.Blit(1, 0, 2, 1, source, kImageFormatARGB8888));
  EXPECT_FALSE(image.Blit(0, 0, 2, 3, source, kImageFormatARGB8888));
  EXPECT_TRUE(image.Blit(0, 0, 2, 2, source, kImageFormatDXT1));
  // Still the zero that Allocate left, since none of the calls so far wrote a pixel.
  EXPECT_EQ(image.mpPixels[3], 0u);
  // Position (1, 1) in a 2 x 2 image is index 1 * 2 + 1 = 3, and it receives the first source
  // pixel.
  ASSERT_TRUE(image.Blit(1, 1, 1, 1, source, kImageFormatARGB8888));
  EXPECT_EQ(image.mpPixels[3], 1u);
  cImageIndex8 indices;
  ASSERT_TRUE(indices.Allocate(2, 1));
  const uint8_t bytes[2] = {7, 9};
  EXPECT_TRUE(indices.Blit(0, 0, 2, 1, bytes, kImageFormatARGB8888));
  EXPECT_EQ(indices.mpPixels[1], 0);
  EXPECT_TRUE(indices.Blit(0, 0, 2, 1, bytes, kImageFormatIndex8));
  EXPECT_EQ(indices.mpPixels[1], 9);
  // The failed Allocate also gives up the earlier 2 x 2 pixels instead of keeping them.
  EXPECT_FALSE(image.Allocate(0, 5));
  EXPECT_EQ(image.mpPixels, nullptr);
}

// Bilinear resampling of a gradient keeps its shape: the pass sizes show in
// the result, since every pass is a bilinear filter of its own.
template <typename Image>
void Fill(Image& image, uint32_t w, uint32_t h) {
  // A failure here returns from Fill alone; the calling helper carries on.
  ASSERT_TRUE(image.Allocate(w, h));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      image.mpPixels[y * w + x] = 0xFF000000u | ((x * 7 + y * 3) & 255) << 8 | ((x ^ y) & 255);
}

// Compares one Resample call with a chain of calls that each take a single pass. Filtering twice
// gives other pixels than filtering once, so equal pixels show that the direct call went through
// the same sizes.
void ExpectPasses(uint32_t w, uint32_t h, uint32_t tw, uint32_t th, std::vector<std::pair<uint32_t, uint32_t>> steps) {
  cImageARGB8888 direct, stepped;
  Fill(direct, w, h);
  Fill(stepped, w, h);
  ASSERT_TRUE(direct.Resample(tw, th));
  for (auto [sw, sh] : steps) ASSERT_TRUE(stepped.Resample(sw, sh));
  ASSERT_EQ(direct.mWidth, tw);
  ASSERT_EQ(direct.mHeight, th);
  EXPECT_EQ(std::vector<uint32_t>(direct.mpPixels, direct.mpPixels + tw * th),
            std::vector<uint32_t>(stepped.mpPixels, stepped.mpPixels + tw * th));
}

// The dimension that shrinks most sets the number of passes, and the other moves in proportion.
// From 256 x 64 to 32 x 16 the width halves three times; at width 128 the height is 16 + 48 * 96 /
// 224 = 36.6, rounded to 37, and at width 64 it is 22.9, rounded to 23.
TEST(Resample, PassesAtMostHalveADimension) {
  ExpectPasses(1024, 1024, 100, 100, {{512, 512}, {256, 256}, {128, 128}, {100, 100}});
  ExpectPasses(256, 64, 32, 16, {{128, 37}, {64, 23}, {32, 16}});
  ExpectPasses(256, 256, 256, 32, {{256, 128}, {256, 64}, {256, 32}});
}

TEST(Resample, WeighsTheFourNeighboursOfEachPixelCentre) {
  cImageARGB8888 image;
  ASSERT_TRUE(image.Allocate(2, 1));
  image.mpPixels[0] = 0x00000000u;
  image.mpPixels[1] = 0xFFFF0000u;
  ASSERT_TRUE(image.Resample(4, 1));
  // Centres at -0.25, 0.25, 0.75 and 1.25 source pixels.
  EXPECT_EQ(image.mpPixels[0], 0x00000000u);
  // A quarter of 255 is 63.75, cut to 0x3F; three quarters is 191.25, cut to 0xBF. The two outer
  // centres lie beyond the source pixels' centres and take the edge pixel unmixed.
  EXPECT_EQ(image.mpPixels[1], 0x3F3F0000u);
  EXPECT_EQ(image.mpPixels[2], 0xBFBF0000u);
  EXPECT_EQ(image.mpPixels[3], 0xFFFF0000u);

  // The 1-bit alpha of ARGB1555 is weighed like the other fields.
  cImageARGB1555 bits;
  ASSERT_TRUE(bits.Allocate(2, 1));
  bits.mpPixels[0] = PackARGB1555(1, 31, 0, 0);
  bits.mpPixels[1] = PackARGB1555(0, 0, 0, 31);
  // The single centre falls midway, so each field is halved and cut: 31 gives 15, and an alpha of
  // one half drops to 0.
  ASSERT_TRUE(bits.Resample(1, 1));
  EXPECT_EQ(bits.mpPixels[0], PackARGB1555(0, 15, 0, 15));

  // Palette indices cannot be averaged, because the index between two others may be an unrelated
  // colour, so the nearest pixel is taken instead.
  cImageIndex8 indices;
  ASSERT_TRUE(indices.Allocate(4, 1));
  for (uint8_t i = 0; i < 4; ++i) indices.mpPixels[i] = uint8_t(10 + i);
  ASSERT_TRUE(indices.Resample(2, 1));  // centres at 0.5 and 2.5 round up
  EXPECT_EQ(indices.mpPixels[0], 11);
  EXPECT_EQ(indices.mpPixels[1], 13);
  EXPECT_FALSE(indices.Resample(0, 1));
}

TEST(SizeRules, ScaleClampAndRoundDown) {
  cImageARGB4444 image;
  ASSERT_TRUE(image.Allocate(256, 128));
  // A marker pixel: it would not be sure to survive a resampling, so finding it again shows that
  // sizes which are already powers of two are left alone.
  image.mpPixels[5] = 0x1234;
  ASSERT_TRUE(image.RoundDownToPowerOfTwo());
  EXPECT_EQ(image.mpPixels[5], 0x1234);  // untouched
  ASSERT_TRUE(image.Allocate(300, 200));
  ASSERT_TRUE(image.RoundDownToPowerOfTwo());
  EXPECT_EQ(image.mWidth, 256u);
  EXPECT_EQ(image.mHeight, 128u);
  // The limits apply to each dimension separately: the width drops to 100, while the height of 128
  // is under 1000 and stays, so the proportions may change.
  ASSERT_TRUE(image.ClampSize(100, 1000));
  EXPECT_EQ(image.mWidth, 100u);
  EXPECT_EQ(image.mHeight, 128u);
  ASSERT_TRUE(image.ScaleBy(0.5f, 0.25f));
  EXPECT_EQ(image.mWidth, 50u);
  EXPECT_EQ(image.mHeight, 32u);
  // Halving a single pixel keeps a single pixel.
  ASSERT_TRUE(image.Allocate(1, 1));
  // Half of 1 would cut to 0, a size that Allocate refuses, so the result is held at 1.
  ASSERT_TRUE(image.ScaleBy(0.5f, 0.5f));
  EXPECT_EQ(image.mWidth, 1u);
  EXPECT_FALSE(image.ScaleBy(0.0f, 1.0f));
  // NaN compares false with everything, so a plain check for factors of zero or less would let it
  // through.
  EXPECT_FALSE(image.ScaleBy(NAN, 1.0f));
  EXPECT_FALSE(image.ClampSize(0, 10));
}

TEST(ColourOperations, KeyHalveAndNormalMap) {
  cImageARGB8888 image;
  ASSERT_TRUE(image.Allocate(3, 1));
  image.mpPixels[0] = 0x12FF00FFu;
  image.mpPixels[1] = 0x00FF00FEu;
  image.mpPixels[2] = 0x80402010u;
  // The key is compared without alpha: 0x12FF00FF matches 0x00FF00FF and becomes 0, while blue
  // 0xFE is enough to miss. With true, the pixels that miss are made opaque; with false, as for
  // the ARGB4444 image below, they keep their own alpha.
  ASSERT_TRUE(image.ApplyColourKey(0x00FF00FFu, true));
  EXPECT_EQ(image.mpPixels[0], 0u);
  EXPECT_EQ(image.mpPixels[1], 0xFFFF00FEu);
  EXPECT_EQ(image.mpPixels[2], 0xFF402010u);
  ASSERT_TRUE(image.HalveColours());
  EXPECT_EQ(image.mpPixels[2], 0xFF201008u);

  cImageARGB4444 small;
  ASSERT_TRUE(small.Allocate(1, 2));
  small.mpPixels[0] = 0x7F0F;
  small.mpPixels[1] = 0x3ABC;
  ASSERT_TRUE(small.ApplyColourKey(PackARGB4444(0, 15, 0, 15), false));
  EXPECT_EQ(small.mpPixels[0], 0u);
  EXPECT_EQ(small.mpPixels[1], 0x3ABC);
  // Each colour field is halved by itself and alpha is kept: A, B and C become 5, 5 and 6 under
  // the alpha of 3.
  ASSERT_TRUE(small.HalveColours());
  EXPECT_EQ(small.mpPixels[1], 0x3556);

  // A flat image faces straight out; a slope in x tilts the normal.
  ASSERT_TRUE(image.Allocate(4, 4));
  // With no slope the normal is (0, 0, 1). Components from -1 to 1 are stored as 0 to 255, so 0
  // becomes 127.5, cut to 0x7F, and 1 becomes 0xFF.
  for (uint32_t i = 0; i < 16; ++i) image.mpPixels[i] = 0x00800000u;
  ASSERT_TRUE(image.MakeNormalMap());
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(image.mpPixels[i], 0xFF7F7FFFu);
  ASSERT_TRUE(image.Allocate(2, 1));
  image.mpPixels[0] = 0x00000000u;
  image.mpPixels[1] = 0x00FF0000u;  // dx = 1: n = (-1, 0, 1) / sqrt 2
  ASSERT_TRUE(image.MakeNormalMap());
  // x is (1 - 0.7071) / 2 * 255 = 37.3, or 0x25, and z is (1 + 0.7071) / 2 * 255 = 217.7, or 0xD9.
  // The last pixel has no right neighbour and counts as flat; wrapping round to pixel 0 would tilt
  // it the other way.
  EXPECT_EQ(image.mpPixels[0], 0xFF257FD9u);
  EXPECT_EQ(image.mpPixels[1], 0xFF7F7FFFu);
  cImageARGB1555 bits;
  ASSERT_TRUE(bits.Allocate(1, 1));
  ASSERT_TRUE(bits.MakeNormalMap());
  EXPECT_EQ(bits.mpPixels[0], PackARGB1555(1, 15, 15, 31));
}

TEST(CubeSides, NormalisingAndLit) {
  cImageARGB4444 face;
  ASSERT_TRUE(face.MakeNormalizingCubeSide(1, 4));  // -X
  EXPECT_EQ(face.mWidth, 4u);
  // Pixel (2, 2) of a 4 x 4 side lies exactly on the face's axis, so the direction is (-1, 0, 0):
  // x is stored as 0, and y and z as 7.5 cut to 7.
  EXPECT_EQ(face.mpPixels[2 * 4 + 2], PackARGB4444(15, 0, 7, 7));
  ASSERT_TRUE(face.MakeLightCubeSide(3, 4, 0.0f, -1.0f, 0.0f));  // -Y lit from below
  // Here the direction equals the light's, so their dot product is 1 and the pixel is fully lit.
  EXPECT_EQ(face.mpPixels[2 * 4 + 2], PackARGB4444(15, 15, 15, 15));
  cImageARGB8888 big;
  ASSERT_TRUE(big.MakeLightCubeSide(0, 2, 2.0f, 0.0f, 0.0f));  // a light longer than 1 stays in range
  EXPECT_EQ(big.mpPixels[3], 0xFFFFFFFFu);
  // Sides are numbered 0 to 5, and a side without pixels is refused too.
  EXPECT_FALSE(face.MakeNormalizingCubeSide(6, 4));
  EXPECT_FALSE(face.MakeNormalizingCubeSide(0, 0));
}

}  // namespace
