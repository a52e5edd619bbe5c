// Display start-up and the shell's two pictures.
#include "StartupScreens.h"

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/Sections.h"
#include "Platform/System.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/texstore/Texstore.h"

namespace {
// One disk-error frame per display refresh or so; nothing else runs.
constexpr uint32_t kDiskErrorFrameMilliseconds = 16;
}  // namespace

void StartDisplay() {
  GraphicsStartup("Zorvex Rampage", 2, 640.0f, 480.0f, 32);
  if (Platform::GraphicsDevice* device = Renderer::GetDevice()) {
    // 0xFF000000 is opaque black. Without a device both frames are skipped, and the steps below
    // still run.
    for (int frame = 0; frame < 2; ++frame) {
      device->Clear(0, nullptr, Platform::kClearTarget, 0xFF000000u, 0.0f, 0);
      device->Present();
    }
  }
  Renderer::InitResources();
  Renderer::SetGamma(0.9f, 1.175f);
  CreateTextureManager();
  const bool shown = ShowLoadingScreen();
  DebugPrintf("Start-up: graphics device %s; %s\n", Renderer::GetDevice() ? "640x480x32 up" : "missing",
              shown ? "loading image shown" : "no loading image shown");
}

void CreateTextureManager() {
  cTextureManager* textures = new cTextureManager();
  SetTextureManager(textures);
  if (textures == nullptr) {
    DebugPrintf("Start-up: no memory for the texture manager\n");
    return;
  }
  // Leaves "." as the only search path, whatever the constructor set up.
  textures->GetSearchPaths().Clear();
  textures->GetSearchPaths().AddPath(".");
  DebugTrace("Start-up: texture manager made (%d entries, search path \".\")\n", cTextureManager::kEntryCount);
}

bool ShowLoadingScreen() {
  if (!Renderer::GetDevice()) return false;  // start-up carries on without a display
  uint32_t size = 0;
  const void* section = Platform::LoadSection("Loading", &size);
  if (!section) return false;
  bool shown = false;
  if (cTexture* texture = CreateLoadingTexture(section, size)) {
    DrawStartupImage(texture, 0.0f, 0.0f, float(texture->GetWidth()), float(texture->GetHeight()));
    delete texture;
    shown = true;
  } else {
    DebugPrintf("ShowLoadingScreen: the Loading section is not a loading image\n");
  }
  // Runs whether or not an image was drawn. The section goes last, once the texture made from it
  // is deleted and the bindings are dropped.
  Renderer::UnbindAllTextures();
  Platform::FreeSection("Loading");
  return shown;
}

void ShowDiskErrorScreen() {
  // No path leaves this loop, which is what the noreturn declaration promises. Each pass makes and
  // deletes its own texture, so nothing piles up.
  for (;;) {
    if (cTexture* texture = CreateDiskErrorTexture()) {
      // Against the loading image's call, the second and fourth arguments trade places, so the
      // vertical pair runs from the picture's size down to 0.
      DrawStartupImage(texture, 0.0f, float(kDiskErrorSize), float(kDiskErrorSize), 0.0f);
      delete texture;
    }
    // Sleeps even when no texture could be made, so a failing pass is tried again about 60 times a
    // second and does not spin.
    Platform::Sleep(kDiskErrorFrameMilliseconds);
  }
}
