// The six gauges of a single-view HUD per frame: the nitro dial (needle,
// ring and blink), the ZF gauge with a running combo, the laps bar with its
// race rows, the radar with a dozen markers, the notices with a queued
// objective line and the icon bar, and a player item bar; each element's
// Update and Render beside the same widgets and labels updated and drawn
// from one flat list, so that the difference is the gauges' own work.
// Headless: no device, so the drawing itself is the cheap null path in both.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/System.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  DisplayManager manager{4, 0};
  std::vector<cDisplayObject*> elements;
  cHudNitroGauge* nitro = nullptr;
  cHudZFGauge* zf = nullptr;
  cHudRadar* radar = nullptr;
  cHudNotices* notices = nullptr;
  Scene() {
    Platform::SetDebugEcho(false);
    HudMessageSlot::Create();
    GetGameSession().Viewports().SetRadarFlag(1);
    nitro = new cHudNitroGauge(0);
    zf = new cHudZFGauge(0);
    auto* laps = new cHudLapsBar(0, true);
    laps->mLapTotal = 3;
    radar = new cHudRadar(0);
    notices = new cHudNotices(0);
    auto* items = new cHudPlayerItemBar(0, 0);
    elements = {nitro, zf, laps, radar, notices, items};
    for (cDisplayObject* e : elements) {
      e->mDisplayState = cDisplayObjectBase::ACTIVE;
      e->SetVisible(true);
    }
    zf->StartCombo();
    notices->ShowIconMessage(0, "button rleft", 0);
  }
  ~Scene() {
    for (cDisplayObject* e : elements) delete e;
    HudMessageSlot::Destroy();
    GetGameSession().Viewports().SetRadarFlag(0);
  }
  // What the frame hands the gauges besides their own update.
  void Feed(int frame) {
    nitro->UpdateNitro(kFrame, 0.05f + 0.001f * float(frame % 500), frame % 2 == 0, false);
    nitro->UpdateBalance(-0.5f);
    zf->UpdateCombo(kFrame);
    if (frame % 40 == 0) zf->ExtendCombo(4);
    if (frame % 90 == 0) notices->ShowMessage("line", 2);
    const cVector3 at(0.0f, 0.0f, 0.0f);
    for (int m = 0; m < 12; ++m) {
      radar->AddTargetFrom(cVector3(float(m * 9 - 50), float(m % 3) * 4.0f, float(40 - m * 7)), m % 2, kFrame, at, 0.3f,
                           0.9f);
    }
    radar->HideSpareTargets();
  }
};

void Collect(cDisplayObject* object, std::vector<cDisplayObject*>* out) {
  cDisplayObjectList* children = object->GetChildList();
  for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
    out->push_back(child);
    Collect(child, out);
  }
}

void BM_GaugesUpdateAndRender(benchmark::State& state) {
  Scene scene;
  const cDisplayContext& root = scene.manager.GetRootContext();
  int frame = 0;
  for (auto _ : state) {
    scene.Feed(frame++);
    for (cDisplayObject* e : scene.elements) e->Update(kFrame);
    for (cDisplayObject* e : scene.elements) e->Render(root);
  }
  std::vector<cDisplayObject*> objects;
  for (cDisplayObject* e : scene.elements) Collect(e, &objects);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_GaugesUpdateAndRender);

// The baseline: the same objects from one array, each object's strategies
// updated and drawn, no gauge logic and no tree walked.
void BM_FlatGaugeWidgets(benchmark::State& state) {
  Scene scene;
  std::vector<cDisplayObject*> objects;
  for (cDisplayObject* e : scene.elements) Collect(e, &objects);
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
BENCHMARK(BM_FlatGaugeWidgets);

}  // namespace
