// The preview and pedestrian animation managers: the preview's clip queue
// with and without chaining, its capacity and stop; the pedestrian's
// listener, looping, catch-up evaluation off screen and its ragdoll.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerFixtures.h"
#include "anim/JigPhysics.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "anim/RiderPreviewAnimManager.h"
#include "render/model/Model.h"
#include "support/DebugCapture.h"

namespace {

using anim_rig::ChannelTime;
using anim_rig::kBailClip;
using anim_rig::Libraries;

// Clips of the queue tests: 0.25 s each.
constexpr int32_t kClipA = 30, kClipB = 31, kClipC = 32, kClipD = 33;
constexpr float kFrame = 0.1f;

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t id : {kClipA, kClipB, kClipC, kClipD})
      libraries.Load(id, anim_rig::PoseClip({0.125f, 0.125f, 0.0f}, anim_rig::Bend));
    preview.Init(&model, 0);
    ASSERT_EQ(preview.mpModelA, &model);
  }
  // The clips started during that many frames.
  std::vector<int32_t> Run(int frames) {
    std::vector<int32_t> started;
    for (int i = 0; i < frames; ++i) {
      const int32_t before = preview.mPlayback.mRiderClip;
      preview.Update(kFrame);
      preview.ApplyPose(kFrame);
      if (preview.mPlayback.mRiderClip != before) started.push_back(preview.mPlayback.mRiderClip);
    }
    return started;
  }

  Libraries libraries;
  ModelInstance model;
  RiderPreviewAnimManager preview;
};

TEST_F(PreviewTest, ChainedClipsPlayTheQueueInOrderThenTheLastRepeats) {
  preview.QueueAnimation(kClipA, 0, 1.0f, 1);
  preview.QueueAnimation(kClipB, 0, 1.0f, 0);
  preview.QueueAnimation(kClipC, 0, 1.0f, 1);
  preview.QueueAnimation(kClipD, 0, 1.0f, 1);
  EXPECT_EQ(preview.mQueueCount, 3u);
  EXPECT_EQ(preview.mPlayback.mState, kAnimStateSingleClip);
  // Each clip ends in its third frame. B is not chained: after it the queue
  // waits.
  EXPECT_EQ(Run(10), (std::vector<int32_t>{kClipB}));
  EXPECT_EQ(preview.mbPlaying, 0u);
  EXPECT_EQ(preview.mQueueCount, 2u);
  // The next chained start drains the queue, and the last chained clip repeats.
  preview.QueueAnimation(kClipA, 0, 1.0f, 1);
  EXPECT_EQ(preview.mPlayback.mRiderClip, kClipA);
  EXPECT_EQ(Run(8), (std::vector<int32_t>{kClipC, kClipD}));
  EXPECT_EQ(preview.mQueueCount, 0u);
  EXPECT_EQ(preview.mbPlaying, 1u);
  EXPECT_FLOAT_EQ(preview.mPlayback.mElapsed, 3 * kFrame);  // D started in the frame C ended
  Run(1);                                                   // D ends and starts again
  EXPECT_FLOAT_EQ(preview.mPlayback.mElapsed, kFrame);
  EXPECT_EQ(preview.mPlayback.mRiderClip, kClipD);
}

TEST_F(PreviewTest, TheQueueHoldsThirtyAndStopEmptiesIt) {
  preview.QueueAnimation(kClipA, 0, 1.0f, 1);
  for (int i = 0; i < 35; ++i) preview.QueueAnimation(kClipB, 0, 1.0f, 1);
  EXPECT_EQ(preview.mQueueCount, RiderPreviewAnimManager::kQueueCapacity);
  preview.StopAnimation();
  EXPECT_EQ(preview.mQueueCount, 0u);
  EXPECT_EQ(preview.mbPlaying, 0u);
  EXPECT_EQ(preview.mPlayback.mState, kAnimStateNone);  // the finish call of leaving 21 started nothing
  EXPECT_EQ(Run(5), std::vector<int32_t>{});
}

TEST(PreviewInitTest, NoModelIsBoundWithoutASkeleton) {
  Libraries libraries;
  ModelInstance model;
  RiderPreviewAnimManager preview;
  DebugCapture capture;
  preview.Init(&model, 7);
  EXPECT_EQ(preview.mpModelA, nullptr);
  EXPECT_TRUE(capture.Contains("no skeleton of kind 7"));
}

// Counts the ends it is told of.
struct EndCounter : PedAnimListener {
  void OnAnimationEnded() override { ++ends; }
  int ends = 0;
};

class PedestrianTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ped.CreateSkeletons(3, 2, true), 1);
    ped.BindModels(&model, nullptr);
    ped.mRagdollReferenceClip = anim_rig::kReferenceClip;
  }

  Libraries libraries;
  ModelInstance model;
  EndCounter listener;
  PedAnimManager ped{&listener};
};

TEST_F(PedestrianTest, ItsSkeletonsHaveNoVehicleSnapshotsOrEvents) {
  EXPECT_EQ(ped.mpVehicle, nullptr);
  EXPECT_NE(ped.mpMatrixSet, nullptr);
  EXPECT_EQ(ped.mpSnapshotRotations, nullptr);
  EXPECT_EQ(ped.mpEventDelegate, nullptr);
  EXPECT_NE(ped.mpEndDelegate, nullptr);
  EXPECT_NE(ped.mpAttachment, nullptr);
}

TEST_F(PedestrianTest, StopNotifiesOnceAndALoopedClipRestartsAsItEnds) {
  ped.PlayAnimation(anim_rig::kShortClip, 0, 0, 1.0f);
  ped.StopAnimation();
  EXPECT_EQ(listener.ends, 1);
  EXPECT_EQ(ped.mbPlaying, 0u);
  EXPECT_EQ(ped.mPlayback.mState, kAnimStateNone);

  ped.PlayAnimation(anim_rig::kShortClip, 0, 1, 2.0f);
  ped.Update(0.1f);
  ped.Update(0.2f);  // 0.6 clip seconds: past the end
  EXPECT_EQ(listener.ends, 2);
  EXPECT_EQ(ped.mbPlaying, 1u);
  EXPECT_EQ(ped.mPlayback.mState, kAnimStateSingleClip);
  EXPECT_EQ(ped.mPlayback.mRiderClip, anim_rig::kShortClip);
  EXPECT_EQ(ped.mPlayback.mRiderRate, 2.0f);
  AnimLayer& layer = *ped.mpCharacter->GetLayer(0);
  EXPECT_NE(layer.mPending, layer.mCurrent);  // the restart waits for the next evaluation

  ped.PlayAnimation(anim_rig::kShortClip, 0, 0, 1.0f);
  ped.Update(0.1f);
  ped.Update(0.5f);
  EXPECT_EQ(listener.ends, 3);
  EXPECT_EQ(ped.mbPlaying, 0u);
}

TEST_F(PedestrianTest, OffScreenTimeIsCaughtUpInOneEvaluation) {
  ped.PlayAnimation(kBailClip, 0, 0, 1.0f);
  ped.Update(kFrame);  // dirty: evaluated
  ped.ApplyPose(kFrame);
  ASSERT_EQ(ped.mbDirty, 0u);
  model.mDrawnThisFrame = 0;
  for (int i = 0; i < 20; ++i) ped.Update(kFrame);  // 2 s off screen
  EXPECT_FLOAT_EQ(ChannelTime(*ped.mpCharacter), kFrame);
  EXPECT_NEAR(ped.mCatchUpTime, 2.0f, 1e-5f);
  model.mDrawnThisFrame = 1;
  ped.Update(kFrame);
  EXPECT_NEAR(ChannelTime(*ped.mpCharacter), 2.0f + 2.0f * kFrame, 1e-5f);
  EXPECT_EQ(ped.mCatchUpTime, 0.0f);
}

TEST_F(PedestrianTest, AnActiveRagdollDrivesThePose) {
  JigPhysics physics;
  Ragdoll ragdoll(physics);
  ASSERT_TRUE(ragdoll.Activate());
  ped.PlayAnimation(kBailClip, 0, 1, 1.0f);
  ped.Update(kFrame);
  ped.AttachRagdoll(&ragdoll, false);
  ped.Update(kFrame);
  EXPECT_EQ(ped.mBlendMode, kBlendFullRagdoll);
  EXPECT_EQ(ped.mPlayback.mState, kAnimStateRagdoll);
  EXPECT_EQ(ped.mPlayback.mRiderClip, -1);
  // The reference clip holds the pedestrian's pose under the ragdoll.
  EXPECT_EQ(ped.mpCharacter->mResultPose.mpRotations[7], cQuat(0, 0, 0, 1));
  ragdoll.Deactivate();
  ped.Update(kFrame);
  EXPECT_EQ(ped.mBlendMode, kBlendAnimation);
}

}  // namespace
