// The in-game state and its frame (see InGame.h).
#include "game/session/InGame.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "anim/AnimController.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/modes/Modes.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/race/Race.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/session/GameSessionHooks.h"
#include "game/setup/Setup.h"
#include "game/traffic/Traffic.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "particles/ParticleEffect.h"
#include "particles/ParticleManager.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/Vehicle.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"
#include "world/mapentity/MapEntities.h"
#include "world/pedestrians/Pedestrians.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/effects/cLensDroplets.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/DebugOverlay.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/Viewport.h"

namespace {

cInGame* sInGame = nullptr;

constexpr const char* kCallNames[] = {
    "CreateParticleEffectList",
    "DestroyParticleEffectList",
    "ResetFeatureFlags",
    "ClearRiderFlags",
    "ResetMissionState",
    "InitDeviceStates",
    "CreateObjectiveList",
    "DeleteObjectiveList",
    "RunMissionScript",
    "SettleWorld",
    "CreateStatsListener",
    "DeleteStatsListener",
    "CreateDeportationList",
    "ApplyObjectiveProgress",
    "RestoreLevelState",
    "LoadLevelSounds",
    "FadeSoundOut",
    "PauseMusic",
    "ResumeMusic",
    "StopMusic",
    "StartMusic",
    "ShutdownLevel",
    "UnloadLevel",
    "StoreRunTime",
    "StoreLevelTime",
    "SaveLevelState",
    "OpenSaveDialog",
    "UnbindTextures",
    "ClearTarget",
    "ResetSoundVolumes",
    "PopStreamVolume",
    "KeepEffectsVolume",
    "SaveProgress",
    "HideAllHud",
    "ShowAllHud",
    "RequestFrontEnd",
    "DisableReplay",
    "Present",
    "SessionPreUpdate",
    "UpdateVehicleChange",
    "FlushStartupMessages",
    "PollPads",
    "UpdateControllerPorts",
    "SetPauseMenuPort",
    "ShowPauseMenu",
    "StopVibration",
    "ShowTaskList",
    "HideTaskList",
    "UpdateLights",
    "UpdateTexAnims",
    "UpdateLifeStates",
    "UpdateTraffic",
    "StepWorld",
    "StepZones",
    "UpdateObjectives",
    "CloseHudNotices",
    "ShowRushList",
    "UpdateScriptEffects",
    "AnimUpdateAll",
    "PlayerUpdate",
    "PlayerUpdateIdle",
    "UpdateParticles",
    "UpdateHalos",
    "ClearHaloFrameCounter",
    "UpdateRibbons",
    "UpdateSplashes",
    "UpdateLensDroplets",
    "AnimPostUpdateAll",
    "UpdateImpostors",
    "UpdateImpostorsForCameras",
    "UpdateRenderables",
    "SkyFollowCamera",
    "UpdateWorldEffects",
    "UpdateDisplay",
    "ResetRenderStates",
    "UpdateEffectTargets",
    "RenderDisplay",
    "RenderDebugOverlay",
    "UpdatePedestrians",
    "CallFrameHook",
    "PostUpdateAndReap",
    "CommitSimClock",
    "ShowUnlockNotice",
    "UpdateReplay",
    "UpdateGameSound",
    "UpdateSoundTree",
    "PauseReplay",
    "ResumeReplay",
    "ResetReplay",
    "HideHudsForPause",
    "ShowHudsAfterPause",
    "NotifyMissionStarted",
    "TriggerCountdowns",
    "ShowModeResults",
    "StoryRaceEnd",
    "InsertRushScore",
    "SetEntryReason",
    "SetViewport0FadeLimit",
    "JumpViewport0Fade",
    "FadeViewport0Out",
    "ShowEndMissionNotice",
};
static_assert(sizeof(kCallNames) / sizeof(kCallNames[0]) == static_cast<size_t>(InGameCall::kCount),
              "one name per call");

// A call outside the table (a cast from a bad number) is refused.
void UnknownCall(InGameCall call) {
  DebugPrintf("In-game: call %d is not a known call; skipped\n", static_cast<int>(call));
}

InGameServices sProgramServices;

// A story race ends: a win in the profile's own level and mission moves its
// story on; the unlock manager judges the win and the race time either way.
void EndStoryRace() {
  Player* player = GetGameSession().GetLocalPlayer(0);
  const RaceTracker* tracker = player != nullptr ? player->mpRaceTracker : nullptr;
  const bool won = tracker != nullptr && tracker->mFinalPosition == 1;
  const float seconds =
      tracker != nullptr && tracker->mState == RaceTracker::kStateFinished ? tracker->mFinishTime : 0.0f;
  const GameSetup& setup = GetGameSetup();
  GameDataManager* profiles = GetGameDataManager();
  const ProfileRecord* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  if (won && profile != nullptr && setup.mLevel >= 0 && setup.mMissionSlot >= 0 &&
      profile->mStoryLevel == static_cast<uint32_t>(setup.mLevel) &&
      profile->mStoryMission == static_cast<uint32_t>(setup.mMissionSlot)) {
    profiles->AdvanceProgress();
  }
  UnlockManager::Get().EvaluateMissionEnd(won, seconds);
  DebugPrintf("In-game: story race ended (%s, %.2f s)\n", won ? "won" : "not won", static_cast<double>(seconds));
}

// A Vedar Odid ends: player 0's mission score goes into the level's best three.
void InsertRushScore() {
  const Player* player = GetGameSession().GetLocalPlayer(0);
  GameDataManager* profiles = GetGameDataManager();
  ScoreTable* table = profiles != nullptr ? profiles->GetScoreTable(GetGameSetup().mLevel) : nullptr;
  if (player == nullptr || table == nullptr) return;
  table->InsertTop3(player->mMissionScore);
  DebugPrintf("In-game: Vedar Odid score %d offered to the level's best three: %d, %d, %d\n",
              static_cast<int>(player->mMissionScore), static_cast<int>(table->mBest[0]),
              static_cast<int>(table->mBest[1]), static_cast<int>(table->mBest[2]));
}

// The profile statistics listener of the current visit, or null.
ProfileStatsListener* sStatsListener = nullptr;

void CreateStatsListener() {
  if (sStatsListener != nullptr) return;
  sStatsListener = new (std::nothrow) ProfileStatsListener();
  if (sStatsListener == nullptr) {
    DebugPrintf("In-game: no memory for the profile statistics listener; no statistics this visit\n");
    return;
  }
  sStatsListener->Register();
}

void DeleteStatsListener() {
  if (sStatsListener == nullptr) return;
  sStatsListener->Unregister();
  delete sStatsListener;
  sStatsListener = nullptr;
}

// The current camera of every viewport picks the impostors to draw.
void UpdateImpostorsForCameras() {
  ImpostorList* impostors = GetImpostorList();
  if (impostors == nullptr) return;
  GameSession& session = GetGameSession();
  for (int32_t i = 0; i < session.GetViewportCount(); ++i) {
    const Viewport* viewport = session.GetViewport(i);
    const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
    const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
    if (camera != nullptr) impostors->UpdateForCamera(*camera, i, ImpostorList::kGameNearCount);
  }
}

// The level world follows viewport 0's current camera (its patch detail).
void LevelWorldFollowCamera() {
  GameSession& session = GetGameSession();
  LevelWorld* world = session.GetLevelWorld();
  const Viewport* viewport = session.GetViewportCount() > 0 ? session.GetViewport(0) : nullptr;
  const cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  if (world != nullptr && camera != nullptr) world->UpdateWorldPatches(*camera);
}

// The port that pressed START, for the pause menu's open that follows.
int32_t sPauseMenuPort = 0;

// The player's effects level as the mission ended: the level's fade-out
// writes its own level into the mixer and the unload resets it, and neither
// is the player's option.
float sKeptEffectsVolume = 1.0f;

// The save as a mission ends. always: only with auto-save on, with no
// question (the ride's progress, records, unlocks and time played are kept);
// else the save the Vedar Odid run ends with, which asks while auto-save is
// off. Either stores the kept effects level, and the mixer gets its own back;
// the save's own lines say whether it was written.
void SaveWithPlayersEffectsLevel(bool autoSaveOnly) {
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr || (autoSaveOnly && !profiles->IsAutoSaveOn())) return;
  GameSoundSystem* sound = GetGameSoundSystem();
  const float mixed = sound != nullptr ? sound->GetEffectsVolume() : 0.0f;
  if (autoSaveOnly) DebugPrintf("In-game: auto-save is on; the ride's progress goes to the save\n");
  if (sound != nullptr) sound->SetEffectsVolume(sKeptEffectsVolume);
  profiles->AutoSave();
  if (sound != nullptr) sound->SetEffectsVolume(mixed);
}

int32_t SoundActiveMode() { return static_cast<int32_t>(GetActiveModeWord()); }

// The engine sounds hold their revs while the game is paused.
bool SoundPaused() {
  const cInGame* game = GetInGame();
  return game != nullptr && game->IsPaused();
}

// What the game session asks of the frame, answered by the current state.
class InGameFrameOps : public SessionFrameOps {
 public:
  void SetPaused(bool paused) override {
    if (cInGame* game = GetInGame()) game->SetPaused(paused);
  }
  void LeaveSlowMotion() override {
    if (cInGame* game = GetInGame()) game->LeaveSlowMotion(true);
  }
  void ClearPauseMenuRequest() override {
    if (cInGame* game = GetInGame()) game->ClearPauseMenuRequest();
  }
  bool IsRestartRequested() override { return GetInGame() != nullptr && GetInGame()->IsRestartRequested(); }
  void ResetClocks() override {
    if (cInGame* game = GetInGame()) game->ResetClocks();
  }
  float GetFrameTime() override { return GetScaledFrameTime(); }
  // Without a HUD there is no screen fade, and the caller takes it as done.
  bool StartFadeOut(int32_t viewport, int32_t action) override { return GetHudHooks().FadeOut(viewport, action); }
  void StartFadeIn(int32_t viewport) override { GetHudHooks().FadeIn(viewport); }
  bool LeaveWithResults() override { return GetInGame() != nullptr && GetInGame()->LeaveWithResults(); }
  void RequestFrontEnd() override {
    if (cInGame* game = GetInGame()) {
      game->SetGameLeft();
      game->RequestFrontEnd();
    }
  }
  void RequestInGame() override {
    if (cInGame* game = GetInGame()) GameStateMachine::RequestState(game);
  }
};

InGameFrameOps sFrameOps;

// The vehicles' services as the session answers them, with the pause the
// state's own.
class InGameVehicleServices : public SessionVehicleServices {
 public:
  bool IsGamePaused() override { return GetInGame() != nullptr && GetInGame()->IsPaused(); }
};

InGameVehicleServices sVehicleServices;

}  // namespace

const char* GetInGameCallName(InGameCall call) {
  const int32_t index = static_cast<int32_t>(call);
  return index >= 0 && index < static_cast<int32_t>(InGameCall::kCount) ? kCallNames[index] : "?";
}

// ---- The program's services ---------------------------------------------------------------

InGameServices::~InGameServices() = default;

void InGameServices::Run(InGameCall call, float seconds, int32_t index) {
  switch (call) {
    case InGameCall::kResetFeatureFlags: ResetFeatureFlags(); return;
    case InGameCall::kInitDeviceStates: Renderer::InitDeviceStates(); return;
    case InGameCall::kLoadLevelSounds: GetGameSoundSystem()->LoadLevelSounds(static_cast<uint32_t>(index)); return;
    case InGameCall::kFadeSoundOut: GetGameSoundSystem()->FadeOutAndWait(index); return;
    case InGameCall::kPauseMusic: MusicPlayer::PauseMusic(); return;
    case InGameCall::kResumeMusic: MusicPlayer::ResumeMusic(); return;
    case InGameCall::kStopMusic: MusicPlayer::StopMusic(); return;
    case InGameCall::kStartMusic:
      // The music needs the game sound system.
      GetGameSoundSystem();
      MusicPlayer::StartMusic();
      return;
    case InGameCall::kUnloadLevel: GetGameSession().UnloadLevel(); return;
    case InGameCall::kRunMissionScript:
      // A mission that cannot run leaves no level to ride in: back to the
      // menus (the host says why).
      if (!GetGameSession().RunMissionScript())
        if (cInGame* game = GetInGame()) game->RequestFrontEnd();
      return;
    case InGameCall::kSettleWorld: GetGameSession().SettleWorld(); return;
    case InGameCall::kShutdownLevel: GetGameSession().Shutdown(); return;
    case InGameCall::kUpdateVehicleChange: GetGameSession().UpdateVehicleChange(); return;
    case InGameCall::kCreateStatsListener: CreateStatsListener(); return;
    case InGameCall::kCreateObjectiveList: CreateObjectiveList(); return;
    case InGameCall::kDeleteObjectiveList: DeleteObjectiveList(); return;
    case InGameCall::kUpdateObjectives:
      if (ObjectiveList* objectives = GetObjectiveList()) objectives->Update();
      return;
    case InGameCall::kShowUnlockNotice: UnlockManager::Get().ShowPendingNotice(); return;
    case InGameCall::kUpdatePedestrians:
      if (PedestrianManager* pedestrians = GetPedestrianManager()) pedestrians->Update();
      return;
    case InGameCall::kRestoreLevelState:
      if (GameDataManager* profiles = GetGameDataManager()) {
        profiles->RestoreLevelState(GetGameSetup().mLevel, GetGameSetup().mMissionSlot);
      }
      return;
    case InGameCall::kApplyObjectiveProgress:
      if (GameDataManager* profiles = GetGameDataManager()) profiles->ApplyObjectiveProgress(GetGameSetup().mLevel);
      return;
    case InGameCall::kSaveLevelState:
      if (GameDataManager* profiles = GetGameDataManager()) {
        profiles->SaveLevelState(GetGameSetup().mLevel, GetGameSetup().mMissionSlot);
      }
      return;
    case InGameCall::kStoreRunTime:
      if (GameDataManager* profiles = GetGameDataManager()) {
        profiles->StoreRunTime(GetGameSetup().mLevel, GetGameSetup().mMissionSlot, seconds);
      }
      return;
    case InGameCall::kStoreLevelTime:
      if (GameDataManager* profiles = GetGameDataManager()) profiles->StoreLevelTime(GetGameSetup().mLevel, seconds);
      return;
    case InGameCall::kDeleteStatsListener: DeleteStatsListener(); return;
    case InGameCall::kPlayerUpdate:
      if (Player* player = GetGameSession().GetPlayer(index)) GetSessionPlayerOps().Update(player, seconds);
      return;
    case InGameCall::kPlayerUpdateIdle:
      if (Player* player = GetGameSession().GetPlayer(index)) player->UpdateIdle(seconds);
      return;
    case InGameCall::kPollPads:
      if (PadManager* pads = GetPadManager()) pads->Poll(nullptr);
      return;
    case InGameCall::kUpdateControllerPorts: ControllerPortManager::Get().Update(seconds); return;
    case InGameCall::kStopVibration: ControllerPortManager::Get().StopVibration(-1); return;
    case InGameCall::kNotifyMissionStarted: GetGameSession().Notify(kMissionStarted, 0); return;
    case InGameCall::kUpdateImpostorsForCameras: UpdateImpostorsForCameras(); return;
    case InGameCall::kUnbindTextures: Renderer::UnbindAllTextures(); return;
    case InGameCall::kClearTarget:
      if (DisplayManager* display = DisplayManager::Get()) display->ClearTarget(static_cast<uint32_t>(index));
      return;
    case InGameCall::kResetSoundVolumes: GetGameSoundSystem()->ResetVolumes(); return;
    case InGameCall::kPopStreamVolume: GetGameSoundSystem()->PopStreamVolume(); return;
    case InGameCall::kRequestFrontEnd:
      // The state machine's request is the state's own; nothing to add.
      return;
    case InGameCall::kPresent: Renderer::Present(); return;
    case InGameCall::kFlushStartupMessages: FlushStartupMessages(); return;
    case InGameCall::kUpdateLights:
      if (LightList* lights = GetLightList()) lights->Update();
      return;
    case InGameCall::kUpdateTexAnims:
      if (TexAnimManager* anims = TexAnimManager::Instance()) anims->Update(seconds);
      return;
    case InGameCall::kUpdateLifeStates: ObjectList::UpdateLifeStates(seconds); return;
    case InGameCall::kUpdateTraffic:
      if (TrafficManager* traffic = GetTrafficManager()) traffic->Update();
      return;
    case InGameCall::kStepWorld:
      if (cSimWorld* world = GetSimWorld()) world->Step(seconds, 0);
      return;
    case InGameCall::kStepZones:
      if (cSimWorld* world = GetSimWorld()) world->Step(seconds, 1);
      return;
    case InGameCall::kAnimUpdateAll: AnimController::UpdateAll(seconds); return;
    case InGameCall::kAnimPostUpdateAll: AnimController::PostUpdateAll(seconds); return;
    case InGameCall::kUpdateParticles:
      if (ParticleManager* particles = ParticleManager::GetInstance()) particles->Update(seconds);
      return;
    case InGameCall::kCreateParticleEffectList: ParticleEffectList::Create(); return;
    case InGameCall::kDestroyParticleEffectList: ParticleEffectList::Destroy(); return;
    case InGameCall::kUpdateScriptEffects: ParticleEffectList::UpdateAll(seconds); return;
    case InGameCall::kUpdateHalos:
      if (HaloManager* halos = GetHaloManager()) halos->UpdateAll(seconds);
      return;
    case InGameCall::kUpdateRibbons:
      if (TrailManager* trails = GetTrailManager()) trails->Update(seconds);
      return;
    case InGameCall::kClearHaloFrameCounter:
      if (HaloManager* halos = GetHaloManager()) halos->ResetFrame();
      return;
    case InGameCall::kUpdateWorldEffects:
      if (cEffectsManager* effects = GetEffectsManager()) effects->Update(seconds);
      return;
    case InGameCall::kUpdateSplashes:
      if (cEffectsManager* effects = GetEffectsManager(); effects != nullptr && effects->mpWater != nullptr)
        effects->mpWater->Update(seconds);
      return;
    case InGameCall::kUpdateLensDroplets:
      if (cEffectsManager* effects = GetEffectsManager(); effects != nullptr && effects->mpLensDroplets != nullptr)
        effects->mpLensDroplets->Update(seconds);
      return;
    case InGameCall::kUpdateImpostors:
      if (ImpostorList* impostors = GetImpostorList()) impostors->Update();
      return;
    case InGameCall::kUpdateRenderables: ObjectList::UpdateRenderables(); return;
    case InGameCall::kSkyFollowCamera: LevelWorldFollowCamera(); return;
    // The riders' shared word is the session's crash flag: a rider's bail
    // sets it, its player's respot clears it.
    case InGameCall::kClearRiderFlags: GetGameSession().SetCrashFlag(0); return;
    case InGameCall::kUpdateDisplay:
      if (DisplayManager* display = DisplayManager::Get()) display->Update(seconds);
      return;
    case InGameCall::kResetRenderStates: Renderer::ResetRenderStates(); return;
    case InGameCall::kRenderDisplay:
      if (DisplayManager* display = DisplayManager::Get()) display->Render();
      return;
    case InGameCall::kRenderDebugOverlay: DebugOverlay::Render(); return;
    case InGameCall::kCallFrameHook: Renderer::CallFrameHook(); return;
    case InGameCall::kPostUpdateAndReap: ObjectList::PostUpdateAndReap(); return;
    case InGameCall::kCommitSimClock:
      if (cSimWorld* world = GetSimWorld()) world->mCarriedTime = world->mRemainder;
      return;
    case InGameCall::kUpdateGameSound: GetGameSoundSystem()->Update(seconds); return;
    case InGameCall::kDisableReplay: ReplayRecorder::Disable(); return;
    case InGameCall::kUpdateReplay: ReplayRecorder::Update(); return;
    case InGameCall::kPauseReplay: ReplayRecorder::Pause(); return;
    case InGameCall::kResumeReplay: ReplayRecorder::Resume(); return;
    case InGameCall::kResetReplay: ReplayRecorder::Reset(); return;
    case InGameCall::kUpdateSoundTree: GameSoundSystem::SoundManagerUpdate(); return;
    // The HUD, through its hooks (quiet while no HUD is installed).
    case InGameCall::kHideAllHud: GetGameSession().HideAllHud(); return;
    case InGameCall::kShowAllHud: GetGameSession().ShowAllHud(); return;
    // The session's missions, pages and results.
    case InGameCall::kResetMissionState: GetGameSession().ResetMissionState(); return;
    case InGameCall::kSessionPreUpdate: GetGameSession().PreUpdate(); return;
    case InGameCall::kCreateDeportationList: GetGameSession().CreateDeportationList(); return;
    case InGameCall::kShowTaskList: GetGameSession().ShowDeportationList(true); return;
    case InGameCall::kHideTaskList: GetGameSession().ShowDeportationList(false); return;
    case InGameCall::kShowRushList: GetGameSession().ShowRushTaskList(); return;
    case InGameCall::kCloseHudNotices: GetHudHooks().ResetNotices(); return;
    case InGameCall::kStoryRaceEnd: EndStoryRace(); return;
    case InGameCall::kInsertRushScore: InsertRushScore(); return;
    case InGameCall::kShowModeResults: GetGameSession().ShowModeResults(); return;
    case InGameCall::kShowEndMissionNotice: GetGameSession().ShowEndMissionNotice(); return;
    case InGameCall::kUpdateEffectTargets: GetGameSession().UpdateEffectTargets(); return;
    case InGameCall::kSetPauseMenuPort: sPauseMenuPort = index; return;
    case InGameCall::kShowPauseMenu: GetPauseMenuHooks().Open(sPauseMenuPort); return;
    case InGameCall::kHideHudsForPause: GetHudHooks().HideAll(false); return;
    case InGameCall::kShowHudsAfterPause: GetHudHooks().ShowAll(false); return;
    case InGameCall::kTriggerCountdowns: GetHudHooks().TriggerCountdowns(); return;
    case InGameCall::kSetViewport0FadeLimit: GetHudHooks().SetFadeMaximum(0, seconds); return;
    case InGameCall::kJumpViewport0Fade: GetHudHooks().SetFadeInstant(0, true); return;
    case InGameCall::kFadeViewport0Out: GetHudHooks().FadeOut(0, HudHooks::kFadeActionNone); return;
    // Where the front end opens when the game hands back to it.
    case InGameCall::kSetEntryReason: FrontEndEntryReason = index; return;
    // After a Vedar Odid: the save dialog, asking first only while auto-save is off.
    case InGameCall::kOpenSaveDialog: SaveWithPlayersEffectsLevel(false); return;
    case InGameCall::kKeepEffectsVolume:
      if (GameSoundSystem* sound = GetGameSoundSystem()) sKeptEffectsVolume = sound->GetEffectsVolume();
      return;
    case InGameCall::kSaveProgress: SaveWithPlayersEffectsLevel(true); return;
    default: UnknownCall(call); return;
  }
}

float InGameServices::TickStopwatch() {
  Stopwatch* frame = Renderer::GetFrameStopwatch();
  return frame != nullptr ? frame->Update() : 0.0f;
}

void InGameServices::ZeroStopwatchFrameTime() {
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->SetDelta(0.0f);
}

int32_t InGameServices::CountLocalPlayers() { return GetGameSession().GetLocalPlayerCount(); }
bool InGameServices::HasAIPlayer() { return GetGameSession().GetAIPlayerCount() > 0; }
bool InGameServices::HasPlayer(int32_t slot) { return GetGameSession().GetPlayer(slot) != nullptr; }
int32_t InGameServices::GetViewportCount() { return GetGameSession().GetViewportCount(); }
int32_t InGameServices::GetMissionType() { return GetGameSetup().mMissionType; }
int32_t InGameServices::GetActivity() { return static_cast<int32_t>(GetGameSession().GetActivityType()); }
bool InGameServices::IsStoryRace() { return GetGameSetup().mStoryRace != 0; }
bool InGameServices::WantsProfileStats() { return GetGameSetup().mRecordStats != 0; }
bool InGameServices::TracksLevelTime() { return GetGameSetup().mTrackLevelTime != 0; }
bool InGameServices::SavesLevelState() { return GetGameSetup().mSaveLevelState != 0; }
bool InGameServices::HasObjectives() {
  const ObjectiveList* objectives = GetObjectiveList();
  return objectives != nullptr && objectives->GetCount() > 0;
}
int32_t InGameServices::GetPlayChoice() { return CurrentGameMode; }
int32_t InGameServices::GetViewport0FadeState() { return GetHudHooks().GetFadeState(0); }
bool InGameServices::IsReplayPlaying() { return GetReplayHooks().GetMode() == kReplayPlaying; }
float InGameServices::GetReplaySpeed() { return ReplayRecorder::GetReplaySpeed(); }
// The elimination game's turn holder steers slow motion; any other game (or
// an elimination level whose game has not begun) the first local player.
bool InGameServices::GetSlowMotionControls(bool eliminationGame, float* slower, float* faster) {
  Player* player = nullptr;
  if (eliminationGame) {
    if (EliminationMode* game = EliminationMode::GetCurrentGame())
      player = static_cast<Player*>(game->GetCurrentPlayer());
  }
  if (player == nullptr) player = GetGameSession().GetLocalPlayer(0);
  return ::GetSlowMotionControls(player, slower, faster);
}
int32_t InGameServices::GetStartPressedPort() { return FindStartPressedPort(GetGameSession().GetViewportCount()); }
bool InGameServices::IsTaskListPressed() { return IsTaskListButtonPressed(); }
bool InGameServices::IsAnyViewportVehicleCrashed() {
  const GameSession& session = GetGameSession();
  for (int32_t slot = 0; slot < session.GetViewportCount(); ++slot) {
    const Player* player = session.GetPlayer(slot);
    const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
    if (vehicle != nullptr && vehicle->mpModel != nullptr && vehicle->mpModel->mbCrashed != 0) return true;
  }
  return false;
}
bool InGameServices::IsAnyRiderInRagdoll() {
  GameSession& session = GetGameSession();
  for (int32_t slot = 0; slot < GameSession::kMaxPlayers; ++slot) {
    Player* player = session.GetPlayer(slot);
    if (player != nullptr && player->IsRiderRagdollActive()) return true;
  }
  return false;
}
bool InGameServices::IsCutsceneEntityActive() { return GetCutsceneFlags().mbActive != 0; }
bool InGameServices::IsPauseMenuOpen() { return GetPauseMenuHooks().IsOpen(); }
// Busy while it shows, so the paused frames ask it to open only once.
bool InGameServices::IsPauseMenuBusy() { return IsPauseMenuOpen(); }
// The session's task list page, found by its id.
bool InGameServices::TaskListExists() {
  const DisplayManager* display = DisplayManager::Get();
  return display != nullptr && display->FindObject("ID_DEPORTATION_LIST") != nullptr;
}
bool InGameServices::IsTaskListShown() {
  const DisplayManager* display = DisplayManager::Get();
  const cDisplayObject* page = display != nullptr ? display->FindObject("ID_DEPORTATION_LIST") : nullptr;
  return page != nullptr && page->IsVisible();
}

// ---- The state ----------------------------------------------------------------------------

cInGame::cInGame(InGameServices* services)
    : mpServices(services != nullptr ? services : &sProgramServices), mpSimWorld(new (std::nothrow) cSimWorld()) {
  if (mpSimWorld == nullptr) DebugPrintf("In-game: no memory for the world simulation; the world stands still\n");
  sInGame = this;
  SetSessionFrameOps(&sFrameOps);
  SetSessionVehicleServices(&sVehicleServices);
  // The sound system asks whether the game is current; the session adds its
  // own answers over these when it installs its hooks.
  SoundGameHooks sound = GetSoundGameHooks();
  sound.activeMode = &SoundActiveMode;
  sound.paused = &SoundPaused;
  SetSoundGameHooks(&sound);
}

cInGame::~cInGame() {
  delete mpSimWorld;
  mpSimWorld = nullptr;
  mActiveMode = 0;
  Call(InGameCall::kDestroyParticleEffectList);
  Call(InGameCall::kStartMusic);
  if (sInGame == this) {
    sInGame = nullptr;
    if (&GetSessionFrameOps() == &sFrameOps) SetSessionFrameOps(nullptr);
    SetSessionVehicleServices(nullptr);
    SoundGameHooks sound = GetSoundGameHooks();
    if (sound.activeMode == &SoundActiveMode) {
      sound.activeMode = nullptr;
      SetSoundGameHooks(&sound);
    }
    if (sound.paused == &SoundPaused) {
      sound.paused = nullptr;
      SetSoundGameHooks(&sound);
    }
  }
}

bool cInGame::IsWorldRunning() const { return mpSimWorld != nullptr && mpSimWorld->mbInputEnabled != 0; }

namespace {

void SetWorldRunning(cSimWorld* world, bool running) {
  if (world != nullptr) world->mbInputEnabled = running ? 1 : 0;
}

}  // namespace

void cInGame::Enter() {
  InGameServices& s = *mpServices;
  Call(InGameCall::kCreateParticleEffectList);
  Call(InGameCall::kResetFeatureFlags);

  mEntering = 1;
  mFrontEndAfterEnter = 0;
  mFirstFrame = 1;
  mHudHiddenByPause = 0;
  mPauseMenuRequested = 0;
  mRestartRequested = 0;
  mRushListShown = 0;
  mRushListRequest = 0;
  Call(InGameCall::kClearRiderFlags);
  Call(InGameCall::kResetMissionState);

  mSubState = kInGameIntro;
  mSavedSubState = kInGameNone;
  mCutsceneWorldRuns = 0;

  Call(InGameCall::kInitDeviceStates);
  if (mpSimWorld != nullptr) mpSimWorld->Reset();
  SetWorldRunning(mpSimWorld, false);

  Call(InGameCall::kCreateObjectiveList);
  Call(InGameCall::kRunMissionScript);
  mSlowMotion = 0;
  const bool settle = s.GetPlayChoice() != kPlayChoiceCredits;
  if (settle) Call(InGameCall::kSettleWorld);

  // The first frame must not carry the loading time.
  mActiveMode = 2;
  s.TickStopwatch();
  s.ZeroStopwatchFrameTime();
  mRawFrameTime = 0.0f;
  mScaledFrameTime = 0.0f;

  if (s.WantsProfileStats()) Call(InGameCall::kCreateStatsListener);
  mLevelClock = 0.0f;
  mRunClock = 0.0f;
  ClearHudOverride();
  mPresentAtFrameStart = 1;
  if (s.HasObjectives()) Call(InGameCall::kCreateDeportationList);
  if (s.GetMissionType() == kMissionTypeRush) {
    Call(InGameCall::kApplyObjectiveProgress);
  } else if (s.TracksLevelTime()) {
    Call(InGameCall::kRestoreLevelState);
  }
  Call(InGameCall::kLoadLevelSounds, 0.0f, static_cast<int32_t>(kLevelSoundFlags));
  mEntering = 0;
  DebugPrintf("In-game: entered%s; sub-state %u\n", settle ? " (the world settled)" : "", mSubState);
}

void cInGame::UpdateTimeScale(float raw) {
  InGameServices& s = *mpServices;
  if (mpSimWorld == nullptr) {
    mScaledFrameTime = raw;
    return;
  }
  if (s.IsReplayPlaying()) {
    mpSimWorld->SetTimeScale(s.GetReplaySpeed(), 0.0f);
  } else if (mSlowMotion != 0) {
    float slower = 0.0f, faster = 0.0f;
    if (s.GetSlowMotionControls(s.GetMissionType() == kMissionTypeElimination, &slower, &faster)) {
      const GlobalTweaks& t = GetGlobalTweaks();
      const float normal = t.mCrashSloMoTimeScaleNormal;
      const float target = slower > 0.0f ? normal * (1.0f - slower) + t.mCrashSloMoTimeScaleSlow * slower
                                         : normal * (1.0f - faster) + t.mCrashSloMoTimeScaleFast * faster;
      mpSimWorld->SetTimeScale(target, t.mPhysicsTimeScaleTimeScale);
    }
  }
  mScaledFrameTime = raw * mpSimWorld->GetTimeScale();
}

void cInGame::Update() {
  InGameServices& s = *mpServices;
  if (mFrontEndAfterEnter != 0) {
    mFrontEndAfterEnter = 0;
    RequestFrontEnd();
    return;
  }

  // 1. What steps in this sub-state.
  bool frozen = false, full = false, zones = false;
  switch (mSubState) {
    case kInGamePaused: frozen = true; break;
    case kInGameIntro:
      zones = true;
      Call(InGameCall::kHideAllHud);
      break;
    case kInGameRunning:
    case kInGameEnding: full = true; break;
    case kInGameCutscene: zones = mCutsceneWorldRuns != 0; break;
    case kInGameFinished:
      // With one player on the screen the picture holds still while it fades.
      if (s.CountLocalPlayers() == 1) {
        frozen = true;
      } else {
        full = true;
      }
      if (s.GetViewport0FadeState() == kFadeFaded) RequestFrontEnd();
      break;
    default:  // race start, and before the first Enter
      break;
  }

  // 2. to 4. Replay, frame time, time scale.
  if (s.CountLocalPlayers() == 0) Call(InGameCall::kDisableReplay);
  const float raw = s.TickStopwatch();
  mRawFrameTime = raw;
  UpdateTimeScale(raw);

  // 5. to 9.
  if (mPresentAtFrameStart != 0) Call(InGameCall::kPresent);
  Call(InGameCall::kSessionPreUpdate);
  Call(InGameCall::kUpdateVehicleChange);
  if (mRestartRequested != 0) RestartLevel();
  const float scaled = mScaledFrameTime;
  Call(InGameCall::kFlushStartupMessages);
  Call(InGameCall::kPollPads);
  Call(InGameCall::kUpdateControllerPorts, scaled);
  HandleStartButton();
  if (!s.HasAIPlayer() && s.GetPlayChoice() != kPlayChoiceCredits && !s.IsPauseMenuOpen()) HandlePauseButton();

  // 10. to 13. The world.
  if (!frozen) {
    Call(InGameCall::kUpdateLights);
    Call(InGameCall::kUpdateTexAnims, raw);
  }
  Call(InGameCall::kUpdateLifeStates, raw);
  if (!frozen && !s.IsReplayPlaying()) {
    if (full) {
      Call(InGameCall::kUpdateTraffic, scaled);
      Call(InGameCall::kStepWorld, scaled);
    } else if (zones) {
      Call(InGameCall::kStepZones, raw);
    }
  }
  if (full) Call(InGameCall::kUpdateObjectives, scaled);

  // 14. to 18. Task list, animation, players, effects.
  if (mRushListRequest != 0) {
    Call(InGameCall::kCloseHudNotices);
    mRushListRequest = 0;
    Call(InGameCall::kShowRushList);
  }
  if (!frozen) {
    Call(InGameCall::kUpdateScriptEffects, scaled);
    Call(InGameCall::kAnimUpdateAll, scaled);
  }
  for (int32_t slot = 0; slot < kPlayerSlots; ++slot) {
    if (!s.HasPlayer(slot)) continue;
    Call(full ? InGameCall::kPlayerUpdate : InGameCall::kPlayerUpdateIdle, scaled, slot);
  }
  if (!frozen) {
    Call(InGameCall::kUpdateParticles, scaled);
    Call(InGameCall::kUpdateHalos, scaled);
  }
  Call(InGameCall::kClearHaloFrameCounter);
  if (!frozen) {
    Call(InGameCall::kUpdateRibbons, scaled);
    Call(InGameCall::kUpdateSplashes, scaled);
    Call(InGameCall::kUpdateLensDroplets, scaled);
    Call(InGameCall::kAnimPostUpdateAll, scaled);
    Call(InGameCall::kUpdateImpostors);
    Call(InGameCall::kUpdateImpostorsForCameras);
  }

  // 19. to 22. Render list, display, the frame's end.
  Call(InGameCall::kUpdateRenderables);
  Call(InGameCall::kSkyFollowCamera);
  if (!frozen) Call(InGameCall::kUpdateWorldEffects, scaled);
  Call(InGameCall::kUpdateDisplay, raw);
  Call(InGameCall::kResetRenderStates);
  Call(InGameCall::kUpdateEffectTargets);
  Call(InGameCall::kRenderDisplay);
  Call(InGameCall::kRenderDebugOverlay);
  Call(InGameCall::kUpdatePedestrians, scaled);
  Call(InGameCall::kCallFrameHook);
  Call(InGameCall::kPostUpdateAndReap);

  // 23. to 26. Clocks, notices, replay and sound.
  if (full) Call(InGameCall::kCommitSimClock);
  Call(InGameCall::kShowUnlockNotice);
  if (full) {
    mLevelClock += scaled;
    mRunClock += scaled;
  }
  Call(InGameCall::kUpdateReplay, scaled);
  Call(InGameCall::kUpdateGameSound, scaled);
  Call(InGameCall::kUpdateSoundTree);

  // 27.
  if (mFirstFrame != 0) {
    mFirstFrame = 0;
    return;
  }
  if (s.GetMissionType() == kMissionTypeRush && mRushListShown == 0) {
    Call(InGameCall::kShowRushList);
    mRushListShown = 1;
  }
}

void cInGame::HandleStartButton() {
  InGameServices& s = *mpServices;
  const int32_t port = s.GetStartPressedPort();
  if (port >= 0) {
    const int32_t fade = s.GetViewport0FadeState();
    const bool allowed = s.GetPlayChoice() != kPlayChoiceCredits && !s.IsAnyViewportVehicleCrashed() &&
                         !s.IsReplayPlaying() && mSubState != kInGameRaceStart && mSubState != kInGamePaused &&
                         !s.IsCutsceneEntityActive() && (fade < 0 || fade == kFadeIdle);
    // A refused press leaves an earlier pause-menu request as it is.
    if (!allowed) return;
    mPauseMenuRequested = 1;
    SetPaused(true);
    Call(InGameCall::kSetPauseMenuPort, 0.0f, port);
  }
  if (mSubState != kInGamePaused) {
    mPauseMenuRequested = 0;
  } else if (mPauseMenuRequested != 0 && !s.IsPauseMenuBusy()) {
    Call(InGameCall::kShowPauseMenu);
  }
}

void cInGame::HandlePauseButton() {
  InGameServices& s = *mpServices;
  if (!s.IsTaskListPressed()) return;
  const int32_t type = s.GetMissionType();
  if (type != kMissionTypeStory && type != kMissionTypeRush) return;
  if (mSubState == kInGamePaused || s.IsReplayPlaying() || IsCutsceneActive() || s.GetViewportCount() > 1 ||
      s.IsAnyRiderInRagdoll())
    return;
  Call(InGameCall::kStopVibration);
  if (!s.TaskListExists()) return;
  if (s.IsTaskListShown()) {
    SetPaused(false);
    Call(InGameCall::kHideTaskList);
  } else {
    SetPaused(true);
    Call(InGameCall::kShowTaskList);
  }
}

void cInGame::SetPaused(bool paused) {
  if (paused) {
    if (mPauseMenuRequested != 0) {
      mHudHiddenByPause = 1;
      Call(InGameCall::kHideHudsForPause);
    }
    Call(InGameCall::kPauseReplay);
    if (mSubState != kInGamePaused) {
      mSavedSubState = mSubState;
      mSubState = kInGamePaused;
      DebugTrace("In-game: paused (sub-state %d kept)\n", static_cast<int>(mSavedSubState));
    }
    return;
  }
  if (mHudHiddenByPause != 0) {
    mHudHiddenByPause = 0;
    Call(InGameCall::kShowHudsAfterPause);
  }
  Call(InGameCall::kResumeReplay);
  Call(InGameCall::kResetReplay);
  if (mSubState == kInGamePaused) {
    mSubState = mSavedSubState;
    DebugTrace("In-game: resumed (sub-state %d)\n", static_cast<int>(mSubState));
  }
}

void cInGame::StartMission() {
  InGameServices& s = *mpServices;
  // Under a pause the start acts on the sub-state the resume goes back to.
  const bool paused = mSubState == kInGamePaused;
  const uint32_t state = paused ? mSavedSubState : mSubState;
  if (state == kInGameRaceStart) {
    ++mStartCount;
    // Every viewport's countdown calls; the race starts with the last.
    if (mStartCount < s.GetViewportCount()) return;
  }
  const bool storyIntro = state == kInGameIntro && s.IsStoryRace();
  SetWorldRunning(mpSimWorld, !storyIntro);
  if (paused) {
    if (state != kInGameCutscene) mSavedSubState = kInGameRunning;
  } else if (mSubState != kInGameCutscene) {
    Call(storyIntro ? InGameCall::kHideAllHud : InGameCall::kShowAllHud);
    mSubState = kInGameRunning;
  }
  Call(InGameCall::kNotifyMissionStarted);
}

void cInGame::BeginRaceStart() {
  mStartCount = 0;
  if (mSubState == kInGamePaused) {
    mSavedSubState = kInGameRaceStart;
  } else {
    mSubState = kInGameRaceStart;
  }
  Call(InGameCall::kShowAllHud);
  Call(InGameCall::kTriggerCountdowns);
  Call(InGameCall::kNotifyMissionStarted);
}

void cInGame::PauseForCutscene(bool worldRuns) {
  mSubState = kInGameCutscene;
  Call(InGameCall::kHideAllHud);
  mCutsceneWorldRuns = worldRuns ? 1 : 0;
  Call(InGameCall::kResetReplay);
}

void cInGame::ResumeAfterCutscene() {
  Call(InGameCall::kShowAllHud);
  // A race goes on through its start, not straight to running.
  if (mpServices->GetActivity() == kActivityRace) return;
  mSubState = kInGameRunning;
  SetWorldRunning(mpSimWorld, true);
}

void cInGame::StopForEnding() {
  mSubState = kInGameEnding;
  SetWorldRunning(mpSimWorld, false);
  Call(InGameCall::kHideAllHud);
}

void cInGame::Finish() {
  if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
}

bool cInGame::IsCutsceneActive() { return mSubState == kInGameCutscene || mpServices->IsCutsceneEntityActive(); }

void cInGame::RequestFrontEnd() {
  if (mEntering != 0) {
    mFrontEndAfterEnter = 1;
    return;
  }
  Call(InGameCall::kRequestFrontEnd);
  if (mpFrontEnd == nullptr) {
    static bool sSaid = false;
    if (!sSaid) DebugPrintf("In-game: no front end to go back to; leaving the game ends the main loop\n");
    sSaid = true;
  }
  GameStateMachine::RequestState(mpFrontEnd);
  mLeaving = 0;
}

void cInGame::EndMission() {
  InGameServices& s = *mpServices;
  Call(InGameCall::kResetReplay);
  if (s.GetPlayChoice() == kPlayChoiceMultiplayer) {
    Call(InGameCall::kShowModeResults);
    return;
  }
  const bool race = s.GetActivity() == kActivityRace;
  if (race && s.IsStoryRace()) Call(InGameCall::kStoryRaceEnd);
  if (s.GetMissionType() == kMissionTypeRush) {
    Call(InGameCall::kInsertRushScore);
    mRushListRequest = 1;
    Call(InGameCall::kSetEntryReason, 0.0f, kEntryReasonWorldMap);
    mGameLeft = 1;
    RequestFrontEnd();
    return;
  }
  Call(InGameCall::kSetEntryReason, 0.0f, kEntryReasonLevelStats);
  mGameLeft = 1;
  const bool hud = s.GetViewport0FadeState() >= 0;
  if (!hud) {
    RequestFrontEnd();
  } else {
    if (race) Call(InGameCall::kSetViewport0FadeLimit, kExitFadeLimit);
    if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
    mLeaving = 1;
    Call(InGameCall::kFadeViewport0Out);
  }
  if (race) {
    Call(InGameCall::kShowEndMissionNotice);
    mPresentAtFrameStart = 0;
  }
}

bool cInGame::LeaveWithResults() {
  mGameLeft = 1;
  if (mpServices->GetViewport0FadeState() < 0) return false;
  if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
  mLeaving = 1;
  Call(InGameCall::kFadeViewport0Out);
  return true;
}

void cInGame::EnterSlowMotion(bool immediate) {
  const GlobalTweaks& t = GetGlobalTweaks();
  if (mpSimWorld != nullptr)
    mpSimWorld->SetTimeScale(t.mCrashSloMoTimeScaleNormal, immediate ? 0.0f : t.mPhysicsTimeScaleTimeScale);
  mSlowMotion = 1;
}

void cInGame::LeaveSlowMotion(bool immediate) {
  const GlobalTweaks& t = GetGlobalTweaks();
  if (mpSimWorld != nullptr) mpSimWorld->SetTimeScale(1.0f, immediate ? 0.0f : t.mPhysicsTimeScaleTimeScale);
  mSlowMotion = 0;
}

void cInGame::RestartLevel() {
  InGameServices& s = *mpServices;
  Call(InGameCall::kFadeSoundOut, 0.0f, kSoundFadeFrames);
  Call(InGameCall::kPauseMusic);
  mFirstFrame = 1;
  mRushListShown = 0;
  mRushListRequest = 0;
  const bool stats = s.WantsProfileStats();
  if (stats) Call(InGameCall::kDeleteStatsListener);
  Call(InGameCall::kResetMissionState);
  mSubState = kInGameIntro;
  mSavedSubState = kInGameNone;
  SetWorldRunning(mpSimWorld, false);
  // mRestartRequested is still set: the session keeps the map entities and
  // the level's textures and models for the new run.
  Call(InGameCall::kShutdownLevel);
  if (stats) Call(InGameCall::kCreateStatsListener);
  if (s.HasObjectives()) Call(InGameCall::kCreateDeportationList);
  Call(InGameCall::kSettleWorld);
  s.TickStopwatch();
  s.ZeroStopwatchFrameTime();
  mRestartRequested = 0;
  Call(InGameCall::kResumeMusic);
}

void cInGame::Exit() {
  InGameServices& s = *mpServices;
  DebugPrintf("In-game: leaving (sub-state %u, level clock %.2f s, run clock %.2f s)\n", mSubState, mLevelClock,
              mRunClock);
  Call(InGameCall::kKeepEffectsVolume);
  Call(InGameCall::kResetReplay);
  Call(InGameCall::kFadeSoundOut, 0.0f, kSoundFadeFrames);
  Call(InGameCall::kStopMusic);
  Call(InGameCall::kUpdateGameSound, kExitSoundStep);
  Call(InGameCall::kUpdateSoundTree);

  // The mission's time record has no lock: the run time is always added.
  const bool stats = s.WantsProfileStats();
  if (stats) Call(InGameCall::kStoreRunTime, mRunClock);
  if (s.TracksLevelTime()) Call(InGameCall::kStoreLevelTime, mLevelClock);
  if (s.SavesLevelState()) Call(InGameCall::kSaveLevelState);

  const bool rush = s.GetMissionType() == kMissionTypeRush;
  if (rush) {
    Call(InGameCall::kOpenSaveDialog);
    Call(InGameCall::kCallFrameHook);
    Call(InGameCall::kUnbindTextures);
    Call(InGameCall::kSetViewport0FadeLimit, kExitFadeLimit);
    Call(InGameCall::kJumpViewport0Fade);
    Call(InGameCall::kFadeViewport0Out);
    // A stopwatch that stands still (a virtual clock, a frame of no
    // measurable length) would hold this loop for ever: such a frame counts
    // as one refresh period, and the turns are bounded.
    const float period = 1.0f / static_cast<float>(Stopwatch::GetRefreshRate());
    double shown = 0.0;
    for (int32_t turn = 0; turn < kExitNoticeMaxTurns && shown < kExitNoticeSeconds; ++turn) {
      float dt = s.TickStopwatch();
      if (!(dt > 0.0f) || !std::isfinite(dt)) dt = period;
      shown += dt;
      Call(InGameCall::kPresent);
      Call(InGameCall::kResetRenderStates);
      Call(InGameCall::kClearTarget, 0.0f, static_cast<int32_t>(kClearAll));
      Call(InGameCall::kUpdateDisplay, dt);
      Call(InGameCall::kRenderDisplay);
      Call(InGameCall::kClearTarget, 0.0f, static_cast<int32_t>(kClearDepth));
      Call(InGameCall::kCallFrameHook);
    }
    Call(InGameCall::kUnbindTextures);
  }

  if (stats) Call(InGameCall::kDeleteStatsListener);
  Call(InGameCall::kUnloadLevel);
  Call(InGameCall::kDeleteObjectiveList);
  mActiveMode = 0;
  Call(InGameCall::kDestroyParticleEffectList);
  Call(InGameCall::kStartMusic);
  if (rush) Call(InGameCall::kResetSoundVolumes);
  Call(InGameCall::kPopStreamVolume);
  DebugPrintf("In-game: left; the level is unloaded\n");
  // After the unload, so that what the level stored is in the save; the
  // Vedar Odid run saved already.
  if (!rush && (stats || s.TracksLevelTime() || s.SavesLevelState())) Call(InGameCall::kSaveProgress);
}

void cInGame::ApplyHudOverride(uint32_t first, uint32_t second) {
  mHudOverride[0] = first;
  mHudOverride[1] = second;
  mHudOverrideSet = 1;
}

void cInGame::ClearHudOverride() {
  mHudOverride[0] = 0;
  mHudOverride[1] = kDefaultHudOverride;
  mHudOverrideSet = 0;
}

void cInGame::GetHudOverride(uint32_t* first, uint32_t* second) const {
  if (first != nullptr) *first = mHudOverride[0];
  if (second != nullptr) *second = mHudOverride[1];
}

cInGame* GetInGame() { return sInGame; }

float GetScaledFrameTime() { return sInGame != nullptr ? sInGame->GetScaledFrameTime() : 0.0f; }

uint32_t GetActiveModeWord() { return sInGame != nullptr ? sInGame->GetActiveMode() : 0; }
