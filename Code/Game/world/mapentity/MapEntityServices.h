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
