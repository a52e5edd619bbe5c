// The game's start-up for the benchmarks that draw through the renderer, on
// the repository's Content/ folder: the host file system registered, the
// NTSC video mode, the graphics and the renderer at 640 x 480, and a view of
// the back buffer made current.
//
// Rules: one frame at a time; what a benchmark adds on top (textures,
// models, fonts) it releases in its own destructor, before this one shuts
// the graphics down and clears the video mode and the content root.
#pragma once

#include <filesystem>

#include "Platform/Files.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "bench/support/FrameScene.h"
#include "core/files/Files.h"
#include "render/frame/Frame.h"
#include "render/view/View.h"

namespace benchframe {

struct ContentFrame {
  cFileSystemManager manager;
  cHostFileSystem host{{"D:", nullptr}};
  GraphicsDevice* device = nullptr;

  ContentFrame() {
    SetDebugEcho(false);
    const std::filesystem::path content =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Content";
    SetContentRoot(content.c_str());
    manager.RegisterFileSystem(&host, "HOST");
    SetVideoOverride(kVideoStandardNtscM, 0);
    GraphicsStartup("Zorvex Rampage", 2, float(kWidth), float(kHeight), 32);
    RendererStartup();
    device = Renderer::GetDevice();
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mNear = 1.0f;
    Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7);
  }
  ~ContentFrame() {
    GraphicsShutdown();
    ClearVideoOverride();
    SetContentRoot(nullptr);
  }
  ContentFrame(const ContentFrame&) = delete;
  ContentFrame& operator=(const ContentFrame&) = delete;
};

}  // namespace benchframe
