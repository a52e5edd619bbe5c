// The options menu: its items, the ticker and the choice.
#include "frontend/menus/cOptionSelectPage.h"

#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"

namespace {

struct Item {
  const char* mLabel;
  const char* mDescription;
  const char* mRequest;
};

// Entry 6 is an empty place that LookupOf steps over. Save and load have no request because
// OnAccept opens their dialogs itself.
constexpr Item kItems[8] = {
    {"OPTION_SELECT_JUKEBOX", "OPTION_SELECT_JUKEBOX_DESC", "ID_JUKEBOX_STATE"},
    {"OPTION_SELECT_CREDITS", "OPTION_SELECT_CREDITS_DESC", "ID_CREDITS_STATE"},
    {"OPTION_SELECT_GAME", "OPTION_SELECT_GAME_DESC", "ID_CONTROLLERSELECT_STATE"},
    {"OPTION_SELECT_SOUND", "OPTION_SELECT_SOUND_DESC", "ID_GAMEOPTIONSELECT_STATE"},
    {"OPTION_SELECT_SAVE", "OPTION_SELECT_SAVE_DESC", nullptr},
    {"OPTION_SELECT_LOAD", "OPTION_SELECT_LOAD_DESC", nullptr},
    {nullptr, nullptr, nullptr},
    {"OPTION_CENTRE_SCREEN", "OPTION_CENTRE_SCREEN_DESC", "ID_CENTRE_SCREEN_STATE"},
};

constexpr float kFade = 0.5f;  // seconds

}  // namespace

// Takes a look-up index, not a list position; a position has to go through LookupOf first. The gap
// at 6 gives null just as an index outside the table does.
const char* cOptionSelectPage::GetItemLabel(int32_t index) {
  return index >= 0 && index < 8 ? kItems[index].mLabel : nullptr;
}
const char* cOptionSelectPage::GetItemDescription(int32_t index) {
  return index >= 0 && index < 8 ? kItems[index].mDescription : nullptr;
}
const char* cOptionSelectPage::GetItemRequest(int32_t index) {
  return index >= 0 && index < 8 ? kItems[index].mRequest : nullptr;
}
int32_t cOptionSelectPage::LookupOf(int32_t position) {
  return position == kItemCount - 1 ? kCentreScreenLookup : position;
}

cOptionSelectPage::cOptionSelectPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  const char* labels[kItemCount] = {};
  // Turns list positions into table entries: positions 0 to 5 read the same entry, position 6
  // reads entry 7.
  for (int32_t i = 0; i < kItemCount; ++i) labels[i] = GetItemLabel(LookupOf(i));
  MenuFrameValues values;
  values.mStripID = "ID_BIKECHAIN";
  values.mPicture = "gui/options_garage";
  values.mTitle = "MISSSELECT_OPTIONS";
  values.mItemCount = kItemCount;
  values.mLabels = labels;
  values.mFirstDescription = GetItemDescription(0);
  values.mSpacing = 1.25f;
  values.mLegend[0] = {7, "SELECT", kFade, kFade};
  values.mLegend[1] = {6, "BACK", kFade, kFade};
  values.mLegend[2] = {12, nullptr, kFade, 0.0f};
  values.mLegend[3] = {0, nullptr, 0.0f, 0.0f};
  values.mLegendCount = 4;
  // Must run before the constructor returns, since labels is a local array that the values only
  // point to.
  BuildMenuFrame(this, values, &mFrame);
}

UpdateResult cOptionSelectPage::Update(float dt) {
  // The first update opens input; until then HandleInput, OnAccept and OnBack turn events away.
  if (mbInputReady == 0) mbInputReady = 1;
  mFrame.LoopTicker();
  return cFrontEndPage::Update(dt);
}

void cOptionSelectPage::Render(const cDisplayContext& context) {
  if (mFrame.mpLegend != nullptr) mFrame.mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cOptionSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  const uint32_t action = event.mAction;
  const bool used = action == kActionSelect || action == kActionCancel || action == kActionUp || action == kActionDown;
  // Releases and unused actions are consumed without touching the controller ports.
  if (event.mPressed == 0 || !used) return true;
  ControllerPortManager& ports = ControllerPortManager::Get();
  // Whoever pressed last becomes the only active controller, also for a mere move through the
  // list.
  ports.Clear();
  ports.Add(event.mPlayer);
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  if (action == kActionUp) {
    // Wraps at both ends, up from 0 to 6 and down from 6 to 0. The list is stepped on the same
    // press so that its highlight matches mSelected.
    mSelected = mSelected == 0 ? kItemCount - 1 : mSelected - 1;
    if (mFrame.mpList != nullptr) mFrame.mpList->Step(-1);
  } else {
    mSelected = mSelected == kItemCount - 1 ? 0 : mSelected + 1;
    if (mFrame.mpList != nullptr) mFrame.mpList->Step(1);
  }
  // mSelected is a list position, so it is converted before the table is read; at position 6 the
  // unconverted index would give a null description.
  mFrame.ShowDescription(GetItemDescription(LookupOf(mSelected)));
  PlayMenuNavigate();
  return true;
}

bool cOptionSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed != 0) {
    // A marked item answers with the cancel cue and stops here, before the slides are halted.
    if (mFrame.mpList != nullptr && mSelected < mFrame.mpList->mItemCount && mFrame.mpList->mMarks[mSelected] != 0) {
      PlayMenuCancel();
      return true;
    }
    mFrame.StopSlides();
    // From here on the table index counts, as kSaveItem, kLoadItem and GetItemRequest are all
    // based on it.
    const int32_t item = LookupOf(mSelected);
    GameDataManager* profiles = GetGameDataManager();
    if (item == kSaveItem || item == kLoadItem) {
      // Without a profile store, save and load open nothing and only the accept cue is heard.
      if (profiles != nullptr) {
        // Saving is switched on before either dialog opens, for a load as well as for a save.
        profiles->SetSavingEnabled(true);
        if (item == kSaveItem) {
          profiles->OpenSaveDialog(1, false);
        } else {
          profiles->OpenLoadDialog(0);
        }
      }
    } else if (const char* request = GetItemRequest(item)) {
      // Carries the name of the item's state, where OnBack sends the page's own ID with 1 as the
      // second argument.
      SendMenuRequest(this, 0, request);
    }
  }
  // Common to requests and dialogs; after save or load it sounds once the dialog call has
  // returned.
  PlayMenuAccept();
  return cDisplayObject::OnAccept(event);
}

bool cOptionSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  SendMenuRequest(this, 1, GetID());
  PlayMenuCancel();
  // The display object's back is its accept, which here would run this
  // page's accept: its base is called directly.
  return cDisplayObject::OnAccept(event);
}
