// A smasher and one of its parts recorded into a recorder fake and played
// back: the smasher's model leaves the draw list when it breaks, the part is
// drawn where it was at every record (its first record included, so
// playback starts without a jump) and between records, and a part that was
// at rest when playback began goes back to rest when it ends.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "world/Smasher.h"
#include "world/SmasherPart.h"

namespace {

using namespace smasher_world;

constexpr int32_t kSmasherChannel = 0;
constexpr int32_t kPartChannel = 1;

float Distance(const cVector3& a, const cVector3& b) { return (a - b).Length(); }

class SmasherReplayTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    PutBox01();
    SmasherDef def = kDefaultSmasherDef;
    def.mSmashDuration = 30.0f;
    def.mCentralSphereScale = 1.0f;
    def.mFlags = kSmasherUseCollision;
    mSmasher = Smasher::Create("box01", {5, 1, 5}, kMatrix33Identity, def);
    ASSERT_NE(mSmasher, nullptr);
    mHooks.mReplay.mbEnabled = true;
  }

  bool Drawn(ModelInstance& model) { return mHooks.mDrawList.mListed.count(&model) > 0; }

  Smasher* mSmasher = nullptr;
};

TEST_F(SmasherReplayTest, ARecordedSmashPlaysBackAsItHappened) {
  SmasherPart& part = *mSmasher->GetPart(2);  // its centre is off its model's origin
  ASSERT_NE(part.mCentreOffset, cVector3(0, 0, 0));
  ReplayHooks& recorder = mHooks.mReplay;

  // Recording: the smasher from time 0, intact until it breaks at 3.
  mHooks.mReplay.mMode = kReplayRecording;
  mSmasher->SetReplayChannel(kSmasherChannel);
  mSmasher->ReplayBeginRecording(0);
  for (int32_t t = 1; t < 3; ++t) mSmasher->ReplayRecordFrame(1.0f, t);
  mSmasher->Smash(nullptr, nullptr, {0, 0, 0}, {0, 0, 0});
  ASSERT_TRUE(part.IsLoose());
  mSmasher->ReplayRecordFrame(1.0f, 3);

  // The part is registered once loose and flies along a turning path.
  part.SetReplayChannel(kPartChannel);
  EXPECT_TRUE(Drawn(part.mModel));
  std::vector<cVector3> drawnAt;
  cPhysicsBody& body = *part.mpHeldBody;
  for (int32_t t = 3; t <= 8; ++t) {
    if (t > 3) {
      body.SetPositionAndOrientation(body.mPosition + cVector3(1, 0.5f, 0), cMatrix33::RotationY(0.3f * float(t)));
      part.PostPhysicsUpdate(0.0f);
      part.ReplayRecordFrame(1.0f, t);
      mSmasher->ReplayRecordFrame(1.0f, t);
    } else {
      part.ReplayBeginRecording(t);
      ASSERT_NE(part.mpFirstRecord, nullptr);
      EXPECT_LT(Distance(part.mpFirstRecord->mCentre, body.mPosition), 1e-5f) << "the first record is a centre too";
    }
    drawnAt.push_back(part.mModel.mPosition);
  }
  EXPECT_EQ(recorder.GetMode(), kReplayRecording);

  // Playback from the first segment.
  mHooks.mReplay.mMode = kReplayPlaying;
  mSmasher->ReplayBeginPlayback(0);
  part.ReplayBeginPlayback(0);
  EXPECT_FALSE(Drawn(part.mModel)) << "shown again only when the smasher breaks";
  part.mModel.mPosition = {100, 100, 100};
  for (int32_t t = 0; t < 3; ++t) {
    ASSERT_TRUE(mSmasher->ReplaySeek(t));
    mSmasher->ReplayPlayFrame(0.0f);
    EXPECT_TRUE(Drawn(mSmasher->mModel)) << t;
  }
  ASSERT_TRUE(mSmasher->ReplaySeek(3));
  mSmasher->ReplayPlayFrame(0.0f);
  EXPECT_FALSE(Drawn(mSmasher->mModel)) << "broken at 3";
  EXPECT_TRUE(part.mbShowInPlayback);
  for (int32_t t = 3; t <= 8; ++t) {
    ASSERT_TRUE(part.ReplaySeek(t)) << t;
    part.ReplayPlayFrame(0.0f);
    EXPECT_TRUE(Drawn(part.mModel));
    EXPECT_LT(Distance(part.mModel.mPosition, drawnAt[static_cast<size_t>(t - 3)]), 1e-4f) << "record " << t;
    if (t == 5) {
      // Between two records the centre is halfway.
      part.ReplayPlayFrame(0.5f);
      const cVector3 expected = (part.mpCurrentRecord->mCentre + part.mpCurrentRecord->mpNext->mCentre) * 0.5f;
      EXPECT_LT(Distance(part.GetCentre(), expected), 1e-4f);
    }
  }
  EXPECT_FALSE(part.ReplaySeek(9)) << "past the last record";
  EXPECT_FALSE(mSmasher->ReplaySeek(9));
  mHooks.mReplay.mMode = kReplayLive;
}

TEST_F(SmasherReplayTest, APartBrokenLooseOnlyForPlaybackGoesBackToRest) {
  SmasherPart& part = *mSmasher->GetPart(0);
  mHooks.mReplay.mMode = kReplayPlaying;
  part.SetReplayChannel(kPartChannel);
  part.ReplayBeginPlayback(0);
  EXPECT_TRUE(part.IsLoose());
  EXPECT_TRUE(part.mbRemoveAfterPlayback);
  EXPECT_FALSE(part.ReplaySeek(0)) << "nothing was recorded";
  // The recorder's reset ends playback.
  part.SetReplayChannel(-1);
  EXPECT_FALSE(part.IsLoose());
  EXPECT_FALSE(part.mbRemoveAfterPlayback);
  EXPECT_FALSE(Drawn(part.mModel));
  mHooks.mReplay.mMode = kReplayLive;
}

TEST_F(SmasherReplayTest, RemovalsAreLoggedOnceAndAFullSegmentRecordsNothing) {
  SmasherPart& part = *mSmasher->GetPart(1);
  mSmasher->Smash(nullptr, nullptr, {0, 0, 0}, {0, 0, 0});
  part.Remove(false);
  ASSERT_EQ(mHooks.mReplay.mRemovals.size(), 1u);
  EXPECT_EQ(mHooks.mReplay.mRemovals[0], &part);
  EXPECT_TRUE(part.mbRemovalLogged);
  // A logged part does not age while the recorder may still show it.
  part.BreakLoose({0, 0, 0}, {0, 0, 0}, false);
  part.mAge = 0.0f;
  part.PrePhysics(100.0f);
  EXPECT_TRUE(part.IsLoose());
  part.Remove(true);
  EXPECT_FALSE(part.mbRemovalLogged);

  mHooks.mReplay.mbFull = true;
  part.SetReplayChannel(kPartChannel);
  part.ReplayBeginRecording(0);
  part.ReplayRecordFrame(1.0f, 1);
  EXPECT_EQ(part.mpFirstRecord, nullptr);
  EXPECT_EQ(part.mpCurrentRecord, nullptr);
  part.ReplayPlayFrame(0.5f);
  EXPECT_FALSE(part.ReplaySeek(1));
}

}  // namespace
