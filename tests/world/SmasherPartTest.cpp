// Smasher parts: the box and sphere volumes built from a part's points, the
// speeds a part breaks loose with, the visible limit shared by every
// smasher, expiry while unseen, the shard sound, an empty body pool, and a
// part whose model or points are unusable.
#include "world/SmasherPart.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "WorldSound.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/SmashPartCollisionVolume.h"
#include "physics/sim/SmashBodyPool.h"
#include "render/mesh/Mesh.h"
#include "support/DebugCapture.h"

namespace {

using namespace smasher_world;
using world_fakes::PointFiles;
using world_sound::WorldSound;

// Fixture for a single part that stands free of any smasher. Make builds the part from a list of
// points and keeps ownership in mParts, so the tests work with plain pointers that stay good until
// TearDown. Remove ends a part's loose state but does not delete it.
class SmasherPartTest : public SmasherWorldTest {
 protected:
  // The base fixture goes first, since the model file and the intact instance are laid on top of
  // the world it sets up. The model is a unit cube round its own origin.
  void SetUp() override {
    SmasherWorldTest::SetUp();
    mModels.GetSearchPaths().AddPath(".");
    PutFile("p_part1part.rom", BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
    mIntact.mMatrix = kMatrix33Identity;
    mIntact.mPosition = {10, 0, 0};
  }
  // The parts are deleted while the base fixture's world still stands. Left to the destructor of
  // mParts, they would go after the base TearDown had run.
  void TearDown() override {
    mParts.clear();
    SmasherWorldTest::TearDown();
  }

  // Part 1 of "p" from the points, the intact instance at (10, 0, 0).
  SmasherPart* Make(const std::vector<cVector3>& points, bool forceBox = false, bool noCentral = false,
                    float centralScale = 1.0f, bool collision = true, const std::vector<std::string>& extra = {}) {
    // The point set lives just for this call, while the spec also points at mIntact, which lives
    // as long as the fixture.
    auto set = std::make_unique<PointFiles::Points>();
    // Point names count from 1, and so does the part number in them: index 0 in the spec goes with
    // "part1point1", "part1point2" and so on.
    for (size_t i = 0; i < points.size(); ++i)
      set->mPoints.emplace_back("part1point" + std::to_string(i + 1), points[i]);
    // Extra names act as flags. Their position is a dummy and does not enter the centroid or the
    // sphere count, as the "part1nocentralsphere" case below shows with its four spheres.
    for (const std::string& name : extra) set->mPoints.emplace_back(name, cVector3(0, 0, 0));
    // The 5.0f is the life in seconds that the expiry test counts out, and the 7 is the shard cue
    // that the sound test listens for.
    const SmasherPartSpec spec{"p", 0, set.get(), &mIntact, 5.0f, 7, forceBox, noCentral, centralScale, collision};
    // Create gives null for a part it cannot use. Such a result is passed on to the test and not
    // stored.
    SmasherPart* part = SmasherPart::Create(spec);
    if (part != nullptr) mParts.emplace_back(part);
    return part;
  }
  // The two points are symmetric about the origin, so the centroid is zero and the part rests
  // exactly at the intact instance's (10, 0, 0). With no central sphere it has just the two point
  // spheres.
  SmasherPart* Cube() { return Make({{-0.5f, 0, 0}, {0.5f, 0, 0}}, false, true); }

  ModelInstance mIntact;
  std::vector<std::unique_ptr<SmasherPart>> mParts;
};

TEST_F(SmasherPartTest, AForceBoxTakesItsAxesFromTheFirstCorner) {
  // A 2 x 1 x 0.5 box, first corner at the origin.
  const std::vector<cVector3> corners = Corners({0, 0, 0}, {2, 1, 0.5f});
  SmasherPart* part = Make(corners, true);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->mpBoxVolume, nullptr);
  EXPECT_EQ(part->mpVolume, part->mpBoxVolume);
  EXPECT_EQ(part->mpSphereSet, nullptr);
  // Shortest edge from the first point, then the next, then across.
  const cVector3& half = part->mpBoxVolume->mHalfExtents;
  // Each half extent is half an edge plus a margin of 0.05: 0.5 / 2 + 0.05 = 0.3, 1 / 2 + 0.05 =
  // 0.55 and 2 / 2 + 0.05 = 1.05.
  EXPECT_NEAR(half.x, 0.3f, 1e-5f);
  EXPECT_NEAR(half.y, 0.55f, 1e-5f);
  EXPECT_NEAR(half.z, 1.05f, 1e-5f);
  // The shortest edge runs along z, the next along y and the longest along x, so the rows come out
  // in that order. Absolute values are compared because an axis may point either way.
  const cMatrix33& axes = part->mpBoxVolume->mLocalRotation;
  EXPECT_NEAR(std::fabs(axes.row[0].z), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(axes.row[1].y), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(axes.row[2].x), 1.0f, 1e-5f);
  // The part's centre is the centroid of its points, in the intact frame.
  EXPECT_NEAR((part->mRestPosition - cVector3(11, 0.5f, 0.25f)).Length(), 0.0f, 1e-5f);
  // The offset leads from the centroid back to the model's origin. The centroid (1, 0.5, 0.25)
  // added to the intact position gives the rest position above, and its negative is this offset.
  EXPECT_EQ(part->mCentreOffset, cVector3(-1, -0.5f, -0.25f));
  EXPECT_EQ(part->GetCollisionVolume(), part->mpVolume);
}

// A failed box is no failed part: the part is still made, with one sphere for each point. The
// central sphere is turned off here so that the count equals the number of points, and eight equal
// points still give eight spheres.
TEST_F(SmasherPartTest, AForceBoxWithoutABoxFallsBackToSpheres) {
  const struct {
    const char* mWhy;
    std::vector<cVector3> mPoints;
  } cases[] = {
      {"coplanar corners", Corners({0, 0, 0}, {2, 0, 1})},
      {"fewer than eight points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}},
      {"all points in one", std::vector<cVector3>(8, cVector3(1, 1, 1))},
  };
  for (const auto& c : cases) {
    SmasherPart* part = Make(c.mPoints, true, true);
    ASSERT_NE(part, nullptr) << c.mWhy;
    EXPECT_EQ(part->mpBoxVolume, nullptr) << c.mWhy;
    ASSERT_NE(part->mpSphereSet, nullptr) << c.mWhy;
    EXPECT_EQ(part->mpSphereSet->mCount, static_cast<int32_t>(c.mPoints.size())) << c.mWhy;
  }
  // The flag can come from the point file as well.
  SmasherPart* byPoint = Make(Corners({0, 0, 0}, {2, 1, 0.5f}), false, false, 1.0f, true, {"part1forcebox"});
  // The forceBox argument was false, so the box can come from the extra name alone.
  ASSERT_NE(byPoint, nullptr);
  EXPECT_NE(byPoint->mpBoxVolume, nullptr);
}

// The centroid of the four points is (0.25, 0.25, 0.25), and sphere centres are stored relative to
// it. Point spheres come first, in the order of the points, and the central one is last.
TEST_F(SmasherPartTest, TheCentralSphereSpansTheSmallestSize) {
  const std::vector<cVector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const struct {
    float mScale;
    bool mbNoCentral;
    std::vector<std::string> mExtra;
    int32_t mSpheres;
  } cases[] = {
      {1.0f, false, {}, 5},
      {0.1f, false, {}, 4},  // radius 0.06 is too small
      {1.0f, true, {}, 4},
      {1.0f, false, {"part1nocentralsphere"}, 4},
  };
  for (const auto& c : cases) {
    SmasherPart* part = Make(points, false, c.mbNoCentral, c.mScale, true, c.mExtra);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->mpSphereSet, nullptr);
    const CollisionSphereSet& set = *part->mpSphereSet;
    ASSERT_EQ(set.mCount, c.mSpheres) << c.mScale;
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(set.mpLocal[i].radius, 0.1f);
      EXPECT_EQ(set.mpLocal[i].centre, points[static_cast<size_t>(i)] - cVector3(0.25f, 0.25f, 0.25f));
    }
    if (c.mSpheres == 5) {
      // The points span 1 on each axis, and the 0.1 spheres widen that to 1.2, half of which is
      // 0.6 at scale 1. The sphere sits at the middle of the span, (0.5, 0.5, 0.5), which is 0.25
      // per axis away from the centroid.
      EXPECT_NEAR(set.mpLocal[4].radius, 0.6f, 1e-5f);
      EXPECT_NEAR((set.mpLocal[4].centre - cVector3(0.25f, 0.25f, 0.25f)).Length(), 0.0f, 1e-5f);
    }
  }
}

// Collision turned off wins over a forced box: the part exists, but code that asks for its volume
// must be ready for null.
TEST_F(SmasherPartTest, WithoutCollisionAPartHasNoVolume) {
  SmasherPart* part = Make({{0, 0, 0}, {1, 0, 0}}, true, false, 1.0f, false);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->mpVolume, nullptr);
  EXPECT_EQ(part->GetCollisionVolume(), nullptr);
}

TEST_F(SmasherPartTest, UnusablePartsAreLeftOutWithAMessage) {
  DebugCapture capture;
  const float nan = std::nanf("");
  EXPECT_EQ(Make({}), nullptr);
  EXPECT_TRUE(capture.Contains("has no points"));
  EXPECT_EQ(Make({{0, 0, 0}, {nan, 0, 0}}), nullptr);
  // 1e30 is finite, so a test for NaN alone would let it through; a position must also lie within
  // a usable range.
  EXPECT_EQ(Make({{1e30f, 0, 0}}), nullptr);
  EXPECT_TRUE(capture.Contains("not a usable position"));
  capture.Clear();
  PutFile("p_part1part.rom", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'});
  // The purge keeps a model left over from the calls above from standing in for the file that was
  // just overwritten.
  mModels.PurgeUnreferenced();
  EXPECT_EQ(Make({{0, 0, 0}}), nullptr);
  EXPECT_TRUE(capture.Contains("part model 'p_part1part.rom' failed to load"));
}

TEST_F(SmasherPartTest, BreakLooseSpeedsFallOffWithDistanceAndSpinIsLimited) {
  // The part's centre rests at (10, 0, 0).
  const cVector3 rest{10, 0, 0};
  const struct {
    cVector3 mVelocity;
    cVector3 mCentre;
    cVector3 mLinear;
    float mSpin;
  } cases[] = {
      {{4, 0, 0}, rest, {6, 0, 0}, 0.0f},                               // at the centre: 1.5 v, no spin
      {{4, 0, 0}, rest - cVector3(0, 2, 0), {0, 0, 0}, 0.5f},           // 2 units away: no push
      {{4, 0, 0}, rest - cVector3(0, 1, 0), {3, 0, 0}, 0.5f},           // k = 0.75; spin 4 capped at 0.5
      {{10, 0, 0}, rest - cVector3(0, 1, 0), {7.5f, 0, 0}, 1.0f},       // spin capped at 1.0
      {{0.5f, 0, 0}, rest - cVector3(0, 1, 0), {0.375f, 0, 0}, 0.15f},  // spin 0.5 capped at 0.15
  };
  for (const auto& c : cases) {
    SmasherPart* part = Cube();
    ASSERT_NE(part, nullptr);
    part->BreakLoose(c.mVelocity, c.mCentre, false);
    ASSERT_TRUE(part->IsLoose());
    const cPhysicsBody& body = *part->mpHeldBody;
    EXPECT_NEAR((body.mLinearVelocity - c.mLinear).Length(), 0.0f, 1e-4f) << c.mCentre.y;
    EXPECT_NEAR(body.mAngularVelocity.Length(), c.mSpin, 1e-4f) << c.mCentre.y;
    // The velocity is along x and the arm along y, so their cross product, and with it the spin,
    // has a z component alone.
    EXPECT_NEAR(body.mAngularVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(body.mAngularVelocity.y, 0.0f, 1e-6f);
    EXPECT_TRUE(part->IsLive());
    EXPECT_TRUE(ObjectList::IsInList(part, ObjectList::kPhysicalDynamic));
    EXPECT_TRUE(ObjectList::IsInList(part, ObjectList::kRender));
    EXPECT_EQ(mHooks.mDrawList.mListed.count(&part->mModel), 1u);
    // The part is taken out before the next round, so that it gives up its place among the drawn
    // parts.
    part->Remove(false);
  }
}

TEST_F(SmasherPartTest, NoMoreThanSeventyLoosePartsAreDrawnAcrossSmashers) {
  // The object lists are started again with capacities of this test's own, because 72 parts are
  // loose at the same time.
  ObjectList::Shutdown();
  ASSERT_TRUE(ObjectList::Init(400, 400, 400, 400, 50, 400, 550, 400, 400, 80, 400, 400));
  std::vector<SmasherPart*> parts;
  for (int i = 0; i < SmasherPart::kVisibleLimit + 2; ++i) parts.push_back(Cube());
  for (SmasherPart* part : parts) part->BreakLoose({0, 1, 0}, {0, 0, 0}, false);
  EXPECT_EQ(SmasherPart::sVisibleCount, 70);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kRender), 70);
  // Parts claim their places in the order they break loose, so index 70 is the first one over the
  // limit.
  SmasherPart* hidden = parts[70];
  EXPECT_TRUE(hidden->IsLoose());
  EXPECT_TRUE(ObjectList::IsInList(hidden, ObjectList::kPhysical)) << "simulated though not drawn";
  EXPECT_FALSE(ObjectList::IsInList(hidden, ObjectList::kRender));

  // A freed place is not handed to a part that is already loose. The hidden part has to be removed
  // and broken loose again before it is drawn.
  parts[0]->Remove(false);
  EXPECT_EQ(SmasherPart::sVisibleCount, 69);
  hidden->Remove(false);
  EXPECT_EQ(SmasherPart::sVisibleCount, 69) << "an undrawn part was never counted";
  hidden->BreakLoose({0, 1, 0}, {0, 0, 0}, false);
  EXPECT_TRUE(ObjectList::IsInList(hidden, ObjectList::kRender)) << "room again after a removal";
  EXPECT_EQ(SmasherPart::sVisibleCount, 70);

  // The counter never goes below 0, whatever it was told.
  SmasherPart::sVisibleCount = 0;
  // This part is still drawn and would count down from 0, which must stop at 0. The counter is
  // static and outlives the parts, so a negative value would raise the limit for later ones.
  parts[1]->Remove(false);
  EXPECT_EQ(SmasherPart::sVisibleCount, 0);
  for (SmasherPart* part : parts) part->Remove(true);
}

TEST_F(SmasherPartTest, ALoosePartExpiresOnlyWhileUnseen) {
  SmasherPart* part = Cube();
  ASSERT_NE(part, nullptr);
  part->BreakLoose({1, 0, 0}, {0, 0, 0}, false);
  // Counted after the break, with this part's body already taken, so the expiry must bring the
  // count up by exactly one.
  const int32_t pooled = GetSmashBodyPool().GetCount();
  // Drawn in this frame: it never ages.
  part->mModel.mDrawnThisFrame = 1;
  part->mModel.mFrameStamp = Renderer::GetFrameNumber();
  // 600 steps of 0.125 s are 75 s, fifteen times the life, and the age must still be 0.
  for (int i = 0; i < 600; ++i) part->PrePhysics(0.125f);
  EXPECT_TRUE(part->IsLoose());
  EXPECT_EQ(part->mAge, 0.0f);
  // Drawn in the last frame shown: the physics of the next runs before it is
  // drawn, and the part is still in view.
  part->mModel.mFrameStamp = Renderer::GetFrameNumber() - 1;
  for (int i = 0; i < 600; ++i) part->PrePhysics(0.125f);
  EXPECT_TRUE(part->IsLoose());
  EXPECT_EQ(part->mAge, 0.0f);
  // Unseen (drawn in another frame, or not at all) it goes after its life.
  part->mModel.mFrameStamp = Renderer::GetFrameNumber() + 1;
  // 0.125 is exact in binary, so 40 steps add up to exactly 5.0. The life has to be exceeded,
  // which the next step does with 5.125.
  for (int i = 0; i < 40; ++i) part->PrePhysics(0.125f);
  EXPECT_TRUE(part->IsLoose()) << "5 s is the life, not yet over";
  part->PrePhysics(0.125f);
  EXPECT_FALSE(part->IsLoose());
  EXPECT_EQ(GetSmashBodyPool().GetCount(), pooled + 1);
  EXPECT_FALSE(ObjectList::IsInList(part, ObjectList::kPhysical));
  EXPECT_EQ(part->mpBody, nullptr);
  EXPECT_EQ(part->GetState(), kEntityIdle);
  EXPECT_EQ(mHooks.mDrawList.mListed.count(&part->mModel), 0u);
}

TEST_F(SmasherPartTest, ShardSoundsGrowLouderWithTheClosingSpeed) {
  // The parts' shard cue is 7: the only one of the eight that plays tone_b.
  std::string cues;
  for (int i = 0; i < 8; ++i)
    cues += Cue("Cue" + std::to_string(i), std::string("NumberOfSounds=\"1\" SoundName1=\"") +
                                               (i == 7 ? "tone_b" : "tone_a") + "\" Type=\"1\" Volume=\"1.0\"");
  WorldSound sound([this](const std::string& path, const std::string& bytes) { Put(path, bytes); }, cues);
  const float duck = sound.System().GetDuckLevel();
  // The expected volumes are multiples of this level. At 0 they would all be 0 and the loudness
  // would not be tested.
  ASSERT_GT(duck, 0.0f);
  ASSERT_TRUE(BodyContact::InitPool(16));
  const struct {
    float mClosing;
    bool mbSound;
    float mLoudness;
  } cases[] = {{9.8f, true, 1.0f}, {3.5f, true, 0.5f}, {2.0f, false, 0.0f}, {1.9f, false, 0.0f}};
  SmasherPart* part = Cube();
  ASSERT_NE(part, nullptr);
  for (const auto& c : cases) {
    // Timers left from the round before could hold back this round's sound.
    sound.RunOutTimers();
    // Voices of earlier rounds may still be sounding, so the new ones are found by comparing with
    // this list.
    const std::vector<cSoundVoice*> before = SoundingVoices(cSoundObjectManager::kPool3D);
    part->BreakLoose({0, 0, 0}, {0, 0, 0}, false);
    cPhysicsBody& body = *part->mpHeldBody;
    // Resetting the pool takes back the contacts, and the body's own list has to be emptied as
    // well, or it would still refer to them.
    BodyContact::ResetPool();
    body.ClearContacts();
    body.SetVelocity({0, -c.mClosing, 0}, {0, 0, 0});
    // No other body means the part meets something fixed. With the normal up and no spin, the
    // closing speed is just the downward speed of the body.
    BodyContact* floor = BodyContact::Alloc(&body, nullptr);
    floor->mNormal = {0, 1, 0};
    floor->mOffset = {0, -0.5f, 0};
    floor->Commit();
    part->PostForces(1.0f / 60.0f);
    GameSoundSystem::SoundManagerUpdate();
    std::vector<cSoundVoice*> played;
    for (cSoundVoice* voice : SoundingVoices(cSoundObjectManager::kPool3D))
      if (std::find(before.begin(), before.end(), voice) == before.end()) played.push_back(voice);
    ASSERT_EQ(played.size(), c.mbSound ? 1u : 0u) << c.mClosing;
    if (c.mbSound) {
      EXPECT_EQ(played[0]->GetSample(), 1) << "tone_b: the shard cue";
      EXPECT_NEAR(played[0]->OwnParams().mVolume, duck * c.mLoudness, 1e-5f);
    }
  }
  part->Remove(true);
}

TEST_F(SmasherPartTest, AnEmptyBodyPoolLeavesPartsAtRest) {
  SmasherPart* part = Cube();
  ASSERT_NE(part, nullptr);
  // Acquire gives null once the pool is empty, which ends the loop. The bodies are kept so that
  // they can be handed back below.
  std::vector<cPhysicsBody*> taken;
  while (cPhysicsBody* body = GetSmashBodyPool().Acquire()) taken.push_back(body);
  part->BreakLoose({5, 0, 0}, {0, 0, 0}, false);
  EXPECT_FALSE(part->IsLoose());
  EXPECT_EQ(part->GetState(), kEntityIdle);
  EXPECT_FALSE(ObjectList::IsInList(part, ObjectList::kPhysical));
  EXPECT_EQ(SmasherPart::sVisibleCount, 0);
  for (cPhysicsBody* body : taken) GetSmashBodyPool().Release(body);
  // The failed try must leave nothing behind that blocks a later one.
  part->BreakLoose({5, 0, 0}, {0, 0, 0}, false);
  EXPECT_TRUE(part->IsLoose());
  part->Remove(true);
}

TEST_F(SmasherPartTest, PlaybackBreaksNothingLooseUnlessForced) {
  SmasherPart* part = Cube();
  ASSERT_NE(part, nullptr);
  // The last argument of BreakLoose is what gets a part loose during playback. The mode is set
  // back to live before the part is removed.
  mHooks.mReplay.mMode = kReplayPlaying;
  part->BreakLoose({5, 0, 0}, {0, 0, 0}, false);
  EXPECT_FALSE(part->IsLoose());
  part->BreakLoose({5, 0, 0}, {0, 0, 0}, true);
  EXPECT_TRUE(part->IsLoose());
  mHooks.mReplay.mMode = kReplayLive;
  part->Remove(true);
}

}  // namespace
