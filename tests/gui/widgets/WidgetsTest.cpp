// Labels and sprite widgets: the pixel layout conversions and small helpers,
// sprite widgets from frames, whole and tiled textures, flips and fades,
// and the fitting of a label's text and of a caption to their widths.
#include <string>

#include "Platform/Language.h"
#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/cDOLabel.h"
#include "gui/widgets/cDOWidget.h"

namespace guitest {
namespace {

TEST(ScreenLayout, PixelRectanglesBecomeDisplaySpaceWithTheTopEdgeFirst) {
  struct Case {
    cRect pixels;
    float width, height;
    cRect expected;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, 640, 480, {-1.0f, -1.0f, 2.0f, 2.0f}},
      {{320, 240, 32, 24}, 640, 480, {0.0f, -0.1f, 0.1f, 0.1f}},
      // The legend's strip: 86 pixels high with its top at 397.
      {{0, 397, 640, 86}, 640, 480, {-1.0f, 1.0f - 397.0f / 240.0f - 86.0f / 240.0f, 2.0f, 86.0f / 240.0f}},
      // A 64 x 64 dial's own space.
      {{16, 0, 32, 16}, 64, 64, {-0.5f, 0.5f, 1.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    cRect r = c.pixels;
    PixelRectToScreenRect(&r, c.width, c.height);
    ExpectRect(r, c.expected);
  }
  cRect viewport(320, 240, 32, 24);
  ScreenRectToViewport(&viewport);
  ExpectRect(viewport, cRect(0.0f, -0.1f, 0.1f, 0.1f));

  // A screen without a size converts nothing.
  DebugCapture capture;
  cRect unchanged(1, 2, 3, 4);
  PixelRectToScreenRect(&unchanged, 0.0f, 480.0f);
  ExpectRect(unchanged, cRect(1, 2, 3, 4));
  EXPECT_NE(capture.Text().find("converts no rectangle"), std::string::npos);

  EXPECT_FLOAT_EQ(PixelWidthToClip(320.0f), 1.0f);
  EXPECT_FLOAT_EQ(PixelHeightToClip(120.0f), 0.5f);
}

TEST(ScreenLayout, NumbersColoursAndTriggerFrames) {
  const std::pair<int32_t, const char*> numbers[] = {{0, "0"}, {1, "1"}, {21, "21"}, {22, "0"}, {-1, "0"}};
  for (const auto& [n, text] : numbers) EXPECT_STREQ(NumberToText(n), text) << n;

  const float rgba[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(ColourToARGB(rgba), cARGB(0.1f, 0.2f, 0.3f, 0.4f));

  const struct {
    uint32_t language;
    const char* left;
    const char* right;
  } languages[] = {{Platform::kLanguageEnglish, "button ltrigger", "button rtrigger"},
                   {Platform::kLanguageGerman, "button ltrigger", "button rtrigger"},
                   {Platform::kLanguageFrench, "button ltrigger french", "button rtrigger french"},
                   {Platform::kLanguageSpanish, "button ltrigger spanish", "button rtrigger spanish"},
                   {Platform::kLanguageItalian, "button ltrigger italian", "button rtrigger italian"}};
  for (const auto& l : languages) {
    Platform::SetLanguageOverride(l.language);
    EXPECT_STREQ(GetLeftTriggerIconName(), l.left);
    EXPECT_STREQ(GetRightTriggerIconName(), l.right);
  }
  Platform::ClearLanguageOverride();
}

class WidgetTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    // A 64 x 32 atlas with one 16 x 8 frame.
    Put("Gui/Atlas.bog", rendertest::MakeBog(32, 64, 32, 1, Solid(64, 32, 0xFFFFFFFFu)));
    Put("Gui/Atlas.bed", BoxFile(64, 32, {{"frame a", 8, 4, 16, 8}}));
    UseFixtureFont();
  }
};

TEST_F(WidgetTest, ASpriteWidgetOfZeroSizeTakesItsFrameOrElseItsTexture) {
  // A known frame: exactly the frame's size, its top edge at the given y.
  cDOWidget* framed = CreateSpriteWidget(100, 50, 0, 0, "ID_FRAMED", "Gui/Atlas", "frame a");
  ASSERT_NE(framed, nullptr);
  const float top = (480.0f - 50.0f) * 2.0f / 480.0f - 1.0f;
  ExpectRect(framed->mRect, cRect(100.0f / 320.0f - 1.0f, top - 8.0f / 240.0f, 16.0f / 320.0f, 8.0f / 240.0f));
  EXPECT_FALSE(framed->IsVisible());
  EXPECT_EQ(framed->mAvailable, 0u);
  ASSERT_NE(framed->mpSprite, nullptr);
  EXPECT_NEAR(framed->mpSprite->mU0, 8.0f / 64.0f, 1e-4f);
  EXPECT_NEAR(framed->mpSprite->mU1, 24.0f / 64.0f, 1e-4f);

  // A frame the texture lacks: the whole texture at its pixel size.
  cDOWidget* whole = CreateSpriteWidget(0, 0, 0, 0, "ID_WHOLE", "Gui/Atlas", "no such frame");
  ExpectRect(whole->mRect, cRect(-1.0f, 1.0f - 32.0f / 240.0f, 64.0f / 320.0f, 32.0f / 240.0f));
  EXPECT_EQ(whole->mpSprite->mU0, 0.0f);
  EXPECT_EQ(whole->mpSprite->mV0, 1.0f);
  EXPECT_EQ(whole->mpSprite->mU1, 1.0f);
  EXPECT_EQ(whole->mpSprite->mV1, 0.0f);

  // A size given keeps, frame or not.
  cDOWidget* sized = CreateSpriteWidget(320, 240, 64, 48, "ID_SIZED", "Gui/Atlas", "frame a");
  ExpectRect(sized->mRect, cRect(0.0f, -0.2f, 0.2f, 0.2f));
  delete framed;
  delete whole;
  delete sized;
}

TEST_F(WidgetTest, BuildingSpritesSizesAndCentres) {
  // Keep-size clear: the frame sizes the widget; centring centres it across.
  cDOWidget widget(cRect(0.5f, 0.25f, 1.0f, 1.0f), "ID_W", nullptr, nullptr, 1.0f);
  widget.RemoveAllStrategies();
  widget.BuildSprite("Gui/Atlas", "frame a", false, true, 0.75f);
  EXPECT_NEAR(widget.mRect.w, 0.05f, 1e-5f);
  EXPECT_NEAR(widget.mRect.h, 8.0f / 240.0f, 1e-5f);
  EXPECT_FLOAT_EQ(widget.mRect.x, (2.0f - widget.mRect.w) / 2.0f - 1.0f);
  EXPECT_EQ(widget.mRect.y, 0.25f);
  EXPECT_EQ(widget.mCaptionSize, 0.75f);
  EXPECT_EQ(widget.mCaptionFit, 1u);

  // Without a frame and with keep-size clear: the texture's pixel size.
  cDOWidget plain(cRect(0.5f, 0.25f, 1.0f, 1.0f), "ID_P", nullptr, nullptr, 1.0f);
  plain.RemoveAllStrategies();
  plain.BuildSprite("Gui/Atlas", nullptr, false, false, 1.0f);
  ExpectRect(plain.mRect, cRect(0.5f, 0.25f, 0.2f, 32.0f / 240.0f));

  // A texture that does not load leaves the sprite without one (the
  // manager's placeholder is a texture, so only a missing manager shows it).
  cTextureManager* textures = GetTextureManager();
  SetTextureManager(nullptr);
  cDOWidget none(cRect(0, 0, 1, 1), "ID_NONE", "Gui/Atlas", "frame a", 1.0f);
  SetTextureManager(textures);
  ASSERT_NE(none.mpSprite, nullptr);
  EXPECT_EQ(none.mpSprite->mpTexture, nullptr);
  ExpectRect(none.mRect, cRect(0, 0, 1, 1));
}

TEST_F(WidgetTest, TiledSpritesRepeatOnlyPastOneAndFlipsSwapTheirEdges) {
  cDOWidget once(cRect(-1, -1, 2, 2), "ID_ONCE", "Gui/Atlas", 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(once.mAddressU, 3u);
  EXPECT_EQ(once.mAddressV, 3u);
  EXPECT_EQ(once.mpSprite->mU1, 1.0f);
  EXPECT_EQ(once.mpSprite->mV0, 1.0f);

  cDOWidget strip(cRect(-1, -1, 2, 2), "ID_STRIP", "Gui/Atlas", 2.0f, 1.0f, 1.0f);
  EXPECT_EQ(strip.mAddressU, 1u);
  EXPECT_EQ(strip.mAddressV, 3u);
  EXPECT_EQ(strip.mpSprite->mU0, 0.0f);
  EXPECT_EQ(strip.mpSprite->mV0, 1.0f);
  EXPECT_EQ(strip.mpSprite->mU1, 2.0f);
  EXPECT_EQ(strip.mpSprite->mV1, 0.0f);

  strip.FlipHorizontal();
  EXPECT_EQ(strip.mpSprite->mU0, 2.0f);
  EXPECT_EQ(strip.mpSprite->mU1, 0.0f);
  strip.FlipVertical();
  EXPECT_EQ(strip.mpSprite->mV0, 0.0f);
  EXPECT_EQ(strip.mpSprite->mV1, 1.0f);
}

TEST_F(WidgetTest, AFadeIsReplacedNotAddedAndGoesFirst) {
  cDOWidget widget(cRect(-1, -1, 2, 2), "ID_W", "Gui/Atlas", nullptr, 1.0f);
  const uint32_t before = widget.CountStrategies();
  widget.SetAlphaFade(0.25f);
  widget.SetAlphaFade(0.5f);
  EXPECT_EQ(widget.CountStrategies(), before + 1);
  ASSERT_NE(widget.mpFade, nullptr);
  EXPECT_EQ(widget.GetFirstStrategy(), widget.mpFade);
  EXPECT_EQ(widget.mpFade->mFadeTime, 0.5f);

  cDOLabel label(cRect(-1, -1, 2, 2), "ID_L", 0.5f, 0);
  label.SetAlphaFade(0.3f);
  EXPECT_EQ(label.GetFirstStrategy(), label.mpFade);
  EXPECT_EQ(label.CountStrategies(), 2u);
}

TEST_F(WidgetTest, ALabelThatFitsShrinksForALongTextAndGrowsBack) {
  // "A" is 8 texels: 0.025 wide at size 1, so eight of them take 0.2.
  cDOLabel label(cRect(-1.0f, -1.0f, 0.1f, 0.5f), "ID_LABEL", 1.0f, 0);
  ASSERT_NE(label.mpTextStrategy, nullptr);
  EXPECT_EQ(label.mpTextStrategy->mLayout, 0x11u);
  EXPECT_EQ(label.mpTextStrategy->mTopColour, cARGB(0.15f, 0.15f, 0.15f, 1.0f));
  EXPECT_EQ(label.mAvailable, 0u);

  const std::string wide(8, 'A'), narrow(2, 'A');
  label.SetText(wide.c_str());
  EXPECT_EQ(label.mpTextStrategy->mTextSize, 1.0f) << "no fitting unless asked";

  label.mFitToWidth = 1;
  label.SetText(wide.c_str());
  EXPECT_FLOAT_EQ(label.mpTextStrategy->mTextSize, 0.5f);
  EXPECT_EQ(label.mpLabelText, wide.c_str()) << "the pointer, not a copy";
  label.SetText(narrow.c_str());
  EXPECT_FLOAT_EQ(label.mpTextStrategy->mTextSize, 1.0f);
  // A width limit other than 0 takes the place of the label's width.
  label.mpLabelText = wide.c_str();
  label.FitText(0.05f);
  EXPECT_FLOAT_EQ(label.mpTextStrategy->mTextSize, 0.25f);
  // A null text measures as nothing: the base size.
  label.SetText(nullptr);
  EXPECT_FLOAT_EQ(label.mpTextStrategy->mTextSize, 1.0f);
  // Wrapping and fitted layouts size their text themselves.
  label.mpTextStrategy->mLayout = 0x13;
  label.SetText(wide.c_str());
  EXPECT_FLOAT_EQ(label.mpTextStrategy->mTextSize, 1.0f);
}

TEST_F(WidgetTest, ACaptionOnlyEverShrinks) {
  cDOWidget widget(cRect(-1.0f, -1.0f, 0.1f, 0.5f), "ID_W", "Gui/Atlas", nullptr, 1.0f);
  const std::string wide(8, 'A'), narrow(1, 'A');
  widget.SetCaption(wide.c_str());
  ASSERT_NE(widget.mpCaption, nullptr);
  EXPECT_FLOAT_EQ(widget.mpCaption->mTextSize, 0.5f);
  widget.SetCaption(narrow.c_str());
  EXPECT_FLOAT_EQ(widget.mpCaption->mTextSize, 0.5f);
  // Drawing refits it, still without growing.
  mManager->AddObject(new cDisplayObject("ID_SPACER"), 0);
  widget.Render(mManager->GetRootContext());
  EXPECT_FLOAT_EQ(widget.mpCaption->mTextSize, 0.5f);

  widget.SetCaptionJustify(0x02, 0x20);
  EXPECT_EQ(widget.mpCaption->mLayout, 0x22u);
  widget.SetCaptionColours(1, 0, 0, 1, 0, 0, 1, 0.5f);
  EXPECT_EQ(widget.mpCaption->mTopColour, cARGB(1, 0, 0, 1));
  EXPECT_EQ(widget.mpCaption->mBottomColour, cARGB(0, 0, 1, 0.5f));
  // A markup caption is left alone.
  widget.mpCaption->mFlags = cDSText::kMarkup;
  widget.SetCaption(wide.c_str());
  EXPECT_FLOAT_EQ(widget.mpCaption->mTextSize, 0.5f);
}

TEST_F(WidgetTest, CreateTextLabelSetsRegisterSizeAndText) {
  cDOLabel* label = CreateTextLabel(50, 50, 550, 32, 1, 0.5f, "", "idDebugMsg");
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->GetID(), "idDebugMsg");
  ExpectRect(label->mRect,
             cRect(50.0f / 320.0f - 1.0f, 1.0f - 50.0f / 240.0f - 32.0f / 240.0f, 550.0f / 320.0f, 32.0f / 240.0f));
  EXPECT_EQ(label->mpTextStrategy->mFontRegister, 1);
  EXPECT_EQ(label->mpTextStrategy->mTextSize, 0.5f);
  EXPECT_EQ(label->mpTextStrategy->mFlags, 0u);
  EXPECT_STREQ(label->mpLabelText, "");
  delete label;
}

}  // namespace
}  // namespace guitest
