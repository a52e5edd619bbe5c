// LevelResources: the process-wide tables that scripted objects fill while a
// level is loaded (model handles, owned objects, a support object and the
// environment textures given to every script model), emptied at the start
// of level loading and released at level unload.
//
// Rules:
// - Capacities are fixed (kMaxModels, kMaxExtraModels, kMaxObjects); an add
//   beyond them is refused with a message and the caller keeps what it had.
// - Models are released through the model manager, objects and the support
//   object deleted, the textures freed through the texture manager.
// - Reset releases whatever the last level left before it starts again.
// - Main thread only.
#pragma once

#include <cstdint>

class cModel;
class cTexture;

// An object a scripted object hands to the level to delete at unload.
class LevelResourceObject {
 public:
  virtual ~LevelResourceObject();
};

namespace LevelResources {

inline constexpr int32_t kMaxModels = 100;
inline constexpr int32_t kMaxExtraModels = 14;
inline constexpr int32_t kMaxObjects = 100;

// Empties the tables and loads "Env\env1" and "Env\env2".
void Reset();
// Releases the textures, every model and object, the support object and the
// level world's script table, and zeroes the counts.
void Release();

// False (refused, with a message) when the table is full or the value null.
bool AddModel(cModel* model);
bool AddObject(LevelResourceObject* object);
// Replaces (and deletes) the support object kept with the tables.
void SetSupportObject(LevelResourceObject* object);

int32_t GetModelCount();
int32_t GetObjectCount();
// which 0 or 1; null when not loaded.
cTexture* GetEnvTexture(int32_t which);

}  // namespace LevelResources
