// The rider's replay records on a fake recorder: each record kind round
// trips, seeking, the smoothing weights, a full segment, and playback.
#include <cstring>
#include <vector>

#include "anim/RiderAnimManager.h"
#include "physics/body/BodyContact.h"
#include "vehicles/Rider.h"
#include "vehicles/VehicleDoubles.h"
#include "world/EntityReplayTable.h"
#include "world/WorldHooks.h"

namespace vehicles_test {
namespace {

// One channel, ten segments, record memory from a fixed buffer.
class FakeRecorder : public EntityReplayTable, public ReplayHooks {
 public:
  // The recorder stays hooked in for as long as it lives. Each test makes it as a local, so both
  // hooks are null again before TearDown deletes the rider.
  explicit FakeRecorder(size_t capacity) : mMemory(capacity) {
    SetEntityReplayTable(this);
    SetReplayHooks(this);
  }
  ~FakeRecorder() override {
    SetEntityReplayTable(nullptr);
    SetReplayHooks(nullptr);
  }
  // Only channel 0 has slots, and that is the channel SetUp gives the rider; another channel gets
  // null.
  void** GetSegmentSlots(int32_t channel) override { return channel == 0 ? mSlots : nullptr; }
  int32_t GetCurrentSegment() override { return 0; }
  void Reserve(int32_t bytes) override { mReserved = bytes; }
  int32_t GetMode() override { return mMode; }
  void* Alloc(int32_t bytes) override {
    // Sizes round up to a multiple of 16, so 20 bytes take 32. A request that does not fit returns
    // null and leaves mUsed as it was.
    const size_t size = (static_cast<size_t>(bytes) + 15) / 16 * 16;
    if (mUsed + size > mMemory.size()) return nullptr;
    void* at = mMemory.data() + mUsed;
    mUsed += size;
    return at;
  }

  std::vector<uint8_t> mMemory;
  size_t mUsed = 0;
  void* mSlots[Entity::kReplaySegmentCount] = {};
  int32_t mReserved = 0;
  int32_t mMode = kReplayRecording;
};

class RiderReplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    mPlayer.mbHasRider = true;
    mpVehicle = new ScriptedVehicle(&mPlayer, &mLog);
    mpRider = new Rider(&mPlayer, mpVehicle, 2);
    const cVector3 origin{0.0f, 0.0f, 0.0f};
    mpRider->Reset(&origin, &kMatrix33Identity);
    mpRider->SetReplayChannel(0);
  }
  void TearDown() override {
    // The rider goes first because it was built with a pointer to the vehicle; the object lists
    // made before both are shut down last.
    delete mpRider;
    delete mpVehicle;
    ObjectList::Shutdown();
  }
  RiderAnimManager& Manager() { return *mpRider->GetAnimManager(); }
  StubModel& M() { return mpVehicle->Model(); }
  // Part i stands at x + i, so part 0 is at x itself and a test can compare it with the x it
  // passed in.
  void PlaceParts(float x) {
    for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
      mpRider->mRagdoll.mParts[i].SetPositionAndOrientation({x + i, 1.0f, 0.0f}, kMatrix33Identity);
    }
  }

  CallLog mLog;
  FakeServices mServices{&mLog};
  RecordingPlayer mPlayer{&mLog};
  ScriptedVehicle* mpVehicle = nullptr;
  Rider* mpRider = nullptr;
};

TEST_F(RiderReplayFixture, RateSizeAndFirstRecord) {
  FakeRecorder recorder(1 << 16);
  EXPECT_EQ(mpRider->GetReplayRate(), 10.0f);
  Manager().mBlendMode = kBlendRidingPose;
  Manager().mLeanAxis = 0.25f;
  mpRider->ReplayBeginRecording(100);
  EXPECT_EQ(recorder.mReserved, Rider::kReplayRecordSize);
  ASSERT_NE(mpRider->mpReplayStart, nullptr);
  // GetCurrentSegment returns 0, so the first record lands in slot 0. Until another record is
  // added it is both the start and the current one.
  EXPECT_EQ(recorder.mSlots[0], mpRider->mpReplayStart);
  EXPECT_EQ(mpRider->mpReplayCurrent, mpRider->mpReplayStart);
}

TEST_F(RiderReplayFixture, EachKindRoundTripsAndSeeks) {
  FakeRecorder recorder(1 << 16);
  Manager().mBlendMode = kBlendRidingPose;
  Manager().mLeanAxis = 0.5f;
  mpRider->ReplayBeginRecording(100);
  Manager().mBlendMode = kBlendAnimation;
  mpRider->ReplayRecordFrame(1.0f, 100);
  Manager().mBlendMode = kBlendFullRagdoll;
  PlaceParts(2.0f);
  mpRider->ReplayRecordFrame(1.0f, 200);
  PlaceParts(4.0f);
  mpRider->ReplayRecordFrame(0.5f, 300);  // smoothed halfway from 2 to 4
  Manager().mBlendMode = kBlendRagdollActive;
  mpRider->ReplayRecordFrame(1.0f, 400);

  // Playback from the start: the pose words come back.
  recorder.mMode = kReplayPlaying;
  // The axis was recorded as 0.5 and is cleared here, so the zero read after ReplayPlayFrame shows
  // that nothing wrote it back on the way.
  Manager().mLeanAxis = 0.0f;
  mpRider->ReplayBeginPlayback(0);
  ASSERT_EQ(mpRider->mpReplayCurrent, mpRider->mpReplayStart);
  EXPECT_EQ(Manager().mBlendMode, kBlendRidingPose);
  // A pose record followed by an animation record changes nothing.
  mpRider->ReplayPlayFrame(0.5f);
  EXPECT_EQ(Manager().mLeanAxis, 0.0f);

  // Seeking: at or before the current time, and past the end.
  EXPECT_FALSE(mpRider->ReplaySeek(0));
  EXPECT_FALSE(mpRider->ReplaySeek(-5));
  // The records stand at 100, 100, 200, 300 and 400, and playback is still on the first.
  EXPECT_TRUE(mpRider->ReplaySeek(150));
  EXPECT_EQ(mpRider->mbReplayAdvanced, 1u);
  // The full-ragdoll record at 300 is the smoothed one: part 0 at x = 3.
  ASSERT_TRUE(mpRider->ReplaySeek(250));
  // 250 lies between the records at 200 and 300, and the seek stops on the later one. Asking for
  // 300 from there returns false, as the current record's own time does not count as ahead.
  EXPECT_EQ(mpRider->mpReplayCurrent->mTime, 300);
  EXPECT_FALSE(mpRider->ReplaySeek(300));
  // Cleared first, so that the 1 read below can only come from playing the full-ragdoll record,
  // which also marks the vehicle as crashed.
  M().mbCrashed = 0;
  mpRider->ReplayPlayFrame(0.0f);
  EXPECT_NEAR(mpRider->mRagdoll.mParts[0].mPosition.x, 3.0f, 1e-4f);
  EXPECT_EQ(M().mbCrashed, 1u);
  EXPECT_EQ(Manager().mBlendMode, kBlendFullRagdoll);
  // False does not mean the position was kept: a seek past the end still walks on to the last
  // record, the one at 400.
  EXPECT_FALSE(mpRider->ReplaySeek(1000));
  EXPECT_EQ(mpRider->mpReplayCurrent->mpNext, nullptr);
  // The last record (ragdoll centre, no successor) leaves state 0.
  mpRider->ReplayPlayFrame(0.0f);
  EXPECT_EQ(Manager().mPlayback.mState, 0);
}

TEST_F(RiderReplayFixture, CentreRecordingStartsWithTheBailClip) {
  FakeRecorder recorder(1 << 16);
  Manager().mBlendMode = kBlendRagdollActive;
  mpRider->ReplayBeginRecording(10);
  ASSERT_NE(mpRider->mpReplayStart, nullptr);
  EXPECT_EQ(mpRider->mpReplayStart->mpCentre->mClip, Rider::kBailClip);
  EXPECT_EQ(Manager().mPlayback.mRiderClip, Rider::kBailClip);
}

TEST_F(RiderReplayFixture, AFullSegmentSkipsTheFrame) {
  // 512 bytes have room for the first full-ragdoll record but not for a second. Alloc then returns
  // null, and the chain must stay as it was, with no half-made record linked behind the first.
  FakeRecorder recorder(512);
  Manager().mBlendMode = kBlendFullRagdoll;
  mpRider->ReplayBeginRecording(10);
  RiderReplayRecord* first = mpRider->mpReplayCurrent;
  ASSERT_NE(first, nullptr);
  mpRider->ReplayRecordFrame(1.0f, 100);
  mpRider->ReplayRecordFrame(1.0f, 200);
  EXPECT_EQ(mpRider->mpReplayCurrent, first);
  EXPECT_EQ(first->mpNext, nullptr);
}

TEST_F(RiderReplayFixture, PlaybackWithoutRecordsLeavesNone) {
  FakeRecorder recorder(1024);
  // No slot was filled, so there is no start record, and both seeking and playing have to cope
  // with that.
  mpRider->ReplayBeginPlayback(3);
  EXPECT_EQ(mpRider->mpReplayStart, nullptr);
  EXPECT_FALSE(mpRider->ReplaySeek(10));
  mpRider->ReplayPlayFrame(0.5f);
}

}  // namespace
}  // namespace vehicles_test
