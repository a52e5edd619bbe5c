// The physical and smasher definitions: records in file order, lookups by
// name without regard to case, the defaults under every smasher type, the
// flag keys' first-character rules and the name lookups of the texts.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "FixtureFiles.h"
#include "support/DebugCapture.h"
#include "world/PhysicalDefs.h"
#include "world/SmasherDefs.h"

namespace {

// Loads the two settings files from in-memory XML and checks the record tables built from them.
// The definitions read their file while being constructed, so a test puts the file in place, and
// installs any lookups, before it makes them. The text and cue lookups are shared by the whole
// program, so teardown removes them to keep the fakes from reaching later tests.
class DefinitionsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetSmasherTextLookup(nullptr);
    SetSmasherCueLookup(nullptr);
  }
  DebugCapture mQuiet;
  fixture::Files mFiles;
};

TEST_F(DefinitionsTest, PhysicalDefsKeepFileOrderAndFindByName) {
  mFiles.Put(kPhysicalsFileName,
             fixture::Document("",
                               "  <Physical Name=\"Barrel\" Mass=\"20\" CriticalHitSpeed=\"6.5\""
                               " ModelFilename=\"Props\\Barrel\" CollisionFilename=\"Props\\Barrel.hsc\""
                               " CollisionSoundName=\"barrel_hit\" />\n"
                               "  <Other />\n"
                               "  <Physical Name=\"Crate\" Mass=\"8\" />\n"
                               "  <Physical Name=\"barrel\" Mass=\"99\" />\n"));
  PhysicalDefs defs(kPhysicalsFileName);
  // The Other element is skipped, while the second "barrel" is kept as a record of its own despite
  // the repeated name.
  ASSERT_EQ(defs.GetCount(), 3);
  const PhysicalDef* barrel = defs.GetByIndex(0);
  ASSERT_NE(barrel, nullptr);
  EXPECT_STREQ(barrel->mName, "Barrel");
  EXPECT_FLOAT_EQ(barrel->mMass, 20.0f);
  EXPECT_FLOAT_EQ(barrel->mCriticalHitSpeed, 6.5f);
  EXPECT_STREQ(barrel->mModelFilename, "Props\\Barrel");
  EXPECT_STREQ(barrel->mCollisionFilename, "Props\\Barrel.hsc");
  EXPECT_STREQ(barrel->mCollisionSoundName, "barrel_hit");
  EXPECT_STREQ(defs.GetByIndex(1)->mName, "Crate");
  EXPECT_EQ(defs.GetByIndex(3), nullptr) << "the index count is past the end";
  EXPECT_EQ(defs.GetByIndex(-1), nullptr);
  // Records 0 and 2 both match when case is ignored, so record 2 can be reached only by its index.
  EXPECT_EQ(defs.FindIndexByName("BARREL"), 0) << "the first match wins";
  EXPECT_EQ(defs.FindIndexByName("crate"), 1);
  EXPECT_EQ(defs.FindIndexByName("Cone"), -1);
  defs.Clear();
  EXPECT_EQ(defs.GetCount(), 0);
  EXPECT_EQ(defs.FindIndexByName("Barrel"), -1);

  PhysicalDefs missing("Settings/None.xml");
  EXPECT_EQ(missing.GetCount(), 0);
  EXPECT_EQ(missing.FindIndexByName("Barrel"), -1);
}

// The flag values mix case and length on purpose, since only the first character counts: "n", "no"
// and "No" clear a bit, while "y", "Yes", "YES" and even "0" set it. A key that a Smasher leaves
// out keeps the value from SmasherDefaults.
const std::string kSmashers =
    fixture::Document("",
                      "  <SmasherDefaults SmashSpeed=\"5\" SmashDuration=\"2\" RespawnDelay=\"30\" ExplosionSpeed=\"4\""
                      " CentralSphereScale=\"0.5\" Score=\"100\" ScoreText=\"SMASH_DEFAULT\" SoundName=\"smash_wood\""
                      " SmashSoundShardType=\"shard_wood\" PlaySound=\"Yes\" AllowRespawn=\"no\" UseCollision=\"yes\""
                      " CrashPlayer=\"yes\" />\n"
                      "  <Smasher Name=\"box01\" SmashSpeed=\"7\" UseCollision=\"no\" BlockCamera=\"y\" />\n"
                      "  <Smasher Name=\"Bin\" UseCollision=\"0\" PlaySound=\"n\" CrashPlayer=\"No\" Score=\"-5\""
                      " ScoreText=\"SMASH_BIN\" SoundName=\"smash_metal\" />\n"
                      "  <Smasher Name=\"Cone\" ForceBox=\"Y\" NoCentralSphere=\"yes\" SmashWithRagdollOnly=\"YES\""
                      " AllowRespawn=\"y\" />\n");

// The known index needs more than 16 bits, so that the cut to the stored width shows: 0x12345
// becomes 0x2345, and the -1 for an unknown name becomes 0xFFFF.
int32_t FakeTextIndex(const char* name) { return std::string(name) == "SMASH_BIN" ? 0x12345 : -1; }
// The name's length serves as the cue, so an expected value shows which name was looked up:
// "smash_wood" gives 10 and "smash_metal" 11.
int32_t FakeCue(const char* name) { return static_cast<int32_t>(std::string(name).size()); }

TEST_F(DefinitionsTest, SmasherTypesStartFromTheDefaults) {
  SetSmasherTextLookup(FakeTextIndex);
  SetSmasherCueLookup(FakeCue);
  mFiles.Put(kSmashersFileName, kSmashers);
  SmasherDefs defs(kSmashersFileName);
  ASSERT_EQ(defs.GetCount(), 3);

  const SmasherDef& d = defs.GetDefaults();
  EXPECT_FLOAT_EQ(d.mRespawnDelay, 30.0f);
  EXPECT_EQ(d.mScore, 100);
  EXPECT_EQ(d.mScoreText, 0xFFFF) << "an unknown text stores what the lookup gives";
  EXPECT_EQ(d.mSound, 10);
  EXPECT_EQ(d.mShardSound, 10);
  EXPECT_EQ(d.mFlags, kSmasherPlaySound | kSmasherUseCollision | kSmasherCrashPlayer);

  SmasherDef box;
  defs.Find("BOX01", box);
  EXPECT_FLOAT_EQ(box.mSmashSpeed, 7.0f);
  EXPECT_FLOAT_EQ(box.mRespawnDelay, 30.0f) << "absent: the default's";
  // "no" clears the inherited collision bit and "y" adds the camera bit, while the sound and crash
  // bits come from the defaults.
  EXPECT_EQ(box.mFlags, kSmasherPlaySound | kSmasherBlockCamera | kSmasherCrashPlayer);

  SmasherDef bin;
  defs.Find("bin", bin);
  EXPECT_EQ(bin.mFlags, kSmasherUseCollision) << "UseCollision \"0\" sets the bit; \"n\" and \"No\" clear";
  EXPECT_EQ(bin.mScore, -5);
  EXPECT_EQ(bin.mScoreText, 0x2345) << "the low 16 bits of the index";
  EXPECT_EQ(bin.mSound, 11);

  SmasherDef cone;
  defs.Find("Cone", cone);
  // The defaults' three bits plus the four that Cone sets itself. AllowRespawn shows that a type
  // can turn on what the defaults turned off.
  EXPECT_EQ(cone.mFlags, kSmasherPlaySound | kSmasherAllowRespawn | kSmasherSmashWithRagdollOnly | kSmasherForceBox |
                             kSmasherNoCentralSphere | kSmasherUseCollision | kSmasherCrashPlayer);

  SmasherDef unknown;
  defs.Find("Lamp", unknown);
  // Compares every byte, padding included, so the whole record has to match the defaults and not
  // just the fields tested above.
  EXPECT_EQ(std::memcmp(&unknown, &defs.GetDefaults(), sizeof unknown), 0);
  EXPECT_STREQ(defs.GetRecord(0)->mName, "box01");
}

TEST_F(DefinitionsTest, SmasherDefsWithoutAFileGiveTheBuiltInDefaults) {
  SmasherDefs defs("Settings/None.xml");
  EXPECT_EQ(defs.GetCount(), 0);
  SmasherDef out;
  defs.Find("box01", out);
  // Without a file the flags are not simply zero: collision and crashing the player start switched
  // on.
  EXPECT_EQ(out.mFlags, kSmasherUseCollision | kSmasherCrashPlayer);
  EXPECT_EQ(out.mScoreText, 0xFFFF);
  EXPECT_EQ(out.mSound, -1);
  EXPECT_EQ(out.mRespawnDelay, 0.0f);
}

}  // namespace
