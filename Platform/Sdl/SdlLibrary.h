// Internal to the windowed host: SDL's entry points, taken from its shared
// library when the host first opens, so that a program that never opens the
// host (the headless game, every tool) maps neither SDL nor the display and
// sound libraries it pulls in.
//
// Rules:
// - Every call the host makes into SDL goes through Sdl(); nothing here
//   links SDL, only its headers declare the entries' types.
// - Loaded once and kept for the life of the process (SDL's threads and its
//   exit handlers may outlive a close).
#pragma once

#include <SDL.h>

namespace Platform::SdlLocal {

// The entries the host calls, by SDL's names without their prefix.
#define ZORVEX_SDL_ENTRIES(X)    \
  X(CloseAudioDevice)            \
  X(CreateRenderer)              \
  X(CreateTexture)               \
  X(CreateThreadWithStackSize)   \
  X(CreateWindow)                \
  X(Delay)                       \
  X(DestroyRenderer)             \
  X(DestroyTexture)              \
  X(DestroyWindow)               \
  X(GameControllerClose)         \
  X(GameControllerGetAxis)       \
  X(GameControllerGetButton)     \
  X(GameControllerGetJoystick)   \
  X(GameControllerHasRumble)     \
  X(GameControllerName)          \
  X(GameControllerOpen)          \
  X(GameControllerRumble)        \
  X(GetCurrentAudioDriver)       \
  X(GetDisplayUsableBounds)      \
  X(GetError)                    \
  X(GetRendererInfo)             \
  X(GetRendererOutputSize)       \
  X(GetTicks)                    \
  X(GetWindowFlags)              \
  X(GetWindowID)                 \
  X(InitSubSystem)               \
  X(IsGameController)            \
  X(JoystickGetDeviceInstanceID) \
  X(JoystickInstanceID)          \
  X(LockAudioDevice)             \
  X(NumJoysticks)                \
  X(OpenAudioDevice)             \
  X(PauseAudioDevice)            \
  X(PollEvent)                   \
  X(Quit)                        \
  X(QuitSubSystem)               \
  X(RenderClear)                 \
  X(RenderCopy)                  \
  X(RenderPresent)               \
  X(RenderReadPixels)            \
  X(ResetHint)                   \
  X(SetError)                    \
  X(SetHint)                     \
  X(SetRenderDrawColor)          \
  X(SetTextureScaleMode)         \
  X(SetWindowFullscreen)         \
  X(UnlockAudioDevice)           \
  X(UpdateTexture)               \
  X(WaitThread)

struct SdlLibrary {
#define ZORVEX_SDL_ENTRY(name) decltype(&::SDL_##name) name = nullptr;
  ZORVEX_SDL_ENTRIES(ZORVEX_SDL_ENTRY)
#undef ZORVEX_SDL_ENTRY
};

// Loads the library and every entry once; false (reported once, with the
// reason) when the library or an entry is missing. Later calls give the
// first outcome.
bool LoadSdlLibrary();
// The entries; only after LoadSdlLibrary has succeeded.
const SdlLibrary& Sdl();

}  // namespace Platform::SdlLocal
