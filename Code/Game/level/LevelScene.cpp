// The level's world in the scene pass (see LevelScene.h).
#include "level/LevelScene.h"

#include "anim/AnimHooks.h"
#include "level/LevelWorld.h"
#include "render/camera/Camera.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/view/View.h"
#include "world/WorldRegistry.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/SceneSteps.h"

namespace {

LevelRenderHost gHost;

// The world file's animation table names textures; the level's texture
// animations (loaded just before the world file) give their animators.
UvAnimator* FindTextureAnimation(const char* name) {
  TexAnimManager* animations = TexAnimManager::Instance();
  return animations != nullptr ? animations->FindForTexture(name) : nullptr;
}

void WorldOpaque(void*, const SceneStepArgs&) {
  if (LevelWorld* level = GetLevelWorld()) level->Render();
}
void WorldTranslucent(void*, const SceneStepArgs&) {
  if (LevelWorld* level = GetLevelWorld()) level->RenderAlphaLayer1();
}
void WorldTranslucentLate(void*, const SceneStepArgs&) {
  if (LevelWorld* level = GetLevelWorld()) level->RenderAlphaLayer2();
}
void MeshBatches(void*, const SceneStepArgs&) {
  LevelWorld* level = GetLevelWorld();
  WorldGeometry* world = level != nullptr ? level->GetWorldGeometry() : nullptr;
  if (world != nullptr) world->RenderMeshBatches();
}

// The blood trail's shadow onto the level's world meshes under the
// projector; flags ask for the batch to flush at once.
void ProjectOntoWorld(const RenderCamera& projector, cTexture* texture, const cARGB& colour, float nearDepth,
                      float farDepth, int32_t flags) {
  LevelWorld* level = GetLevelWorld();
  WorldGeometry* world = level != nullptr ? level->GetWorldGeometry() : nullptr;
  if (world == nullptr) return;
  const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
  world->ProjectOntoMeshes(projector, texture, rgba, nearDepth, farDepth, flags != 0);
}

// The view set-up hands the camera's eye to the level's registry, which
// picks the camera box the renderers' visibility questions are answered from.
void SelectCamBoxAtEye(const cVector3& eye) {
  if (WorldRegistryBase* registry = GetCurrentWorldRegistry()) registry->SelectCamBox(eye);
}

// Model instances ask the registry: a placed instance by its registry id, an
// instance tied to a camera box (a pickup's, a script object's) by that box.
class RegistryVisibility : public WorldVisibility {
 public:
  bool IsInstanceVisible(const ModelInstance& instance) override {
    const WorldRegistryBase* registry = GetCurrentWorldRegistry();
    return registry == nullptr || registry->IsInstanceVisible(&instance);
  }
  // Cells are box indices; the registry numbers boxes from 1.
  bool IsCellVisible(int32_t cell) override {
    const WorldRegistryBase* registry = GetCurrentWorldRegistry();
    return registry == nullptr || cell < 0 || registry->IsCamBoxVisible(cell + 1);
  }
};

RegistryVisibility gVisibility;

}  // namespace

bool LevelRenderHost::GetLevelFog(LevelFog* fog) {
  const LevelWorld* level = GetLevelWorld();
  if (level == nullptr || fog == nullptr) return false;
  fog->mEnable = level->IsFogEnabled() ? 1 : 0;
  fog->mStart = level->GetFogDistance().x;
  fog->mEnd = level->GetFogDistance().y;
  fog->mColour = level->GetFogColour();
  fog->mMinimum = level->GetFogRange().x;
  fog->mMaximum = level->GetFogRange().y;
  fog->mDensity = level->GetFogDensity();
  return true;
}

SkyDomeModels* LevelRenderHost::GetSky() {
  const LevelWorld* level = GetLevelWorld();
  return level != nullptr ? level->GetSky() : nullptr;
}

int32_t LevelRenderHost::RenderSky(const RenderCamera& camera) {
  LevelWorld* level = GetLevelWorld();
  return level != nullptr ? level->RenderSky(camera) : 0;
}

void InstallWorldGeometry() {
  WorldGeometry::SetTexAnimResolver(&FindTextureAnimation);
  SetSceneStep(SceneStep::kWorldOpaque, &WorldOpaque, nullptr);
  SetSceneStep(SceneStep::kWorldTranslucent, &WorldTranslucent, nullptr);
  SetSceneStep(SceneStep::kWorldTranslucentLate, &WorldTranslucentLate, nullptr);
  SetSceneStep(SceneStep::kMeshBatches, &MeshBatches, nullptr);
  SetProjectTextureHook(&ProjectOntoWorld);
  SetWorldRenderHost(&gHost);
  Renderer::SetWorldEyeHook(&SelectCamBoxAtEye);
  Renderer::SetWorldVisibility(&gVisibility);
}

void UninstallWorldGeometry() {
  WorldGeometry::SetTexAnimResolver(nullptr);
  for (SceneStep step : {SceneStep::kWorldOpaque, SceneStep::kWorldTranslucent, SceneStep::kWorldTranslucentLate,
                         SceneStep::kMeshBatches})
    SetSceneStep(step, nullptr, nullptr);
  SetProjectTextureHook(nullptr);
  if (&GetWorldRenderHost() == &gHost) SetWorldRenderHost(nullptr);
  Renderer::SetWorldEyeHook(nullptr);
  if (Renderer::GetWorldVisibility() == &gVisibility) Renderer::SetWorldVisibility(nullptr);
}
