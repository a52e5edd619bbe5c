// Smashers: loading the "box01" fixture (parts, lights, collision, sample
// banks), smash detection by closing speed and by light bodies, the
// listener and session events, who scores, the explosion, the respawn
// rules, MoveBy, and the definitions by name.
#include "world/Smasher.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "SmasherWorld.h"
#include "WorldSound.h"
#include "anim/JigBody.h"
#include "core/files/Files.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/SmashPartCollisionVolume.h"
#include "physics/sim/SmashBodyPool.h"
#include "support/DebugCapture.h"
#include "world/SmasherPart.h"

namespace {

using namespace smasher_world;
using world_fakes::EventLog;
using world_fakes::HaloRecorder;
using world_fakes::PlayerFake;
using world_sound::WorldSound;

// Writes down the events a holder sends it.
struct Listener {
  // Bound by member pointer, one listener for each holder of the smasher. The events stay in order
  // of arrival, so tests can compare whole sequences.
  void OnEvent(int32_t event) { mEvents.push_back(event); }
  int Count(int32_t event) const {
    int n = 0;
    for (int32_t e : mEvents) n += e == event ? 1 : 0;
    return n;
  }
  std::vector<int32_t> mEvents;
};

// The given flags replace the defaults entirely, and passing 0 turns collision off. The score 250
// and text 42 come back in the combo entries that the scoring tests check.
SmasherDef Definition(float smashSpeed = 10.0f, uint32_t flags = kSmasherUseCollision) {
  SmasherDef d = kDefaultSmasherDef;
  d.mSmashSpeed = smashSpeed;
  d.mSmashDuration = 5.0f;
  d.mRespawnDelay = 10.0f;
  d.mCentralSphereScale = 1.0f;
  d.mScore = 250;
  d.mScoreText = 42;
  d.mSound = 5;
  d.mShardSound = 6;
  d.mFlags = flags;
  return d;
}

// Fixture for whole smashers made from the "box01" files. Most tests put contacts into the
// smasher's list with Touch and call PreCollide, which reads them and decides whether it breaks.
// Others call Smash directly, or step UpdateLifeState for the time after it.
class SmasherTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    PutBox01();
    ASSERT_TRUE(BodyContact::InitPool(64));
  }

  // Gives null when the smasher cannot be made. Tests that loop or check what deletion does delete
  // the result themselves.
  Smasher* Make(const SmasherDef& def = Definition(), const cVector3& at = {5, 1, 5}) {
    return Smasher::Create("box01", at, kMatrix33Identity, def);
  }

  // A contact of the other body closing on the smasher along -x at the
  // given speed, as the broadphase leaves it in the smasher's list.
  void Touch(Smasher& s, cPhysicsBody& other, float closing) {
    other.ResetToPose(s.mPosition + cVector3(1.2f, 0, 0), kMatrix33Identity);
    // Set after the pose, so that the reset cannot disturb it. Against the normal (-1, 0, 0), a
    // velocity of -closing along x gives a closing speed of exactly closing.
    other.SetVelocity({-closing, 0, 0}, {0, 0, 0});
    BodyContact* c = BodyContact::Alloc(&s.mBody, &other);
    c->mNormal = {-1, 0, 0};  // from the other body towards the smasher
    // Both offsets name the same point: 1 from the smasher's centre, and 1.2 - 0.2 = 1 from the
    // other side.
    c->mOffset = {1, 0, 0};
    c->mOtherOffset = {-0.2f, 0, 0};
    c->Commit();
  }
  // Looks at both ends of each contact, since the body whose list it is may stand on either side.
  static bool HasContactWith(const cPhysicsBody& body, const cPhysicsBody* other) {
    for (const BodyContact* c = body.mpFirstContact; c != nullptr; c = c->mpNext)
      if (c->mpOtherBody == other || c->mpBody == other) return true;
    return false;
  }

  // Who a body belongs to depends on the player it is added with, not on its name here: some tests
  // give mTraffic to a second player.
  cPhysicsBody mVehicle;
  cPhysicsBody mTraffic;
};

// Goes through what Create leaves behind, then deletes the smasher and checks that the lights and
// the draw list are given back.
TEST_F(SmasherTest, LoadingBuildsPartsLightsAndCollision) {
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsLive());
  EXPECT_TRUE(s->IsIntact());
  EXPECT_TRUE(ObjectList::IsInList(s, ObjectList::kSmashing));
  EXPECT_TRUE(ObjectList::IsInList(s, ObjectList::kPhysicalDynamic));
  EXPECT_EQ(s->GetKind(), kEntityKindSmasher);
  EXPECT_EQ(s->mNameHash, HashName("box01"));
  EXPECT_TRUE(s->mBody.IsFrozen());
  // An inverse mass of 0 makes the intact smasher immovable; a respawn brings this value back
  // after a smash.
  EXPECT_EQ(s->mBody.mInvMass, 0.0f);
  EXPECT_EQ(mHooks.mDrawList.mListed.count(&s->mModel), 1u);

  // Three parts: a force box, and two sphere parts with and without a
  // central sphere.
  ASSERT_EQ(s->GetPartCount(), 3);
  EXPECT_NE(s->GetPart(0)->mpBoxVolume, nullptr);
  ASSERT_NE(s->GetPart(1)->mpSphereSet, nullptr);
  EXPECT_EQ(s->GetPart(1)->mpSphereSet->mCount, 5);
  ASSERT_NE(s->GetPart(2)->mpSphereSet, nullptr);
  EXPECT_EQ(s->GetPart(2)->mpSphereSet->mCount, 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(s->GetPart(i)->IsLoose());

  // Five light locators, four lights, all registered.
  EXPECT_EQ(s->GetLightCount(), Smasher::kMaxLights);
  EXPECT_EQ(mHooks.mHalos.mHalos.size(), 4u);
  EXPECT_EQ(mHooks.mHalos.Registered(), 4);
  // The light is 1 above the smasher's origin in its model, so from (5, 1, 5) it comes to (5, 2,
  // 5) in the world.
  EXPECT_NEAR((HaloRecorder::Of(s->GetLight(0)).mDesc.mPosition - cVector3(5, 2, 5)).Length(), 0.0f, 1e-5f);

  // The ink's box is the collision, in the world, owned by the body.
  const CollisionVolume* volume = s->GetCollisionVolume();
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->mType, static_cast<uint32_t>(kVolumeTriMesh));
  EXPECT_EQ(volume->mpOwner, &s->mBody);
  // The bounds are in world space: from the smasher at (5, 1, 5), the box reaches 1 down to y = 0
  // and 1 across to x = 6.
  EXPECT_NEAR(volume->mBounds.min.y, 0.0f, 0.05f);
  EXPECT_NEAR(volume->mBounds.max.x, 6.0f, 0.05f);

  // The search paths of the load are gone again; the point file is freed.
  EXPECT_EQ(mModels.GetSearchPaths().GetPath(0), nullptr);
  EXPECT_EQ(mHooks.mPointFiles.mLive, 0);
  delete s;
  EXPECT_EQ(mHooks.mHalos.Registered(), 0);
  for (const HaloRecorder::Halo& h : mHooks.mHalos.mHalos) EXPECT_TRUE(h.mbDeleted);
  EXPECT_EQ(mHooks.mDrawList.mListed.size(), 0u);
}

// A failed Create must leave no object registered, which the count of 0 checks after an unknown
// name, a null name and a NaN position. A missing parts file is no failure, as the smasher is
// still made.
TEST_F(SmasherTest, WhatCannotBeLoadedIsReported) {
  DebugCapture capture;
  EXPECT_EQ(Smasher::Create("nothing", {0, 0, 0}, kMatrix33Identity, Definition()), nullptr);
  EXPECT_TRUE(capture.Contains("intact model 'nothing_intact.rom' failed to load"));
  EXPECT_EQ(Smasher::Create(nullptr, {0, 0, 0}, kMatrix33Identity, Definition()), nullptr);
  EXPECT_EQ(Smasher::Create("box01", {std::nanf(""), 0, 0}, kMatrix33Identity, Definition()), nullptr);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 0);
  // A smasher without a parts file breaks into nothing.
  mHooks.mPointFiles.mFiles.clear();
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPartCount(), 0);
}

// The definition's smash speed is 10, so 9.9 and 10.1 lie just on either side of it. With the
// ragdoll flag a body does not break it even at 50.
TEST_F(SmasherTest, TheSmashSpeedDecides) {
  const struct {
    uint32_t mFlags;
    float mClosing;
    bool mbSmashes;
  } cases[] = {
      {kSmasherUseCollision, 9.9f, false},
      {kSmasherUseCollision, 10.1f, true},
      {kSmasherUseCollision | kSmasherSmashWithRagdollOnly, 10.1f, false},
      {kSmasherUseCollision | kSmasherSmashWithRagdollOnly, 50.0f, false},
  };
  for (const auto& c : cases) {
    Smasher* s = Make(Definition(10.0f, c.mFlags));
    ASSERT_NE(s, nullptr);
    // Each round starts with an empty pool, so contacts of the smasher deleted before are not in
    // the way.
    BodyContact::ResetPool();
    Touch(*s, mTraffic, c.mClosing);
    s->PreCollide(1.0f / 60.0f);
    EXPECT_EQ(!s->IsIntact(), c.mbSmashes) << c.mClosing << " " << c.mFlags;
    EXPECT_EQ(s->GetPart(0)->IsLoose(), c.mbSmashes);
    delete s;
  }
}

// Both contacts are fast enough alone. The walk has to stop at the first, or the score, the
// smashed count and the event would come twice.
TEST_F(SmasherTest, OneSmashEndsTheWalkOfTheContacts) {
  // Two bodies close on it fast in the same substep: it breaks once.
  PlayerFake& players = mHooks.mPlayers;
  players.Add(0, PlayerFake::kControllerPad, &mVehicle);
  players.Add(1, PlayerFake::kControllerPad, &mTraffic);
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  Touch(*s, mVehicle, 20.0f);
  Touch(*s, mTraffic, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  EXPECT_FALSE(s->IsIntact());
  EXPECT_EQ(mHooks.mSession.mSmashedCount, 1);
  EXPECT_EQ(players.mSlots[0].mComboScores.size(), 1u);
  // The vehicle that touched first gets the smash, and the second player gets nothing for it.
  EXPECT_TRUE(players.mSlots[1].mComboScores.empty());
  EXPECT_EQ(EventLog::Count(kSessionEventSmasherSmashed), 1);
  delete s;
}

// There are 17 parts, each with a model and a point of its own, so that all of them could be
// loaded and the limit alone holds the count at 16.
TEST_F(SmasherTest, NoMoreThanSixteenParts) {
  std::vector<std::pair<std::string, cVector3>> points;
  for (int n = 1; n <= 17; ++n) {
    PutFile(std::string("Smashers/") + kLevel + "/box01_part" + std::to_string(n) + "part.rom",
            BoxModel({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}));
    points.emplace_back("part" + std::to_string(n) + "point1", cVector3(0, 0.1f * static_cast<float>(n), 0));
  }
  mHooks.mPointFiles.Put(kBox01Points, points);
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPartCount(), Smasher::kMaxParts);
  delete s;
}

// The contact pass sets a request on the smasher's body, and the next PreCollide acts on it and
// clears it. There is no speed to compare, so this path works with the ragdoll flag too.
TEST_F(SmasherTest, ALightBodySmashesAtAnySpeed) {
  for (uint32_t flags : {uint32_t(kSmasherUseCollision), kSmasherUseCollision | kSmasherSmashWithRagdollOnly}) {
    // The log is shared and keeps its entries between rounds, while the check below reads the
    // first one.
    EventLog::Events().clear();
    Smasher* s = Make(Definition(10.0f, flags));
    ASSERT_NE(s, nullptr);
    JigBody limb;
    limb.ResetToPose(s->mPosition + cVector3(0, 1.1f, 0), kMatrix33Identity);
    // The light physics' contact pass notifies the body it touched.
    s->mBody.OnJigContact(1, nullptr);
    // A first argument of 1 asks without touching, so it must not leave a request behind; 0
    // reports a real contact.
    EXPECT_FALSE(s->mBody.mbSmashRequest) << "a question is no hit";
    s->mBody.OnJigContact(0, &limb);
    EXPECT_TRUE(s->mBody.mbSmashRequest);
    s->PreCollide(1.0f / 60.0f);
    EXPECT_FALSE(s->IsIntact());
    EXPECT_FALSE(s->mBody.mbSmashRequest);
    ASSERT_EQ(EventLog::Count(kSessionEventSmasherHitByLightBody), 1);
    // Event 14 carries the hash of the smasher's name, and it comes first in the log.
    EXPECT_EQ(EventLog::Events()[0], std::make_pair(int32_t(14), intptr_t(HashName("box01"))));
    delete s;
  }
}

TEST_F(SmasherTest, EventsGoOnceInTheSmashersLife) {
  SmasherDef def = Definition();
  def.mFlags |= kSmasherAllowRespawn;
  def.mRespawnDelay = 1.0f;
  Smasher* s = Make(def);
  ASSERT_NE(s, nullptr);
  s->SetSmashEventValue(77);
  // These are locals, and deleting the smasher sends them a last event, so they have to live until
  // after that.
  Listener spawner, script, bailTarget;
  s->BindMapEntityListener(&spawner, &Listener::OnEvent);
  s->SetScriptListener(&script, &Listener::OnEvent);
  s->BindBailTargetListener(&bailTarget, &Listener::OnEvent);

  // A slow touch: event 2, no session event.
  Touch(*s, mTraffic, 1.0f);
  s->PreCollide(1.0f / 60.0f);
  EXPECT_EQ(spawner.mEvents, std::vector<int32_t>{2});
  EXPECT_TRUE(EventLog::Events().empty());
  // Nothing touches: the body is put back to sleep, no event.
  s->mBody.Activate();
  // The body was woken without any contact. PreCollide freezes it again and must not take the
  // waking for a touch.
  s->ClearContacts();
  s->PreCollide(1.0f / 60.0f);
  EXPECT_TRUE(s->mBody.IsFrozen());
  // The smash: event 3 and session event 13 with the value set.
  BodyContact::ResetPool();
  Touch(*s, mTraffic, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  EXPECT_EQ(spawner.mEvents, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(script.mEvents, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(bailTarget.mEvents, (std::vector<int32_t>{2, 3}));
  ASSERT_EQ(EventLog::Count(kSessionEventSmasherSmashed), 1);
  EXPECT_EQ(EventLog::Events().back(), std::make_pair(int32_t(13), intptr_t(77)));

  // Back after its delay (no camera, no player), and smashed again: no
  // event a second time.
  for (int i = 0; i < 3; ++i) s->UpdateLifeState(0.5f);
  // Three steps of 0.5 s make 1.5, past the delay of 1.0, and nothing is near or watching to hold
  // the respawn back.
  ASSERT_TRUE(s->IsIntact());
  BodyContact::ResetPool();
  Touch(*s, mTraffic, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  EXPECT_FALSE(s->IsIntact());
  // The respawn does not reset what was already sent: the listeners and the session hear of the
  // first smash alone, though the smasher did break again.
  EXPECT_EQ(spawner.mEvents, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(EventLog::Count(kSessionEventSmasherSmashed), 1);

  // Going away: event 4 to each listener, once.
  delete s;
  EXPECT_EQ(spawner.mEvents, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(script.Count(4), 1);
  EXPECT_EQ(bailTarget.Count(4), 1);
}

// Event 4 is the one that is passed on, and passing it lets the listeners go. Event 3 from outside
// reaches nobody, since the smasher sends its own when it breaks.
TEST_F(SmasherTest, HandleEventFourReleasesTheListeners) {
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  Listener a, b;
  s->BindMapEntityListener(&a, &Listener::OnEvent);
  s->SetScriptListener(&b, &Listener::OnEvent);
  s->HandleEvent(3);
  EXPECT_TRUE(a.mEvents.empty());
  s->HandleEvent(4);
  EXPECT_EQ(a.mEvents, std::vector<int32_t>{4});
  EXPECT_EQ(b.mEvents, std::vector<int32_t>{4});
  delete s;
  EXPECT_EQ(a.mEvents.size(), 1u) << "released holders send nothing more";
}

// With a single player the smashing body does not matter; with more, the body must be a player's
// vehicle. The pieces share one set of players, so the score counts below add up over the test.
TEST_F(SmasherTest, WhoScoresASmash) {
  PlayerFake& players = mHooks.mPlayers;
  // One player in the level: any smash by a body scores for them, also one
  // by a traffic car.
  players.Add(0, PlayerFake::kControllerPad, &mVehicle);
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  Touch(*s, mTraffic, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  ASSERT_EQ(players.mSlots[0].mComboScores.size(), 1u);
  // The last two numbers are the definition's score text and score.
  EXPECT_EQ(players.mSlots[0].mComboScores[0], (std::vector<int32_t>{3, 42, 250}));
  EXPECT_FLOAT_EQ(players.mSlots[0].mHitReaction, 0.5f);
  EXPECT_EQ(mHooks.mSession.mSmashedCount, 1);
  delete s;

  // Two players: only the one whose vehicle did it, and an AI gets no hit
  // reaction; its vehicle forgets the broken smasher's body.
  players.Add(1, PlayerFake::kControllerAI, &mTraffic);
  s = Make();
  BodyContact::ResetPool();
  // The traffic body lives through several smashers, so contacts from the one before are cleared
  // first. Otherwise the check below could find an old one.
  mTraffic.ClearContacts();
  Touch(*s, mTraffic, 20.0f);
  EXPECT_TRUE(HasContactWith(mTraffic, &s->mBody));
  s->PreCollide(1.0f / 60.0f);
  // Still the one entry from the first smash: with two players in the level, the first no longer
  // scores for someone else's hit.
  EXPECT_EQ(players.mSlots[0].mComboScores.size(), 1u);
  ASSERT_EQ(players.mSlots[1].mComboScores.size(), 1u);
  EXPECT_FLOAT_EQ(players.mSlots[1].mHitReaction, 0.0f);
  // The smashed body is taken out of the vehicle's contacts as well, so the vehicle is not stopped
  // by something that is no longer there.
  EXPECT_FALSE(HasContactWith(mTraffic, &s->mBody));
  delete s;

  // A body of no player scores nothing; nor does a score of 0.
  cPhysicsBody stray;
  SmasherDef none = Definition();
  s = Make();
  BodyContact::ResetPool();
  Touch(*s, stray, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  EXPECT_FALSE(s->IsIntact());
  // One entry for each player from the smashes above, and none added by the stray body.
  EXPECT_EQ(players.mSlots[0].mComboScores.size() + players.mSlots[1].mComboScores.size(), 2u);
  delete s;
  none.mScore = 0;
  s = Make(none);
  BodyContact::ResetPool();
  Touch(*s, mVehicle, 20.0f);
  s->PreCollide(1.0f / 60.0f);
  // The vehicle is the first player's own, so it is the score of 0 that keeps the entry out.
  EXPECT_EQ(players.mSlots[0].mComboScores.size(), 1u);
  delete s;
}

// The rider is found through the limb, not through a vehicle: the third slot has ragdoll bodies
// and no vehicle, and the player with a vehicle gets nothing.
TEST_F(SmasherTest, ARagdollSmashScoresForItsRider) {
  PlayerFake& players = mHooks.mPlayers;
  JigBody limb;
  players.Add(0, PlayerFake::kControllerPad, &mVehicle);
  players.Add(2, PlayerFake::kControllerPad).mRagdollBodies = {&limb};
  for (uint32_t flags : {uint32_t(kSmasherUseCollision), kSmasherUseCollision | kSmasherSmashWithRagdollOnly}) {
    Smasher* s = Make(Definition(10.0f, flags));
    ASSERT_NE(s, nullptr);
    s->mBody.OnJigContact(0, &limb);
    s->PreCollide(1.0f / 60.0f);
    delete s;
  }
  EXPECT_TRUE(players.mSlots[0].mComboScores.empty());
  ASSERT_EQ(players.mSlots[2].mComboScores.size(), 2u);
  EXPECT_EQ(players.mSlots[2].mComboScores[0], (std::vector<int32_t>{3, 42, 250}));
  // A smasher that breaks for ragdolls alone gives an entry of its own, which does not use the
  // definition's text 42 and score 250.
  EXPECT_EQ(players.mSlots[2].mComboScores[1], (std::vector<int32_t>{27, 167, -1}));
  EXPECT_EQ(players.mSlots[2].mSmashCount, 1);
}

// The touch at 1.0 is far below the smash speed of 10, so the smasher stays whole and the landing
// comes from the touch alone.
TEST_F(SmasherTest, AnAirborneRiderLandsOnACrashPlayerSmasher) {
  PlayerFake& players = mHooks.mPlayers;
  players.Add(0, PlayerFake::kControllerPad, &mVehicle).mbAirborne = true;
  for (uint32_t flags : {uint32_t(kSmasherUseCollision), kSmasherUseCollision | kSmasherCrashPlayer}) {
    // Set again for each round, in case a landing has ended the flight. The landings add up over
    // the loop, so the round without the flag has to come first to expect 0 and then 1.
    players.mSlots[0].mbAirborne = true;
    Smasher* s = Make(Definition(10.0f, flags));
    BodyContact::ResetPool();
    Touch(*s, mVehicle, 1.0f);
    s->PreCollide(1.0f / 60.0f);
    EXPECT_TRUE(s->IsIntact());
    EXPECT_EQ(players.mSlots[0].mLandings, (flags & kSmasherCrashPlayer) != 0 ? 1 : 0);
    delete s;
  }
}

TEST_F(SmasherTest, TheExplosionKicksAndPushesOutward) {
  // The same smash with and without collision, and with explosion speeds
  // on both sides of the threshold.
  auto smash = [&](uint32_t flags, float explosion) {
    SmasherDef def = Definition(10.0f, flags);
    def.mExplosionSpeed = explosion;
    Smasher* s = Make(def);
    // The centre of the smash is the smasher's own position, and the body's velocity is the same
    // each time, so runs differ just by flags and explosion speed.
    s->Smash(&mTraffic, nullptr, {3, 0, 0}, {5, 1, 5});
    std::vector<cVector3> velocities;
    for (int32_t i = 0; i < s->GetPartCount(); ++i) velocities.push_back(s->GetPart(i)->mpHeldBody->mLinearVelocity);
    std::vector<cVector3> positions;
    // Velocities and positions are copied out before the delete, because the parts go with their
    // smasher.
    for (int32_t i = 0; i < s->GetPartCount(); ++i) positions.push_back(s->GetPart(i)->mpHeldBody->mPosition);
    delete s;
    return std::make_pair(velocities, positions);
  };
  const auto plain = smash(kSmasherUseCollision, 0.0f);
  // Without the collision flag, every part gets 5 units per second upwards on top of its normal
  // speed.
  const auto kicked = smash(0, 0.0f);
  for (size_t i = 0; i < plain.first.size(); ++i)
    EXPECT_NEAR((kicked.first[i] - plain.first[i] - cVector3(0, 5, 0)).Length(), 0.0f, 1e-4f);
  // The kick depends only on the part's position.
  EXPECT_EQ(smash(0, 0.0f).first, kicked.first);

  EXPECT_EQ(smash(kSmasherUseCollision, 0.01f).first, plain.first) << "0.01 pushes nothing";
  // The extra speed is as long as the explosion speed itself, 0.02, whatever the part's distance.
  // The threshold lies at 0.01, which by itself still does nothing.
  const auto pushed = smash(kSmasherUseCollision, 0.02f);
  for (size_t i = 0; i < plain.first.size(); ++i) {
    const cVector3 push = pushed.first[i] - plain.first[i];
    EXPECT_NEAR(push.Length(), 0.02f, 1e-5f);
    // A part at the smasher's own position is pushed along its kick alone.
    const cVector3 out = pushed.second[i] - cVector3(5, 1, 5);
    // A part at the very centre has no outward direction, so just the length of its push is
    // checked.
    if (out.Length() > 1e-3f) {
      EXPECT_GT(push.Dot(out), 0.0f) << "away from the smasher";
    }
  }
}

TEST_F(SmasherTest, ASmashSwitchesTheLightsOffAndARespawnOn) {
  // The sound runs with no cues at all, so cue 5 cannot be played and the break event can be
  // checked apart from it.
  WorldSound sound([this](const std::string& path, const std::string& bytes) { Put(path, bytes); }, "");
  SmasherDef def = Definition();
  def.mFlags |= kSmasherAllowRespawn | kSmasherPlaySound;
  def.mRespawnDelay = 2.0f;
  Smasher* s = Make(def);
  ASSERT_NE(s, nullptr);
  s->Smash(nullptr, nullptr, {0, 0, 0}, s->mPosition);
  EXPECT_EQ(mHooks.mHalos.Registered(), 0);
  EXPECT_EQ(mHooks.mDrawList.mListed.count(&s->mModel), 0u);
  EXPECT_EQ(s->GetState(), kEntityIdle);
  // The broken body gets a real mass in place of the fixed one, and the respawn below puts the
  // inverse mass back to 0.
  EXPECT_FLOAT_EQ(s->mBody.mMass, 0.4f);
  // The break, recorded with its cue whether or not the cue plays.
  EXPECT_EQ(sound.Events(), (std::vector<std::pair<int32_t, int32_t>>{{kSoundEventSmasherBreak, 5}}));
  for (int i = 0; i < 5; ++i) s->UpdateLifeState(0.5f);
  // Five steps of 0.5 s are 2.5, past the delay of 2.0. The respawn has to undo the whole smash:
  // lights, draw list, fixed body and parts back at rest.
  EXPECT_TRUE(s->IsIntact());
  EXPECT_TRUE(s->IsLive());
  EXPECT_EQ(mHooks.mHalos.Registered(), 4);
  EXPECT_EQ(mHooks.mDrawList.mListed.count(&s->mModel), 1u);
  EXPECT_EQ(s->mBody.mInvMass, 0.0f);
  for (int32_t i = 0; i < s->GetPartCount(); ++i) EXPECT_FALSE(s->GetPart(i)->IsLoose());
  delete s;
}

// Goes through the things that hold a respawn back, one at a time: a camera that sees the place, a
// camera that looks away but is near, and a player's vehicle close by. At the end the way is free
// and it comes back.
TEST_F(SmasherTest, ARespawnInSightIsTriedAgainLater) {
  const struct {
    float mDelay;
    float mRetry;                              // seconds from a failed try to the next
  } cases[] = {{10.0f, 4.0f}, {2.0f, 2.25f}};  // the short delay, and the step that passes it
  for (const auto& c : cases) {
    SmasherDef def = Definition();
    def.mFlags |= kSmasherAllowRespawn;
    def.mRespawnDelay = c.mDelay;
    Smasher* s = Make(def);
    // A camera 50 units away, looking at the smasher.
    mHooks.mViewports.mCameras = {{s->mPosition + cVector3(0, 0, -50), {0, 0, 1}}};
    s->Smash(nullptr, nullptr, {0, 0, 0}, s->mPosition);
    std::vector<float> tries;
    float clock = 0.0f;
    // 80 steps of 0.25 s are 20 s. With the delay of 10, that gives tries at 10.25, 14.25 and
    // 18.25.
    for (int i = 0; i < 80; ++i) {
      const float before = s->mSmashTimer;
      s->UpdateLifeState(0.25f);
      clock += 0.25f;
      // A failed try shows as the timer going back, as it otherwise just grows.
      if (s->mSmashTimer < before) tries.push_back(clock);
    }
    EXPECT_FALSE(s->IsIntact());
    ASSERT_GE(tries.size(), 2u) << c.mDelay;
    EXPECT_FLOAT_EQ(tries[0], c.mDelay + 0.25f);
    // The figures fit a timer set back by 4 s but not below 0. From 10.25 it falls to 6.25 and
    // passes 10 again after 4.0 s; from 2.25 it falls to 0 and passes 2 after 2.25 s.
    EXPECT_FLOAT_EQ(tries[1] - tries[0], c.mRetry) << c.mDelay;
    // Looking away, but from 20 units: still too near.
    mHooks.mViewports.mCameras = {{s->mPosition + cVector3(0, 0, -20), {0, 0, -1}}};
    for (int i = 0; i < 80; ++i) s->UpdateLifeState(0.25f);
    EXPECT_FALSE(s->IsIntact());
    // A player's vehicle within 10 units keeps it away too.
    mHooks.mViewports.mCameras.clear();
    mHooks.mPlayers.Add(0, PlayerFake::kControllerScripted);
    mHooks.mPlayers.mSlots[0].mbHasPosition = true;
    // 9 and, further down, 11 lie on either side of the 10 units. The cameras are gone by now, so
    // the player alone decides.
    mHooks.mPlayers.mSlots[0].mPosition = s->mPosition + cVector3(9, 0, 0);
    for (int i = 0; i < 80; ++i) s->UpdateLifeState(0.25f);
    EXPECT_FALSE(s->IsIntact());
    mHooks.mPlayers.mSlots[0].mPosition = s->mPosition + cVector3(11, 0, 0);
    for (int i = 0; i < 80; ++i) s->UpdateLifeState(0.25f);
    EXPECT_TRUE(s->IsIntact());
    // The slot is emptied for the next round, where a player still standing there would affect the
    // first tries.
    mHooks.mPlayers.mSlots[0] = PlayerFake::Slot{};
    delete s;
  }
}

// Only the smasher banks are counted: 23 oil, 24 plastic, 25 cardboard.
// Bank 22 is always loaded and 30 is a level's.
TEST_F(SmasherTest, BankReferencesAreGivenBackAsTaken) {
  WorldSound sound([this](const std::string& path, const std::string& bytes) { Put(path, bytes); },
                   Cue("Break",
                       "NumberOfSounds=\"5\" SoundName1=\"smash\" SoundName2=\"oil\" SoundName3=\"oil\" "
                       "SoundName4=\"cardboard\" SoundName5=\"level\"") +
                       Cue("Shards", "NumberOfSounds=\"2\" SoundName1=\"plastic\" SoundName2=\"smash\""),
                   {{"oil", 23, 0}, {"plastic", 24, 0}, {"cardboard", 25, 0}, {"level", 30, 0}});
  const GameSoundSystem& system = sound.System();
  // Counters 0, 1 and 2 stand for the banks 23, 24 and 25, in this order.
  auto users = [&system] {
    return std::vector<int32_t>{system.GetSmashBankUsers(0), system.GetSmashBankUsers(1), system.GetSmashBankUsers(2)};
  };
  SmasherDef def = Definition();
  def.mSound = FindSoundCue("Break");
  def.mShardSound = FindSoundCue("Shards");
  // The cues must really be found, or the counts below would say nothing about their banks.
  ASSERT_GE(def.mSound, 0);
  ASSERT_GE(def.mShardSound, 0);
  Smasher* a = Make(def);
  Smasher* b = Make(def);
  // References go by sound name, not by bank: one smasher takes two for oil, which its cue names
  // twice, one for plastic and one for cardboard. Two smashers double that to 4, 2 and 2.
  EXPECT_EQ(users(), (std::vector<int32_t>{4, 2, 2}));
  delete a;
  EXPECT_EQ(users(), (std::vector<int32_t>{2, 1, 1}));
  delete b;
  EXPECT_EQ(users(), (std::vector<int32_t>{0, 0, 0}));
}

// Everything that holds a world position has to move along: model, body, collision, lights and the
// parts' rest positions. A part left behind would break loose at the old place.
TEST_F(SmasherTest, MoveByMovesTheWholeSmasher) {
  Smasher* s = Make();
  ASSERT_NE(s, nullptr);
  // The bottom is at about 0, so dy is about -9 and the smasher's own y goes from 1 to about -8.
  const float bottom = s->GetCollisionVolume()->mBounds.min.y;
  std::vector<cVector3> rests;
  for (int32_t i = 0; i < s->GetPartCount(); ++i) rests.push_back(s->GetPart(i)->mRestPosition);
  // As the level places its test smasher: down onto y = -9.
  const float dy = -9.0f - bottom;
  s->MoveBy(0, dy, 0);
  EXPECT_NEAR(s->GetPosition().y, 1.0f + dy, 1e-5f);
  EXPECT_NEAR(s->mModel.mPosition.y, 1.0f + dy, 1e-5f);
  EXPECT_NEAR(s->mBody.mPosition.y, 1.0f + dy, 1e-5f);
  EXPECT_NEAR(s->GetCollisionVolume()->mBounds.min.y, -9.0f, 1e-4f);
  EXPECT_EQ(s->GetCollisionVolume()->mpOwner, &s->mBody);
  EXPECT_NEAR(mHooks.mHalos.mHalos[0].mMoved.y, dy, 1e-5f);
  for (int32_t i = 0; i < s->GetPartCount(); ++i)
    EXPECT_NEAR((s->GetPart(i)->mRestPosition - rests[static_cast<size_t>(i)] - cVector3(0, dy, 0)).Length(), 0.0f,
                1e-5f);
  // It breaks where it stands now.
  s->Smash(nullptr, nullptr, {0, 0, 0}, s->mPosition);
  // The box reaches 1 above the smasher's y of about -8, so parts that start from the moved place
  // lie below -7.
  for (int32_t i = 0; i < s->GetPartCount(); ++i) EXPECT_LT(s->GetPart(i)->mpHeldBody->mPosition.y, -7.0f);
}

// The argument forces the removal. Without it a call during playback changes nothing, since the
// parts may still be shown.
TEST_F(SmasherTest, RemoveAllPartsWaitsForTheEndOfPlayback) {
  Smasher* s = Make();
  s->Smash(nullptr, nullptr, {0, 0, 0}, s->mPosition);
  mHooks.mReplay.mMode = kReplayPlaying;
  s->RemoveAllParts(false);
  EXPECT_TRUE(s->GetPart(0)->IsLoose());
  s->RemoveAllParts(true);
  for (int32_t i = 0; i < s->GetPartCount(); ++i) EXPECT_FALSE(s->GetPart(i)->IsLoose());
  mHooks.mReplay.mMode = kReplayLive;
}

TEST_F(SmasherTest, CreateByNameTakesTheSessionsDefinition) {
  DebugCapture quiet;
  const std::string xml =
      "<Root FileVersion=\"1.0\">\n"
      "  <SmasherDefaults SmashSpeed=\"5\" />\n"
      "  <Smasher Name=\"box01\" SmashSpeed=\"7\" AllowRespawn=\"y\" />\n"
      "</Root>\n";
  // The stream is given a pointer to these bytes, so they are kept in a local that lives longer
  // than the stream.
  std::vector<char> bytes(xml.begin(), xml.end());
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  SmasherDefs defs;
  ASSERT_TRUE(defs.LoadFromStream(&stream));
  Smasher* s = Smasher::CreateByName("BOX01", {5, 1, 5}, kMatrix33Identity);
  ASSERT_NE(s, nullptr) << "names of files are found without regard to case";
  // Loading the table is not enough: until the session points at it, the built-in defaults apply,
  // and neither the 5 nor the 7 of the file is seen.
  EXPECT_FLOAT_EQ(s->GetDefinition().mSmashSpeed, kDefaultSmasherDef.mSmashSpeed) << "no table: the defaults";
  delete s;
  mHooks.mSession.mpDefs = &defs;
  s = Smasher::CreateByName("BOX01", {5, 1, 5}, kMatrix33Identity);
  ASSERT_NE(s, nullptr);
  // The smasher's own entry wins over the 5 of the file's defaults, and it is found although the
  // name is asked for in capitals.
  EXPECT_FLOAT_EQ(s->GetDefinition().mSmashSpeed, 7.0f);
  EXPECT_NE(s->GetDefinition().mFlags & kSmasherAllowRespawn, 0u);
  delete s;
  // The table is a local of this test, so the session must let go of it before it is destroyed.
  mHooks.mSession.mpDefs = nullptr;
}

}  // namespace
