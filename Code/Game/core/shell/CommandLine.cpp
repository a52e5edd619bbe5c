// Launch data to arguments, and the command-line options.
#include "core/shell/CommandLine.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/Launch.h"

int32_t ConsoleKind = kConsoleRetail;

namespace {

char gStartupScriptName[kStartupScriptNameBytes] = "scripts\\startup.luc";
int32_t gArchiveSwitch = 1;

bool IsOption(const char* word, const char* option) { return strcomparei(word, option) == 0; }

const char* WordAt(const char* const* arguments, int32_t i) { return arguments[i] != nullptr ? arguments[i] : ""; }

enum class Option { kScript, kNoArchive, kArchive, kHost, kOther };

// One step of the options table at word i: which option, how many words it
// takes (itself included) and whether the line still holds them all. The
// parse and the report of ignored words walk the line with it, so both
// always agree on what each word is.
struct OptionStep {
  Option option;
  int32_t words;
  bool complete;
};

OptionStep ReadOption(int32_t i, int32_t count, const char* const* arguments) {
  const char* word = WordAt(arguments, i);
  if (IsOption(word, "-script")) return {Option::kScript, 2, i + 1 < count};
  if (IsOption(word, "-noarchive")) return {Option::kNoArchive, 1, true};
  if (IsOption(word, "-archive")) return {Option::kArchive, 1, true};
  if (IsOption(word, "-host")) {
    // A test station's host name is one word more.
    const bool testStation = i + 1 < count && IsOption(WordAt(arguments, i + 1), "teststation");
    const int32_t words = testStation ? 3 : 2;
    return {Option::kHost, words, i + words <= count};
  }
  return {Option::kOther, 1, true};
}

}  // namespace
const char* GetStartupScriptName() { return gStartupScriptName; }
int32_t GetArchiveSwitch() { return gArchiveSwitch; }

void ResetCommandLineState() {
  ConsoleKind = kConsoleRetail;
  strncopyz(gStartupScriptName, kDefaultStartupScript, kStartupScriptNameBytes - 1);
  gArchiveSwitch = 1;
}

void BuildArgumentsFromLaunchData(LaunchArguments* out) {
  static char sLaunchData[Platform::kLaunchDataBytes];
  uint32_t kind = 0;
  const uint32_t result = Platform::GetLaunchInfo(&kind, sLaunchData);
  if (result != 0) {
    // No launch data (1168) is recorded as kind 3 with nothing in it; any
    // other failure leaves the launch data alone. Either way: no arguments.
    BuildArgumentsFromLaunchText(result == Platform::kErrorNotFound ? Platform::kLaunchDataCommandLine : 0, nullptr,
                                 out);
    return;
  }
  sLaunchData[Platform::kLaunchDataBytes - 1] = '\0';
  BuildArgumentsFromLaunchText(kind, sLaunchData, out);
}

void BuildArgumentsFromLaunchText(uint32_t kind, const char* text, LaunchArguments* out) {
  std::memset(out, 0, sizeof(*out));
  if (kind != Platform::kLaunchDataCommandLine || text == nullptr || text[0] == '\0') return;

  // Blanks become zero bytes; the next non-blank starts a new word. A blank
  // at the very start leaves word 0 empty.
  out->mpArguments[0] = out->mText;
  out->mCount = 1;
  bool startsWord = false;
  int firstDropped = -1;
  for (int i = 0; i < LaunchArguments::kTextBytes - 1 && text[i] != '\0'; ++i) {
    if (text[i] == ' ') {
      out->mText[i] = '\0';
      startsWord = true;
      continue;
    }
    out->mText[i] = text[i];
    if (startsWord) {
      startsWord = false;
      if (out->mCount < LaunchArguments::kMaxArguments) {
        out->mpArguments[out->mCount++] = out->mText + i;
      } else if (firstDropped < 0) {
        firstDropped = i;
      }
    }
  }
  // Options past the buffers are lost without a trace in the parse; say so.
  const int cut = LaunchArguments::kTextBytes - 1;
  if (std::strlen(text) > static_cast<size_t>(cut)) {
    DebugPrintf("Command line: only the first %d bytes of the launch text are read; '%.60s' is cut off\n", cut,
                text + cut);
  }
  if (firstDropped >= 0) {
    DebugPrintf("Command line: only the first %d words are read; '%.60s' is dropped\n", LaunchArguments::kMaxArguments,
                text + firstDropped);
  }

  for (int32_t i = 0; i < out->mCount; ++i) {
    const char* word = out->mpArguments[i];
    if (word[0] != '-' || !IsOption(word + 1, "host") || i + 1 >= out->mCount) continue;
    const char* next = out->mpArguments[i + 1];
    if (IsOption(next, "devkit")) {
      ConsoleKind = kConsoleDevKit;
      ++i;
    } else if (IsOption(next, "teststation")) {
      ConsoleKind = kConsoleTestStation;
      ++i;
    }
  }
}

void ParseCommandLine(int32_t count, const char* const* arguments) {
  if (arguments == nullptr) return;
  for (int32_t i = 0; i < count;) {
    // An option missing its word at the end of the line is skipped whole.
    const OptionStep step = ReadOption(i, count, arguments);
    if (step.complete && step.option == Option::kScript) {
      const char* name = WordAt(arguments, i + 1);
      if (std::strlen(name) < static_cast<size_t>(kStartupScriptNameBytes)) {
        strncopyz(gStartupScriptName, name, kStartupScriptNameBytes - 1);
      } else {
        DebugPrintf("-script: the name is longer than %d bytes; keeping '%s'\n", kStartupScriptNameBytes - 1,
                    gStartupScriptName);
      }
    } else if (step.option == Option::kNoArchive) {
      gArchiveSwitch = 0;
    } else if (step.option == Option::kArchive) {
      gArchiveSwitch = 1;
    }
    // "-host": the console kind came from the launch-data pass; here its
    // words are only consumed.
    i += step.words;
  }
}

void ReportIgnoredWords(int32_t count, const char* const* arguments) {
  if (arguments == nullptr) return;
  for (int32_t i = 0; i < count;) {
    const OptionStep step = ReadOption(i, count, arguments);
    const char* word = WordAt(arguments, i);
    if (!step.complete && step.option == Option::kScript) {
      DebugPrintf("Command line: %s needs a script name after it; ignored\n", word);
    } else if (!step.complete && step.words == 3) {
      // The launch-data pass has set the kind already; only the name is missing.
      DebugPrintf("Command line: %s %s needs a host name after it; the console is a test station all the same\n", word,
                  WordAt(arguments, i + 1));
    } else if (!step.complete) {
      DebugPrintf("Command line: %s needs devkit or teststation after it; ignored\n", word);
    } else if (step.option == Option::kOther && word[0] != '\0') {
      DebugPrintf("Command line: '%s' is not an option of the game; ignored\n", word);
    } else if (step.option == Option::kHost && step.words == 2 && !IsOption(WordAt(arguments, i + 1), "devkit")) {
      DebugPrintf("Command line: -host %s is neither devkit nor teststation; it sets no console kind\n",
                  WordAt(arguments, i + 1));
    }
    i += step.words;
  }
}

const char* ConsoleKindName(int32_t kind) {
  switch (kind) {
    case kConsoleDevKit: return "development kit";
    case kConsoleTestStation: return "test station";
    case kConsoleRetail: return "retail console";
    default: return "unknown console kind";
  }
}
