// The transition table of the menus.
#include "frontend/spine/FrontEndTransitions.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "frontend/spine/FrontEndWords.h"
#include "frontend/spine/cFrontEnd.h"
#include "frontend/spine/cFrontEndState.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/pages/Pages.h"

namespace {

// Turns a page's message into a state change by looking up the state's row in a table.
// HandleFrontEndMessage checks the row's match rule, picks an action by message code, and either
// requests the target state directly or lets RunStep work the target out from the game mode, the
// profile or the name in the message. Some steps also act on the way: they store the rider, name
// the profile, play the intro movie or set the doors closing. The result tells the caller whether
// the message was consumed, which can be true with no state change.
enum Match : uint8_t { kOwnPage, kAnyPage, kConsumesNothing };

// An action: a target index (0 to 34), a target index + kWithMessage (the
// message passed on), kNotListed, or one of the named steps below.
enum : int16_t {
  // The sign separates the two kinds of action: 0 and up leads to a state, below 0 is a step for
  // RunStep. Named steps must therefore stay negative and differ from -1, which means that nothing
  // is listed.
  kNotListed = -1,
  kConsume = -2,
  kPressStart = -3,
  kPlaylistStart = -4,
  kMainMenuChoice = -5,
  kBriefingBack = -6,
  kVehicleAccept = -7,
  kVehicleBack = -8,
  kCountryAccept = -9,
  kCountryBack = -10,
  kExtrasChoice = -11,
  kCharacterAccept = -12,
  kCharacterBack = -13,
  kPrefsStart = -14,
  kProfileAccept = -15,
  kProfileNameAccept = -16,
  kOptionsChoice = -17,
  kOptionsBack = -18,
  kControllerAccept = -19,
  kMapAccept = -20,
  kMapBack = -21,
  kWithMessage = 100,
};

// A slot left out of a row is zero in both fields, and an action of 0 marks it as empty. An extra
// code therefore cannot lead to state 0.
struct ExtraCode {
  int16_t mCode;
  int16_t mAction;
};

// mAccept answers message code 0 and mBack code 1; mExtra is searched for other codes, so an extra
// listed under 0 or 1 would not be reached.
struct Row {
  Match mMatch;
  int16_t mAccept;
  int16_t mBack;
  ExtraCode mExtra[3];
};

constexpr int16_t N = kNotListed;

// Packs the target and the wish to pass the message on into one number: state 26 becomes 126, and
// HandleFrontEndMessage takes the 100 off again. State indices must stay below 100 for this to
// work.
constexpr int16_t WithMessage(int32_t state) { return static_cast<int16_t>(state + kWithMessage); }

// By state index; 19 has no state.
constexpr Row kRows[kFrontEndStateCount] = {
    /* 0 language select */ {kOwnPage, kFrontEndStateLegal, N, {}},
    /* 1 50/60 Hz */ {kOwnPage, kFrontEndStateLegal, kFrontEndStateLegal, {}},
    /* 2 publisher splash */ {kOwnPage, kFrontEndStateLicensorSplash, N, {}},
    /* 3 licensor splash */ {kOwnPage, kFrontEndStateDeveloperSplash, N, {}},
    /* 4 developer splash */ {kConsumesNothing, N, N, {}},
    /* 5 legal */ {kConsumesNothing, N, N, {}},
    /* 6 not at home */ {kOwnPage, kFrontEndStatePressStart, N, {}},
    /* 7 sound logo */ {kOwnPage, kFrontEndStateNotAtHome, N, {}},
    /* 8 press start */ {kOwnPage, kPressStart, N, {{4, kPressStart}}},
    /* 9 playlist select */ {kOwnPage, kPlaylistStart, kFrontEndStateMainMenu, {}},
    /* 10 main menu */ {kAnyPage, kMainMenuChoice, kConsume, {}},
    /* 11 mission briefing */ {kOwnPage, kFrontEndStateVehicleSelect, kBriefingBack, {}},
    /* 12 toybox */ {kOwnPage, kFrontEndStateCharacterSelect, kFrontEndStateCountrySelect, {}},
    /* 13 vehicle select */ {kOwnPage, kVehicleAccept, kVehicleBack, {}},
    /* 14 jukebox */ {kOwnPage, kFrontEndStateOptionSelect, kFrontEndStateOptionSelect, {}},
    /* 15 credits */ {kOwnPage, kFrontEndStateOptionSelect, kFrontEndStateOptionSelect, {}},
    /* 16 centre screen */ {kOwnPage, kFrontEndStateOptionSelect, kFrontEndStateOptionSelect, {}},
    /* 17 country select */ {kOwnPage, kCountryAccept, kCountryBack, {}},
    /* 18 bonus games */ {kOwnPage, kFrontEndStateCountrySelect, kFrontEndStateMainMenu, {}},
    /* 19 */ {kConsumesNothing, N, N, {}},
    /* 20 multiplayer join */ {kOwnPage, kFrontEndStateCharacterSelect, kFrontEndStateMainMenu, {}},
    /* 21 extras */ {kAnyPage, kExtrasChoice, kFrontEndStateMainMenu, {}},
    /* 22 character select */ {kOwnPage, kCharacterAccept, kCharacterBack, {}},
    /* 23 developer menu */ {kOwnPage, kFrontEndStateVehicleSelect, kFrontEndStateMainMenu, {}},
    /* 24 multiplayer game select */
    {kOwnPage, kFrontEndStateMultiplayerCountrySelect, kFrontEndStateCharacterSelect, {}},
    /* 25 multiplayer preferences */ {kOwnPage, kPrefsStart, kFrontEndStateVehicleSelect, {}},
    /* 26 trick editor */ {kOwnPage, N, kFrontEndStateStoryMap, {{2, kFrontEndStateStoryMap}}},
    /* 27 profile select */ {kOwnPage, kProfileAccept, kFrontEndStateMainMenu, {}},
    /* 28 profile name */ {kAnyPage, kProfileNameAccept, kFrontEndStateProfileSelect, {}},
    /* 29 options */ {kAnyPage, kOptionsChoice, kOptionsBack, {}},
    /* 30 controller select */ {kAnyPage, kControllerAccept, kFrontEndStateOptionSelect, {}},
    /* 31 game options */ {kAnyPage, kFrontEndStateOptionSelect, kFrontEndStateOptionSelect, {}},
    /* 32 story map */
    {kOwnPage,
     kMapAccept,
     kMapBack,
     {{2, WithMessage(kFrontEndStateTrickEditor)},
      {3, WithMessage(kFrontEndStateLevelStats)},
      {16, kFrontEndStateCredits}}},
    /* 33 level statistics */ {kOwnPage, kFrontEndStateStoryMap, kFrontEndStateStoryMap, {}},
    /* 34 multiplayer country select */
    {kOwnPage, kFrontEndStateVehicleSelect, kFrontEndStateMultiplayerGameSelect, {}},
};

struct Choice {
  const char* mName;
  int16_t mTarget;
};

// The names are compared whole and with case, so they must equal the strings the menu page sends.
// A name that is not listed is consumed without a state change.
constexpr Choice kMainMenuChoices[] = {
    {"ID_STORYMODE_STATE", kFrontEndStateProfileSelect},   {"ID_DEVILRUSH_STATE", kFrontEndStateStoryMap},
    {"ID_TOYBOX_STATE", kFrontEndStateCountrySelect},      {"ID_BONUSGAMES_STATE", kFrontEndStateBonusGames},
    {"ID_FREERIDE_STATE", kFrontEndStateCharacterSelect},  {"ID_EXTRAS_STATE", kFrontEndStateExtras},
    {"ID_OPTIONSELECT_STATE", kFrontEndStateOptionSelect}, {"ID_MULTIPLAYERJOIN_STATE", kFrontEndStateMultiplayerJoin},
    {"ID_DEVMENU_STATE", kFrontEndStateDevMenu},
};
// The same name can lead elsewhere than from the main menu: ID_FREERIDE_STATE goes to country
// select here, but to character select there.
constexpr Choice kExtrasChoices[] = {
    {"ID_MISSIONSELECT_PAGE", kFrontEndStateCharacterSelect}, {"ID_STORYMODE_STATE", kFrontEndStateProfileSelect},
    {"ID_TOYBOX_STATE", kFrontEndStateCountrySelect},         {"ID_BONUSGAMES_STATE", kFrontEndStateBonusGames},
    {"ID_FREERIDE_STATE", kFrontEndStateCountrySelect},       {"ID_EXTRAS_STATE", kFrontEndStateExtras},
    {"ID_OPTIONSELECT_STATE", kFrontEndStateOptionSelect},
};
constexpr Choice kOptionsChoices[] = {
    {"ID_JUKEBOX_STATE", kFrontEndStateJukebox},
    {"ID_CREDITS_STATE", kFrontEndStateCredits},
    {"ID_GAMEOPTIONSELECT_STATE", kFrontEndStateGameOptionSelect},
    {"ID_CONTROLLERSELECT_STATE", kFrontEndStateControllerSelect},
    {"ID_CENTRE_SCREEN_STATE", kFrontEndStateCentreScreen},
};
// Here the key is the page being left. The centre screen goes back to the game options, and a page
// not listed goes to the main menu.
constexpr Choice kOptionsBackChoices[] = {
    {"ID_JUKEBOX_PAGE", kFrontEndStateOptionSelect},
    {"ID_GAMEOPTIONSELECT_PAGE", kFrontEndStateOptionSelect},
    {"ID_CONTROLLERSELECT_PAGE", kFrontEndStateOptionSelect},
    {"ID_CENTRE_SCREEN_PAGE", kFrontEndStateGameOptionSelect},
};

constexpr const char* kControllerBackgroundPage = "ID_GENERICBG1_PAGE";
constexpr const char* kIntroMovie = "int";
constexpr int32_t kCheatStoryLevel = 6;

// Null means that the unlock manager does the work.
UnlockAllHook sUnlockAll = nullptr;

template <size_t N>
int16_t FindChoice(const Choice (&choices)[N], const char* name, int16_t otherwise) {
  // The first equal name wins. The name goes straight to strcmp, so it must not be null.
  for (const Choice& choice : choices) {
    if (std::strcmp(choice.mName, name) == 0) return choice.mTarget;
  }
  return otherwise;
}

void UnlockAll() {
  if (sUnlockAll != nullptr) {
    sUnlockAll();
    return;
  }
  UnlockManager::Get().UnlockAll();
}

// Null both when there is no profile manager and when the manager has no current profile; callers
// must test it.
ProfileRecord* CurrentProfile() {
  GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

void CharacterAccept(const cDisplayMessage& message) {
  // The character page passes the selected character index in the
  // accept's first integer.
  const int32_t character = static_cast<int32_t>(message.mIntData1);
  if (CurrentGameMode == kGameModeStory) {
    GameDataManager* profiles = GetGameDataManager();
    ProfileRecord* profile = CurrentProfile();
    // Without a profile nothing is stored in story mode, yet the step that called this still moves
    // on to the story map.
    if (profiles != nullptr && profile != nullptr) {
      const bool storyJump = strcomparei(profile->mName, kCheatCodeStoryJump) == 0;
      const bool unlockAll = strcomparei(profile->mName, kCheatCodeUnlockAll) == 0;
      // Riders are stored counting from one, so character 0 becomes 1. kProfileAccept reads a
      // negative mRider as no rider chosen yet.
      profile->mRider = character + 1;
      profiles->PickDefaultTricks(*profile);
      if (storyJump) {
        // The jump sets both parts of the story position, so the profile stands at mission 0 of
        // level 6 whatever it held before.
        profile->mStoryLevel = kCheatStoryLevel;
        profile->mStoryMission = 0;
      }
      if (unlockAll) {
        DebugPrintf("Profiles: the name \"%s\" unlocks every item\n", profile->mName);
        UnlockAll();
      }
      // Comes last so that the rider, the default tricks and the changes made by either name are
      // in the profile before the save dialog opens.
      profiles->OpenSaveDialog(profiles->IsAutoSaveOn() ? 1u : 0u);
    }
  } else {
    // Outside story mode the choice goes into the shared word instead of a profile, again counting
    // from one.
    SelectedRider = character + 1;
  }
}

// The target of a named step, or kNotListed for no change; the message is
// consumed either way.
int16_t RunStep(cFrontEndState* state, int16_t step, const cDisplayMessage& message) {
  const char* name = message.mStringData;
  const int32_t mode = CurrentGameMode;
  FrontEndDoorWords& doors = GetFrontEndDoors();
  switch (step) {
    case kConsume: return N;
    case kPressStart: doors.mDoorsEnabled = 1; return kFrontEndStateMainMenu;
    case kPlaylistStart:
      // No state change follows this step, so the page is taken off the display here before the
      // game starts.
      if (DisplayManager* display = DisplayManager::Get()) display->RemoveObjectByID(state->mPageID, 0);
      StartFrontEndGame(kEntryVehicleSelect);
      return N;
    case kMainMenuChoice: return FindChoice(kMainMenuChoices, name, N);
    case kExtrasChoice: return FindChoice(kExtrasChoices, name, N);
    case kOptionsChoice: return FindChoice(kOptionsChoices, name, N);
    // Unlike the three choices above, an unlisted name still leads somewhere, so back does not
    // leave the player stuck in the options.
    case kOptionsBack: return FindChoice(kOptionsBackChoices, name, kFrontEndStateMainMenu);
    case kBriefingBack:
      if (mode == kGameModeStory) {
        const ProfileRecord* profile = CurrentProfile();
        // A profile past mission 0 of its level goes to the main menu; mission 0, or no profile at
        // all, goes to character select.
        return profile != nullptr && profile->mStoryMission != 0 ? kFrontEndStateMainMenu
                                                                 : kFrontEndStateCharacterSelect;
      }
      return mode == kGameModeFreeRide ? kFrontEndStateCharacterSelect : N;
    case kVehicleAccept:
      // Multiplayer still has its preferences page to pass, and the accept there closes the doors
      // instead.
      if (mode == kGameModeMultiplayer) return kFrontEndStateMultiplayerPrefs;
      // The start works through the shared door words: the doors are set closing with no queued
      // request to apply, and returning N keeps this state current meanwhile.
      doors.mApplyQueuedRequest = 0;
      doors.mDoorState = FrontEndDoorWords::kClosing;
      state->mbPlayCloseCue = 0;
      state->mbPlayCloseEndCue = 0;
      return N;
    case kVehicleBack:
      switch (mode) {
        case kGameModeStory: return kFrontEndStateStoryMap;
        case kGameModeRush: return kFrontEndStateCharacterSelect;
        case kGameModeFreeRide: return kFrontEndStateCountrySelect;
        case kGameModeMultiplayer: return kFrontEndStateMultiplayerCountrySelect;
        case kGameModeBonusGames: return kFrontEndStateCountrySelect;
        // The page is finished once B is pressed: staying would leave it
        // taking no input (the briefing and the toybox reach it in no mode).
        default: return kFrontEndStateMainMenu;
      }
    // The bonus games' vehicle games (mode 4) lead through the level choice
    // to vehicle select as free ride does; accepting only in modes 2 and 5
    // would leave a chosen game unable to start.
    case kCountryAccept:
      // This must come before the mode test below. That test also passes for the bonus games and
      // would send Voviv on to vehicle select.
      if (BonusRideSkipsVehicleSelect()) {
        doors.mApplyQueuedRequest = 0;
        doors.mDoorState = FrontEndDoorWords::kClosing;
        state->mbPlayCloseCue = 0;
        state->mbPlayCloseEndCue = 0;
        DebugPrintf("Front end: the bonus game's Voviv needs no vehicle select; the game starts\n");
        return N;
      }
      return mode == kGameModeFreeRide || mode == kGameModeBonusGames || mode == kGameModeMultiplayer
                 ? kFrontEndStateVehicleSelect
                 : N;
    case kCountryBack:
      switch (mode) {
        case kGameModeBonusGames: return kFrontEndStateBonusGames;
        case kGameModeMultiplayer: return kFrontEndStateMultiplayerGameSelect;
        case kGameModeFreeRide: return kFrontEndStateCharacterSelect;
        default: return kFrontEndStateMainMenu;
      }
    case kCharacterAccept:
      // Runs before the mode is looked at, so the rider is stored even in a mode that then stays
      // on this page.
      CharacterAccept(message);
      switch (mode) {
        case kGameModeStory: return kFrontEndStateStoryMap;
        case kGameModeRush: return kFrontEndStateVehicleSelect;
        case kGameModeFreeRide: return kFrontEndStateCountrySelect;
        case kGameModeMultiplayer: return kFrontEndStateMultiplayerGameSelect;
        default: return N;
      }
    case kCharacterBack:
      switch (mode) {
        case kGameModeStory:
          // Going back in story mode resets the current profile before the profile list is shown,
          // so what was entered for it does not carry over.
          if (ProfileRecord* profile = CurrentProfile()) profile->Reset();
          return kFrontEndStateProfileSelect;
        case kGameModeRush: return kFrontEndStateStoryMap;
        case kGameModeFreeRide: return kFrontEndStateMainMenu;
        case kGameModeMultiplayer: return kFrontEndStateMultiplayerJoin;
        // The page has let its rider go: staying would leave an empty
        // turntable that takes no input (the toybox reaches it in no mode).
        default: return kFrontEndStateMainMenu;
      }
    case kPrefsStart:
      doors.mApplyQueuedRequest = 0;
      doors.mDoorState = FrontEndDoorWords::kClosing;
      return N;
    case kProfileAccept: {
      const ProfileRecord* profile = CurrentProfile();
      // A missing profile and an empty name both lead to name entry. A named profile with mRider
      // -1 goes on to character select, one with mRider 0 or more to the story map.
      if (profile == nullptr || profile->mName[0] == '\0') return kFrontEndStateProfileName;
      return profile->mRider >= 0 ? kFrontEndStateStoryMap : kFrontEndStateCharacterSelect;
    }
    case kProfileNameAccept: {
      // The keyboard reports Done only with a name.
      ProfileRecord* profile = CurrentProfile();
      // An empty buffer leaves the profile's present name as it is.
      if (profile != nullptr && ProfileNameBuffer[0] != '\0') profile->SetName(ProfileNameBuffer);
      if (state->mbIntroPlayed == 0) {
        if (state->mpPage != nullptr) state->mpPage->SetVisible(false);
        // MakeMoviePath edits its buffer in place, so the name is copied into a writable array
        // with room for the folder: "int" becomes "Movies/int".
        char movie[kPendingMovieBytes] = "";
        std::memcpy(movie, kIntroMovie, std::strlen(kIntroMovie) + 1);
        if (MakeMoviePath(movie, sizeof movie)) PlayFrontEndMovie(movie);
        // Set even when the path did not fit or no player is installed, so this state object tries
        // the intro once and later names go straight on.
        state->mbIntroPlayed = 1;
      }
      return kFrontEndStateCharacterSelect;
    }
    case kControllerAccept:
      if (DisplayManager* display = DisplayManager::Get()) {
        // The background is a page of its own, apart from the state's page, so it is looked up and
        // removed by its id before leaving.
        if (display->FindObject(kControllerBackgroundPage) != nullptr) {
          display->RemoveObjectByID(kControllerBackgroundPage, 0);
        }
      }
      return kFrontEndStateOptionSelect;
    // Rush picks the character after the map, whereas story mode has picked it before and goes
    // straight to the vehicle.
    case kMapAccept: return mode == kGameModeRush ? kFrontEndStateCharacterSelect : kFrontEndStateVehicleSelect;
    case kMapBack: return mode == kGameModeRush ? kFrontEndStateMainMenu : kFrontEndStateProfileSelect;
    default: return N;
  }
}

}  // namespace

// Passing null brings back the unlock manager's own unlock.
void SetUnlockAllHook(UnlockAllHook hook) { sUnlockAll = hook; }

bool BonusRideSkipsVehicleSelect() {
  constexpr uint32_t kVovivClass = 5;
  // Only the first selection counts, and its controller type must be set: a vehicle class of 5 in
  // an unused slot does not skip the page.
  const PlayerSelection& first = GetGameSetup().mSelections[0];
  return CurrentGameMode == kGameModeBonusGames && first.mControllerType != kControllerNone &&
         first.mVehicleClass == kVovivClass;
}

bool HandleFrontEndMessage(cFrontEndState* state, const cDisplayMessage& message) {
  const int32_t index = state->GetIndex();
  // The index is checked before it is used on kRows. The state itself must not be null, as it is
  // read before this test.
  if (state->mpOwner == nullptr || index < 0 || index >= kFrontEndStateCount) return false;
  const Row& row = kRows[index];
  if (row.mMatch == kConsumesNothing) return false;
  // A state without a page id matches nothing in an own-page row. The message's string must not be
  // null here, since strcmp reads it.
  if (row.mMatch == kOwnPage && (state->mPageID == nullptr || std::strcmp(message.mStringData, state->mPageID) != 0)) {
    return false;
  }
  int16_t action = N;
  if (message.mMessageID == 0) {
    action = row.mAccept;
  } else if (message.mMessageID == 1) {
    action = row.mBack;
  } else {
    for (const ExtraCode& extra : row.mExtra) {
      // The loop does not stop at a match, so if a row listed one code twice the later slot would
      // win.
      if (extra.mAction != 0 && extra.mCode == int16_t(message.mMessageID)) action = extra.mAction;
    }
  }
  // N at this point means the row has no answer, so the message is left for others. N coming back
  // from RunStep below means consumed without a change, which is why the two tests cannot be
  // merged.
  if (action == N) return false;
  const bool withMessage = action >= kWithMessage;
  // Code 2 on the story map gives action 126, so the target is 26, the trick editor, and the
  // message travels with the request. Code 16 gives a plain index and passes null.
  int16_t target = withMessage ? int16_t(action - kWithMessage) : action;
  if (target < 0) target = RunStep(state, target, message);
  if (target >= 0) state->RequestStateChange(state->mPageID, target, withMessage ? &message : nullptr);
  return true;
}
