// The ".params" readers on synthetic texts: the tokenizer and number
// conversions, the four-wheel, two-wheel and body base passes, the block
// passes of every vehicle kind, and the limits on counts, wheel indices and
// names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/FourWheelParams.h"
#include "physics/vehicle/ParamsText.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/TwoWheelParams.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "support/DebugCapture.h"

namespace {

// A writable text with its zero byte, as a loader holds it.
struct Text {
  explicit Text(const std::string& s) : bytes(s.begin(), s.end()) { bytes.push_back('\0'); }
  char* Data() { return bytes.data(); }
  uint32_t Length() const { return static_cast<uint32_t>(bytes.size() - 1); }
  std::vector<char> bytes;
};

std::vector<std::string> Tokens(const std::string& s) {
  Text text(s);
  ParamsText cursor(text.Data(), text.Length());
  std::vector<std::string> out;
  char* token;
  while (ParamsNextToken(cursor, token)) out.emplace_back(token);
  return out;
}

// One file read as the first of the program run (wheel 0 selected).
FourWheelParams ReadFourWheel(const std::string& s) {
  ResetFourWheelSelectedWheel();
  FourWheelParams p;
  Text text(s);
  ReadFourWheelBaseSection(p, text.Data(), text.Length());
  return p;
}

TwoWheelParams ReadTwoWheel(const std::string& s) {
  TwoWheelParams p;
  Text text(s);
  ReadTwoWheelParams(p, text.Data(), text.Length());
  return p;
}

// Both passes of a loader over one text.
template <typename Record>
void ReadBoth(Record& record, const std::string& s, void (*block)(Record&, char*, uint32_t)) {
  ResetFourWheelSelectedWheel();
  Text text(s);
  block(record, text.Data(), text.Length());
  if constexpr (std::is_base_of_v<FourWheelParams, Record>)
    ReadFourWheelBaseSection(record, text.Data(), text.Length());
  else
    ReadTwoWheelParams(record, text.Data(), text.Length());
}

// ---- Tokens and numbers ----

TEST(ParamsText, TokensCommentsAndSlashes) {
  EXPECT_EQ(Tokens("  MASS\t5 \r\n// a comment MASS 9\nFRICTION 2"),
            (std::vector<std::string>{"MASS", "5", "FRICTION", "2"}));
  // A comment starts only where a token would.
  EXPECT_EQ(Tokens("MASS 5// heavy"), (std::vector<std::string>{"MASS", "5//", "heavy"}));
  EXPECT_EQ(Tokens("/MASS 5 / 6"), (std::vector<std::string>{"/MASS", "5", "/", "6"}));
  // A comment on the last line without a line feed ends with the text.
  EXPECT_EQ(Tokens("A\n// tail"), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Tokens("//\n//x\n"), (std::vector<std::string>{}));
  EXPECT_EQ(Tokens("\v\f"), (std::vector<std::string>{}));
}

TEST(ParamsText, ZeroBytesOfAnEarlierPassSeparateTokens) {
  Text text("AB CD\nEF");
  ParamsText first(text.Data(), text.Length());
  char* token;
  ASSERT_TRUE(ParamsNextToken(first, token));
  ASSERT_TRUE(ParamsNextToken(first, token));
  EXPECT_EQ(text.bytes[2], '\0');
  EXPECT_EQ(text.bytes[5], '\0');  // the line feed after CD
  ParamsText second(text.Data(), text.Length());
  std::vector<std::string> again;
  while (ParamsNextToken(second, token)) again.emplace_back(token);
  EXPECT_EQ(again, (std::vector<std::string>{"AB", "CD", "EF"}));
}

TEST(ParamsText, NumbersReadTheirNumericPrefix) {
  struct Case {
    const char* token;
    float value;
  };
  const Case floats[] = {{"5", 5.0f},     {"-1.5e2", -150.0f}, {"+3", 3.0f},      {".5", 0.5f},   {"5.", 5.0f},
                         {"5abc", 5.0f},  {"5//", 5.0f},       {"1e", 1.0f},      {"abc", 0.0f},  {"-", 0.0f},
                         {".", 0.0f},     {"inf", 0.0f},       {"nan", 0.0f},     {"-inf", 0.0f}, {"0x10", 0.0f},
                         {"1e999", 0.0f}, {"1e39", 0.0f},      {"3.5e-2", 0.035f}};
  for (const Case& c : floats) EXPECT_EQ(ParamsToFloat(c.token), c.value) << c.token;
  struct IntCase {
    const char* token;
    int32_t value;
  };
  const IntCase ints[] = {{"12", 12},
                          {"-7", -7},
                          {"+4", 4},
                          {"12abc", 12},
                          {"abc", 0},
                          {"2.9", 2},
                          {"", 0},
                          {"99999999999", INT32_MAX},
                          {"-99999999999", INT32_MIN}};
  for (const IntCase& c : ints) EXPECT_EQ(ParamsToInt(c.token), c.value) << c.token;
}

TEST(ParamsText, ValueReadersLeaveTheFieldAtTheEndOfTheText) {
  Text text("1 2");
  ParamsText cursor(text.Data(), text.Length());
  cVector3 v(7, 7, 7);
  EXPECT_FALSE(ParamsReadVector3(cursor, v));
  EXPECT_EQ(v, cVector3(7, 7, 7));
  Text gear("3.5 12000 5000");
  ParamsText g(gear.Data(), gear.Length());
  GearEntry entry;
  ASSERT_TRUE(ParamsReadGearEntry(g, entry));
  EXPECT_EQ(entry.mRatio, 3.5f);
  EXPECT_EQ(entry.mUpShiftRevs, 12000.0f);
  EXPECT_EQ(entry.mDownShiftRevs, 5000.0f);
}

// ---- Four-wheel base pass ----

TEST(FourWheelParams, DefaultsAreSetInCode) {
  const FourWheelParams p;
  EXPECT_EQ(p.mBodyDesc.mMass, 1.0f);
  EXPECT_EQ(p.mBodyDesc.mHardness, 0.2f);
  EXPECT_EQ(p.mBodyDesc.mAngResistance, cVector3(0.1f, 0.0f, 0.1f));
  EXPECT_EQ(p.mBodyDesc.mSettleTime, 0.5f);  // the description's own default
  EXPECT_EQ(p.mEngine.mNEngineBins, 15);
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[14], 1.0f);
  EXPECT_EQ(p.mGearbox.mNGears, 7);
  EXPECT_EQ(p.mGearbox.mGears[0].mRatio, -3.0f);
  EXPECT_EQ(p.mGearbox.mGears[6].mUpShiftRevs, 11000.0f);
  EXPECT_EQ(p.mGearbox.mGearMultiplier, 23.0f);
  EXPECT_EQ(p.mBrake.mNBrakeBins, 5);
  EXPECT_EQ(p.mAngDampingCurve[9], 0.64f);
  EXPECT_EQ(p.mAngDampingMax.mValue1, 2.0f);
  EXPECT_EQ(p.mSlideSteerRate.mValue0, 0.05f);
  EXPECT_EQ(p.mPowerslideAccScaleVelMax, 22.34722f);
  EXPECT_EQ(p.mNWheels, 4);
  EXPECT_EQ(p.mWheels[5].mOffset, cVector3(0.79f, -0.3f, -1.96f));
  EXPECT_EQ(p.mWheels[0].mDamping, 6.0f);
  EXPECT_EQ(p.mWheels[0].mSpinRate, 0.5f);
  EXPECT_EQ(p.mWheels[7].mRadius, 0.9f);  // record defaults beyond the sixth
  EXPECT_EQ(p.mNCollSpheres, 0);
}

// One file with every kind of value, comments, unknown words, keywords in no
// particular order and given twice.
TEST(FourWheelParams, SyntheticFileLoadsToTheExactRecord) {
  const FourWheelParams p = ReadFourWheel(R"(
// A four-wheeler, front to back.
MASS 3.5        // kilograms, give or take
BOGUSWORD 17 WIDTH 2 HEIGHT 1.25 LENGTH 4
NENGINEBINS 3
ENGINETORQUECURVE 0.2 0.9 0.4
ENGINEMAXREVS 9000
NGEARS 3
GEARRATIOS -6 10000 4000   5 10000 4000   2.5 11000 3000
CORNERINGFORCEMAX 40 20
SIDEFORCEMAX 50 80
AIRRESISTUP 7
RESISTANCE 1 2 3
AIRRESISTUP 0.3
INAIRGRAVSCALE 2.5
STEERRATE 4 9
NSTEERRATEBINS 2 STEERRATECURVE 1 0.5
WHEEL 2 WHEELRADIUS 0.4 WHEELAXIS 0 1 0.5
WHEEL 0 WHEELRADIUS 0.5
NCOLLSPHERES 2
COLLSPHERE 0 1 2 0.5  3 4 5 0.25
NCOLLPLANES 1 COLLPLANE 0 1 0 -2
MASS 4.5
NP MASS 6
END
MASS 99
)");
  EXPECT_EQ(p.mBodyDesc.mMass, 6.0f);  // NP means nothing here; END stops before 99
  EXPECT_EQ(p.mWidth, 2.0f);
  EXPECT_EQ(p.mHeight, 1.25f);
  EXPECT_EQ(p.mLength, 4.0f);
  ASSERT_EQ(p.mEngine.mNEngineBins, 3);
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[1], 0.9f);
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[3], 0.65f);  // beyond the count: the default stays
  EXPECT_EQ(p.mEngine.mEngineMaxRevs, 9000.0f);
  ASSERT_EQ(p.mGearbox.mNGears, 3);
  EXPECT_EQ(p.mGearbox.mGears[0].mRatio, -6.0f);
  EXPECT_EQ(p.mGearbox.mGears[1].mRatio, 5.0f);
  EXPECT_EQ(p.mGearbox.mGears[1].mUpShiftRevs, 10000.0f);
  EXPECT_EQ(p.mGearbox.mGears[1].mDownShiftRevs, 4000.0f);
  EXPECT_EQ(p.mGearbox.mGears[2].mDownShiftRevs, 3000.0f);
  EXPECT_EQ(p.mGearbox.mGears[3].mRatio, 1.8f);  // kept, unused
  EXPECT_EQ(p.mCorneringForceMax.mValue0, 40.0f);
  EXPECT_EQ(p.mSideForceMax.mValue0, 50.0f);
  EXPECT_EQ(p.mSideForceMax.mValue1, 80.0f);
  EXPECT_EQ(p.mBodyDesc.mResistance, cVector3(1.0f, 0.3f, 3.0f));
  EXPECT_EQ(p.mAirGravityScale, 2.5f);
  EXPECT_EQ(p.mSteerRate.mValue1, 9.0f);
  EXPECT_EQ(p.mNSteerRateBins, 2);
  EXPECT_EQ(p.mSteerRateCurve[1], 0.5f);
  EXPECT_EQ(p.mWheels[2].mRadius, 0.4f);
  EXPECT_EQ(p.mWheels[2].mAxis, cVector3(0.0f, 1.0f, 0.5f));
  EXPECT_EQ(p.mWheels[0].mRadius, 0.5f);
  EXPECT_EQ(p.mWheels[1].mRadius, 0.35f);
  ASSERT_EQ(p.mNCollSpheres, 2);
  EXPECT_EQ(p.mCollSpheres[1], cVector4(3, 4, 5, 0.25f));
  EXPECT_EQ(p.mCollPlanes[0], cVector4(0, 1, 0, -2));
  // Untouched fields keep their defaults.
  EXPECT_EQ(p.mDonutSpeed, 60.0f);
  EXPECT_EQ(p.mBodyDesc.mFriction, 1.0f);
}

TEST(FourWheelParams, CountsAndWheelIndicesStayWithinTheRecord) {
  const FourWheelParams p = ReadFourWheel(
      "NGEARS 12 GEARRATIOS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 "
      "32 33 34 35 36\n"
      "NENGINEBINS -3 ENGINETORQUECURVE\n"
      "WHEEL 9 WHEELRADIUS 7 WHEELOFFSET 1 2 3 WHEEL -1 WHEELMASS 8\n"
      "NWHEELS 40 NCOLLSPHERES 31 NCOLLPLANES 99999999999\n"
      "MASS 2\n");
  EXPECT_EQ(p.mGearbox.mNGears, GearTable::kMaxGears);
  EXPECT_EQ(p.mGearbox.mGears[9].mRatio, 28.0f);
  EXPECT_EQ(p.mEngine.mNEngineBins, 0);
  for (const WheelParams& w : p.mWheels) {
    EXPECT_NE(w.mRadius, 7.0f);
    EXPECT_NE(w.mMass, 8.0f);
  }
  EXPECT_EQ(p.mNWheels, FourWheelParams::kMaxWheels);
  EXPECT_EQ(p.mNCollSpheres, FourWheelParams::kMaxCollSpheres);
  EXPECT_EQ(p.mNCollPlanes, FourWheelParams::kMaxCollPlanes);
  EXPECT_EQ(p.mBodyDesc.mMass, 2.0f);  // the surplus values were skipped as words
}

TEST(FourWheelParams, CurveBeforeItsCountReadsTheDefaultCount) {
  // The default engine curve holds 15 values: the 16th token is a keyword again.
  const FourWheelParams p =
      ReadFourWheel("ENGINETORQUECURVE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 MASS 3 NENGINEBINS 2 ENGINETORQUECURVE 9");
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[14], 15.0f);
  EXPECT_EQ(p.mBodyDesc.mMass, 3.0f);
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[0], 9.0f);  // the text ended in the second curve's values
  EXPECT_EQ(p.mEngine.mEngineTorqueCurve[1], 2.0f);
}

TEST(FourWheelParams, TheSelectedWheelCarriesIntoTheNextFile) {
  ResetFourWheelSelectedWheel();
  FourWheelParams first, second, third;
  Text a("WHEEL 2 WHEELRADIUS 0.4"), b("WHEELRADIUS 0.6 WHEEL 9 MASS"), c("WHEELRADIUS 0.7 WHEEL 0 WHEELRADIUS 0.8");
  ReadFourWheelBaseSection(first, a.Data(), a.Length());
  ReadFourWheelBaseSection(second, b.Data(), b.Length());
  EXPECT_EQ(first.mWheels[2].mRadius, 0.4f);
  EXPECT_EQ(second.mWheels[2].mRadius, 0.6f);
  EXPECT_EQ(second.mWheels[0].mRadius, 0.35f);
  // A selection outside the table carries over too (a pass that ended in a
  // missing value keeps it), and its values go nowhere.
  ReadFourWheelBaseSection(third, c.Data(), c.Length());
  for (const WheelParams& w : third.mWheels) EXPECT_NE(w.mRadius, 0.7f);
  EXPECT_EQ(third.mWheels[0].mRadius, 0.8f);
  // Two-wheel passes keep their own selection, starting at wheel 0 each time.
  const TwoWheelParams bike = ReadTwoWheel("WHEEL 1 WHEELRADIUS 0.2");
  EXPECT_EQ(ReadTwoWheel("WHEELRADIUS 0.3").mWheels[0].mRadius, 0.3f);
  EXPECT_EQ(bike.mWheels[1].mRadius, 0.2f);
  ResetFourWheelSelectedWheel();
}

TEST(FourWheelParams, AMissingValueEndsThePassAndLeavesTheField) {
  const FourWheelParams p = ReadFourWheel("MASS 2 RESISTANCE 1 2");
  EXPECT_EQ(p.mBodyDesc.mMass, 2.0f);
  EXPECT_EQ(p.mBodyDesc.mResistance, cVector3(0, 0, 0));
}

// ---- Two-wheel base pass ----

TEST(TwoWheelParams, DefaultsAreSetInCode) {
  const TwoWheelParams p;
  EXPECT_EQ(p.mBodyDesc.mFriction, 1.5f);
  EXPECT_EQ(p.mBodyDesc.mAngResistance, cVector3(0.1f, 0.1f, 0.1f));
  EXPECT_EQ(p.mLeanAngleCurve[2], 0.44f);
  EXPECT_EQ(p.mGearbox.mGears[0].mRatio, 0.0f);
  EXPECT_EQ(p.mGearbox.mGears[1].mDownShiftRevs, 0.0f);
  EXPECT_EQ(p.mGearbox.mGears[6].mRatio, 1.6f);
  EXPECT_EQ(p.mEngine.mEngineMaxRevs, 15000.0f);
  EXPECT_EQ(p.mBrakes[0].mBrakeCurve[3], 0.95f);
  EXPECT_EQ(p.mBrakes[1].mBrakeForceMax, 15.0f);
  EXPECT_EQ(p.mWheels[1].mOffset, cVector3(0.0f, -0.2f, -1.0f));
  EXPECT_EQ(p.mWheels[0].mLockRate, 1.0f);
  EXPECT_EQ(p.mNCollSpheres, 6);
  EXPECT_EQ(p.mCollSpheres[5], cVector4(0.0f, 0.3f, -0.6f, 0.2f));
  EXPECT_EQ(p.mTrailing[1], 2.0f);
}

TEST(TwoWheelParams, SyntheticFileLoadsToTheExactRecord) {
  const TwoWheelParams p = ReadTwoWheel(R"(// a bike
FRICTION 1.25 UNKNOWN 3
NLEANANGLEBINS 3
LEANANGLECURVE 0.1 0.2 0.3
LEANANGLEACCSCALE 1
LEANANGLEACCRATE 2
LEANANGLBRAKESCALE 0.5
NGEARS 5
GEARRATIOS 0 0 0  5 12000 0  4 12000 5000  3 12000 5000  2 12000 5000
ENGINEREVRATE 7
NBRAKEBINS 3
WHEEL 1
BRAKEFORCEMAX 30
BRAKEFORCECURVE 1 1 1 1 1 1 1 1 1 0.5
WHEELLOCKRATE 2
WHEEL 0
WHEELRADIUS 0.3
NP WHEELIETORQUE 9
NP
WHEELIEMAINTAINTORQUE 9
np ENDOTORQUE 4
NCOLLSPHERES 1 COLLSPHERE 0 0 0 1
END
MASS 50
)");
  EXPECT_EQ(p.mBodyDesc.mFriction, 1.25f);
  EXPECT_EQ(p.mNLeanAngleBins, 3);
  EXPECT_EQ(p.mLeanAngleCurve[2], 0.3f);
  EXPECT_EQ(p.mLeanAngleCurve[3], 0.64f);
  EXPECT_EQ(p.mLeanAngleAccScale, 2.0f);
  EXPECT_EQ(p.mLeanAngleBrakeScale, 0.5f);
  EXPECT_EQ(p.mGearbox.mNGears, 5);
  EXPECT_EQ(p.mGearbox.mGears[2].mDownShiftRevs, 5000.0f);
  EXPECT_EQ(p.mGearbox.mGears[5].mRatio, 2.1f);  // defaults beyond the count stay
  EXPECT_EQ(p.mEngine.mEngineRevRate, 7.0f);
  // NBRAKEBINS went to the front wheel; the rear brake read its own ten.
  EXPECT_EQ(p.mBrakes[0].mNBrakeBins, 3);
  EXPECT_EQ(p.mBrakes[1].mBrakeForceMax, 30.0f);
  EXPECT_EQ(p.mBrakes[1].mBrakeCurve[9], 0.5f);
  EXPECT_EQ(p.mWheels[1].mLockRate, 2.0f);
  EXPECT_EQ(p.mWheels[0].mRadius, 0.3f);
  EXPECT_EQ(p.mWheelieTorque, 3.0f);          // NP ignores the rest of its line
  EXPECT_EQ(p.mWheelieMaintainTorque, 2.0f);  // and a lone NP the whole next line
  EXPECT_EQ(p.mEndoTorque, 4.0f);             // np is no NP outside a block
  EXPECT_EQ(p.mNCollSpheres, 1);
  EXPECT_EQ(p.mBodyDesc.mMass, 1.0f);
}

TEST(TwoWheelParams, EveryPassStartsAtTheFrontWheelAndDropsOtherWheels) {
  TwoWheelParams p;
  Text a("WHEEL 1 WHEELMASS 2"), b("WHEELMASS 3 WHEEL 2 WHEELMASS 4 BRAKEFORCEMAX 5 NBRAKEBINS 40");
  ReadTwoWheelParams(p, a.Data(), a.Length());
  ReadTwoWheelParams(p, b.Data(), b.Length());
  EXPECT_EQ(p.mWheels[1].mMass, 2.0f);
  EXPECT_EQ(p.mWheels[0].mMass, 3.0f);
  EXPECT_EQ(p.mBrakes[0].mBrakeForceMax, 28.0f);
  EXPECT_EQ(p.mBrakes[1].mBrakeForceMax, 15.0f);
  EXPECT_EQ(p.mBrakes[1].mNBrakeBins, 10);
}

// ---- Block passes ----

TEST(BlockPass, ATVBlockAndBaseSectionShareTheText) {
  ATVParams p;
  ReadBoth(p, R"(MASS 2
mass 3
theATV_BEGINs
  inairleanscale 2
  np MASS 5
  NPMASS 6
  wheelieaccscale 4 WIDTH 3
  mass 7
  CameraSettingsName Bumpy
  POWEREDWHEELS 4
ATV_END
INAIRLEANSCALE 9
)",
           ParseATVParams);
  EXPECT_EQ(p.mInAirLeanScale, 2.0f);  // block keywords in any case, only inside the block
  EXPECT_EQ(p.mWheelieAccScale, 4.0f);
  EXPECT_EQ(p.mWidth, 3.0f);  // a base keyword inside the block region
  // np MASS 5 is skipped by the block pass but read by the four-wheel base
  // pass; "mass 7" was upper-cased by the block pass, so the base reads it.
  EXPECT_EQ(p.mBodyDesc.mMass, 7.0f);
  EXPECT_STREQ(p.mCameraSettingsName, "Bumpy");
  EXPECT_EQ(p.mPowerslideFalloffRate, 0.2f);
}

TEST(BlockPass, FileWithoutBlockKeepsEveryBlockDefault) {
  ATVParams p;
  ReadBoth(p, "MASS 3\nINAIRLEANSCALE 2\n", ParseATVParams);
  EXPECT_EQ(p.mBodyDesc.mMass, 3.0f);
  EXPECT_EQ(p.mInAirLeanScale, 0.0f);
  EXPECT_EQ(p.mWheelieTorque100Mph, 2.0f);
  EXPECT_EQ(p.mPreloadHorizSpinMag, 250.0f);
  EXPECT_EQ(p.mStickyMaxSpeed, 1001.0f);
  EXPECT_EQ(p.mWheel2BodyCollAngle, 45.0f);
  EXPECT_EQ(p.mAllowRagdoll, 1.0f);
  EXPECT_STREQ(p.mCameraSettingsName, "default");
}

TEST(BlockPass, EachKindKnowsItsOwnExtras) {
  const std::string block = "_BEGIN POWEREDWHEELS 2.9 CRASHFROMLEAN 1 BICYCLEANGLE 90 ";
  BonusCarParams car, kart;
  TrikeParams trike;
  ReadBoth(car, "BONUSCAR" + block, ParseBonusCarParams);
  ReadBoth(kart, "KART" + block, ParseKartParams);
  ReadBoth(trike, "TRIKE" + block, ParseTrikeParams);
  EXPECT_EQ(car.mPoweredWheels, 2.9f);
  EXPECT_EQ(car.mCrashFromLean, 1.0f);
  EXPECT_EQ(car.mPowerslideFalloffRate, 0.0f);
  EXPECT_EQ(kart.mPoweredWheels, 2.0f);  // the kart's block does not know the word
  EXPECT_EQ(kart.mCrashFromLean, 1.0f);
  EXPECT_EQ(trike.mPoweredWheels, 2.9f);
  EXPECT_EQ(trike.mBicycleAngle, 90.0f);
  // A car file's markers mean nothing to the kart.
  BonusCarParams other;
  ReadBoth(other, "BONUSCAR" + block, ParseKartParams);
  EXPECT_EQ(other.mCrashFromLean, 0.0f);
}

TEST(BlockPass, CameraNameIsCutToItsField) {
  ATVParams p;
  std::string name(300, 'x');
  name[254] = '\xC3';  // a two-byte character across the cut
  name[255] = '\xA9';
  ReadBoth(p, "ATV_BEGIN CAMERASETTINGSNAME " + name + " ATV_END", ParseATVParams);
  EXPECT_EQ(std::strlen(p.mCameraSettingsName), 254u);
  ATVParams q;
  ReadBoth(q, "ATV_BEGIN CAMERASETTINGSNAME " + std::string(255, 'y'), ParseATVParams);
  EXPECT_EQ(std::strlen(q.mCameraSettingsName), 255u);
}

TEST(BlockPass, StuntBikeBlock) {
  SCBParams p;
  EXPECT_EQ(p.mNitroAddMultiplier, 1.0f);
  EXPECT_EQ(p.mWheel2BodyCollAngle2, 85.0f);
  EXPECT_EQ(p.mNWallRideBins, 2);
  EXPECT_EQ(p.mWallRideCurve[1], 1.0f);
  ReadBoth(p, R"(// BIKETYPE 2
ENDOTORQUE 3
SCB_BEGIN
 BikeType 1
 WALLRIDECURVE 0.25 0.75
 NWALLRIDEBINS 3 WALLRIDECURVE 0 0.5 1
 NWALLRIDEBINS 25
 nitroduration 2
 NITRODURATION 3
 ENDOTORQUE 5
 WIDTH 0.9
 GROUNDTRICKEDRIFTRATERATE 0.2
SCB_END
WIDTH 0.8
)",
           ParseSCBParams);
  EXPECT_EQ(p.mBikeType, 1);
  EXPECT_EQ(p.mWallRideCurve[0], 0.0f);
  EXPECT_EQ(p.mWallRideCurve[2], 1.0f);
  EXPECT_EQ(p.mNWallRideBins, SCBBlockValues::kMaxWallRideBins);
  EXPECT_EQ(p.mNitroDuration, 3.0f);
  EXPECT_EQ(p.mScbEndoTorque, 5.0f);
  EXPECT_EQ(p.mEndoTorque, 5.0f);  // the base pass reads the block's line too, last
  EXPECT_EQ(p.mWidth, 0.8f);
  EXPECT_EQ(p.mGroundTrickDriftRateRate, 0.2f);
}

TEST(BlockPass, NPInsideAndOutsideTheBlockOfATwoWheelFile) {
  SCBParams p;
  ReadBoth(p, "np MASS 5\nSCB_BEGIN\nnp HEIGHT 5\nNP LENGTH 5\nSCB_END\nNP WIDTH 5\n", ParseSCBParams);
  EXPECT_EQ(p.mBodyDesc.mMass, 5.0f);  // outside the block np is no NP
  EXPECT_EQ(p.mHeight, 1.2f);          // inside it both forms are
  EXPECT_EQ(p.mLength, 1.5f);
  EXPECT_EQ(p.mWidth, 0.7f);
}

TEST(BlockPass, TrafficFilesReadBodyKeywordsAnywhere) {
  PhysicsBodyDesc desc;
  Text text(R"(MASS 1500
np FRICTION 3
NP FRICTION 4
TRAFFICVEH_BEGIN
  hardness 0.7
  RESISTANCE 0.1 0.2 0.3
  np ANGRESISTANCE 1 1 1
TRAFFICVEH_END
)");
  ParseTrafficVehParams(text.Data(), text.Length());
  ReadBodyParams(desc, text.Data(), text.Length());
  EXPECT_EQ(desc.mMass, 1500.0f);
  EXPECT_EQ(desc.mFriction, 3.0f);
  EXPECT_EQ(desc.mHardness, 0.7f);  // upper-cased by the block pass
  EXPECT_EQ(desc.mResistance, cVector3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(desc.mAngResistance, cVector3(0, 0, 0));
}

TEST(BlockPass, NoMessageForWhatIsNotUnderstood) {
  DebugCapture capture;
  ATVParams p;
  ReadBoth(p, "ATV_BEGIN WHATEVER 1 2 3 ATV_END NONSENSE 7 // x", ParseATVParams);
  EXPECT_TRUE(capture.Text().empty());
}

}  // namespace
