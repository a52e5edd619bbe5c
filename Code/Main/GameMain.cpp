// GameMain: start-up order, main loop and shutdown.
//
// Every step runs on the main thread and finishes before the next. Steps of
// subsystems that are not built yet are calls into PendingSteps, which say
// so in the log; their places in the order are fixed here. Nothing made
// here is torn down at the end but what the shutdown names: the file
// systems, managers, Lua states, loader thread and heap live until the
// program ends.
#include "Code/Main/GameMain.h"

#include "Code/Main/PendingSteps.h"
#include "Code/Main/StartupScreens.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/SinTable.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/cHandleTable.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/Renderer.h"
#include "world/ObjectList.h"
#include "world/WorldSimClient.h"

namespace {

constexpr int32_t kVehicleContactRecords = 100;
constexpr int32_t kBodyContactRecords = 400;

TopLevelState* sInGame = nullptr;
TopLevelState* sFrontEnd = nullptr;

void MountFileSystems() {
  auto* manager = new cFileSystemManager();
  cHostFileSystem::Desc host{"D:", &ShowDiskErrorScreen};
  auto* hostFileSystem = new cHostFileSystem(host);
  auto* memFileSystem = new cMemFileSystem();
  if (manager == nullptr || hostFileSystem == nullptr || memFileSystem == nullptr) {
    DebugPrintf("Start-up: no memory for the file systems\n");
    return;
  }
  // The first registration makes "HOST" the default for reading and writing.
  manager->RegisterFileSystem(hostFileSystem, "HOST");
  manager->RegisterFileSystem(memFileSystem, "MEM");
  DebugPrintf("Start-up: file systems HOST (D:) and MEM registered\n");
}

// The script's own error report goes to the Lua print output; start-up
// carries on either way.
void RunScript(const char* fileName) {
  DebugPrintf("Start-up: running %s\n", fileName);
  if (DoScript(fileName, 0) != nullptr) DebugPrintf("Start-up: %s did not run to its end\n", fileName);
}

int32_t QueueStartupMessageHook(const char* text) { return QueueStartupMessage(text); }

void MakeLuaStates() {
  ClearLuaGuardFlags();
  SetLuaRegistrar(&RegisterScriptBindings);
  for (int32_t index = 0; index < kLuaStateCount; ++index) {
    if (!InitLuaState(index)) DebugPrintf("Start-up: Lua state %d could not be made\n", index);
  }
  DebugPrintf("Start-up: Lua states 0 and 1 made\n");
}

// Each "ObjectListSizes" value goes to the list it names: the file keeps the
// smashed-body pool's size last, Init takes it between Smashing and
// ProcessInputs.
void InitObjectLists() {
  const GlobalTweaks& t = gGlobalTweaks;
  const bool made =
      ObjectList::Init(t.mObjectListSize_Object, t.mObjectListSize_Physical, t.mObjectListSize_PhysicalStatic,
                       t.mObjectListSize_PhysicalDynamic, t.mObjectListSize_PhysicalScripted, t.mObjectListSize_Vehicle,
                       t.mObjectListSize_Render, t.mObjectListSize_Colliding, t.mObjectListSize_Smashing,
                       t.mSmashingBodyPoolSize, t.mObjectListSize_ProcessInputs, t.mObjectListSize_Kill);
  InstallWorldSimClient();
  if (made) {
    DebugPrintf(
        "Start-up: object lists sized (Object %d, Render %d, smashed-body pool %d); world step client "
        "installed\n",
        static_cast<int>(t.mObjectListSize_Object), static_cast<int>(t.mObjectListSize_Render),
        static_cast<int>(t.mSmashingBodyPoolSize));
  } else {
    DebugPrintf("Start-up: not every object list could be made; world step client installed\n");
  }
}

void StartBackgroundLoader() {
  BackgroundLoader* loader = new BackgroundLoader(BackgroundLoader::kJobCount);
  SetBackgroundLoader(loader);
  if (loader == nullptr || !loader->Resume()) {
    DebugPrintf("Start-up: the background loader thread could not be started\n");
    return;
  }
  DebugPrintf("Start-up: background loader started (%d job records)\n", loader->GetJobCount());
}

}  // namespace

void InitGameSystems() {
  static bool sDone = false;
  if (sDone) return;
  sDone = true;

  InitReplayRecorder();
  ResetDebugSwitches();
  InitSinTable();
  if (GetStringTable()->Load(0)) {
    DebugPrintf("Start-up: text strings loaded (%s)\n", GetLanguageCode(0));
  } else {
    DebugPrintf("Start-up: the text strings of language 0 are not loaded\n");
  }

  VehicleContact::InitPool(kVehicleContactRecords);
  BodyContact::InitPool(kBodyContactRecords);
  InitSkeletonPoseCache();

  CreatePadManager();
  CreateWorldEffectManagers();
  InitFonts();
  MakeLuaStates();
  CreateRenderLists();
  CreateDisplayManager();
  LoadAnimationLibraries();
  LoadWhiteTexture();

  ClearStartupMessages();
  SetLuaMessageHook(&QueueStartupMessageHook);

  InitAnimControllers();
  InitObjectLists();
  CreateMoviePlayer();
  StartBackgroundLoader();
}

int32_t GameMain(int32_t count, const char* const* arguments) {
  ParseCommandLine(count, arguments);
  DebugPrintf("Start-up: console kind %d, start-up script '%s', archive %s\n", ConsoleKind, GetStartupScriptName(),
              GetArchiveSwitch() != 0 ? "on" : "off");

  new cHandleTable(kHandleTableSlots);
  MountFileSystems();
  if (GetArchiveSwitch() != 0) {
    if (MountArchive(cFileSystemManager::Instance(), "archive.xml") != nullptr) {
      DebugPrintf("Start-up: archive.xml mounted as ARCHIVE, the default file system\n");
    } else {
      DebugPrintf("Start-up: no usable archive.xml; HOST stays the default file system\n");
    }
  }

  ResetGlobalTweaks();
  if (GlobalSettings::Load()) {
    DebugPrintf("Start-up: tweaks read from %s\n", kSettingsFileName);
  } else {
    DebugPrintf("Start-up: %s did not load cleanly; defaults kept where it fell short\n", kSettingsFileName);
  }

  StartDisplay();
  CreateProfileManager();
  InitGameSystems();

  StartSoundSystem();
  RunScript("scripts/soundlook.lua");
  CreateSoundCueDatabase();
  RunScript("scripts/soundsetup.lua");
  LoadTrickTable();

  InitSinTable();
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->Restart();
  CreateTopLevelStates(&sInGame, &sFrontEnd);
  CreateHudMessageSlot();

  // The start-up script requests the first top-level state.
  RunScript(GetStartupScriptName());

  DebugPrintf("Start-up: done; entering the main loop\n");
  uint32_t frames = 0;
  while (GameStateMachine::IsRunning() != nullptr) {
    GameStateMachine::Tick();
    ++frames;
  }
  DebugPrintf("Main loop: no top-level state is current or requested after %u frames; shutting down\n", frames);

  DestroyHudMessageSlot();
  DestroyProfileManager();
  DestroyTrickTable();
  DestroySoundCueDatabase();
  delete sInGame;
  sInGame = nullptr;
  delete sFrontEnd;
  sFrontEnd = nullptr;
  DebugPrintf("Shutdown: done\n");
  return 1;
}

void PlayMovie(const char* name) {
  char path[kMoviePathBytes];
  if (!BuildMoviePath(name, Stopwatch::GetRefreshRate(), path)) return;
  PauseSoundForMovie();
  PlayMovieFullScreen(path);
  ResumeSoundAfterMovie();
}
