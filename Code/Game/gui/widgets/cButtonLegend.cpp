// The button legend: its table of entries, the widgets, the automatic row
// and pinning.
#include "gui/widgets/cButtonLegend.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/shell/Shell.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/cDOLabel.h"
#include "gui/widgets/cDOWidget.h"

namespace {

constexpr const char* kAtlas = "GUI/xbox_buttons";
constexpr const char* kStrip = "GUI/torn_strip";
// Frame names the console language decides.
constexpr const char* kLeftTrigger = "<left trigger>";
constexpr const char* kRightTrigger = "<right trigger>";
// The lower edge of the texts made from their icons (entry 3 keeps its own).
constexpr float kTextBottom = -0.82722f;
constexpr cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};

// How Build finds a label's rectangle. kNone makes no label, and kGiven takes the spec's text
// rectangle as it stands. The other two put the label one icon width to the right of the icon, and
// kFromIcon then replaces its y with kTextBottom.
enum class TextPlace { kNone, kGiven, kFromIcon, kFromIconKeepBottom };

struct EntrySpec {
  const char* iconID;
  const char* texture;
  const char* frame;  // null: the whole texture
  // x, y, width and height in pixels of the kLayoutWidth by kLayoutHeight layout; Build converts
  // them to screen space.
  float icon[4];
  const char* textID;
  TextPlace place;
  // Already in screen space, since Build never converts it. It counts only for TextPlace::kGiven;
  // the derived places overwrite the entry's copy.
  float text[4];
};

// A row's position is the entry index that callers pass to SetEntry and the other methods, and
// Layout fills its row in this order. Moving a row therefore changes what existing indices mean.
constexpr EntrySpec kSpecs[cButtonLegend::kEntryCount] = {
    {"ID_BUTTONSTRIP", kStrip, nullptr, {0, 397, 640, 86}, nullptr, TextPlace::kNone, {}},
    {"ID_BUTTONSTRIPTOP", kStrip, nullptr, {0, -3, 640, 86}, nullptr, TextPlace::kNone, {}},
    {"ID_L1TRIGGERBUTTON", kAtlas, kLeftTrigger, {181, 408, 42, 35}, "ID_L1TRIGGERTEXT", TextPlace::kFromIcon, {}},
    {"ID_R1TRIGGERBUTTON",
     kAtlas,
     kRightTrigger,
     {231, 408, 42, 35},
     "ID_R1TRIGGERTEXT",
     TextPlace::kFromIconKeepBottom,
     {}},
    {"ID_STOATBUTTON",
     kAtlas,
     "button rup",
     {272, 420, 23, 22},
     "ID_STOATTEXT",
     TextPlace::kGiven,
     {0.71291f, -0.82722f, 0.166666f, 0.222222f}},
    {"ID_BADGERBUTTON",
     kAtlas,
     "button rleft",
     {272, 420, 23, 22},
     "ID_BADGERTEXT",
     TextPlace::kGiven,
     {0.71291f, -0.82722f, 0.166666f, 0.222222f}},
    {"ID_CANCELBUTTON",
     kAtlas,
     "button rright",
     {430, 420, 23, 22},
     "ID_CANCELTEXT",
     TextPlace::kGiven,
     {0.29291f, -0.82722f, 0.166666f, 0.222222f}},
    {"ID_SELECTBUTTON",
     kAtlas,
     "button rdown",
     {509, 420, 23, 22},
     "ID_SELECTTEXT",
     TextPlace::kGiven,
     {0.71291f, -0.82722f, 0.166666f, 0.222222f}},
    {"ID_ARROWLEFT", kAtlas, "arrow left", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_ARROWRIGHT", kAtlas, "arrow right", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_ARROWUP", kAtlas, "arrow up", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_ARROWDOWN", kAtlas, "arrow down", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_DPADBUTTONUP", kAtlas, "dpad updown", {48, 404, 48, 47}, "ID_DPADTEXTUP", TextPlace::kFromIcon, {}},
    {"ID_DPADBUTTONSIDE", kAtlas, "dpad leftright", {48, 404, 48, 47}, "ID_DPADTEXTSIDE", TextPlace::kFromIcon, {}},
    {"ID_DPADBUTTONALL", kAtlas, "dpad fullset", {48, 404, 48, 47}, "ID_DPADTEXTALL", TextPlace::kFromIcon, {}},
    {"ID_WHITEBUTTON", kAtlas, "button white", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_BLACKBUTTON", kAtlas, "button black", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_BACKBUTTON", kAtlas, "button back", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
    {"ID_STARTBUTTON", kAtlas, "button select", {0, 0, 0, 0}, nullptr, TextPlace::kNone, {}},
};

// The caller owns the copy and releases it with delete[]. Null comes back for a null text and also
// when memory runs out.
char* HeapCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t bytes = std::strlen(text) + 1;
  char* copy = new (std::nothrow) char[bytes];
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

cRect RectOf(const float r[4]) { return cRect(r[0], r[1], r[2], r[3]); }

// The string table's text of the id, copied as it stands into buffer
// (bytes long), cut at a character boundary.
void CopyText(uint32_t id, char* buffer, int32_t bytes) {
  // Leaves an empty string behind when there is no string table or no text for the id.
  buffer[0] = 0;
  StringTable* table = GetStringTable();
  const char* text = table != nullptr ? table->GetString(int32_t(id)) : nullptr;
  if (text == nullptr) return;
  int32_t n = 0;
  for (const char* p = text; *p != 0;) {
    const StrGetResult at = strget(p);
    const int32_t width = int32_t(at.mpNext - p);
    // One byte stays free for the terminator, and a character that does not fit whole ends the
    // copy. With bytes = 5, "abc" followed by a two-byte character stops at n = 3, because 3 + 2
    // is more than 4.
    if (n + width > bytes - 1) break;
    std::memcpy(buffer + n, p, size_t(width));
    n += width;
    p = at.mpNext;
  }
  buffer[n] = 0;
}

}  // namespace

// The icons and labels become children of owner, not of the legend. Names, rectangles and
// mTextSize are set before Build, which reads them. Without an owner the entries keep null
// widgets, which the other methods check for.
cButtonLegend::cButtonLegend(cDisplayObject* owner) : cDisplayObject(nullptr) {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    const EntrySpec& spec = kSpecs[i];
    ButtonLegendEntry& e = mEntries[i];
    e.mpIconID = HeapCopy(spec.iconID);
    e.mpTextID = HeapCopy(spec.textID);
    e.mpTextureName = HeapCopy(spec.texture);
    // Compares addresses, not characters: the table has to use the kLeftTrigger and kRightTrigger
    // constants themselves for the console's own frame name to be put in.
    const char* frame = spec.frame == kLeftTrigger    ? GetLeftTriggerIconName()
                        : spec.frame == kRightTrigger ? GetRightTriggerIconName()
                                                      : spec.frame;
    e.mpFrameName = HeapCopy(frame);
    std::memcpy(e.mIconRect, spec.icon, sizeof e.mIconRect);
    std::memcpy(e.mTextRect, spec.text, sizeof e.mTextRect);
  }
  ClearEntries();
  mTextSize = kDefaultTextSize;
  if (owner == nullptr) {
    DebugPrintf("cButtonLegend: no owner to hold the legend's widgets; none are made\n");
    return;
  }
  Build(owner);
}

// Makes each entry's icon and, where the spec asks for one, its label, all hidden until Refresh
// shows them. A widget is recorded in the entry only once the owner has accepted it, so a failure
// leaves that pointer null and the loop goes on.
void cButtonLegend::Build(cDisplayObject* owner) {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    const EntrySpec& spec = kSpecs[i];
    ButtonLegendEntry& e = mEntries[i];
    cRect icon = RectOf(e.mIconRect);
    PixelRectToScreenRect(&icon, kLayoutWidth, kLayoutHeight);
    cDOWidget* widget = spec.frame == nullptr
                            ? new (std::nothrow) cDOWidget(icon, e.mpIconID, e.mpTextureName, 2.0f, 1.0f, 1.0f)
                            : new (std::nothrow) cDOWidget(icon, e.mpIconID, e.mpTextureName, e.mpFrameName, 1.0f);
    if (widget != nullptr && owner->AddChild(widget, 0)) {
      widget->SetVisible(false);
      e.mpIcon = widget;
    } else {
      DebugPrintf("cButtonLegend: the icon '%s' could not be added\n", spec.iconID);
    }
    if (spec.place == TextPlace::kNone) continue;

    if (spec.place != TextPlace::kGiven) {
      // The icon's right edge becomes the label's left edge, with the icon's size kept: the icon
      // {181, 408, 42, 35} gives the label {223, 408, 42, 35} before conversion.
      cRect text(e.mIconRect[0] + e.mIconRect[2], e.mIconRect[1], e.mIconRect[2], e.mIconRect[3]);
      PixelRectToScreenRect(&text, kLayoutWidth, kLayoutHeight);
      if (spec.place == TextPlace::kFromIcon) text.y = kTextBottom;
      e.mTextRect[0] = text.x;
      e.mTextRect[1] = text.y;
      e.mTextRect[2] = text.w;
      e.mTextRect[3] = text.h;
    }
    cDOLabel* label = new (std::nothrow) cDOLabel(RectOf(e.mTextRect), e.mpTextID, mTextSize, 0);
    if (label == nullptr) {
      DebugPrintf("cButtonLegend: no memory for the text '%s'\n", spec.textID);
      continue;
    }
    if (cDSText* s = label->mpTextStrategy) {
      s->mTopColour = s->mBottomColour = kTextColour;
    }
    label->SetText("");
    if (cDSText* s = label->mpTextStrategy) {
      s->mLayout = 0;
      s->SetTextSize(mTextSize);
      // MeasureEntryText selects the same register, so the row is laid out with widths from the
      // font given to the label.
      s->SetFontRegister(kTextFontRegister);
    }
    if (owner->AddChild(label, 0)) {
      label->SetVisible(false);
      e.mpText = label;
    }
  }
}

// Frees only the name copies. The icons and labels were added to the owner and are not deleted
// here.
cButtonLegend::~cButtonLegend() {
  for (ButtonLegendEntry& e : mEntries) {
    delete[] e.mpIconID;
    delete[] e.mpTextID;
    delete[] e.mpTextureName;
    delete[] e.mpFrameName;
    e = ButtonLegendEntry{};
  }
}

// Repeats the layout on every update, so changed flags, pins and text size reach the row without a
// call of their own. Showing and hiding is left to Refresh.
UpdateResult cButtonLegend::Update(float dt) {
  Layout();
  return cDisplayObject::Update(dt);
}

bool cButtonLegend::CheckIndex(int32_t index, const char* operation) const {
  if (index >= 0 && index < kEntryCount) return true;
  DebugPrintf("cButtonLegend: %s of entry %d refused; entries are 0 to %d\n", operation, int(index),
              int(kEntryCount - 1));
  return false;
}

// Resets the state only: widgets keep their visibility until Refresh runs. This is also the one
// place where a pinned entry returns to the automatic row.
void cButtonLegend::ClearEntries() {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    mShown[i] = 0;
    mStringIds[i] = 0;
    mIconFirst[i] = 1;
    mHasText[i] = 1;
    mPinned[i] = 0;
  }
}

// A negative stringId means an icon without text. The label's text is replaced only when visible
// is true, and the icon appears or disappears at the next Refresh.
bool cButtonLegend::SetEntry(int32_t index, int32_t stringId, bool visible) {
  if (!CheckIndex(index, "SetEntry")) return false;
  mShown[index] = visible ? 1 : 0;
  if (stringId >= 0) {
    // Only the low 16 bits are kept, so 0x10005 is stored as 5. A stored 0 counts as no text when
    // measuring and placing.
    mStringIds[index] = uint32_t(stringId) & 0xFFFF;
    mHasText[index] = 1;
  } else {
    mHasText[index] = 0;
  }
  cDOLabel* text = mEntries[index].mpText;
  if (text != nullptr && visible) {
    if (stringId < 0) {
      text->SetVisible(false);
    } else {
      StringTable* table = GetStringTable();
      text->SetText(table != nullptr ? table->GetString(int32_t(mStringIds[index])) : "");
    }
  }
  Layout();
  return true;
}

// Does not lay out again; the new order of icon and text shows at the next Layout.
bool cButtonLegend::SetEntryFlag(int32_t index, uint32_t iconFirst) {
  if (!CheckIndex(index, "SetEntryFlag")) return false;
  mIconFirst[index] = iconFirst;
  return true;
}

// Null for a bad index, without a message, and for an entry not set visible. It follows SetEntry's
// state, not whether Refresh has run.
cDOWidget* cButtonLegend::GetEntryIcon(int32_t index) const {
  if (index < 0 || index >= kEntryCount || mShown[index] == 0) return nullptr;
  return mEntries[index].mpIcon;
}

cDOLabel* cButtonLegend::GetEntryText(int32_t index) const {
  if (index < 0 || index >= kEntryCount || mShown[index] == 0) return nullptr;
  return mEntries[index].mpText;
}

// The index must be valid, as it is not checked here. The width is in the renderer's current
// scales, which Layout sets beforehand, and the renderer is left with the legend's font selected.
// No renderer, id 0 or an empty text gives 0.
float cButtonLegend::MeasureEntryText(int32_t index) const {
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || mStringIds[index] == 0) return 0.0f;
  char text[kTextBytes];
  CopyText(mStringIds[index], text, kTextBytes);
  r->mpFont = r->GetFontRegister(kTextFontRegister);
  cTextRenderer::Bounds bounds;
  return r->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

// Packs the shown, unpinned row entries so that the last one ends at kRowEnd. The first pass adds
// up the widths and the second places from left to right; both must use the same entries and
// widths. With two icons of 0.1 and texts of 0.2 and 0.3 the total is 0.7, so the icons start at
// kRowEnd - 0.7 and kRowEnd - 0.4. Only x and the text widths change.
void cButtonLegend::Layout() {
  // The scales go into the shared renderer and stay there afterwards.
  if (cTextRenderer* r = GetTextRenderer()) r->mXScale = r->mYScale = kMeasureScale * mTextSize;
  auto takesPart = [this](int32_t i) { return mShown[i] != 0 && mPinned[i] == 0; };
  float iconTotal = 0.0f, textTotal = 0.0f;
  for (int32_t i = kFirstRowEntry; i <= kLastRowEntry; ++i) {
    if (!takesPart(i)) continue;
    textTotal += MeasureEntryText(i);
    if (mEntries[i].mpIcon != nullptr) iconTotal += mEntries[i].mpIcon->mRect.w;
  }
  float x = kRowEnd - (iconTotal + textTotal);
  for (int32_t i = kFirstRowEntry; i <= kLastRowEntry; ++i) {
    if (!takesPart(i)) continue;
    const float width = MeasureEntryText(i);
    cDOWidget* icon = mEntries[i].mpIcon;
    cDOLabel* text = mEntries[i].mpText;
    auto placeIcon = [&] {
      if (icon == nullptr) return;
      icon->SetPosition(x, icon->mRect.y);
      x += icon->mRect.w;
    };
    auto placeText = [&] {
      if (mStringIds[i] == 0) return;
      if (text != nullptr) {
        text->SetPosition(x, text->mRect.y);
        text->SetSize(width, text->mRect.h);
      }
      // Advances even when the label is missing, because the first pass counted this width too.
      x += width;
    };
    if (mIconFirst[i] != 0) {
      placeIcon();
      placeText();
    } else {
      placeText();
      placeIcon();
    }
  }
}

// Moves the icon to x, y and shifts the label by the same distance, then pins the entry. Layout
// then skips it and no longer counts its width, so the rest of the row closes up. Without an icon
// the distance is 0 and the label is not carried to x, y.
bool cButtonLegend::SetEntryPosition(int32_t index, float x, float y) {
  if (!CheckIndex(index, "SetEntryPosition")) return false;
  const float width = MeasureEntryText(index);
  cDOWidget* icon = mEntries[index].mpIcon;
  float dx = 0.0f, dy = 0.0f;
  if (icon != nullptr) {
    // Taken before the icon moves, since the label needs the distance from the old position.
    dx = x - icon->mRect.x;
    dy = y - icon->mRect.y;
    icon->SetPosition(x, y);
  }
  if (cDOLabel* text = mEntries[index].mpText) {
    const cRect r = text->mRect;
    if (mIconFirst[index] != 0) {
      text->SetPosition(r.x + dx, r.y + dy);
      text->SetSize(width, r.h);
    } else {
      // With the text first, its start is measured back from the old right edge, next to the icon:
      // x 0.2, width 0.3 and a measured 0.1 give 0.4 plus dx.
      text->SetPosition(r.x + r.w - width + dx, r.y + dy);
    }
  }
  mPinned[index] = 1;
  return true;
}

// Carries the state set by SetEntry and ClearEntries over to the widgets' visibility. A shown
// entry without text does not have its label hidden here; SetEntry has already done that.
void cButtonLegend::Refresh() {
  for (int32_t i = 0; i < kEntryCount; ++i) {
    ButtonLegendEntry& e = mEntries[i];
    if (mShown[i] != 0) {
      if (e.mpIcon != nullptr) e.mpIcon->SetVisible(true);
      if (e.mpText != nullptr && mHasText[i] != 0) {
        // Applied again on each showing, so a text size changed after Build reaches the label.
        if (e.mpText->mpTextStrategy != nullptr) e.mpText->mpTextStrategy->SetTextSize(mTextSize);
        e.mpText->SetVisible(true);
      }
    } else {
      if (e.mpIcon != nullptr) e.mpIcon->SetVisible(false);
      if (e.mpText != nullptr) e.mpText->SetVisible(false);
    }
  }
}
