// The screens' makers handed to the HUD's hooks.
#include <new>

#include "game/objectives/Objectives.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "hud/frame/Frame.h"
#include "hud/screens/Screens.h"

namespace {

// Connects the HUD's hooks to the results table, the task list and the trick list, so that the HUD
// can make and fill these screens through function pointers. InstallHudScreens hands the functions
// over and RemoveHudScreens withdraws them. The task list page reads its data through one shared
// source object, which turns level objectives and session state into the plain records the page
// shows.
void MakeResultsTable(int32_t missionType) { cHudResultsTable::Create(missionType); }

// Describe supplies the id under which the mission type's table is looked up; the title and kind
// are filled in but not used. An object of another class under that id gives null.
cDisplayObject* FindResultsTable(int32_t missionType) {
  const char* id = nullptr;
  const char* title = nullptr;
  int32_t kind = 0;
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr || !cHudResultsTable::Describe(missionType, &id, &title, &kind)) return nullptr;
  return dynamic_cast<cHudResultsTable*>(display->FindObject(id));
}

bool SetResultsCell(cDisplayObject* table, int32_t valueKind, int32_t row, float value, const char* text,
                    int32_t port) {
  // A null table or an object of another class fails the cast and gives false.
  auto* results = dynamic_cast<cHudResultsTable*>(table);
  return results != nullptr && results->SetCell(valueKind, row, value, text, port);
}

// The task list reads the level's objective list and the session's mission.
class SessionBriefingSource final : public BriefingSource {
 public:
  int32_t GetObjectiveCount() override {
    const ObjectiveList* list = GetObjectiveList();
    return list != nullptr ? list->GetCount() : 0;
  }
  bool GetObjective(int32_t index, BriefingObjective* out) override {
    const ObjectiveList* list = GetObjectiveList();
    const Objective* objective = list != nullptr ? list->GetObjective(index) : nullptr;
    // Refusing before the reset leaves the caller's record as it was.
    if (objective == nullptr || out == nullptr) return false;
    *out = BriefingObjective();
    out->mShortText = objective->mShortDescription;
    out->mLongText = objective->mLongDescription;
    out->mLongText2 = objective->mLongDescription2;
    out->mDone = objective->IsDone();
    // The rows' secret text, vehicle icon, slides and restart read these.
    out->mSecret = objective->mbSecret != 0;
    out->mVehicle = objective->mMiniVehicle;
    out->mImageId = objective->mImageId;
    out->mImageCount = objective->mNumImages;
    // A start point of 0 stands for no jump target, and the panel's CanRestart then offers no
    // restart.
    out->mStartPoint = objective->mbHasJumpToTarget != 0 ? objective->mJumpToTarget : 0;
    out->mMissionId = objective->GetMissionId();
    out->mSubTasks = objective->GetChildCount();
    for (int32_t child = 0; child < out->mSubTasks; ++child) {
      if (objective->IsChildDone(child)) ++out->mSubTasksDone;
    }
    return true;
  }
  bool IsMissionRunning() override { return GetGameSession().IsMissionRunning(); }
  int32_t GetRunningMissionId() override { return GetGameSession().Mission().GetRunningMissionId(); }
  bool GetProgressFlagB(int32_t index) override { return GetGameSession().Mission().GetProgressFlagB(index) != 0; }
  bool GetProgressFlagC(int32_t index) override { return GetGameSession().Mission().GetProgressFlagC(index) != 0; }
  int32_t GetLevelIndex() override { return GetGameSetup().mLevel; }
  int32_t GetMissionType() override { return GetGameSetup().mMissionType; }
  // The level stays paused while the pause menu is open, so closing the task list on top of it
  // does not start the game again.
  void Resume() override {
    cInGame* game = GetInGame();
    if (game != nullptr && !GetPauseMenuHooks().IsOpen()) game->SetPaused(false);
  }
};
// The page keeps a plain pointer to this object, so it has to outlive the page; static storage
// sees to that.
SessionBriefingSource gBriefingSource;

cDisplayObject* MakeTaskList() {
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) return nullptr;
  auto* page =
      new (std::nothrow) cHudBriefingPanel(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cHudBriefingPanel::kID, &gBriefingSource);
  if (page == nullptr) return nullptr;
  // A refused page still belongs to this function and is deleted here. Once added it belongs to
  // the display manager and must not be deleted by the caller.
  if (!display->AddObject(page, 0)) {
    delete page;
    return nullptr;
  }
  // The page is made ahead of its use, so it starts hidden until something shows it.
  page->SetVisible(false);
  return page;
}

void StopTaskListFades(cDisplayObject* page) {
  if (auto* panel = dynamic_cast<cHudBriefingPanel*>(page)) panel->StopFades();
}

// The pause menu keeps the trick list as a child page of its own.
cDisplayObject* MakeTrickListPage() {
  // Unlike the task list, this page is not added to the display manager here; the caller receives
  // it, or null without memory.
  return new (std::nothrow) cHudTrickInput(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cHudTrickInput::kID);
}

}  // namespace

void InstallHudScreens() {
  HudScreenMakers makers;
  makers.resultsTable = &MakeResultsTable;
  makers.findResultsTable = &FindResultsTable;
  makers.setResultsCell = &SetResultsCell;
  makers.taskList = &MakeTaskList;
  makers.stopTaskListFades = &StopTaskListFades;
  SetHudScreenMakers(&makers);
  SetPauseTrickListFactory(&MakeTrickListPage);
}

void RemoveHudScreens() {
  // Withdrawn in the reverse order of InstallHudScreens.
  SetPauseTrickListFactory(nullptr);
  SetHudScreenMakers(nullptr);
}
