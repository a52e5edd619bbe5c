// The whole in-game frame on the demo level: the game program's own start-up
// and main loop, headless on one core, riding Content/Host/FirstRide.pad.
// Each frame's in-game calls are timed by stage (simulation, animation,
// drawing at 640x480 through the software device with the HUD, sound);
// every other frame skips the drawing calls, so the frame with drawing and
// the same frame without it stand side by side. The ride runs once; each
// benchmark reports its frames' times (manual time) with each stage's share
// of them as counters. The goal: a frame well under 16.7 ms.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <time.h>

#include <chrono>
#include <cstdio>

#include "Code/Main/ContentFolder.h"
#include "Code/Main/GameMain.h"
#include "Code/Main/HostLoop.h"
#include "Code/Main/HostOptions.h"
#include "Code/Main/HostWindow.h"
#include "Code/Main/StartupSteps.h"
#include "Kiln/HeapInterface.h"
#include "Platform/Files.h"
#include "core/shell/Shell.h"
#include "game/session/InGame.h"

// The bench has no window: the host's window calls do nothing.
void OpenHostWindow(const HostOptions&) {}
bool HostWindowShown() { return false; }
bool HostWindowCloseRequested() { return false; }
void CloseHostWindow() {}

namespace {

// Frames of the ride; the first ones load the level and are left out.
constexpr uint32_t kFrames = 560;
constexpr uint32_t kFirstTimedFrame = 90;

enum Stage { kSimulation, kAnimation, kDrawing, kSound, kOther, kStageCount };
constexpr const char* kStageNames[kStageCount] = {"simulation", "animation", "drawing", "sound", "other"};

Stage StageOf(InGameCall call) {
  switch (call) {
    case InGameCall::kStepWorld:
    case InGameCall::kStepZones:
    case InGameCall::kUpdateLifeStates:
    case InGameCall::kPlayerUpdate:
    case InGameCall::kPlayerUpdateIdle:
    case InGameCall::kPostUpdateAndReap:
    case InGameCall::kUpdateTraffic:
    case InGameCall::kUpdatePedestrians: return kSimulation;
    case InGameCall::kAnimUpdateAll:
    case InGameCall::kAnimPostUpdateAll: return kAnimation;
    case InGameCall::kPresent:
    case InGameCall::kRenderDisplay:
    case InGameCall::kRenderDebugOverlay:
    case InGameCall::kCallFrameHook:
    case InGameCall::kUpdateDisplay:
    case InGameCall::kResetRenderStates: return kDrawing;
    case InGameCall::kUpdateGameSound:
    case InGameCall::kUpdateSoundTree: return kSound;
    default: return kOther;
  }
}

struct Totals {
  double frames = 0.0;
  double seconds[kStageCount] = {};
  double whole = 0.0;
};

// The main thread's processor time: the frame's cost on one core, which a
// busy machine's other work does not inflate as it does the wall clock.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
  }
};

// The program's services, timed by stage; drawing skipped on odd frames.
class TimedServices : public InGameServices {
 public:
  void Run(InGameCall call, float seconds, int32_t index) override {
    const Stage stage = StageOf(call);
    if (stage == kDrawing && !mDrawing) return;
    const Clock::time_point start = Clock::now();
    InGameServices::Run(call, seconds, index);
    mFrame[stage] += std::chrono::duration<double>(Clock::now() - start).count();
  }
  float TickStopwatch() override {
    // One tick a frame: the last frame ends here.
    const Clock::time_point now = Clock::now();
    if (mbStarted && mFrameNumber >= kFirstTimedFrame) {
      Totals& t = mDrawing ? mWith : mWithout;
      t.frames += 1.0;
      t.whole += std::chrono::duration<double>(now - mFrameStart).count();
      for (int s = 0; s < kStageCount; ++s) t.seconds[s] += mFrame[s];
    }
    for (double& s : mFrame) s = 0.0;
    mbStarted = true;
    ++mFrameNumber;
    mDrawing = (mFrameNumber % 2) == 0;
    mFrameStart = now;
    return InGameServices::TickStopwatch();
  }

  Totals mWith, mWithout;

 private:
  bool mDrawing = true;
  bool mbStarted = false;
  uint32_t mFrameNumber = 0;
  double mFrame[kStageCount] = {};
  Clock::time_point mFrameStart;
};

TimedServices* Ride() {
  static TimedServices* sServices = nullptr;
  if (sServices != nullptr) return sServices;
  sServices = new TimedServices();
  // One core, as the goal is stated for.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  sched_setaffinity(0, sizeof one, &one);
  static HostOptions sOptions;
  if (HeapInterface::Instance() == nullptr || !ChooseContentFolder(nullptr)) return sServices;
  static char sRoot[4096];
  static char sPad[4096 + 32];
  if (!Platform::GetContentRoot(sRoot, sizeof sRoot)) return sServices;
  std::snprintf(sPad, sizeof sPad, "%s/Host/FirstRide.pad", sRoot);
  sOptions.mpPadScript = sPad;
  if (!LoadHostPadScript(sOptions)) return sServices;
  SetHostFrameLimit(kFrames);
  // The ride starts in the demo mission, past the front end's menus.
  SetSkipMenus(true);
  SetInGameServicesForHost(sServices);
  static LaunchArguments sArguments;
  BuildArgumentsFromLaunchData(&sArguments);
  GameMain(sArguments.mCount, sArguments.mpArguments);
  return sServices;
}

void Report(benchmark::State& state, const Totals& t) {
  const double frame = t.frames > 0.0 ? t.whole / t.frames : 0.0;
  for (auto _ : state) state.SetIterationTime(frame);
  for (int s = 0; s < kStageCount; ++s)
    state.counters[kStageNames[s]] = t.whole > 0.0 ? 100.0 * t.seconds[s] / t.whole : 0.0;
  state.counters["frames"] = t.frames;
  state.counters["frame_ms"] = 1000.0 * frame;
}

void FirstRideFrame(benchmark::State& state) { Report(state, Ride()->mWith); }
BENCHMARK(FirstRideFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void FirstRideFrameNoDrawing(benchmark::State& state) { Report(state, Ride()->mWithout); }
BENCHMARK(FirstRideFrameNoDrawing)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
