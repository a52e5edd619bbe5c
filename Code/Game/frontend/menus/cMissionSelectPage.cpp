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
#include "game/controls/ControllerPortManager.h"
#include "game/profiles/GameDataManager.h"
#include "game/session/GameSetup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

uint32_t DeveloperSwitch = 0;

namespace {

struct Item {
  const char* mLabel;
  const char* mDescription;
  const char* mRequest;
};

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
constexpr const char* kPictureFormat = "GUI/Storymode_%s";
const cARGB kTextColour{0.949f, 0.863f, 0.663f, 1.0f};
const cRect kListRect{-0.463333f, -0.035f, 0.666666f, 0.222222f};
constexpr float kListFromX = -0.463333f;
constexpr float kListFromY = 1.222222f;
constexpr float kSlideSeconds = 0.5f;
constexpr int32_t kLegendA = 7;
constexpr int32_t kLegendStrip = 0;
constexpr float kLegendFade = 1.0f;  // seconds
constexpr float kZed = -0.1f;
constexpr int32_t kModeStory = 0;
constexpr int32_t kModeRush = 1;
constexpr int32_t kModeFreeRide = 2;
constexpr int32_t kModeMultiplayer = 5;

StringTable* Strings() { return GetStringTable(); }

const char* StringOf(const char* name) {
  StringTable* table = Strings();
  return table != nullptr && name != nullptr ? table->GetString(table->FindIndexByName(name)) : nullptr;
}

int32_t StringIdOf(const char* name) {
  StringTable* table = Strings();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

// The five progress switches of the game setup.
void SetProgressSwitches(uint32_t on, bool advanceStory) {
  GameSetup& setup = GetGameSetup();
  setup.mRecordStats = on;
  setup.mTrackLevelTime = on;
  setup.mUnlockListeners = on;
  setup.mSaveLevelState = on;
  if (advanceStory) setup.mStoryRace = on;
}

// The unlock notices are not built yet: said once.
void ShowNextUnlockNotice() {
  static bool sSaid = false;
  if (sSaid) return;
  sSaid = true;
  DebugTrace("Main menu: the unlock manager's notices: not built yet\n");
}

template <typename T>
bool AddOwned(cDisplayObject* page, T*& child) {
  if (child == nullptr) return false;
  if (page->AddChild(child, 0)) return true;
  delete child;
  child = nullptr;
  return false;
}

}  // namespace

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
  mItemCount = DeveloperSwitch != 0 ? kDeveloperItemCount : kItemCount;
  mPageTime = 0.0f;
  mIdleTime = 0.0f;
  mSelected = 0;
  mIdleLimit = kIdleLimit;
  mAttractRequested = 0;
  SetBackground(kBackground);

  mpTitleBar = CreateSpriteWidget(0.0f, 196.0f, 338.0f, 36.0f, "ID_TEXTBAR", "GUI/menu_bar1", nullptr);
  cRect wire{0.0f, 300.0f, 640.0f, 128.0f};
  PixelRectToScreenRect(&wire, kLayoutWidth, kLayoutHeight);
  mpBarbedWire = new (std::nothrow) cDOWidget(wire, "ID_BARBEDWIRE", "gui/bike_chain_narrow", 5.0f, 1.0f, 1.0f);
  // The current profile's level, level 0 without one.
  int32_t level = 0;
  if (GameDataManager* profiles = GetGameDataManager()) {
    if (const ProfileRecord* profile = profiles->GetCurrentProfile()) level = int32_t(profile->mStoryLevel);
  }
  const LevelInfo* info = GameDataManager::GetLevelInfo(level);
  std::snprintf(mPictureName, sizeof mPictureName, kPictureFormat, info != nullptr ? info->mName : "");
  mpPicture = CreateSpriteWidget(347.0f, 0.0f, 293.0f, 480.0f, "ID_PIC", mPictureName, nullptr);

  const int32_t titleId = StringIdOf("MISSSELECT_TITLE");
  if (titleId >= 0) SetTitle(uint32_t(titleId), 0);

  mpTicker =
      new (std::nothrow) cDOLabel(cRect{kTickerX, kTickerY, 4.0f, kTickerHeight}, "ID_SCROLLINGTEXT", kTickerScale, 0);
  if (mpTicker != nullptr && mpTicker->mpTextStrategy != nullptr) {
    mpTicker->mpTextStrategy->mTopColour = mpTicker->mpTextStrategy->mBottomColour = kTextColour;
  }

  mpList = new (std::nothrow) cMenuList(0, kListRect, mItemCount, 0, 0.66f, 1, 0.85f);
  if (mpList != nullptr && mpList->Build("Init\\White", mItemCount, 0.0f, 256.0f, 16.0f, 5)) {
    for (int32_t i = 0; i < mItemCount; ++i) {
      mpLabels[i] = StringOf(kItems[i].mLabel);
      mpList->SetItemString(mpLabels[i], i);
      mpList->SetItemState(i, 1);
    }
    mpList->SetSelection(0);
    // The highlighted item in gold, the others in the text colour.
    mpList->SetItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetOtherItemColours(kTextColour.r, kTextColour.g, kTextColour.b, 1.0f, kTextColour.r, kTextColour.g,
                                kTextColour.b, 1.0f);
    mpList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    mpList->FitTextScale();
    mpList->mSpacing = 0.5f;
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendA, StringIdOf("SELECT"), true);
    mpLegend->SetEntry(kLegendStrip, -1, true);
    if (cDOWidget* icon = mpLegend->GetEntryIcon(kLegendA)) icon->SetAlphaFade(kLegendFade);
    if (cDOLabel* text = mpLegend->GetEntryText(kLegendA)) text->SetAlphaFade(kLegendFade);
  }

  // Picture, wire, ticker, title bar, legend, list.
  if (AddOwned(this, mpPicture)) mpPicture->SetVisible(true);
  AddOwned(this, mpBarbedWire);
  AddOwned(this, mpTicker);
  if (AddOwned(this, mpTitleBar)) mpTitleBar->SetVisible(true);
  AddOwned(this, mpLegend);
  if (mpList != nullptr && !AddChild(mpList, cDisplayObjectList::kAddWithFocus)) {
    delete mpList;
    mpList = nullptr;
  }

  if (mpTitleBar != nullptr) {
    mpTitleZoom = new (std::nothrow) cDSSlideAndZoom(kSlideSeconds, 0.0f, 0.0f, 0.001f, cDSSlideAndZoom::kScaleBoth);
    if (mpTitleZoom != nullptr && !mpTitleBar->AddStrategy(mpTitleZoom, cDisplayObject::kStrategyAtFront)) {
      delete mpTitleZoom;
      mpTitleZoom = nullptr;
    }
  }
  if (mpList != nullptr) {
    mpListSlide = new (std::nothrow) cDSSlide(kListFromX, kListFromY, 1, kSlideSeconds, cDSSlide::kSlideIn, 0.0f);
    if (mpListSlide != nullptr && !mpList->AddStrategy(mpListSlide, 0)) {
      delete mpListSlide;
      mpListSlide = nullptr;
    }
  }
  if (mpTicker != nullptr) {
    mpTickerSlide = new (std::nothrow) cDSSlide(1.0f, kTickerY, 1, kTickerSeconds, cDSSlide::kSlideWhenTriggered, 0.0f);
    if (mpTickerSlide != nullptr && !mpTicker->AddStrategy(mpTickerSlide, 0)) {
      delete mpTickerSlide;
      mpTickerSlide = nullptr;
    }
  }
  RestartTicker(0);
  if (mpTickerSlide != nullptr) mpTickerSlide->mTriggered = 1;
  mZedOffset = kZed;
  GetGameSetup().Reset();
}

void cMissionSelectPage::RestartTicker(int32_t item) {
  if (mpTicker == nullptr) return;
  mpTickerText = StringOf(GetItemDescription(item));
  mpTicker->SetText(mpTickerText);
  float width = 0.0f;
  if (cTextRenderer* r = GetTextRenderer(); r != nullptr && mpTickerText != nullptr) {
    r->mpFont = r->GetFontRegister(0);
    r->mXScale = r->mYScale = kTickerScale;
    cTextRenderer::Bounds bounds;
    if (r->MeasureText(mpTickerText, &bounds)) width = bounds.mWidth;
  }
  mpTicker->SetPosition(kTickerX, kTickerY);
  mpTicker->SetSize(width, kTickerHeight);
  if (mpTicker->mpTextStrategy != nullptr) mpTicker->mpTextStrategy->SetTextSize(kTickerScale);
}

UpdateResult cMissionSelectPage::Update(float dt) {
  if (mAttractRequested != 0)
    mAttractRequested = 0;
  else
    mIdleTime += dt;
  mPageTime += dt;
  if (mPageTime > kUnlockNoticeAfter) ShowNextUnlockNotice();
  if (mIdleTime > mIdleLimit) {
    std::memcpy(mMovieName, kAttractMovie, std::strlen(kAttractMovie) + 1);
    if (MakeMoviePath(mMovieName, sizeof mMovieName)) SetPendingMovie(mMovieName);
    mAttractRequested = 1;
    mIdleTime = 0.0f;
    mbInputReady = 0;
  } else {
    mbInputReady = 1;
  }
  if (mpList != nullptr && mItemCount > kMultiplayerItem) {
    mpList->SetItemData(kMultiplayerItem, ControllerPortManager::Get().GetConnectedCount() <= 1 ? 1 : 0);
  }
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
  if (MoviePlayedFlag == 1) {
    MoviePlayedFlag = 0;
    return false;
  }
  const uint32_t action = event.mAction;
  const bool used = action == kActionSelect || action == kActionCancel || action == kActionUp || action == kActionDown;
  if (event.mPressed == 0 || !used) return true;
  ControllerPortManager& ports = ControllerPortManager::Get();
  ports.Clear();
  ports.Add(event.mPlayer);
  mIdleTime = 0.0f;
  if (action == kActionSelect) return OnAccept(event);
  if (action == kActionCancel) return OnBack(event);
  if (action == kActionUp) {
    mSelected = mSelected == 0 ? mItemCount - 1 : mSelected - 1;
    if (mpList != nullptr) mpList->SelectPrevious();
  } else {
    mSelected = mSelected == mItemCount - 1 ? 0 : mSelected + 1;
    if (mpList != nullptr) mpList->SelectNext();
  }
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
  const cGenString sender(mID);
  SendMessage(cDisplayMessage(sender.Text(), 0, 0, 0, 0, 0.0f, name), 0);
}

bool cMissionSelectPage::OnAccept(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  GameSoundSystem* sound = GetGameSoundSystem();
  if (event.mPressed != 0) {
    if (mpList != nullptr && mSelected == kMultiplayerItem && mpList->mItemCount > kMultiplayerItem &&
        mpList->mMarks[kMultiplayerItem] != 0) {
      if (sound != nullptr) sound->PlayUICancel();
      return true;
    }
    for (cDisplayStrategy* strategy :
         {static_cast<cDisplayStrategy*>(mpTickerSlide), static_cast<cDisplayStrategy*>(mpListSlide),
          static_cast<cDisplayStrategy*>(mpTitleZoom)}) {
      if (strategy != nullptr) strategy->SetEnabled(false);
    }
    GameSetup& setup = GetGameSetup();
    switch (mSelected) {
      case 0:
        CurrentGameMode = kModeStory;
        setup.mMissionType = 1;
        SetProgressSwitches(1, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 1:
        CurrentGameMode = kModeRush;
        setup.mMissionType = 18;
        SetProgressSwitches(0, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 2:
        CurrentGameMode = kModeFreeRide;
        setup.mMissionType = 2;
        SetProgressSwitches(0, true);
        setup.mSelections[0].mPort = event.mPlayer;
        break;
      case 3:
        SetProgressSwitches(0, false);
        CurrentGameMode = kModeMultiplayer;
        break;
      case 6: SetProgressSwitches(0, true); break;
      default: break;
    }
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
  return new (std::nothrow) cMissionSelectPage(pageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
}

}  // namespace

void InstallMenuPages() { SetFrontEndPageMaker(10, &MakeMissionSelectPage); }
