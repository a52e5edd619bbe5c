// The launch command line: the launch data turned into an argument list, the
// console kind it names, and the options the game's main reads from it.
//
// Rules:
// - Every text is copied with bounds: the launch text keeps at most
//   LaunchArguments::kTextBytes - 1 bytes and kMaxArguments words (further
//   words are dropped); a script name that does not fit its buffer is refused
//   with a message and the old name kept, never cut to another name. Text or
//   words cut at the buffers are named in the log.
// - An option that needs a following word but ends the line is ignored.
// - Main thread, once at start-up; the sound and script code read the
//   results afterwards (ConsoleKind is a plain global).
#pragma once

#include <cstdint>

// What kind of console runs the program.
constexpr int32_t kConsoleDevKit = 0;
constexpr int32_t kConsoleTestStation = 1;
constexpr int32_t kConsoleRetail = 2;
// 2 (retail) until the launch data names another kind.
extern int32_t ConsoleKind;

struct LaunchArguments {
  static constexpr int kTextBytes = 256;
  static constexpr int kMaxArguments = 22;

  char mText[kTextBytes];                  // the words, each zero-terminated
  const char* mpArguments[kMaxArguments];  // pointers into mText
  int32_t mCount;
};

// Asks the platform for the launch data and fills out and ConsoleKind. Without
// a command line from the development host the count stays 0.
void BuildArgumentsFromLaunchData(LaunchArguments* out);
// The same over launch data already fetched: kind and its zero-terminated
// text (null counts as empty).
void BuildArgumentsFromLaunchText(uint32_t kind, const char* text, LaunchArguments* out);

constexpr int kStartupScriptNameBytes = 256;
constexpr const char* kDefaultStartupScript = "scripts\\startup.luc";
// The start-up script ("-script name").
const char* GetStartupScriptName();
// 1 while the game reads its content out of the archive ("-archive",
// "-noarchive"); 1 at start.
int32_t GetArchiveSwitch();

// Reads the options from argument 0 on, without regard to case: "-script"
// name, "-noarchive", "-archive", "-host" word (one word more after
// "teststation"); anything else is skipped.
void ParseCommandLine(int32_t count, const char* const* arguments);

// Names in the log each word that ParseCommandLine passes over without
// effect: words that are no option, an option whose words the line does not
// hold, and a -host word that names no console kind. Changes nothing.
void ReportIgnoredWords(int32_t count, const char* const* arguments);

// The console kind in words, for the log.
const char* ConsoleKindName(int32_t kind);

// Back to the values before any launch data or option was seen (tests).
void ResetCommandLineState();
