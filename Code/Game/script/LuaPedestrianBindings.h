// The Pedestrian script table: LoadCharacter, CreatePedestrians,
// CreatePedestrianRagdolls and AllowPedestrialRagdoll, each on the level's
// pedestrian manager.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); without a level's manager a call says so and does nothing. A
// character path is a content path (no "..", ':' or leading slash). A sixth
// character and pedestrians without a character are refused through the
// script warning output. Main thread only.
#pragma once

struct luaL_Reg;

extern const luaL_Reg kLuaPedestrianTable[];
