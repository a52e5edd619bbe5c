// LevelFolder: the one thing the world objects need of the loaded level, its
// folder ("Levels\<path>"), which model entities look their files up in. The
// level world above publishes it while it is the current level.
//
// Rules: the text belongs to the publisher and is read, never kept. Main
// thread only.
#pragma once

// The current level's folder, "" without a level.
const char* GetLevelFolder();
// The level world hands its folder buffer (read on every call, so later
// changes show); null takes it back.
void SetLevelFolder(const char* folder);
