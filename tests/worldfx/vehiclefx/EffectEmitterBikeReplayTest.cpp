// The motorbike emitter's replay on a fake recorder: records and samples in
// the recorder's memory, chain heads per segment, seek and playback, and the
// live drivers when the emitter has no records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kiln/cHandleTable.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleTestSupport.h"
#include "particles/cParticleSystem.h"
#include "worldfx/halos/Halos.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {

using Record = EffectEmitterBike::Record;

// The fake recorder: one byte pool, ten chain heads, a mode and a segment.
struct FakeRecorder {
  // FakeAlloc rounds the fill mark up to a multiple of 16, so with this aligned base every block
  // it hands out starts on a 16-byte boundary.
  alignas(16) unsigned char mMemory[16384];
  int32_t mUsed = 0;
  bool mRefuse = false;
  void* mHeads[ParticleReplayHooks::kSegments] = {};
  int32_t mSegment = 0;
  int32_t mMode = ParticleReplayHooks::kRecording;
  bool mRegistered = true;
};
FakeRecorder* gpRecorder = nullptr;

void FakeReserve(int32_t) {}
// A bump allocator: blocks come one after another and none is given back until the fixture goes. A
// request of 40 bytes moves mUsed on by 48. It returns null when the test asks for a refusal or
// when the bytes would run past the pool, and mUsed then stays as it was.
void* FakeAlloc(int32_t bytes) {
  FakeRecorder& r = *gpRecorder;
  if (r.mRefuse || r.mUsed + bytes > static_cast<int32_t>(sizeof r.mMemory)) return nullptr;
  void* at = r.mMemory + r.mUsed;
  r.mUsed += (bytes + 15) & ~15;
  return at;
}
// A null table stands for an emitter that has no channel in the recorder, which is not the same as
// a table whose heads are all null.
void** FakeHeads(ReplayEmitter*) { return gpRecorder->mRegistered ? gpRecorder->mHeads : nullptr; }
int32_t FakeSegment() { return gpRecorder->mSegment; }
int32_t FakeMode() { return gpRecorder->mMode; }

class BikeReplayTest : public ::testing::Test {
 protected:
  // gpRecorder has to be set before the hooks go in, because the fakes dereference it without a
  // check.
  void SetUp() override {
    gpRecorder = &mRecorder;
    ParticleReplayHooks hooks;
    hooks.reserve = FakeReserve;
    hooks.alloc = FakeAlloc;
    hooks.chainHeads = FakeHeads;
    hooks.segment = FakeSegment;
    hooks.mode = FakeMode;
    SetParticleReplayHooks(&hooks);
    mpManager = new ParticleManager(80);
    std::string text;
    for (const char* name :
         {"Exhaust", "Nitro", "CrashFire", "CrashSmoke", "Bolt", "Washer", "Frag1", "Fire_explosion_1"})
      text += particletest::System(name, 50, particletest::Behaviour("cBehaviourLifetime") + particletest::Flat());
    ASSERT_TRUE(particletest::LoadText(mLoader, particletest::File(text)));
    mVehicle.mCameraDistance = 0.0f;
    mVehicle.mOutletCount = 1;
    mVehicle.mMaxRevs = 8000.0f;
    mEmitter.SetupAll();
    mEmitter.Load();
  }
  // The hooks come out before gpRecorder is cleared, so no fake can be called with a null
  // recorder.
  void TearDown() override {
    delete mpManager;
    SetParticleReplayHooks(nullptr);
    gpRecorder = nullptr;
  }
  // The handle is dereferenced unchecked, so the name must be one of the systems that SetUp
  // loaded.
  int Live(const char* name) const { return mpManager->FindSystem(name).Get()->GetLiveCount(); }
  void KillAll() {
    for (uint32_t i = 0; i < mpManager->GetCount(); ++i) mpManager->GetSystem(i)->KillAllParticles();
  }
  // Records `frames` frames: begin, then a record before each update.
  void RecordRide(int frames, bool turbo, bool crashed) {
    // The flags are set before recording begins and hold for the whole ride. Frame f runs its
    // update at x = 2f, which is where the positions expected on replay come from.
    mVehicle.mbTurbo = turbo ? 1 : 0;
    mVehicle.mbBrokenApart = crashed ? 1 : 0;
    mVehicle.mImpactValue = 2000.0f;
    mEmitter.ReplayBeginRecording(0);
    for (int f = 0; f < frames; ++f) {
      // Frame 0 is skipped because ReplayBeginRecording has already made its record; a ride of 4
      // frames therefore leaves records 0 to 3.
      if (f > 0) mEmitter.ReplayRecordFrame(0.0f, f);
      mVehicle.mPosition = {static_cast<float>(f) * 2.0f, 0.0f, 0.0f};
      mEmitter.Update(0.1f, 0);
    }
  }

  FakeRecorder mRecorder;
  // Members are destroyed in reverse order, so the emitter goes before the vehicle it points at,
  // and the handle table outlives the loader, vehicle and emitter.
  cHandleTable mTable{kHandleTableSlots};
  ParticleSystemLoader mLoader;
  ParticleManager* mpManager = nullptr;
  EmitterVehicle mVehicle;
  EffectEmitterBike mEmitter{&mVehicle};
};

TEST_F(BikeReplayTest, RideWithoutTurboReplaysNoNitro) {
  RecordRide(5, false, false);
  for (const Record* r = mEmitter.GetFirstRecord(); r != nullptr; r = r->mpNext) EXPECT_EQ(r->mpNitro, nullptr);
  mRecorder.mMode = ParticleReplayHooks::kPlaying;
  mEmitter.ReplayBeginPlayback(0);
  // The recording updates spawned particles too; they are cleared so that the count below holds
  // only what the replayed update emits.
  KillAll();
  mVehicle.mbTurbo = 1;  // the replayed bike's live state does not matter
  mEmitter.Update(0.1f, 0);
  EXPECT_EQ(Live("Nitro"), 0);
  // The halo must exist and be switched off; a missing halo would not show that playback disabled
  // it.
  ASSERT_NE(mEmitter.GetHalo(0), nullptr);
  EXPECT_EQ(mEmitter.GetHalo(0)->mEnabled, 0);
}

// Both ends of the interpolation need a crash part, so the records are checked before playback
// relies on them.
TEST_F(BikeReplayTest, CrashReplaysInterpolatedPositionsAndTimes) {
  RecordRide(4, false, true);
  const Record* first = mEmitter.GetFirstRecord();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->mpNext, nullptr);
  ASSERT_NE(first->mpCrash, nullptr);
  ASSERT_NE(first->mpNext->mpCrash, nullptr);
  mRecorder.mMode = ParticleReplayHooks::kPlaying;
  mEmitter.ReplayBeginPlayback(0);
  ASSERT_TRUE(mEmitter.ReplaySeek(1));
  // The argument is the fraction of the way from the current record to the next: 0.5 puts playback
  // midway between frames 1 and 2.
  mEmitter.ReplayPlayFrame(0.5f);
  KillAll();
  mVehicle.mPosition = {100.0f, 0.0f, 0.0f};  // live state is not used
  mEmitter.Update(0.1f, 0);
  const float t0 = mEmitter.GetCurrentRecord()->mpCrash->mTime;
  const float t1 = mEmitter.GetCurrentRecord()->mpNext->mpCrash->mTime;
  EXPECT_FLOAT_EQ(mEmitter.mCrashTime, t0 + (t1 - t0) * 0.5f);
  cParticleSystem* bolt = mpManager->FindSystem("Bolt").Get();
  ASSERT_EQ(bolt->GetLiveCount(), 1);
  // Frame 1 was updated at x = 2 and frame 2 at x = 4, so halfway is 3. The live position of 100
  // would show at once if it leaked in.
  EXPECT_FLOAT_EQ(particletest::Channel<cVector3>(bolt, bolt->GetFirstLiveParticle(), "Position").x, 3.0f);
}

TEST_F(BikeReplayTest, PlaybackStartsAtTheNextSegmentWithAChain) {
  RecordRide(3, false, false);
  const Record* first = mEmitter.GetFirstRecord();
  ASSERT_EQ(mRecorder.mHeads[0], first);
  // Segment 0 dropped; the chain goes on from segment 4.
  mRecorder.mHeads[0] = nullptr;
  // Starting from segment 2, playback has to pass the empty heads 2 and 3 to find this one.
  mRecorder.mHeads[4] = first->mpNext;
  mEmitter.ReplayBeginPlayback(2);
  EXPECT_EQ(mEmitter.GetCurrentRecord(), first->mpNext);
  // All empty: nothing moves.
  std::memset(mRecorder.mHeads, 0, sizeof mRecorder.mHeads);
  // With no head to start from, the current record stays at the one found by the playback before.
  mEmitter.ReplayBeginPlayback(0);
  EXPECT_EQ(mEmitter.GetCurrentRecord(), first->mpNext);
}

TEST_F(BikeReplayTest, SeekAlongTheChain) {
  RecordRide(4, false, false);
  mEmitter.ReplayBeginPlayback(0);
  EXPECT_TRUE(mEmitter.ReplaySeek(2));
  const Record* at2 = mEmitter.GetCurrentRecord();
  EXPECT_EQ(at2->mFrame, 2);
  EXPECT_FALSE(mEmitter.ReplaySeek(1));  // backwards: nothing moves
  EXPECT_EQ(mEmitter.GetCurrentRecord(), at2);
  // A false result does not mean that the position is unchanged: this seek walks from frame 2 to
  // frame 3 and then runs out of records.
  EXPECT_FALSE(mEmitter.ReplaySeek(9));  // past the end: the last record stays
  EXPECT_EQ(mEmitter.GetCurrentRecord()->mFrame, 3);
}

TEST_F(BikeReplayTest, SegmentTrimMakesTheNextRecordItsHead) {
  RecordRide(2, false, false);
  mRecorder.mSegment = 1;
  // The trim comes after the segment change and before the next record, which then becomes the
  // head of segment 1. The head of segment 0 still points at the first record.
  mEmitter.RecordTrim();
  mEmitter.ReplayRecordFrame(0.0f, 2);
  EXPECT_EQ(mRecorder.mHeads[1], mEmitter.GetCurrentRecord());
  EXPECT_EQ(mRecorder.mHeads[0], mEmitter.GetFirstRecord());
}

TEST_F(BikeReplayTest, RefusedRecordIsNotLinked) {
  RecordRide(2, false, false);
  const Record* last = mEmitter.GetCurrentRecord();
  // Refusing only after the ride leaves a valid last record, whose null link shows that the failed
  // allocation did not touch the chain.
  mRecorder.mRefuse = true;
  mEmitter.ReplayRecordFrame(0.0f, 2);
  EXPECT_EQ(mEmitter.GetCurrentRecord(), last);
  EXPECT_EQ(last->mpNext, nullptr);
}

TEST_F(BikeReplayTest, WithoutRecordsPlaybackRunsLive) {
  // The recorder's table was full: no channel, no records.
  mRecorder.mRegistered = false;
  mRecorder.mMode = ParticleReplayHooks::kPlaying;
  mEmitter.ReplayBeginPlayback(0);
  EXPECT_EQ(mEmitter.GetCurrentRecord(), nullptr);
  // These are the full revs set in SetUp.
  mVehicle.mRevs = 8000.0f;
  int puffs = 0;
  for (int f = 0; f < 20; ++f) {
    // Clearing before each step makes Live count that step's particles alone, so the sum counts no
    // puff twice. The sum covers 20 steps of 0.02 s, 0.4 s in all, so a single step may emit
    // nothing.
    KillAll();
    mEmitter.Update(0.02f, 0);
    puffs += Live("Exhaust");
  }
  EXPECT_GT(puffs, 0);
}

}  // namespace
