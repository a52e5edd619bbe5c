// Start-up steps of subsystems that are not built yet: each only reports.
#include "Code/Main/PendingSteps.h"

#include "Kiln/DebugOutput.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/AnimSets.h"
#include "anim/AnimTweak.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonPose.h"
#include "audio/SoundManager.h"
#include "render/ImageFormats.h"
#include "render/ModelManager.h"
#include "render/RenderStates.h"
#include "render/cMPEGManager.h"
#include "render/cTexture.h"
#include "render/cTextureManager.h"
#include "world/InstanceCollision.h"

namespace {

// The step's text is passed as the argument of %s and not as the format, so a backslash or percent
// sign in a step name prints as it stands.
void NotBuilt(const char* step) { DebugPrintf("Start-up: %s: not built yet, skipped\n", step); }
void NotBuiltAtShutdown(const char* step) { DebugPrintf("Shutdown: %s: not built yet, skipped\n", step); }

}  // namespace

void CreateProfileManager() { NotBuilt("CreateProfileManager (GameDataManager, Settings\\GameProgression.xml)"); }

void InitReplayRecorder() { NotBuilt("InitReplayRecorder (ReplayRecorder::Initialise)"); }
void InitSkeletonPoseCache() {
  InitSharedPoses();
  DebugPrintf("Start-up: shared skeleton poses ready (%d list nodes)\n", kSharedPoseNodes);
}
void CreatePadManager() { NotBuilt("CreatePadManager (PadManager, stick dead zone 0.2)"); }
void CreateWorldEffectManagers() { NotBuilt("CreateWorldEffectManagers (HaloManager, TexAnimManager, CasterList)"); }
void InitFonts() { NotBuilt("InitFonts (cTextRenderer, three fonts, pad glyphs, button atlas)"); }

// Called for each Lua state; said once.
void RegisterScriptBindings(lua_State*) {
  // One flag serves every Lua state and is not cleared again, so the call for a second state, or
  // for one made later, returns without a line. The state itself goes unused, as nothing is
  // registered in it.
  static bool sSaid = false;
  if (sSaid) return;
  sSaid = true;
  NotBuilt(
      "RegisterScriptBindings (RegisterLuaGlobals, RegisterLuaLevelBindings, RegisterLuaSoundTable, "
      "RegisterLuaObjectTable, for both Lua states)");
}

// Only the model manager is really made here. The lists are reported in two parts, which places
// the mirror list after the model manager in the log.
void CreateRenderLists() {
  NotBuilt("CreateRenderLists (LightList, SortedDrawList, ImpostorList)");
  gpModelManager = new ModelManager(ModelManager::kStartupPoolSize);
  if (gpModelManager != nullptr) {
    // Emptied first so that "." is the only search path, whatever the constructor may have put
    // there.
    gpModelManager->GetSearchPaths().Clear();
    gpModelManager->GetSearchPaths().AddPath(".");
    // Both sets of hooks go in only on this branch: without a model manager neither is installed.
    InstallModelLoaderHooks();
    InstallInstanceCollisionHooks();
    DebugPrintf(
        "Start-up: model manager made (%d entries, search path \".\"), loader model hooks and instance "
        "collision hooks installed\n",
        ModelManager::kStartupPoolSize);
  } else {
    DebugPrintf("Start-up: no memory for the model manager\n");
  }
  NotBuilt("CreateRenderLists (MirrorList)");
}
void CreateDisplayManager() { NotBuilt("CreateDisplayManager (DisplayManager)"); }
void LoadAnimationLibraries() {
  // Both libraries are asked for before either is tested. If just one comes back null, the memory
  // line is still printed, and the other one stays in use below.
  AnimClipLibrary* clips = AnimClipLibrary::Create();
  SkeletonLibrary* skeletons = SkeletonLibrary::Create();
  if (clips != nullptr && skeletons != nullptr) {
    DebugPrintf("Start-up: animation clip library (%d slots) and skeleton library (%d slots) made\n",
                static_cast<int>(AnimClipLibrary::kSlotCount), static_cast<int>(SkeletonLibrary::kSlotCount));
  } else {
    DebugPrintf("Start-up: no memory for the animation clip and skeleton libraries\n");
  }
  // Not tied to the libraries above: the tweak file is read even when one of them could not be
  // made.
  LoadAnimTweak(kAnimTweakFileName);
  // The null test sits in the loop condition, so without a skeleton library no slot is tried and
  // no file is called missing. A file that fails to load costs only its own slot; the loop goes on
  // to the next.
  for (int32_t slot = 0; slot < SkeletonLibrary::kSlotCount && skeletons != nullptr; ++slot) {
    const char* file = SkeletonLibrary::kSkeletonFiles[slot];
    if (skeletons->LoadSkeleton(slot, file)) {
      // The skeleton is dereferenced for its bone count only after LoadSkeleton has succeeded for
      // this slot.
      DebugPrintf("Start-up: skeleton %d %s (%d bones)\n", static_cast<int>(slot), file,
                  static_cast<int>(skeletons->GetSkeleton(slot)->mBoneCount));
    } else {
      DebugPrintf("Start-up: skeleton %d %s is missing\n", static_cast<int>(slot), file);
    }
  }
  // Must come before the trace below, which reads the set counts that this load leaves behind.
  AnimSets::LoadRiderAnimSets(kTrickFileName);
  DebugPrintf("Start-up: animation sets: %d trick, %d floor, %d pose\n", static_cast<int>(AnimSets::TrickSets().mCount),
              static_cast<int>(AnimSets::FloorSets().mCount), static_cast<int>(AnimSets::PoseSets().mCount));
}
void LoadWhiteTexture() {
  cTexture* white =
      gpTextureManager != nullptr ? gpTextureManager->LoadTexture("Init\\White", kImageFormatAuto, 1, 0, -1) : nullptr;
  // Called with null too, when there is no texture manager or the load gave nothing, so the
  // renderer's pointer always matches the outcome of this step.
  Renderer::SetWhiteTexture(white);
  // A texture object whose image format is 0 is also reported as missing, although the renderer
  // has already been given it.
  if (white != nullptr && white->GetImageFormat() != 0) {
    DebugPrintf("Start-up: white texture Init\\White loaded (%ux%u)\n", white->GetWidth(), white->GetHeight());
  } else {
    DebugPrintf("Start-up: white texture Init\\White is missing\n");
  }
}
void InitAnimControllers() {
  // A failure prints nothing: the absence of the "list made" line is the only sign of it in the
  // log.
  if (AnimController::InitControllerList(AnimController::kControllerListNodes)) {
    DebugPrintf("Start-up: animation controller list made (%d nodes)\n",
                static_cast<int>(AnimController::GetListCapacity()));
  }
}
void CreateMoviePlayer() {
  gpMPEGManager = new cMPEGManager(cMPEGManager::kStartupSlots);
  if (gpMPEGManager == nullptr) {
    DebugPrintf("Start-up: no memory for the movie player\n");
    return;
  }
  // Needs the manager, so it follows the null test. From here on the skip buttons are asked of pad
  // 0.
  gpMPEGManager->SetPadQuery(0, cMPEGManager::kSkipButtons);
  DebugPrintf("Start-up: movie player made (%d slots, skip query pad 0, buttons 0x%08X)\n", cMPEGManager::kStartupSlots,
              cMPEGManager::kSkipButtons);
}

// The sound engine starts here until the game sound system, whose
// constructor will make these calls, exists.
void StartSoundSystem() {
  SoundManager* sound = SoundManager::Instance();
  SoundSystemStartup();
  // The 4 and the 20 are the one-shot voices and stream slots that the trace below names. That
  // trace has them as fixed text, so a change here must be made there as well.
  sound->Init(250, 4, 20, 2);
  DebugPrintf("Start-up: sound engine started (4 one-shot voices, 20 stream slots)\n");
  NotBuilt("StartSoundSystem (GameSoundSystem, MusicPlayer)");
}
void CreateSoundCueDatabase() { NotBuilt("CreateSoundCueDatabase (SoundCueDatabase, Settings/Sound.xml)"); }
void LoadTrickTable() { NotBuilt("LoadTrickTable (TrickTable, Settings/Tricks.xml)"); }

// Both results are set to null before the report, so the caller gets defined pointers that it can
// test and not whatever its variables held.
void CreateTopLevelStates(TopLevelState** inGame, TopLevelState** frontEnd) {
  *inGame = nullptr;
  *frontEnd = nullptr;
  NotBuilt("CreateTopLevelStates (cInGame, cFrontEnd)");
}

void CreateHudMessageSlot() { NotBuilt("CreateHudMessageSlot (HudMessageSlot::Create)"); }

void PauseSoundForMovie() { NotBuilt("PauseSoundForMovie (sound around a movie)"); }
void PlayMovieFullScreen(const char* path) {
  // A missing movie player is no error for the caller: the path is logged and the function returns
  // as it would after a movie.
  if (gpMPEGManager != nullptr) {
    gpMPEGManager->PlayFullScreen(path, 0);
  } else {
    DebugPrintf("PlayMovie: '%s': there is no movie player, not played\n", path);
  }
}
void ResumeSoundAfterMovie() { NotBuilt("ResumeSoundAfterMovie (sound around a movie)"); }

void RenderUnsafeRegion() { DebugPrintf("RenderUnsafeRegion: the display manager is not built yet; nothing drawn\n"); }

void DestroyHudMessageSlot() { NotBuiltAtShutdown("DestroyHudMessageSlot"); }
void DestroyProfileManager() { NotBuiltAtShutdown("DestroyProfileManager"); }
void DestroyTrickTable() { NotBuiltAtShutdown("DestroyTrickTable"); }
void DestroySoundCueDatabase() { NotBuiltAtShutdown("DestroySoundCueDatabase"); }
