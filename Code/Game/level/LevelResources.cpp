// LevelResources: the script layer's level tables (see LevelResources.h).
#include "level/LevelResources.h"

#include "Kiln/DebugOutput.h"
#include "level/LevelWorld.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"

// Holds what scripted objects register during a level in one process-wide set of tables, and gives
// it all back together. Reset starts a level by releasing leftovers and loading the environment
// textures, the add functions fill the tables, and Release empties them. An accepted object
// belongs to the tables from then on and must not be deleted by the caller.
LevelResourceObject::~LevelResourceObject() = default;

namespace {

// Slots below each count are filled and non-null, because null is refused on the way in.
struct Tables {
  cModel* mModels[LevelResources::kMaxModels] = {};
  int32_t mModelCount = 0;
  cModel* mExtraModels[LevelResources::kMaxExtraModels] = {};
  int32_t mExtraModelCount = 0;
  LevelResourceObject* mObjects[LevelResources::kMaxObjects] = {};
  int32_t mObjectCount = 0;
  LevelResourceObject* mpSupport = nullptr;
  cTexture* mpEnv[2] = {};
};

Tables gTables;

// The capacity must be the array's real length, as it is the only bound checked. With 100 slots, a
// count of 99 stores into the last one and a count of 100 refuses.
bool Append(cModel** table, int32_t& count, int32_t capacity, cModel* model, const char* what) {
  if (model == nullptr) return false;
  if (count >= capacity) {
    DebugPrintf("LevelResources: the %s table is full (%d); the model is not kept\n", what, capacity);
    return false;
  }
  table[count++] = model;
  return true;
}

void ReleaseModels(cModel** table, int32_t& count) {
  for (int32_t i = 0; i < count; ++i) {
    // The manager is tested inside the loop so that the slots and the count are cleared even
    // without one.
    if (GetModelManager() != nullptr) GetModelManager()->ReleaseModel(table[i]);
    table[i] = nullptr;
  }
  count = 0;
}

bool Holds() {
  return gTables.mModelCount != 0 || gTables.mExtraModelCount != 0 || gTables.mObjectCount != 0 ||
         gTables.mpSupport != nullptr || gTables.mpEnv[0] != nullptr || gTables.mpEnv[1] != nullptr;
}

}  // namespace

namespace LevelResources {

void Reset() {
  // Has to come before the loads, which overwrite the texture pointers and would lose the old
  // handles.
  if (Holds()) Release();
  if (GetTextureManager() == nullptr) return;
  gTables.mpEnv[0] = GetTextureManager()->LoadTexture("Env\\env1", kImageFormatAuto, 1, 0, -1);
  gTables.mpEnv[1] = GetTextureManager()->LoadTexture("Env\\env2", kImageFormatAuto, 1, 0, -1);
}

void Release() {
  // Iterates by reference so that the null is written back to the table; a repeated Release then
  // finds nothing to free twice.
  for (cTexture*& texture : gTables.mpEnv) {
    if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
    texture = nullptr;
  }
  ReleaseModels(gTables.mModels, gTables.mModelCount);
  ReleaseModels(gTables.mExtraModels, gTables.mExtraModelCount);
  for (int32_t i = 0; i < gTables.mObjectCount; ++i) {
    delete gTables.mObjects[i];
    gTables.mObjects[i] = nullptr;
  }
  gTables.mObjectCount = 0;
  if (LevelWorld* level = GetLevelWorld()) level->FreeScriptTable();
  delete gTables.mpSupport;
  gTables.mpSupport = nullptr;
}

bool AddModel(cModel* model) { return Append(gTables.mModels, gTables.mModelCount, kMaxModels, model, "model"); }

// Ownership passes only when this returns true. Add an object once only, since Release deletes
// every slot.
bool AddObject(LevelResourceObject* object) {
  if (object == nullptr) return false;
  if (gTables.mObjectCount >= kMaxObjects) {
    DebugPrintf("LevelResources: the object table is full (%d); the object is not kept\n", kMaxObjects);
    return false;
  }
  gTables.mObjects[gTables.mObjectCount++] = object;
  return true;
}

void SetSupportObject(LevelResourceObject* object) {
  // Setting the current object again must do nothing, or it would be deleted and then stored. Null
  // deletes the current one and leaves none.
  if (object == gTables.mpSupport) return;
  delete gTables.mpSupport;
  gTables.mpSupport = object;
}

int32_t GetModelCount() { return gTables.mModelCount; }
int32_t GetObjectCount() { return gTables.mObjectCount; }
cTexture* GetEnvTexture(int32_t which) { return which == 0 || which == 1 ? gTables.mpEnv[which] : nullptr; }

}  // namespace LevelResources
