// The behaviours: motion (momentum, local frame, bounce, spin, damping,
// gravity, streak), appearance (size, colour fade, fades, animation frames)
// and life (lifetime, emission rates), each against values worked out here,
// with the cases of no life, no fade time, no half-life and no rate.
#include <cmath>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "ParticleTestSupport.h"
#include "particles/ParticleAppearanceBehaviours.h"
#include "particles/ParticleInitialisers.h"
#include "particles/ParticleLifeBehaviours.h"

namespace particletest {
namespace {

// Each test describes a small system, writes a particle's channels by name, updates it and reads
// the same channels back.
class ParticleBehavioursTest : public ParticleFixture {
 protected:
  // Behaviours run in the order of the text, which several tests depend on. The old manager is
  // deleted on each call, so systems and records obtained from an earlier call must not be used
  // afterwards.
  cParticleSystem* One(const std::string& behaviours, const std::string& renderer = Flat(), int capacity = 16) {
    delete mpManager;
    mpManager = new ParticleManager(4);
    Load(File(System("T", capacity, behaviours + renderer)));
    cParticleSystem* system = Find("T");
    // ASSERT cannot be used in a function that returns a value, so this only records the failure
    // and the callers check for null themselves.
    EXPECT_NE(system, nullptr) << behaviours;
    return system;
  }
  template <typename T>
  T& At(cParticleSystem* system, char* record, const char* name) {
    // Returns a reference, so the same call sets a channel before the update and reads it after. T
    // must match the channel's stored type.
    return Channel<T>(system, record, name);
  }
};

TEST_F(ParticleBehavioursTest, Motion) {
  struct Case {
    const char* name;
    std::string behaviours;
    cVector3 position, velocity;
    float seconds;
    cVector3 endPosition, endVelocity;
  };
  const std::string momentum = Behaviour("cBehaviourMomentum"), gravity = Behaviour("cBehaviourGravity");
  const float g = -9.81f;
  // Order decides the two gravity cases. Momentum first moves by the old velocity 0 and leaves the
  // position at 0; gravity first makes the velocity -9.81, and the move then uses it. Damping
  // multiplies velocity by 2^(-seconds / HalfLife): with HalfLife 2, one second turns 1 into
  // sqrt(0.5). With no attribute the half-life is 1, so 4 becomes 2. Damping alone leaves the
  // position where it was.
  const Case cases[] = {
      {"momentum", momentum, {0, 0, 0}, {1, 2, 3}, 0.5f, {0.5f, 1.0f, 1.5f}, {1, 2, 3}},
      {"streak moves as momentum", Behaviour("cBehaviourStreak"), {1, 1, 1}, {2, 0, -2}, 0.5f, {2, 1, 0}, {2, 0, -2}},
      {"gravity after momentum", momentum + gravity, {0, 0, 0}, {0, 0, 0}, 1.0f, {0, 0, 0}, {0, g, 0}},
      {"gravity before momentum", gravity + momentum, {0, 0, 0}, {0, 0, 0}, 1.0f, {0, g, 0}, {0, g, 0}},
      {"damping over one half-life",
       Behaviour("cBehaviourDampMomentum"),
       {0, 0, 0},
       {4, -2, 8},
       1.0f,
       {0, 0, 0},
       {2, -1, 4}},
      {"damping over half a half-life",
       Behaviour("cBehaviourDampMomentum", "HalfLife=\"2\""),
       {0, 0, 0},
       {1, 0, 0},
       1.0f,
       {0, 0, 0},
       {std::sqrt(0.5f), 0, 0}},
      {"no half-life damps at once",
       Behaviour("cBehaviourDampMomentum", "HalfLife=\"0\""),
       {0, 0, 0},
       {1, 1, 1},
       0.1f,
       {0, 0, 0},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cParticleSystem* system = One(c.behaviours);
    ASSERT_NE(system, nullptr);
    char* record = Emit(system, [&](char* r) {
      At<cVector3>(system, r, "Position") = c.position;
      At<cVector3>(system, r, "Velocity") = c.velocity;
    });
    system->Update(c.seconds);
    const cVector3 p = At<cVector3>(system, record, "Position"), v = At<cVector3>(system, record, "Velocity");
    for (int k = 0; k < 3; ++k) {
      // Indexing from x reads the vector as three floats in a row, which relies on x, y and z
      // being adjacent in cVector3.
      EXPECT_NEAR((&p.x)[k], (&c.endPosition.x)[k], 1e-5f);
      EXPECT_NEAR((&v.x)[k], (&c.endVelocity.x)[k], 1e-5f);
    }
  }
}

TEST_F(ParticleBehavioursTest, GravityFromTheDescriptionAndLocalMomentum) {
  // Gravity comes first, so the local move already uses the new velocity: (1, 0, 0) plus (1, 0,
  // -2) gives PositionLocal (2, 0, -2). The Gravity element replaces the default downward pull
  // altogether, hence y stays 0.
  cParticleSystem* system =
      One("<Behaviour Name=\"cBehaviourGravity\"><Gravity X=\"1\" Y=\"0\" Z=\"-2\"/></Behaviour>" +
          Behaviour("cBehaviourLocalMomentum"));
  ASSERT_NE(system, nullptr);
  // The emitter's frame: turned a quarter about y, at (10, 0, 0).
  const cMatrix33 frame({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  char* record = Emit(system, [&](char* r) {
    At<cVector3>(system, r, "PositionLocal") = cVector3(1, 0, 0);
    At<cVector3>(system, r, "Velocity") = cVector3(0, 0, 0);
    At<cMatrix33>(system, r, "MatrixGlobal") = frame;
    At<cVector3>(system, r, "PositionGlobal") = cVector3(10, 0, 0);
  });
  system->Update(1.0f);
  EXPECT_EQ(At<cVector3>(system, record, "Velocity"), cVector3(1, 0, -2));
  EXPECT_EQ(At<cVector3>(system, record, "PositionLocal"), cVector3(2, 0, -2));
  // (2, 0, -2) through the frame: 2 × row 0 - 2 × row 2, then moved.
  EXPECT_EQ(At<cVector3>(system, record, "Position"), cVector3(8, 0, -2));
}

TEST_F(ParticleBehavioursTest, BounceOnTheFloorPlane) {
  struct Case {
    const char* name;
    float height;  // after the momentum step
    bool bounces;
  };
  // A distance of exactly 0 counts as a hit. The offset 1e-6 is large enough to survive being
  // added to 3 and taken off again in float, so that row really ends above the plane.
  const Case cases[] = {{"below", -0.2f, true}, {"exactly on", 0.0f, true}, {"just above", 1e-6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cParticleSystem* system = One(Behaviour("cBehaviourMomentumBounce"));
    ASSERT_NE(system, nullptr);
    // Velocity (1, -3, 0) over one second from height + 3 ends at height.
    char* record = Emit(system, [&](char* r) {
      At<cVector3>(system, r, "Position") = cVector3(0, c.height + 3.0f, 0);
      At<cVector3>(system, r, "Velocity") = cVector3(1, -3, 0);
      // FloorPlane is four floats, the normal followed by the plane's constant term; this one is
      // the ground at y = 0, facing up.
      float* plane = &At<float>(system, r, "FloorPlane");
      plane[0] = 0, plane[1] = 1, plane[2] = 0, plane[3] = 0;
      At<float>(system, r, "AngularVelocity") = 2.0f;
    });
    // A copy taken before the update, which will draw the same numbers as the shared generator
    // without advancing it.
    cRandom spin = PlusMinusRandom();
    system->Update(1.0f);
    const cVector3 p = At<cVector3>(system, record, "Position"), v = At<cVector3>(system, record, "Velocity");
    if (c.bounces) {
      // The particle is put back on the plane, even from 0.2 below it. Speed along the floor keeps
      // 0.95 of itself, and the normal speed is turned round and scaled by 0.6666: 3 becomes
      // 1.9998.
      EXPECT_NEAR(p.y, 0.0f, 1e-6f);
      EXPECT_NEAR(v.x, 0.95f, 1e-6f);
      EXPECT_NEAR(v.y, 1.9998f, 1e-5f);
      // This draw advances the copy, so it has to come before the seed comparison. Equal seeds
      // then show that the bounce drew exactly one number.
      EXPECT_FLOAT_EQ(At<float>(system, record, "AngularVelocity"), 2.0f * (1.0f + spin.RandomPlusMinus(1.5f)));
      EXPECT_EQ(PlusMinusRandom().GetSeed(), spin.GetSeed());
    } else {
      EXPECT_EQ(v, cVector3(1, -3, 0));
      EXPECT_EQ(PlusMinusRandom().GetSeed(), spin.GetSeed());  // no draw
      EXPECT_EQ(At<float>(system, record, "AngularVelocity"), 2.0f);
    }
  }
}

TEST_F(ParticleBehavioursTest, SpinWrapsIntoMinusPiToPi) {
  // Damping comes after the spin, so the angle moves by the undamped velocity: 0.5 + 2 × 0.25 =
  // 1.0.
  cParticleSystem* system = One(Behaviour("cBehaviourAngularMomentum") + Behaviour("cBehaviourDampAngularMomentum"));
  ASSERT_NE(system, nullptr);
  struct Case {
    float angle, velocity, seconds, endAngle;
  };
  // An angle past either end is brought back by one full turn: 3 + 1 = 4 becomes about -2.283. NAN
  // is a marker for "any angle in range". At 1e30 a float cannot register the loss of one turn, so
  // repeated subtraction would never finish, and no exact result is expected.
  const Case cases[] = {{3.0f, 1.0f, 1.0f, 4.0f - 6.2831855f},
                        {-3.0f, -1.0f, 1.0f, -4.0f + 6.2831855f},
                        {0.5f, 2.0f, 0.25f, 1.0f},
                        {1e30f, 1.0f, 1.0f, NAN}};
  for (const Case& c : cases) {
    char* record = Emit(system, [&](char* r) {
      At<float>(system, r, "Angle") = c.angle;
      At<float>(system, r, "AngularVelocity") = c.velocity;
    });
    system->Update(c.seconds);
    const float angle = At<float>(system, record, "Angle");
    if (std::isnan(c.endAngle)) {
      EXPECT_GE(angle, -3.1415927f);  // far out: it still ends, in range
      EXPECT_LT(angle, 3.1415927f);
    } else {
      EXPECT_NEAR(angle, c.endAngle, 1e-5f);
    }
    // The default half-life is 1 second here too, so the factor is 2^(-seconds).
    EXPECT_NEAR(At<float>(system, record, "AngularVelocity"), c.velocity * std::exp2(-c.seconds), 1e-6f);
    system->KillAllParticles();
  }
}

TEST_F(ParticleBehavioursTest, SizeGrowth) {
  struct Case {
    // A rate of 2 over half a second adds 1. Growing from the base also lifts the position by half
    // of that, 0.5, so the lower edge stays put. Expanding grows the width and then gives the
    // height the same value, which is why a starting height of 7 ends as 2.
    std::string behaviour;
    float width, height, endWidth, endHeight, endY;
  };
  // Rates 2 per second over half a second; the position starts at y 0.
  const Case cases[] = {
      {Behaviour("cBehaviourWidenFromCentre"), 1, 1, 2, 1, 0},
      {Behaviour("cBehaviourHeightenFromCentre"), 1, 1, 1, 2, 0},
      {Behaviour("cBehaviourHeightenFromBase"), 1, 1, 1, 2, 0.5f},
      {Behaviour("cBehaviourExpandFromCentre"), 1, 7, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    cParticleSystem* system = One(c.behaviour);
    ASSERT_NE(system, nullptr);
    char* record = Emit(system, [&](char* r) {
      At<float>(system, r, "Width") = c.width;
      At<float>(system, r, "Height") = c.height;
      for (const char* rate : {"WidthRate", "HeightRate", "ExpandRate"}) {
        cFieldLayout::Handle h;
        system->GetLayout().GetField(h, rate);
        // The layout need not hold all three rates. A negative offset marks an absent one, and
        // writing through it would land outside the field.
        if (h.mOffset >= 0) cFieldLayout::Field<float>(r, h) = 2.0f;
      }
      At<cVector3>(system, r, "Position") = cVector3(0, 0, 0);
    });
    system->Update(0.5f);
    EXPECT_FLOAT_EQ(At<float>(system, record, "Width"), c.endWidth);
    EXPECT_FLOAT_EQ(At<float>(system, record, "Height"), c.endHeight);
    EXPECT_FLOAT_EQ(At<cVector3>(system, record, "Position").y, c.endY);
  }
}

TEST_F(ParticleBehavioursTest, ColourFadeAndFades) {
  // Halfway through life, 0xFF fading to 0 is 127.5, cut to 0x7F. At age 2 of life 1 the factor is
  // 2, so 0 towards 0x80 gives 256, whose low 8 bits are 0.
  struct Case {
    float life, age;
    uint32_t from, to, colour;
  };
  // The fade runs by age over life; f is not clamped, bytes keep their low 8 bits.
  const Case colours[] = {
      {2.0f, 1.0f, 0xFFFFFFFFu, 0x00000000u, 0x7F7F7F7Fu}, {1.0f, 0.0f, 0x80402010u, 0xFFFFFFFFu, 0x80402010u},
      {1.0f, 1.0f, 0x80402010u, 0x11223344u, 0x11223344u}, {1.0f, 2.0f, 0x00000000u, 0x80808080u, 0x00000000u},
      {0.0f, 0.0f, 0xFFFFFFFFu, 0x12345678u, 0x12345678u},  // no life: the final colour
  };
  cParticleSystem* system = One(Behaviour("cBehaviourColourFade"));
  ASSERT_NE(system, nullptr);
  for (const Case& c : colours) {
    char* record = Emit(system, [&](char* r) {
      At<uint32_t>(system, r, "Colour") = c.from;
      At<uint32_t>(system, r, "FinalColour") = c.to;
      At<float>(system, r, "Life") = c.life;
      At<float>(system, r, "Age") = c.age;
    });
    // The system has no lifetime behaviour to advance Age, so the age written above is the one the
    // fade uses, whatever the step.
    system->Update(0.1f);
    EXPECT_EQ(At<uint32_t>(system, record, "Colour"), c.colour) << c.life << " " << c.age;
    system->KillAllParticles();
  }

  struct Fade {
    float life, age, in, out, fade;
  };
  // The ramps are age / in and (life - age) / out: 0.25 / 0.5 and (2 - 1.75) / 0.5 both give 0.5.
  // A zero fade time skips its ramp instead of dividing by it, giving full strength at age 0. At
  // or beyond the end of life the fade is 0, which also covers a life of 0.
  const Fade fades[] = {{2, 0.25f, 0.5f, 0.5f, 0.5f}, {2, 0.5f, 0.5f, 0.5f, 1}, {2, 1.5f, 0.5f, 0.5f, 1},
                        {2, 1.75f, 0.5f, 0.5f, 0.5f}, {2, 3, 0.5f, 0.5f, 0},    {2, 0, 0, 0.5f, 1},
                        {2, 1, 0.5f, 0, 1},           {2, 2, 0, 0, 0},          {0, 0, 0, 0, 0}};
  for (const Fade& f : fades) {
    EXPECT_FLOAT_EQ(cBehaviourFadeInOut::FadeAt(f.life, f.age, f.in, f.out), f.fade)
        << f.life << " " << f.age << " " << f.in << " " << f.out;
  }

  // Delay 1: no fade through the first second of updates, then the ramp
  // from the age reached.
  system = One(Behaviour("cBehaviourLifetime") + Behaviour("cBehaviourDelayedFadeInOut"));
  ASSERT_NE(system, nullptr);
  char* record = Emit(system, [&](char* r) {
    At<float>(system, r, "Life") = 4.0f;
    At<float>(system, r, "Delay") = 1.0f;
    At<float>(system, r, "FadeInTime") = 2.0f;
    At<float>(system, r, "FadeOutTime") = 1.0f;
  });
  // Steps of 0.25 make the first four updates fill the delay. The fifth jumps to 1.25 / 2, not to
  // a small value, because the ramp is measured from birth and not from the end of the delay. Life
  // 4 with a fade-out of 1 keeps the closing ramp out of these six steps.
  const float expected[] = {0, 0, 0, 0, 1.25f / 2.0f, 1.5f / 2.0f};
  for (float fade : expected) {
    system->Update(0.25f);
    EXPECT_FLOAT_EQ(At<float>(system, record, "Fade"), fade);
  }
}

TEST_F(ParticleBehavioursTest, AnimationFrames) {
  struct Case {
    int frames;
    std::string renderer;
    float life, age;
    int32_t index;
  };
  const std::string eight = Renderer("cRendererSimpleFaceme", "", 8);
  // The index is age / life × frames, truncated and held between 0 and frames - 1: 0.99 × 8 = 7.92
  // gives 7, while age 3 would give 24 and also ends at 7. Only the SimpleFaceme renderer reports
  // the frames it was given; the streak and flat ones, given 3 and 5, still count 1 and stay on
  // index 0.
  const Case cases[] = {
      {8, eight, 1.0f, 0.99f, 7},
      {8, eight, 1.0f, 0.5f, 4},
      {8, eight, 1.0f, 3.0f, 7},
      {8, eight, 1.0f, -1.0f, 0},
      {8, eight, 0.0f, 0.0f, 7},  // no life: the last frame
      {1, Renderer("cRendererSimpleFaceme"), 1.0f, 0.99f, 0},
      {1, Renderer("cRendererSparkStreak", "", 3), 1.0f, 0.7f, 0},
      {1, Renderer("cRendererFlatFaceme", "", 5), 1.0f, 0.7f, 0},
  };
  for (const Case& c : cases) {
    cParticleSystem* system = One(Behaviour("cBehaviourPlayAnimation"), c.renderer);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetRenderer()->GetFrameCount(), c.frames);
    char* record = Emit(system, [&](char* r) {
      At<float>(system, r, "Life") = c.life;
      At<float>(system, r, "Age") = c.age;
    });
    system->Update(0.0f);
    EXPECT_EQ(At<int32_t>(system, record, "Index"), c.index) << c.renderer << " " << c.age;
  }
}

TEST_F(ParticleBehavioursTest, LifetimeKillsWhenAgeReachesLife) {
  struct Case {
    float life;
    int updatesLived;  // updates after which the particle is still live
  };
  // Age grows by 0.25 per update and the particle dies once it is equal to or above Life. For Life
  // 1.0 that is the fourth update, so three are survived; Life 1.1 is still above 1.0 and lasts
  // one more. Quarters are exact in float, so the equality is really reached. A Life of 0 or less
  // dies on the first update.
  const Case cases[] = {{1.0f, 3}, {0.9f, 3}, {1.1f, 4}, {0.0f, 0}, {-1.0f, 0}};
  for (const Case& c : cases) {
    cParticleSystem* system = One(Behaviour("cBehaviourLifetime"));
    ASSERT_NE(system, nullptr);
    Emit(system, [&](char* r) {
      At<float>(system, r, "Life") = c.life;
      At<float>(system, r, "Age") = 55.0f;  // Start resets it
    });
    int lived = 0;
    // The limit of 10 ends the loop, with a wrong count, if the particle is never killed.
    while (lived < 10) {
      system->Update(0.25f);
      if (system->GetLiveCount() == 0) break;
      ++lived;
    }
    EXPECT_EQ(lived, c.updatesLived) << c.life;
  }
}

TEST_F(ParticleBehavioursTest, EmissionRateLetsOneEmissionThroughPerPeriod) {
  // Rate 100 at 60 frames a second: the first particle of a fresh system
  // dies, then the first of each frame lives and the others die.
  cParticleSystem* system = One(Behaviour("cBehaviourEmissionRate"), Flat(), 64);
  ASSERT_NE(system, nullptr);
  Emit(system);
  // This time lets the next emission through: 1/60 s is longer than the period of 1/100 s. Time
  // left over does not buy a second particle in the same frame.
  system->Update(1.0f / 60.0f);
  EXPECT_EQ(system->GetLiveCount(), 0);
  for (int frame = 0; frame < 5; ++frame) {
    for (int i = 0; i < 3; ++i) Emit(system);
    system->Update(1.0f / 60.0f);
    EXPECT_EQ(system->GetLiveCount(), frame + 1);
  }

  struct Case {
    std::string behaviour;
    int passed;  // of 3 particles a frame over 30 frames of 1/30 s
  };
  // Rate 12 needs 1/12 s, or 2.5 frames, so an emission passes every third frame. The wait
  // restarts from zero each time, giving frames 3, 6, up to 27: nine in all. At rate 1000 every
  // frame passes except the first, when no time has gone by yet, giving 29. A rate of 0 or below
  // lets nothing through.
  const Case cases[] = {
      {Behaviour("cBehaviourEmissionRate", "EmissionRate=\"12\""), 9},
      {Behaviour("cBehaviourEmissionRate", "EmissionRate=\"0\""), 0},
      {Behaviour("cBehaviourEmissionRate", "EmissionRate=\"-5\""), 0},
      {Behaviour("cBehaviourEmissionRateRand", "EmissionRateMin=\"-3\" EmissionRateMax=\"0\""), 0},
      {Behaviour("cBehaviourEmissionRateRand", "EmissionRateMin=\"1000\" EmissionRateMax=\"1000\""), 29},
  };
  for (const Case& c : cases) {
    // Room for all 90 emissions, so a full pool cannot lower the count. With no lifetime
    // behaviour, the particles that pass stay live and add up.
    system = One(c.behaviour, Flat(), 256);
    ASSERT_NE(system, nullptr);
    for (int frame = 0; frame < 30; ++frame) {
      for (int i = 0; i < 3; ++i) Emit(system);
      system->Update(1.0f / 30.0f);
    }
    EXPECT_EQ(system->GetLiveCount(), c.passed) << c.behaviour;
  }
}

TEST_F(ParticleBehavioursTest, RandomRatesComeFromTheirOwnGenerator) {
  // Copied before One, because loading the description already draws the first rate from the
  // shared generator.
  cRandom expected = EmissionRateRandom();
  const uint32_t initialisers = InitialiserRandom().GetSeed();
  cParticleSystem* system =
      One(Behaviour("cBehaviourEmissionRateRand", "EmissionRateMin=\"20\" EmissionRateMax=\"60\""));
  ASSERT_NE(system, nullptr);
  // The cast holds only because the random rate is the system's first behaviour.
  auto* rate = static_cast<cBehaviourEmissionRateRand*>(system->GetBehaviours().Head());
  // Each expected value also advances the copy, so these draws must follow the same order as the
  // behaviour's own.
  EXPECT_FLOAT_EQ(rate->GetRate(), 20.0f + expected.GetFloat(1.0f) * 40.0f);  // drawn by Read
  Emit(system);                                                               // killed: no new rate
  EXPECT_EQ(EmissionRateRandom().GetSeed(), expected.GetSeed());
  // One second is longer than the longest possible period, 1/20 s at the lowest rate, so the next
  // emission passes whatever rate was drawn.
  system->Update(1.0f);
  Emit(system);  // passes: a new rate
  EXPECT_FLOAT_EQ(rate->GetRate(), 20.0f + expected.GetFloat(1.0f) * 40.0f);
  EXPECT_EQ(InitialiserRandom().GetSeed(), initialisers);
}

}  // namespace
}  // namespace particletest
