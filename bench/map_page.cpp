// The world map page's frame (update and draw through the display tree)
// with its eight ember effects (their systems read from the content's
// ember settings, as the front end reads them), beside the same page with
// the effects switched off and taken out, so that the difference is the
// embers' cost.
#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "bench/support/ContentFrame.h"
#include "frontend/map/Map.h"
#include "frontend/spine/Spine.h"
#include "game/profiles/Profiles.h"
#include "gui/display/Display.h"
#include "gui/scene/Scene.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct MapScene {
  benchframe::ContentFrame frame;
  ParticleManager particles{30};
  ParticleSystemLoader loader;
  DisplayManager manager{4, 0};
  cGlobalAssaultPage* page = nullptr;
  explicit MapScene(bool embers) {
    Platform::SetDebugEcho(false);
    loader.LoadFile("Settings\\FEParticles.xml");
    GameDataManager::Create();
    CurrentGameMode = 0;
    page = new cGlobalAssaultPage(cGlobalAssaultPage::kPageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
    manager.AddObject(page, 0);
    if (!embers) {
      for (cDOParticleEffect* effect : page->mpMapEmbers) {
        if (effect != nullptr) page->RemoveChild(effect, 0);
      }
      for (cDOParticleEffect* effect : page->mpPaperEmbers) {
        if (effect != nullptr) page->RemoveChild(effect, 0);
      }
    }
    // Past the first frames, where the sprites load their textures.
    for (int i = 0; i < 10; ++i) Frame();
  }
  ~MapScene() {
    manager.DeleteAllObjects();
    GameDataManager::Destroy();
    CurrentGameMode = -1;
  }
  void Frame() {
    manager.Update(kFrame);
    manager.Render();
  }
};

void BM_MapPageWithEmbers(benchmark::State& state) {
  MapScene scene(true);
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_MapPageWithEmbers);

void BM_MapPageSpritesOnly(benchmark::State& state) {
  MapScene scene(false);
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_MapPageSpritesOnly);

}  // namespace
