// The program's entry: the host's own options, the content folder, then the
// remaining arguments as the console's launch data, then the game's main.
//
// Rules:
// - Host options (see HostOptions.h) never reach the game's command line.
// - A start-up failure the program cannot get past ends it with one line
//   and a non-zero exit code (see HostExit.h); --help prints the options and
//   starts nothing.
// - Capture files are tried before anything starts and saved when the game
//   has ended (see HostCaptures.h).
// - The window (--window) opens before the game makes its devices and closes
//   after the game's main has returned (see HostWindow.h); then the host
//   frees what the game kept (see HostTeardown.h).
// - A run without a window ends after --frames=N frames, 600 by default
//   (see HostLoop.h); with one, when it is closed or after N frames. Ctrl-C
//   or SIGTERM ends either through the same shutdown, with 130 or 143.
#include <cstdio>
#include <cstring>

#include "Code/Main/ContentFolder.h"
#include "Code/Main/FrameTiming.h"
#include "Code/Main/GameMain.h"
#include "Code/Main/HostCaptures.h"
#include "Code/Main/HostDebugDraw.h"
#include "Code/Main/HostExit.h"
#include "Code/Main/HostInspector.h"
#include "Code/Main/HostLog.h"
#include "Code/Main/HostLoop.h"
#include "Code/Main/HostOptions.h"
#include "Code/Main/HostTeardown.h"
#include "Code/Main/HostWindow.h"
#include "Code/Main/RideReport.h"
#include "Code/Main/StateHash.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/HeapTrace.h"
#include "Platform/Launch.h"
#include "Platform/Sound.h"
#include "audio/GameSoundHooks.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "frontend/menus/Menus.h"
#include "frontend/spine/Spine.h"

namespace {

// The names --frontend-state= takes: the front end's table, then the quick
// load that stands outside it.
constexpr int kStateNames = kFrontEndStateCount + 1;
int FrontEndStateNameList(const char* names[kStateNames]) {
  int count = 0;
  for (int32_t i = 0; i < kFrontEndStateCount; ++i) {
    const char* name = GetFrontEndStateTableName(i);
    if (name != nullptr && name[0] != '\0') names[count++] = name;
  }
  names[count++] = kQuickLoadStateName;
  return count;
}

// --help's last part: the state names, wrapped as the rest of the text.
void PrintFrontEndStateNames() {
  const char* names[kStateNames];
  const int count = FrontEndStateNameList(names);
  std::fputs("\nFront-end states (--frontend-state=NAME takes these, in any case):\n", stdout);
  constexpr int kWidth = 80;
  int column = 0;
  for (int i = 0; i < count; ++i) {
    const int length = static_cast<int>(std::strlen(names[i]));
    if (column > 0 && column + 1 + length > kWidth) {
      std::fputs("\n", stdout);
      column = 0;
    }
    if (column == 0) {
      std::fputs("  ", stdout);
      column = 2;
    } else {
      std::fputs(" ", stdout);
      column += 1;
    }
    std::fputs(names[i], stdout);
    column += length;
  }
  std::fputs("\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  static HostOptions sOptions;
  if (!ReadHostOptions(argc, argv, &sOptions)) return GetHostExitCode();
  if (sOptions.mpFrontEndState != nullptr && !SetFrontEndStartState(sOptions.mpFrontEndState)) {
    const char* names[kStateNames];
    const int count = FrontEndStateNameList(names);
    ReportFrontEndStateFailure(sOptions.mpFrontEndState, names, count);
    return GetHostExitCode();
  }
  SetSkipMenus(sOptions.mbSkipMenus);
  SetHostProgress(sOptions.mbProgress);
  SetHostPlayers(sOptions.mPlayers);
  SetHostMission(sOptions.mpMission, sOptions.mMissionType, sOptions.mLaps);
  SetHostMinutes(sOptions.mMinutes);
  SetHostCredits(sOptions.mbCredits);
  SetHostInspector(sOptions.mbInspector);
  SetHostDebugDraw(sOptions.mDebugDraw);
  if (sOptions.mbDevMenu) DeveloperSwitch = 1;
  if (sOptions.mbHelp) {
    std::fputs(GetUsageText(), stdout);
    PrintFrontEndStateNames();
    return kExitDone;
  }
  if (!ChooseLogLevel(sOptions) || !CheckCaptureFiles(sOptions)) return GetHostExitCode();
  if (HeapInterface::Instance() == nullptr) {
    ReportHostFailure(kExitNoHeap, "the heap's block of %u MiB could not be reserved; free some memory",
                      static_cast<unsigned>(HeapInterface::kPlatformBlockBytes >> 20));
    return GetHostExitCode();
  }
  // Room for the level load and some thousands of frames; only what is
  // written is brought in.
  constexpr uint32_t kHeapTraceEvents = 16u << 20;
  if (sOptions.mpHeapTrace != nullptr && !HeapTrace::Start(HeapInterface::Instance(), kHeapTraceEvents)) {
    ReportHostFailure(kExitBadHostOption, "--heap-trace=%s: the recording could not start", sOptions.mpHeapTrace);
    return GetHostExitCode();
  }
  LogEnvironment();
  if (!ChooseContentFolder(sOptions.mpContentFolder)) return GetHostExitCode();
  if (sOptions.mpArchiveHeader != nullptr) SetArchiveHeaderName(sOptions.mpArchiveHeader);
  if (sOptions.mpSoundCapture != nullptr) Platform::SetSoundCaptureFile(sOptions.mpSoundCapture);
  if (!LoadHostPadScript(sOptions)) return GetHostExitCode();

  Platform::SetLaunchArguments(sOptions.mGameWordCount, sOptions.mpGameWords);
  static LaunchArguments sArguments;
  BuildArgumentsFromLaunchData(&sArguments);
  OpenHostWindow(sOptions);
  if (!HostWindowShown()) {
    UseHeadlessSoundClock();
    // A page that polls a background load (the rider's model and the intro
    // line it starts) sees it done at the same frame in every run.
    BackgroundLoader::SetReadsWaitForJobs(true);
  }
  if (sOptions.mFrames != 0) {
    SetHostFrameLimit(sOptions.mFrames);
  } else if (!HostWindowShown()) {
    SetHostFrameLimit(kDefaultHeadlessFrames);
    DebugPrintf("Host: no window and no --frames: the game runs %u frames\n", kDefaultHeadlessFrames);
  }
  if (!CheckScreenshotFrame(sOptions, GetHostFrameLimit())) {
    CloseHostWindow();
    return GetHostExitCode();
  }
  SetStateHashLines(sOptions.mbStateHash);
  // A scripted ride says how it goes; a person's own ride does not.
  SetRideReport(sOptions.mpPadScript != nullptr);
  CatchHostStopSignals();
  if (sOptions.mbFrameTiming) StartFrameTiming();
  GameMain(sArguments.mCount, sArguments.mpArguments);
  if (sOptions.mbFrameTiming) ReportFrameTiming();
  CloseHostWindow();
  FinishSoundCapture();
  if (sOptions.mpHeapTrace != nullptr && !HeapTrace::Finish(sOptions.mpHeapTrace)) {
    ReportHostFailure(kExitCapture, "the heap trace '%s' could not be saved", sOptions.mpHeapTrace);
  }
  // The console would end the program here; the host frees what the game
  // kept, so that nothing it made outlives it.
  TearDownGameForExit();
  // A run ended by Ctrl-C or SIGTERM says so as a shell expects.
  if (GetHostExitCode() == kExitDone && HostStopSignalExitCode() != 0) return HostStopSignalExitCode();
  return GetHostExitCode();
}
