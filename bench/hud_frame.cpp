// A frame of a full single-view HUD: Hud::Update and Hud::Render (its slots'
// transitions, the message slot's layout and the child tree with the
// countdown running), beside the same widgets and labels drawn as one flat
// list of objects receiving Update and Render with the root context, so that
// the difference is the HUD's own work: slots, row flags and the tree.
// Headless: no device, so the drawing itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  DisplayManager manager{4, 0};
  Hud* hud = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    HudMessageSlot::Create();
    GetHudSwitches().mScoreWatcher = 1;
    GetHudSwitches().mRushScore = 1;
    hud = Hud::Create(0);
    hud->mDisplayState = cDisplayObjectBase::ACTIVE;
    hud->SetVisible(true);
    for (int32_t slot : {kHudTopCinemaBar, kHudBottomCinemaBar, kHudScoreWatcherBar}) hud->ShowElement(slot, true);
  }
  ~Scene() {
    delete hud;
    HudMessageSlot::Destroy();
    GetHudSwitches() = HudSwitches();
  }
};

// Every object of the HUD's tree below it, in drawing order.
void Collect(cDisplayObject* object, std::vector<cDisplayObject*>* out) {
  cDisplayObjectList* children = object->GetChildList();
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    out->push_back(child);
    Collect(child, out);
  }
}

void BM_HudUpdateAndRender(benchmark::State& state) {
  Scene scene;
  cHudCountdown* countdown = scene.hud->GetElementAs<cHudCountdown>(kHudCountdown);
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    if (!countdown->IsStarted()) {
      countdown->mStage = 0;
      countdown->Trigger();
    }
    scene.hud->Update(kFrame);
    scene.hud->Render(root);
  }
  std::vector<cDisplayObject*> objects;
  Collect(scene.hud, &objects);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_HudUpdateAndRender);

// The baseline: the same objects from one array, each object's strategies
// updated and drawn (the sprites and texts draw in them), no tree walked.
void BM_FlatWidgetList(benchmark::State& state) {
  Scene scene;
  std::vector<cDisplayObject*> objects;
  Collect(scene.hud, &objects);
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    for (cDisplayObject* object : objects) object->cDisplayObjectBase::Update(kFrame);
    for (cDisplayObject* object : objects) {
      cDisplayContext context = root;
      if (object->PreRender(context)) object->PostRender(context);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_FlatWidgetList);

}  // namespace
