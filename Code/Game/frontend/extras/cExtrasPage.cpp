// The extras page, its screen host and its use of the doors.
#include "frontend/extras/cExtrasPage.h"

#include <initializer_list>
#include <new>

#include "frontend/extras/ExtrasGallery.h"
#include "frontend/extras/ExtrasParts.h"
#include "frontend/extras/cExtrasBiosScreen.h"
#include "frontend/extras/cExtrasScreens.h"
#include "frontend/loading/Loading.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Runs the category menu and its sub-screens as one state machine, mSubScreenMode, which Update
// advances when it finds the doors idle. An accept closes the doors and sets kEntering; at the
// next idle Update has the host build the screen, hides the menu's parts, reopens the doors and
// sets kOpeningScreen, and the idle after that gives kScreen. Leaving takes the same path back
// through kLeaving and kOpeningMenu to kMenu. Outside kMenu, presses are handed to the host, which
// passes them to its screen. Swapping only between close and open keeps the swap out of sight.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};
constexpr float kLegendFade = 0.5f;  // seconds

}  // namespace

// ---- Doors ---------------------------------------------------------------------------------

bool ExtrasDoorsIdle() { return GetFrontEndDoors().mDoorState == FrontEndDoorWords::kIdle; }

// A call made while the doors move changes nothing and reports nothing. The callers set their next
// state regardless, so their change then happens at the next idle, whichever movement that idle
// ends.
void ExtrasDoorsClose() {
  FrontEndDoorWords& doors = GetFrontEndDoors();
  if (doors.mDoorState != FrontEndDoorWords::kIdle) return;
  doors.mApplyQueuedRequest = 0;
  doors.mDoorState = FrontEndDoorWords::kClosing;
  extras::CueNamed(kDoorCloseCue);
  GetTransitionDoors().mEndCueRequest = 1;
}

void ExtrasDoorsOpen() {
  FrontEndDoorWords& doors = GetFrontEndDoors();
  if (doors.mDoorState != FrontEndDoorWords::kIdle) return;
  doors.mApplyQueuedRequest = 1;
  doors.mDoorState = FrontEndDoorWords::kOpening;
  extras::CueNamed(cFrontEndPage::kDoorOpenCue);
  GetTransitionDoors().mEndCueRequest = 1;
}

// Gives null without a display manager, without an object of that id, or when the object is of
// another type, so callers have to test the result.
cExtrasPage* FindExtrasPage() {
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) return nullptr;
  return dynamic_cast<cExtrasPage*>(display->FindObject(cExtrasPage::kPageID));
}

// ---- Host ----------------------------------------------------------------------------------

cExtrasMenu::cExtrasMenu() : cDisplayObject(kFullScreen, kID) {}

bool cExtrasMenu::HandleInput(const InputEvent& event) {
  return mpSubScreen != nullptr ? mpSubScreen->HandleInput(event) : true;
}

// Clearing the pointer matters as much as the removal: the page's input, accept and back tests
// take a non-null sub-screen to mean that the menu is covered.
void cExtrasMenu::DeleteSubScreen() {
  if (mpSubScreen != nullptr) RemoveChild(mpSubScreen, cDisplayObjectList::kRemoveDestroy);
  mpSubScreen = nullptr;
}

void cExtrasMenu::ShowSubScreen(int32_t category) {
  DeleteSubScreen();
  cDisplayObject* screen = nullptr;
  switch (category) {
    case 0: screen = new (std::nothrow) cExtrasPhotosScreen(); break;
    case 1: screen = new (std::nothrow) cExtrasMoviesScreen(); break;
    case 2: screen = new (std::nothrow) cExtrasBiosScreen(); break;
    default: return;
  }
  // The pointer is kept only when Add reports success; otherwise the host stays empty and answers
  // input itself.
  if (extras::Add(this, screen)) mpSubScreen = screen;
}

// ---- Page ----------------------------------------------------------------------------------

cExtrasPage::cExtrasPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, true) {
  extras::SearchPaths paths;
  const char* labels[kExtrasCategoryCount] = {};
  for (int32_t i = 0; i < kExtrasCategoryCount; ++i) labels[i] = kExtrasCategories[i].mpLabel;
  MenuFrameValues values;
  values.mPicture = "gui/options_garage";
  values.mTitle = "EXTRAS_TITLE";
  values.mItemCount = kExtrasCategoryCount;
  values.mLabels = labels;
  values.mFirstDescription = kExtrasCategories[0].mpDescription;
  values.mSpacing = 1.25f;
  values.mLegend[0] = {0, nullptr, 0.0f, 0.0f};
  values.mLegend[1] = {7, "SELECT", kLegendFade, kLegendFade};
  values.mLegend[2] = {6, "BACK", kLegendFade, kLegendFade};
  values.mLegendCount = 3;
  BuildMenuFrame(this, values, &mFrame);
  mpHost = new (std::nothrow) cExtrasMenu();
  extras::Add(this, mpHost);
  // The page opens on the movies, with their description.
  StepCategory(true);
  GetGameSetup().Reset();
}

// The count is added before the remainder because a negative dividend would give a negative index.
// With three categories, back from 0 gives (0 - 1 + 3) % 3 = 2 and forward from 2 gives 0.
// mCategory decides which screen is made, so the list and the description have to be stepped along
// with it here.
void cExtrasPage::StepCategory(bool forward) {
  mCategory = (mCategory + (forward ? 1 : -1) + kExtrasCategoryCount) % kExtrasCategoryCount;
  if (mFrame.mpList != nullptr) mFrame.mpList->Step(forward ? 1 : -1);
  mFrame.ShowDescription(kExtrasCategories[mCategory].mpDescription);
  extras::CueNavigate();
}

void cExtrasPage::EnterSubScreen() {
  ExtrasDoorsClose();
  mSubScreenMode = kEntering;
}

// The screens call this from their own HandleInput, so the screen is still running and must not be
// deleted here. Update deletes it once the doors are idle.
void cExtrasPage::LeaveSubScreen() {
  ExtrasDoorsClose();
  mSubScreenMode = kLeaving;
}

void cExtrasPage::SetMenuLegend() {
  if (mFrame.mpLegend == nullptr) return;
  mFrame.mpLegend->ClearEntries();
  mFrame.mpLegend->SetEntry(0, -1, true);
  mFrame.mpLegend->SetEntry(7, extras::TextId("SELECT"), true);
  mFrame.mpLegend->SetEntry(6, extras::TextId("BACK"), true);
}

void cExtrasPage::SetLegend(bool upDown, bool leftRight, bool select, bool back, bool strip) {
  cButtonLegend* legend = mFrame.mpLegend;
  if (legend == nullptr) return;
  legend->ClearEntries();
  if (strip) legend->SetEntry(0, -1, true);
  // The two direction flags share one d-pad entry: 14 for both, 12 for up and down alone, 13 for
  // left and right alone.
  if (upDown && leftRight) {
    legend->SetEntry(14, -1, true);
  } else if (upDown) {
    legend->SetEntry(12, -1, true);
  } else if (leftRight) {
    legend->SetEntry(13, -1, true);
  }
  if (select) legend->SetEntry(7, extras::TextId("SELECT"), true);
  if (back) legend->SetEntry(6, extras::TextId("BACK"), true);
  // Entries cleared above keep their widgets shown until refreshed (the
  // sub-screens' legends drew over the menu's Select).
  legend->Refresh();
}

UpdateResult cExtrasPage::Update(float dt) {
  if (mbInputReady == 0) mbInputReady = 1;
  cDSSlide* ticker = mFrame.mpTickerSlide;
  // The rewind needs mTriggered at 0 and sets it to 1, so it is not repeated on the following
  // frames. The test is for exactly 1.0, not for a value near it.
  if (ticker != nullptr && ticker->mProgress == 1.0f && ticker->mTriggered == 0) {
    ticker->mProgress = 0.0f;
    ticker->mAlphaFactor = 1.0f;
    ticker->mTriggered = 1;
  }
  // Read once, before the swap below starts the doors again. With the else-if, one call makes at
  // most one mode step, so an opening is finished by a later Update and not by the idle that began
  // it.
  const bool idle = ExtrasDoorsIdle();
  if ((mSubScreenMode == kOpeningScreen || mSubScreenMode == kOpeningMenu) && idle) {
    mSubScreenMode = mSubScreenMode == kOpeningScreen ? kScreen : kMenu;
  } else if ((mSubScreenMode == kEntering || mSubScreenMode == kLeaving) && idle) {
    const bool entering = mSubScreenMode == kEntering;
    if (mpHost != nullptr) {
      if (entering) {
        mpHost->ShowSubScreen(mCategory);
      } else {
        mpHost->DeleteSubScreen();
      }
      mpHost->SetVisible(entering);
    }
    // The legend is not among the hidden parts, because the sub-screens show their own entries in
    // it through SetLegend.
    for (cDisplayObject* part :
         {static_cast<cDisplayObject*>(mFrame.mpTitleBar), static_cast<cDisplayObject*>(mFrame.mpTicker),
          static_cast<cDisplayObject*>(mFrame.mpList), static_cast<cDisplayObject*>(mFrame.mpStrip)}) {
      if (part != nullptr) part->SetVisible(!entering);
    }
    if (ticker != nullptr) {
      ticker->SetEnabled(!entering);
      ticker->mTriggered = entering ? 0 : 1;
      if (!entering) {
        ticker->mProgress = 0.0f;
        ticker->mAlphaFactor = 1.0f;
      }
    }
    mSubScreenMode = entering ? kOpeningScreen : kOpeningMenu;
    ExtrasDoorsOpen();
    // Needed only on the way back: on entry the photo and movie screens have already set their
    // legend in their constructors, and a call here would overwrite it.
    if (!entering) SetMenuLegend();
  }
  return cFrontEndPage::Update(dt);
}

void cExtrasPage::Render(const cDisplayContext& context) {
  if (mFrame.mpLegend != nullptr) mFrame.mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cExtrasPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // The press that ends a movie is not meant for the page. It is taken here:
  // a press left unhandled goes on to the state as its action's message, and
  // B would leave the extras from inside a sub-screen.
  if (MoviePlayedFlag == 1) {
    MoviePlayedFlag = 0;
    return true;
  }
  if (event.mPressed == 0) return true;
  // The mode is tested as well as the sub-screen, since none exists yet while the doors close on
  // entry. The host's answer is dropped, so these presses count as handled.
  if ((mpHost != nullptr && mpHost->GetSubScreen() != nullptr) || mSubScreenMode != kMenu) {
    if (mpHost != nullptr) mpHost->HandleInput(event);
    return true;
  }
  const uint32_t action = event.mAction;
  if (action != kActionSelect && action != kActionCancel && action != kActionUp && action != kActionDown) return true;
  ControllerPortManager& ports = ControllerPortManager::Get();
  ports.Clear();
  ports.Add(event.mPlayer);
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  StepCategory(action == kActionDown);
  return true;
}

bool cExtrasPage::OnAccept(const InputEvent& event) {
  // Repeats HandleInput's tests for calls that do not come through it; a second accept during the
  // door movement is refused here too.
  if (mbInputReady == 0 || (mpHost != nullptr && mpHost->GetSubScreen() != nullptr) || mSubScreenMode != kMenu) {
    return false;
  }
  if (event.mPressed != 0) {
    // The list and the title bar do not slide in again on the way back.
    if (mFrame.mpListSlide != nullptr) mFrame.mpListSlide->SetEnabled(false);
    if (mFrame.mpTitleZoom != nullptr) mFrame.mpTitleZoom->SetEnabled(false);
    EnterSubScreen();
  }
  extras::CueAccept();
  return cDisplayObject::OnAccept(event);
}

bool cExtrasPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0 || (mpHost != nullptr && mpHost->GetSubScreen() != nullptr) || mSubScreenMode != kMenu) {
    return false;
  }
  extras::CueCancel();
  // Only a request is sent: the doors and the mode are left alone, unlike when a sub-screen is
  // left.
  SendMenuRequest(this, kCodeBack, GetID());
  // The display object's back is its accept, which here would run this
  // page's accept: the base accept is called directly.
  return cDisplayObject::OnAccept(event);
}
