// Texts of the HUD elements by string name: the name is looked up in the
// text table each time, never taken as a fixed index, so a table that gains
// or loses names still gives the right text.
#pragma once

// The text of the named string; "! Not In String Table !" for a name the
// table lacks, "STRINGS NOT LOADED!" before the table is loaded. Never null.
const char* HudText(const char* name);
