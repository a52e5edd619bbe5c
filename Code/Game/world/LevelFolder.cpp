// LevelFolder: the published folder of the current level (see LevelFolder.h).
#include "world/LevelFolder.h"

namespace {

const char* gpFolder = nullptr;

}  // namespace

const char* GetLevelFolder() { return gpFolder != nullptr ? gpFolder : ""; }

void SetLevelFolder(const char* folder) { gpFolder = folder; }
