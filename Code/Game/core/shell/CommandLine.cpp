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
  for (int i = 0; i < LaunchArguments::kTextBytes - 1 && text[i] != '\0'; ++i) {
    if (text[i] == ' ') {
      out->mText[i] = '\0';
      startsWord = true;
      continue;
    }
    out->mText[i] = text[i];
    if (startsWord) {
      startsWord = false;
      if (out->mCount < LaunchArguments::kMaxArguments) out->mpArguments[out->mCount++] = out->mText + i;
    }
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
    const char* word = arguments[i] != nullptr ? arguments[i] : "";
    if (IsOption(word, "-script")) {
      if (i + 1 >= count) break;  // no name follows: nothing to take
      const char* name = arguments[i + 1] != nullptr ? arguments[i + 1] : "";
      if (std::strlen(name) < static_cast<size_t>(kStartupScriptNameBytes)) {
        strncopyz(gStartupScriptName, name, kStartupScriptNameBytes - 1);
      } else {
        DebugPrintf("-script: the name is longer than %d bytes; keeping '%s'\n", kStartupScriptNameBytes - 1,
                    gStartupScriptName);
      }
      i += 2;
    } else if (IsOption(word, "-noarchive")) {
      gArchiveSwitch = 0;
      i += 1;
    } else if (IsOption(word, "-archive")) {
      gArchiveSwitch = 1;
      i += 1;
    } else if (IsOption(word, "-host")) {
      // The console kind came from the launch-data pass; here the words are
      // only consumed (a test station's host name as well).
      const bool testStation =
          i + 1 < count && arguments[i + 1] != nullptr && IsOption(arguments[i + 1], "teststation");
      i += testStation ? 3 : 2;
    } else {
      i += 1;
    }
  }
}
