// The pause menu: its pages, the volumes, the questions and every way out.
#include "hud/screens/cHudPauseMenu.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/frame/Frame.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Builds the in-game pause menu, one object reached through sMenu, and runs it from opening to
// resume, restart or quit. Setup functions fill mEntries with the rows that suit the session,
// BuildMenu turns them into a list, and Refresh matches title, volume lights and legend flags to
// the selected row. Input goes first to a visible statistics or trick list page, then to menu
// actions, then to volume steps. Opening pauses the game, mutes the streams and uncovers the
// bottom bar; a path that closes the menu has to undo all three.
cHudPauseMenu* sMenu = nullptr;
PauseTrickListFactory sTrickListFactory = nullptr;
PauseLevelStatsFactory sLevelStatsFactory = nullptr;

constexpr cARGB kOrange{1.0f, 0.463f, 0.008f, 1.0f};
const cRect kListRect{-0.463333f, -0.0558f, 0.666666f, 0.222222f};

// Gives null when there is no string table, so callers must accept a missing text; Refresh, for
// one, keeps the old title then.
const char* StringOf(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->GetString(table->FindIndexByName(name)) : nullptr;
}

int32_t StringIdOf(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

// The allocation zone the construction is booked under.
void Zone(const char* name) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetZoneName(name);
}

int32_t PauseGameMode() { return GetHudSwitches().mGameMode; }

int32_t LevelFromVolume(float volume) {
  const int32_t level = static_cast<int32_t>(volume * 9.0f);
  return level < 0 ? 0 : (level > cHudPauseMenu::kLevels ? cHudPauseMenu::kLevels : level);
}

// A non-zero first value, the id of the entity to be told, counts as set. SetupMainPage uses this
// to offer the quit entry, and OnAccept later reads both values to send the message.
bool HudOverrideSet() {
  cInGame* game = GetInGame();
  if (game == nullptr) return false;
  uint32_t first = 0, second = 0;
  game->GetHudOverride(&first, &second);
  return first != 0;
}

void SetGamePaused(bool paused) {
  if (cInGame* game = GetInGame()) game->SetPaused(paused);
}

Hud* BottomBarHud() { return GetViewportHud(0); }

template <typename T>
T* AddOwned(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (parent->AddChild(child, 0)) return child;
  delete child;
  return nullptr;
}

cDOWidget* PixelWidget(cDisplayObject* parent, float x, float y, float w, float h, const char* id, const char* texture,
                       const char* frame) {
  return AddOwned(parent, CreateSpriteWidget(x, y, w, h, id, texture, frame));
}

// Takes null, since a widget that could not be made stays null, and calls SetVisible only on a
// real change, so callers can repeat it each frame without setting off the visibility code again.
void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr && (object->mVisible != 0) != shown) object->SetVisible(shown);
}

}  // namespace

// Init reads both factories while the menu is being constructed, so they must be set before
// Create; setting one later does not add its page to a menu that already exists.
void SetPauseTrickListFactory(PauseTrickListFactory factory) { sTrickListFactory = factory; }
void SetPauseLevelStatsFactory(PauseLevelStatsFactory factory) { sLevelStatsFactory = factory; }

// Writes back only the menu's own level numbers. The sound system does not hear of it until
// ApplyLevel is called for each of the three kinds, as OnBack does.
void PauseVolumeSnapshot::Restore() const {
  if (mpMenu == nullptr) return;
  mpMenu->mEffectsLevel = mEffectsLevel;
  mpMenu->mMusicLevel = mMusicLevel;
  mpMenu->mSpeechLevel = mSpeechLevel;
}

cHudPauseMenu* cHudPauseMenu::Get() { return sMenu; }

// Returns the existing menu if there is one. The constructor itself sets sMenu, and the destructor
// clears it, so when the display manager refuses the object the delete also leaves sMenu null and
// a later call can try again.
cHudPauseMenu* cHudPauseMenu::Create() {
  if (sMenu != nullptr) return sMenu;
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) {
    DebugPrintf("Pause menu: no display manager; no menu made\n");
    return nullptr;
  }
  Zone("PauseMenuCreate");
  auto* menu = new (std::nothrow) cHudPauseMenu();
  Zone("");
  if (menu == nullptr) {
    DebugPrintf("Pause menu: no memory for the menu\n");
    return nullptr;
  }
  if (!display->AddObject(menu, 0)) {
    delete menu;
    return nullptr;
  }
  return sMenu;
}

cHudPauseMenu::cHudPauseMenu() : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_NONE") {
  sMenu = this;
  Init();
}

// The snapshot and the legend are not added through AddChild, so they are deleted here; the
// widgets made with AddOwned are left to the parent side.
cHudPauseMenu::~cHudPauseMenu() {
  delete mpSnapshot;
  delete mpLegend;
  if (sMenu == this) sMenu = nullptr;
}

// Returns null for an unknown kind. The objectives entry has two wordings, picked by the setup's
// mission type and not by the game mode.
const char* cHudPauseMenu::GetPauseEntryText(int32_t kind) {
  switch (kind) {
    case kResume: return StringOf("PAUSE_RESUME");
    case kRestart: return StringOf("PAUSE_RESTART");
    case kQuitMission: return StringOf("PAUSE_QUIT_MISSION");
    case kRetire: return StringOf("PAUSE_RETIRE");
    case kMusicVolume: return StringOf("PAUSE_MUSICVOL");
    case kEffectsVolume: return StringOf("PAUSE_SFXVOL");
    case kSpeechVolume: return StringOf("PAUSE_SPEECHVOL");
    case kObjectives:
      return StringOf(GetGameSetup().mMissionType == kMissionTypeRush ? "PAUSE_DEVILRUSH" : "PAUSE_DEPORTATION");
    case kSave: return StringOf("PAUSE_SAVE");
    case kBackToBike: return StringOf("PAUSE_BACK_TO_BIKE");
    case kOptions: return StringOf("PAUSE_OPTIONS");
    case kTrickList: return StringOf("PAUSE_TRICK_LIST");
    case kStatistics: return StringOf("STATS_STATS");
    default: return nullptr;
  }
}

// Builds everything once and leaves the menu hidden and unavailable; Open shows it later. Without
// a sound system the three levels start at 0.
void cHudPauseMenu::Init() {
  Zone("PauseMenuInit");
  GameSoundSystem* sound = GetGameSoundSystem();
  mPage = kPageMain;
  mEntryCount = 0;
  mMenuTextScale = 1.0f;
  mEffectsLevel = sound != nullptr ? LevelFromVolume(sound->GetEffectsVolume()) : 0;
  mMusicLevel = sound != nullptr ? LevelFromVolume(sound->GetMusicVolume()) : 0;
  mSpeechLevel = sound != nullptr ? LevelFromVolume(sound->GetSpeechVolume()) : 0;

  mpTint = new (std::nothrow) cDSSprite(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "GUI/gen_tint");
  if (mpTint != nullptr) {
    if (AddStrategy(mpTint, 0)) {
      // The picture is white: the colour darkens the screen.
      mpTint->SetColour(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
      delete mpTint;
      mpTint = nullptr;
    }
  }

  cRect marks{-1.0f, 0.5f, 2.0f, 0.5f};
  mpTyreMarks = AddOwned(this, new (std::nothrow) cDOWidget(marks, "ID_TYREMARKS", "gui/tyre_tread", nullptr, 1.0f));
  Show(mpTyreMarks, true);
  const float textSize = 0.75f * mMenuTextScale;
  cRect title{20.0f, 40.0f, 590.0f, 37.0f};
  PixelRectToScreenRect(&title, kLayoutWidth, kLayoutHeight);
  mpTitle = AddOwned(this, new (std::nothrow) cDOLabel(title, "ID_TITLETEXT", textSize, 0));
  if (mpTitle != nullptr && mpTitle->mpTextStrategy != nullptr) {
    mpTitle->mpTextStrategy->mTopColour = mpTitle->mpTextStrategy->mBottomColour = kOrange;
    mpTitle->mpTextStrategy->mLayout = 1;
    mpTitle->mpTextStrategy->SetTextSize(textSize);
  }
  mpTextBar = PixelWidget(this, 0.0f, 205.0f, 329.0f, 32.0f, "ID_TEXTBAR", "GUI/menu_bar1", nullptr);
  Show(mpTextBar, true);
  mpVolumePlus = PixelWidget(this, 550.0f, 182.0f, 20.0f, 19.0f, "ID_VOL_PLUS", "gui/fevolume", "plus");
  mpVolumeMinus = PixelWidget(this, 360.0f, 189.0f, 21.0f, 8.0f, "ID_VOL_MINUS", "gui/fevolume", "minus");
  mpVolumeBar = PixelWidget(this, 347.0f, 202.0f, 293.0f, 69.0f, "ID_VOL_BAR", "gui/fevolume", "bar");
  // Lit and unlit lights share the same places, 24 layout units apart: light 0 at x 360, light 3
  // at 432. Refresh shows one of each pair, so the two positions must stay equal.
  for (int32_t i = 0; i < kLights; ++i) {
    mpLightsOn[i] =
        PixelWidget(this, 360.0f + 24.0f * float(i), 211.0f, 20.0f, 46.0f, "ID_VOLUME_LIGHT_BAR", "gui/fevolume", "on");
  }
  for (int32_t i = 0; i < kLights; ++i) {
    mpLightsOff[i] = PixelWidget(this, 360.0f + 24.0f * float(i), 211.0f, 20.0f, 46.0f, "ID_VOLUME_LIGHT_BAR",
                                 "gui/fevolume", "off");
  }

  for (uint32_t& flag : mLegendFlags) flag = 1;
  mpLegend = new (std::nothrow) cButtonLegend(this);

  if (sTrickListFactory != nullptr) mpTrickListPage = sTrickListFactory();
  // An empty page stands in when no factory is set or it returns null, so the entry can still be
  // opened and left with Cancel.
  if (mpTrickListPage == nullptr) {
    mpTrickListPage = new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_TRICKLISTPAGE");
  }
  mpTrickListPage = AddOwned(this, mpTrickListPage);
  Show(mpTrickListPage, false);
  // Story mode's statistics page, when the front end installed its maker.
  if (sLevelStatsFactory != nullptr && PauseGameMode() == kGameModeStory) {
    mpStatsPage = AddOwned(this, sLevelStatsFactory());
    Show(mpStatsPage, false);
  }

  SetupMainPage(true);
  if (mpList != nullptr) {
    mpList->SetSelection(0);
    mpList->SetItemColours(0.949f, 0.863f, 0.663f, 1.0f, 0.949f, 0.863f, 0.663f, 1.0f);
    mpList->SetOtherItemColours(1.0f, 0.757f, 0.0118f, 1.0f, 1.0f, 0.757f, 0.0118f, 1.0f);
    mpList->SetMarkedItemColour(0.51f, 0.506f, 0.506f, 1.0f);
    mpList->FitTextScale();
    mpList->mFadeGain = 1.25f;
  }

  mZedOffset = -1.0f;
  mpFade = new (std::nothrow) cDSAlphaFade(kFadeSeconds, cDSAlphaFade::kFadeInAndOut);
  if (mpFade != nullptr && !AddStrategy(mpFade, 0)) {
    delete mpFade;
    mpFade = nullptr;
  }
  Show(mpList, false);
  Show(mpTitle, false);
  // The initializer follows the member order effects, music, speech, menu. The values are replaced
  // at each opening, so Back on the options page returns to the levels held when the menu opened.
  mpSnapshot = new (std::nothrow) PauseVolumeSnapshot{mEffectsLevel, mMusicLevel, mSpeechLevel, this};
  mTakesUnfocusedInput = 1;
  SetAvailable(false);
  cDisplayObject::SetVisible(false);
  Zone("");
}

void cHudPauseMenu::AddEntry(int32_t kind) {
  // An entry beyond kMaxEntries is dropped without a message, so a new entry kind may need a
  // larger limit.
  if (mEntryCount < kMaxEntries) mEntries[mEntryCount++] = kind;
}

// Chooses the rows anew on each call, because what is allowed depends on the mission, the vehicle,
// the save setting and the players at that moment. The order of the AddEntry calls is the row
// order. In story mode with no mission, vehicle change, saving, computer players or rush mission,
// it gives resume, objectives, statistics, trick list, options and retire: six entries.
void cHudPauseMenu::SetupMainPage(bool create) {
  Zone("PauseMenuSetup");
  const GameSession& session = GetGameSession();
  const int32_t mode = PauseGameMode();
  const bool computerPlayers = session.GetAIPlayerCount() > 0;
  const GameDataManager* profiles = GetGameDataManager();
  mPage = kPageMain;
  mEntryCount = 0;
  AddEntry(kResume);
  // Needs both a running mission and an entity to notify; without the entity, choosing the row
  // would have nobody to send the quit message to.
  if (session.IsMissionRunning() && HudOverrideSet()) AddEntry(kQuitMission);
  if (session.VehicleChange().CanChangeVehicle()) AddEntry(kBackToBike);
  if (profiles != nullptr && profiles->IsSavingEnabled() && mode != kGameModeMultiplayer) AddEntry(kSave);
  if (mode != kGameModeFreeRide && mode != kGameModeMultiplayer && !computerPlayers) AddEntry(kObjectives);
  if (mode == kGameModeStory) AddEntry(kStatistics);
  AddEntry(kTrickList);
  AddEntry(kOptions);
  AddEntry(kRetire);
  if (GetGameSetup().mMissionType == kMissionTypeRush || computerPlayers) AddEntry(kRestart);
  BuildMenu(create);
  Refresh();
  Zone("");
}

void cHudPauseMenu::SetupOptionsPage() {
  mPage = kPageOptions;
  mEntryCount = 0;
  AddEntry(kEffectsVolume);
  AddEntry(kMusicVolume);
  AddEntry(kSpeechVolume);
  BuildMenu(false);
  Refresh();
}

// Makes the list when create is set and otherwise rebuilds the existing one in place, then fills
// row i from mEntries[i]. That shared index is what lets GetSelectedEntry turn a selected row back
// into a kind.
void cHudPauseMenu::BuildMenu(bool create) {
  Zone("PauseMenuBuildMenu");
  // Five visible rows for five entries or more, otherwise three: the six entry main page shows
  // five, the options page with its three volumes shows three.
  const int32_t rows = mEntryCount >= 5 ? 5 : 3;
  const float textSize = 0.75f * mMenuTextScale;
  bool built = false;
  if (create || mpList == nullptr) {
    mpList = new (std::nothrow) cMenuList(0, kListRect, mEntryCount, 0, -0.9f, 1, textSize);
    built = mpList != nullptr && mpList->Build("Init\\White", mEntryCount, 0.0f, 256.0f, 16.0f, rows);
  } else {
    built = mpList->Rebuild("Init\\White", mEntryCount, 0.0f, 256.0f, 16.0f, rows, 1);
  }
  if (mpList != nullptr && built) {
    for (int32_t i = 0; i < mEntryCount; ++i) {
      mpList->SetItemString(GetPauseEntryText(mEntries[i]), i);
      mpList->SetItemState(i, 1);
      if (cDOWidget* item = mpList->GetItem(i)) {
        if (cDSText* caption = item->GetCaption()) {
          caption->mLayout = 2;
          caption->SetTextSize(textSize);
        }
      }
    }
    mpList->mOpaqueSprite = 1;
  }
  // A fresh list is attached only after it is filled. If attaching fails it is deleted and mpList
  // becomes null, which the other methods test for.
  if (create && mpList != nullptr && !AddChild(mpList, 0)) {
    delete mpList;
    mpList = nullptr;
  }
  Zone("");
}

// Returns -1 for no list, no entries or an index outside the current entries, a value the callers
// treat as no entry: LevelOf gives null for it and OnAccept takes its default case.
int32_t cHudPauseMenu::GetSelectedEntry() const {
  if (mpList == nullptr || mEntryCount == 0) return -1;
  const int32_t index = mpList->GetSelectedIndex();
  return index >= 0 && index < mEntryCount ? mEntries[index] : -1;
}

// Null means the kind is not a volume. Refresh and HandleVolumeInput use that as the test for a
// volume row, so a new volume kind must be added here as well as in ApplyLevel.
int32_t* cHudPauseMenu::LevelOf(int32_t kind) {
  switch (kind) {
    case kMusicVolume: return &mMusicLevel;
    case kEffectsVolume: return &mEffectsLevel;
    case kSpeechVolume: return &mSpeechLevel;
    default: return nullptr;
  }
}

// The casts only allow LevelOf to be shared with the code that changes levels; nothing is written
// here. Kinds without a level give -1, which cannot be mistaken for a level of 0.
int32_t cHudPauseMenu::GetVolumeLevel(int32_t kind) const {
  return const_cast<cHudPauseMenu*>(this)->LevelOf(kind) != nullptr ? *const_cast<cHudPauseMenu*>(this)->LevelOf(kind)
                                                                    : -1;
}

// Must run after each change of page, selection or level, since the display is derived from those
// three and not updated by them.
void cHudPauseMenu::Refresh() {
  const int32_t* level = LevelOf(GetSelectedEntry());
  const bool volume = level != nullptr;
  Show(mpVolumePlus, volume);
  Show(mpVolumeMinus, volume);
  Show(mpVolumeBar, volume);
  for (int32_t i = 0; i < kLights; ++i) {
    // The test on volume has to come first, because level is null on other rows. At level 3,
    // lights 0 to 2 are lit and the rest show their unlit picture.
    Show(mpLightsOn[i], volume && i < *level);
    Show(mpLightsOff[i], volume && i >= *level);
  }
  const char* title = nullptr;
  switch (mPage) {
    case kPageMain:
      title = StringOf("PAUSE_GAMEPAUSED");
      mLegendFlags[0] = 1;
      mLegendFlags[1] = 0;
      mLegendFlags[2] = 1;
      mLegendFlags[3] = 1;
      break;
    case kPageOptions:
      title = StringOf("PAUSE_OPTIONS");
      mLegendFlags[0] = volume ? 0 : 1;
      mLegendFlags[1] = volume ? 1 : 0;
      mLegendFlags[2] = 1;
      mLegendFlags[3] = 1;
      break;
    case kPageTrickList: {
      title = StringOf("PAUSE_TRICK_LIST");
      static bool sSaid = false;
      if (sTrickListFactory == nullptr && !sSaid) DebugPrintf("Pause menu: no trick list page installed\n");
      sSaid = true;
      break;
    }
    default: break;
  }
  if (title != nullptr && mpTitle != nullptr) {
    mpTitleText = title;
    mpTitle->SetText(mpTitleText);
  }
  // The list is touched only while the menu itself is showing; during opening, SetVisible shows it
  // a little later.
  if (mpList != nullptr && mVisible != 0) Show(mpList, mPage != kPageTrickList);
  Show(mpTrickListPage, mPage == kPageTrickList);
}

// The port is kept because HandleInput refuses events from other pads. mJustOpened is set before
// the menu shows, so the press that opened it cannot resume the game in the same frame.
void cHudPauseMenu::Open(int32_t port) {
  // The in-game state asks every frame while its pause waits for the menu.
  if (mVisible != 0) return;
  SetGamePaused(true);
  mPadPort = port;
  mJustOpened = 1;
  SetVisible(true);
}

// Showing does the whole opening: snapshot, muting, a fresh main page, fade and bottom bar. Hiding
// only hides; unpausing, restoring the streams and covering the bar again are up to Resume and
// AskQuit. Showing should go through Open, which returns if the menu is already up, since a second
// pass here would push the mute again.
void cHudPauseMenu::SetVisible(bool visible) {
  if (!visible) {
    cDisplayObject::SetVisible(false);
    return;
  }
  // Taken before any level can be changed, so the options page has something to return to on Back.
  if (mpSnapshot != nullptr) {
    mpSnapshot->mEffectsLevel = mEffectsLevel;
    mpSnapshot->mMusicLevel = mMusicLevel;
    mpSnapshot->mSpeechLevel = mSpeechLevel;
  }
  mOpenTimer = 0.0f;
  ControllerPortManager::Get().StopVibration(-1);
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PushMuteStreams();
  SetupMainPage(false);
  if (mpFade != nullptr) {
    mpFade->SetEnabled(true);
    mpFade->OnShow();
  }
  Show(mpList, true);
  Show(mpTitle, true);
  if (Hud* hud = BottomBarHud()) {
    // The hide counts nest: show as often as the bar is hidden.
    for (int32_t guard = 0; hud->IsElementHidden(kHudBottomCinemaBar) && guard < 64; ++guard) {
      hud->ShowElement(kHudBottomCinemaBar, false);
      ++mBottomBarUnhides;
    }
  }
  if (DisplayManager* display = DisplayManager::Get()) display->BringToFront(this);
  SetAvailable(true);
  cDisplayObject::SetVisible(true);
  DebugPrintf("Pause menu: opened with %d entries\n", static_cast<int>(mEntryCount));
}

UpdateResult cHudPauseMenu::Update(float dt) {
  float alpha = 0.0f;
  // While the menu is open the timer drives the tint, doubled so that it is full after half a
  // second: 0.1 s gives 0.2. Resume sets the timer to -1, and from then on the amount comes from
  // the fade strategy.
  if (mOpenTimer >= 0.0f) {
    mOpenTimer += dt;
    alpha = mOpenTimer * 2.0f < 1.0f ? mOpenTimer * 2.0f : 1.0f;
  } else {
    alpha = mpFade != nullptr ? mpFade->mAmount : 0.0f;
  }
  if (mpTint != nullptr) mpTint->mColour.a = kTintAlpha * alpha;
  // True only in the frame where the fade reaches full, thanks to the alpha kept from the previous
  // update, so the legend is set up once per fade and not every frame.
  if (alpha >= 1.0f && mPreviousFadeAlpha < 1.0f && mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendUpDown, -1, true);
    mpLegend->SetEntry(kLegendAllWays, -1, true);
    mpLegend->SetEntry(kLegendA, StringIdOf("SELECT"), true);
    mpLegend->SetEntry(kLegendB, StringIdOf("BACK"), true);
    for (int32_t entry : {kLegendUpDown, kLegendAllWays, kLegendA, kLegendB}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFadeSeconds);
    }
    for (int32_t entry : {kLegendA, kLegendB}) {
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFadeSeconds);
    }
    const int32_t entries[4] = {kLegendUpDown, kLegendAllWays, kLegendA, kLegendB};
    // The entries were all switched on above to give their icons and texts a fade; this second
    // pass applies the page's flags. The array order must match mLegendFlags: up and down, all
    // ways, A, B.
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t id = entries[i] == kLegendA   ? StringIdOf("SELECT")
                         : entries[i] == kLegendB ? StringIdOf("BACK")
                                                  : -1;
      mpLegend->SetEntry(entries[i], id, mLegendFlags[i] != 0);
    }
    mpLegend->SetEntryFlag(kLegendA, 1);
    Show(mpLegend, true);
  }
  mPreviousFadeAlpha = alpha;
  return cDisplayObject::Update(dt);
}

void cHudPauseMenu::Render(const cDisplayContext& context) {
  // The statistics page fades in over the menu: the entries would show
  // through it until it is opaque.
  const bool statsShown = mpStatsPage != nullptr && mpStatsPage->mVisible != 0;
  const bool shown = mPage != kPageTrickList && !statsShown;
  if (mpList != nullptr && (mpList->mVisible != 0) != shown && mVisible != 0) mpList->SetVisible(shown);
  Show(mpTextBar, shown);
  if (mpLegend != nullptr) mpLegend->Refresh();
  cDisplayObject::Render(context);
  // Once a frame has been drawn, Resume is no longer ignored.
  mJustOpened = 0;
}

// The order matters: a visible sub-page gets the event before the menu does, or one press would
// act on both. Releases skip the menu and volume handlers and go to the base class.
bool cHudPauseMenu::HandleInput(const InputEvent& event) {
  if (mDisplayState == INACTIVE || int32_t(event.mPlayer) != mPadPort) return false;
  // The statistics page takes the pad until it hides itself (B).
  if (mpStatsPage != nullptr && mpStatsPage->mVisible != 0) return mpStatsPage->HandleInput(event);
  if (mPage == kPageTrickList && mpTrickListPage != nullptr && mpTrickListPage->mVisible != 0) {
    if (event.mAction != kActionCancel) return mpTrickListPage->HandleInput(event);
    // Cancel is not passed to the trick list. The page is hidden and the event carries on to
    // OnBack, which still sees the trick list as the current page and sets up the main one.
    Show(mpTrickListPage, false);
  }
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  if (HandleMenuInput(event)) return true;
  if (HandleVolumeInput(event)) return true;
  return cDisplayObject::HandleInput(event);
}

bool cHudPauseMenu::HandleMenuInput(const InputEvent& event) {
  GameSoundSystem* sound = GetGameSoundSystem();
  switch (event.mAction) {
    case kActionSelect:
      if (sound != nullptr) sound->PlayUIAccept();
      return OnAccept(event);
    case kActionCancel:
      if (sound != nullptr) sound->PlayUIAccept();
      return OnBack(event);
    case kActionStart:
      if (sound != nullptr) sound->PlayUIAccept();
      // Resume does nothing while mJustOpened is set, so an early Start is swallowed; clearing the
      // flag afterwards lets the next press work.
      Resume();
      mJustOpened = 0;
      return true;
    case kActionUp:
      if (sound != nullptr) sound->PlayUINavigate();
      if (mpList != nullptr) mpList->SelectNext();
      Refresh();
      return true;
    case kActionDown:
      if (sound != nullptr) sound->PlayUINavigate();
      if (mpList != nullptr) mpList->SelectPrevious();
      Refresh();
      return true;
    default: return false;
  }
}

// Changes the selected volume by one level per press and applies it at once, so the player hears
// the result before accepting. On a row without a level it returns false and the event goes on to
// the base class.
bool cHudPauseMenu::HandleVolumeInput(const InputEvent& event) {
  if (event.mAction == kActionStart) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIAccept();
    Resume();
    mJustOpened = 0;
    return true;
  }
  if (event.mAction != kActionLeft && event.mAction != kActionRight) return false;
  const int32_t kind = GetSelectedEntry();
  int32_t* level = LevelOf(kind);
  if (level == nullptr) return false;
  if (event.mAction == kActionLeft) {
    if (*level > 0) --*level;
  } else if (*level < kLevels) {
    ++*level;
  } else {
    Refresh();
    return true;
  }
  ApplyLevel(kind);
  GameSoundSystem* sound = GetGameSoundSystem();
  // Raising the speech volume plays just the speech sample; lowering it plays the navigation sound
  // as well. The other two volumes use the navigation sound alone.
  if (sound != nullptr && (kind != kSpeechVolume || event.mAction == kActionLeft)) sound->PlayUINavigate();
  if (sound != nullptr && kind == kSpeechVolume) {
    // The previous sample is stopped first, so quick presses do not leave an old one running at
    // the start of the new one.
    sound->StopSpeechStream(true);
    char name[256] = "";
    sound->MakeSpeechStreamName(name, sizeof name, mRandom.GetInt(kSpeechKinds), -1, 0);
    if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 0, 0);
  }
  Refresh();
  return true;
}

void cHudPauseMenu::ApplyLevel(int32_t kind) {
  GameSoundSystem* sound = GetGameSoundSystem();
  const int32_t* level = LevelOf(kind);
  if (sound == nullptr || level == nullptr) return;
  const float volume = float(*level) / float(kLevels);
  if (kind == kEffectsVolume) sound->SetEffectsVolume(volume);
  if (kind == kMusicVolume) sound->SetMusicVolume(volume);
  if (kind == kSpeechVolume) sound->SetSpeechVolume(volume);
}

bool cHudPauseMenu::OnAccept(const InputEvent& event) {
  ReplayRecorder::Reset();
  const int32_t selected = mpList != nullptr ? mpList->GetSelectedIndex() : -1;
  // A marked row is not acted on here; its accept goes to the base class. The index is checked
  // against the list's own count before the marks array is read.
  const bool marked = mpList != nullptr && selected >= 0 && selected < mpList->mItemCount && mpList->mMarks &&
                      mpList->mMarks[size_t(selected)] != 0;
  if (mDisplayState == INACTIVE || event.mPressed == 0 || marked) return cDisplayObject::OnAccept(event);
  const int32_t entry = GetSelectedEntry();
  DebugPrintf("Pause menu: entry %d chosen on page %d\n", static_cast<int>(entry), static_cast<int>(mPage));
  switch (entry) {
    case kResume:
      Resume();
      mJustOpened = 0;
      return true;
    case kRestart: AskRestart(); return true;
    case kQuitMission: {
      // The game is resumed before the message goes out, so the entity receives it with the menu
      // closed. The id is read again and tested, as it may be 0 by now.
      Resume();
      // The running mission's entity named what quits it.
      uint32_t entity = 0, message = 0;
      if (cInGame* game = GetInGame()) game->GetHudOverride(&entity, &message);
      if (entity != 0) cMapEntity::SendMessageById(entity, message);
      return true;
    }
    case kRetire: AskQuit(); return true;
    case kMusicVolume:
    case kEffectsVolume:
    case kSpeechVolume:
      // The levels were applied as they were changed, so accepting only has to save and go back to
      // the main page.
      if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
      SetupMainPage(false);
      return true;
    case kObjectives:
      // The menu is not closed and the pause stays on while the objectives list is up. In modes
      // other than story and rush the press is taken without effect.
      if (PauseGameMode() == kGameModeStory || PauseGameMode() == kGameModeRush)
        GetGameSession().Viewports().ShowDeportationList(true);
      return true;
    case kSave:
      if (GameDataManager* profiles = GetGameDataManager()) profiles->OpenSaveDialog(1);
      return true;
    case kBackToBike:
      Resume();
      GetGameSession().VehicleChange().RequestVehicleChange(1, true);
      return true;
    case kOptions: SetupOptionsPage(); return true;
    case kTrickList:
      mPage = kPageTrickList;
      Refresh();
      return true;
    case kStatistics: {
      static bool sSaid = false;
      if (mpStatsPage != nullptr) {
        Show(mpStatsPage, true);
      } else if (!sSaid) {
        sSaid = true;
        DebugPrintf("Pause menu: no level statistics page installed; the entry opens nothing\n");
      }
      Refresh();
      return cDisplayObject::OnAccept(event);
    }
    default: return cDisplayObject::OnAccept(event);
  }
}

bool cHudPauseMenu::OnBack(const InputEvent& event) {
  if (mDisplayState == INACTIVE || event.mPressed == 0) return cDisplayObject::OnBack(event);
  switch (mPage) {
    case kPageMain: Resume(); return true;
    case kPageOptions:
      // Back discards the changes: Restore resets the numbers and the three ApplyLevel calls carry
      // them to the sound system. Without those calls the lights and the audible volume would
      // disagree.
      if (mpSnapshot != nullptr) mpSnapshot->Restore();
      ApplyLevel(kEffectsVolume);
      ApplyLevel(kMusicVolume);
      ApplyLevel(kSpeechVolume);
      SetupMainPage(false);
      return true;
    case kPageTrickList: SetupMainPage(false); return true;
    default: return cDisplayObject::OnBack(event);
  }
}

// Undoes exactly the shows counted at opening and leaves the count at 0, so a second call changes
// nothing. The count runs down even without a HUD, so it is not carried into the next opening.
void cHudPauseMenu::GiveBackBottomBar() {
  Hud* hud = BottomBarHud();
  for (; mBottomBarUnhides > 0; --mBottomBarUnhides) {
    if (hud != nullptr) hud->HideElement(kHudBottomCinemaBar, false);
  }
}

// Closes the menu and returns to play, undoing what opening did. It returns at once while
// mJustOpened is set, so callers cannot take it for granted that the menu has closed.
void cHudPauseMenu::Resume() {
  if (mJustOpened != 0) return;
  mOpenTimer = -1.0f;
  if (mpList != nullptr) mpList->SetSelection(0);
  GiveBackBottomBar();
  if (mpLegend != nullptr) {
    for (int32_t entry : {kLegendUpDown, kLegendAllWays, kLegendA, kLegendB}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(0.0f);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(0.0f);
    }
    mpLegend->ClearEntries();
    Show(mpLegend, false);
  }
  SetVisible(false);
  SetGamePaused(false);
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    sound->StopSpeechStream(true);
    // Pairs with the PushMuteStreams made when the menu was shown; leaving it out would keep the
    // streams muted during play.
    sound->PopStreamVolume();
  }
}

void cHudPauseMenu::AskRestart() {
  static const char* answers[2] = {nullptr, nullptr};
  auto* box = new (std::nothrow) cScalingMessageBox(2, 0, 0.0f, 0);
  if (box == nullptr) return;
  // The answer is read directly after Show, so this relies on Show returning only when the
  // question is over. Option 0 is yes; the starting -1 counts as a no if nothing was chosen.
  int32_t answer = -1;
  box->mDim = 1;
  box->mBackEnabled = 0;
  box->SetTitle(StringOf("PAUSE_RESTARTSURE"));
  answers[0] = StringOf("YES");
  answers[1] = StringOf("NO");
  box->AddOption(answers[0]);
  box->AddOption(answers[1]);
  box->SetSelection(0);
  box->SetResultTarget(&answer);
  box->Show();
  DebugPrintf("Pause menu: restart %s\n", answer == 0 ? "confirmed" : "declined");
  if (answer != 0) return;
  if (cInGame* game = GetInGame()) game->RequestRestart();
  Resume();
}

// On yes, carries out the closing steps itself instead of calling Resume, so mJustOpened cannot
// hold it up, and then leaves the session. Any other answer returns with the menu and the pause
// unchanged.
void cHudPauseMenu::AskQuit() {
  auto* box = new (std::nothrow) cScalingMessageBox(2, 1, 1.0f, 0);
  if (box == nullptr) return;
  int32_t answer = -1;
  box->mDim = 1;
  box->mBackEnabled = 0;
  box->SetTitle(StringOf("PAUSE_RETIRESURE"));
  box->AddOption(StringOf("YES"));
  box->AddOption(StringOf("NO"));
  box->SetSelection(0);
  box->SetResultTarget(&answer);
  box->Show();
  if (answer != 0) return;
  SetVisible(false);
  GiveBackBottomBar();
  SetGamePaused(false);
  MusicPlayer::MuteMusic();
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    sound->StopSpeechStream(true);
    // What opening muted is given back: the front end's music and cues
    // would stay silent otherwise.
    sound->PopStreamVolume();
  }
  // The reason tells the front end where to start, so it is set before ExitToFrontEnd is called.
  // Modes not named here, free ride among them, lead to the main menu.
  const int32_t mode = PauseGameMode();
  if (mode == kGameModeStory) {
    FrontEndEntryReason = kEntryLevelStats;
  } else if (mode == kGameModeMultiplayer) {
    FrontEndEntryReason = kEntryMultiplayerGameSelect;
  } else if (mode == kGameModeRush) {
    FrontEndEntryReason = kEntryGlobalAssault;
  } else {
    FrontEndEntryReason = kEntryMainMenu;
  }
  GetGameSession().ExitToFrontEnd(false);
}

// Opening brought this menu to the front of the display. With exactly three players the filler
// object is put back in front once the menu has gone; other player counts need nothing.
void cHudPauseMenu::OnBecomeInvisible() {
  cDisplayObject::OnBecomeInvisible();
  if (GetGameSetup().mPlayerCount != 3) return;
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) return;
  if (cDisplayObject* filler = display->FindObject("BLANK_VIEWPORT_FILLER")) display->BringToFront(filler);
}
