// The game session's level objects until the session is built (see
// LevelSession.h).
#include "level/LevelSession.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "level/LevelResources.h"
#include "level/LevelWorld.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/ObjectList.h"
#include "world/PhysicalDefs.h"
#include "world/SmasherDefs.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/RenderLists.h"

namespace {

// Holds one level's objects in gLevel and runs them through a strict make and release cycle.
// StartLevelLoading empties the shared lists and search paths before it makes the objects, and
// UnloadLevel takes them down again. The flag mbLoading ties the two together: it marks that a set
// exists, even one with null members. The session hooks read gLevel and the current level world
// while they are installed.
struct LevelObjects {
  LevelWorld* mpWorld = nullptr;
  SurfaceMaterials* mpMaterials = nullptr;
  SmasherDefs* mpSmasherDefs = nullptr;
  PhysicalDefs* mpPhysicalDefs = nullptr;
  bool mbLoading = false;
};
LevelObjects gLevel;

class LevelSessionHooks : public SessionHooks {
 public:
  const SmasherDefs* GetSmasherDefs() override { return gLevel.mpSmasherDefs; }
  const char* GetLevelName() override {
    const LevelWorld* world = GetLevelWorld();
    return world != nullptr ? world->GetLevelName() : "";
  }
};
LevelSessionHooks gHooks;

}  // namespace

void StartLevelLoading() {
  // A second start without an unload runs the whole teardown first, so the old pointers are not
  // overwritten and lost.
  if (gLevel.mbLoading) UnloadLevel();
  // The scene's lists start empty: lights, mirrors, models, impostors,
  // shadow casters, then the texture animations.
  ClearRenderLists();
  if (TexAnimManager* animations = TexAnimManager::Instance()) animations->ClearList();
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().Clear();
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().Clear();
  // The named animations start empty; their clips stay until the unload.
  AnimSets::Clear();
  // An allocation that fails leaves its pointer null, and loading still counts as started. The
  // LevelWorld constructor also makes itself the one GetLevelWorld returns.
  gLevel.mpWorld = new (std::nothrow) LevelWorld();
  gLevel.mpMaterials = new (std::nothrow) SurfaceMaterials(kMaterialsFileName);
  gLevel.mpSmasherDefs = new (std::nothrow) SmasherDefs(kSmashersFileName);
  gLevel.mpPhysicalDefs = new (std::nothrow) PhysicalDefs(kPhysicalsFileName);
  LevelResources::Reset();
  SetSessionHooks(&gHooks);
  gLevel.mbLoading = true;
  DebugPrintf("StartLoadingScreen: level world made; %d materials, %d smasher and %d physical definitions\n",
              gLevel.mpMaterials != nullptr ? static_cast<int>(gLevel.mpMaterials->GetCount()) : 0,
              gLevel.mpSmasherDefs != nullptr ? static_cast<int>(gLevel.mpSmasherDefs->GetCount()) : 0,
              gLevel.mpPhysicalDefs != nullptr ? static_cast<int>(gLevel.mpPhysicalDefs->GetCount()) : 0);
}

void UnloadLevel() {
  if (!gLevel.mbLoading) return;
  // The entities go while the world and the definitions still exist. The level world clears its
  // own mbAutoDelete and is deleted below instead.
  const int32_t deleted = ObjectList::DeleteAutoDeleteEntities();
  LevelResources::Release();
  if (gLevel.mpPhysicalDefs != nullptr) gLevel.mpPhysicalDefs->Clear();
  // Hooks that someone else has installed since are left in place. Ours must go before the smasher
  // definitions they hand out.
  if (&GetSessionHooks() == &gHooks) SetSessionHooks(nullptr);
  delete gLevel.mpWorld;
  delete gLevel.mpMaterials;
  delete gLevel.mpSmasherDefs;
  delete gLevel.mpPhysicalDefs;
  // After the world, whose animation table points at them.
  if (TexAnimManager* animations = TexAnimManager::Instance()) animations->Clear();
  // No clip a level's scripts loaded outlives it.
  if (AnimClipLibrary* clips = AnimClipLibrary::Instance()) clips->UnloadAll();
  // Clears the deleted pointers and mbLoading together, so a repeated call returns at the top.
  gLevel = LevelObjects();
  DebugPrintf("UnloadLevel: %d level objects deleted, level resources released\n", static_cast<int>(deleted));
}

bool IsLevelLoading() { return gLevel.mbLoading; }
