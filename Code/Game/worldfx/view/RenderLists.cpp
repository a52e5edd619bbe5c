// The global render lists and the seams through which the renderer and the
// world objects reach them.
#include "worldfx/view/RenderLists.h"

#include <new>

#include "render/mesh/Mesh.h"
#include "render/view/View.h"
#include "world/WorldHooks.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/MirrorList.h"
#include "worldfx/view/SortedDrawList.h"

namespace {

// Owns the four global lists and connects them to the code that uses them through hooks. Each
// Create function allocates its list only when the pointer is null, then installs the hook if it
// has one, so calling it again is harmless. The hook functions look the pointer up on every call
// and cope with null, so they also work before a list is made. DestroyRenderLists undoes both
// parts, after which the lists can be created again.
CasterList* gpCasterList = nullptr;
LightList* gpLightList = nullptr;
SortedDrawList* gpSortedDrawList = nullptr;
MirrorList* gpMirrorList = nullptr;

void (*gpClearImpostors)() = nullptr;

int32_t SelectLevelLights(const cVector3& centre, float radius, uint32_t classMask, int32_t maximum,
                          const PointLight* const** selected) {
  // With no list the output pointer is left untouched, so a caller must look at the count before
  // using it.
  if (gpLightList == nullptr) return 0;
  const int32_t count = gpLightList->SelectLights(centre, radius, classMask, maximum);
  *selected = gpLightList->GetSelection();
  return count;
}

const PooledList* LevelMirrors() { return gpMirrorList != nullptr ? &gpMirrorList->GetList() : nullptr; }

// The world objects' model instances go into the global model list (a full
// list refuses them without a message, as the game does).
class GlobalDrawList : public DrawListHooks {
 public:
  void Add(ModelInstance* instance) override {
    if (gpSortedDrawList != nullptr) gpSortedDrawList->Add(instance);
  }
  void Remove(ModelInstance* instance) override {
    if (gpSortedDrawList != nullptr) gpSortedDrawList->Remove(instance);
  }
  bool Contains(const ModelInstance* instance) override {
    return gpSortedDrawList != nullptr && gpSortedDrawList->Contains(instance);
  }
};
// The one adapter instance; its address also tells DestroyRenderLists whether the installed hooks
// are still these.
GlobalDrawList gGlobalDrawList;

}  // namespace

CasterList* GetCasterList() { return gpCasterList; }

LightList* GetLightList() { return gpLightList; }

SortedDrawList* GetSortedDrawList() { return gpSortedDrawList; }

MirrorList* GetMirrorList() { return gpMirrorList; }

bool CreateCasterList() {
  if (gpCasterList == nullptr)
    gpCasterList = new (std::nothrow) CasterList(CasterList::kProjectorCapacity, CasterList::kModelCapacity);
  return gpCasterList != nullptr;
}

bool CreateLightList() {
  if (gpLightList == nullptr) gpLightList = new (std::nothrow) LightList();
  if (gpLightList != nullptr) Renderer::SetLightSelectHook(&SelectLevelLights);
  return gpLightList != nullptr;
}

bool CreateSortedDrawList() {
  if (gpSortedDrawList == nullptr)
    gpSortedDrawList = new (std::nothrow) SortedDrawList(SortedDrawList::kGlobalCapacity);
  if (gpSortedDrawList != nullptr) SetDrawListHooks(&gGlobalDrawList);
  return gpSortedDrawList != nullptr;
}

bool CreateMirrorList() {
  if (gpMirrorList == nullptr) gpMirrorList = new (std::nothrow) MirrorList();
  if (gpMirrorList != nullptr) Renderer::SetMirrorListHook(&LevelMirrors);
  return gpMirrorList != nullptr;
}

void ClearRenderLists() {
  if (gpLightList != nullptr) gpLightList->Clear();
  if (gpMirrorList != nullptr) gpMirrorList->Clear();
  if (gpSortedDrawList != nullptr) gpSortedDrawList->Clear();
  // The impostor list is not owned here, so it is reached through a function pointer that may be
  // null.
  if (gpClearImpostors != nullptr) gpClearImpostors();
  if (gpCasterList != nullptr) gpCasterList->Clear();
}

void SetImpostorListClearHook(void (*clear)()) { gpClearImpostors = clear; }

void DestroyRenderLists() {
  // The hooks come off before the lists they lead to are deleted.
  Renderer::SetLightSelectHook(nullptr);
  Renderer::SetMirrorListHook(nullptr);
  // Hooks that someone else has installed since are left in place.
  if (&GetDrawListHooks() == &gGlobalDrawList) SetDrawListHooks(nullptr);
  delete gpLightList;
  delete gpSortedDrawList;
  delete gpMirrorList;
  delete gpCasterList;
  // Nulling the pointers lets the getters report no list and the Create functions allocate anew.
  gpLightList = nullptr;
  gpSortedDrawList = nullptr;
  gpMirrorList = nullptr;
  gpCasterList = nullptr;
}
