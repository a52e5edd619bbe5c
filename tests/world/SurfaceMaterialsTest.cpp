// The surface material table: Default and per-material overrides, the
// reading rules (absent keys, unknown enum texts, whole colours, keys behind
// a type), the count and lookup limits, and the table published to physics.
#include "world/SurfaceMaterials.h"

#include <string>

#include <gtest/gtest.h>

#include "FixtureFiles.h"
#include "anim/AnimHooks.h"
#include "core/files/Files.h"
#include "support/DebugCapture.h"

namespace {

// The values differ from one another where a mix-up could hide: the four DirtSpray colours are
// white, black, green and blue, so a swapped index or channel shows. WheelSpray carries a colour
// and speeds behind a NONE type to prove that they are skipped.
const std::string kDefault =
    "  <Default WheelOverlayType=\"WHEELOVERLAY_TYPE_TARMAC\">\n"
    "    <Bump Amplitude=\"0.01\" WaveLength=\"2.0\" />\n"
    "    <Physical Damping=\"0.5\" Hardness=\"0.3\" Friction=\"1.2\" />\n"
    "    <WheelDust Type=\"WHEELDUST_TYPE_DIRT\" Prob=\"0.25\" />\n"
    "    <WheelParticle Type=\"WHEELPARTICLE_TYPE_GRAVEL\" DustProb=\"0.1\" />\n"
    "    <SparkEffect Type=\"SPARK_TYPE_SPARK\" />\n"
    "    <BloodEffect Type=\"BLOOD_TYPE_NORMAL\" ColorA=\"1\" ColorR=\"0.5\" ColorG=\"0\" ColorB=\"0\" />\n"
    "    <DirtSpray Prob=\"0.5\" ColorA_0=\"1\" ColorR_0=\"1\" ColorG_0=\"1\" ColorB_0=\"1\""
    " ColorA_1=\"1\" ColorR_1=\"0\" ColorG_1=\"0\" ColorB_1=\"0\""
    " ColorA_2=\"1\" ColorR_2=\"0\" ColorG_2=\"1\" ColorB_2=\"0\""
    " ColorA_3=\"1\" ColorR_3=\"0\" ColorG_3=\"0\" ColorB_3=\"1\" />\n"
    "    <Skidding Type=\"WHEELSKID_TYPE_TARMAC\" Prob=\"0.75\" ColorA=\"0.5\" ColorR=\"0\" ColorG=\"0\" ColorB=\"0\""
    " Always=\"false\" Jitter=\"0.05\" />\n"
    "    <WheelSpray Type=\"WHEELSPRAY_TYPE_NONE\" ColorA=\"1\" ColorR=\"1\" ColorG=\"1\" ColorB=\"1\" Vel=\"3\""
    " VelRand=\"1\" />\n"
    "  </Default>\n";

// Material3 is out of reach with the count of 3 that SetUp writes; the count of 4 in the limits
// test brings it in.
const std::string kMaterials =
    // 0: nothing of its own
    "  <Material0 />\n"
    // 1: mud, with a dust NONE that keeps Prob, a colour missing a part and
    // an unknown spark name
    "  <Material1 WheelOverlayType=\"WHEELOVERLAY_TYPE_MUD\">\n"
    "    <Physical Friction=\"0.4\" />\n"
    "    <WheelDust Type=\"WHEELDUST_TYPE_NONE\" Prob=\"0.9\" />\n"
    "    <SparkEffect Type=\"SPARK_TYPE_FIREWORKS\" />\n"
    "    <DirtSpray ColorA_2=\"0\" ColorR_2=\"0\" ColorG_2=\"0\" />\n"
    "    <WheelSpray Type=\"WHEELSPRAY_TYPE_MUD\" ColorA=\"1\" ColorR=\"0.4\" ColorG=\"0.2\" ColorB=\"0\" Vel=\"6\" "
    "/>\n"
    "  </Material1>\n"
    // 2: keys behind a type without the type are not read
    "  <Material2>\n"
    "    <Bump WaveLength=\"8\" />\n"
    "    <Skidding Prob=\"0.1\" Always=\"true\" />\n"
    "    <WheelParticle DustProb=\"0.8\" />\n"
    "    <BloodEffect Type=\"BLOOD_TYPE_NONE\" ColorA=\"0\" ColorR=\"0\" ColorG=\"0\" ColorB=\"0\" />\n"
    "  </Material2>\n"
    // 3: beyond NumMaterials
    "  <Material3 WheelOverlayType=\"WHEELOVERLAY_TYPE_SNOW\" />\n";

// The count is passed as text so that a test can write "-4" or "100000" into the attribute. The
// material elements stay the same whatever the count says.
std::string File(const std::string& count) {
  return fixture::Document("NumMaterials=\"" + count + "\"", kDefault + kMaterials);
}

class SurfaceMaterialsTest : public ::testing::Test {
 protected:
  // The file has to be in place before a test body builds its table, because the constructor loads
  // by name.
  void SetUp() override { mFiles.Put(kMaterialsFileName, File("3")); }
  // The published table is global state, so it is withdrawn here to keep one test from reaching
  // into the next.
  void TearDown() override { PublishSurfacePhysics(nullptr, nullptr, 0); }

  DebugCapture mQuiet;
  fixture::Files mFiles;
};

// Material0 is an empty element, so what entry 0 holds comes from Default, or from the built-in
// values where Default's own keys were skipped.
TEST_F(SurfaceMaterialsTest, EveryMaterialStartsFromDefault) {
  SurfaceMaterials table(kMaterialsFileName);
  ASSERT_EQ(table.GetCount(), 3);
  const SurfaceEffects& fx = table.GetEffects(0);
  EXPECT_EQ(fx.mWheelOverlayType, kWheelOverlayTarmac);
  EXPECT_EQ(fx.mWheelDustType, kWheelDustDirt);
  EXPECT_FLOAT_EQ(fx.mWheelDustProb, 0.25f);
  EXPECT_EQ(fx.mWheelParticleType, kWheelParticleGravel);
  EXPECT_FLOAT_EQ(fx.mWheelParticleDustProb, 0.1f);
  EXPECT_EQ(fx.mSparkType, kSparkSpark);
  EXPECT_EQ(fx.mBloodType, kBloodNormal);
  // Colours pack as alpha, red, green, blue from the top byte down. A part of 0.5 gives 0.5 * 255
  // = 127.5, cut to 127 = 0x7F, not rounded up to 0x80.
  EXPECT_EQ(fx.mBloodColour.value, 0xFF7F0000u);
  EXPECT_FLOAT_EQ(fx.mDirtSprayProb, 0.5f);
  EXPECT_EQ(fx.mDirtSprayColours[0].value, 0xFFFFFFFFu);
  EXPECT_EQ(fx.mDirtSprayColours[1].value, 0xFF000000u);
  EXPECT_EQ(fx.mDirtSprayColours[2].value, 0xFF00FF00u);
  EXPECT_EQ(fx.mDirtSprayColours[3].value, 0xFF0000FFu);
  EXPECT_EQ(fx.mSkidType, kWheelSkidTarmac);
  EXPECT_FLOAT_EQ(fx.mSkidProb, 0.75f);
  EXPECT_EQ(fx.mSkidColour.value, 0x7F000000u);
  EXPECT_EQ(fx.mbSkidAlways, 0u);
  EXPECT_FLOAT_EQ(fx.mSkidJitter, 0.05f);
  // Spray NONE: its colour and speeds were never read.
  EXPECT_EQ(fx.mSprayType, kWheelSprayNone);
  EXPECT_EQ(fx.mSprayColour.value, kDefaultSurfaceEffects.mSprayColour.value);
  // Default's element says Vel 3, so 0 can only be the built-in value.
  EXPECT_EQ(fx.mSprayVel, 0.0f);

  const SurfaceMaterialProperties& physical = table.GetPhysical(0);
  EXPECT_FLOAT_EQ(physical.mFriction, 1.2f);
  EXPECT_FLOAT_EQ(physical.mHardness, 0.3f);
  EXPECT_FLOAT_EQ(physical.mDamping, 0.5f);
  EXPECT_EQ(physical.mSpare, 0.0f);
  EXPECT_FLOAT_EQ(table.GetBump(0).mAmplitude, 0.01f);
  EXPECT_FLOAT_EQ(table.GetBump(0).mWaveLength, 2.0f);
}

TEST_F(SurfaceMaterialsTest, AMaterialOverridesOnlyWhatItHolds) {
  SurfaceMaterials table(kMaterialsFileName);
  const SurfaceEffects& mud = table.GetEffects(1);
  EXPECT_EQ(mud.mWheelOverlayType, kWheelOverlayMud);
  EXPECT_EQ(mud.mWheelDustType, kWheelDustNone);
  // Material1 asks for 0.9; the 0.25 is Default's.
  EXPECT_FLOAT_EQ(mud.mWheelDustProb, 0.25f) << "Prob is not read behind a NONE type";
  EXPECT_EQ(mud.mSparkType, kSparkSpark) << "an unknown name keeps the value";
  // ColorB_2 is the missing one. Applying the other three singly would have cleared alpha and
  // green and left 0x00000000.
  EXPECT_EQ(mud.mDirtSprayColours[2].value, 0xFF00FF00u) << "three of four components change nothing";
  EXPECT_EQ(mud.mSprayType, kWheelSprayMud);
  // 0.4 * 255 = 102 = 0x66 and 0.2 * 255 = 51 = 0x33.
  EXPECT_EQ(mud.mSprayColour.value, 0xFF663300u);
  EXPECT_FLOAT_EQ(mud.mSprayVel, 6.0f);
  // Default does write VelRand 1, but behind its NONE type, so that 1 did not reach the values
  // Material1 starts from.
  EXPECT_FLOAT_EQ(mud.mSprayVelRand, 0.0f) << "absent: the built-in value";
  EXPECT_FLOAT_EQ(table.GetPhysical(1).mFriction, 0.4f);
  EXPECT_FLOAT_EQ(table.GetPhysical(1).mHardness, 0.3f) << "the keys Physical lacks keep Default's";
  EXPECT_FLOAT_EQ(table.GetPhysical(1).mDamping, 0.5f);

  const SurfaceEffects& typeless = table.GetEffects(2);
  // Bump has no type key, so its single WaveLength is read and the amplitude stays Default's.
  EXPECT_FLOAT_EQ(table.GetBump(2).mWaveLength, 8.0f);
  EXPECT_FLOAT_EQ(table.GetBump(2).mAmplitude, 0.01f);
  EXPECT_FLOAT_EQ(typeless.mSkidProb, 0.75f) << "no Type key: nothing behind it is read";
  EXPECT_EQ(typeless.mbSkidAlways, 0u);
  EXPECT_FLOAT_EQ(typeless.mWheelParticleDustProb, 0.1f);
  EXPECT_EQ(typeless.mBloodType, kBloodNone);
  // A NONE blood type is stored, but the all-zero colour behind it is not, so Default's colour
  // remains.
  EXPECT_EQ(typeless.mBloodColour.value, 0xFF7F0000u);
}

TEST_F(SurfaceMaterialsTest, CountsAndIdsStayInsideTheTable) {
  SurfaceMaterials table(kMaterialsFileName);
  // Comparing addresses proves that an id past the end gives entry 0 itself and not a copy with
  // equal values. With three entries, 3 is the first such id.
  EXPECT_EQ(&table.GetEffects(3), &table.GetEffects(0)) << "Material3 lies past NumMaterials";
  EXPECT_EQ(&table.GetEffects(255), &table.GetEffects(0));
  // The largest unsigned id would turn into -1 in a signed comparison and slip under an upper
  // bound check.
  EXPECT_EQ(&table.GetPhysical(0xFFFFFFFFu), &table.GetPhysical(0));

  struct Case {
    const char* mpCount;
    int32_t mExpected;
  };
  // Negative counts end at 0 and huge ones at the limit. A count above the number of elements
  // present, such as 256, is still honoured.
  for (const Case& c :
       {Case{"0", 0}, Case{"-4", 0}, Case{"100000", SurfaceMaterials::kMaxMaterials}, Case{"256", 256}, Case{"4", 4}}) {
    SCOPED_TRACE(c.mpCount);
    mFiles.Put(kMaterialsFileName, File(c.mpCount));
    SurfaceMaterials clamped(kMaterialsFileName);
    EXPECT_EQ(clamped.GetCount(), c.mExpected);
    if (c.mExpected == 4) {
      EXPECT_EQ(clamped.GetEffects(3).mWheelOverlayType, kWheelOverlaySnow);
    }
  }
  // With no entry 0 to fall back on, lookups give the built-in defaults for whatever id is asked.
  SurfaceMaterials empty;
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.GetEffects(7).mWheelOverlayType, kWheelOverlayNone);
  EXPECT_EQ(empty.GetPhysical(7).mFriction, kDefaultSurfaceMaterial.mFriction);
}

// The inner scope ends the table's life, so the last check sees what its destructor leaves behind
// in physics.
TEST_F(SurfaceMaterialsTest, TheTableIsPublishedToPhysicsAndWithdrawn) {
  {
    SurfaceMaterials table(kMaterialsFileName);
    EXPECT_EQ(&GetSurfaceMaterial(1), &table.GetPhysical(1));
    EXPECT_EQ(&GetSurfaceBump(2), &table.GetBump(2));
    // The lookup on the physics side has the same fallback to entry 0 for ids past the count.
    EXPECT_EQ(&GetSurfaceMaterial(9), &table.GetPhysical(0));
  }
  EXPECT_EQ(&GetSurfaceMaterial(1), &kDefaultSurfaceMaterial) << "no dangling table after the level";
}

TEST_F(SurfaceMaterialsTest, BloodTrailsReadTheTablesBlood) {
  {
    SurfaceMaterials table(kMaterialsFileName);
    const BloodSurface normal = GetBloodSurface(1);  // from Default
    EXPECT_EQ(normal.mType, 0);
    // The tolerance is needed because the colour went through a byte: 127 / 255 is about 0.498.
    EXPECT_NEAR(normal.mColour.r, 0.5f, 0.01f);
    EXPECT_EQ(normal.mColour.g, 0.0f);
    EXPECT_EQ(normal.mColour.a, 1.0f);
    EXPECT_EQ(GetBloodSurface(2).mType, kBloodTypeNone);
    EXPECT_EQ(GetBloodSurface(200).mType, 0);  // past the count: entry 0
  }
  // Without a table the answer is no blood, unlike an id past the count, which gets entry 0's.
  EXPECT_EQ(GetBloodSurface(1).mType, kBloodTypeNone) << "no dangling table after the level";
}

TEST_F(SurfaceMaterialsTest, UnreadableFilesGiveAnEmptyTable) {
  // Default and Root are left unclosed, so parsing fails even though the root already names a
  // count of 3.
  mFiles.Put("Settings/Broken.xml", "<Root FileVersion=\"1.0\" NumMaterials=\"3\"><Default>");
  for (const char* name : {"Settings/Missing.xml", "Settings/Broken.xml"}) {
    // Each table starts out filled, so a failed Load must drop the three old entries and withdraw
    // them from physics while the table itself lives on.
    SurfaceMaterials table(kMaterialsFileName);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_FALSE(table.Load(name));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(&GetSurfaceMaterial(0), &kDefaultSurfaceMaterial);
  }
}

TEST_F(SurfaceMaterialsTest, LoadsFromAStream) {
  // The text needs a named string, since the stream is handed a raw pointer into it.
  std::string text = File("2");
  cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                            kOpenRead);
  SurfaceMaterials table;
  EXPECT_TRUE(table.LoadFromStream(&stream));
  // A count of 2 differs from the 3 in the fixture's file, which shows that the stream was the
  // source.
  EXPECT_EQ(table.GetCount(), 2);
}

}  // namespace
