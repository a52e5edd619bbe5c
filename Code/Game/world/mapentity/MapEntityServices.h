// What the map entities ask of the game above the world: the players with
// their vehicles and riders, the in-game state and its restart flag, the
// session's values, events and listeners, the setup and profile (the
// used-entity list, the best time), the race record, the HUD's viewport
// values, the gameplay feature flags and the string table.
//
// Rules:
// - The session installs one MapEntityServices object while a level is
//   loaded (SetMapEntityServices); null puts the headless default back. An
//   installed object must outlive its installation.
// - The headless default has no players, no pause and no restart; each
//   service it cannot give says so once, by name.
// - Slots are the session's player slots, 0 to kMaxPlayers - 1.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class DelegateHolder;
class Entity;
class GameMode;
class Path;
class PhysicalEntity;

// Receives a session event or a player event it was subscribed to.
class MapEntityEventSink {
 public:
  virtual ~MapEntityEventSink();
  virtual void OnMapEntityEvent(int32_t event, intptr_t value) = 0;
};

class MapEntityServices {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  // Controller types.
  static constexpr int32_t kControllerPad = 1;
  static constexpr int32_t kControllerAI = 2;
  static constexpr int32_t kControllerNone = 3;
  // Session events the map entities hear.
  static constexpr int32_t kEventLapCompleted = 22;
  static constexpr int32_t kEventEntityDestroyed = 23;
  static constexpr int32_t kActivityRace = 2;
  static constexpr int32_t kRaceFinished = 3;
  static constexpr int32_t kMissingText = 300;
  // Session events of the missions.
  static constexpr int32_t kEventMissionBegun = 0;
  static constexpr int32_t kEventMissionStartNotice = 1;
  static constexpr int32_t kEventMissionSuccess = 2;
  static constexpr int32_t kEventMissionFailure = 3;
  static constexpr int32_t kEventMissionEnd = 4;
  static constexpr int32_t kEventVehicleChanged = 21;
  static constexpr int32_t kEventPlayerRespotted = 24;
  // Player events.
  static constexpr int32_t kPlayerEventComboEnd = 0;
  static constexpr int32_t kPlayerEventComboLost = 1;
  static constexpr int32_t kPlayerEventTransfer = 10;
  static constexpr int32_t kPlayerEventBailTarget = 11;
  // In-game sub-states.
  static constexpr int32_t kSubStateRunning = 4;
  static constexpr int32_t kSubStateEnding = 5;
  static constexpr int32_t kSubStateResults = 6;
  // Mission progress bytes of the profile: completed, started, begun.
  enum ProgressFlag : int32_t { kProgressCompleted = 0, kProgressStarted = 1, kProgressBegun = 2 };
  // HUD notice kinds and elements.
  static constexpr int32_t kHudElementScoreBar = 10;

  virtual ~MapEntityServices();

  // ---- The in-game state ----
  virtual bool IsPaused();
  // A level restart is running: entities are reused, the file not read.
  virtual bool IsRestarting();
  virtual void BeginRaceStart();

  // ---- Players ----
  // Human players, and human plus other participants.
  virtual int32_t GetHumanPlayerCount();
  virtual int32_t GetPlayerCount();
  virtual bool HasPlayer(int32_t slot);
  // kControllerPad/AI/None; 0 for an empty slot.
  virtual int32_t GetControllerType(int32_t slot);
  // The slot's vehicle when it is live, else null.
  virtual PhysicalEntity* GetLiveVehicle(int32_t slot);
  // The vehicle's cached world box; false when it is not valid.
  virtual bool GetVehicleBox(int32_t slot, cBBox* box);
  // The vehicle's physical object: its active flag and its crashed state.
  virtual bool IsVehicleActive(int32_t slot);
  virtual bool IsVehicleCrashed(int32_t slot);
  // The rider object, its position, and whether it is on the vehicle (not
  // a ragdoll).
  virtual PhysicalEntity* GetRider(int32_t slot);
  virtual bool GetRiderPosition(int32_t slot, cVector3* position);
  virtual bool IsRiderOnVehicle(int32_t slot);
  virtual void SetRespotEntity(int32_t slot, uint32_t entityId, bool oneShot);
  virtual void ClearRespotEntity(int32_t slot, uint32_t entityId);
  virtual void TriggerCrash(int32_t slot, int32_t reason);
  virtual void Finish(int32_t slot);
  virtual void PassCheckpoint(int32_t slot, int32_t gate, bool announce);
  // Player 0's vehicle placed at the target at once (the teleport's
  // sequence); false when it could not be done.
  virtual bool TeleportPlayer(const cVector3& position, const cMatrix33& orientation);
  // Player actions on slot 0 (the player-action kind).
  virtual void DrainTurbo(int32_t slot, float amount);
  virtual void RefillTurbo(int32_t slot);
  virtual void AddComboScore(int32_t slot, int32_t kind, int32_t text, int32_t points);
  virtual void AddMissionTimerSeconds(int32_t seconds);
  virtual void SetPlayerFrozen(int32_t slot, bool frozen);
  virtual void SetScriptedFlag(int32_t slot, bool flag);
  virtual void FirePlayerEvent(int32_t slot, int32_t event, int32_t value);
  virtual void ClearEventCounts(int32_t slot);
  // Player-event listeners of a slot; false when none was added.
  virtual bool AddPlayerEventListener(int32_t slot, int32_t event, MapEntityEventSink* sink);
  virtual void RemovePlayerEventListener(int32_t slot, int32_t event, MapEntityEventSink* sink);
  // The trick table's flags and the vehicle's air-trick loadout.
  virtual bool IsAirTrick(int32_t trickId);
  virtual bool IsGroundTrick(int32_t trickId);
  virtual int32_t GetAirTrick(int32_t slot, int32_t n);
  virtual int32_t GetMultiplierTier(int32_t slot);

  // ---- The session ----
  virtual void SetActivityType(int32_t type);
  virtual bool SubscribeSessionEvent(int32_t event, MapEntityEventSink* sink);
  virtual void UnsubscribeSessionEvent(int32_t event, MapEntityEventSink* sink);
  virtual void SetViewportFlag(int32_t viewport, int32_t flag);
  virtual void SetViewportValueA(int32_t viewport, int32_t value);
  virtual void SetViewportValueB(int32_t viewport, int32_t value);
  virtual void SetRadarEnabled(bool enabled);
  virtual void SetRadarFlag(bool flag);
  // Mask bits 1 objects, 2 traffic, 4 pedestrians.
  virtual void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                           uint32_t mask);
  virtual void ResetFeatureFlags();
  virtual void SetFeatureDisabled(int32_t flag);
  // The string id of a text-name hash, kMissingText when the table lacks it.
  virtual int32_t LookupTextName(uint32_t nameHash);

  // ---- Missions ----
  virtual int32_t GetInGameSubState();
  // State.StartMission, State.EndMission, cInGame::StopForEnding.
  virtual void StartMission();
  virtual void EndMission();
  virtual void StopForEnding();
  virtual void NotifySessionEvent(int32_t event, intptr_t value);
  virtual void BeginMission(uint32_t missionId, uint32_t argument);
  virtual uint32_t GetRunningMissionId();
  virtual void SetProgressFlag(int32_t flag, uint32_t missionId);
  virtual bool GetProgressFlag(int32_t flag, uint32_t missionId);
  // failed: the mission was not running when it was stopped.
  virtual void ShowMissionResult(uint32_t missionId, bool failed);
  virtual void SetHudOverride(uint32_t first, uint32_t second);
  virtual bool IsHudOverrideSet();
  virtual void ClearHudOverride();
  // Player::StampMissionClock on player 0.
  virtual void StampMissionClock();
  // Player::ShowResult and Hud::EndCutsceneMode for the slot's viewport.
  virtual void ShowPlayerResult(int32_t slot);
  // The mission-timer values of the session.
  virtual void SetMissionTimerState(bool shown, uint32_t timerId);
  virtual void SetMissionTimeB(float seconds);
  virtual void SetMissionTime(float seconds);
  virtual void SetMapEntityBarFlag(bool flag);
  // Player 0's mission score.
  virtual int32_t GetMissionScore();
  // A replay plays back (replay state 2).
  virtual bool IsReplayPlaying();
  // The game setup's next level and slot (zero-based, as stored), then the
  // front end loads it.
  virtual void GoToLevel(int32_t level, int32_t slot);
  virtual int32_t GetMissionType();
  // The game mode of the mode index, or null where there is none.
  virtual GameMode* CreateGameMode(int32_t modeIndex);
  // The bonus-game scores box of the mode index (whole numbers for 3).
  virtual void ShowBonusGameScores(int32_t modeIndex);
  // The retry box: retry restarts the level, the other answer quits to the
  // front end.
  virtual void ShowRetryBox();

  // ---- Zones and combos ----
  // The slot's vehicle is on safe ground (landed), and the suspension of
  // that test for one update while it is in an unsafe-ground zone.
  virtual bool IsOnSafeGround(int32_t slot);
  virtual void SuspendSafeGround(int32_t slot);
  virtual bool IsComboRunning(int32_t slot);
  virtual int32_t GetComboScore(int32_t slot);
  // The slot's HUD trick display: its current total and a line value.
  virtual int32_t GetTrickDisplayTotal(int32_t slot);
  virtual void SetTrickDisplayLineValue(int32_t slot, int32_t value);
  // The game setup's progress flag, and a transfer in the profile's
  // mission block.
  virtual bool IsProgressFlagSet();
  virtual void AddTransfer(uint32_t entityId);
  // Adds the id to the current profile's used-entity list of the level and
  // slot: the loader skips it from the next load on.
  virtual void AddUsedEntity(uint32_t entityId);
  // A scripted object (entity kind 8) carrying the tag id, and its mark.
  virtual bool HasTaggedEntityId(PhysicalEntity* entity, uint32_t tag);
  virtual void MarkTaggedEntityHit(PhysicalEntity* entity, uint32_t tag);

  // ---- Messages and markers ----
  // The answer of a box comes to the sink as (kEventBoxAnswer, answer).
  static constexpr int32_t kEventBoxAnswer = 1000;
  // The text of a string id, or null.
  virtual const char* GetText(int32_t stringId);
  // Player 0's vehicle's air-trick names into the text's markup; false when
  // there is no vehicle to ask.
  virtual bool ExpandAirTrickNames(const char* text, char* out, int32_t size);
  // A HUD notice of the kind on every viewport: the string id, or a text.
  virtual void ShowNoticeId(int32_t stringId, int32_t kind);
  virtual void ShowNoticeText(const char* text, int32_t kind);
  // The viewport message line: the string id, or a text.
  virtual void ShowViewportMessageId(int32_t stringId);
  virtual void ShowViewportMessageText(const char* text);
  // The notice box with its title, text and sound path (empty: none).
  virtual void ShowNoticeBox(int32_t titleId, int32_t textId, const char* soundPath);
  // Viewport 0's scroll list with the text (HUD element 7), and its hiding.
  virtual void ShowScrollList(int32_t stringId);
  virtual void HideScrollList();
  virtual void PlaySpeechStream(const char* soundPath);
  virtual void StopSpeech();
  // A modal box with the options, shown until answered; false when none
  // can be shown (the sink then hears nothing).
  virtual bool ShowMessageBox(int32_t titleId, const char* soundPath, const int32_t* optionIds, int32_t count,
                              MapEntityEventSink* sink);
  // Radar markers: an id (-1 for none), its position, its removal.
  virtual int32_t AllocateMarkerId(const cVector3& position);
  virtual void SetMarkerPosition(int32_t markerId, const cVector3& position);
  virtual void RemoveMarker(int32_t markerId);

  // ---- Spawned objects ----
  // GameSession::AddBoat on the path; false when none was made.
  virtual bool AddBoat(const char* name, const Path* path, float parameter);

  // The session's count of small points items spawned (one more), and the
  // name of the rider the profile plays (null: none).
  virtual void CountSmallPointsItem();
  virtual const char* GetProfileRiderName();

  // Player slots for spawned players: the first free one, the first free
  // local one (-1: none).
  virtual int32_t FindFreeSlot();
  virtual int32_t FindFreeLocalSlot();
  virtual int32_t GetBikeNumber();
  // A game-setup entry of a slot below this one has the rider number.
  virtual bool IsRiderNumberUsedBelow(int32_t slot, int32_t riderNumber);
  // An AI player in the slot with the rider number, the vehicle and its
  // class, at the place, following the path with the parameter.
  virtual bool CreateAIRider(int32_t slot, int32_t riderNumber, const char* vehicle, int32_t vehicleClass,
                             const cVector3& position, const cMatrix33& orientation, const Path* path,
                             uint32_t parameter);
  // The slot's player from its game-setup entry, with a viewport and a HUD
  // unless its controller is none.
  virtual bool CreateSetupPlayer(int32_t slot, const cVector3& position, const cMatrix33& orientation);

  // ---- Prompts ----
  // The player word that blocks prompts, the driver's accept button, the
  // pause menu, the program-wide prompt block and the vehicle kind driven.
  virtual bool IsPlayerBusy(int32_t slot);
  virtual bool IsAcceptPressed(int32_t slot);
  virtual bool IsPauseMenuOpen();
  virtual bool IsPromptBlocked();
  virtual int32_t GetCurrentVehicleKind();
  // Viewport 0's prompt line: shown with its icon frame, an id for the
  // hiding; current means on top and fully faded in.
  virtual int32_t ShowIconMessage(const char* textName, const char* iconFrame);
  virtual void HideIconMessage(int32_t messageId);
  virtual bool IsIconMessageCurrent(int32_t messageId);
  // The prompt line by string id.
  virtual int32_t ShowIconMessageId(int32_t stringId, const char* iconFrame);
  // The rider in a special animation state (off-limits to prompts).
  virtual bool IsRiderInSpecialAnimState(int32_t slot);
  // The giver's place offered to the riders' heads: the slot whose rider
  // took it, or -1; and the look let go of.
  virtual int32_t SetRiderLookAt(const cVector3& position);
  virtual void ClearRiderLookAt(int32_t slot);
  // A modal box of the text (a text name) with the inserted text (a text
  // name, through "%(%s)s"; null: none) and the options (text names); the
  // answer comes to the sink (null: nobody hears it).
  virtual bool ShowInsertBox(const char* textName, const char* insertName, const char* const* optionNames,
                             int32_t count, MapEntityEventSink* sink);
  // SessionVehicleChange::RequestVehicleChangeAt.
  virtual void RequestVehicleChange(int32_t vehicleKind, const cVector3& position, const cMatrix33& orientation);
  // A yes/no box with the dialog text (a text name) and the inserted text
  // (through "%(%s)s"); the answer comes to the sink. ShowInsertBox with
  // "YES" and "NO".
  virtual bool ShowDialog(const char* textName, const char* insertName, MapEntityEventSink* sink);

  // ---- Cutscenes ----
  // Viewport 0's camera director: kCameraNormal or kCameraCutscene.
  static constexpr int32_t kCameraNormal = 0;
  static constexpr int32_t kCameraCutscene = 2;
  virtual int32_t GetCameraType();
  virtual void SetCameraType(int32_t type);
  // The skip button (query code 0x80000010) on the controlling port.
  virtual bool IsSkipButtonDown();
  // The cutscene camera's pose for this step (the output block's values).
  virtual void PoseCutsceneCamera(const cVector3& position, const cMatrix33& orientation, float zoom,
                                  float timeScaleOffset);
  virtual void PauseForCutscene();
  virtual void ResumeAfterCutscene();
  virtual void SetVehiclesFrozen(bool frozen);

  // ---- The HUD ----
  // cHudNotices::Reset on every viewport's HUD.
  virtual void ResetNotices();
  // cHudNotices::ShowString with the text name on every viewport's HUD.
  virtual void ShowNotice(const char* textName, int32_t kind);
  virtual void SetScoreWatcherBar(int32_t current, int32_t target);
  virtual void ShowHudElement(int32_t element);
  virtual void HideHudElement(int32_t element);

  // ---- Setup and profile ----
  // The level-state flag is set and the mission type is 1.
  virtual bool IsUsedEntitySkipOn();
  // The current profile's used-entity list of the level and slot holds id.
  virtual bool IsEntityUsed(uint32_t id);
  // Offers player 0's race time to the profile's best time of the level
  // and slot: stored (and announced) when none is held or it is smaller.
  virtual bool OfferBestTime(float seconds);

  // ---- The race record (one at a time) ----
  virtual bool CreateRaceRecord(int32_t parameter);
  virtual void DeleteRaceRecord();
  virtual void AllocCheckpoints(int32_t count);
  virtual void SetCheckpoint(int32_t index, const cVector3& position);
  virtual void ResetRaceRecord();
  // dt: seconds; the record's state (kRaceFinished when finished).
  virtual int32_t UpdateRaceRecord(float dt);
  // Player 0's race time in seconds; false without one.
  virtual bool GetRaceTime(float* seconds);
};

void SetMapEntityServices(MapEntityServices* services);
// The installed services, or the headless default; never null.
MapEntityServices& GetMapEntityServices();

// The scripted objects the spawner makes by name (physical: a physical prop
// of that name). The maker binds the object's owner-message handler into
// owner and hands back the object's event link for the spawner to bind;
// null when no object was made. The script layer installs it; null: none.
using SpawnedObjectMaker = Entity* (*)(const char* name, bool physical, const cVector3& position,
                                       const cMatrix33& orientation, DelegateHolder* owner, DelegateHolder** eventLink);
void SetSpawnedObjectMaker(SpawnedObjectMaker maker);
