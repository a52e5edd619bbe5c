// The front-end state base: the table of states, the shared request words,
// state creation and the door seam.
#include "frontend/spine/cFrontEndState.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/loading/Loading.h"
#include "frontend/spine/FrontEndTransitions.h"
#include "frontend/spine/FrontEndWords.h"
#include "frontend/spine/cFrontEnd.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/pages/Pages.h"
#include "gui/strategies/Strategies.h"

namespace {

// Builds front-end states from a fixed table and moves between them behind closing doors.
// CreateByIndex turns an index into a state, whose constructor asks the registered maker for a
// page and hands it to the display. RequestStateChange stores the wish in one shared queue and
// starts the doors; DoorStep moves them on each update and, once they are shut, either has
// CreateStateByIndex give the next state to the machine or starts the game. Page makers must be
// registered before a state is built, or it has no page.
struct StateEntry {
  const char* mName;
  const char* mClass;
  const char* mPageID;
};

// State 7 carries neutral names.
constexpr StateEntry kStates[kFrontEndStateCount] = {
    {"ID_LANGUAGESELECT_STATE", "cLanguageSelectState", "ID_LANGUAGESELECT_PAGE"},
    {"ID_TESTINGHZ_STATE", "cTestingHzState", "ID_LANGUAGESELECT_PAGE"},
    {"ID_PUBLISHERSPLASH_STATE", "cPublisherSplashState", "ID_MANUFACTURERSPLASH_PAGE"},
    {"ID_QUENTASPLASH_STATE", "cQuentaSplashState", "ID_QUENTASPLASH_PAGE"},
    {"ID_HALVARSPLASH_STATE", "cHalvarSplashState", "ID_HALVARSPLASH_PAGE"},
    {"ID_ZORVEXLEGAL_STATE", "cZorvexLegalState", "ID_ZORVEXLEGAL_PAGE"},
    {"ID_NOTATHOME_STATE", "cNotAtHomeState", "ID_NOTATHOME_PAGE"},
    {"ID_SOUNDLOGO_STATE", "cSoundLogoState", "ID_SOUNDLOGO_PAGE"},
    {"ID_PRESSSTART_STATE", "cPressStartState", "ID_PRESSSTART_PAGE"},
    {"ID_PLAYLISTSELECT_STATE", "cPlaylistSelectState", "ID_MUSICSELECTPAGE"},
    {"ID_MAINMENU_STATE", "cMainMenuState", "ID_MISSIONSELECT_PAGE"},
    {"ID_MISSIONBRIEFING_STATE", "cMissionBriefingState", "ID_MISSIONBRIEFING_PAGE"},
    {"ID_TOYBOX_STATE", "cToyboxState", "ID_TOYBOX_PAGE"},
    {"ID_VEHICLESELECT_STATE", "cVehicleSelectState", "ID_VEHICLESELECT_PAGE"},
    {"ID_JUKEBOX_STATE", "cJukeboxState", "ID_JUKEBOX_PAGE"},
    {"ID_CREDITS_STATE", "cCreditsState", "ID_CREDITS_PAGE"},
    {"ID_CENTRE_SCREEN_STATE", "cCentreScreenState", "ID_CENTRE_SCREEN_PAGE"},
    {"ID_COUNTRYSELECT_STATE", "cCountrySelectState", "ID_COUNTRYSELECT_PAGE"},
    {"ID_BONUSGAMES_STATE", "cBonusGamesState", "ID_BONUSGAMES_PAGE"},
    {nullptr, nullptr, nullptr},
    {"ID_MULTIPLAYERJOIN_STATE", "cMultiplayerJoinState", "ID_MULTIPLAYERJOIN_PAGE"},
    {"ID_EXTRAS_STATE", "cExtrasState", "ID_EXTRAS_PAGE"},
    {"ID_CHARACTERSELECT_STATE", "cCharacterSelectState", "ID_CHARACTERSELECT_PAGE"},
    {"ID_DEVMENU_STATE", "cDevMenuState", "ID_DEVELOPERS_PAGE"},
    {"ID_MULTIPLAYERGAMESELECT_STATE", "cMultiplayerGameSelectState", "ID_MULTIPLAYERGAMESELECT_PAGE"},
    {"ID_MULTIPLAYERPREF_STATE", "cMultiplayerPrefState", "ID_MULTIPLAYERPREF_PAGE"},
    {"ID_TRICKEDITOR_STATE", "cTrickEditorState", "ID_TRICKEDITOR_PAGE"},
    {"ID_PROFILE_SELECT_STATE", "cProfileSelectState", "ID_PROFILE_SELECT_PAGE"},
    // The keyboard page takes the state's own name as its id.
    {"ID_PROFILE_NAME_SELECT_STATE", "cProfileNameSelectState", "ID_PROFILE_NAME_SELECT_STATE"},
    {"ID_OPTIONSELECT_STATE", "cOptionSelectState", "ID_OPTIONSELECT_PAGE"},
    {"ID_CONTROLLERSELECT_STATE", "cControllerSelectState", "ID_CONTROLLERSELECT_PAGE"},
    {"ID_GAMEOPTIONSELECT_STATE", "cGameOptionSelectState", "ID_GAMEOPTIONSELECT_PAGE"},
    {"ID_GLOBAL_ASSAULT_STATE", "cGlobalAssaultState", "ID_GLOBAL_ASSAULT_PAGE"},
    {"ID_LEVELSTATS_STATE", "cLevelStatsState", "ID_LEVELSTATS_PAGE"},
    {"ID_MULTIPLAYER_COUNTRYSELECT_STATE", "cMultiplayerCountrySelectState", "ID_MULTIPLAYERCOUNTRYSELECT_PAGE"},
};

// Room for a picture path with its language suffix. The longest in use, "gui/dont_try_this_en_US",
// needs 24 bytes with its zero.
constexpr int32_t kPictureNameBytes = 64;
constexpr const char* kLicensorMovie = "Movies\\qv1";
constexpr int32_t kFirstFocusedPageState = kFrontEndStatePressStart;
constexpr uint32_t kAddWithFocus = 0x20;

constexpr const char* kCreditsScript = "LEVELS\\Credits\\MissionScripts\\Credits.lua";
constexpr const char* kCreditsLevelName = "Credits\\Credits";
constexpr const char* kQuickLoadScriptFormat = "LEVELS\\%s\\MissionScripts\\%s.lua";
constexpr const char* kNotSetName = "ID_NOTSET";

// True once the visit has its names, even if some could not be allocated. It must be tested before
// BuildNamesTable, which overwrites the entries without freeing them.
bool sTableBuilt = false;
// Set by MarkFrontEndTableForRelease and used up by the next state destroyed or by
// FreeFrontEndTable, whichever comes first.
bool sReleaseMarked = false;
// Holds one request only, so a second one made while the doors close replaces the first.
FrontEndQueue sQueue;
FrontEndPageMaker sPageMakers[kFrontEndStateCount] = {};
// A null entry means that the state's update is the plain DoorStep.
FrontEndStateStep sStateSteps[kFrontEndStateCount] = {};

// Turns away the nameless entry as well as indices outside the table.
bool IsTableIndex(int32_t index) {
  return index >= 0 && index < kFrontEndStateCount && kStates[index].mName != nullptr;
}

void BuildNamesTable() {
  for (int32_t i = 0; i < kFrontEndStateCount; ++i) {
    FrontEndStateNames[i] = nullptr;
    if (kStates[i].mName == nullptr) continue;
    // One byte more for the zero: "ID_EXTRAS_STATE" has 15 characters and takes 16 bytes.
    const size_t bytes = std::strlen(kStates[i].mName) + 1;
    char* copy = new (std::nothrow) char[bytes];
    // The entry stays null, so CreateByIndex returns null for this state until the table is freed
    // and built again.
    if (copy == nullptr) {
      DebugPrintf("Front end: no memory for the name of state %d; it cannot be built\n", int(i));
      continue;
    }
    std::memcpy(copy, kStates[i].mName, bytes);
    FrontEndStateNames[i] = copy;
  }
  sTableBuilt = true;
}

// Frees what was made: index 19 has no name.
void FreeNamesTable() {
  for (char*& name : FrontEndStateNames) {
    delete[] name;
    // Nulling each entry makes a second call harmless, which matters because both a dying state
    // and FreeFrontEndTable may get here.
    name = nullptr;
  }
  sTableBuilt = false;
  // The doors go with the visit's display objects.
  ResetTransitionDoors();
}

// A state without a page maker has no page.
cDisplayObject* MakePage(int32_t index, const char* pageID, const int32_t* ints, int32_t count) {
  if (index >= 0 && index < kFrontEndStateCount && sPageMakers[index] != nullptr) {
    return sPageMakers[index](pageID, ints, count);
  }
  return nullptr;
}

// The backgrounds of the legal, not-at-home and sound-logo screens, the
// first two in the game's language.
void AddStatePictures(int32_t index, cDisplayObject* page) {
  const char* picture = nullptr;
  bool localised = true;
  switch (index) {
    case kFrontEndStateLegal: picture = "gui/zorvex_legal"; break;
    case kFrontEndStateNotAtHome: picture = "gui/dont_try_this"; break;
    case kFrontEndStateSoundLogo:
      picture = "gui/sound_logo";
      localised = false;
      break;
    default: return;
  }
  // Gives null for a page of another kind, which then gets no background.
  cFrontEndPage* frontEndPage = dynamic_cast<cFrontEndPage*>(page);
  if (frontEndPage == nullptr) return;
  char name[kPictureNameBytes] = "";
  std::snprintf(name, sizeof name, "%s", picture);
  // With GameLanguage 3 the legal picture becomes "gui/zorvex_legal_de". A language without a
  // suffix leaves the plain name, which is used as it stands.
  if (localised) AppendLanguageSuffix(name, sizeof name);
  frontEndPage->SetBackground(name);
}

// A state the machine refused goes with its page.
void DeleteRefusedState(cFrontEndState* state) {
  // CreateByIndex may have returned null, and the callers pass its result on unchecked.
  if (state == nullptr) return;
  DisplayManager* display = DisplayManager::Get();
  // The state's destructor does not touch its page, which by now belongs to the display's
  // top-level page, so it has to be taken out and destroyed here before the state goes.
  if (state->mpPage != nullptr && display != nullptr && display->GetTopLevelPage() != nullptr) {
    display->GetTopLevelPage()->GetChildList()->RemoveChild(cDisplayObjectList::kRemoveDestroy, state->mpPage);
  }
  delete state;
}

}  // namespace

// Heap copies of the table's names that live for one visit; all null outside it, and null for a
// name that could not be allocated.
char* FrontEndStateNames[kFrontEndStateCount] = {};

// Reads the constant table, so it works before any state exists and its pointers stay valid after
// a visit ends. SetFrontEndStartState relies on both.
const char* GetFrontEndStateTableName(int32_t index) {
  return index >= 0 && index < kFrontEndStateCount ? kStates[index].mName : nullptr;
}
const char* GetFrontEndStateClassName(int32_t index) {
  return index >= 0 && index < kFrontEndStateCount ? kStates[index].mClass : nullptr;
}

// Affects only states built afterwards. A null maker takes the page away again.
bool SetFrontEndPageMaker(int32_t index, FrontEndPageMaker maker) {
  if (!IsTableIndex(index)) {
    DebugPrintf("Front end: no state %d to make pages for\n", int(index));
    return false;
  }
  sPageMakers[index] = maker;
  return true;
}

// Looked up on each update, so a new step also takes effect for a state already running. Null
// brings DoorStep back.
bool SetFrontEndStateStep(int32_t index, FrontEndStateStep step) {
  if (!IsTableIndex(index)) {
    DebugPrintf("Front end: no state %d to give an update\n", int(index));
    return false;
  }
  sStateSteps[index] = step;
  return true;
}

FrontEndQueue& GetFrontEndQueue() { return sQueue; }

void MarkFrontEndTableForRelease() { sReleaseMarked = true; }
bool IsFrontEndTableBuilt() { return sTableBuilt; }

void FreeFrontEndTable() {
  FreeNamesTable();
  // A mark left behind would make the first state destroyed in the next visit free that visit's
  // names.
  sReleaseMarked = false;
}

// Puts the table, the mark, the queue and the door words back to their starting values. The page
// makers and state steps stay registered.
void ResetFrontEndStateWords() {
  FreeNamesTable();
  sReleaseMarked = false;
  sQueue = FrontEndQueue();
  sQueue.mQueuedMessage.SetText("SETME");
  GetFrontEndDoors() = FrontEndDoorWords();
  ResetTransitionDoors();
}

// The page is made, dressed and handed to the display here; from then on the display owns it and
// mpPage only points at it. A state can end up without a page and still be valid, so mpPage may be
// null.
cFrontEndState::cFrontEndState(int32_t index, const char* name, uint32_t doors, const int32_t* ints, int32_t count)
    : cState(name), mIndex(index) {
  FrontEndDoorWords& words = GetFrontEndDoors();
  // CreateByIndex passes 1 for vehicle select and 0 for the others. With 0, a change requested
  // before the first DoorStep happens at once, without doors.
  words.mDoorsEnabled = doors;
  // Reached when a state is constructed directly, as on the return to the main menu; CreateByIndex
  // has built the table before it gets here.
  if (!sTableBuilt) {
    words.mDoorState = FrontEndDoorWords::kIdle;
    BuildNamesTable();
  }
  // The first state of a visit makes the two door images.
  if (GetTransitionDoors().mpLeftDoor == nullptr) CreateFrontEndDoors();
  // Values beyond kMaxInts are dropped. With a count of 0, ints is not read and may be null.
  for (int32_t i = 0; i < count && i < kMaxInts; ++i) mInts[i] = ints[i];
  if (index == kFrontEndStateProfileName)
    mPageID = name;
  else if (IsTableIndex(index))
    mPageID = kStates[index].mPageID;
  // States outside the table have no page, and the credits leave for the game from their own
  // constructor.
  if (!IsTableIndex(index) || index == kFrontEndStateCredits) return;
  mpPage = MakePage(index, mPageID, mInts, count);
  DisplayManager* display = DisplayManager::Get();
  // Without a display nobody would show the page or free it.
  if (mpPage != nullptr && display == nullptr) {
    DebugPrintf("Front end: %s has no display for its page\n", name != nullptr ? name : kStates[index].mName);
    delete mpPage;
    mpPage = nullptr;
  }
  if (mpPage != nullptr) {
    AddStatePictures(index, mpPage);
    // Screens before press start, such as the legal screen at index 5, are added with flags 0,
    // later ones with kAddWithFocus. A page the display refuses is still ours to delete.
    if (!display->AddObject(mpPage, index < kFirstFocusedPageState ? 0 : kAddWithFocus)) {
      delete mpPage;
      mpPage = nullptr;
    }
  }
  switch (index) {
    case kFrontEndStateLicensorSplash: SetPendingMovie(kLicensorMovie); break;
    case kFrontEndStatePressStart:
      PortWatchEnabled = 1;
      // Coming back to press start wipes the choices of the previous game setup.
      GetGameSetup().Reset();
      // The page was added after the doors were made, so they are raised again.
      BringFrontEndDoorsToFront();
      break;
    default: break;
  }
}

cFrontEndState::~cFrontEndState() {
  // The first state to die after StartFrontEndGame frees the names of all states and clears the
  // mark, so this happens once per visit. The page is not deleted here, because the display owns
  // it.
  if (sReleaseMarked) {
    FreeNamesTable();
    sReleaseMarked = false;
  }
}

bool cFrontEndState::HandleMessage(const cDisplayMessage& message) {
  // A state the machine has not taken does not react to messages.
  if (mpOwner == nullptr) return false;
  return HandleFrontEndMessage(this, message);
}

void cFrontEndState::Update(float dt) {
  // A registered step replaces DoorStep, so the doors move only if the step sees to it.
  if (mIndex >= 0 && mIndex < kFrontEndStateCount && sStateSteps[mIndex] != nullptr) {
    sStateSteps[mIndex](this, dt);
    return;
  }
  DoorStep(dt);
}

void cFrontEndState::DoorStep(float dt) {
  FrontEndDoorWords& doors = GetFrontEndDoors();
  TransitionDoorWords& transition = GetTransitionDoors();
  // Kept for the test at the end, which must tell doors that have just closed from doors that were
  // already idle.
  const int32_t before = doors.mDoorState;
  // From the first step on, state changes requested here go behind the doors.
  doors.mDoorsEnabled = 1;
  switch (doors.mDoorState) {
    // Lasts a single step: opening ends in kJustOpened, and the next step parks the doors once
    // more and goes to idle.
    case FrontEndDoorWords::kJustOpened:
      BringFrontEndDoorsToFront();
      ParkFrontEndDoors();
      doors.mDoorState = FrontEndDoorWords::kIdle;
      break;
    case FrontEndDoorWords::kClosing:
      if (CloseFrontEndDoorsStep(dt, &mbPlayCloseCue, &mbPlayCloseEndCue)) {
        // The loader is drawn by the loading thread while the next state
        // builds; this state may be gone once it is built, so the flag is
        // read first.
        const bool loader = mbShowLoader != 0;
        if (loader) {
          cTransitionDoors* object = new (std::nothrow) cTransitionDoors();
          if (object == nullptr) DebugPrintf("Front end: no memory for the loader; the state builds without it\n");
          LoadingScreen::ShowPage(object);
        }
        // Zero means that this closing leads into the game, so the queue is left alone and the
        // start is handled below.
        if (doors.mApplyQueuedRequest != 0) {
          CreateStateByIndex(sQueue.mQueuedPageID, sQueue.mQueuedStateIndex, &sQueue.mQueuedMessage);
        }
        doors.mDoorState = FrontEndDoorWords::kIdle;
        if (loader) {
          if (DisplayManager* display = DisplayManager::Get()) {
            display->BroadcastMessage(
                cDisplayMessage(kEndOfLoadingName, kEndOfLoadingCode, 0, kEndOfLoadingWord, 0, 0.0f, ""));
            display->RemoveObjectByID(kLoaderID, 0);
          }
          if (cLoadingScreen* screen = LoadingScreen::Existing()) {
            // The loading thread draws the page, so it is stopped before the page is taken from
            // it.
            screen->Stop();
            screen->SetPage(nullptr);
          }
        }
        transition.mDoorsOpen = 0;
      } else {
        // The doors are still moving, so the pads are locked to keep the page behind them from
        // being used. The check locks them on the first such step only.
        if (!IsFrontEndInputLocked()) LockFrontEndInput(true);
        transition.mDoorsOpen = 0;
      }
      break;
    case FrontEndDoorWords::kOpening:
      BringFrontEndDoorsToFront();
      if (OpenFrontEndDoorsStep(dt)) {
        // Input comes back only once the doors are fully open.
        LockFrontEndInput(false);
        ParkFrontEndDoors();
        doors.mDoorState = FrontEndDoorWords::kJustOpened;
        transition.mDoorsOpen = 1;
      }
      break;
    default: break;
  }
  DoorSoundStep(dt);
  // Vehicle select, the multiplayer preferences and a bonus game's level
  // choice for Voviv start the game once the doors report closed.
  const bool starts = (mIndex == kFrontEndStateVehicleSelect && CurrentGameMode != kGameModeMultiplayer) ||
                      mIndex == kFrontEndStateMultiplayerPrefs ||
                      (mIndex == kFrontEndStateCountrySelect && BonusRideSkipsVehicleSelect());
  // True only on the step in which the doors finish closing. Testing for idle alone would not do,
  // as kJustOpened also ends in idle.
  if (starts && doors.mApplyQueuedRequest == 0 && before == FrontEndDoorWords::kClosing &&
      doors.mDoorState == FrontEndDoorWords::kIdle) {
    // Back to 1, so the game is started once and the next queued request is applied normally.
    doors.mApplyQueuedRequest = 1;
    // The reason decides where the player lands afterwards: multiplayer preferences return to the
    // multiplayer game select, the other two to vehicle select.
    StartFrontEndGame(mIndex == kFrontEndStateMultiplayerPrefs ? kEntryMultiplayerGameSelect : kEntryVehicleSelect);
  }
}

void cFrontEndState::RequestStateChange(const char* pageID, int32_t index, const cDisplayMessage* message) {
  mbShowLoader = 1;
  FrontEndDoorWords& doors = GetFrontEndDoors();
  // Without doors the change happens within this call, and the queue is not used.
  if (doors.mDoorsEnabled != 1) {
    CreateStateByIndex(pageID, index, message);
    return;
  }
  // The last request while the doors close wins.
  // The change itself is said once it happens; the request is a trace.
  DebugTrace("Front end: %s -> %s, behind the doors\n", GetName() != nullptr ? GetName() : "?",
             IsTableIndex(index) ? kStates[index].mName : "no state");
  doors.mDoorState = FrontEndDoorWords::kClosing;
  mbPlayCloseCue = 1;
  sQueue.mQueuedPageID = pageID;
  sQueue.mQueuedStateIndex = index;
  // The fields are copied because the caller's message may be gone by the time the doors have
  // closed.
  if (message != nullptr) {
    sQueue.mQueuedMessage.mMessageID = message->mMessageID;
    sQueue.mQueuedMessage.mIntData1 = message->mIntData1;
    sQueue.mQueuedMessage.mIntData2 = message->mIntData2;
    sQueue.mQueuedMessage.SetText(message->mStringData);
  } else {
    // DoorStep later passes this queued message on rather than null, so vehicle select reads its
    // ints from it instead of taking its own defaults of 2 and 0.
    sQueue.mQueuedMessage = cDisplayMessage();
    sQueue.mQueuedMessage.SetText(kNotSetName);
  }
}

// Returns null for an index without a state, for a name that could not be allocated and when
// memory runs out; otherwise the caller owns the state. The message is only read during the call
// and may be null.
cFrontEndState* cFrontEndState::CreateByIndex(int32_t index, const cDisplayMessage* message, int32_t statsSource) {
  if (!IsTableIndex(index)) return nullptr;
  if (!sTableBuilt) BuildNamesTable();
  const char* name = FrontEndStateNames[index];
  if (name == nullptr) return nullptr;
  // Starts at zero, and count tells the page maker how many values were meant.
  int32_t ints[kMaxInts] = {};
  int32_t count = 0;
  switch (index) {
    case kFrontEndStateVehicleSelect:
      ints[0] = message != nullptr ? int32_t(message->mIntData1) : 2;
      ints[1] = message != nullptr ? int32_t(message->mIntData2) : 0;
      count = 2;
      break;
    case kFrontEndStateTrickEditor:
      ints[0] = message != nullptr ? int32_t(message->mIntData1) : 0;
      ints[1] = message != nullptr ? int32_t(message->mIntData2) : 0;
      count = 2;
      break;
    case kFrontEndStateLevelStats:
      ints[0] = statsSource;
      ints[1] = message != nullptr ? int32_t(message->mIntData1) : 0;
      ints[2] = message != nullptr ? int32_t(message->mIntData2) : 0;
      count = 3;
      break;
    default: break;
  }
  // The credits need their own class because constructing it is what starts the game.
  if (index == kFrontEndStateCredits) return new (std::nothrow) cCreditsState(name);
  return new (std::nothrow) cFrontEndState(index, name, index == kFrontEndStateVehicleSelect ? 1 : 0, ints, count);
}

// pageID names the old page to take down, not the one to build. That page goes first, so the new
// one does not join it on screen.
void cFrontEndState::CreateStateByIndex(const char* pageID, int32_t index, const cDisplayMessage* message) {
  RemovePage(pageID);
  // Recorded before the next state is built, so its constructor can already read where the player
  // came from.
  GetFrontEndDoors().mPreviousStateIndex = FindStateIndex(GetName());
  cFrontEndState* next = CreateByIndex(index, message);
  DebugPrintf("Front end: %s -> %s\n", GetName() != nullptr ? GetName() : "?",
              next != nullptr ? next->GetName() : "no state");
  if (next == nullptr && IsTableIndex(index)) DebugPrintf("Front end: no memory for state %d\n", int(index));
  // Copied to a local because this state may no longer exist after ChangeState.
  cStateMachine* owner = mpOwner;
  if (owner != nullptr && !owner->ChangeState(next)) {
    // Refused (a change is already pending): the new state must not stay
    // alive, listening, with its page on screen.
    DeleteRefusedState(next);
  } else if (owner == nullptr) {
    delete next;
  }
}

// A null or unknown id does nothing.
void cFrontEndState::RemovePage(const char* pageID) {
  DisplayManager* display = DisplayManager::Get();
  cDisplayObject* page = display != nullptr && pageID != nullptr ? display->FindObject(pageID) : nullptr;
  if (page == nullptr) return;
  // No closing animation: the page and its children stop their strategies.
  auto switchOff = [](cDisplayObject* object) {
    const cIntrusiveList& strategies = object->GetStrategies();
    for (cIntrusiveNode* node = strategies.Head(); node != strategies.End(); node = node->mpNext) {
      static_cast<cStrategyLink*>(node)->mpStrategy->SetEnabled(false);
    }
  };
  switchOff(page);
  cDisplayObjectList* children = page->GetChildList();
  // Reaches the page's direct children only, not the children below them.
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    switchOff(child);
  }
  display->RemoveObjectByID(pageID, 0);
}

// Compares text, so a name from outside the table's own copies is found too. Gives -1 before the
// table is built and for names that are not in it, such as the mission-select name of a returning
// main menu.
int32_t cFrontEndState::FindStateIndex(const char* name) {
  if (!sTableBuilt || name == nullptr) return -1;
  for (int32_t i = 0; i < kFrontEndStateCount; ++i) {
    if (FrontEndStateNames[i] != nullptr && std::strcmp(FrontEndStateNames[i], name) == 0) return i;
  }
  return -1;
}

// Sets up a free ride on the credits level and asks for the game while still being constructed, so
// cFrontEnd::Init has to hold that request back when the credits are the first state.
cCreditsState::cCreditsState(const char* name) : cFrontEndState(kFrontEndStateCredits, name, 0) {
  SetMissionScript(kCreditsScript);
  GameSetup& setup = GetGameSetup();
  setup.mLevel = 0;
  setup.mMissionType = kMissionTypeFreeRide;
  setup.SetDevLevelName(kCreditsLevelName);
  // The first, second, third and fifth progress switches.
  setup.mRecordStats = 0;
  setup.mTrackLevelTime = 0;
  setup.mUnlockListeners = 0;
  setup.mStoryRace = 0;
  // Has to come before StartFrontEndGame, which copies the mode into the HUD switches.
  CurrentGameMode = kGameModeCredits;
  StartFrontEndGame(kEntryMainMenu);
}

// Does its whole job in one update: it copies the quick level and mission into the game setup and
// moves on to vehicle select. This happens even if the mission is not in the level table; only the
// script then stays as it was.
void cQuickLoadState::Update(float dt) {
  GameSetup& setup = GetGameSetup();
  const LevelInfo* level = GameDataManager::GetLevelInfo(setup.mQuickLevel);
  const bool mission = level != nullptr && setup.mQuickMission >= 0 && setup.mQuickMission < level->mMissionCount;
  if (mission) {
    char path[GameSession::kMissionScriptBytes];
    const int written = std::snprintf(path, sizeof path, kQuickLoadScriptFormat, level->mName,
                                      level->mMissions[setup.mQuickMission].mName);
    // snprintf returns the length it needed, so a value equal to the buffer size or more means a
    // cut path, which is not used. A level "A" with mission "B" gives
    // "LEVELS\A\MissionScripts\B.lua".
    if (written > 0 && size_t(written) < sizeof path) {
      SetMissionScript(path);
      DebugPrintf("Quick load: level %d mission %d, %s\n", int(setup.mQuickLevel), int(setup.mQuickMission), path);
    }
  } else {
    DebugPrintf("Quick load: no level %d mission %d in the level table; the mission script is unchanged\n",
                int(setup.mQuickLevel), int(setup.mQuickMission));
  }
  setup.mMissionSlot = setup.mQuickMission;
  setup.mLevel = setup.mQuickLevel;
  setup.mMissionType = 1;
  if (!sTableBuilt) BuildNamesTable();
  // Without a message, vehicle select gets its default ints, 2 and 0.
  cFrontEndState* next = CreateByIndex(kFrontEndStateVehicleSelect, nullptr);
  if (mpOwner != nullptr && !mpOwner->ChangeState(next)) DeleteRefusedState(next);
}
