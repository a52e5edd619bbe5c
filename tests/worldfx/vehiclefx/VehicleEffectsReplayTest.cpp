// The bike's spray records on a fake recorder: the 0.1 s spacing, a refused
// record, trimming by segment range, playback and the bike staying silent
// while the replay plays.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "world/SurfaceMaterials.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/vehiclefx/VehicleEffectsReplay.h"

namespace {

class FakeRecorder : public SprayRecorder {
 public:
  bool IsRecording() const override { return recording; }
  float GetClock() const override { return clock; }
  int32_t GetOldestSegment() const override { return oldest; }
  int32_t GetCurrentSegment() const override { return current; }
  void Reserve(int32_t bytes) override { reserved.push_back(bytes); }
  // Arrays of max_align_t give the block the alignment that any ordinary record needs. The
  // division rounds down and the 1 added makes up for it: with 16-byte units, 40 bytes become 3
  // units, or 48 bytes. Blocks stay in the vector until the fixture ends, so records dropped by a
  // trim remain valid memory.
  void* Alloc(int32_t bytes) override {
    if (refuse) return nullptr;
    blocks.push_back(std::make_unique<std::max_align_t[]>(size_t(bytes) / sizeof(std::max_align_t) + 1));
    return blocks.back().get();
  }
  bool recording = true, refuse = false;
  float clock = 0.0f;
  int32_t oldest = 0, current = 0;
  std::vector<int32_t> reserved;
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks;
};

class SprayReplayTest : public ::testing::Test {
 protected:
  // The recorder and the world are installed before Init, and the replay is fetched after it, when
  // it must exist.
  void SetUp() override {
    SetSprayRecorder(&recorder);
    ASSERT_TRUE(trails.Init(TrailManager::kTrails));
    world.mpTrails = &trails;
    SetVehicleEffectsWorld(&world);
    bike.Init();
    replay = bike.GetReplay();
    ASSERT_NE(replay, nullptr);
  }
  void TearDown() override {
    SetSprayRecorder(nullptr);
    SetVehicleEffectsWorld(nullptr);
  }
  // Records at the clock, with the front wheel spraying or not.
  void Record(float clock, bool spray, int32_t segment = 0) {
    recorder.clock = clock;
    recorder.current = segment;
    SprayEntry entries[2];
    if (spray) {
      entries[0].mbEmitted = 1;
      entries[0].mPoint = {0.0f, 0.0f, clock * 10.0f};
      entries[0].mVelocity = {0.0f, 5.0f, 0.0f};
      entries[0].mKind = 1;
      entries[0].mColour = 0xFF604020u;
    }
    // Both wheels' entries are passed even when silent, so a silent moment still makes a record.
    // The rear wheel's entry keeps its defaults in either case.
    replay->RecordSpray(entries, 2);
  }

  // Declared first and so destroyed last: the memory behind the records outlives the bike and its
  // replay.
  FakeRecorder recorder;
  TrailManager trails;
  VehicleEffectsWorld world;
  EffectsVehicleState state;
  cBikeEffects bike{&state};
  VehicleEffectsReplay* replay = nullptr;
};

TEST_F(SprayReplayTest, RecordsComeATenthOfASecondApartAndARefusedOneIsNotLinked) {
  Record(0.0f, true);
  // Only 0.05 s after the first record, so it is dropped; the one at exactly 0.1 s is taken.
  Record(0.05f, true);
  EXPECT_EQ(replay->GetLength(), 1);
  Record(0.1f, false);
  EXPECT_EQ(replay->GetLength(), 2);
  // The record's own size, pointer and all.
  ASSERT_FALSE(recorder.reserved.empty());
  EXPECT_EQ(recorder.reserved.back(), int32_t(sizeof(VehicleEffectsReplay::SprayRecord)));

  recorder.refuse = true;
  // At 0.3 s the spacing is long past, so the refused allocation alone keeps the length at 2. The
  // same goes for 0.5 s below, where the recorder is not recording.
  Record(0.3f, true);
  EXPECT_EQ(replay->GetLength(), 2);
  EXPECT_EQ(replay->GetCurrent()->mpNext, nullptr);
  recorder.refuse = false;
  recorder.recording = false;
  Record(0.5f, true);
  EXPECT_EQ(replay->GetLength(), 2);
}

TEST_F(SprayReplayTest, TrimKeepsTheRecordsOfTheOldestUpToTheCurrentSegment) {
  struct Case {
    const char* name;
    std::vector<int32_t> segments;
    int32_t oldest, current, kept;
  };
  // Records are dropped from the front until one lies in the range from the oldest segment up to,
  // but not including, the current one; all after it stay. With oldest 9 and current 1 the range
  // wraps: 8 goes, 9 stops the trim, and 0 and 1 stay behind it. With 3, 3 and current 3 no record
  // is in range, so the chain empties.
  const Case cases[] = {
      {"oldest goes", {1, 2, 3}, 2, 4, 2},
      {"wrapped range: from the first kept one on", {8, 9, 0, 1}, 9, 1, 3},
      {"all in the current segment", {3, 3}, 2, 3, 0},
      {"nothing to drop", {2, 3}, 2, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replay->Clear();
    float clock = 0.0f;
    // Steps of 0.2 s keep each record clear of the 0.1 s spacing, so the length before the trim
    // equals the number of segments listed.
    for (int32_t segment : c.segments) Record(clock += 0.2f, true, segment);
    recorder.oldest = c.oldest;
    recorder.current = c.current;
    replay->Trim();
    EXPECT_EQ(replay->GetLength(), c.kept);
    if (c.kept == 0) {
      EXPECT_EQ(replay->GetCurrent(), nullptr);
    }
  }
}

TEST_F(SprayReplayTest, PlaybackMovesForwardReleasesOnceAndReplaysTheRecords) {
  Record(0.0f, true);
  Record(0.2f, false);
  Record(0.4f, false);
  Record(0.6f, true);
  replay->Rewind();
  replay->Play(-1.0f);  // earlier than the current record: its spray again
  Trail* first = bike.SprayTrailOf(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(replay->GetCurrent()->mTime, 0.0f);
  // Playing the same early time again neither steps back nor moves on.
  replay->Play(-1.0f);
  EXPECT_EQ(replay->GetCurrent()->mTime, 0.0f);

  // Past two silent records: the trails go once.
  replay->Play(0.3f);
  EXPECT_EQ(bike.SprayTrailOf(0), nullptr);
  EXPECT_FLOAT_EQ(replay->GetCurrent()->mTime, 0.4f);
  replay->Play(0.5f);
  EXPECT_FLOAT_EQ(replay->GetCurrent()->mTime, 0.6f);
  EXPECT_NE(bike.SprayTrailOf(0), nullptr);
  // Past the end: nothing more.
  replay->Play(5.0f);
  EXPECT_FLOAT_EQ(replay->GetCurrent()->mTime, 0.6f);

  // While the replay plays, the bike's own spray stays silent.
  SurfaceEffects mud = kDefaultSurfaceEffects;
  mud.mSprayType = kWheelSprayMud;
  mud.mSprayVel = 5.0f;
  state.mWheelCount = 2;
  for (EffectsWheel& w : state.mWheels) {
    w.mbInContact = 1;
    w.mpMaterial = &mud;
  }
  state.mVelocity = {0.0f, 0.0f, 30.0f};
  state.mRideState = 1;
  state.mCameraDistance = 5.0f;
  state.mReplayMode = kReplayPlaying;
  // The replayed trails are released first, so a trail found afterwards can only come from the
  // bike's own spray.
  bike.ReleaseSprayTrails();
  bike.UpdateGroundSpray();
  EXPECT_EQ(bike.GetSprayTrail(0), nullptr);
  state.mReplayMode = kReplayRecording;
  // The clock must be at least 0.1 s past the last record at 0.6, or this spray would not be
  // recorded and the length would stay at 4.
  recorder.clock = 1.0f;
  bike.UpdateGroundSpray();
  EXPECT_NE(bike.GetSprayTrail(0), nullptr);
  EXPECT_NE(bike.GetSprayTrail(1), nullptr);
  EXPECT_EQ(replay->GetLength(), 5);
  // Record fills only entry 0, so a rear wheel marked as emitted shows that this record came from
  // UpdateGroundSpray.
  EXPECT_EQ(replay->GetCurrent()->mEntries[1].mbEmitted, 1);
}

}  // namespace
