// The level world's seam to the world geometry (creation, loading, lights,
// object records and passes) and the scene pass's world slots, which reach
// the geometry through the level world entity as the scene render does.
#include "level/LevelScene.h"

#include "render/RenderCamera.h"
#include "level/LevelWorld.h"
#include "world/WorldHooks.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/SceneSteps.h"

namespace {

class GeometryHooks : public WorldGeometryHooks {
 public:
  void LoadTextureAnimations(const char* path) override {
    if (TexAnimManager* animations = TexAnimManager::Instance()) animations->Load(path);
  }
  WorldGeometry* Create() override { return new (std::nothrow) WorldGeometry(); }
  bool Load(WorldGeometry* world, const char* path) override { return world != nullptr && world->Load(path); }
  void LoadAmbient(WorldGeometry* world) override {
    if (world != nullptr) world->LoadAmbient();
  }
  int32_t GetObjectCount(WorldGeometry* world) override { return world != nullptr ? world->GetInstanceCount() : 0; }
  const uint8_t* GetObjectRecords(WorldGeometry* world) override {
    return world != nullptr ? world->GetInstanceRecords() : nullptr;
  }
  // The named boxes: a box record is a locator in world space.
  int32_t GetLightCount(WorldGeometry* world) override { return world != nullptr ? world->GetBoxCount() : 0; }
  const ModelLocator* GetLights(WorldGeometry* world) override {
    return world != nullptr ? world->GetBoxes() : nullptr;
  }
  void FreeObjectRecords(WorldGeometry* world) override {
    if (world != nullptr) world->FreeInstances();
  }
  int32_t Render(WorldGeometry* world) override { return world != nullptr ? world->Render(false) : 0; }
  int32_t RenderAlpha(WorldGeometry* world, bool secondLayer) override {
    return world != nullptr ? world->RenderAlpha(secondLayer) : 0;
  }
  void UpdatePatches(WorldGeometry* world, const RenderCamera&) override {
    if (world != nullptr) world->UpdatePatches(0.0f);
  }
  void RenderFaceMes(WorldGeometry* world) override {
    if (world != nullptr) world->RenderFaceMes();
  }
  void Delete(WorldGeometry* world) override { delete world; }
};

GeometryHooks gHooks;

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
  // Only a world these hooks made is a WorldGeometry (a test may install
  // other hooks over them).
  LevelWorld* level = GetLevelWorld();
  WorldGeometry* world = level != nullptr && &GetWorldGeometryHooks() == &gHooks ? level->GetWorldGeometry() : nullptr;
  if (world != nullptr) world->RenderMeshBatches();
}

}  // namespace

void InstallWorldGeometry() {
  SetWorldGeometryHooks(&gHooks);
  WorldGeometry::SetTexAnimResolver(&FindTextureAnimation);
  SetSceneStep(SceneStep::kWorldOpaque, &WorldOpaque, nullptr);
  SetSceneStep(SceneStep::kWorldTranslucent, &WorldTranslucent, nullptr);
  SetSceneStep(SceneStep::kWorldTranslucentLate, &WorldTranslucentLate, nullptr);
  SetSceneStep(SceneStep::kMeshBatches, &MeshBatches, nullptr);
}

void UninstallWorldGeometry() {
  if (&GetWorldGeometryHooks() == &gHooks) SetWorldGeometryHooks(nullptr);
  WorldGeometry::SetTexAnimResolver(nullptr);
  for (SceneStep step : {SceneStep::kWorldOpaque, SceneStep::kWorldTranslucent, SceneStep::kWorldTranslucentLate,
                         SceneStep::kMeshBatches})
    SetSceneStep(step, nullptr, nullptr);
}
