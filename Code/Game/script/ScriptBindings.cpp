// The registrar of both script states (see ScriptBindings.h).
#include "script/ScriptBindings.h"

#include "Kiln/DebugOutput.h"
#include "script/LuaLevelBindings.h"
#include "script/LuaPlayerBindings.h"
#include "script/LuaProfileBindings.h"
#include "script/LuaRiderBindings.h"
#include "script/LuaSessionBindings.h"
#include "script/LuaSoundTable.h"
#include "script/LuaStateBindings.h"

namespace {

void NotBuilt(const char* routine) { DebugTrace("Script bindings: %s: not built yet; nothing installed\n", routine); }

}  // namespace

void RegisterScriptBindings(lua_State* state) {
  static bool sSaid = false;
  const bool say = !sSaid;
  sSaid = true;
  if (say) NotBuilt("RegisterLuaGlobals (all but SetSoundVolume)");
  RegisterLuaSoundGlobals(state);
  RegisterLuaLevelBindings(state);
  RegisterLuaSessionBindings(state);
  RegisterLuaStateBindings(state);
  RegisterLuaPlayerBindings(state);
  RegisterLuaRiderBindings(state);
  RegisterLuaProfileBindings(state);
  if (say) NotBuilt("RegisterLuaLevelBindings (the tables Anim, Camera, Bloom, ParticleEditor and Replay)");
  RegisterLuaSoundTable(state);
  if (say) NotBuilt("RegisterLuaObjectTable");
}
