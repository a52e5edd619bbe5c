// A frame of the main menu page: its update (idle count, ticker loop, the
// multiplayer item's controllers, the tree below it) and its draw (legend
// layout and the tree), beside the same page's objects taken from one flat
// table, each updated and drawn with the root context, so that the
// difference is the page's own work and the tree walk. Headless: no
// device, so the drawing itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "frontend/menus/Menus.h"
#include "gui/display/Display.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  DisplayManager manager{4, 0};
  cMissionSelectPage* page = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    page = new cMissionSelectPage(cMissionSelectPage::kPageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
    page->mDisplayState = cDisplayObjectBase::ACTIVE;
    page->SetVisible(true);
    // Never idle long enough for the attract movie.
    page->mIdleLimit = 1.0e9f;
  }
  ~Scene() { delete page; }
};

void Collect(cDisplayObject* object, std::vector<cDisplayObject*>* out) {
  cDisplayObjectList* children = object->GetChildList();
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    out->push_back(child);
    Collect(child, out);
  }
}

void BM_MainMenuUpdateAndDraw(benchmark::State& state) {
  Scene scene;
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    scene.page->Update(kFrame);
    scene.page->Render(root);
  }
  std::vector<cDisplayObject*> objects;
  Collect(scene.page, &objects);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_MainMenuUpdateAndDraw);

// The baseline: the page's objects from one array, each object's strategies
// updated and drawn (the sprites and texts draw in them), no tree walked.
void BM_MainMenuFlatTable(benchmark::State& state) {
  Scene scene;
  std::vector<cDisplayObject*> objects;
  Collect(scene.page, &objects);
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
BENCHMARK(BM_MainMenuFlatTable);

}  // namespace
