// The HUD's answers to the game's HUD hooks: every viewport's Hud reached
// through the world render host, and the session's one screen centre
// message on the display manager's page.
//
// Rules: InstallHudHooks installs them as the game's hooks, with the
// players' HUD operations (start-up, after HudMessageSlot::Create);
// RemoveHudHooks puts the quiet defaults back.
#pragma once

#include <cstdint>

class Hud;
class cDisplayObject;
class cViewportMessage;

void InstallHudHooks();
void RemoveHudHooks();
// The viewport's Hud (null for a viewport without one or outside 0..3).
Hud* GetViewportHud(int32_t viewport);

// The in-game screens stand above the frame: their wing installs what makes
// them (InstallHudScreens); null puts the quiet default (nothing made) back.
struct HudScreenMakers {
  void (*resultsTable)(int32_t missionType) = nullptr;
  // The level's results table of the mission type, or null.
  cDisplayObject* (*findResultsTable)(int32_t missionType) = nullptr;
  bool (*setResultsCell)(cDisplayObject* table, int32_t valueKind, int32_t row, float value, const char* text,
                         int32_t port) = nullptr;
  // The task list page, made hidden and added to the display manager.
  cDisplayObject* (*taskList)() = nullptr;
  void (*stopTaskListFades)(cDisplayObject* page) = nullptr;
};
void SetHudScreenMakers(const HudScreenMakers* makers);
