// Fixtures of the GUI drawing tests: the renderer started on a 64 x 48
// screen (or one a test chooses) with the shader content, a texture manager,
// a display manager and a text renderer; textures and box files written
// byte by byte; a fixture font whose glyphs are solid blocks; and the back
// buffer read back in the GUI's display space.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "gui/display/Display.h"
#include "gui/text/Text.h"
#include "render/ViewTestSupport.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"

namespace guitest {

using rendertest::Bytes;
using rendertest::Put16;
using rendertest::Put32;

inline void PutFloat(Bytes& b, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(b, bits);
}

// A box of a ".bed" file in texels: a rectangle (top-left, bottom-left,
// bottom-right, top-right), or one point when w and h are both 0.
struct BoxSpec {
  std::string name;
  int x, y, w, h;
  int link = -1;
};

inline Bytes BoxFile(int width, int height, const std::vector<BoxSpec>& boxes) {
  Bytes b;
  Put16(b, 1);
  for (char c : std::string("fixture")) b.push_back(uint8_t(c));
  b.push_back(0);
  Put16(b, uint32_t(width));
  Put16(b, uint32_t(height));
  Put16(b, uint32_t(boxes.size()));
  for (const BoxSpec& box : boxes) {
    const bool point = box.w == 0 && box.h == 0;
    const int corners[4][2] = {
        {box.x, box.y}, {box.x, box.y + box.h}, {box.x + box.w, box.y + box.h}, {box.x + box.w, box.y}};
    Put16(b, point ? 1 : 4);
    for (int k = 0; k < (point ? 1 : 4); ++k) {
      // Units of 1/100000, rounded up so that the reader's truncation gives
      // the texel back.
      Put32(b, uint32_t((int64_t(corners[k][0]) * 100000 + width - 1) / width));
      Put32(b, uint32_t((int64_t(corners[k][1]) * 100000 + height - 1) / height));
    }
    for (char c : box.name) b.push_back(uint8_t(c));
    b.push_back(0);
    Put16(b, uint32_t(uint16_t(int16_t(box.link))));
  }
  return b;
}

// A ".ker" file: every pair byte `fill` except the listed ones.
struct KerningSpec {
  float version = 1.1f;
  uint8_t fill = 0;
  std::vector<std::pair<std::pair<int, int>, uint8_t>> pairs;
  float base = 0.0f, step = 0.001f, lineHeight = 0.1f;
};

inline Bytes KerningFile(const KerningSpec& spec) {
  Bytes b;
  PutFloat(b, spec.version);
  Bytes matrix(cKerningTable::kPairBytes, spec.fill);
  for (const auto& [pair, value] : spec.pairs) matrix[size_t((pair.first - 65) * 191 + (pair.second - 65))] = value;
  b.insert(b.end(), matrix.begin(), matrix.end());
  PutFloat(b, spec.base);
  PutFloat(b, spec.step);
  PutFloat(b, spec.lineHeight);
  if (spec.version == 1.1f) {
    Put32(b, 7);
    Put32(b, 9);
  }
  return b;
}

// The texture search paths in use.
inline int32_t PathsInUse(const SearchPathList& paths) {
  int32_t n = 0;
  for (int32_t slot = 0; slot < SearchPathList::kSlotCount; ++slot) n += paths.GetPath(slot) != nullptr;
  return n;
}

// Texels of a solid colour.
inline Bytes Solid(uint32_t width, uint32_t height, uint32_t argb) {
  Bytes b;
  for (uint32_t i = 0; i < width * height; ++i) Put32(b, argb);
  return b;
}

class GuiDrawTest : public rendertest::ShaderRendererTest {
 protected:
  // The fixture font's atlas: 64 x 32 opaque white texels. Its glyphs, each
  // 16 texels high with the baseline 12 texels below its top (one-point box
  // 0): "A" 8 wide, "B" 12, "!" 4, "?" 6, blank 5, "9" 8; "a" has no box.
  static constexpr int kAtlasWidth = 64, kAtlasHeight = 32;
  static std::vector<BoxSpec> FontBoxes() {
    return {{"", 0, 12, 0, 0},       {"65", 0, 0, 8, 16, 0},  {"66", 8, 0, 12, 16, 0}, {"33", 20, 0, 4, 16, 0},
            {"63", 24, 0, 6, 16, 0}, {"32", 30, 0, 5, 16, 0}, {"57", 36, 0, 8, 16, 0}};
  }

  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(mScreenWidth, mScreenHeight);
    SetTextureManager(&mTextures);
    mTextures.GetSearchPaths().AddPath(".");
    Put("Init/Missing.bog", rendertest::MakeBog(32, 1, 1, 1, Solid(1, 1, 0xFFFF00FFu)));
    Put("Init/White.bog", rendertest::MakeBog(32, 4, 4, 1, Solid(4, 4, 0xFFFFFFFFu)));
    mpWhite = mTextures.LoadTexture("Init\\White", 32768, 1, 0, -1);
    Renderer::SetWhiteTexture(mpWhite);
    mManager = new DisplayManager(4, 0);
    SetTextRenderer(&mText);
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  // Every texture goes back to the manager before it forgets its entries
  // (which deletes none), so that a texture kept too long shows as a leak.
  void TearDown() override {
    SetTextRenderer(nullptr);
    delete mManager;
    mFont.Unload();
    cTextRenderer::ReleaseButtonAtlas();
    for (cTexture* texture : mLoaded) mTextures.FreeTexture(texture);
    mLoaded.clear();
    Renderer::SetWhiteTexture(nullptr);
    mTextures.FreeTexture(mpWhite);
    mTextures.Reset();
    SetTextureManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  void PutFont(const std::string& name, const std::vector<BoxSpec>& boxes, const Bytes* kerning = nullptr) {
    Put(name + ".bog",
        rendertest::MakeBog(32, kAtlasWidth, kAtlasHeight, 1, Solid(kAtlasWidth, kAtlasHeight, 0xFFFFFFFFu)));
    Put(name + ".bed", BoxFile(kAtlasWidth, kAtlasHeight, boxes));
    if (kerning != nullptr) Put(name + ".ker", *kerning);
  }
  // The fixture font loaded, in register 0 and current; upper-casing off.
  cFont* UseFixtureFont() {
    PutFont("Fonts/Fixture", FontBoxes());
    EXPECT_TRUE(mFont.Load("Fonts\\Fixture"));
    mText.SetFontRegister(&mFont, 0);
    mText.mpFont = &mFont;
    mText.mUpperCase = 0;
    mText.mXScale = mText.mYScale = 1.0f;
    mText.mTopColour = mText.mBottomColour = 0xFFFFFFFFu;
    return &mFont;
  }
  cTexture* Texture(const char* name, uint32_t width, uint32_t height, uint32_t argb) {
    Put(std::string(name) + ".bog", rendertest::MakeBog(32, width, height, 1, Solid(width, height, argb)));
    mLoaded.push_back(mTextures.LoadTexture(name, 32768, 1, 0, -1));
    return mLoaded.back();
  }

  void Fill(uint32_t argb) { device->Clear(0, nullptr, Platform::kClearTarget, argb, 1.0f, 0); }
  // The pixel under a point of the display space (-1..1, y up).
  uint32_t At(float x, float y) const {
    const float px = (x + 1.0f) * 0.5f * float(screenWidth), py = (1.0f - y) * 0.5f * float(screenHeight);
    return Pixel(uint32_t(std::floor(px)), uint32_t(std::floor(py)));
  }
  // Pixels of the screen that are not the background colour.
  int CountNot(uint32_t background) const {
    int n = 0;
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) n += Pixel(x, y) != background;
    return n;
  }
  // The bounding rectangle of the pixels that are not the background, in
  // pixels: left, top, right, bottom (exclusive); all 0 when there are none.
  struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  PixelBox Extent(uint32_t background) const {
    PixelBox box{int(screenWidth), int(screenHeight), 0, 0};
    bool any = false;
    for (uint32_t y = 0; y < screenHeight; ++y) {
      for (uint32_t x = 0; x < screenWidth; ++x) {
        if (Pixel(x, y) == background) continue;
        any = true;
        box.left = std::min(box.left, int(x));
        box.top = std::min(box.top, int(y));
        box.right = std::max(box.right, int(x) + 1);
        box.bottom = std::max(box.bottom, int(y) + 1);
      }
    }
    return any ? box : PixelBox{};
  }

  // A test class may choose another screen before SetUp.
  float mScreenWidth = 64.0f;
  float mScreenHeight = 48.0f;
  cTextureManager mTextures;
  cTexture* mpWhite = nullptr;
  std::vector<cTexture*> mLoaded;
  DisplayManager* mManager = nullptr;
  cTextRenderer mText;
  cFont mFont;
};

}  // namespace guitest
