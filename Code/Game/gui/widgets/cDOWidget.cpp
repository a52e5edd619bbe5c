// The sprite widget: building the sprite, flips, the caption and its fit.
#include "gui/widgets/cDOWidget.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/cDOLabel.h"
#include "render/device/Device.h"
#include "render/image/Image.h"

namespace {

// The texture's size in display units, 0 without a texture.
void TextureSize(const cTexture* texture, float* w, float* h) {
  *w = texture != nullptr ? PixelWidthToClip(float(texture->GetWidth())) : 0.0f;
  *h = texture != nullptr ? PixelHeightToClip(float(texture->GetHeight())) : 0.0f;
}

// Null when the texture or the name is missing, so callers can pass both unchecked.
const TextureBox* FindFrame(const cTexture* texture, const char* frameName) {
  return texture != nullptr && frameName != nullptr ? texture->FindBox(frameName) : nullptr;
}

}  // namespace

cDOWidget::cDOWidget(const cRect& rect, const char* id, const char* textureName, const char* frameName,
                     float captionSize)
    : cDisplayObject(rect, id) {
  BuildSprite(textureName, frameName, true, false, captionSize);
}

cDOWidget::cDOWidget(const cRect& rect, const char* id, const char* textureName, float uRepeat, float vRepeat,
                     float captionSize)
    : cDisplayObject(rect, id) {
  BuildTiledSprite(textureName, uRepeat, vRepeat, false, captionSize);
}

// First half of both builds: it resets the state and makes the sprite, but does not yet add it to
// the strategy list. EndBuild must follow, after the size and texture coordinates are set.
void cDOWidget::BeginBuild(const char* textureName, float captionSize) {
  mCaptionFit = 1;
  SetAvailable(false);
  mpFade = nullptr;
  mCaptionSize = captionSize;
  mpSprite = new (std::nothrow) cDSSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr);
  if (mpSprite == nullptr) {
    DebugPrintf("cDOWidget: no memory for the sprite of '%s'\n", GetID());
    return;
  }
  if (textureName != nullptr) mpSprite->SetTextureByName(textureName);
}

void cDOWidget::EndBuild(bool centre) {
  // Centring uses the final width, so it has to come after any SetSize. A width of 0.5 gives x =
  // -0.25.
  if (centre) SetPosition((2.0f - mRect.w) / 2.0f - 1.0f, mRect.y);
  // Until the add succeeds the sprite belongs to the widget, so a refused one is deleted here.
  // mpSprite is then null, and its users check for that.
  if (mpSprite != nullptr && !AddStrategy(mpSprite, 0)) {
    delete mpSprite;
    mpSprite = nullptr;
  }
  mpCaption = nullptr;
}

void cDOWidget::BuildSprite(const char* textureName, const char* frameName, bool keepSize, bool centre,
                            float captionSize) {
  BeginBuild(textureName, captionSize);
  cTexture* texture = mpSprite != nullptr ? mpSprite->mpTexture : nullptr;
  // Without a texture the widget keeps its given rectangle and the sprite its initial coordinates.
  if (texture != nullptr) {
    float w, h;
    TextureSize(texture, &w, &h);
    if (frameName != nullptr) {
      const TextureBox* frame = FindFrame(texture, frameName);
      if (frame != nullptr && mpSprite->SetAtlasFrame(frameName)) {
        if (!keepSize) SetSize(frame->mWidth, frame->mHeight);
      } else {
        // A frame that is not found falls back to the whole texture, and the widget then takes the
        // texture's size even when keepSize is set.
        mpSprite->SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
        SetSize(w, h);
      }
    } else {
      mpSprite->SetUVRect(0.0f, 1.0f, 1.0f, 0.0f);
      if (!keepSize) SetSize(w, h);
    }
  }
  EndBuild(centre);
}

void cDOWidget::BuildTiledSprite(const char* textureName, float uRepeat, float vRepeat, bool centre,
                                 float captionSize) {
  BeginBuild(textureName, captionSize);
  // A repeat above 1 needs coordinates beyond 0..1, so that axis gets address mode 1: uRepeat = 3
  // runs U from 0 to 3. An axis with a repeat of 1 or less keeps its mode.
  if (uRepeat > 1.0f) mAddressU = 1;
  if (vRepeat > 1.0f) mAddressV = 1;
  if (mpSprite != nullptr) mpSprite->SetUVRect(0.0f, vRepeat, uRepeat, 0.0f);
  EndBuild(centre);
}

void cDOWidget::FlipHorizontal() {
  // Swaps the sprite's current U coordinates, so a tiled range is kept and a second call undoes
  // the first.
  if (mpSprite != nullptr) mpSprite->SetUVRect(mpSprite->mU1, mpSprite->mV0, mpSprite->mU0, mpSprite->mV1);
}

void cDOWidget::FlipVertical() {
  if (mpSprite != nullptr) mpSprite->SetUVRect(mpSprite->mU0, mpSprite->mV1, mpSprite->mU1, mpSprite->mV0);
}

void cDOWidget::SetAlphaFade(float fadeTime) { ReplaceAlphaFade(this, &mpFade, fadeTime); }

cDSText* cDOWidget::GetCaption() {
  // The caption is made on first use. If that fails this returns null, and the next call tries
  // again.
  if (mpCaption == nullptr) CreateCaption();
  return mpCaption;
}

void cDOWidget::CreateCaption() {
  if (mpCaption != nullptr) return;
  cDSText* caption = new (std::nothrow) cDSText(&mpLabelText, 0);
  if (caption == nullptr) {
    DebugPrintf("cDOWidget: no memory for the caption of '%s'\n", GetID());
    return;
  }
  caption->SetTextSize(mCaptionSize);
  caption->mTopColour = caption->mBottomColour =
      cARGB(cDOLabel::kDefaultGrey, cDOLabel::kDefaultGrey, cDOLabel::kDefaultGrey, 1.0f);
  caption->SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  caption->mLayout = 0x11;
  if (!AddStrategy(caption, 0)) {
    delete caption;
    return;
  }
  // Set only once the strategy is in the list, so a non-null mpCaption is always one that was
  // added.
  mpCaption = caption;
}

void cDOWidget::SetCaption(const char* text) {
  // Only the pointer is kept, so the text must stay valid while the widget shows it. It is stored
  // before the caption is made because the caption reads it through mpLabelText's address.
  mpLabelText = text;
  if (GetCaption() == nullptr) return;
  mpCaption->MarkTextChanged();
  FitCaption(0.0f);
}

void cDOWidget::SetCaptionColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
  cDSText* caption = GetCaption();
  if (caption == nullptr) return;
  caption->mTopColour = cARGB(r1, g1, b1, a1);
  caption->mBottomColour = cARGB(r2, g2, b2, a2);
}

void cDOWidget::SetCaptionJustify(uint32_t horizontal, uint32_t vertical) {
  // The two parts share one value: horizontal in the low four bits, vertical in 0xF0. For example
  // 0x01 and 0x10 give 0x11, the layout a new caption starts with.
  if (cDSText* caption = GetCaption()) caption->mLayout = horizontal | vertical;
}

void cDOWidget::FitCaption(float widthLimit) {
  cDSText* s = mpCaption;
  if (s == nullptr) return;
  const uint32_t horizontal = s->mLayout & 0x0F, vertical = s->mLayout & 0xF0;
  // Wrapped and markup captions, and those with layout 0x03 or 0x30, keep their size.
  if ((s->mFlags & (cDSText::kWrap | cDSText::kMarkup)) != 0 || horizontal == 0x03 || vertical == 0x30) return;
  const float available = widthLimit != 0.0f ? widthLimit : mRect.w;
  float factor = 1.0f;
  cTextRenderer* r = GetTextRenderer();
  if (r != nullptr && mpLabelText != nullptr) {
    r->mpFont = r->GetFontRegister(s->mFontRegister);
    // Measures at the caption's current size, unlike cDOLabel, which starts from its base size.
    // With 0.4 available and 0.5 measured at size 1, the size becomes 0.8; the next call measures
    // about 0.4 and leaves it there.
    r->mXScale = r->mYScale = s->mTextSize;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mpLabelText, &bounds) && bounds.mWidth >= available && bounds.mWidth > 0.0f) {
      factor = available / bounds.mWidth;
    }
  }
  if (mCaptionFit == 0) factor = 1.0f;
  s->SetTextSize(s->mTextSize * factor);
}

void cDOWidget::Render(const cDisplayContext& context) {
  // Fitted before each draw, so a change of the widget's width takes effect in the same frame. A
  // widget without a caption does not get one here.
  if (mpCaption != nullptr) FitCaption(0.0f);
  cDisplayObject::Render(context);
}

cDOWidget* CreateSpriteWidget(float x, float y, float w, float h, const char* id, const char* textureName,
                              const char* frameName) {
  // Turns layout pixels into the -1..1 space and flips y, which counts from the top in pixels. On
  // the 640 x 480 layout, x = 320 gives 0 and y = 120 gives 0.5. For now rect.y is the top edge.
  cRect rect(x * 2.0f / kLayoutWidth - 1.0f, (kLayoutHeight - y) * 2.0f / kLayoutHeight - 1.0f, w * 2.0f / kLayoutWidth,
             h * 2.0f / kLayoutHeight);
  cDOWidget* widget = new (std::nothrow) cDOWidget(rect, id, textureName, frameName, 1.0f);
  if (widget == nullptr) {
    DebugPrintf("CreateSpriteWidget: no memory for the widget '%s'\n", id != nullptr ? id : "");
    return nullptr;
  }
  cTexture* texture = widget->mpSprite != nullptr ? widget->mpSprite->mpTexture : nullptr;
  const TextureBox* frame = FindFrame(texture, frameName);
  float textureW, textureH;
  TextureSize(texture, &textureW, &textureH);
  // A width or height of 0 asks for the natural size, taken from the frame if found, else from the
  // texture. Each axis is decided on its own, and without a texture it stays 0.
  if (rect.w == 0.0f) rect.w = frame != nullptr ? frame->mWidth : textureW;
  if (rect.h == 0.0f) rect.h = frame != nullptr ? frame->mHeight : textureH;
  // Moves y from the top edge to the bottom one, so the height must be final by now: a top of 0.5
  // and a height of 0.2 give 0.3.
  rect.y -= rect.h;
  widget->SetPosition(rect.x, rect.y);
  // Overrides any size the constructor took from the texture when the frame was not found.
  widget->SetSize(rect.w, rect.h);
  // The widget starts hidden; the caller has to show it.
  widget->SetVisible(false);
  return widget;
}
