// The program's entry: the host-side option for the content folder, then the
// arguments as the console's launch data, then the game's main.
//
// "--content=FOLDER" (one word, taken out before the launch data is made, so
// it never reaches the game's own options, which all start with a single
// '-') makes FOLDER the content drive "D:". Without it the content folder is
// the one ZORVEX_CONTENT names, else the "Content" folder found beside or
// above the program.
#include <cstring>

#include "Code/Main/GameMain.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Platform/Files.h"
#include "Platform/Launch.h"
#include "core/shell/Shell.h"

namespace {

constexpr const char* kContentOption = "--content=";
constexpr int kMaxWords = 256;

}  // namespace

int main(int argc, char** argv) {
  if (HeapInterface::Instance() == nullptr) return 1;

  const char* words[kMaxWords];
  int count = 0;
  for (int i = 1; i < argc && count < kMaxWords; ++i) {
    if (std::strncmp(argv[i], kContentOption, std::strlen(kContentOption)) == 0) {
      const char* folder = argv[i] + std::strlen(kContentOption);
      if (!Platform::SetContentRoot(folder))
        DebugPrintf("main: '%s' is not a folder; content root unchanged\n", folder);
      continue;
    }
    words[count++] = argv[i];
  }
  Platform::SetLaunchArguments(count, words);

  static LaunchArguments sArguments;
  BuildArgumentsFromLaunchData(&sArguments);
  GameMain(sArguments.mCount, sArguments.mpArguments);
  return 0;
}
