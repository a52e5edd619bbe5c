// The particle effect's emission along its node chain, its timed and
// continuous modes, the effect and reverb tables, and the reverb zones the
// level places.
#include "world/mapentity/EffectEntities.h"

#include <string>

#include <gtest/gtest.h>

#include "Kiln/cHandleTable.h"
#include "audio/ReverbZoneManager.h"
#include "particles/ParticleManager.h"
#include "particles/cParticleSystem.h"
#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::MapEntityFixture;

namespace {

// Checks what particle effects emit and which reverb presets the map's zones receive. The fixture
// registers one real particle system under a name that the effects look up, then loads node chains
// and an effect from map records. Messages start or time the emission, update calls advance it,
// and the tests read live particles straight from the system's records. The reverb tests need no
// particles and question the shared zone manager by position.
class EffectTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    // The random state is shared between effects, so it is reset to give each test the same
    // sequence whatever ran before.
    cParticleEffectEntity::ResetEffectRandom();
    mpManager = new ParticleManager(8);
    mpFire = new cParticleSystem();
    mPosition = mpFire->FindParameter("Position");
    ASSERT_TRUE(mpFire->Init(400));
    // The manager takes the system over here: the fixture deletes only the manager and keeps
    // mpFire for reading.
    ASSERT_TRUE(mpManager->AddSystem("LevelFire", mpFire));
  }
  void TearDown() override {
    // The base clears up first, while the manager and its system still exist, and only then are
    // they deleted.
    MapEntityFixture::TearDown();
    delete mpManager;
  }
  static void Node(MapEntityWriter& writer, const char* name, float x, const char* next) {
    writer.Begin(138, name);
    writer.U32(0);
    writer.Id(next);
    writer.Vector(x, 0, 0);
  }
  cParticleEffectEntity* LoadEffect(MapEntityWriter& writer, uint32_t effect) {
    writer.Begin(137, "effect");
    writer.U32(effect);
    // The chain starts at the node called "a", so a test must give its first node that name.
    writer.Id("a");
    // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a function
    // that returns a pointer.
    EXPECT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    return Find<cParticleEffectEntity>("effect");
  }
  // The x of every live particle.
  std::vector<float> LiveX() const {
    // The scan covers the full capacity and skips slots in state 0, as live particles need not sit
    // next to each other.
    std::vector<float> xs;
    for (int32_t slot = 0; slot < mpFire->GetCapacity(); ++slot) {
      if (mpFire->GetState(slot) == 0) continue;
      xs.push_back(cFieldLayout::Field<cVector3>(mpFire->GetRecord(slot), mPosition).x);
    }
    return xs;
  }

  // The manager finds its systems through the program's handle table.
  cHandleTable mTable{64};
  ParticleManager* mpManager = nullptr;
  cParticleSystem* mpFire = nullptr;
  cFieldLayout::Handle mPosition;
};

TEST_F(EffectTest, ThreeNodesEmitOnePerSegmentEachStep) {
  MapEntityWriter writer;
  Node(writer, "a", 0, "b");
  Node(writer, "b", 10, "c");
  Node(writer, "c", 20, "");
  // Effect number 7 is unknown: it drives effect 0's systems.
  cParticleEffectEntity* effect = LoadEffect(writer, 7);
  ASSERT_EQ(effect->GetNodeCount(), 3);
  // Effect 0 lists two systems, but only those the manager knows are counted.
  EXPECT_EQ(effect->GetSystemCount(), 1);  // "LevelSmoke" is not loaded
  cMapEntity::SendMessageByName("effect", kMapEntityActivate);
  // The extra microsecond makes sure that rounding can't leave the time just short of a whole
  // emission step.
  cMapEntity::UpdateAll(1.0f / 60.0f + 1e-6f);
  const std::vector<float> xs = LiveX();
  ASSERT_EQ(xs.size(), 2u);
  // One on each segment.
  int first = 0, second = 0;
  // A particle at exactly x = 10 belongs to both segments, so the checks below ask for at least
  // one on each.
  for (float x : xs) {
    first += x >= 0.0f && x <= 10.0f ? 1 : 0;
    second += x >= 10.0f && x <= 20.0f ? 1 : 0;
  }
  EXPECT_GE(first, 1);
  EXPECT_GE(second, 1);
  // Half a step emits nothing; the remainder is kept.
  cMapEntity::UpdateAll(0.5f / 60.0f);
  EXPECT_EQ(mpFire->GetLiveCount(), 2);
  // The two halves add up to one more emission step, which puts one particle on each of the two
  // segments: 2 + 2 = 4.
  cMapEntity::UpdateAll(0.5f / 60.0f);
  EXPECT_EQ(mpFire->GetLiveCount(), 4);
}

TEST_F(EffectTest, LoopListsItsFirstNodeAgainAndABadChainHasNoNodes) {
  MapEntityWriter writer;
  Node(writer, "a", 0, "b");
  Node(writer, "b", 10, "c");
  Node(writer, "c", 20, "a");
  cParticleEffectEntity* effect = LoadEffect(writer, 0);
  // Three nodes plus the first one repeated make four entries, so the way back from c to a becomes
  // a segment too.
  ASSERT_EQ(effect->GetNodeCount(), 4);
  EXPECT_FLOAT_EQ(effect->GetNode(3).x, 0.0f);
  // The second map uses the same names, so the first must be gone before it is loaded.
  cMapEntity::DestroyAll();

  MapEntityWriter bad;
  Node(bad, "a", 0, "b");
  bad.Begin(40, "b");  // not an effect node
  // The count is 0 and not 1: one bad link drops the whole chain, including the good node before
  // it.
  EXPECT_EQ(LoadEffect(bad, 0)->GetNodeCount(), 0);
}

TEST_F(EffectTest, TriggerEmitsForOneSecondEvenDuringContinuousEmission) {
  MapEntityWriter writer;
  Node(writer, "a", 5, "");
  cParticleEffectEntity* effect = LoadEffect(writer, 1);
  cMapEntity::SendMessageByName("effect", kMapEntityActivate);
  // Two seconds of steps show that an activated effect is not bound by the one-second limit of a
  // triggered one.
  for (int i = 0; i < 120; ++i) cMapEntity::UpdateAll(1.0f / 60.0f);
  EXPECT_TRUE(effect->IsUpdating());
  for (float x : LiveX()) EXPECT_FLOAT_EQ(x, 5.0f);
  cMapEntity::SendMessageByName("effect", kMapEntityTrigger);
  for (int i = 0; i < 59; ++i) cMapEntity::UpdateAll(1.0f / 60.0f);
  EXPECT_TRUE(effect->IsUpdating());
  // After 59 steps this one brings the time to 60.5 sixtieths, clearly past the second even with
  // rounding errors.
  cMapEntity::UpdateAll(1.5f / 60.0f);
  EXPECT_FALSE(effect->IsUpdating());
  // A huge step emits a second's worth at most.
  cMapEntity::SendMessageByName("effect", kMapEntityActivate);
  const int32_t before = mpFire->GetLiveCount();
  cMapEntity::UpdateAll(1e30f);
  // One node at 60 emissions a second gives at most 60 new particles, however long the step.
  EXPECT_LE(mpFire->GetLiveCount() - before, 60);
}

TEST(EffectTables, PresetsAndSystems) {
  // Codes 3, 4 and 5 map to presets 5, 3 and 4, so the code can't be used as the index. Code 7 is
  // out of range and falls back to 0.
  const int32_t presets[][2] = {{1, 1}, {2, 2}, {3, 5}, {4, 3}, {5, 4}, {6, 6}, {0, 0}, {7, 0}};
  for (const auto& row : presets) EXPECT_EQ(cReverbZoneEntity::PresetIndexOf(row[0]), row[1]) << row[0];
  const char* const* names = nullptr;
  EXPECT_EQ(cParticleEffectEntity::GetEffectSystems(2, &names), 3);
  EXPECT_STREQ(names[2], "Fireworks_03");
  // An unknown effect number gets the list of effect 0, two names beginning with "LevelFire".
  EXPECT_EQ(cParticleEffectEntity::GetEffectSystems(7, &names), 2);
  EXPECT_STREQ(names[0], "LevelFire");
}

// Codes name the presets counted from Default 0; the zone manager counts
// from Default -1 and refuses it, so a Default zone adds nothing.
class ReverbZoneEntityTest : public MapEntityFixture {};

TEST_F(ReverbZoneEntityTest, ZonesTakeTheNamedPresetAndDefaultAddsNone) {
  ReverbZoneManager* zones = ReverbZoneManager::Instance();
  // The manager is a shared instance, so zones left by earlier code would spoil the count below.
  zones->Clear();
  const struct {
    uint32_t code;
    float x;
  } placed[] = {{3, 0.0f}, {6, 10.0f}, {7, 20.0f}, {0, 30.0f}};
  MapEntityWriter writer;
  for (const auto& zone : placed) {
    writer.Begin(47, ("reverb" + std::to_string(zone.code)).c_str());
    writer.U32(zone.code);
    writer.Vector(zone.x, 0, 0);
    writer.Vector(0, 0, 0);
    writer.U32(0);
    writer.Vector(1, 1, 1);
    writer.F32(0.5f);
  }
  ASSERT_TRUE(Load(writer));
  cMapEntity::InitialiseAll();
  // Codes 7 and 0 both come out as Default, so four records leave two zones.
  EXPECT_EQ(zones->ZoneCount(), 2u);
  const struct {
    float x;
    int32_t preset;
  } heard[] = {{0.0f, 4}, {10.0f, 5}, {20.0f, kReverbPresetDefault}, {30.0f, kReverbPresetDefault}};
  // The expected values are one below the preset index: code 3 gives index 5 and is heard as 4,
  // code 6 gives 6 and is heard as 5.
  for (const auto& at : heard) {
    float level = 0.0f;
    EXPECT_EQ(zones->FindZone(cVector3{at.x, 0, 0}, &level), at.preset) << at.x;
  }
  ReverbZoneManager::Shutdown();
}

}  // namespace
