// Skeleton instances: channels started on layers, playback with events and
// end listeners, blends, mirroring, the per-bone kinds, which layers run,
// clamping of clip ranges, and the shared interpolation poses.
#include "anim/SkeletonInstance.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimFixtures.h"
#include "anim/AnimClipLibrary.h"
#include "anim/Skeleton.h"

namespace {

using anim_fixtures::Near;
using anim_fixtures::RampClip;
using anim_fixtures::RampPosition;
using anim_fixtures::RampRotation;

// Drives small skeleton instances frame by frame and checks the resulting pose, the listener calls
// and which layers ran. The fixture loads three ramp clips and hands out instances that borrow its
// library and skeleton. A test asks a layer for its next channel, initialises it or fills its
// record, names the root layer with SetPendingRoot, and calls Evaluate with time steps. The pose
// then stands in mResultPose, where it is compared with the ramp's key frames. The last two tests
// leave the fixture aside and call the pose blend and the list of shared poses directly.
constexpr int32_t kBones = 8;
constexpr int32_t kRamp = 1;     // frames 0..2, durations 0.5, 0.5, 0: length 1
constexpr int32_t kEvents = 2;   // the ramp with events at 0 and 0.6
constexpr int32_t kZeroMid = 3;  // durations 0.5, 0, 0.5, 0

// Records what the listeners hear.
struct Listener {
  // The channel argument is ignored; the count and the layer of the latest call are enough to tell
  // one end from several. endLayer starts at -1, which is no layer, so an end that never came
  // cannot pass for one on layer 0.
  void OnEnd(int32_t layer, AnimChannel&) {
    ++ends;
    endLayer = layer;
  }
  void OnEvent(int32_t, const ClipEvent& event) { events.push_back(event.mValue); }
  int ends = 0;
  int endLayer = -1;
  std::vector<int> events;
  // Both delegates are built with this object's address, and channels are given pointers to the
  // delegates. A Listener therefore has to stay where it is while an instance may still call it; a
  // copy would carry delegates built for the original.
  AnimMemberDelegate<Listener, AnimChannel> end{this, &Listener::OnEnd};
  AnimMemberDelegate<Listener, const ClipEvent> event{this, &Listener::OnEvent};
};

// GoogleTest builds a new fixture for each test, so clips and skeleton are fresh every time.
// Instances are locals of the test bodies and so are destroyed before the library and skeleton
// they point to.
class SkeletonInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bones 3 and 7 are the one mirror pair; ExpectMirroredKey repeats this pairing in its own
    // code, so the two must change together.
    ASSERT_TRUE(anim_fixtures::MakeSkeleton(mSkeleton, kBones, {{3, 7}}));
    Load(kRamp, RampClip(kBones, {0.5f, 0.5f, 0.0f}));
    anim_fixtures::BacWriter events = RampClip(kBones, {0.5f, 0.5f, 0.0f});
    events.words = {0};
    // The first event sits exactly on the clip's start and the second inside the interval from 0.5
    // to 1, so the tests cover both an event on the boundary and one between keys. The values 10
    // and 11 are what Listener records.
    events.events = {{0.0f, 10, 0}, {0.6f, 11, 0}};
    Load(kEvents, events);
    Load(kZeroMid, RampClip(kBones, {0.5f, 0.0f, 0.5f, 0.0f}));
  }
  void Load(int32_t id, const anim_fixtures::BacWriter& w) {
    const std::string bytes = w.Bytes();
    // An ASSERT in a helper leaves only the helper, so SetUp goes on to the next clip after a
    // failed load. GoogleTest still skips the test body, since a fatal failure was recorded during
    // SetUp.
    ASSERT_TRUE(mLibrary.LoadClipFromMemory(static_cast<uint32_t>(id), "clip.bac", bytes.data(), bytes.size()));
  }
  std::unique_ptr<SkeletonInstance> Make(int32_t layers) {
    auto instance = std::make_unique<SkeletonInstance>(layers, &mLibrary, &mSkeleton);
    EXPECT_TRUE(instance->IsReady());
    return instance;
  }
  // The pose of a key frame as a mirrored read gives it: bone i from clip
  // bone mirror[i], reflected in x.
  static void ExpectMirroredKey(const SkeletonPose& pose, int frame) {
    for (int i = 0; i < kBones; ++i) {
      const int source = i == 3 ? 7 : i == 7 ? 3 : i;
      cVector3 p = RampPosition(frame, source);
      cQuat q = RampRotation(frame, source);
      p.x = -p.x;
      // Negating x and s gives the same turn as negating y and z, because a quaternion and its
      // negative stand for one rotation. That is the rotation reflected in the plane x = 0,
      // matching the negated x of the position.
      q.x = -q.x;
      q.s = -q.s;
      EXPECT_TRUE(Near(pose.mpPositions[i], p)) << "bone " << i;
      EXPECT_TRUE(Near(pose.mpRotations[i], q)) << "bone " << i;
    }
  }
  static void ExpectKey(const SkeletonPose& pose, int frame) {
    for (int i = 0; i < kBones; ++i) {
      EXPECT_TRUE(Near(pose.mpPositions[i], RampPosition(frame, i))) << "bone " << i;
      EXPECT_TRUE(Near(pose.mpRotations[i], RampRotation(frame, i))) << "bone " << i;
    }
  }

  Skeleton mSkeleton;
  AnimClipLibrary mLibrary;
};

TEST_F(SkeletonInstanceTest, PlayAtRateTwoEndsInHalfTheLengthWithOneEndCall) {
  auto instance = Make(1);
  Listener listener;
  AnimChannel* channel = instance->NextChannel(0);
  // At rate 2 each step of 0.125 moves the clip by 0.25. The first step therefore lands in the
  // middle of the first interval, 0 to 0.5, which is the average of keys 0 and 1, and four steps
  // land on the end at 1. These steps are exact in binary, so the end is met without rounding.
  ASSERT_TRUE(channel->InitPlay(mLibrary, kRamp, 0, 2.0f));
  channel->mpEndListener = &listener.end;
  instance->SetPendingRoot(0);
  instance->Evaluate(0.125f);
  EXPECT_TRUE(Near(instance->mResultPose.mpPositions[2], (RampPosition(0, 2) + RampPosition(1, 2)) * 0.5f));
  for (int i = 0; i < 3; ++i) instance->Evaluate(0.125f);
  ExpectKey(instance->mResultPose, 2);  // the end, after half the clip's length
  EXPECT_EQ(listener.ends, 0);          // reached, not yet passed
  // The fifth step is the first to go past the end, and that makes the call. The three steps after
  // it must neither repeat the call nor move the pose off the last key.
  instance->Evaluate(0.125f);
  EXPECT_EQ(listener.ends, 1);
  EXPECT_EQ(listener.endLayer, 0);
  for (int i = 0; i < 3; ++i) instance->Evaluate(0.125f);
  EXPECT_EQ(listener.ends, 1);
  ExpectKey(instance->mResultPose, 2);
}

TEST_F(SkeletonInstanceTest, ReversePlayStartsAtTheLastFrameAndEndsAtTheFirst) {
  auto instance = Make(1);
  Listener listener;
  AnimChannel* channel = instance->NextChannel(0);
  ASSERT_TRUE(channel->InitPlay(mLibrary, kRamp, kChannelReverse, 1.0f));
  channel->mpEndListener = &listener.end;
  instance->SetPendingRoot(0);
  // A step of zero samples the start position without moving, which shows that a reversed channel
  // begins at the clip's end.
  instance->Evaluate(0.0f);
  ExpectKey(instance->mResultPose, 2);
  // Ten steps of 0.1 cover the whole length of 1. Since 0.1 has no exact binary form, the sum need
  // not land exactly on the start as the 0.125 steps do on the end; the single end call shows that
  // the start was passed.
  for (int i = 0; i < 10; ++i) instance->Evaluate(0.1f);
  EXPECT_EQ(listener.ends, 1);
  ExpectKey(instance->mResultPose, 0);
}

// Ending exactly on a frame without duration samples that frame alone: the
// interval's weight is 0, not 0 / 0.
TEST_F(SkeletonInstanceTest, EndOnAZeroDurationFrameSamplesItAlone) {
  auto instance = Make(1);
  AnimChannel* channel = instance->NextChannel(0);
  ASSERT_TRUE(channel->InitPlayFrames(mLibrary, kZeroMid, 0, 1, 0, 1.0f));
  instance->SetPendingRoot(0);
  // Frames 0 to 1 span 0.5, so six steps of 0.1 run past the end and the channel stops on frame 1,
  // whose own duration is 0.
  for (int i = 0; i < 6; ++i) instance->Evaluate(0.1f);
  EXPECT_EQ(instance->GetLayer(0)->Current().mFrame, 1);
  ExpectKey(instance->mResultPose, 1);
}

TEST_F(SkeletonInstanceTest, EventsFireOnlyWithTheirFlag) {
  for (uint32_t flags : {uint32_t{kChannelEvents}, uint32_t{0}}) {
    auto instance = Make(1);
    Listener listener;
    AnimChannel* channel = instance->NextChannel(0);
    ASSERT_TRUE(channel->InitPlay(mLibrary, kEvents, flags, 1.0f));
    channel->mpEventListener = &listener.event;
    instance->SetPendingRoot(0);
    instance->Evaluate(0.1f);
    // The event at time 0 is heard in the first update, so the start of the played range counts as
    // crossed. Without the flag the listener is attached all the same but hears nothing.
    EXPECT_EQ(listener.events, flags != 0 ? std::vector<int>{10} : std::vector<int>{});
    // Twelve more steps take the clip to about 1.3, beyond its end. The event at 0.6 is heard once
    // and neither event comes again after the end.
    for (int i = 0; i < 12; ++i) instance->Evaluate(0.1f);
    EXPECT_EQ(listener.events, flags != 0 ? (std::vector<int>{10, 11}) : std::vector<int>{});
  }
}

TEST_F(SkeletonInstanceTest, ASecondStartInOneFrameReplacesTheFirst) {
  auto instance = Make(1);
  Listener listener;
  AnimChannel* first = instance->NextChannel(0);
  ASSERT_TRUE(first->InitPlay(mLibrary, kRamp, 0, 1.0f));
  first->mpEndListener = &listener.end;
  AnimChannel* second = instance->NextChannel(0);
  // Until Evaluate takes up the pending channel, NextChannel returns the same record again, with
  // its end listener cleared. Pointers from the first call thus refer to the second start, and
  // listeners have to be set again after each NextChannel.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->mpEndListener, nullptr);
  ASSERT_TRUE(second->InitHoldFrame(mLibrary, kRamp, 2, 0));
  instance->SetPendingRoot(0);
  // The replaced play would have ended within these 1.5 seconds, so a count of 0 shows that it was
  // dropped and not merely hidden by the hold.
  for (int i = 0; i < 15; ++i) instance->Evaluate(0.1f);
  ExpectKey(instance->mResultPose, 2);
  EXPECT_EQ(listener.ends, 0);
}

TEST_F(SkeletonInstanceTest, BlendsReachTheirWeights) {
  auto instance = Make(3);
  ASSERT_TRUE(instance->NextChannel(0)->InitHoldFrame(mLibrary, kRamp, 0, 0));
  ASSERT_TRUE(instance->NextChannel(1)->InitHoldFrame(mLibrary, kRamp, 2, 0));
  Listener listener;
  AnimChannel* fixed = instance->NextChannel(2);
  // The sources are layer indices: layer 0 holds key 0, layer 1 holds key 2, and a weight of 0.25
  // lies a quarter of the way from the first to the second. A fixed blend has no duration, so the
  // pose is the same in each frame and no end is reported.
  fixed->InitFixedBlend(0, 1, 0.25f, 0);
  fixed->mpEndListener = &listener.end;
  instance->SetPendingRoot(2);
  for (int frame = 0; frame < 5; ++frame) {
    instance->Evaluate(0.1f);
    const cVector3 expected = RampPosition(0, 4) + (RampPosition(2, 4) - RampPosition(0, 4)) * 0.25f;
    EXPECT_TRUE(Near(instance->mResultPose.mpPositions[4], expected)) << frame;
  }
  EXPECT_EQ(listener.ends, 0);

  // A timed blend: halfway after half its duration, done with one call.
  AnimChannel* timed = instance->NextChannel(2);
  // The blend replaces the fixed one on the root layer, so the root need not be set again. Its
  // weight is elapsed time over duration: 0.2 / 0.4 gives one half, and the second step brings it
  // to 1. The third step adds no further end call, as both sources hold still.
  timed->InitBlend(0, 1, 0.4f, 0);
  timed->mpEndListener = &listener.end;
  instance->Evaluate(0.2f);
  EXPECT_TRUE(Near(instance->mResultPose.mpPositions[4], (RampPosition(0, 4) + RampPosition(2, 4)) * 0.5f));
  instance->Evaluate(0.2f);
  instance->Evaluate(0.2f);
  EXPECT_EQ(listener.ends, 1);
  EXPECT_TRUE(Near(instance->mResultPose.mpPositions[4], RampPosition(2, 4)));

  // An adaptive blend between identical poses has no duration.
  ASSERT_TRUE(instance->NextChannel(1)->InitHoldFrame(mLibrary, kRamp, 0, 0));
  AnimChannel* adaptive = instance->NextChannel(2);
  adaptive->InitAdaptiveBlend(0, 1, 2.0f, 0);
  adaptive->mpEndListener = &listener.end;
  // Both sources now hold key 0, so there is no distance to cover. The duration comes out as 0 and
  // the blend finishes in its first update, however small the step; ends goes from 1 to 2.
  instance->Evaluate(0.01f);
  EXPECT_EQ(listener.ends, 2);
  EXPECT_EQ(instance->GetLayer(2)->Current().mEnd, 0.0f);
}

TEST_F(SkeletonInstanceTest, MirroredHoldPutsThePartnersDataReflected) {
  auto instance = Make(1);
  ASSERT_TRUE(instance->NextChannel(0)->InitHoldFrame(mLibrary, kRamp, 1, kChannelMirrored));
  instance->SetPendingRoot(0);
  instance->Evaluate(0.0f);
  ExpectMirroredKey(instance->mResultPose, 1);
}

// Holding key 1, sampling at its time and playing up to it give one pose,
// mirrored or not; so do sampling and playing between keys.
TEST_F(SkeletonInstanceTest, MirroredHoldSampleAndPlayAgree) {
  for (uint32_t flags : {uint32_t{0}, uint32_t{kChannelMirrored}}) {
    // Each way of starting gets its own instance, so that no state passes from one to another and
    // they can be stepped side by side.
    auto hold = Make(1), sample = Make(1), play = Make(1);
    ASSERT_TRUE(hold->NextChannel(0)->InitHoldFrame(mLibrary, kRamp, 1, flags));
    ASSERT_TRUE(sample->NextChannel(0)->InitAtTime(mLibrary, kRamp, 0.5f, flags));
    ASSERT_TRUE(play->NextChannel(0)->InitPlay(mLibrary, kRamp, flags, 1.0f));
    for (auto* i : {hold.get(), sample.get(), play.get()}) i->SetPendingRoot(0);
    // The step of 0.5 matters only to the playing channel, which moves from 0 to key 1. The held
    // and sampled channels stay at their set places whatever the step.
    hold->Evaluate(0.5f);
    sample->Evaluate(0.5f);
    play->Evaluate(0.5f);
    for (int b = 0; b < kBones; ++b) {
      EXPECT_TRUE(Near(sample->mResultPose.mpPositions[b], hold->mResultPose.mpPositions[b])) << flags << " " << b;
      EXPECT_TRUE(Near(play->mResultPose.mpPositions[b], hold->mResultPose.mpPositions[b])) << flags << " " << b;
      EXPECT_TRUE(Near(sample->mResultPose.mpRotations[b], hold->mResultPose.mpRotations[b])) << flags << " " << b;
      EXPECT_TRUE(Near(play->mResultPose.mpRotations[b], hold->mResultPose.mpRotations[b])) << flags << " " << b;
    }
    if (flags != 0) ExpectMirroredKey(play->mResultPose, 1);
    // Time 0.75 is halfway between keys 1 and 2. The sampling channel is started anew at that
    // time, while the playing one gets there by adding 0.25 to its 0.5.
    ASSERT_TRUE(sample->NextChannel(0)->InitAtTime(mLibrary, kRamp, 0.75f, flags));
    sample->Evaluate(0.25f);
    play->Evaluate(0.25f);
    for (int b = 0; b < kBones; ++b)
      EXPECT_TRUE(Near(sample->mResultPose.mpPositions[b], play->mResultPose.mpPositions[b])) << flags << " " << b;
  }
}

// The per-bone kinds are set up by their users, who fill the record.
TEST_F(SkeletonInstanceTest, PerBoneKindsCombineTheirSources) {
  auto instance = Make(3);
  ASSERT_TRUE(instance->NextChannel(0)->InitHoldFrame(mLibrary, kRamp, 0, 0));
  ASSERT_TRUE(instance->NextChannel(1)->InitHoldFrame(mLibrary, kRamp, 2, 0));
  AnimChannel* select = instance->NextChannel(2);
  select->mSourceA = 0;
  select->mSourceB = 1;
  select->mFlags = kChannelOwnMask;
  select->mMask.SetAll(0);
  // A byte of 1 takes the bone from source B and a byte of 0 takes it from source A. Bone 5 thus
  // comes from key 2 on layer 1, and bone 4 from key 0 on layer 0.
  select->mMask.mpBytes[5] = 1;
  select->mpUpdate = &AnimChannel::SelectByMask;
  instance->SetPendingRoot(2);
  instance->Evaluate(0.0f);
  EXPECT_EQ(instance->mResultPose.mpPositions[5], RampPosition(2, 5));
  EXPECT_EQ(instance->mResultPose.mpPositions[4], RampPosition(0, 4));

  AnimChannel* add = instance->NextChannel(2);
  add->mSourceA = 0;
  add->mSourceB = 1;
  add->mFlags = 0;
  add->mpUpdate = &AnimChannel::AddPoses;
  instance->Evaluate(0.0f);
  EXPECT_EQ(instance->mResultPose.mpPositions[4], RampPosition(2, 4) + RampPosition(0, 4));
  // The order of the factors matters, since quaternion products do not commute: the rotation of
  // source B stands on the left and that of source A on the right.
  EXPECT_TRUE(Near(instance->mResultPose.mpRotations[4], RampRotation(2, 4) * RampRotation(0, 4)));

  AnimChannel* scale = instance->NextChannel(2);
  scale->mSourceA = 1;
  // A source of -1 means that there is none; this kind reads source A alone. The factor is taken
  // from mRate, and rotations pass through unscaled.
  scale->mSourceB = -1;
  scale->mFlags = 0;
  scale->mRate = 0.5f;
  scale->mpUpdate = &AnimChannel::ScalePositions;
  instance->Evaluate(0.0f);
  EXPECT_EQ(instance->mResultPose.mpPositions[6], RampPosition(2, 6) * 0.5f);
  EXPECT_EQ(instance->mResultPose.mpRotations[6], RampRotation(2, 6));
}

// Channels that count their runs: only active layers, and the layers whose
// sources ran, run.
int gRuns[4];
void CountAndRest(AnimLayer& layer, float, SkeletonInstance&) {
  ++gRuns[layer.mIndex];
  // Clearing mbActive puts the layer to rest: it is not run again for its own sake, only when one
  // of its sources has run.
  layer.mbActive = 0;
}
void CountAndStay(AnimLayer& layer, float, SkeletonInstance&) { ++gRuns[layer.mIndex]; }

TEST_F(SkeletonInstanceTest, OnlyActiveLayersAndThoseAboveThemRun) {
  auto instance = Make(4);
  const ChannelUpdate updates[4] = {&CountAndRest, &CountAndStay, &CountAndRest, &CountAndStay};
  for (int i = 0; i < 4; ++i) instance->NextChannel(i)->mpUpdate = updates[i];
  // The loop did not keep the channel pointers, so the root's pending record is found through
  // mPending. Its sources must be set before the first Evaluate, which takes the tree from them.
  AnimChannel* root = instance->GetLayer(0)->mChannels + instance->GetLayer(0)->mPending;
  root->mSourceA = 1;
  root->mSourceB = 2;
  instance->SetPendingRoot(0);
  for (int& r : gRuns) r = 0;
  for (int i = 0; i < 3; ++i) instance->Evaluate(0.1f);
  EXPECT_EQ(gRuns[1], 3);  // stays active
  // Layer 0 rests after every run, yet runs each frame because layer 1 below it does. Layer 2 also
  // rests, but has no source to wake it. Layer 3 would stay active, yet is never reached from the
  // root.
  EXPECT_EQ(gRuns[0], 3);  // its source ran
  EXPECT_EQ(gRuns[2], 1);  // ran once when started
  EXPECT_EQ(gRuns[3], 0);  // outside the tree

  // A finished blend whose source still plays finishes again each frame.
  auto blend = Make(3);
  Listener listener;
  ASSERT_TRUE(blend->NextChannel(0)->InitPlay(mLibrary, kRamp, 0, 1.0f));
  ASSERT_TRUE(blend->NextChannel(1)->InitHoldFrame(mLibrary, kRamp, 0, 0));
  AnimChannel* b = blend->NextChannel(2);
  // The blend goes from the held layer 1 to the playing layer 0 and is done after its first step
  // of 0.125. The clip has length 1, so eight steps reach its end and the ninth passes it; until
  // then the moving source makes the blend run, and report its end, in every update.
  b->InitBlend(1, 0, 0.125f, 0);
  b->mpEndListener = &listener.end;
  blend->SetPendingRoot(2);
  for (int i = 0; i < 4; ++i) blend->Evaluate(0.125f);
  EXPECT_EQ(listener.ends, 4);
  for (int i = 0; i < 10; ++i) blend->Evaluate(0.125f);
  EXPECT_EQ(listener.ends, 9);  // the source passes its end in the ninth update; then all rest
}

// Frames and times from files are clamped into the clip; a slot without a
// loaded clip starts nothing and the layer keeps its pose.
TEST_F(SkeletonInstanceTest, InitialisersClampAndEmptySlotsStartNothing) {
  auto instance = Make(1);
  instance->SetPendingRoot(0);
  AnimChannel* c = instance->NextChannel(0);
  ASSERT_TRUE(c->InitHoldFrame(mLibrary, kRamp, 99, 0));
  EXPECT_EQ(c->mFrame, 2);
  ASSERT_TRUE(c->InitHoldFrame(mLibrary, kRamp, -4, 0));
  EXPECT_EQ(c->mFrame, 0);
  ASSERT_TRUE(c->InitAtTime(mLibrary, kRamp, 50.0f, 0));
  EXPECT_EQ(c->mTime, 1.0f);
  // NaN compares false with everything, so a plain pair of range tests would let it through; here
  // it has to come out as the start of the clip.
  ASSERT_TRUE(c->InitAtFraction(mLibrary, kRamp, std::numeric_limits<float>::quiet_NaN(), 0));
  EXPECT_EQ(c->mTime, 0.0f);
  ASSERT_TRUE(c->InitPlayFrames(mLibrary, kRamp, -3, 40, 0, 1.0f));
  EXPECT_EQ(c->mStart, 0.0f);
  EXPECT_EQ(c->mEnd, 1.0f);
  // When the end lies before the start, it is raised to the start, giving an empty range at 0.8
  // and not a backward one.
  ASSERT_TRUE(c->InitPlayTimes(mLibrary, kRamp, 0.8f, 0.2f, 0, 1.0f));
  EXPECT_EQ(c->mStart, 0.8f);
  EXPECT_EQ(c->mEnd, 0.8f);
  ASSERT_TRUE(c->InitPlayFractions(mLibrary, kRamp, -1.0f, 3.0f, kChannelReverse, 1.0f));
  EXPECT_EQ(c->mTime, 1.0f);
  // The fractions clamp to the whole clip and the reversed play starts at 1. A step of 0.3 leads
  // to 0.7, which is (0.7 - 0.5) / 0.5 = 0.4 of the way from key 1 to key 2.
  instance->Evaluate(0.3f);
  EXPECT_TRUE(Near(instance->mResultPose.mpPositions[1],
                   RampPosition(1, 1) + (RampPosition(2, 1) - RampPosition(1, 1)) * 0.4f));

  const cVector3 kept = instance->mResultPose.mpPositions[1];
  Listener listener;
  c = instance->NextChannel(0);
  EXPECT_FALSE(c->InitPlay(mLibrary, 50, 0, 1.0f));
  c->mpEndListener = &listener.end;
  EXPECT_FALSE(instance->NextChannel(0)->InitHoldFrame(mLibrary, 300, 0, kChannelMirrored));
  // Neither failed start may take over the layer, so this update leaves the pose of the last good
  // channel in place.
  instance->Evaluate(0.1f);
  EXPECT_EQ(instance->mResultPose.mpPositions[1], kept);
  EXPECT_EQ(listener.ends, 0);
}

TEST(BlendPosesTest, LinearAndSphericalRotations) {
  SkeletonPose a, b, target;
  ASSERT_TRUE(a.Init(1) && b.Init(1) && target.Init(1));
  const float s = std::sqrt(0.5f);
  a.mpRotations[0] = {0, 0, 0, 1};
  b.mpRotations[0] = {0, -s, 0, -s};  // the same turn as (0, s, 0, s), other hemisphere
  BlendPoses(target, a, b, 0.5f, 0);
  // The rotation b is negated first to bring it onto a's side, then the components are mixed: y is
  // about 0.354 and s about 0.854. The length is about 0.924, below 1.
  EXPECT_TRUE(Near(target.mpRotations[0], {0, 0.5f * s, 0, 1 - 0.5f * (1 - s)}));  // not normalised
  BlendPoses(target, a, b, 0.5f, kBlendSpherical);
  // b turns by 90 degrees about y, so halfway is 45 degrees. Its quaternion uses half that angle,
  // 22.5 degrees or 0.3926991 radians.
  const float h = std::sin(0.3926991f);
  EXPECT_TRUE(Near(target.mpRotations[0], {0, h, 0, std::cos(0.3926991f)}));
  // Reflection makes a (0, 0, 0, -1) and b (0, -s, 0, s). Their dot product is negative, so b is
  // flipped to (0, s, 0, -s), and the result stays on the side of the reflected a.
  BlendPoses(target, a, b, 0.5f, kBlendSpherical | kBlendMirrored);
  // Both reflected first: the same turn as (0, −h, 0, cos) on the other hemisphere.
  EXPECT_TRUE(Near(target.mpRotations[0], {0, h, 0, -std::cos(0.3926991f)}));
  // A zero byte in the target's own mask leaves that bone unwritten, so the marker position must
  // survive the blend.
  target.mMask.mpBytes[0] = 0;
  target.mpPositions[0] = {9, 9, 9};
  BlendPoses(target, a, b, 0.5f, 0);
  EXPECT_EQ(target.mpPositions[0], cVector3(9, 9, 9));
}

TEST(SharedPoseTest, InstancesShareInterpolationPosesByBoneCount) {
  Skeleton seven, nine;
  ASSERT_TRUE(anim_fixtures::MakeSkeleton(seven, 7));
  ASSERT_TRUE(anim_fixtures::MakeSkeleton(nine, 9));
  AnimClipLibrary library;
  // The list is shared by the whole process, so the count is compared with its value before the
  // instances were made.
  const int32_t before = CountSharedPoses();
  {
    SkeletonInstance a(1, &library, &seven), b(2, &library, &seven), c(1, &library, &nine);
    EXPECT_EQ(a.mpInterpolationA, b.mpInterpolationA);
    EXPECT_NE(a.mpInterpolationA, a.mpInterpolationB);
    EXPECT_NE(a.mpInterpolationA, c.mpInterpolationA);
    // Three instances use two poses each, but a and b have the same bone count and share theirs:
    // two poses for seven bones and two for nine. The number of layers plays no part.
    EXPECT_EQ(CountSharedPoses(), before + 4);
  }
  EXPECT_EQ(CountSharedPoses(), before);
  // With the list full a pose is made but not shared.
  std::vector<SkeletonPose*> poses;
  // The second argument differs each time, so no request can be met from the list, and the last
  // two poses find it full.
  for (int i = 0; i < kSharedPoseNodes + 2; ++i) poses.push_back(GetSharedPose(3, 100 + i));
  EXPECT_EQ(CountSharedPoses(), kSharedPoseNodes);
  // The same arguments as for the first pose that did not fit give a different pose, since that
  // one was never listed. Each such pose still needs its own release.
  SkeletonPose* unshared = GetSharedPose(3, 100 + kSharedPoseNodes);
  EXPECT_NE(unshared, poses[kSharedPoseNodes]);
  ReleaseSharedPose(unshared);
  for (SkeletonPose* p : poses) ReleaseSharedPose(p);
  EXPECT_EQ(CountSharedPoses(), 0);
}

}  // namespace
