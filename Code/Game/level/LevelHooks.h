// LevelHooks: the services the level reaches through the program (the
// world effects' heat-haze distortion, the scripted objects), as small
// interfaces with headless defaults; the program installs both at start-up.
//
// Rules:
// - Each default says once, when first asked, that its service is missing,
//   and does nothing: no distortion, no scripted objects.
// - Set...Hooks (object) installs; null puts the default back. An installed
//   object must outlive its installation. Get...Hooks never returns null.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class Entity;

// ---- The heat-haze distortion effect of the world effects ----

class DistortionHooks {
 public:
  virtual ~DistortionHooks();
  // cEffectsManager::CreateDistortion; false when the effect does not
  // exist afterwards (the default).
  virtual bool Create();
  // The effect's values: start distance, colour (r, g, b, a), enabled flag.
  virtual void Apply(float startDistance, const cARGB& colour, bool enabled);
  // Only the enabled flag (the level start switches it off).
  virtual void SetEnabled(bool enabled);
};
void SetDistortionHooks(DistortionHooks* hooks);
DistortionHooks& GetDistortionHooks();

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
