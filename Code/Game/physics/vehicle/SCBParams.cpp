// SCBParams: defaults, the block pass, the bike-type pre-scan and the loader.
#include "physics/vehicle/SCBParams.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"

namespace {

using V = SCBBlockValues;
// Each row ties a keyword to its field through a pointer to member, so the target depends on the
// row and not on its position. A new float value needs a member in SCBBlockValues and a row here;
// without the row it keeps its default whatever the file says. Whole numbers, lists, words and the
// base record's sizes do not fit this table and are matched in ReadSCBKeyword.
constexpr ParamsFloatKeyword<V> kBlockFloats[] = {
    {"INAIRSTEERVELSCALE", &V::mInAirSteerVelScale},
    {"INAIRSTEERDAMPING", &V::mInAirSteerDamping},
    {"INAIRSTEERTWISTSCALE", &V::mInAirSteerTwistScale},
    {"INAIRSTEERTWISTTORQUE", &V::mInAirSteerTwistTorque},
    {"INAIRSTEERTWISTDAMPING", &V::mInAirSteerTwistDamping},
    {"INAIRLEANDAMPING", &V::mInAirLeanDamping},
    {"INAIRLEANSCALE", &V::mInAirLeanScale},
    {"INAIRRESISTANCESCALE", &V::mInAirResistanceScale},
    {"INAIRSTEERCORRECTION", &V::mInAirSteerCorrection},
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
    {"ENDOTORQUE", &V::mScbEndoTorque},
    {"ENDODAMPING", &V::mEndoDamping},
    {"WHEELIEDRIFTRATERATE", &V::mWheelieDriftRateRate},
    {"GROUNDTRICKEDRIFTRATERATE", &V::mGroundTrickDriftRateRate},
    {"ENDODRIFTRATERATE", &V::mEndoDriftRateRate},
    {"NITROADDMULTIPLIER", &V::mNitroAddMultiplier},
    {"PRELOADFORCE", &V::mPreloadForce},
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
    {"FRONTWHEELLOCKPOINT", &V::mFrontWheelLockPoint},
    {"REARWHEELLOCKPOINT", &V::mRearWheelLockPoint},
    {"POWERSLIDEFALLOFFRATE", &V::mPowerslideFalloffRate},
    {"POWERSLIDELEANRATESCALE", &V::mPowerslideLeanRateScale},
    {"POWERSLIDEWHEELSPINSCALE", &V::mPowerslideWheelSpinScale},
    {"POWERSLIDESTEERSCALE", &V::mPowerslideSteerScale},
    {"POWERSLIDETURNDRAGSCALE", &V::mPowerslideTurnDragScale},
    {"POWERSLIDEANGLE", &V::mPowerslideAngle},
    {"POWERSLIDEDRIVEFORCE", &V::mPowerslideDriveForce},
    {"POWERSLIDEANGLETORQUEFACTOR", &V::mPowerslideAngleTorqueFactor},
    {"WHEEL2BODYCOLLANGLE", &V::mWheel2BodyCollAngle},
    {"WHEEL2BODYCOLLANGLE2", &V::mWheel2BodyCollAngle2},
    {"WALLRIDEVELMAX", &V::mWallRideVelMax},
    {"WALLRIDEACC", &V::mWallRideAcc},
    {"WALLRIDEACCTIME", &V::mWallRideAccTime},
    {"POWERDOWNYAW", &V::mPowerDownYaw},
    {"POWERDOWNLEAN", &V::mPowerDownLean},
    {"POWERDOWNMINSPEED", &V::mPowerDownMinSpeed},
    {"POWERDOWNRECOVERTIME", &V::mPowerDownRecoverTime},
    {"POWERDOWNWOBBLETIME", &V::mPowerDownWobbleTime},
    {"POWERDOWNWOBBLEPERIOD", &V::mPowerDownWobblePeriod},
    {"POWERDOWNWOBBLETORQUE", &V::mPowerDownWobbleTorque},
    {"POWERDOWNFORCESCALE", &V::mPowerDownForceScale},
    {"NITROMAXREVS", &V::mNitroMaxRevs},
    {"NITROMAXTORQUE", &V::mNitroMaxTorque},
    {"NITRODURATION", &V::mNitroDuration},
    {"NITROCOOLTIME", &V::mNitroCoolTime},
    {"CRAWLTURNSPEED", &V::mCrawlTurnSpeed},
    {"CRAWLTURNMAXACC", &V::mCrawlTurnMaxAcc},
    {"MAXTURBOTIME", &V::mMaxTurboTime},
    {"MINTURBOREVSCALE", &V::mMinTurboRevScale},
    {"DRIVEFORCETURBOSCALE", &V::mDriveForceTurboScale},
    {"YAWDAMPING", &V::mYawDamping},
    {"CRASHMAXDOWNDELTAV", &V::mCrashMaxDownDeltav},
    {"CRASHMAXSIDEDELTAVWITHBODY", &V::mCrashMaxSideDeltavWithBody},
    {"CRASHMAXSIDEDELTAV", &V::mCrashMaxSideDeltav},
    {"CRASHMAXBACKDELTAV", &V::mCrashMaxBackDeltav},
    {"CRASHMAXFWDDELTAV", &V::mCrashMaxFwdDeltav},
    {"CRASHFROMRIDERCOLLISION", &V::mCrashFromRiderCollision},
    {"ALLOWRAGDOLL", &V::mAllowRagdoll},
};

// The record arrives as an untyped pointer and is cast straight back, so the caller must pass the
// address of a whole SCBParams. The address of its SCBBlockValues part would differ, because
// TwoWheelParams is the first base.
ParamsKeyword ReadSCBKeyword(void* record, const char* token, ParamsText& text) {
  SCBParams& p = *static_cast<SCBParams*>(record);
  ParamsKeywordReader r(token, text);
  // The chain stops at the first reader that answers true, and its own value is dropped because
  // the outcome is kept in r. WALLRIDECURVE is handed the bin count held at that moment, 2 by
  // default, so NWALLRIDEBINS belongs above it in the file.
  r.FloatTable(kBlockFloats, p) || r.Int("BIKETYPE", p.mBikeType) || r.Float("WIDTH", p.mWidth) ||
      r.Float("HEIGHT", p.mHeight) || r.Float("LENGTH", p.mLength) ||
      r.Count("NWALLRIDEBINS", p.mNWallRideBins, SCBBlockValues::kMaxWallRideBins) ||
      r.FloatList("WALLRIDECURVE", p.mNWallRideBins, p.mWallRideCurve, SCBBlockValues::kMaxWallRideBins) ||
      r.Word("CAMERASETTINGSNAME", p.mCameraSettingsName, kCameraSettingsNameBytes);
  return r.Result();
}

// Indexed by bike type, so the order must follow the numbering 0, 1, 2. These paths have no place
// for the bike's name, although LoadBikeParams passes it along with them.
constexpr const char* kSharedBikeFiles[kBikeTypeCount] = {
    "vehicles\\bikes\\shared\\bike.params",
    "vehicles\\bikes\\shareddirtbike\\bike.params",
    "vehicles\\bikes\\sharedminimoto\\bike.params",
};
// Both the pre-scan and the loader use this pattern, so the type is looked up in the same file
// that is later read in full.
constexpr const char* kOwnBikeFile = "vehicles\\bikes\\%s\\bike.params";

bool ReadFile(SCBParams& params, const char* pattern, const char* name) {
  return ReadParamsFile(params, pattern, name, ParseSCBParams, ReadTwoWheelParams);
}

}  // namespace

// Defaults are written over whatever the record held, so a used record can be reset as well as a
// new one.
void SCBParams::SetDefaults() {
  TwoWheelParams::SetDefaults();
  // The block defaults are the member initialisers in SCBBlockValues, so a new block field needs
  // no line here. The cast limits the assignment to that base and leaves the two-wheel values just
  // set above alone.
  static_cast<SCBBlockValues&>(*this) = SCBBlockValues();
  // Clearing the whole buffer first leaves zeros after the short name instead of remains of a
  // longer one.
  std::memset(mCameraSettingsName, 0, sizeof(mCameraSettingsName));
  std::strcpy(mCameraSettingsName, "default");
}

// Fields whose keyword is absent keep their value, which lets a second file change only part of
// what the first one set.
void ParseSCBParams(SCBParams& params, char* text, uint32_t length) {
  RunParamsBlockPass("SCB", text, length, ReadSCBKeyword, &params);
}

// The type must be known before the load, since it picks the shared file that is read underneath
// the bike's own.
int32_t ReadBikeType(const char* name) {
  ParamsFile file(kOwnBikeFile, name);
  if (!file.IsLoaded()) return -1;
  const char* found = strfind(file.Text(), "BIKETYPE");
  if (found == nullptr) return -1;
  ParamsText text(file.Text(), file.Length());
  // Steps over the keyword's eight letters so that the number comes next: "BIKETYPE 2" gives 2.
  // The number is not checked against the known types here; LoadBikeParams does that.
  text.mpPos = const_cast<char*>(found) + std::strlen("BIKETYPE");
  int32_t type;
  return ParamsReadInt(text, type) ? type : -1;
}

// Values are gathered in a fresh default record and copied to out at the end, so nothing out held
// before survives. The bikeType argument only picks the shared file; the record's mBikeType comes
// from the BIKETYPE lines read, or stays 0.
bool LoadBikeParams(SCBParams& out, const char* name, int32_t bikeType, int32_t readOwnFile) {
  SCBParams params;
  bool complete = true;
  // The check keeps the table index in range. The -1 that ReadBikeType gives on failure takes the
  // other branch.
  if (bikeType >= 0 && bikeType < kBikeTypeCount) {
    complete = ReadFile(params, kSharedBikeFiles[bikeType], name);
  } else {
    DebugPrintf("Bike '%.64s' has bike type %d, which names no shared file\n", name != nullptr ? name : "", bikeType);
    complete = false;
  }
  // ReadFile stands left of && so that the own file is read even when the shared one failed. With
  // type -1 and a readable own file, the result is the defaults plus that file, and the answer is
  // still false. Being read second, the own file overrides the shared values.
  if (readOwnFile != 0) complete = ReadFile(params, kOwnBikeFile, name) && complete;
  out = params;
  return complete;
}
