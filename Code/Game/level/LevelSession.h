// The game session's level objects, kept here until the game session is
// built: the level world, the surface material table, the smasher and
// physical definitions, and the level resources. The script function
// StartLoadingScreen makes them for a new level (after letting the last one
// go), LoadLevel and the level tables reach the level world through
// GetLevelWorld, and UnloadLevel lets them go as the session's unload does.
//
// Rules:
// - While a level's objects exist, their session hooks (smasher
//   definitions, level name) are installed; UnloadLevel takes them out.
// - Main thread only.
#pragma once

struct lua_State;

// Empties both search-path lists and the named animations, then makes the
// level world, the surface materials, the smasher definitions and the
// physical definitions, and resets the level resources.
void StartLevelLoading();
// Deletes every auto-delete entity, releases the level resources, clears
// the physical definitions, deletes the level objects and unloads every
// animation clip. Safe to call without a level.
void UnloadLevel();
bool IsLevelLoading();
