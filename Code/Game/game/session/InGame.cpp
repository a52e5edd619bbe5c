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

// Runs the in-game state from entry to exit: Enter prepares the world and the mission, Update
// drives one frame through input, simulation, drawing and sound, and Exit stores the results and
// unloads the level. The sub-state decides what a frame steps; the mission, pause and cutscene
// calls change it, and Update chooses from it at its head. Many subsystems are reached through
// small helpers that check for null, the program through InGameServices. Other code finds the
// current state through this pointer, which the constructor sets together with the session and
// sound hooks.
cInGame* sInGame = nullptr;

// Stands in when the constructor is given no services. A state does not own its services, so this
// static object is not deleted with it.
InGameServices sProgramServices;

// ---- The frame's calls into the subsystems, quiet where one is missing ----

void StartMusic() {
  // The music needs the game sound system.
  GetGameSoundSystem();
  MusicPlayer::StartMusic();
}

void UpdateObjectives() {
  if (ObjectiveList* objectives = GetObjectiveList()) objectives->Update();
}

void UpdatePedestrians() {
  if (PedestrianManager* pedestrians = GetPedestrianManager()) pedestrians->Update();
}

void RestoreLevelState() {
  if (GameDataManager* profiles = GetGameDataManager())
    profiles->RestoreLevelState(GetGameSetup().mLevel, GetGameSetup().mMissionSlot);
}

void ApplyObjectiveProgress() {
  // Progress is looked up by level alone, while the level state above is looked up by level and
  // mission slot.
  if (GameDataManager* profiles = GetGameDataManager()) profiles->ApplyObjectiveProgress(GetGameSetup().mLevel);
}

void SaveLevelState() {
  if (GameDataManager* profiles = GetGameDataManager())
    profiles->SaveLevelState(GetGameSetup().mLevel, GetGameSetup().mMissionSlot);
}

// The mission block's time record grows by the run, announced.
void StoreRunTime(float seconds) {
  if (GameDataManager* profiles = GetGameDataManager())
    profiles->StoreRunTime(GetGameSetup().mLevel, GetGameSetup().mMissionSlot, seconds);
}

void StoreLevelTime(float seconds) {
  if (GameDataManager* profiles = GetGameDataManager()) profiles->StoreLevelTime(GetGameSetup().mLevel, seconds);
}

void PollPadManager() {
  if (PadManager* pads = GetPadManager()) pads->Poll(nullptr);
}

void UpdateLights() {
  if (LightList* lights = GetLightList()) lights->Update();
}

void UpdateTexAnims(float seconds) {
  if (TexAnimManager* anims = TexAnimManager::Instance()) anims->Update(seconds);
}

void UpdateTraffic() {
  if (TrafficManager* traffic = GetTrafficManager()) traffic->Update();
}

// zonesOnly: the map entities alone, while the world is held.
void StepWorld(float seconds, bool zonesOnly) {
  if (cSimWorld* world = GetSimWorld()) world->Step(seconds, zonesOnly ? 1 : 0);
}

void UpdateParticles(float seconds) {
  if (ParticleManager* particles = ParticleManager::GetInstance()) particles->Update(seconds);
}

void UpdateHalos(float seconds) {
  if (HaloManager* halos = GetHaloManager()) halos->UpdateAll(seconds);
}

void ClearHaloFrameCounter() {
  if (HaloManager* halos = GetHaloManager()) halos->ResetFrame();
}

void UpdateRibbons(float seconds) {
  if (TrailManager* trails = GetTrailManager()) trails->Update(seconds);
}

void UpdateWorldEffects(float seconds) {
  if (cEffectsManager* effects = GetEffectsManager()) effects->Update(seconds);
}

void UpdateSplashes(float seconds) {
  // The manager can exist without its water, so both pointers are checked before the update.
  if (cEffectsManager* effects = GetEffectsManager(); effects != nullptr && effects->mpWater != nullptr)
    effects->mpWater->Update(seconds);
}

void UpdateLensDroplets(float seconds) {
  if (cEffectsManager* effects = GetEffectsManager(); effects != nullptr && effects->mpLensDroplets != nullptr)
    effects->mpLensDroplets->Update(seconds);
}

void UpdateImpostors() {
  if (ImpostorList* impostors = GetImpostorList()) impostors->Update();
}

void UpdateDisplay(float seconds) {
  if (DisplayManager* display = DisplayManager::Get()) display->Update(seconds);
}

// The world clock's carried remainder.
void CommitSimClock() {
  // Update calls this in full frames alone, so a paused or cutscene frame leaves the carried time
  // as it was.
  if (cSimWorld* world = GetSimWorld()) world->mCarriedTime = world->mRemainder;
}

// The profile statistics listener of the current visit, or null.
ProfileStatsListener* sStatsListener = nullptr;

void CreateStatsListener() {
  // A second call keeps the listener there is, so that two are not registered for one visit.
  // Without memory the pointer stays null, which DeleteStatsListener accepts.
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
  // Unregistering has to come before the delete, or the listener would still be registered after
  // its memory is gone. The null afterwards lets CreateStatsListener make a fresh one for a
  // restart.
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
    // A viewport without a director or a current camera is passed over; its index still counts, so
    // the others keep their own numbers.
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
  // With no viewports, or no camera yet, the world patches stay as the last camera left them.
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
  // The mixer's level is read before the kept one replaces it, and goes back after the save. With
  // 0.8 kept and the mixer faded to 0.0, AutoSave runs with 0.8 in the mixer, which then returns
  // to 0.0.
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
    // These calls look up the state each time instead of holding a pointer to it, so they do
    // nothing once the state is gone.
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
  // Without a HUD there is no screen fade, and the caller takes it as done.
  bool StartFadeOut(int32_t viewport, int32_t action) override { return GetHudHooks().FadeOut(viewport, action); }
  void StartFadeIn(int32_t viewport) override { GetHudHooks().FadeIn(viewport); }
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

// ---- The program's services ---------------------------------------------------------------

InGameServices::~InGameServices() = default;

void InGameServices::InitDeviceStates() { Renderer::InitDeviceStates(); }
void InGameServices::Present() { Renderer::Present(); }
void InGameServices::ResetRenderStates() { Renderer::ResetRenderStates(); }
void InGameServices::ClearTarget(uint32_t flags) {
  if (DisplayManager* display = DisplayManager::Get()) display->ClearTarget(flags);
}
void InGameServices::RenderDisplay() {
  if (DisplayManager* display = DisplayManager::Get()) display->Render();
}
void InGameServices::CallFrameHook() { Renderer::CallFrameHook(); }
void InGameServices::UnbindTextures() { Renderer::UnbindAllTextures(); }
void InGameServices::SaveProgress(bool autoSaveOnly) { SaveWithPlayersEffectsLevel(autoSaveOnly); }

float InGameServices::TickStopwatch() {
  Stopwatch* frame = Renderer::GetFrameStopwatch();
  // Each tick measures from the one before, so one frame should tick once; a second tick would
  // split the frame's time between two readers.
  return frame != nullptr ? frame->Update() : 0.0f;
}

void InGameServices::ZeroStopwatchFrameTime() {
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->SetDelta(0.0f);
}

int32_t InGameServices::CountLocalPlayers() { return GetGameSession().GetLocalPlayerCount(); }
bool InGameServices::HasAIPlayer() { return GetGameSession().GetAIPlayerCount() > 0; }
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
// Callers read a negative value as no fade to wait for: EndMission then leaves at once, and
// LeaveWithResults returns false.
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
  // The crash test covers the slots that have a viewport, while the ragdoll test below covers all
  // kMaxPlayers slots. A crashed vehicle in a slot without a viewport therefore does not block the
  // START button.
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

// A win in the profile's own level and mission moves its story on; the
// unlock manager judges the win and the race time either way.
void cInGame::EndStoryRace() {
  Player* player = GetGameSession().GetLocalPlayer(0);
  const RaceTracker* tracker = player != nullptr ? player->mpRaceTracker : nullptr;
  const bool won = tracker != nullptr && tracker->mFinalPosition == 1;
  // The time stays 0.0 unless the tracker has reached its finished state, so the unlock manager
  // gets no time from a race that was broken off.
  const float seconds =
      tracker != nullptr && tracker->mState == RaceTracker::kStateFinished ? tracker->mFinishTime : 0.0f;
  const GameSetup& setup = GetGameSetup();
  GameDataManager* profiles = GetGameDataManager();
  const ProfileRecord* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
  // The signs are tested before the casts, since a level of -1 would become 4294967295 as unsigned
  // and could match a profile field holding that value. Winning a mission other than the one the
  // story stands at does not move the story on.
  if (won && profile != nullptr && setup.mLevel >= 0 && setup.mMissionSlot >= 0 &&
      profile->mStoryLevel == static_cast<uint32_t>(setup.mLevel) &&
      profile->mStoryMission == static_cast<uint32_t>(setup.mMissionSlot)) {
    profiles->AdvanceProgress();
  }
  UnlockManager::Get().EvaluateMissionEnd(won, seconds);
  DebugPrintf("In-game: story race ended (%s, %.2f s)\n", won ? "won" : "not won", static_cast<double>(seconds));
}

void cInGame::KeepEffectsVolume() {
  // Without a sound system the last kept level stays, 1.0 at the start of the program.
  if (GameSoundSystem* sound = GetGameSoundSystem()) sKeptEffectsVolume = sound->GetEffectsVolume();
}

void cInGame::InsertRushScore() {
  const Player* player = GetGameSession().GetLocalPlayer(0);
  GameDataManager* profiles = GetGameDataManager();
  ScoreTable* table = profiles != nullptr ? profiles->GetScoreTable(GetGameSetup().mLevel) : nullptr;
  // A missing player, profile manager or table drops the score without a message.
  if (player == nullptr || table == nullptr) return;
  table->InsertTop3(player->mMissionScore);
  DebugPrintf("In-game: Vedar Odid score %d offered to the level's best three: %d, %d, %d\n",
              static_cast<int>(player->mMissionScore), static_cast<int>(table->mBest[0]),
              static_cast<int>(table->mBest[1]), static_cast<int>(table->mBest[2]));
}

// Publishes the state and its hooks before Enter runs, so the session can already reach it while a
// level loads. The world simulation may be null from here on, which is why its uses in this class
// test it first.
cInGame::cInGame(InGameServices* services)
    : mpServices(services != nullptr ? services : &sProgramServices), mpSimWorld(new (std::nothrow) cSimWorld()) {
  if (mpSimWorld == nullptr) DebugPrintf("In-game: no memory for the world simulation; the world stands still\n");
  sInGame = this;
  SetSessionFrameOps(&sFrameOps);
  SetSessionVehicleServices(&sVehicleServices);
  // The sound system asks whether the game is current and paused.
  SoundInGameHooks sound;
  sound.activeMode = &SoundActiveMode;
  sound.paused = &SoundPaused;
  SetSoundInGameHooks(&sound);
}

cInGame::~cInGame() {
  delete mpSimWorld;
  mpSimWorld = nullptr;
  // The mode word is cleared before the music starts, so SoundActiveMode already answers 0 by
  // then.
  mActiveMode = 0;
  ParticleEffectList::Destroy();
  StartMusic();
  // A state that is no longer the current one must not take down the hooks of the state that
  // replaced it. The frame operations get one more test, as something else may have set its own
  // since.
  if (sInGame == this) {
    sInGame = nullptr;
    if (&GetSessionFrameOps() == &sFrameOps) SetSessionFrameOps(nullptr);
    SetSessionVehicleServices(nullptr);
    SetSoundInGameHooks(nullptr);
  }
}

bool cInGame::IsWorldRunning() const { return mpSimWorld != nullptr && mpSimWorld->mbInputEnabled != 0; }

namespace {

void SetWorldRunning(cSimWorld* world, bool running) {
  // This flag is separate from the sub-state: Update may step the world while the flag is 0, as it
  // does in kInGameEnding. IsWorldRunning reads the flag, not the sub-state.
  if (world != nullptr) world->mbInputEnabled = running ? 1 : 0;
}

}  // namespace

void cInGame::Enter() {
  InGameServices& s = *mpServices;
  ParticleEffectList::Create();
  ResetFeatureFlags();

  // While this is set, RequestFrontEnd just notes the wish in mFrontEndAfterEnter, and the next
  // Update carries it out. Without it, a mission that fails to start would change the state in the
  // middle of Enter. It is cleared as the last step before the closing message.
  mEntering = 1;
  mFrontEndAfterEnter = 0;
  mFirstFrame = 1;
  mHudHiddenByPause = 0;
  mPauseMenuRequested = 0;
  mRestartRequested = 0;
  mRushListShown = 0;
  mRushListRequest = 0;
  GetGameSession().SetCrashFlag(0);
  GetGameSession().Mission().ResetMissionState();

  // The visit begins held in the intro, with the world not running, until StartMission or
  // BeginRaceStart moves it on.
  mSubState = kInGameIntro;
  mSavedSubState = kInGameNone;
  mCutsceneWorldRuns = 0;

  mpServices->InitDeviceStates();
  if (mpSimWorld != nullptr) mpSimWorld->Reset();
  SetWorldRunning(mpSimWorld, false);

  CreateObjectiveList();
  // A mission that cannot run leaves no level to ride in: back to the menus
  // (the host says why).
  if (!GetGameSession().RunMissionScript()) RequestFrontEnd();
  mSlowMotion = 0;
  const bool settle = s.GetPlayChoice() != kPlayChoiceCredits;
  if (settle) GetGameSession().SettleWorld();

  // The first frame must not carry the loading time.
  mActiveMode = 2;
  s.TickStopwatch();
  // The tick above takes up the time spent loading, and this throws away the frame time it
  // produced. Both steps are needed: zeroing alone would leave the loading time for the next tick.
  s.ZeroStopwatchFrameTime();
  mRawFrameTime = 0.0f;
  mScaledFrameTime = 0.0f;

  if (s.WantsProfileStats()) CreateStatsListener();
  mLevelClock = 0.0f;
  mRunClock = 0.0f;
  ClearHudOverride();
  mPresentAtFrameStart = 1;
  if (s.HasObjectives()) GetGameSession().Viewports().CreateDeportationList();
  // A rush mission takes its objective progress from the profile and skips the level state, even
  // when the level time is tracked as well.
  if (s.GetMissionType() == kMissionTypeRush) {
    ApplyObjectiveProgress();
  } else if (s.TracksLevelTime()) {
    RestoreLevelState();
  }
  GetGameSoundSystem()->LoadLevelSounds(kLevelSoundFlags);
  mEntering = 0;
  DebugPrintf("In-game: entered%s; sub-state %u\n", settle ? " (the world settled)" : "", mSubState);
}

// Chooses the world's time scale for the frame, then derives the scaled time from it. A replay's
// speed goes before slow motion. With neither, the scale is left alone, so a blend begun by
// EnterSlowMotion or LeaveSlowMotion can go on. Without a world the scaled time equals the raw
// time.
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
    // When no controls can be read, the scale set earlier stays in force.
    if (s.GetSlowMotionControls(s.GetMissionType() == kMissionTypeElimination, &slower, &faster)) {
      const GlobalTweaks& t = GetGlobalTweaks();
      const float normal = t.mCrashSloMoTimeScaleNormal;
      // Each control blends from the normal crash scale towards its own end, and slowing wins when
      // both are held. With a normal scale of 0.4, a slow scale of 0.1 and the control half
      // pressed, the target is 0.4 * 0.5 + 0.1 * 0.5 = 0.25. With neither pressed it is the normal
      // scale.
      const float target = slower > 0.0f ? normal * (1.0f - slower) + t.mCrashSloMoTimeScaleSlow * slower
                                         : normal * (1.0f - faster) + t.mCrashSloMoTimeScaleFast * faster;
      mpSimWorld->SetTimeScale(target, t.mPhysicsTimeScaleTimeScale);
    }
  }
  // At a scale of 0.25, a raw frame of 0.016 s becomes 0.004 s of game time.
  mScaledFrameTime = raw * mpSimWorld->GetTimeScale();
}

// Runs one frame in a fixed order. The sub-state is first turned into three flags: frozen holds
// the picture still, full steps the whole game, and zones steps the map entities alone. With none
// set, as at a race start, lights, particles and animations still move but the world does not
// step. The flags are not worked out again later in the frame, whatever the restart or the buttons
// do to the sub-state.
void cInGame::Update() {
  InGameServices& s = *mpServices;
  // Carries out the request that RequestFrontEnd held back during Enter. The frame ends here, so a
  // level whose mission could not run is not stepped or drawn.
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
      GetGameSession().Viewports().HideAllHud();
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
      // The fade begun by EndMission or LeaveWithResults is followed up here: the front end is
      // requested only when viewport 0 has faded completely.
      if (s.GetViewport0FadeState() == kFadeFaded) RequestFrontEnd();
      break;
    default:  // race start, and before the first Enter
      break;
  }

  // 2. to 4. Replay, frame time, time scale.
  if (s.CountLocalPlayers() == 0) ReplayRecorder::Disable();
  const float raw = s.TickStopwatch();
  mRawFrameTime = raw;
  UpdateTimeScale(raw);

  // 5. to 9.
  if (mPresentAtFrameStart != 0) mpServices->Present();
  // The stage marks go to the services around each kind of work. Code moved within this method has
  // to stay under the stage it belongs to.
  mpServices->EnterStage(InGameServices::kSimulation);
  GetGameSession().Mission().PreUpdate();
  GetGameSession().VehicleChange().UpdateVehicleChange();
  // A restart is done before any world step of the frame, so the new run does not begin in the
  // middle of one.
  if (mRestartRequested != 0) RestartLevel();
  const float scaled = mScaledFrameTime;
  FlushStartupMessages();
  PollPadManager();
  ControllerPortManager::Get().Update(scaled);
  // The flags above are already chosen, so a pause made here or by the task list button first
  // holds the world in the next frame.
  HandleStartButton();
  if (!s.HasAIPlayer() && s.GetPlayChoice() != kPlayChoiceCredits && !s.IsPauseMenuOpen()) HandlePauseButton();

  // 10. to 13. The world.
  if (!frozen) {
    UpdateLights();
    mpServices->EnterStage(InGameServices::kAnimation);
    UpdateTexAnims(raw);
    mpServices->EnterStage(InGameServices::kSimulation);
  }
  ObjectList::UpdateLifeStates(raw);
  // While a replay plays, traffic and the world are not stepped, though objectives and players are
  // still updated in a full frame.
  if (!frozen && !s.IsReplayPlaying()) {
    if (full) {
      UpdateTraffic();
      StepWorld(scaled, false);
    } else if (zones) {
      // The map entities get the raw time, so a leftover slow-motion scale does not slow an intro
      // or a cutscene.
      StepWorld(raw, true);
    }
  }
  if (full) UpdateObjectives();

  // 14. to 18. Task list, animation, players, effects.
  if (mRushListRequest != 0) {
    // EndMission raises this request for a rush mission. The old notices are cleared first, so the
    // objective display comes up on its own.
    GetHudHooks().ResetNotices();
    mRushListRequest = 0;
    GetGameSession().Mission().UpdateObjectiveDisplay();
  }
  mpServices->EnterStage(InGameServices::kAnimation);
  if (!frozen) {
    ParticleEffectList::UpdateAll(scaled);
    AnimController::UpdateAll(scaled);
  }
  mpServices->EnterStage(InGameServices::kSimulation);
  for (int32_t slot = 0; slot < kPlayerSlots; ++slot) {
    Player* player = GetGameSession().GetPlayer(slot);
    if (player == nullptr) continue;
    if (full) {
      // Players get their real update in full frames only; the idle one keeps the others served
      // during a pause, an intro or a cutscene. Empty slots are skipped.
      GetSessionPlayerOps().Update(player, scaled);
    } else {
      player->UpdateIdle(scaled);
    }
  }
  mpServices->EnterStage(InGameServices::kAnimation);
  if (!frozen) {
    UpdateParticles(scaled);
    UpdateHalos(scaled);
  }
  ClearHaloFrameCounter();
  if (!frozen) {
    UpdateRibbons(scaled);
    UpdateSplashes(scaled);
    UpdateLensDroplets(scaled);
    AnimController::PostUpdateAll(scaled);
    mpServices->EnterStage(InGameServices::kDrawing);
    UpdateImpostors();
    UpdateImpostorsForCameras();
  }

  // 19. to 22. Render list, display, the frame's end.
  mpServices->EnterStage(InGameServices::kDrawing);
  ObjectList::UpdateRenderables();
  LevelWorldFollowCamera();
  if (!frozen) UpdateWorldEffects(scaled);
  // The display takes the raw time, so menus and fades keep their normal speed during slow motion.
  UpdateDisplay(raw);
  mpServices->ResetRenderStates();
  GetGameSession().UpdateEffectTargets();
  mpServices->RenderDisplay();
  DebugOverlay::Render();
  mpServices->EnterStage(InGameServices::kSimulation);
  UpdatePedestrians();
  mpServices->CallFrameHook();
  // Objects are reaped after drawing and the frame hook, so the earlier steps of the frame do not
  // meet one that has just been removed.
  ObjectList::PostUpdateAndReap();

  // 23. to 26. Clocks, notices, replay and sound.
  if (full) CommitSimClock();
  UnlockManager::Get().ShowPendingNotice();
  if (full) {
    // Both clocks count game time in full frames. Pauses, intros and cutscenes add nothing, and
    // one real second at a scale of 0.25 adds 0.25 s. Exit stores the two in separate records.
    mLevelClock += scaled;
    mRunClock += scaled;
  }
  ReplayRecorder::Update();
  mpServices->EnterStage(InGameServices::kSound);
  GetGameSoundSystem()->Update(scaled);
  GameSoundSystem::SoundManagerUpdate();
  mpServices->EnterStage(InGameServices::kSimulation);

  // 27.
  if (mFirstFrame != 0) {
    mFirstFrame = 0;
    return;
  }
  // The first frame after an entry or a restart returns above, so the rush list comes up in the
  // second one, and once per run.
  if (s.GetMissionType() == kMissionTypeRush && mRushListShown == 0) {
    GetGameSession().Mission().UpdateObjectiveDisplay();
    mRushListShown = 1;
  }
}

void cInGame::HandleStartButton() {
  InGameServices& s = *mpServices;
  const int32_t port = s.GetStartPressedPort();
  if (port >= 0) {
    const int32_t fade = s.GetViewport0FadeState();
    // A press is refused in the credits, after a crash, during a replay, a countdown, a pause or a
    // cutscene, and while viewport 0 is fading. A negative fade state means no fade exists and
    // does not block it.
    const bool allowed = s.GetPlayChoice() != kPlayChoiceCredits && !s.IsAnyViewportVehicleCrashed() &&
                         !s.IsReplayPlaying() && mSubState != kInGameRaceStart && mSubState != kInGamePaused &&
                         !s.IsCutsceneEntityActive() && (fade < 0 || fade == kFadeIdle);
    // A refused press leaves an earlier pause-menu request as it is.
    if (!allowed) return;
    // The request must be set before SetPaused, which hides the HUD only when it finds one.
    mPauseMenuRequested = 1;
    SetPaused(true);
    sPauseMenuPort = port;
  }
  // Any sub-state but paused drops the request, so a later pause for the task list does not open
  // the menu. During the pause the request stands, and the menu is opened in the first frame in
  // which it is not busy, which can be the frame of the press.
  if (mSubState != kInGamePaused) {
    mPauseMenuRequested = 0;
  } else if (mPauseMenuRequested != 0 && !s.IsPauseMenuBusy()) {
    GetPauseMenuHooks().Open(sPauseMenuPort);
  }
}

void cInGame::HandlePauseButton() {
  InGameServices& s = *mpServices;
  if (!s.IsTaskListPressed()) return;
  const int32_t type = s.GetMissionType();
  // Other mission types ignore the button, as do split screens and riders in a ragdoll through the
  // test below.
  if (type != kMissionTypeStory && type != kMissionTypeRush) return;
  if (mSubState == kInGamePaused || s.IsReplayPlaying() || IsCutsceneActive() || s.GetViewportCount() > 1 ||
      s.IsAnyRiderInRagdoll())
    return;
  ControllerPortManager::Get().StopVibration(-1);
  if (!s.TaskListExists()) return;
  if (s.IsTaskListShown()) {
    SetPaused(false);
    GetGameSession().Viewports().ShowDeportationList(false);
  } else {
    SetPaused(true);
    GetGameSession().Viewports().ShowDeportationList(true);
  }
}

void cInGame::SetPaused(bool paused) {
  if (paused) {
    // The menu's own open pauses again: hide once, as the resume shows once
    // (hide counts nest).
    if (mPauseMenuRequested != 0 && mHudHiddenByPause == 0) {
      mHudHiddenByPause = 1;
      GetHudHooks().HideAll(false);
    }
    ReplayRecorder::Pause();
    // A second pause must not save again: the saved sub-state would become kInGamePaused, and the
    // resume would have nothing else to go back to.
    if (mSubState != kInGamePaused) {
      mSavedSubState = mSubState;
      mSubState = kInGamePaused;
      DebugTrace("In-game: paused (sub-state %d kept)\n", static_cast<int>(mSavedSubState));
    }
    return;
  }
  // The HUD comes back only if a pause hid it, so a resume after the task list does not upset the
  // nested hide counts.
  if (mHudHiddenByPause != 0) {
    mHudHiddenByPause = 0;
    GetHudHooks().ShowAll(false);
  }
  ReplayRecorder::Resume();
  ReplayRecorder::Reset();
  // A resume with no pause leaves the sub-state alone, though the replay recorder is still resumed
  // and reset.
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
  // Leaving the intro of a story race keeps the world flag off and the HUD hidden, although the
  // sub-state becomes running. A later call from the race start turns both on.
  const bool storyIntro = state == kInGameIntro && s.IsStoryRace();
  SetWorldRunning(mpSimWorld, !storyIntro);
  if (paused) {
    // Under a pause just the saved sub-state changes, so the game stays paused and the HUD stays
    // as the pause left it. A cutscene keeps its sub-state in both branches.
    if (state != kInGameCutscene) mSavedSubState = kInGameRunning;
  } else if (mSubState != kInGameCutscene) {
    if (storyIntro) {
      GetGameSession().Viewports().HideAllHud();
    } else {
      GetGameSession().Viewports().ShowAllHud();
    }
    mSubState = kInGameRunning;
  }
  GetGameSession().Notify(kMissionStarted, 0);
}

void cInGame::BeginRaceStart() {
  // The count is cleared before the countdowns are triggered, since each of them ends in a
  // StartMission call that adds to it.
  mStartCount = 0;
  if (mSubState == kInGamePaused) {
    mSavedSubState = kInGameRaceStart;
  } else {
    mSubState = kInGameRaceStart;
  }
  GetGameSession().Viewports().ShowAllHud();
  GetHudHooks().TriggerCountdowns();
  GetGameSession().Notify(kMissionStarted, 0);
}

void cInGame::PauseForCutscene(bool worldRuns) {
  mSubState = kInGameCutscene;
  GetGameSession().Viewports().HideAllHud();
  // This decides whether Update steps the map entities during the cutscene; the rest of the world
  // stands still either way.
  mCutsceneWorldRuns = worldRuns ? 1 : 0;
  ReplayRecorder::Reset();
}

// In a race this shows the HUD and leaves the sub-state at kInGameCutscene, so the caller must
// follow with BeginRaceStart to get it moving again.
void cInGame::ResumeAfterCutscene() {
  GetGameSession().Viewports().ShowAllHud();
  // A race goes on through its start, not straight to running.
  if (mpServices->GetActivity() == kActivityRace) return;
  mSubState = kInGameRunning;
  SetWorldRunning(mpSimWorld, true);
}

// Update treats the ending as a full frame, so players, objectives and clocks go on behind the
// hidden HUD. The world flag alone is turned off.
void cInGame::StopForEnding() {
  mSubState = kInGameEnding;
  SetWorldRunning(mpSimWorld, false);
  GetGameSession().Viewports().HideAllHud();
}

void cInGame::Finish() {
  // A running cutscene keeps its sub-state, here and in the other methods that finish a mission.
  if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
}

// A cutscene counts as active through this state's own sub-state or through the map entity's flag,
// and either one is enough.
bool cInGame::IsCutsceneActive() { return mSubState == kInGameCutscene || mpServices->IsCutsceneEntityActive(); }

void cInGame::RequestFrontEnd() {
  if (mEntering != 0) {
    mFrontEndAfterEnter = 1;
    return;
  }
  if (mpFrontEnd == nullptr) {
    static bool sSaid = false;
    if (!sSaid) DebugPrintf("In-game: no front end to go back to; leaving the game ends the main loop\n");
    sSaid = true;
  }
  // The request goes out even when no front end is set; the null state then ends the main loop.
  GameStateMachine::RequestState(mpFrontEnd);
  mLeaving = 0;
}

// Leaves by one of three ways. Multiplayer shows its results and stays in the game, a rush mission
// records its score and requests the front end at once, and any other mission fades out first
// where it can. In that last case Update requests the front end when the fade is done.
void cInGame::EndMission() {
  InGameServices& s = *mpServices;
  ReplayRecorder::Reset();
  if (s.GetPlayChoice() == kPlayChoiceMultiplayer) {
    GetGameSession().Viewports().ShowModeResults();
    return;
  }
  const bool race = s.GetActivity() == kActivityRace;
  if (race && s.IsStoryRace()) EndStoryRace();
  if (s.GetMissionType() == kMissionTypeRush) {
    InsertRushScore();
    mRushListRequest = 1;
    // The entry reason is set before the front end is requested, so the menus find it when they
    // open.
    FrontEndEntryReason = kEntryReasonWorldMap;
    mGameLeft = 1;
    RequestFrontEnd();
    return;
  }
  FrontEndEntryReason = kEntryReasonLevelStats;
  mGameLeft = 1;
  const bool hud = s.GetViewport0FadeState() >= 0;
  if (!hud) {
    RequestFrontEnd();
  } else {
    // The limit is set before FadeOut, so that it holds for the fade started below.
    if (race) GetHudHooks().SetFadeMaximum(0, kExitFadeLimit);
    if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
    mLeaving = 1;
    GetHudHooks().FadeOut(0, HudHooks::kFadeActionNone);
  }
  if (race) {
    GetGameSession().Viewports().ShowEndMissionNotice();
    // From the next frame on, Update no longer presents at its head. Enter turns this back on for
    // the next visit.
    mPresentAtFrameStart = 0;
  }
}

// Starts the fade that leads to the front end. False means there was no fade to start: the
// sub-state is unchanged, and the caller has to arrange the leaving itself.
bool cInGame::LeaveWithResults() {
  mGameLeft = 1;
  if (mpServices->GetViewport0FadeState() < 0) return false;
  if (mSubState != kInGameCutscene) mSubState = kInGameFinished;
  mLeaving = 1;
  GetHudHooks().FadeOut(0, HudHooks::kFadeActionNone);
  return true;
}

// Starts the blend to the crash scale, with a blend time of zero when immediate. The flag then
// lets UpdateTimeScale follow the player's controls until LeaveSlowMotion clears it and blends
// back to 1.0.
void cInGame::EnterSlowMotion(bool immediate) {
  const GlobalTweaks& t = GetGlobalTweaks();
  if (mpSimWorld != nullptr)
    mpSimWorld->SetTimeScale(t.mCrashSloMoTimeScaleNormal, immediate ? 0.0f : t.mPhysicsTimeScaleTimeScale);
  if (mSlowMotion == 0) DebugTrace("In-game: the crash's slow motion begins\n");
  mSlowMotion = 1;
}

void cInGame::LeaveSlowMotion(bool immediate) {
  const GlobalTweaks& t = GetGlobalTweaks();
  if (mpSimWorld != nullptr) mpSimWorld->SetTimeScale(1.0f, immediate ? 0.0f : t.mPhysicsTimeScaleTimeScale);
  mSlowMotion = 0;
}

// Called from Update when a restart is requested. Sound is faded out before the session is shut
// down, and the world is settled again before the clock is ticked. The level and run clocks are
// not touched here.
void cInGame::RestartLevel() {
  InGameServices& s = *mpServices;
  GetGameSoundSystem()->FadeOutAndWait(kSoundFadeFrames);
  MusicPlayer::PauseMusic();
  mFirstFrame = 1;
  mRushListShown = 0;
  mRushListRequest = 0;
  const bool stats = s.WantsProfileStats();
  // The listener is removed before the shutdown and made anew after it, so the new run does not
  // inherit what the old one gathered.
  if (stats) DeleteStatsListener();
  GetGameSession().Mission().ResetMissionState();
  mSubState = kInGameIntro;
  mSavedSubState = kInGameNone;
  SetWorldRunning(mpSimWorld, false);
  // mRestartRequested is still set: the session keeps the map entities and
  // the level's textures and models for the new run.
  GetGameSession().Shutdown();
  if (stats) CreateStatsListener();
  if (s.HasObjectives()) GetGameSession().Viewports().CreateDeportationList();
  GetGameSession().SettleWorld();
  s.TickStopwatch();
  s.ZeroStopwatchFrameTime();
  // Cleared only after the shutdown above has seen it; left set, it would restart the level again
  // in the next frame.
  mRestartRequested = 0;
  MusicPlayer::ResumeMusic();
}

// The order matters. The effects level is kept before the fade changes it, the times and the level
// state are stored while the level is still loaded, and the unload comes after that. A rush
// mission saves before the unload, the others after it.
void cInGame::Exit() {
  InGameServices& s = *mpServices;
  DebugPrintf("In-game: leaving (sub-state %u, level clock %.2f s, run clock %.2f s)\n", mSubState, mLevelClock,
              mRunClock);
  KeepEffectsVolume();
  ReplayRecorder::Reset();
  GetGameSoundSystem()->FadeOutAndWait(kSoundFadeFrames);
  MusicPlayer::StopMusic();
  GetGameSoundSystem()->Update(kExitSoundStep);
  GameSoundSystem::SoundManagerUpdate();

  // The mission's time record has no lock: the run time is always added.
  const bool stats = s.WantsProfileStats();
  if (stats) StoreRunTime(mRunClock);
  if (s.TracksLevelTime()) StoreLevelTime(mLevelClock);
  if (s.SavesLevelState()) SaveLevelState();

  const bool rush = s.GetMissionType() == kMissionTypeRush;
  if (rush) {
    // The argument false makes this save go ahead with auto-save off as well, in which case it
    // asks.
    mpServices->SaveProgress(false);
    mpServices->CallFrameHook();
    mpServices->UnbindTextures();
    GetHudHooks().SetFadeMaximum(0, kExitFadeLimit);
    GetHudHooks().SetFadeInstant(0, true);
    GetHudHooks().FadeOut(0, HudHooks::kFadeActionNone);
    // A stopwatch that stands still (a virtual clock, a frame of no
    // measurable length) would hold this loop for ever: such a frame counts
    // as one refresh period, and the turns are bounded.
    const float period = 1.0f / static_cast<float>(Stopwatch::GetRefreshRate());
    double shown = 0.0;
    // On a 60 Hz display a stopwatch that stands still adds 1/60 s per turn, so one second of
    // notice takes 60 turns. The limit on turns ends the loop whatever the clock does.
    for (int32_t turn = 0; turn < kExitNoticeMaxTurns && shown < kExitNoticeSeconds; ++turn) {
      float dt = s.TickStopwatch();
      // The negated comparison also catches NaN, which fails every comparison. Infinity needs the
      // second test, as it would end the notice after one turn.
      if (!(dt > 0.0f) || !std::isfinite(dt)) dt = period;
      shown += dt;
      // Update does not run during this loop, so it drives its own small frame: it shows the last
      // picture, then clears and draws the next one with the display alone.
      mpServices->Present();
      mpServices->ResetRenderStates();
      mpServices->ClearTarget(kClearAll);
      UpdateDisplay(dt);
      mpServices->RenderDisplay();
      mpServices->ClearTarget(kClearDepth);
      mpServices->CallFrameHook();
    }
    mpServices->UnbindTextures();
  }

  // The listener goes before the unload, so the unload itself is not counted in the statistics.
  if (stats) DeleteStatsListener();
  GetGameSession().UnloadLevel();
  DeleteObjectiveList();
  mActiveMode = 0;
  ParticleEffectList::Destroy();
  StartMusic();
  if (rush) GetGameSoundSystem()->ResetVolumes();
  GetGameSoundSystem()->PopStreamVolume();
  DebugPrintf("In-game: left; the level is unloaded\n");
  // After the unload, so that what the level stored is in the save; the
  // Vedar Odid run saved already.
  if (!rush && (stats || s.TracksLevelTime() || s.SavesLevelState())) mpServices->SaveProgress(true);
}

void cInGame::ApplyHudOverride(uint32_t first, uint32_t second) {
  mHudOverride[0] = first;
  mHudOverride[1] = second;
  mHudOverrideSet = 1;
}

// Clearing restores the default second word as well as dropping the flag, because GetHudOverride
// hands out both words whether an override is set or not.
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

// Without a state the time is 0.0, so code that moves things by it stands still instead of
// failing.
float GetScaledFrameTime() { return sInGame != nullptr ? sInGame->GetScaledFrameTime() : 0.0f; }

uint32_t GetActiveModeWord() { return sInGame != nullptr ? sInGame->GetActiveMode() : 0; }
