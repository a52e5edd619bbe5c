// What the render fuzz targets load through: a headless 16 x 16 graphics
// device, made once per process. The loaders under test read from memory,
// so no file system is mounted.
#pragma once

#include "Platform/System.h"
#include "render/frame/Frame.h"

struct RenderFuzzSetup {
  RenderFuzzSetup() {
    Platform::SetDebugEcho(false);
    GraphicsStartup("fuzz", 2, 16.0f, 16.0f, 32);
  }
  ~RenderFuzzSetup() { GraphicsShutdown(); }
  RenderFuzzSetup(const RenderFuzzSetup&) = delete;
  RenderFuzzSetup& operator=(const RenderFuzzSetup&) = delete;
};
