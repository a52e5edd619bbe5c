// The text strategy: colours with the pulse, one line, one markup line and
// word-wrapped lines.
#include "gui/strategies/cDSText.h"

#include <cmath>

#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "gui/text/Text.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

namespace {

// Draws an owner's text after its children, as one line, a markup line or wrapped lines. Update
// only advances the pulse clock; PostRender sets up slant, font, blending and colours on the
// shared text renderer, hands over to DrawLine or DrawWrapped, then undoes slant and blending.
// Both paths measure each line again after drawing and report its screen rectangle through
// OnLineDrawn. Because drawing and measuring share the renderer's scales, the order of those steps
// matters.
constexpr float kPi = 3.14159265f;

// Weight 0 gives from and 1 gives to; the weight is not clamped.
cARGB Blend(const cARGB& from, const cARGB& to, float w) {
  return cARGB(from.r + (to.r - from.r) * w, from.g + (to.g - from.g) * w, from.b + (to.b - from.b) * w,
               from.a + (to.a - from.a) * w);
}

// The screen rectangle a fitted line took: its pen, measured at the scales
// the fitting chose.
bool TakenRect(const TextPlacement& placement, const char* text, bool markup, cTexture* const* textures, cRect* rect) {
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || placement.mXScale == 0.0f) return false;
  // The scales stay changed on return, so DrawWrapped sets its own again before it measures.
  r->mXScale = placement.mXScale;
  r->mYScale = placement.mYScale;
  cTextRenderer::Bounds b;
  const bool measured = markup ? r->MeasureMarkupText(text, textures, &b) : r->MeasureText(text, &b);
  // Bounds grow downwards from the pen: with the pen at 0.5, top -0.3 and bottom 0.1, the
  // rectangle starts at y 0.4 and is 0.4 high.
  if (!measured || b.mTop > b.mBottom) return false;
  *rect = cRect(placement.mX, placement.mY - b.mBottom, b.mWidth, b.mBottom - b.mTop);
  return true;
}

}  // namespace

cDSText::cDSText(const char* const* text, uint32_t flags) : mppText(text), mFlags(flags) {
  if (DisplayManager* manager = DisplayManager::Get()) mFontRegister = int32_t(manager->GetDefaultTextWord());
}

cDSText::~cDSText() {
  for (cTexture*& texture : mTagTextures) {
    ReleaseGuiTexture(texture);
    texture = nullptr;
  }
}

UpdateResult cDSText::Update(float dt) {
  if ((mFlags & kPulse) != 0) {
    mPulseTime += dt;
    // Keeps the remainder so the rhythm holds: at period 1, a clock of 0.95 plus 0.1 becomes 0.05.
    mPulseTime = mPulsePeriod > 0.0f ? std::fmod(mPulseTime, mPulsePeriod) : 0.0f;
    // Catches NaN as well as a negative remainder, which fmod gives for a negative clock.
    if (!(mPulseTime >= 0.0f)) mPulseTime = 0.0f;
  }
  return kUpdateNone;
}

void cDSText::GetDrawColours(cARGB* top, cARGB* bottom) const {
  *top = mTopColour;
  *bottom = mBottomColour;
  if ((mFlags & kPulse) == 0) return;
  // The weight is 1 at both ends of the period and 0 in the middle, so the wrap of the clock
  // causes no jump. At period 2 and clock 0.5 it is about 0.29. Without a positive period the
  // pulse pair is shown steadily.
  const float w = mPulsePeriod > 0.0f ? 1.0f - std::sin(kPi * mPulseTime / mPulsePeriod) : 1.0f;
  *top = Blend(mTopColour, mPulseTopColour, w);
  *bottom = Blend(mBottomColour, mPulseBottomColour, w);
}

bool cDSText::PostRender(cDisplayContext& context) {
  cTextRenderer* r = GetTextRenderer();
  const char* text = GetText();
  const bool markup = (mFlags & kMarkup) != 0, wrap = (mFlags & kWrap) != 0;
  // Leaves before any renderer state is changed, so there is nothing to undo.
  if (r == nullptr || text == nullptr || text[0] == 0 || (markup && wrap)) return true;

  r->mSlant = mSlant;
  Renderer::BeginMarker();
  RenderState::EnableAlphaBlend();
  r->mpFont = r->GetFontRegister(mFontRegister);
  cARGB top, bottom;
  GetDrawColours(&top, &bottom);
  context.SetTextColours(top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a, 1.0f);
  if (wrap) {
    DrawWrapped(context, text);
  } else {
    DrawLine(context, text, markup);
  }
  RenderState::DisableAlphaBlend();
  Renderer::EndMarker();
  r->mSlant = 0.0f;
  return true;
}

void cDSText::DrawLine(cDisplayContext& context, const char* text, bool markup) {
  cTextRenderer* r = GetTextRenderer();
  const int32_t spacing = r->mSpacingMode;
  r->mSpacingMode = mSpacingMode;
  TextPlacement placement;
  if (markup) {
    // Must come before the draw, which takes its pictures from mTagTextures.
    UpdateTagTextures(text);
    context.DrawMarkupTextInRect(&placement, text, mTagTextures, kTagTextures, mRect, mTextSize, mLayout, mAspect,
                                 mMaxWidth, true);
  } else {
    context.DrawTextInRect(&placement, text, mRect, mTextSize, mLayout, mAspect, mMaxWidth, true);
  }
  cRect taken;
  // Measured before the spacing mode is put back, so that the rectangle matches the line as drawn.
  if (TakenRect(placement, text, markup, mTagTextures, &taken)) OnLineDrawn(taken, text);
  r->mSpacingMode = spacing;
}

void cDSText::UpdateTagTextures(const char* text) {
  if (mTagTexturesDirty == 0) return;
  mTagTexturesDirty = 0;
  if (text == nullptr || text[0] == 0) return;
  // With 2 pictures taken, entries 2 and 3 are given back; a negative count gives back all of
  // them.
  const int32_t taken = LoadMarkupPictures(text, mTagTextures, kTagTextures);
  // Pictures of the old text's further tags are no longer shown.
  for (int32_t i = taken < 0 ? 0 : taken; i < kTagTextures; ++i) {
    ReleaseGuiTexture(mTagTextures[i]);
    mTagTextures[i] = nullptr;
  }
}

void cDSText::DrawWrapped(cDisplayContext& context, const char* text) {
  cTextRenderer* r = GetTextRenderer();
  if (r->mpFont == nullptr) return;
  const cRect mapped = context.MapRect(mRect);
  // A mapped size of 0 stands for the space from the position up to 1.
  const float mappedHeight = mapped.h != 0.0f ? mapped.h : 1.0f - mapped.y;
  const float mappedWidth = mapped.w != 0.0f ? mapped.w : 1.0f - mapped.x;
  // A rectangle with no height on screen has no scale to convert lines by.
  if (mappedHeight == 0.0f || !std::isfinite(mappedHeight)) return;
  const float ratio = mRect.h / mappedHeight;
  const float xScale = mTextSize * mAspect, yScale = mTextSize;

  cRect lineRect = mRect;
  WrapLine line;
  const char* p = text;
  while (*p != 0 && context.h * 0.5f * lineRect.h > 0.0f) {
    // Set for every line, because fitting and measuring the previous one may have left other
    // scales.
    r->mXScale = xScale;
    r->mYScale = yScale;
    BreakLine(*r, p, mappedWidth, &line);
    if (line.mBytes == 0 && !line.mbLineBreak) break;
    // An empty line that ended at a line break draws nothing but still uses up height below.
    if (line.mBytes > 0) {
      TextPlacement placement;
      context.DrawTextInRect(&placement, line.mText, lineRect, mTextSize, mLayout, mAspect, 0.0f, true);
      cRect taken;
      if (TakenRect(placement, line.mText, false, nullptr, &taken)) OnLineDrawn(taken, line.mText);
    }
    r->mXScale = xScale;
    r->mYScale = yScale;
    cTextRenderer::Bounds bounds;
    MeasureLine(*r, line.mText, &bounds);
    // Only the height shrinks; the position stays. At ratio 4, a line of 0.05 with spacing 0.01
    // takes 0.24.
    lineRect.h -= (bounds.mBottom - bounds.mTop) * ratio + ratio * mLineSpacing;
    p = line.mpNext;
  }
}
