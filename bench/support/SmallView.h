// A small device for the benchmarks that time world-rendering lists without
// drawing pixels: the NTSC video mode, graphics and renderer on a 64 x 48
// screen, and a view of the back buffer (focal length 1, near 1, far 500)
// made current.
//
// Rules: make it the first member of a benchmark's scene, so that it starts
// before anything the scene loads and shuts the graphics down after the
// scene has released it.
#pragma once

#include "Platform/System.h"
#include "Platform/Video.h"
#include "render/camera/Camera.h"
#include "render/frame/Frame.h"
#include "render/view/View.h"

namespace benchframe {

struct SmallView {
  SmallView() {
    Platform::SetDebugEcho(false);
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    GraphicsStartup("Zorvex", 2, 64.0f, 48.0f, 32);
    RendererStartup();
    RenderCamera camera;
    camera.mFocalLength = 1.0f;
    camera.mNear = 1.0f;
    camera.mFar = 500.0f;
    Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7);
  }
  ~SmallView() {
    GraphicsShutdown();
    Platform::ClearVideoOverride();
  }
  SmallView(const SmallView&) = delete;
  SmallView& operator=(const SmallView&) = delete;
};

}  // namespace benchframe
