// Palettes (creation, grey, copies, loading from image entries) and texture
// boxes with their ".bed" files.
#include "render/image/Image.h"

#include "render/device/cPalette.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

// Checks colour palettes and texture boxes through the results, messages and device objects they
// leave. The palette tests need a running renderer, because creating a palette also makes a device
// palette. The box tests build ".bed" bytes with BoxFile, store them with Put and read them back
// through LoadTextureBoxFile, which returns an array and its count. The caller owns that array and
// frees it with delete[].
class PaletteTest : public RendererFixture {};

TEST_F(PaletteTest, KindsEntriesAndCopies) {
  cPalette palette;
  EXPECT_EQ(palette.GetKind(), cPalette::kKindNone);
  DebugCapture capture;
  EXPECT_FALSE(palette.Create(2));
  EXPECT_TRUE(capture.Contains("Can't create palette!"));
  ASSERT_TRUE(palette.Create(cPalette::kKind16));
  // The device palette holds 32 entries, but range checks follow the 16 used ones: index 15 is the
  // last and 16 is refused.
  EXPECT_EQ(palette.GetDevicePalette()->EntryCount(), 32u);
  EXPECT_EQ(palette.GetUsedEntries(), 16u);
  const uint32_t colours[2] = {0xFF102030u, 0x80405060u};
  EXPECT_TRUE(palette.SetEntries(colours, 14, 2));
  // 15 + 2 reaches past 16, so the call fails as a whole. Had it stored its first colour, entry 15
  // would read 0xFF102030 below.
  EXPECT_FALSE(palette.SetEntries(colours, 15, 2));
  uint32_t entry = 0;
  EXPECT_TRUE(palette.GetEntry(&entry, 15));
  EXPECT_EQ(entry, 0x80405060u);
  EXPECT_FALSE(palette.GetEntry(&entry, 16));

  cPalette copy;
  ASSERT_TRUE(copy.CopyFrom(palette));
  EXPECT_EQ(copy.GetKind(), cPalette::kKind16);
  copy.GetEntry(&entry, 14);
  EXPECT_EQ(entry, 0xFF102030u);
  cPalette none;
  EXPECT_FALSE(copy.CopyFrom(none));
  EXPECT_TRUE(copy.Release());
  EXPECT_EQ(copy.GetKind(), cPalette::kKindNone);
}

TEST_F(PaletteTest, GreyOnlyOnce) {
  cPalette palette;
  ASSERT_TRUE(palette.Create(cPalette::kKind256));
  const uint32_t red = 0xC0FF0000u;
  palette.SetEntries(&red, 7, 1);
  palette.MakeGrey();
  uint32_t entry = 0;
  palette.GetEntry(&entry, 7);
  EXPECT_EQ(entry, 0xC0000000u | 76u << 16 | 76u << 8 | 76u);  // 0.299 * 255 = 76.2
  // SetEntries does not clear the grey mark, so the second MakeGrey leaves this fresh red alone.
  palette.SetEntries(&red, 7, 1);
  palette.MakeGrey();
  palette.GetEntry(&entry, 7);
  EXPECT_EQ(entry, red);
}

TEST_F(PaletteTest, LoadFromImageKeysMagentaOutOfEntriesWithoutAlpha) {
  cPalette palette;
  DebugCapture capture;
  Bytes rgb(256 * 3, 0);
  EXPECT_FALSE(palette.LoadFromImage(rgb.data(), kImageFormatRGB888, 0));
  EXPECT_TRUE(capture.Contains("Attempt to load into uninitialized palette!"));
  ASSERT_TRUE(palette.Create(cPalette::kKind256));
  rgb[3 * 5] = 255, rgb[3 * 5 + 2] = 255;  // entry 5 magenta
  // The bytes run blue, green, red: 40, 80, 120 becomes Argb(255, 120, 80, 40).
  rgb[3 * 6] = 40, rgb[3 * 6 + 1] = 80, rgb[3 * 6 + 2] = 120;
  ASSERT_TRUE(palette.LoadFromImage(rgb.data(), kImageFormatRGB888, 0));
  uint32_t entry = 0;
  palette.GetEntry(&entry, 5);
  EXPECT_EQ(entry, 0u);
  palette.GetEntry(&entry, 6);
  EXPECT_EQ(entry, Argb(255, 120, 80, 40));
  // A last argument of 1 halves the colours but not the alpha: 120, 80, 40 becomes 60, 40, 20.
  ASSERT_TRUE(palette.LoadFromImage(rgb.data(), kImageFormatRGB888, 1));
  palette.GetEntry(&entry, 6);
  EXPECT_EQ(entry, Argb(255, 60, 40, 20));
  // Entries with alpha keep it and are not keyed.
  Bytes argb(256 * 4, 0);
  Put32(argb, 0);
  // Copied by length, since a string copy would stop at the zero byte. Read as blue, green, red,
  // alpha this is magenta with alpha 0x10.
  std::memcpy(argb.data(), "\xFF\x00\xFF\x10", 4);
  ASSERT_TRUE(palette.LoadFromImage(argb.data(), kImageFormatARGB8888, 0));
  palette.GetEntry(&entry, 0);
  EXPECT_EQ(entry, 0x10FF00FFu);
}

class BoxTest : public ContentFixture {};

// A box file: texture size, then boxes of (points in 1/100000, name, link).
struct BoxSpec {
  std::vector<std::pair<uint32_t, uint32_t>> points;
  std::string name;
  int16_t link;
};
Bytes BoxFile(int16_t width, int16_t height, const std::vector<BoxSpec>& boxes) {
  Bytes b = {0x12, 0x34};
  for (char c : std::string("source.tga")) b.push_back(uint8_t(c));
  b.push_back(0);
  Put16(b, uint16_t(width));
  Put16(b, uint16_t(height));
  Put16(b, uint16_t(boxes.size()));
  for (const BoxSpec& box : boxes) {
    Put16(b, uint16_t(box.points.size()));
    for (auto [u, v] : box.points) {
      Put32(b, u);
      Put32(b, v);
    }
    b.insert(b.end(), box.name.begin(), box.name.end());
    b.push_back(0);
    Put16(b, uint16_t(box.link));
  }
  return b;
}

TEST_F(BoxTest, SizesKindsAndPivots) {
  // Wheel spans 0.25..0.5 by 0.5..0.625 of a 256 x 256 texture, which is 64 x 32 texels; sizes are
  // then fractions of a 320 x 240 screen. Its link names box 1, whose single point (0.375, 0.5625)
  // minus the corner (0.25, 0.5) gives the pivot offset (0.125, 0.0625).
  const std::vector<BoxSpec> boxes = {
      {{{25000, 50000}, {50000, 50000}, {50000, 62500}, {25000, 62500}}, "Wheel", 1},
      {{{37500, 56250}}, "WheelPivot", -1},
      {{{0, 0}, {100000, 100000}}, "", -1},
      {{}, "nothing", 7},
  };
  Put("boxes.bed", BoxFile(256, 256, boxes));
  int32_t count = 0;
  TextureBox* loaded = LoadTextureBoxFile("boxes.bed", &count);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(loaded[0].mKind, TextureBox::kKindArea);
  EXPECT_STREQ(loaded[0].mpName, "Wheel");
  EXPECT_FLOAT_EQ(loaded[0].mWidth, 64.0f / 320.0f);
  EXPECT_FLOAT_EQ(loaded[0].mHeight, 32.0f / 240.0f);
  EXPECT_FLOAT_EQ(loaded[0].mPivotX, 0.125f * 256.0f / 320.0f);
  EXPECT_FLOAT_EQ(loaded[0].mPivotY, 0.0625f * 256.0f / 240.0f);
  const cUV centre = loaded[0].GetCentre();
  EXPECT_FLOAT_EQ(centre.u, 0.375f);
  EXPECT_FLOAT_EQ(centre.v, 0.5625f);
  EXPECT_EQ(loaded[1].mKind, TextureBox::kKindPoint);
  EXPECT_EQ(loaded[1].mWidth, 0.0f);
  EXPECT_EQ(loaded[2].mKind, TextureBox::kKindNone);
  EXPECT_EQ(loaded[2].mpName, nullptr);
  // A link to no box of the file is dropped.
  EXPECT_EQ(loaded[3].mLink, -1);

  TextureBox copy;
  ASSERT_TRUE(copy.CopyFrom(loaded[0]));
  EXPECT_NE(copy.mpPoints, loaded[0].mpPoints);
  EXPECT_NE(copy.mpName, loaded[0].mpName);
  EXPECT_STREQ(copy.mpName, "Wheel");
  EXPECT_EQ(copy.mPointCount, 4);
  EXPECT_EQ(copy.mPivotX, loaded[0].mPivotX);
  // The copy has its own points and name, so it stays valid after the array is freed.
  delete[] loaded;
}

TEST_F(BoxTest, EmptyMissingAndTruncatedFilesGiveNoBoxes) {
  // Starts non-zero so that the 0 below must have been written by the loader.
  int32_t count = 5;
  Put("none.bed", BoxFile(64, 64, {}));
  EXPECT_EQ(LoadTextureBoxFile("none.bed", &count), nullptr);
  EXPECT_EQ(count, 0);
  DebugCapture capture;
  EXPECT_EQ(LoadTextureBoxFile("missing.bed", &count), nullptr);
  EXPECT_TRUE(capture.Contains("Failed to load texture box file 'missing.bed'!"));
  const Bytes full = BoxFile(64, 64, {{{{1, 2}, {3, 4}, {5, 6}}, "Long name", -1}});
  // The full file is 57 bytes, so the cuts run 1, 4, ... 55; the last one lacks just the two bytes
  // of the link.
  for (size_t cut = 1; cut < full.size(); cut += 3) {
    Put("cut.bed", Bytes(full.begin(), full.begin() + long(cut)));
    EXPECT_EQ(LoadTextureBoxFile("cut.bed", &count), nullptr) << cut;
    EXPECT_EQ(count, 0);
  }
  Put("cut.bed", full);
  TextureBox* boxes = LoadTextureBoxFile("cut.bed", &count);
  EXPECT_EQ(count, 1);
  delete[] boxes;
}

}  // namespace
}  // namespace rendertest
