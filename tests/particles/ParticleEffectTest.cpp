// ParticleEffect and its list: script effects emit one particle a frame
// while active, placed by their overrides or turned by their look-up frame.
#include "particles/ParticleEffect.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "particles/ParticleTestSupport.h"

namespace {

using namespace particletest;

// "Puff": every particle starts at Position (0, 0, 1) with Velocity (0, 3, 0).
const std::string kPuff = File(
    System("Puff", 4,
           Behaviour("cBehaviourMomentum") + Flat() +
               Initialiser("cInitialiserFixVector3", "ValueName=\"Position\"", "<Value X=\"0\" Y=\"0\" Z=\"1\"/>") +
               Initialiser("cInitialiserFixVector3", "ValueName=\"Velocity\"", "<Value X=\"0\" Y=\"3\" Z=\"0\"/>")));

// The list is created once the base fixture has loaded Puff and destroyed before the base tears
// down. Effects local to a test body are gone before TearDown runs.
class ParticleEffectTest : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    ASSERT_TRUE(Load(kPuff));
    ParticleEffectList::Create();
  }
  void TearDown() override {
    ParticleEffectList::Destroy();
    ParticleFixture::TearDown();
  }
  cParticleSystem* Puff() const { return Find("Puff"); }
  // Live particles are listed newest first, so the first one is the latest emitted. At least one
  // must be live, which is why callers update an active effect beforehand.
  cVector3 Newest(const char* channel) { return Channel<cVector3>(Puff(), Puff()->GetFirstLiveParticle(), channel); }
};

void ExpectNear(const cVector3& a, const cVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(ParticleEffectTest, AnActiveEffectAddsOneParticleAFrameWhereItsOverridesSay) {
  ParticleEffect effect;
  ASSERT_EQ(effect.Spawn("Puff"), 1);
  EXPECT_EQ(effect.Spawn("Puff"), 0);  // bound once
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 0);  // created inactive

  effect.SetActive(1);
  ParticleEffectList::UpdateAll(0.016f);
  ExpectNear(Newest("Position"), {0, 0, 1});  // the initialisers' place until one is set
  // The overrides wait in the effect until the next update, so the second particle gets them.
  // Without a look-up frame the orientation goes into Velocity unchanged, replacing (0, 3, 0) with
  // (1, 0, 0).
  effect.SetPosition({5, 6, 7});
  effect.SetOrientation({1, 0, 0});
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 2);
  ExpectNear(Newest("Position"), {5, 6, 7});
  ExpectNear(Newest("Velocity"), {1, 0, 0});

  // Deactivated: no new particles, the live ones stay until killed.
  effect.SetActive(0);
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 2);
  effect.KillParticles();
  EXPECT_EQ(Puff()->GetLiveCount(), 0);
}

TEST_F(ParticleEffectTest, TheLookUpFrameTurnsThePositionOnly) {
  // Look and up are normalised, the initialisers' offset is turned by the frame, and the result is
  // added to the position override. Look (2, 0, 0) becomes (1, 0, 0), so an offset of z 1 gives
  // (10, 0, 0) + (1, 0, 0) = (11, 0, 0); an unscaled look would give x 12.
  struct Case {
    const char* what;
    cVector3 look, up, position;
  } cases[] = {
      {"offset (0, 0, 1) lands on the look row", {2, 0, 0}, {0, 5, 0}, {11, 0, 0}},
      {"up and look not square: the right row is short", {0, 0, 1}, {0, 1, 1}, {10, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleEffect effect;
    ASSERT_EQ(effect.Spawn("Puff"), 1);
    effect.SetActive(1);
    effect.SetPosition({10, 0, 0});
    effect.SetOrientation({9, 9, 9});
    effect.SetOrientationLookUp(c.look, c.up);
    ParticleEffectList::UpdateAll(0.016f);
    ExpectNear(Newest("Position"), c.position);
    ExpectNear(Newest("Velocity"), {0, 3, 0});  // the override is not used with a frame
    // Puff outlives the effect of this pass, so its particles are cleared before the next case.
    Puff()->KillAllParticles();
  }
  ParticleEffect effect;
  effect.SetOrientationLookUp({0, 0, 1}, {0, 1, 1});
  // Up (0, 1, 1) normalises to (0, 0.707, 0.707), whose cross product with look (0, 0, 1) is
  // (0.707, 0, 0); the row keeps that length. The cases above cannot show this, because their
  // offset has no x part.
  EXPECT_NEAR(effect.GetFrame().row[0].Length(), std::sqrt(0.5f), 1e-6f);
}

TEST_F(ParticleEffectTest, EffectsShareTheirSystemAndTheListFollowsTheirLives) {
  auto* first = new ParticleEffect;
  auto* second = new ParticleEffect;
  ParticleEffect silent;
  EXPECT_EQ(silent.Spawn("NoSuchSystem"), 0);
  // A failed Spawn leaves the effect linked and counted in the list, but without a system it emits
  // nothing even when active.
  silent.SetActive(1);
  for (ParticleEffect* e : {first, second}) {
    e->Spawn("Puff");
    e->SetActive(1);
  }
  EXPECT_EQ(ParticleEffectList::Get()->GetFirst(), &silent);  // newest first
  EXPECT_EQ(ParticleEffectList::Get()->Count(), 3);
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 2);
  delete first;
  EXPECT_EQ(ParticleEffectList::Get()->Count(), 2);
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 3);
  // The list goes before the effects it links; they must not reach it after.
  ParticleEffectList::Destroy();
  delete second;
  ParticleEffectList::UpdateAll(0.016f);
  EXPECT_EQ(Puff()->GetLiveCount(), 3);
}

TEST_F(ParticleEffectTest, DirectionsThatWouldSpreadNaNAreRefused) {
  ParticleEffect effect;
  ASSERT_EQ(effect.Spawn("Puff"), 1);
  effect.SetActive(1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  effect.SetPosition({1, 2, 3});
  effect.SetPosition({nan, 0, 0});
  // A zero look has no direction to normalise. The call must leave no frame behind, so the
  // position override is used as it is.
  effect.SetOrientationLookUp({0, 0, 0}, {0, 1, 0});
  ParticleEffectList::UpdateAll(0.016f);
  ExpectNear(Newest("Position"), {1, 2, 3});
}

}  // namespace
