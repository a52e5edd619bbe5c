// The animation controller without models: the playback record, play
// requests, state changes, what an update evaluates, the global list and its
// capacity, the blend modes with and without a ragdoll and during replay
// playback, and bone positions.
#include "anim/AnimController.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerFixtures.h"
#include "anim/AnimHooks.h"
#include "anim/JigPhysics.h"
#include "anim/Ragdoll.h"
#include "anim/RagdollPose.h"
#include "render/model/Model.h"
#include "support/DebugCapture.h"

namespace {

using anim_rig::ChannelTime;
using anim_rig::kBailClip;
using anim_rig::kShortClip;
using anim_rig::kVehicleClip;
using anim_rig::Libraries;
using anim_rig::RecordingController;

constexpr float kFrame = 1.0f / 60.0f;

// The controller here has a skeleton of kind 0, a vehicle instance and a bound model instance.
// Members are destroyed in reverse order of declaration, so the controller goes before the model
// instance it is bound to and before the clip libraries.
class AnimControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(controller.CreateSkeletons(0, 4, true), 1);
    controller.BindModels(&model, nullptr);
  }
  // The replay state is global, not part of the controller, so it is put back to 0 here even when
  // an assertion ends the replay test early.
  void TearDown() override { SetReplayState(0); }

  Libraries libraries;
  ModelInstance model;
  RecordingController controller;
};

TEST(AnimPlaybackTest, VehicleAnimationByState) {
  struct Case {
    int32_t state;
    int32_t vehicleClip;
    uint32_t flag;
    bool animated;
  };
  // The state decides which field counts. In 5 and 8 it is the flag: state 5 without a clip but
  // with flag 1 gives true, state 8 with clip 5 and flag 0 gives false. In 12 and 13 it is the
  // clip: 5 gives true, -1 gives false. States 14 and 21 give false although both are set.
  const Case cases[] = {{1, 5, 0, true},  {4, -1, 1, false},  {5, -1, 1, true},  {8, 5, 0, false},
                        {12, 5, 0, true}, {13, -1, 0, false}, {14, 5, 1, false}, {21, 5, 1, false}};
  for (const Case& c : cases) {
    AnimPlayback p;
    p.Start(c.state, 3, c.vehicleClip, 1.0f, 1.0f);
    p.mVehicleAnimFlag = c.flag;
    EXPECT_EQ(p.IsVehicleAnimated(), c.animated) << c.state;
    // State 1 with clip 5 counts as animated above but reports no vehicle clip here, because this
    // query answers for states 10 to 13 alone.
    EXPECT_EQ(p.HasVehicleClip(), c.state >= 10 && c.state <= 13 && c.vehicleClip != -1) << c.state;
    EXPECT_EQ(p.GetVehicleAnimFlag(), c.state >= 5 && c.state <= 8 ? c.flag : 0u) << c.state;
  }
  AnimPlayback p;
  p.mVehicleAnimFlag = 1;
  p.SetSecondClips(7, 3, 4, 0.5f, 2.0f);
  p.Tick(0.25f, nullptr, nullptr);
  p.Reset();
  EXPECT_EQ(p.mVehicleAnimFlag, 1u);  // the managers' flag survives a reset
  EXPECT_EQ(p.mSecondRiderClip, -1);
  EXPECT_EQ(p.mElapsed, 0.0f);
}

// The playback record and the animation layers are filled separately: the request's rider clip is
// recorded although no rider part is present, while the vehicle part also starts its clip on the
// vehicle's layer.
TEST_F(AnimControllerTest, APlayRequestWithOnlyAVehiclePartStartsNoRiderChannel) {
  AnimPlayRequest request{};
  request.mKind = 1;
  request.mCarried[0] = 77;
  request.mCarried[1] = 78;
  request.mState = 12;
  request.mRiderClip = kShortClip;  // word 8, without the rider part
  request.mRiderRate = 2.0f;
  request.mVehiclePresent = 1;
  request.mSubState = 5;
  request.mVehicleClip = kVehicleClip;
  request.mVehicleEnd = 1.0f;
  request.mVehicleRate = 1.0f;
  AnimLayer& rider = *controller.mpCharacter->GetLayer(0);
  AnimLayer& vehicle = *controller.mpVehicle->GetLayer(0);
  controller.PlayRequestValue(request);
  EXPECT_EQ(controller.mPlayback.mRiderClip, kShortClip);
  EXPECT_EQ(controller.mPlayback.mState, 12);
  EXPECT_EQ(controller.mPlayback.mSubState, 5u);
  EXPECT_EQ(controller.mPlayback.mCarried[1], 78u);
  EXPECT_EQ(rider.mPending, rider.mCurrent);  // no rider channel taken
  EXPECT_EQ(controller.mRiderRootLayer, -1);
  // A pending index that differs from the current one means a new clip waits in the channel
  // mPending names; equal indices mean nothing was started.
  EXPECT_NE(vehicle.mPending, vehicle.mCurrent);
  EXPECT_EQ(vehicle.mChannels[vehicle.mPending].mClip, kVehicleClip);

  // Word 0 clear: nothing at all; the pointer form reads its own validity word.
  request.mKind = 0;
  request.mState = 3;
  controller.PlayRequestValue(request);
  EXPECT_EQ(controller.mPlayback.mState, 12);
  // The copied request still has mKind 0, so the state going from 12 to 3 shows that the slot's
  // leading 1 is what PlayRequest goes by.
  AnimPlayRequestSlot slot{1, request};
  controller.PlayRequest(&slot);
  EXPECT_EQ(controller.mPlayback.mState, 3);
}

// The finish call belongs to leaving the single-clip state, not to entering state none: the later
// step from 9 to none adds no entry, so the count stays 1.
TEST_F(AnimControllerTest, LeavingTheSingleClipStateReportsTheClipOnce) {
  controller.PlayClips(kAnimStateSingleClip, kShortClip, 0, 1.0f, -1, 0, 1.0f);
  controller.SetState(kAnimStateNone);
  EXPECT_EQ(controller.finished, std::vector<int32_t>{0});
  controller.SetState(9);
  controller.SetState(kAnimStateNone);
  EXPECT_EQ(controller.finished.size(), 1u);
}

TEST_F(AnimControllerTest, StateZeroIsNotEvaluated) {
  controller.PlayClips(kAnimStateSingleClip, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  controller.Update(0.25f);
  SkeletonInstance& character = *controller.mpCharacter;
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.25f);
  EXPECT_EQ(controller.mPlayback.mpRiderChannel, &character.GetLayer(0)->Current());
  const cQuat before = character.mResultPose.mpRotations[7];
  controller.SetState(kAnimStateNone);
  controller.Update(0.25f);
  // The second 0.25 s does not reach the clip: the channel stays at 0.25 instead of 0.5, and the
  // record's channel pointer, set by the first update, is cleared.
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.25f);
  EXPECT_EQ(character.mResultPose.mpRotations[7], before);
  EXPECT_EQ(controller.mPlayback.mpRiderChannel, nullptr);
  EXPECT_FLOAT_EQ(controller.mPlayback.mElapsed, 0.25f);
}

TEST_F(AnimControllerTest, ACharacterNeitherDrawnNorDirtyIsNotEvaluated) {
  controller.PlayClips(kAnimStateSingleClip, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  AnimController::UpdateAll(0.1f);
  AnimController::PostUpdateAll(0.1f);
  // The dirty mark has to be gone before the drawn flag is cleared, since either one is enough to
  // have the character evaluated.
  EXPECT_EQ(controller.mbDirty, 0u);
  SkeletonInstance& character = *controller.mpCharacter;
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.1f);
  model.mDrawnThisFrame = 0;
  AnimController::UpdateAll(0.1f);
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.1f);
  EXPECT_EQ(controller.mPlayback.mpRiderChannel, nullptr);
  model.mDrawnThisFrame = 1;
  // Time skipped while undrawn is not made up: three updates of 0.1 s have run by now, and the
  // channel stands at 0.2, not 0.3.
  AnimController::UpdateAll(0.1f);
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.2f);
  // A controller the owner took off the list is not run at all.
  controller.mbListed = 0;
  AnimController::UpdateAll(0.1f);
  EXPECT_FLOAT_EQ(ChannelTime(character), 0.2f);
}

TEST(AnimControllerListTest, AControllerBeyondTheListIsRefusedAndLeavesItAlone) {
  AnimController::InitControllerList(AnimController::kControllerListNodes);
  const int32_t capacity = AnimController::GetListCapacity();
  ASSERT_EQ(capacity, AnimController::kControllerListNodes);
  const int32_t before = AnimController::GetListCount();
  // Held through pointers, so growing the vector or erasing from it moves pointers and never a
  // controller.
  std::vector<std::unique_ptr<AnimController>> controllers;
  while (AnimController::GetListCount() < capacity) controllers.push_back(std::make_unique<AnimController>());
  // Capture starts after the list is filled, so the message must come from the extra controller.
  DebugCapture capture;
  auto extra = std::make_unique<AnimController>();
  EXPECT_TRUE(capture.Contains("list of 40 controllers is full"));
  EXPECT_EQ(extra->mbListed, 0u);
  EXPECT_EQ(AnimController::GetListCount(), capacity);
  // Its destructor unlinks nothing: every listed controller stays.
  extra.reset();
  EXPECT_EQ(AnimController::GetListCount(), capacity);
  controllers.erase(controllers.begin() + 3);
  EXPECT_EQ(AnimController::GetListCount(), capacity - 1);
  controllers.push_back(std::make_unique<AnimController>());
  EXPECT_EQ(controllers.back()->mbListed, 1u);
  controllers.clear();
  EXPECT_EQ(AnimController::GetListCount(), before);
  // Sized once: a later call changes nothing.
  EXPECT_TRUE(AnimController::InitControllerList(5));
  EXPECT_EQ(AnimController::GetListCapacity(), capacity);
}

TEST_F(AnimControllerTest, BlendModesFollowTheStateAndTheRagdoll) {
  struct Case {
    int32_t state;
    int32_t mode;
  };
  // No ragdoll is linked during these cases, so the mode comes from the state alone: 15 gives the
  // full ragdoll mode even without a ragdoll.
  for (const Case& c : {Case{19, kBlendRidingPose}, Case{20, kBlendRidingPose}, Case{15, kBlendFullRagdoll},
                        Case{9, kBlendAnimation}, Case{14, kBlendAnimation}}) {
    controller.SetState(c.state);
    controller.Update(kFrame);
    EXPECT_EQ(controller.mBlendMode, c.mode) << c.state;
  }
  // In a riding pose with an active ragdoll linked the pose follows it.
  JigPhysics physics;
  Ragdoll ragdoll(physics);
  ASSERT_TRUE(ragdoll.Activate());
  controller.SetState(19);
  controller.Update(kFrame);
  controller.AttachRagdoll(&ragdoll, false);
  controller.Update(kFrame);
  // The switch takes two updates. The first picks the active-ragdoll mode from the riding pose and
  // moves the state to ragdoll; the second starts from that state and picks the full mode.
  EXPECT_EQ(controller.mBlendMode, kBlendRagdollActive);
  EXPECT_EQ(controller.mPlayback.mState, kAnimStateRagdoll);
  controller.Update(kFrame);
  EXPECT_EQ(controller.mBlendMode, kBlendFullRagdoll);
  EXPECT_TRUE(controller.IsRagdollActive());
  EXPECT_FALSE(controller.IsInRagdollBlend());
  controller.DetachRagdoll();
  EXPECT_EQ(controller.mpRagdoll, nullptr);
  EXPECT_EQ(controller.mPlayback.mState, kAnimStateNone);
}

TEST_F(AnimControllerTest, DuringReplayPlaybackTheRecordedModeDecides) {
  JigPhysics physics;
  Ragdoll ragdoll(physics);
  ASSERT_TRUE(ragdoll.Activate());
  // A place away from the origin, recorded part by part: outside playback a link lays the parts
  // out over the model, and the comparison after the link shows that playback leaves them where
  // they were.
  ragdoll.MoveTo({4, 5, 6});
  std::vector<cVector3> laidOut;
  for (const JigRagdollPart& part : ragdoll.mParts) laidOut.push_back(part.mPosition);
  controller.PlayClips(14, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  controller.Update(kFrame);

  SetReplayState(kReplayPlayingBack);
  controller.AttachRagdoll(&ragdoll, false);
  EXPECT_EQ(controller.mpRagdoll, &ragdoll);
  for (int i = 0; i < Ragdoll::kPartCount; ++i) EXPECT_EQ(ragdoll.mParts[i].mPosition, laidOut[size_t(i)]) << i;

  SkeletonInstance& character = *controller.mpCharacter;
  // From here the test writes mBlendMode by hand in place of a recording, and the update obeys it
  // instead of deriving a mode from state 14.
  controller.mBlendMode = kBlendAnimation;
  float time = ChannelTime(character);
  controller.Update(kFrame);
  EXPECT_GT(ChannelTime(character), time);  // animated
  EXPECT_EQ(controller.mbMix, 0u);
  controller.mBlendMode = kBlendRagdollActive;
  controller.Update(kFrame);
  EXPECT_EQ(controller.mbMix, 1u);  // mix: still animated
  EXPECT_EQ(controller.mPlayback.mState, 14);
  controller.mBlendMode = kBlendFullRagdoll;
  controller.Update(kFrame);
  EXPECT_EQ(controller.mPlayback.mState, kAnimStateRagdoll);
  EXPECT_EQ(controller.mBlendMode, kBlendFullRagdoll);  // the update leaves the recorded mode alone
}

TEST_F(AnimControllerTest, SkeletonKindsWithoutASolverStayAnimated) {
  JigPhysics physics;
  Ragdoll ragdoll(physics);
  ASSERT_TRUE(ragdoll.Activate());
  for (int32_t kind : {1, 2}) {
    RecordingController other;
    ASSERT_EQ(other.CreateSkeletons(kind, -1, true), 1);
    other.BindModels(&model, nullptr);
    other.PlayClips(9, kBailClip, 0, 1.0f, -1, 0, 1.0f);
    DebugCapture capture;
    other.AttachRagdoll(&ragdoll, false);
    EXPECT_TRUE(capture.Contains("has no ragdoll pose; the character stays animated")) << kind;
    EXPECT_EQ(other.mpRagdoll, nullptr) << kind;
    // A refused link must not stop the clip: the state stays 9 and the channel plays the full 0.5
    // s.
    other.Update(0.5f);
    EXPECT_EQ(other.mPlayback.mState, 9) << kind;
    EXPECT_FLOAT_EQ(ChannelTime(*other.mpCharacter), 0.5f) << kind;
  }
}

TEST_F(AnimControllerTest, BonePositionsClimbTheParentChain) {
  controller.PlayClips(9, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  controller.Update(1.3f);
  const SkeletonPose& pose = controller.mpCharacter->mResultPose;
  std::vector<cMatrix44> world(anim_rig::kBones);
  // Matrices act on row vectors: a local matrix is multiplied by its parent's finished world
  // matrix, and the translation sits in row 3. One forward pass is enough as long as a parent has
  // a lower index than its children.
  for (int32_t i = 0; i < anim_rig::kBones; ++i) {
    const cMatrix44 local = MakeBoneMatrix(pose.mpRotations[i], pose.mpPositions[i]);
    world[size_t(i)] = i == 0 ? local : local * world[size_t(anim_rig::kParents[i])];
  }
  for (int32_t bone : {0, 5, 10, 23, 40}) {
    const cVector3 expected = world[size_t(bone)].row[3].XYZ();
    EXPECT_TRUE(anim_fixtures::Near(controller.GetBonePosition(bone), expected, 1e-4f)) << bone;
  }
  // An index outside the skeleton gives the zero vector.
  EXPECT_EQ(controller.GetBonePosition(99), cVector3(0, 0, 0));
}

TEST_F(AnimControllerTest, VehicleBonesComeFromTheVehicleInstance) {
  controller.PlayClips(12, -1, 0, 1.0f, kVehicleClip, 0, 1.0f);
  controller.Update(0.5f);
  EXPECT_TRUE(controller.mPlayback.IsVehicleAnimated());
  EXPECT_FLOAT_EQ(ChannelTime(*controller.mpVehicle), 0.5f);
  EXPECT_TRUE(anim_fixtures::Near(controller.GetVehicleBoneRotation(3), anim_rig::Bend(1, 3)));
  EXPECT_EQ(controller.GetVehicleBonePosition(3), cVector3(0, 0.2f, 0));
  // A negative index gives the identity rotation, the scalar being the last component.
  EXPECT_EQ(controller.GetVehicleBoneRotation(-1), cQuat(0, 0, 0, 1));
}

}  // namespace
