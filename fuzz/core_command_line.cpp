// Fuzzes the launch command line: the input, split at zero bytes, is the
// program's argument list, turned into launch data by the platform, then
// into the game's argument list and read for its options; the first byte
// also picks a launch data kind for the path that takes the text directly.
// Every word must lie inside the argument text, no more words may come out
// than fit, and the script name must stay a terminated text of its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Platform/Launch.h"
#include "Platform/System.h"
#include "core/shell/Shell.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckArguments(const LaunchArguments& arguments) {
  Check(arguments.mCount >= 0 && arguments.mCount <= LaunchArguments::kMaxArguments);
  for (int32_t i = 0; i < arguments.mCount; ++i) {
    const char* word = arguments.mpArguments[i];
    Check(word >= arguments.mText && word < arguments.mText + LaunchArguments::kTextBytes);
    Check(std::memchr(word, 0, static_cast<size_t>(arguments.mText + LaunchArguments::kTextBytes - word)) != nullptr);
  }
}

void ParseAndCheck(const LaunchArguments& arguments) {
  ParseCommandLine(arguments.mCount, arguments.mpArguments);
  ReportIgnoredWords(arguments.mCount, arguments.mpArguments);
  const char* script = GetStartupScriptName();
  Check(script != nullptr && std::strlen(script) < static_cast<size_t>(kStartupScriptNameBytes));
  Check(ConsoleKind >= kConsoleDevKit && ConsoleKind <= kConsoleRetail);
  ConsoleKindName(ConsoleKind);
  GetArchiveSwitch();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const uint32_t kind = data[0] & 7;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // The program's own arguments, one per zero byte.
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == 0) {
      words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  ResetCommandLineState();
  Platform::SetLaunchArguments(static_cast<int>(pointers.size()), pointers.data());
  LaunchArguments fromPlatform;
  BuildArgumentsFromLaunchData(&fromPlatform);
  CheckArguments(fromPlatform);
  ParseAndCheck(fromPlatform);

  // Launch data of any kind with the text as it came.
  ResetCommandLineState();
  LaunchArguments direct;
  BuildArgumentsFromLaunchText(kind, text.c_str(), &direct);
  CheckArguments(direct);
  ParseAndCheck(direct);
  Platform::SetLaunchArguments(0, nullptr);
  return 0;
}
