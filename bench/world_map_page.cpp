// A frame of the multiplayer country select page: its update (glow, bob,
// fire, the carousel, six map and two paper ember systems emitting at 200 a
// second, the page's fire and smoke) and its draw through the renderer,
// beside the same page with every particle effect switched off and hidden,
// so that the difference is what the embers and the effects cost on top of
// the map's sprites and the carousel.
#include <benchmark/benchmark.h>

#include "bench/support/ContentFrame.h"
#include "frontend/multiplayer/Multiplayer.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "gui/scene/Scene.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  benchframe::ContentFrame frame;
  ParticleManager particles{30};
  ParticleSystemLoader loader;
  DisplayManager manager{4, 0};
  cMultiplayerCountrySelectPage* page = nullptr;

  explicit Scene(bool withParticles) {
    loader.LoadFile("Settings\\FEParticles.xml");
    GameDataManager::Create();
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    GetGameSetup().mMissionType = 7;
    page = new cMultiplayerCountrySelectPage(cMultiplayerCountrySelectPage::kPageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
    page->mDisplayState = cDisplayObjectBase::ACTIVE;
    page->SetVisible(true);
    if (!withParticles) SwitchOffEffects(page);
    // The embers fill up before the measure.
    for (int i = 0; i < 120; ++i) page->Update(kFrame);
  }
  ~Scene() {
    delete page;
    GameDataManager::Destroy();
    ControllerPortManager::Get().Clear();
  }
  static void SwitchOffEffects(cDisplayObject* object) {
    cDisplayObjectList* children = object->GetChildList();
    for (cDisplayObject* child = children->GetFirst(); child != nullptr; child = children->GetNext(child)) {
      if (auto* effect = dynamic_cast<cDOParticleEffect*>(child)) {
        effect->mActive = 0;
        effect->SetVisible(false);
      }
      SwitchOffEffects(child);
    }
  }
};

void Run(benchmark::State& state, bool withParticles) {
  Scene scene(withParticles);
  const cDisplayContext& root = scene.manager.GetRootContext();
  for (auto _ : state) {
    scene.page->Update(kFrame);
    scene.page->Render(root);
  }
}

void BM_WorldMapPageWithEmbers(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_WorldMapPageWithEmbers);

// Baseline: the same sprites and carousel, no particle effect.
void BM_WorldMapPageSpritesOnly(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_WorldMapPageSpritesOnly);

}  // namespace
