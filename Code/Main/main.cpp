// The program's entry: the host-side option for the content folder, then the
// arguments as the console's launch data, then the game's main.
//
// "--content=FOLDER" (one word, taken out before the launch data is made, so
// it never reaches the game's own options, which all start with a single
// '-') makes FOLDER the content drive "D:". Without it the content folder is
// the one ZORVEX_CONTENT names, else the "Content" folder found beside or
// above the program. "--sound-capture=FILE" (also the host's own) records
// the sound mix into FILE, a host path, as a six-channel WAV.
#include <cstring>

#include "Code/Main/GameMain.h"
#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Platform/Files.h"
#include "Platform/Launch.h"
#include "Platform/Sound.h"
#include "core/CommandLine.h"

namespace {

constexpr const char* kContentOption = "--content=";
constexpr const char* kSoundCaptureOption = "--sound-capture=";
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
    if (std::strncmp(argv[i], kSoundCaptureOption, std::strlen(kSoundCaptureOption)) == 0) {
      Platform::SetSoundCaptureFile(argv[i] + std::strlen(kSoundCaptureOption));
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
