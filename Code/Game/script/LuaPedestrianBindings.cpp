// The Pedestrian script table (see LuaPedestrianBindings.h).
#include "script/LuaPedestrianBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "script/ScriptArgs.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// Lets a script fill the level's pedestrian manager in steps: characters first, then the
// pedestrians made from them. Each binding reports argument types, fetches the manager through one
// shared helper and passes the call on, and none returns a value to Lua. The order of calls
// matters, because pedestrians are refused while no character is loaded.
constexpr int N = kLuaTypeNumber;
constexpr int S = kLuaTypeString;
constexpr int B = kLuaTypeBoolean;

// Takes the bare function name, since the message adds the "Pedestrian." prefix; the argument
// helpers are given the full name instead.
PedestrianManager* Manager(const char* name) {
  PedestrianManager* manager = GetPedestrianManager();
  if (manager == nullptr) DebugPrintf("Pedestrian.%s: no level is loading; nothing done\n", name);
  return manager;
}

int LoadCharacter(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  const char* path = nullptr;
  if (!LuaArgContentPath(L, 1, "Pedestrian.LoadCharacter", &path)) return 0;
  PedestrianManager* manager = Manager("LoadCharacter");
  if (manager == nullptr) return 0;
  // Refused before the model loads, so there is no model to give back.
  if (manager->GetModelCount() >= PedestrianManager::kMaxModels) {
    // The limit is spelled out in this text, so it has to change together with kMaxModels.
    LuaRefuse("Pedestrian.LoadCharacter", 1, "five characters are loaded already; not loaded");
    return 0;
  }
  manager->LoadCharacter(path, LuaArgInt(L, 2));
  return 0;
}

int CreatePedestrians(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t count = 0;
  // Both bounds are allowed values: 0 passes and goes on to the manager, and so does kMaxBodies
  // itself.
  if (!LuaArgRange(L, 1, "Pedestrian.CreatePedestrians", 0, PedestrianManager::kMaxBodies, &count)) return 0;
  PedestrianManager* manager = Manager("CreatePedestrians");
  if (manager == nullptr) return 0;
  // Characters are taken in turn: without one there is none to take.
  if (manager->GetModelCount() == 0) {
    LuaRefuse("Pedestrian.CreatePedestrians", 1, "no character is loaded; no pedestrians made");
    return 0;
  }
  manager->CreatePedestrians(count);
  return 0;
}

int CreatePedestrianRagdolls(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t count = 0;
  if (!LuaArgRange(L, 1, "Pedestrian.CreatePedestrianRagdolls", 0, PedestrianManager::kMaxRagdolls, &count)) return 0;
  // Unlike CreatePedestrians, this does not ask for a loaded character.
  if (PedestrianManager* manager = Manager("CreatePedestrianRagdolls")) manager->CreatePedestrianRagdolls(count);
  return 0;
}

int AllowPedestrialRagdoll(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  if (PedestrianManager* manager = Manager("AllowPedestrialRagdoll")) manager->SetRagdollsAllowed(LuaArgBool(L, 1));
  return 0;
}

}  // namespace

// The null pair marks the end of the table, so new rows go above it.
const luaL_Reg kLuaPedestrianTable[] = {
    {"LoadCharacter", &LoadCharacter},
    {"CreatePedestrians", &CreatePedestrians},
    {"CreatePedestrianRagdolls", &CreatePedestrianRagdolls},
    {"AllowPedestrialRagdoll", &AllowPedestrialRagdoll},
    {nullptr, nullptr},
};
