// Pedestrians: lending bodies by camera distance, reactions to vehicles
// (road-kill bonus, jump aside, throw), the ragdoll's time, the manager's
// pools and refusals, and the replay track across a hit.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WorldFakes.h"
#include "WorldSound.h"
#include "anim/Ragdoll.h"
#include "world/ObjectList.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

using namespace world_fakes;
using world_sound::WorldSound;

// Centre and half sizes: x and z run from -5 to 5 and y from 0 to 2. The jump target test relies
// on the edge at x = 5.
const cOBBox kBox{{0.0f, 1.0f, 0.0f}, kMatrix33Identity, {5.0f, 1.0f, 5.0f}};

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class PedestrianTest : public ContentFolderTest {
 protected:
  // Some tests call TearDown and SetUp themselves to get a new manager for each case, so this must
  // work repeatedly on the same fixture. The random sequence is reset to make the pedestrians'
  // choices repeat from test to test.
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    ResetPedestrianRandom();
    mManager = std::make_unique<PedestrianManager>();
    // The player slot holds a pointer to mVehicle, so later changes to the body are seen without
    // adding the player again. It starts 100 units away, out of reach of the pedestrians'
    // reactions.
    mHooks.mPlayers.Add(0, PlayerHooks::kControllerPad, &mVehicle);
    mVehicle.mPosition = {100.0f, 0.0f, 0.0f};
    mVehicle.mLinearVelocity = {0.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    // Taken down in the opposite order to SetUp: the manager goes first, while the object lists
    // and the content folder still exist.
    mManager.reset();
    ObjectList::DeleteAutoDeleteEntities();
    ContentFolderTest::TearDown();
  }
  // The game's sound, with no cues: its decisions show in its recorded
  // events and rate timers.
  std::unique_ptr<WorldSound> StartSound() {
    // The lambda captures the fixture, so the sound must not outlive the test. The caller has to
    // hold the returned pointer for as long as events are to be recorded.
    return std::make_unique<WorldSound>([this](const std::string& path, const std::string& bytes) { Put(path, bytes); },
                                        "");
  }

  // An area of count pedestrians with that many bodies of one model.
  PedestrianArea* MakeArea(int32_t count, int32_t bodies) {
    // The order matters: without a model there are no bodies, and with neither AddArea refuses.
    // CreatePedestrians also refuses while a body is lent, so call this before a frame lends one.
    // The checks are EXPECT because ASSERT needs a function that returns void.
    if (mManager->GetModelCount() == 0) mManager->AddModel(nullptr, 0, false);
    EXPECT_TRUE(mManager->CreatePedestrians(bodies));
    EXPECT_TRUE(mManager->AddArea(kBox, count));
    return mManager->GetArea(mManager->GetAreaCount() - 1);
  }
  void Camera(const cVector3& eye, const cVector3& forward) { mHooks.mViewports.mCameras = {{eye, forward}}; }
  // Pedestrians update first and the manager, which lends the bodies, after them. With dt = 0 the
  // reactions still run but no time passes, so timers can be compared with their starting values.
  void Frame(float dt = 1.0f / 30.0f) {
    for (int32_t a = 0; a < mManager->GetAreaCount(); ++a) {
      const PedestrianArea& area = *mManager->GetArea(a);
      for (int32_t i = 0; i < area.GetCount(); ++i) area.GetPedestrian(i)->Update(dt);
    }
    mManager->Update();
  }
  // The one pedestrian of a fresh area at the origin holding a body, the
  // camera 10 units off so that it thinks.
  Pedestrian* Lent() {
    // Two camera positions are needed. A body is lent at 55 units but would not be at 10, whereas
    // a pedestrian that already holds one keeps it when the camera comes close. No frame runs
    // after the second move, so the caller's next Frame is the first at 10 units.
    Pedestrian* pedestrian = MakeArea(1, 1)->GetPedestrian(0);
    pedestrian->PlaceAt({0.0f, 0.0f, 0.0f});
    Camera({55.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_TRUE(pedestrian->IsActive());
    Camera({10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    return pedestrian;
  }
  void Vehicle(const cVector3& at, const cVector3& velocity) {
    mVehicle.mPosition = at;
    mVehicle.mLinearVelocity = velocity;
  }

  // Declared before the manager, so the hooks and the vehicle exist before it and are destroyed
  // after it.
  HookScope mHooks;
  cPhysicsBody mVehicle;
  std::unique_ptr<PedestrianManager> mManager;
};

TEST_F(PedestrianTest, BodiesAreLentOnlyBetweenFiftyAndSixtyUnitsFromACamera) {
  struct Case {
    float distance;
    bool behind;
    bool lent;
  };
  // Behind the camera the window is narrower: 50.5 is still lent but 59 is not, although 59 lies
  // inside the range that applies in front.
  const Case cases[] = {
      {49.0f, false, false}, {55.0f, false, true}, {50.5f, true, true}, {59.0f, true, false}, {61.0f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // The framework has already run SetUp, so each case first takes that state down. Its own
    // TearDown after the test matches the last SetUp here.
    TearDown();
    SetUp();
    Pedestrian* pedestrian = MakeArea(1, 1)->GetPedestrian(0);
    pedestrian->PlaceAt({0.0f, 0.0f, 0.0f});
    // The camera stands on the positive x axis. Looking along -x it faces the pedestrian at the
    // origin, along +x it has its back to it.
    Camera({c.distance, 0.0f, 0.0f}, {c.behind ? 1.0f : -1.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_EQ(pedestrian->IsBehindAllCameras(), c.behind);
    EXPECT_EQ(pedestrian->IsActive(), c.lent);
    EXPECT_EQ(mHooks.mDrawList.mListed.size(), c.lent ? 1u : 0u);
  }
}

TEST_F(PedestrianTest, TheFarthestUnseenBodyMovesToTheChosenPedestrianInOneFrame) {
  PedestrianArea* area = MakeArea(3, 1);
  Pedestrian* near = area->GetPedestrian(0);
  Pedestrian* far = area->GetPedestrian(1);
  Pedestrian* waiting = area->GetPedestrian(2);
  near->PlaceAt({0.0f, 0.0f, 0.0f});
  far->PlaceAt({0.0f, 0.0f, 0.0f});
  waiting->PlaceAt({0.0f, 0.0f, -200.0f});
  Camera({55.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  // Near and far both stand 55 units from the camera and compete for the single body; the first in
  // the area gets it. Waiting is over 200 units away.
  Frame();
  ASSERT_TRUE(near->IsActive());
  ASSERT_FALSE(far->IsActive());
  // The holder comes closer but is not drawn; another enters the window.
  far->PlaceAt({-60.0f, 0.0f, 0.0f});
  waiting->PlaceAt({0.0f, 0.0f, 0.0f});
  near->PlaceAt({20.0f, 0.0f, 0.0f});
  // Now near is 35 units away, far 115 and waiting 55, so waiting alone is in the window. The body
  // must pass straight from near to waiting, and the free count of 0 shows it is not left over.
  Frame();
  EXPECT_FALSE(near->IsActive());
  EXPECT_TRUE(waiting->IsActive());
  EXPECT_EQ(mManager->GetFreeCharacterCount(), 0);
}

TEST_F(PedestrianTest, RoadKillIsScoredOnlyInsideOneAndAHalfUnits) {
  const std::unique_ptr<WorldSound> sound = StartSound();
  Pedestrian* pedestrian = Lent();
  // With an empty ragdoll pool the pedestrian cannot be thrown, so the reaction has to be the
  // jump.
  mManager->CreatePedestrianRagdolls(0);
  Vehicle({-1.5f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  Frame(0.0f);
  EXPECT_TRUE(mHooks.mPlayers.mSlots[0].mComboScores.empty());
  Vehicle({-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  Frame(0.0f);
  ASSERT_EQ(mHooks.mPlayers.mSlots[0].mComboScores.size(), 1u);
  EXPECT_EQ(mHooks.mPlayers.mSlots[0].mComboScores[0], (std::vector<int32_t>{7, 0x0707, -1}));
  // The frame took no time, so the cooldown still has its full starting value.
  EXPECT_FLOAT_EQ(pedestrian->GetRoadKillCooldown(), 2.0f);
  EXPECT_EQ(pedestrian->GetPedState(), Pedestrian::kJumpingAside);
  bool scared = false;
  for (const auto& [kind, line] : sound->Events())
    scared = scared || ((kind == kSoundEventMalePedSpeech || kind == kSoundEventFemalePedSpeech) && line == 0);
  EXPECT_TRUE(scared) << "the scared cry of the jump";
}

TEST_F(PedestrianTest, OnlyAFastVehicleHeadingAtItWithAFreeRagdollThrowsIt) {
  struct Case {
    const char* name;
    float speed;
    bool allowed;
    int32_t ragdolls;
    int32_t state;
  };
  // The first row meets all conditions and each other row breaks one. A speed of exactly 5.0 is
  // not enough: the throw needs more.
  const Case cases[] = {
      {"fast", 10.0f, true, 3, Pedestrian::kRagdolled},
      {"at 5.0", 5.0f, true, 3, Pedestrian::kJumpingAside},
      {"not allowed", 10.0f, false, 3, Pedestrian::kJumpingAside},
      {"no ragdolls", 10.0f, true, 0, Pedestrian::kJumpingAside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Pedestrian* pedestrian = Lent();
    // Set after Lent, on the manager that SetUp has just made; settings from the previous case are
    // gone with the old one.
    mManager->SetRagdollsAllowed(c.allowed);
    mManager->CreatePedestrianRagdolls(c.ragdolls);
    Vehicle({-1.0f, 1.0f, 0.0f}, {c.speed, 0.0f, 0.0f});
    Frame(0.0f);
    EXPECT_EQ(pedestrian->GetPedState(), c.state);
    EXPECT_EQ(pedestrian->GetRagdoll() != nullptr, c.state == Pedestrian::kRagdolled);
    if (pedestrian->GetRagdoll() != nullptr) {
      for (const JigRagdollPart& part : pedestrian->GetRagdoll()->mParts) EXPECT_TRUE(Finite(part.mLinearVelocity));
    }
  }
}

TEST_F(PedestrianTest, AHitByAStandingVehicleGivesNoPushAndNoNaN) {
  Pedestrian* pedestrian = Lent();
  // The vehicle is at the pedestrian's own position and stands still, so both the direction
  // between them and the velocity have zero length. Normalising either without a check would
  // divide 0 by 0. HitByVehicle is called directly because a standing vehicle would not cause a
  // throw by itself.
  Vehicle({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  pedestrian->HitByVehicle(mManager->TakeFreeRagdoll(), 0);
  ASSERT_NE(pedestrian->GetRagdoll(), nullptr);
  for (const JigRagdollPart& part : pedestrian->GetRagdoll()->mParts) {
    EXPECT_TRUE(Finite(part.mPosition));
    EXPECT_EQ(part.mLinearVelocity.LengthSquared(), 0.0f);
  }
}

TEST_F(PedestrianTest, AThrownPedestrianLiesWhileDrawnAndGetsUpASecondAfter) {
  Pedestrian* pedestrian = Lent();
  Vehicle({-1.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
  Frame(0.0f);
  ASSERT_EQ(pedestrian->GetPedState(), Pedestrian::kRagdolled);
  Vehicle({100.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  // The drawn flag is set by hand, since nothing is rendered here.
  pedestrian->GetCharacter()->mInstance.mDrawnThisFrame = 1;
  // These frames add up to 15 seconds, yet the ragdoll time stays at 9 while the body is drawn, so
  // it does not get up in view.
  for (int i = 0; i < 60; ++i) Frame(0.25f);
  EXPECT_EQ(pedestrian->GetPedState(), Pedestrian::kRagdolled);
  EXPECT_FLOAT_EQ(pedestrian->GetRagdollTime(), 9.0f);
  pedestrian->GetCharacter()->mInstance.mDrawnThisFrame = 0;
  // Three frames undrawn bring the time from 9 to 9.75, still lying. The two after that reach 10
  // and 10.25, by which point it must be up and the ragdoll back in the pool of three.
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  EXPECT_EQ(pedestrian->GetPedState(), Pedestrian::kRagdolled);
  Frame(0.25f);
  Frame(0.25f);
  EXPECT_NE(pedestrian->GetPedState(), Pedestrian::kRagdolled);
  EXPECT_EQ(pedestrian->GetRagdoll(), nullptr);
  EXPECT_EQ(mManager->GetFreeRagdollCount(), 3);
}

TEST_F(PedestrianTest, TheJumpTargetIsClampedIntoTheArea) {
  Pedestrian* pedestrian = Lent();
  mManager->CreatePedestrianRagdolls(0);
  // Half a unit from the edge at x = 5. The vehicle comes along +z, so the jump goes sideways
  // along x and would leave the area; x is cut to 5 and z stays 0. The camera moves too, to stay
  // 10 units away.
  pedestrian->PlaceAt({4.5f, 0.0f, 0.0f});
  Camera({14.5f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  Vehicle({4.5f, 1.0f, -1.0f}, {0.0f, 0.0f, 4.0f});
  Frame(0.0f);
  ASSERT_EQ(pedestrian->GetPedState(), Pedestrian::kJumpingAside);
  EXPECT_FLOAT_EQ(pedestrian->GetTarget().x, 5.0f);
  EXPECT_FLOAT_EQ(pedestrian->GetTarget().z, 0.0f);
}

TEST_F(PedestrianTest, AWalkingPedestrianStopsWhenAVehicleComesWithinTwoUnits) {
  Pedestrian* pedestrian = Lent();
  // Marking the clip as finished makes the pedestrian choose its next state each frame instead of
  // waiting for an animation to end. The limit of 40 frames turns a pedestrian that never walks
  // into a failure, not an endless loop.
  for (int i = 0; i < 40 && pedestrian->GetPedState() != Pedestrian::kWalking; ++i) {
    pedestrian->GetCharacter()->mbClipFinished = 1;
    Frame();
  }
  ASSERT_EQ(pedestrian->GetPedState(), Pedestrian::kWalking);
  const cVector3 at = pedestrian->GetPosition();
  // 1.9 is inside the 2 units that stop a walk but outside the 1.5 of a road kill, and the vehicle
  // stands still, so stopping is the expected reaction.
  Vehicle(at + cVector3{1.9f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  Frame();
  EXPECT_EQ(pedestrian->GetPedState(), Pedestrian::kIdle);
}

TEST_F(PedestrianTest, ManagerUsesModelsInTurnAndRefusesWhatItCannotHold) {
  for (int32_t gender : {0, 1, 2}) ASSERT_TRUE(mManager->AddModel(nullptr, gender, false));
  // Body i takes model i modulo the model count. With 3 models, bodies 0, 3 and 6 share the first
  // one.
  ASSERT_TRUE(mManager->CreatePedestrians(7));
  std::vector<int32_t> genders;
  for (int32_t i = 0; i < mManager->GetBodyCount(); ++i) genders.push_back(mManager->GetBody(i)->mGender);
  EXPECT_EQ(genders, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_TRUE(mManager->HasMan());
  EXPECT_TRUE(mManager->HasWoman());

  // Three models are present, so these two fill the table at five and the sixth is refused without
  // changing the count.
  ASSERT_TRUE(mManager->AddModel(nullptr, 0, false));
  ASSERT_TRUE(mManager->AddModel(nullptr, 0, false));
  EXPECT_FALSE(mManager->AddModel(nullptr, 0, false));
  EXPECT_EQ(mManager->GetModelCount(), PedestrianManager::kMaxModels);

  for (int32_t i = 0; i < PedestrianManager::kMaxAreas; ++i) ASSERT_TRUE(mManager->AddArea(kBox, 1));
  EXPECT_FALSE(mManager->AddArea(kBox, 1));
  EXPECT_EQ(mManager->GetAreaCount(), PedestrianManager::kMaxAreas);
}

TEST_F(PedestrianTest, NoBodiesWithoutAModelAndNoNewPoolWhileBodiesAreLent) {
  EXPECT_FALSE(mManager->CreatePedestrians(4));
  EXPECT_EQ(mManager->GetBodyCount(), 0);
  EXPECT_FALSE(mManager->AddArea(kBox, 3));
  EXPECT_EQ(mManager->GetAreaCount(), 0);

  Pedestrian* pedestrian = Lent();
  // The lent body is held by pointer. Replacing the pool now would leave the pedestrian pointing
  // at a deleted body, so the call must refuse and leave the old pool as it was.
  EXPECT_FALSE(mManager->CreatePedestrians(2));
  EXPECT_EQ(pedestrian->GetCharacter(), mManager->GetBody(0));
  EXPECT_EQ(mManager->GetBodyCount(), 1);
}

TEST_F(PedestrianTest, RagdollPoolIsReplacedAndAFullPoolDeletesWhatComesBack) {
  EXPECT_EQ(mManager->GetFreeRagdollCount(), PedestrianManager::kDefaultRagdolls);
  mManager->CreatePedestrianRagdolls(1);
  // A taken ragdoll belongs to the caller until it is given back. The pool's capacity is 1, so a
  // second request gets null.
  Ragdoll* taken = mManager->TakeFreeRagdoll();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(mManager->TakeFreeRagdoll(), nullptr);
  mManager->GiveBackRagdoll(taken);
  mManager->GiveBackRagdoll(new Ragdoll(GetWorldJigPhysics()));  // beyond the capacity: deleted
  EXPECT_EQ(mManager->GetFreeRagdollCount(), 1);
}

TEST_F(PedestrianTest, ClearRegionTakesBodiesFromPedestriansInTheBox) {
  Pedestrian* pedestrian = Lent();
  // The box centred 3 units away misses and the one 2 units away hits, though at this size neither
  // contains the origin. The pedestrian therefore counts with some extent around its position, not
  // as a point.
  mManager->ClearRegion({3.0f, 0.0f, 0.0f}, kMatrix33Identity, {0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(pedestrian->IsActive());
  mManager->ClearRegion({2.0f, 0.0f, 0.0f}, kMatrix33Identity, {0.5f, 0.5f, 0.5f});
  EXPECT_FALSE(pedestrian->IsActive());
  EXPECT_EQ(mManager->GetFreeCharacterCount(), 1);
}

// Every frame the manager asks for a one-shot or a line; the sound system's
// rate timers limit how often they really play, so each ask spends one.
TEST_F(PedestrianTest, TheOnlyActivePedestrianSpeaksEveryFrame) {
  const std::unique_ptr<WorldSound> sound = StartSound();
  Lent();
  for (int frame = 0; frame < 2; ++frame) {
    // Runs out the timers left by the previous frame, including the one inside Lent. Otherwise a
    // running timer could hide whether this frame asked for a sound.
    sound->RunOutTimers();
    Frame();
    EXPECT_EQ(sound->RunningTimers(), 1) << frame;
  }
  EXPECT_TRUE(sound->Events().empty()) << "no cries";
}

// ---- The replay track ----

class PedestrianReplayTest : public PedestrianTest {
 protected:
  // Records 0 and 1 animated, the hit, records 2 and 3 as a ragdoll.
  Pedestrian* RecordAcrossAHit() {
    Pedestrian* pedestrian = Lent();
    pedestrian->SetReplayChannel(1);
    // Beginning the recording already writes record 0; each ReplayRecordFrame call then appends
    // one more.
    pedestrian->ReplayBeginRecording(0);
    pedestrian->ReplayRecordFrame(1.0f, 1);
    Vehicle({-1.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    Frame(0.0f);
    EXPECT_EQ(pedestrian->GetPedState(), Pedestrian::kRagdolled);
    // Saved straight after the hit. No frame runs between here and records 2 and 3, so both hold
    // this same pose and playback can be compared with it.
    mHitPart0 = pedestrian->GetRagdoll()->mParts[0].mPosition;
    pedestrian->ReplayRecordFrame(1.0f, 2);
    pedestrian->ReplayRecordFrame(1.0f, 3);
    return pedestrian;
  }
  cVector3 mHitPart0{0.0f, 0.0f, 0.0f};
};

TEST_F(PedestrianReplayTest, PlaybackIsAnimatedUpToTheHitAndARagdollFromThere) {
  Pedestrian* pedestrian = RecordAcrossAHit();
  std::vector<bool> ragdoll;
  for (const PedPoseRecord* r = pedestrian->GetFirstRecord(); r != nullptr; r = r->mpNext)
    ragdoll.push_back(r->mpRagdoll != nullptr);
  EXPECT_EQ(ragdoll, (std::vector<bool>{false, false, true, true}));

  mHooks.mReplay.mMode = kReplayPlaying;
  // Playback starts from record 0, which is animated, so the ragdoll still held from the live hit
  // has to be given up.
  pedestrian->ReplayBeginPlayback(0);
  EXPECT_EQ(pedestrian->GetRagdoll(), nullptr);
  pedestrian->ReplayPlayFrame(0.0f);
  EXPECT_EQ(pedestrian->GetCharacter()->mAnim.mBlendMode, Pedestrian::kPlaybackAnimated);
  ASSERT_TRUE(pedestrian->ReplaySeek(2));
  // Records 2 and 3 are equal, so the part must lie at the saved position even when played between
  // them. The zero velocity below shows that the pose is placed from the record without the push
  // of the hit.
  pedestrian->ReplayPlayFrame(0.5f);
  ASSERT_NE(pedestrian->GetRagdoll(), nullptr);
  EXPECT_EQ(pedestrian->GetCharacter()->mAnim.mBlendMode, Pedestrian::kPlaybackRagdoll);
  const cVector3 d = pedestrian->GetRagdoll()->mParts[0].mPosition - mHitPart0;
  EXPECT_LT(d.Length(), 1e-4f);
  EXPECT_EQ(pedestrian->GetRagdoll()->mParts[3].mLinearVelocity.LengthSquared(), 0.0f);
}

TEST_F(PedestrianReplayTest, ARagdollRecordWithoutAFreeRagdollPlaysAsTheAnimatedBody) {
  Pedestrian* pedestrian = RecordAcrossAHit();
  mHooks.mReplay.mMode = kReplayPlaying;
  pedestrian->ReplayBeginPlayback(0);
  // Emptied after playback has begun, so that none is free when record 3 asks for a ragdoll. The
  // pedestrian must then fall back to its animated body, near where the ragdoll lay.
  mManager->CreatePedestrianRagdolls(0);
  ASSERT_TRUE(pedestrian->ReplaySeek(3));
  pedestrian->ReplayPlayFrame(0.0f);
  EXPECT_EQ(pedestrian->GetRagdoll(), nullptr);
  EXPECT_EQ(pedestrian->GetCharacter()->mAnim.mBlendMode, Pedestrian::kPlaybackAnimated);
  // The root lies 0.3 below the first part, turned with it.
  EXPECT_LT((pedestrian->GetPosition() - mHitPart0).Length(), 0.31f);
  EXPECT_TRUE(Finite(pedestrian->GetPosition()));
}

TEST_F(PedestrianReplayTest, RecordsOfAPedestrianWithoutABodyHoldNoPose) {
  // No camera is set and no frame runs, so no body is ever lent. The records are still written and
  // linked, which keeps their numbering in step, but both pose pointers are null and a reader has
  // to check them.
  Pedestrian* pedestrian = MakeArea(1, 1)->GetPedestrian(0);
  pedestrian->SetReplayChannel(2);
  pedestrian->ReplayBeginRecording(0);
  pedestrian->ReplayRecordFrame(1.0f, 1);
  const PedPoseRecord* first = pedestrian->GetFirstRecord();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->mpNext, nullptr);
  EXPECT_EQ(first->mpAnimated, nullptr);
  EXPECT_EQ(first->mpRagdoll, nullptr);
  EXPECT_EQ(first->mpNext->mpAnimated, nullptr);
}

}  // namespace
