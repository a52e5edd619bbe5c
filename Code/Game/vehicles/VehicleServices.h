// What the vehicles ask of the game above them: the running session's
// participants, viewports and cameras, the region clear, the pad vibration,
// and the level's respot points. The game session and the map entities
// install one VehicleServices object; until then (and after
// SetVehicleServices(nullptr)) the neutral base answers: one step of no
// game, no viewports, no respot points, nothing cleared or vibrated.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntities.h"

class VehiclePlayer;

class VehicleServices {
 public:
  // Follow cameras of a viewport.
  static constexpr int32_t kFollowCameraNormal = 0;
  static constexpr int32_t kFollowCameraAlternate = 1;
  // ClearRegion mask bits.
  static constexpr uint32_t kClearObjects = 1;
  static constexpr uint32_t kClearTraffic = 2;
  static constexpr uint32_t kClearPedestrians = 4;

  virtual ~VehicleServices();

  // Human plus other participants of the running game.
  virtual int32_t GetParticipantCount();
  // The game clock's frame time in seconds.
  virtual float GetFrameTime();
  // The game-mode word (5: banks are acquired flagged) and the in-game
  // sub-state (4: running).
  virtual int32_t GetGameModeWord();
  virtual int32_t GetInGameSubState();
  // The current profile's air-trick loadout: 0 road bike, 1 dirt bike;
  // the trick id in slot 0..7, -1 for none.
  virtual int32_t GetProfileAirTrick(int32_t loadout, int32_t slot);

  // ---- Viewports of the running game ----
  virtual int32_t GetViewportCount();
  virtual VehiclePlayer* GetViewportPlayer(int32_t viewport);
  // The object id of the viewport player's vehicle, 0 for none.
  virtual uint32_t GetViewportVehicleId(int32_t viewport);
  virtual int32_t GetFollowCamera(int32_t viewport);
  virtual void SetFollowCamera(int32_t viewport, int32_t camera);
  // Resets every camera of the viewport's camera director.
  virtual void ResetCameras(int32_t viewport);

  // Clears traffic, pedestrians and other objects (mask bits) from a box.
  virtual void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                           uint32_t mask);

  // ---- Pad vibration ----
  // The current profile's vibration option.
  virtual bool IsVibrationEnabled();
  virtual bool IsGamePaused();
  // strength 0..1.
  virtual void SetPadVibration(int32_t port, float strength);

  // ---- Respot points ----
  // The live respot point with that map-entity id, or null.
  virtual RespotPoint* FindRespotPoint(uint32_t entityId);
  // The enabled respot point nearest to the position, or null.
  virtual RespotPoint* FindNearestRespotPoint(const cVector3& position);

  // ---- The session's player slots (0 to 5) ----
  // The slot's player, null for an empty slot or one outside 0 to 5.
  virtual VehiclePlayer* GetSessionPlayer(int32_t slot);

  // ---- The session's activity and crash flag ----
  static constexpr int32_t kActivityRace = 2;
  virtual int32_t GetActivityType();
  // The crash flag the in-game state reads; a rider sets it at a bail.
  virtual void SetCrashFlag(int32_t value);
};

// Installs the services (null: the neutral base again).
void SetVehicleServices(VehicleServices* services);
// The installed services, or the neutral base; never null.
VehicleServices& GetVehicleServices();
