// The trick table: defaults without a file, a fixture read into the right
// fields, missing elements and out-of-range values, the id checks and the
// rotation scores, and the compiled-in trick and bonus names.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "vehicles/TrickTable.h"

namespace {

// Wraps the given pieces into a whole document: root attributes inside the Root tag, then a Tricks
// and a Bonuses section. Empty strings still leave both sections in place, so a test that wants a
// section missing has to write its text by hand, as the missing-elements test does.
std::string Fixture(const std::string& root, const std::string& tricks, const std::string& bonuses) {
  return "<Root FileVersion=\"1.0\" " + root + ">\n<Tricks>\n" + tricks + "</Tricks>\n<Bonuses>\n" + bonuses +
         "</Bonuses>\n</Root>\n";
}

// Every root value; a trick with its animation fields, one without (whose
// animation attributes must stay unread), record 0 (never read) and a few
// more; four bonuses. Stoppie and NearMiss are missing.
const std::string kRoot =
    "mBigAirTime=\"0.75\" mBigAirScore=\"250\" mSafeGroundTime=\"1.5\" mXRotScore=\"120\" mYRotScore=\"-40\" "
    "mZorvexFireMultiplier=\"1.25\" mMinGTHoldingScore=\"20\" mMaxGTHoldingScore=\"300\" mMinGTSpeed=\"5\" "
    "mGTSpeedMultiplier=\"2\" mMaxGTSpeed=\"30\"";

// The values are picked to differ from the defaults where a skipped read must show. Wheelie turns
// both multiplier flags to 0 where the default is 1, and Nitro carries 9 in the animation
// attributes that must stay 0. Record 0 gets 999 so that reading it by mistake can't go unnoticed.
const std::string kTricks =
    "<None InitialScore=\"999\"/>\n"
    "<Wheelie InitialScore=\"10\" MinHoldingTime=\"0.25\" HoldingScore=\"40\" MultiplierAffected=\"0\" "
    "MultiplierIncremented=\"0\" IsLandable=\"1.5\" IsAnimation=\"1\" IsGroundTrick=\"1\" IsAirTrick=\"0\" "
    "IsBailPose=\"0\" UseFullCollision=\"1\" LoopStart=\"3\" LoopEnd=\"17\" Speed=\"1.5\" LoopSpeed=\"0.5\" "
    "RestrictedToRider=\"2\"/>\n"
    "<Nitro InitialScore=\"7\" IsAnimation=\"0\" Speed=\"9\" LoopStart=\"9\" LoopEnd=\"9\" LoopSpeed=\"9\"/>\n"
    "<Pose_Zen InitialScore=\"500\" IsBailPose=\"1\" IsAnimation=\"1\" LoopStart=\"1\" LoopEnd=\"2\" Speed=\"1\" "
    "LoopSpeed=\"1\"/>\n"
    "<Truck_Rider_NoHander InitialScore=\"142\"/>\n";

// Bonus 0 has a score here because, unlike trick 0, it is read. The elements for ids 6, 8 and 32
// are given too, the last of them being the final id, so a table that stops one short fails.
const std::string kBonuses =
    "<None Score=\"1\"/>\n<CarCrash Score=\"66\"/>\n<Powerslide Score=\"88\"/>\n"
    "<Generic Score=\"32\"/>\n";

// Feeds text to the table without touching the file system. The text is copied first because the
// stream works on a writable buffer, and that local copy lives until the load has returned. The
// helper reports nothing about success, so malformed text can go through it as well and the test
// judges by the fields and the captured messages.
void LoadText(TrickTable& table, const std::string& text) {
  std::string bytes = text;
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  table.LoadFromStream(&stream);
}

// The defaults that a record has before a file is read, and keeps when its element is missing. The
// float 0.5 is exact in binary, so plain equality is enough. A changed default in the table has to
// be changed here too, since several tests lean on this check.
void ExpectDefaultRecord(const TrickRecord& r) {
  EXPECT_EQ(r.mInitialScore, 0);
  EXPECT_EQ(r.mMinHoldingTime, 0.5f);
  EXPECT_EQ(r.mHoldingScore, 100);
  EXPECT_EQ(r.mMultiplierAffected, 1);
  EXPECT_EQ(r.mMultiplierIncremented, 1);
  EXPECT_EQ(r.mIsAnimation, 0);
  EXPECT_EQ(r.mIsGroundTrick, 0);
  EXPECT_EQ(r.mRestrictedToRider, -1);
}

// For the tests that use the shared table behind Create and Get. Tests that build a TrickTable on
// the stack don't need this fixture.
class TrickTableFile : public ContentFolderTest {
 protected:
  // Runs even when an ASSERT leaves the test body early, so a table made in one test can't reach
  // the next. The table goes before the base class tears down the content folder.
  void TearDown() override {
    TrickTable::Destroy();
    ContentFolderTest::TearDown();
  }
};

// Covers the life of the shared table as well as its defaults: Create, a load that finds no file,
// then Destroy.
TEST_F(TrickTableFile, WithoutAFileTheDefaultsStandSilently) {
  DebugCapture capture;
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  // A second Create hands back the existing table instead of a new one, so values already loaded
  // or set in it are kept.
  EXPECT_EQ(TrickTable::Create(), table);
  EXPECT_EQ(TrickTable::Get(), table);
  // A missing file makes Load return false but is no error: the capture must stay empty. This
  // differs from text that is present but can't be parsed, which does leave a message.
  EXPECT_FALSE(table->Load());
  EXPECT_EQ(capture.Text(), "");
  for (int32_t id = 0; id < TrickTable::kTrickCount; ++id) ExpectDefaultRecord(*table->GetTrick(id));
  for (int32_t score : table->mBonusScores) EXPECT_EQ(score, 0);
  EXPECT_EQ(table->mBigAirTime, 0.5f);
  EXPECT_EQ(table->mBigAirScore, 100);
  EXPECT_EQ(table->mSafeGroundTime, 0.5f);
  EXPECT_EQ(table->GetXRotScore(0), 0);
  // The score is the count times the value per rotation, with the sign kept: 3 times the default
  // 100 is 300, and -2 gives -200 on the other axis.
  EXPECT_EQ(table->GetXRotScore(3), 300);
  EXPECT_EQ(table->GetYRotScore(-2), -200);
  for (uint32_t hash : table->mSelectedTrickSets) EXPECT_EQ(hash, 0u);
  TrickTable::Destroy();
  EXPECT_EQ(TrickTable::Get(), nullptr);
  // Destroying when there is no table must be harmless. TearDown relies on this, since it calls
  // Destroy once more after this test.
  TrickTable::Destroy();
}

// The same fixture as the stream tests, but through Load, which proves the path
// Settings/Tricks.xml and the return value. Two fields are enough here because the full field
// check is done on the stream.
TEST_F(TrickTableFile, TheFileIsReadThroughTheFileSystem) {
  DebugCapture capture;
  Put("Settings/Tricks.xml", Fixture(kRoot, kTricks, kBonuses));
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->Load());
  EXPECT_EQ(table->GetTrick(kTrickWheelie)->mInitialScore, 10);
  EXPECT_EQ(table->GetBonusScore(kBonusPowerslide), 88);
  // A file that is no XML is named by the serialiser, and Load says it
  // was not read.
  Put("Settings/Tricks.xml", "no XML here");
  // The second Load is made on the same table, so it has to look at the file again and not answer
  // from the first, successful read.
  EXPECT_FALSE(table->Load());
  EXPECT_TRUE(capture.Contains("not an XML document")) << capture.Text();
}

// Gives the fields values that mostly differ from one another, so two attributes stored in each
// other's place show up as a mismatch. The fractions used, such as 0.75 and 1.25, are exact in
// binary and can be compared with plain equality.
TEST(TrickTable, AFixtureIsReadIntoTheRightFields) {
  DebugCapture capture;
  TrickTable table;
  LoadText(table, Fixture(kRoot, kTricks, kBonuses));
  EXPECT_EQ(table.mBigAirTime, 0.75f);
  EXPECT_EQ(table.mBigAirScore, 250);
  EXPECT_EQ(table.mSafeGroundTime, 1.5f);
  EXPECT_EQ(table.mXRotScore, 120);
  EXPECT_EQ(table.mYRotScore, -40);
  EXPECT_EQ(table.mZorvexFireMultiplier, 1.25f);
  EXPECT_EQ(table.mMinGTHoldingScore, 20.0f);
  EXPECT_EQ(table.mMaxGTHoldingScore, 300.0f);
  EXPECT_EQ(table.mMinGTSpeed, 5.0f);
  EXPECT_EQ(table.mGTSpeedMultiplier, 2.0f);
  EXPECT_EQ(table.mMaxGTSpeed, 30.0f);

  // The record with the full set of attributes. IsAnimation is 1 here, which is what lets
  // LoopStart, LoopEnd, Speed and LoopSpeed be read.
  const TrickRecord& w = *table.GetTrick(kTrickWheelie);
  EXPECT_EQ(w.mInitialScore, 10);
  EXPECT_EQ(w.mMinHoldingTime, 0.25f);
  EXPECT_EQ(w.mHoldingScore, 40);
  EXPECT_EQ(w.mMultiplierAffected, 0);
  EXPECT_EQ(w.mMultiplierIncremented, 0);
  // The one flag-like attribute with a fraction: 1.5 must survive, so the field can't be narrowed
  // to an integer or a bool.
  EXPECT_EQ(w.mIsLandable, 1.5f);
  EXPECT_EQ(w.mIsAnimation, 1);
  EXPECT_EQ(w.mIsGroundTrick, 1);
  EXPECT_EQ(w.mIsAirTrick, 0);
  EXPECT_EQ(w.mUseFullCollision, 1);
  EXPECT_EQ(w.mLoopStart, 3);
  EXPECT_EQ(w.mLoopEnd, 17);
  EXPECT_EQ(w.mSpeed, 1.5f);
  EXPECT_EQ(w.mLoopSpeed, 0.5f);
  EXPECT_EQ(w.mRestrictedToRider, 2);

  // Without IsAnimation the animation attributes stay unread.
  const TrickRecord& n = *table.GetTrick(kTrickNitro);
  // The element itself is found and read, so the zeros that follow come from the IsAnimation test
  // and not from a missing record.
  EXPECT_EQ(n.mInitialScore, 7);
  EXPECT_EQ(n.mSpeed, 0.0f);
  EXPECT_EQ(n.mLoopStart, 0);
  EXPECT_EQ(n.mLoopEnd, 0);
  EXPECT_EQ(n.mLoopSpeed, 0.0f);
  // Id 123 is Pose_Zen in the name table. Using the bare number also checks that the element name
  // and the record index agree this far into the table.
  EXPECT_EQ(table.GetTrick(123)->mIsBailPose, 1);
  // Id 142 is the last record, so this fails if the read loop ends one early.
  EXPECT_EQ(table.GetTrick(142)->mInitialScore, 142);
  // Record 0 is never read.
  EXPECT_EQ(table.GetTrick(kTrickNone)->mInitialScore, 0);

  // The None bonus is read like the others, in contrast to trick record 0.
  EXPECT_EQ(table.GetBonusScore(0), 1);
  EXPECT_EQ(table.GetBonusScore(6), 66);  // the element of id 6 is CarCrash
  EXPECT_EQ(table.GetBonusScore(kBonusPowerslide), 88);
  EXPECT_EQ(table.GetBonusScore(32), 32);
  // Ids on either side of the 33 bonuses give a score of 0. Callers get no sign that the id was
  // bad, whereas GetTrick answers such an id with a null pointer.
  EXPECT_EQ(table.GetBonusScore(33), 0);
  EXPECT_EQ(table.GetBonusScore(-1), 0);
}

// Three loads into one table, each with less to read than the last. Together they show that what
// is absent falls back to its default and that nothing is carried over from the load before.
TEST(TrickTable, MissingElementsKeepTheirDefaultsWithTheSerialisersMessage) {
  DebugCapture capture;
  TrickTable table;
  LoadText(table, Fixture(kRoot, kTricks, kBonuses));
  ExpectDefaultRecord(*table.GetTrick(kTrickStoppie));
  // Id 4 is NearMiss, which the fixture leaves out.
  EXPECT_EQ(table.GetBonusScore(4), 0);
  EXPECT_TRUE(capture.Contains("Couldn't find node :Root.Tricks.Stoppie")) << capture.Text();
  EXPECT_TRUE(capture.Contains("Couldn't find node :Root.Bonuses.NearMiss"));
  // No 34th bonus element is looked for.
  EXPECT_EQ(capture.Text().find("Bonuses.CarCrash"), std::string::npos);

  // Whole sections missing: the root values still count.
  capture.Clear();
  // A Root tag that closes itself, so neither section exists. The messages then name the sections.
  LoadText(table, "<Root FileVersion=\"1.0\" mXRotScore=\"7\"/>");
  EXPECT_EQ(table.mXRotScore, 7);
  EXPECT_TRUE(capture.Contains("Couldn't find node :Root.Tricks"));
  EXPECT_TRUE(capture.Contains("Couldn't find node :Root.Bonuses"));
  // Wheelie had an initial score of 10 after the first load. Finding the defaults here shows that
  // the records are reset before reading, not just overwritten where the file has something.
  ExpectDefaultRecord(*table.GetTrick(kTrickWheelie));

  // A reload starts from the defaults again.
  LoadText(table, "not xml at all");
  // The value was 7 a moment ago. Text that can't be parsed still puts back the default 100, so a
  // failed load does not keep the earlier values.
  EXPECT_EQ(table.mXRotScore, 100);
}

// Signed overflow is undefined in C++, so the product of count and score must be clamped to the
// int32 range. Both signs of the count are tried against a large positive and a large negative
// score.
TEST(TrickTable, RotationScoresSaturate) {
  DebugCapture capture;
  TrickTable table;
  LoadText(table, Fixture("mXRotScore=\"2147483647\" mYRotScore=\"-2000000000\"", "", ""));
  EXPECT_EQ(table.mXRotScore, INT32_MAX);
  // One rotation gives exactly the limit, with no clamping needed. Three would be 6442450941,
  // which is held at INT32_MAX, and minus three is held at INT32_MIN.
  EXPECT_EQ(table.GetXRotScore(1), INT32_MAX);
  EXPECT_EQ(table.GetXRotScore(3), INT32_MAX);
  EXPECT_EQ(table.GetXRotScore(-3), INT32_MIN);
  // Twice -2000000000 is -4000000000, below the range, so it stops at INT32_MIN. With a count of
  // -2 the product turns positive and stops at INT32_MAX.
  EXPECT_EQ(table.GetYRotScore(2), INT32_MIN);
  EXPECT_EQ(table.GetYRotScore(-2), INT32_MAX);
  EXPECT_EQ(table.GetYRotScore(0), 0);
}

// GetTrick returns a pointer into the table's own array, and null outside it, so callers with an
// unchecked id have to test the result.
TEST(TrickTable, TrickIdsOutsideTheTableHaveNoRecord) {
  TrickTable table;
  // The count itself is the first id past the end. The two extremes catch a range check that does
  // arithmetic on the id before comparing it.
  for (int32_t id : {-1, TrickTable::kTrickCount, INT32_MIN, INT32_MAX}) EXPECT_EQ(table.GetTrick(id), nullptr) << id;
  EXPECT_EQ(table.GetTrick(0), &table.mTricks[0]);
  EXPECT_EQ(table.GetTrick(142), &table.mTricks[142]);
}

// One expected row. The two pointers own nothing: they point at string literals or into the
// generated strings below, which must outlive the rows.
struct Names {
  int32_t mId;
  const char* mpElement;
  const char* mpDisplay;
};

TEST(TrickTable, EveryTrickIdHasItsNames) {
  // Written out because the display name can't be worked out from the element: DirtBikeFlr_Surfer
  // shows as TRICK_DIRT_BIKE_FLR_1, and ids 84 to 86 share TRICK_NOHANDER. Rows carry their own
  // id, so their order doesn't matter and the generated ones can be added at the end.
  std::vector<Names> expected = {
      {0, "None", "TRICK_NONE"},
      {1, "Wheelie", "TRICK_WHEELIE"},
      {2, "Stoppie", "TRICK_STOPPIE"},
      {3, "Bicycle", "TRICK_BICYCLE"},
      {4, "PowerDown", "TRICK_POWERDOWN"},
      {5, "Nitro", "TRICK_NITRO"},
      {6, "WallRide", "TRICK_WALLRIDE"},
      {55, "ATV_WhippedSuperman", "TRICK_ATV_WHIPPED_SUPERMAN"},
      {56, "SuperMoto_Shaolin", "TRICK_SUPERMOTO_SHAOLIN"},
      {57, "SuperMoto_Cliffhanger", "TRICK_SUPERMOTO_CLIFFHANGER"},
      {58, "SuperMoto_DoubleGrabHelicopter", "TRICK_SUPERMOTO_DOUBLE_GRAB_HELICOPTER"},
      {59, "SuperMoto_NacNac", "TRICK_SUPERMOTO_NAC_NAC"},
      {60, "SuperMoto_SwitchHandDoubleCan", "TRICK_SUPERMOTO_SWITCH_HAND_DOUBLE_CAN"},
      {61, "SuperMoto_Tsunami", "TRICK_SUPERMOTO_TSUNAMI"},
      {62, "SuperMoto_TweakAir", "TRICK_SUPERMOTO_TWEAK_AIR"},
      {63, "SuperMoto_Surfer", "TRICK_SUPERMOTO_SURFER"},
      {64, "SuperMoto_Deadbody", "TRICK_SUPER_MOTO_DEADBODY"},
      {65, "SuperMoto_Coffin", "TRICK_SUPER_MOTO_COFFIN"},
      {66, "SuperMoto_One_Hand_Korv_Attack", "TRICK_SUPER_MOTO_ONE_HAND_HEART_ATTACK"},
      {67, "SuperMoto_Roundhouse", "TRICK_SUPER_MOTO_ROUND_HOUSE"},
      {68, "SuperMoto_Tabletop", "TRICK_SUPER_MOTO_TABLE_TOP"},
      {69, "DirtBike_BarHop", "TRICK_DIRT_BIKE_BAR_HOP"},
      {70, "DirtBike_Switch_Hand_Double_Can", "TRICK_DIRT_SWITCH_HAND_DOUBLE_CAN"},
      {71, "DirtBike_Flatiner", "TRICK_DIRT_BIKE_FLATLINER"},
      {72, "DirtBike_KissOfDeathRuler", "TRICK_DIRT_BIKE_KISS_OF_DEATH_RULER"},
      {73, "DirtBike_LazyBoy", "TRICK_DIRT_BIKE_LAZY_BOY"},
      {74, "DirtBike_Oxecutioner", "TRICK_DIRT_BIKE_OXECUTIONER"},
      {75, "DirtBike_Stripper", "TRICK_DIRT_BIKE_STRIPPER"},
      {76, "DirtBike_SuperCanIndianAir", "TRICK_DIRT_CAN_INDIAN_AIR"},
      {77, "DirtBike_Rocket_Air", "TRICK_DIRT_ROCKET_AIR"},
      {78, "DirtBike_Fender_Grab", "TRICK_DIRT_BIKE_FENDER_GRAB"},
      {79, "DirtBike_Double_Grab_Indian", "TRICK_DIRT_BIKE_DOUBLE_GRAB_INDIAN"},
      {80, "DirtBike_Vobrig", "TRICK_DIRT_BIKE_VOBRIG"},
      {81, "DirtBike_Tabletop", "TRICK_DIRT_BIKE_TABLE_TOP"},
      {82, "DirtBike_FredFlintstone", "TRICK_DIRT_BIKE_FREDFLINTSTONE"},
      {83, "Grind", "TRICK_GRIND"},
      {84, "ATV_NoHander", "TRICK_NOHANDER"},
      {85, "SuperMoto_NoHander", "TRICK_NOHANDER"},
      {86, "DirtBike_NoHander", "TRICK_NOHANDER"},
      {87, "SuperMoto_Whip", "TRICK_SUPER_MOTO_WHIP"},
      {88, "SuperMoto_Windmill", "TRICK_SUPER_MOTO_WINDMILL"},
      {89, "SuperMoto_Disco_Can", "TRICK_SUPER_MOTO_DISCO_CAN"},
      {90, "SuperMoto_Double_Grab_Korv_Attack", "TRICK_SUPER_MOTO_DOUBLE_GRAB_KORV_ATTACK"},
      {91, "SuperMoto_Mac_Nac", "TRICK_SUPER_MOTO_MAC_NAC"},
      {92, "SuperMoto_Alvarin", "TRICK_SUPER_MOTO_ALVARIN"},
      {93, "SuperMoto_Indian_Air", "TRICK_SUPER_MOTO_INDIAN_AIR"},
      {94, "SuperMoto_One_Hander", "TRICK_SUPER_MOTO_ONE_HANDER"},
      {95, "SuperMoto_No_Footer", "TRICK_SUPER_MOTO_NO_FOOTER"},
      {96, "DirtBike_Scorpion", "TRICK_DIRT_BIKE_SCORPION"},
      {97, "DirtBike_SidewaysSeatGrab", "TRICK_DIRT_BIKE_SEAT_GRAB"},
      {98, "DirtBike_Heelclicker", "TRICK_DIRT_BIKE_HEEL_CLICKER"},
      {99, "DirtBike_Double_Grab_Look_Back", "TRICK_DIRT_BIKE_DOUBLE_GRAB_LOOK_BACK"},
      {100, "DirtBike_Super_Can", "TRICK_DIRT_BIKE_SUPER_CAN"},
      {101, "DirtBike_One_Hander", "TRICK_DIRT_BIKE_ONE_HANDER"},
      {102, "DirtBike_No_Footer", "TRICK_DIRT_BIKE_NO_FOOTER"},
      {103, "DirtBikeFlr_Surfer", "TRICK_DIRT_BIKE_FLR_1"},
      {104, "DirtBikeFlr_BarHop", "TRICK_DIRT_BIKE_FLR_2"},
      {105, "DirtBikeFlr_HandStand", "TRICK_DIRT_BIKE_FLR_3"},
      {106, "DirtBikeFlr_Bronco", "TRICK_DIRT_BIKE_FLR_4"},
      {107, "DirtBikeFlr_OneFooter", "TRICK_DIRT_BIKE_FLR_5"},
      {108, "DirtBikeFlr_PegLeg", "TRICK_DIRT_BIKE_FLR_6"},
      {109, "DirtBikeFlr_Sleeper", "TRICK_DIRT_BIKE_FLR_7"},
      {110, "DirtBikeFlr_BallPolisher", "TRICK_DIRT_BIKE_FLR_8"},
      {111, "Pose_Dive", "TRICK_POSE_DIVE"},
      {112, "Pose_Crouch", "TRICK_POSE_CROUCH"},
      {113, "Pose_Star", "TRICK_POSE_STAR"},
      {114, "Pose_Crab", "TRICK_POSE_CRAB"},
      {115, "Pose_BallBuster", "TRICK_POSE_BALLBUSTER"},
      {116, "Pose_BreastStroke", "TRICK_POSE_BREASTSTROKE"},
      {117, "Pose_Tulvie", "TRICK_POSE_TULVIE"},
      {118, "Pose_ET", "TRICK_POSE_ET"},
      {119, "Pose_KungFu", "TRICK_POSE_KUNGFU"},
      {120, "Pose_Sofa", "TRICK_POSE_SOFA"},
      {121, "Pose_Superman", "TRICK_POSE_SUPERMAN"},
      {122, "Pose_Vogue", "TRICK_POSE_VOGUE"},
      {123, "Pose_Zen", "TRICK_POSE_ZEN"},
      {124, "Pose_SunLounger", "TRICK_POSE_SUNLOUNGER"},
      {125, "DirtBike_CatNac", "TRICK_DIRT_BIKE_CAT_NAC"},
      {126, "IceCreamVan_Rider_Stand_and_Shake", "TRICK_ICECREAMVAN_RIDER_STAND_AND_SHAKE"},
      {127, "MiniCar_Rider_One_Hand_Shake", "TRICK_MINICAR_RIDER_ONE_HAND_SHAKE"},
      {128, "SuperMotoFlr_Surfer", "TRICK_SUPER_MOTO_FLR_1"},
      {129, "SuperMotoFlr_BarHop", "TRICK_SUPER_MOTO_FLR_2"},
      {130, "SuperMotoFlr_Backwards", "TRICK_SUPER_MOTO_FLR_3"},
      {131, "SuperMotoFlr_LookBack", "TRICK_SUPER_MOTO_FLR_4"},
      {132, "SuperMotoFlr_HandSpin", "TRICK_SUPER_MOTO_FLR_5"},
      {133, "SuperMotoFlr_Grinder", "TRICK_SUPER_MOTO_FLR_6"},
      {134, "SuperMotoFlr_Peekaboo", "TRICK_SUPER_MOTO_FLR_7"},
      {135, "SuperMotoFlr_SelfPleaser", "TRICK_SUPER_MOTO_FLR_8"},
      {136, "MiniMoto_Rider_LegKicking", "TRICK_MINI_MOTO_RIDER_LEG_KICKING"},
      {137, "GoKart_Rider_WheelGrab", "TRICK_GOKART_RIDER_WHEEL_GRAB"},
      {138, "Trike_Rider_SideCar", "TRICK_TRIKE_RIDER_SIDE_CAR"},
      {139, "Mower_Rider_GrassCrab", "TRICK_MOWER_RIDER_GRASS_GRAB"},
      {140, "BeachBuggy_Rider_ScissorKick", "TRICK_BEACH_BUGGY_RIDER_SCISSOR_KICK"},
      {141, "GolfKart_Rider_HandStand", "TRICK_GOLF_KART_RIDER_HAND_STAND"},
      {142, "Truck_Rider_NoHander", "TRICK_TRUCK_RIDER_NO_HANDER"},
  };
  // Ids 7 to 54 follow one rule.
  std::vector<std::string> generated;
  // All 96 strings are built before a pointer to one is taken. Growing the vector can move its
  // strings, which would leave earlier c_str() pointers dangling, so this loop can't be merged
  // with the next.
  for (int32_t k = 1; k <= 16; ++k) {
    const std::string n = std::to_string(k);
    // Six strings for each number, as three pairs of element and display name. The index sums in
    // the next loop depend on this order.
    generated.push_back("DirtBike_SpecialAir_" + n);
    generated.push_back("TRICK_DIRT_BIKE_SPECIAL_" + n);
    generated.push_back("Pose_SpecialPose_" + n);
    generated.push_back("TRICK_POSE_SPECIAL_" + n);
    generated.push_back("DirtBikeFlr_SpecialGround_" + n);
    generated.push_back("TRICK_DIRT_BIKE_FLR_SPECIAL_" + n);
  }
  // Each number k covers three ids in a row: k = 1 gives 7, 8 and 9, and k = 16 ends at 54. For k
  // = 2 and j = 1 the id is 11 and the strings are at 8 and 9, Pose_SpecialPose_2 and
  // TRICK_POSE_SPECIAL_2.
  for (int32_t k = 1; k <= 16; ++k) {
    for (int32_t j = 0; j < 3; ++j) {
      expected.push_back(
          {3 * k + 4 + j, generated[(k - 1) * 6 + j * 2].c_str(), generated[(k - 1) * 6 + j * 2 + 1].c_str()});
    }
  }
  // 95 rows written out and 48 generated. A row that is added or dropped stops the test here,
  // before the names are compared.
  ASSERT_EQ(expected.size(), 143u);
  const StringTable* strings = GetStringTable();
  for (const Names& n : expected) {
    // Adds the id to a failure message, since the comparisons below run in a loop and would
    // otherwise not say which row failed.
    SCOPED_TRACE(n.mId);
    EXPECT_STREQ(TrickTable::GetTrickName(n.mId), n.mpElement);
    EXPECT_STREQ(TrickTable::GetTrickDisplayStringName(n.mId), n.mId == 0 ? "TRICK_NONE" : n.mpDisplay);
    // A negative index would mean the string table doesn't know the name, and the trick's text
    // could then not be looked up. No texts are loaded here: the check is on the name alone.
    EXPECT_GE(strings->FindIndexByName(n.mpDisplay), 0);
  }
  for (int32_t id : {-1, 143, 1000}) {
    // The two lookups treat a bad id differently: the element name is null and must be tested,
    // while the display name falls back to TRICK_NONE and can be used as it is.
    EXPECT_EQ(TrickTable::GetTrickName(id), nullptr);
    EXPECT_STREQ(TrickTable::GetTrickDisplayStringName(id), "TRICK_NONE");
  }
}

TEST(TrickTable, EveryBonusIdHasItsName) {
  // The position in the array is the id. Sized by kBonusCount, the list fails to compile with a
  // name too many, and a name too few leaves a null entry that the comparison below reports.
  const char* const names[TrickTable::kBonusCount] = {"None",
                                                      "NoHander",
                                                      "DistanceFlight",
                                                      "Vandalism",
                                                      "NearMiss",
                                                      "CarJump",
                                                      "CarCrash",
                                                      "RoadKill",
                                                      "Powerslide",
                                                      "Transfer",
                                                      "Pickup",
                                                      "Fracture_LeftArm",
                                                      "Break_LeftArm",
                                                      "Fracture_RightArm",
                                                      "Break_RightArm",
                                                      "Fracture_LeftLeg",
                                                      "Break_LeftLeg",
                                                      "Fracture_RightLeg",
                                                      "Break_RightLeg",
                                                      "Fracture_Neck",
                                                      "Break_Neck",
                                                      "Break_LeftWrist",
                                                      "Break_RightWrist",
                                                      "Break_LeftAnkle",
                                                      "Break_RightAnkle",
                                                      "BodyBagBonus",
                                                      "Distance",
                                                      "BailTarget",
                                                      "Impact",
                                                      "Blood_Loss",
                                                      "Blood_Skid",
                                                      "BailSalvage",
                                                      "Generic"};
  for (int32_t id = 0; id < TrickTable::kBonusCount; ++id) EXPECT_STREQ(TrickTable::GetBonusName(id), names[id]);
  EXPECT_EQ(TrickTable::GetBonusName(-1), nullptr);
  // 33 is the first id past the end; 32, Generic, is the last with a name.
  EXPECT_EQ(TrickTable::GetBonusName(33), nullptr);
}

// Goes one step further than the name test: from the id to the name to the text. The string table
// is shared, so the test loads its own small set and takes it out again.
TEST(TrickTable, DisplayNamesComeFromTheStringTable) {
  const char text[] = "TRICK_NONE\tNo trick\nTRICK_NOHANDER\tNo hander\nTRICK_WHEELIE\tWheelie!\n";
  // Each line is a name, a tab and the text. The size leaves out the terminating zero that sizeof
  // counts.
  ASSERT_TRUE(GetStringTable()->LoadFromMemory(text, sizeof text - 1, 0));
  // Ids outside the table take the text of TRICK_NONE, just as they take its name.
  for (int32_t id : {0, 143, -1}) EXPECT_STREQ(TrickTable::GetTrickDisplayName(id), "No trick") << id;
  for (int32_t id : {84, 85, 86}) EXPECT_STREQ(TrickTable::GetTrickDisplayName(id), "No hander") << id;
  EXPECT_STREQ(TrickTable::GetTrickDisplayName(1), "Wheelie!");
  // Id 2 has a valid name, TRICK_STOPPIE, but the loaded text has no line for it, so the
  // placeholder for missing text comes back.
  EXPECT_STREQ(TrickTable::GetTrickDisplayName(2), StringTable::kMissingText);
  // Without this, later tests in the same process would find these texts still loaded.
  GetStringTable()->Unload();
}

}  // namespace
