// What the world hands the game sound system: the world step's slow-motion
// amounts (streams the scaled one, samples the time scale), never making the
// system; and the smasher definitions' cues found in the cue database.
#include <string>

#include "physics/sim/SimWorldClient.h"
#include "support/GameSoundFixture.h"
#include "world/SmasherDefs.h"
#include "world/WorldSimClient.h"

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

}  // namespace
