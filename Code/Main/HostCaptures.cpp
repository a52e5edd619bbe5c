// The host's capture files (see HostCaptures.h).
#include "Code/Main/HostCaptures.h"

#include <cstdlib>

#include "Code/Main/HostExit.h"
#include "Code/Main/HostOptions.h"
#include "Platform/Files.h"
#include "Platform/Sound.h"

namespace {

const char* WhyNotWritable(uint32_t error) {
  switch (error) {
    case Platform::kErrorPathNotFound:
    case Platform::kErrorFileNotFound: return "its folder does not exist";
    case Platform::kErrorAccessDenied: return "it is a folder, or may not be written";
    case Platform::kErrorInvalidName:
    case Platform::kErrorInvalidParameter: return "it is no file name of at most 42 bytes";
    default: return "the file layer refused it";
  }
}

// Makes a replacement of the file and throws it away: the file that was
// there keeps its bytes.
bool TryCaptureFile(const char* path, const char* option) {
  const Platform::FileHandle file = Platform::OpenHostReplacement(path);
  if (!file) {
    ReportHostFailure(kExitBadHostOption, "%s'%s' cannot be written (%s); name a file in a folder that exists", option,
                      path, WhyNotWritable(Platform::LastFileError()));
    return false;
  }
  Platform::CloseFile(file);
  return true;
}

void FinishAtExit() { FinishSoundCapture(); }

}  // namespace

bool CheckCaptureFiles(const HostOptions& options) {
  if (options.mpSoundCapture != nullptr && !TryCaptureFile(options.mpSoundCapture, "--sound-capture=")) return false;
  if (options.mpWindowCapture != nullptr && !TryCaptureFile(options.mpWindowCapture, "--window-capture=")) return false;
  if (options.mpSoundCapture != nullptr) std::atexit(&FinishAtExit);
  return true;
}

void FinishSoundCapture() {
  static bool sFinished = false;
  if (sFinished) return;
  sFinished = true;
  switch (Platform::FinishSoundCapture()) {
    case Platform::SoundCaptureOutcome::kFailed:
      ReportHostFailure(kExitCapture,
                        "the sound capture could not be saved (see the line above); the file keeps "
                        "what it held before");
      break;
    default: break;
  }
}
