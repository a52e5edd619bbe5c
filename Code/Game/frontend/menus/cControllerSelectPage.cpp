// The controller options: vibration with its test rumble, the free-camera
// direction and automatic saving behind its question.
#include "frontend/menus/cControllerSelectPage.h"

#include <initializer_list>
#include <new>

#include "core/shell/Shell.h"
#include "frontend/menus/MenuFrame.h"
#include "frontend/menus/MenuQuestions.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// The order is the meaning of the row numbers: RowValue and the left/right branch of HandleInput
// take 0 as vibration, 1 as the free camera and 2 as automatic saving. Moving a caption here means
// moving its case in both.
const char* const kRowLabels[4] = {"OPTION_VIBRATION", "OPTION_FREECAM_INVERTED", "OPTION_SELECT_AUTOSAVE",
                                   "OPTION_CONTROLLER_STYLE1"};
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
const cARGB kTitleColour{1.0f, 0.463f, 0.008f, 1.0f};
const cRect kListRect{-0.6f, 0.1287f, 0.8f, 0.222222f};
constexpr float kFade = 0.5f;       // seconds
constexpr float kTitleFade = 1.0f;  // seconds
constexpr float kSlideSeconds = 0.5f;

// The pointer is taken by reference so that a child the page refuses is deleted and the caller's
// member becomes null. The rest of the page relies on this: a non-null widget member is one the
// page holds. A child that failed to allocate is passed over with false.
template <typename T>
bool AddShown(cDisplayObject* page, T*& child) {
  if (child == nullptr) return false;
  if (!page->AddChild(child, 0)) {
    delete child;
    child = nullptr;
    return false;
  }
  child->SetVisible(true);
  return true;
}

// Position and size are in pixels of the kLayoutWidth by kLayoutHeight layout and are converted
// before the label is made. The result is null when allocation fails, which AddShown accepts; the
// colour is skipped when the label has no text strategy.
cDOLabel* MakeLabel(float x, float y, float w, float h, const char* id, float scale, const cARGB& colour) {
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, id, scale, 0);
  if (label != nullptr && label->mpTextStrategy != nullptr) {
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
  }
  return label;
}

}  // namespace

cControllerSelectPage::cControllerSelectPage(const char* pageID, const cRect& rect)
    : cFrontEndPage(rect, pageID, false) {
  SetBackground("gui/bground_texture1");
  mpTitleStrip = CreateSpriteWidget(0.0f, 8.0f, 640.0f, 128.0f, "ID_TITLE", "gui/tyre_tread", nullptr);
  mpTitleBar = CreateSpriteWidget(0.0f, 156.0f, 330.0f, 36.0f, "ID_TEXTBAR", "GUI/menu_bar1", nullptr);
  mpTitleLabel = MakeLabel(30.0f, 50.0f, 640.0f, 37.0f, "ID_TITLETEXT", 0.75f, kTitleColour);
  if (mpTitleLabel != nullptr) mpTitleLabel->SetText(MenuString("OPTION_SELECT_GAME"));
  mpWindow =
      CreateSpriteWidget(339.0f, 94.0f, 279.0f, 368.0f, "ID_CONTROLLER_WINDOW", "gui/controller_window", nullptr);
  mpValue = MakeLabel(375.0f, 148.0f, 111.0f, 34.0f, "ID_ONOFFTEXT", 0.55f, kTextColour);
  mpLeftArrow = CreateSpriteWidget(357.0f, 165.0f, 16.0f, 16.0f, "ID_ARROW_LT", "gui/fe_arrow", nullptr);
  mpRightArrow = CreateSpriteWidget(487.0f, 165.0f, 16.0f, 16.0f, "ID_ARROW_RT", "gui/fe_arrow", nullptr);
  if (mpRightArrow != nullptr) mpRightArrow->FlipHorizontal();

  // Unlike the labels, the list takes kListRect as it stands, already in screen units, with no
  // pixel conversion.
  mpList = new (std::nothrow) cMenuList(0, kListRect, kRowCount, 0, 0.66f, 1, 0.85f);
  if (mpList != nullptr && mpList->Build("Init\\White", kRowCount, 0.0f, 256.0f, 16.0f, 5)) {
    // The item pictures are a plain white strip a third as tall as a label:
    // drawn, they strike through the selected text. Only the captions show.
    mpList->mOpaqueSprite = 1;
    for (int32_t i = 0; i < kRowCount; ++i) {
      mpList->SetItemString(MenuString(kRowLabels[i]), i);
      mpList->SetItemState(i, 1);
    }
    // Row 0 matches the starting value of mSelected and the ShowValue(0) that ends the
    // constructor; the three must agree, or the value shown would belong to another row.
    mpList->SetSelection(0);
    mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                kTextColour.b, 1.0f);
    mpList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    mpList->FitTextScale();
    mpList->mSpacing = 1.25f;
  }

  AddShown(this, mpTitleStrip);
  AddShown(this, mpTitleBar);
  AddShown(this, mpTitleLabel);
  AddShown(this, mpWindow);
  AddShown(this, mpValue);
  AddShown(this, mpLeftArrow);
  AddShown(this, mpRightArrow);
  // The legend's widgets join the page as it is made: made here, they draw
  // over the window rather than under it.
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(14, -1, true);
    mpLegend->SetEntry(0, -1, true);
    for (int32_t entry : {7, 6, 14}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kFade);
      // Entry 14 was set with -1 in place of a string, so its icon fades but its text is left
      // alone. Entry 0 is not in this loop and gets no fade.
      if (entry == 14) continue;
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kFade);
    }
    // The entries' widgets are made hidden; the legend shows what was set.
    mpLegend->Refresh();
  }
  if (mpLegend != nullptr && !AddChild(mpLegend, 0)) {
    delete mpLegend;
    mpLegend = nullptr;
  }
  // The list is added last and takes the focus. If it is refused, the pointer is cleared and the
  // page goes on without it: mSelected still moves in HandleInput, as the calls on the list are
  // guarded.
  if (mpList != nullptr && !AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
    delete mpList;
    mpList = nullptr;
  }
  if (mpList != nullptr) {
    mpListSlide = new (std::nothrow) cDSSlide(-0.6f, 1.222222f, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f);
    // A strategy the list does not take is still owned here and must be deleted; one it takes
    // stays reachable through mpListSlide. The title bar's zoom below follows the same pattern.
    if (mpListSlide != nullptr && !mpList->AddStrategy(mpListSlide, 0)) {
      delete mpListSlide;
      mpListSlide = nullptr;
    }
  }
  if (mpTitleBar != nullptr) {
    mpTitleZoom = new (std::nothrow) cDSSlideAndZoom(kSlideSeconds, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
    if (mpTitleZoom != nullptr && !mpTitleBar->AddStrategy(mpTitleZoom, cDisplayObject::kStrategyAtFront)) {
      delete mpTitleZoom;
      mpTitleZoom = nullptr;
    }
  }
  if (mpTitleLabel != nullptr) mpTitleLabel->SetAlphaFade(kTitleFade);
  mZedOffset = -0.1f;

  // This is the state OnBack writes back, so it has to be read before any input can change it. The
  // camera setting is not recorded. Without a profile manager the members keep their defaults,
  // vibration on and automatic saving off.
  if (GameDataManager* profiles = GetGameDataManager()) {
    mSavedVibration = profiles->IsVibrationEnabled();
    mSavedAutoSave = profiles->IsAutoSaveOn();
  }
  ShowValue(0);
}

// The value is read from its live source on each call, so a row shows the current setting when the
// cursor returns to it. With no profile manager rows 0 and 2 read as off; a row outside 0 to 2 is
// off too.
bool cControllerSelectPage::RowValue(int32_t row) const {
  const GameDataManager* profiles = GetGameDataManager();
  switch (row) {
    case 0: return profiles != nullptr && profiles->IsVibrationEnabled();
    case 1: return InvertFreeCamera != 0;
    case 2: return profiles != nullptr && profiles->IsAutoSaveOn();
    default: return false;
  }
}

// The string is kept in mpValueText even when the label is missing, so GetValueText still answers.
void cControllerSelectPage::SetValueText(bool on) {
  mpValueText = MenuString(on ? "OPTION_ON" : "OPTION_OFF");
  if (mpValue != nullptr) mpValue->SetText(mpValueText);
}

// A row outside 0 to kRowCount - 1 hides the value and both arrows and leaves the text as it was.
void cControllerSelectPage::ShowValue(int32_t row) {
  const bool shown = row >= 0 && row < kRowCount;
  // The casts give the braced list one element type; without them the widget and label pointers
  // would not deduce to a common type.
  for (cDisplayObject* object : {static_cast<cDisplayObject*>(mpValue), static_cast<cDisplayObject*>(mpLeftArrow),
                                 static_cast<cDisplayObject*>(mpRightArrow)}) {
    if (object != nullptr) object->SetVisible(shown);
  }
  if (shown) SetValueText(RowValue(row));
}

UpdateResult cControllerSelectPage::Update(float dt) {
  if (mbInputReady == 0) mbInputReady = 1;
  // HandleInput just sets mRumbleTime; the motor is driven here. The remaining seconds serve as
  // the strength, which works because the rumble starts at 1.0. With a dt of 0.25 the strengths
  // are 0.75, 0.5 and 0.25, and the fourth update reaches 0 and stops the motor.
  if (mRumbleTime > 0.0f) {
    mRumbleTime -= dt;
    ControllerPortManager& ports = ControllerPortManager::Get();
    if (mRumbleTime > 0.0f) {
      // A strength falling from 1 to 0 over the second.
      ports.SetVibration(mPad, mRumbleTime);
    } else {
      // This branch runs once per rumble: the time is now zero or less, so the outer test fails on
      // later updates.
      ports.SetVibration(mPad, 0.0f);
      ports.StopVibration(-1);
    }
  }
  return cFrontEndPage::Update(dt);
}

void cControllerSelectPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cControllerSelectPage::HandleInput(const InputEvent& event) {
  // The pad is stored before the tests below, so a release or an event that is refused also
  // changes it. The rumble in Update and the vibration switch in OnBack go to this pad.
  mPad = event.mPlayer;
  if (mbInputReady == 0) return false;
  // Releases are reported as handled but do nothing, so one press moves or switches once.
  if (event.mPressed == 0) return true;
  const uint32_t action = event.mAction;
  GameDataManager* profiles = GetGameDataManager();
  switch (action) {
    case kActionSelect: return OnAccept(event);
    case kActionCancel: return OnBack(event);
    case kActionUp:
      // The page's own index and the list's selection are stepped side by side; changing one
      // without the other would put the highlight on a different row from the value. Up from row 0
      // goes to row 2.
      mSelected = mSelected == 0 ? kRowCount - 1 : mSelected - 1;
      if (mpList != nullptr) mpList->Step(-1);
      ShowValue(mSelected);
      PlayMenuNavigate();
      return true;
    case kActionDown:
      mSelected = mSelected == kRowCount - 1 ? 0 : mSelected + 1;
      if (mpList != nullptr) mpList->Step(1);
      ShowValue(mSelected);
      PlayMenuNavigate();
      return true;
    case kActionLeft:
    case kActionRight: {
      // The direction is the value wanted, not a toggle: pressing right twice leaves the setting
      // on.
      const bool on = action == kActionRight;
      if (mSelected == 0) {
        if (profiles == nullptr || profiles->IsVibrationEnabled() == on) return true;
        // Switching off also clears the time, so Update does not drive the motor again after the
        // stop below.
        mRumbleTime = on ? kRumbleSeconds : 0.0f;
        ControllerPortManager& ports = ControllerPortManager::Get();
        ports.EnableVibration(on ? 1u : 0u, mPad);
        // The stop has to be made here, because with the time at zero Update no longer reaches its
        // own.
        if (!on) ports.StopVibration(-1);
        profiles->SetVibrationEnabled(on);
        SetValueText(on);
        PlayMenuNavigate();
      } else if (mSelected == 1) {
        // This setting is a global outside the profile manager, so it works without one. Writing
        // the same value again is harmless, hence no comparison.
        InvertFreeCamera = on ? 1u : 0u;
        SetValueText(on);
      } else if (mSelected == 2) {
        if (profiles == nullptr || profiles->IsAutoSaveOn() == on) return true;
        // The answer is the return value, so nothing has been changed yet: a no leaves the setting
        // and the shown text as they were.
        if (!AskPopupYesNo("LOADSAVE_TITLE", on ? "LOADSAVE_ENABLE_WARNING" : "LOADSAVE_DISABLE_WARNING")) return true;
        if (on) {
          // Both flags are set before the save dialog opens, so that it runs with saving already
          // enabled.
          profiles->SetAutoSave(true);
          profiles->SetSavingEnabled(true);
          profiles->OpenSaveDialog(0, false);
          // The setting is read again because it may no longer be on after the dialog; in that
          // case the text stays at off, as it was before the press.
          if (profiles->IsAutoSaveOn()) SetValueText(true);
        } else {
          profiles->SetAutoSave(false);
          SetValueText(false);
        }
      }
      return true;
    }
    default: return true;
  }
}

bool cControllerSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // A marked row refuses accept: the cancel cue plays, the page stays open and no save dialog or
  // request follows. The index is checked against the list's own count before mMarks is read.
  if (event.mPressed != 0 && mpList != nullptr && mSelected < mpList->mItemCount && mpList->mMarks[mSelected] != 0) {
    PlayMenuCancel();
    return true;
  }
  if (GameDataManager* profiles = GetGameDataManager())
    profiles->OpenSaveDialog(profiles->IsAutoSaveOn() ? 0 : 1, false);
  PlayMenuAccept();
  SendMenuRequest(this, 0, GetID());
  return cDisplayObject::OnAccept(event);
}

bool cControllerSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // HandleInput applies vibration to the pad at once, so undoing it takes two steps: the pad here,
  // even without a profile manager, and the stored setting below.
  ControllerPortManager::Get().EnableVibration(mSavedVibration ? 1u : 0u, mPad);
  if (GameDataManager* profiles = GetGameDataManager()) {
    profiles->SetVibrationEnabled(mSavedVibration);
    profiles->SetAutoSave(mSavedAutoSave);
  }
  SendMenuRequest(this, 1, GetID());
  PlayMenuCancel();
  return cDisplayObject::OnAccept(event);
}
