// The rider animation manager's trick and bail machine, frame by frame on
// the ATV (which waits for a neutral pose and holds ground tricks): the
// channels each frame starts, the states, the combo's end, the replay's
// play requests, and the layer counts of its skeletons.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RiderAnimFixtures.h"
#include "anim/AtvRiderAnimManager.h"
#include "support/DebugCapture.h"

namespace {

using rider_rig::Expect;
using rider_rig::kLastFrame;
using rider_rig::Log;
using rider_rig::RiderHarness;
using rider_rig::Rig;
using rider_rig::ScriptedRider;

constexpr int32_t kRiderClip = 100;
constexpr int32_t kVehicleClip = 101;
constexpr uint32_t kM = kChannelMirrored;
// ATV roles.
constexpr int32_t kBaseUp = 11, kBFTop = 15, kBF = 16, kSteeringBFTop = 18, kSteeringBF = 19;

TrickAnimRecord AirTrick() {
  TrickAnimRecord t;
  t.mSpeed = 1.0f;
  t.mLoopStart = 3;
  t.mLoopEnd = 6;
  t.mLoopSpeed = 2.0f;
  t.mIsGroundTrick = 0;
  return t;
}

// The intro, loop and outro of the rider and vehicle clips.
Log Intro(float rate = 1.0f) {
  return {Expect::Frames(1, 3, kRiderClip, 0, rate), Expect::Root(0), Expect::Frames(1, 3, kVehicleClip, 0, rate, 'V'),
          Expect::Root(0, 'V')};
}
Log Loop() {
  return {Expect::Frames(3, 6, kRiderClip, 0, 2.0f), Expect::Root(0), Expect::Frames(3, 6, kVehicleClip, 0, 2.0f, 'V'),
          Expect::Root(0, 'V')};
}
Log Outro() {
  return {Expect::Frames(6, kLastFrame, kRiderClip, 0, 1.0f), Expect::Root(0),
          Expect::Frames(6, kLastFrame, kVehicleClip, 0, 1.0f, 'V'), Expect::Root(0, 'V')};
}
// Riding case A with the jump weight held at 0.25.
Log CaseA(float phase, float steer, uint32_t flags) {
  return {Expect::Hold(0, kBF, phase, flags),
          Expect::Hold(1, kSteeringBF, phase, flags),
          Expect::Mix(2, 0, 1, steer),
          Expect::Hold(3, kBFTop, phase, flags),
          Expect::Hold(4, kSteeringBFTop, phase, flags),
          Expect::Mix(5, 3, 4, steer),
          Expect::Mix(6, 2, 5, 0.25f),
          Expect::Root(6)};
}
Log BaseUp(float weight) { return {Expect::Sample(0, kBaseUp, weight), Expect::Root(0)}; }

class RiderAnimManagerTest : public ::testing::Test {
 protected:
  RiderAnimManagerTest() : h(kVehicleATV, rider) {}
  RiderAnimManager& M() { return *h.manager; }
  void SetAxes(float jump, float lean, float steer) {
    M().mJumpAxis = jump;
    M().mLeanAxis = lean;
    M().mSteerAxis = steer;
  }
  void Frames(const std::vector<rider_rig::FrameRow>& rows) { rider_rig::CheckFrames(h, rows); }
  Rig rig;
  ScriptedRider rider;
  RiderHarness h;
  TrickAnimRecord trick = AirTrick();
};

TEST_F(RiderAnimManagerTest, ANeutralRiderStartsTheIntroAtOnce) {
  SetAxes(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(h.Call([&] { EXPECT_EQ(M().StartTrick(kRiderClip, kVehicleClip, &trick), 1); }), Intro());
  EXPECT_EQ(h.State(), kRiderTrickIntro);
  // Anything playing refuses the next trick, and nothing changes.
  EXPECT_EQ(h.Call([&] { EXPECT_EQ(M().StartTrick(kRiderClip + 2, -1, &trick), 0); }), Log{});
  EXPECT_EQ(M().mPlayback.mRiderClip, kRiderClip);
}

// 9 -> 10 -> 11 -> 13: the rider leans and steers, so the trick waits while
// the pose blends to neutral with the jump axis held at 0.25, then stretches
// to 1 and starts; the loop repeats until the release, the outro ends the
// combo once.
TEST_F(RiderAnimManagerTest, AWaitingTrickBlendsToNeutralThenLoopsUntilReleased) {
  SetAxes(0.5f, 0.375f, -0.25f);
  EXPECT_EQ(h.Call([&] { EXPECT_EQ(M().StartTrick(kRiderClip, kVehicleClip, &trick), 1); }), Log{});
  EXPECT_EQ(h.State(), kRiderTrickWait);
  Frames({
      {9, CaseA(0.625f, 0.125f, kM)},  // lean 0.25, steer -0.125: mirrored
      {9, CaseA(0.5625f, 0.0f, 0)},    // lean 0.125, steer 0
      {9, BaseUp(0.375f)},             // neutral: the jump axis rises on
      {9, BaseUp(0.5f)},
      {9, BaseUp(0.625f)},
      {9, BaseUp(0.75f)},
      {9, BaseUp(0.875f)},
      {10, Intro()},  // at 1.0
      {10, {}},
      {10, {}},
      {11, Loop()},  // the intro's end: the loop at the loop rate
      {11, {}},
      {11, Loop()},  // and again at each end
  });
  EXPECT_EQ(h.Call([&] { M().ReleaseTrick(); }), Outro());
  EXPECT_EQ(h.State(), kRiderTrickOutro);
  Frames({{13, {}}, {13, {}}, {0, {}}});
  EXPECT_EQ(rider.comboEnds, 1);
  h.Frame();
  h.Frame();
  EXPECT_EQ(h.State(), kRiderPose);  // riding again
  EXPECT_EQ(rider.comboEnds, 1);
}

// 10 -> 12 -> 13: a release during the intro lets it play on into the outro.
TEST_F(RiderAnimManagerTest, AReleaseDuringTheIntroGoesStraightToTheOutro) {
  SetAxes(1.0f, 0.0f, 0.0f);
  M().StartTrick(kRiderClip, kVehicleClip, &trick);
  Frames({{10, {}}, {10, {}}});
  EXPECT_EQ(h.Call([&] { M().ReleaseTrick(); }), Log{});
  EXPECT_EQ(h.State(), kRiderTrickReleased);
  Frames({{12, {}}, {13, Outro()}, {13, {}}, {13, {}}, {0, {}}});
  EXPECT_EQ(rider.comboEnds, 1);
}

// A release while waiting is remembered through the intro's start.
TEST_F(RiderAnimManagerTest, AReleaseWhileWaitingIsKeptForTheIntro) {
  SetAxes(0.5f, 0.125f, 0.0f);
  M().StartTrick(kRiderClip, kVehicleClip, &trick);
  M().ReleaseTrick();
  EXPECT_EQ(h.SubState(), uint32_t(kRiderTrickReleased));
  Frames({{9, BaseUp(0.625f)}, {9, BaseUp(0.75f)}, {9, BaseUp(0.875f)}, {10, Intro()}});
  EXPECT_EQ(h.SubState(), uint32_t(kRiderTrickReleased));
  Frames({{10, {}}, {10, {}}, {13, Outro()}});
}

// A ground trick plays no vehicle clip: its vehicle clip is the pose held at
// the wobbling balance while it lasts; its release plays the outro at 1.5
// times the trick rate.
TEST_F(RiderAnimManagerTest, AGroundTrickHoldsItsPoseAtTheWobbleAndLeavesFaster) {
  trick.mIsGroundTrick = 1;
  trick.mSpeed = 2.0f;
  rider.balance = 0.0f;
  SetAxes(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(h.Call([&] { M().StartTrick(kRiderClip, kVehicleClip, &trick); }),
            (Log{Expect::Frames(1, 3, kRiderClip, 0, 2.0f), Expect::Root(0)}));
  Frames({{10, {}}, {11, {}}});
  // The wobble: noise in [-10, 10) degrees from the shared generator.
  cRandom noise;
  float slope = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float target = (noise.GetFloat(20.0f) - 10.0f) * 0.04f;
    slope = 0.75f * slope + 0.25f * target;
    Frames({{11, {Expect::Sample(0, kVehicleClip, (slope + 1.0f) * 0.5f), Expect::Root(0)}}});
  }
  EXPECT_EQ(h.Call([&] { M().ReleaseTrick(); }),
            (Log{Expect::Frames(6, kLastFrame, kRiderClip, 0, 3.0f), Expect::Root(0)}));
  Frames({{0, {}}});
  EXPECT_EQ(M().mbGroundTrick, 0u);
  EXPECT_EQ(rider.comboEnds, 1);
}

TEST_F(RiderAnimManagerTest, AGroundTrickReleasedThroughTheSubStateLeavesAtTheTrickRate) {
  trick.mIsGroundTrick = 1;
  trick.mSpeed = 2.0f;
  SetAxes(1.0f, 0.0f, 0.0f);
  M().StartTrick(kRiderClip, kVehicleClip, &trick);
  Frames({{10, {}}, {11, {}}});
  M().mPlayback.SetSubState(kRiderTrickReleased);
  Frames({{13, {Expect::Frames(6, kLastFrame, kRiderClip, 0, 2.0f), Expect::Root(0)}}});
}

// Trick frames come from the trick file: out of the clip, they are clamped.
TEST_F(RiderAnimManagerTest, TrickFramesOutsideTheClipAreClamped) {
  trick.mLoopStart = 1000;
  trick.mLoopEnd = -5;
  SetAxes(1.0f, 0.0f, 0.0f);
  M().StartTrick(kRiderClip, kVehicleClip, &trick);
  const AnimChannel& intro = M().mpCharacter->mpLayers[0].mChannels[M().mpCharacter->mpLayers[0].mPending];
  EXPECT_EQ(intro.mStart, 0.125f);
  EXPECT_EQ(intro.mEnd, 1.125f);
  int frames = 0;
  while (h.State() != kRiderTrickLoop && frames < 40) {
    h.Frame();
    ++frames;
  }
  ASSERT_EQ(h.State(), kRiderTrickLoop);
  for (int i = 0; i < 4; ++i) h.Frame();  // a loop of no length repeats, harmlessly
  M().ReleaseTrick();
  for (int i = 0; i < 20 && h.State() != kRiderRiding && h.State() != kRiderPose; ++i) h.Frame();
  EXPECT_EQ(rider.comboEnds, 1);
}

TEST_F(RiderAnimManagerTest, ATrickWithoutItsRecordIsRefused) {
  DebugCapture capture;
  EXPECT_EQ(M().StartTrick(kRiderClip, kVehicleClip, nullptr), 0);
  EXPECT_TRUE(capture.Contains("without its trick record"));
  EXPECT_EQ(h.State(), kRiderRiding);
}

// A bail repeats its clip; a second clip waits for its end, then the rider
// blends 0.5 s to the mid-point pose and 0.5 s into the new clip, which then
// repeats.
TEST_F(RiderAnimManagerTest, ABailRepeatsAndAQueuedBailBlendsThroughTheMidPoint) {
  const Log bail2 = {Expect::Clip(2, 0, 2.0f), Expect::Root(0)};  // BailSpeedLoop
  EXPECT_EQ(h.Call([&] { M().PlayBail(2); }), bail2);
  EXPECT_EQ(h.State(), kRiderBail);
  Frames({{14, {}}, {14, {}}, {14, {}}, {14, {}}, {14, bail2}});
  EXPECT_EQ(h.Call([&] { M().PlayBail(2); }), Log{});  // already playing
  EXPECT_EQ(h.Call([&] { M().PlayBail(5); }), Log{});  // queued
  EXPECT_EQ(h.SubState(), uint32_t(kRiderBailToMid));
  Frames({{14, {}}, {14, {}}, {14, {}}, {14, {}}});
  Frames({{17, {Expect::Frame(0, 2, kLastFrame), Expect::Frame(1, 3, 0), Expect::Blend(2, 0.5f), Expect::Root(2)}}});
  EXPECT_EQ(h.SubState(), uint32_t(kRiderBailFromMid));
  EXPECT_EQ(h.Call([&] { M().PlayBail(6); }), Log{});  // ignored while blending
  Frames({{17, {}}, {17, {}}, {17, {}}});
  Frames({{14, {Expect::Frame(0, 3, 0), Expect::Frame(1, 5, 0), Expect::Blend(2, 0.5f), Expect::Root(2)}}});
  EXPECT_EQ(M().mPlayback.mRiderClip, 5);
  EXPECT_EQ(M().mPlayback.mRiderRate, 0.5f);  // BailSpeed
  Frames({{14, {}}, {14, {}}, {14, {}}, {14, {Expect::Clip(5, 0, 0.5f), Expect::Root(0)}}});
}

TEST_F(RiderAnimManagerTest, PlayBailAnimStartsAtOnceWhileBlending) {
  M().PlayBail(2);
  M().PlayBailAnim(5);
  EXPECT_EQ(h.SubState(), uint32_t(kRiderBailToMid));  // queued in state 14
  M().mPlayback.EnterState(kRiderBailToMid);
  EXPECT_EQ(h.Call([&] { M().PlayBailAnim(7); }), (Log{Expect::Clip(7, 0, 2.0f), Expect::Root(0)}));
  EXPECT_EQ(h.State(), kRiderBail);
}

// The replay's requests take the loop values from the trick of word 1 (word
// 0 of 1: no trick).
TEST_F(RiderAnimManagerTest, PlayRequestsTakeTheLoopOfTheirTrick) {
  rider.knownTrick = AirTrick();
  AnimPlayRequestSlot slot{};
  slot.mValid = 1;
  AnimPlayRequest& r = slot.mRequest;
  r.mKind = 0;
  r.mTrickId = rider.knownTrickId;
  r.mRiderPresent = 1;
  r.mState = kRiderTrickLoop;
  r.mRiderStart = 0.5f;
  r.mRiderEnd = 0.875f;
  r.mRiderClip = kRiderClip;
  r.mRiderRate = 1.5f;
  EXPECT_EQ(h.Call([&] { M().PlayRequest(&slot); }).size(), 2u);  // the rider channel and its root
  EXPECT_EQ(M().mTrickRate, 1.5f);
  EXPECT_EQ(M().mLoopStart, 3);
  EXPECT_EQ(M().mLoopEnd, 6);
  EXPECT_EQ(M().mLoopRate, 2.0f);
  EXPECT_EQ(h.State(), kRiderTrickLoop);

  r.mKind = 1;
  M().PlayRequest(&slot);
  EXPECT_EQ(M().mLoopEnd, 0);
  EXPECT_EQ(M().mLoopRate, 0.0f);

  // Refused: an invalid slot, no rider part, a by-value request of word 0.
  M().mTrickRate = 9.0f;
  slot.mValid = 0;
  M().PlayRequest(&slot);
  slot.mValid = 1;
  r.mRiderPresent = 0;
  M().PlayRequest(&slot);
  r.mRiderPresent = 1;
  r.mKind = 0;
  M().PlayRequestValue(r);
  EXPECT_EQ(M().mTrickRate, 9.0f);

  r.mKind = 2;
  M().PlayRequestValue(r);
  EXPECT_EQ(M().mLoopStart, 3);
  // A trick the table does not have: no loop, and a message.
  DebugCapture capture;
  r.mTrickId = 99;
  M().PlayRequestValue(r);
  EXPECT_EQ(M().mLoopStart, 0);
  EXPECT_TRUE(capture.Contains("trick 99"));
}

TEST(RiderAnimSkeletons, LayerCountsComeFromTheTweaksByController) {
  Rig rig;
  ScriptedRider pad, ai;
  ai.controllerType = 0;
  RiderHarness a(kVehicleATV, pad), b(kVehicleATV, ai);
  ASSERT_EQ(a.created, 1);
  ASSERT_EQ(b.created, 1);
  EXPECT_EQ(a.manager->mpCharacter->mLayerCount, 13);
  EXPECT_EQ(b.manager->mpCharacter->mLayerCount, 7);
  EXPECT_EQ(a.manager->mpVehicle->mLayerCount, 3);
  EXPECT_EQ(a.manager->mBailClip, 2);
  EXPECT_EQ(a.manager->mBailMidClip, 3);

  // No tweak file: no layers to make, said plainly.
  DebugCapture capture;
  AnimTweak::Reset();
  EXPECT_EQ(a.manager->CreateSkeletons(0, 2, true), 0);
  EXPECT_TRUE(capture.Contains("MaxRiderProcessor of 0 rider layers is outside 1 to 32"));
  EXPECT_EQ(a.manager->mpCharacter, nullptr);
  rider_rig::SetTestTweaks();
  GetAnimTweak().mMaxVehicleProcessor = 0;
  EXPECT_EQ(a.manager->CreateSkeletons(0, 2, true), 0);
  EXPECT_TRUE(capture.Contains("MaxVehicleProcessor of 0"));
  EXPECT_EQ(a.manager->CreateSkeletons(0, -1, true), 1);  // no vehicle, no vehicle layers needed
  // A frame without skeletons does nothing.
  a.manager->DestroySkeletons();
  a.manager->Update(rider_rig::kDt);
}

}  // namespace
