// Sprites and the texture strategies read back from the screen: a sprite in
// its owner's context, its shadow, alpha from the context and the colour,
// rotation kept undistorted, and the two-texture blend at its ends and
// middle; the timed texture strategies step by step.
#include "gui/strategies/cDSSprite.h"

#include <numbers>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/display/Display.h"
#include "gui/strategies/cDSFadeTexture.h"
#include "render/image/Image.h"

namespace guitest {
namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;

int Red(uint32_t c) { return int((c >> 16) & 255); }
int Green(uint32_t c) { return int((c >> 8) & 255); }
int Blue(uint32_t c) { return int(c & 255); }

// Expects a pixel's colour channels within 2 of r, g, b.
void ExpectColour(uint32_t pixel, int r, int g, int b, const char* where) {
  EXPECT_NEAR(Red(pixel), r, 2) << where;
  EXPECT_NEAR(Green(pixel), g, 2) << where;
  EXPECT_NEAR(Blue(pixel), b, 2) << where;
}

class SpriteTest : public GuiDrawTest {
 protected:
  // An object on the top-level page, on at once, with a sprite of the white
  // texture.
  cDSSprite* AddSprite(const cRect& objectRect, const cRect& spriteRect, float alpha = 1.0f) {
    cDisplayObject* object = new cDisplayObject(objectRect, "ID_SPRITE");
    object->mAlpha = alpha;
    EXPECT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
    cDSSprite* sprite = new cDSSprite(spriteRect, "Init\\White");
    object->AddStrategy(sprite, 0);
    return sprite;
  }
  void Draw() {
    Fill(kBlue);
    mManager->Render();
  }
};

TEST_F(SpriteTest, ASpriteDrawsItsRectangleOfItsOwnersContext) {
  cDSSprite* sprite = AddSprite(cRect(-0.5f, -0.5f, 1.0f, 1.0f), cRect(-1.0f, -1.0f, 1.0f, 2.0f));
  sprite->SetColour(1.0f, 0.0f, 0.0f, 1.0f);
  Draw();
  // The owner covers pixels 16..48 x 12..36; the sprite its left half.
  const PixelBox box = Extent(kBlue);
  EXPECT_EQ(box.left, 16);
  EXPECT_EQ(box.right, 32);
  EXPECT_EQ(box.top, 12);
  EXPECT_EQ(box.bottom, 36);
  EXPECT_EQ(At(-0.25f, 0.0f), 0xFFFF0000u);
  // The sprite's blending and culling are undone after it.
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::AlphaBlendEnable), uint32_t(Platform::kFalse));
  EXPECT_EQ(device->GetRenderState(Platform::RenderState::CullMode), uint32_t(Platform::kCullCcw));
}

TEST_F(SpriteTest, TheShadowIsOpaqueBlackFadedOnlyByTheContext) {
  cDSSprite* sprite = AddSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cRect(-0.5f, -0.5f, 1.0f, 1.0f), 0.5f);
  sprite->SetColour(1.0f, 1.0f, 1.0f, 0.5f);
  sprite->mShadow = 0.25f;
  Draw();
  // Shadow alone: black at 0.5 over blue. Sprite: white at 0.25.
  ExpectColour(At(-0.6f, -0.6f), 0, 0, 127, "shadow");
  ExpectColour(At(0.0f, 0.0f), 63, 63, 158, "sprite over shadow");
  ExpectColour(At(0.4f, 0.4f), 63, 63, 254, "sprite");
  EXPECT_EQ(At(0.8f, 0.8f), kBlue);
}

TEST_F(SpriteTest, ContextAndColourAlphaMultiply) {
  struct Case {
    float context, colour;
    int blue;  // of white drawn over blue; -1: nothing drawn
  };
  const Case cases[] = {{0.5f, 0.5f, 255}, {1.0f, 0.5f, 255}, {0.5f, 0.0f, -1}, {0.0f, 1.0f, -1}};
  for (const Case& c : cases) {
    cDSSprite* sprite = AddSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cRect(-1.0f, -1.0f, 2.0f, 2.0f), c.context);
    sprite->SetColour(1.0f, 1.0f, 1.0f, c.colour);
    // Where nothing may show, a shadow must not show either.
    sprite->mShadow = c.blue < 0 ? 0.5f : 0.0f;
    Draw();
    if (c.blue < 0) {
      EXPECT_EQ(CountNot(kBlue), 0) << c.context << " " << c.colour;
    } else {
      const int white = int(255.0f * c.context * c.colour);
      ExpectColour(At(0.0f, 0.0f), white, white, 255, "blend");
    }
    mManager->DeleteAllObjects();
  }
}

TEST_F(SpriteTest, ARotatedSquareStaysSquareOnTheScreen) {
  // 16 x 16 pixels of the 64 x 48 screen.
  const cRect square(-0.25f, -1.0f / 3.0f, 0.5f, 2.0f / 3.0f);
  for (float angle : {std::numbers::pi_v<float> / 2.0f, std::numbers::pi_v<float> / 4.0f}) {
    cDSSprite* sprite = AddSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), square);
    sprite->mRotation = angle;
    Draw();
    const PixelBox box = Extent(kBlue);
    const int width = box.right - box.left, height = box.bottom - box.top;
    EXPECT_NEAR(width, height, 1) << angle;
    EXPECT_NEAR(width, angle > 1.0f ? 16.0f : 16.0f * std::numbers::sqrt2_v<float>, 1.5f) << angle;
    // Turned about its centre, the screen's.
    EXPECT_NEAR(box.left + box.right, 64, 1) << angle;
    EXPECT_NEAR(box.top + box.bottom, 48, 1) << angle;
    mManager->DeleteAllObjects();
  }
}

TEST_F(SpriteTest, AtlasFramesAndTextureOwnership) {
  Put("Atlas.bog", rendertest::MakeBog(32, 8, 8, 1, Solid(8, 8, 0xFFFFFFFFu)));
  Put("Atlas.bed", BoxFile(8, 8, {{"left", 0, 0, 4, 8}}));
  cDSSprite sprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "Atlas");
  ASSERT_NE(sprite.mpTexture, nullptr);
  EXPECT_EQ(sprite.mOwnsTexture, 1u);
  EXPECT_TRUE(sprite.SetAtlasFrame("LEFT"));  // any letter case
  EXPECT_FLOAT_EQ(sprite.mU0, 0.0f);
  EXPECT_NEAR(sprite.mV0, 1.0f, 1e-4);
  EXPECT_NEAR(sprite.mU1, 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(sprite.mV1, 0.0f);
  sprite.SetUVRect(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_FALSE(sprite.SetAtlasFrame("right"));
  EXPECT_FLOAT_EQ(sprite.mU0, 0.1f);  // kept

  // Replacing an owned texture gives it back; an unowned one is only used.
  cTexture* other = Texture("Other", 1, 1, 0xFFFFFFFFu);
  sprite.SetTexture(other, false);
  EXPECT_EQ(mTextures.FindEntryInfo(other)->mReferences, 1);
  EXPECT_EQ(mTextures.FindTexture("Atlas", -1, 0), nullptr);  // released
  sprite.SetTextureByName(nullptr);
  EXPECT_EQ(sprite.mpTexture, nullptr);
  EXPECT_EQ(mTextures.FindEntryInfo(other)->mReferences, 1);
}

// The sprite's fields through the XML serialiser (which writes floats to
// seven places); the background texture keeps only the base fields.
std::string SaveXml(cSerialiseObject& object) {
  std::vector<char> memory(1 << 14);
  cFixedMemoryStream stream(memory.data(), uint32_t(memory.size()), 0, kOpenWrite);
  cXMLSerialiser serialiser(&stream, 0, 1.0f);
  EXPECT_TRUE(serialiser.Open());
  EXPECT_TRUE(object.Serialise(&serialiser));
  EXPECT_TRUE(serialiser.Close());
  return std::string(memory.data(), size_t(stream.GetLength()));
}

void LoadXml(const std::string& text, cSerialiseObject& object) {
  std::vector<char> memory(text.begin(), text.end());
  cFixedMemoryStream stream(memory.data(), uint32_t(memory.size()), int32_t(memory.size()), kOpenRead);
  cXMLSerialiser serialiser(&stream, 0, 1.0f);
  ASSERT_TRUE(serialiser.Open());
  EXPECT_TRUE(object.Serialise(&serialiser));
  serialiser.Close();
}

TEST(SpriteFile, FieldsSaveAndLoadBack) {
  cDSSprite sprite(cRect(-0.5f, -0.25f, 1.0f, 0.5f), static_cast<cTexture*>(nullptr), false);
  sprite.SetColour(0.25f, 0.5f, 0.75f, 0.125f);
  sprite.SetUVRect(0.1f, 0.9f, 0.8f, 0.2f);
  sprite.mShadow = 0.03f;
  sprite.mRotation = -1.5f;
  sprite.SetRotationCentre(0.25f, -0.75f);
  const std::string text = SaveXml(sprite);
  cDSSprite copy(cRect(0.0f, 0.0f, 0.0f, 0.0f), static_cast<cTexture*>(nullptr), false);
  LoadXml(text, copy);
  ExpectRect(copy.mRect, sprite.mRect);
  EXPECT_EQ(copy.mColour, sprite.mColour);
  EXPECT_NEAR(copy.mU0, 0.1f, 1e-6);
  EXPECT_NEAR(copy.mV0, 0.9f, 1e-6);
  EXPECT_NEAR(copy.mU1, 0.8f, 1e-6);
  EXPECT_NEAR(copy.mV1, 0.2f, 1e-6);
  EXPECT_NEAR(copy.mShadow, 0.03f, 1e-6);
  EXPECT_EQ(copy.mRotation, -1.5f);
  EXPECT_EQ(copy.mRotationX, 0.25f);
  EXPECT_EQ(copy.mRotationY, -0.75f);

  cDSBackgroundTexture background(cRect(-1.0f, -1.0f, 2.0f, 2.0f), static_cast<cTexture*>(nullptr), false);
  EXPECT_STREQ(background.GetClassName(), "cDSBackgroundTexture");
  const std::string base = SaveXml(background);
  EXPECT_EQ(base.find("Rct"), std::string::npos) << base;
  EXPECT_NE(base.find("mEnabled"), std::string::npos) << base;
}

TEST_F(SpriteTest, FadeTextureAtItsEndsAndMiddle) {
  Put("TexA.bog", rendertest::MakeBog(32, 1, 1, 1, Solid(1, 1, 0xFFFF0000u)));
  Put("TexB.bog", rendertest::MakeBog(32, 1, 1, 1, Solid(1, 1, 0xFF00FF00u)));
  struct Case {
    float blend;
    int r, g, b;
  };
  // A is drawn in black (colour A), B in white (colour B), the middle in
  // grey at half alpha each: red 127 at 0.5 over blue, then green 127.
  const Case cases[] = {{0.0f, 0, 0, 0}, {1.0f, 0, 255, 0}, {0.5f, 31, 63, 63}, {-1.0f, 0, 0, 0}, {2.0f, 0, 255, 0}};
  for (const Case& c : cases) {
    float blend = c.blend;
    cDisplayObject* object = new cDisplayObject("ID_FADE");
    ASSERT_TRUE(mManager->AddObject(object, cDisplayObjectList::kAddImmediately));
    object->AddStrategy(new cDSFadeTexture(&blend, "TexA", "TexB"), 0);
    Draw();
    ExpectColour(At(0.0f, 0.0f), c.r, c.g, c.b, "fade");
    mManager->DeleteAllObjects();
  }
}

TEST(TextureStrategies, OffOnPulseAndFaderSteps) {
  uint32_t on = 1;
  cDSOffOnTexture offOn(&on, nullptr, nullptr);
  EXPECT_EQ(offOn.Update(0.25f), kUpdateNone);
  EXPECT_FLOAT_EQ(offOn.mValue, 0.25f);
  offOn.Update(2.0f);
  EXPECT_FLOAT_EQ(offOn.mValue, 1.0f);
  on = 0;
  offOn.Update(0.5f);
  EXPECT_FLOAT_EQ(offOn.mValue, 0.5f);
  offOn.mFadeTime = 0.0f;  // completes at once
  offOn.Update(0.0f);
  EXPECT_FLOAT_EQ(offOn.mValue, 0.0f);

  // A pulse switched off at phase 0.3 runs on to the end of its cycle.
  uint32_t enabled = 1;
  cDSPulseTexture pulse(&enabled, nullptr, nullptr);
  pulse.Update(0.3f);
  EXPECT_FLOAT_EQ(pulse.mPhase, 0.3f);
  EXPECT_NEAR(pulse.mValue, (1.0f - std::cos(0.3f * 2.0f * std::numbers::pi_v<float>)) * 0.5f, 1e-5);
  enabled = 0;
  pulse.Update(0.5f);
  EXPECT_FLOAT_EQ(pulse.mPhase, 0.8f);
  pulse.Update(0.5f);
  EXPECT_EQ(pulse.mPhase, 0.0f);
  EXPECT_NEAR(pulse.mValue, 0.0f, 1e-6);
  pulse.Update(0.5f);
  EXPECT_EQ(pulse.mPhase, 0.0f);  // stays stopped
  enabled = 1;
  pulse.Update(1.25f);  // wraps while on
  EXPECT_FLOAT_EQ(pulse.mPhase, 0.25f);
  pulse.mPeriod = 0.0f;
  pulse.Update(0.0f);
  EXPECT_TRUE(std::isfinite(pulse.mPhase));

  cDisplayObject owner("ID_OWNER");
  cDSForegroundTextureFader* fader = new cDSForegroundTextureFader(0.5f, 0.25f, nullptr);
  owner.AddStrategy(fader, 0);
  EXPECT_EQ(fader->Update(0.25f), kUpdateBusy);
  EXPECT_EQ(fader->mSprite.mColour.a, 0.0f);  // the amount before this step
  EXPECT_EQ(fader->Update(0.25f), kUpdateNone);
  EXPECT_EQ(fader->mAmount, 1.0f);
  EXPECT_EQ(fader->mRunning, 0u);
  owner.mVisible = 0;
  fader->OnHide();
  EXPECT_EQ(fader->Update(0.1f), kUpdateNone);  // fading out of an invisible owner holds nothing
  EXPECT_EQ(fader->Update(1.0f), kUpdateNone);
  EXPECT_EQ(fader->mAmount, 0.0f);
  fader->mFadeInTime = 0.0f;
  fader->OnShow();
  EXPECT_EQ(fader->Update(0.0f), kUpdateNone);
  EXPECT_EQ(fader->mAmount, 1.0f);
}

}  // namespace
}  // namespace guitest
