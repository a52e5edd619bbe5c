// cFrontEndState: one screen of the front end. Its constructor builds its
// page and adds it to the display manager; its message handler (one table
// for every state) decides from the page's messages which state comes next
// and requests it by index.
//
// Rules:
// - The 35 indices name the states; index 19 is empty and builds nothing,
//   as does an index outside 0 to 34. "ID_QUICKLOAD_STATE" stands outside
//   the table and is only ever a first state.
// - A state change is requested with RequestStateChange: built at once
//   while the doors are off, queued behind them while they are on: the
//   doors close over 0.5 s, stay shut 0.25 s, and the queued state is built
//   behind them while the loading thread draws the loader.
// - The names table is built by the first state of a front-end visit and
//   freed by the last one after StartFrontEndGame marked it for release.
// - A state whose machine refuses it is deleted by its maker, its page
//   with it.
// - Pages come from the page-maker table, filled by the page wings at
//   start-up; a state without a maker has no page.
// - Main thread only.
#pragma once

#include <cstdint>

#include "frontend/spine/cStateMachine.h"
#include "gui/display/Display.h"

constexpr int32_t kFrontEndStateCount = 35;

// The states by table index (19 is empty).
enum FrontEndStateId : int32_t {
  kFrontEndStateLanguageSelect = 0,
  kFrontEndStateTestingHz = 1,
  kFrontEndStatePublisherSplash = 2,
  kFrontEndStateLicensorSplash = 3,
  kFrontEndStateDeveloperSplash = 4,
  kFrontEndStateLegal = 5,
  kFrontEndStateNotAtHome = 6,
  kFrontEndStateSoundLogo = 7,
  kFrontEndStatePressStart = 8,
  kFrontEndStatePlaylistSelect = 9,
  kFrontEndStateMainMenu = 10,
  kFrontEndStateMissionBriefing = 11,
  kFrontEndStateToybox = 12,
  kFrontEndStateVehicleSelect = 13,
  kFrontEndStateJukebox = 14,
  kFrontEndStateCredits = 15,
  kFrontEndStateCentreScreen = 16,
  kFrontEndStateCountrySelect = 17,
  kFrontEndStateBonusGames = 18,
  kFrontEndStateMultiplayerJoin = 20,
  kFrontEndStateExtras = 21,
  kFrontEndStateCharacterSelect = 22,
  kFrontEndStateDevMenu = 23,
  kFrontEndStateMultiplayerGameSelect = 24,
  kFrontEndStateMultiplayerPrefs = 25,
  kFrontEndStateTrickEditor = 26,
  kFrontEndStateProfileSelect = 27,
  kFrontEndStateProfileName = 28,
  kFrontEndStateOptionSelect = 29,
  kFrontEndStateControllerSelect = 30,
  kFrontEndStateGameOptionSelect = 31,
  kFrontEndStateStoryMap = 32,
  kFrontEndStateLevelStats = 33,
  kFrontEndStateMultiplayerCountrySelect = 34,
};
constexpr int32_t kQuickLoadStateIndex = -2;
constexpr const char* kQuickLoadStateName = "ID_QUICKLOAD_STATE";
constexpr const char* kFrontEndMachineName = "ID_FRONTENDSTATEMACHINE";

// The table's entries: name, page id and class name by index (null for 19
// and outside the table).
const char* GetFrontEndStateTableName(int32_t index);
const char* GetFrontEndStateClassName(int32_t index);

// The names of the current visit; null entries while not built.
extern char* FrontEndStateNames[kFrontEndStateCount];

// A page by its state: the page id and the state's integers (count 0 to 3)
// in, the page out (not yet added). Each page wing installs its makers.
using FrontEndPageMaker = cDisplayObject* (*)(const char* pageID, const int32_t* ints, int32_t count);
bool SetFrontEndPageMaker(int32_t index, FrontEndPageMaker maker);

class cFrontEndState;
// A state's own update by its index, run in place of the door step (the
// boot states' timers, splash movies and press start). Null: the door step.
using FrontEndStateStep = void (*)(cFrontEndState* state, float dt);
bool SetFrontEndStateStep(int32_t index, FrontEndStateStep step);

class cFrontEndState : public cState {
 public:
  // Codes of the pages' messages.
  static constexpr uint32_t kCodeAccept = 0;
  static constexpr uint32_t kCodeBack = 1;
  static constexpr int32_t kMaxInts = 3;

  // index: the state's table index (or kQuickLoadStateIndex), which picks
  // its page and handler; ints: its extra integers.
  cFrontEndState(int32_t index, const char* name, uint32_t doors, const int32_t* ints = nullptr, int32_t count = 0);
  ~cFrontEndState() override;

  bool HandleMessage(const cDisplayMessage& message) override;
  void Update(float dt) override;

  void RequestStateChange(const char* pageID, int32_t index, const cDisplayMessage* message);
  void CreateStateByIndex(const char* pageID, int32_t index, const cDisplayMessage* message);
  static void RemovePage(const char* pageID);
  // -1 when the table is not built or no name matches.
  static int32_t FindStateIndex(const char* name);
  // The state of the index with its table name, or null (19, outside).
  // statsSource: the level statistics' first integer.
  static cFrontEndState* CreateByIndex(int32_t index, const cDisplayMessage* message, int32_t statsSource = 0);

  int32_t GetIndex() const { return mIndex; }
  int32_t GetInt(int32_t i) const { return i >= 0 && i < kMaxInts ? mInts[i] : 0; }

  uint32_t mbShowLoader = 1;
  uint32_t mbPlayCloseCue = 0;
  uint32_t mbPlayCloseEndCue = 1;
  const char* mPageID = nullptr;
  cDisplayObject* mpPage = nullptr;
  // The profile name state's intro movie has played.
  uint32_t mbIntroPlayed = 0;
  float mTimer = 0.0f;  // seconds (states 5, 6 and 7)

  // The door steps (closing, with the loader and the queued state built
  // behind the shut doors; opening), the sound update, and the game starts
  // of vehicle select and the multiplayer preferences.
  void DoorStep(float dt);

 protected:
  int32_t mIndex = -1;
  int32_t mInts[kMaxInts] = {};
};

// Credits: no page; starts the credits game as it is made.
class cCreditsState : public cFrontEndState {
 public:
  explicit cCreditsState(const char* name);
};

// Quick load: its first update names the quick-load mission and hands over
// to vehicle select.
class cQuickLoadState : public cFrontEndState {
 public:
  explicit cQuickLoadState(const char* name) : cFrontEndState(kQuickLoadStateIndex, name, 0) {}
  bool HandleMessage(const cDisplayMessage& message) override { return false; }
  void Update(float dt) override;
};

// The shared request words, read by tests and the door seam.
struct FrontEndQueue {
  const char* mQueuedPageID = nullptr;
  int32_t mQueuedStateIndex = -1;
  cDisplayMessage mQueuedMessage;
};
FrontEndQueue& GetFrontEndQueue();

// Marks the names table and the doors for release by the last state.
void MarkFrontEndTableForRelease();
bool IsFrontEndTableBuilt();
// Frees the names table whatever the marks say: the front end's exit, once
// its states are gone, so that leaving it any other way loses nothing.
void FreeFrontEndTable();
// Every shared state word back to program start (tests).
void ResetFrontEndStateWords();

// The two names of the cheat-code table the character select reads.
constexpr const char* kCheatCodeStoryJump = "BrokenCompass";
constexpr const char* kCheatCodeUnlockAll = "Moonshot";
