// The map-entity script functions: LoadMapEntities (file name),
// InitialiseMapEntities, and TriggerMapEntity, ActivateMapEntity,
// DeactivateMapEntity and ResetMapEntity (entity name), which send the
// messages 0 to 3 to the entity whose id is the name's hash.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); the file name must be a content path. During a level restart
// LoadMapEntities resets the existing entities and reads no file. A name
// that matches no entity reaches nobody, silently. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaMapEntityBindings(lua_State* state);
