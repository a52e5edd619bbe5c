// CameraHost: what the camera director asks of the game session above it
// (the replay recorder's state, the in-game sub-state and the level's
// effects manager), as one interface.
//
// Rules:
// - The default answers 0 for both states and has no effects manager.
//   SetCameraHost (null) puts the default back, and GetCameraHost never
//   returns null. An installed host must outlive its installation.
// - The world-render host extends this one and installs itself here too, so
//   the session installs a single host.
// - Main thread only.
#pragma once

#include <cstdint>

class Player;
class VehiclePlayer;

class CameraHost {
 public:
  // Replay recorder states and the in-game sub-states the cameras read.
  static constexpr int32_t kReplayPlayback = 2;
  static constexpr int32_t kSubStatePaused = 1;
  static constexpr int32_t kSubStateRunning = 4;
  static constexpr int32_t kSubStateStoppedForEnding = 6;

  virtual ~CameraHost();

  // The replay recorder's state word and the in-game sub-state (0: neither).
  virtual int32_t GetReplayState();
  virtual int32_t GetInGameSubState();
  // The level's effects manager: whether one exists, and its Reset.
  virtual bool HasEffectsManager();
  virtual void ResetEffectsManager();

  // ---- What the cameras read (defaults: nothing) ----
  // The followed player as the vehicles see it (null by default).
  virtual VehiclePlayer* GetVehiclePlayer(Player* player);
  // Exactly two players' viewports, one above the other.
  virtual bool IsStackedSplit();
  // The replay recorder has just restarted playback.
  virtual bool HasReplayRestarted();
  // The game's real frame time, seconds (not the world's scaled time).
  virtual float GetRealFrameTime();
  // A pad value (0..1) by binding code on a controller port.
  virtual float ReadPadValue(int32_t port, uint32_t code);
  // The free camera's turn about the up axis is inverted (front-end option).
  virtual bool IsFreeCameraInverted();
};

// The inverted-free-camera option (0 at start-up): the front end's controller
// page sets it, the default IsFreeCameraInverted reads it.
extern uint32_t InvertFreeCamera;

void SetCameraHost(CameraHost* host);
CameraHost& GetCameraHost();
