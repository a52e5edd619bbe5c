// The vehicle effect emitter base: binding and its stop rules, tinting,
// distance fade, the contact bursts, the crash table and the exhaust's
// treatment of the nitro pools, on systems loaded from text.
#include "particles/EffectEmitter.h"

#include <set>
#include <string>

#include "ParticleTestSupport.h"

namespace {

using namespace particletest;

// A plain system: colour 0x80 alpha, bytes 0x40 0x80 0xFF; Height 0.5, Life 2.
std::string Plain(const std::string& name, int capacity = 20) {
  // ExpandRate 2 is the value the exhaust test scales down to 1.0. No initialiser here writes
  // Position, so a particle is expected exactly at the point the emitter gives it.
  return System(name, capacity,
                Behaviour("cBehaviourLifetime") + Flat() +
                    Initialiser("cInitialiserFixARGB", "ValueName=\"Colour\"",
                                "<Value R=\"0.2509804\" G=\"0.5019608\" B=\"1\" A=\"0.5019608\"/>") +
                    Initialiser("cInitialiserFixF32", "ValueName=\"Height\" Value=\"0.5\"") +
                    Initialiser("cInitialiserFixF32", "ValueName=\"Life\" Value=\"2\"") +
                    Initialiser("cInitialiserFixF32", "ValueName=\"ExpandRate\" Value=\"2\""));
}

// LoadAllBut builds its text from this list, and several tests walk it with
// Find(name)->KillAllParticles(), which has no null check. Such tests must load with an empty
// `missing` set.
const char* const kAllNames[] = {"Spark0",      "ZorvexFire", "CrashFire",        "CrashSmoke", "Bolt",
                                 "Washer",      "Frag1",      "Fire_explosion_1", "Exhaust",    "Nitro",
                                 "GravelSpray", "SnowSpray",  "WaterSpray",       "SandSpray",  "GrassSpray",
                                 "TarmacSpray", "DirtDust",   "SandDust",         "SnowDust"};

// Update does nothing, so particles appear only when a test calls an emit or burst method itself.
class TestEmitter : public EffectEmitter {
 public:
  using EffectEmitter::EffectEmitter;
  void Update(float, uint32_t) override {}
};

class EffectEmitterTest : public ParticleFixture {
 protected:
  // Loads every system the emitter names but those in `missing`.
  void LoadAllBut(const std::set<std::string>& missing, int crashFireCapacity = 20) {
    std::string text;
    for (const char* name : kAllNames) {
      if (missing.count(name) != 0) continue;
      // CrashFire alone takes the caller's capacity and the rest hold 20, so a test can fill the
      // fire pool without touching the others.
      text += Plain(name, std::string(name) == "CrashFire" ? crashFireCapacity : 20);
    }
    // A failed ASSERT returns from this helper but not from the test that called it, which then
    // carries on.
    ASSERT_TRUE(Load(File(text)));
  }
  int Live(const char* name) const {
    cParticleSystem* s = Find(name);
    // The -1 keeps a missing system apart from an empty one, so an expected count of 0 fails if
    // the system was never loaded.
    return s != nullptr ? s->GetLiveCount() : -1;
  }

  // Must stay declared before mEmitter: members are built in declaration order, and the emitter's
  // constructor is handed this one's address.
  EmitterVehicle mVehicle;
  TestEmitter mEmitter{&mVehicle};
};

// One spray, one dust and one crash system are left out, so a single load shows the stop rule of
// all three groups.
TEST_F(EffectEmitterTest, BindingStopsWhereTheGameDoes) {
  LoadAllBut({"GravelSpray", "SandDust", "CrashSmoke"});
  mEmitter.SetupAll();
  // The spray loop ends at its first missing system; the dust loop goes on.
  for (int kind = 0; kind < EffectEmitter::kSprayKinds; ++kind)
    EXPECT_EQ(mEmitter.GetSpraySystem(kind), nullptr) << kind;
  EXPECT_NE(mEmitter.GetDustSystem(0), nullptr);
  EXPECT_EQ(mEmitter.GetDustSystem(1), nullptr);
  EXPECT_NE(mEmitter.GetDustSystem(2), nullptr);
  // Crash fire binds, the missing smoke leaves debris and explosion unbound.
  EXPECT_NE(mEmitter.GetCrashSystem(0), nullptr);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(mEmitter.GetCrashSystem(i), nullptr) << i;
}

TEST_F(EffectEmitterTest, SecondSetupClearsCrashStateAndContactRate) {
  LoadAllBut({});
  mEmitter.SetupAll();
  cParticleSystem* gravel = mEmitter.GetSpraySystem(1);
  // Non-zero values are planted first, so the zeros read below can only come from the second
  // SetupAll. The spray binding must survive it unchanged.
  mEmitter.mCrashTime = 0.7f;
  mEmitter.mbCrashActive = 1;
  mEmitter.mImpactStrength = 900.0f;
  mEmitter.mContactRate = 40.0f;
  mEmitter.SetupAll();
  EXPECT_EQ(mEmitter.GetSpraySystem(1), gravel);
  EXPECT_EQ(mEmitter.mCrashTime, 0.0f);
  EXPECT_EQ(mEmitter.mbCrashActive, 0u);
  EXPECT_EQ(mEmitter.mImpactStrength, 0.0f);
  EXPECT_EQ(mEmitter.mContactRate, 0.0f);
}

TEST(EffectEmitterColour, TintAndFade) {
  struct Case {
    uint32_t colour;
    float level;
    uint32_t expected;
  };
  // The level scales the three low bytes and leaves the top one, alpha, alone. At 0.5, 0x40
  // becomes 0x20, 0x80 becomes 0x40 and 0xFF becomes 127.5, cut to 0x7F. At 1.5, 0xFF would be 382
  // and is held at 0xFF.
  const Case tints[] = {
      {0x804080FFu, 0.0f, 0x80000000u},  // black, alpha kept
      {0x804080FFu, 1.0f, 0x804080FFu},  // unchanged
      {0x804080FFu, 0.5f, 0x8020407Fu},  // truncated
      {0x804080FFu, 1.5f, 0x8060C0FFu},  // saturates at 255, no carry into the next byte
  };
  for (const Case& c : tints) EXPECT_EQ(EffectEmitter::TintColour(c.colour, c.level), c.expected) << c.level;

  // The pairs fit 1 - distance / 30 held to the range 0 to 1: 15 gives 0.5, while -5 and 45 land
  // on the two ends.
  const float fades[][2] = {{0.0f, 1.0f}, {-5.0f, 1.0f}, {15.0f, 0.5f}, {30.0f, 0.0f}, {45.0f, 0.0f}};
  for (const auto& f : fades) EXPECT_NEAR(EffectEmitter::DistanceFade(f[0]), f[1], 1e-5f) << f[0];
}

TEST_F(EffectEmitterTest, EmittedColoursFollowTheLightLevel) {
  LoadAllBut({});
  mEmitter.SetupAll();
  const cVector3 p{1.0f, 2.0f, 3.0f}, v{0.0f, 0.0f, 0.0f};
  for (float level : {0.0f, 1.0f}) {
    mVehicle.mLightColour[0] = mVehicle.mLightColour[1] = mVehicle.mLightColour[2] = level;
    mEmitter.EmitFire(&p, &v);
    cParticleSystem* fire = Find("ZorvexFire");
    // The first pass's particle is not killed here, so the second check relies on
    // GetFirstLiveParticle returning the newest one.
    const uint32_t c = Channel<uint32_t>(fire, fire->GetFirstLiveParticle(), "Colour");
    EXPECT_EQ(c, level == 0.0f ? 0x80000000u : 0x804080FFu) << level;
  }
}

TEST_F(EffectEmitterTest, ContactBurstCounts) {
  LoadAllBut({});
  mEmitter.SetupAll();
  EmitterMaterial snow;
  snow.mWheelParticleType = 2;
  snow.mWheelDustType = 2;
  snow.mSparkType = -1;
  // Copied from snow after its fields are set, so the two materials differ in mWheelParticleType
  // alone.
  EmitterMaterial dirt = snow;
  dirt.mWheelParticleType = 0;
  EmitterContact contact;
  const cVector3 none{0.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    int burst;  // 0 dust, 1 spray
    const EmitterMaterial* material;
    float fade, tangential, normal;
    const char* system;
    int expected;
  };
  // Tangential speed is 0 in all the rows, so the counts vary with normal speed, fade and
  // material. A spray count of 2.5 rounds up to 3, yet 0.9 gives 0: a fraction adds a particle
  // only once the count has reached 1.
  const Case cases[] = {
      {"dust below 10 mph makes nothing", 0, &snow, 1.0f, 0.0f, 4.0f, "DirtDust", 0},
      {"dust is capped at 3 and always dirt", 0, &snow, 1.0f, 0.0f, 20.0f, "DirtDust", 2},
      {"far away, no dust", 0, &snow, 0.0f, 0.0f, 20.0f, "DirtDust", 0},
      {"spray count 1.0 gives one", 1, &snow, 1.0f, 0.0f, 1.0f, "SnowSpray", 1},
      {"spray count 2.5 gives three", 1, &snow, 1.0f, 0.0f, 2.5f, "SnowSpray", 3},
      {"spray below 1.0 gives none", 1, &snow, 1.0f, 0.0f, 0.9f, "SnowSpray", 0},
      {"dirt makes no spray", 1, &dirt, 1.0f, 0.0f, 20.0f, "GravelSpray", 0},
  };
  for (const Case& c : cases) {
    // Without this the counts would add up from row to row.
    for (const char* name : kAllNames) Find(name)->KillAllParticles();
    mEmitter.mDistanceFade = c.fade;
    if (c.burst == 0)
      mEmitter.ContactDustBurst(0.02f, contact, *c.material, none, c.tangential, none, c.normal);
    else
      mEmitter.ContactSprayBurst(0.02f, contact, *c.material, none, c.tangential, none, c.normal);
    EXPECT_EQ(Live(c.system), c.expected) << c.what;
  }
}

TEST_F(EffectEmitterTest, CrashBurstByTimeAndStrength) {
  LoadAllBut({});
  mEmitter.SetupAll();
  struct Case {
    float strength, time;
    int fire, smoke, debris, explosion;
  };
  // The rows lie on either side of the limits. Fire needs a strength somewhere between 1200 and
  // 2000; smoke starts and the explosion ends between times 0.5 and 0.7; debris ignores strength,
  // still appears at 1.0 and is gone by 1.5.
  const Case cases[] = {
      {2000.0f, 0.5f, 1, 0, 1, 1}, {2000.0f, 0.7f, 1, 1, 1, 0}, {700.0f, 0.5f, 0, 0, 1, 1},
      {1200.0f, 0.7f, 0, 1, 1, 0}, {300.0f, 0.0f, 0, 0, 1, 0},  {300.0f, 1.0f, 0, 0, 1, 0},
      {2000.0f, 1.5f, 1, 1, 0, 0},
  };
  const cVector3 at{10.0f, 0.0f, 0.0f};
  for (const Case& c : cases) {
    for (const char* name : kAllNames) Find(name)->KillAllParticles();
    mEmitter.mImpactStrength = c.strength;
    mEmitter.mCrashTime = c.time;
    mEmitter.UpdateCrash(&at);
    EXPECT_EQ(Live("CrashFire"), c.fire) << c.strength << " at " << c.time;
    EXPECT_EQ(Live("CrashSmoke"), c.smoke) << c.strength << " at " << c.time;
    EXPECT_EQ(Live("Bolt") + Live("Washer") + Live("Frag1"), 3 * c.debris) << c.strength << " at " << c.time;
    EXPECT_EQ(Live("Fire_explosion_1"), c.explosion) << c.strength << " at " << c.time;
  }
  // The particle sits at the crash plus its own initialised offset.
  mEmitter.mCrashTime = 0.5f;
  // The last row, strength 2000 at time 1.5, made no debris, so the Bolt pool is empty here and
  // this one burst leaves exactly one particle in it.
  mEmitter.UpdateCrash(&at);
  cParticleSystem* bolt = Find("Bolt");
  ASSERT_EQ(bolt->GetLiveCount(), 1);
  EXPECT_EQ(Channel<cVector3>(bolt, bolt->GetFirstLiveParticle(), "Position").x, 10.0f);
}

TEST_F(EffectEmitterTest, FullCrashFirePoolEndsTheBurst) {
  LoadAllBut({}, 1);
  mEmitter.SetupAll();
  // Takes the pool's single slot. Strength 2000 at time 0.5 would otherwise give debris and an
  // explosion, as the crash table shows.
  Emit(Find("CrashFire"));
  mEmitter.mImpactStrength = 2000.0f;
  mEmitter.mCrashTime = 0.5f;
  const cVector3 at{0.0f, 0.0f, 0.0f};
  mEmitter.UpdateCrash(&at);
  EXPECT_EQ(Live("Bolt") + Live("Washer") + Live("Frag1") + Live("Fire_explosion_1"), 0);
}

TEST_F(EffectEmitterTest, ExhaustPutsOutBothNitroFlamesEvenUnbound) {
  LoadAllBut({"Exhaust"});
  mEmitter.SetupAll();
  mVehicle.mOutletCount = 2;
  const cMatrix33 m = kMatrix33Identity;
  mEmitter.UpdateNitro(0, &m, 0);
  mEmitter.UpdateNitro(1, &m, 0);
  EXPECT_EQ(Live("Nitro"), 2);
  const cVector3 v{0.0f, 0.0f, 0.0f};
  // One call for outlet 0 must clear the flames of both outlets, although no Exhaust system was
  // loaded to emit from.
  mEmitter.EmitExhaust(0, &v, 1.0f);
  EXPECT_EQ(Live("Nitro"), 0);
}

TEST_F(EffectEmitterTest, ExhaustScalesItsExpandRateAndSitsAtTheOutlet) {
  LoadAllBut({});
  mEmitter.SetupAll();
  // Outlet 1 is the one given a position, so reading y = 5 below also proves that the outlet index
  // is used.
  mVehicle.mOutlets[1] = {4.0f, 5.0f, 6.0f};
  const cVector3 v{0.0f, 1.0f, 0.0f};
  mEmitter.EmitExhaust(1, &v, 0.5f);
  cParticleSystem* exhaust = Find("Exhaust");
  char* record = exhaust->GetFirstLiveParticle();
  EXPECT_EQ(Channel<float>(exhaust, record, "ExpandRate"), 1.0f);
  EXPECT_EQ(Channel<cVector3>(exhaust, record, "Position").y, 5.0f);
}

TEST_F(EffectEmitterTest, StopAllLeavesExhaustAndNitro) {
  LoadAllBut({});
  mEmitter.SetupAll();
  // Emitted straight into the pools, not through the emitter, so each starts with one particle and
  // a kept pool must still show 1.
  for (const char* name : kAllNames) Emit(Find(name));
  mEmitter.StopAll();
  for (const char* name : kAllNames) {
    const bool kept = std::string(name) == "Exhaust" || std::string(name) == "Nitro";
    EXPECT_EQ(Live(name), kept ? 1 : 0) << name;
  }
}

}  // namespace
