// The level bindings of the script states: the globals that load a level
// (LoadLevel, DisableLevelInstanceLoading,
// LoadAllSmashers, LoadSkyDome, LoadSkyDomeClouds) and the tables Fog, Sun,
// HeatHaze and Halo, which set the look of the current level world.
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on). Functions that need a level world and find none
// say so and do nothing. Halos reach scripts as light userdata and come
// back checked against the level's halos. Names whose game side is not
// built yet (LoadDevLevelFromSetup, Pedestrian.LoadCharacter) say so once.
// Main thread only.
#pragma once

struct lua_State;

void RegisterLuaLevelBindings(lua_State* state);
