// A frame of the trick display with three rows up, two x-rays and the blood
// bag draining (its update, which runs the children twice, and its render),
// beside the same widgets and labels as one flat list receiving one Update
// and Render each, so that the difference is the display's own work: the
// rows' texts and layout, the stack, the readouts, x-rays and blood steps.
// Headless: no device, so the drawing itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/Tricks.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Host : public WorldRenderHost {
 public:
  int32_t GetViewportCount() override { return 1; }
  Viewport* GetViewport(int32_t index) override { return index == 0 ? viewport : nullptr; }
  Viewport* viewport = nullptr;
};

// The rider down and at rest, a full bag of blood on screen.
class Down : public TrickDisplayQueries {
 public:
  bool IsRiderDown(const Player*) override { return true; }
  bool IsRiderSettled(const Player*) override { return true; }
  float GetDropletAmount() override { return 1.0f; }
  bool AreDropletsActive() override { return true; }
  bool IsReplayPlaying() override { return false; }
};

struct Scene {
  DisplayManager manager{4, 0};
  Host host;
  Down queries;
  Player player;
  Viewport viewport{&player, 0};
  cHudTrickDisplay* display = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    host.viewport = &viewport;
    SetWorldRenderHost(&host);
    SetTrickDisplayQueries(&queries);
    display = new cHudTrickDisplay(0);
    display->mDisplayState = cDisplayObjectBase::ACTIVE;
    display->SetVisible(true);
    player.Combo().mbComboActive = 1;
    for (int32_t ring = 0; ring < 3; ++ring) {
      ComboEntry& entry = player.Combo().EntryAt(ring);
      entry.mScore = 100 * (ring + 1);
      entry.mTrickId = 20;
      entry.mSpins = ring + 1;
      entry.mFlips = ring;
      player.Combo().mComboCurrent = ring;
      display->Update(kFrame);
    }
    for (int32_t kind : {12, 17}) {
      display->mInjuryQueue[display->mQueueWrite++] = kind;
      display->mXrayPending = 1;
      display->UpdateXrays(2.0f);
    }
    player.Combo().mComboTotal = 600;
  }
  ~Scene() {
    delete display;
    SetTrickDisplayQueries(nullptr);
    SetWorldRenderHost(nullptr);
  }
};

void Collect(cDisplayObject* object, std::vector<cDisplayObject*>* out) {
  cDisplayObjectList* children = object->GetChildList();
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    out->push_back(child);
    Collect(child, out);
  }
}

void BM_TrickDisplayUpdateAndRender(benchmark::State& state) {
  Scene scene;
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    // The bag keeps draining: back to its first unit when it is empty.
    if (scene.display->mDrained >= scene.display->mBloodTotal) scene.display->mDrained = 0;
    scene.display->Update(kFrame);
    scene.display->Render(root);
  }
  std::vector<cDisplayObject*> objects;
  Collect(scene.display, &objects);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_TrickDisplayUpdateAndRender);

void BM_TrickWidgetsFlat(benchmark::State& state) {
  Scene scene;
  std::vector<cDisplayObject*> objects;
  Collect(scene.display, &objects);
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
BENCHMARK(BM_TrickWidgetsFlat);

}  // namespace
