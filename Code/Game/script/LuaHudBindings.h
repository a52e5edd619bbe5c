// The HUD's script functions: AddHud (viewport) gives a viewport its HUD,
// HideAllHud and ShowAllHud switch every viewport's HUD off and on, and
// EnableRushScoreOnHud keeps the item-collect bar shown on the HUDs built
// afterwards.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); a viewport index outside the session's viewports is refused with
// a message, as is a second HUD for a viewport. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaHudBindings(lua_State* state);
