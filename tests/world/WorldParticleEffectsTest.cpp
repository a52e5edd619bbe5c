// The rider's blood spray and the breakable objects' sweets and sparks: how
// many particles a contact gives, where they go, and what a missing system
// or a speed of no number does.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "anim/JigPhysics.h"
#include "anim/Ragdoll.h"
#include "particles/ParticleTestSupport.h"
#include "physics/body/BodyContact.h"
#include "world/BloodSpray.h"
#include "world/TrashObject.h"
#include "world/TrashPinataEffect.h"
#include "world/TrashSparkEffect.h"

namespace {

using namespace particletest;

// Builds a system named name with room for count particles, so count caps what a test can see
// alive. The extra text goes in after the behaviours, which is how a test adds its own
// initialisers.
std::string Plain(const std::string& name, int count, const std::string& extra = "") {
  return System(name, count, Behaviour("cBehaviourMomentum") + Flat() + extra);
}
std::string Velocity(float x, float y, float z) {
  return Initialiser(
      "cInitialiserFixVector3", "ValueName=\"Velocity\"",
      "<Value X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\" Z=\"" + std::to_string(z) + "\"/>");
}

class WorldParticleEffectsTest : public ParticleFixture {
 protected:
  // A trash object resting at the origin, moving at u.
  TrashObject& Owner(const cVector3& u) {
    // Each call resets and returns the one mOwner, so effects made in the same test share a body,
    // and the velocity set last is the one in force.
    JigBody& body = mOwner.GetLightBody();
    body.mPosition = cVector3(0, 0, 0);
    body.mRotation = kMatrix33Identity;
    body.mLinearVelocity = u;
    return mOwner;
  }
  // One physics step's emission at a ground contact (normal up) for an
  // owner sliding at tangential speed t and pressing down at normal speed n.
  static void Step(TrashEffect& effect, float t, float n) {
    // Splits the velocity against the normal as a contact would. With t = 100 and n = 200, u is
    // (100, -200, 0), its dot product with the normal is -200, and the parts are (0, -200, 0) and
    // (100, 0, 0), of lengths 200 and 100.
    const cVector3 u(t, -n, 0);
    effect.mpOwner->GetLightBody().mLinearVelocity = u;
    BodyContact contact{};
    contact.mNormal = cVector3(0, 1, 0);
    const cVector3 normal = contact.mNormal * u.Dot(contact.mNormal);
    const cVector3 tangential = u - normal;
    effect.EmitAtContact(0.016f, contact, 0, tangential, tangential.Length(), normal, normal.Length());
  }

  JigPhysics mPhysics;
  TrashObject mOwner{&mPhysics};
};

TEST_F(WorldParticleEffectsTest, SparksFollowTheContactsSpeeds) {
  // Room for 2000 keeps the pool from capping any count below; the largest expected is 600.
  ASSERT_TRUE(Load(File(Plain("Spark01", 2000))));
  struct Case {
    const char* what;
    float t, n;
    // Bounds on the total over all steps, since a fractional f is left to chance. At f = 0.09
    // (three times t = 0.03), 2000 steps average 180 sparks, and 120 to 240 leaves a margin of 60
    // on either side.
    int steps, least, most;
  } cases[] = {
      {"f = 0.06: below the threshold, never", 0.02f, 0.9f, 1000, 0, 0},
      {"f = 0.09: about 9 in a hundred steps", 0.03f, 0.0f, 2000, 120, 240},
      {"a normal speed of exactly 1 adds nothing", 0.0f, 1.0f, 100, 0, 0},
      {"just above 1 it does", 0.0f, 1.01f, 10, 10, 30},
      {"f = 600: six hundred in one step", 100.0f, 200.0f, 1, 600, 600},
      {"a speed of no number: nothing", std::numeric_limits<float>::quiet_NaN(), 0.0f, 10, 0, 0},
      {"an infinite speed: nothing", std::numeric_limits<float>::infinity(), 0.0f, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrashSparkEffect sparks(&Owner({0, 0, 0}));
    sparks.Bind();
    // The cases share one loaded system, so sparks left by the case before would be counted in
    // this one.
    Find("Spark01")->KillAllParticles();
    for (int i = 0; i < c.steps; ++i) Step(sparks, c.t, c.n);
    const int live = Find("Spark01")->GetLiveCount();
    EXPECT_GE(live, c.least);
    EXPECT_LE(live, c.most);
  }
}

TEST_F(WorldParticleEffectsTest, ASparkIsBlueWhiteFadingToWhiteAndSizedByTheStep) {
  // FinalColour starts as zero in the system's own definition, so the white read below can only
  // have been written by the effect.
  ASSERT_TRUE(Load(File(Plain(
      "Spark01", 8,
      Initialiser("cInitialiserFixARGB", "ValueName=\"FinalColour\"", "<Value R=\"0\" G=\"0\" B=\"0\" A=\"0\"/>")))));
  TrashSparkEffect sparks(&Owner({0, 0, 0}));
  sparks.Bind();
  sparks.EmitOne({1, 2, 3}, {4, 5, 6}, 0.05f);
  cParticleSystem* system = Find("Spark01");
  char* record = system->GetFirstLiveParticle();
  ASSERT_NE(record, nullptr);
  // Alpha 255, red 100, green 150, blue 255, from the top byte down.
  EXPECT_EQ(Channel<uint32_t>(system, record, "Colour"), 0xFF6496FFu);
  EXPECT_EQ(Channel<uint32_t>(system, record, "FinalColour"), 0xFFFFFFFFu);
  EXPECT_EQ(Channel<float>(system, record, "Width"), 0.05f);
  EXPECT_EQ(Channel<cVector3>(system, record, "Position").y, 2.0f);
  sparks.Burst();  // the trash bike has none
  EXPECT_EQ(system->GetLiveCount(), 1);
  sparks.Step(0.016f, 1);  // stop: every spark goes
  EXPECT_EQ(system->GetLiveCount(), 0);
}

TEST_F(WorldParticleEffectsTest, APinataFillsItsSweetsInOrderAndStopsAtAMissingOne) {
  // "Sweets_01" is left out on purpose, between two systems that exist, to show that filling stops
  // at the gap instead of passing on to "Sweets_02".
  ASSERT_TRUE(Load(File(Plain("Pinata_Stuff", 100) + Plain("Sweets_02", 100) + Plain("Doll_Explode1", 5))));
  TrashPinataEffect pinata(&Owner({0, 0, 0}));
  pinata.Bind();
  pinata.EmitOne({0, 0, 0}, {0, 0, 0}, 0.0f);
  EXPECT_EQ(Find("Pinata_Stuff")->GetLiveCount(), 1);
  EXPECT_EQ(Find("Sweets_02")->GetLiveCount(), 0);  // "Sweets_01" is missing
  pinata.Burst();
  // One from EmitOne and thirty from the burst.
  EXPECT_EQ(Find("Pinata_Stuff")->GetLiveCount(), 31);
  EXPECT_EQ(Find("Doll_Explode1")->GetLiveCount(), 5);  // its whole pool
  pinata.KillAll();
  EXPECT_EQ(Find("Pinata_Stuff")->GetLiveCount(), 0);
  EXPECT_EQ(Find("Doll_Explode1")->GetLiveCount(), 0);
}

TEST_F(WorldParticleEffectsTest, ABurstSendsThirtySweetsIntoEachSystemWithRoom) {
  // Sixty places are twice what a burst sends, so the thirty counted is the burst's own number and
  // not a full pool. "Doll_Explode1" is not loaded here, and the burst must still fill the sweets.
  ASSERT_TRUE(Load(File(Plain("Pinata_Stuff", 60) + Plain("Sweets_01", 60) + Plain("Sweets_02", 60))));
  TrashPinataEffect pinata(&Owner({0, 0, 0}));
  pinata.Bind();
  pinata.Burst();
  for (const char* name : TrashPinataEffect::kSweetsNames) EXPECT_EQ(Find(name)->GetLiveCount(), 30) << name;
}

TEST_F(WorldParticleEffectsTest, BloodLeavesAtHalfToFullSpeedInAnyCompassDirection) {
  // The system's own velocity has length 2, so the speed expected below is 2 times the share kept:
  // 1 for a half, 2 for the whole.
  ASSERT_TRUE(Load(File(Plain("BloodSpray", 64, Velocity(0, 0, 2)))));
  BloodSpray spray;
  spray.Setup();
  ASSERT_TRUE(spray.IsBound());
  struct Case {
    const char* what;
    float speed, kept;
  } cases[] = {
      {"1 unit a second keeps half", 1.0f, 0.5f},
      {"at about 3.2 the full speed", 3.2f, 1.0f},
      {"beyond, never more", 20.0f, 1.0f},
      {"still, never less than half", 0.0f, 0.5f},
  };
  cParticleSystem* system = Find("BloodSpray");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RagdollContact contact{};
    contact.mPoint = cVector3(1, 2, 3);
    contact.mVelocity = cVector3(c.speed, 0, 0);
    spray.Spray(contact);
    // Earlier cases' particles are still alive, so this relies on the newest one heading the live
    // list.
    char* record = system->GetFirstLiveParticle();
    const cVector3 v = Channel<cVector3>(system, record, "Velocity");
    EXPECT_NEAR(v.Length(), 2.0f * c.kept, 1e-2f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);  // turned about the vertical only
    EXPECT_EQ(Channel<cVector3>(system, record, "Position").z, 3.0f);
  }
  // The four cases' particles are still live, so the check is that the count stays the same, not
  // that it is zero.
  const int before = system->GetLiveCount();
  RagdollContact bad{};
  bad.mVelocity = cVector3(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  spray.Spray(bad);
  EXPECT_EQ(system->GetLiveCount(), before);
  spray.KillAll();
  EXPECT_EQ(system->GetLiveCount(), 0);
}

TEST_F(WorldParticleEffectsTest, EffectsMadeBeforeTheirSystemsStaySilent) {
  BloodSpray spray;
  // Setup runs while no "BloodSpray" system exists. Loading one afterwards does not bind the
  // spray, because Spray does not repeat the lookup.
  spray.Setup();
  ASSERT_TRUE(Load(File(Plain("BloodSpray", 4) + Plain("Spark01", 4))));
  spray.Spray(RagdollContact{});
  EXPECT_EQ(Find("BloodSpray")->GetLiveCount(), 0);
  TrashSparkEffect sparks(&Owner({0, 0, 0}));
  sparks.EmitOne({0, 0, 0}, {0, 0, 0}, 0.05f);  // never bound
  EXPECT_EQ(Find("Spark01")->GetLiveCount(), 0);
}

}  // namespace
