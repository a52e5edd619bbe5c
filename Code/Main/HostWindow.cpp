// The windowed host for the program (see HostWindow.h).
#include "Code/Main/HostWindow.h"

#include <cstdint>
#include <cstdlib>

#include "Code/Main/HostExit.h"
#include "Code/Main/HostOptions.h"
#include "Kiln/DebugOutput.h"
#include "Platform/DisplayPicture.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsImage.h"
#include "Platform/GraphicsResources.h"
#include "Platform/PadKeys.h"
#include "Platform/Sdl/SdlHost.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "render/frame/Frame.h"

namespace {

// The game's picture, which the window starts at a multiple of (4:3).
constexpr uint32_t kPictureWidth = 640;
constexpr uint32_t kPictureHeight = 480;
constexpr const char* kWindowTitle = "Zorvex Rampage";
// How long the capture waits for the window to draw its last frame.
constexpr uint32_t kCaptureTimeoutMs = 5000;

bool sOpen = false;
const char* sCapturePath = nullptr;

bool IsSet(const char* name) {
  const char* value = Platform::GetEnvironment(name);
  return value != nullptr && value[0] != '\0';
}

// The display the window goes to. A driver the user chose through SDL's own
// variable stands; else the session's display, and with none, no window at
// all: left to itself SDL would fall back on a driver that shows nothing.
// Null (with the line said) when there is no display.
const char* ChooseVideoDriver(bool* choseNone) {
  *choseNone = false;
  if (IsSet("SDL_VIDEODRIVER")) return nullptr;
  if (IsSet("DISPLAY")) return "x11";
  if (IsSet("WAYLAND_DISPLAY")) return "wayland";
  *choseNone = true;
  DebugPrintf("Window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the game runs without a window\n");
  return nullptr;
}

// Pixels of the window's picture that differ from the front buffer's picture
// scaled up by whole factors; -1 when the sizes are no whole multiple.
int64_t CountDifferences(const uint32_t* window, uint32_t width, uint32_t height, const uint32_t* front,
                         uint32_t frontWidth, uint32_t frontHeight) {
  if (width % frontWidth != 0 || height % frontHeight != 0) return -1;
  const uint32_t sx = width / frontWidth, sy = height / frontHeight;
  int64_t wrong = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) wrong += window[y * width + x] != front[(y / sy) * frontWidth + x / sx];
  return wrong;
}

// Reads the window's picture and the device's front buffer, writes the
// former to the capture file and says how the two compare.
void WriteWindowCapture(const char* path) {
  uint32_t width = 0, height = 0;
  uint32_t probe = 0;
  // The first read gives the picture's size in the window.
  if (!Platform::ReadWindowPicture(&probe, 1, &width, &height, kCaptureTimeoutMs) && width * height == 0) {
    ReportHostFailure(kExitCapture, "the window capture '%s' is not written: the window has drawn no picture", path);
    return;
  }
  // The host's own memory, not the game's heap: the picture of a large
  // window alone would take much of it.
  auto* window = static_cast<uint32_t*>(std::malloc(size_t(width) * height * sizeof(uint32_t)));
  if (window == nullptr || !Platform::ReadWindowPicture(window, width * height, &width, &height, kCaptureTimeoutMs)) {
    ReportHostFailure(kExitCapture, "the window capture '%s' is not written: the window's picture could not be read",
                      path);
    std::free(window);
    return;
  }
  if (!Platform::WriteTargaHostFile(path, window, width, height)) {
    ReportHostFailure(kExitCapture, "the window capture '%s' could not be saved; the file keeps what it held before",
                      path);
  } else if (Platform::GraphicsDevice* device = Renderer::GetDevice()) {
    Platform::Surface* front = nullptr;
    device->GetBackBuffer(-1, &front);
    Platform::GammaRamp ramp;
    device->GetGammaRamp(&ramp);
    const uint32_t frontPixels = front->Width() * front->Height();
    auto* picture = static_cast<uint32_t*>(std::malloc(size_t(frontPixels) * sizeof(uint32_t)));
    if (picture != nullptr && Platform::MakeDisplayPicture(*front, ramp, picture, frontPixels)) {
      const int64_t wrong = CountDifferences(window, width, height, picture, front->Width(), front->Height());
      if (wrong == 0) {
        DebugPrintf("Window capture: %s written (%ux%u); it equals the front buffer through the gamma ramp\n", path,
                    width, height);
      } else if (wrong < 0) {
        DebugPrintf("Window capture: %s written (%ux%u), no whole multiple of the %ux%u front buffer\n", path, width,
                    height, front->Width(), front->Height());
      } else {
        DebugPrintf(
            "Window capture: %s written (%ux%u); %lld pixels differ from the front buffer through the gamma "
            "ramp\n",
            path, width, height, static_cast<long long>(wrong));
      }
    }
    std::free(picture);
    front->Release();
  } else {
    DebugPrintf("Window capture: %s written (%ux%u); there is no graphics device to compare it with\n", path, width,
                height);
  }
  std::free(window);
}

}  // namespace

void OpenHostWindow(const HostOptions& options) {
  if (!options.mbWindow || sOpen) return;
  Platform::SdlHostSettings settings;
  settings.title = kWindowTitle;
  settings.width = kPictureWidth;
  settings.height = kPictureHeight;
  settings.scale = options.mWindowScale;
  // A widescreen console's pictures are squeezed for a 16:9 display.
  if (Platform::GetVideoFlags() & Platform::kVideoFlagWidescreen) {
    settings.shapeWidth = 16;
    settings.shapeHeight = 9;
  }
  // The keyboard plays the pad in port 0 by the content's table; a missing
  // or bad table is named in the log and leaves the keyboard out.
  static Platform::PadKeyTable sKeys;
  if (Platform::LoadPadKeyTable(Platform::kPadKeyFile, &sKeys)) settings.padKeys = &sKeys;
  bool noDisplay = false;
  settings.videoDriver = ChooseVideoDriver(&noDisplay);
  // Without a display the sound and the pads still come up.
  settings.window = !noDisplay;
  sOpen = Platform::OpenSdlHost(settings);
  sCapturePath = options.mpWindowCapture;
}

bool HostWindowShown() { return sOpen && Platform::SdlWindowIsOpen(); }

bool HostWindowCloseRequested() { return sOpen && Platform::SdlQuitRequested(); }

void CloseHostWindow() {
  if (!sOpen) return;
  if (sCapturePath != nullptr) {
    if (Platform::SdlWindowIsOpen()) {
      WriteWindowCapture(sCapturePath);
    } else {
      ReportHostFailure(kExitCapture, "the window capture '%s' is not written: there is no window", sCapturePath);
    }
  }
  Platform::CloseSdlHost();
  sOpen = false;
}
