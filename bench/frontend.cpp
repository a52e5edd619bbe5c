// A front-end frame over the main menu's placeholder page (nine choices):
// cFrontEnd::Frame with the display tree's update and draw done for real
// and the other services of the frame empty, beside the display tree's
// update and draw alone over the same page, so that the difference is the
// frame's own work: the limiter, the state machine and the state's door
// step.
#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "frontend/spine/Spine.h"
#include "gui/display/Display.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The display tree's calls only; the stopwatch gives one period a tick.
class DisplayOnly : public FrontEndServices {
 public:
  void Run(FrontEndCall call, float seconds) override {
    DisplayManager* display = DisplayManager::Get();
    if (call == FrontEndCall::kUpdateDisplay) display->Update(seconds);
    if (call == FrontEndCall::kRenderDisplay) display->Render();
  }
  float TickStopwatch() override { return kFrame; }
  void SetFrameTime(float seconds) override {}
  float GetRefreshPeriod() override { return kFrame; }
};

struct Menus {
  DisplayManager manager{4, 0};
  DisplayOnly services;
  cFrontEnd frontEnd{&services};
  Menus() {
    Platform::SetDebugEcho(false);
    SetFrontEndStartState("ID_MAINMENU_STATE");
    frontEnd.Init();
  }
  ~Menus() {
    frontEnd.Shutdown();
    SetFrontEndStartState(nullptr);
  }
};

void BM_FrontEndFrame(benchmark::State& state) {
  Menus menus;
  for (auto _ : state) menus.frontEnd.Frame();
}
BENCHMARK(BM_FrontEndFrame);

void BM_DisplayTreeAlone(benchmark::State& state) {
  Menus menus;
  for (auto _ : state) {
    menus.manager.Update(kFrame);
    menus.manager.Render();
  }
}
BENCHMARK(BM_DisplayTreeAlone);

}  // namespace
