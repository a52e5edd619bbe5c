// LevelScene: the level's world in the scene pass. Installs the world
// geometry's seams (the texture-animation resolver the ".row" loader asks)
// and the scene pass's world slots, which reach the geometry through the
// current level world as the scene render does.
//
// Rules: null-safe to call again; UninstallWorldGeometry puts the defaults
// back. Main thread only.
#pragma once

void InstallWorldGeometry();
void UninstallWorldGeometry();
