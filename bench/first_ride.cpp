// The whole in-game frame on the demo level: the game program's own start-up
// and main loop, headless, riding a pad script. Each frame's in-game calls
// are timed by stage (simulation, animation, drawing at 640x480 through the
// software device with the HUD, sound); every other frame skips the drawing
// calls, so the frame with drawing and the same frame without it stand side
// by side. The goal: a frame well under 16.7 ms.
//
// Each ride runs in a child process of its own (the game's start-up runs
// once a process), once for every repetition, and reports its frames' times
// (manual time) with each stage's share of them as counters: the first ride
// (from the boot, through the menus, to the ride that moves), then the frame
// of each mode the demo offers, entered past the menus by the host's options
// (free ride, a race with AI riders, a Vedar Odid run, a story mission with
// its objectives, tag and free ride in four-player split screen, a bonus
// game, ...), and the level load of some of them.
//
// The rasteriser draws on as many lanes as the processors the process may
// run on (taskset chooses them) or ZORVEX_RASTER_THREADS. On one lane a
// frame's time is the main thread's processor time, which a busy machine
// inflates less; on more it is the wall clock (the lanes' work is on other
// threads). Both are counters.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "Code/Main/ContentFolder.h"
#include "Code/Main/GameMain.h"
#include "Code/Main/HostExit.h"
#include "Code/Main/HostLog.h"
#include "Code/Main/HostLoop.h"
#include "Code/Main/HostOptions.h"
#include "Code/Main/HostWindow.h"
#include "Code/Main/StartupSteps.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Platform/Files.h"
#include "Platform/GraphicsRaster.h"
#include "core/shell/Shell.h"
#include "game/session/Session.h"

// The bench has no window: the host's window calls do nothing.
void OpenHostWindow(const HostOptions&) {}
bool HostWindowShown() { return false; }
bool HostWindowCloseRequested() { return false; }
void CloseHostWindow() {}

namespace {

// The first in-game frames (the intro's cut and the settling) are left out.
constexpr uint32_t kFirstTimedFrame = 90;

enum Part { kPartSimulation, kPartAnimation, kPartDrawing, kPartSound, kPartOther, kPartCount };
constexpr const char* kPartNames[kPartCount] = {"simulation", "animation", "drawing", "sound", "other"};

Part PartOf(InGameServices::Stage stage) {
  switch (stage) {
    case InGameServices::kSimulation: return kPartSimulation;
    case InGameServices::kAnimation: return kPartAnimation;
    case InGameServices::kSound: return kPartSound;
    case InGameServices::kDrawing: return kPartDrawing;
    default: return kPartOther;
  }
}

struct Totals {
  double frames = 0.0;
  double seconds[kPartCount] = {};  // wall clock
  double whole = 0.0;               // processor time
  double wall = 0.0;
};

// The level load: from the in-game state's entry (the mission script loads
// the level) to the start of the first in-game frame.
struct Load {
  double thread = -1.0;   // the main thread's processor time
  double process = -1.0;  // the whole process's (the loading screen's thread draws meanwhile)
  double wall = -1.0;
};

// What a ride's child process hands back through its pipe.
struct RideResult {
  int exitCode = -1;
  Totals with, without;
  Load load;
};

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The main thread's processor time: the frame's cost on one core, which a
// busy machine's other work does not inflate as it does the wall clock. It
// is read once a frame: a read is a system call of a microsecond or two,
// which read around each of a frame's calls would add a few percent to the
// frame. The stages' shares are of the wall clock, which reads in tens of
// nanoseconds.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
  }
};
using Wall = std::chrono::steady_clock;

// The program's services, timed by stage; drawing skipped on odd frames.
// Only frames between the in-game state's entry and its exit count: the
// exit's own ticks (a Vedar Odid's closing notice) are no in-game frames.
class TimedServices : public InGameServices {
 public:
  // The in-game state's entry resets the device's states; its exit asks
  // whether the level's state is kept before its closing frames.
  void InitDeviceStates() override {
    Enter();
    InGameServices::InitDeviceStates();
  }
  bool SavesLevelState() override {
    mbInGame = false;
    return InGameServices::SavesLevelState();
  }
  void EnterStage(InGameServices::Stage stage) override { Switch(PartOf(stage)); }
  // The device's calls: drawing, skipped on odd frames.
  void ResetRenderStates() override {
    Draw([this] { InGameServices::ResetRenderStates(); });
  }
  void ClearTarget(uint32_t flags) override {
    Draw([this, flags] { InGameServices::ClearTarget(flags); });
  }
  void RenderDisplay() override {
    Draw([this] { InGameServices::RenderDisplay(); });
  }
  void CallFrameHook() override {
    Draw([this] { InGameServices::CallFrameHook(); });
  }
  void Present() override {
    Draw([this] { InGameServices::Present(); });
  }
  float TickStopwatch() override {
    // One tick a frame: the last frame ends here.
    Switch(kPartOther);
    const Clock::time_point now = Clock::now();
    const Wall::time_point wallNow = Wall::now();
    if (mbLoading) {
      mLoad = {Seconds(CLOCK_THREAD_CPUTIME_ID) - mLoadStart.thread,
               Seconds(CLOCK_PROCESS_CPUTIME_ID) - mLoadStart.process, Seconds(CLOCK_MONOTONIC) - mLoadStart.wall};
      mbLoading = false;
    }
    if (mbInGame && mbStarted && mFrameNumber >= kFirstTimedFrame) {
      Totals& t = mDrawing ? mWith : mWithout;
      t.frames += 1.0;
      t.whole += std::chrono::duration<double>(now - mFrameStart).count();
      t.wall += std::chrono::duration<double>(wallNow - mWallStart).count();
      for (int s = 0; s < kPartCount; ++s) t.seconds[s] += mFrame[s];
    }
    for (double& s : mFrame) s = 0.0;
    mbStarted = true;
    ++mFrameNumber;
    mDrawing = (mFrameNumber % 2) == 0;
    mFrameStart = now;
    mWallStart = wallNow;
    mStageStart = Wall::now();
    return InGameServices::TickStopwatch();
  }

  Totals mWith, mWithout;
  Load mLoad;  // the first entry's

 private:
  // The time since the last switch goes to the stage the frame was in.
  void Switch(Part next) {
    const Wall::time_point now = Wall::now();
    mFrame[mPart] += std::chrono::duration<double>(now - mStageStart).count();
    mPart = next;
    mStageStart = now;
  }
  template <typename Call>
  void Draw(Call call) {
    if (!mDrawing) return;
    const Part was = mPart;
    Switch(kPartDrawing);
    call();
    Switch(was);
  }
  void Enter() {
    mbInGame = true;
    mbStarted = false;
    mFrameNumber = 0;
    if (mLoad.thread >= 0.0) return;
    mbLoading = true;
    mLoadStart = {Seconds(CLOCK_THREAD_CPUTIME_ID), Seconds(CLOCK_PROCESS_CPUTIME_ID), Seconds(CLOCK_MONOTONIC)};
  }

  bool mDrawing = true;
  bool mbStarted = false;
  bool mbInGame = false;
  bool mbLoading = false;
  Load mLoadStart;
  uint32_t mFrameNumber = 0;
  double mFrame[kPartCount] = {};
  Part mPart = kPartOther;
  Wall::time_point mStageStart = Wall::now();
  Clock::time_point mFrameStart;
  Wall::time_point mWallStart;
};

// The game's log is dropped.
int DropLog(const char*, const char*) { return 0; }

// One ride: the program's options as its command line would give them, the
// pad script named within Content/Host.
struct Ride {
  const char* name;
  const char* pad;
  uint32_t frames;
  std::vector<std::string> options;
};

// In the child: the game as its entry starts it, with the timed services.
RideResult RunRide(const Ride& ride) {
  RideResult result;
  SetDebugOutputHook(DropLog);
  if (HeapInterface::Instance() == nullptr || !ChooseContentFolder(nullptr)) return result;
  char root[4096];
  if (!Platform::GetContentRoot(root, sizeof root)) return result;
  static std::vector<std::string> sWords;
  sWords = {"zorvex", "--frames=" + std::to_string(ride.frames),
            std::string("--pad-script=") + root + "/Host/" + ride.pad};
  sWords.insert(sWords.end(), ride.options.begin(), ride.options.end());
  static std::vector<const char*> sArgv;
  for (const std::string& w : sWords) sArgv.push_back(w.c_str());
  static HostOptions sOptions;
  if (!ReadHostOptions(int(sArgv.size()), sArgv.data(), &sOptions)) return result;
  SetSkipMenus(sOptions.mbSkipMenus);
  SetHostPlayers(sOptions.mPlayers);
  SetHostMission(sOptions.mpMission, sOptions.mMissionType, sOptions.mLaps);
  SetHostMinutes(sOptions.mMinutes);
  if (!ChooseLogLevel(sOptions) || !LoadHostPadScript(sOptions)) return result;
  SetHostFrameLimit(sOptions.mFrames);
  static TimedServices sServices;
  SetInGameServicesForHost(&sServices);
  static LaunchArguments sArguments;
  BuildArgumentsFromLaunchData(&sArguments);
  GameMain(sArguments.mCount, sArguments.mpArguments);
  result.exitCode = int(GetHostExitCode());
  result.with = sServices.mWith;
  result.without = sServices.mWithout;
  result.load = sServices.mLoad;
  return result;
}

// Runs the ride in a child process and returns what it reported: every
// call rides again, so repetitions are runs of their own.
RideResult Result(const Ride& ride) {
  RideResult result;
  int ends[2];
  if (pipe(ends) == 0) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      const RideResult mine = RunRide(ride);
      const ssize_t written = write(ends[1], &mine, sizeof mine);
      _exit(written == ssize_t(sizeof mine) ? 0 : 1);
    }
    close(ends[1]);
    if (child > 0) {
      RideResult read_back;
      if (read(ends[0], &read_back, sizeof read_back) == ssize_t(sizeof read_back)) result = read_back;
      int status = 0;
      waitpid(child, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result.exitCode = -1;
    }
    close(ends[0]);
  }
  return result;
}

bool Failed(benchmark::State& state, const RideResult& r, const Totals& t) {
  if (r.exitCode == 0 && t.frames > 0.0) return false;
  state.SkipWithError(r.exitCode != 0 ? "the ride did not end with exit code 0" : "the ride timed no frame");
  return true;
}

void Report(benchmark::State& state, const RideResult& r, const Totals& t) {
  if (Failed(state, r, t)) return;
  const uint32_t lanes = Platform::GetRasterThreads();
  const double cpu = t.whole / t.frames, wall = t.wall / t.frames;
  for (auto _ : state) state.SetIterationTime(lanes > 1 ? wall : cpu);
  for (int s = 0; s < kPartCount; ++s) state.counters[kPartNames[s]] = 100.0 * t.seconds[s] / t.wall;
  state.counters["frames"] = t.frames;
  state.counters["lanes"] = lanes;
  state.counters["cpu_ms"] = 1000.0 * cpu;
  state.counters["wall_ms"] = 1000.0 * wall;
}

// The first ride as tools/run.sh rides it: from the boot through the menus;
// its in-game frames jump, trick, bail, respot and open the pause menu.
const Ride kFirstRide{"first_ride", "FirstRide.pad", 2400, {}};

void FirstRideFrame(benchmark::State& state) {
  const RideResult r = Result(kFirstRide);
  Report(state, r, r.with);
}
BENCHMARK(FirstRideFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void FirstRideFrameNoDrawing(benchmark::State& state) {
  const RideResult r = Result(kFirstRide);
  Report(state, r, r.without);
}
BENCHMARK(FirstRideFrameNoDrawing)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Each mode's frame with drawing; the frame without it is a counter. The
// one-player rides of free ride and the missions take the set-pieces pad:
// the throttle open over the ramps, a trick, no pause menu.
const Ride kModes[] = {
    {"free_ride", "ObjectsRide.pad", 720, {"--skip-menus"}},
    {"race", "DemoRace.pad", 900, {"--mission=DemoRace", "--mission-type=12", "--laps=2"}},
    {"vedar_odid",
     "ObjectsRide.pad",
     720,
     {"--mission=Levels/NewYork/MissionScripts/NewYork_DevilRush.lua", "--mission-type=18"}},
    {"story_mission",
     "ObjectsRide.pad",
     720,
     {"--mission=Levels/NewYork/MissionScripts/NEWYORK_CITY.lua", "--mission-type=1"}},
    {"tag_four_players", "Party.pad", 900, {"--players=4", "--mission=DemoTag4", "--mission-type=7", "--minutes=1"}},
    {"tag_two_players", "Party.pad", 900, {"--players=2", "--mission=DemoTag", "--mission-type=7", "--minutes=1"}},
    {"bonus_two_players", "PartyTurns.pad", 900, {"--players=2", "--mission=DemoBonus", "--mission-type=14"}},
    {"four_players", "Party.pad", 900, {"--players=4"}},
    {"objects_mission", "ObjectsRide.pad", 600, {"--mission=DemoObjects"}},
    {"hud_mission", "HudRide.pad", 900, {"--mission=DemoHud"}},
    {"kinds_mission", "KindsRide.pad", 900, {"--mission=DemoKinds"}},
    {"traffic", "TrafficStop.pad", 900, {"--skip-menus"}},
};

void ModeFrame(benchmark::State& state, const Ride* ride) {
  const RideResult r = Result(*ride);
  Report(state, r, r.with);
  if (Failed(state, r, r.without)) return;
  const bool wall = Platform::GetRasterThreads() > 1;
  state.counters["no_drawing_ms"] = 1000.0 * (wall ? r.without.wall : r.without.whole) / r.without.frames;
}

// The level load on the way into a ride: the main thread's processor time
// from the in-game entry to the first frame (the benchmark's time), the
// whole process's and the wall clock's.
void LevelLoad(benchmark::State& state, const Ride* ride) {
  const RideResult r = Result(*ride);
  if (r.exitCode != 0 || r.load.thread < 0.0) {
    state.SkipWithError("the ride's level load was not seen");
    return;
  }
  for (auto _ : state) state.SetIterationTime(r.load.thread);
  state.counters["process_ms"] = 1000.0 * r.load.process;
  state.counters["wall_ms"] = 1000.0 * r.load.wall;
}

const bool kRegistered = [] {
  for (const Ride& ride : kModes)
    benchmark::RegisterBenchmark((std::string("ModeFrame/") + ride.name).c_str(), ModeFrame, &ride)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LevelLoad/first_ride", LevelLoad, &kFirstRide)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  for (const Ride& ride : kModes)
    benchmark::RegisterBenchmark((std::string("LevelLoad/") + ride.name).c_str(), LevelLoad, &ride)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
