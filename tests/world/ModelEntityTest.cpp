// The model entity: loading from the level's model folder (and failing to),
// the velocities of a move with their limits, the short way round and tiny
// rotations, the bounds of a model without a skeleton, the pose track of
// the replay, and the teardown.
#include "world/ModelEntity.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "render/model/Model.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"

namespace {

using namespace smasher_world;

class ModelEntityTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    // The entity is loaded by the bare name "crate"; folder and extension are added on the way to
    // the file.
    PutFile("Models/crate.rom", BoxModel({-1, -1, -1}, {1, 1, 1}));
  }

  // Creates a loaded crate for the tests to move. The checks are EXPECTs because an ASSERT cannot
  // be used in a function that returns a value.
  ModelEntity* Loaded(const cVector3& position = {0, 0, 0}, const cMatrix33& orientation = kMatrix33Identity) {
    ModelEntity* entity = CreateEntity<ModelEntity>();
    EXPECT_NE(entity, nullptr);
    EXPECT_TRUE(entity->Load("crate", position, orientation));
    return entity;
  }
};

TEST_F(ModelEntityTest, LoadPlacesTheModelLiveWithoutVelocity) {
  ModelEntity* entity = Loaded({1, 2, 3}, cMatrix33::RotationY(0.3f));
  EXPECT_EQ(entity->GetKind(), kEntityKindModelEntity);
  EXPECT_EQ(entity->GetState(), kEntityLive);
  EXPECT_TRUE(ObjectList::IsInList(entity, ObjectList::kColliding));
  EXPECT_TRUE(ObjectList::IsInList(entity, ObjectList::kRender));
  const ModelInstance* instance = entity->GetInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(mHooks.mDrawList.mListed.count(const_cast<ModelInstance*>(instance)));
  EXPECT_EQ(instance->mPosition, cVector3(1, 2, 3));
  EXPECT_EQ(entity->GetPosition(), cVector3(1, 2, 3));
  // Load sets the pose through a move to the same place, so a crate placed at (1, 2, 3) does not
  // start with the speed of a jump from the origin.
  EXPECT_EQ(entity->GetLinearVelocity(), cVector3(0, 0, 0)) << "the first move repeats the pose";
  EXPECT_EQ(entity->GetAngularVelocity(), cVector3(0, 0, 0));
  EXPECT_NE(instance->mpModel->GetEnvironmentTexture(0), nullptr);
  // No skeleton: the bounds stay unset and the moves leave them alone.
  EXPECT_EQ(entity->GetBoundsCentre(), cVector3(1e10f, 1e10f, 1e10f));
  EXPECT_EQ(entity->GetBoundsRadius(), 0.0f);
  // Taken by value, so the comparison after the move is with the old bounds and not with the
  // instance itself.
  const cBBox before = instance->mAnimatedBounds;
  entity->MoveTo({5, 5, 5}, kMatrix33Identity, 1.0f);
  EXPECT_EQ(instance->mAnimatedBounds.min, before.min);
  EXPECT_EQ(instance->mAnimatedBounds.max, before.max);
}

TEST_F(ModelEntityTest, AModelThatCannotLoadIsReportedAndTheEntityStaysIdle) {
  ModelEntity* entity = CreateEntity<ModelEntity>();
  ASSERT_NE(entity, nullptr);
  // The capture has to be in place before Load, which writes the message.
  DebugCapture log;
  EXPECT_FALSE(entity->Load("missing", {0, 0, 0}, kMatrix33Identity));
  EXPECT_TRUE(log.Contains("Failed to load model 'missing.rom'"));
  EXPECT_EQ(entity->GetState(), kEntityIdle);
  EXPECT_EQ(entity->GetInstance(), nullptr);
  EXPECT_TRUE(mHooks.mDrawList.mListed.empty());
  // With no model loaded a move is ignored, and the position stays at the origin.
  entity->MoveTo({1, 0, 0}, kMatrix33Identity, 1.0f);
  EXPECT_EQ(entity->GetPosition(), cVector3(0, 0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The crate file exists, so this refusal comes from the position that is not a number, and the
  // next one from the null name.
  EXPECT_FALSE(entity->Load("crate", {nan, 0, 0}, kMatrix33Identity));
  EXPECT_FALSE(entity->Load(nullptr, {0, 0, 0}, kMatrix33Identity));
}

TEST_F(ModelEntityTest, MovesGiveVelocitiesWithinTheirLimits) {
  struct Case {
    cVector3 mTo;
    float mTurn;  // radians about y
    float mDt;
    cVector3 mLinear;
    float mAngular;  // expected |angular velocity|
  };
  // A velocity beyond its limit is dropped to zero, not clamped: 49 units in a second passes and
  // 60 gives none, and a turn of 0.5 passes where 1.5 gives none. A turn of 2π - 0.5 counts as 0.5
  // the short way round. A turn of 1e-9 gives zero instead of a division by almost nothing, and a
  // step of 0 or less gives no velocity at all.
  const Case cases[] = {
      {{49, 0, 0}, 0.0f, 1.0f, {49, 0, 0}, 0.0f}, {{60, 0, 0}, 0.0f, 1.0f, {0, 0, 0}, 0.0f},
      {{0, 6, 0}, 0.0f, 0.5f, {0, 12, 0}, 0.0f},  {{3, 0, 0}, 0.5f, 1.0f, {3, 0, 0}, 0.5f},
      {{0, 0, 0}, -0.5f, 1.0f, {0, 0, 0}, 0.5f},  {{0, 0, 0}, 2.0f * 3.14159265f - 0.5f, 1.0f, {0, 0, 0}, 0.5f},
      {{0, 0, 0}, 1.5f, 1.0f, {0, 0, 0}, 0.0f},   {{0, 0, 0}, 1e-9f, 1.0f, {0, 0, 0}, 0.0f},
      {{4, 0, 0}, 0.5f, 0.0f, {0, 0, 0}, 0.0f},   {{4, 0, 0}, 0.5f, -1.0f, {0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    // A fresh entity for every case, so each move starts from the origin without a turn and the
    // expected velocity is simply distance over time.
    ModelEntity* entity = Loaded();
    entity->MoveTo(c.mTo, cMatrix33::RotationY(c.mTurn), c.mDt);
    const cVector3 linear = entity->GetLinearVelocity();
    const cVector3 angular = entity->GetAngularVelocity();
    EXPECT_NEAR((linear - c.mLinear).Length(), 0.0f, 1e-4f) << "to x " << c.mTo.x << ", dt " << c.mDt;
    ASSERT_TRUE(std::isfinite(angular.x) && std::isfinite(angular.y) && std::isfinite(angular.z));
    EXPECT_NEAR(angular.Length(), c.mAngular, 1e-3f) << "turn " << c.mTurn;
    EXPECT_NEAR(angular.x, 0.0f, 1e-4f);
    EXPECT_NEAR(angular.z, 0.0f, 1e-4f);
    // The pose is taken even when the velocity was dropped, so a teleport still arrives.
    EXPECT_EQ(entity->GetInstance()->mPosition, c.mTo);
  }
  // The turn's direction: a turn back gives the opposite axis.
  ModelEntity* entity = Loaded();
  entity->MoveTo({0, 0, 0}, cMatrix33::RotationY(0.5f), 1.0f);
  const float forward = entity->GetAngularVelocity().y;
  entity->MoveTo({0, 0, 0}, kMatrix33Identity, 1.0f);
  // Lengths alone cannot tell a turn from its reverse, so the sign is checked by turning back over
  // the same angle in the same time.
  EXPECT_NEAR(entity->GetAngularVelocity().y, -forward, 1e-4f);
}

TEST_F(ModelEntityTest, ThePoseTrackRecordsInterpolatesSeeksAndStartsFromTheSegments) {
  ModelEntity* entity = Loaded({0, 0, 0});
  EXPECT_FLOAT_EQ(entity->GetReplayRate(), 5.0f);
  // The channel picks the row of mSlots, so the heads of this entity's segments are found under
  // mSlots[2].
  entity->SetReplayChannel(2);
  entity->ReplayBeginRecording(10);
  const PoseRecord* first = entity->GetFirstRecord();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mIndex, 10u);
  EXPECT_EQ(mHooks.mReplay.mSlots[2][0], first) << "linked as the head of the current segment";
  EXPECT_EQ(mHooks.mReplay.mReserved, ModelEntity::kRecordBytes);

  entity->MoveTo({10, 0, 0}, cMatrix33::RotationY(1.0f), 1.0f);
  // The sample falls halfway through the move from x 0 to 10 with a turn of 1 radian, so the
  // record gets x 5 and half a radian.
  entity->ReplayRecordFrame(0.5f, 11);
  const PoseRecord* second = first->mpNext;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->mIndex, 11u);
  EXPECT_NEAR(second->mPosition.x, 5.0f, 1e-5f) << "the record lies on the sample time";
  const cMatrix33 half = cMatrix33::FromQuat(second->mRotation);
  const cMatrix33 expected = cMatrix33::RotationY(0.5f);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR((half.row[r] - expected.row[r]).Length(), 0.0f, 1e-4f);
  entity->MoveTo({20, 0, 0}, kMatrix33Identity, 1.0f);
  // A fraction of 1 lies at the end of the move, so this record holds the pose (20, 0, 0) itself.
  entity->ReplayRecordFrame(1.0f, 12);

  // Play back from the start.
  mHooks.mReplay.mSlots[2][0] = nullptr;
  // The head is moved from segment 0 to segment 3, so playback that begins at segment 1 has to
  // pass the empty segments 1 and 2 to find it.
  mHooks.mReplay.mSlots[2][3] = const_cast<PoseRecord*>(first);
  entity->ReplayBeginPlayback(1);
  EXPECT_EQ(entity->GetCurrentRecord(), first) << "the segments are searched on from the given one";
  entity->ReplayPlayFrame(0.5f);
  // Halfway between record 10 at x 0 and record 11 at x 5.
  EXPECT_NEAR(entity->GetInstance()->mPosition.x, 2.5f, 1e-5f);
  // A seek returns true just when it moved to another record. Index 10 is current already and 3
  // lies before it, so both leave the track as it is.
  EXPECT_FALSE(entity->ReplaySeek(10)) << "the current record is there already";
  EXPECT_FALSE(entity->ReplaySeek(3));
  EXPECT_EQ(entity->GetCurrentRecord(), first);
  EXPECT_TRUE(entity->ReplaySeek(12));
  EXPECT_EQ(entity->GetCurrentRecord()->mIndex, 12u);
  // The last record has no next one to blend with, so the fraction must make no difference and
  // nothing may be read through a null link.
  for (float fraction : {0.0f, 0.7f, 1.0f}) {
    entity->ReplayPlayFrame(fraction);
    EXPECT_EQ(entity->GetInstance()->mPosition, cVector3(20, 0, 0)) << "the last record holds its pose";
  }
  EXPECT_FALSE(entity->ReplaySeek(40)) << "no record further on";

  mHooks.mReplay.mSlots[2][3] = nullptr;
  entity->ReplayBeginPlayback(0);
  // With no head in any segment, both pointers are cleared, so playback cannot go on with records
  // of the earlier run.
  EXPECT_EQ(entity->GetCurrentRecord(), nullptr);
  EXPECT_EQ(entity->GetFirstRecord(), nullptr);
}

TEST_F(ModelEntityTest, UpdateHandsItToTheRecorderAndShutdownLetsEverythingGo) {
  ModelEntity* entity = Loaded();
  // The Render pass calls the entity's Update, which passes it to the replay recorder once.
  ObjectList::UpdateRenderables();
  ASSERT_EQ(mHooks.mReplay.mUpdated.size(), 1u);
  EXPECT_EQ(mHooks.mReplay.mUpdated[0], entity);
  const int32_t textures = static_cast<int32_t>(mTextures.GetCount());
  // Shutdown is called directly so that the entity can still be inspected once it has given up its
  // model, its textures and its list places.
  entity->Shutdown();
  EXPECT_EQ(entity->GetState(), kEntityIdle);
  EXPECT_EQ(entity->GetInstance(), nullptr);
  EXPECT_TRUE(mHooks.mDrawList.mListed.empty());
  EXPECT_EQ(mHooks.mReplay.mForgotten.back(), entity);
  EXPECT_FALSE(entity->IsInObjectList());
  EXPECT_LT(static_cast<int32_t>(mTextures.GetCount()), textures) << "the environment textures are given back";
  // Shutdown took the entity out of the Object list, so no later pass will delete it and the test
  // has to.
  delete entity;
}

}  // namespace
