// The inspector page: its caption and mode label, scrolling rows, modes and
// pad input.
#include "gui/inspector/DebugPage.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/display/Display.h"
#include "gui/inspector/DebugRows.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Builds an inspector page from a fade, a background, a mode label and a caption, then draws its
// rows and answers the pad. Render picks an anchor row, works back to the first row that fits
// above it, and lays the rows out downwards from there. HandleInput offers an event to the focused
// child first in Debug mode, and then treats it as a command to the page itself. The two meet in
// the child list: its focus decides the scrolling, and Render writes the row positions that focus
// moves go by. This table is also indexed directly by mMode, so its order must match the mode
// values.
constexpr cDOStringEnum::Entry kModeNames[] = {
    {DebugPage::kModeDebug, "Debug"}, {DebugPage::kModeMove, "Move"}, {DebugPage::kModeSize, "Size"}};
constexpr int32_t kModeCount = 3;
constexpr cARGB kBackgroundColour{0.854f, 0.85f, 0.76f, 1.0f};
constexpr cARGB kModeColour{0.5f, 0.0f, 0.0f, 1.0f};

// A row that is still fading counts as shown; only a hidden or INACTIVE one gives up its place.
bool IsShown(const cDisplayObject* child) {
  return child->IsVisible() && child->mDisplayState != cDisplayObject::INACTIVE;
}

}  // namespace

DebugPage::DebugPage(const char* captionText, const void* owner) : cDisplayObject(kID), mpOwner(owner) {
  mCaption.Assign(captionText != nullptr ? captionText : "");
  // Taken after the copy, so the caption child points at text the page owns and not at the
  // caller's.
  mCaptionText = mCaption.Text();

  mpFade = new (std::nothrow) cDSAlphaFade(kFadeTime, cDSAlphaFade::kFadeInAndOut);
  // A strategy that is refused still belongs to the page, so it is deleted here and the pointer
  // cleared.
  if (mpFade != nullptr && !AddStrategy(mpFade, 0)) {
    delete mpFade;
    mpFade = nullptr;
  }
  DisplayManager* manager = DisplayManager::Get();
  const char* blank = manager != nullptr ? manager->GetBlankTextureName() : DisplayManager::kDefaultBlankTexture;
  mpBackground = new (std::nothrow) cDSBackgroundTexture(cRect(-1.0f, -1.0f, 2.0f, 2.0f), blank);
  if (mpBackground != nullptr) {
    mpBackground->mColour = kBackgroundColour;
    if (!AddStrategy(mpBackground, 0)) {
      delete mpBackground;
      mpBackground = nullptr;
    }
  }

  // The label is given the address of mMode, so it depends on the page's own member and must not
  // outlive it.
  mpModeLabel = new (std::nothrow)
      cDOStringEnum(cRect(-1.0f, 0.85f, 2.0f, 0.15f), "ID_DEBUG_MODE", &mMode, kModeNames, kModeCount);
  if (mpModeLabel != nullptr) {
    mpModeLabel->mJustify = 0x32;
    mpModeLabel->mColour1 = mpModeLabel->mColour2 = kModeColour;
    if (!AddChild(mpModeLabel, 0)) mpModeLabel = nullptr;
  }
  mpCaption = new (std::nothrow) cDOString(cRect(-1.0f, 0.7f, 2.0f, 0.2f), "ID_DEBUG_PAGE_CAPTION", mCaptionText);
  if (mpCaption != nullptr) {
    mpCaption->mJustify = 0x30;
    if (!AddChild(mpCaption, 0)) mpCaption = nullptr;
  }
}

DebugPage::~DebugPage() {
  // The children go first, while the caption they point at still exists.
  mChildList.Clear();
  mpCaption = nullptr;
  mpModeLabel = nullptr;
}

bool DebugPage::TakesInput() {
#if defined(ZORVEX_INSPECTOR) && ZORVEX_INSPECTOR
  return true;
#else
  return false;
#endif
}

bool DebugPage::IsRow(const cDisplayObject* child) { return dynamic_cast<const DebugRow*>(child) != nullptr; }

// The rows stay in the list and only let go of the record, so a page that is fading out can still
// be drawn after the object has gone.
void DebugPage::ForgetRecord() {
  for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr; c = mChildList.GetNext(c)) {
    if (DebugRow* row = dynamic_cast<DebugRow*>(c)) row->Detach();
  }
  mpRecord = nullptr;
}

void DebugPage::ClearRows() {
  for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr;) {
    // The next child is fetched first, because deleting this one would lose the way onward.
    cDisplayObject* next = mChildList.GetNext(c);
    if (c != mpCaption && c != mpModeLabel) mChildList.DeleteChild(c);
    c = next;
  }
}

// ---- Drawing --------------------------------------------------------------------------------------

void DebugPage::DrawChild(cDisplayObject* child, const cDisplayContext& parent) {
  if (child == nullptr || child->mDisplayState == INACTIVE) return;
  cDisplayContext context(child->mRect.x, child->mRect.y, child->mRect.w, child->mRect.h, child->mAlpha,
                          child->mZedOffset, child->mAddressU, child->mAddressV);
  context.DeriveFrom(parent);
  // PreRender can veto only Render; PostRender runs either way.
  if (child->PreRender(context)) child->Render(context);
  child->PostRender(context);
}

void DebugPage::Render(const cDisplayContext& context) {
  if (mDisplayState == INACTIVE) return;
  DrawChild(mpModeLabel, context);
  DrawChild(mpCaption, context);

  cDisplayObject* focused = mChildList.GetFocus();
  // With no usable row in focus, for instance when a nested page holds it, the first shown row
  // anchors the scrolling.
  if (focused == nullptr || !IsRow(focused) || !IsShown(focused)) {
    focused = nullptr;
    for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr && focused == nullptr; c = mChildList.GetNext(c)) {
      if (IsRow(c) && IsShown(c)) focused = c;
    }
  }
  if (focused != nullptr) {
    // Take in earlier rows while they fit above the focused one.
    cDisplayObject* start = focused;
    // Counts half the focused row plus each earlier row with its gap, and stops before the sum
    // reaches 1. With rows 0.1 high it starts at 0.05 and grows by 0.125, so seven earlier rows
    // fit (0.925) and an eighth (1.05) does not.
    float sum = focused->mRect.h * 0.5f;
    for (cDisplayObject* c = mChildList.GetPrevious(focused); c != nullptr; c = mChildList.GetPrevious(c)) {
      if (!IsRow(c) || !IsShown(c)) continue;
      if (!(sum + c->mRect.h + kRowGap < 1.0f)) break;
      sum += c->mRect.h + kRowGap;
      start = c;
    }
    float running = 0.0f;
    for (cDisplayObject* c = start; c != nullptr; c = mChildList.GetNext(c)) {
      if (!IsRow(c) || !IsShown(c)) continue;
      // The row's own height is added before it is placed, so y is its lower edge. With rows 0.1
      // high the first lands at 0.675 and the fourteenth at -0.95; the fifteenth would be at
      // -1.075 and ends the loop.
      running += c->mRect.h + kRowGap;
      const float y = kRowsTop - running;
      if (y < -1.0f) break;
      c->SetPosition(c->mRect.x, y);
      DrawChild(c, context);
    }
  }
  for (cDisplayObject* c = mChildList.GetFirst(); c != nullptr; c = mChildList.GetNext(c)) {
    if (c != mpCaption && c != mpModeLabel && !IsRow(c)) DrawChild(c, context);
  }
}

// ---- Input ---------------------------------------------------------------------------------------------

void DebugPage::Close() {
  DebugTrace("Inspector: the %s page closed\n", mpOwner == nullptr ? "nested" : "root");
  // A nested page removes itself from its parent, while a root page is only hidden and so can be
  // shown again. The caller must not touch the page's members after this.
  if (mpOwner == nullptr) {
    if (mpParentList != nullptr) mpParentList->RemoveChild(cDisplayObjectList::kRemoveDestroy, this);
  } else {
    SetVisible(false);
  }
}

bool DebugPage::HandleInput(const InputEvent& event) {
  if (!TakesInput() || event.mPlayer != kInputPlayer) return false;
  // Gives the focus to a selectable child before the event is passed on, so the first event
  // already has a receiver.
  if (mChildList.GetFocus() == nullptr) {
    if (cDisplayObject* first = mChildList.FirstSelectable()) mChildList.SetFocus(first, 0);
  }
  if (mMode == kModeDebug) {
    cDisplayObject* focused = mChildList.GetFocus();
    // The focused child sees every event, including held frames without a trigger; the page's own
    // commands below act only on presses and repeats.
    if (focused != nullptr && focused->HandleInput(event)) return true;
  }
  if (event.mTriggered == 0) return false;
  switch (event.mAction) {
    case kActionCircleRed:
      // Wraps from Size (2) back to Debug: (2 + 1) % 3 = 0.
      mMode = (mMode + 1) % kModeCount;
      DebugTrace("Inspector: the page in %s mode\n", kModeNames[mMode].mpText);
      return true;
    case kActionSelect:
      mMode = kModeDebug;
      DebugTrace("Inspector: the page in Debug mode\n");
      return true;
    case kActionCancel: Close(); return true;
    default: break;
  }
  const uint32_t action = event.mAction;
  // The range test relies on the four direction codes being consecutive, with up first and right
  // last.
  if (action < kActionUp || action > kActionRight) return false;
  // Focus moves between rows by their places.
  if (mMode == kModeDebug) return mChildList.HandleInput(event);
  // The step is the event's acceleration, so holding a direction makes the repeated steps grow;
  // with 0.06, up raises y by 0.06 in Move mode or the height in Size mode.
  const float amount = event.mAcceleration;
  const float up = action == kActionUp ? amount : action == kActionDown ? -amount : 0.0f;
  const float right = action == kActionRight ? amount : action == kActionLeft ? -amount : 0.0f;
  if (mMode == kModeMove) {
    SetPosition(mRect.x + right, mRect.y + up);
    DebugTrace("Inspector: the page moved to (%.3f, %.3f)\n", double(mRect.x), double(mRect.y));
  } else {
    SetSize(mRect.w + right, mRect.h + up);
    DebugTrace("Inspector: the page sized to (%.3f, %.3f)\n", double(mRect.w), double(mRect.h));
  }
  return true;
}
