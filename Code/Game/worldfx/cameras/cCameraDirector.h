// cCameraDirector: the five cameras of one viewport, one of them current.
// The viewport draws with the current camera's RenderCamera; the director
// hands the viewport's rectangle, the level's fog and the frame update to
// all five, switches the current camera on request and resets them when the
// followed player changes.
//
// Rules:
// - Slots and type numbers are fixed: 0 the follow camera group, 1 free,
//   2 global pose, 3 scripted, 4 particle editor.
// - The followed player is read as the vehicles see it through the
//   camera host (GetFollowedPlayer), so that a player made before the
//   host was installed is still followed.
// - SetType refuses, silently, during replay playback and while the game is
//   stopped for an ending (any type but 2); a type outside 0..4 is refused
//   with a message. Every accepted SetType resets the world effects (when the
//   level has an effects manager) and calls TakeOver on the new camera, also
//   when the type does not change.
// - Broadcasts go to every camera in slot order, current or not.
// - The director owns its cameras; the followed player is not owned.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"

class Player;
class VehiclePlayer;
class cCamera;
class cFollowCameraGroup;
struct RenderCamera;

class cCameraDirector {
 public:
  static constexpr int32_t kCameraCount = 5;
  enum CameraType : int32_t {
    kTypeNone = -1,
    kTypeFollow = 0,
    kTypeFree = 1,
    kTypeGlobalPose = 2,
    kTypeScripted = 3,
    kTypeParticleEditor = 4,
  };
  static constexpr float kNoMaxHeight = 9e30f;

  cCameraDirector();
  // Slot 0: deletes the cameras.
  virtual ~cCameraDirector();
  cCameraDirector(const cCameraDirector&) = delete;
  cCameraDirector& operator=(const cCameraDirector&) = delete;

  // Slot 1: stores the player, then every camera resets for it (TakeOver
  // with itself).
  virtual void SetPlayer(Player* player);

  void SetType(int32_t type);
  int32_t GetType() const { return mCurrentType; }
  int32_t GetPreviousType() const { return mPreviousType; }
  // TakeOver (itself) on every camera.
  void ResetAll();

  // Null before the first accepted SetType.
  cCamera* GetCurrentCamera() const;
  // The current camera's, or null.
  RenderCamera* GetRenderCamera() const;
  cCamera* GetCamera(int32_t type) const;
  cCamera* GetFollowCameraGroup() const { return mpCameras[kTypeFollow]; }
  cCamera* GetFreeCamera() const { return mpCameras[kTypeFree]; }
  cCamera* GetScriptedCamera() const { return mpCameras[kTypeScripted]; }
  cFollowCameraGroup* GetGroup() const { return mpGroup; }
  Player* GetPlayer() const { return mpPlayer; }
  // The followed player as the vehicles see it, or null.
  VehiclePlayer* GetFollowedPlayer() const;

  // World units; the follow camera never rises above it.
  void SetMaxCameraHeight(float height) { mMaxCameraHeight = height; }
  float GetMaxCameraHeight() const { return mMaxCameraHeight; }

  // Broadcasts.
  void SetViewportRectAll(const cRect& rect);
  void UpdateAll(float dt);
  void SetFogEnableAll(int32_t enable);
  void SetFogRangeAll(float start, float end);
  void SetFogColourAll(float r, float g, float b, float a);
  void SetFogMinMaxAll(float minimum, float maximum);
  void SetFogDensityAll(float density);

 private:
  int32_t mCurrentType = kTypeNone;
  int32_t mPreviousType = kTypeNone;
  cCamera* mpCameras[kCameraCount] = {};
  cFollowCameraGroup* mpGroup = nullptr;
  Player* mpPlayer = nullptr;
  float mMaxCameraHeight = kNoMaxHeight;
};
