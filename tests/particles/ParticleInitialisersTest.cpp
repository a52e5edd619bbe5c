// The initialisers and modifiers: draw counts and ranges of the random kinds
// (the full int32 span included), the grey colour's one or two draws, packed
// fixed colours, the default "Value" channel, and modifiers in list order.
#include "particles/ParticleInitialisers.h"

#include <climits>
#include <cmath>
#include <set>

#include "Kiln/cRandom.h"
#include "ParticleTestSupport.h"

namespace particletest {
namespace {

// Each call of One replaces the manager, so systems and records from an earlier call must not be
// used afterwards. The result of Load is not checked there: a dropped system shows up as null from
// Find.
class ParticleInitialisersTest : public ParticleFixture {
 protected:
  // The one system of a description, built from its initialisers.
  cParticleSystem* One(const std::string& initialisers) {
    delete mpManager;
    mpManager = new ParticleManager(4);
    Load(File(System("T", 4, Behaviour("cBehaviourLifetime") + Flat() + initialisers)));
    return Find("T");
  }
  // Allocates one particle (and frees its slot for the next).
  char* Draw(cParticleSystem* system) {
    // The tests read channels through this pointer after the particle is killed, so they must do
    // it before the next emission reuses the slot.
    char* record = Emit(system);
    system->KillAllParticles();
    return record;
  }
};

TEST_F(ParticleInitialisersTest, SquareRandS32StaysInItsRangeWhateverTheSpan) {
  struct Case {
    int32_t minimum, maximum;
  };
  const Case cases[] = {{3, 3}, {0, 1}, {-7, 9}, {-100000, 100000}, {INT32_MIN, INT32_MAX}, {0, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " to " << c.maximum);
    cParticleSystem* system =
        One(Initialiser("cInitialiserSquareRandS32", "ValueName=\"N\" MinValue=\"" + std::to_string(c.minimum) +
                                                         "\" MaxValue=\"" + std::to_string(c.maximum) + "\""));
    ASSERT_NE(system, nullptr);
    std::set<int32_t> seen;
    for (int i = 0; i < 300; ++i) {
      // This is a copy of the generator, taken before the draw, so advancing it predicts the next
      // number without using it up.
      cRandom expected = InitialiserRandom();
      const int64_t range = int64_t(c.maximum) - c.minimum + 1;
      // The shifted draw r selects r * range / 32768, rounded down. For -7 to 9 the range is 17: r
      // = 16384 gives 8 and so the value 1, and r = 32767 gives 16 and so 9, the maximum itself.
      // The full span has a range of 4294967296, which wraps to 0 in 32 bits, hence the int64_t
      // arithmetic.
      const int64_t value = c.minimum + ((int64_t(expected.NextSeed() >> 15) * range) >> 15);
      const int32_t drawn = Channel<int32_t>(system, Draw(system), "N");
      ASSERT_EQ(drawn, value);
      ASSERT_GE(drawn, c.minimum);
      ASSERT_LE(drawn, c.maximum);
      EXPECT_EQ(InitialiserRandom().GetSeed(), expected.GetSeed());  // one draw
      seen.insert(drawn);
    }
    // With only one or two possible values, 300 draws must have hit each of them, which shows that
    // both limits are included.
    if (c.maximum - int64_t(c.minimum) <= 1) {
      EXPECT_EQ(int64_t(seen.size()), c.maximum - int64_t(c.minimum) + 1);
    }
    // Over the full span the results must pass a billion on both sides of zero; a range wrapped to
    // 0 would give INT32_MIN every time.
    if (c.minimum == INT32_MIN) {
      EXPECT_TRUE(*seen.begin() < -1000000000 && *seen.rbegin() > 1000000000);
    }
  }
}

// Initialisers draw from a shared generator, so one draw more or less would shift the values that
// follow. Equal limits still use a draw, and a grey takes a second one only when alpha's limits
// differ from red's.
TEST_F(ParticleInitialisersTest, DrawCountsOfTheRandomKinds) {
  struct Case {
    const char* name;
    std::string initialiser;
    int draws;
  };
  const Case cases[] = {
      {"a float of equal limits", Initialiser("cInitialiserSquareRandF32", "MinValue=\"2.5\" MaxValue=\"2.5\""), 1},
      {"a vector",
       Initialiser("cInitialiserSquareRandVector3", "",
                   "<MinValue X=\"0\" Y=\"0\" Z=\"0\"/><MaxValue X=\"1\" Y=\"1\" Z=\"1\"/>"),
       3},
      {"a colour",
       Initialiser("cInitialiserSquareRandARGB", "",
                   "<MinValue R=\"0\" G=\"0\" B=\"0\" A=\"0\"/><MaxValue R=\"1\" G=\"1\" B=\"1\" A=\"1\"/>"),
       4},
      {"a grey with alpha on red's limits",
       Initialiser("cInitialiserSquareRandARGBGrey", "",
                   "<MinValue R=\"0.2\" G=\"0\" B=\"0\" A=\"0.2\"/><MaxValue R=\"0.8\" G=\"1\" B=\"1\" A=\"0.8\"/>"),
       1},
      {"a grey with alpha of its own",
       Initialiser("cInitialiserSquareRandARGBGrey", "",
                   "<MinValue R=\"0.2\" G=\"0\" B=\"0\" A=\"0\"/><MaxValue R=\"0.8\" G=\"1\" B=\"1\" A=\"1\"/>"),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cParticleSystem* system = One(c.initialiser);
    ASSERT_NE(system, nullptr);
    // Copied after the load and before the emission, so only the draws for one particle are
    // counted.
    cRandom expected = InitialiserRandom();
    for (int i = 0; i < c.draws; ++i) expected.NextSeed();
    char* record = Draw(system);
    EXPECT_EQ(InitialiserRandom().GetSeed(), expected.GetSeed());
    // This compares pointers, not text: c refers to the array element itself, so it holds for the
    // first case alone.
    if (c.name == cases[0].name) {
      EXPECT_EQ(Channel<float>(system, record, "Value"), 2.5f);  // the default channel
    }
    if (std::string(c.name).find("grey") != std::string::npos) {
      const uint32_t colour = Channel<uint32_t>(system, record, "Value");
      // The low three bytes must match although green and blue have wider limits than red. Alpha,
      // the top byte, is compared only in the one-draw case, where it reuses the grey's number.
      const uint32_t grey = colour & 0xFF;
      EXPECT_EQ((colour >> 8) & 0xFF, grey);
      EXPECT_EQ((colour >> 16) & 0xFF, grey);
      if (c.draws == 1) {
        EXPECT_EQ(colour >> 24, grey);
      }
    }
  }
}

TEST_F(ParticleInitialisersTest, FixedValuesAndModifiersInListOrder) {
  cParticleSystem* system =
      One(Initialiser("cInitialiserSquareRandF32", "ValueName=\"Life\" MinValue=\"1\" MaxValue=\"3\"") +
          Initialiser("cInitialiserFixF32", "ValueName=\"Scale\" Value=\"4\"") +
          Initialiser("cInitialiserMultiplyF32", "ModifiedName=\"Life\" ModifierName=\"Scale\"") +
          Initialiser("cInitialiserFixVector3", "ValueName=\"Velocity\"", "<Value X=\"1\" Y=\"2\" Z=\"3\"/>") +
          Initialiser("cInitialiserFixVector3", "ValueName=\"Spread\"", "<Value X=\"2\" Y=\"0.5\" Z=\"-1\"/>") +
          Initialiser("cInitialiserMultiplyVector3", "ModifiedName=\"Velocity\" ModifierName=\"Spread\"") +
          Initialiser("cInitialiserFixF32", "ValueName=\"Zero\" Value=\"0\"") +
          Initialiser("cInitialiserDivideF32", "ModifiedName=\"Scale\" ModifierName=\"Zero\"") +
          Initialiser("cInitialiserFixARGB", "ValueName=\"Colour\"", "<Value R=\"1\" G=\"0.5\" B=\"0\" A=\"2\"/>") +
          Initialiser("cInitialiserFixU8", "ValueName=\"Byte\" Value=\"200\"") +
          Initialiser("cInitialiserFixS32", "ValueName=\"Index\" Value=\"-5\""));
  ASSERT_NE(system, nullptr);
  for (int i = 0; i < 20; ++i) {
    cRandom expected = InitialiserRandom();
    char* record = Draw(system);
    // Life is drawn from 1 to 3 and multiplied while Scale is still 4, giving 4 to 12. Scale is
    // divided by Zero later in the list; with that step first, Life would be infinite.
    EXPECT_FLOAT_EQ(Channel<float>(system, record, "Life"), (1.0f + expected.GetFloat(1.0f) * 2.0f) * 4.0f);
  }
  char* record = Draw(system);
  const cVector3 velocity = Channel<cVector3>(system, record, "Velocity");
  EXPECT_EQ(velocity, cVector3(2.0f, 1.0f, -3.0f));
  EXPECT_TRUE(std::isinf(Channel<float>(system, record, "Scale")));     // no guard against 0
  // The bytes are alpha, red, green, blue: alpha 2 * 255 = 510 is capped to FF, and green 0.5 *
  // 255 = 127.5 becomes 127, or 7F.
  EXPECT_EQ(Channel<uint32_t>(system, record, "Colour"), 0xFFFF7F00u);  // capped at 255, truncated
  EXPECT_EQ(Channel<uint8_t>(system, record, "Byte"), 200);
  EXPECT_EQ(Channel<int32_t>(system, record, "Index"), -5);
}

// Each entry in dropped lacks one required key, and that costs the whole system. The random kinds
// may omit ValueName but cInitialiserFixU8 may not, as the last line shows by loading the same
// initialiser with a channel name.
TEST_F(ParticleInitialisersTest, RequiredKeys) {
  DebugCapture quiet;
  const std::string dropped[] = {
      Initialiser("cInitialiserSquareRandS32", "MinValue=\"1\""),
      Initialiser("cInitialiserSquareRandVector3", "", "<MinValue X=\"0\" Y=\"0\" Z=\"0\"/>"),
      Initialiser("cInitialiserSquareRandARGB", "", "<MaxValue R=\"0\" G=\"0\" B=\"0\" A=\"0\"/>"),
      Initialiser("cInitialiserFixU8", "Value=\"1\""),
      Initialiser("cInitialiserFixS32", "ValueName=\"N\""),
      Initialiser("cInitialiserFixARGB", "ValueName=\"C\""),
      Initialiser("cInitialiserMultiplyF32", "ModifiedName=\"Life\""),
      Initialiser("cInitialiserDivideF32", "ModifierName=\"Life\""),
  };
  for (const std::string& initialiser : dropped) EXPECT_EQ(One(initialiser), nullptr) << initialiser;
  EXPECT_NE(One(Initialiser("cInitialiserFixU8", "ValueName=\"B\" Value=\"1\"")), nullptr);
}

}  // namespace
}  // namespace particletest
