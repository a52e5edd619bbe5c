// The host's part of the main loop (see HostLoop.h).
#include "Code/Main/HostLoop.h"

#include <atomic>
#include <cstdlib>

#include "Code/Main/HostExit.h"
#include "Code/Main/HostOptions.h"
#include "Code/Main/HostWindow.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapTrace.h"
#include "Kiln/Stopwatch.h"
#include "Platform/Files.h"
#include "Platform/Pads.h"
#include "Platform/System.h"
#include "audio/GameSoundHooks.h"
#include "render/frame/Frame.h"

namespace {

// A pad script of 65536 steps fits in this many bytes with room to spare.
constexpr uint64_t kMaxPadScriptBytes = 4u << 20;

uint32_t sFrameLimit = 0;
std::atomic<bool> sEndRequested{false};
bool sSignalSaid = false;
bool sPadScript = false;
bool sVirtual = false;
// The movies playing (a movie inside a movie counts once) and the virtual
// clock's value when the first began.
uint32_t sMovieDepth = 0;
uint64_t sMovieCounter = 0;
// A window runs the virtual clock too, paced to real time: the real clock's
// value at the frame the pace counts from, and the frames since.
bool sPaced = false;
uint64_t sPaceStart = 0;
uint64_t sPacedFrames = 0;
// Behind real time by more than this (a slow frame, the window dragged),
// the pace starts again from now rather than rushing frames to catch up.
constexpr uint64_t kPaceSlackCounts = Platform::kCounterFrequency / 4;

void RestartPace() {
  sPaceStart = Platform::QueryRealPerformanceCounter();
  sPacedFrames = 0;
}

// SIGINT's number, the same on every host this runs on.
constexpr int kSignalInterrupt = 2;

// One display refresh period, in seconds and in counter counts.
float RefreshPeriod() { return 1.0f / static_cast<float>(Stopwatch::GetRefreshRate()); }

}  // namespace

bool LoadHostPadScript(const HostOptions& options) {
  const char* path = options.mpPadScript;
  if (path == nullptr) return true;
  const Platform::FileHandle file = Platform::OpenHostInput(path);
  if (!file) {
    ReportHostFailure(kExitBadHostOption, "the pad script '%s' cannot be opened (error %u)", path,
                      Platform::LastFileError());
    return false;
  }
  uint64_t size = 0;
  uint32_t read = 0;
  const bool fits = Platform::FileSize(file, &size) && size <= kMaxPadScriptBytes;
  // The host's own memory: the game's heap is not made yet.
  char* text = fits ? static_cast<char*>(std::malloc(size > 0 ? size : 1)) : nullptr;
  const bool ok = text != nullptr && Platform::ReadFile(file, text, uint32_t(size), &read) && read == size;
  Platform::CloseFile(file);
  if (!ok) {
    std::free(text);
    ReportHostFailure(kExitBadHostOption, "the pad script '%s' %s", path,
                      fits ? "could not be read" : "is larger than 4 MiB");
    return false;
  }
  // The platform says which line it refused and why.
  const bool loaded = Platform::LoadPadScript(text, read);
  std::free(text);
  if (!loaded) {
    ReportHostFailure(kExitBadHostOption, "the pad script '%s' is refused (see the line above)", path);
    return false;
  }
  sPadScript = true;
  DebugPrintf("Host: pad script %s loaded; the main loop steps it\n", path);
  return true;
}

void SetHostFrameLimit(uint32_t frames) { sFrameLimit = frames; }

uint32_t GetHostFrameLimit() { return sFrameLimit; }

void BeginHostLoop() {
  if (sVirtual) return;
  // In a window the game steps the same fixed frames as headless, so the
  // same presses give the same ride; only the pace is real time's.
  sPaced = HostWindowShown();
  if (sFrameLimit == 0 && !sPaced) return;
  // The virtual clock goes on from the real one, so the stopwatch sees no jump.
  Platform::UseVirtualCounter(true, Platform::QueryPerformanceCounter());
  sVirtual = true;
  if (sPaced) RestartPace();
  // Waits of the sound (the fade at a level's unload) would only pass real
  // time the virtual clock never sees.
  SetSoundSleepHook([](uint32_t) { Platform::YieldThread(); });
  if (sPaced) {
    DebugPrintf("Host: a virtual clock of %u Hz, paced to real time in the window\n", Stopwatch::GetRefreshRate());
  } else {
    DebugPrintf("Host: %u frames on a virtual clock of %u Hz\n", sFrameLimit, Stopwatch::GetRefreshRate());
  }
}

bool HostLoopIsVirtual() { return sVirtual; }

bool HostFrameDue(uint32_t framesRun) {
  if (sEndRequested.load(std::memory_order_acquire) || Platform::StopSignalCaught() != 0) return false;
  return sFrameLimit == 0 || framesRun < sFrameLimit;
}

bool HostLoopTurn(uint32_t framesRun) {
  HeapTrace::Mark(HeapTrace::kFrame);
  if (sPadScript) {
    float seconds = RefreshPeriod();
    if (!sVirtual) {
      const Stopwatch* frame = Renderer::GetFrameStopwatch();
      seconds = frame != nullptr ? frame->GetDelta() : seconds;
    }
    Platform::StepPadScript(seconds);
  }
  if (const int signal = Platform::StopSignalCaught(); signal != 0 && !sSignalSaid) {
    sSignalSaid = true;
    DebugPrintf("Host: %s after %u frames; leaving the game (a second one ends the program at once)\n",
                signal == kSignalInterrupt ? "interrupted (Ctrl-C)" : "asked to terminate", framesRun);
  }
  if (!HostFrameDue(framesRun) && (sFrameLimit == 0 || framesRun < sFrameLimit)) return true;
  if (sFrameLimit == 0 || framesRun < sFrameLimit) return false;
  if (framesRun == sFrameLimit) DebugPrintf("Host: %u frames run; leaving the game\n", sFrameLimit);
  return true;
}

void StepHostPadScript(uint32_t frames) {
  if (!sPadScript) return;
  for (uint32_t i = 0; i < frames; ++i) Platform::StepPadScript(RefreshPeriod());
}

void RequestHostLoopEnd() { sEndRequested.store(true, std::memory_order_release); }

void CatchHostStopSignals() { Platform::CatchStopSignals(); }

int HostStopSignalExitCode() {
  const int signal = Platform::StopSignalCaught();
  return signal != 0 ? 128 + signal : 0;
}

void EndHostLoopTurn() {
  if (!sVirtual) return;
  const uint64_t period = Platform::QueryPerformanceFrequency() / Stopwatch::GetRefreshRate();
  Platform::AdvanceVirtualCounter(period);
  if (!sPaced) return;
  // Wait until real time has caught up with the frame just stepped.
  ++sPacedFrames;
  const uint64_t due = sPaceStart + sPacedFrames * period;
  const uint64_t now = Platform::QueryRealPerformanceCounter();
  if (now > due + kPaceSlackCounts) {
    RestartPace();
  } else if (due > now) {
    Platform::Sleep(static_cast<uint32_t>((due - now) * 1000 / Platform::kCounterFrequency));
  }
}

void BeginHostMovie() {
  if (!sVirtual || sMovieDepth++ > 0) return;
  sMovieCounter = Platform::QueryPerformanceCounter();
  Platform::UseVirtualCounter(false);
}

void EndHostMovie() {
  if (!sVirtual || sMovieDepth == 0 || --sMovieDepth > 0) return;
  Platform::UseVirtualCounter(true, sMovieCounter);
  if (Stopwatch* frame = Renderer::GetFrameStopwatch()) frame->Restart();
  if (sPaced) RestartPace();
}
