// The windowed host: SDL's start and shutdown, the host thread and its event
// pump (see SdlHost.h).
//
// Order: the audio subsystem and device come up on the opening thread, then
// the host thread starts and brings up events, game controllers and video,
// and the opening thread waits for it; closing runs the other way round, and SDL_Quit is last.
// Nothing initialises SDL subsystems on two threads at once.
#include "Platform/Sdl/SdlHost.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Platform/GraphicsDevice.h"
#include "Platform/Sdl/SdlAudio.h"
#include "Platform/Sdl/SdlLibrary.h"
#include "Platform/Sdl/SdlLocal.h"
#include "Platform/Sdl/SdlPads.h"
#include "Platform/Sdl/SdlWindow.h"
#include "Platform/Sound.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// The host thread's pass when nothing wakes it: events reach the game within
// this many milliseconds.
constexpr int kPumpMilliseconds = 4;
constexpr int kHostThreadStackBytes = 256 * 1024;
// Largest picture side, and largest term of a shape, the window takes.
constexpr uint32_t kMaxPictureSize = 4096;

SdlWindow gWindow;
SdlAudio gAudio;
SdlPads gPads;

std::mutex gLock;                  // everything below
std::condition_variable gWake;     // the host thread waits here
std::condition_variable gChanged;  // the opening thread and event waiters wait here
SDL_Thread* gThread = nullptr;
bool gOpen = false;
bool gStarted = false;  // the host thread has finished starting
bool gStop = false;
bool gWakePending = false;
uint64_t gPassesStarted = 0, gPassesDone = 0;
bool gQuit = false;
SdlHostSettings gSettings;

void HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gQuit) SdlLocal::Report("Window: closed; the game shuts down\n");
    gQuit = true;
    return;
  }
  gWindow.HandleEvent(event);
  gPads.HandleEvent(event);
}

// Tries at starting the video system before the game runs without a window,
// and the wait between them.
constexpr int kVideoInitAttempts = 3;
constexpr uint32_t kVideoInitRetryMs = 100;

int SDLCALL HostThread(void*) {
  // Events come up with video; without a window they still carry the quit
  // request of the system.
  uint32_t systems = SDL_INIT_EVENTS;
  if (SdlLocal::Sdl().InitSubSystem(SDL_INIT_EVENTS) != 0) {
    SdlLocal::Report("Window: SDL's events could not start (%s)\n", SdlLocal::Sdl().GetError());
    systems = 0;
  }
  // Game controllers need no display: they come up whatever the window does.
  const bool controllers = systems != 0 && SdlLocal::Sdl().InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (controllers) {
    systems |= SDL_INIT_GAMECONTROLLER;
  } else {
    SdlLocal::Report("Pads: game controllers could not start (%s); none feeds a port\n", SdlLocal::Sdl().GetError());
  }
  gPads.Start(gSettings.padKeys, controllers);
  if (gSettings.window) {
    // SDL's software renderer, and no graphics driver in the process: the
    // game sends every C++ allocation to its own heap, which is for the
    // game's threads alone, and drivers written in C++ (shader compilers)
    // would allocate from it on this thread. SDL paces the software
    // renderer's presents to the display's refresh.
    SdlLocal::Sdl().SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SdlLocal::Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (gSettings.videoDriver != nullptr) {
      SdlLocal::Sdl().SetHint(SDL_HINT_VIDEODRIVER, gSettings.videoDriver);
    } else {
      SdlLocal::Sdl().ResetHint(SDL_HINT_VIDEODRIVER);
    }
    // A display that refuses a connection for a moment (a busy X server, one
    // just closed by the previous window) gets a few more tries.
    bool video = false;
    for (int attempt = 0; attempt < kVideoInitAttempts && !video; ++attempt) {
      if (attempt > 0) SdlLocal::Sdl().Delay(kVideoInitRetryMs);
      video = SdlLocal::Sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!video) {
      SdlLocal::Report("Window: no display (%s); the game runs without a window\n", SdlLocal::Sdl().GetError());
    } else if (!gWindow.Create(gSettings)) {
      SdlLocal::Sdl().QuitSubSystem(SDL_INIT_VIDEO);
    } else {
      systems |= SDL_INIT_VIDEO;
    }
  }
  std::unique_lock<std::mutex> lock(gLock);
  gStarted = true;
  gChanged.notify_all();
  while (!gStop) {
    ++gPassesStarted;
    lock.unlock();
    SDL_Event event;
    while (SdlLocal::Sdl().PollEvent(&event)) HandleEvent(event);
    gPads.Update();
    gWindow.Draw();
    lock.lock();
    ++gPassesDone;
    gChanged.notify_all();
    if (!gWakePending && !gStop) gWake.wait_for(lock, std::chrono::milliseconds(kPumpMilliseconds));
    gWakePending = false;
  }
  lock.unlock();
  if (gWindow.IsOpen()) {
    SdlLocal::Report("Window: closed after %llu frames shown (%llu skipped)\n",
                     static_cast<unsigned long long>(gWindow.FramesShown()),
                     static_cast<unsigned long long>(gWindow.FramesSkipped()));
    gWindow.Destroy();
  }
  gPads.Stop();
  SdlLocal::Sdl().QuitSubSystem(systems);
  return 0;
}

}  // namespace

namespace SdlLocal {

void Report(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  DebugOutput(line);
}

void WakeHostThread() {
  std::lock_guard<std::mutex> lock(gLock);
  gWakePending = true;
  gWake.notify_all();
}

}  // namespace SdlLocal

namespace {
// A program that ends through exit() (a script may call it) closes the host
// before the objects the host thread uses are destroyed.
void CloseAtExit() { CloseSdlHost(); }
}  // namespace

bool OpenSdlHost(const SdlHostSettings& settings) {
  static const bool sCloseAtExit = std::atexit(&CloseAtExit) == 0;
  (void)sCloseAtExit;
  const auto inRange = [](uint32_t value) { return value >= 1 && value <= kMaxPictureSize; };
  if (settings.scale < 1 || settings.scale > kMaxWindowScale || !inRange(settings.width) || !inRange(settings.height) ||
      !inRange(settings.shapeWidth) || !inRange(settings.shapeHeight))
    return false;
  // SDL is loaded only now, by the one program run that asks for the host.
  if (!SdlLocal::LoadSdlLibrary()) return true;
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gOpen) return false;
    gOpen = true;
    gStarted = gStop = gWakePending = gQuit = false;
    gPassesStarted = gPassesDone = 0;
    gSettings = settings;
    if (gSettings.title == nullptr) gSettings.title = "";
  }
  // The C library's own handlers stay: the game decides what a signal does.
  SdlLocal::Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  if (settings.sound) {
    if (settings.audioDriver != nullptr) {
      SdlLocal::Sdl().SetHint(SDL_HINT_AUDIODRIVER, settings.audioDriver);
    } else {
      SdlLocal::Sdl().ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (SdlLocal::Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
      SdlLocal::Report("Sound: no audio device could be opened (%s); the game runs silent\n",
                       SdlLocal::Sdl().GetError());
    } else if (!gAudio.Open()) {
      SdlLocal::Report("Sound: no audio device could be opened (%s); the game runs silent\n",
                       SdlLocal::Sdl().GetError());
      SdlLocal::Sdl().QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      SdlLocal::Report("Sound: the mix plays on the default audio device ('%s' driver, %u Hz)\n",
                       SdlLocal::Sdl().GetCurrentAudioDriver(), kMixRate);
    }
  }

  gThread = SdlLocal::Sdl().CreateThreadWithStackSize(&HostThread, "zorvex-host", kHostThreadStackBytes, nullptr);
  if (gThread == nullptr) {
    SdlLocal::Report("Window: the host thread could not start (%s); the game runs without a window\n",
                     SdlLocal::Sdl().GetError());
  } else {
    std::unique_lock<std::mutex> lock(gLock);
    gChanged.wait(lock, [] { return gStarted; });
  }
  gSettings.padKeys = nullptr;  // copied by now; the caller's may go
  if (gWindow.IsOpen()) SetDefaultDisplayBackend(&gWindow);
  if (gAudio.IsOpen()) SetDefaultSoundOutputSink(&gAudio);
  return true;
}

void CloseSdlHost() {
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gOpen) return;
  }
  SetDefaultDisplayBackend(nullptr);
  SetDefaultSoundOutputSink(nullptr);
  if (gThread != nullptr) {
    {
      std::lock_guard<std::mutex> lock(gLock);
      gStop = true;
      gWake.notify_all();
    }
    SdlLocal::Sdl().WaitThread(gThread, nullptr);
    gThread = nullptr;
  }
  if (gAudio.IsOpen()) {
    gAudio.Close();
    SdlLocal::Sdl().QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlLocal::Sdl().Quit();
  std::lock_guard<std::mutex> lock(gLock);
  gOpen = false;
  gQuit = false;
  gChanged.notify_all();
}

bool SdlWindowIsOpen() { return gWindow.IsOpen(); }
bool SdlSoundIsOpen() { return gAudio.IsOpen(); }

bool SdlQuitRequested() {
  std::lock_guard<std::mutex> lock(gLock);
  return gQuit;
}

bool WaitForSdlEvents(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(gLock);
  if (!gOpen || gThread == nullptr || gStop) return false;
  // A pass that starts after now sees every event queued before it.
  const uint64_t target = gPassesStarted + 1;
  gWakePending = true;
  gWake.notify_all();
  return gChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [target] { return gPassesDone >= target; });
}

bool ReadWindowPicture(uint32_t* pixels, uint32_t capacity, uint32_t* width, uint32_t* height, uint32_t timeoutMs) {
  return gWindow.ReadPicture(pixels, capacity, width, height, timeoutMs);
}

SdlHostStatistics GetSdlHostStatistics() {
  SdlHostStatistics s;
  s.framesShown = gWindow.FramesShown();
  s.framesSkipped = gWindow.FramesSkipped();
  s.audioFramesPlayed = gAudio.FramesPlayed();
  s.audioUnderruns = gAudio.Underruns();
  s.audioFramesDropped = gAudio.FramesDropped();
  return s;
}

void SetSdlAudioTap(SdlAudioTap tap, void* user) { gAudio.SetTap(tap, user); }

}  // namespace Platform
