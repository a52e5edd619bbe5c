// The map-entity registry: ids, lists, messages and their bounds, the
// passes, the restart, the orientation and the drop onto the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/LevelCollision.h"
#include "tests/world/FixtureFiles.h"
#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// A file system that counts the files opened.
class CountingFiles : public fixture::FileSystem {
 public:
  cStream* Open(const char* path, int32_t mode, int32_t persistent) override {
    // Counted before the base is asked, so an attempt that fails counts as well.
    ++mOpens;
    return fixture::FileSystem::Open(path, mode, persistent);
  }
  int mOpens = 0;
};

// A kind of its own that records what reaches it.
class Probe : public cMapEntity {
 public:
  // The log is borrowed and must outlive the probe. The fixture's mLog does, because TearDown
  // destroys the listed probes before the fixture's members go.
  explicit Probe(std::vector<std::string>* log, std::string name) : mpLog(log), mName(std::move(name)) {}
  uint32_t GetDataSize() override { return 1; }
  void* GetData() override { return nullptr; }
  void Reset() override {
    // The base runs first so that the entity's own state is reset as for a real kind; the log line
    // comes on top.
    cMapEntity::Reset();
    mpLog->push_back(mName + " Reset");
  }
  void Update(float dt) override {
    cMapEntity::Update(dt);
    mpLog->push_back(mName + " Update");
  }
  // Logs the bare message number, so a trigger to "a" reads "a 0" and an activation reads "a 1".
  void HandleMessage(uint32_t message) override { mpLog->push_back(mName + " " + std::to_string(message)); }

  std::vector<std::string>* mpLog;
  std::string mName;
};

// The probe comes back listed, and the registry deletes it in DestroyAll; a test must not delete
// it while it is listed. Reset has already logged a line, which is why tests clear the log before
// the part they check.
Probe* MakeProbe(std::vector<std::string>* log, const char* name) {
  auto* probe = new Probe(log, name);
  probe->LoadData(HashName(name), nullptr, 0);
  probe->Reset();
  return probe;
}

class MapEntityRegistry : public MapEntityFixture {
 protected:
  std::vector<std::string> mLog;
};

TEST(MapEntityHashName, EmptyIsZeroAndCaseDoesNotMatter) {
  // Zero doubles as the id of nobody: a message sent to id 0 reaches no entity, as the next test
  // checks.
  EXPECT_EQ(HashName(""), 0u);
  EXPECT_EQ(HashName("RaceGate"), HashName("RACEGATE"));
  EXPECT_NE(HashName("Gate1"), HashName("Gate2"));
}

TEST_F(MapEntityRegistry, TheLaterOfTwoEqualIdsIsFoundAndMessaged) {
  Probe* first = MakeProbe(&mLog, "twin");
  Probe* second = MakeProbe(&mLog, "twin");
  EXPECT_EQ(cMapEntity::FindById(HashName("twin")), second);
  EXPECT_EQ(cMapEntity::GetFirst(), second);
  EXPECT_EQ(second->GetNext(), first);
  mLog.clear();
  // The upper-case name hashes to the same id, so this reaches the newer twin; the older one is
  // hidden behind it.
  cMapEntity::SendMessageByName("TWIN", kMapEntityActivate);
  cMapEntity::SendMessageById(0, kMapEntityTrigger);
  cMapEntity::SendMessageByName("nobody", kMapEntityTrigger);
  // One line in all: the activation, whose number is 1. The sends to id 0 and to an unknown name
  // leave no trace.
  EXPECT_EQ(mLog, std::vector<std::string>{"twin 1"});
}

TEST_F(MapEntityRegistry, SetUpdatingKeepsOneLink) {
  Probe* a = MakeProbe(&mLog, "a");
  Probe* b = MakeProbe(&mLog, "b");
  // b is not on the updating list yet, and taking it off must leave the list as it was.
  b->SetUpdating(false);
  EXPECT_EQ(cMapEntity::GetFirstUpdating(), nullptr);
  a->SetUpdating(true);
  // Linking an entity that is already linked would make it its own successor or update it twice
  // per pass; the second call must change nothing.
  a->SetUpdating(true);
  b->SetUpdating(true);
  mLog.clear();
  cMapEntity::UpdateAll(0.5f);
  // The updating list also takes new entries at its head, so b, added last, goes first.
  EXPECT_EQ(mLog, (std::vector<std::string>{"b Update", "a Update"}));
  EXPECT_FLOAT_EQ(a->GetClock(), 0.5f);
  a->SetUpdating(false);
  mLog.clear();
  cMapEntity::UpdateAll(0.5f);
  EXPECT_EQ(mLog, std::vector<std::string>{"b Update"});
}

TEST_F(MapEntityRegistry, PausedUpdatesNothingButDeliversMessages) {
  Probe* a = MakeProbe(&mLog, "a");
  a->SetUpdating(true);
  mServices.mbPaused = true;
  mLog.clear();
  cMapEntity::UpdateAll(1.0f);
  cMapEntity::SendMessageByName("a", kMapEntityTrigger);
  // The pause stops UpdateAll but not the sending of messages, so the trigger arrives while the
  // clock stays at zero.
  EXPECT_EQ(mLog, std::vector<std::string>{"a 0"});
  EXPECT_FLOAT_EQ(a->GetClock(), 0.0f);
}

TEST_F(MapEntityRegistry, DeactivateAndDestroyEmptyTheLists) {
  Probe* a = MakeProbe(&mLog, "a");
  Probe* b = MakeProbe(&mLog, "b");
  a->SetUpdating(true);
  cMapEntity::DeactivateAll();
  EXPECT_EQ(cMapEntity::GetCount(), 0);
  // Reading a here is valid because DeactivateAll unlinks the entities without freeing them.
  EXPECT_TRUE(a->IsDeactivated());
  EXPECT_EQ(cMapEntity::GetFirstUpdating(), nullptr);
  // Deactivated entities are no longer listed; they are the test's again.
  delete a;
  delete b;
  MakeProbe(&mLog, "c")->SetUpdating(true);
  // Unlike DeactivateAll this frees the entities as well, so nothing may use the probe afterwards.
  cMapEntity::DestroyAll();
  EXPECT_EQ(cMapEntity::GetFirst(), nullptr);
  EXPECT_EQ(cMapEntity::GetFirstUpdating(), nullptr);
}

TEST_F(MapEntityRegistry, NothingIsCollectedWithoutPathMovers) {
  MakeProbe(&mLog, "a");
  EXPECT_EQ(cMapEntity::CountCollected(), 0);
  // An index past the end and a negative one both give null rather than reading outside the list.
  EXPECT_EQ(cMapEntity::GetCollected(0), nullptr);
  EXPECT_EQ(cMapEntity::GetCollected(-1), nullptr);
}

// Relays sending to one another in a ring would recurse without end; the
// nesting is bounded and the deeper message dropped.
TEST_F(MapEntityRegistry, RelayRingsEnd) {
  MapEntityWriter writer;
  writer.Begin(100, "ringA");
  // Both pairs of each relay point at the other one, so whichever it sends, the message goes round
  // again.
  writer.Pair("ringB", kMapEntityTrigger);
  writer.Pair("ringB", kMapEntityTrigger);
  writer.Begin(100, "ringB");
  writer.Pair("ringA", kMapEntityTrigger);
  writer.Pair("ringA", kMapEntityTrigger);
  writer.Begin(40, "count");
  writer.I32(1000000);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  std::vector<std::string> lines;
  static std::vector<std::string>* sLines = &lines;
  DebugOutputHook previous = SetDebugOutputHook([](const char*, const char* text) {
    sLines->push_back(text);
    return 0;
  });
  cMapEntity::SendMessageByName("ringA", kMapEntityTrigger);
  // Put back before the assertions, because a failing ASSERT returns at once and would leave the
  // hook in place for later tests.
  SetDebugOutputHook(previous);
  // The call came back at all, and exactly one message was reported as dropped.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("dropped"), std::string::npos);
  // A second outside message is bounded afresh.
  cMapEntity::SendMessageByName("ringB", kMapEntityTrigger);
}

TEST_F(MapEntityRegistry, ARestartResetsOnceAndOpensNoFile) {
  MapEntityWriter writer;
  writer.Begin(100, "relay");
  writer.Begin(40, "counter");
  writer.I32(2);
  const LevelBytes bytes = writer.Build();
  CountingFiles files;
  cFileSystemManager manager;
  manager.RegisterFileSystem(&files, "FIX");
  // Built from a pair of pointers rather than from a C string, since the level bytes contain zeros
  // that would end it early.
  files.Put("Levels/Test.ent", std::string(bytes.Data(), bytes.Data() + bytes.Size()));
  ASSERT_TRUE(cMapEntity::LoadMapEntities("Levels/Test.ent"));
  cMapEntity* relay = cMapEntity::FindById(HashName("relay"));
  ASSERT_EQ(cMapEntity::GetCount(), 2);
  EXPECT_EQ(files.mOpens, 1);

  // With the restart flag set, DeactivateAll keeps the entities listed, where
  // DeactivateAndDestroyEmptyTheLists sees the list emptied.
  mServices.mbRestarting = true;
  cMapEntity::DeactivateAll();
  EXPECT_EQ(cMapEntity::GetCount(), 2);
  EXPECT_TRUE(relay->IsDeactivated());
  // During a restart this load reads no file: it resets the entities that were kept, which starts
  // the relay again.
  EXPECT_TRUE(cMapEntity::LoadMapEntities("Levels/Test.ent"));
  EXPECT_TRUE(relay->IsStarted());
  // Stopped by hand as a marker. The load below belongs to the same restart, so the relay must
  // still be stopped after it.
  relay->Deactivate();  // a second Reset would start it again
  EXPECT_TRUE(cMapEntity::LoadMapEntities("Levels/Test.ent"));
  EXPECT_FALSE(relay->IsStarted());
  EXPECT_EQ(cMapEntity::GetCount(), 2);
  // The same pointer as before the restart: the entity was reused, not made anew.
  EXPECT_EQ(cMapEntity::FindById(HashName("relay")), relay);
  EXPECT_EQ(files.mOpens, 1);
  manager.UnregisterFileSystem(&files);
}

TEST(MapEntityOrientation, TheSecondAngleIsAHeadingFromBehind) {
  cMatrix33 m;
  // A heading of zero still gets a half turn, so the forward axis (0, 0, 1) ends up with z = cos π
  // = -1.
  MakeMapEntityOrientation(m, 0.0f, 0.0f, 0.0f);
  // RotationY(π) turns the forward axis round.
  EXPECT_NEAR(m.row[2].z, -1.0f, 1e-6f);
  EXPECT_NEAR(m.row[0].x, -1.0f, 1e-6f);
  EXPECT_NEAR(m.row[1].y, 1.0f, 1e-6f);
  // A heading of π adds to the built-in half turn: 2π in all, and forward is back at z = 1.
  MakeMapEntityOrientation(m, 0.0f, 3.14159265f, 0.0f);
  EXPECT_NEAR(m.row[2].z, 1.0f, 1e-6f);
}

class PlaceOnGroundTest : public ::testing::Test {
 protected:
  // A floor quad at y = 0 over x, z in [-10, 10].
  void SetUp() override {
    // The corners run so that (b - a) × (c - a) is (0, 400, 0), pointing up; the second triangle
    // shares the diagonal from a to c and faces the same way.
    const cVector3 a(-10, 0, -10), b(-10, 0, 10), c(10, 0, 10), d(10, 0, -10);
    mTriangles[0].Set(a, b, c, 0);
    mTriangles[1].Set(a, c, d, 0);
    // Create gives 0 when it fails, and without a skin the tests would have no ground to find.
    ASSERT_NE(mSkin.Create(mTriangles, 2, CollisionTriMesh::kModelLeafSize), 0u);
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
  }
  // The level is a member of the fixture, so the global pointer to it must go before the fixture
  // does.
  void TearDown() override { SetLevelCollision(nullptr); }
  CollisionTriangle mTriangles[2];
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
};

TEST_F(PlaceOnGroundTest, DropsOntoTheSkinAndRaisesByTheHeight) {
  cVector3 point(1.0f, 20.0f, 2.0f);
  EXPECT_TRUE(PlaceOnGround(point, 0.5f));
  // The floor at 0 plus the height of 0.5; x and z are left alone.
  EXPECT_NEAR(point.y, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(point.x, 1.0f);
  // Below the floor: each miss raises it by 5; the fifth try sees it.
  cVector3 below(0.0f, -18.0f, 0.0f);
  // The tries start at y = -18, -13, -8, -3 and 2; the last is the first one above the floor.
  EXPECT_TRUE(PlaceOnGround(below, 0.0f));
  EXPECT_NEAR(below.y, 0.0f, 1e-4f);
}

TEST_F(PlaceOnGroundTest, OverAHoleFailsAfterFiveTriesTwentyFiveHigher) {
  cVector3 point(30.0f, 4.0f, 0.0f);
  EXPECT_FALSE(PlaceOnGround(point, 0.0f));
  // The point is not put back after a failure: 4 + 5 × 5 = 29. A caller that needs the old height
  // must keep a copy.
  EXPECT_FLOAT_EQ(point.y, 29.0f);
  EXPECT_FLOAT_EQ(point.x, 30.0f);
}

}  // namespace
