// The session's answers to the floors below it: the world-render host (the
// viewports, the screen filter; the level's fog and sky come from the
// level's host it derives from), the viewports' cameras, the vehicles'
// services, the world's session hooks, the sound system's game hooks and
// the world objects' session events.
//
// Rules:
// - GameSession::InstallHooks installs them all (at the level start);
//   RemoveHooks puts back what was installed before, where the session's
//   own is still in place.
// - The in-game state's parts of the render host (replay and sub-state)
//   and of the vehicles' services (pause, pads) are its own: it derives
//   from SessionRenderHost and SessionVehicleServices and hands the derived
//   objects over (SetSessionRenderHost, SetSessionVehicleServices); the
//   session then installs those.
// - Main thread only.
#pragma once

#include "level/LevelScene.h"
#include "vehicles/VehicleServices.h"

class SessionRenderHost : public LevelRenderHost {
 public:
  int32_t GetViewportCount() override;
  Viewport* GetViewport(int32_t index) override;
  int32_t GetMultiplayerViewportCount() override;
  ScreenFilterSettings& GetFilterSettings() override;
  bool HasHumanPlayers() override;
  bool GetLocalRiderPose(cVector3* position, cVector3* forward) override;
  bool GetLocalVehicleVelocity(cVector3* velocity) override;
  // What the cameras read.
  VehiclePlayer* GetVehiclePlayer(Player* player) override;
  void RenderVehicleAfterPass(Player* player, const RenderCamera& camera) override;
  bool IsStackedSplit() override;
  float GetRealFrameTime() override;
  float ReadPadValue(int32_t port, uint32_t code) override;
  // The replay recorder's mode, and its restart of playback.
  int32_t GetReplayState() override;
  // The in-game sub-state, and the level's effects manager.
  int32_t GetInGameSubState() override;
  bool HasEffectsManager() override;
  void ResetEffectsManager() override;
  bool HasReplayRestarted() override;
  // Through the HUD hooks.
  cDisplayObject* CreateHud(int32_t viewportIndex) override;
  void SubscribeHud(cDisplayObject* hud, Player* player) override;
  void UnsubscribeHud(cDisplayObject* hud) override;
};

// The host the session installs (null: its own SessionRenderHost).
void SetSessionRenderHost(SessionRenderHost* host);

class SessionVehicleServices : public VehicleServices {
 public:
  int32_t GetParticipantCount() override;
  float GetFrameTime() override;
  int32_t GetViewportCount() override;
  void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                   uint32_t mask) override;
  VehiclePlayer* GetViewportPlayer(int32_t viewport) override;
  // The object id of the vehicle the viewport's camera follows (its
  // driver's), 0 for none.
  uint32_t GetViewportVehicleId(int32_t viewport) override;
  // The member of the viewport's follow camera group.
  int32_t GetFollowCamera(int32_t viewport) override;
  void SetFollowCamera(int32_t viewport, int32_t camera) override;
  void ResetCameras(int32_t viewport) override;
  bool IsVibrationEnabled() override;
  // To the controller ports.
  void SetPadVibration(int32_t port, float strength) override;
  // The session's player slots.
  VehiclePlayer* GetSessionPlayer(int32_t slot) override;
  // The session's activity type and crash flag.
  int32_t GetActivityType() override;
  void SetCrashFlag(int32_t value) override;
  // The in-game state's sub-state (running without one): the bike lays its
  // skid marks only while the game runs.
  int32_t GetInGameSubState() override;
  // The map entities' respot points (SessionMapEntities.cpp).
  RespotPoint* FindRespotPoint(uint32_t entityId) override;
  RespotPoint* FindNearestRespotPoint(const cVector3& position) override;
};

// The services the session installs (null: its own SessionVehicleServices).
void SetSessionVehicleServices(SessionVehicleServices* services);
