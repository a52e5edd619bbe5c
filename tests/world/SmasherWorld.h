// The fixture of the breakable-object tests: a content folder with small
// model, ink and point files written here byte by byte, a software graphics
// device for the models, the texture and model managers, the world's hook
// recorders, and (for the tests that step the world) the world step over
// the synthetic skin.
//
// The "box01" smasher of the level "Testlevel": an intact 2 x 2 x 2 box
// whose model carries five light locators and whose ink makes its collision,
// and three parts: part 1 a force box (the eight corners of a 1 x 0.5 x 0.5
// box), part 2 a sphere part of four points, part 3 four points and a
// "part3nocentralsphere" point.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Video.h"
#include "WorldFakes.h"
#include "WorldModelFiles.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "support/ContentFolder.h"
#include "tests/support/SceneSkin.h"
#include "world/InstanceCollision.h"
#include "world/ObjectList.h"
#include "world/SmasherPart.h"
#include "world/WorldSimClient.h"

namespace smasher_world {

inline constexpr const char* kLevel = "Testlevel";
inline constexpr const char* kBox01Points = "Smashers\\Testlevel\\box01_parts.pts";

// The five light locators of the box01 intact model.
inline std::vector<Locator> Box01Locators() {
  return {{"LIGHT01", {0, 1, 0}},
          {"LAMP_A", {1, 1, 0}},
          {"HEADLIGHT", {0, 1, 1}},
          {"TRAFFICLIGHT", {1, 1, 1}},
          {"LIGHT02", {0.5f, 1, 0.5f}}};
}

class SmasherWorldTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("test", 2, 32.0f, 24.0f, 32), 1);
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    InstallInstanceCollisionHooks();
    SmasherPart::sVisibleCount = 0;
    mHooks.mSession.mLevel = kLevel;
  }
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    if (mbWorld) {
      SetWorldGrid(nullptr);
      mGrid.reset();
      SetLevelCollision(nullptr);
      PublishSurfacePhysics(nullptr, nullptr, 0);
      SetSimWorldClient(nullptr);
    }
    ObjectList::Shutdown();
    mModels.PurgeUnreferenced();
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    SetInstanceCollisionHooks(nullptr);
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    ContentFolderTest::TearDown();
  }

  void PutFile(const std::string& path, const Bytes& bytes) { Put(path, std::string(bytes.begin(), bytes.end())); }

  // The box01 smasher's files; its intact box spans -1..1 around its origin.
  void PutBox01(const std::vector<Locator>& locators = Box01Locators()) {
    const std::string folder = std::string("Smashers/") + kLevel + "/";
    PutFile(folder + "box01_intact.rom", BoxModel({-1, -1, -1}, {1, 1, 1}, locators));
    PutFile(folder + "box01_intact.ink", Ink(BoxFaces({-1, -1, -1}, {1, 1, 1})));
    for (int n = 1; n <= 3; ++n)
      PutFile(folder + "box01_part" + std::to_string(n) + "part.rom",
              BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    std::vector<std::pair<std::string, cVector3>> points;
    const std::vector<cVector3> box = Corners({-0.5f, -0.25f, -0.25f}, {0.5f, 0.25f, 0.25f});
    for (int i = 0; i < 8; ++i) points.emplace_back("part1point" + std::to_string(i + 1), box[static_cast<size_t>(i)]);
    points.emplace_back("part1forcebox", cVector3(0, 0, 0));
    const cVector3 sphere[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      points.emplace_back("part2point" + std::to_string(i + 1), sphere[i] + cVector3(-0.5f, 0.2f, 0.0f));
      points.emplace_back("part3point" + std::to_string(i + 1), sphere[i] + cVector3(0.0f, -0.8f, -0.5f));
    }
    points.emplace_back("part3nocentralsphere", cVector3(0, 0, 0));
    mHooks.mPointFiles.Put(kBox01Points, points);
  }

  // The world step over the scene skin, as the level world runs it.
  void StartWorld() {
    mbWorld = true;
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize,
                          BodyContact::WorldReserveFor(ObjectList::kDefaultPhysicalDynamicSize));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    ASSERT_TRUE(mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size()));
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
  }

  // One frame around the world step (frame time in seconds).
  void RunFrame(float frameTime = 1.0f / 60.0f) {
    ObjectList::UpdateLifeStates(frameTime);
    mSim.Step(frameTime, 0);
    mSim.mCarriedTime = mSim.mRemainder;
    ObjectList::UpdateRenderables();
    ObjectList::PostUpdateAndReap();
  }

  world_fakes::HookScope mHooks;
  cTextureManager mTextures;
  ModelManager mModels{64};
  bool mbWorld = false;
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
};

}  // namespace smasher_world
