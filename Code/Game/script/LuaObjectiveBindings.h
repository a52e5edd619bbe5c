// The objectives' script functions: LoadDeportationObjectives (file, level
// name) fills the objective list of the visit from an objective file, and
// LoadObjectives () puts the current profile's stored progress back into it
// (GameDataManager::RestoreLevelState with the game setup's level and slot).
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); without an objective list or a profile manager the call says so
// and does nothing. Both return 1. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaObjectiveBindings(lua_State* state);
