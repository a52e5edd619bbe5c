// PhysicalEntity: the body link, position through the body, the destruction
// notice, the dynamic flag, and the world-grid hooks as the post-physics
// pass drives them.
#include "world/PhysicalEntity.h"

#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cBBox.h"
#include "TestEntities.h"
#include "physics/CollisionSphereSet.h"
#include "support/DebugCapture.h"
#include "world/SessionNotify.h"

// The tests' stand-in for the grid's node record.
struct WorldGridNode {
  PhysicalEntity* mpEntity;
  cBBox mBounds;
  int mInserts;
};

namespace {

using namespace testing_world;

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
    SetPhysicalEntityGridHooks(nullptr);
  }

  struct Notice {
    int32_t mEvent;
    intptr_t mValue;
  };
  static inline std::vector<Notice> gNotices;
  SessionNotifyHook mPrevious = nullptr;
};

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
  EXPECT_EQ(&e->GetPosition(), &body.mPosition);
  EXPECT_EQ(&e->GetOrientation(), &body.mRotation);
  EXPECT_EQ(e->SetCamBox(7), 7);
  EXPECT_EQ(e->GetCamBox(), 7);

  cPhysicsBody other;
  e->SetBody(&other);
  EXPECT_EQ(body.mpOwnerEntity, nullptr) << "the old body no longer points here";
  e->SetBody(nullptr);
  EXPECT_EQ(other.mpOwnerEntity, nullptr);
  EXPECT_EQ(e->GetPosition(), (cVector3{0, 0, 0})) << "without a body: the origin";
  EXPECT_EQ(e->GetOrientation()[1], (cVector3{0, 1, 0}));
  delete e;
}

TEST_F(PhysicalEntityTest, DestructionAlwaysSendsEventTwentyThree) {
  auto* bodiless = new Plain;
  const intptr_t address = reinterpret_cast<intptr_t>(bodiless);
  delete bodiless;
  ASSERT_EQ(gNotices.size(), 1u);
  EXPECT_EQ(gNotices[0].mEvent, 23);
  EXPECT_EQ(gNotices[0].mValue, address);

  cPhysicsBody body;
  auto* e = new PhysicalEntity(kEntityKindSmasher, &body, false);
  ObjectList::AddToPhysicalList(e);
  body.mContactCount = 1;
  delete e;
  EXPECT_EQ(gNotices.size(), 2u);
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
  e->SetBody(&body);
  ObjectList::AddToPhysicalList(e);
  e->Activate();
  e->SetBody(nullptr);
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  ObjectList::ClearContactsPass();
  ObjectList::RemoveFromPhysicalList(e);
  EXPECT_EQ(e->mListFlags, ObjectList::kObjectBit);
}

struct GridLog {
  std::vector<WorldGridNode*> mNodes;
  int mAdds = 0;
  int mRemoves = 0;
};
GridLog gGrid;

const PhysicalEntityGridHooks kGridHooks{
    [](PhysicalEntity* entity, const cBBox& bounds) {
      ++gGrid.mAdds;
      gGrid.mNodes.push_back(new WorldGridNode{entity, bounds, 0});
      return gGrid.mNodes.back();
    },
    [](WorldGridNode* node, const cBBox& bounds) {
      node->mBounds = bounds;
      ++node->mInserts;
    },
    [](WorldGridNode* node) {
      ++gGrid.mRemoves;
      delete node;
    }};

TEST_F(PhysicalEntityTest, TheGridNodeIsMadeAtTheFirstAwakeLivePostPhysicsPass) {
  gGrid = GridLog{};
  SetPhysicalEntityGridHooks(&kGridHooks);
  auto* crate = new LoggingPhysical(&mLog, "crate");
  crate->mOwnBody.mPosition = {1, 2, 3};
  ObjectList::AddToPhysicalList(crate);

  ObjectList::PostPhysicsPass(1.0f / 60.0f);  // Idle
  crate->Activate();
  crate->mOwnBody.mState = kBodyFrozen;
  ObjectList::PostPhysicsPass(1.0f / 60.0f);  // frozen
  EXPECT_EQ(gGrid.mAdds, 0);

  crate->mOwnBody.mState = kBodyActive;
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  ASSERT_EQ(gGrid.mAdds, 1);
  WorldGridNode* node = crate->mpGridNode;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->mBounds.min, (cVector3{1, 2, 3})) << "no volume: the body's position";

  // With a placed volume the node is re-filed over its bounds.
  CollisionSphereSet spheres;
  spheres.mBounds = cBBox({0, 0, 0}, {2, 2, 2});
  crate->SetCollisionVolume(&spheres);
  ObjectList::PostPhysicsPass(1.0f / 60.0f);
  EXPECT_EQ(gGrid.mAdds, 1);
  EXPECT_EQ(node->mInserts, 1);
  EXPECT_EQ(node->mBounds.max, (cVector3{2, 2, 2}));

  crate->SetCollisionVolume(nullptr);
  delete crate;
  EXPECT_EQ(gGrid.mRemoves, 1);
}

TEST_F(PhysicalEntityTest, WorldCollidersAreLiveAwakeDynamicMembersWithAVolume) {
  CollisionSphereSet volume;
  auto* mover = new LoggingPhysical(&mLog, "mover", true);
  auto* wall = new LoggingPhysical(&mLog, "wall", false);
  auto* ghost = new LoggingPhysical(&mLog, "ghost", true);
  auto* sleeper = new LoggingPhysical(&mLog, "sleeper", true);
  for (LoggingPhysical* e : {mover, wall, ghost, sleeper}) {
    ObjectList::AddToPhysicalList(e);
    e->Activate();
    if (e != ghost) e->SetCollisionVolume(&volume);
  }
  sleeper->mOwnBody.mState = kBodyFrozen;
  std::vector<PhysicalEntity*> seen;
  ObjectList::VisitWorldColliders(
      [](PhysicalEntity* entity, cPhysicsBody* body, CollisionVolume* v, void* context) {
        EXPECT_EQ(entity->mpBody, body);
        EXPECT_EQ(entity->mpCollisionVolume, v);
        static_cast<std::vector<PhysicalEntity*>*>(context)->push_back(entity);
      },
      &seen);
  EXPECT_EQ(seen, std::vector<PhysicalEntity*>{mover});
}

}  // namespace
