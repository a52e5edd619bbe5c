// What the world hands the game sound system: the world step's slow-motion
// amounts (streams the scaled one, samples the time scale), never making the
// system; the smasher definitions' cues found in the cue database; and a map
// sound emitter's entry in the world emitter (left at its place while the
// entity it follows has none to give).
#include <string>

#include "audio/WorldSoundEmitter.h"
#include "physics/sim/SimWorldClient.h"
#include "support/GameSoundFixture.h"
#include "tests/world/mapentity/MapEntityFakes.h"
#include "world/SmasherDefs.h"
#include "world/WorldSimClient.h"
#include "world/mapentity/MapEntities.h"

namespace {

using WorldSoundTest = GameSoundTest;

TEST_F(WorldSoundTest, TheWorldStepsSlowMotionReachesTheSoundSystem) {
  InstallWorldSimClient();
  GetSimWorldClient()->SetSlowMo(0.5f, 0.25f);
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 0.6f * 0.5f + 0.4f);
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 0.6f * 0.25f + 0.4f);
  GameSoundSystem::Destroy();
  GetSimWorldClient()->SetSlowMo(0.1f, 0.1f);
  EXPECT_EQ(GameSoundSystem::Existing(), nullptr);
}

TEST_F(WorldSoundTest, SmashersFindTheirCuesInTheCueDatabase) {
  LoadCues(Cue("Glass") + Cue("Crate_Break"));
  SetSmasherCueLookup(&FindSoundCue);
  std::string text =
      "<Root FileVersion=\"1.0\"><SmasherDefaults />"
      "<Smasher Name=\"box\" SoundName=\"crate_break\" SmashSoundShardType=\"nothing\" /></Root>";
  cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                            kOpenRead);
  SmasherDefs defs;
  defs.LoadFromStream(&stream);
  SetSmasherCueLookup(nullptr);
  SmasherDef box;
  defs.Find("box", box);
  EXPECT_EQ(box.mSound, 1);
  EXPECT_EQ(box.mShardSound, -1);
}

// Map entities over the started sound system; the entities go before it.
class MapSoundEmitterTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    cMapEntity::ClearList();
    SetMapEntityServices(&mServices);
  }
  void TearDown() override {
    cMapEntity::DestroyAll();
    SetMapEntityServices(nullptr);
    GameSoundTest::TearDown();
  }
  mapentity_fakes::ObjectListsUp mLists;
  mapentity_fakes::FakeServices mServices;
};

// A level script may set every map entity up twice: the emitter keeps one
// entry, so its sound is not heard twice.
TEST_F(MapSoundEmitterTest, ASoundEmitterSetUpTwiceKeepsOneEntry) {
  LoadCues(Cue("Wind_Gust"));
  MapEntityWriter writer;
  writer.Begin(55, "gust");
  writer.Id("Wind_Gust");
  writer.U32(1);
  writer.F32(1.0f);
  writer.F32(1.0f);
  const LevelBytes bytes = writer.Build();
  ASSERT_TRUE(cMapEntity::LoadFromMemory(bytes.Data(), static_cast<uint32_t>(bytes.Size()), "test"));
  cMapEntity::InitialiseAll();
  cMapEntity::InitialiseAll();
  const WorldSoundEmitter* world = mpSound->GetWorldEmitter();
  ASSERT_NE(world, nullptr);
  int live = 0;
  for (int32_t i = 0; i < WorldSoundEmitter::kEntries; ++i) live += world->GetEntry(i).mId != -1 ? 1 : 0;
  EXPECT_EQ(live, 1);
  const auto* gust = dynamic_cast<cSoundEmitterEntity*>(cMapEntity::FindById(HashName("gust")));
  ASSERT_NE(gust, nullptr);
  EXPECT_NE(world->FindEntry(gust->GetEmitterId()), nullptr);
}

// An emitter following a spawner that has made nothing yet (it waits for
// its trigger) keeps its sound at its own place.
TEST_F(MapSoundEmitterTest, AnEmitterFollowingASpawnerThatMadeNothingStaysAtItsPlace) {
  LoadCues(Cue("Wind_Gust"));
  MapEntityWriter writer;
  writer.Begin(57, "later");
  writer.U32(1021);  // riding points
  writer.U32(0);
  writer.Vector(40, 50, 60);
  writer.Vector(0, 0, 0);
  writer.Pair("", kMapEntityTrigger);
  writer.Pair("", kMapEntityTrigger);
  writer.U32(0);
  writer.U32(0);
  writer.U32(1);  // spawned on its trigger
  writer.U32(0);
  writer.I32(0);
  writer.Begin(55, "gust");
  writer.Id("Wind_Gust");
  writer.U32(0);
  writer.F32(1.0f);
  writer.F32(1.0f);
  writer.Vector(1, 2, 3);
  writer.Vector(0, 0, 0);
  writer.U32(0);
  writer.Vector(5, 5, 5);
  writer.Vector(30, 30, 30);
  writer.Id("later");
  const LevelBytes bytes = writer.Build();
  ASSERT_TRUE(cMapEntity::LoadFromMemory(bytes.Data(), static_cast<uint32_t>(bytes.Size()), "test"));
  cMapEntity::InitialiseAll();
  cMapEntity::SendMessageByName("gust", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  const auto* gust = dynamic_cast<cSoundEmitterEntity*>(cMapEntity::FindById(HashName("gust")));
  ASSERT_NE(gust, nullptr);
  EXPECT_TRUE(gust->IsUpdating());
  const AmbienceEntry* entry = mpSound->GetWorldEmitter()->FindEntry(gust->GetEmitterId());
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->mPosition.x, 1.0f);
  EXPECT_FLOAT_EQ(entry->mPosition.y, 2.0f);
  EXPECT_FLOAT_EQ(entry->mPosition.z, 3.0f);
}

}  // namespace
