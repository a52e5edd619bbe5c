// The headless defaults of the world renderer's host.
#include "worldfx/view/WorldRenderHost.h"

#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/SkyDomeModels.h"

namespace {

// Answers whenever no host is installed, which lets GetWorldRenderHost return a reference in every
// case.
WorldRenderHost gDefaultHost;
WorldRenderHost* gpInstalledHost = nullptr;
// Handed out by reference, so changes made through it last. An installed host that does not
// override GetFilterSettings uses this same object.
ScreenFilterSettings gDefaultFilterSettings;

}  // namespace

WorldRenderHost::~WorldRenderHost() = default;

int32_t WorldRenderHost::GetViewportCount() { return 0; }
Viewport* WorldRenderHost::GetViewport(int32_t) { return nullptr; }
int32_t WorldRenderHost::GetMultiplayerViewportCount() { return 0; }
int32_t WorldRenderHost::GetGameModeId() { return 0; }
ScreenFilterSettings& WorldRenderHost::GetFilterSettings() { return gDefaultFilterSettings; }
bool WorldRenderHost::GetLevelFog(LevelFog*) { return false; }
SkyDomeModels* WorldRenderHost::GetSky() { return nullptr; }
// Asks the virtual GetSky, so a host that overrides only that still gets its sky drawn from here.
int32_t WorldRenderHost::RenderSky(const RenderCamera& camera) {
  SkyDomeModels* sky = GetSky();
  if (sky == nullptr) return 0;
  sky->Render(camera);
  return 1;
}
void WorldRenderHost::RenderVehicleAfterPass(Player*, const RenderCamera&) {}
bool WorldRenderHost::GetLocalRiderPose(cVector3*, cVector3*) { return false; }
bool WorldRenderHost::GetLocalVehicleVelocity(cVector3*) { return false; }
bool WorldRenderHost::HasHumanPlayers() { return false; }
cDisplayObject* WorldRenderHost::CreateHud(int32_t) { return nullptr; }
void WorldRenderHost::SubscribeHud(cDisplayObject*, Player*) {}
void WorldRenderHost::UnsubscribeHud(cDisplayObject*) {}

// Keeps the pointer without taking ownership. The cameras' host is set in the same call so that
// the two cannot differ after it.
void SetWorldRenderHost(WorldRenderHost* host) {
  gpInstalledHost = host;
  SetCameraHost(host);
}
// The choice is made on each call; a reference kept across SetWorldRenderHost still names the
// earlier host.
WorldRenderHost& GetWorldRenderHost() { return gpInstalledHost != nullptr ? *gpInstalledHost : gDefaultHost; }
