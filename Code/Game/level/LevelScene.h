// LevelScene: the level's world in the scene pass. Installs the world
// geometry's texture-animation resolver (the ".row" loader asks it), the
// scene pass's world slots, which reach the geometry through the current
// level world as the scene render does, the projection of textures onto the
// world (the blood trail's shadow) and the world-render host that answers
// the viewports' questions about the level (its fog and its sky). The view
// set-up's eye selects the registry's camera box each frame, and model
// instances ask the registry whether they are seen from it.
//
// Rules: null-safe to call again; UninstallWorldGeometry puts the defaults
// back. The game session's host, once built, derives from LevelRenderHost
// and installs itself over it. Main thread only.
#pragma once

#include "worldfx/view/WorldRenderHost.h"

// The headless host with the current level's environment: fog as the level
// script set it, the level's sky; no level, no fog and no sky.
class LevelRenderHost : public WorldRenderHost {
 public:
  bool GetLevelFog(LevelFog* fog) override;
  SkyDomeModels* GetSky() override;
  int32_t RenderSky(const RenderCamera& camera) override;
};

void InstallWorldGeometry();
void UninstallWorldGeometry();
