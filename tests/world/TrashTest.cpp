// Trash objects and their parts: the spheres of a part's bounds, a part's
// mass, loading the parts around the centre points (and refusing a parts
// file without them), the pinata's counted hits, the trash bike shedding a
// part at every sixth hard jolt, the jolt threshold, and parts leaving with
// the owner's velocity at their offset.
#include "world/TrashObject.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SmasherWorld.h"
#include "anim/JigPhysics.h"
#include "physics/body/BodyContact.h"
#include "support/DebugCapture.h"
#include "world/TrashEffect.h"
#include "world/TrashPart.h"

namespace {

using namespace smasher_world;
using world_fakes::EventLog;
using world_fakes::PlayerFake;

// ---- The spheres of a part's bounds ----

struct SphereCase {
  // Printed when a check on this row fails, so it names the rule the row stands for.
  const char* mWhat;
  cVector3 mSize;
  // The return value MakeBoundsSpheres must give: 8 for a box, 4 for a plate, 0 where the bounds
  // have no usable thickness.
  int32_t mCount;
  float mRadius;
  cVector3 mCorner;  // the half extents the spheres sit at
};

const SphereCase kSphereCases[] = {
    {"two sizes differ from the smallest by exactly it", {1, 1, 0.5f}, 8, 0.0375f, {0.45f, 0.45f, 0.2f}},
    {"one size differs by exactly the smallest", {2, 1, 0.5f}, 8, 0.0375f, {0.95f, 0.45f, 0.2f}},
    {"a cube", {0.6f, 0.6f, 0.6f}, 8, 0.045f, {0.24f, 0.24f, 0.24f}},
    {"a plate across z", {3, 3, 0.5f}, 4, 0.1875f, {1.25f, 1.25f, 0.0f}},
    {"a plate across x", {0.5f, 3, 3}, 4, 0.1875f, {0.0f, 1.25f, 1.25f}},
    {"flat", {1, 1, 0}, 0, 0.0f, {0, 0, 0}},
    {"thinner than a millionth", {1, 1, 5e-7f}, 0, 0.0f, {0, 0, 0}},
    {"not a size", {std::nanf(""), 1, 1}, 0, 0.0f, {0, 0, 0}},
    {"empty bounds", {-1.8e31f, -1.8e31f, -1.8e31f}, 0, 0.0f, {0, 0, 0}},
};

TEST(TrashPartSpheres, TheBoundsDecideTheSpheres) {
  for (const SphereCase& c : kSphereCases) {
    cSphere spheres[8];
    // The bounds are centred on the origin, so the expected centres are symmetric and one corner
    // describes them all. The negative size of the empty row puts the minimum above the maximum.
    const cBBox bounds(c.mSize * -0.5f, c.mSize * 0.5f);
    // A wrong count ends the test here, before the loop could read spheres that were not filled
    // in.
    ASSERT_EQ(MakeBoundsSpheres(bounds, spheres), c.mCount) << c.mWhat;
    for (int32_t i = 0; i < c.mCount; ++i) {
      EXPECT_NEAR(spheres[i].radius, c.mRadius, 1e-6f) << c.mWhat;
      const cVector3& p = spheres[i].centre;
      EXPECT_NEAR(std::fabs(p.x), c.mCorner.x, 1e-6f) << c.mWhat;
      EXPECT_NEAR(std::fabs(p.y), c.mCorner.y, 1e-6f) << c.mWhat;
      EXPECT_NEAR(std::fabs(p.z), c.mCorner.z, 1e-6f) << c.mWhat;
      // The checks above drop the signs, so one corner repeated eight times would pass them.
      // Comparing each centre with the earlier ones shows that the signs differ.
      for (int32_t j = 0; j < i; ++j) EXPECT_NE(spheres[j].centre, p) << c.mWhat << ": every corner once";
    }
  }
}

// ---- Trash objects ----

// An effect that counts what its owner asks of it.
struct RecordingEffect : TrashEffect {
  // The burst count lives in RecordingEffects and not here, so a test can still read it when the
  // effect is gone. Binds are counted for this one effect.
  explicit RecordingEffect(TrashObject* owner, int* bursts) : TrashEffect(owner), mpBursts(bursts) {}
  void Burst() override { ++*mpBursts; }
  void Bind() override { ++mBinds; }
  int* mpBursts;
  int mBinds = 0;
};

// Makes a RecordingEffect for an object and remembers the pinata flag of the latest request only.
// mBursts adds up over all effects made in one test, so a test with two objects expects the sum.
struct RecordingEffects : EffectHooks {
  TrashEffect* CreateTrashEffect(bool pinata, TrashObject* owner) override {
    mPinata = pinata;
    return new RecordingEffect(owner, &mBursts);
  }
  bool mPinata = false;
  int mBursts = 0;
};

class TrashTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    // Installed before a test makes an object, so that the object's effect comes from the
    // recorder.
    SetEffectHooks(&mEffects);
    ASSERT_TRUE(BodyContact::InitPool(64));
  }
  void TearDown() override {
    // The object goes first, while the effect hooks and the world set up by the base fixture are
    // still in place.
    mObject.reset();
    SetEffectHooks(nullptr);
    SmasherWorldTest::TearDown();
  }

  // n unit-cube parts on a row along x, centre n at (n - 1, 1, 0); the
  // object's centre "centre4" is part 4's (or on its own for fewer parts).
  void PutParts(const char* stem, int n, const std::vector<std::string>& leaveOut = {}) {
    // Files written by an earlier call with more parts stay on disk; a test that goes on to fewer
    // parts has to remove them itself.
    const std::string folder = std::string("TrashVehicles/") + stem + "/";
    std::vector<std::pair<std::string, cVector3>> points;
    // Loading refuses a parts file without centre4, so short rows get the point without a fourth
    // model. It sits at (3, 1, 0), where part 4 would be.
    if (n < 4) points.emplace_back("centre4", cVector3(3, 1, 0));
    for (int i = 1; i <= n; ++i) {
      PutFile(folder + stem + "_part" + std::to_string(i) + "part.rom",
              BoxModel({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
      points.emplace_back("centre" + std::to_string(i), cVector3(static_cast<float>(i - 1), 1, 0));
    }
    std::vector<std::pair<std::string, cVector3>> kept;
    // Only points are left out. The model files are all written, which lets a test have a part
    // without its centre.
    for (const auto& p : points) {
      bool drop = false;
      for (const std::string& name : leaveOut) drop = drop || p.first == name;
      if (!drop) kept.push_back(p);
    }
    mHooks.mPointFiles.Put(std::string("TrashVehicles\\") + stem + "\\" + stem + "_parts.pts", kept);
  }
  // Builds the object in the order the tests rely on: pose and pinata flag before Load, hit limit
  // last. The new object replaces the one in mObject, so a reference from an earlier call dangles
  // afterwards. With load false the test calls Load itself and checks the result.
  TrashObject& Make(bool pinata, int32_t hits = 0, bool load = true) {
    mObject = std::make_unique<TrashObject>(&mPhysics);
    mObject->Setup({0, 5, 0}, kMatrix33Identity);
    mObject->SetPinata(pinata);
    if (load) {
      EXPECT_TRUE(mObject->Load());
    }
    mObject->Activate();
    mObject->SetHitsToBreak(hits);
    return *mObject;
  }
  // One frame whose velocity change makes the jolt: a change of (a, b, 0)
  // over 0.25 s is a jolt of (a² + b²) × 4.
  static void Jolt(TrashObject& o, float a, float b = 0.0f) {
    // Set relative to the previous velocity, so the change is (a, b, 0) whatever the earlier
    // frames left behind. A change of 40 gives 1600 × 4 = 6400.
    o.mBody.mLinearVelocity = o.mPrevVelocity + cVector3(a, b, 0);
    o.UpdateHits(0.25f);
  }
  // Lets dt pass without a change of velocity, which moves the time between hits on without adding
  // a jolt.
  static void Quiet(TrashObject& o, float dt = 0.25f) {
    o.mBody.mLinearVelocity = o.mPrevVelocity;
    o.UpdateHits(dt);
  }
  // Player 0's vehicle touching the object.
  void Touch(TrashObject& o) {
    // Starts from an empty pool and an empty contact list, so the vehicle's contact is the only
    // one. These tests step no physics, so one touch serves the jolts that follow it.
    BodyContact::ResetPool();
    o.mBody.ClearContacts();
    BodyContact* c = BodyContact::Alloc(&o.mBody, &mVehicle);
    c->mNormal = {0, 1, 0};
    c->Commit();
  }
  // Counts by flag, because parts that came off keep their index in the object's list and
  // GetPartCount does not drop.
  int Attached(const TrashObject& o) const {
    int n = 0;
    for (int32_t i = 0; i < o.GetPartCount(); ++i) n += o.GetPart(i)->mbAttached ? 1 : 0;
    return n;
  }

  // Declared before mObject, so the effects, the physics and the vehicle body outlive the object
  // that points at them.
  RecordingEffects mEffects;
  JigPhysics mPhysics;
  cPhysicsBody mVehicle;
  std::unique_ptr<TrashObject> mObject;
};

TEST_F(TrashTest, LoadingRidesThePartsOnTheBody) {
  PutParts("TrashBike", 4);
  TrashObject& o = Make(false);
  EXPECT_FALSE(mEffects.mPinata);
  ASSERT_NE(o.mpEffect, nullptr);
  EXPECT_EQ(static_cast<RecordingEffect*>(o.mpEffect)->mBinds, 1);
  ASSERT_EQ(o.GetPartCount(), 4);
  // This is an index, not a count: the last of four parts is 3.
  EXPECT_EQ(o.mLastAttached, 3);
  // Only the object's own body is simulated; attached parts do not add theirs.
  EXPECT_EQ(mPhysics.GetBodyCount(), 1);
  EXPECT_TRUE(ObjectList::IsInList(&o, ObjectList::kRender));
  // Four parts of 0.2 each: the body is their mass centre, 1.5 along the row.
  EXPECT_NEAR(o.mBody.mMass, 0.8f, 1e-5f);
  EXPECT_NEAR(o.mBody.mInvMass, 1.25f, 1e-5f);
  const cVector3 centre = o.mBody.mPosition;
  for (int32_t i = 0; i < 4; ++i) {
    const TrashPart& part = *o.GetPart(i);
    EXPECT_TRUE(part.mbAttached);
    EXPECT_FLOAT_EQ(part.mBody.mMass, 0.2f) << "a part of 1 x 1 x 1 weighs 0.2";
    EXPECT_EQ(part.mSpheres.mCount, 8);
    EXPECT_EQ(part.GetKind(), kEntityKindTrashPart);
    EXPECT_FALSE(ObjectList::IsInList(&part, ObjectList::kPhysical));
    // The parts keep their places on the row, 1 apart.
    EXPECT_NEAR((part.mModel.mPosition - centre - cVector3(static_cast<float>(i) - 1.5f, 0, 0)).Length(), 0.0f, 1e-5f);
  }
  // Four parts with 8 spheres each.
  EXPECT_EQ(o.mBody.mVolume.mCount, 32) << "the spheres of every attached part";
  // The point set was given back once the centres had been read.
  EXPECT_EQ(mHooks.mPointFiles.mLive, 0);
  // The model folder is a search path only during the load, so none is left behind.
  EXPECT_EQ(mModels.GetSearchPaths().GetPath(0), nullptr);
}

// Three parts are used so that centre4 is a point of its own. The cases cover the object's centre
// and a part's centre missing separately, since loading needs both kinds.
TEST_F(TrashTest, APartsFileWithoutItsCentrePointsIsRefused) {
  DebugCapture capture;
  const struct {
    const char* mWhy;
    std::vector<std::string> mLeaveOut;
  } cases[] = {{"no centre4", {"centre4"}}, {"no centre2", {"centre2"}}};
  for (const auto& c : cases) {
    PutParts("TrashBike", 3, c.mLeaveOut);
    TrashObject& o = Make(false, 0, false);
    EXPECT_FALSE(o.Load()) << c.mWhy;
    EXPECT_EQ(o.GetPartCount(), 0) << c.mWhy;
    EXPECT_EQ(o.mBody.mPosition, cVector3(0, 5, 0)) << c.mWhy << ": nothing moved";
    // A refused load must free its point set too.
    EXPECT_EQ(mHooks.mPointFiles.mLive, 0);
  }
  // With no entry in memory the loader gets null for the points, although the part models are
  // still on disk.
  mHooks.mPointFiles.mFiles.clear();
  EXPECT_FALSE(Make(false, 0, false).Load()) << "no parts file";
  EXPECT_TRUE(capture.Contains("lacks a centre point"));
}

// A box of no height has no volume, so its mass would be 0 and its inverse infinite. The least
// mass keeps both finite, and the inertia must stay finite as well.
TEST_F(TrashTest, AFlatPartHasTheLeastMassAndNoSpheres) {
  PutParts("TrashBike", 3);
  // Written after PutParts, so it replaces the cube of part 2.
  PutFile("TrashVehicles/TrashBike/TrashBike_part2part.rom", BoxModel({-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}));
  TrashObject& o = Make(false);
  const TrashPart& flat = *o.GetPart(1);
  EXPECT_EQ(flat.mSpheres.mCount, 0);
  EXPECT_FLOAT_EQ(flat.mBody.mMass, TrashPart::kMinMass);
  EXPECT_FLOAT_EQ(flat.mBody.mInvMass, 1.0f / TrashPart::kMinMass);
  EXPECT_TRUE(std::isfinite(flat.mBody.mBodyInvInertia.row[0].x));
  // Parts 1 and 3 give 8 spheres each and the flat one none.
  EXPECT_EQ(o.mBody.mVolume.mCount, 16);
}

TEST_F(TrashTest, AMissingPartModelEndsTheListAndABrokenOneIsLeftOff) {
  DebugCapture capture;
  PutParts("TrashBike", 3);
  // The count of 1 shows that loading stops at the first missing number: the model of part 3 is
  // there but is not reached.
  std::remove((mTop / "TrashVehicles/TrashBike/TrashBike_part2part.rom").c_str());
  EXPECT_EQ(Make(false).GetPartCount(), 1);
  // A file that exists but cannot be read keeps its place in the list, so part 3 is still loaded
  // after it.
  PutFile("TrashVehicles/TrashBike/TrashBike_part2part.rom", Bytes{'x', 'y'});
  TrashObject& o = Make(false);
  ASSERT_EQ(o.GetPartCount(), 3);
  EXPECT_FALSE(o.GetPart(1)->mbAttached);
  EXPECT_FALSE(o.GetPart(1)->mbHasModel);
  EXPECT_EQ(o.GetPart(1)->mSpheres.mCount, 0);
  EXPECT_TRUE(capture.Contains("TrashBike_part2part.rom' failed to load"));
  EXPECT_EQ(o.mBody.mVolume.mCount, 16);
}

// Follows the clock in steps of 0.25 s. A hit counts when the jolt is hard, player 0's vehicle
// touches the object and the wait since the last counted hit is over.
TEST_F(TrashTest, APinataCountsHitsByPlayerZerosVehicle) {
  PutParts("TrashPinata", 3);
  mHooks.mPlayers.Add(0, PlayerFake::kControllerPad, &mVehicle);
  TrashObject& o = Make(true, 3);
  EXPECT_TRUE(mEffects.mPinata);
  Quiet(o);
  Quiet(o);
  Quiet(o);
  Quiet(o);
  Quiet(o);  // more than a second since the last counted hit
  // A hard jolt without the vehicle's touch counts nothing.
  o.mBody.ClearContacts();
  Jolt(o, 40);
  EXPECT_EQ(o.mHitCount, 0);
  Touch(o);
  Jolt(o, 40);
  EXPECT_EQ(o.mHitCount, 1);
  // Two jolts 0.5 s apart count once.
  Jolt(o, -40);
  Jolt(o, 40);
  EXPECT_EQ(o.mHitCount, 1);
  // The next jolt falls 1.25 s after the counted hit but only 0.75 s after the last refused one,
  // so refused jolts do not restart the wait.
  Quiet(o);
  Quiet(o);
  Jolt(o, -40);
  EXPECT_EQ(o.mHitCount, 2);
  EXPECT_FALSE(o.mbBroken);
  for (int i = 0; i < 5; ++i) Quiet(o);
  Jolt(o, 40);
  EXPECT_EQ(o.mHitCount, 3);
  EXPECT_TRUE(o.mbBroken) << "bursts on the third hit";
  EXPECT_EQ(mEffects.mBursts, 1);
  // A pinata lets go of all its parts when it bursts, unlike the bike, which keeps three.
  EXPECT_EQ(Attached(o), 0);
  EXPECT_EQ(EventLog::Count(kSessionEventTrashObjectBroke), 1);
  // Broken, it counts nothing more.
  for (int i = 0; i < 10; ++i) Jolt(o, i % 2 ? 40.0f : -40.0f);
  EXPECT_EQ(o.mHitCount, 3);
  EXPECT_EQ(mEffects.mBursts, 1);
}

// The bike needs neither a touch nor a wait between hits. Jolts 6, 12, 18, 24 and 30 take parts 7
// down to 3; at the 36th only three are left, so the object breaks instead of shedding.
TEST_F(TrashTest, ATrashBikeShedsAPartAtEverySixthHardJolt) {
  PutParts("TrashBike", 8);
  TrashObject& o = Make(false);
  const int32_t spheres = o.mBody.mVolume.mCount;
  std::vector<int> shedAt;
  for (int jolt = 1; jolt <= 40; ++jolt) {
    const int before = Attached(o);
    // Changing the sign keeps the velocity between 0 and 40 while the jolt, which is squared,
    // stays at 6400.
    Jolt(o, jolt % 2 ? 40.0f : -40.0f);
    if (Attached(o) < before) shedAt.push_back(jolt);
    if (jolt == 35) {
      EXPECT_FALSE(o.mbBroken);
    }
  }
  EXPECT_EQ(shedAt, (std::vector<int>{6, 12, 18, 24, 30}));
  for (int32_t i = 3; i < 8; ++i) {
    EXPECT_FALSE(o.GetPart(i)->mbAttached) << i;
    // A part joins the physical lists only once it has come off.
    EXPECT_TRUE(ObjectList::IsInList(o.GetPart(i), ObjectList::kPhysicalDynamic)) << i;
  }
  EXPECT_TRUE(o.mbBroken) << "broken at the 36th";
  EXPECT_EQ(Attached(o), 3) << "parts 0 to 2 stay on";
  EXPECT_EQ(o.mLastAttached, 2);
  // Jolts 37 to 40 follow the break and must not send the event or burst again.
  EXPECT_EQ(EventLog::Count(kSessionEventTrashObjectBroke), 1);
  EXPECT_EQ(mEffects.mBursts, 1);
  // Five parts left with 8 spheres each, so 64 becomes 24; the mass falls to 3 × 0.2 = 0.6.
  EXPECT_EQ(o.mBody.mVolume.mCount, spheres - 5 * 8);
  EXPECT_NEAR(o.mBody.mMass, 0.6f, 1e-5f);
}

TEST_F(TrashTest, TheJoltMustExceedTheThreshold) {
  PutParts("TrashBike", 4);
  TrashObject& o = Make(false);
  // (30² + 10²) × 4 is 4000 exactly: no hit.
  Jolt(o, 30, 10);
  EXPECT_EQ(o.mHitCount, 0);
  // (30² + 10.01²) × 4 is about 4000.8, just over. Both signs are negative to show that direction
  // does not matter.
  Jolt(o, -30, -10.01f);
  EXPECT_EQ(o.mHitCount, 1);
  // A frame without time measures no jolt.
  o.mBody.mLinearVelocity = o.mPrevVelocity + cVector3(100, 0, 0);
  // A change of 100 over a normal frame would be 40000, far above the threshold, so only the zero
  // and the negative time keep the count at 1.
  o.UpdateHits(0.0f);
  o.mBody.mLinearVelocity = o.mPrevVelocity + cVector3(-100, 0, 0);
  o.UpdateHits(-0.25f);
  EXPECT_EQ(o.mHitCount, 1);
}

// No parts at all is still a successful load, as long as centre4 is there. The object breaks after
// its jolts but keeps its parts, and its mass stays above zero even without any.
TEST_F(TrashTest, WithFewerThanThreePartsNothingComesOff) {
  for (int parts : {0, 1, 2}) {
    // The log runs on through the loop, and each object is expected to add exactly one event.
    EventLog::Events().clear();
    PutParts("TrashBike", parts);
    // Loading stops at the first missing number, so no model may remain beyond the wanted count.
    // Removing a file that is not there fails harmlessly and the result is ignored.
    for (int i = parts + 1; i <= 3; ++i)
      std::remove((mTop / ("TrashVehicles/TrashBike/TrashBike_part" + std::to_string(i) + "part.rom")).c_str());
    TrashObject& o = Make(false);
    ASSERT_EQ(o.GetPartCount(), parts);
    const float mass = o.mBody.mMass;
    for (int jolt = 0; jolt < 12; ++jolt) Jolt(o, jolt % 2 ? 40.0f : -40.0f);
    EXPECT_TRUE(o.mbBroken) << parts;
    EXPECT_EQ(Attached(o), parts);
    // Compared exactly, because with nothing shed the mass must not be worked out anew to a
    // different value.
    EXPECT_EQ(o.mBody.mMass, mass);
    EXPECT_GT(o.mBody.mMass, 0.0f);
    EXPECT_EQ(EventLog::Count(kSessionEventTrashObjectBroke), 1);
  }
}

TEST_F(TrashTest, PartsLeaveWithTheOwnersVelocityAtTheirOffset) {
  PutParts("TrashPinata", 4);
  // The quarter turn shows that the offsets are taken in world space, after the body's rotation.
  for (float turn : {0.0f, 1.5707964f}) {
    TrashObject& o = Make(true, 1);
    o.mBody.ResetToPose(o.mBody.mPosition, cMatrix33::RotationY(turn));
    // Moves the parts to the new pose; without it the offsets read below would belong to the old
    // one.
    o.UpdateAttachedParts();
    const cVector3 v{1, 0, 0}, spin{0, 2, 0};
    o.mBody.mLinearVelocity = v;
    o.mBody.mAngularVelocity = spin;
    std::vector<cVector3> arms;
    // Measured before the break, while the parts still ride on the body.
    for (int32_t i = 0; i < 4; ++i) arms.push_back(o.GetPart(i)->mModel.mPosition - o.mBody.mPosition);
    o.BreakApart();
    for (int32_t i = 0; i < 4; ++i) {
      const TrashPart& part = *o.GetPart(i);
      // The spin about the vertical moves each part across its offset.
      const cVector3 expected = v + spin.Cross(arms[static_cast<size_t>(i)]);
      EXPECT_NEAR((part.mBody.mLinearVelocity - expected).Length(), 0.0f, 1e-4f) << turn << " " << i;
      // The owner's spin reaches a part only as linear velocity; the part itself starts without
      // turning.
      EXPECT_EQ(part.mBody.mAngularVelocity, cVector3(0, 0, 0));
      EXPECT_TRUE(part.IsLive());
      EXPECT_EQ(part.mpOwner, nullptr);
      EXPECT_FLOAT_EQ(part.mBody.mLinearResistance.x, 0.75f);
      EXPECT_FLOAT_EQ(part.mBody.mAngularResistance.y, 0.25f);
    }
  }
  EXPECT_EQ(mEffects.mBursts, 2) << "once for each pinata";
}

}  // namespace
