// The object spawner: pickups by code with their events relayed as
// messages and the session event, spawning on a trigger and the reset that
// kills, the boat codes without path groups, the object letting go, and the
// scripted objects by code.
#include "world/mapentity/SpawnerEntities.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/world/WorldFakes.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/ObjectList.h"
#include "world/Pickup.h"
#include "world/mapentity/LogicEntities.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// Writes spawner records and two counters, "removed" and "completed", that catch the messages a
// spawner relays from its object. Pickups found through SpawnedPickup belong to the test from then
// on.
class SpawnerTest : public MapEntityFixture {
 protected:
  // The pickups are the test's to delete (the fixture's fake vehicles are
  // not list-owned).
  void TearDown() override {
    MapEntityFixture::TearDown();
    // The set holds a pickup once however often it was looked up, so each is deleted once. A test
    // that deletes one itself must take it out of the set first.
    for (Pickup* pickup : mPickups) delete pickup;
  }
  static void Spawner(MapEntityWriter& writer, const char* name, uint32_t code, const cVector3& at,
                      uint32_t onTrigger = 0) {
    writer.Begin(57, name);
    writer.U32(code);
    writer.U32(0);  // not put on the ground
    writer.Vector(at.x, at.y, at.z);
    writer.Vector(0, 0, 0);
    // The order of the two pairs matters: the first is sent when the object is gone, the second
    // when it is completed.
    writer.Pair("removed", kMapEntityTrigger);
    writer.Pair("completed", kMapEntityTrigger);
    writer.U32(0);
    writer.U32(0);
    writer.U32(onTrigger);
    // The id of a row's first path node; 0 means no row, so the spawner places a single object at
    // its own position.
    writer.U32(0);
    writer.I32(0);
  }
  static void Counter(MapEntityWriter& writer, const char* name) {
    writer.Begin(40, name);
    writer.I32(1000);
    writer.U32(0);
    writer.Pair("", kMapEntityTrigger);
  }
  void LoadAll(MapEntityWriter& writer) {
    // The counters are added here for every test, so a test writes only its spawners. Writing must
    // be done before this call, as the level is loaded in it.
    Counter(writer, "removed");
    Counter(writer, "completed");
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }
  Pickup* SpawnedPickup(const char* name) {
    // The cast gives null both when nothing was spawned and when the object is not a pickup, and
    // the caller has to check for it.
    Pickup* pickup = dynamic_cast<Pickup*>(Find<cSpawnerEntity>(name)->GetSpawned(0));
    if (pickup != nullptr) mPickups.insert(pickup);
    return pickup;
  }

  std::set<Pickup*> mPickups;

  // As a member it lives until after TearDown, so the hooks are still in place while the pickups
  // are deleted.
  world_fakes::HookScope mHooks;
};

TEST_F(SpawnerTest, APickupIsCollectedThroughItsSpawner) {
  MapEntityWriter writer;
  Spawner(writer, "points", cSpawnerEntity::kCodeRidingPoints, {4, 1, 2});
  Spawner(writer, "bail", cSpawnerEntity::kCodeBailPoints, {9, 1, 2});
  LoadAll(writer);
  cSpawnerEntity* spawner = Find<cSpawnerEntity>("points");
  Pickup* points = SpawnedPickup("points");
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetPickupKind(), Pickup::kRidingPoints);
  ASSERT_NE(SpawnedPickup("bail"), nullptr);
  EXPECT_EQ(SpawnedPickup("bail")->GetPickupKind(), Pickup::kBailPoints);
  cVector3 at;
  spawner->GetPosition(at);
  EXPECT_EQ(at, cVector3(4, 1, 2));

  world_fakes::PlayerFake::Slot& player = mHooks.mPlayers.Add(0, PlayerHooks::kControllerPad);
  player.mbHasPosition = true;
  // One unit from the pickup at (4, 1, 2), near enough for its next update to collect it.
  player.mPosition = {4, 1, 3};
  points->Update();
  EXPECT_TRUE(points->IsCollected());
  EXPECT_EQ(Counted("completed"), 1);
  EXPECT_TRUE(spawner->IsCompletedSeen());
  // Completion goes out in two ways: as the record's message, counted above, and as a session
  // event carrying the spawner's id.
  ASSERT_EQ(world_fakes::EventLog::Count(kSessionEventSpawnerCompleted), 1);
  EXPECT_EQ(world_fakes::EventLog::Events().back().second, static_cast<intptr_t>(spawner->GetId()));

  // The pickup going tells the spawner 3 (the removed pair) and then 4: the
  // spawner forgets it, so nothing reaches the deleted pickup.
  mPickups.erase(points);
  // It was taken out of the set just before, or TearDown would delete it a second time.
  delete points;
  EXPECT_EQ(Counted("removed"), 1);
  EXPECT_EQ(spawner->GetSpawned(0), nullptr);
  // Both messages would be passed to the object if the spawner still held it; here they must find
  // nothing to act on.
  spawner->HandleMessage(kMapEntityActivate);
  cMapEntity::SendMessageByName("points", kMapEntityReset);
}

TEST_F(SpawnerTest, OnATriggerItSpawnsOnceAndAResetKillsWhatItSpawned) {
  MapEntityWriter writer;
  // Two spawners that differ in the spawn-on-trigger word: "later" waits for a message, "now"
  // spawns at Initialise.
  Spawner(writer, "later", cSpawnerEntity::kCodeRidingPoints, {0, 0, 0}, 1);
  Spawner(writer, "now", cSpawnerEntity::kCodeRidingPoints, {5, 0, 0}, 0);
  LoadAll(writer);
  cSpawnerEntity* later = Find<cSpawnerEntity>("later");
  EXPECT_EQ(later->GetSpawned(0), nullptr);
  cMapEntity::SendMessageByName("later", kMapEntityTrigger);
  Pickup* first = SpawnedPickup("later");
  ASSERT_NE(first, nullptr);
  cMapEntity::SendMessageByName("later", kMapEntityTrigger);
  EXPECT_EQ(SpawnedPickup("later"), first) << "a second trigger spawns nothing more";
  cMapEntity::SendMessageByName("later", kMapEntityReset);
  // The reset only marks the pickup as dying and drops it from the spawner. The object still
  // exists, so it can be read here and is deleted in TearDown.
  EXPECT_EQ(first->GetState(), kEntityDying);
  EXPECT_EQ(later->GetSpawnedCount(), 0);

  // Without spawn-on-trigger, messages 0 and 3 change nothing.
  Pickup* placed = SpawnedPickup("now");
  ASSERT_NE(placed, nullptr);
  cMapEntity::SendMessageByName("now", kMapEntityTrigger);
  cMapEntity::SendMessageByName("now", kMapEntityReset);
  // The same pointer and a live state show that the trigger made no second pickup and the reset
  // left the first alone.
  EXPECT_EQ(SpawnedPickup("now"), placed);
  EXPECT_EQ(placed->GetState(), kEntityLive);
}

TEST_F(SpawnerTest, BoatsWithoutPathGroupsAndUnbuiltCodesSpawnNothing) {
  MapEntityWriter writer;
  // The helper writes 0 as the path group id, so the boat has no path to run on and is not made.
  Spawner(writer, "boat", cSpawnerEntity::kCodeJetSki, {0, 0, 0});
  Spawner(writer, "other", 9999, {0, 0, 0});
  LoadAll(writer);
  EXPECT_EQ(Find<cSpawnerEntity>("boat")->GetSpawned(0), nullptr);
  EXPECT_EQ(Find<cSpawnerEntity>("other")->GetSpawned(0), nullptr);
  // The height depends on the code alone, so it can be asked without a spawner; a code with no
  // height of its own gives 0.
  EXPECT_FLOAT_EQ(cSpawnerEntity::GetSpawnHeight(1020), 1.1f);
  EXPECT_FLOAT_EQ(cSpawnerEntity::GetSpawnHeight(1044), 2.0f);
  EXPECT_FLOAT_EQ(cSpawnerEntity::GetSpawnHeight(452), 0.0f);
}

}  // namespace

namespace {

// Spawners that place several objects along a path. The test bodies put the pickups into mPickups
// themselves, as SpawnedPickup reaches only the first object of a spawner.
class SpawnerRowTest : public SpawnerTest {
 protected:
  static void RowSpawner(MapEntityWriter& writer, const char* name, int32_t count) {
    writer.Begin(57, name);
    writer.U32(cSpawnerEntity::kCodeRidingPoints);
    writer.U32(0);
    writer.Vector(0, 0, 0);
    writer.Vector(0, 0, 0);
    writer.Pair("removed", kMapEntityTrigger);
    writer.Pair("completed", kMapEntityTrigger);
    writer.U32(0);
    writer.U32(0);
    writer.U32(0);
    // Same layout as in Spawner, but with the first node's name and a count in the last two
    // fields.
    writer.Id("s0");
    writer.I32(count);
  }
  static void RowNodes(MapEntityWriter& writer, float scale = 1.0f) {
    // The row covers the stretch between the second and third nodes, x = 10 to 30; the outer nodes
    // at 0 and 40 are part of the path but get no objects.
    const float xs[] = {0, 10, 30, 40};
    for (int i = 0; i < 4; ++i) {
      writer.Begin(136, ("s" + std::to_string(i)).c_str());
      writer.Vector(0, 0, 0);
      // The temporary string lives until the end of the whole call, so its characters are still
      // good when Id reads them.
      writer.Id(i < 3 ? ("s" + std::to_string(i + 1)).c_str() : "");
      writer.Vector(xs[i] * scale, 0, 0);
    }
  }
};

// Five along 20 units of path stand 5 apart from its start; a count below
// one still places one object, at the start.
TEST_F(SpawnerRowTest, RowsSpreadEvenlyAndSmallCountsPlaceOne) {
  struct Case {
    int32_t mCount;
    std::vector<float> mXs;
  };
  // Five objects have four gaps between them, so the spacing is 20 / 4 = 5 and the last one stands
  // on the end at 30. Counts 1, 0 and -3 all give a single object at 10.
  for (const Case& c : {Case{5, {10, 15, 20, 25, 30}}, Case{1, {10}}, Case{0, {10}}, Case{-3, {10}}}) {
    SCOPED_TRACE(c.mCount);
    MapEntityWriter writer;
    RowNodes(writer);
    RowSpawner(writer, "row", c.mCount);
    LoadAll(writer);
    cSpawnerEntity* row = Find<cSpawnerEntity>("row");
    // ASSERT, because the loop below indexes mXs by the spawned count and a larger count would
    // read past its end.
    ASSERT_EQ(row->GetSpawnedCount(), static_cast<int32_t>(c.mXs.size()));
    for (int32_t i = 0; i < row->GetSpawnedCount(); ++i) {
      auto* pickup = dynamic_cast<Pickup*>(row->GetSpawned(i));
      ASSERT_NE(pickup, nullptr);
      mPickups.insert(pickup);
      EXPECT_NEAR(pickup->GetPosition().x, c.mXs[static_cast<size_t>(i)], 0.1f) << i;
    }
    // Objects spread along a path have no single place, so the spawner reports none.
    EXPECT_FALSE(row->HasPosition());
    cMapEntity::DestroyAll();
  }
}

// Nodes millions of units apart (a damaged file) once took tens of seconds
// of chords at the row's resolution; the long row is walked more coarsely
// and its objects still stand evenly along it.
TEST_F(SpawnerRowTest, ARowMillionsOfUnitsLongSpreadsEvenlyInBoundedTime) {
  MapEntityWriter writer;
  // The stretch now runs from 10 million to 30 million, 20 million units long.
  RowNodes(writer, 1.0e6f);
  RowSpawner(writer, "row", 5);
  LoadAll(writer);
  cSpawnerEntity* row = Find<cSpawnerEntity>("row");
  ASSERT_EQ(row->GetSpawnedCount(), 5);
  for (int32_t i = 0; i < row->GetSpawnedCount(); ++i) {
    auto* pickup = dynamic_cast<Pickup*>(row->GetSpawned(i));
    ASSERT_NE(pickup, nullptr);
    mPickups.insert(pickup);
    // Neighbouring floats are 2 units apart near 30 million, so a tolerance of 0.1 cannot hold
    // here. The 10000 allowed is 0.05 percent of the row's length.
    EXPECT_NEAR(pickup->GetPosition().x, (10.0f + 5.0f * static_cast<float>(i)) * 1.0e6f, 1.0e4f) << i;
  }
  cMapEntity::DestroyAll();
}

// A count from the file far beyond any row (once two thousand million) is
// cut to the first 1024 objects instead of sizing the arrays by it.
TEST_F(SpawnerRowTest, AHugeRowCountIsCut) {
  MapEntityWriter writer;
  RowNodes(writer);
  // Still fits a signed 32-bit count, whose limit is 2147483647, so it arrives as a large positive
  // number and not as a negative one that would place one object.
  RowSpawner(writer, "row", 2000000000);
  LoadAll(writer);
  cSpawnerEntity* row = Find<cSpawnerEntity>("row");
  ASSERT_EQ(row->GetSpawnedCount(), 1024);
  for (int32_t i = 0; i < row->GetSpawnedCount(); ++i) {
    if (auto* pickup = dynamic_cast<Pickup*>(row->GetSpawned(i))) mPickups.insert(pickup);
  }
  cMapEntity::DestroyAll();
}

}  // namespace

namespace {

// Stands in for the profile: it says whether progress is kept, collects the ids of used entities
// and logs player events without their third argument.
class BailTargetServices : public mapentity_fakes::FakeServices {
 public:
  bool IsProgressFlagSet() override { return mbProgress; }
  void AddUsedEntity(uint32_t id) override { mUsed.push_back(id); }
  void FirePlayerEvent(int32_t slot, int32_t event, int32_t) override {
    Log("PlayerEvent " + std::to_string(slot) + " " + std::to_string(event));
  }
  bool mbProgress = true;
};

class BailTargetTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    // After the base set-up, so that this object and not the fixture's own mServices gets the
    // entities' calls. The tests must therefore read mBail.
    SetMapEntityServices(&mBail);
  }
  // Called twice by the test to play two loads of the same level. It returns a result so that the
  // caller can assert on it.
  bool LoadLevel() {
    MapEntityWriter writer;
    writer.Begin(40, "hits");
    writer.I32(1000);
    writer.Begin(133, "target");
    writer.Pair("hits", kMapEntityTrigger);
    writer.Vector(1, 2, 3);
    if (!Load(writer)) return false;
    cMapEntity::InitialiseAll();
    return true;
  }
  BailTargetServices mBail;
};

// A hit with the progress flag set is kept in the profile: the next load of
// the level (with the level state on) leaves the target out.
TEST_F(BailTargetTest, AHitTargetIsNotMadeAgainOnTheNextLoad) {
  ASSERT_TRUE(LoadLevel());
  auto* target = Find<cBailTargetEntity>("target");
  ASSERT_NE(target, nullptr);
  // The smasher's event is handed in directly, so no collision is needed to stage a hit.
  target->OnSmasherEvent(kDelegateEventSmashed);
  EXPECT_EQ(Find<cCounterEntity>("hits")->GetCount(), 1);
  EXPECT_EQ(mBail.Count("PlayerEvent 0 11"), 1);
  ASSERT_EQ(mBail.mUsed.size(), 1u);
  // The last event means the smasher is going away, and the target has to drop its pointer to it.
  target->OnSmasherEvent(kDelegateEventLast);
  EXPECT_FALSE(target->HasSmasher());

  cMapEntity::DestroyAll();
  // The used ids are kept in mBail and not in the entities, so they outlast DestroyAll and the
  // second load can check against them.
  mBail.mbSkipUsed = true;
  ASSERT_TRUE(LoadLevel());
  EXPECT_EQ(Find<cBailTargetEntity>("target"), nullptr);
  // The counter from the same data is there, so the target is missing because it was skipped and
  // not because the load failed.
  EXPECT_NE(Find<cCounterEntity>("hits"), nullptr);
}

}  // namespace

namespace {

// Keeps the path pointer it is given, so the test can compare it with the group's own, and logs
// the parameter as a whole number: 12.0 reads "12".
class BoatServices : public mapentity_fakes::FakeServices {
 public:
  bool AddBoat(const char* name, const Path* path, float parameter) override {
    mpPath = path;
    Log(std::string("AddBoat ") + name + " " + std::to_string(static_cast<int>(parameter)));
    return true;
  }
  const Path* mpPath = nullptr;
};

// Swaps in the boat services after the base set-up, so calls are logged in mBoats and not in
// mServices.
class SpawnerBoatTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetMapEntityServices(&mBoats);
  }
  BoatServices mBoats;
};

TEST_F(SpawnerBoatTest, BoatsRunOnTheFirstRouteOfTheirPathGroup) {
  MapEntityWriter writer;
  for (int i = 0; i < 4; ++i) {
    writer.Begin(90, ("w" + std::to_string(i)).c_str());
    writer.Vector(0, 0, 0);
    writer.Id(i < 3 ? ("w" + std::to_string(i + 1)).c_str() : "");
    writer.Vector(static_cast<float>(i) * 10.0f, 0, 0);
  }
  writer.Begin(80, "water");
  writer.Id("w0");
  writer.Begin(57, "boat");
  writer.U32(cSpawnerEntity::kCodeSpeedBoat);
  // Covers seven words: the ground word and the two vectors, 4 + 12 + 12 = 28 bytes.
  writer.Zeros(28);
  writer.Pair("", 0);
  writer.Pair("", 0);
  // The path group's name and the boat's parameter fill the two words that Spawner leaves at 0.
  writer.Id("water");
  writer.U32(12);
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  EXPECT_EQ(mBoats.Count("AddBoat cancun speed boat 12"), 1);
  // The boat gets the group's own route 0 and not a copy, so the path is only good while the group
  // exists.
  EXPECT_EQ(mBoats.mpPath, TrafficPathList::Find(HashName("water"))->GetPath(0));
  EXPECT_STREQ(cSpawnerEntity::SmasherNameOf(800), "bail_target");
  EXPECT_EQ(cSpawnerEntity::SmasherNameOf(801), nullptr);
}

}  // namespace

namespace {

// Answers the spawner's questions about slots and numbers from plain fields the test sets, and
// keeps what CreateAIRider was given. A free slot of -1 means none.
class RiderServices : public mapentity_fakes::FakeServices {
 public:
  int32_t FindFreeSlot() override { return mFree; }
  int32_t GetBikeNumber() override { return 3; }
  // Only one number counts as taken. Riders drawn here start at 1, so the default of -1 blocks
  // none.
  bool IsRiderNumberUsedBelow(int32_t, int32_t rider) override { return rider == mUsedRider; }
  bool CreateAIRider(int32_t slot, int32_t rider, const char* vehicle, int32_t vehicleClass, const cVector3& at,
                     const cMatrix33&, const Path*, uint32_t) override {
    mRider = rider;
    mLift = at.y;
    // The rider number is left out of the text because it is drawn at random; it is kept in mRider
    // instead.
    Log("AIRider " + std::to_string(slot) + " " + vehicle + " " + std::to_string(vehicleClass));
    return true;
  }
  int32_t mFree = 2;
  int32_t mUsedRider = -1;
  int32_t mRider = 0;
  float mLift = 0.0f;
};

class SpawnerRiderTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetMapEntityServices(&mRiders);
    // Starts the random sequence afresh, so the first draw does not depend on tests that ran
    // before.
    cSpawnerEntity::ResetRiderRandom();
  }
  // One full load, spawn and clean-up, so a test can call it again and again with the same entity
  // name. The results stay readable in mRiders.
  void SpawnCode(uint32_t code) {
    MapEntityWriter writer;
    writer.Begin(57, "rider");
    writer.U32(code);
    writer.U32(0);
    writer.Vector(0, 1, 0);
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    cMapEntity::DestroyAll();
  }
  RiderServices mRiders;
};

// Codes 50 and 56 spawn the same rider; the sixth slot rides 16 on the
// 15th motorbike; without a free slot nothing happens.
TEST_F(SpawnerRiderTest, AIRidersByCodeSlotAndNumber) {
  SpawnCode(50);
  const int32_t first = mRiders.mRider;
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 6);
  // The record stands at y = 1 and the rider is made at 3, so it is lifted by 2 units.
  EXPECT_FLOAT_EQ(mRiders.mLift, 3.0f);
  // With the sequence restarted, code 56 makes the same first draw as code 50 did, so equal riders
  // show that both codes take the same way.
  cSpawnerEntity::ResetRiderRandom();
  SpawnCode(56);
  EXPECT_EQ(mRiders.mRider, first);
  EXPECT_EQ(mRiders.Count("AIRider 2 QX_Moto_3 2"), 2);
  // A number a lower slot rides is drawn again.
  cSpawnerEntity::ResetRiderRandom();
  // The restarted sequence gives the same number first. It is now taken, so the spawner has to
  // draw on until it gets another.
  mRiders.mUsedRider = first;
  SpawnCode(50);
  EXPECT_NE(mRiders.mRider, first);
  mRiders.mUsedRider = -1;
  // Slots count from 0, so 5 is the sixth. Its rider is fixed, and its bike is 15 although
  // GetBikeNumber still answers 3.
  mRiders.mFree = 5;
  SpawnCode(53);
  EXPECT_EQ(mRiders.mRider, cSpawnerEntity::kSixthSlotRider);
  EXPECT_EQ(mRiders.Count("AIRider 5 QX_Moto_15 2"), 1);
  mRiders.mFree = -1;
  // Earlier riders are still in the log; clearing it makes the 0 below speak for this spawn alone.
  mRiders.mCalls.clear();
  SpawnCode(51);
  EXPECT_EQ(mRiders.Count("AIRider"), 0);
}

// A stand-in for the script layer's maker: a plain entity whose event link
// the test fires as the scripted object would.
class MadeEntity : public Entity {
 public:
  MadeEntity() : Entity(kEntityKindScriptObject) {}
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
};
// As a scripted object does, the made object lets go of its spawner when its
// owner lets go of it.
struct MadeObject {
  void OnOwnerMessage(int32_t message) {
    // Drops the link back to the spawner, so a later event from this object cannot reach a spawner
    // that has let go.
    if (message == kDelegateEventLast) mLink.Release();
  }
  std::string mName;
  bool mbPhysical = false;
  DelegateHolder* mpOwner = nullptr;
  DelegateHolder mLink;
  MadeEntity mEntity;
};
// Held through unique_ptr because the spawner keeps pointers into each object: a growing vector
// moves the pointers but leaves the objects where they are.
std::vector<std::unique_ptr<MadeObject>> gMade;

Entity* FakeMaker(const char* name, bool physical, const cVector3&, const cMatrix33&, DelegateHolder* owner,
                  DelegateHolder** link) {
  auto made = std::make_unique<MadeObject>();
  made->mName = name;
  made->mbPhysical = physical;
  made->mpOwner = owner;
  // Ties both directions: the owner's holder now calls the made object, and the link handed back
  // lets the spawner bind itself to the object's events.
  owner->Bind(made.get(), &MadeObject::OnOwnerMessage);
  *link = &made->mLink;
  gMade.push_back(std::move(made));
  return &gMade.back()->mEntity;
}

class ScriptedSpawnTest : public SpawnerTest {
 protected:
  void SetUp() override {
    SpawnerTest::SetUp();
    SetSpawnedObjectMaker(&FakeMaker);
  }
  void TearDown() override {
    // The base goes first, so the made objects still exist while the spawners are torn down and
    // let go of them.
    SpawnerTest::TearDown();
    SetSpawnedObjectMaker(nullptr);
    // The list is global and would otherwise carry its objects into the next test, where the count
    // of made objects would be wrong.
    gMade.clear();
  }
};

TEST_F(ScriptedSpawnTest, ScriptCodesMakeTheirNamedObjectsAndRelayTheirEvents) {
  MapEntityWriter writer;
  Spawner(writer, "money", 1000, {1, 0, 0});
  Spawner(writer, "sushi", 701, {2, 0, 0});
  Spawner(writer, "pimp", 105, {3, 0, 0});
  Spawner(writer, "finish", cSpawnerEntity::kCodeRaceFinishPed, {4, 0, 0});
  LoadAll(writer);
  // The finish character needs the profile's rider name, which the fakes
  // do not have: nothing is made for it.
  ASSERT_EQ(gMade.size(), 3u);
  // Looks objects up by name, so the test does not depend on the order in which the spawners were
  // initialised.
  auto made = [](const std::string& name) -> MadeObject* {
    for (auto& object : gMade)
      if (object->mName == name) return object.get();
    return nullptr;
  };
  MadeObject* coins = made("Money");
  ASSERT_NE(coins, nullptr);
  EXPECT_FALSE(coins->mbPhysical);
  ASSERT_NE(made("TOK_Sushi"), nullptr);
  EXPECT_TRUE(made("TOK_Sushi")->mbPhysical);
  EXPECT_NE(made("NewYork\\NewYorkPimp"), nullptr);
  EXPECT_EQ(Find<cSpawnerEntity>("finish")->GetSpawned(0), nullptr);
  cSpawnerEntity* money = Find<cSpawnerEntity>("money");
  EXPECT_EQ(money->GetSpawned(0), &coins->mEntity);
  EXPECT_TRUE(coins->mpOwner->IsBound());
  // The object's events reach the spawner: collected, then removed, then
  // let go (the spawner forgets it).
  coins->mLink.Fire(kDelegateEventTouched);
  EXPECT_EQ(Counted("completed"), 1);
  coins->mLink.Fire(kDelegateEventSmashed);
  EXPECT_EQ(Counted("removed"), 1);
  // The last event comes after the others, because the spawner releases its side here and would
  // relay nothing more.
  coins->mLink.Fire(kDelegateEventLast);
  EXPECT_EQ(money->GetSpawned(0), nullptr);
  EXPECT_FALSE(coins->mpOwner->IsBound());
}

TEST_F(ScriptedSpawnTest, TheCodeTableNamesEveryScriptedCode) {
  struct Row {
    uint32_t mCode;
    const char* mName;
    cSpawnerEntity::Creator mCreator;
  };
  const Row rows[] = {
      {103, "NewYork\\NYSexDoll", cSpawnerEntity::kCreatorScript},
      {303, "Tokyo\\TokyoScript", cSpawnerEntity::kCreatorScript},
      {701, "TOK_Sushi", cSpawnerEntity::kCreatorPhysical},
      {804, "Training\\TrainingWatchingPed4", cSpawnerEntity::kCreatorScript},
      {1047, "DevilRushPickupItem", cSpawnerEntity::kCreatorScript},
      {100, nullptr, cSpawnerEntity::kCreatorNone},   // a smasher
      {1020, nullptr, cSpawnerEntity::kCreatorNone},  // a pickup
      {9999, nullptr, cSpawnerEntity::kCreatorNone},
  };
  for (const Row& row : rows) {
    // Starts with a value that is wrong for the unscripted codes, so a lookup that fails to set it
    // to kCreatorNone is caught.
    cSpawnerEntity::Creator creator = cSpawnerEntity::kCreatorScript;
    const char* name = cSpawnerEntity::ScriptedNameOf(row.mCode, &creator);
    if (row.mName == nullptr) {
      // A null name is checked apart, so the row says plainly that the code belongs to no scripted
      // object.
      EXPECT_EQ(name, nullptr) << row.mCode;
    } else {
      EXPECT_STREQ(name, row.mName) << row.mCode;
    }
    EXPECT_EQ(creator, row.mCreator) << row.mCode;
  }
}

}  // namespace
