// The level world and LevelSetup: folders and names from the path, the
// search-path bracket, the registry, skin and script files (present or
// missing), the kept skin, the ambient scale, the placement of the world
// objects by their tags with their registry ids, the level's lights and
// halos, the spatial table, the level resources and the teardown.
#include "level/LevelWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "Kiln/Utf8.h"
#include "core/lua/Lua.h"
#include "level/LevelHooks.h"
#include "level/LevelResources.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "support/DebugCapture.h"
#include "tests/world/SmasherWorld.h"
#include "tools/level/writers/RowWriter.h"
#include "world/LocatorLights.h"
#include "world/ObjectList.h"
#include "world/WorldRegistry.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/texanim/TexAnims.h"

namespace {

using namespace smasher_world;

// Lists the used slots in slot order and skips the empty ones. The texts are copied, so a list
// taken during a load still holds after the paths have been removed.
std::vector<std::string> Paths(const SearchPathList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < SearchPathList::kSlotCount; ++i)
    if (list.GetPath(i) != nullptr) out.emplace_back(list.GetPath(i));
  return out;
}

// A world object record of 128 bytes; texts are copied up to 32 bytes,
// without a terminator when they fill the field.
Bytes Record(const std::string& tag, const std::string& model, const cVector3& position = {0, 0, 0}, float size = 1.0f,
             const cMatrix33& orientation = kMatrix33Identity, uint32_t colour = 0xFFFFFFFF) {
  // The fields follow each other without gaps: tag at 0, model at 32, position at 64, size at 76,
  // two unread floats at 80, the three orientation rows at 88 and the colour at 124. A change to
  // one field's width moves all those after it.
  Bytes b;
  PutText(b, tag, 32);
  PutText(b, model, 32);
  PutV(b, position);
  PutF(b, size);
  for (int i = 0; i < 2; ++i) PutF(b, 0.0f);  // not read
  for (const cVector3& row : orientation.row) PutV(b, row);
  Put32(b, colour);
  EXPECT_EQ(b.size(), 128u);
  return b;
}

// The level's world file as a test gives it: object records (raw, as the
// file holds them), boxes that become lights, and the ambient and sun light
// records. Write puts it where LevelSetup reads it.
class WorldFile {
 public:
  void Add(const Bytes& record) { mRecords.push_back(record); }
  // Works in two passes. The writer first lays out a valid file with one placeholder instance per
  // raw record, then each placeholder is found by its marker and overwritten in place. That lets a
  // test supply bytes the writer's own interface would not produce, such as a text field without a
  // terminator.
  Bytes Build() const {
    RowWriter w;
    constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Colours are 0..255 per channel.
    w.AddLight("ambient", 0, 0, {0, 0, 0}, {0, 0, 0}, {mAmbient.r * 255, mAmbient.g * 255, mAmbient.b * 255});
    w.AddLight("sun", 0, 0, {0, 0, 0}, {0, -1, 0}, {mSun.r * 255, mSun.g * 255, mSun.b * 255});
    for (const ModelLocator& light : mLights)
      w.AddBox(light.mName, {light.mPosition.x, light.mPosition.y, light.mPosition.z}, {1, 1, 1}, kIdentity);
    // Placeholder records the raw ones are written over.
    for (size_t i = 0; i < mRecords.size(); ++i)
      w.AddInstance(Marker(i).c_str(), "", {0, 0, 0}, {0, 0, 0}, kIdentity, 0);
    // The world itself: one small quad out of the way.
    w.AddTexture("white", false, true, true, 0, 0);
    // A unit quad at y = -100, far below the objects the tests place near the origin.
    w.BuildTree({{RowMesh::Quad({-1, -100, 0}, {-1, -100, 1}, {0, -100, 1}, {0, -100, 0}, ~0u, 0, 0)}});
    const LevelBytes built = w.Build();
    Bytes bytes = built.Vector();
    for (size_t i = 0; i < mRecords.size(); ++i) {
      const std::string marker = Marker(i);
      // The marker is the instance's first field, so the match is also the start of its record.
      // The copy covers 128 bytes from there and relies on the placeholder being as long as the
      // raw record.
      const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
      EXPECT_NE(at, bytes.end());
      if (at != bytes.end()) std::copy(mRecords[i].begin(), mRecords[i].end(), at);
    }
    return bytes;
  }
  // The closing @ keeps the marker of record 1 from matching the start of record 10's.
  static std::string Marker(size_t i) { return "@record" + std::to_string(i) + "@"; }

  // The channels differ so that a swapped one would show. 0.5 is written as 127.5, and that
  // fraction has to survive the load for the scaled colour to come out as 0.4.
  cARGB mAmbient{0.5f, 0.25f, 1.0f, 1.0f};
  cARGB mSun{1.0f, 0.5f, 0.0f, 1.0f};
  std::vector<Bytes> mRecords;
  // Build uses just the name and the position of each light; size and axes are replaced by a unit
  // box.
  std::vector<ModelLocator> mLights;
};

// Notes what the level asks for and creates nothing. Each call returns null, so placement has to
// carry on without an entity, and the tests compare the order and kind of the requests in mMade.
class ScriptObjectsFake : public ScriptObjectHooks {
 public:
  Entity* Create(const char* name, const cVector3&, const cMatrix33&) override {
    mMade.push_back(std::string("script ") + name);
    return nullptr;
  }
  Entity* CreatePhysical(const char* name, const cVector3&, const cMatrix33&, bool dynamic) override {
    mMade.push_back(std::string(dynamic ? "physical " : "static ") + name);
    return nullptr;
  }
  // The level reports this number as its script table size.
  int32_t GetResourceCount() override { return 3; }
  std::vector<std::string> mMade;
};

// The host file system that counts the collision skins opened through it,
// keeps the names of the texture animations and world files asked for, and
// the search paths in force when the world file is read.
class CountingFileSystem : public cHostFileSystem {
 public:
  CountingFileSystem() : cHostFileSystem({"D:", nullptr}) {}
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override {
    // Counted before the file is opened, so an attempt on a missing skin counts as well.
    if (strfindi(path, ".kdt") != nullptr) ++mSkinOpens;
    if (strfindi(path, "anims.txt") != nullptr) mAnims = path;
    if (strfindi(path, ".row") != nullptr) {
      mRow = path;
      // The level adds its search paths just for the load, so they have to be copied while the
      // world file is being opened; after LevelSetup most of them are gone.
      if (GetTextureManager() != nullptr) mTexturePaths = Paths(GetTextureManager()->GetSearchPaths());
      if (GetModelManager() != nullptr) mModelPaths = Paths(GetModelManager()->GetSearchPaths());
    }
    return cHostFileSystem::Open(path, mode, persistent);
  }
  int mSkinOpens = 0;
  std::string mAnims, mRow;
  std::vector<std::string> mTexturePaths, mModelPaths;
};

ModelLocator Light(const char* name, const cVector3& position) {
  ModelLocator locator{};
  strncopyz(locator.mName, name, ModelLocator::kNameBytes - 1);
  locator.mPosition = position;
  locator.mSize = {1, 1, 1};
  locator.mAxes = kMatrix33Identity;
  return locator;
}

// Gives each test a file system that records what is opened, fake script hooks, a texture
// animation manager and a fresh Lua state. A test usually puts its files, fills mWorld, calls
// NewLevel and then LevelSetup on the result.
class LevelWorldTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    mManager.RegisterFileSystem(&mCounting, "COUNT");
    mManager.SetReadDefault(&mCounting);
    SetScriptObjectHooks(&mScripts);
    ASSERT_NE(TexAnimManager::Create(), nullptr);
    ClearLuaGuardFlags();
    ASSERT_TRUE(InitLuaState(0));
    // The renderer's colours are global. Starting from white makes a colour changed by the load
    // stand out from one left by an earlier test.
    Renderer::SetAmbientColour({1, 1, 1, 1});
    Renderer::SetSunColour(1, 1, 1, 1);
  }
  void TearDown() override {
    // The level's resources and the level itself go first, while the Lua state, the texture
    // animation manager and the script hooks still exist. The base class is torn down last because
    // its SetUp ran first.
    LevelResources::Release();
    delete mpLevel;
    // The kept skin and the two switches are static and outlive the level, so without these resets
    // one test's settings would reach the next.
    LevelWorld::FreeKeptCollisionSkin();
    LevelWorld::SetInstanceLoadingDisabled(false);
    LevelWorld::SetLoadAllSmashers(false);
    CloseLuaState(0);
    TexAnimManager::Destroy();
    SetScriptObjectHooks(nullptr);
    SmasherWorldTest::TearDown();
  }

  // The world file of the level, written first.
  LevelWorld& NewLevel(const std::string& level = "T") {
    if (mbWriteWorld) PutFile("Levels/" + level + "/World/" + level + ".row", mWorld.Build());
    // The old level goes before the new one is made, because a level's end clears the current
    // level that GetLevelWorld() returns. References from earlier calls are dangling from here on.
    delete mpLevel;
    mpLevel = new LevelWorld();
    return *mpLevel;
  }
  // Writes a skin of eight triangles. With dodgy set, the first triangle's normal is spoiled: x is
  // doubled and y becomes 2. Doubling alone would leave an x of 0 unchanged, while y = 2 makes the
  // length at least 2 in every case.
  void PutSkin(const std::string& level, bool dodgy = false) {
    scene_skin::SkinWriter skin;
    scene_skin::AddSceneQuads(skin);
    Bytes bytes = skin.Bytes();
    if (dodgy) {
      float twice;
      std::memcpy(&twice, bytes.data() + 4, 4);
      twice *= 2.0f;  // the first triangle's normal, x
      std::memcpy(bytes.data() + 4, &twice, 4);
      twice = 2.0f;
      std::memcpy(bytes.data() + 8, &twice, 4);
    }
    PutFile("Levels/" + level + "/World/" + level + ".kdt", bytes);
  }
  // The box reaches from -half to half. For half extents of 1 its corners lie sqrt(3) from the
  // centre, which is why the tests give sizes as multiples of sqrt(3).
  void PutModel(const std::string& level, const std::string& name, const cVector3& half,
                const std::vector<Locator>& locators = {}) {
    PutFile("Levels/" + level + "/Models/" + name + ".rom", BoxModel(half * -1.0f, half, locators));
    PutFile("Levels/" + level + "/Models/" + name + ".ink", Ink(BoxFaces(half * -1.0f, half)));
  }
  // An unset global reads as nil and so gives false. The value is popped again to leave the Lua
  // stack as it was found.
  static bool LuaGlobal(const char* name) {
    lua_State* L = GetLuaState(0);
    lua_getglobal(L, name);
    const bool set = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return set;
  }

  CountingFileSystem mCounting;
  WorldFile mWorld;
  bool mbWriteWorld = true;
  ScriptObjectsFake mScripts;
  // Owned by the fixture. A test that deletes the level early must set this to null, or TearDown
  // would delete it a second time.
  LevelWorld* mpLevel = nullptr;
};

// The folder is "Levels\" followed by the path exactly as given, and the name is what follows the
// last slash of either kind. Separators are not unified, so "A/B/C" keeps its forward slashes
// inside the folder.
TEST_F(LevelWorldTest, APathGivesTheFolderAndTheLevelName) {
  struct Case {
    const char* mPath;
    const char* mFolder;
    const char* mName;
  };
  const Case cases[] = {
      {"A\\B", "Levels\\A\\B", "B"}, {"B", "Levels\\B", "B"}, {"", "Levels\\", ""}, {"A/B/C", "Levels\\A/B/C", "C"}};
  Put("Levels/A/B/C/World/anims.txt", "anims 0\n");
  for (const Case& c : cases) {
    LevelWorld& level = NewLevel();
    ASSERT_TRUE(level.LevelSetup(c.mPath));
    EXPECT_STREQ(level.GetFolder(), c.mFolder);
    EXPECT_STREQ(level.GetLevelName(), c.mName);
  }
  // The recorder keeps the last path asked for, so both of these belong to the final case,
  // "A/B/C".
  EXPECT_EQ(mCounting.mAnims, "\\Levels\\A/B/C\\World\\anims.txt");
  EXPECT_EQ(mCounting.mRow, "/Levels\\A/B/C/World/C.row");

  DebugCapture log;
  LevelWorld& level = NewLevel();
  EXPECT_FALSE(level.LevelSetup(std::string(300, 'x').c_str()));
  // The level name stands twice in the script's path, as folder and as file, so 120 characters
  // take up 240 before the fixed parts are added.
  EXPECT_FALSE(level.LevelSetup(std::string(120, 'y').c_str())) << "its script's name would not fit";
  EXPECT_TRUE(log.Contains("no level loaded"));
  EXPECT_FALSE(level.IsWorldLoaded());
}

TEST_F(LevelWorldTest, SearchPathsAreAddedForTheLoadAndTakenOutAfterwardsButSystem) {
  // A path that was there before the load. It has to survive, which shows that the clean-up takes
  // out the level's own paths and does not empty the list.
  mTextures.GetSearchPaths().AddPath("Kept");
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  const std::vector<std::string> textures = {"Kept", "Levels\\Shared\\Textures", "/Levels\\T/Textures",
                                             "/Levels\\T/Models", "System"};
  const std::vector<std::string> models = {"/Levels\\T/Models", "/Levels\\T/Models/Ink"};
  EXPECT_EQ(mCounting.mTexturePaths, textures);
  EXPECT_EQ(mCounting.mModelPaths, models);
  EXPECT_EQ(Paths(mTextures.GetSearchPaths()), (std::vector<std::string>{"Kept", "System"}));
  EXPECT_TRUE(Paths(mModels.GetSearchPaths()).empty());
}

// The world file holds 0.5, 0.25 and 1 for the ambient light, which become 0.4, 0.2 and 0.8. Alpha
// is scaled too, from 1 to 0.8.
TEST_F(LevelWorldTest, AmbientAndSunColoursAreScaledByPointEight) {
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  const cARGB ambient = Renderer::GetAmbientColour();
  const cARGB sun = Renderer::GetSunColour();
  EXPECT_FLOAT_EQ(ambient.r, 0.4f);
  EXPECT_FLOAT_EQ(ambient.g, 0.2f);
  EXPECT_FLOAT_EQ(ambient.b, 0.8f);
  EXPECT_FLOAT_EQ(ambient.a, 0.8f);
  EXPECT_FLOAT_EQ(sun.r, 0.8f);
  EXPECT_FLOAT_EQ(sun.g, 0.4f);
  EXPECT_FLOAT_EQ(sun.b, 0.0f);
  EXPECT_FLOAT_EQ(sun.a, 0.8f);
  EXPECT_TRUE(level.IsWorldLoaded());
  EXPECT_TRUE(level.GetWorldGeometry()->IsLoaded()) << "the level's world file";
}

TEST_F(LevelWorldTest, MissingRegistrySkinAndWorldFilesLeaveTheLevelWithoutThem) {
  Put("Levels/T/Scripts/T.luc", "ScriptRan = true\n");
  mbWriteWorld = false;
  DebugCapture log;
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  // This tells that the setup went through, not that there is geometry: the next line finds the
  // world geometry unloaded.
  EXPECT_TRUE(level.IsWorldLoaded());
  EXPECT_FALSE(level.GetWorldGeometry()->IsLoaded());
  ASSERT_NE(level.GetRegistry(), nullptr);
  EXPECT_EQ(GetCurrentWorldRegistry(), level.GetRegistry());
  EXPECT_EQ(level.GetRegistry()->GetNumCameraBoxes(), 0);
  // A missing skin leaves an empty one with no triangles, not a null pointer.
  EXPECT_EQ(level.GetCollisionSkin()->mTriangleCount, 0);
  EXPECT_TRUE(log.Contains("no collision skin '\\Levels\\T\\World\\T.kdt'"));
  EXPECT_TRUE(LuaGlobal("ScriptRan")) << "the level script still runs";
  EXPECT_EQ(level.GetSpatialTable(), nullptr) << "no instances, no spatial table";
  EXPECT_EQ(level.Render(), 0);

  delete mpLevel;
  mpLevel = nullptr;
  EXPECT_EQ(GetCurrentWorldRegistry(), nullptr);
  EXPECT_EQ(GetLevelWorld(), nullptr);
}

TEST_F(LevelWorldTest, TheRegistryFileIsLoadedAndPublished) {
  // The registry is saved straight to disk, so its folder has to exist first.
  std::filesystem::create_directories(mTop / "Levels/T/World");
  WorldRegistry file;
  file.AddCamBox(cOBBox({0, 0, 0}, kMatrix33Identity, {5, 5, 5}), 1.0f);
  ASSERT_TRUE(file.Save("Levels/T/World/T.nin"));
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  EXPECT_EQ(level.GetRegistry()->GetNumCameraBoxes(), 1);
  EXPECT_EQ(GetCurrentWorldRegistry(), level.GetRegistry());
}

TEST_F(LevelWorldTest, TheSkinIsCheckedInstalledAndItsBumpBytesTakeTheMaterial) {
  PutSkin("T", true);
  DebugCapture log;
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  const CollisionTriMesh* skin = level.GetCollisionSkin();
  ASSERT_EQ(skin->mTriangleCount, 8);
  // A bad normal is reported but does not stop the load: all eight triangles are there.
  EXPECT_TRUE(log.Contains("DODGY PLANE NORMAL IN COLLISION SKIN"));
  for (int32_t i = 0; i < skin->mTriangleCount; ++i)
    EXPECT_EQ(skin->mpTriangles[i].GetBumpIndex(), skin->mpTriangles[i].GetMaterialIndex());
  EXPECT_EQ(skin->mpTriangles[7].GetBumpIndex(), scene_skin::kMaterialSlippery);
  ASSERT_NE(GetLevelCollision(), nullptr);
  // The level collision refers to the level's own skin, so it has to be gone once the level is
  // deleted, as checked below.
  EXPECT_EQ(GetLevelCollision()->mpSkin, skin);
  delete mpLevel;
  mpLevel = nullptr;
  EXPECT_EQ(GetLevelCollision(), nullptr);
}

TEST_F(LevelWorldTest, AKeptSkinIsReusedOnlyByTheNextLoadOfItsLevel) {
  PutSkin("T");
  PutSkin("U");
  NewLevel().LevelSetup("T");
  EXPECT_EQ(mCounting.mSkinOpens, 1);
  // Moves the skin out of the level into static storage, where it survives the level's deletion in
  // NewLevel. The next LevelSetup uses it up: the same level takes it over, another level discards
  // it and opens its own file.
  mpLevel->KeepCollisionSkin();
  const CollisionTriMesh* kept = LevelWorld::HasKeptCollisionSkin() ? mpLevel->GetCollisionSkin() : nullptr;
  EXPECT_EQ(kept, nullptr) << "the level no longer holds it";

  NewLevel().LevelSetup("T");
  EXPECT_EQ(mCounting.mSkinOpens, 1) << "no .kdt opened";
  EXPECT_EQ(mpLevel->GetCollisionSkin()->mTriangleCount, 8);
  EXPECT_FALSE(LevelWorld::HasKeptCollisionSkin());

  mpLevel->KeepCollisionSkin();
  NewLevel().LevelSetup("U");
  EXPECT_EQ(mCounting.mSkinOpens, 2) << "another level reads its own";
  EXPECT_FALSE(LevelWorld::HasKeptCollisionSkin());
  EXPECT_EQ(mpLevel->GetCollisionSkin()->mTriangleCount, 8);
}

TEST_F(LevelWorldTest, WorldObjectsArePlacedByTheirTagsWithTheirRegistryIds) {
  PutModel("T", "crate", {1, 1, 1});
  const float radius = std::sqrt(3.0f);
  // Record order decides the ids. SCENERY and a bare ENVONLY take none, and SCENERY wins over the
  // PHYSICAL after it. Then come the barrel with 1, the turned crate 2, the lamp 3, the smasher 4,
  // the missing model 5, ENVONLY SMASHER 6 and the last crate 7.
  mWorld.Add(Record("SCENERY PHYSICAL barrel", "crate.rom"));
  mWorld.Add(Record("ENVONLY", "crate.rom"));
  mWorld.Add(Record("PHYSICAL   barrel", "crate.rom"));
  // The size is the wanted radius: 2 * sqrt(3) over the model's own sqrt(3) gives a scale of 2.
  // The colour 0x80FF4000 holds alpha 128, red 255, green 64 and blue 0.
  mWorld.Add(Record("", "crate.rom", {1, 2, 3}, 2.0f * radius, cMatrix33::RotationY(0.5f), 0x80FF4000));
  mWorld.Add(Record("prop SCRIPT lamp", "crate.rom"));
  mWorld.Add(Record("SMASHER nothing", ""));
  mWorld.Add(Record("", "missing.rom"));
  mWorld.Add(Record("ENVONLY SMASHER", ""));
  // The .clm ending is read as .rom, so this record places the same crate model, at scale 1.
  mWorld.Add(Record("", "crate.clm", {10, 0, 0}, radius));
  DebugCapture log;
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));

  EXPECT_EQ(mScripts.mMade, (std::vector<std::string>{"physical barrel", "script lamp"}));
  ASSERT_EQ(level.GetInstanceCount(), 2);
  const ModelInstance& first = *level.GetInstance(0);
  EXPECT_EQ(first.mRegistryId, 2) << "after the physical object's id";
  EXPECT_EQ(level.GetInstance(1)->mRegistryId, 7) << "ids 3 to 6: script, smasher, missing model, smasher";
  EXPECT_EQ(level.GetRegistry()->GetNextInstanceId(), 8);
  EXPECT_TRUE(log.Contains("Failed to load model 'missing.rom'"));

  // Bits 3 to 6 are cleared and then set to the value 3; the other default flags stay.
  EXPECT_EQ(first.mRenderFlags, (ModelInstance::kDefaultRenderFlags & ~0x78u) | 0x18u);
  EXPECT_FLOAT_EQ(first.mScale, 2.0f);
  EXPECT_EQ(first.mPosition, cVector3(1, 2, 3));
  const cMatrix33 turned = cMatrix33::RotationY(0.5f);
  // The scale is already multiplied into the matrix rows, so each is the rotation's row at twice
  // its length.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR((first.mMatrix.row[r] - turned.row[r] * 2.0f).Length(), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(first.mTint1.r, 1.0f);
  EXPECT_FLOAT_EQ(first.mTint1.g, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(first.mTint1.b, 0.0f);
  EXPECT_FLOAT_EQ(first.mTint1.a, 128.0f / 255.0f);
  EXPECT_NE(first.mpModel->GetEnvironmentTexture(0), nullptr);
  EXPECT_TRUE(mHooks.mDrawList.Contains(&first));
  ASSERT_NE(level.GetSpatialTable(), nullptr);
  EXPECT_EQ(level.GetSpatialTable()->GetEntryCount(), 2) << "both instances collide";
  EXPECT_EQ(GetLevelCollision()->mpStatics, level.GetSpatialTable());
  EXPECT_EQ(level.GetScriptTableSize(), 3);
  EXPECT_EQ(level.GetWorldGeometry()->GetInstanceCount(), 0) << "the object records are released after placement";

  // Without scripted objects the plain instances' ids are lower.
  LevelWorld::SetInstanceLoadingDisabled(true);
  mScripts.mMade.clear();
  LevelWorld& again = NewLevel();
  ASSERT_TRUE(again.LevelSetup("T"));
  EXPECT_TRUE(mScripts.mMade.empty());
  ASSERT_EQ(again.GetInstanceCount(), 2);
  // The physical, script and smasher records now take no ids. The first crate gets 1, the missing
  // model still uses up 2 and the last crate gets 3.
  EXPECT_EQ(again.GetInstance(0)->mRegistryId, 1);
  EXPECT_EQ(again.GetInstance(1)->mRegistryId, 3);

  delete mpLevel;
  mpLevel = nullptr;
  EXPECT_TRUE(mHooks.mDrawList.mListed.empty());
}

TEST_F(LevelWorldTest, RecordsAreReadWithinTheirFieldsAndBadOnesUseUpTheirIds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::string longName(28, 'm');  // + ".rom" fills the 32 bytes, unterminated
  PutModel("T", longName, {1, 1, 1});
  PutModel("T", "point", {0, 0, 0});
  // The world file refuses numbers that are not finite, so these records
  // are placed as the level places the world file's table.
  Bytes records;
  // The first and last records are good and get ids 1 and 6. The four between fail on a NaN size,
  // a NaN position, a model of radius 0 and a NaN in the orientation, and use up 2 to 5.
  for (const Bytes& record :
       {Record("", longName + ".clm"), Record(std::string(32, 'S'), longName + ".rom", {0, 0, 0}, nan),
        Record("", longName + ".rom", {nan, 0, 0}), Record("", "point.rom"),
        Record("", longName + ".rom", {0, 0, 0}, 1.0f, {{1, 0, 0}, {0, nan, 0}, {0, 0, 1}}),
        Record("", longName + ".rom", {5, 0, 5})})
    records.insert(records.end(), record.begin(), record.end());
  DebugCapture log;
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  // LevelSetup has already taken its search paths out again, so the direct call below would not
  // find the models without this one.
  mModels.GetSearchPaths().AddPath("/Levels\\T/Models");  // the loading bracket's
  level.PlaceWorldObjects(records.data(), int32_t(records.size() / kWorldObjectRecordBytes));
  ASSERT_EQ(level.GetInstanceCount(), 2);
  EXPECT_EQ(level.GetInstance(0)->mRegistryId, 1);
  EXPECT_EQ(level.GetInstance(1)->mRegistryId, 6);
  EXPECT_EQ(level.GetInstance(1)->mPosition, cVector3(5, 0, 5));
  EXPECT_TRUE(log.Contains("of size 0"));
  EXPECT_TRUE(log.Contains("not finite"));

  // Both fields fill their 32 bytes without a terminator, yet the record read from them holds
  // ended strings: the tag is 32 characters long and does not run on into the model name.
  const WorldObjectRecord record = WorldObjectRecord::Read(Record(std::string(32, 'T'), longName + ".clm").data());
  EXPECT_EQ(std::strlen(record.mTag), 32u);
  EXPECT_EQ(std::string(record.mModel), longName + ".rom");
  const WorldObjectRecord named = WorldObjectRecord::Read(Record("x SMASHER   box01", "").data());
  // The name starts after the spaces that follow the keyword. A keyword that is absent gives an
  // empty text, not null.
  EXPECT_STREQ(named.NameAfter("SMASHER"), "box01");
  EXPECT_STREQ(named.NameAfter("SCRIPT"), "");
}

TEST_F(LevelWorldTest, LightsBecomeHalosUpToTwoHundred) {
  // A light's name has to begin with LIGHT, so NOTALIGHT makes no halo although it contains the
  // word.
  PutModel("T", "lamp", {1, 1, 1}, {{"LIGHT01", {0, 1, 0}}, {"LIGHT02", {0, 2, 0}}, {"NOTALIGHT", {0, 3, 0}}});
  mWorld.Add(Record("", "lamp.rom", {10, 0, 0}, std::sqrt(3.0f)));
  mWorld.mLights.push_back(Light("LIGHT", {1, 2, 3}));
  mWorld.mLights.push_back(Light("NOTHING", {0, 0, 0}));
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup("T"));
  ASSERT_EQ(level.GetHaloCount(), 3) << "one from the world, two from the model";
  EXPECT_EQ(mHooks.mHalos.Registered(), 3);
  EXPECT_EQ(world_fakes::HaloRecorder::Of(level.GetHalo(0)).mDesc.mPosition, cVector3(1, 2, 3));
  // The world's own light comes first, then the model's in order. The lamp stands at (10, 0, 0)
  // with scale 1, so LIGHT02 at (0, 2, 0) lands on (10, 2, 0).
  EXPECT_EQ(world_fakes::HaloRecorder::Of(level.GetHalo(2)).mDesc.mPosition, cVector3(10, 2, 0));

  ASSERT_TRUE(level.LevelSetup("T")) << "set up again";
  EXPECT_EQ(level.GetHaloCount(), 3);
  EXPECT_EQ(mHooks.mHalos.Registered(), 3) << "the first setup's halos are gone";

  // With the lamp's two there are 252 lights for 200 places. The surplus is dropped and the setup
  // still succeeds.
  mWorld.mLights.assign(250, Light("LIGHT", {0, 0, 0}));
  LevelWorld& full = NewLevel();
  ASSERT_TRUE(full.LevelSetup("T"));
  EXPECT_EQ(full.GetHaloCount(), LevelWorld::kMaxHalos);
  DebugCapture log;
  EXPECT_EQ(full.CreateHalo(HaloClass::kPlain), nullptr) << "the array is full";
  EXPECT_TRUE(log.Contains("holds 200 halos already"));

  const int registered = mHooks.mHalos.Registered();
  delete mpLevel;
  mpLevel = nullptr;
  EXPECT_EQ(mHooks.mHalos.Registered(), registered - LevelWorld::kMaxHalos);
}

TEST_F(LevelWorldTest, LoadAllSmashersSetsBox01DownAfterTheScript) {
  mHooks.mSession.mLevel = kLevel;
  PutBox01();
  // No object record names a smasher here, so the one smashing object comes from this switch. It
  // is listed among the smashing objects and not counted as a plain instance.
  LevelWorld::SetLoadAllSmashers(true);
  LevelWorld& level = NewLevel();
  ASSERT_TRUE(level.LevelSetup(kLevel));
  ASSERT_EQ(ObjectList::GetCount(ObjectList::kSmashing), 1);
  EXPECT_EQ(level.GetInstanceCount(), 0);
}

TEST_F(LevelWorldTest, EnvironmentValuesStartAsGivenAndTakeTheirRules) {
  LevelWorld& level = NewLevel();
  EXPECT_EQ(level.GetKind(), kEntityKindLevelWorld);
  EXPECT_EQ(level.mbAutoDelete, 0u);
  EXPECT_EQ(GetLevelWorld(), &level);
  EXPECT_FALSE(level.IsFogEnabled());
  EXPECT_EQ(level.GetFogColour(), cARGB(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(level.GetHeatHazeStartDistance(), 0.95f);
  EXPECT_EQ(level.GetHeatHazeColour(), cARGB(1, 1, 1, 1));
  EXPECT_EQ(level.GetSunBrightness(), 0.0f);
  // The last three arguments come out as red, green and blue at half their value: 1, 0.5 and 0
  // become 0.5, 0.25 and 0. Alpha is 1.
  level.SetFogColour(1, 1, 0.5f, 0);
  EXPECT_EQ(level.GetFogColour(), cARGB(0.5f, 0.25f, 0.0f, 1.0f));
  for (auto [given, stored] :
       {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    // The brightness is held within 0..1, and a NaN is stored as 0 so that it cannot spread into
    // later sums.
    level.SetSunBrightness(given);
    EXPECT_EQ(level.GetSunBrightness(), stored);
  }
  EXPECT_EQ(level.CreateHalo(HaloClass::kPlain), nullptr) << "no halo array before a level is set up";
}

TEST_F(LevelWorldTest, LevelResourcesKeepWithinTheirTablesAndReleaseEverything) {
  // Counts its own destruction, so the test can tell whether each object was deleted and not
  // merely dropped from the table.
  struct Counted : LevelResourceObject {
    explicit Counted(int* deleted) : mpDeleted(deleted) {}
    ~Counted() override { ++*mpDeleted; }
    int* mpDeleted;
  };
  int deleted = 0;
  LevelResources::Reset();
  EXPECT_NE(LevelResources::GetEnvTexture(0), nullptr);
  for (int i = 0; i < LevelResources::kMaxObjects; ++i) EXPECT_TRUE(LevelResources::AddObject(new Counted(&deleted)));
  DebugCapture log;
  // Lives on the stack, since a refused object stays with the caller; Release must not delete it.
  Counted extra(&deleted);
  EXPECT_FALSE(LevelResources::AddObject(&extra));
  EXPECT_TRUE(log.Contains("the object table is full"));
  LevelResources::SetSupportObject(new Counted(&deleted));
  LevelResources::Release();
  // The full table plus the support object, which is held outside it. The refused object is still
  // alive here and so is not counted.
  EXPECT_EQ(deleted, LevelResources::kMaxObjects + 1);
  EXPECT_EQ(LevelResources::GetObjectCount(), 0);
  EXPECT_EQ(LevelResources::GetEnvTexture(0), nullptr);
}

}  // namespace
