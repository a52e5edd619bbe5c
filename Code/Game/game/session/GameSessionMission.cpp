// The session's mission state: the running mission and its end, progress
// flags in the profile, the mission timers, the mission description and the
// rush's task list.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/session/SessionMission.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"

namespace {

// Looked up afresh on each call from the setup's level and mission slot, so a change of setup
// takes effect at once. Null without a profile manager, and callers must expect that.
MissionBlock* CurrentMissionBlock() {
  GameDataManager* profiles = GetGameDataManager();
  const GameSetup& setup = GetGameSetup();
  return profiles != nullptr ? profiles->GetCurrentMissionBlock(setup.mLevel, setup.mMissionSlot) : nullptr;
}

using ProgressArray = uint8_t (MissionBlock::*)[SessionMission::kProgressFlags];

// The member pointer picks which of the block's flag arrays to index, so the setters and getters
// share one range check. An index outside 0 to kProgressFlags - 1, or no block, gives null: the
// setters then drop the write and the getters answer 0.
uint8_t* ProgressByte(ProgressArray array, int32_t index) {
  if (index < 0 || index >= SessionMission::kProgressFlags) return nullptr;
  MissionBlock* block = CurrentMissionBlock();
  return block != nullptr ? &(block->*array)[index] : nullptr;
}

// A time that is not above 0.0, or no number, stores 0.0.
float NonNegative(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// GetMissionDescription hands out this one buffer, so its text lasts only until the next call.
char gDescription[256] = {};

// Null until set, and null again turns it off. Called with true as a mission begins and with false
// as it finishes.
MissionScriptHook gMissionScriptHook = nullptr;

}  // namespace

void SetMissionScriptHook(MissionScriptHook hook) { gMissionScriptHook = hook; }

ScriptObjectTagHooks& GetScriptObjectTagHooks() {
  static ScriptObjectTagHooks sHooks;
  return sHooks;
}

// A begin while a mission runs is ignored, so the first mission keeps its id, scores and
// remembered replay state until FinishMission.
void SessionMission::BeginMission(int32_t missionId, bool stopReplay) {
  if (mMissionRunning != 0) return;
  mAISpawnCount = 0;
  for (int32_t slot = 0; slot < GameSession::kMaxPlayers; ++slot) {
    if (Player* player = mSession.GetPlayer(slot)) player->mMissionScore = 0;
  }
  mMissionId = missionId;
  mMissionRunning = 1;
  if (gMissionScriptHook != nullptr) gMissionScriptHook(true);
  // Read before the recorder is disabled below; afterwards it would hold 0 and FinishMission could
  // not turn recording back on.
  mReplayWasEnabled = ReplayRecorder::IsEnabled() ? 1 : 0;
  if (stopReplay) ReplayRecorder::Disable();
  mSession.Notify(kMissionBegun, 0);
}

// Starts the end but does not complete it: the mission still counts as running until PreUpdate
// sees the fade leave state 1 and calls FinishMission.
void SessionMission::ShowMissionResult(bool instantFade) {
  if (mMissionRunning == 0) return;
  HudHooks& hud = GetHudHooks();
  hud.SetHudOn(true);
  // A fade still falling from an earlier result starts again.
  hud.FadeOut(0, kFadeActionContinuePlayer);
  hud.SetFadeInstant(0, instantFade);
  if (cInGame* game = GetInGame()) game->Finish();
  mMissionEnded = 1;
}

// A busy vehicle change takes the acknowledgement for itself; the fade in and the acknowledged
// flag are then left for a later call.
void SessionMission::AcknowledgeResult() {
  SessionVehicleChange& change = mSession.VehicleChange();
  if (change.IsVehicleChangeBusy()) {
    change.OnChangeFadeDone();
    return;
  }
  GetHudHooks().FadeIn(0);
  mResultAcknowledged = 1;
}

void SessionMission::PreUpdate() {
  if (mMissionEnded != 0 && GetHudHooks().GetFadeState(0) != 1) FinishMission();
}

// The running check makes a second call harmless. The recorder returns to its state from before
// BeginMission, whatever happened to it during the mission.
void SessionMission::FinishMission() {
  if (mMissionRunning == 0) return;
  if (mReplayWasEnabled != 0) {
    ReplayRecorder::Enable();
  } else {
    ReplayRecorder::Disable();
  }
  // Cleared before the hook, the notification and StartMission: BeginMission refuses while the
  // running flag is set, and clearing later would wipe out a mission begun from one of them.
  mMissionEnded = 0;
  mMissionRunning = 0;
  mMissionId = -1;
  if (gMissionScriptHook != nullptr) gMissionScriptHook(false);
  mSession.Notify(kMissionFinished, 0);
  if (cInGame* game = GetInGame()) game->StartMission();
}

// Clears timers and counters but leaves the mission id and the running flag alone. The time
// setters store nothing below 0.0, so -1.0 stays distinct from a time they set.
void SessionMission::ResetMissionState() {
  mSession.SetActivityType(0);
  mMissionTimerShown = 0;
  mMissionTime = -1.0f;
  mMissionTimeB = -1.0f;
  mAISpawnCount = 0;
  mScoreFactorAwards = 0;
  GetHudSwitches().mMissionTimerShown = 0;
  mSession.Viewports().ResetValues();
}

// Drops the mission silently: unlike FinishMission, it calls no hook, sends no notification and
// leaves the recorder as it is. The level start uses it.
void SessionMission::Reset() {
  mMissionRunning = 0;
  mMissionId = -1;
  mMissionEnded = 0;
  mBonusHudFlag = 0;
  mRushScoreOnHud = 0;
}

void SessionMission::SetProgressFlagA(int32_t index, uint8_t value) {
  if (uint8_t* flag = ProgressByte(&MissionBlock::mProgressA, index)) *flag = value;
}
void SessionMission::SetProgressFlagB(int32_t index, uint8_t value) {
  if (uint8_t* flag = ProgressByte(&MissionBlock::mProgressB, index)) *flag = value;
}
// Takes no value: flag C can be set here but not cleared.
void SessionMission::SetProgressFlagC(int32_t index) {
  if (uint8_t* flag = ProgressByte(&MissionBlock::mProgressC, index)) *flag = 1;
}
// 0 can mean a clear flag, an index out of range or no mission block; the caller cannot tell them
// apart.
uint8_t SessionMission::GetProgressFlagA(int32_t index) const {
  const uint8_t* flag = ProgressByte(&MissionBlock::mProgressA, index);
  return flag != nullptr ? *flag : 0;
}
uint8_t SessionMission::GetProgressFlagB(int32_t index) const {
  const uint8_t* flag = ProgressByte(&MissionBlock::mProgressB, index);
  return flag != nullptr ? *flag : 0;
}
uint8_t SessionMission::GetProgressFlagC(int32_t index) const {
  const uint8_t* flag = ProgressByte(&MissionBlock::mProgressC, index);
  return flag != nullptr ? *flag : 0;
}

// -2.5, infinity and NaN are all stored as 0.0.
void SessionMission::SetMissionTime(float seconds) { mMissionTime = NonNegative(seconds); }
void SessionMission::SetMissionTimeB(float seconds) { mMissionTimeB = NonNegative(seconds); }

// The HUD reads its own copy of the shown flag, so both are written together. The notification
// goes out even when nothing changed.
void SessionMission::SetMissionTimerState(bool shown, uint32_t value) {
  mMissionTimerShown = shown ? 1 : 0;
  mMissionTimerValue = value;
  GetHudSwitches().mMissionTimerShown = mMissionTimerShown;
  mSession.Notify(kMissionTimerChanged, static_cast<intptr_t>(value));
}

void SessionMission::EnableRushScoreOnHud(bool flag) {
  mRushScoreOnHud = flag ? 1 : 0;
  GetHudSwitches().mRushScore = mRushScoreOnHud;
}

const char* SessionMission::GetMissionDescription() const {
  gDescription[0] = '\0';
  const GameSetup& setup = GetGameSetup();
  const LevelInfo* level = GameDataManager::GetLevelInfo(setup.mLevel);
  // The slot is checked against the array's capacity as well as the level's count, so a count that
  // is too large cannot cause a read past mMissions.
  if (level == nullptr || setup.mMissionSlot < 0 || setup.mMissionSlot >= level->mMissionCount ||
      setup.mMissionSlot >= LevelInfo::kMissionCapacity) {
    return gDescription;
  }
  char name[MissionInfo::kNameBytes + 16];
  std::snprintf(name, sizeof name, "MISSDESC_%s", level->mMissions[setup.mMissionSlot].mName);
  // A mission named "dock_run" gives the key "MISSDESC_DOCK_RUN". The cast to unsigned char is
  // needed because toupper is undefined for negative char values.
  for (char* c = name; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr && table->IsLoaded() ? table->FindIndexByName(name) : -1;
  const char* text = id >= 0 ? table->GetString(id) : nullptr;
  if (text != nullptr) std::snprintf(gDescription, sizeof gDescription, "%s", text);
  return gDescription;
}

void SessionMission::ShowMissionDescription() {
  const StringTable* table = GetStringTable();
  const int32_t title = table != nullptr ? table->FindIndexByName("MISSSELECT_MISSIONOBJECTIVE") : -1;
  mSession.Viewports().ShowNotice(title, -1, GetMissionDescription());
}

// Returns the length without the terminator. One line per objective, with the completion text
// added to those done.
int32_t SessionMission::BuildRushTaskText(char* out, int32_t size) const {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  const ObjectiveList* objectives = GetObjectiveList();
  const StringTable* table = GetStringTable();
  if (objectives == nullptr || table == nullptr || !table->IsLoaded()) return 0;
  const int32_t completeId = table->FindIndexByName("DEVILRUSH_TASK_COMPLETE");
  const char* complete = completeId >= 0 ? table->GetString(completeId) : "";
  int32_t length = 0;
  for (int32_t i = 0; i < objectives->GetCount(); ++i) {
    const Objective* objective = objectives->GetObjective(i);
    if (objective == nullptr) continue;
    const char* text = table->GetString(objective->mShortDescription);
    const int written =
        objective->IsDone()
            ? std::snprintf(out + length, static_cast<size_t>(size - length), "%s - %s\n", text != nullptr ? text : "",
                            complete != nullptr ? complete : "")
            : std::snprintf(out + length, static_cast<size_t>(size - length), "%s\n", text != nullptr ? text : "");
    // snprintf returns the length it wanted, without the terminator. With size 16 and length 10, 6
    // bytes are left: a line of 5 fits, while one of 6 is cut and the length becomes 15.
    if (written < 0 || written >= size - length) {
      // The text is full: the last line is cut, the rest left out.
      length = size - 1;
      break;
    }
    length += written;
  }
  return length;
}

void SessionMission::UpdateObjectiveDisplay() {
  const ObjectiveList* objectives = GetObjectiveList();
  if (objectives == nullptr || DisplayManager::Get() == nullptr) return;
  RushTask tasks[ObjectiveList::kCapacity] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < objectives->GetCount() && count < ObjectiveList::kCapacity; ++i) {
    const Objective* objective = objectives->GetObjective(i);
    if (objective == nullptr) continue;
    // Null objectives are skipped without leaving a gap, so count can be lower than the list's own
    // count.
    RushTask& task = tasks[count++];
    task.mNameId = static_cast<uint16_t>(objective->mShortDescription);
    task.mDetailId = static_cast<uint16_t>(objective->mMediumDescription);
    task.mDone = objective->IsDone() ? 1 : 0;
  }
  char text[1024];
  // This text serves only the trace; the box gets its content from the tasks array.
  BuildRushTaskText(text, static_cast<int32_t>(sizeof text));
  DebugTrace("Rush task list:\n%s", text);
  auto* box = new (std::nothrow) cRushMessageBox(tasks, count);
  if (box != nullptr) box->RunModal();
}

// False when the list or either name is missing; otherwise the answer is that of the list's Load.
bool SessionMission::LoadDeportationObjectives(const char* fileName, const char* levelName) {
  ObjectiveList* objectives = GetObjectiveList();
  if (objectives == nullptr || fileName == nullptr || levelName == nullptr) return false;
  return objectives->Load(fileName, levelName);
}
