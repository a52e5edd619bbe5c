// GameSession: the one object that holds a running level together: the
// level's name and number, the six player slots with their vehicles, the
// level's managers, the region grid and the 25 session events. It lives
// for the whole run (GetGameSession); its level part is built by
// StartLoadingScreen and torn down by UnloadLevel (GameSessionLevel.cpp),
// which start and clear its parts: the viewports and HUD values
// (Viewports()), the running mission (Mission()), the vehicle change
// (VehicleChange()), the AI traffic (Traffic()), the race splits
// (Splits()) and the AI racers' tuning (AITuning()).
//
// Rules:
// - Slots hold null when empty; a slot's index is the player's number.
// - Players are reached through SessionPlayerOps and the in-game frame's
//   pause, fades, clocks and restart through SessionFrameOps, which their
//   owners install at start-up; the defaults serve test hosts and do
//   nothing. The session's tests put fakes behind both. The rest of the
//   in-game state is called directly.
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
#include "game/session/SessionAITuning.h"
#include "game/session/SessionMission.h"
#include "game/session/SessionSplits.h"
#include "game/session/SessionTraffic.h"
#include "game/session/SessionVehicleChange.h"
#include "game/session/SessionViewports.h"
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
  // Starts viewport 0's screen fade out with the follow-up action (2: the
  // vehicle change's OnChangeFadeDone); false when there is no HUD to fade,
  // and the caller then takes the fade as done.
  virtual bool StartFadeOut(int32_t viewport, int32_t followUpAction);
  virtual void StartFadeIn(int32_t viewport);
};
void SetSessionFrameOps(SessionFrameOps* ops);
SessionFrameOps& GetSessionFrameOps();

class GameSession {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  static constexpr int32_t kMaxViewports = SessionViewports::kMaxViewports;
  static constexpr int32_t kMaxBoats = 4;
  static constexpr int32_t kLevelNameBytes = 32;
  static constexpr int32_t kMissionScriptBytes = 512;
  // The front end's entry reason of the pause menu's quit: the main menu.
  static constexpr int32_t kQuitEntryReason = 3;
  static constexpr float kRegionCellSize = 30.0f;
  // Settling before play: six steps of 0.25 s.
  static constexpr int32_t kSettleSteps = 6;
  static constexpr float kSettleStep = 0.25f;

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
  // The vehicle change's loader page with the text.
  void ShowLoaderPage(const char* text);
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

  // ---- Parts ----
  SessionViewports& Viewports() { return mViewports; }
  const SessionViewports& Viewports() const { return mViewports; }
  SessionMission& Mission() { return mMission; }
  const SessionMission& Mission() const { return mMission; }
  SessionVehicleChange& VehicleChange() { return mVehicleChange; }
  const SessionVehicleChange& VehicleChange() const { return mVehicleChange; }
  SessionTraffic& Traffic() { return mTraffic; }
  SessionSplits& Splits() { return mSplits; }
  const SessionSplits& Splits() const { return mSplits; }
  SessionAITuning& AITuning() { return mAITuning; }
  const SessionAITuning& AITuning() const { return mAITuning; }
  // Read by most of the game.
  int32_t GetViewportCount() const { return mViewports.GetViewportCount(); }
  Viewport* GetViewport(int32_t index) const { return mViewports.GetViewport(index); }
  bool IsMissionRunning() const { return mMission.IsMissionRunning(); }

  // ---- Players in the views (GameSessionViewports.cpp) ----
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
  // What the player is doing: 0 free play, 1 an activity, 2 a race, 3 a challenge.
  uint32_t GetActivityType() const { return mActivityType; }
  void SetActivityType(uint32_t type) { mActivityType = type; }
  // Set by a rider at a bail; the player's respot clears it.
  uint32_t GetCrashFlag() const { return mCrashFlag; }
  void SetCrashFlag(uint32_t value) { mCrashFlag = value; }
  // A boat of the name on the path in the first free of the four slots, or
  // null (with a message) when all four are taken or it cannot be made.
  LevelBoat* AddBoat(const char* name, const Path* path, float speed, bool keepLevel);
  LevelBoat* GetBoat(int32_t slot) const { return slot >= 0 && slot < kMaxBoats ? mpBoats[slot] : nullptr; }
  void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents, uint32_t flags);

  // Tests: the level world object and the crash switch around settling.
  LevelWorld* GetLevelWorld() const { return mpLevelWorld; }

 private:
  bool Equip(int32_t slot, uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
             const cVector3& position, const cMatrix33& rotation);
  // reopenScripts: close and re-open the script states (never while a
  // script runs, as when a level start unloads the last level).
  void Unload(bool reopenScripts);
  void DeletePlayers();

  char mLevelName[kLevelNameBytes] = {};
  uint32_t mLevelNumber = 0;
  uint32_t mGameLeft = 0;
  float mRegionBounds[6] = {};
  int32_t mRegionCellsX = 0;
  int32_t mRegionCellsZ = 0;
  int32_t mRegionCellCount = 0;
  float mRegionCellWidth = 0.0f;
  float mRegionCellDepth = 0.0f;
  uint32_t mActivityType = 0;
  uint32_t mCrashFlag = 0;
  LevelWorld* mpLevelWorld = nullptr;
  cEffectsManager* mpEffectsManager = nullptr;
  WorldGrid* mpWorldGrid = nullptr;  // made by LoadingFinalise, the world's while the level lives
  Player* mpPlayers[kMaxPlayers] = {};
  uint32_t mPlayerControllers[kMaxPlayers] = {};
  LevelBoat* mpBoats[kMaxBoats] = {};
  int32_t mLocalPlayerCount = 0;
  int32_t mAIPlayerCount = 0;
  SurfaceMaterials* mpMaterials = nullptr;
  SmasherDefs* mpSmasherDefaults = nullptr;
  PhysicalDefs* mpPhysicalDefs = nullptr;
  uint32_t mParticleEditorMode = 0;
  ScreenFilterSettings mFilter;
  SessionEvents mEvents;
  uint32_t mLevelStarted = 0;
  static constexpr int32_t kMissionFailureBytes = 512;
  char mMissionFailure[kMissionFailureBytes] = {};
  int32_t mSettleStepCount = 0;
  bool mbHooksInstalled = false;
  bool mbLoadingPage = false;
  SessionViewports mViewports{*this};
  SessionMission mMission{*this};
  SessionVehicleChange mVehicleChange{*this};
  SessionTraffic mTraffic;
  SessionSplits mSplits;
  SessionAITuning mAITuning;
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
