// The front-end mode: entry, the paced frame, the exit, the first state and
// the game start.
#include "frontend/spine/cFrontEnd.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "Platform/Language.h"
#include "Platform/System.h"
#include "anim/AnimController.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "core/files/Files.h"
#include "frontend/loading/Loading.h"
#include "frontend/spine/FrontEndWords.h"
#include "frontend/spine/cFrontEndState.h"
#include "frontend/spine/cStateMachine.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/movie/Movie.h"
#include "worldfx/view/DebugOverlay.h"

namespace {

// Runs the menus as one top-level state. Init clears the visit's shared words, builds the state
// machine and lets ChooseFirstFrontEndState fill it. Frame then takes the paced time from
// LimitFrame and passes it through animation, display, machine and sound, and Shutdown undoes the
// visit. SetFrontEndStartState has an effect only if it is called before Init, while
// FrontEndEntryReason, written by StartFrontEndGame, carries the place to return to from one visit
// to the next.
constexpr const char* kCallNames[] = {
    "ResetDeviceStates", "LoadParticles",
    "DeleteParticles",   "PollPads",
    "Present",           "Yield",
    "AnimUpdateAll",     "UpdateControllerPorts",
    "AnimPostUpdateAll", "ResetRenderStates",
    "ClearTarget",       "UpdateDisplay",
    "RenderDisplay",     "RenderDebugOverlay",
    "CallFrameHook",     "PlayMovie",
    "SetSlowMoOff",      "UpdateGameSound",
    "UpdateSoundTree",   "UpdateMovieTextures",
    "StopMusic",         "SoundModeChange",
    "UnbindTextures",    "ClearPresentFlag",
    "SetPresentFlag",    "DeleteAllObjects",
    "RestartStopwatch",
};
// The names are looked up by the enum's value, so this stops a build where one list has grown
// without the other. It compares counts only: two names in the wrong order still pass.
static_assert(sizeof kCallNames / sizeof kCallNames[0] == size_t(FrontEndCall::kCount));

constexpr int32_t kParticleSystems = 30;
constexpr const char* kParticleFile = "Settings\\FEParticles.xml";
constexpr uint32_t kClearAll = 7;
constexpr float kShutdownSoundStep = 0.1f;  // seconds

// Used by a cFrontEnd that is given no services of its own. It has static storage, so nobody
// deletes it.
FrontEndServices sServices;
cFrontEnd* sFrontEnd = nullptr;
// Null means the boot choice. Otherwise it points at kQuickLoadStateName or at an entry of the
// state table, not at the caller's text, which is why ChooseFirstFrontEndState can look it up by
// pointer.
const char* sStartStateName = nullptr;
ParticleManager* sParticles = nullptr;
ParticleSystemLoader* sParticleLoader = nullptr;

// An earlier pair is deleted first, so entering again does not leak it.
void LoadParticles() {
  delete sParticleLoader;
  delete sParticles;
  sParticles = new (std::nothrow) ParticleManager(kParticleSystems);
  sParticleLoader = new (std::nothrow) ParticleSystemLoader();
  // A missing file leaves the front end without particle systems, silently.
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (sParticleLoader != nullptr && files != nullptr && files->Exists(kParticleFile)) {
    sParticleLoader->LoadFile(kParticleFile);
  }
}

// The pointers go back to null because this runs twice in a normal exit, from Shutdown and again
// from the destructor. The second run deletes nothing.
void DeleteParticles() {
  delete sParticleLoader;
  sParticleLoader = nullptr;
  delete sParticles;
  sParticles = nullptr;
}

// The boot choice: the string table of the console's language, then the
// legal screen, or the language page on a European build whose console
// speaks none of the five.
int32_t ChooseBootState() {
  const uint32_t console = Platform::GetConsoleLanguage();
  int32_t language = 0;
  bool known = true;
  switch (console) {
    case Platform::kLanguageEnglish: language = 0; break;
    case Platform::kLanguageGerman: language = 3; break;
    case Platform::kLanguageFrench: language = 2; break;
    case Platform::kLanguageSpanish: language = 4; break;
    case Platform::kLanguageItalian: language = 5; break;
    // An unlisted language keeps index 0, so a build that is not European goes on in English.
    default: known = false; break;
  }
  // Set even when the language page follows, so GameLanguage holds a valid index until the player
  // picks one.
  GameLanguage = language;
  // Leaves before a string table is loaded here. State 0 is the language page and state 5 below
  // the legal screen: a German console gets language 3, table 3 and state 5.
  if (GetGlobalTweaks().mbIsEuroVersion != 0 && !known) return 0;
  LoadStringTableLanguage(language);
  return 5;
}

}  // namespace

const char* GetFrontEndCallName(FrontEndCall call) {
  const int32_t index = static_cast<int32_t>(call);
  return index >= 0 && index < static_cast<int32_t>(FrontEndCall::kCount) ? kCallNames[index] : "?";
}

FrontEndServices::~FrontEndServices() = default;

// Subsystems reached through a pointer that can be null are skipped when absent, so a frame still
// runs without pads, display or movies. There is no default case, which lets a compiler that
// checks enum switches point out a new call that is not handled here.
void FrontEndServices::Run(FrontEndCall call, float seconds) {
  DisplayManager* display = DisplayManager::Get();
  switch (call) {
    case FrontEndCall::kResetDeviceStates: Renderer::InitDeviceStates(); return;
    case FrontEndCall::kLoadParticles: LoadParticles(); return;
    case FrontEndCall::kDeleteParticles: DeleteParticles(); return;
    case FrontEndCall::kPollPads:
      if (PadManager* pads = GetPadManager()) pads->Poll(nullptr);
      return;
    case FrontEndCall::kPresent: Renderer::Present(); return;
    case FrontEndCall::kYield: Platform::YieldThread(); return;
    case FrontEndCall::kAnimUpdateAll: AnimController::UpdateAll(seconds); return;
    case FrontEndCall::kUpdateControllerPorts: ControllerPortManager::Get().Update(seconds); return;
    case FrontEndCall::kAnimPostUpdateAll: AnimController::PostUpdateAll(seconds); return;
    case FrontEndCall::kResetRenderStates: Renderer::ResetRenderStates(); return;
    case FrontEndCall::kClearTarget:
      if (display != nullptr) display->ClearTarget(kClearAll);
      return;
    case FrontEndCall::kUpdateDisplay:
      if (display != nullptr) display->Update(seconds);
      return;
    case FrontEndCall::kRenderDisplay:
      if (display != nullptr) display->Render();
      return;
    case FrontEndCall::kRenderDebugOverlay: DebugOverlay::Render(); return;
    case FrontEndCall::kCallFrameHook: Renderer::CallFrameHook(); return;
    // Reads the name at the time of the call, so Frame may clear PendingMovieName only afterwards.
    case FrontEndCall::kPlayMovie: PlayFrontEndMovie(PendingMovieName); return;
    case FrontEndCall::kSetSlowMoOff: GetGameSoundSystem()->SetSlowMo(1.0f, 1.0f); return;
    case FrontEndCall::kUpdateGameSound: GetGameSoundSystem()->Update(seconds); return;
    case FrontEndCall::kUpdateSoundTree: GameSoundSystem::SoundManagerUpdate(); return;
    case FrontEndCall::kUpdateMovieTextures:
      if (cMPEGManager* movies = GetMPEGManager()) movies->Update();
      return;
    case FrontEndCall::kStopMusic: MusicPlayer::StopMusic(); return;
    case FrontEndCall::kSoundModeChange: GetGameSoundSystem()->ModeChangeHook(); return;
    case FrontEndCall::kUnbindTextures: Renderer::UnbindAllTextures(); return;
    case FrontEndCall::kClearPresentFlag: Renderer::ClearFramePresentFlag(); return;
    case FrontEndCall::kSetPresentFlag: Renderer::SetFramePresentFlag(); return;
    case FrontEndCall::kDeleteAllObjects:
      if (display != nullptr) display->DeleteAllObjects();
      return;
    case FrontEndCall::kRestartStopwatch:
      if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->Restart();
      return;
    case FrontEndCall::kCount: return;
  }
}

// Without a stopwatch each tick is 0, which LimitFrame treats as a clock standing still.
float FrontEndServices::TickStopwatch() {
  Stopwatch* frame = Renderer::GetFrameStopwatch();
  return frame != nullptr ? frame->Update() : 0.0f;
}

void FrontEndServices::SetFrameTime(float seconds) {
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->SetDelta(seconds);
}

// At a refresh rate of 60 this gives 1/60, about 0.0167 seconds.
float FrontEndServices::GetRefreshPeriod() { return 1.0f / static_cast<float>(Stopwatch::GetRefreshRate()); }

// mpServices is never null after this. Services passed in stay the caller's and must outlive every
// Run. Only the first instance registers itself for GetFrontEnd.
cFrontEnd::cFrontEnd(FrontEndServices* services) : mpServices(services != nullptr ? services : &sServices) {
  if (sFrontEnd == nullptr) sFrontEnd = this;
}

// Deletes the particles directly instead of through mpServices, so the destructor does not depend
// on the services object still being there.
cFrontEnd::~cFrontEnd() {
  ActiveTopLevelMode = 0;
  delete mpMachine;
  mpMachine = nullptr;
  DeleteParticles();
  if (sFrontEnd == this) sFrontEnd = nullptr;
}

cFrontEnd* GetFrontEnd() { return sFrontEnd; }

void cFrontEnd::Init() {
  PendingMovieName[0] = '\0';
  MoviePlayedFlag = 0;
  // Must be cleared before the first state is chosen, because ChooseFirstFrontEndState sets it to
  // 1 on a return from the game.
  PortWatchEnabled = 0;
  Run(FrontEndCall::kResetDeviceStates);
  Run(FrontEndCall::kLoadParticles);
  delete mpMachine;
  mpMachine = new (std::nothrow) cStateMachine(kFrontEndMachineName);
  // The visit goes on without a machine: ChooseFirstFrontEndState deletes the state it made, and
  // Frame skips input and update.
  if (mpMachine == nullptr) DebugPrintf("Front end: no memory for the state machine; the menus stay empty\n");
  // A first state that leaves at once (the credits) asks for the game while
  // the front end is still entering, and the main loop would make the game
  // current without its Enter: the request waits for the first frame.
  TopLevelState* entering = GameStateMachine::GetPendingState();
  mpHeldState = nullptr;
  ChooseFirstFrontEndState(mpMachine);
  TopLevelState* asked = GameStateMachine::GetPendingState();
  // With the credits as first state, the request becomes the game, which differs from the one
  // noted before, so it is held and the earlier request put back. When the first state asks for
  // nothing, both are equal and nothing is held.
  if (asked != entering && asked != nullptr) {
    mpHeldState = asked;
    GameStateMachine::RequestState(entering);
  }
  Run(FrontEndCall::kRestartStopwatch);
  Run(FrontEndCall::kSetPresentFlag);
  ActiveTopLevelMode = 1;
  // The tick's result is dropped on purpose: it swallows the time since the restart, and the frame
  // time then starts from 0.
  mpServices->TickStopwatch();
  mpServices->SetFrameTime(0.0f);
  mFrameTime = 0.0f;
}

// Adds up ticks until one refresh period has passed. With a period of 0.0167, a first tick of
// 0.010 and two waits of 0.004 return 0.018. A frame that already took 0.050 does not wait and
// returns 0.050, as there is no upper limit.
float cFrontEnd::LimitFrame() {
  const float period = mpServices->GetRefreshPeriod();
  float total = mpServices->TickStopwatch();
  int32_t still = 0;
  while (total < period) {
    Run(FrontEndCall::kYield);
    const float tick = mpServices->TickStopwatch();
    total += tick;
    // A clock that stands still (the host's virtual clock within a turn)
    // would hold the frame for ever: it gives one period instead.
    still = tick > 0.0f ? 0 : still + 1;
    // Only zero ticks in a row count, since a positive one sets still back to 0. At the third, the
    // total becomes exactly one period, whatever had been gathered.
    if (still >= kStillTicks) {
      total = period;
      break;
    }
  }
  // The last tick covers only the last wait, so the whole sum is written back as the frame's time.
  mpServices->SetFrameTime(total);
  return total;
}

void cFrontEnd::Frame() {
  // The first turn only passes on the held request; nothing is polled, drawn or updated.
  if (mpHeldState != nullptr) {
    GameStateMachine::RequestState(mpHeldState);
    mpHeldState = nullptr;
    return;
  }
  Run(FrontEndCall::kPollPads);
  // Shows what the previous turn drew. This turn's image is drawn below, after the wait.
  Run(FrontEndCall::kPresent);
  const float dt = LimitFrame();
  mFrameTime = dt;
  Run(FrontEndCall::kAnimUpdateAll, dt);
  if (PortWatchEnabled != 0) Run(FrontEndCall::kUpdateControllerPorts, dt);
  Run(FrontEndCall::kAnimPostUpdateAll, dt);
  if (mpMachine != nullptr) mpMachine->HandleInput();
  Run(FrontEndCall::kResetRenderStates);
  Run(FrontEndCall::kClearTarget);
  Run(FrontEndCall::kUpdateDisplay, dt);
  Run(FrontEndCall::kRenderDisplay);
  Run(FrontEndCall::kRenderDebugOverlay);
  // Runs after the drawing, so a page changed here is first drawn in the next turn.
  if (mpMachine != nullptr) mpMachine->Update(dt);
  Run(FrontEndCall::kCallFrameHook);
  // Tested after the machine's update, so a movie that a new state asks for plays in the same
  // turn.
  if (PendingMovieName[0] != '\0') {
    Run(FrontEndCall::kPlayMovie);
    MoviePlayedFlag = 1;
    PendingMovieName[0] = '\0';
  }
  Run(FrontEndCall::kSetSlowMoOff);
  Run(FrontEndCall::kUpdateGameSound, dt);
  Run(FrontEndCall::kUpdateSoundTree);
  Run(FrontEndCall::kUpdateMovieTextures, dt);
}

void cFrontEnd::Shutdown() {
  Run(FrontEndCall::kStopMusic);
  Run(FrontEndCall::kSoundModeChange);
  // Frame no longer runs to move the sound on, so the stop and the mode change get one fixed step
  // here.
  Run(FrontEndCall::kUpdateGameSound, kShutdownSoundStep);
  Run(FrontEndCall::kUpdateSoundTree);
  // States are built with pointers into the names table, so the machine goes before the table. If
  // a dying state has already freed a table marked for release, FreeFrontEndTable finds only null
  // entries and clears the mark.
  delete mpMachine;
  mpMachine = nullptr;
  FreeFrontEndTable();
  Run(FrontEndCall::kUnbindTextures);
  Run(FrontEndCall::kClearPresentFlag);
  Run(FrontEndCall::kDeleteAllObjects);
  // The doors that closed behind the last page locked the pad translators;
  // the game's pages (the pause menu) read the same translators.
  LockFrontEndInput(false);
  ActiveTopLevelMode = 0;
  Run(FrontEndCall::kDeleteParticles);
}

void StartFrontEndGame(int32_t reason) {
  DebugPrintf("Front end: leaving for the game (entry reason %d to come back with)\n", int(reason));
  FrontEndEntryReason = reason;
  // The HUD and the pause menu read the mode from the session's switches.
  if (CurrentGameMode >= 0) GetHudSwitches().mGameMode = CurrentGameMode;
  // Only marks the table: the state that called this is still alive and its name may lie there.
  MarkFrontEndTableForRelease();
  cInGame* game = GetInGame();
  if (game == nullptr) DebugPrintf("Front end: there is no in-game state to start the game in\n");
  GameStateMachine::RequestState(game);
}

bool SetFrontEndStartState(const char* name) {
  if (name == nullptr) {
    sStartStateName = nullptr;
    return true;
  }
  // Names are taken whatever their case, as the command line's words are.
  if (strcasecmp(name, kQuickLoadStateName) == 0) {
    sStartStateName = kQuickLoadStateName;
    return true;
  }
  // The search gives back the table's own pointer, and the nameless entry is passed over.
  for (int32_t i = 0; i < kFrontEndStateCount; ++i) {
    const char* entry = GetFrontEndStateTableName(i);
    if (entry != nullptr && strcasecmp(entry, name) == 0) {
      sStartStateName = entry;
      return true;
    }
  }
  return false;
}

const char* GetFrontEndStartState() { return sStartStateName; }

void ChooseFirstFrontEndState(cStateMachine* machine) {
  cFrontEndState* first = nullptr;
  GameSetup& setup = GetGameSetup();
  switch (FrontEndEntryReason) {
    case kEntryProgramStart:
      if (sStartStateName != nullptr && std::strcmp(sStartStateName, kQuickLoadStateName) == 0) {
        first = new (std::nothrow) cQuickLoadState(kQuickLoadStateName);
      } else if (sStartStateName != nullptr) {
        int32_t index = 0;
        while (index < kFrontEndStateCount && GetFrontEndStateTableName(index) != sStartStateName) ++index;
        // If the search found nothing, index equals the state count, and CreateByIndex answers
        // that with null.
        first = cFrontEndState::CreateByIndex(index, nullptr);
      } else {
        first = cFrontEndState::CreateByIndex(ChooseBootState(), nullptr);
      }
      break;
    case kEntryVehicleSelect: first = cFrontEndState::CreateByIndex(kFrontEndStateVehicleSelect, nullptr); break;
    // This name is not in the names table, so FindStateIndex gives -1 for the state, and the next
    // state sees -1 as the previous index.
    case kEntryMainMenu:
      // Made as the main menu, named as the mission select, which has no
      // index of its own.
      first = new (std::nothrow) cFrontEndState(10, "ID_MISSIONSELECT_STATE", 0);
      break;
    case kEntryQuickLoad: first = new (std::nothrow) cQuickLoadState(kQuickLoadStateName); break;
    case kEntryGlobalAssault: first = cFrontEndState::CreateByIndex(kFrontEndStateStoryMap, nullptr); break;
    // The message only carries two numbers into CreateByIndex, which copies them. Level 4 and slot
    // 1 with source 2 give the page the ints 2, 4, 1.
    case kEntryLevelStats: {
      cDisplayMessage message;
      message.mIntData1 = static_cast<uint32_t>(setup.mLevel);
      message.mIntData2 = static_cast<uint32_t>(setup.mMissionSlot);
      first = cFrontEndState::CreateByIndex(kFrontEndStateLevelStats, &message, 2);
      break;
    }
    case kEntryMultiplayerGameSelect:
      first = cFrontEndState::CreateByIndex(kFrontEndStateMultiplayerGameSelect, nullptr);
      break;
    default: DebugPrintf("Front end: unknown entry reason %d; no first state\n", int(FrontEndEntryReason)); break;
  }
  // At program start the press-start state turns the port watch on. A return from the game does
  // not pass through it, so it happens here.
  if (FrontEndEntryReason != kEntryProgramStart) PortWatchEnabled = 1;
  if (first == nullptr) return;
  DebugPrintf("Front end: entered (reason %d) at %s\n", int(FrontEndEntryReason), first->GetName());
  // The machine owns the state once it accepts it. Without a machine, or on a refusal, it is still
  // ours to delete.
  if (machine == nullptr || !machine->ChangeState(first)) delete first;
}
