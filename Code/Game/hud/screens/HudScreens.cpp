// The screens' makers handed to the HUD's hooks.
#include <new>

#include "hud/frame/Frame.h"
#include "hud/screens/Screens.h"

namespace {

void MakeResultsTable(int32_t missionType) { cHudResultsTable::Create(missionType); }

// The pause menu keeps the trick list as a child page of its own.
cDisplayObject* MakeTrickListPage() {
  return new (std::nothrow) cHudTrickInput(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cHudTrickInput::kID);
}

}  // namespace

void InstallHudScreens() {
  HudScreenMakers makers;
  makers.resultsTable = &MakeResultsTable;
  SetHudScreenMakers(&makers);
  SetPauseTrickListFactory(&MakeTrickListPage);
}

void RemoveHudScreens() {
  SetPauseTrickListFactory(nullptr);
  SetHudScreenMakers(nullptr);
}
