// The trick list page: its rows, scrolling and input.
#include "hud/screens/cHudTrickInput.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "vehicles/TrickTable.h"

namespace {

// Draws a list of eighteen rows through eight fixed on-screen rows: the widgets are made once in
// the constructor and get new text, pictures and tints as the list moves. A row's list number is
// mFirstRow + k, and RowText and RowIcons turn that number into a trick name and two button
// pictures. Up and down presses go through HandleInput to Scroll, which moves mCursor and
// mFirstRow, calls Redraw when the window moved and Highlight in any case. Update switches input
// on and times the lit scroll arrows.
constexpr float kGold[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kOrange[4] = {1.0f, 0.463f, 0.008f, 1.0f};
constexpr const char* kButtons = "gui/xbox_buttons";
constexpr const char* kX = "button rleft";
constexpr const char* kY = "button rup";
constexpr const char* kArrow = "gui/fe_arrow";
constexpr const char* kArrowLit = "gui/arrow_hilight";
constexpr const char* kBar = "gui/table_bar";
constexpr const char* kBarLit = "gui/table_bar_hilight";
constexpr const char* kDirections[4] = {"arrow up", "arrow right", "arrow down", "arrow left"};
// The two face buttons of the ground-trick and bail-pose rows, in slot order.
constexpr const char* kPairs[4][2] = {{kX, kY}, {kY, kX}, {kY, kY}, {kX, kX}};

int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

void Paint(cDOLabel* label, const float colour[4]) {
  if (label != nullptr && label->mpTextStrategy != nullptr)
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour =
        cARGB(colour[0], colour[1], colour[2], colour[3]);
}

// Null when the label could not be made, so the stored row pointers can be null and later code
// tests them before use.
cDOLabel* Label(cDisplayObject* page, float x, float y, float w, float h, float size, uint32_t layout, const char* text,
                const char* id) {
  cDOLabel* label = CreateTextLabel(x, y, w, h, 1, size, text, id);
  if (label == nullptr) return nullptr;
  if (label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->SetTextSize(size);
    label->mpTextStrategy->mLayout = layout;
  }
  Paint(label, kGold);
  page->AddChild(label, 0);
  label->SetVisible(true);
  return label;
}

cDOWidget* Sprite(cDisplayObject* page, float x, float y, float w, float h, const char* id, const char* texture,
                  const char* frame, float rotation) {
  cDOWidget* widget = CreateSpriteWidget(x, y, w, h, id, texture, frame);
  if (widget == nullptr) return nullptr;
  if (widget->mpSprite != nullptr) widget->mpSprite->mRotation = rotation;
  page->AddChild(widget, 0);
  widget->SetVisible(true);
  return widget;
}

void SetTexture(cDOWidget* widget, const char* name) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->SetTextureByName(name);
}

// The display name of a trick id, empty for an id without one.
const char* TrickName(int32_t trickId) {
  // Id 0 is what ListTrickId gives for a bad slot or an absent table, so those cases end here as
  // an empty name.
  if (trickId < 1 || trickId >= TrickTable::kTrickCount) return "";
  // Two separate tests: the string's key must be in the table, and the text found must not be the
  // table's missing-text marker.
  if (StringId(TrickTable::GetTrickDisplayStringName(trickId)) < 0) return "";
  const char* name = TrickTable::GetTrickDisplayName(trickId);
  return name != nullptr && std::strcmp(name, StringTable::kMissingText) != 0 ? name : "";
}

int32_t ListTrickId(int32_t slot) {
  const TrickTable* table = TrickTable::Get();
  return table != nullptr && slot >= 0 && slot < TrickTable::kTrickListCount ? table->mTrickList[slot] : 0;
}

// The two pictures of list row r (null on a heading row).
void RowIcons(int32_t r, const char** button, const char** second) {
  *button = *second = nullptr;
  // Rows 0 to 3 pair kX with the four directions and rows 4 to 7 pair kY with the same four; row 6
  // gives kY and kDirections[2], the down arrow.
  if (r >= 0 && r < 8) {
    *button = r < 4 ? kX : kY;
    *second = kDirections[r % 4];
  } else if ((r >= 9 && r <= 12) || (r >= 14 && r <= 17)) {
    // Both blocks of four count from 0 into kPairs: rows 11 and 16 each give pair 2, kY twice.
    const int32_t pair = r <= 12 ? r - 9 : r - 14;
    *button = kPairs[pair][0];
    *second = kPairs[pair][1];
  }
}

}  // namespace

const char* cHudTrickInput::RowText(int32_t r) {
  // The list's slots are not in screen order: rows 0 to 7 read slots 4 to 11, rows 9 to 12 read
  // slots 12 to 15, and rows 14 to 17 read slots 0 to 3. RowIcons splits the rows at the same
  // places, so a change to one needs the other.
  if (r >= 0 && r < 8) return TrickName(ListTrickId(4 + r));
  if (r == 8) return BoxString("TRICK_GROUND_TRICK");
  if (r >= 9 && r <= 12) return TrickName(ListTrickId(12 + r - 9));
  if (r == 13) return BoxString("TRICK_BAIL_POSE");
  if (r >= 14 && r < kListRows) return TrickName(ListTrickId(r - 14));
  return "";
}

cHudTrickInput::cHudTrickInput(const cRect& rect, const char* id) : cFrontEndPage(rect, id, false) { Build(); }

cHudTrickInput::~cHudTrickInput() { delete mpLegend; }

cHudTrickInput* cHudTrickInput::Open(int32_t port) {
  DisplayManager* manager = DisplayManager::Get();
  if (manager == nullptr) return nullptr;
  auto* page = new (std::nothrow) cHudTrickInput(cRect(-1.0f, -1.0f, 2.0f, 2.0f), kID);
  if (page == nullptr) return nullptr;
  // One bit per port, so port 2 gives mask 4; a port outside 0 to 3 sets every bit.
  page->SetInputMask(port >= 0 && port < 4 ? 1u << port : 0xFFFFFFFFu);
  page->SetVisible(false);
  manager->AddObject(page, 0);
  return page;
}

void cHudTrickInput::Build() {
  mArrowTimer = kArrowSeconds;
  mCursor = mFirstRow = 0;
  mZedOffset = -1.0f;
  if (cTextRenderer* r = GetTextRenderer()) r->mpFont = r->GetFontRegister(0);
  mpHeaderBar = Sprite(this, 46, 112, 546, 27, "ID_CURRENTTRICK_HEADER", kBar, nullptr, 0.0f);
  mpHeader = Label(this, 55, 112, 546, 27, 0.5f, 0x20, BoxString("TRICK_CURRENTHEADER"), "ID_CURRENT_TRICKHEADER");
  mpUpArrow = Sprite(this, 473, 150, 16, 16, "ID_TRICK_UPARROW", kArrow, nullptr, 4.712389f);
  mpDownArrow = Sprite(this, 473, 368, 16, 16, "ID_TRICK_DOWNARROW", kArrow, nullptr, 1.5707964f);
  for (int32_t k = 0; k < kScreenRows; ++k) {
    const float y = 31.0f * float(k);
    mpRowBars[k] = Sprite(this, 46, 143 + y, 546, 27, "ID_NEWTRICK_BAR", kBar, nullptr, 0.0f);
    mpRowLabels[k] = Label(this, 121, 143 + y, 451, 27, 0.45f, 0x10, mRowTexts[k], "ID_CURRENTTRICK_TEXT");
    mpButtons[k] = Sprite(this, 55, 146 + y, 24, 24, "ID_BUTTON", kButtons, k < 4 ? kX : kY, 0.0f);
    mpPluses[k] = Label(this, 79, 146 + y, 16, 16, 0.5f, 0x21, BoxString("TRICK_PLUS"), "ID_PLUS");
    mpSeconds[k] = Sprite(this, 95, 149 + y, 18, 18, "ID_DIRN", kButtons, kDirections[k % 4], 0.0f);
  }
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(6, StringId("BACK"), true);
    mpLegend->SetEntry(0, -1, true);
    mpLegend->SetEntry(12, -1, true);
  }
  RefreshRows();
  Highlight();
}

void cHudTrickInput::RefreshRows() {
  for (int32_t k = 0; k < kScreenRows; ++k) {
    std::snprintf(mRowTexts[k], kRowBytes, "%s", TrickName(ListTrickId(4 + k)));
    if (mpRowLabels[k] != nullptr) mpRowLabels[k]->SetText(mRowTexts[k]);
    Paint(mpRowLabels[k], kGold);
  }
}

void cHudTrickInput::Highlight() {
  for (int32_t k = 0; k < kScreenRows; ++k) {
    Paint(mpRowLabels[k], k == mCursor ? kOrange : kGold);
    SetTexture(mpRowBars[k], k == mCursor ? kBarLit : kBar);
  }
}

void cHudTrickInput::Redraw() {
  for (int32_t k = 0; k < kScreenRows; ++k) {
    const int32_t r = mFirstRow + k;
    const char* button = nullptr;
    const char* second = nullptr;
    RowIcons(r, &button, &second);
    // A row without a button picture is a heading, and its button, plus and second picture are all
    // hidden.
    const bool heading = button == nullptr;
    for (cDisplayObject* part : {static_cast<cDisplayObject*>(mpButtons[k]), static_cast<cDisplayObject*>(mpPluses[k]),
                                 static_cast<cDisplayObject*>(mpSeconds[k])})
      if (part != nullptr) part->SetVisible(!heading);
    if (!heading) {
      if (mpButtons[k] != nullptr && mpButtons[k]->mpSprite != nullptr) mpButtons[k]->mpSprite->SetAtlasFrame(button);
      if (mpSeconds[k] != nullptr) {
        if (mpSeconds[k]->mpSprite != nullptr) mpSeconds[k]->mpSprite->SetAtlasFrame(second);
        // Direction arrows are 18 pixels square and face buttons 24, so the same widget is resized
        // as rows pass through it. The two tops, 149 and 146, keep both centred on 158 in the
        // first row.
        const bool arrow = r < 8;
        cRect rect(95.0f, (arrow ? 149.0f : 146.0f) + 31.0f * float(k), arrow ? 18.0f : 24.0f, arrow ? 18.0f : 24.0f);
        ScreenRectToViewport(&rect);
        mpSeconds[k]->SetRect(rect);
      }
    }
    std::snprintf(mRowTexts[k], kRowBytes, "%s", RowText(r));
    if (mpRowLabels[k] != nullptr) mpRowLabels[k]->SetText(mRowTexts[k]);
  }
}

// mCursor is the lit screen row, 0 to 7, and mFirstRow the list row at the top, 0 to 10; their sum
// stays within 0 to 17. Inside the window just the cursor moves; at its edge the cursor stays and
// the window shifts by one.
void cHudTrickInput::Scroll(int32_t direction) {
  bool redraw = direction == kScrollRedraw;
  if (direction == kScrollDown) {
    ++mCursor;
    // From the last row, cursor 7 and first row 10, the step makes 18, which is past 17, so both
    // go back to 0.
    if (mFirstRow + mCursor > kListRows - 1) {
      mCursor = mFirstRow = 0;
      redraw = true;
    } else if (mCursor >= kScreenRows) {
      mCursor = kScreenRows - 1;
      ++mFirstRow;
      redraw = true;
    }
  } else if (direction == kScrollUp) {
    if (mFirstRow + mCursor - 1 >= 0) {
      if (--mCursor < 0) {
        mCursor = 0;
        --mFirstRow;
        redraw = true;
      }
    } else {
      mCursor = kScreenRows - 1;
      mFirstRow = kLastFirstRow;
      redraw = true;
    }
  }
  if (redraw) Redraw();
  Highlight();
}

bool cHudTrickInput::HandleInput(const InputEvent& event) {
  if (mActive == 0) return false;
  if (event.mPressed == 0) return cFrontEndPage::HandleInput(event);
  switch (event.mAction) {
    case kActionSelect:
    case kActionLeft:
    case kActionRight: return true;
    case kActionCancel: OnBack(event); return true;
    case kActionUp:
    case kActionDown: {
      const bool up = event.mAction == kActionUp;
      Scroll(up ? kScrollUp : kScrollDown);
      // One extra step is enough, since headings 8 and 13 are neither adjacent nor at an end of
      // the list. Down from list row 7 on screen row 7 first shifts the window to first row 1,
      // lands on heading 8, then shifts again to row 9.
      if (IsHeading(mFirstRow + mCursor)) Scroll(up ? kScrollUp : kScrollDown);
      DebugTrace("Trick list: row %d selected\n", static_cast<int>(mFirstRow + mCursor));
      SetTexture(mpUpArrow, up ? kArrowLit : kArrow);
      SetTexture(mpDownArrow, up ? kArrow : kArrowLit);
      mArrowTimer = kArrowSeconds;
      PlayModalCue(ModalCue::kNavigate);
      return true;
    }
    default: return cFrontEndPage::HandleInput(event);
  }
}

UpdateResult cHudTrickInput::Update(float dt) {
  mActive = 1;
  mArrowTimer -= dt;
  // The timer keeps running, so with no input the arrows are set to their plain texture every 0.35
  // seconds; an up or down press restarts it and keeps its arrow lit for that long.
  if (mArrowTimer <= 0.0f) {
    mArrowTimer = kArrowSeconds;
    SetTexture(mpUpArrow, kArrow);
    SetTexture(mpDownArrow, kArrow);
  }
  return cFrontEndPage::Update(dt);
}

void cHudTrickInput::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Refresh();
  cFrontEndPage::Render(context);
}

bool cHudTrickInput::OnBack(const InputEvent& event) {
  if (mActive == 0) return false;
  SetVisible(false);
  PlayModalCue(ModalCue::kCancel);
  return cFrontEndPage::OnBack(event);
}

void cHudTrickInput::OnBecomeInvisible() {
  cFrontEndPage::OnBecomeInvisible();
  // The rows have to be redrawn after the reset, because their widgets still hold the text and
  // pictures of the old position.
  mFirstRow = mCursor = 0;
  Redraw();
  Highlight();
}
