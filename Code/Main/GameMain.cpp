// GameMain: start-up order, main loop and shutdown.
//
// Every step runs on the main thread and finishes before the next. The
// longer steps live in StartupSteps; their places in the order are fixed
// here. Nothing made
// here is torn down at the end but what the shutdown names: the file
// systems, managers, Lua states, loader thread and heap live until the
// program ends.
//
// The host's part (see HostExit.h): an archive that cannot be mounted ends
// start-up with one line and its exit code instead of the fatal stop, and a
// start-up script that fails is reported the same way once it returns; the
// game still carries on after it, as the start-up always does.
#include "Code/Main/GameMain.h"

#include <strings.h>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "Code/Main/HostCaptures.h"
#include "Code/Main/HostDebugDraw.h"
#include "Code/Main/HostExit.h"
#include "Code/Main/HostInspector.h"
#include "Code/Main/HostLoop.h"
#include "Code/Main/HostWindow.h"
#include "Code/Main/RideReport.h"
#include "Code/Main/StartupScreens.h"
#include "Code/Main/StartupSteps.h"
#include "Code/Main/StateHash.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/SinTable.h"
#include "Kiln/Stopwatch.h"
#include "Kiln/Utf8.h"
#include "Kiln/cHandleTable.h"
#include "Platform/Pads.h"
#include "audio/GameSoundSystem.h"
#include "core/archive/Archive.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "frontend/spine/Spine.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "particles/ParticleSystemLoader.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/frame/Frame.h"
#include "script/ScriptBindings.h"
#include "vehicles/TrickTable.h"
#include "world/ObjectList.h"
#include "world/WorldSimClient.h"

namespace {

constexpr int32_t kVehicleContactRecords = 100;
// The level the demo missions ride in, by its progression name.
constexpr const char* kHostProgressLevel = "Demo";
constexpr int32_t kBodyContactRecords = 400;

TopLevelState* sInGame = nullptr;
TopLevelState* sFrontEnd = nullptr;
bool sSkipMenus = false;
bool sHostProgress = false;
int32_t sHostPlayers = 0;
const char* sHostMission = nullptr;
int32_t sHostMissionType = 0;
int32_t sHostLaps = 0;
int32_t sHostMinutes = 0;
bool sHostCredits = false;

// The credits level as the front end's credits state starts it: the credits
// game mode (the HUD rolls the credits), no records or unlocks, and the main
// menu after it.
void ApplyHostCredits() {
  if (!sHostCredits) return;
  SetMissionScript("LEVELS\\Credits\\MissionScripts\\Credits.lua");
  GameSetup& setup = GetGameSetup();
  setup.mLevel = 0;
  setup.mMissionType = kMissionTypeFreeRide;
  setup.SetDevLevelName("Credits\\Credits");
  setup.mRecordStats = 0;
  setup.mTrackLevelTime = 0;
  setup.mUnlockListeners = 0;
  setup.mStoryRace = 0;
  CurrentGameMode = kGameModeCredits;
  GetHudSwitches().mGameMode = kGameModeCredits;
  FrontEndEntryReason = kEntryMainMenu;
  DebugPrintf("Start-up: the credits roll at once (--credits)\n");
}

// The host's mission choice into the mission-script buffer and the setup.
void ApplyHostMission() {
  GameSetup& setup = GetGameSetup();
  if (sHostMissionType != 0) setup.mMissionType = sHostMissionType;
  if (sHostLaps != 0) setup.mLaps = sHostLaps;
  if (sHostMinutes != 0) setup.mMinutes = sHostMinutes;
  if (sHostMission == nullptr) return;
  char script[512];  // the mission-script buffer's size
  const bool bare = std::strchr(sHostMission, '/') == nullptr;
  int written = bare ? std::snprintf(script, sizeof script, "Levels/Demo/Scripts/%s.luc", sHostMission)
                     : std::snprintf(script, sizeof script, "%s", sHostMission);
  // The demo's party games come in one script per number of riders: NAME
  // for two, NAME3 and NAME4 for more; the race has NAME2 too (its NAME is
  // the one rider's race).
  if (bare && sHostPlayers > 1) {
    char party[512];
    const int length = std::snprintf(party, sizeof party, "Levels/Demo/Scripts/%s%d.luc", sHostMission,
                                     static_cast<int>(sHostPlayers));
    cFileSystemManager* files = cFileSystemManager::Instance();
    if (length > 0 && length < static_cast<int>(sizeof party) && files != nullptr && files->Exists(party)) {
      std::snprintf(script, sizeof script, "%s", party);
      written = length;
    }
  }
  if (written < 0 || written >= static_cast<int>(sizeof script) || !SetMissionScript(script)) {
    DebugPrintf("Start-up: --mission=%s does not fit the mission-script buffer; the start-up script's stands\n",
                sHostMission);
    return;
  }
  DebugPrintf("Start-up: mission %s, mission type %d, %d laps (host options)\n", script,
              static_cast<int>(setup.mMissionType), static_cast<int>(setup.mLaps));
}
// --progress: the demo level's first mission as the story's level choice
// sets it up (a story mission, records, level time, unlock listeners and
// the saved level state), on the current profile, with pad 0's port active.
void ApplyHostProgress() {
  GameSetup& setup = GetGameSetup();
  int32_t level = -1;
  for (int32_t i = 0; i < ProfileRecord::kLevelCount && level < 0; ++i) {
    const LevelInfo* info = GameDataManager::GetLevelInfo(i);
    if (info != nullptr && info->mMissionCount > 0 && strcasecmp(info->mName, kHostProgressLevel) == 0) level = i;
  }
  if (level < 0) {
    DebugPrintf("Start-up: --progress: the progression holds no level \"%s\"; nothing is stored\n", kHostProgressLevel);
    return;
  }
  setup.mLevel = level;
  setup.mMissionSlot = 0;
  // A story mission unless --mission-type named another.
  if (sHostMissionType == 0) setup.mMissionType = kMissionTypeStory;
  setup.mRecordStats = 1;
  setup.mTrackLevelTime = 1;
  setup.mUnlockListeners = 1;
  setup.mSaveLevelState = 1;
  // The press-start page would have made pad 0's port the active one: the
  // port watch asks for it back when it goes.
  ControllerPortManager& ports = ControllerPortManager::Get();
  ports.Clear();
  ports.Add(0);
  DebugPrintf("Start-up: --progress: level %d \"%s\", mission slot 0, mission type %d\n", int(level),
              kHostProgressLevel, int(setup.mMissionType));
}
// The frames run so far: the main loop's turns and a modal box's frames.
std::atomic<uint32_t> sFramesRun{0};

// --frontend-state skips the press-start page and the main menu, whose press
// makes the pad that pressed the acting one; the pages after them take only
// acting pads. Until a page has chosen, the first pad pressed is made the
// acting one as the main menu would; a run without pads changes nothing.
bool sStartPadChosen = false;

bool IsPadPressed(const Platform::PadState& state) {
  if (state.buttons != 0) return true;
  for (uint8_t value : state.analogue)
    if (value != 0) return true;
  return false;
}

void ChooseStartPad() {
  if (sStartPadChosen || GetFrontEndStartState() == nullptr) return;
  ControllerPortManager& ports = ControllerPortManager::Get();
  if (ports.GetActiveMask() != 0) {
    sStartPadChosen = true;
    return;
  }
  for (int32_t port = 0; port < Platform::kPadPorts; ++port) {
    Platform::PadState state;
    if (!Platform::GetPadState(port, &state) || !IsPadPressed(state)) continue;
    ports.Clear();
    ports.Add(port);
    sStartPadChosen = true;
    DebugPrintf("Host: pad %d acts in the front end (--frontend-state skipped the menu that would choose it)\n",
                static_cast<int>(port));
    return;
  }
}

// Every frame the game presents is one frame of the run, whoever drew it:
// the main loop's turn, a modal box's own loop, the loading thread. Each is
// counted for the frame limit and the pad script, gets its state-hash line
// and its screenshot.
void HostFramePresented() {
  const uint32_t frame = ++sFramesRun;
  PrintStateHashLine(frame);
  SaveHostScreenshot(frame);
  ReportRideFrame(frame);
}

// A modal box runs frames of its own, outside the main loop's turns: each
// steps the host's clock and pad script as a turn does, and the box ends
// when the host wants to stop (a closed window, the frame limit reached).
bool HostModalFrame() {
  EndHostLoopTurn();
  const bool limit = HostLoopTurn(sFramesRun);
  if (!limit) HostFramePresented();
  return limit || HostWindowCloseRequested();
}

// The loading thread's frames. The world stands still while the main thread
// loads: their state-hash lines hold the last hash taken, and the pad
// script steps for them once the thread has stopped.
uint32_t sLoadingFramesOwed = 0;

// A mission that cannot run: the game goes back to the menus by itself; a
// headless run, with no player to choose another, ends with its code.
void CheckMissionFailure() {
  char failure[512];
  if (!GetGameSession().TakeMissionFailure(failure, sizeof failure)) return;
  if (HostWindowShown()) {
    DebugPrintf("Mission: %s; the game goes back to the menus\n", failure);
    return;
  }
  ReportHostFailure(kExitMission, "the mission cannot run: %s", failure);
  RequestHostLoopEnd();
}

bool LoadingFrameDue() { return HostFrameDue(sFramesRun); }

void LoadingFramePresented() {
  const uint32_t frame = ++sFramesRun;
  ++sLoadingFramesOwed;
  PrintHeldStateHashLine(frame);
  SaveHostScreenshot(frame);
}

void LoadingStopped() {
  StepHostPadScript(sLoadingFramesOwed);
  sLoadingFramesOwed = 0;
}

// On the virtual clock each start of the loading thread shows this many
// frames (a load takes no time there): the first presents the picture before
// it, the others the page. Few, so that the pad scripts' presses after a
// door transition still land where they were meant to.
constexpr uint32_t kFixedLoadingFrames = 4;

void InstallLoadingHost() {
  LoadingScreenHost host;
  host.fixedFrames = HostLoopIsVirtual() ? kFixedLoadingFrames : 0;
  host.frameDue = &LoadingFrameDue;
  host.framePresented = &LoadingFramePresented;
  host.stopped = &LoadingStopped;
  cLoadingScreen::SetHost(&host);
  HoldStateHash();
}

char sArchiveHeaderName[kArchiveHeaderNameBytes] = "archive.xml";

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
  DebugPrintf("Start-up: file systems HOST (the content folder, D:) and MEM registered\n");
}

// The fatal report of a mount that fails, kept so that the host can say what
// to do; the report itself is already printed.
char sFatalLine[kFatalMessageBytes];

void KeepFatalLine(const char* line) { strncopyz(sFatalLine, line, kFatalMessageBytes - 1); }

// Step 4. False, with the failure reported, when the archive cannot be used:
// its header is missing or unreadable, its data file is missing, foreign or
// incomplete, or records lie outside the data file.
bool MountContentArchive() {
  const char* header = sArchiveHeaderName;
  sFatalLine[0] = '\0';
  // The host's one line below says what the framed report would.
  const FatalStopHook previous = SetFatalStopHook(&KeepFatalLine);
  const bool framed = ShowFatalFrame(false);
  cArchiveFileSystem* archive = MountArchive(cFileSystemManager::Instance(), header);
  ShowFatalFrame(framed);
  SetFatalStopHook(previous);

  constexpr const char* kRemedy = "rebuild it with tools/make_content.py, or run with -noarchive to read loose files";
  if (archive == nullptr && !cFileSystemManager::Instance()->Exists(header)) {
    ReportHostFailure(kExitArchive,
                      "no archive header '%s' in the content folder; make the demo content with "
                      "tools/make_content.py, or run with -noarchive to read loose files",
                      header);
    return false;
  }
  if (archive == nullptr && sFatalLine[0] != '\0') {
    // "FATAL: " and the message, with its line end. Bytes read from a
    // damaged file are no text: anything but printable ASCII shows as '?'.
    char* message = std::strncmp(sFatalLine, "FATAL: ", 7) == 0 ? sFatalLine + 7 : sFatalLine;
    message[std::strcspn(message, "\n")] = '\0';
    for (char* c = message; *c != '\0'; ++c)
      if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7E) *c = '?';
    // The data file's name is the message's quoted text.
    char dataFile[kFatalMessageBytes] = "";
    if (const char* open = std::strchr(message, '\'')) {
      strncopyz(dataFile, open + 1, kFatalMessageBytes - 1);
      dataFile[std::strcspn(dataFile, "'")] = '\0';
    }
    if (std::strncmp(message, "Could not read Magic", 20) == 0 && dataFile[0] != '\0' &&
        !cFileSystemManager::Instance()->Exists(dataFile)) {
      ReportHostFailure(kExitArchive, "the archive '%s' cannot be used: its data file '%s' is missing; %s", header,
                        dataFile, kRemedy);
    } else {
      ReportHostFailure(kExitArchive, "the archive '%s' cannot be used (%s); %s", header, message, kRemedy);
    }
    return false;
  }
  if (archive == nullptr) {
    ReportHostFailure(kExitArchive, "'%s' is not a readable archive header (neither its XML nor its binary form); %s",
                      header, kRemedy);
    return false;
  }
  const Store& store = archive->GetStore();
  if (store.GetBadRecordCount() > 0) {
    ReportHostFailure(kExitArchive, "%d of the %d files of the archive '%s' lie outside its data file '%s'; %s",
                      static_cast<int>(store.GetBadRecordCount()), static_cast<int>(store.GetFileCount()), header,
                      store.GetDataFileName(), kRemedy);
    return false;
  }
  DebugPrintf(
      "Start-up: archive header %s mounted as ARCHIVE, the default file system (%d files in the data file %s)\n",
      header, static_cast<int>(store.GetFileCount()), store.GetDataFileName());
  DebugTrace(
      "Start-up: files the archive holds are read from it; loose copies of them in the content folder are not "
      "read (use -noarchive to read loose files, or tools/make_content.py --pack to pack them again)\n");
  return true;
}

void LoadSettings() {
  ResetGlobalTweaks();
  if (GlobalSettings::Load()) {
    DebugPrintf("Start-up: tweaks read from %s\n", kSettingsFileName);
  } else if (!cFileSystemManager::Instance()->Exists(kSettingsFileName)) {
    DebugPrintf("Start-up: no %s; every tweak keeps its default\n", kSettingsFileName);
  } else {
    DebugPrintf(
        "Start-up: %s did not give every tweak (see the report above); the tweaks it did not give keep their "
        "defaults\n",
        kSettingsFileName);
  }
}

// The script's own error report goes to the Lua print output; start-up
// carries on either way.
const char* RunScript(const char* fileName) {
  DebugPrintf("Start-up: running %s\n", fileName);
  const char* error = DoScript(fileName, 0);
  if (error != nullptr) DebugPrintf("Start-up: %s failed (%s); start-up carries on\n", fileName, error);
  return error;
}

// Step 19. A script that never returns stops start-up here: the line before
// it names the script.
void RunStartupScript() {
  DebugPrintf("Start-up: running the start-up script %s; it is to request the first top-level state\n",
              GetStartupScriptName());
  const char* error = DoScript(GetStartupScriptName(), 0);
  if (error == nullptr) return;
  // The loader's own text for a file it cannot read: "cannot read NAME: why".
  const char* why = std::strncmp(error, "cannot read ", 12) == 0 ? std::strstr(error, ": ") : nullptr;
  if (why != nullptr) {
    ReportHostFailure(kExitStartupScript,
                      "the start-up script '%s' cannot be read from the %s (%s); name a script of the content with "
                      "-script NAME",
                      GetStartupScriptName(),
                      GetArchiveSwitch() != 0 ? "archive or the content folder" : "content folder", why + 2);
  } else {
    ReportHostFailure(kExitStartupScript,
                      "the start-up script '%s' failed: %s; fix the script or name another with -script NAME",
                      GetStartupScriptName(), error);
  }
}

int32_t QueueStartupMessageHook(const char* text) { return QueueStartupMessage(text); }

void MakeLuaStates() {
  ClearLuaGuardFlags();
  SetLuaRegistrar(&RegisterScriptBindings);
  SetScriptMoviePlayer(&PlayMovie);
  for (int32_t index = 0; index < kLuaStateCount; ++index) {
    if (!InitLuaState(index)) DebugPrintf("Start-up: Lua state %d could not be made\n", index);
  }
  DebugTrace("Start-up: Lua states 0 and 1 made\n");
}

// Each "ObjectListSizes" value goes to the list it names: the file keeps the
// smashed-body pool's size last, Init takes it between Smashing and
// ProcessInputs.
void InitObjectLists() {
  const GlobalTweaks& t = GetGlobalTweaks();
  const bool made =
      ObjectList::Init(t.mObjectListSize_Object, t.mObjectListSize_Physical, t.mObjectListSize_PhysicalStatic,
                       t.mObjectListSize_PhysicalDynamic, t.mObjectListSize_PhysicalScripted, t.mObjectListSize_Vehicle,
                       t.mObjectListSize_Render, t.mObjectListSize_Colliding, t.mObjectListSize_Smashing,
                       t.mSmashingBodyPoolSize, t.mObjectListSize_ProcessInputs, t.mObjectListSize_Kill);
  InstallWorldSimClient();
  if (made) {
    DebugTrace(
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
  DebugTrace("Start-up: background loader started (%d job records)\n", loader->GetJobCount());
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
  // The world reserve lets every entity the PhysicalDynamic list can hold
  // rest on the level at once, whatever the pair contacts take.
  const int32_t worldReserve = BodyContact::WorldReserveFor(GetGlobalTweaks().mObjectListSize_PhysicalDynamic);
  if (!BodyContact::InitPool(kBodyContactRecords, worldReserve)) {
    DebugPrintf("Start-up: the body contact pool (%d records) could not be made\n",
                static_cast<int>(kBodyContactRecords + worldReserve));
  }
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
  // Each step above traces what it made and says what failed.
  DebugPrintf(
      "Start-up: game systems set up (fonts, Lua states, render lists, animation, object lists, movies, "
      "background loader)\n");
}

void SetArchiveHeaderName(const char* name) {
  if (name != nullptr && std::strlen(name) < sizeof sArchiveHeaderName) {
    strncopyz(sArchiveHeaderName, name, kArchiveHeaderNameBytes - 1);
  }
}

int32_t GameMain(int32_t count, const char* const* arguments) {
  ParseCommandLine(count, arguments);
  ReportIgnoredWords(count, arguments);
  DebugPrintf("Start-up: console kind %d (%s), start-up script %s, archive %s\n", ConsoleKind,
              ConsoleKindName(ConsoleKind), GetStartupScriptName(),
              GetArchiveSwitch() != 0 ? "on" : "off (-noarchive)");

  new cHandleTable(kHandleTableSlots);
  // The particle classes registered themselves before main; naming their
  // registration here keeps it in the statically linked program.
  RegisterParticleClasses();
  MountFileSystems();
  if (GetArchiveSwitch() != 0 && !MountContentArchive()) return 1;

  LoadSettings();

  StartDisplay();
  CreateProfileManager();
  InitGameSystems();

  StartSoundSystem();
  RunScript("scripts/soundlook.lua");
  CreateSoundCueDatabase();
  RunScript("scripts/soundsetup.lua");
  if (TrickTable* tricks = TrickTable::Create()) {
    if (tricks->Load()) {
      DebugPrintf("Start-up: trick table made, read from Settings/Tricks.xml\n");
    } else if (!cFileSystemManager::Instance()->Exists("Settings/Tricks.xml")) {
      DebugPrintf("Start-up: trick table made, Settings/Tricks.xml missing: the defaults stand\n");
    } else {
      DebugPrintf(
          "Start-up: trick table made, but Settings/Tricks.xml could not be read (see the report above): the "
          "tricks it did not give keep their defaults\n");
    }
  }

  InitSinTable();
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->Restart();
  CreateTopLevelStates(&sInGame, &sFrontEnd);
  InstallLoadingScreen();
  CreateHudMessageSlot();

  RunStartupScript();
  // The host's --frontend-state walks the menus from that state: the front
  // end replaces what the start-up script requested first.
  if (GetFrontEndStartState() != nullptr && sFrontEnd != nullptr) {
    DebugPrintf("Start-up: the front end starts at %s (--frontend-state)\n", GetFrontEndStartState());
    // The press-start page that loads the save is skipped: a valid save is
    // loaded without its dialog, so the pages show and keep the player's.
    char outcome[320];
    LoadProfilesAtStartupAndApply(outcome, sizeof(outcome));
    DebugPrintf("Start-up: profiles: %s\n", outcome);
    // The briefing and the toybox show the level and mission the map chose.
    if (sHostProgress) ApplyHostProgress();
    GameStateMachine::RequestState(sFrontEnd);
  } else if (sHostPlayers > 1 && sInGame != nullptr) {
    // --players=N: the demo mission's party script of that many players,
    // each on its own pad and viewport, at once.
    char script[64];
    std::snprintf(script, sizeof script, "Levels/Demo/Scripts/DemoParty%d.luc", static_cast<int>(sHostPlayers));
    SetMissionScript(script);
    GameSetup& setup = GetGameSetup();
    setup.mPlayerCount = sHostPlayers;
    PlayerSelection& rider = setup.mSelections[0];
    if (rider.GetVehicleName() == nullptr) {
      rider.SetVehicleName("TestDirtBike");
      rider.mVehicleClass = kVehicleClassMotorbike;
      rider.mControllerType = kControllerPad;
    }
    DebugPrintf("Start-up: %d local players enter %s at once (--players)\n", static_cast<int>(sHostPlayers), script);
    ApplyHostMission();
    // A party game with a results table, played by several local players, is
    // the multiplayer choice as the front end's menu makes it: its end shows
    // the table rather than leaving for the statistics.
    const int32_t type = setup.mMissionType;
    if (type == kMissionTypeTag || type == kMissionTypeTheft || type == kMissionTypeStuntContest ||
        type == kMissionTypeRace || type == kMissionTypeMultiplayerStuntContest || type == kMissionTypeCrashGrab) {
      CurrentGameMode = kGameModeMultiplayer;
      GetHudSwitches().mGameMode = kGameModeMultiplayer;
      DebugTrace("Start-up: mission type %d for %d players: the multiplayer choice\n", static_cast<int>(type),
                 static_cast<int>(sHostPlayers));
    }
    GameStateMachine::RequestState(sInGame);
  } else if ((sSkipMenus || sHostPlayers == 1) && sInGame != nullptr) {
    ApplyHostMission();
    ApplyHostCredits();
    DebugTrace("Start-up: the game starts at once with %s (--skip-menus)\n", GetMissionScript());
    if (sHostProgress) ApplyHostProgress();
    // No vehicle select page runs: the demo dirt bike on pad 0 stands in
    // for its choice.
    PlayerSelection& rider = GetGameSetup().mSelections[0];
    if (rider.GetVehicleName() == nullptr) {
      rider.SetVehicleName("TestDirtBike");
      rider.mVehicleClass = kVehicleClassMotorbike;
      rider.mControllerType = kControllerPad;
    }
    GameStateMachine::RequestState(sInGame);
  }

  StartHostDebugDraw();
  DebugPrintf("Start-up: done; entering the main loop\n");
  ModalHooks modal = GetModalHooks();
  modal.hostFrame = HostModalFrame;
  // The closing frame steps and counts as a box's frame; the box closes
  // whatever the host would answer.
  modal.hostCloseFrame = [] { HostModalFrame(); };
  SetModalHooks(&modal);
  sFramesRun = 0;
  BeginHostLoop();
  InstallLoadingHost();
  while (GameStateMachine::IsRunning() != nullptr) {
    // A closed window, the host's frame limit or a stop signal asks for no
    // state: the current one exits and the loop ends.
    const bool limit = HostLoopTurn(sFramesRun);
    if (HostWindowCloseRequested() || limit) GameStateMachine::RequestState(nullptr);
    ChooseStartPad();
    GameStateMachine::Tick();
    StepHostInspector();
    CheckMissionFailure();
    EndHostLoopTurn();
    // The turn that only runs the last state's Exit is no frame, nor one
    // whose modal or loading frames reached the limit.
    if (!limit && HostFrameDue(sFramesRun)) HostFramePresented();
  }
  const uint32_t frames = sFramesRun;
  StopHostDebugDraw();
  ReportRideSummary(frames);
  ReportScreenshotsNotTaken(frames);
  DebugPrintf("Main loop: ended after %u frames; shutting down\n", frames);

  // The level the scripts loaded goes as the game session's unload lets it go.
  GetGameSession().UnloadLevel();
  ShutdownLoadingScreen();
  DestroyHudMessageSlot();
  DestroyProfileManager();
  TrickTable::Destroy();
  ReplayRecorder::Uninitialise();
  DestroySoundCueDatabase();
  delete sInGame;
  sInGame = nullptr;
  delete sFrontEnd;
  sFrontEnd = nullptr;
  if (GetHostExitCode() == kExitDone) {
    DebugPrintf("Shutdown: done\n");
  } else {
    DebugPrintf("Shutdown: done; exit code %d for the failure reported above\n", static_cast<int>(GetHostExitCode()));
  }
  return 1;
}

void SetSkipMenus(bool skip) { sSkipMenus = skip; }
void SetHostProgress(bool on) { sHostProgress = on; }
void SetHostCredits(bool credits) { sHostCredits = credits; }
void SetHostPlayers(int32_t players) { sHostPlayers = players >= 1 && players <= 4 ? players : 0; }

void SetHostMission(const char* mission, int32_t missionType, int32_t laps) {
  sHostMission = mission;
  sHostMissionType = missionType;
  sHostLaps = laps;
}

void SetHostMinutes(int32_t minutes) { sHostMinutes = minutes; }

void PlayMovie(const char* name) {
  char path[kMoviePathBytes];
  if (!BuildMoviePath(name, Stopwatch::GetRefreshRate(), path)) return;
  PauseSoundForMovie();
  BeginHostMovie();
  PlayMovieFullScreen(path);
  EndHostMovie();
  ResumeSoundAfterMovie();
}
