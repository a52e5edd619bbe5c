// The Targa reader and writer: every image type and depth, the palette
// rules, refusal of files that do not hold what they claim, and round trips
// through the writer.
#include "render/image/cTga.h"

#include "render/image/ImageFormats.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

// A file that declares no alpha bits leaves the top bit of its 16-bit pixels without meaning. The
// reader sets it, turning the high bytes 0x00 and 0x7C into 0x80 and 0xFC; otherwise such pictures
// would come out fully transparent.
TEST(TgaRead, SixteenBitsWithoutAlphaBitsReadOpaque) {
  const Bytes pixels = {0x1F, 0x00, 0x00, 0x7C};  // blue, red; alpha bits clear
  const Bytes file = MakeTga(2, 2, 1, 16, 0, pixels);
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatARGB1555));
  EXPECT_EQ(tga.mpPixels[1], 0x80);
  EXPECT_EQ(tga.mpPixels[3], 0xFC);
  // With alpha bits in the descriptor the pixels keep their own.
  const Bytes withAlpha = MakeTga(2, 2, 1, 16, 1, pixels);
  // Reading again into the same object replaces what it held.
  ASSERT_TRUE(tga.Read(withAlpha.data(), withAlpha.size(), true));
  EXPECT_EQ(tga.mpPixels[1], 0x00);
}

// The identity text sits between the header and the pixels, so its length has to be added before
// the pixels are found. Without that, its 5 bytes would be read as colour.
TEST(TgaRead, RowsComeTopToBottomAfterTheIdentityText) {
  const Bytes top = {1, 2, 3, 4, 5, 6};  // row 0: two RGB888 pixels
  Bytes pixels = top;
  pixels.insert(pixels.end(), {7, 8, 9, 10, 11, 12});
  const Bytes file = MakeTga(2, 2, 2, 24, 0, pixels, {}, 0, 0, "an id");
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatRGB888));  // expand leaves true colour alone
  EXPECT_EQ(Bytes(tga.mpPixels, tga.mpPixels + 12), pixels);
}

// Without expanding, the palette is cut down to the run of entries in use and the indices are
// moved to start at 0: 10 to 14 become 0 to 4 with 5 entries. Expanding replaces each index by its
// colour and leaves no palette behind.
TEST(TgaRead, NarrowPalettesAreCompactedAndExpanded) {
  // Indices 10 to 14 of a 256-entry map of 32-bit entries.
  Bytes map;
  // Each entry differs in alpha, red and blue, so an index that is off by one shows up as a wrong
  // colour.
  for (uint32_t i = 0; i < 256; ++i) Put32(map, Argb(i, i, 0, 255 - i));
  const Bytes indices = {10, 11, 12, 13, 14, 10};
  const Bytes file = MakeTga(1, 3, 2, 8, 0, indices, map, 32, 256);
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), false));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatIndex8));
  EXPECT_EQ(tga.mPaletteFormat, uint32_t(kImageFormatARGB8888));
  EXPECT_EQ(tga.mPaletteCount, 5u);
  EXPECT_EQ(Bytes(tga.mpPixels, tga.mpPixels + 6), (Bytes{0, 1, 2, 3, 4, 0}));
  uint32_t entry;
  // New entry 2 is entry 12 of the file's map, whose blue is 255 - 12 = 243.
  std::memcpy(&entry, tga.mpPalette + 4 * 2, 4);
  EXPECT_EQ(entry, Argb(12, 12, 0, 243));

  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatARGB8888));
  EXPECT_EQ(tga.mPaletteFormat, 0u);
  EXPECT_EQ(tga.mpPalette, nullptr);
  // Pixel 4 held index 14, so its colour has to be entry 14 of the map whether or not the palette
  // was compacted first.
  std::memcpy(&entry, tga.mpPixels + 4 * 4, 4);
  EXPECT_EQ(entry, Argb(14, 14, 0, 241));

  // A wide run keeps the whole map; 24-bit entries expand to RGB888.
  Bytes map24;
  for (uint32_t i = 0; i < 40; ++i) map24.insert(map24.end(), {uint8_t(i), 1, 2});
  // Only two entries are used, but the run is counted from the lowest index to the highest, 0 to
  // 39, so all 40 stay.
  const Bytes wide = MakeTga(1, 2, 1, 8, 0, {0, 39}, map24, 24, 40);
  ASSERT_TRUE(tga.Read(wide.data(), wide.size(), false));
  EXPECT_EQ(tga.mPaletteCount, 40u);
  EXPECT_EQ(tga.mPaletteFormat, uint32_t(kImageFormatRGB888));
  ASSERT_TRUE(tga.Read(wide.data(), wide.size(), true));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatRGB888));
  EXPECT_EQ(Bytes(tga.mpPixels, tga.mpPixels + 6), (Bytes{0, 1, 2, 39, 1, 2}));
}

// Grey files carry no map, so the reader supplies one in which entry i is the opaque grey (i, i,
// i). The pixels can then be handled like those of any other indexed image.
TEST(TgaRead, GreyImagesGetAGreyPalette) {
  const Bytes file = MakeTga(3, 2, 1, 8, 0, {0, 200});
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), false));
  EXPECT_EQ(tga.mImageFormat, uint32_t(kImageFormatIndex8));
  EXPECT_EQ(tga.mPaletteFormat, uint32_t(kImageFormatARGB8888));
  EXPECT_EQ(tga.mPaletteCount, 256u);
  uint32_t entry;
  std::memcpy(&entry, tga.mpPalette + 4 * 200, 4);
  EXPECT_EQ(entry, Argb(255, 200, 200, 200));
}

TEST(TgaRead, FilesThatDoNotHoldWhatTheyClaimAreRefused) {
  // The sound file is 4 x 2 pixels of 32 bits. The helper changes one header byte of a copy: byte
  // 0 is the length of the identity text, 2 the type, 12 and 14 the low bytes of width and height,
  // and 16 the depth.
  const Bytes good = MakeTga(2, 4, 2, 32, 8, Bytes(32, 1));
  auto with = [&good](size_t offset, uint8_t value) {
    Bytes b = good;
    b[offset] = value;
    return b;
  };
  Bytes mapped = MakeTga(1, 2, 1, 8, 0, {0, 1}, Bytes(6, 0), 24, 2);
  // Two 24-bit entries need 6 bytes; this keeps the 18-byte header and 5 of them.
  Bytes shortMap(mapped.begin(), mapped.begin() + 18 + 5);
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"header only", Bytes(good.begin(), good.begin() + 17)},
      {"pixels cut short", Bytes(good.begin(), good.end() - 1)},
      {"identity text past the end", with(0, 200)},
      {"zero width", with(12, 0)},
      {"zero height", with(14, 0)},
      {"compressed type", with(2, 10)},
      {"unknown depth", with(16, 8)},
      {"24 bits with alpha bits", MakeTga(2, 1, 1, 24, 8, {1, 2, 3})},
      {"colour map cut short", shortMap},
      {"colour-mapped without a map", with(2, 1)},
      {"colour map of 16-bit entries", MakeTga(1, 2, 1, 8, 0, {0, 1}, Bytes(4, 0), 16, 2)},
      {"grey with a map", MakeTga(3, 2, 1, 8, 0, {0, 1}, Bytes(6, 0), 24, 2)},
      {"grey of 16 bits", MakeTga(3, 1, 1, 16, 0, {0, 1})},
  };
  DebugCapture capture;
  for (const Case& c : cases) {
    // A fresh reader for each case, so that a format or pixels left by an earlier file cannot hide
    // a half-finished read.
    cTga tga;
    EXPECT_FALSE(tga.Read(c.file.data(), c.file.size(), true)) << c.name;
    EXPECT_EQ(tga.mImageFormat, 0u) << c.name;
    EXPECT_EQ(tga.mpPixels, nullptr) << c.name;
  }
  // A depth of 8 is fine for colour-mapped and grey files, but not for the true-colour type.
  EXPECT_TRUE(capture.Contains("Error BPP = 8"));
  cTga tga;
  // The unaltered file reads, so the refusals above come from the changed byte or the cut and not
  // from the base file.
  ASSERT_TRUE(tga.Read(good.data(), good.size(), true));
}

// Writing needs a folder to write into, which the fixture provides; the reading tests work on
// bytes in memory.
class TgaWrite : public ContentFixture {};

TEST_F(TgaWrite, WrittenFilesReadBackIdentical) {
  struct Case {
    // Index4 pixels are passed in as one byte each, not two to a byte.
    uint32_t format, bytesPerPixel;
  };
  for (const Case& c : {Case{kImageFormatARGB1555, 2}, Case{kImageFormatARGB8888, 4}, Case{kImageFormatIndex8, 1},
                        Case{kImageFormatIndex4, 1}}) {
    SCOPED_TRACE(c.format);
    const uint32_t w = 5, h = 3;
    Bytes pixels(w * h * c.bytesPerPixel);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + 1);
    // ARGB1555 pixels alternate between opaque and clear (bit 7 of the high byte).
    if (c.format == kImageFormatARGB1555)
      for (size_t i = 1; i < pixels.size(); i += 2)
        pixels[i] = uint8_t(i % 4 == 1 ? pixels[i] | 0x80 : pixels[i] & 0x7F);
    // Relies on both index formats having numbers above those of the colour formats. The limits of
    // 16 and 40 keep the indices inside the part of the palette that is checked.
    if (c.format >= kImageFormatIndex8)
      for (uint8_t& p : pixels) p = uint8_t(p % (c.format == kImageFormatIndex4 ? 16 : 40));
    Bytes palette;
    for (uint32_t i = 0; i < 256; ++i) Put32(palette, Argb(255, i, 255 - i, i / 3));
    ASSERT_TRUE(cTga::Write("out.tga", c.format, w, h, pixels.data(), palette.data()));
    const Bytes file = Slurp("out.tga");
    // Without the alpha bit in the descriptor, the reader would make the clear ARGB1555 pixels
    // opaque and the comparison below would fail.
    EXPECT_EQ(file[17], c.format == kImageFormatARGB1555 ? 1 : 0);  // alpha bits, as viewers read them
    cTga tga;
    ASSERT_TRUE(tga.Read(file.data(), file.size(), false));
    EXPECT_EQ(tga.mWidth, w);
    EXPECT_EQ(tga.mHeight, h);
    // The file stores one byte per index, so an Index4 image comes back as Index8.
    const uint32_t expectedFormat = c.format == kImageFormatIndex4 ? kImageFormatIndex8 : c.format;
    EXPECT_EQ(tga.mImageFormat, expectedFormat);
    // Index 0 occurs in both indexed images, so compacting the palette has nothing to subtract and
    // the indices come back unchanged.
    EXPECT_EQ(Bytes(tga.mpPixels, tga.mpPixels + pixels.size()), pixels);
    if (c.format >= kImageFormatIndex8) {
      EXPECT_EQ(tga.mPaletteCount, c.format == kImageFormatIndex8 ? 256u : 16u);  // indices 0..39 span more than 17
      EXPECT_EQ(std::memcmp(tga.mpPalette, palette.data(), 4 * tga.mPaletteCount), 0);
    }
  }
  DebugCapture capture;
  const Bytes rgb(6, 9);
  // The result is true even though the format is not one the writer handles; the debug message is
  // what tells the two apart.
  EXPECT_TRUE(cTga::Write("rgb.tga", kImageFormatRGB888, 2, 1, rgb.data(), nullptr));
  EXPECT_TRUE(capture.Contains("cTga::Write() confused over image format 16!"));
  EXPECT_FALSE(cTga::Write("zero.tga", kImageFormatARGB8888, 0, 1, rgb.data(), nullptr));
  EXPECT_FALSE(cTga::Write("idx.tga", kImageFormatIndex8, 1, 1, rgb.data(), nullptr));  // no palette
  // The name climbs one level above its starting folder and is refused.
  EXPECT_FALSE(cTga::Write("bad\\..\\..\\x.tga", kImageFormatARGB8888, 1, 1, rgb.data(), nullptr));
}

// MakeBlank takes just the width and height from the reader. The 24-bit source still gives a
// 32-bit file: 3 * 2 * 4 = 24 bytes of pixels after an 18-byte header.
TEST(TgaBlank, IsOpaqueWhiteOfTheReadersSize) {
  const Bytes file = MakeTga(2, 3, 2, 24, 0, Bytes(18, 0));
  cTga tga;
  ASSERT_TRUE(tga.Read(file.data(), file.size(), true));
  uint32_t size = 0;
  uint8_t* blank = tga.MakeBlank(&size);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(size, 3u * 2 * 4 + 18);
  cTga again;
  ASSERT_TRUE(again.Read(blank, size, true));
  EXPECT_EQ(again.mImageFormat, uint32_t(kImageFormatARGB8888));
  EXPECT_EQ(again.mWidth, 3u);
  // Eight alpha bits in the descriptor, matching the 32-bit pixels.
  EXPECT_EQ(blank[17], 8);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(again.mpPixels[i], 255);
  // The buffer belongs to the caller and was made with new[].
  delete[] blank;
  cTga empty;
  // A reader that holds no image has no size to copy, so the result is null and the size is set
  // back from 42 to 0.
  EXPECT_EQ(empty.MakeBlank(&size), nullptr);
  EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace rendertest
