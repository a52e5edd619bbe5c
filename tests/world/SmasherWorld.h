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
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "render/GraphicsStartup.h"
#include "render/ModelManager.h"
#include "render/cTextureManager.h"
#include "support/ContentFolder.h"
#include "tests/support/SceneSkin.h"
#include "world/InstanceCollision.h"
#include "world/ObjectList.h"
#include "world/SmasherPart.h"
#include "world/WorldSimClient.h"

namespace smasher_world {

using Bytes = std::vector<uint8_t>;
using Triangle = std::array<cVector3, 3>;

inline void PutBytes(Bytes& b, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  b.insert(b.end(), p, p + n);
}
inline void Put32(Bytes& b, uint32_t v) { PutBytes(b, &v, 4); }
inline void PutF(Bytes& b, float f) { PutBytes(b, &f, 4); }
inline void PutV(Bytes& b, const cVector3& v) {
  PutF(b, v.x);
  PutF(b, v.y);
  PutF(b, v.z);
}
inline void PutText(Bytes& b, const std::string& text, size_t field) {
  for (size_t i = 0; i < field; ++i) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

struct Locator {
  std::string mName;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mSize{1.0f, 1.0f, 1.0f};
  cMatrix33 mAxes = kMatrix33Identity;
};

// A model file of one untextured mesh whose vertices are the corners of the
// box from min to max (so the model's bounds are that box), with the
// locators as its named boxes.
inline Bytes BoxModel(const cVector3& min, const cVector3& max, const std::vector<Locator>& locators = {}) {
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  Bytes b;
  PutText(b, std::string("ROM 1.28\0\0\0\0", 12), 12);
  for (uint32_t n : {0u, static_cast<uint32_t>(locators.size()), 0u, 0u, 0u, 1u}) Put32(b, n);
  Put32(b, kNone);
  Put32(b, kNone);
  PutF(b, -1.0f);
  PutV(b, min);
  PutV(b, max);
  for (const Locator& l : locators) {
    PutText(b, l.mName, 64);
    PutV(b, l.mPosition);
    PutV(b, l.mSize);
    for (const cVector3& row : l.mAxes.row) PutV(b, row);
  }
  // Mesh header: flags, three textures, group, 2 triangles, 0 patches, 0
  // strips, 8 vertices, three unread words, 0 seams.
  for (uint32_t w : {0u, kNone, kNone, kNone, kNone, 2u, 0u, 0u, 8u, 0u, 0u, 0u, 0u}) Put32(b, w);
  for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) Put32(b, i);
  for (uint32_t i = 0; i < 8; ++i) {
    PutV(b, {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z});
    PutV(b, {0.0f, 1.0f, 0.0f});
    for (int k = 0; k < 6; ++k) PutF(b, 0.0f);
    Put32(b, 0xFFFFFFFFu);
    for (int k = 0; k < 4; ++k) Put32(b, kNone);
    for (int k = 0; k < 4; ++k) PutF(b, 0.0f);
  }
  return b;
}

inline Bytes Ink(const std::vector<Triangle>& triangles) {
  Bytes b;
  Put32(b, 0xCEFDAB);
  Put32(b, static_cast<uint32_t>(triangles.size()));
  for (const Triangle& t : triangles)
    for (const cVector3& c : t) PutV(b, c);
  return b;
}

// The twelve outward-facing triangles of a box.
inline std::vector<Triangle> BoxFaces(const cVector3& a, const cVector3& b) {
  auto p = [&](int i) { return cVector3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
  // Each face as four corners, counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<Triangle> out;
  for (const auto& f : faces) {
    out.push_back({p(f[0]), p(f[1]), p(f[2])});
    out.push_back({p(f[0]), p(f[2]), p(f[3])});
  }
  return out;
}

// The eight corners of a box from min to max, corner i taking max on the
// axes of its bits (x 1, y 2, z 4).
inline std::vector<cVector3> Corners(const cVector3& min, const cVector3& max) {
  std::vector<cVector3> out;
  for (int i = 0; i < 8; ++i)
    out.emplace_back((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
  return out;
}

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
    gpTextureManager = &mTextures;
    gpModelManager = &mModels;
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
    gpTextureManager = nullptr;
    gpModelManager = nullptr;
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
