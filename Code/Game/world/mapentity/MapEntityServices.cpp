// The headless map-entity services (hosts without a game session, such as
// tests and tools): no players, no pause, no restart; each call that would
// reach the game says once that there is none.
#include "world/mapentity/MapEntityServices.h"

#include "Kiln/DebugOutput.h"

namespace {

// Supplies the services object that map-entity code calls for everything outside itself, with
// harmless answers when no host has installed one. The MapEntityServices bodies here form that
// fallback: queries return fixed neutral values, requests are dropped, and many of them log the
// fact once through MAPENTITY_MISSING. GetMapEntityServices chooses between the installed object
// and the fallback at each call. The only state is the installed pointer and the flags of the
// messages already given, so nothing that is set here can be read back.
MapEntityServices gHeadless;
// Not owned: nothing here deletes it. The host must keep its object alive while it is installed,
// and install null before destroying it.
MapEntityServices* gpServices = nullptr;

// The name must be a string literal: one flag per call site.
void Missing(bool& said, const char* call) {
  // The flag is never cleared, so a call repeated on each update leaves one line in the log for
  // the whole run.
  if (said) return;
  said = true;
  DebugPrintf("Map entities: %s: no game session; the call does nothing\n", call);
}

// A macro because each expansion needs a static flag of its own; inside a function all callers
// would share one. The do/while makes it a single statement that takes a semicolon.
#define MAPENTITY_MISSING(call) \
  do {                          \
    static bool said = false;   \
    Missing(said, call);        \
  } while (false)

}  // namespace

MapEntityEventSink::~MapEntityEventSink() = default;
MapEntityServices::~MapEntityServices() = default;

bool MapEntityServices::IsPaused() { return false; }
// With no restart reported, LoadMapEntities reads its file each time instead of only resetting the
// entities that exist.
bool MapEntityServices::IsRestarting() { return false; }
void MapEntityServices::BeginRaceStart() { MAPENTITY_MISSING("cInGame::BeginRaceStart"); }

// The player queries have to agree with one another: both counts are 0, HasPlayer is false for any
// index, and vehicle and rider are null. A loop over the players therefore runs zero times.
int32_t MapEntityServices::GetHumanPlayerCount() { return 0; }
int32_t MapEntityServices::GetPlayerCount() { return 0; }
bool MapEntityServices::HasPlayer(int32_t) { return false; }
int32_t MapEntityServices::GetControllerType(int32_t) { return 0; }
PhysicalEntity* MapEntityServices::GetLiveVehicle(int32_t) { return nullptr; }
// The box is left unwritten, so a caller may read it only after a true result. GetRiderPosition
// below works the same way.
bool MapEntityServices::GetVehicleBox(int32_t, cBBox*) { return false; }
bool MapEntityServices::IsVehicleActive(int32_t) { return false; }
bool MapEntityServices::IsVehicleCrashed(int32_t) { return false; }
PhysicalEntity* MapEntityServices::GetRider(int32_t) { return nullptr; }
bool MapEntityServices::GetRiderPosition(int32_t, cVector3*) { return false; }
bool MapEntityServices::IsRiderOnVehicle(int32_t) { return false; }
void MapEntityServices::SetRespotEntity(int32_t, uint32_t, bool) { MAPENTITY_MISSING("Vehicle::SetRespotEntity"); }
void MapEntityServices::ClearRespotEntity(int32_t, uint32_t) { MAPENTITY_MISSING("Vehicle::ClearRespotEntity"); }
void MapEntityServices::TriggerCrash(int32_t, int32_t) { MAPENTITY_MISSING("cPhysicalObject::TriggerCrash"); }
void MapEntityServices::Finish(int32_t) { MAPENTITY_MISSING("Player::Finish"); }
void MapEntityServices::PassCheckpoint(int32_t, int32_t, bool) { MAPENTITY_MISSING("Player::PassCheckpoint"); }
// False tells the caller that nobody was moved.
bool MapEntityServices::TeleportPlayer(const cVector3&, const cMatrix33&) {
  MAPENTITY_MISSING("the teleport of player 0");
  return false;
}
void MapEntityServices::DrainTurbo(int32_t, float) { MAPENTITY_MISSING("Vehicle::DrainTurbo"); }
void MapEntityServices::RefillTurbo(int32_t) { MAPENTITY_MISSING("Vehicle::RefillTurbo"); }
void MapEntityServices::AddComboScore(int32_t, int32_t, int32_t, int32_t) {
  MAPENTITY_MISSING("Player::AddComboScore");
}
void MapEntityServices::AddMissionTimerSeconds(int32_t) { MAPENTITY_MISSING("cMissionTimerEntity::AddSeconds"); }
void MapEntityServices::SetPlayerFrozen(int32_t, bool) { MAPENTITY_MISSING("Player::SetFrozen"); }
void MapEntityServices::SetScriptedFlag(int32_t, bool) { MAPENTITY_MISSING("the player's scripted flag"); }
void MapEntityServices::FirePlayerEvent(int32_t, int32_t, int32_t) { MAPENTITY_MISSING("PlayerEvents::FireEvent26"); }
void MapEntityServices::ClearEventCounts(int32_t) { MAPENTITY_MISSING("Player::ClearEventCounts"); }
// The sink is not kept, so it will receive no events; false lets the caller know that it is not
// registered.
bool MapEntityServices::AddPlayerEventListener(int32_t, int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("PlayerEvents::AddListener");
  return false;
}
// Silent because no listener was ever added: removing one in a teardown is harmless and not worth
// a message.
void MapEntityServices::RemovePlayerEventListener(int32_t, int32_t, MapEntityEventSink*) {}
bool MapEntityServices::IsAirTrick(int32_t) { return false; }
bool MapEntityServices::IsGroundTrick(int32_t) { return false; }
int32_t MapEntityServices::GetAirTrick(int32_t, int32_t) { return -1; }
int32_t MapEntityServices::GetMultiplierTier(int32_t) { return 0; }

void MapEntityServices::SetActivityType(int32_t) { MAPENTITY_MISSING("GameSession::SetActivityType"); }
// Follows the player event listeners: subscribing logs and fails, and unsubscribing below has
// nothing to undo.
bool MapEntityServices::SubscribeSessionEvent(int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("GameSession::Subscribe");
  return false;
}
void MapEntityServices::UnsubscribeSessionEvent(int32_t, MapEntityEventSink*) {}
void MapEntityServices::SetViewportFlag(int32_t, int32_t) { MAPENTITY_MISSING("SessionViewports::SetViewportFlag"); }
void MapEntityServices::SetViewportValueA(int32_t, int32_t) {
  MAPENTITY_MISSING("SessionViewports::SetViewportValueA");
}
void MapEntityServices::SetViewportValueB(int32_t, int32_t) {
  MAPENTITY_MISSING("SessionViewports::SetViewportValueB");
}
void MapEntityServices::SetRadarEnabled(bool) { MAPENTITY_MISSING("SessionViewports::SetRadarEnabled"); }
void MapEntityServices::SetRadarFlag(bool) { MAPENTITY_MISSING("SessionViewports::SetRadarFlag"); }
void MapEntityServices::ClearRegion(const cVector3&, const cMatrix33&, const cVector3&, uint32_t) {
  MAPENTITY_MISSING("GameSession::ClearRegion");
}
void MapEntityServices::ResetFeatureFlags() { MAPENTITY_MISSING("ResetFeatureFlags"); }
void MapEntityServices::SetFeatureDisabled(int32_t) { MAPENTITY_MISSING("SetFeatureDisabled"); }
// Any name counts as missing, without a message. GetText further down likewise returns null for
// any id, so text has to be checked before it is used.
int32_t MapEntityServices::LookupTextName(uint32_t) { return kMissingText; }

int32_t MapEntityServices::GetInGameSubState() { return 0; }
void MapEntityServices::StartMission() { MAPENTITY_MISSING("State.StartMission"); }
void MapEntityServices::EndMission() { MAPENTITY_MISSING("State.EndMission"); }
void MapEntityServices::StopForEnding() { MAPENTITY_MISSING("cInGame::StopForEnding"); }
void MapEntityServices::NotifySessionEvent(int32_t, intptr_t) { MAPENTITY_MISSING("GameSession::Notify"); }
void MapEntityServices::BeginMission(uint32_t, uint32_t) { MAPENTITY_MISSING("SessionMission::BeginMission"); }
// Stays 0 even after BeginMission, which only logs.
uint32_t MapEntityServices::GetRunningMissionId() { return 0; }
void MapEntityServices::SetProgressFlag(int32_t, uint32_t) { MAPENTITY_MISSING("the profile's mission progress"); }
// Does not reflect SetProgressFlag: a flag set there is dropped and still reads as false here.
bool MapEntityServices::GetProgressFlag(int32_t, uint32_t) { return false; }
void MapEntityServices::ShowMissionResult(uint32_t, bool) { MAPENTITY_MISSING("SessionMission::ShowMissionResult"); }
void MapEntityServices::SetHudOverride(uint32_t, uint32_t) { MAPENTITY_MISSING("GameSession::SetHudOverride"); }
// Stays false after SetHudOverride, so ClearHudOverride has nothing to clear and says nothing.
bool MapEntityServices::IsHudOverrideSet() { return false; }
void MapEntityServices::ClearHudOverride() {}
void MapEntityServices::StampMissionClock() { MAPENTITY_MISSING("Player::StampMissionClock"); }
void MapEntityServices::ShowPlayerResult(int32_t) { MAPENTITY_MISSING("Player::ShowResult"); }
void MapEntityServices::SetMissionTimerState(bool, uint32_t) { MAPENTITY_MISSING("the session's mission timer"); }
// This setter and the next drop their value without a message, unlike SetMissionTimerState above.
void MapEntityServices::SetMissionTimeB(float) {}
void MapEntityServices::SetMissionTime(float) {}
void MapEntityServices::SetMapEntityBarFlag(bool) { MAPENTITY_MISSING("GameSession::SetMapEntityBarFlag"); }
int32_t MapEntityServices::GetMissionScore() { return 0; }
bool MapEntityServices::IsReplayPlaying() { return false; }
void MapEntityServices::GoToLevel(int32_t, int32_t) { MAPENTITY_MISSING("GameSession::ExitToFrontEnd"); }
int32_t MapEntityServices::GetMissionType() { return 0; }
// Null is a normal answer here, so callers must test it before making any game-mode call.
GameMode* MapEntityServices::CreateGameMode(int32_t) {
  MAPENTITY_MISSING("the game modes; the game-mode calls are skipped");
  return nullptr;
}
void MapEntityServices::ShowBonusGameScores(int32_t) { MAPENTITY_MISSING("the bonus-game scores box"); }
void MapEntityServices::ShowRetryBox() { MAPENTITY_MISSING("the retry box"); }

// The one yes-or-no query here that answers true: false would mean that the player had left safe
// ground, and could set off whatever follows from that.
bool MapEntityServices::IsOnSafeGround(int32_t) { return true; }
void MapEntityServices::SuspendSafeGround(int32_t) { MAPENTITY_MISSING("Vehicle::SuspendSafeGround"); }
bool MapEntityServices::IsComboRunning(int32_t) { return false; }
int32_t MapEntityServices::GetComboScore(int32_t) { return 0; }
int32_t MapEntityServices::GetTrickDisplayTotal(int32_t) { return 0; }
void MapEntityServices::SetTrickDisplayLineValue(int32_t, int32_t) {
  MAPENTITY_MISSING("cHudTrickDisplay::SetLineValue");
}
bool MapEntityServices::IsProgressFlagSet() { return false; }
void MapEntityServices::AddTransfer(uint32_t) { MAPENTITY_MISSING("MissionBlock::AddTransfer"); }
void MapEntityServices::AddUsedEntity(uint32_t) { MAPENTITY_MISSING("LevelIdList::Add"); }
// No entity carries a tag here, so the mark function below has nothing to record.
bool MapEntityServices::HasTaggedEntityId(PhysicalEntity*, uint32_t) { return false; }
void MapEntityServices::MarkTaggedEntityHit(PhysicalEntity*, uint32_t) {}

const char* MapEntityServices::GetText(int32_t) { return nullptr; }
// The output buffer is not touched, not even terminated, so it must not be read after false.
bool MapEntityServices::ExpandAirTrickNames(const char*, char*, int32_t) { return false; }
void MapEntityServices::ShowNoticeId(int32_t, int32_t) { MAPENTITY_MISSING("cHudNotices::ShowString"); }
void MapEntityServices::ShowNoticeText(const char*, int32_t) { MAPENTITY_MISSING("cHudNotices::ShowText"); }
void MapEntityServices::ShowViewportMessageId(int32_t) { MAPENTITY_MISSING("cViewportMessage::ShowString"); }
void MapEntityServices::ShowViewportMessageText(const char*) { MAPENTITY_MISSING("cViewportMessage::ShowText"); }
void MapEntityServices::ShowNoticeBox(int32_t, int32_t, const char*) {
  MAPENTITY_MISSING("SessionViewports::ShowNotice");
}
// Showing is logged, while hiding below is silent, since nothing can be on screen. Speech,
// markers, icon messages and HUD elements follow the same pattern.
void MapEntityServices::ShowScrollList(int32_t) { MAPENTITY_MISSING("cHudScrollList::SetItems"); }
void MapEntityServices::HideScrollList() {}
void MapEntityServices::PlaySpeechStream(const char*) { MAPENTITY_MISSING("GameSoundSystem::PlaySpeechStream"); }
void MapEntityServices::StopSpeech() {}
// False means that no box opened and the sink will get no answer. A caller that waits for a choice
// has to check this result, or it would wait for ever.
bool MapEntityServices::ShowMessageBox(int32_t, const char*, const int32_t*, int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("SessionViewports::ShowMessageBox");
  return false;
}
// Returns -1 for no marker. SetMarkerPosition and RemoveMarker ignore whatever id they get, so
// passing the -1 on to them does no harm here.
int32_t MapEntityServices::AllocateMarkerId(const cVector3&) {
  MAPENTITY_MISSING("SessionViewports::AllocateMarkerId");
  return -1;
}
void MapEntityServices::SetMarkerPosition(int32_t, const cVector3&) {}
void MapEntityServices::RemoveMarker(int32_t) {}

bool MapEntityServices::AddBoat(const char*, const Path*, float) {
  MAPENTITY_MISSING("GameSession::AddBoat");
  return false;
}

void MapEntityServices::CountSmallPointsItem() {}
void MapEntityServices::PoseCutsceneCamera(const cVector3&, const cMatrix33&, float, float) {}
// Null, not an empty string, so it needs a check before it is printed or copied.
const char* MapEntityServices::GetProfileRiderName() { return nullptr; }

// Both slot searches return -1, for no slot free, which fits the creation calls below: they fail
// as well.
int32_t MapEntityServices::FindFreeSlot() { return -1; }
int32_t MapEntityServices::FindFreeLocalSlot() { return -1; }
int32_t MapEntityServices::GetBikeNumber() { return 1; }
// No riders exist, so no number is ever taken, and a search for an unused one accepts its first
// candidate.
bool MapEntityServices::IsRiderNumberUsedBelow(int32_t, int32_t) { return false; }
bool MapEntityServices::CreateAIRider(int32_t, int32_t, const char*, int32_t, const cVector3&, const cMatrix33&,
                                      const Path*, uint32_t) {
  MAPENTITY_MISSING("GameSession::CreatePlayer (AI riders)");
  return false;
}
bool MapEntityServices::CreateSetupPlayer(int32_t, const cVector3&, const cMatrix33&) {
  MAPENTITY_MISSING("GameSession::CreatePlayer");
  return false;
}

// The input and menu queries describe an idle game: nobody is busy, accept is never pressed, and
// no menu or block is in the way. Code that waits for a press will keep waiting.
bool MapEntityServices::IsPlayerBusy(int32_t) { return false; }
bool MapEntityServices::IsAcceptPressed(int32_t) { return false; }
bool MapEntityServices::IsPauseMenuOpen() { return false; }
bool MapEntityServices::IsPromptBlocked() { return false; }
int32_t MapEntityServices::GetCurrentVehicleKind() { return 0; }
// The -1 is a handle that matches no message: IsIconMessageCurrent is false for any value, and
// HideIconMessage ignores it.
int32_t MapEntityServices::ShowIconMessage(const char*, const char*) {
  MAPENTITY_MISSING("cHudNotices::ShowIconMessage");
  return -1;
}
void MapEntityServices::HideIconMessage(int32_t) {}
bool MapEntityServices::IsIconMessageCurrent(int32_t) { return false; }
void MapEntityServices::RequestVehicleChange(int32_t, const cVector3&, const cMatrix33&) {
  MAPENTITY_MISSING("SessionVehicleChange::RequestVehicleChangeAt");
}
// The one body here with work of its own: it asks a yes/no question through ShowInsertBox, with
// YES as option 0 and NO as option 1. The count of 2 must match the array. The array lives only
// during this call, so a box that stays open must copy the two pointers; the strings they point to
// are literals and remain. In the fallback the call ends in the ShowInsertBox below, which logs
// and returns false.
bool MapEntityServices::ShowDialog(const char* textName, const char* insertName, MapEntityEventSink* sink) {
  const char* const options[] = {"YES", "NO"};
  return ShowInsertBox(textName, insertName, options, 2, sink);
}
int32_t MapEntityServices::ShowIconMessageId(int32_t, const char*) {
  MAPENTITY_MISSING("cHudNotices::ShowIconMessage");
  return -1;
}
bool MapEntityServices::IsRiderInSpecialAnimState(int32_t) { return false; }
// No look-at was set, hence -1; ClearRiderLookAt accepts any value and does nothing.
int32_t MapEntityServices::SetRiderLookAt(const cVector3&) { return -1; }
void MapEntityServices::ClearRiderLookAt(int32_t) {}
// Logs the same text as ShowMessageBox but through its own flag, so that line can appear twice in
// one run.
bool MapEntityServices::ShowInsertBox(const char*, const char*, const char* const*, int32_t, MapEntityEventSink*) {
  MAPENTITY_MISSING("SessionViewports::ShowMessageBox");
  return false;
}

// Always the normal camera, whatever SetCameraType was asked for, so code that saves the type and
// restores it later still gets a valid value.
int32_t MapEntityServices::GetCameraType() { return kCameraNormal; }
void MapEntityServices::SetCameraType(int32_t) { MAPENTITY_MISSING("cCameraDirector::SetType"); }
bool MapEntityServices::IsSkipButtonDown() { return false; }
void MapEntityServices::PauseForCutscene() { MAPENTITY_MISSING("State.PauseForCutscene"); }
void MapEntityServices::ResumeAfterCutscene() { MAPENTITY_MISSING("State.ResumeAfterCutscene"); }
void MapEntityServices::SetVehiclesFrozen(bool) { MAPENTITY_MISSING("GameSession::SetVehiclesFrozen"); }

void MapEntityServices::ResetNotices() { MAPENTITY_MISSING("cHudNotices::Reset"); }
void MapEntityServices::ShowNotice(const char*, int32_t) { MAPENTITY_MISSING("cHudNotices::ShowString"); }
void MapEntityServices::SetScoreWatcherBar(int32_t, int32_t) { MAPENTITY_MISSING("cHudScoreWatcherBar::SetScore"); }
void MapEntityServices::ShowHudElement(int32_t) { MAPENTITY_MISSING("Hud::ShowElement"); }
void MapEntityServices::HideHudElement(int32_t) {}

// While this is false, LoadFromMemory makes every record it can and does not ask IsEntityUsed at
// all. This agrees with AddUsedEntity above, which remembers nothing.
bool MapEntityServices::IsUsedEntitySkipOn() { return false; }
bool MapEntityServices::IsEntityUsed(uint32_t) { return false; }
bool MapEntityServices::OfferBestTime(float) {
  MAPENTITY_MISSING("the profile's best-time record");
  return false;
}

// Only this call of the race-record group reports the lack. False means that no record exists, so
// the calls below have nothing to work on and stay silent, and UpdateRaceRecord returns 0.
bool MapEntityServices::CreateRaceRecord(int32_t) {
  MAPENTITY_MISSING("RaceRecord");
  return false;
}
void MapEntityServices::DeleteRaceRecord() {}
void MapEntityServices::AllocCheckpoints(int32_t) {}
void MapEntityServices::SetCheckpoint(int32_t, const cVector3&) {}
void MapEntityServices::ResetRaceRecord() {}
int32_t MapEntityServices::UpdateRaceRecord(float) { return 0; }
// The time is left unwritten, so it may be read only after a true result.
bool MapEntityServices::GetRaceTime(float*) { return false; }

// Null is allowed and brings the fallback back. The pointer is swapped without a lock, in keeping
// with the main-thread rule.
void SetMapEntityServices(MapEntityServices* services) { gpServices = services; }
// The result is never null, so callers use it unchecked. A reference kept from before a
// SetMapEntityServices call still means the earlier object; LoadFromMemory holds one for a whole
// load, so the services must not be exchanged or destroyed during it.
MapEntityServices& GetMapEntityServices() { return gpServices != nullptr ? *gpServices : gHeadless; }
