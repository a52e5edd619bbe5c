// cInGame: the top-level state that runs a loaded level. It owns the
// in-game sub-state, which decides each frame which parts of the world are
// stepped, the world simulation object, the level and run clocks, and the
// order of one in-game frame across every subsystem.
//
// Rules:
// - One instance for the whole run, made at start-up (GetInGame reaches it);
//   its constructor makes the world simulation (GetSimWorld) and its
//   destructor deletes it.
// - The frame calls the subsystems directly; only what it reads of the game
//   and its calls to the device and the disk go through InGameServices,
//   which tests replace.
// - The state leaves by requesting the front end (a null front end, in a
//   host without one, ends the main loop, so Exit runs and the program
//   ends).
// - Main thread only; nothing here is called from another thread.
#pragma once

#include <cstdint>

#include "core/shell/Shell.h"
#include "game/setup/Setup.h"

class cSimWorld;

enum InGameSubState : uint32_t {
  kInGameNone = 0,
  kInGamePaused = 1,
  kInGameIntro = 2,
  kInGameRaceStart = 3,
  kInGameRunning = 4,
  kInGameCutscene = 5,
  kInGameEnding = 6,
  kInGameFinished = 7,
};

// What the in-game state reads of the game, and the few calls of its frame
// that touch the device or the disk. The base class is the program's; tests
// put a fake in its place. Every other call of the frame is made directly.
class InGameServices {
 public:
  // The parts of a frame, for a host that times them.
  enum Stage : uint32_t { kSimulation, kAnimation, kSound, kDrawing, kStages };

  virtual ~InGameServices();
  // The frame enters a part; nothing by default.
  virtual void EnterStage(Stage) {}

  // ---- The device ----
  // The frame stopwatch's tick (seconds since the last) and the reset of
  // its frame time to 0.
  virtual float TickStopwatch();
  virtual void ZeroStopwatchFrameTime();
  virtual void InitDeviceStates();
  virtual void Present();
  virtual void ResetRenderStates();
  virtual void ClearTarget(uint32_t flags);
  virtual void RenderDisplay();
  virtual void CallFrameHook();
  virtual void UnbindTextures();
  // ---- The disk ----
  // The save as a mission ends. autoSaveOnly: only with auto-save on, with
  // no question; else the save the Vedar Odid run ends with, which asks
  // while auto-save is off.
  virtual void SaveProgress(bool autoSaveOnly);

  // ---- The session and the game setup ----
  virtual int32_t CountLocalPlayers();  // players driven by a pad or nothing
  virtual bool HasAIPlayer();
  virtual int32_t GetViewportCount();
  virtual int32_t GetMissionType();  // 1 story mission ... 18 Vedar Odid
  virtual int32_t GetActivity();     // 2: a race
  virtual bool IsStoryRace();        // the game setup's story-race flag
  virtual bool WantsProfileStats();
  virtual bool TracksLevelTime();
  virtual bool SavesLevelState();
  virtual bool HasObjectives();
  virtual int32_t GetPlayChoice();  // the front end's: 5 multiplayer, 6 credits
  // Viewport 0's screen fade state (0 idle ... 3 faded); -1 without a HUD.
  virtual int32_t GetViewport0FadeState();
  // ---- Replay ----
  virtual bool IsReplayPlaying();
  virtual float GetReplaySpeed();
  // ---- Controls ----
  // Actions 25 and 26 of the driver of the player whose controls steer
  // slow motion; false without one.
  virtual bool GetSlowMotionControls(bool eliminationGame, float* slower, float* faster);
  // The port of the first viewport whose start button went down at the last
  // poll, or -1.
  virtual int32_t GetStartPressedPort();
  virtual bool IsTaskListPressed();
  virtual bool IsAnyViewportVehicleCrashed();
  virtual bool IsAnyRiderInRagdoll();
  virtual bool IsCutsceneEntityActive();
  virtual bool IsPauseMenuOpen();
  virtual bool IsPauseMenuBusy();
  virtual bool TaskListExists();
  virtual bool IsTaskListShown();
};

class cInGame : public TopLevelState {
 public:
  // The number of times the frame waits for the sound fade on the way out.
  static constexpr int32_t kSoundFadeFrames = 60;
  static constexpr uint32_t kLevelSoundFlags = 29;
  // The Vedar Odid save notice stays on screen this long on the way out
  // (seconds), within at most kExitNoticeMaxTurns frames.
  static constexpr float kExitNoticeSeconds = 1.0f;
  static constexpr int32_t kExitNoticeMaxTurns = 240;
  static constexpr float kExitFadeLimit = 0.5f;
  static constexpr float kExitSoundStep = 0.1f;
  static constexpr int32_t kPlayerSlots = 6;
  static constexpr int32_t kPlayChoiceMultiplayer = 5;
  static constexpr int32_t kPlayChoiceCredits = 6;
  static constexpr int32_t kActivityRace = 2;
  static constexpr int32_t kEntryReasonWorldMap = 8;
  static constexpr int32_t kEntryReasonLevelStats = 9;
  static constexpr int32_t kFadeIdle = 0;
  static constexpr int32_t kFadeFaded = 3;
  static constexpr uint32_t kClearAll = 7;
  static constexpr uint32_t kClearDepth = 2;

  // services: null gives the program's own. The state becomes GetInGame.
  explicit cInGame(InGameServices* services = nullptr);
  ~cInGame() override;
  cInGame(const cInGame&) = delete;
  cInGame& operator=(const cInGame&) = delete;

  void Enter() override;
  void Update() override;
  void Exit() override;

  // The state the front end is; null while there is none.
  void SetFrontEnd(TopLevelState* frontEnd) { mpFrontEnd = frontEnd; }

  // ---- Sub-state ----
  bool IsPaused() const { return mSubState == kInGamePaused; }
  void SetPaused(bool paused);
  void StartMission();
  void BeginRaceStart();
  void PauseForCutscene(bool worldRuns);
  void ResumeAfterCutscene();
  void StopForEnding();
  void Finish();
  bool IsCutsceneActive();
  void EndMission();
  void EnterSlowMotion(bool immediate);
  void LeaveSlowMotion(bool immediate);
  void RestartLevel();
  void RequestRestart() { mRestartRequested = 1; }
  bool IsRestartRequested() const { return mRestartRequested != 0; }
  bool IsSlowMotion() const { return mSlowMotion != 0; }
  uint32_t GetSubState() const { return mSubState; }
  uint32_t GetSavedSubState() const { return mSavedSubState; }

  // The world's run flag (dynamic objects simulated).
  bool IsWorldRunning() const;

  // ---- The frame's values ----
  float GetRawFrameTime() const { return mRawFrameTime; }
  float GetScaledFrameTime() const { return mScaledFrameTime; }
  float GetLevelClock() const { return mLevelClock; }
  float GetRunClock() const { return mRunClock; }
  // A level entered again resumes the clock the profile stored.
  void SetLevelClock(float seconds) { mLevelClock = seconds; }
  uint32_t GetActiveMode() const { return mActiveMode; }
  bool IsLeaving() const { return mLeaving != 0; }
  bool IsGameLeft() const { return mGameLeft != 0; }
  // GameSession::ExitToFrontEnd: the game is left, and with results by a
  // fade-out.
  void SetGameLeft() { mGameLeft = 1; }
  // With results: Finished (unless in a cutscene), the leaving flag and
  // viewport 0 faded out; false when viewport 0 has no HUD to fade.
  bool LeaveWithResults();
  void ClearPauseMenuRequest() { mPauseMenuRequested = 0; }
  // The session's unload starts the clocks again.
  void ResetClocks() {
    mLevelClock = 0.0f;
    mRunClock = 0.0f;
  }
  // Asks the main loop for the front end and clears the leaving flag. Asked
  // while the state is entering (the mission script gave up), the request
  // waits for the first frame: the main loop would otherwise make the front
  // end current without its Enter.
  void RequestFrontEnd();

  // ---- HUD override (two words for the pause menu) ----
  void ApplyHudOverride(uint32_t first, uint32_t second);
  void ClearHudOverride();
  void GetHudOverride(uint32_t* first, uint32_t* second) const;
  bool IsHudOverrideSet() const { return mHudOverrideSet != 0; }

  InGameServices& Services() { return *mpServices; }

  // A story race ends: progress and unlocks as the race went.
  static void EndStoryRace();
  // A Vedar Odid ends: player 0's score into the level's best three.
  static void InsertRushScore();
  // The player's effects level as the mission ends, for the save: the
  // level's fade-out writes its own level into the mixer.
  static void KeepEffectsVolume();

 private:
  void HandleStartButton();
  void HandlePauseButton();
  void UpdateTimeScale(float raw);

  uint32_t mSubState = kInGameNone;
  uint32_t mSavedSubState = kInGameNone;
  uint32_t mCutsceneWorldRuns = 0;
  int32_t mStartCount = 0;
  uint32_t mSlowMotion = 0;
  uint32_t mHudHiddenByPause = 0;
  uint32_t mPauseMenuRequested = 0;
  uint32_t mRestartRequested = 0;
  uint32_t mFirstFrame = 0;
  uint32_t mRushListShown = 0;
  uint32_t mRushListRequest = 0;
  uint32_t mPresentAtFrameStart = 0;

  float mLevelClock = 0.0f;  // seconds
  float mRunClock = 0.0f;    // seconds
  float mRawFrameTime = 0.0f;
  float mScaledFrameTime = 0.0f;
  uint32_t mActiveMode = 0;
  uint32_t mLeaving = 0;
  uint32_t mGameLeft = 0;
  uint32_t mEntering = 0;
  uint32_t mFrontEndAfterEnter = 0;
  uint32_t mHudOverrideSet = 0;
  uint32_t mHudOverride[2] = {0, kDefaultHudOverride};

  static constexpr uint32_t kDefaultHudOverride = 4;

  InGameServices* mpServices = nullptr;
  cSimWorld* mpSimWorld = nullptr;
  TopLevelState* mpFrontEnd = nullptr;
};

// The one in-game state, or null before start-up makes it.
cInGame* GetInGame();
