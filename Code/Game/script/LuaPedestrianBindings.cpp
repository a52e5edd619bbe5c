// The Pedestrian script table (see LuaPedestrianBindings.h).
#include "script/LuaPedestrianBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "script/ScriptArgs.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

constexpr int N = kLuaTypeNumber;
constexpr int S = kLuaTypeString;
constexpr int B = kLuaTypeBoolean;

PedestrianManager* Manager(const char* name) {
  PedestrianManager* manager = GetPedestrianManager();
  if (manager == nullptr) DebugPrintf("Pedestrian.%s: no level is loading; nothing done\n", name);
  return manager;
}

int LoadCharacter(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  const char* path = nullptr;
  if (!LuaArgContentPath(L, 1, "Pedestrian.LoadCharacter", &path)) return 0;
  if (PedestrianManager* manager = Manager("LoadCharacter")) manager->LoadCharacter(path, LuaArgInt(L, 2));
  return 0;
}

int CreatePedestrians(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t count = 0;
  if (!LuaArgRange(L, 1, "Pedestrian.CreatePedestrians", 0, PedestrianManager::kMaxBodies, &count)) return 0;
  if (PedestrianManager* manager = Manager("CreatePedestrians")) manager->CreatePedestrians(count);
  return 0;
}

int CreatePedestrianRagdolls(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t count = 0;
  if (!LuaArgRange(L, 1, "Pedestrian.CreatePedestrianRagdolls", 0, PedestrianManager::kMaxRagdolls, &count)) return 0;
  if (PedestrianManager* manager = Manager("CreatePedestrianRagdolls")) manager->CreatePedestrianRagdolls(count);
  return 0;
}

int AllowPedestrialRagdoll(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  if (PedestrianManager* manager = Manager("AllowPedestrialRagdoll")) manager->SetRagdollsAllowed(LuaArgBool(L, 1));
  return 0;
}

}  // namespace

const luaL_Reg kLuaPedestrianTable[] = {
    {"LoadCharacter", &LoadCharacter},
    {"CreatePedestrians", &CreatePedestrians},
    {"CreatePedestrianRagdolls", &CreatePedestrianRagdolls},
    {"AllowPedestrialRagdoll", &AllowPedestrialRagdoll},
    {nullptr, nullptr},
};
