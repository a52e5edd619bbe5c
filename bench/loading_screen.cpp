// A loading-thread frame of the level loading page: the loading screen's
// frame (stopwatch, present, the page's update with its bikes, doors,
// jitter and ticker, and its view drawing the page), beside the same
// sprites and labels drawn from one flat table of objects receiving Update
// and Render with the root context, so that the difference is the loading
// screen's and the page's own work. Headless: no device, so the drawing
// itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "frontend/loading/Loading.h"
#include "gui/display/Display.h"

namespace {

// No pads; a stopwatch of one refresh a tick.
class BenchServices : public LoadingScreenServices {
 public:
  void Run(LoadingScreenCall call) override {
    if (call != LoadingScreenCall::kPollPads) LoadingScreenServices::Run(call);
  }
  float TickStopwatch() override { return 1.0f / 60.0f; }
};

struct Scene {
  DisplayManager manager{4, 0};
  cLevelLoadingPage* page = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    page = new cLevelLoadingPage("IDLOADER", "gui/loading_demo", 3);
    page->SetAvailable(true);
    page->SetVisible(true);
    manager.AddObject(page, 0x30);
  }
};

void Collect(cDisplayObject* object, std::vector<cDisplayObject*>* out) {
  cDisplayObjectList* children = object->GetChildList();
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    out->push_back(child);
    Collect(child, out);
  }
}

void BM_LoadingThreadFrame(benchmark::State& state) {
  Scene scene;
  BenchServices services;
  cLoadingScreen screen(&services);
  screen.SetPage(scene.page);
  for (auto _ : state) screen.DrawFrame();
  screen.SetPage(nullptr);
  std::vector<cDisplayObject*> objects;
  Collect(scene.page, &objects);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_LoadingThreadFrame);

// The baseline: the page's objects from one array, each object's strategies
// updated and drawn, no tree walked and no frame around them.
void BM_FlatSpriteTable(benchmark::State& state) {
  Scene scene;
  std::vector<cDisplayObject*> objects;
  Collect(scene.page, &objects);
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    for (cDisplayObject* object : objects) object->cDisplayObjectBase::Update(1.0f / 60.0f);
    for (cDisplayObject* object : objects) {
      cDisplayContext context = root;
      if (object->PreRender(context)) object->PostRender(context);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_FlatSpriteTable);

}  // namespace
