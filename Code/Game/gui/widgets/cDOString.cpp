// The text object and the enum text object: properties, the string name,
// colours with the pulse, one line and the wrapped layout.
#include "gui/widgets/cDOString.h"

#include <cmath>

#include "Kiln/strformat.h"
#include "core/shell/Shell.h"
#include "gui/display/Display.h"
#include "gui/text/Text.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

namespace {

constexpr float kPi = 3.14159265f;
// Lines whose pen line lies below this are laid out but not drawn.
constexpr float kLowestDrawnPen = -0.001f;
constexpr float kSmallestScale = 0.001f;
// The widescreen correction of the text's width, as the context's fitting.
constexpr float kWidescreenWidth = 1.3333f;

// Linear mix: w = 0 gives from and w = 1 gives to. w is not clamped, so the caller keeps it within
// 0..1.
cARGB Blend(const cARGB& from, const cARGB& to, float w) {
  return cARGB(from.r + (to.r - from.r) * w, from.g + (to.g - from.g) * w, from.b + (to.b - from.b) * w,
               from.a + (to.a - from.a) * w);
}

// The screen rectangle of the line the renderer just fitted.
bool TakenRect(const TextPlacement& placement, const char* text, cRect* rect) {
  // Measures the text again at the scales the placement ended with, which may differ from those
  // asked for. This overwrites the renderer's scales, so code that measures afterwards must set
  // its own. An x scale of 0 or inverted bounds count as nothing drawn.
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || placement.mXScale == 0.0f) return false;
  r->mXScale = placement.mXScale;
  r->mYScale = placement.mYScale;
  cTextRenderer::Bounds b;
  if (!r->MeasureText(text, &b) || b.mTop > b.mBottom) return false;
  *rect = cRect(placement.mX, placement.mY - b.mBottom, b.mWidth, b.mBottom - b.mTop);
  return true;
}

}  // namespace

cDOString::cDOString(const cRect& rect, const char* id, const char* text) : cDisplayObject(rect, id), mpText(text) {
  // Without a display manager the font register stays 0.
  if (DisplayManager* manager = DisplayManager::Get()) mFont = manager->GetDefaultTextWord();
  // Properties are bound to the members by address, so each type tag must match its member's type.
  // mpText and mPulseClock are not registered; Serialise rebuilds the text from the name instead.
  mProperties.Register("mFont", &mFont, cVariant::kU32);
  mProperties.Register("mFlags", &mFlags, cVariant::kU32);
  mProperties.Register("mJustify", &mJustify, cVariant::kU32);
  mProperties.Register("mSpacingMode", &mSpacingMode, cVariant::kU32);
  mProperties.Register("mScale", &mScale, cVariant::kF32);
  mProperties.Register("mAspect", &mAspect, cVariant::kF32);
  mProperties.Register("mPulseTime", &mPulseTime, cVariant::kF32);
  mProperties.Register("mExtraWrappingYSpace", &mExtraWrappingYSpace, cVariant::kF32);
  mProperties.Register("mColour1", &mColour1, cVariant::kARGB);
  mProperties.Register("mColour2", &mColour2, cVariant::kARGB);
  mProperties.Register("mEndColour1", &mEndColour1, cVariant::kARGB);
  mProperties.Register("mEndColour2", &mEndColour2, cVariant::kARGB);
  mProperties.Register("mpStringName", &mpStringName, cVariant::kGenString);
  mProperties.Register("mStringNameInTable", &mStringNameInTable, cVariant::kU32);
  SetAvailable(false);
}

bool cDOString::Serialise(cSerialiser* s) {
  const bool ok = cDisplayObject::Serialise(s);
  // The text pointer is not part of the saved form, so it is worked out again after a read. A name
  // the table lacks does not make the read fail; it only changes the text shown.
  if (s != nullptr && s->IsLoading()) ResolveText();
  return ok;
}

// ---- The text ----------------------------------------------------------------------------------------

bool cDOString::SetStringName(const char* name) {
  mpStringName.Assign(name != nullptr ? name : "");
  // The flag must be set before ResolveText, which would otherwise take the name itself as the
  // text and report success. On failure only the flag is cleared: mpText keeps the "not in table"
  // message until the text is set or resolved again.
  mStringNameInTable = 1;
  if (ResolveText()) return true;
  mStringNameInTable = 0;
  return false;
}

bool cDOString::ResolveText() {
  if (mStringNameInTable == 0) {
    // This points into mpStringName's own storage, so the text must be resolved again whenever the
    // name changes.
    mpText = mpStringName.Text();
    return true;
  }
  StringTable* table = StringTable::FindById(0);
  // The general table is used only when there is no table with id 0, not when that table lacks the
  // name. With no table at all the index is -1, the same as an unknown name.
  if (table == nullptr) table = GetStringTable();
  const int32_t index = table != nullptr ? table->FindIndexByName(mpStringName.Text()) : -1;
  if (index < 0) {
    mpText = kNotInTable;
    return false;
  }
  mpText = table->GetString(index);
  return true;
}

// ---- Update and colours ------------------------------------------------------------------------

UpdateResult cDOString::Update(float dt) {
  if ((mFlags & kPulse) != 0) {
    mPulseClock += dt;
    // Keeps the clock within one period: with a period of 1, 0.95 plus a step of 0.1 becomes 0.05.
    // A period of 0 or less holds the clock at 0, so fmod never gets a zero divisor.
    mPulseClock = mPulseTime > 0.0f ? std::fmod(mPulseClock, mPulseTime) : 0.0f;
    // Written as a negated test so that NaN is reset too, along with the negative result a
    // negative dt can give.
    if (!(mPulseClock >= 0.0f)) mPulseClock = 0.0f;
  }
  cDisplayObject::Update(dt);
  return kUpdateNone;
}

void cDOString::SetColours(const cDisplayContext& context, bool pulse) const {
  cARGB top = mColour1, bottom = mColour2;
  if (pulse && (mFlags & kPulse) != 0) {
    // The weight falls from 1 to 0 at half the period and rises back to 1. With a period of 1,
    // clock 0 shows the end colours, 0.25 a weight of about 0.29, and 0.5 the plain colours. A
    // period of 0 or less stays on the end colours.
    const float w = mPulseTime > 0.0f ? 1.0f - std::sin(kPi * mPulseClock / mPulseTime) : 1.0f;
    top = Blend(mColour1, mEndColour1, w);
    bottom = Blend(mColour2, mEndColour2, w);
  }
  context.SetTextColours(top.r, top.g, top.b, top.a, bottom.r, bottom.g, bottom.b, bottom.a, 1.0f);
}

void cDOString::SetScales(float scale) const {
  // Needs a text renderer and does not check for one; LayoutWrapped makes sure of it before Lines
  // calls this.
  cTextRenderer* r = GetTextRenderer();
  DisplayManager* manager = DisplayManager::Get();
  float xs = (manager != nullptr ? manager->GetScreenScaleX() : 1.0f) * mAspect * scale;
  if (manager != nullptr && manager->GetAspectMode() != 0) {
    // Narrows only the x scale: an aspect ratio of 1.7778 multiplies it by about 0.75. The y scale
    // gets neither this correction nor mAspect.
    xs = xs / manager->GetAspectRatio(manager->GetAspectMode()) * kWidescreenWidth;
  }
  r->mXScale = xs;
  r->mYScale = (manager != nullptr ? manager->GetScreenScaleY() : 1.0f) * scale;
}

// ---- Drawing -------------------------------------------------------------------------------------------

void cDOString::DrawOneLine(const cDisplayContext& context, const char* text, float maxWidth) {
  cTextRenderer* r = GetTextRenderer();
  Renderer::BeginMarker();
  RenderState::EnableAlphaBlend();
  r->mpFont = r->GetFontRegister(int32_t(mFont));
  // The renderer is shared, so its spacing mode is saved here and put back after the draw;
  // otherwise later texts would inherit this object's mode.
  const int32_t spacing = r->mSpacingMode;
  r->mSpacingMode = int32_t(mSpacingMode);
  SetColours(context, true);
  TextPlacement placement;
  context.DrawTextInRect(&placement, text, cRect(-1.0f, -1.0f, 2.0f, 2.0f), mScale, mJustify, mAspect, maxWidth, true);
  cRect taken;
  if (TakenRect(placement, text, &taken)) OnLineDrawn(taken, text);
  r->mSpacingMode = spacing;
  RenderState::DisableAlphaBlend();
  Renderer::EndMarker();
}

void cDOString::Render(const cDisplayContext& context) {
  // The children are drawn even when the text is null or empty, since the text checks come after
  // this call.
  cDisplayObject::Render(context);
  if (GetTextRenderer() == nullptr || mpText == nullptr || mpText[0] == 0) return;
  if ((mFlags & kWrap) != 0) {
    LayoutWrapped(true, context);
  } else {
    // With kShrink the width limit is 2, the full width of the object's -1..1 space.
    DrawOneLine(context, mpText, (mFlags & kShrink) != 0 ? 2.0f : 0.0f);
  }
}

float cDOString::Lines(bool draw, const cDisplayContext& context, const cRect& mapped, float scale, float start) {
  cTextRenderer* r = GetTextRenderer();
  // Converts mapped heights to object units, where the full height is 2. With mapped.h = 240, k is
  // 1/120 and a height of 12 becomes 0.1.
  const float k = 2.0f / mapped.h;
  // Keeps the horizontal justification but forces the vertical part to 0x20, because each line's
  // height is already set by the rectangle passed to the draw. LayoutWrapped applies the object's
  // own vertical justification through start.
  const uint32_t justify = (mJustify & 0x0F) | 0x20;
  float remaining = start;
  float pen = 2.0f;
  WrapLine line;
  for (const char* p = mpText; *p != 0; p = line.mpNext) {
    // Set again for each line, because TakenRect overwrites the renderer's scales after a drawn
    // one.
    SetScales(scale);
    BreakLine(*r, p, mapped.w, &line);
    // A line with no bytes and no break made no progress; stopping here keeps the loop from
    // running on the same text forever.
    if (line.mBytes == 0 && !line.mbLineBreak) return 0.0f;
    cTextRenderer::Bounds b;
    MeasureLine(*r, line.mText, &b);
    // With k = 1/120, remaining = 2, mTop = -12 and mBottom = 4, the pen line lies at 1.9 and the
    // next line starts at about 1.867, less any extra space.
    pen = remaining + b.mTop * k;
    if (draw && pen > kLowestDrawnPen && line.mBytes > 0) {
      TextPlacement placement;
      context.DrawTextInRect(&placement, line.mText, cRect(-1.0f, -1.0f, 2.0f, remaining), scale, justify, mAspect,
                             0.0f, true);
      cRect taken;
      if (TakenRect(placement, line.mText, &taken)) OnLineDrawn(taken, line.mText);
    }
    remaining = pen - (b.mBottom + mExtraWrappingYSpace) * k;
  }
  return 2.0f - pen;
}

float cDOString::LayoutWrapped(bool draw, const cDisplayContext& context) {
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || mpText == nullptr || mpText[0] == 0) return 0.0f;
  r->mpFont = r->GetFontRegister(int32_t(mFont));
  if (r->mpFont == nullptr) return 0.0f;
  const cRect mapped = context.MapRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  if (mapped.w == 0.0f || mapped.h == 0.0f || !std::isfinite(mapped.w) || !std::isfinite(mapped.h)) return 0.0f;
  // The early exits all lie above this point, so the marker and blend state opened here are always
  // closed at the end.
  if (draw) {
    Renderer::BeginMarker();
    RenderState::EnableAlphaBlend();
    SetColours(context, true);
  }
  const uint32_t vertical = mJustify & 0xF0;
  float scale = mScale;
  float height = -1.0f;  // not measured yet
  if (draw) {
    // Vertical mode 0x30 starts from ten times the stored scale and lets the loop below bring it
    // down, so the text can grow as well as shrink to fill the height.
    if (vertical == 0x30) scale *= 10.0f;
    if ((mFlags & kShrink) != 0 || vertical == 0x30) {
      height = Lines(false, context, mapped, scale, 2.0f);
      // Wrapping changes with the scale, so the height is measured afresh after each step instead
      // of being computed. A height of 3 asks for 0.667 but is held to 0.9; a height of 2.1 uses
      // 0.952. The small steps avoid overshooting when fewer lines are needed at the smaller
      // scale.
      for (int32_t step = 0; height > 2.0f && scale > kSmallestScale && step < kMaxShrinkSteps; ++step) {
        const float factor = 2.0f / height;
        scale *= factor > kSmallestShrink ? factor : kSmallestShrink;
        height = Lines(false, context, mapped, scale, 2.0f);
      }
    }
    // The scale found stays, so the next draw starts from it.
    if (std::isfinite(scale)) mScale = scale;
  }
  float offset = 0.0f;
  if (vertical != 0x20) {
    // Reuses the height from the shrink loop if there was one; -1 means it still has to be
    // measured.
    if (height < 0.0f) height = Lines(false, context, mapped, scale, 2.0f);
    // Spare height goes above the text: for a height of 1.2, mode 0x00 moves it down by 0.8 to the
    // bottom and 0x10 by 0.4 to the middle. Text of 2 or taller starts at the top.
    if (height < 2.0f) offset = vertical == 0x00 ? 2.0f - height : (2.0f - height) / 2.0f;
  }
  const float result = Lines(draw, context, mapped, scale, 2.0f - offset);
  if (draw) {
    RenderState::DisableAlphaBlend();
    Renderer::EndMarker();
  }
  return result;
}

// ---- The enum text object ------------------------------------------------------------------------

cDOStringEnum::cDOStringEnum(const cRect& rect, const char* id, const int32_t* value, const Entry* table, int32_t count)
    : cDOString(rect, id, nullptr), mpValue(value), mpTable(table), mTableCount(table != nullptr ? count : 0) {}

// Skips cDOString's version, because ResolveText would replace the text that Render takes from the
// table.
bool cDOStringEnum::Serialise(cSerialiser* s) { return cDisplayObject::Serialise(s); }

void cDOStringEnum::Render(const cDisplayContext& context) {
  if (mpValue == nullptr) return;
  for (int32_t i = 0; i < mTableCount; ++i) {
    // The value is looked up at each draw, so a change shows without any notice to the object. If
    // a value occurs twice in the table, the first entry wins.
    if (mpTable[i].mValue != *mpValue) continue;
    mpText = mpTable[i].mpText;
    mStringNameInTable = 0;
    cDOString::Render(context);
    return;
  }
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr) return;
  // The longest result, -2147483648, takes 12 bytes with its terminator, so it fits the 16-byte
  // buffer.
  strnformat(mNumber, int(sizeof mNumber), "%d", *mpValue);
  Renderer::BeginMarker();
  RenderState::EnableAlphaBlend();
  r->mpFont = r->GetFontRegister(int32_t(mFont));
  // The number is drawn in the plain colours without the pulse, and OnLineDrawn is not called for
  // it.
  SetColours(context, false);
  TextPlacement placement;
  context.DrawTextInRect(&placement, mNumber, cRect(-1.0f, -1.0f, 2.0f, 2.0f), mScale, mJustify, mAspect, 0.0f, true);
  RenderState::DisableAlphaBlend();
  Renderer::EndMarker();
}
