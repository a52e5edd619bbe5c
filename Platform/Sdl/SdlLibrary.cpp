// SDL's entry points from its shared library (see SdlLibrary.h).
#include "Platform/Sdl/SdlLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "Platform/Sdl/SdlLocal.h"

namespace Platform::SdlLocal {

namespace {

// The runtime library's names: the versioned one every install has, then
// the development link.
constexpr const char* kLibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

SdlLibrary gLibrary;
bool gLoaded = false;

bool Load() {
  void* handle = nullptr;
  for (const char* name : kLibraryNames)
    if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (handle == nullptr) {
    const char* why = dlerror();
    Report("Window: SDL could not be loaded (%s); the game runs without a window, sound or pads of its own\n",
           why != nullptr ? why : "no library");
    return false;
  }
  SdlLibrary entries;
  bool complete = true;
#define ZORVEX_SDL_LOAD(name)                                                                               \
  entries.name = reinterpret_cast<decltype(entries.name)>(dlsym(handle, "SDL_" #name));                     \
  if (entries.name == nullptr) {                                                                            \
    Report("Window: the SDL library lacks SDL_%s; the game runs without a window, sound or pads\n", #name); \
    complete = false;                                                                                       \
  }
  ZORVEX_SDL_ENTRIES(ZORVEX_SDL_LOAD)
#undef ZORVEX_SDL_LOAD
  // Kept open even when incomplete: closing a library SDL may have started
  // threads from is never safe, and nothing is called through it.
  if (!complete) return false;
  gLibrary = entries;
  return true;
}

}  // namespace

bool LoadSdlLibrary() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] { gLoaded = Load(); });
  return gLoaded;
}

const SdlLibrary& Sdl() { return gLibrary; }

}  // namespace Platform::SdlLocal
