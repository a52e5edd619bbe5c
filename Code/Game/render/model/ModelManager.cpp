// The model manager and the background loader's model hooks.
#include "render/model/ModelManager.h"

#include <new>

#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "render/model/cModel.h"
#include "render/texstore/Texstore.h"

namespace {

// Keeps loaded models in a list of used entries drawn from a fixed pool, and connects that store
// to code that reaches it through tables of function pointers. LoadModel looks for a shared entry
// first and otherwise takes a free one; ReleaseModel and PurgeUnreferenced put entries back and
// delete their models. The pointer below selects the manager that both hook tables use at the time
// of each call, so replacing it redirects hooks already installed. Companion names must be set
// after the last release and before the composite load, since a release clears them.
ModelManager* gpModelManager = nullptr;

bool FileExists(const char* name) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files && name && files->Exists(name);
}

// A composite load reads the part names of the manager in force, whichever
// manager installed the hooks.
const char* ManagerCompanionName(int32_t which) {
  return gpModelManager ? gpModelManager->GetCompanionName(which) : nullptr;
}

void ClearManagerCompanionNames() {
  if (!gpModelManager) return;
  gpModelManager->SetCompanionName(0, nullptr);
  gpModelManager->SetCompanionName(1, nullptr);
}

constexpr CompanionNameHooks kCompanionNameHooks = {ManagerCompanionName, ClearManagerCompanionNames};

}  // namespace

ModelManager* GetModelManager() { return gpModelManager; }

void SetModelManager(ModelManager* manager) { gpModelManager = manager; }

// The entries are allocated once and linked into the free list, which points into the pool array.
// With a poolSize of 0 or less, or when the allocation fails, the free list stays empty and
// LoadModel returns null.
ModelManager::ModelManager(int32_t poolSize) {
  cModel::SetCompanionNameHooks(&kCompanionNameHooks);
  if (poolSize > 0) mpPool.Reset(new (std::nothrow) ModelEntry[size_t(poolSize)]);
  for (int32_t i = 0; mpPool && i < poolSize; ++i) mFree.PushBack(&mpPool[i]);
}

ModelManager::~ModelManager() {
  while (ModelEntry* entry = Head()) ReturnNode(entry);
  for (char*& name : mpCompanions) {
    delete[] name;
    name = nullptr;
  }
  // A manager installed in the meantime stays in force.
  if (gpModelManager == this) gpModelManager = nullptr;
}

ModelEntry* ModelManager::Head() const { return mUsed.Empty() ? nullptr : static_cast<ModelEntry*>(mUsed.Head()); }

// The list ends at its End node rather than at null; this turns that end into null for the loops
// here. The entry must be in the used list.
ModelEntry* ModelManager::After(const ModelEntry* entry) const {
  return entry->mpNext == mUsed.End() ? nullptr : static_cast<ModelEntry*>(entry->mpNext);
}

// Blanks the entry and moves it to the free list without touching the model. A caller that deletes
// the model must hold its pointer beforehand, because mpModel is nulled here.
void ModelManager::ReturnNode(ModelEntry* entry) {
  mUsed.Remove(entry);
  entry->mReferences = 0;
  entry->mVariant = 0;
  entry->mPrivate = 0;
  entry->mName[0] = 0;
  entry->mNameHash = 0;
  entry->mpModel = nullptr;
  mFree.PushFront(entry);
}

cModel* ModelManager::LoadModel(const char* name, uint32_t flags, uint32_t variant, const float* origin, int32_t spare,
                                int32_t lowestLevel, int32_t highestLevel) {
  (void)spare;
  char part[kNameBytes];
  if (!StripPath(name ? name : "", part, kNameBytes)) return nullptr;
  const bool isPrivate = flags & 0x40;
  const uint32_t hash = NameHash(part);
  if (!isPrivate) {
    // The hash rules out entries quickly, but NamesMatch decides, so two names with the same hash
    // stay apart. The variant must agree too: one file asked for with variants 1 and 2 gives two
    // models.
    for (ModelEntry* entry = Head(); entry; entry = After(entry)) {
      if (entry->mNameHash != hash || entry->mPrivate || entry->mVariant != variant || !NamesMatch(entry->mName, part))
        continue;
      // A shared hit returns the model as it was first loaded; the origin and levels of this
      // request are not applied.
      ++entry->mReferences;
      return entry->mpModel;
    }
  }
  char path[SearchPathList::kPathBytes];
  mSearchPaths.FindFile(name, path, SearchPathList::kPathBytes, false);
  // The free list is tested before the model is made, so a used-up pool leaves nothing to undo.
  if (!FileExists(path) || mFree.Empty()) return nullptr;
  cModel* model = new (std::nothrow) cModel;
  if (!model) return nullptr;
  ModelEntry* entry = static_cast<ModelEntry*>(mFree.Remove(mFree.Head()));
  // The entry is in use during the load but still has an empty name; the name and hash are filled
  // in after success.
  mUsed.PushFront(entry);
  entry->mReferences = 1;
  entry->mVariant = variant;
  entry->mPrivate = isPrivate ? 1 : 0;
  entry->mpModel = model;
  auto setLevels = [&] {
    if (lowestLevel) model->SetLowestLevel(lowestLevel);
    if (highestLevel) model->SetHighestLevel(highestLevel);
  };
  setLevels();
  if (!model->Load(path, flags, variant, origin)) {
    ReturnNode(entry);
    delete model;
    return nullptr;
  }
  // Set again because levels in the file's header replace the model's own: a request for 1 to 8
  // wins over a file that says 2 to 5.
  setLevels();
  strcopy(entry->mName, part);
  entry->mNameHash = hash;
  return model;
}

bool ModelManager::ReleaseModel(cModel* model) {
  SetCompanionName(0, nullptr);
  SetCompanionName(1, nullptr);
  ModelEntry* entry = Head();
  while (entry && entry->mpModel != model) entry = After(entry);
  if (!entry || !model) return false;
  // With two holders the first release leaves 1 and keeps the model; the second reaches 0 and
  // deletes it.
  if (--entry->mReferences != 0) return true;
  ReturnNode(entry);
  delete model;
  return true;
}

// The path is used as given, without a search-path lookup. The entry keeps its name, so later
// loads still match the name first asked for.
cModel* ModelManager::ReloadModel(cModel* model, const char* path) {
  if (!model || !FindEntry(model) || !FileExists(path)) return nullptr;
  model->Reload(path);
  return model;
}

void ModelManager::Clear() {
  while (ModelEntry* entry = Head()) ReturnNode(entry);
  SetCompanionName(0, nullptr);
  SetCompanionName(1, nullptr);
}

// The count is read as signed, so 0xFFFFFFFF counts as -1 and the model goes. The search restarts
// at the head after each deletion, because the returned node is now linked into the free list and
// can't lead to the next used entry.
void ModelManager::PurgeUnreferenced() {
  for (;;) {
    ModelEntry* entry = Head();
    while (entry && int32_t(entry->mReferences) > 0) entry = After(entry);
    if (!entry) return;
    cModel* model = entry->mpModel;
    ReturnNode(entry);
    delete model;
  }
}

// The old text is deleted before the new one is copied, so text must not point at the name already
// stored in the same slot.
void ModelManager::SetCompanionName(int32_t which, const char* text) {
  if (which != 0 && which != 1) return;
  delete[] mpCompanions[which];
  mpCompanions[which] = CopyText(text);
}

const char* ModelManager::GetCompanionName(int32_t which) const {
  return which == 0 || which == 1 ? mpCompanions[which] : nullptr;
}

uint32_t ModelManager::TotalTriangles() const {
  uint32_t total = 0;
  for (ModelEntry* entry = Head(); entry; entry = After(entry))
    if (entry->mpModel) total += entry->mpModel->GetTriangleTotal();
  return total;
}

void ModelManager::FreeAllInk() {
  for (ModelEntry* entry = Head(); entry; entry = After(entry))
    if (entry->mpModel) entry->mpModel->FreeInk();
}

const ModelEntry* ModelManager::FindEntry(const cModel* model) const {
  for (ModelEntry* entry = Head(); entry; entry = After(entry))
    if (entry->mpModel == model) return entry;
  return nullptr;
}

namespace {

// Levels 1 and 8 are non-zero, so models loaded through this hook take them in place of the levels
// in their files.
void* HookLoadModel(const char* name, uint32_t flags, uint32_t variant, const float vector[3]) {
  return gpModelManager ? gpModelManager->LoadModel(name, flags, variant, vector, 0, 1, 8) : nullptr;
}

bool HookReleaseModel(void* model) {
  return gpModelManager && gpModelManager->ReleaseModel(static_cast<cModel*>(model));
}

void HookAddSearchPath(const char* path) {
  if (GetTextureManager()) GetTextureManager()->GetSearchPaths().AddPath(path);
  if (gpModelManager) gpModelManager->GetSearchPaths().AddPath(path);
}

void HookRemoveSearchPath(const char* path) {
  if (GetTextureManager()) GetTextureManager()->GetSearchPaths().RemovePath(path);
  if (gpModelManager) gpModelManager->GetSearchPaths().RemovePath(path);
}

const BackgroundLoader::ModelHooks kLoaderHooks = {&HookLoadModel, &HookReleaseModel, &HookAddSearchPath,
                                                   &HookRemoveSearchPath};

}  // namespace

void InstallModelLoaderHooks() { BackgroundLoader::SetModelHooks(&kLoaderHooks); }
