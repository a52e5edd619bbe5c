// cFrontEnd: the top-level state that runs the menus. Entering it builds
// the front-end machine and picks the first state from the entry reason;
// each main-loop turn runs one front-end frame, paced to the display's
// refresh; leaving it tears the menus down.
//
// Rules:
// - One instance, made by the start-up (GetFrontEnd reaches it).
// - Every call into another subsystem goes through FrontEndServices, so
//   that tests record the frame's order with a fake.
// - The limiter waits by yielding; a clock that stands still (the host's
//   virtual clock between turns) gives one refresh period.
// - Main thread only.
#pragma once

#include <cstdint>

#include "core/shell/Shell.h"

class cStateMachine;

enum class FrontEndCall : int32_t {
  kResetDeviceStates,  // Renderer::InitDeviceStates
  kLoadParticles,      // ParticleManager (30) and loader, Settings\FEParticles.xml
  kDeleteParticles,
  kPollPads,
  kPresent,
  kYield,  // the limiter's wait
  kAnimUpdateAll,
  kUpdateControllerPorts,
  kAnimPostUpdateAll,
  kResetRenderStates,
  kClearTarget,  // flags 7
  kUpdateDisplay,
  kRenderDisplay,
  kRenderDebugOverlay,
  kCallFrameHook,
  kPlayMovie,  // PendingMovieName
  kSetSlowMoOff,
  kUpdateGameSound,
  kUpdateSoundTree,
  kUpdateMovieTextures,
  kStopMusic,
  kSoundModeChange,
  kUnbindTextures,
  kClearPresentFlag,
  kSetPresentFlag,
  kDeleteAllObjects,
  kRestartStopwatch,
  kCount,
};

const char* GetFrontEndCallName(FrontEndCall call);

class FrontEndServices {
 public:
  virtual ~FrontEndServices();
  virtual void Run(FrontEndCall call, float seconds);
  // One tick of the frame stopwatch (seconds since the last).
  virtual float TickStopwatch();
  // The stopwatch's frame time.
  virtual void SetFrameTime(float seconds);
  // Seconds of one display refresh.
  virtual float GetRefreshPeriod();
};

class cFrontEnd : public TopLevelState {
 public:
  // Ticks of a clock standing still before the limiter takes one period.
  static constexpr int32_t kStillTicks = 3;

  // services: null gives the program's own.
  explicit cFrontEnd(FrontEndServices* services = nullptr);
  ~cFrontEnd() override;
  cFrontEnd(const cFrontEnd&) = delete;
  cFrontEnd& operator=(const cFrontEnd&) = delete;

  void Enter() override { Init(); }
  void Update() override { Frame(); }
  void Exit() override { Shutdown(); }

  void Init();
  void Frame();
  void Shutdown();

  cStateMachine* GetMachine() const { return mpMachine; }
  float GetFrameTime() const { return mFrameTime; }

 private:
  void Run(FrontEndCall call, float seconds = 0.0f) { mpServices->Run(call, seconds); }
  float LimitFrame();

  FrontEndServices* mpServices = nullptr;
  cStateMachine* mpMachine = nullptr;
  float mFrameTime = 0.0f;  // seconds
  // A state asked for while entering, requested at the first frame.
  TopLevelState* mpHeldState = nullptr;
};

// The one front end, or null before start-up makes it.
cFrontEnd* GetFrontEnd();

// Leaves the front end for the game: the reason to come back with, the
// names table marked for release, cInGame requested for the next turn.
void StartFrontEndGame(int32_t reason);
// The first state by FrontEndEntryReason, handed to the machine.
void ChooseFirstFrontEndState(cStateMachine* machine);

// The host's choice of the first state at program start (reason 0) in
// place of the boot choice: a table name or "ID_QUICKLOAD_STATE", in any
// case. False, with nothing changed, for any other name. Null clears it.
bool SetFrontEndStartState(const char* name);
const char* GetFrontEndStartState();
