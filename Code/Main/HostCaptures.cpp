// The host's capture files (see HostCaptures.h).
#include "Code/Main/HostCaptures.h"

#include <cstdlib>

#include "Code/Main/HostExit.h"
#include "Code/Main/HostLoop.h"
#include "Code/Main/HostOptions.h"
#include "Kiln/DebugOutput.h"
#include "Platform/DisplayPicture.h"
#include "Platform/Files.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsImage.h"
#include "Platform/Sound.h"
#include "render/frame/Frame.h"

namespace {

// Turns the file layer's last error into the phrase that TryCaptureFile puts in parentheses in its
// failure message; codes without a case of their own share the general one.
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

// Entry i of the three arrays describes one requested screenshot, and only the first sShotCount
// entries are in use. The paths are borrowed pointers, so the option strings must stay valid until
// the last report.
int sShotCount = 0;
uint32_t sShotFrames[kMaxScreenshots] = {};
const char* sShotPaths[kMaxScreenshots] = {};
bool sShotTaken[kMaxScreenshots] = {};

// The front buffer as the display shows it, into pixels (host memory).
bool WriteFrontBuffer(const char* path) {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  if (device == nullptr) return false;
  Platform::Surface* front = nullptr;
  // Index -1 asks for the front buffer rather than a back buffer. The surface comes with a
  // reference that the Release below gives back.
  device->GetBackBuffer(-1, &front);
  if (front == nullptr) return false;
  Platform::GammaRamp ramp;
  device->GetGammaRamp(&ramp);
  const uint32_t width = front->Width(), height = front->Height();
  auto* picture = static_cast<uint32_t*>(std::malloc(size_t(width) * height * sizeof(uint32_t)));
  // The chain stops at the first failure, so a failed malloc skips both the conversion and the
  // write. Every outcome then reaches the same free and Release, and free accepts null.
  const bool ok = picture != nullptr && Platform::MakeDisplayPicture(*front, ramp, picture, width * height) &&
                  Platform::WriteTargaHostFile(path, picture, width, height);
  std::free(picture);
  front->Release();
  return ok;
}

}  // namespace

// All files are tried before anything is recorded: on a refusal no exit handler is registered and
// sShotCount keeps its value, so no screenshot is taken or reported missing.
bool CheckCaptureFiles(const HostOptions& options) {
  if (options.mpSoundCapture != nullptr && !TryCaptureFile(options.mpSoundCapture, "--sound-capture=")) return false;
  if (options.mpWindowCapture != nullptr && !TryCaptureFile(options.mpWindowCapture, "--window-capture=")) return false;
  for (int i = 0; i < options.mScreenshotCount; ++i) {
    if (!TryCaptureFile(options.mpScreenshots[i], "--screenshot-at=")) return false;
  }
  // Covers runs that end through exit() without calling FinishSoundCapture themselves.
  if (options.mpSoundCapture != nullptr) std::atexit(&FinishAtExit);
  sShotCount = options.mScreenshotCount;
  for (int i = 0; i < sShotCount; ++i) {
    sShotFrames[i] = options.mScreenshotFrames[i];
    sShotPaths[i] = options.mpScreenshots[i];
  }
  return true;
}

bool CheckScreenshotFrame(const HostOptions& options, uint32_t frameLimit) {
  for (int i = 0; i < options.mScreenshotCount; ++i) {
    // A limit of 0 means the run has no set end. With a limit of 600, frame 600 is accepted and
    // frame 601 refused.
    if (frameLimit == 0 || options.mScreenshotFrames[i] <= frameLimit) continue;
    ReportHostFailure(kExitBadHostOption, "--screenshot-at=%u is past the run's end after %u frames",
                      options.mScreenshotFrames[i], frameLimit);
    return false;
  }
  return true;
}

void SaveHostScreenshot(uint32_t frame) {
  // The loop goes on after a match, so several files may ask for the same frame and each is
  // written.
  for (int i = 0; i < sShotCount; ++i) {
    if (frame != sShotFrames[i]) continue;
    // Set before the write, so a screenshot that fails here is not reported a second time by
    // ReportScreenshotsNotTaken.
    sShotTaken[i] = true;
    if (WriteFrontBuffer(sShotPaths[i])) {
      DebugPrintf("Screenshot: frame %u written to %s\n", frame, sShotPaths[i]);
    } else {
      ReportHostFailure(kExitBadHostOption, "--screenshot-at=%u,%s: the frame could not be written; the run ends",
                        frame, sShotPaths[i]);
      RequestHostLoopEnd();
    }
  }
}

void ReportScreenshotsNotTaken(uint32_t framesRun) {
  for (int i = 0; i < sShotCount; ++i) {
    if (sShotTaken[i]) continue;
    ReportHostFailure(kExitBadHostOption, "--screenshot-at=%u,%s: the run ended after %u frames, before that frame",
                      sShotFrames[i], sShotPaths[i], framesRun);
  }
}

void FinishSoundCapture() {
  static bool sFinished = false;
  if (sFinished) return;
  // Set before the work starts, so the exit handler does nothing when the capture was already
  // finished by a direct call.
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
