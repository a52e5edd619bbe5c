// GameSession: the one object that holds a running level together: the
// level's name and number, the viewports, the six player slots with their
// vehicles, the level's managers, the region grid, the race splits, the
// 25 session events and the vehicle change. It lives for the whole run
// (GetGameSession); its level part is built by StartLoadingScreen and torn
// down by UnloadLevel (GameSessionLevel.cpp).
//
// Rules:
// - Slots hold null when empty; a slot's index is the player's number.
// - Players, the in-game frame and the parts not built yet are reached
//   through SessionPlayerOps and SessionFrameOps, which their owners
//   install; each default does nothing and says once that it is missing.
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
#include "game/session/GameSetup.h"
#include "game/session/SessionEvents.h"
#include "worldfx/view/ScreenFilterSettings.h"

class LevelBoat;
class LevelWorld;
class Path;
class cEffectsManager;
class PhysicalDefs;
class Player;
class SmasherDefs;
class SurfaceMaterials;
class Viewport;
class WorldGrid;

// A player event's listener (the player's listener table holds these).
class PlayerEventListener {
 public:
  virtual ~PlayerEventListener();
  virtual void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) = 0;
};

// What the session asks of the players. The player code installs it; the
// default makes no players and says so once.
class SessionPlayerOps {
 public:
  virtual ~SessionPlayerOps();
  // Player::Init in a new player of the slot (vehicle, rider and driver
  // from the selection at the pose); null when none was made.
  virtual Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3& position,
                         const cMatrix33& rotation);
  // Gives the player a new vehicle of the name and class at the pose.
  virtual void ChangeVehicle(Player* player, const char* vehicleName, uint32_t vehicleClass, const cVector3& position,
                             const cMatrix33& rotation);
  virtual void Destroy(Player* player);
  virtual void SetRespotPoint(Player* player, const cVector3& position, const cMatrix33& rotation);
  virtual void SetRiderIndex(Player* player, int32_t riderIndex);
  virtual void SetRegionCellCount(Player* player, int32_t cellCount);
  // Player::Update, seconds.
  virtual void Update(Player* player, float dt);
  // The pose of the player's current vehicle; false without one.
  virtual bool GetVehiclePose(Player* player, cVector3* position, cMatrix33* rotation);
  virtual void SetVehicleFrozen(Player* player, bool frozen);
  // The rider's animation manager's point action: 0 when it accepts.
  virtual int32_t StartRiderActionAt(Player* player, const cVector3& point);
  virtual void EndRiderAction(Player* player);
  virtual bool AddEventListener(Player* player, int32_t eventId, PlayerEventListener* listener);
  virtual void RemoveEventListener(Player* player, int32_t eventId, PlayerEventListener* listener);
};
void SetSessionPlayerOps(SessionPlayerOps* ops);
SessionPlayerOps& GetSessionPlayerOps();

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

// A race split record.
struct SplitRecord {
  int32_t mLap = 0;
  int32_t mCheckpoint = 0;
  float mRaceTime = 0.0f;  // seconds
  int32_t mPlayer = 0;
};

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
  void RunMissionScript();
  void SettleWorld();
  void Shutdown();
  void UnloadLevel();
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

  // Tests: the level world object and the crash switch around settling.
  LevelWorld* GetLevelWorld() const { return mpSkyDome; }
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
  uint32_t mActivityType = 0;
  uint32_t mCrashFlag = 0;
  uint32_t mReplayWasEnabled = 0;
  LevelWorld* mpSkyDome = nullptr;
  cEffectsManager* mpEffectsManager = nullptr;
  WorldGrid* mpWorldGrid = nullptr;  // made by LoadingFinalise, the world's while the level lives
  int32_t mViewportCount = 0;
  Viewport* mpViewports[kMaxViewports] = {};
  uint32_t mSplitKind = 0;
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
  int32_t mSettleStepCount = 0;
  bool mbHooksInstalled = false;
  bool mbLoadingPage = false;
};

// The one game session.
GameSession& GetGameSession();

// The mission-script buffer: the script that loads the level or mission.
// False (the buffer cleared) for a null name or one of 512 bytes or more.
bool SetMissionScript(const char* name);
const char* GetMissionScript();
