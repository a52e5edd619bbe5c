// Texel decoding of the graphics device's formats (block-compressed,
// palettised, YUY2, 16-bit), the image-file texture reader and the
// rectangle copy that stands in for swizzling.
#include <vector>

#include "GraphicsTestSupport.h"
#include "Platform/GraphicsImage.h"

namespace gfxtest {
namespace {

// Decodes with no palette and with YUV left unconverted, which suits the formats whose texels need
// neither.
uint32_t Decode(Format format, const uint8_t* bits, uint32_t pitch, uint32_t x, uint32_t y) {
  return DecodeTexel(format, bits, pitch, x, y, nullptr, 0, false);
}

TEST(GraphicsFormats, Dxt1FourAndThreeColourBlocks) {
  // Red and blue end points; row 0 uses indices 0, 1, 2, 3.
  const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  // End points are stored low byte first, giving 0xF800 (red) and 0x001F (blue). Indices take two
  // bits each from the low end, so 0xE4 reads as 0, 1, 2, 3.
  EXPECT_EQ(Decode(kFormatDXT1, four, 8, 0, 0), Argb(255, 255, 0, 0));
  EXPECT_EQ(Decode(kFormatDXT1, four, 8, 1, 0), Argb(255, 0, 0, 255));
  // The first end point is the larger, which selects four colours. Index 2 is two thirds red, 2 *
  // 255 / 3 = 170, and one third blue, 85; index 3 is the reverse.
  EXPECT_EQ(Decode(kFormatDXT1, four, 8, 2, 0), Argb(255, 170, 0, 85));
  EXPECT_EQ(Decode(kFormatDXT1, four, 8, 3, 0), Argb(255, 85, 0, 170));
  EXPECT_EQ(Decode(kFormatDXT1, four, 8, 3, 3), Argb(255, 255, 0, 0));
  // End points in the other order: the half colour and transparent black.
  const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  // Now the first end point is the smaller, so index 2 is the plain average, 255 / 2 = 127 rounded
  // down, and index 3 has zero alpha.
  EXPECT_EQ(Decode(kFormatDXT1, three, 8, 2, 0), Argb(255, 127, 0, 127));
  EXPECT_EQ(Decode(kFormatDXT1, three, 8, 3, 0), 0u);
  // The second block of a row of blocks, and the second row of blocks.
  uint8_t two[32] = {};
  std::memcpy(two + 8, four, 8);
  std::memcpy(two + 16, four, 8);
  // A pitch of 16 is two blocks. Column 5 is column 1 of the second block, and row 4 starts the
  // second row of blocks at byte 16; both texels have index 1, blue.
  EXPECT_EQ(Decode(kFormatDXT1, two, 16, 5, 0), Argb(255, 0, 0, 255));
  EXPECT_EQ(Decode(kFormatDXT1, two, 16, 1, 4), Argb(255, 0, 0, 255));
}

TEST(GraphicsFormats, Dxt3AndDxt5Alpha) {
  uint8_t dxt3[16] = {0xF0, 0x18};                                    // alpha nibbles 0, F, 8, 1 along row 0
  const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0, 0, 0};  // all red
  // The alpha half comes first and the colour block follows at byte 8, as in DXT5 below.
  std::memcpy(dxt3 + 8, colour, 8);
  EXPECT_EQ(Decode(kFormatDXT3, dxt3, 16, 0, 0), Argb(0, 255, 0, 0));
  EXPECT_EQ(Decode(kFormatDXT3, dxt3, 16, 1, 0), Argb(255, 255, 0, 0));
  // Four bits widen to eight by multiplying by 17: 8 gives 136 and 1 gives 17.
  EXPECT_EQ(Decode(kFormatDXT3, dxt3, 16, 2, 0), Argb(136, 255, 0, 0));
  EXPECT_EQ(Decode(kFormatDXT3, dxt3, 16, 3, 0), Argb(17, 255, 0, 0));

  // Eight-alpha mode: indices 0, 1, 2, 7 along row 0 (three bits each).
  uint8_t dxt5[16] = {255, 0};
  const uint32_t indices = 0 | 1 << 3 | 2 << 6 | 7 << 9;
  // The packed value is 0x0E88. The third index lies across the two bytes, in bits 6 to 8, so a
  // decoder that reads byte by byte would get it wrong.
  dxt5[2] = uint8_t(indices);
  dxt5[3] = uint8_t(indices >> 8);
  std::memcpy(dxt5 + 8, colour, 8);
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 0, 0) >> 24, 255u);
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 1, 0) >> 24, 0u);
  // The steps are sevenths, rounded down: index 2 is 6 * 255 / 7 = 218 and index 7 is 255 / 7 =
  // 36.
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 2, 0) >> 24, 218u);
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 3, 0) >> 24, 36u);
  // Six-alpha mode: 6 is 0, 7 is 255, 2 the first step.
  dxt5[0] = 0;
  dxt5[1] = 255;
  const uint32_t six = 6 | 7 << 3 | 2 << 6;
  dxt5[2] = uint8_t(six);
  dxt5[3] = uint8_t(six >> 8);
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 0, 0) >> 24, 0u);
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 1, 0) >> 24, 255u);
  // With the first alpha not above the second, the steps are fifths: 255 / 5 = 51.
  EXPECT_EQ(Decode(kFormatDXT5, dxt5, 16, 2, 0) >> 24, 51u);
}

TEST(GraphicsFormats, PalettisedYuvAndSixteenBit) {
  const uint8_t indices[3] = {0, 7, 40};
  uint32_t palette[32] = {};
  palette[7] = Argb(9, 8, 7, 6);
  EXPECT_EQ(DecodeTexel(kFormatP8, indices, 3, 1, 0, palette, 32, false), Argb(9, 8, 7, 6));
  // Past the palette, or with none: the index as grey.
  EXPECT_EQ(DecodeTexel(kFormatP8, indices, 3, 2, 0, palette, 32, false), Argb(255, 40, 40, 40));
  EXPECT_EQ(DecodeTexel(kFormatP8, indices, 3, 1, 0, nullptr, 0, false), Argb(255, 7, 7, 7));

  // Luma runs from 16 for black to 235 for white, and chroma of 128 means no colour.
  EXPECT_EQ(YuvToArgb(235, 128, 128), Argb(255, 255, 255, 255));
  EXPECT_EQ(YuvToArgb(16, 128, 128), Argb(255, 0, 0, 0));
  EXPECT_TRUE(Near(YuvToArgb(81, 90, 240), Argb(255, 255, 0, 0), 3));
  const uint8_t yuy2[4] = {81, 90, 145, 54};
  // The bytes are Y0, U, Y1, V, so pixel 1 has its own luma of 145 but shares U and V with pixel
  // 0. Without conversion the three come back in the red, green and blue places.
  EXPECT_EQ(DecodeTexel(kFormatYUY2, yuy2, 4, 1, 0, nullptr, 0, true), YuvToArgb(145, 90, 54));
  EXPECT_EQ(DecodeTexel(kFormatYUY2, yuy2, 4, 1, 0, nullptr, 0, false), Argb(255, 145, 90, 54));

  const uint16_t sixteen[4] = {0xFFFF, 0x7C00, 0x0F0F, 0x8000};
  const uint8_t* bits = reinterpret_cast<const uint8_t*>(sixteen);
  EXPECT_EQ(Decode(kFormatR5G6B5, bits, 8, 0, 0), Argb(255, 255, 255, 255));
  // 0x7C00 is full red with the top bit clear. That bit is alpha here, giving 0, but is ignored in
  // the X format below, giving 255.
  EXPECT_EQ(Decode(kFormatA1R5G5B5, bits, 8, 1, 0), Argb(0, 255, 0, 0));
  EXPECT_EQ(Decode(kFormatX1R5G5B5, bits, 8, 1, 0), Argb(255, 255, 0, 0));
  // Each digit of 0x0F0F is one channel in the order A, R, G, B.
  EXPECT_EQ(Decode(kFormatA4R4G4B4, bits, 8, 2, 0), Argb(0, 255, 0, 255));
  EXPECT_EQ(Decode(kFormatA1R5G5B5, bits, 8, 3, 0), Argb(255, 0, 0, 0));
}

TEST(GraphicsFormats, LevelLayouts) {
  const struct {
    Format format;
    uint32_t width, height, pitch, size;
  } cases[] = {{kFormatA8R8G8B8, 3, 2, 12, 24}, {kFormatR5G6B5, 3, 2, 6, 12}, {kFormatP8, 5, 1, 5, 5},
               {kFormatDXT1, 1, 1, 8, 8},       {kFormatDXT5, 8, 5, 32, 64},  {kFormatYUY2, 3, 2, 8, 16},
               {kFormatD24S8, 2, 2, 8, 16}};
  // Pitches round up to the format's unit: three YUY2 pixels take two pairs, 8 bytes, and an 8x5
  // DXT5 level is two blocks by two, 32 bytes for each row of blocks and 64 in all.
  for (const auto& c : cases) {
    uint32_t pitch, size;
    ASSERT_TRUE(LevelLayout(c.format, c.width, c.height, &pitch, &size)) << c.format;
    EXPECT_EQ(pitch, c.pitch) << c.format;
    EXPECT_EQ(size, c.size) << c.format;
  }
  // The outputs are null here, so an unknown format must be refused before anything is written
  // through them.
  EXPECT_FALSE(LevelLayout(kFormatUnknown, 4, 4, nullptr, nullptr));
  EXPECT_TRUE(IsLinearFormat(kFormatYUY2));
  EXPECT_FALSE(IsLinearFormat(kFormatA8R8G8B8));
  EXPECT_TRUE(IsRenderTargetFormat(kFormatLinX8R8G8B8));
  EXPECT_FALSE(IsRenderTargetFormat(kFormatP8));
}

// An image file of the given size, format code and levels, with the level
// bytes that `bytes` says.
std::vector<uint8_t> ImageFile(uint32_t width, uint32_t height, const char* fourCc, uint32_t levels, size_t bytes) {
  // The header takes 128 bytes, four of magic and 124 of fields. The level bytes start after it as
  // zeros, for the caller to fill.
  std::vector<uint8_t> f(128 + bytes, 0);
  // Writes a 32-bit field low byte first, whatever the order of the host.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  std::memcpy(f.data(), "DDS ", 4);
  put(4, 124);
  // The extra flag marks the level count as present and is set only when there is more than one
  // level.
  put(8, 0x1007 | (levels > 1 ? 0x20000 : 0));
  put(12, height);
  put(16, width);
  put(28, levels);
  put(76, 32);
  put(80, 0x4);
  std::memcpy(f.data() + 84, fourCc, 4);
  return f;
}

class ImageFileTest : public GraphicsFixture {};

TEST_F(ImageFileTest, CompressedFilesBecomeTextures) {
  // 8x8 DXT1: four blocks, then one block for 4x4.
  std::vector<uint8_t> file = ImageFile(8, 8, "DXT1", 2, 40);
  // Both end points are equal, so every texel has the same colour whatever its index.
  const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  const uint8_t blue[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
  for (int b = 0; b < 4; ++b) std::memcpy(file.data() + 128 + 8 * b, red, 8);
  std::memcpy(file.data() + 128 + 32, blue, 8);
  ImageFileInfo info;
  Texture* t = nullptr;
  // Asking for 0 levels takes all that the file has.
  ASSERT_EQ(CreateTextureFromImageFile(device, file.data(), file.size(), 0, &info, &t), kResultOk);
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.levels, 2u);
  EXPECT_EQ(info.format, kFormatDXT1);
  EXPECT_EQ(t->LevelCount(), 2u);
  // Level 1 starts after the four blocks of level 0, at 128 + 32. Reading blue there shows that
  // the offset was right.
  const Surface* level1 = t->Level(0, 1);
  EXPECT_EQ(DecodeTexel(kFormatDXT1, level1->Data(), level1->Pitch(), 3, 3, nullptr, 0, false), Argb(255, 0, 0, 255));
  t->Release();
  // Asking for one level takes one.
  ASSERT_EQ(CreateTextureFromImageFile(device, file.data(), file.size(), 1, &info, &t), kResultOk);
  EXPECT_EQ(t->LevelCount(), 1u);
  t->Release();

  // A short file keeps the levels that are whole; none whole is refused.
  file.resize(128 + 32);
  // The header still says two levels, but 32 bytes hold only the first, so the count comes from
  // the bytes that are there.
  ASSERT_TRUE(ReadImageFileInfo(file.data(), file.size(), &info));
  EXPECT_EQ(info.levels, 1u);
  file.resize(128 + 31);
  EXPECT_EQ(CreateTextureFromImageFile(device, file.data(), file.size(), 0, &info, &t), kResultInvalidData);
  // The pointer still held the texture released above, so the failed call must have set it to
  // null.
  EXPECT_EQ(t, nullptr);
  std::vector<uint8_t> unknown = ImageFile(4, 4, "ABCD", 1, 8);
  EXPECT_FALSE(ReadImageFileInfo(unknown.data(), unknown.size(), &info));
  std::vector<uint8_t> zero = ImageFile(0, 4, "DXT1", 1, 8);
  EXPECT_FALSE(ReadImageFileInfo(zero.data(), zero.size(), &info));
  std::vector<uint8_t> magic = ImageFile(4, 4, "DXT1", 1, 8);
  magic[0] = 'X';
  EXPECT_FALSE(ReadImageFileInfo(magic.data(), magic.size(), &info));
  EXPECT_FALSE(ReadImageFileInfo(magic.data(), 100, &info));
}

TEST(GraphicsFormats, SwizzleRectCopiesIntoATightLevel) {
  const uint16_t source[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  uint16_t dest[2][2] = {};
  const Platform::Rect r{1, 1, 3, 3};
  // The source pitch is in bytes, 4 texels of 2 each. The rectangle takes columns 1 and 2 of rows
  // 1 and 2, so 6, 7, 10 and 11 fill the level.
  ASSERT_TRUE(SwizzleRect(source, 8, &r, dest, 2, 2, nullptr, 2));
  EXPECT_EQ(dest[0][0], 6);
  EXPECT_EQ(dest[0][1], 7);
  EXPECT_EQ(dest[1][0], 10);
  EXPECT_EQ(dest[1][1], 11);
  // Two columns placed at x = 1 would end at 3, past the level's width of 2.
  const Platform::Point p{1, 0};
  EXPECT_FALSE(SwizzleRect(source, 8, &r, dest, 2, 2, &p, 2));
  // No texel size can be worked with here, so 0 bytes is refused.
  EXPECT_FALSE(SwizzleRect(source, 8, nullptr, dest, 2, 2, nullptr, 0));
}

}  // namespace
}  // namespace gfxtest
