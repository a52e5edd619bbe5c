// The registrar of both script states (see ScriptBindings.h).
#include "script/ScriptBindings.h"

#include "Kiln/DebugOutput.h"
#include "script/LuaSoundTable.h"

namespace {

void NotBuilt(const char* routine) { DebugPrintf("Script bindings: %s: not built yet; nothing installed\n", routine); }

}  // namespace

void RegisterScriptBindings(lua_State* state) {
  static bool sSaid = false;
  const bool say = !sSaid;
  sSaid = true;
  if (say) NotBuilt("RegisterLuaGlobals (all but SetSoundVolume)");
  RegisterLuaSoundGlobals(state);
  if (say) NotBuilt("RegisterLuaLevelBindings");
  RegisterLuaSoundTable(state);
  if (say) NotBuilt("RegisterLuaObjectTable");
}
