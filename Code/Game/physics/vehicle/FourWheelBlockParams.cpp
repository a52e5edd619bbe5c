// The four-wheel block records: defaults, block passes and loaders.
#include "physics/vehicle/FourWheelBlockParams.h"

#include <cstring>

namespace {

using V = FourWheelBlockValues;
// Fills the tuning records of ATVs, bonus cars, karts and trikes from parameter files. A loader
// builds a local record, runs ReadFile on it for each file and then copies it to the caller.
// ReadFile pairs the kind's block pass with the shared base-section pass, and the block pass hands
// each token to that kind's keyword reader. All the readers end in ReadBlockKeyword, which uses
// this one table for the shared values, so the kinds differ only in block name, extra keywords,
// defaults and file paths.
constexpr ParamsFloatKeyword<V> kBlockFloats[] = {
    {"INAIRGRAVUPSCALE", &V::mInAirGravUpScale},
    {"INAIRGRAVDOWNSCALE", &V::mInAirGravDownScale},
    {"INAIRSTEERVELSCALE", &V::mInAirSteerVelScale},
    {"INAIRSTEERTWISTSCALE", &V::mInAirSteerTwistScale},
    {"INAIRSTEERTWISTTORQUE", &V::mInAirSteerTwistTorque},
    {"INAIRSTEERTWISTDAMPING", &V::mInAirSteerTwistDamping},
    {"INAIRLEANSCALE", &V::mInAirLeanScale},
    {"HALFPIPESTEERTORQUESCALE", &V::mHalfPipeSteerTorqueScale},
    {"HALFPIPELEANTORQUESCALE", &V::mHalfPipeLeanTorqueScale},
    {"HALFPIPEANGDAMPING", &V::mHalfPipeAngDamping},
    {"HALFPIPEMOMDAMPING", &V::mHalfPipeMomDamping},
    {"HALFPIPEPLANEFORCESCALE", &V::mHalfPipePlaneForceScale},
    {"LEANRATE", &V::mLeanRate},
    {"LEANFORCE", &V::mLeanForce},
    {"WHEELIEACCSCALE", &V::mWheelieAccScale},
    {"WHEELIETORQUE0MPH", &V::mWheelieTorque0Mph},
    {"WHEELIETORQUE100MPH", &V::mWheelieTorque100Mph},
    {"WHEELIERETURNTORQUE", &V::mWheelieReturnTorque},
    {"WHEELIEDAMPING", &V::mWheelieDamping},
    {"ENDOTORQUE", &V::mEndoTorque},
    {"ENDODAMPING", &V::mEndoDamping},
    {"BICYCLETORQUE", &V::mBicycleTorque},
    {"BICYCLEDAMPING", &V::mBicycleDamping},
    {"BICYCLEANGLE", &V::mBicycleAngle},
    {"BICYCLEWOBBLERATE", &V::mBicycleWobbleRate},
    {"PRELOAD0MPH", &V::mPreload0Mph},
    {"PRELOAD100MPH", &V::mPreload100Mph},
    {"PRELOADGRAVSCALE0MPH", &V::mPreloadGravScale0Mph},
    {"PRELOADGRAVSCALE100MPH", &V::mPreloadGravScale100Mph},
    {"PRELOADVERTSPINMAG", &V::mPreloadVertSpinMag},
    {"PRELOADVERTICALSPINACCSCALE", &V::mPreloadVerticalSpinAccScale},
    {"PRELOADVERTICALSPINLEANSCALE", &V::mPreloadVerticalSpinLeanScale},
    {"PRELOADHORIZSPINMAG", &V::mPreloadHorizSpinMag},
    {"PRELOADRATE", &V::mPreloadRate},
    {"PRELOADHOLDTIME", &V::mPreloadHoldTime},
    {"PRELOADFADERATE", &V::mPreloadFadeRate},
    {"LANDINGSTABINAIRRATE", &V::mLandingStabInAirRate},
    {"LANDINGSTABMAX", &V::mLandingStabMax},
    {"LANDINGSTABDECAYRATE", &V::mLandingStabDecayRate},
    {"WHEELIELANDFACTOR", &V::mWheelieLandFactor},
    {"FRONTWHEELLOCKPOINT", &V::mFrontWheelLockPoint},
    {"REARWHEELLOCKPOINT", &V::mRearWheelLockPoint},
    {"HANDBRAKEREARDRAGFORCESCALE", &V::mHandbrakeRearDragForceScale},
    {"HANDBRAKEINVERSETURNTORQUESCALE", &V::mHandbrakeInverseTurnTorqueScale},
    {"POWERSLIDEFALLOFFRATE", &V::mPowerslideFalloffRate},
    {"POWERSLIDETURNINGTORQUESCALE", &V::mPowerslideTurningTorqueScale},
    {"POWERSLIDETURNINGTORQUESCALE2", &V::mPowerslideTurningTorqueScale2},
    {"POWERSLIDERECOVERTORQUESCALE", &V::mPowerslideRecoverTorqueScale},
    {"POWERSLIDEANGDAMPING", &V::mPowerslideAngDamping},
    {"POWERSLIDESIDEFORCESCALE", &V::mPowerslideSideForceScale},
    {"POWERSLIDESIDEFORCESCALE2", &V::mPowerslideSideForceScale2},
    {"POWERSLIDEWHEELSPINSCALE", &V::mPowerslideWheelSpinScale},
    {"POWERSLIDEDRIVEFORCESCALE", &V::mPowerslideDriveForceScale},
    {"POWERSLIDELEANTORQUE", &V::mPowerslideLeanTorque},
    {"POWERSLIDELEANDAMPING", &V::mPowerslideLeanDamping},
    {"POWERSLIDELEANANGLE", &V::mPowerslideLeanAngle},
    {"POWERSLIDEKICKTORQUE", &V::mPowerslideKickTorque},
    {"WHEEL2BODYCOLLANGLE", &V::mWheel2BodyCollAngle},
    {"STEERAXISINCLINATION", &V::mSteerAxisInclination},
    {"NITROMAXREVS", &V::mNitroMaxRevs},
    {"NITROMAXTORQUE", &V::mNitroMaxTorque},
    {"NITRODURATION", &V::mNitroDuration},
    {"NITROCOOLTIME", &V::mNitroCoolTime},
    {"CRAWLTURNSPEED", &V::mCrawlTurnSpeed},
    {"CRAWLTURNMAXACC", &V::mCrawlTurnMaxAcc},
    {"STICKYMINSPEED", &V::mStickyMinSpeed},
    {"STICKYMAXSPEED", &V::mStickyMaxSpeed},
    {"CRASHMAXDOWNDELTAV", &V::mCrashMaxDownDeltav},
    {"CRASHMAXSIDEDELTAVWITHBODY", &V::mCrashMaxSideDeltavWithBody},
    {"CRASHMAXSIDEDELTAV", &V::mCrashMaxSideDeltav},
    {"CRASHMAXBACKDELTAV", &V::mCrashMaxBackDeltav},
    {"CRASHMAXFWDDELTAV", &V::mCrashMaxFwdDeltav},
    {"CRASHWHEELIEANGLE", &V::mCrashWheelieAngle},
    {"CRASHENDOANGLE", &V::mCrashEndoAngle},
    {"CRASHTILTANGLE", &V::mCrashTiltAngle},
    {"CRASHFROMRIDERCOLLISION", &V::mCrashFromRiderCollision},
    {"ALLOWRAGDOLL", &V::mAllowRagdoll},
};

// The extras a kind's block knows beyond the shared values.
struct BlockExtras {
  // These pointers lead into the record being filled and are needed only for the one call.
  float* mpPoweredWheels;  // null where the block does not know POWEREDWHEELS
  float* mpCrashFromLean;  // null where it does not know CRASHFROMLEAN
  // Must point to a buffer of kCameraSettingsNameBytes; unlike the two above it is used without a
  // null test.
  char* mpCameraSettingsName;
};

ParamsKeyword ReadBlockKeyword(FourWheelBlockValues& values, const BlockExtras& extras, const char* token,
                               ParamsText& text) {
  ParamsKeywordReader r(token, text);
  // The || chain stops at the first reader that takes the token, so later ones never see it. In
  // each extra's line the null test comes first, which keeps the dereference from running for a
  // kind without that keyword.
  r.FloatTable(kBlockFloats, values) ||
      (extras.mpPoweredWheels != nullptr && r.Float("POWEREDWHEELS", *extras.mpPoweredWheels)) ||
      (extras.mpCrashFromLean != nullptr && r.Float("CRASHFROMLEAN", *extras.mpCrashFromLean)) ||
      r.Word("CAMERASETTINGSNAME", extras.mpCameraSettingsName, kCameraSettingsNameBytes);
  return r.Result();
}

// The void pointer must be the ATVParams that ParseATVParams passed in, as the cast is unchecked.
// It goes to the full record type first so that the compiler can find the FourWheelBlockValues
// part inside it; a direct cast to that base could give the wrong address.
ParamsKeyword ReadATVKeyword(void* record, const char* token, ParamsText& text) {
  ATVParams& p = *static_cast<ATVParams*>(record);
  return ReadBlockKeyword(p, {nullptr, nullptr, p.mCameraSettingsName}, token, text);
}

// The only kind whose block knows both extras.
ParamsKeyword ReadBonusCarKeyword(void* record, const char* token, ParamsText& text) {
  BonusCarParams& p = *static_cast<BonusCarParams*>(record);
  return ReadBlockKeyword(p, {&p.mPoweredWheels, &p.mCrashFromLean, p.mCameraSettingsName}, token, text);
}

// Karts share the bonus car's record, but their block does not know POWEREDWHEELS, so this reader
// cannot change mPoweredWheels.
ParamsKeyword ReadKartKeyword(void* record, const char* token, ParamsText& text) {
  BonusCarParams& p = *static_cast<BonusCarParams*>(record);
  return ReadBlockKeyword(p, {nullptr, &p.mCrashFromLean, p.mCameraSettingsName}, token, text);
}

// The reverse of the kart: POWEREDWHEELS is known and CRASHFROMLEAN is not.
ParamsKeyword ReadTrikeKeyword(void* record, const char* token, ParamsText& text) {
  TrikeParams& p = *static_cast<TrikeParams*>(record);
  return ReadBlockKeyword(p, {&p.mPoweredWheels, nullptr, p.mCameraSettingsName}, token, text);
}

// Taking the array by reference lets sizeof give the whole buffer, so the bytes after the text are
// zero too. The buffer needs room for 8 bytes, the terminator included.
void SetDefaultName(char (&name)[kCameraSettingsNameBytes]) {
  std::memset(name, 0, sizeof(name));
  std::strcpy(name, "default");
}

// Both passes over one file: the block first, then the base section.
template <typename Record>
bool ReadFile(Record& record, const char* pattern, const char* name, void (*blockPass)(Record&, char*, uint32_t)) {
  // The pass takes a Record&, so pairing a record with another type's pass does not compile. Bonus
  // cars and karts share a type, so there the caller must choose the right one.
  return ReadParamsFile(record, pattern, name, blockPass, ReadFourWheelBaseSection);
}

}  // namespace

void ATVParams::SetDefaults() {
  FourWheelParams::SetDefaults();
  // Assigns only the shared block part of the record, replacing all of its values with their
  // initial ones. Values particular to this kind must therefore be set afterwards, as the 0.2
  // below is.
  static_cast<FourWheelBlockValues&>(*this) = FourWheelBlockValues();
  mPowerslideFalloffRate = 0.2f;
  SetDefaultName(mCameraSettingsName);
}

void BonusCarParams::SetDefaults() {
  FourWheelParams::SetDefaults();
  static_cast<FourWheelBlockValues&>(*this) = FourWheelBlockValues();
  // Lies outside the shared block part, so the assignment above does not reset it; the same holds
  // for mCrashFromLean and the camera name.
  mPoweredWheels = 2.0f;
  mCrashFromLean = 0.0f;
  SetDefaultName(mCameraSettingsName);
}

// Like the bonus car's defaults, but without a lean-crash value.
void TrikeParams::SetDefaults() {
  FourWheelParams::SetDefaults();
  static_cast<FourWheelBlockValues&>(*this) = FourWheelBlockValues();
  mPoweredWheels = 2.0f;
  SetDefaultName(mCameraSettingsName);
}

void ParseATVParams(ATVParams& params, char* text, uint32_t length) {
  // The reader and the record must match: the record's address travels as a void pointer and
  // ReadATVKeyword casts it back.
  RunParamsBlockPass("ATV", text, length, ReadATVKeyword, &params);
}

void ParseBonusCarParams(BonusCarParams& params, char* text, uint32_t length) {
  RunParamsBlockPass("BONUSCAR", text, length, ReadBonusCarKeyword, &params);
}

// Takes the same record type as ParseBonusCarParams but looks for a KART block, with the kart's
// shorter keyword list.
void ParseKartParams(BonusCarParams& params, char* text, uint32_t length) {
  RunParamsBlockPass("KART", text, length, ReadKartKeyword, &params);
}

void ParseTrikeParams(TrikeParams& params, char* text, uint32_t length) {
  RunParamsBlockPass("TRIKE", text, length, ReadTrikeKeyword, &params);
}

// Reads two files into the same record, the shared one first, so a value in the named ATV's file
// replaces the shared value and one it leaves out keeps it. Swapping the two reads would let the
// shared file win.
bool LoadATVParams(ATVParams& out, const char* name) {
  ATVParams params;
  bool complete = ReadFile(params, "vehicles\\ATVs\\shared\\ATV.params", name, ParseATVParams);
  // The read stands to the left of &&, so it runs even when the shared file was incomplete. The
  // result is true only if both reads were complete.
  complete = ReadFile(params, "vehicles\\ATVs\\%s\\ATV.params", name, ParseATVParams) && complete;
  out = params;
  return complete;
}

// A single file with no shared layer beneath it. On false, out is still overwritten with whatever
// the local record holds, so callers cannot count on their old values surviving.
bool LoadBonusCarParams(BonusCarParams& out, const char* name) {
  BonusCarParams params;
  const bool complete = ReadFile(params, "vehicles\\Cars\\%s\\Car.params", name, ParseBonusCarParams);
  out = params;
  return complete;
}

// Fills a BonusCarParams but must use ParseKartParams; the bonus car's pass has the same signature
// and would compile here too, yet looks for a different block.
bool LoadKartParams(BonusCarParams& out, const char* name) {
  BonusCarParams params;
  const bool complete = ReadFile(params, "vehicles\\Karts\\%s\\Kart.params", name, ParseKartParams);
  out = params;
  return complete;
}

bool LoadTrikeParams(TrikeParams& out, const char* name) {
  TrikeParams params;
  const bool complete = ReadFile(params, "vehicles\\Trikes\\%s\\Trike.params", name, ParseTrikeParams);
  // Copied only after the read has finished, so out never holds a half-read record while the file
  // is being parsed.
  out = params;
  return complete;
}
