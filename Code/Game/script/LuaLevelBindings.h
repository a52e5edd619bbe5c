// The level family of script functions: the globals that load a level
// (LoadLevel, QuickLoadLevel, GetLevelFromSetup, LoadDevLevelFromSetup,
// LoadSkyDome, LoadSkyDomeClouds) and the tables Fog, Sun, HeatHaze and
// Halo, which set the look of the current level world (ScriptFamilies.h).
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on). Functions that need a level world and find none
// say so and do nothing. Halos reach scripts as light userdata and come
// back checked against the level's halos. QuickLoadLevel refuses a level
// outside 0..7 and a text of 256 bytes or more. Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
