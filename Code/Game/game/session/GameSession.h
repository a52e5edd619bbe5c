// GameSession: the one object that holds a running level together: the
// level's name and number, the viewports, the six player slots with their
// vehicles, the level's managers, the region grid, the race splits, the
// 25 session events and the vehicle change. It lives for the whole run
// (GetGameSession); its level part is built by StartLoadingScreen and torn
// down by UnloadLevel (GameSessionLevel.cpp).
//
// Rules:
// - Slots hold null when empty; a slot's index is the player's number.
// - Players and the in-game frame are reached through SessionPlayerOps and
//   SessionFrameOps, which their owners install at start-up; the defaults
//   serve test hosts and do nothing.
// - Outside input is checked: the level name holds at most 31 bytes and
//   the filter texture 127, a longer one is refused (never cut); a viewport
//   count outside 1..4 is refused; a slot outside 0..5 is refused.
// - The region grid never divides by zero: a level narrower than one cell
//   has no cells, and a point on the far edge belongs to the last cell.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "game/setup/Setup.h"
#include "worldfx/view/ScreenFilterSettings.h"

class LevelBoat;
class LevelWorld;
class Path;
class cEffectsManager;
class PhysicalDefs;
class PhysicalEntity;
class Player;
class SmasherDefs;
class SurfaceMaterials;
class Viewport;
class WorldGrid;

// What the session asks of the in-game frame and of the HUD. The in-game
// state installs it; the default has no frame: never paused, no restart,
// and a screen fade that completes at once.
class SessionFrameOps {
 public:
  virtual ~SessionFrameOps();
  virtual void SetPaused(bool paused);
  virtual void LeaveSlowMotion();
  // Clears mPauseMenuRequested.
  virtual void ClearPauseMenuRequest();
  virtual bool IsRestartRequested();
  // The level clock and the run clock to 0.0.
  virtual void ResetClocks();
  // The game clock's frame time, seconds.
  virtual float GetFrameTime();
  // Starts viewport 0's screen fade out with the follow-up action (2: the
  // vehicle change's OnChangeFadeDone); false when there is no HUD to fade,
  // and the caller then takes the fade as done.
  virtual bool StartFadeOut(int32_t viewport, int32_t followUpAction);
  virtual void StartFadeIn(int32_t viewport);
  // Leaving with results: enter Finished (unless in a cutscene), set the
  // leaving flag and fade viewport 0 out; false when viewport 0 has no HUD.
  virtual bool LeaveWithResults();
  // GameStateMachine::RequestState with cFrontEnd, with cInGame.
  virtual void RequestFrontEnd();
  virtual void RequestInGame();
};
void SetSessionFrameOps(SessionFrameOps* ops);
SessionFrameOps& GetSessionFrameOps();

class GameSession {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  static constexpr int32_t kMaxViewports = 4;
  static constexpr int32_t kMaxBoats = 4;
  static constexpr int32_t kLevelNameBytes = 32;
  static constexpr int32_t kMissionScriptBytes = 512;
  // The front end's entry reason of the pause menu's quit: the main menu.
  static constexpr int32_t kQuitEntryReason = 3;
  static constexpr int32_t kSplitPoolNodes = 200;
  static constexpr float kRegionCellSize = 30.0f;
  static constexpr int32_t kVehicleKindCount = 11;
  // Settling before play: six steps of 0.25 s.
  static constexpr int32_t kSettleSteps = 6;
  static constexpr float kSettleStep = 0.25f;
  // The follow-up action of the vehicle change's fade.
  static constexpr int32_t kFadeActionVehicleChange = 2;

  GameSession();
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // ---- Hooks: the session answers the world, the vehicles, the viewports
  // and the sound system while installed ----
  void InstallHooks();
  void RemoveHooks();

  // ---- Level lifecycle (GameSessionLevel.cpp) ----
  // The binding stores the name and number first; false (nothing started)
  // for a name too long or null.
  bool SetLevel(const char* name, uint32_t number);
  void StartLoadingScreen();
  void LoadingFinalise();
  // False when the mission script cannot be read, does not compile or fails
  // as it runs; the error is kept (a trace line only) for the host to say
  // (TakeMissionFailure).
  bool RunMissionScript();
  // Once per failure: true with the kept text ("SCRIPT: ERROR") copied into
  // out (cut to bytes).
  bool TakeMissionFailure(char* out, int32_t bytes);
  void ReportRidersOfSetup();
  void SettleWorld();
  void Shutdown();
  void UnloadLevel();
  // Tells the script layer that every player's vehicle is about to go.
  void LetGoOfVehicles();
  // Shows the level loading page for the stored level name and number,
  // unless it is showing already.
  void ShowLevelLoadingPage();
  // Posts the end-of-loading message "shizzle", removes "IDLOADER" from the
  // display manager and stops the loading screen thread.
  void CloseLoadingPage();
  bool IsLoadingPageShown() const { return mbLoadingPage; }
  bool IsLevelStarted() const { return mLevelStarted != 0; }

  // ---- Players and vehicles ----
  void CreatePlayer(int32_t slot, const PlayerSelection& selection, const cVector3& position,
                    const cMatrix33& rotation);
  bool CreateTrike(const char* vehicleName, uint32_t controllerType, const cVector3& position,
                   const cMatrix33& rotation);
  bool CreateCar(const char* vehicleName, uint32_t controllerType, const cVector3& position, const cMatrix33& rotation);
  bool CreateKart(const char* vehicleName, uint32_t controllerType, const cVector3& position,
                  const cMatrix33& rotation);
  bool CreateATV(const char* vehicleName, uint32_t controllerType, const cVector3& position, const cMatrix33& rotation);
  bool CreateBike(const char* vehicleName, uint32_t controllerType, const cVector3& position,
                  const cMatrix33& rotation);
  bool AssignTrike(int32_t slot, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                   const cMatrix33& rotation);
  bool AssignCar(int32_t slot, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                 const cMatrix33& rotation);
  bool AssignKart(int32_t slot, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                  const cMatrix33& rotation);
  bool AssignATV(int32_t slot, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                 const cMatrix33& rotation);
  bool AssignBike(int32_t slot, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                  const cMatrix33& rotation);
  // Create and Assign of a vehicle class.
  bool CreateOfClass(uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType, const cVector3& position,
                     const cMatrix33& rotation);
  bool AssignOfClass(uint32_t vehicleClass, int32_t slot, const char* vehicleName, uint32_t controllerType,
                     const cVector3& position, const cMatrix33& rotation);
  int32_t FindFreeLocalSlot() const;
  int32_t FindFreeSlot() const;
  Player* GetPlayer(int32_t slot) const;
  // The slot's controller type as the player was made (0 for an empty slot).
  uint32_t GetControllerType(int32_t slot) const;
  Player* GetLocalPlayer(int32_t n) const;
  int32_t GetLocalPlayerCount() const { return mLocalPlayerCount; }
  int32_t GetAIPlayerCount() const { return mAIPlayerCount; }
  void SetVehiclesFrozen(bool frozen);
  int32_t StartRiderActionAt(const cVector3& point);
  void EndRiderAction(int32_t playerNumber);

  // ---- Vehicle change ----
  void RequestVehicleChange(uint32_t kind, bool useStoredPlacement);
  void RequestVehicleChangeAt(uint32_t kind, const cVector3& position, const cMatrix33& rotation);
  // Every in-game frame.
  void UpdateVehicleChange();
  uint32_t GetCurrentVehicleKind() const { return mVehicleKind; }
  bool CanChangeVehicle() const;
  void OnChangeFadeDone();
  bool IsVehicleChangeBusy() const { return mChangeBusy != 0; }
  void SetPendingEntityId(int32_t id);

  // ---- Viewports ----
  // count 1..4; false (nothing made) otherwise.
  bool CreateViewports(int32_t count);
  int32_t GetViewportCount() const { return mViewportCount; }
  Viewport* GetViewport(int32_t index) const;
  uint32_t GetSplitKind() const { return mSplitKind; }
  // The multiplayer viewports from the game setup: one for the bonus and
  // elimination games, else one per player with the screen filter off; a
  // black filler over the quarter three viewports leave uncovered.
  bool CreateMPViewports();

  // ---- Missions (GameSessionMission.cpp) ----
  static constexpr int32_t kProgressFlags = 10;
  // The screen fade's follow-up that continues the player after a result.
  static constexpr int32_t kFadeActionContinuePlayer = 1;
  // Nothing while a mission runs.
  void BeginMission(int32_t missionId, bool stopReplay);
  // instantFade: the fade stands dark at once.
  void ShowMissionResult(bool instantFade);
  // The screen fade's follow-up 2 once dark: the vehicle change's fade goes
  // on with the change; any other result is closed, viewport 0 fades back
  // in and the acknowledged flag is raised.
  void AcknowledgeResult();
  bool IsResultAcknowledged() const { return mResultAcknowledged != 0; }
  // First in every in-game frame: an ended mission finishes once viewport
  // 0's fade is no longer fading out.
  void PreUpdate();
  void FinishMission();
  bool HasMissionEnded() const { return mMissionEnded != 0; }
  // Enter and restart: activity, timers, viewport values and radar back to
  // their start; the running mission is left alone.
  void ResetMissionState();
  // The current profile's bytes for the setup's level and slot; an index
  // outside 0..9 or no profile reads 0 and writes nothing.
  void SetProgressFlagA(int32_t index, uint8_t value);
  void SetProgressFlagB(int32_t index, uint8_t value);
  void SetProgressFlagC(int32_t index);
  uint8_t GetProgressFlagA(int32_t index) const;
  uint8_t GetProgressFlagB(int32_t index) const;
  uint8_t GetProgressFlagC(int32_t index) const;
  // Stores 0.0 for a time not above 0.0 (a non-finite one too).
  void SetMissionTime(float seconds);
  float GetMissionTime() const { return mMissionTime; }
  void SetMissionTimeB(float seconds);
  float GetMissionTimeB() const { return mMissionTimeB; }
  // Stores both and notifies event 10.
  void SetMissionTimerState(bool shown, uint32_t value);
  bool IsMissionTimerShown() const { return mMissionTimerShown != 0; }
  uint32_t GetMissionTimerValue() const { return mMissionTimerValue; }
  void CountAISpawn() { ++mAISpawnCount; }
  int32_t GetAISpawnCount() const { return mAISpawnCount; }
  void CountScoreFactorAward() { ++mScoreFactorAwards; }
  int32_t GetScoreFactorAwards() const { return mScoreFactorAwards; }
  void SetBonusHudFlag(bool flag) { mBonusHudFlag = flag ? 1 : 0; }
  bool GetBonusHudFlag() const { return mBonusHudFlag != 0; }
  void EnableRushScoreOnHud(bool flag);
  bool IsRushScoreOnHud() const { return mRushScoreOnHud != 0; }
  // The text of "MISSDESC_<mission name>" for the setup's level and slot;
  // "" when the progression or the text table lacks it.
  const char* GetMissionDescription() const;
  void ShowMissionDescription();
  // Every objective's text, done ones marked, in the rush's message box.
  void ShowRushTaskList();
  // The rush's task list text into out (always terminated); its length.
  int32_t BuildRushTaskText(char* out, int32_t size) const;
  // Hands both to the objective list's loader; false without a list.
  bool LoadDeportationObjectives(const char* fileName, const char* levelName);

  // ---- HUD control, markers and results (GameSessionViewports.cpp) ----
  static constexpr int32_t kValueViewports = 2;
  static constexpr int32_t kMaxMarkers = 25;
  void HideAllHud();
  void ShowAllHud();
  // Viewports 0 and 1 only: another index is refused with a message.
  bool SetViewportFlag(int32_t viewport, uint8_t flag);
  uint8_t GetViewportFlag(int32_t viewport) const;
  bool SetViewportValueA(int32_t viewport, int32_t value);
  bool SetViewportValueB(int32_t viewport, int32_t value);
  int32_t GetViewportValueA(int32_t viewport) const;
  int32_t GetViewportValueB(int32_t viewport) const;
  void SetRadarEnabled(uint8_t enabled);
  void SetRadarFlag(uint8_t flag);
  bool IsRadarEnabled() const { return mRadarEnabled != 0; }
  uint8_t GetRadarFlag() const { return mRadarFlag; }
  // A new id; with all 25 records in use the id names no marker.
  uint32_t AllocateMarkerId(const cVector3& position);
  void RemoveMarker(uint32_t id);
  void SetMarkerKind(uint32_t id, bool flag);
  void SetMarkerPosition(uint32_t id, const cVector3& position);
  int32_t GetMarkerCount() const { return mMarkerCount; }
  // Each marker, newest first, to the sink; then the sink's finish.
  class MarkerSink {
   public:
    virtual ~MarkerSink();
    virtual void AddTarget(const cVector3& position, uint32_t kind, int32_t argument) = 0;
    virtual void FinishTargets() = 0;
  };
  void DrawMarkers(MarkerSink& radar, int32_t argument) const;
  void ClearMarkers();
  void CreateDeportationList();
  void ShowDeportationList(bool show);
  // Modal boxes; the impostors are refreshed for every viewport first.
  int32_t ShowNotice(int32_t titleId, int32_t bodyId, const char* text);
  int32_t ShowMessageBox(bool listMode, int32_t titleId, const char* text, int32_t optionCount,
                         const int32_t* optionIds);
  void ShowEndMissionNotice();
  // The string name of the race-end title of a level; null for none.
  static const char* GetEndMissionTitle(int32_t level);
  // Fills the results table by mission type and shows it.
  void ShowModeResults();
  // The effect render targets for the two highest priorities; the slots
  // chosen into best and second (-1 none).
  void UpdateEffectTargets(int32_t* best = nullptr, int32_t* second = nullptr);
  // In the scene pass of each view: every player vehicle projects its
  // shadow and its rider is handed the strength (0 without a vehicle).
  void ProjectPlayerShadows();

  // ---- Region grid ----
  // bounds: minimum x, y, z, then maximum x, y, z.
  void BuildRegionGrid(const float bounds[6]);
  // Up to four cells around the position; 0 outside the level.
  int32_t GetRegionCells(const cVector3& position, int32_t cells[4]) const;
  int32_t GetRegionCellCount() const { return mRegionCellCount; }
  int32_t GetRegionCellsX() const { return mRegionCellsX; }
  int32_t GetRegionCellsZ() const { return mRegionCellsZ; }

  // ---- Splits ----
  void AddSplit(const SplitRecord& record);
  // The race time minus the stored one of the same lap and checkpoint; the
  // stored player number into *player. A -1 on entry removes the record.
  float TakeSplit(const SplitRecord& record, int32_t* player);
  void ClearSplits();
  int32_t GetSplitCount() const { return mSplitCount; }

  // The level's physical prop definitions (null between levels).
  const PhysicalDefs* GetPhysicalDefs() const { return mpPhysicalDefs; }

  // ---- Session events ----
  bool Subscribe(int32_t eventId, SessionListener* listener) { return mEvents.Subscribe(eventId, listener); }
  void Unsubscribe(int32_t eventId, SessionListener* listener) { mEvents.Unsubscribe(eventId, listener); }
  void Notify(int32_t eventId, intptr_t value) { mEvents.Notify(eventId, value); }
  SessionEvents& GetEvents() { return mEvents; }

  // ---- Level values ----
  const char* GetLevelName() const { return mLevelName; }
  uint32_t GetLevelNumber() const { return mLevelNumber; }
  bool IsGameLeft() const { return mGameLeft != 0; }
  void ExitToFrontEnd(bool withResults);
  // The pause menu's quit: the front end comes back at the main menu (entry
  // reason 3), without results.
  void QuitToMainMenu();
  // False (the name unchanged) for a null name or one longer than 127 bytes.
  bool SetXBoxFilterTexture(const char* name);
  void SetXBoxFilterBlur(float blur) { mFilter.SetBlur(blur); }
  void SetXBoxFilterIntensity(float intensity) { mFilter.SetIntensity(intensity); }
  ScreenFilterSettings& GetFilterSettings() { return mFilter; }
  bool IsMissionRunning() const { return mMissionRunning != 0; }
  int32_t GetRunningMissionId() const { return mMissionId; }
  // What the player is doing: 0 free play, 1 an activity, 2 a race, 3 a challenge.
  uint32_t GetActivityType() const { return mActivityType; }
  void SetActivityType(uint32_t type) { mActivityType = type; }
  // Set by a rider at a bail; the player's respot clears it.
  uint32_t GetCrashFlag() const { return mCrashFlag; }
  void SetCrashFlag(uint32_t value) { mCrashFlag = value; }
  // The six AI tuning values; -1.0 while unset.
  void SetMinCatchupFactor(float value);
  void SetMaxCatchupFactor(float value);
  float GetMinCatchupFactor() const { return mMinCatchup; }
  float GetMaxCatchupFactor() const { return mMaxCatchup; }
  void SetDevilsMinCatchupFactor(float value);
  void SetDevilsMaxCatchupFactor(float value);
  // Distances: kept when 0 or more, else -1.0.
  void SetMaxDist2FinishDiff(float value);
  void SetAIDist2FinishAddon(float value);
  // The six in the order above (min, max, devil min, devil max, distance
  // difference, addition); -1.0 for an index outside them.
  float GetAISetting(int32_t index) const;
  // A boat of the name on the path in the first free of the four slots, or
  // null (with a message) when all four are taken or it cannot be made.
  LevelBoat* AddBoat(const char* name, const Path* path, float speed, bool keepLevel);
  LevelBoat* GetBoat(int32_t slot) const { return slot >= 0 && slot < kMaxBoats ? mpBoats[slot] : nullptr; }
  void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents, uint32_t flags);
  // AI traffic (the script functions): n cars of the vehicle placed on the
  // level's roads; a colour slot 0-4 (R, G, B, A); every car removed. Each
  // says so and does nothing outside a level.
  void AddAITraffic(const char* vehicleName, int32_t n);
  void ColorAITraffic(int32_t index, float r, float g, float b, float a);
  void RemoveAllAITraffic();

  // Tests: the level world object and the crash switch around settling.
  LevelWorld* GetLevelWorld() const { return mpLevelWorld; }
  int32_t GetSettleStepCount() const { return mSettleStepCount; }

 private:
  struct SplitNode {
    SplitRecord mRecord;
    SplitNode* mpNext;
  };

  bool Equip(int32_t slot, uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
             const cVector3& position, const cMatrix33& rotation);
  // reopenScripts: close and re-open the script states (never while a
  // script runs, as when a level start unloads the last level).
  void Unload(bool reopenScripts);
  void DeletePlayers();
  void ResetAITuning();

  char mLevelName[kLevelNameBytes] = {};
  uint32_t mLevelNumber = 0;
  uint32_t mGameLeft = 0;
  float mRegionBounds[6] = {};
  int32_t mRegionCellsX = 0;
  int32_t mRegionCellsZ = 0;
  int32_t mRegionCellCount = 0;
  float mRegionCellWidth = 0.0f;
  float mRegionCellDepth = 0.0f;
  uint32_t mMissionRunning = 0;
  int32_t mMissionId = -1;
  uint32_t mMissionEnded = 0;
  uint32_t mResultAcknowledged = 0;
  uint32_t mActivityType = 0;
  uint32_t mCrashFlag = 0;
  uint32_t mReplayWasEnabled = 0;
  LevelWorld* mpLevelWorld = nullptr;
  cEffectsManager* mpEffectsManager = nullptr;
  WorldGrid* mpWorldGrid = nullptr;  // made by LoadingFinalise, the world's while the level lives
  int32_t mViewportCount = 0;
  Viewport* mpViewports[kMaxViewports] = {};
  uint32_t mSplitKind = 0;
  // Missions.
  uint8_t mMissionTimerShown = 0;
  float mMissionTime = -1.0f;
  float mMissionTimeB = -1.0f;
  uint32_t mMissionTimerValue = 0;
  int32_t mAISpawnCount = 0;
  int32_t mScoreFactorAwards = 0;
  // HUD control and markers.
  struct Marker {
    uint32_t mInUse = 0;
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    uint32_t mId = 0;
    uint32_t mKind = 0;
    Marker* mpNext = nullptr;
  };
  uint8_t mViewportFlag[kValueViewports] = {};
  int32_t mViewportValueA[kValueViewports] = {-1, -1};
  int32_t mViewportValueB[kValueViewports] = {-1, -1};
  uint8_t mRadarEnabled = 1;
  uint8_t mRadarFlag = 0;
  Marker mMarkers[kMaxMarkers];
  Marker* mpMarkerHead = nullptr;
  int32_t mMarkerCount = 0;
  uint32_t mNextMarkerId = 0;
  Player* mpPlayers[kMaxPlayers] = {};
  uint32_t mPlayerControllers[kMaxPlayers] = {};
  LevelBoat* mpBoats[kMaxBoats] = {};
  int32_t mLocalPlayerCount = 0;
  int32_t mAIPlayerCount = 0;
  SurfaceMaterials* mpMaterials = nullptr;
  SmasherDefs* mpSmasherDefaults = nullptr;
  PhysicalDefs* mpPhysicalDefs = nullptr;
  SplitNode* mpSplitPool = nullptr;  // kSplitPoolNodes nodes, made at the first level start
  SplitNode* mpSplitFree = nullptr;
  SplitNode* mpSplits = nullptr;
  int32_t mSplitCount = 0;
  uint32_t mParticleEditorMode = 0;
  ScreenFilterSettings mFilter;
  uint32_t mBonusHudFlag = 0;
  uint32_t mRushScoreOnHud = 0;
  SessionEvents mEvents;
  uint32_t mLevelStarted = 0;
  float mMinCatchup = -1.0f;
  float mMaxCatchup = -1.0f;
  float mDevilsMinCatchup = -1.0f;
  float mDevilsMaxCatchup = -1.0f;
  float mMaxDist2FinishDiff = -1.0f;
  float mAIDist2FinishAddon = -1.0f;
  uint32_t mVehicleKind = 1;
  uint32_t mUseStoredPlacement = 0;
  int32_t mPendingEntityId = -1;
  cVector3 mStoredPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mStoredRotation = kMatrix33Identity;
  uint32_t mChangeReady = 0;
  uint32_t mChangeStart = 0;
  uint32_t mChangeBusy = 0;
  static constexpr int32_t kMissionFailureBytes = 512;
  char mMissionFailure[kMissionFailureBytes] = {};
  int32_t mSettleStepCount = 0;
  bool mbHooksInstalled = false;
  bool mbLoadingPage = false;
};

// The one game session.
GameSession& GetGameSession();

// The script layer's mission scope, run as a mission begins (true) and as
// it finishes (false); null: none.
using MissionScriptHook = void (*)(bool begin);
void SetMissionScriptHook(MissionScriptHook hook);

// The script layer lets go of a player's vehicle body (its ropes and holds)
// just before the vehicle is replaced or deleted; null: none.
using VehicleGoingHook = void (*)(int32_t slot);
void SetVehicleGoingHook(VehicleGoingHook hook);

// The scripted objects' answers to tagged map-entity touchfields (the script
// layer installs them; null: no object carries a tag).
struct ScriptObjectTagHooks {
  bool (*mHas)(PhysicalEntity* entity, uint32_t tag) = nullptr;
  void (*mMark)(PhysicalEntity* entity, uint32_t tag) = nullptr;
};
ScriptObjectTagHooks& GetScriptObjectTagHooks();

// The mission-script buffer: the script that loads the level or mission.
// False (the buffer cleared) for a null name or one of 512 bytes or more.
bool SetMissionScript(const char* name);
const char* GetMissionScript();
