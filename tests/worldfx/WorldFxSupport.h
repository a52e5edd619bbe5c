// Fixtures of the world-rendering tests: a fake game session (the
// WorldRenderHost), the renderer started with the shader content, a texture
// and a model manager over the test's content folder, model files of facing
// quads, and the global render lists made and destroyed around each test.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "tests/render/ModelFixtures.h"
#include "tests/render/ViewTestSupport.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/SceneSteps.h"
#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/WorldRenderHost.h"

namespace worldfxtest {

using rendertest::Bytes;
using rendertest::FacingQuad;
using rendertest::kNoIndex;
using rendertest::RomMeshSpec;
using rendertest::RomSpec;
using rendertest::RomVertexSpec;

// The session as the tests set it up.
class FakeHost : public WorldRenderHost {
 public:
  int32_t GetViewportCount() override { return int32_t(viewports.size()); }
  Viewport* GetViewport(int32_t index) override {
    return index >= 0 && index < int32_t(viewports.size()) ? viewports[size_t(index)] : nullptr;
  }
  int32_t GetMultiplayerViewportCount() override { return multiplayerViewports; }
  int32_t GetGameModeId() override { return gameMode; }
  int32_t GetReplayState() override { return replayState; }
  int32_t GetInGameSubState() override { return subState; }
  bool HasEffectsManager() override { return hasEffects; }
  void ResetEffectsManager() override { ++effectsResets; }
  ScreenFilterSettings& GetFilterSettings() override { return filter; }
  bool GetLevelFog(LevelFog* out) override {
    if (!levelLoaded) return false;
    *out = fog;
    return true;
  }
  SkyDomeModels* GetSky() override { return sky; }
  void RenderVehicleAfterPass(Player* player, const RenderCamera&) override { afterPasses.push_back(player); }
  bool GetLocalRiderPose(cVector3* position, cVector3* forward) override {
    if (!humans || !hasRider) return false;
    *position = riderPosition;
    *forward = riderForward;
    return true;
  }
  bool GetLocalVehicleVelocity(cVector3* velocity) override {
    if (!humans || !hasVehicle) return false;
    *velocity = vehicleVelocity;
    return true;
  }
  bool HasHumanPlayers() override { return humans; }
  cDisplayObject* CreateHud(int32_t index) override {
    hudIndices.push_back(index);
    return makeHud ? makeHud() : nullptr;
  }
  void SubscribeHud(cDisplayObject* hud, Player* player) override { subscriptions.push_back({hud, player}); }
  void UnsubscribeHud(cDisplayObject* hud) override { unsubscriptions.push_back(hud); }

  std::vector<Viewport*> viewports;
  int32_t multiplayerViewports = 0;
  int32_t gameMode = 0;
  int32_t replayState = 0;
  int32_t subState = 0;
  bool hasEffects = true;
  int effectsResets = 0;
  ScreenFilterSettings filter;
  bool levelLoaded = true;
  LevelFog fog;
  SkyDomeModels* sky = nullptr;
  std::vector<Player*> afterPasses;
  bool humans = true, hasRider = true, hasVehicle = true;
  cVector3 riderPosition{0.0f, 0.0f, 0.0f};
  cVector3 riderForward{0.0f, 0.0f, 1.0f};
  cVector3 vehicleVelocity{0.0f, 0.0f, 0.0f};
  std::vector<int32_t> hudIndices;
  cDisplayObject* (*makeHud)() = nullptr;
  std::vector<std::pair<cDisplayObject*, Player*>> subscriptions;
  std::vector<cDisplayObject*> unsubscriptions;
};

inline RomSpec WhiteModel(std::vector<RomMeshSpec> meshes) {
  RomSpec spec;
  spec.textures = {{"white"}};
  spec.meshes = std::move(meshes);
  return spec;
}

// An opaque ARGB pixel: src blended over dst by src's alpha, as the
// source-alpha blend writes it into a 32-bit target.
inline uint32_t BlendOver(uint32_t src, uint32_t dst) {
  const float a = float(src >> 24) / 255.0f;
  uint32_t out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8)
    out |= uint32_t(std::lround(float((src >> s) & 255) * a + float((dst >> s) & 255) * (1.0f - a))) << s;
  return out;
}

// The renderer on a small screen with the shader content, the managers, a
// white texture, the fake session installed and the render lists made.
class WorldFxTest : public rendertest::ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start(mScreenWidth, mScreenHeight);
    Put("Init/Missing.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes{0xFF, 0x00, 0xFF, 0xFF}));
    Put("Init/White.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    Put("white.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    SetTextureManager(&textures);
    SetModelManager(&models);
    textures.GetSearchPaths().AddPath(".");
    models.GetSearchPaths().AddPath(".");
    mpWhite = textures.LoadTexture("Init\\White", 32768, 1, 0, -1);
    Renderer::SetWhiteTexture(mpWhite);
    Renderer::ResetSceneLights();
    SetWorldRenderHost(&host);
    ASSERT_TRUE(CreateCasterList() && CreateLightList() && CreateSortedDrawList() && CreateMirrorList());
  }
  void TearDown() override {
    ClearSceneSteps();
    DestroyRenderLists();
    SetWorldRenderHost(nullptr);
    owned.clear();
    Renderer::SetWhiteTexture(nullptr);
    textures.FreeTexture(mpWhite);
    textures.Reset();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    ShaderRendererTest::TearDown();
  }

  // A model built from its description, owned by the test.
  cModel* Load(const RomSpec& spec, const std::string& name) {
    Put(name, rendertest::BuildRom(spec));
    owned.push_back(std::make_unique<cModel>());
    EXPECT_TRUE(owned.back()->Load(name.c_str(), 0, 0, nullptr));
    return owned.back().get();
  }

  float mScreenWidth = 64.0f;
  float mScreenHeight = 48.0f;
  FakeHost host;
  cTextureManager textures;
  ModelManager models{16};
  cTexture* mpWhite = nullptr;
  std::vector<std::unique_ptr<cModel>> owned;
};

}  // namespace worldfxtest
