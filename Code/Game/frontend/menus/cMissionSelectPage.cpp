// The main menu page: its build, the idle attract movie, the ticker and
// the choice of a mode.
#include "frontend/menus/cMissionSelectPage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "frontend/menus/MenuFrame.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

// Builds and runs the main menu, from a fixed table of items to the request that opens the chosen
// one. Build lays out the shared menu frame and copies its widget pointers into the page. Update
// then counts the idle and page times, starts the attract movie, keeps the multiplayer mark
// current and loops the ticker, and it also decides whether input is open. HandleInput makes the
// pressing controller the active one and either moves the selection or passes to OnAccept or
// OnBack. OnAccept fills the game setup, which Build has reset, before it sends the request.
uint32_t DeveloperSwitch = 0;

namespace {

struct Item {
  const char* mLabel;
  const char* mDescription;
  const char* mRequest;
};

// The position in this table is the item's number everywhere: kMultiplayerItem and the cases in
// OnAccept depend on it. The developer menu stands last so that a count of six simply leaves it
// out.
constexpr Item kItems[cMissionSelectPage::kDeveloperItemCount] = {
    {"MISSSELECT_STORYMODE", "STORYMODE_DESC", "ID_STORYMODE_STATE"},
    {"MISSSELECT_DEVILRUSH", "MISSSELECT_DEVILRUSH_DESC", "ID_DEVILRUSH_STATE"},
    {"MISSSELECT_FREERIDE", "FREERIDE_DESC", "ID_FREERIDE_STATE"},
    {"MISSSELECT_MULTIPLAYER", "MULTIPLAYER_DESC", "ID_MULTIPLAYERJOIN_STATE"},
    {"MISSSELECT_EXTRAS", "EXTRAS_DESC", "ID_EXTRAS_STATE"},
    {"MISSSELECT_OPTIONS", "MISSSELECT_OPTIONS_DESC", "ID_OPTIONSELECT_STATE"},
    {"MISSSELECT_DEVMENU", "MISSSELECT_DEVMENU_DESC", "ID_DEVMENU_STATE"},
};

constexpr const char* kBackground = "gui/bground_texture1";
// The name precision keeps the text within the 64-byte buffer.
constexpr const char* kPictureFormat = "GUI/Storymode_%.49s";
constexpr int32_t kLegendA = 7;
constexpr int32_t kLegendStrip = 0;
constexpr float kLegendFade = 1.0f;  // seconds

// The five progress switches of the game setup.
void SetProgressSwitches(uint32_t on, bool advanceStory) {
  GameSetup& setup = GetGameSetup();
  setup.mRecordStats = on;
  setup.mTrackLevelTime = on;
  setup.mUnlockListeners = on;
  setup.mSaveLevelState = on;
  // When advanceStory is false, mStoryRace keeps its present value. When it is true, the field
  // follows the first argument, so (0, true) clears it.
  if (advanceStory) setup.mStoryRace = on;
}

}  // namespace

// The range is that of the whole table, so index 6 has an answer even while the page lists six
// items.
const char* cMissionSelectPage::GetItemLabel(int32_t index) {
  return index >= 0 && index < kDeveloperItemCount ? kItems[index].mLabel : nullptr;
}
const char* cMissionSelectPage::GetItemDescription(int32_t index) {
  return index >= 0 && index < kDeveloperItemCount ? kItems[index].mDescription : nullptr;
}
const char* cMissionSelectPage::GetItemRequest(int32_t index) {
  return index >= 0 && index < kDeveloperItemCount ? kItems[index].mRequest : nullptr;
}

cMissionSelectPage::cMissionSelectPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  Build();
}

cMissionSelectPage::~cMissionSelectPage() = default;

void cMissionSelectPage::Build() {
  // Read once for each build: a later change of the switch does not alter a page that already
  // stands.
  mItemCount = DeveloperSwitch != 0 ? kDeveloperItemCount : kItemCount;
  mPageTime = 0.0f;
  mIdleTime = 0.0f;
  mSelected = 0;
  mIdleLimit = kIdleLimit;
  mAttractRequested = 0;
  // The current profile's level, level 0 without one.
  int32_t level = 0;
  if (GameDataManager* profiles = GetGameDataManager()) {
    if (const ProfileRecord* profile = profiles->GetCurrentProfile()) level = int32_t(profile->mStoryLevel);
  }
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  // The prefix takes 14 characters, the name at most 49 and the terminator 1, which makes exactly
  // 64. With no level information the name part stays empty.
  std::snprintf(mPictureName, sizeof mPictureName, kPictureFormat, info != nullptr ? info->mName : "");

  const char* labels[kDeveloperItemCount] = {};
  // All seven labels are filled in; mItemCount tells the frame how many of them to use.
  for (int32_t i = 0; i < kDeveloperItemCount; ++i) labels[i] = kItems[i].mLabel;
  MenuFrameValues values;
  values.mBackground = kBackground;
  values.mPicture = mPictureName;
  values.mTitle = "MISSSELECT_TITLE";
  values.mItemCount = mItemCount;
  values.mLabels = labels;
  values.mFirstDescription = kItems[0].mDescription;
  values.mSpacing = 0.5f;
  values.mLegend[0] = {kLegendA, "SELECT", kLegendFade, kLegendFade};
  values.mLegend[1] = {kLegendStrip, nullptr, 0.0f, 0.0f};
  values.mLegendCount = 2;
  // This frame is local and ends with Build, so each pointer needed later is copied into a member
  // below.
  MenuFrame frame;
  BuildMenuFrame(this, values, &frame);
  mpList = frame.mpList;
  mpTitleBar = frame.mpTitleBar;
  mpBarbedWire = frame.mpStrip;
  mpPicture = frame.mpPicture;
  mpLegend = frame.mpLegend;
  mpTicker = frame.mpTicker;
  mpTickerSlide = frame.mpTickerSlide;
  mpListSlide = frame.mpListSlide;
  mpTitleZoom = frame.mpTitleZoom;
  mpTickerText = frame.mpTickerText;
  for (int32_t i = 0; i < mItemCount; ++i) mpLabels[i] = frame.mpLabels[i];
  // Clears what an earlier choice left in the setup, so that OnAccept fills it from a fresh start.
  GetGameSetup().Reset();
}

void cMissionSelectPage::RestartTicker(int32_t item) {
  // A temporary frame that holds just the ticker lends its restart code to this page, which keeps
  // no MenuFrame of its own.
  MenuFrame frame;
  frame.mpTicker = mpTicker;
  frame.RestartTicker(GetItemDescription(item));
  mpTickerText = frame.mpTickerText;
}

UpdateResult cMissionSelectPage::Update(float dt) {
  // The update after a movie request clears the flag and leaves its dt out of the idle time, so
  // the count begins again from 0.
  if (mAttractRequested != 0)
    mAttractRequested = 0;
  else
    mIdleTime += dt;
  mPageTime += dt;
  if (mPageTime > kUnlockNoticeAfter) UnlockManager::Get().ShowPendingNotice();
  if (mIdleTime > mIdleLimit) {
    // The short name is copied afresh each time because MakeMoviePath works on this same buffer.
    std::memcpy(mMovieName, kAttractMovie, std::strlen(kAttractMovie) + 1);
    if (MakeMoviePath(mMovieName, sizeof mMovieName)) SetPendingMovie(mMovieName);
    mAttractRequested = 1;
    mIdleTime = 0.0f;
    // Closes input for the update that asks for the movie; the next update opens it again.
    mbInputReady = 0;
  } else {
    mbInputReady = 1;
  }
  // Repeated on each update, so a controller connected or removed while the menu is open counts at
  // once. One controller or none gives 1, two or more give 0.
  if (mpList != nullptr && mItemCount > kMultiplayerItem) {
    mpList->SetItemData(kMultiplayerItem, ControllerPortManager::Get().GetConnectedCount() <= 1 ? 1 : 0);
  }
  // Progress 0 or 1 means the slide rests at its start or its end; it is then rewound and
  // triggered, which makes the ticker loop. A slide under way is left alone.
  if (mpTickerSlide != nullptr && (mpTickerSlide->mProgress == 0.0f || mpTickerSlide->mProgress == 1.0f)) {
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
    mpTickerSlide->mTriggered = 1;
  }
  // The page time is counted above: the base display object update only.
  return cDisplayObject::Update(dt);
}

void cMissionSelectPage::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}

bool cMissionSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // Tested before the kind of event is looked at, so a release also uses up the flag.
  if (MoviePlayedFlag == 1) {
    MoviePlayedFlag = 0;
    return false;
  }
  const uint32_t action = event.mAction;
  const bool used = action == kActionSelect || action == kActionCancel || action == kActionUp || action == kActionDown;
  if (event.mPressed == 0 || !used) return true;
  ControllerPortManager& ports = ControllerPortManager::Get();
  // The controller that made the press becomes the only active port. Releases and unused actions
  // have returned above, so they change neither the ports nor the idle time.
  ports.Clear();
  ports.Add(event.mPlayer);
  mIdleTime = 0.0f;
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  if (action == kActionUp) {
    // Wraps on mItemCount, not on a constant: up from item 0 goes to 5, or to 6 with the developer
    // menu listed.
    mSelected = mSelected == 0 ? mItemCount - 1 : mSelected - 1;
    if (mpList != nullptr) mpList->Step(-1);
  } else {
    mSelected = mSelected == mItemCount - 1 ? 0 : mSelected + 1;
    if (mpList != nullptr) mpList->Step(1);
  }
  // The slide is rewound first, the text is changed next and the slide is triggered last, so the
  // new description starts from the beginning.
  if (mpTickerSlide != nullptr) {
    mpTickerSlide->mProgress = 0.0f;
    mpTickerSlide->mAlphaFactor = 1.0f;
  }
  RestartTicker(mSelected);
  if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUINavigate();
  return true;
}

void cMissionSelectPage::SendRequest(const char* name) {
  // A named local, so the text it hands to the message stays valid until SendMessage returns.
  const cGenString sender(mID);
  SendMessage(cDisplayMessage(sender.Text(), 0, 0, 0, 0, 0.0f, name), 0);
}

bool cMissionSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  GameSoundSystem* sound = GetGameSoundSystem();
  if (event.mPressed != 0) {
    // Checked before anything is changed, so a refused choice leaves the slides running and the
    // setup untouched.
    if (mpList != nullptr && mSelected == kMultiplayerItem && mpList->mItemCount > kMultiplayerItem &&
        mpList->mMarks[kMultiplayerItem] != 0) {
      if (sound != nullptr) sound->PlayUICancel();
      return true;
    }
    // The casts give the three pointers one common type, which the braced list needs.
    for (cDisplayStrategy* strategy :
         {static_cast<cDisplayStrategy*>(mpTickerSlide), static_cast<cDisplayStrategy*>(mpListSlide),
          static_cast<cDisplayStrategy*>(mpTitleZoom)}) {
      if (strategy != nullptr) strategy->SetEnabled(false);
    }
    GameSetup& setup = GetGameSetup();
    // Extras and options (4 and 5) leave the setup as it is. Multiplayer sets no mission type and
    // no port, and the developer menu keeps the current game mode.
    switch (mSelected) {
      case 0:
        CurrentGameMode = kGameModeStory;
        setup.mMissionType = 1;
        SetProgressSwitches(1, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 1:
        CurrentGameMode = kGameModeRush;
        setup.mMissionType = 18;
        SetProgressSwitches(0, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 2:
        CurrentGameMode = kGameModeFreeRide;
        setup.mMissionType = 2;
        SetProgressSwitches(0, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 3:
        SetProgressSwitches(0, false);
        CurrentGameMode = kGameModeMultiplayer;
        break;
      case 6: SetProgressSwitches(0, true); break;
      default: break;
    }
    // Sent after the setup is filled, so the state that receives the request finds it complete.
    SendRequest(GetItemRequest(mSelected));
  }
  if (sound != nullptr) sound->PlayUIAccept();
  return cDisplayObject::OnAccept(event);
}

bool cMissionSelectPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUICancel();
  // The base's back is its accept, called past this page's own accept,
  // which would send a request.
  return cDisplayObject::OnAccept(event);
}

namespace {

cDisplayObject* MakeMissionSelectPage(const char* pageID, const int32_t*, int32_t) {
  // A failed allocation yields null, which is handed on to the caller.
  return new (std::nothrow) cMissionSelectPage(pageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
}

}  // namespace

void InstallMenuPages() {
  SetFrontEndPageMaker(kFrontEndStateMainMenu, &MakeMissionSelectPage);
  InstallOptionPages();
}
