// PhysicalEntity: the body link, position through the body, the destruction
// notice, the dynamic flag, and the world-grid record as the post-physics
// pass takes and re-files it.
#include "world/PhysicalEntity.h"

#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cBBox.h"
#include "TestEntities.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/sim/WorldGrid.h"
#include "support/DebugCapture.h"
#include "world/SessionNotify.h"

namespace {

using namespace testing_world;

// The hook lambda captures nothing, so it records into the static gNotices. That vector is shared
// by the tests of this fixture and is emptied in SetUp, or the counts in one test would include
// the notices of the one before.
class PhysicalEntityTest : public ObjectListFixture {
 protected:
  void SetUp() override {
    ObjectListFixture::SetUp();
    gNotices.clear();
    mPrevious = SetSessionNotifyHook([](int32_t event, intptr_t value) { gNotices.push_back({event, value}); });
  }
  void TearDown() override {
    ObjectListFixture::TearDown();
    SetSessionNotifyHook(mPrevious);
    // The grid test registers a WorldGrid that is local to its body, so the registration must not
    // carry over to the next test.
    SetWorldGrid(nullptr);
  }

  struct Notice {
    int32_t mEvent;
    intptr_t mValue;
  };
  static inline std::vector<Notice> gNotices;
  SessionNotifyHook mPrevious = nullptr;
};

// Passes the base constructor a kind and nothing else, which leaves the entity without a body. The
// tests use it for the paths where there is none to follow.
class Plain : public PhysicalEntity {
 public:
  Plain() : PhysicalEntity(kEntityKindVehiclePart) {}
};

TEST_F(PhysicalEntityTest, ConstructionAndTheBodyLink) {
  cPhysicsBody body;
  body.mPosition = {4, 5, 6};
  auto* e = new PhysicalEntity(kEntityKindSmasher, &body, true);
  EXPECT_EQ(e->mpBody, &body);
  EXPECT_EQ(body.mpOwnerEntity, e);
  EXPECT_TRUE(e->IsDynamic());
  EXPECT_EQ(e->mbNoLateUpdate, 1u);
  EXPECT_EQ(e->mCamBox, 0);
  EXPECT_EQ(e->mpGridNode, nullptr);
  // Addresses are compared, not values: with a body linked, the getters hand out references into
  // the body itself, so a later move of the body shows through them at once.
  EXPECT_EQ(&e->GetPosition(), &body.mPosition);
  EXPECT_EQ(&e->GetOrientation(), &body.mRotation);
  EXPECT_EQ(e->SetCamBox(7), 7);
  EXPECT_EQ(e->GetCamBox(), 7);

  cPhysicsBody other;
  e->SetBody(&other);
  EXPECT_EQ(body.mpOwnerEntity, nullptr) << "the old body no longer points here";
  // Null is a valid argument: it clears the back link of the body let go, and the getters fall
  // back to the origin and an unturned orientation, of which row 1 is checked here.
  e->SetBody(nullptr);
  EXPECT_EQ(other.mpOwnerEntity, nullptr);
  EXPECT_EQ(e->GetPosition(), (cVector3{0, 0, 0})) << "without a body: the origin";
  EXPECT_EQ(e->GetOrientation()[1], (cVector3{0, 1, 0}));
  delete e;
}

TEST_F(PhysicalEntityTest, DestructionAlwaysSendsEventTwentyThree) {
  auto* bodiless = new Plain;
  // The address is kept as a number before the delete, because the notice carries the entity's
  // address as its value and the pointer must not be used afterwards.
  const intptr_t address = reinterpret_cast<intptr_t>(bodiless);
  delete bodiless;
  ASSERT_EQ(gNotices.size(), 1u);
  EXPECT_EQ(gNotices[0].mEvent, 23);
  EXPECT_EQ(gNotices[0].mValue, address);

  cPhysicsBody body;
  auto* e = new PhysicalEntity(kEntityKindSmasher, &body, false);
  ObjectList::AddToPhysicalList(e);
  // A contact is planted so that the zero below proves the destructor clears the body's count as
  // well as leaving the lists. The body is a local and outlives its entity.
  body.mContactCount = 1;
  delete e;
  EXPECT_EQ(gNotices.size(), 2u);
  // Both lists are checked, so the test holds whichever of them an entity built with dynamic false
  // was put in.
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysical), 0);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysicalStatic), 0);
  EXPECT_EQ(body.mContactCount, 0);
}

TEST_F(PhysicalEntityTest, AnEntityWithoutABodyIsRefusedByThePhysicalList) {
  DebugCapture capture;
  auto* e = new Plain;
  ObjectList::AddToPhysicalList(e);
  EXPECT_EQ(e->mListFlags, ObjectList::kObjectBit);
  EXPECT_TRUE(capture.Contains("has no body"));

  // A body dropped while in the list is passed over like a frozen one.
  cPhysicsBody body;
  // With a body the same entity can be added. The link is then cut while it is still listed, so
  // both passes have to cope with a null body and the removal must still clear its list bit.
  e->SetBody(&body);
  ObjectList::AddToPhysicalList(e);
  e->Activate();
  e->SetBody(nullptr);
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  ObjectList::ClearContactsPass();
  ObjectList::RemoveFromPhysicalList(e);
  EXPECT_EQ(e->mListFlags, ObjectList::kObjectBit);
}

TEST_F(PhysicalEntityTest, TheGridRecordIsTakenAtTheFirstAwakeLivePostPhysicsPass) {
  // Cells of 6.25 units over x and z in [-100, 100].
  WorldGrid grid(cBBox({-100, 0, -100}, {100, 10, 100}), 4, 8, 8);
  auto* crate = new LoggingPhysical(&mLog, "crate");
  ObjectList::AddToPhysicalList(crate);
  crate->Activate();
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  EXPECT_EQ(crate->mpGridNode, nullptr) << "no grid, no record";

  SetWorldGrid(&grid);
  // Two separate reasons for taking no record, tried one at a time: first the entity is idle with
  // an unfrozen body, then it is live with a frozen one.
  crate->Deactivate();
  ObjectList::PostPhysicsPass(1.0f / 60.0f);  // Idle
  crate->Activate();
  crate->mOwnBody.mState = kBodyFrozen;
  ObjectList::PostPhysicsPass(1.0f / 60.0f);  // frozen
  EXPECT_EQ(crate->mpGridNode, nullptr);

  crate->mOwnBody.mState = kBodyActive;
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  GridRecord* record = crate->mpGridNode;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mpEntity, static_cast<SimEntity*>(crate));
  EXPECT_FALSE(record->HasRange()) << "no volume: in no cell";
  // The grid holds 4 records, so one taken leaves 3. The record is used up even though it is filed
  // in no cell yet.
  EXPECT_EQ(grid.GetFreeRecordCount(), 3u);

  // With a volume it is filed over the volume's bounds, in the same record.
  CollisionSphereSet spheres;
  spheres.mBounds = cBBox({0, 0, 0}, {2, 2, 2});
  crate->SetCollisionVolume(&spheres);
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  EXPECT_EQ(crate->mpGridNode, record);
  // The bounds run from 0 to 2 on x and z: (0 + 100) / 6.25 = 16 and (2 + 100) / 6.25 = 16.32, so
  // both ends fall in cell 16.
  ASSERT_NE(grid.GetCell(16, 16), nullptr);
  EXPECT_EQ(grid.GetCell(16, 16)->mpRecord, record);

  crate->SetCollisionVolume(nullptr);
  delete crate;
  EXPECT_EQ(grid.GetFreeRecordCount(), 4u) << "the record goes back with the entity";
  EXPECT_EQ(grid.GetCell(16, 16), nullptr);
}

TEST_F(PhysicalEntityTest, TheSimulationSeesTheEntitysStateBodyAndVolume) {
  CollisionSphereSet volume;
  auto* crate = new LoggingPhysical(&mLog, "crate");
  crate->SetCollisionVolume(&volume);
  SimEntity& sim = *crate;
  EXPECT_EQ(sim.GetBody(), &crate->mOwnBody);
  EXPECT_EQ(sim.GetCollisionVolume(), &volume);
  EXPECT_EQ(sim.GetLifeState(), static_cast<uint32_t>(kEntityIdle));
  crate->Activate();
  EXPECT_EQ(sim.GetLifeState(), SimEntity::kLifeLive);
  crate->mOwnBody.mContactCount = 2;
  // Called through the SimEntity reference, this must reach the override that writes the log and
  // still zero the body's contact count.
  sim.ClearContacts();
  EXPECT_EQ(mLog.Only("ClearContacts"), std::vector<std::string>{"crate:ClearContacts"}) << "the entity's own hook";
  EXPECT_EQ(crate->mOwnBody.mContactCount, 0);
  // The crate is not deleted in this test and so outlives the local volume; its pointer is dropped
  // before the volume goes out of scope.
  crate->SetCollisionVolume(nullptr);
}

}  // namespace
