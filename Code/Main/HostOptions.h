// The host program's own options, taken out of the program's arguments
// before the rest become the game's command line (its launch data).
//
// Host options start with "--" and are one word each: "--help",
// "--content=FOLDER", "--archive=HEADER", "--sound-capture=FILE", "--window",
// "--scale=N", "--window-capture=FILE", "--log=LEVEL", "--frames=N",
// "--pad-script=FILE", "--frontend-state=NAME", "--state-hash", "--frame-timing",
// "--screenshot-at=N,FILE", "--skip-menus", "--heap-trace=FILE", "--players=N",
// "--mission=NAME", "--mission-type=N", "--laps=N" and "--inspector". Any other word
// starting with "--" is refused, naming the nearest host option; every other
// word goes to the game, whose parse ignores what it does not know (and the
// start-up log names it). Main thread, once at start-up.
#pragma once

#include <cstdint>

constexpr int kMaxGameWords = 256;
constexpr int kMaxArchiveHeaderBytes = 255;
// The longest capture file name taken (a host path, as the file layer's).
constexpr int kMaxHostPathBytes = 4095;
// The most frames --frames= runs (about 19 days at 60 Hz).
constexpr uint32_t kMaxHostFrames = 100000000;
// The game setup's laps: --laps= outside them is brought inside, with a
// message.
constexpr int32_t kMinHostLaps = 1;
constexpr int32_t kMaxHostLaps = 20;
// The game setup's minutes of the timed and tag games (--minutes=).
constexpr int32_t kMinHostMinutes = 1;
constexpr int32_t kMaxHostMinutes = 60;
// The mission types of the game setup, 1 (story) to 18.
constexpr int32_t kMaxHostMissionType = 18;
// The longest --mission= name taken (the mission-script buffer's room).
constexpr int kMaxHostMissionBytes = 255;
// The most --screenshot-at= options a run takes.
constexpr int kMaxScreenshots = 8;

struct HostOptions {
  bool mbHelp = false;
  const char* mpContentFolder = nullptr;  // --content=FOLDER
  const char* mpArchiveHeader = nullptr;  // --archive=HEADER
  const char* mpSoundCapture = nullptr;   // --sound-capture=FILE
  bool mbWindow = false;                  // --window, or implied by the two below
  uint32_t mWindowScale = 1;              // --scale=N
  const char* mpWindowCapture = nullptr;  // --window-capture=FILE
  bool mbLogChosen = false;               // --log=LEVEL given
  bool mbDebugLog = false;                // --log=debug
  uint32_t mFrames = 0;                   // --frames=N; 0: no limit, real time
  const char* mpPadScript = nullptr;      // --pad-script=FILE
  const char* mpFrontEndState = nullptr;  // --frontend-state=NAME
  bool mbStateHash = false;               // --state-hash
  bool mbFrameTiming = false;             // --frame-timing
  // --screenshot-at=N,FILE, given up to kMaxScreenshots times: N (from 1)
  // and FILE of each.
  int mScreenshotCount = 0;
  uint32_t mScreenshotFrames[kMaxScreenshots] = {};
  const char* mpScreenshots[kMaxScreenshots] = {};
  bool mbSkipMenus = false;           // --skip-menus
  bool mbProgress = false;            // --progress
  bool mbDevMenu = false;             // --dev-menu
  const char* mpHeapTrace = nullptr;  // --heap-trace=FILE
  int32_t mPlayers = 0;               // --players=N (1..4); 0: not given
  // --mission=NAME (implies --skip-menus), --mission-type=N, --laps=N; 0:
  // not given.
  const char* mpMission = nullptr;
  int32_t mMissionType = 0;
  int32_t mLaps = 0;
  int32_t mMinutes = 0;      // --minutes=N; 0: not given
  bool mbCredits = false;    // --credits (implies --skip-menus)
  bool mbInspector = false;  // --inspector
  uint32_t mDebugDraw = 0;   // --debug-draw=LIST: kDebugDraw* views
  int mGameWordCount = 0;
  const char* mpGameWords[kMaxGameWords] = {};
};

// Fills out from argv[1 ..). False, with the failure reported, when a host
// option lacks its value or the value does not fit.
bool ReadHostOptions(int argc, const char* const* argv, HostOptions* out);
// The bad-option failure of a --frontend-state= name the front end lacks.
// The refusal of --frontend-state=NAME: the nearest of names (count of
// them) and the whole list.
void ReportFrontEndStateFailure(const char* name, const char* const* names, int count);
// The one of names (count of them) fewest edits from word, without regard
// to case; null when count is 0.
const char* NearestName(const char* word, const char* const* names, int count);

// "normal" or "debug", without regard to case, into debug; false for any
// other text (null included).
bool ReadLogLevel(const char* text, bool* debug);

// The --help text: the host's options, the game's options, the environment
// and the exit codes.
const char* GetUsageText();
