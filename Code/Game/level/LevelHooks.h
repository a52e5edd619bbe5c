// LevelHooks: the service the level reaches through the program (the
// scripted objects), as a small interface with a headless default; the
// program installs it at start-up.
//
// Rules:
// - The default says once, when first asked, that the service is missing,
//   and does nothing: no scripted objects.
// - Set...Hooks (object) installs; null puts the default back. An installed
//   object must outlive its installation. Get...Hooks never returns null.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class Entity;

// ---- Scripted objects ----

class ScriptObjectHooks {
 public:
  virtual ~ScriptObjectHooks();
  // ScriptObject::Create: the scripted object of the name at the pose, or
  // null (the default).
  virtual Entity* Create(const char* name, const cVector3& position, const cMatrix33& orientation);
  // ScriptObject::CreatePhysical: the physical scripted object of the
  // definition's name, or null.
  virtual Entity* CreatePhysical(const char* name, const cVector3& position, const cMatrix33& orientation,
                                 bool dynamic);
  // The count of script resources, which sizes the level's script table.
  virtual int32_t GetResourceCount();
};
void SetScriptObjectHooks(ScriptObjectHooks* hooks);
ScriptObjectHooks& GetScriptObjectHooks();
