// A frame of the virtual keyboard page's draw: the field text and the 75
// key cells laid out afresh (positions, captions, colours), then the tree
// drawn; beside it the same key widgets drawn from a table laid out once,
// so that the difference is the per-frame layout pass. Headless: no device,
// so the drawing itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "frontend/menus/Menus.h"
#include "gui/display/Display.h"
#include "gui/widgets/Widgets.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  DisplayManager manager{4, 0};
  cVirtualKeyboardPage* page = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    page = new cVirtualKeyboardPage("ID_PROFILE_NAME_SELECT_STATE", "Name", 0, false);
    page->mDisplayState = cDisplayObjectBase::ACTIVE;
    page->SetVisible(true);
    page->Update(kFrame);
  }
  ~Scene() { delete page; }
};

void BM_KeyboardRender(benchmark::State& state) {
  Scene scene;
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) scene.page->Render(root);
  state.SetItemsProcessed(int64_t(state.iterations()) * cVirtualKeyboardPage::kNormalKeys);
}
BENCHMARK(BM_KeyboardRender);

// The baseline: the key widgets laid out once, then each drawn from the
// table every frame.
void BM_KeyboardPrecomputedKeys(benchmark::State& state) {
  Scene scene;
  scene.page->LayOutKeys();
  std::vector<cDisplayObject*> keys;
  for (cDOWidget* key : scene.page->mpKeys) {
    if (key != nullptr && key->IsVisible()) keys.push_back(key);
  }
  for (cDOWidget* key : scene.page->mpWideKeys) {
    if (key != nullptr) keys.push_back(key);
  }
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    for (cDisplayObject* key : keys) {
      cDisplayContext context = root;
      if (key->PreRender(context)) key->PostRender(context);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cVirtualKeyboardPage::kNormalKeys);
}
BENCHMARK(BM_KeyboardPrecomputedKeys);

}  // namespace
