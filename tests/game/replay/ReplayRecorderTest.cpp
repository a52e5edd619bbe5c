// The replay recorder: its memory ring, record tables, clocks, playback
// speed and buttons, and a scripted ride recorded and played back.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell/Shell.h"
#include "game/replay/ReplayRecorder.h"
#include "particles/ParticleReplay.h"
#include "world/Entity.h"
#include "world/EntityReplayTable.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

using R = ReplayRecorder;

// What the game would answer: a fixed frame time, pads by hand.
struct FakeInputs : ReplayInputs {
  float mDt = 1.0f / 60.0f;
  bool mRiderOff = true;
  float mVehicleTimer = 2.0f;
  bool mB = false;
  bool mA = false;
  float mLeft = 0.0f;
  float mRight = 0.0f;
  bool mResultShown = false;
  int mRespots = 0;
  std::vector<int32_t> mCameras;

  float GetFrameTime() override { return mDt; }
  float GetRealFrameTime() override { return mDt; }
  bool IsCutsceneActive() override { return false; }
  bool IsFirstRiderOffVehicle() override { return mRiderOff; }
  float GetFirstVehicleTimer() override { return mVehicleTimer; }
  bool IsFirstPadPressed(uint32_t code) override { return (code == R::kButtonB && mB) || (code == R::kButtonA && mA); }
  float GetFirstPadValue(uint32_t code) override {
    return code == R::kLeftTrigger ? mLeft : (code == R::kRightTrigger ? mRight : 0.0f);
  }
  bool IsFirstResultShown() override { return mResultShown; }
  void RequestFirstRespot() override { ++mRespots; }
  void SelectFollowCameras(int32_t camera) override { mCameras.push_back(camera); }
  float GetPhysicsScale() override { return 1.0f; }
};

// An entity with one pose value, recorded as a chain of records in the
// recorder's memory and played back by interpolation.
class PoseEntity : public Entity {
 public:
  struct Record {
    int32_t mFrame;
    float mX;
    Record* mpNext;
    uint8_t mPad[232];  // a record the size of a real one
  };

  explicit PoseEntity(float rate) : Entity(kEntityKindModelEntity), mRate(rate) {}
  ~PoseEntity() override { GetReplayHooks().ForgetObject(this); }

  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  float GetReplayRate() override { return mRate; }

  void ReplayBeginRecording(int32_t frame) override {
    Entity::ReplayBeginRecording(frame);
    mReplayRecordSize = int32_t(sizeof(Record));
    mpCurrent = nullptr;
    mpCurrent = Take(frame, mX);
    mBegun.push_back(frame);
  }
  void ReplayRecordFrame(float fraction, int32_t frame) override {
    mFrames.push_back(frame);
    mFractions.push_back(fraction);
    const float from = mpCurrent != nullptr ? mpCurrent->mX : mX;
    // A whole frame keeps the pose exactly (a + (b - a) need not be b).
    Record* record = Take(frame, fraction >= 1.0f ? mX : from + (mX - from) * fraction);
    (void)record;
  }
  bool ReplaySeek(int32_t frame) override {
    Record* r = mpCurrent;
    if (r == nullptr) return false;
    while (r->mFrame < frame) {
      if (r->mpNext == nullptr) {
        mpCurrent = r;
        return false;
      }
      r = r->mpNext;
    }
    mpCurrent = r;
    return true;
  }
  void ReplayBeginPlayback(int32_t segment) override {
    mpCurrent = nullptr;
    void** slots = GetEntityReplayTable()->GetSegmentSlots(mReplayChannel);
    if (slots == nullptr) return;
    for (int32_t i = 0; i < kReplaySegmentCount && mpCurrent == nullptr; ++i)
      mpCurrent = static_cast<Record*>(slots[(segment + i) % kReplaySegmentCount]);
  }
  void ReplayPlayFrame(float fraction) override {
    if (mpCurrent == nullptr) return;
    const Record* next = mpCurrent->mpNext;
    mX = next != nullptr ? mpCurrent->mX + (next->mX - mpCurrent->mX) * fraction : mpCurrent->mX;
  }

  float mX = 0.0f;
  float mRate;
  std::vector<int32_t> mFrames;
  std::vector<float> mFractions;
  std::vector<int32_t> mBegun;

 private:
  Record* Take(int32_t frame, float x) {
    ReplayReserve();
    auto* record = static_cast<Record*>(GetReplayHooks().Alloc(int32_t(sizeof(Record))));
    if (record == nullptr) return nullptr;
    ReplayLinkRecord(record);
    record->mFrame = frame;
    record->mX = x;
    record->mpNext = nullptr;
    if (mpCurrent != nullptr) mpCurrent->mpNext = record;
    mpCurrent = record;
    return record;
  }

  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{};
  Record* mpCurrent = nullptr;
};

class ReplayRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    R::SetInputs(&mInputs);
    ASSERT_TRUE(R::Initialise());
    R::Enable();
  }
  void TearDown() override {
    mEntities.clear();
    R::Uninitialise();
    R::SetInputs(nullptr);
    ObjectList::Shutdown();
  }
  PoseEntity* Add(float rate) {
    mEntities.push_back(std::make_unique<PoseEntity>(rate));
    return mEntities.back().get();
  }
  // One frame: each entity moves, then the recorder's frame step.
  void Frame(const std::vector<PoseEntity*>& moving, int32_t n) {
    for (size_t i = 0; i < moving.size(); ++i) {
      moving[i]->mX = std::sin(float(n) * 0.05f + float(i)) * 10.0f;
      R::UpdateObject(moving[i]);
    }
    R::Update();
  }

  FakeInputs mInputs;
  std::vector<std::unique_ptr<PoseEntity>> mEntities;
};

TEST_F(ReplayRecorderTest, RateFiveAtSixtyFramesGivesAFrameEveryTwelveNearlyWhole) {
  PoseEntity* e = Add(5.0f);
  R::Update();  // live becomes recording
  ASSERT_EQ(R::GetMode(), kReplayModeRecording);
  std::vector<int> calls;
  for (int n = 1; n <= 62; ++n) {
    const size_t before = e->mFrames.size();
    R::UpdateObject(e);
    if (e->mFrames.size() != before) calls.push_back(n);
  }
  // Twelve frames of 1/60 s make a fifth of a second (give or take the
  // rounding of the summed frame times).
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_NEAR(calls[i], 12 * int(i + 1), 1) << i;
    if (i > 0) {
      EXPECT_NEAR(calls[i] - calls[i - 1], 12, 1);
    }
    EXPECT_EQ(e->mFrames[i], int(i + 1));
    EXPECT_GT(e->mFractions[i], 0.9f);
    EXPECT_LE(e->mFractions[i], 1.0f);
  }
}

TEST_F(ReplayRecorderTest, AFrameTimeThatIsNoNumberMovesNoClock) {
  PoseEntity* e = Add(64.0f);
  mInputs.mDt = 1.0f / 64.0f;
  R::Update();
  for (int n = 0; n < 4; ++n) R::UpdateObject(e);
  const float clock = R::GetEntityRecord(0)->mClock;
  for (float bad : {std::nanf(""), INFINITY, -1.0f}) {
    mInputs.mDt = bad;
    R::UpdateObject(e);
    EXPECT_EQ(R::GetEntityRecord(0)->mClock, clock) << bad;
  }
  R::Start(kReplayModePlaying);
  R::RiderReplayStep();
  mInputs.mDt = std::nanf("");
  const float playback = R::GetClock();
  R::Update();
  EXPECT_EQ(R::GetClock(), playback);
  EXPECT_TRUE(std::isfinite(R::GetReplaySpeed()));
}

TEST_F(ReplayRecorderTest, SegmentsOpenOnFullRequestsAndExpireOnlyPastTheOneBeforeTheCurrent) {
  R::Update();
  // A request of a whole segment opens one and is refused.
  R::Reserve(R::kSegmentBytes);
  EXPECT_EQ(R::GetCurrentSegment(), 1);
  EXPECT_EQ(R::Alloc(R::kSegmentBytes), nullptr);
  EXPECT_EQ(R::Alloc(0), nullptr);
  EXPECT_EQ(R::Alloc(-4), nullptr);

  // The clock runs far on (an entity's clock raises it). The refused
  // request left the segment counted full: the entity's first record opens
  // segment 2.
  PoseEntity* e = Add(1.0f);
  mInputs.mDt = 30.0f;
  R::UpdateObject(e);
  EXPECT_EQ(R::GetCurrentSegment(), 2);
  R::UpdateObject(e);
  EXPECT_GT(R::GetClock(), 5.0f);
  R::Reserve(R::kSegmentBytes);  // segment 3 starts 30 s later
  EXPECT_EQ(R::GetCurrentSegment(), 3);
  // Segments 0 and 1 are long gone in time and go; segment 2, right before
  // the current one, stays however old it is.
  R::Reserve(8);
  EXPECT_EQ(R::GetOldestSegment(), 2);
  EXPECT_FLOAT_EQ(R::GetPlaybackStart(), R::GetSegmentStartTime(2));
  for (int i = 0; i < 3; ++i) R::Reserve(8);
  EXPECT_EQ(R::GetOldestSegment(), 2);
  // Another segment: now segment 2 goes too.
  R::Reserve(R::kSegmentBytes);
  R::Reserve(8);
  EXPECT_EQ(R::GetCurrentSegment(), 4);
  EXPECT_EQ(R::GetOldestSegment(), 3);
}

TEST_F(ReplayRecorderTest, ForgettingAnEntityRenumbersTheLaterChannels) {
  R::Update();
  std::vector<PoseEntity*> five;
  for (int i = 0; i < 5; ++i) {
    five.push_back(Add(5.0f));
    R::UpdateObject(five.back());
  }
  for (int i = 0; i < 5; ++i) ASSERT_EQ(five[i]->mReplayChannel, i);
  mEntities[2].reset();
  EXPECT_EQ(R::GetEntityRecordCount(), 4);
  EXPECT_EQ(five[3]->mReplayChannel, 2);
  EXPECT_EQ(five[4]->mReplayChannel, 3);
  EXPECT_EQ(R::GetEntityRecord(2)->mpObject, five[3]);
  EXPECT_EQ(R::GetMapCount(), 4);
}

// An emitter that records nothing of its own: the table is what is tested.
class QuietEmitter : public ReplayEmitter {
 public:
  void ReplayBeginRecording(int32_t) override {}
  void ReplayRecordFrame(float, int32_t) override {}
  void ReplayPlayFrame(float) override {}
  bool ReplaySeek(int32_t) override { return true; }
  void ReplayBeginPlayback(int32_t) override {}
  float GetReplayRate() override { return 5.0f; }
  void RecordTrim() override {}
};

TEST_F(ReplayRecorderTest, DestroyingAnEmitterRenumbersTheLaterOnesAndTheTableRefusesPastTwenty) {
  R::Update();
  std::vector<std::unique_ptr<QuietEmitter>> emitters;
  for (int i = 0; i < R::kMaxEmitters + 1; ++i) {
    emitters.push_back(std::make_unique<QuietEmitter>());
    GetParticleReplayHooks().update(emitters.back().get());
  }
  EXPECT_EQ(R::GetEmitterRecordCount(), R::kMaxEmitters);
  EXPECT_EQ(emitters.back()->GetReplayChannel(), -1) << "the 21st gets none";
  emitters[2].reset();
  EXPECT_EQ(R::GetEmitterRecordCount(), R::kMaxEmitters - 1);
  EXPECT_EQ(emitters[3]->GetReplayChannel(), 2);
  EXPECT_EQ(emitters[4]->GetReplayChannel(), 3);
  R::Reset();
  EXPECT_EQ(emitters[4]->GetReplayChannel(), -1);
}

// A part that keeps its record after it leaves the world.
class KeptPart : public PoseEntity {
 public:
  KeptPart() : PoseEntity(5.0f) {}
  bool ReplayTracksRemoval() override { return true; }
};

TEST_F(ReplayRecorderTest, ARemovedPartReplaysUntilItsSegmentIsDropped) {
  R::Update();
  auto part = std::make_unique<KeptPart>();
  R::UpdateObject(part.get());
  ASSERT_EQ(part->mReplayChannel, 0);
  GetReplayHooks().LogRemoval(part.get());
  GetReplayHooks().LogRemoval(part.get());  // once only
  EXPECT_EQ(R::GetSegmentListCount(0), 1);
  EXPECT_EQ(R::GetEntityRecord(0)->mbRemoved, 1u);
  // The ring goes round until segment 0 is dropped: the record goes with it.
  for (int i = 0; i < R::kSegments && part->mReplayChannel == 0; ++i) R::Reserve(R::kSegmentBytes);
  EXPECT_EQ(part->mReplayChannel, -1);
  EXPECT_EQ(R::GetEntityRecordCount(), 0);
  EXPECT_EQ(R::GetSegmentListCount(0), 0);
  EXPECT_EQ(R::GetMapCount(), 0);
}

TEST_F(ReplayRecorderTest, PlaybackSpeedSettlesWhereTheTriggersSay) {
  const GlobalTweaks& t = GetGlobalTweaks();
  struct Case {
    float mLeft, mRight, mSettle;
  } cases[] = {{0.0f, 0.0f, t.mCrashSloMoTimeScaleNormal},
               {1.0f, 0.0f, t.mCrashSloMoTimeScaleSlow},
               {0.0f, 1.0f, t.mCrashSloMoTimeScaleFast}};
  for (const Case& c : cases) {
    R::Reset();
    R::Update();
    R::Start(kReplayModePlaying);
    ASSERT_EQ(R::GetMode(), kReplayModePlaying);
    mInputs.mLeft = c.mLeft;
    mInputs.mRight = c.mRight;
    float previous = R::GetReplaySpeed();
    bool smooth = true;
    for (int n = 0; n < 300; ++n) {
      R::Update();
      // No jump: the approach is gradual.
      smooth = smooth && std::fabs(R::GetReplaySpeed() - previous) < 0.1f;
      previous = R::GetReplaySpeed();
    }
    EXPECT_TRUE(smooth) << c.mLeft << " " << c.mRight;
    EXPECT_NEAR(R::GetReplaySpeed(), c.mSettle, 1e-3f) << c.mLeft << " " << c.mRight;
  }
}

TEST_F(ReplayRecorderTest, BStartsPlaybackAfterABailAndIsIgnoredTooSoonAfter) {
  R::Update();
  mInputs.mB = true;
  mInputs.mVehicleTimer = 0.5f;  // before mNoInputDuration
  R::Update();
  EXPECT_EQ(R::GetMode(), kReplayModeRecording);
  mInputs.mVehicleTimer = 2.0f;
  R::Update();
  ASSERT_EQ(R::GetMode(), kReplayModePlaying);
  EXPECT_TRUE(R::IsRestartRequested());
  EXPECT_EQ(mInputs.mRespots, 1);
  R::RiderReplayStep();  // the respot restarts playback
  EXPECT_FALSE(R::IsRestartRequested());
  ASSERT_FALSE(mInputs.mCameras.empty());
  EXPECT_EQ(mInputs.mCameras.back(), 2);
  // Held within mNoInputDuration of the start, B does nothing.
  for (int n = 0; n < 30; ++n) R::Update();
  EXPECT_FALSE(R::IsRestartRequested());
  EXPECT_EQ(mInputs.mRespots, 1);
  for (int n = 0; n < 60; ++n) R::Update();
  EXPECT_TRUE(R::IsRestartRequested());
  EXPECT_EQ(mInputs.mRespots, 2);
  // A after the same wait asks to leave; the respot then resets.
  mInputs.mB = false;
  mInputs.mA = true;
  R::RiderReplayStep();
  for (int n = 0; n < 90; ++n) R::Update();
  EXPECT_TRUE(R::IsExitRequested());
  R::RiderReplayStep();
  EXPECT_EQ(R::GetMode(), kReplayModeLive);
  EXPECT_EQ(mInputs.mCameras.back(), 0);
}

TEST_F(ReplayRecorderTest, PausingDiscardsTheRecording) {
  PoseEntity* e = Add(64.0f);
  mInputs.mDt = 1.0f / 64.0f;
  for (int n = 0; n < 100; ++n) Frame({e}, n);
  EXPECT_EQ(R::GetEntityRecordCount(), 1);
  R::Pause();
  EXPECT_EQ(R::GetEntityRecordCount(), 0);
  EXPECT_EQ(e->mReplayChannel, -1);
  Frame({e}, 100);
  EXPECT_EQ(R::GetEntityRecordCount(), 0);  // nothing while paused
  R::Resume();
  e->mBegun.clear();
  for (int n = 101; n < 111; ++n) Frame({e}, n);
  ASSERT_EQ(e->mBegun.size(), 1u);
  EXPECT_EQ(e->mBegun[0], 0);  // a fresh recording from an empty buffer
  // The first frame after resuming is live again; nine frames record.
  EXPECT_NEAR(R::GetClock(), 8.0f / 64.0f, 1e-6f);
}

// The ring against a model: each segment a fixed block, a cursor that moves
// by what is handed out, refusals past the end.
TEST_F(ReplayRecorderTest, RandomReservesAndAllocsFollowASimpleModelOfTheRing) {
  R::Update();
  std::mt19937 random(1234);
  const uint8_t* buffer = R::GetBuffer();
  int32_t current = 0, used = 0;
  size_t cursor = 0;
  for (int step = 0; step < 20000; ++step) {
    const int kind = int(random() % 10);
    int32_t n = int32_t(random() % 3000) - 20;
    if (kind == 0) n = R::kSegmentBytes + int32_t(random() % 10);
    R::Reserve(n);
    // Each record is taken whole pointer words at a time, and measured so.
    const int32_t taken = (n + int32_t(alignof(void*)) - 1) & ~(int32_t(alignof(void*)) - 1);
    if (n > 0 && used + taken > R::kSegmentBytes - 1) {
      current = (current + 1) % R::kSegments;
      used = 0;
      cursor = size_t(current) * R::kSegmentBytes;
    }
    void* got = R::Alloc(n);
    if (n <= 0) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    if (n >= R::kSegmentBytes) {
      used = R::kSegmentBytes;
      EXPECT_EQ(got, nullptr);
      continue;
    }
    used += taken;
    // A record the reserve made room for is always granted.
    if (n < R::kSegmentBytes - int32_t(alignof(void*))) ASSERT_NE(got, nullptr) << step;
    if (used < R::kSegmentBytes) {
      ASSERT_EQ(got, buffer + cursor) << step;
      ASSERT_EQ(reinterpret_cast<uintptr_t>(got) % alignof(void*), 0u) << step;
      cursor += size_t(taken);
    } else {
      ASSERT_EQ(got, nullptr) << step;
    }
    ASSERT_EQ(R::GetCurrentSegment(), current) << step;
    if (kind == 1) R::Reset(), current = 0, used = 0, cursor = 0, R::Update();
  }
}

// A scripted ride: three entities along fixed curves for ten seconds at a
// rate equal to the frame rate, so that every frame is a recorded frame.
struct Ride {
  std::vector<uint64_t> mLive;      // per frame, the hash of every pose
  std::vector<uint64_t> mPlayback;  // per playback frame
  std::vector<uint64_t> mAgain;     // after Restart
  int32_t mFirstPlayed = 0;
};

uint64_t Mix(uint64_t hash, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return hash;
}

TEST_F(ReplayRecorderTest, AScriptedRideRecordsDeterministicallyAndPlaysBackItsPoses) {
  mInputs.mDt = 1.0f / 64.0f;
  auto run = [&]() {
    Ride ride;
    R::Reset();
    R::Update();  // recording from the first frame
    std::vector<PoseEntity*> three = {Add(64.0f), Add(64.0f), Add(64.0f)};
    const int kFrames = 640;
    for (int n = 1; n <= kFrames; ++n) {
      Frame(three, n);
      uint64_t hash = 1469598103934665603ull;
      for (PoseEntity* e : three) hash = Mix(hash, e->mX);
      ride.mLive.push_back(hash);
    }
    EXPECT_GT(R::GetOldestSegment() + R::GetCurrentSegment(), 0);  // the ring went round
    R::Start(kReplayModePlaying);
    R::RiderReplayStep();
    ride.mFirstPlayed = int32_t(std::lround(R::GetPlaybackStart() * 64.0f));
    auto play = [&](std::vector<uint64_t>* out) {
      for (int n = ride.mFirstPlayed + 1; n <= kFrames; ++n) {
        for (PoseEntity* e : three) R::UpdateObject(e);
        R::Update();
        uint64_t hash = 1469598103934665603ull;
        for (PoseEntity* e : three) hash = Mix(hash, e->mX);
        out->push_back(hash);
      }
    };
    play(&ride.mPlayback);
    R::Restart();
    play(&ride.mAgain);
    for (int i = 0; i < 3; ++i) mEntities.pop_back();
    return ride;
  };
  const Ride first = run();
  const Ride second = run();
  EXPECT_EQ(first.mLive, second.mLive);
  EXPECT_EQ(first.mPlayback, second.mPlayback);
  ASSERT_GT(first.mFirstPlayed, 0);
  // Playback frame n shows live frame n (the first two frames of the oldest
  // segment may still show where each chain begins).
  const size_t skip = 2;
  ASSERT_GT(first.mPlayback.size(), skip);
  for (size_t i = skip; i < first.mPlayback.size(); ++i) {
    ASSERT_EQ(first.mPlayback[i], first.mLive[size_t(first.mFirstPlayed) + i]) << i;
  }
  EXPECT_EQ(first.mAgain, first.mPlayback);
}

}  // namespace
