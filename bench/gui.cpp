// A frame of the display-object tree: Update and Render of 20 pages of 15
// widgets each (320 objects), every widget with a jitter and a zoom
// strategy, through the display manager; beside it the same count of
// objects and strategies as a flat array receiving the same virtual calls
// (update, pre-render, render and post-render of each object, update,
// pre-render and post-render of each strategy, the strategies being the same
// classes) with the same context arithmetic, so that the difference is the
// tree's own walking: display states, focus, cursors and derived contexts.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Platform/System.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"

namespace {

constexpr int kPages = 20;
constexpr int kWidgetsPerPage = 15;
constexpr int kObjects = kPages * (kWidgetsPerPage + 1);
constexpr float kFrame = 1.0f / 60.0f;

struct Tree {
  DisplayManager manager{4, 0};
  Tree() {
    Platform::SetDebugEcho(false);
    for (int p = 0; p < kPages; ++p) {
      cDisplayObject* page = new cDisplayObject(cRect(-1.0f + 0.1f * float(p), -1.0f, 0.1f, 2.0f), "PAGE");
      manager.AddObject(page, cDisplayObjectList::kAddImmediately);
      for (int w = 0; w < kWidgetsPerPage; ++w) {
        cDisplayObject* widget = new cDisplayObject(cRect(-1.0f, -1.0f + 0.13f * float(w), 2.0f, 0.12f), "WIDGET");
        cDSJitter* jitter = new cDSJitter();
        jitter->mAmplitudeX = 0.01f;
        jitter->mAmplitudeY = 0.1f;
        widget->AddStrategy(jitter, 0);
        widget->AddStrategy(new cDSZoomTransition(0.6f, 0.6f, 1.2f, 2), 0);
        page->AddChild(widget, cDisplayObjectList::kAddImmediately);
      }
    }
  }
};

void BM_TreeUpdateAndRender(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    tree.manager.Update(kFrame);
    tree.manager.Render();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_TreeUpdateAndRender);

// The baseline: the same strategies, called on plain objects in one array.
struct FlatObject {
  virtual ~FlatObject() = default;
  virtual UpdateResult Update(float dt) {
    UpdateResult result = kUpdateNone;
    for (cDisplayStrategy* s : mStrategies) result |= s->Update(dt);
    return result;
  }
  virtual bool PreRender(cDisplayContext& c) {
    for (cDisplayStrategy* s : mStrategies)
      if (!s->PreRender(c)) return false;
    return true;
  }
  virtual void Render(const cDisplayContext& c) { mLastX = c.x; }
  virtual bool PostRender(cDisplayContext& c) {
    for (cDisplayStrategy* s : mStrategies)
      if (!s->PostRender(c)) return false;
    return true;
  }
  cRect mRect{-1.0f, -1.0f, 2.0f, 2.0f};
  std::vector<cDisplayStrategy*> mStrategies;
  float mLastX = 0.0f;
};

void BM_FlatVirtualCalls(benchmark::State& state) {
  std::vector<std::unique_ptr<FlatObject>> objects;
  std::vector<std::unique_ptr<cDisplayStrategy>> strategies;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(std::make_unique<FlatObject>());
    if (i % (kWidgetsPerPage + 1) == 0) continue;  // pages have no strategies
    cDSJitter* jitter = new cDSJitter();
    jitter->mAmplitudeX = 0.01f;
    jitter->mAmplitudeY = 0.1f;
    strategies.emplace_back(jitter);
    objects.back()->mStrategies.push_back(jitter);
    strategies.emplace_back(new cDSZoomTransition(0.6f, 0.6f, 1.2f, 2));
    objects.back()->mStrategies.push_back(strategies.back().get());
  }
  const cDisplayContext root;
  for (auto _ : state) {
    UpdateResult result = kUpdateNone;
    for (auto& o : objects) result |= o->Update(kFrame);
    for (auto& o : objects) {
      cDisplayContext c(o->mRect.x, o->mRect.y, o->mRect.w, o->mRect.h, 1.0f, 0.0f, 3, 3);
      c.DeriveFrom(root);
      if (o->PreRender(c)) o->Render(c);
      o->PostRender(c);
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_FlatVirtualCalls);

}  // namespace
