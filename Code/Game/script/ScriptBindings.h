// The registrar of both script states: the four registration routines in
// their order (globals, level bindings, the Sound table, the Object table),
// then the functions other families add; every name of ScriptNames.h is
// bound by one of them. The start-up hands it to the Lua host, which runs
// it for each new state.
//
// Rules: main thread only. RegisterScriptBindings stays a plain list of
// calls; a family adds its own line.
#pragma once

struct lua_State;

void RegisterScriptBindings(lua_State* state);

// 93 globals and the table GlobalSettings.
void RegisterLuaGlobals(lua_State* state);
// 80 globals and the tables Fog, Sun, Halo, Anim, State, Camera, HeatHaze,
// Bloom, ParticleEditor, Replay and Pedestrian, in this order.
void RegisterLuaLevelBindings(lua_State* state);
// The table Object (LuaObjectTable.cpp); also installs the level's hooks
// for scripted objects.
void RegisterLuaObjectTable(lua_State* state);

// Plays a movie full screen (the program's player); the script function
// PlayMovie calls it with a checked content name.
using ScriptMoviePlayer = void (*)(const char* name);
void SetScriptMoviePlayer(ScriptMoviePlayer player);
