// WorldRenderHost: what the viewports, the camera director and the debug
// overlay ask of the game session above them (its values, viewports and
// players, the replay recorder and the in-game state, the level's fog and
// sky, the effects manager, the HUD), as one interface the session installs.
//
// Rules:
// - Every operation has a headless default: no session, no level, no
//   players, no HUD; SetWorldRenderHost (null) puts the default back, and
//   GetWorldRenderHost never returns null. SetWorldRenderHost installs the
//   host as the cameras' host as well. An installed host must outlive
//   its installation.
// - Players are the game's Player objects, handed through as opaque
//   pointers.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cVector.h"
#include "worldfx/cameras/CameraHost.h"

class Player;
class SkyDomeModels;
class Viewport;
class cDisplayObject;
struct RenderCamera;
struct ScreenFilterSettings;

// The level environment's fog.
struct LevelFog {
  int32_t mEnable = 0;
  float mStart = 0.0f;
  float mEnd = 0.0f;
  cARGB mColour{0.0f, 0.0f, 0.0f, 1.0f};
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mDensity = 0.0f;
};

// The replay and in-game states and the effects manager come from
// CameraHost, with its constants.
class WorldRenderHost : public CameraHost {
 public:
  ~WorldRenderHost() override;

  // ---- The session ----
  // The session's viewports: their count and the viewport of an index (null
  // for an index the session lacks).
  virtual int32_t GetViewportCount();
  virtual Viewport* GetViewport(int32_t index);
  // The multiplayer viewport count and the game-mode id.
  virtual int32_t GetMultiplayerViewportCount();
  virtual int32_t GetGameModeId();
  // The screen-filter settings every viewport shares (the default host
  // keeps its own, at the level-start values).
  virtual ScreenFilterSettings& GetFilterSettings();

  // ---- The level ----
  // False when no level is loaded (fog then counts as off).
  virtual bool GetLevelFog(LevelFog* fog);
  // The level's sky models, or null when it has none.
  virtual SkyDomeModels* GetSky();
  // Draws the sky for the camera first in the scene; 0 when there is none.
  virtual int32_t RenderSky(const RenderCamera& camera);

  // ---- Players ----
  // The player's vehicle draws its after-scene pass; nothing when it has no
  // vehicle.
  virtual void RenderVehicleAfterPass(Player* player, const RenderCamera& camera);
  // Local player 0 of a session with human players: its rider's position and
  // the third row of its orientation; false when there is none.
  virtual bool GetLocalRiderPose(cVector3* position, cVector3* forward);
  // The linear velocity of local player 0's vehicle body; false when the
  // session has no human players or the player no vehicle.
  virtual bool GetLocalVehicleVelocity(cVector3* velocity);
  virtual bool HasHumanPlayers();

  // ---- The HUD ----
  // A new Hud for the viewport index (a display object the viewport adds as
  // its child), or null when there is none to make.
  virtual cDisplayObject* CreateHud(int32_t viewportIndex);
  virtual void SubscribeHud(cDisplayObject* hud, Player* player);
  virtual void UnsubscribeHud(cDisplayObject* hud);
};

void SetWorldRenderHost(WorldRenderHost* host);
WorldRenderHost& GetWorldRenderHost();
