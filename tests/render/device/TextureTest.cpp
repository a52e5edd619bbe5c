// cTexture: BOG files of every format (palettised, mip levels, cube maps,
// compressed), corrupt BOG files, Targa textures with their conversions and
// size rules, the load by base path with its fallbacks and boxes,
// video-memory textures, generated cube maps and copies.
#include "render/device/cTexture.h"

#include "render/image/Image.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;

// Loads, creates and copies textures and compares what the device holds with data built in the
// test. The usual path is: MakeBog, MakeTga or BoxFile builds a file in memory, Put stores it, a
// loader reads it, and Level, Texel32 or Texel16 read the resulting surface back. Failing loads
// are checked by their result and by the message that DebugCapture picked up. One cTexture often
// goes through several loads in a row, so these tests also cover loading over earlier content.
// DisplayDepthTest starts graphics itself, because it needs other display depths.
class TextureTest : public RendererFixture {
 protected:
  // Bytes of a level (face -1: a 2D texture).
  Bytes Level(const cTexture& t, uint32_t level, int32_t face = -1) {
    Texture* texture = face < 0 ? t.GetDeviceTexture() : t.GetDeviceCubeTexture();
    const Surface* s = texture ? texture->Level(face < 0 ? 0 : uint32_t(face), level) : nullptr;
    // A missing texture or level gives no bytes, so a comparison fails instead of reading through
    // null.
    if (!s) return {};
    return Bytes(s->Data(), s->Data() + s->Size());
  }
  // The level must exist. The row offset uses the pitch of the surface and not width * 4; memcpy
  // takes the four bytes in the machine's own order.
  uint32_t Texel32(const cTexture& t, uint32_t x, uint32_t y, uint32_t level = 0, int32_t face = -1) {
    const Bytes b = Level(t, level, face);
    Texture* texture = face < 0 ? t.GetDeviceTexture() : t.GetDeviceCubeTexture();
    const Surface* s = texture->Level(face < 0 ? 0 : uint32_t(face), level);
    uint32_t v;
    std::memcpy(&v, b.data() + y * s->Pitch() + x * 4, 4);
    return v;
  }
  uint16_t Texel16(const cTexture& t, uint32_t x, uint32_t y) {
    const Bytes b = Level(t, 0);
    const Surface* s = t.GetDeviceTexture()->Level(0, 0);
    // The low byte comes first in memory.
    return uint16_t(b[y * s->Pitch() + x * 2] | b[y * s->Pitch() + x * 2 + 1] << 8);
  }
  static Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    // Multiplying by 7 gives 256 different bytes before the pattern repeats, so a level read a few
    // bytes off does not match.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + seed);
    return b;
  }
  static Bytes Palette256() {
    Bytes p;
    // The channels run differently, so swapped ones show: entry 10 is red 5, green 245, blue 10.
    for (uint32_t i = 0; i < 256; ++i) Put32(p, Argb(255, i / 2, 255 - i, i));
    return p;
  }
};

// ---- BOG -------------------------------------------------------------------------------

struct BogFormat {
  uint32_t format, bytesPerPixel;
  Format device;
};

TEST_F(TextureTest, BogFilesOfEveryUncompressedFormatWithMipLevels) {
  // Formats 64 and 128 both become kFormatP8; 64 brings its own 256-colour palette, while 128 has
  // none and leaves no palette in use.
  const BogFormat kFormats[] = {
      {8, 2, kFormatA1R5G5B5}, {32, 4, kFormatA8R8G8B8}, {64, 1, kFormatP8}, {128, 1, kFormatP8}};
  for (const BogFormat& f : kFormats) {
    SCOPED_TRACE(f.format);
    const uint32_t level0 = 8 * 4 * f.bytesPerPixel;
    // Each level has a quarter of the texels of the one before: format 32 gives 128, 32 and 8
    // bytes for 8 x 4, 4 x 2 and 2 x 1.
    const Bytes levels = Pattern(level0 + level0 / 4 + level0 / 16, uint8_t(f.format));
    // The palette precedes the levels and is left out of the byte counts checked below.
    Bytes payload = f.format == 64 ? Palette256() : Bytes();
    payload.insert(payload.end(), levels.begin(), levels.end());
    Put("tex.bog", MakeBog(f.format, 8, 4, 3, payload));
    cTexture t;
    ASSERT_TRUE(t.LoadBog("tex.bog", 0));
    EXPECT_EQ(t.GetImageFormat(), f.format);
    EXPECT_EQ(t.GetWidth(), 8u);
    EXPECT_EQ(t.GetHeight(), 4u);
    EXPECT_EQ(t.GetMipLevels(), 3);
    EXPECT_EQ(t.GetCreationMode(), 0u);
    EXPECT_EQ(t.GetLevel0Bytes(), level0);
    EXPECT_EQ(t.GetTotalBytes(), uint32_t(levels.size()));
    EXPECT_STREQ(t.GetName(), "tex.bog");
    ASSERT_NE(t.GetDeviceTexture(), nullptr);
    EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), f.device);
    EXPECT_EQ(t.GetDeviceTexture()->LevelCount(), 3u);
    EXPECT_EQ(Level(t, 0), Bytes(levels.begin(), levels.begin() + level0));
    EXPECT_EQ(Level(t, 1), Bytes(levels.begin() + level0, levels.begin() + level0 + level0 / 4));
    EXPECT_EQ(Level(t, 2), Bytes(levels.begin() + level0 + level0 / 4, levels.end()));
    if (f.format == 64) {
      ASSERT_EQ(t.GetPaletteInUse(), &t.GetPalette());
      EXPECT_EQ(t.GetPalette().GetKind(), cPalette::kKind256);
      uint32_t entry = 0;
      ASSERT_TRUE(t.GetPalette().GetEntry(&entry, 10));
      EXPECT_EQ(entry, Argb(255, 5, 245, 10));
    } else {
      EXPECT_EQ(t.GetPaletteInUse(), nullptr);
    }
  }
}

TEST_F(TextureTest, BogPaletteFlagsHalveAndGrey) {
  Bytes payload = Palette256();
  payload.resize(payload.size() + 4, 0);
  Put("p.bog", MakeBog(64, 2, 2, 1, payload));
  cTexture halved, grey;
  ASSERT_TRUE(halved.LoadBog("p.bog", kLoadHalveColours));
  uint32_t entry = 0;
  halved.GetPalette().GetEntry(&entry, 200);
  // Entry 200 is stored as (100, 55, 200); halving drops the fraction, so 55 becomes 27.
  EXPECT_EQ(entry, Argb(255, 50, 27, 100));
  ASSERT_TRUE(grey.LoadBog("p.bog", kLoadGreyPalette));
  EXPECT_TRUE(grey.GetPalette().IsGrey());
  grey.GetPalette().GetEntry(&entry, 200);
  // (0.114 * 200 + 0.587 * 55 + 0.299 * 100) / 255 * 255 = 85.0
  EXPECT_NEAR(double(entry & 255), 85.0, 1.0);
  EXPECT_EQ((entry >> 8) & 255, entry & 255);
}

TEST_F(TextureTest, BogMagicIsCaseBlindAndMustEndInAZero) {
  Put("lower.bog", MakeBog(32, 1, 1, 1, Bytes(4, 1), "bog 1.01   "));
  cTexture t;
  EXPECT_TRUE(t.LoadBog("lower.bog", 0));
  DebugCapture capture;
  Bytes noZero = MakeBog(32, 1, 1, 1, Bytes(4, 1));
  // The magic is 11 characters long, so byte 11 is its closing zero.
  noZero[11] = 'X';
  Put("nozero.bog", noZero);
  EXPECT_FALSE(t.LoadBog("nozero.bog", 0));
  EXPECT_TRUE(capture.Contains("Dodgy bog standard (Jesus, Fennick!) 'BOG 1.01   X' in 'nozero.bog'!"));
}

TEST_F(TextureTest, CorruptBogFilesAreRefused) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // Two levels from 4 x 4 at four bytes a texel are 64 + 16 bytes; one byte less has to fail.
  Bytes full = MakeBog(32, 4, 4, 2, Bytes(64 + 16, 9));
  Bytes truncated(full.begin(), full.end() - 1);
  // The 1024 palette bytes are complete, but one of the 16 index bytes is missing.
  Bytes indexedWithoutLevels = MakeBog(64, 4, 4, 1, Bytes(1024 + 15, 0));
  // Two rows depend on their numbers. A 4 x 4 chain ends after three levels, so 4 is one too many.
  // 100000 * 100000 * 4 bytes does not fit in 32 bits, so a wrapped size must not let the short
  // payload through.
  const Case kCases[] = {
      {"truncated levels", truncated, "Failed to load texture 'c.bog'!"},
      {"palette but short levels", indexedWithoutLevels, "Failed to load texture 'c.bog'!"},
      {"zero width", MakeBog(32, 0, 4, 1, Bytes(64, 0)), "Failed to load texture 'c.bog'!"},
      {"zero height", MakeBog(8, 4, 0, 1, Bytes(64, 0)), "Failed to load texture 'c.bog'!"},
      {"no levels", MakeBog(32, 4, 4, 0, Bytes(64, 0)), "Failed to load texture 'c.bog'!"},
      {"more levels than the chain", MakeBog(32, 4, 4, 4, Bytes(128, 0)), "Failed to load texture 'c.bog'!"},
      {"huge", MakeBog(32, 100000, 100000, 1, Bytes(64, 0)), "Failed to load texture 'c.bog'!"},
      {"header cut short", Bytes(full.begin(), full.begin() + 30), "Failed to load texture 'c.bog'!"},
      {"too short for the magic", Bytes{'B', 'O', 'G'}, "Dodgy bog standard (Jesus, Fennick!) 'BOG' in 'c.bog'!"},
      {"wrong magic", MakeBog(32, 1, 1, 1, Bytes(4, 0), "PNG 1.01   "), "Dodgy bog standard"},
      {"unknown format", MakeBog(16, 1, 1, 1, Bytes(4, 0)), "Fuck off!  Unsupported image format '16' in 'c.bog'!"},
      {"broken compressed payload", MakeBog(256, 4, 4, 1, Bytes(20, 0)), "Failed to load texture 'c.bog'!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Put("c.bog", c.file);
    // The capture and the texture are new for each case, so an earlier message or texture cannot
    // make a case pass.
    DebugCapture capture;
    cTexture t;
    EXPECT_FALSE(t.LoadBog("c.bog", 0));
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
    EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  }
  DebugCapture capture;
  cTexture t;
  EXPECT_FALSE(t.LoadBog("missing.bog", 0));
  EXPECT_TRUE(capture.Contains("Failed to load texture 'missing.bog'!"));
}

// A minimal block-compressed image file of one 4 x 4 DXT1 block.
Bytes MakeDxt1File() {
  // The header is four letters plus 124 bytes, 128 in total.
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1007);
  Put32(b, 4);  // height
  Put32(b, 4);  // width
  Put32(b, 8);
  Put32(b, 0);
  Put32(b, 1);
  // The pixel format block starts at offset 76: its size of 32, a flag for a four-letter code,
  // then the code.
  b.resize(76, 0);
  Put32(b, 32);
  Put32(b, 0x4);
  b.insert(b.end(), {'D', 'X', 'T', '1'});
  b.resize(128, 0);
  // Colour 0 pure red, colour 1 pure blue, every texel colour 0.
  for (uint8_t v : {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}) b.push_back(v);
  return b;
}

TEST_F(TextureTest, CompressedBogTakesItsImageFile) {
  Put("dxt.bog", MakeBog(256, 4, 4, 1, MakeDxt1File()));
  cTexture t;
  ASSERT_TRUE(t.LoadBog("dxt.bog", 0));
  EXPECT_EQ(t.GetImageFormat(), 256u);
  EXPECT_EQ(t.GetWidth(), 4u);
  EXPECT_EQ(t.GetMipLevels(), 1);
  // One 4 x 4 DXT1 block takes 8 bytes; the 128 header bytes are not counted.
  EXPECT_EQ(t.GetLevel0Bytes(), 8u);
  EXPECT_EQ(t.GetTotalBytes(), 8u);
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatDXT1);
  const Surface* s = t.GetDeviceTexture()->Level(0, 0);
  EXPECT_EQ(DecodeTexel(kFormatDXT1, s->Data(), s->Pitch(), 1, 1, nullptr, 0, false), 0xFFFF0000u);
}

TEST_F(TextureTest, BogCubeMapsTakeEachFaceFromItsFile) {
  // The order is that of the cube faces: index 0 is the right side and 5 the back.
  const char* kSides[] = {"right", "left", "top", "bottom", "front", "back"};
  for (uint32_t side = 0; side < 6; ++side) {
    Bytes levels;
    // Red tells the face and green the texel. Texel (1, 1) is number 1 * 4 + 1 = 5 in level 0 and
    // 16 + 1 * 2 + 1 = 19 in level 1.
    for (int i = 0; i < 16 + 4; ++i) Put32(levels, Argb(255, side * 40, i, 0));
    // The height of 99 in the files is ignored: a cube face is square and takes its side from the
    // width.
    Put(std::string("sky_") + kSides[side] + ".bog", MakeBog(32, 4, 99, 2, levels));
  }
  cTexture cube;
  ASSERT_TRUE(cube.LoadBogCube("sky"));
  EXPECT_EQ(cube.GetDeviceTexture(), nullptr);
  ASSERT_NE(cube.GetDeviceCubeTexture(), nullptr);
  EXPECT_TRUE(cube.GetDeviceCubeTexture()->IsCube());
  EXPECT_EQ(cube.GetWidth(), 4u);
  EXPECT_EQ(cube.GetHeight(), 4u);
  EXPECT_EQ(cube.GetMipLevels(), 2);
  EXPECT_EQ(cube.GetTotalBytes(), 6u * (64 + 16));
  EXPECT_STREQ(cube.GetName(), "sky");
  for (int32_t face = 0; face < 6; ++face) {
    EXPECT_EQ(Texel32(cube, 1, 1, 0, face), Argb(255, uint32_t(face) * 40, 5, 0));
    EXPECT_EQ(Texel32(cube, 1, 1, 1, face), Argb(255, uint32_t(face) * 40, 16 + 3, 0));
  }
  // LoadCubeMap forwards to the same loader.
  cTexture again;
  EXPECT_TRUE(again.LoadCubeMap("sky", 1, 2));

  DebugCapture capture;
  fs::remove(mTop / "sky_top.bog");
  EXPECT_FALSE(cube.LoadBogCube("sky"));
  EXPECT_TRUE(capture.Contains("Failed to load texture 'sky_top.bog'!"));
  // Such a file loads as a 2D texture but is refused as a cube side; the message names the base
  // path, not a side.
  for (const char* side : kSides) Put(std::string("dxt_") + side + ".bog", MakeBog(256, 4, 4, 1, MakeDxt1File()));
  EXPECT_FALSE(cube.LoadBogCube("dxt"));
  EXPECT_TRUE(capture.Contains("Fuck off!  Unsupported image format '256' in 'dxt'!"));
  // A face shorter than the right face's levels is refused.
  for (const char* side : kSides) Put(std::string("short_") + side + ".bog", MakeBog(32, 4, 4, 1, Bytes(64, 1)));
  // 60 bytes are four short of the 4 * 4 * 4 needed.
  Put("short_back.bog", MakeBog(32, 4, 4, 1, Bytes(60, 1)));
  EXPECT_FALSE(cube.LoadBogCube("short"));
  EXPECT_TRUE(capture.Contains("Failed to load texture 'short_back.bog'!"));
}

TEST_F(TextureTest, IndexedBogCubeTakesThePaletteOfTheRightFace) {
  const char* kSides[] = {"right", "left", "top", "bottom", "front", "back"};
  for (uint32_t side = 0; side < 6; ++side) {
    // The other sides carry a zero palette, so entry 2 below can come from the right side alone.
    Bytes payload = side == 0 ? Palette256() : Bytes(1024, 0);
    payload.resize(payload.size() + 4, uint8_t(side));
    Put(std::string("p_") + kSides[side] + ".bog", MakeBog(64, 2, 2, 1, payload));
  }
  cTexture cube;
  ASSERT_TRUE(cube.LoadBogCube("p"));
  ASSERT_EQ(cube.GetPaletteInUse(), &cube.GetPalette());
  uint32_t entry = 0;
  cube.GetPalette().GetEntry(&entry, 2);
  EXPECT_EQ(entry, Argb(255, 1, 253, 2));
  EXPECT_EQ(Level(cube, 0, 5), Bytes(4, 5));
}

// ---- Load by base path -------------------------------------------------------------------------

Bytes SmallTga() { return MakeTga(2, 2, 2, 32, 8, Bytes(16, 0x40)); }

// Builds a file of count boxes with one point at the origin, named Box0, Box1 and so on, without
// links. The name has room for one digit, so keep count at 10 or below.
Bytes BoxFile(uint16_t count) {
  Bytes b = {0, 0, 'x', 0};
  Put16(b, 256);
  Put16(b, 256);
  Put16(b, count);
  for (uint16_t i = 0; i < count; ++i) {
    Put16(b, 1);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), {'B', 'o', 'x', uint8_t('0' + i), 0});
    Put16(b, 0xFFFF);
  }
  return b;
}

// Load returns the sum of what it found: kLoadedImage, kLoadedBoxes, both or 0. The BOG is tried
// before the Targa, and the resulting image format, 8 or 32, tells which one was taken.
TEST_F(TextureTest, LoadTriesBogThenTargaAndAttachesBoxes) {
  cTexture t;
  EXPECT_EQ(t.Load("none", kImageFormatAuto, 1, 0), 0u);

  Put("only.tga", SmallTga());
  EXPECT_EQ(t.Load("only", kImageFormatAuto, 1, 0), cTexture::kLoadedImage);
  EXPECT_EQ(t.GetImageFormat(), 32u);

  Put("both.bog", MakeBog(8, 2, 2, 1, Bytes(8, 3)));
  Put("both.tga", SmallTga());
  EXPECT_EQ(t.Load("both", kImageFormatAuto, 1, 0), cTexture::kLoadedImage);
  EXPECT_EQ(t.GetImageFormat(), 8u);  // the BOG won

  // 2 x 2 texels of two bytes need 8 bytes; with 7 the BOG is refused.
  Put("both.bog", MakeBog(8, 2, 2, 1, Bytes(7, 3)));  // corrupt: falls back
  {
    DebugCapture quiet;
    EXPECT_EQ(t.Load("both", kImageFormatAuto, 1, 0), cTexture::kLoadedImage);
  }
  EXPECT_EQ(t.GetImageFormat(), 32u);

  Put("boxes.bed", BoxFile(2));
  cTexture boxesOnly;
  EXPECT_EQ(boxesOnly.Load("boxes", kImageFormatAuto, 1, 0), cTexture::kLoadedBoxes);
  EXPECT_EQ(boxesOnly.GetBoxCount(), 2);
  ASSERT_NE(boxesOnly.FindBox("BOX1"), nullptr);
  // The search ignores case, but the box keeps the spelling from the file.
  EXPECT_STREQ(boxesOnly.FindBox("box1")->mpName, "Box1");
  EXPECT_EQ(boxesOnly.FindBox("box9"), nullptr);
  EXPECT_EQ(boxesOnly.GetBox(1), boxesOnly.FindBox("Box1"));
  EXPECT_EQ(boxesOnly.GetBox(2), nullptr);
  EXPECT_EQ(boxesOnly.GetBox(-1), nullptr);

  Put("only.bed", BoxFile(1));
  EXPECT_EQ(t.Load("only", kImageFormatAuto, 1, 0), cTexture::kLoadedImage + cTexture::kLoadedBoxes);
  Put("empty.bed", BoxFile(0));
  Put("empty.tga", SmallTga());
  // A box file without boxes does not count as loaded boxes, and the box left by the previous load
  // is gone.
  EXPECT_EQ(t.Load("empty", kImageFormatAuto, 1, 0), cTexture::kLoadedImage);
  EXPECT_EQ(t.GetBoxCount(), 0);

  EXPECT_EQ(t.Reload("only", 0), cTexture::kLoadedImage + cTexture::kLoadedBoxes);
}

// ---- Targa ---------------------------------------------------------------------------------------

TEST_F(TextureTest, TargaMipLevelsAndSizeLimits) {
  cTexture t;
  Put("wide.tga", MakeTga(2, 1024, 64, 24, 0, Bytes(1024 * 64 * 3, 0x80)));
  // Asking for 0 levels means an automatic number: halving goes on until the shorter side is 16.
  // Here 1024 x 64, 512 x 32 and 256 x 16 make three.
  ASSERT_TRUE(t.LoadTga("wide.tga", kImageFormatAuto, 0, 0));
  EXPECT_EQ(t.GetMipLevels(), 3);
  EXPECT_EQ(t.GetDeviceTexture()->Level(0, 2)->Width(), 256u);
  EXPECT_EQ(t.GetDeviceTexture()->Level(0, 2)->Height(), 16u);
  // The file has 3 bytes a texel, the texture 4.
  EXPECT_EQ(t.GetLevel0Bytes(), 1024u * 64 * 4);
  EXPECT_EQ(t.GetTotalBytes(), (1024u * 64 + 512 * 32 + 256 * 16) * 4);

  Put("big.tga", MakeTga(2, 2000, 600, 24, 0, Bytes(2000 * 600 * 3, 0x30)));
  ASSERT_TRUE(t.LoadTga("big.tga", kImageFormatAuto, 1, 0));
  // Both sides come down to a power of two: 2000 to 1024 and 600 to 512.
  EXPECT_EQ(t.GetWidth(), 1024u);
  EXPECT_EQ(t.GetHeight(), 512u);
  EXPECT_TRUE(Near(Texel32(t, 700, 300), 0xFF303030u));

  // More levels than the chain has stop at 1 x 1.
  Put("small.tga", SmallTga());
  ASSERT_TRUE(t.LoadTga("small.tga", kImageFormatARGB8888, 10, 0));
  EXPECT_EQ(t.GetMipLevels(), 2);
  // 256 x 256 gets five levels, down to 16 x 16.
  Put("square.tga", MakeTga(2, 256, 256, 32, 8, Bytes(256 * 256 * 4, 1)));
  ASSERT_TRUE(t.LoadTga("square.tga", kImageFormatAuto, 0, kLoadHalveSize));
  // The size is halved before the levels are counted: 128, 64, 32, 16.
  EXPECT_EQ(t.GetWidth(), 128u);
  EXPECT_EQ(t.GetMipLevels(), 4);
}

TEST_F(TextureTest, TargaConversionsAndColourKeys) {
  // Top row: magenta, grey; bottom row: a colour and white. 24 bits: no alpha.
  const Bytes rgb = {255, 0, 255, 50, 60, 70, 10, 20, 30, 255, 255, 255};
  Put("rgb.tga", MakeTga(2, 2, 2, 24, 0, rgb));
  cTexture t;
  ASSERT_TRUE(t.LoadTga("rgb.tga", kImageFormatAuto, 1, 0));
  EXPECT_EQ(t.GetImageFormat(), 32u);
  EXPECT_EQ(Texel32(t, 0, 0), 0u);
  EXPECT_EQ(Texel32(t, 1, 0), Argb(255, 70, 60, 50));
  EXPECT_EQ(Texel32(t, 0, 1), Argb(255, 30, 20, 10));

  ASSERT_TRUE(t.LoadTga("rgb.tga", kImageFormatARGB4444, 1, kLoadHalveColours));
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatA4R4G4B4);
  EXPECT_EQ(t.GetLevel0Bytes(), 8u);
  EXPECT_EQ(Texel16(t, 0, 0), 0u);
  EXPECT_EQ(Texel16(t, 1, 1), PackARGB4444(15, 7, 7, 7));
  // Colours are cut to four bits and then halved: 70 gives 4 and then 2, while 60 and 50 both give
  // 3 and then 1. Alpha stays 15.
  EXPECT_EQ(Texel16(t, 1, 0), PackARGB4444(15, 4 >> 1, 3 >> 1, 3 >> 1));

  ASSERT_TRUE(t.LoadTga("rgb.tga", kImageFormatARGB1555, 1, 0));
  EXPECT_EQ(Texel16(t, 0, 0), 0u);
  EXPECT_EQ(Texel16(t, 1, 1), PackARGB1555(1, 31, 31, 31));

  // 32 bits keep their alpha and are never keyed.
  Bytes argb;
  for (uint32_t c : {0x00FF00FFu, 0x80102030u, 0xFF000000u, 0x01FFFFFFu}) Put32(argb, c);
  Put("argb.tga", MakeTga(2, 2, 2, 32, 8, argb));
  ASSERT_TRUE(t.LoadTga("argb.tga", kImageFormatAuto, 1, 0));
  EXPECT_EQ(Texel32(t, 0, 0), 0x00FF00FFu);
  EXPECT_EQ(Texel32(t, 1, 0), 0x80102030u);

  // A normal map of a flat image faces straight out.
  ASSERT_TRUE(t.LoadTga("argb.tga", kImageFormatARGB8888, 1, kLoadNormalMap));
  Put("flat.tga", MakeTga(2, 4, 4, 32, 8, Bytes(64, 0x77)));
  // Equal texels have no slope, so x and y sit at the middle value 127 and z at the full 255.
  ASSERT_TRUE(t.LoadTga("flat.tga", kImageFormatARGB8888, 1, kLoadNormalMap));
  EXPECT_EQ(Texel32(t, 2, 2), Argb(255, 127, 127, 255));
}

TEST_F(TextureTest, TargaIndexedTextures) {
  // Indices 0 and 3 into a 24-bit map whose entry 3 is magenta.
  Bytes map(4 * 3, 0);
  // An entry takes three bytes, so entry 1 starts at byte 3 and entry 3 at byte 9.
  map[3] = 9;                                // entry 1: B 9
  map[9] = 255, map[10] = 0, map[11] = 255;  // entry 3: magenta
  Put("idx.tga", MakeTga(1, 2, 2, 8, 0, {0, 3, 1, 3}, map, 24, 4));
  cTexture t;
  ASSERT_TRUE(t.LoadTga("idx.tga", kImageFormatIndex8, 1, 0));
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatP8);
  EXPECT_EQ(Level(t, 0), (Bytes{0, 3, 1, 3}));
  ASSERT_EQ(t.GetPaletteInUse(), &t.GetPalette());
  // A map of four colours gets the 16-colour kind.
  EXPECT_EQ(t.GetPalette().GetKind(), cPalette::kKind16);
  uint32_t entry = 0;
  t.GetPalette().GetEntry(&entry, 3);
  EXPECT_EQ(entry, 0u);  // keyed out
  t.GetPalette().GetEntry(&entry, 1);
  EXPECT_EQ(entry, Argb(255, 0, 0, 9));

  // The same file as true colour.
  ASSERT_TRUE(t.LoadTga("idx.tga", kImageFormatAuto, 1, 0));
  EXPECT_EQ(t.GetImageFormat(), 32u);
  EXPECT_EQ(Texel32(t, 1, 0), 0u);

  DebugCapture capture;
  EXPECT_FALSE(t.LoadTga("idx.tga", kImageFormatIndex8, 1, kLoadNormalMap));
  EXPECT_TRUE(capture.Contains("Can't convert palettized image to normal map yet!"));
  Put("rgb.tga", MakeTga(2, 1, 1, 24, 0, {1, 2, 3}));
  // A true-colour image is not reduced to a palette.
  EXPECT_FALSE(t.LoadTga("rgb.tga", kImageFormatIndex8, 1, 0));
  EXPECT_TRUE(capture.Contains("Unhappy with texture 'rgb.tga'!"));
  // Three bytes are too few for a Targa header. A file that exists but cannot be decoded gets a
  // different message from a missing one.
  Put("bad.tga", Bytes{1, 2, 3});
  EXPECT_FALSE(t.LoadTga("bad.tga", kImageFormatAuto, 1, 0));
  EXPECT_TRUE(capture.Contains("Unhappy with targa 'bad.tga'!"));
  EXPECT_FALSE(t.LoadTga("gone.tga", kImageFormatAuto, 1, 0));
  EXPECT_TRUE(capture.Contains("Failed to load texture 'gone.tga'!"));
}

TEST_F(TextureTest, TargaCubeMapsResampleEachSide) {
  const char* kSides[] = {"right", "left", "top", "bottom", "front", "back"};
  for (uint32_t side = 0; side < 6; ++side) {
    const uint8_t v = uint8_t(side * 40);
    if (side == 3) {
      // A palettised side converts like the others.
      Put(std::string("env_") + kSides[side] + ".tga", MakeTga(1, 2, 2, 8, 0, Bytes(4, 1), {0, 0, 0, v, v, v}, 24, 2));
    } else {
      Put(std::string("env_") + kSides[side] + ".tga", MakeTga(2, 2, 2, 24, 0, Bytes(12, v)));
    }
  }
  cTexture cube;
  // The sides are 2 x 2 and get enlarged to 4 x 4; since each is one flat colour, resampling does
  // not change the values.
  ASSERT_TRUE(cube.LoadTgaCube("env", 4, kImageFormatARGB8888));
  EXPECT_EQ(cube.GetWidth(), 4u);
  EXPECT_EQ(cube.GetMipLevels(), 1);
  // 16 texels of 4 bytes on 6 faces make 384 bytes.
  EXPECT_EQ(cube.GetLevel0Bytes(), 4u * 4 * 24);
  for (int32_t face = 0; face < 6; ++face) {
    const uint32_t v = uint32_t(face) * 40;
    EXPECT_EQ(Texel32(cube, 3, 3, 0, face), Argb(255, v, v, v)) << face;
  }
  DebugCapture capture;
  EXPECT_FALSE(cube.LoadTgaCube("env", 4, kImageFormatIndex8));
  EXPECT_TRUE(capture.Contains("Unsupported cube map texture format!"));
  EXPECT_FALSE(cube.LoadTgaCube("nothing", 4, kImageFormatARGB4444));
  EXPECT_TRUE(capture.Contains("Failed to load texture 'nothing_right.tga'!"));
}

// ---- Video memory, generated cube maps, copies ------------------------------------------------------

TEST_F(TextureTest, VideoMemoryTexturesByModeAndFormat) {
  cTexture t;
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatAuto, false));
  EXPECT_TRUE(t.IsCreated());
  EXPECT_EQ(t.GetImageFormat(), 32u);
  EXPECT_EQ(t.GetDeviceFormat(), uint32_t(kFormatA8R8G8B8));
  EXPECT_EQ(t.GetBytesPerPixel(), 4u);
  EXPECT_EQ(t.GetLevel0Bytes(), 16u * 8 * 4);
  EXPECT_STREQ(t.GetName(), "VRAM texture");
  // The last argument selects the linear variant of the device format.
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatARGB8888, true));
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatLinA8R8G8B8);
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatARGB1555, false));
  // As a render target the 1555 format is created as 5-6-5, which also takes two bytes but has no
  // alpha bit.
  EXPECT_EQ(t.GetDeviceFormat(), uint32_t(kFormatR5G6B5));
  EXPECT_EQ(t.GetLevel0Bytes(), 16u * 8 * 2);
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatYUY2, false));
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatYUY2);

  // This mode delays the device texture until Create, which keeps an existing one when it is
  // called again.
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTargetLater, 16, 8, kImageFormatARGB8888, false));
  EXPECT_FALSE(t.IsCreated());
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
  EXPECT_EQ(t.Create(), kResultOk);
  Texture* made = t.GetDeviceTexture();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(t.Create(), kResultOk);
  EXPECT_EQ(t.GetDeviceTexture(), made);
  t.Destroy();
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);

  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeDepthTexture, 16, 8, kImageFormatARGB8888, false));
  EXPECT_STREQ(t.GetName(), "Z buffer texture");
  // The depth texture has a device format of its own; the image format passed in is not kept and
  // reads back as automatic.
  EXPECT_EQ(t.GetImageFormat(), uint32_t(kImageFormatAuto));
  EXPECT_EQ(t.GetDeviceTexture()->GetFormat(), kFormatLinF24S8);

  DebugCapture capture;
  EXPECT_FALSE(t.CreateInVRAM(2, 16, 8, kImageFormatARGB8888, false));
  EXPECT_TRUE(capture.Contains("Invalid texture creation mode: 2"));
  EXPECT_FALSE(t.CreateInVRAM(9, 16, 8, kImageFormatARGB8888, false));
  EXPECT_TRUE(capture.Contains("Invalid texture creation mode: 9"));
  EXPECT_FALSE(t.CreateInVRAM(cTexture::kModeRenderTarget, 16, 8, kImageFormatIndex8, false));
  EXPECT_TRUE(capture.Contains("Unsupported texture format 64 for CreateInVRAM!"));
  EXPECT_FALSE(t.CreateInVRAM(cTexture::kModeRenderTarget, 0, 8, kImageFormatARGB8888, false));
  // In the delayed mode too, a zero side is refused here and not left for Create to find.
  EXPECT_FALSE(t.CreateInVRAM(cTexture::kModeRenderTargetLater, 16, 0, kImageFormatARGB8888, false));
  EXPECT_EQ(t.GetDeviceTexture(), nullptr);
}

TEST_F(TextureTest, GeneratedCubeMaps) {
  cTexture cube;
  ASSERT_TRUE(cube.CreateCubeMap(8, kImageFormatARGB8888, cTexture::kCubeNormalising));
  EXPECT_EQ(cube.GetLevel0Bytes(), 8u * 8 * 24);
  // The middle texel points almost straight along the axis of its face. Components from -1 to 1
  // are stored as 0 to 255, so 0 becomes 127 and -1 becomes 0.
  EXPECT_EQ(Texel32(cube, 4, 4, 0, 0), Argb(255, 255, 127, 127));  // +X
  EXPECT_EQ(Texel32(cube, 4, 4, 0, 2), Argb(255, 127, 255, 127));  // +Y
  EXPECT_EQ(Texel32(cube, 4, 4, 0, 5), Argb(255, 127, 127, 0));    // -Z
  ASSERT_TRUE(cube.CreateCubeMap(8, kImageFormatARGB8888, cTexture::kCubeLight));
  EXPECT_EQ(Texel32(cube, 4, 4, 0, 5), Argb(255, 255, 255, 255));  // facing the light
  EXPECT_EQ(Texel32(cube, 4, 4, 0, 4), Argb(255, 0, 0, 0));        // away from it
  ASSERT_TRUE(cube.CreateCubeMap(4, kImageFormatARGB4444, cTexture::kCubeNormalising));
  EXPECT_EQ(cube.GetLevel0Bytes(), 4u * 4 * 12);
  // One texel per face is the smallest size accepted; 0 is refused below.
  ASSERT_TRUE(cube.CreateCubeMap(1, kImageFormatARGB1555, cTexture::kCubeLight));
  DebugCapture capture;
  EXPECT_FALSE(cube.CreateCubeMap(8, kImageFormatIndex8, cTexture::kCubeLight));
  EXPECT_TRUE(capture.Contains("Unsupported texture format for cube map!"));
  EXPECT_FALSE(cube.CreateCubeMap(0, kImageFormatARGB8888, cTexture::kCubeNormalising));
  EXPECT_TRUE(capture.Contains("Can't create normalizing cube map side 0"));
}

TEST_F(TextureTest, CopiesTakeLevelsPaletteAndBoxes) {
  Bytes payload = Palette256();
  // One index byte per texel for 4 x 4, 2 x 2 and 1 x 1.
  const Bytes levels = Pattern(16 + 4 + 1, 3);
  payload.insert(payload.end(), levels.begin(), levels.end());
  Put("src.bog", MakeBog(64, 4, 4, 3, payload));
  Put("src.bed", BoxFile(2));
  cTexture source, copy, empty;
  ASSERT_EQ(source.Load("src", kImageFormatAuto, 0, 0), cTexture::kLoadedImage + cTexture::kLoadedBoxes);
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_NE(copy.GetDeviceTexture(), source.GetDeviceTexture());
  for (uint32_t level = 0; level < 3; ++level) EXPECT_EQ(Level(copy, level), Level(source, level));
  EXPECT_EQ(copy.GetImageFormat(), 64u);
  EXPECT_EQ(copy.GetTotalBytes(), source.GetTotalBytes());
  EXPECT_EQ(copy.GetPalette().GetKind(), cPalette::kKind256);
  // The entries are copied, but no palette is marked as in use: the pointer leads neither to the
  // copy's palette nor to the source's.
  EXPECT_EQ(copy.GetPaletteInUse(), nullptr);
  ASSERT_EQ(copy.GetBoxCount(), 2);
  EXPECT_NE(copy.GetBox(0), source.GetBox(0));
  EXPECT_STREQ(copy.GetBox(1)->mpName, "Box1");
  EXPECT_FALSE(copy.CopyFrom(empty));
}

class DisplayDepthTest : public ContentFixture {
 protected:
  void TearDown() override {
    // Ends the graphics that the test body started last, before the base fixture is torn down.
    GraphicsShutdown();
    ContentFixture::TearDown();
  }
};

TEST_F(DisplayDepthTest, AutomaticFormatFollowsTheDisplay) {
  ASSERT_EQ(GraphicsStartup("t", 2, 32.0f, 24.0f, 24), 1);
  cTexture t;
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 8, 8, kImageFormatAuto, false));
  EXPECT_EQ(t.GetImageFormat(), 16u);
  EXPECT_EQ(t.GetDeviceFormat(), uint32_t(kFormatX8R8G8B8));
  // Sizes count 3 bytes a texel here, 192 for 8 x 8, although the device format X8R8G8B8 takes 4.
  EXPECT_EQ(t.GetBytesPerPixel(), 3u);
  EXPECT_EQ(t.GetLevel0Bytes(), 8u * 8 * 3);
  // The same texture object is used across the restart and takes its automatic format from the new
  // display.
  GraphicsShutdown();
  ASSERT_EQ(GraphicsStartup("t", 2, 32.0f, 24.0f, 16), 1);
  ASSERT_TRUE(t.CreateInVRAM(cTexture::kModeRenderTarget, 8, 8, kImageFormatAuto, false));
  EXPECT_EQ(t.GetImageFormat(), 4u);
  EXPECT_EQ(t.GetDeviceFormat(), uint32_t(kFormatR5G6B5));
}

}  // namespace
}  // namespace rendertest
