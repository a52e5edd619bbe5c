// ModelManager: the one store of loaded models, shared by file name and
// variant and counted per holder. The model file is found along the
// manager's own search paths; a composite model's two further part files
// are named beforehand with SetCompanionName.
//
// Rules:
// - Entries come from a fixed pool; a full pool or a missing file makes
//   LoadModel return null without a message (a file that fails to parse is
//   reported by the model).
// - Names are matched by their file-name part without regard to case; a
//   part longer than kNameBytes - 1 is refused. Private loads (0x40) are
//   never shared.
// - Every release clears both companion names, whichever model it releases.
// - Clear forgets every entry without deleting its model: what the models
//   forgotten at a level load become is the business of the heap's zones.
// - No lock: the main thread, or the loading thread under its job lock.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Kiln/cOwnedArray.h"
#include "render/texstore/Texstore.h"

class cModel;

struct ModelEntry : cIntrusiveNode {
  static constexpr int32_t kNameBytes = 256;

  uint32_t mReferences = 0;
  uint32_t mVariant = 0;
  uint32_t mPrivate = 0;
  char mName[kNameBytes] = {};
  cModel* mpModel = nullptr;
  // NameHash of the name.
  uint32_t mNameHash = 0;
};

class ModelManager {
 public:
  static constexpr int32_t kStartupPoolSize = 1024;
  static constexpr int32_t kNameBytes = ModelEntry::kNameBytes;

  explicit ModelManager(int32_t poolSize);
  // Forgets every entry; deletes no model.
  ~ModelManager();
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // origin: three floats for cModel::Load (null: none); spare is not used;
  // lowestLevel and highestLevel (non-zero) set the model's detail levels.
  cModel* LoadModel(const char* name, uint32_t flags, uint32_t variant, const float* origin, int32_t spare,
                    int32_t lowestLevel, int32_t highestLevel);
  // Deletes the model with its last reference. False for a model the
  // manager does not hold.
  bool ReleaseModel(cModel* model);
  // The model rebuilt in place from path; null when the manager does not
  // hold it or the path does not exist.
  cModel* ReloadModel(cModel* model, const char* path);
  void Clear();
  // Deletes every model whose count is 0 or less.
  void PurgeUnreferenced();
  // which 0 or 1; null drops the name.
  void SetCompanionName(int32_t which, const char* text);
  const char* GetCompanionName(int32_t which) const;
  uint32_t TotalTriangles() const;
  void FreeAllInk();
  // The resource dumps of the scripts call it; it writes nothing.
  void Dump() const {}

  SearchPathList& GetSearchPaths() { return mSearchPaths; }
  const ModelEntry* FindEntry(const cModel* model) const;
  uint32_t GetCount() const { return mUsed.Count(); }

 private:
  ModelEntry* Head() const;
  ModelEntry* After(const ModelEntry* entry) const;
  void ReturnNode(ModelEntry* entry);

  cOwnedArray<ModelEntry> mpPool;
  cIntrusiveList mUsed;
  cIntrusiveList mFree;
  SearchPathList mSearchPaths;
  char* mpCompanions[2] = {};
};

// The manager made at start-up, or null.
ModelManager* GetModelManager();
// Installs the manager (null removes it); a manager removes itself when destroyed.
void SetModelManager(ModelManager* manager);

// Gives the background loader the model manager's load, release and
// search-path operations (both managers' paths).
void InstallModelLoaderHooks();
