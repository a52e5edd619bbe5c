// The level lifecycle of the game session: StartLoadingScreen builds the
// level part, LoadingFinalise ends loading, RunMissionScript and
// SettleWorld start play, Shutdown restarts in place, UnloadLevel tears the
// level part down (see GameSession.h).
//
// Rules:
// - A restart (the in-game state's restart request) keeps the map entities,
//   the model manager's lists and the level world's collision skin.
// - A level start while a level is loaded unloads that level first, so a
//   script that starts loading twice leaks nothing.
// - The level start frees the event lists' nodes (the unload normally did).
// - Main thread only.
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/AnimSets.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/session/SessionMapEntities.h"
#include "game/setup/Setup.h"
#include "game/traffic/Traffic.h"
#include "gui/display/Display.h"
#include "level/LevelResources.h"
#include "level/LevelWorld.h"
#include "particles/ParticleManager.h"
#include "particles/WorldParticles.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/LevelBoat.h"
#include "world/ObjectList.h"
#include "world/PhysicalDefs.h"
#include "world/SmasherDefs.h"
#include "world/SurfaceMaterials.h"
#include "world/mapentity/MapEntities.h"
#include "world/pedestrians/Pedestrians.h"
#include "worldfx/effects/ObjectSprite.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// The level's loading pages and the loading-screen thread belong to the
// front end above the session.
constexpr const char* kLoaderId = "IDLOADER";
// The end-of-loading message that the loader pages take.
constexpr uint32_t kEndOfLoadingCode = 16;
constexpr uint32_t kEndOfLoadingWord = 0xD00D;

}  // namespace

void GameSession::CloseLoadingPage() {
  if (DisplayManager* display = DisplayManager::Get()) {
    display->BroadcastMessage(cDisplayMessage("shizzle", kEndOfLoadingCode, 0, kEndOfLoadingWord, 0, 0.0f, ""));
  }
  // Stopped before the page goes off: the removal writes the page's state
  // while the loading thread would still update and draw it.
  GetLoadingScreenHooks()->Stop();
  if (DisplayManager* display = DisplayManager::Get()) display->RemoveObjectByID(kLoaderId, 0);
  mbLoadingPage = false;
}

bool GameSession::SetLevel(const char* name, uint32_t number) {
  if (name == nullptr) {
    DebugPrintf("StartLoadingScreen: no level name given\n");
    return false;
  }
  const size_t length = std::strlen(name);
  if (length >= static_cast<size_t>(kLevelNameBytes)) {
    DebugPrintf("StartLoadingScreen: level name of %d bytes refused (at most %d)\n", static_cast<int>(length),
                kLevelNameBytes - 1);
    return false;
  }
  std::memset(mLevelName, 0, sizeof mLevelName);
  std::memcpy(mLevelName, name, length);
  mLevelNumber = number;
  return true;
}

void GameSession::ShowLevelLoadingPage() {
  if (mbLoadingPage) return;
  GetLoadingScreenHooks()->ShowLevelLoadingPage(mLevelName, static_cast<int32_t>(mLevelNumber));
  mbLoadingPage = true;
}

void GameSession::ShowLoaderPage(const char* text) {
  GetLoadingScreenHooks()->ShowLoaderPage(text);
  mbLoadingPage = true;
}

// The object sprites' ground: the level's collision skin.
static float LevelGroundRay(const cVector3& start, const cVector3& delta, cVector3* normal) {
  LevelWorld* level = GetGameSession().GetLevelWorld();
  const CollisionTriMesh* skin = level != nullptr ? level->GetCollisionSkin() : nullptr;
  if (skin == nullptr) return kRayMiss;
  auto* mesh = const_cast<CollisionTriMesh*>(skin);
  const float fraction = mesh->RayCast(start, delta, nullptr, 0);
  const CollisionTriangle* hit = mesh->GetHitTriangle();
  if (fraction != kRayMiss && hit != nullptr && normal != nullptr) *normal = hit->mFace.normal;
  return hit != nullptr ? fraction : kRayMiss;
}

void GameSession::StartLoadingScreen() {
  const bool restart = GetSessionFrameOps().IsRestartRequested();
  if (mLevelStarted != 0) {
    DebugPrintf("StartLoadingScreen: a level is still loaded; unloading it first\n");
    Unload(false);
  }
  // The map entities ask the session whether a restart runs from here on.
  InstallMapEntityServices();
  if (restart) cMapEntity::DeactivateAll();

  // 2: the region grid, the AI tuning, the mission state and the splits.
  mRegionCellCount = 0;
  mRegionCellsX = 0;
  mRegionCellsZ = 0;
  mAITuning.Reset();
  mMission.Reset();
  mViewports.ClearMarkers();
  ResetHudSwitches();
  mSplits.Start();

  // 3: the events start empty.
  mEvents.Clear();
  mLevelStarted = 1;

  // 4: search paths, players, boats.
  if (cTextureManager* textures = GetTextureManager()) textures->GetSearchPaths().Clear();
  if (ModelManager* models = GetModelManager()) models->GetSearchPaths().Clear();
  std::memset(mpPlayers, 0, sizeof mpPlayers);
  std::memset(mPlayerControllers, 0, sizeof mPlayerControllers);
  mLocalPlayerCount = 0;
  mAIPlayerCount = 0;
  std::memset(mpBoats, 0, sizeof mpBoats);

  // 5, 6: the level world object, the viewports, the level's tables.
  mpLevelWorld = new (std::nothrow) LevelWorld();
  if (mpLevelWorld == nullptr) DebugPrintf("StartLoadingScreen: no memory for the level world\n");
  mViewports.ForgetViewports();
  mpMaterials = new (std::nothrow) SurfaceMaterials(kMaterialsFileName);
  mpSmasherDefaults = new (std::nothrow) SmasherDefs(kSmashersFileName);
  mpPhysicalDefs = new (std::nothrow) PhysicalDefs(kPhysicalsFileName);

  // 7, 8: lists of the last level.
  if (!restart) {
    // The unload destroyed the last level's entities; anything left would leak.
    if (cMapEntity::GetFirst() != nullptr) cMapEntity::DestroyAll();
    cMapEntity::ClearList();
    // Models still held across the load stay with their holders; a load
    // by name from here on makes a fresh one.
    if (ModelManager* models = GetModelManager()) {
      const uint32_t forgotten = models->GetCount();
      models->Clear();
      DebugTrace("Game session: the model manager's lists reset (%u models forgotten)\n", forgotten);
    }
  }
  ClearRenderLists();
  if (TexAnimManager* animations = TexAnimManager::Instance()) animations->ClearList();

  // 9, 10: the screen filter, effects, halos, resources, named animations.
  mFilter.Reset();
  // A level started again without an unload must not keep the last one's.
  delete mpEffectsManager;
  mpEffectsManager = new (std::nothrow) cEffectsManager();
  if (mpEffectsManager != nullptr) {
    mpEffectsManager->Init(mpLevelWorld);
  } else {
    DebugPrintf("StartLoadingScreen: no memory for the effects manager\n");
  }
  LoadLevelHalos();
  SetOverlayGround(&LevelGroundRay);
  LevelResources::Reset();
  AnimSets::Clear();
  CreatePedestrianManager();
  CreateTrafficManager();
  mParticleEditorMode = 0;

  InstallHooks();
  const ParticleManager* particles = mpEffectsManager != nullptr ? mpEffectsManager->mpParticles : nullptr;
  DebugPrintf(
      "StartLoadingScreen: level world made; %d materials, %d smasher and %d physical definitions; effects manager "
      "made with %u particle systems\n",
      mpMaterials != nullptr ? static_cast<int>(mpMaterials->GetCount()) : 0,
      mpSmasherDefaults != nullptr ? static_cast<int>(mpSmasherDefaults->GetCount()) : 0,
      mpPhysicalDefs != nullptr ? static_cast<int>(mpPhysicalDefs->GetCount()) : 0,
      particles != nullptr ? static_cast<unsigned>(particles->GetCount()) : 0u);
}

void GameSession::LoadingFinalise() {
  if (mLevelStarted == 0) {
    DebugPrintf("LoadingFinalise: no level is loading (StartLoadingScreen first); nothing done\n");
    return;
  }
  if (PedestrianManager* pedestrians = GetPedestrianManager()) pedestrians->LoadAnimations();

  // 2, 3: the region grid and the world grid over the level's collision skin.
  const CollisionTriMesh* skin = mpLevelWorld != nullptr ? mpLevelWorld->GetCollisionSkin() : nullptr;
  float bounds[6] = {};
  if (skin != nullptr) {
    const cBBox& box = skin->mBounds;
    const float values[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
    std::memcpy(bounds, values, sizeof bounds);
  }
  BuildRegionGrid(bounds);
  for (Player* player : mpPlayers) {
    if (player != nullptr) GetSessionPlayerOps().SetRegionCellCount(player, mRegionCellCount);
  }
  if (skin != nullptr && mpWorldGrid == nullptr) {
    mpWorldGrid = new (std::nothrow) WorldGrid(skin->mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                               WorldGrid::kGameNodeBlockSize);
    if (mpWorldGrid != nullptr) {
      SetWorldGrid(mpWorldGrid);
    } else {
      DebugPrintf("LoadingFinalise: no memory for the world grid\n");
    }
  }

  // 4 to 6, 8, 9: the pause menu, the world particle placements, the results table.
  GetPauseMenuHooks().Create();
  if (mpEffectsManager != nullptr) {
    char placements[LevelWorld::kPathBytes + 16] = {};
    if (mpLevelWorld != nullptr) {
      WorldParticles::MakeFileName(mpLevelWorld->GetFolder(), mpLevelWorld->GetLevelName(), placements,
                                   static_cast<int32_t>(sizeof placements));
    }
    mpEffectsManager->SetWorldGeometry(mpLevelWorld != nullptr ? mpLevelWorld->GetWorldGeometry() : nullptr);
    mpEffectsManager->LoadSettings(placements, mViewports.GetViewportCount());
  }
  GetHudHooks().CreateResultsTable(GetGameSetup().mMissionType);
  StartMessageQueue::Flush();
  SetLevelRumble(true);

  // 7: the vehicle change starts from the player's own vehicle.
  mVehicleChange.Reset();
  if (GetGameSetup().mUnlockListeners != 0) UnlockManager::Get().AddListeners();
  // 9: readers the front end's doors left locked take pad input again.
  if (DisplayManager* display = DisplayManager::Get()) {
    for (uint32_t player = 0; player < DisplayManager::kMaxPlayers; ++player) {
      cNavigationInput* reader = display->GetNavigationInput(player);
      if (reader != nullptr && reader->mLocked == 1) reader->mLocked = 0;
    }
  }
  ReportRidersOfSetup();
  const WorldParticles* placed = mpEffectsManager != nullptr ? mpEffectsManager->mpWorldParticles : nullptr;
  DebugPrintf("LoadingFinalise: %d region cells (%d x %d), %d players, %d of %d world particle placements\n",
              static_cast<int>(mRegionCellCount), static_cast<int>(mRegionCellsX), static_cast<int>(mRegionCellsZ),
              static_cast<int>(mLocalPlayerCount + mAIPlayerCount),
              placed != nullptr ? static_cast<int>(placed->GetCount()) : 0,
              placed != nullptr ? static_cast<int>(placed->GetFileCount()) : 0);
}

// A setup of more players than the mission made pad riders for (a
// one-rider mission started for several players): the other pads would do
// nothing without a word, so the log says why.
void GameSession::ReportRidersOfSetup() {
  const int32_t wanted = GetGameSetup().mPlayerCount;
  int32_t riders = 0;
  // Counted from the setup's slots: the players themselves may not be made
  // yet when the mission script asks for the finish.
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (GetControllerType(slot) == kControllerPad && mpPlayers[slot] != nullptr) ++riders;
  }
  if (wanted <= riders || riders <= 0) return;
  char idle[48];
  if (riders == wanted - 1) {
    std::snprintf(idle, sizeof idle, "pad %d rides", static_cast<int>(riders));
  } else {
    std::snprintf(idle, sizeof idle, "pads %d to %d ride", static_cast<int>(riders), static_cast<int>(wanted - 1));
  }
  DebugPrintf(
      "LoadingFinalise: the game is set up for %d players, but the mission '%s' makes %d pad rider%s; "
      "%s nothing\n",
      static_cast<int>(wanted), GetMissionScript(), static_cast<int>(riders), riders == 1 ? "" : "s", idle);
}

bool GameSession::RunMissionScript() {
  mVehicleChange.ClearBusy();
  const char* script = GetMissionScript();
  bool ran = true;
  if (script[0] != '\0') {
    // The script's error is said once, in the line below.
    const char* error = DoScriptQuietly(script, 0);
    if (error != nullptr) {
      strnformat(mMissionFailure, kMissionFailureBytes, "%s: %s", script, error);
      // The host says it, once, as it decides what follows.
      DebugTrace("Mission: the script %s cannot be run: %s\n", script, error);
      ran = false;
    }
  } else {
    DebugPrintf("RunMissionScript: no mission script set (SetMissionScript); nothing run\n");
  }
  mVehicleChange.ClearPendingEntity();
  return ran;
}

bool GameSession::TakeMissionFailure(char* out, int32_t bytes) {
  if (mMissionFailure[0] == '\0') return false;
  if (out != nullptr && bytes > 0) strncopyz(out, mMissionFailure, bytes - 1);
  mMissionFailure[0] = '\0';
  return true;
}

void GameSession::SettleWorld() {
  const int32_t crash = EnableCrash;
  SetEnableCrash(false);
  cSimWorld* sim = GetSimWorld();
  mSettleStepCount = 0;
  for (int32_t step = 0; step < kSettleSteps; ++step) {
    ObjectList::UpdateLifeStates(kSettleStep);
    if (TrafficManager* traffic = GetTrafficManager()) traffic->Update();
    if (sim != nullptr) sim->Step(kSettleStep, 0);
    AnimController::UpdateAll(kSettleStep);
    for (Player* player : mpPlayers) {
      if (player != nullptr) GetSessionPlayerOps().Update(player, kSettleStep);
    }
    ObjectList::PostUpdateAndReap();
    if (sim != nullptr) sim->mCarriedTime = sim->mRemainder;
    ++mSettleStepCount;
  }
  EnableCrash = crash;
}

void GameSession::Shutdown() {
  if (mpLevelWorld != nullptr) mpLevelWorld->KeepCollisionSkin();
  UnloadLevel();
  ShowLevelLoadingPage();
  // The checkpoint gates keep no program-wide word between levels (the race
  // record they fill goes with the level), so there is none to clear here.
  RunMissionScript();
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    sound->LoadLevelSounds(29);
    mSplits.ClearSplits();
    sound->PopStreamVolume();
  } else {
    mSplits.ClearSplits();
  }
  StartMessageQueue::Flush();
}

void GameSession::UnloadLevel() { Unload(true); }

void GameSession::Unload(bool reopenScripts) {
  if (mLevelStarted == 0 && mpLevelWorld == nullptr) return;
  const bool restart = GetSessionFrameOps().IsRestartRequested();

  // 1: the sound of the level fades and goes.
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) {
    sound->FadeOutAndWait(60);
    MusicPlayer::StopMusic();
    sound->Update(0.1f);
    GameSoundSystem::SoundManagerUpdate();
    sound->UnloadLevelSounds(0);
    sound->ResetVolumes();
  }
  ReplayRecorder::Reset();
  if (ObjectiveList* objectives = GetObjectiveList()) objectives->Clear();
  SetLevelRumble(false);
  GetSessionFrameOps().ResetClocks();
  if (!restart) {
    cMapEntity::DestroyAll();
    // The activity a level's race set ends with the level.
    mActivityType = 0;
  }

  // 6, 7: viewports (the display manager owns them) and the managers.
  for (int32_t i = 0; i < mViewports.GetViewportCount(); ++i) {
    Viewport* viewport = mViewports.GetViewport(i);
    if (viewport != nullptr && viewport->GetHud() != nullptr) GetWorldRenderHost().UnsubscribeHud(viewport->GetHud());
  }
  mViewports.ForgetViewports();
  GetHudHooks().DestroyCentreMessage();

  // 8, 9: entities, the effects, the level world, the world grid. The
  // pedestrian manager takes its bodies and ragdolls back from the
  // pedestrians before they go with the other entities.
  // The traffic cars are the manager's, deleted with it before the lists
  // delete what is left.
  // The script layer lets go of the vehicles while they are all there.
  LetGoOfVehicles();
  DestroyTrafficManager();
  DestroyPedestrianManager();
  const int32_t deleted = ObjectList::DeleteAutoDeleteEntities();
  const bool effectsFreed = mpEffectsManager != nullptr;
  delete mpEffectsManager;
  mpEffectsManager = nullptr;
  // The boats went with the level's entities.
  std::memset(mpBoats, 0, sizeof mpBoats);
  RemoveHooks();
  delete mpLevelWorld;
  mpLevelWorld = nullptr;
  // The level's halos went with its world; the halo textures go now.
  UnloadLevelHalos();
  if (mpWorldGrid != nullptr) {
    if (GetWorldGrid() == mpWorldGrid) SetWorldGrid(nullptr);
    delete mpWorldGrid;
    mpWorldGrid = nullptr;
  }
  if (GetGameSetup().mUnlockListeners != 0) UnlockManager::Get().RemoveListeners();

  // 11 to 14: players, resources, events, the level's tables.
  DeletePlayers();
  LevelResources::Release();
  mEvents.Clear();
  mLevelStarted = 0;
  if (mpPhysicalDefs != nullptr) mpPhysicalDefs->Clear();
  delete mpPhysicalDefs;
  mpPhysicalDefs = nullptr;
  delete mpSmasherDefaults;
  mpSmasherDefaults = nullptr;
  delete mpMaterials;
  mpMaterials = nullptr;

  // 15, 16: animations, search paths, display objects, clips, splits, scripts.
  if (TexAnimManager* animations = TexAnimManager::Instance()) animations->Clear();
  if (cTextureManager* textures = GetTextureManager()) textures->GetSearchPaths().Clear();
  if (ModelManager* models = GetModelManager()) models->GetSearchPaths().Clear();
  // The loading thread must not draw a page the display is about to delete.
  if (mbLoadingPage && GetLoadingScreenHooks()->IsRunning()) {
    DebugPrintf("UnloadLevel: the loading page was still shown (no EndLoadingScreen); the loading thread stops\n");
    GetLoadingScreenHooks()->Stop();
  }
  if (DisplayManager* display = DisplayManager::Get()) display->DeleteAllObjects();
  mbLoadingPage = false;  // went with every other display object
  if (AnimClipLibrary* clips = AnimClipLibrary::Instance()) clips->UnloadAll();
  mSplits.ClearSplits();
  if (reopenScripts && GetLuaState(0) != nullptr) {
    CollectLuaGarbage(0);
    InitLuaState(0);
    // State 1 is re-opened only when it was open.
    if (GetLuaState(1) != nullptr) InitLuaState(1);
  }
  DebugPrintf("UnloadLevel: %d level objects deleted, level resources released%s\n", static_cast<int>(deleted),
              effectsFreed ? ", effects manager freed" : "");
}

LevelBoat* GameSession::AddBoat(const char* name, const Path* path, float speed, bool keepLevel) {
  for (LevelBoat*& slot : mpBoats) {
    if (slot != nullptr) continue;
    LevelBoat* boat = CreateEntity<LevelBoat>();
    if (boat == nullptr) return nullptr;
    if (!boat->Load(name, path, speed, keepLevel)) {
      boat->Kill();
      return nullptr;
    }
    slot = boat;
    return boat;
  }
  DebugPrintf("AddBoat: four boats already; no more\n");
  return nullptr;
}
