// The screens' makers handed to the HUD's hooks.
#include "hud/frame/Frame.h"
#include "hud/screens/Screens.h"

namespace {

void MakeResultsTable(int32_t missionType) { cHudResultsTable::Create(missionType); }

}  // namespace

void InstallHudScreens() {
  HudScreenMakers makers;
  makers.resultsTable = &MakeResultsTable;
  SetHudScreenMakers(&makers);
}

void RemoveHudScreens() { SetHudScreenMakers(nullptr); }
