// The multiplayer preferences: time limit, laps and the defaults row.
#include "frontend/multiplayer/cMultiplayerPrefPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/menus/Menus.h"
#include "frontend/multiplayer/MapPageParts.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Options::mTimeLimit is an index into this table, not a number of minutes: index 5 stands for 10
// minutes. GetMinutes turns one into the other.
constexpr int32_t kMinutes[cMultiplayerPrefPage::kTimeLimits] = {1, 2, 3, 4, 5, 10, 15, 20, 30};
constexpr const char* kRowNames[cMultiplayerPrefPage::kRowCount] = {"MP_PREF_TIMELIMIT", "MP_PREF_LAPNUM",
                                                                    "MP_PREF_DEFAULTOPTIONS"};
constexpr const char* kValueIDs[cMultiplayerPrefPage::kRowCount] = {"ID_OPTIONVAL1", "ID_OPTIONVAL2", "ID_OPTIONVAL3"};
// The mission type that has no time limit row, so the page opens on the laps row for it.
constexpr int32_t kRacing = 12;
constexpr float kValueScale = 0.55f;
constexpr float kListX = -0.463333f;
constexpr float kListFromY = 1.22222f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kLegendFade = 0.5f;
constexpr float kArrowGap = 0.04f;
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kGold{1.0f, 0.757f, 0.0118f, 1.0f};

// Kept at file scope, so the choices outlive the page and a page built later starts from them.
// OnBack and the defaults row put them back.
cMultiplayerPrefPage::Options sOptions;

}  // namespace

cMultiplayerPrefPage::Options& cMultiplayerPrefPage::GetOptions() { return sOptions; }
void cMultiplayerPrefPage::ResetOptions() { sOptions = Options(); }
// An index outside the table gives the default limit, so a bad value still yields a usable number
// of minutes.
int32_t cMultiplayerPrefPage::GetMinutes(int32_t index) {
  return index >= 0 && index < kTimeLimits ? kMinutes[index] : kMinutes[kDefaultTimeLimit];
}

// The mission type is copied when the page is built and decides which rows can be changed.
// Allocations may fail one by one: a child or strategy that was refused is deleted and its pointer
// left null, which the other methods test for.
cMultiplayerPrefPage::cMultiplayerPrefPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, true), mMissionType(GetGameSetup().mMissionType) {
  mapparts::BuildSearchPath(true);
  SetBackground("gui/bground_texture2");
  mpTextBar = mapparts::AddSprite(this, mapparts::Pixels(0.0f, 194.0f, 346.0f, 32.0f), "ID_TEXTBAR", "GUI/menu_bar1");
  for (int32_t row = 0; row < kRowCount; ++row) {
    cDOLabel* label =
        new (std::nothrow) cDOLabel(mapparts::Pixels(376.0f, 190.0f, 640.0f, 36.0f), kValueIDs[row], kValueScale, 0);
    if (label == nullptr || !AddChild(label, 0)) {
      delete label;
      continue;
    }
    if (label->mpTextStrategy != nullptr) {
      label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = kGold;
      label->mpTextStrategy->mLayout = 0x10;
    }
    mpValues[row] = label;
  }
  // RefreshValueText works on mRow, so mRow itself is the loop counter. It ends at kRowCount, out
  // of range for a row, and must be set to the starting row right after.
  for (mRow = 0; mRow < kRowCount; ++mRow) RefreshValueText();
  mRow = mMissionType == kRacing ? 1 : 0;
  RefreshValueText();
  mpLeftArrow =
      mapparts::AddSprite(this, mapparts::Pixels(349.0f, 204.0f, 16.0f, 16.0f), "ID_ARROWLEFT", "gui/fe_arrow");
  mpRightArrow =
      mapparts::AddSprite(this, mapparts::Pixels(603.0f, 204.0f, 16.0f, 16.0f), "ID_ARROWRIGHT", "gui/fe_arrow");
  if (mpRightArrow != nullptr) mpRightArrow->FlipHorizontal();
  const int32_t title = MenuStringId("MP_PREF_TITLE");
  if (title >= 0) SetTitle(uint32_t(title), 0);
  SetInputMask(ControllerPortManager::Get().GetActiveMask());

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(14, -1, true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6, 14}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      // Entry 14 was set with string id -1, so just its icon gets a fade.
      if (entry == 14) continue;
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    if (!AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
  }
  // Remembers which string entry 7 shows, so Update touches the legend only when it changes.
  mLegendString = MenuStringId("SELECT");

  mpList =
      new (std::nothrow) cMenuList(0, cRect{kListX, -0.0133f, 0.666666f, 0.222222f}, kRowCount, 0, 0.66f, 1, 0.85f);
  // If Build fails the list is still added below, but without captions, colours or offsets.
  if (mpList != nullptr && mpList->Build("Init\\White", kRowCount, 0.0f, 256.0f, 16.0f, kRowCount)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < kRowCount; ++i) {
      mpRowLabels[i] = MenuString(kRowNames[i]);
      mpList->SetItemString(mpRowLabels[i], i);
      mpList->SetItemState(i, 1);
    }
    mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                kTextColour.b, 1.0f);
    mpList->SetItemOffsets(0.51f, 0.506f, 0.506f, 1.0f);
    mpList->FitTextScale();
  }
  if (mpList != nullptr && !AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
    delete mpList;
    mpList = nullptr;
  }
  // The page keeps mRow beside the list's own selection, so the two are lined up here and must be
  // moved together afterwards.
  if (mpList != nullptr) mpList->SetSelection(mRow);
  ApplyModeToRows();
  if (mpList != nullptr) {
    mpListSlide = new (std::nothrow) cDSSlide(kListX, kListFromY, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f);
    if (mpListSlide != nullptr && !mpList->AddStrategy(mpListSlide, 0)) {
      delete mpListSlide;
      // OnAccept switches this slide off through the pointer, so it may not outlive a refused
      // strategy.
      mpListSlide = nullptr;
    }
  }
  if (mpTextBar != nullptr) {
    mpBarZoom = new (std::nothrow) cDSSlideAndZoom(kSlideSeconds, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
    if (mpBarZoom != nullptr && !mpTextBar->AddStrategy(mpBarZoom, cDisplayObject::kStrategyAtFront)) {
      delete mpBarZoom;
      mpBarZoom = nullptr;
    }
  }
  mZedOffset = -0.1f;
  mapparts::BuildSearchPath(false);
}

// Tells whether a row can be changed in this mission type. Types 7, 8, 10, 16 and 17 bar the laps
// row, type 12 bars the time limit, and type 9 leaves only the defaults row. Pass a row from 0 to
// 2: only the default case checks the range.
bool cMultiplayerPrefPage::IsRowAvailable(int32_t row) const {
  switch (mMissionType) {
    case 7:
    case 8:
    case 10:
    case 16:
    case 17: return row != 1;
    case 9: return row == 2;
    case kRacing: return row != 0;
    default: return row >= 0 && row < kRowCount;
  }
}

const char* cMultiplayerPrefPage::GetValueText(int32_t row) const {
  return row >= 0 && row < kRowCount ? mValueTexts[row] : "";
}

// Writes the text of the current row alone, into the page's own buffer, and gives it to that row's
// label. To refresh another row, mRow has to be moved there first. snprintf cuts long translations
// at kValueBytes, and a missing string becomes empty.
void cMultiplayerPrefPage::RefreshValueText() {
  if (mRow < 0 || mRow >= kRowCount) return;
  char* text = mValueTexts[mRow];
  switch (mRow) {
    case 0: {
      const char* mins = MenuString("MP_PREF_MINS");
      std::snprintf(text, kValueBytes, "%d %s", int(GetMinutes(sOptions.mTimeLimit)), mins != nullptr ? mins : "");
      break;
    }
    case 1: std::snprintf(text, kValueBytes, "%d", int(sOptions.mLaps)); break;
    default: {
      const char* choice = MenuString(mDefaultsChoice != 0 ? "YES" : "NO");
      std::snprintf(text, kValueBytes, "%s", choice != nullptr ? choice : "");
      break;
    }
  }
  if (mpValues[mRow] != nullptr) mpValues[mRow]->SetText(text);
}

// Works in two passes: the first shows the current row's value, the second hides it again if the
// mission type bars that row. Barred rows can still be selected; they then show neither value nor
// arrows.
void cMultiplayerPrefPage::ApplyModeToRows() {
  for (int32_t row = 0; row < kRowCount; ++row) {
    if (mpValues[row] != nullptr) mpValues[row]->SetVisible(row == mRow);
  }
  for (int32_t row = 0; row < kRowCount; ++row) {
    if (IsRowAvailable(row)) continue;
    if (mpList != nullptr) mpList->SetItemData(row, 1);
    if (mpValues[row] != nullptr) mpValues[row]->SetVisible(false);
    if (row == mRow) {
      if (mpLeftArrow != nullptr) mpLeftArrow->SetVisible(false);
      if (mpRightArrow != nullptr) mpRightArrow->SetVisible(false);
    }
  }
}

// Returns true only if a value really changed, which HandleInput uses to decide whether to light
// an arrow.
bool cMultiplayerPrefPage::ChangeOption(const InputEvent& event) {
  if (!IsRowAvailable(mRow)) return false;
  const bool right = event.mAction == kActionRight;
  switch (mRow) {
    // Adding kTimeLimits - 1 steps back without going negative. Left from index 0 gives 8, or 30
    // minutes, and right from 8 gives 0, or 1 minute.
    case 0: sOptions.mTimeLimit = (sOptions.mTimeLimit + (right ? 1 : kTimeLimits - 1)) % kTimeLimits; return true;
    case 1:
      // Laps wrap within 1..kMaxLaps: left from 1 gives kMaxLaps, right from kMaxLaps gives 1.
      sOptions.mLaps += right ? 1 : -1;
      if (sOptions.mLaps > kMaxLaps) sOptions.mLaps = 1;
      if (sOptions.mLaps < 1) sOptions.mLaps = kMaxLaps;
      return true;
    default: {
      // This row does not wrap: right means yes and left means no, and pressing towards the
      // present choice changes nothing.
      const uint32_t wanted = right ? 1u : 0u;
      if (mDefaultsChoice == wanted) return false;
      mDefaultsChoice = wanted;
      return true;
    }
  }
}

// Resets the shared options and the yes/no choice, then rewrites all the texts by walking mRow
// through the rows. The old row is saved and put back, so the selection does not move.
void cMultiplayerPrefPage::ResetAndRedraw() {
  ResetOptions();
  mDefaultsChoice = 0;
  const int32_t row = mRow;
  for (mRow = 0; mRow < kRowCount; ++mRow) RefreshValueText();
  mRow = row;
}

// Keeps the right arrow just behind the value, whose width changes with the text. The text is
// measured at kValueScale, the scale its label was made with. A value at x 0.5 that is 0.2 wide
// puts the arrow at 0.74. With no renderer or no text the width counts as zero; the arrow's y is
// kept.
void cMultiplayerPrefPage::PlaceRightArrow() {
  if (mpRightArrow == nullptr || mRow < 0 || mRow >= kRowCount || mpValues[mRow] == nullptr) return;
  float width = 0.0f;
  if (cTextRenderer* r = GetTextRenderer(); r != nullptr && mValueTexts[mRow][0] != '\0') {
    r->mpFont = r->GetFontRegister(0);
    r->mXScale = r->mYScale = kValueScale;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mValueTexts[mRow], &bounds)) width = bounds.mWidth;
  }
  cRect value;
  mpValues[mRow]->GetRect(&value);
  cRect arrow;
  mpRightArrow->GetRect(&arrow);
  mpRightArrow->SetPosition(value.x + width + kArrowGap, arrow.y);
}

void cMultiplayerPrefPage::UpdateArrows() {
  // On a barred row ApplyModeToRows has hidden the arrows, and leaving early keeps them hidden.
  if (!IsRowAvailable(mRow)) return;
  bool left = true;
  bool right = true;
  // The defaults row shows only the arrow towards the other choice: right while it says no, left
  // while it says yes. The other rows wrap, so both arrows stay.
  if (mRow == 2) {
    left = mDefaultsChoice != 0;
    right = !left;
  }
  if (mpLeftArrow != nullptr) mpLeftArrow->SetVisible(left);
  if (mpRightArrow != nullptr) mpRightArrow->SetVisible(right);
}

UpdateResult cMultiplayerPrefPage::Update(float dt) {
  PlaceRightArrow();
  UpdateArrows();
  mArrowFlash -= dt;
  // Ends the highlight that HandleInput put on a pressed arrow. A press that changes a value sets
  // the timer to the full kArrowFlash, so quick presses keep the arrow lit. Without presses the
  // plain picture is simply set again each time the timer runs out.
  if (mArrowFlash <= 0.0f) {
    mArrowFlash = kArrowFlash;
    for (cDOWidget* arrow : {mpLeftArrow, mpRightArrow}) {
      if (arrow != nullptr && arrow->mpSprite != nullptr) arrow->mpSprite->SetTextureByName("gui/fe_arrow");
    }
  }
  // With yes chosen on the defaults row, accept resets instead of going on, so the legend names
  // that action.
  const int32_t legend = MenuStringId(mRow == 2 && mDefaultsChoice != 0 ? "MP_PREF_DEFAULTOPTIONS_LOWER" : "SELECT");
  if (legend != mLegendString && mpLegend != nullptr) {
    mpLegend->SetEntry(7, legend, true);
    mLegendString = legend;
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cMultiplayerPrefPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

// Ports outside the input mask are turned away with false. From the ports it listens to, the page
// takes releases and unknown actions without acting on them.
bool cMultiplayerPrefPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (!TakesInputFrom(event.mPlayer)) return false;
  if (event.mPressed == 0) return true;
  switch (event.mAction) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp:
    case kActionDown:
      PlayMenuNavigate();
      if (event.mAction == kActionUp) {
        // Up from row 0 goes to the last row, and down from the last row goes to 0. The list is
        // stepped in the same direction so that its selection follows mRow.
        mRow = mRow == 0 ? kRowCount - 1 : mRow - 1;
        if (mpList != nullptr) mpList->Step(-1);
      } else {
        mRow = mRow == kRowCount - 1 ? 0 : mRow + 1;
        if (mpList != nullptr) mpList->Step(1);
      }
      ApplyModeToRows();
      if (IsRowAvailable(mRow)) RefreshValueText();
      return true;
    case kActionLeft:
    case kActionRight:
      // A barred row or an unchanged choice lights no arrow, though the navigation sound below
      // still plays.
      if (ChangeOption(event)) {
        cDOWidget* pressed = event.mAction == kActionLeft ? mpLeftArrow : mpRightArrow;
        cDOWidget* other = event.mAction == kActionLeft ? mpRightArrow : mpLeftArrow;
        if (pressed != nullptr && pressed->mpSprite != nullptr)
          pressed->mpSprite->SetTextureByName("gui/arrow_hilight");
        if (other != nullptr && other->mpSprite != nullptr) other->mpSprite->SetTextureByName("gui/fe_arrow");
        mArrowFlash = kArrowFlash;
      }
      ApplyModeToRows();
      RefreshValueText();
      if (IsRowAvailable(mRow)) DebugTrace("Multiplayer options: row %d shows \"%s\"\n", int(mRow), mValueTexts[mRow]);
      PlayMenuNavigate();
      return true;
    default: return true;
  }
}

// Accept does one of two things on a press. On the defaults row with yes chosen it resets and
// stays on the page; the choice is then no, so the next accept goes on. Otherwise, whichever row
// is selected, it stores the options and asks to continue.
bool cMultiplayerPrefPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0) {
    if (mpListSlide != nullptr) mpListSlide->SetEnabled(false);
    PlayMenuAccept();
    if (mRow == 2 && mDefaultsChoice != 0) {
      ResetAndRedraw();
      DebugPrintf("Multiplayer options: back to the defaults\n");
    } else {
      // The setup is filled before the save and the request, so both come after the final values.
      // Laps and minutes are both stored, even when the mission type bars one of the rows.
      GameSetup& setup = GetGameSetup();
      setup.mLaps = sOptions.mLaps;
      setup.mMinutes = GetMinutes(sOptions.mTimeLimit);
      setup.mHorizontalSplit = sOptions.mOrientation;
      DebugPrintf("Multiplayer options: %d minutes, %d laps chosen\n", int(setup.mMinutes), int(setup.mLaps));
      if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
      SendMenuRequest(this, kCodeAccept, GetID());
    }
  }
  return cDisplayObject::OnAccept(event);
}

// Drops the choices made here by resetting the shared options, while the game setup stays as it
// was. It does not test mPressed itself; HandleInput has already held back releases.
bool cMultiplayerPrefPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  ResetAndRedraw();
  PlayMenuCancel();
  SendMenuRequest(this, kCodeBack, GetID());
  // The base back is the base accept through the virtual slot, which would
  // run this page's accept.
  return cDisplayObject::OnAccept(event);
}
