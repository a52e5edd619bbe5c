// FourWheelParams: the defaults and the base pass.
#include "physics/vehicle/FourWheelParams.h"

#include <algorithm>
#include <iterator>

namespace {

// The four-wheel selected wheel of the whole program run (main thread only).
int32_t gSelectedWheel = 0;

}  // namespace

// Assigns plain values step by step, and no step uses a field of another, so their order is free.
// Calling it on a record that a file has already filled puts the defaults back over the file's
// values. The selected wheel is not part of the record and stays as it is.
void FourWheelParams::SetDefaults() {
  SetBodyDefaults();
  SetDrivetrainDefaults();
  SetGripDefaults();
  SetSlideDefaults();
  SetControlDefaults();
  SetShapeDefaults();
}

void FourWheelParams::SetBodyDefaults() {
  mBodyDesc = PhysicsBodyDesc();
  mBodyDesc.mResistance = {0.0f, 0.0f, 0.0f};
  mBodyDesc.mAngResistance = {0.1f, 0.0f, 0.1f};
  mBodyDesc.mMass = 1.0f;
  mBodyDesc.mFriction = 1.0f;
  mBodyDesc.mHardness = 0.2f;
  mWidth = 2.5f;
  mHeight = 1.5f;
  mLength = 3.0f;
}

void FourWheelParams::SetDrivetrainDefaults() {
  mEngine.mEngineTorqueMax = 0.75f;
  mEngine.mEngineMinRevs = 2000.0f;
  mEngine.mEngineMaxRevs = 13500.0f;
  mEngine.mEngineRevRate = 50.0f;
  mEngine.mEngineFriction = 3.0f;
  // SetParamsCurve fills the curve and gives back the bin count, so the count follows the list: 15
  // here, level at 1 from the ninth bin on. Adding a value to the list needs no second edit.
  mEngine.mNEngineBins = SetParamsCurve(mEngine.mEngineTorqueCurve, {0.0f, 0.5f, 0.55f, 0.65f, 0.75f, 0.85f, 0.9f,
                                                                     0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  mEngineRevRateNormal = 50.0f;
  mEngineRevRateRevving = 50.0f;

  mGearbox = GearTable();
  mGearbox.mNGears = 7;
  const float ratios[7] = {-3.0f, 4.0f, 2.7f, 1.8f, 1.3f, 1.15f, 1.0f};
  // Gear 0 is reverse, hence the negative ratio. Its shift points can be 0 because
  // Gearbox::GetGearByRevs leaves gear 0 before it looks at them.
  mGearbox.mGears[0] = {ratios[0], 0.0f, 0.0f};
  // The two shift points have to stay far enough apart that an upshift does not call for a
  // downshift at once. At 11000 revs the change from 2.7 to 1.8 drops the revs most, to 11000 *
  // 1.8 / 2.7 = 7333, still well above 4000.
  for (int32_t g = 1; g < 7; ++g) mGearbox.mGears[g] = {ratios[g], 4000.0f, 11000.0f};
  mGearbox.mGearMultiplier = 23.0f;
  mGearbox.mGearChangeTime = 0.5f;
  mGearbox.mGearWaitTime = 0.1f;

  mBrake.mBrakeForceMax = 20.0f;
  mBrake.mSpeedOffset = 0.0f;
  mBrake.mBrakeVelMax = 50.0f;
  mBrake.mNBrakeBins = 5;
  // The whole array is cleared before the five bins in use are set to 1, a level curve. A file
  // that raises NBRAKEBINS without a BRAKECURVE of its own therefore gets 0 in the added bins.
  std::fill(std::begin(mBrake.mBrakeCurve), std::end(mBrake.mBrakeCurve), 0.0f);
  std::fill(mBrake.mBrakeCurve, mBrake.mBrakeCurve + 5, 1.0f);
}

void FourWheelParams::SetGripDefaults() {
  mHandbrakeForceMax = 0.0f;
  mWheelLockUnderBrakingTime = 1.0f;
  mMaxSteerAngle = 30.0f;
  mWheelBase = 1.0f;
  mSteerDragScale = 0.1f;
  mWheelSpinDiff = 0.1f;

  mNCorneringForceBins =
      SetParamsCurve(mCorneringForceCurve, {0.0f, 0.6f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f});
  mCorneringForceVelMax = 100.0f;
  // The second value of a pair belongs to the full slide: cornering force goes from 30 to 0 and
  // side force below from 50 to 0, while angular damping keeps 2 of its 13.
  mCorneringForceMax = {30.0f, 0.0f};
  mNSideForceBins =
      SetParamsCurve(mSideForceCurve, {1.0f, 0.95f, 0.92f, 0.89f, 0.87f, 0.85f, 0.84f, 0.83f, 0.83f, 0.83f});
  mSideForceVelMax = 10.0f;
  mSideForceMax = {50.0f, 0.0f};
  mNAngDampingBins =
      SetParamsCurve(mAngDampingCurve, {1.0f, 0.96f, 0.92f, 0.88f, 0.84f, 0.8f, 0.76f, 0.72f, 0.68f, 0.64f});
  mAngDampingVelMax = 100.0f;
  mAngDampingMax = {13.0f, 2.0f};
  mAngDampingReverse = 20.0f;
  mAngDampingReverseSteerScale = 0.1f;
}

void FourWheelParams::SetSlideDefaults() {
  mNSlideScaleBins = SetParamsCurve(mSlideScaleCurve, {0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f, 0.95f, 1.0f, 1.0f});
  mSlideScaleVelMax = 90.0f;
  mTorqueSlideScale = {0.8f, 1.0f};
  mSideForceSlideScale = {0.4f, 0.8f};
  mDriveForceSlideScale = {0.6f, 0.9f};
  mDriveForceSpinScale = {0.6f, 0.9f};
  mBrakeForceSlideScale = {0.6f, 0.9f};
  mCorneringForceHandbrakeScale = {0.0f, 0.0f};
  mCorneringForceBrakeScale = {0.0f, 0.0f};
  // Each rate has to be read against its return rate. For the handbrake that is 4 against 3 on
  // full grip but 8 against 0.5 in a full slide, so a deep slide dies away slowly. For brake and
  // steering the return rate of 2 on full grip is even above the rates of 1 and 0.05.
  mSlideHandbrakeRate = {4.0f, 8.0f};
  mSlideHandbrakeReturnRate = {3.0f, 0.5f};
  mSlideBrakeRate = {1.0f, 3.0f};
  mSlideBrakeReturnRate = {2.0f, 0.5f};
  mSlideSteerRate = {0.05f, 1.0f};
  mSlideSteerReturnRate = {2.0f, 0.5f};
  mSlideScaleAccModifier = {0.5f, 0.05f};

  // A single bin of 1 is a level curve: by default the three slide rates do not change with speed,
  // and it is up to a file to give the curves a shape.
  mNSlideHandbrakeRateBins = SetParamsCurve(mSlideHandbrakeRateCurve, {1.0f});
  mSlideHandbrakeRateVelMax = 100.0f;
  mNSlideBrakeRateBins = SetParamsCurve(mSlideBrakeRateCurve, {1.0f});
  mSlideBrakeRateVelMax = 100.0f;
  mNSlideSteerRateBins = SetParamsCurve(mSlideSteerRateCurve, {1.0f});
  mSlideSteerRateVelMax = 100.0f;

  mNPowerslideAccScaleBins = SetParamsCurve(mPowerslideAccScaleCurve, {1.0f, 1.0f});
  mPowerslideAccScaleMax = 1.0f;
  // This is 50 mph in world units per second: 50 * 0.44694445 = 22.347. The other VelMax defaults
  // are round numbers, so mind the unit when copying one here.
  mPowerslideAccScaleVelMax = 22.34722f;
}

void FourWheelParams::SetControlDefaults() {
  mPowerslideMaxVel = 100.0f;
  mDriveForceDonutScale = 0.9f;
  mTorqueDonutScale = 0.93f;
  mDonutSpeed = 60.0f;
  mDonutSteerScale = 0.1f;
  mMaxTurboTime = 0.5f;
  mMinTurboRevScale = 0.75f;
  mMaxTurboRevScale = 0.85f;
  mDriveForceTurboScale = 1.0f;
  mForcePoint = -0.25f;
  mForcePointDriveScale = 1.0f;
  mAirAlignScale = 0.0f;
  mAirAlignTorqueMax = 10.0f;
  mAirAlignOffset = {0.0f, 0.0f, 1.0f};
  mAirGravityScale = 1.3f;
  mAirResistance = 1.0f;
  mSteerRate = {3.0f, 8.0f};
  mSteerReturnRate = {8.0f, 8.0f};
  mNSteerRateBins = SetParamsCurve(mSteerRateCurve, {1.0f, 0.95f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.37f});
  mSteerRateVelMax = 100.0f;
  mSteerExpFactor = 1.0f;
  mAccRate = 0.75f;
  mAccReturnRate = 2.0f;
  mSlideRate = 3.0f;
  mSlideReturnRate = 2.0f;
  mBrakeRate = 2.0f;
  mBrakeReturnRate = 4.0f;
  mMaxBumpVel = 10.0f;
  mWheelSpinRevScale = 0.8f;
  mOptimumRevScale = 0.6f;
}

void FourWheelParams::SetShapeDefaults() {
  mNWheels = 4;
  // Left and right wheels alternate, with x pointing right: 0 and 1 are the front axle, 2 and 3
  // the rear, 4 and 5 a second rear axle.
  static constexpr cVector3 kOffsets[6] = {{-0.79f, -0.3f, 1.54f}, {0.79f, -0.3f, 1.54f},   {-0.79f, -0.3f, -0.96f},
                                           {0.79f, -0.3f, -0.96f}, {-0.79f, -0.3f, -1.96f}, {0.79f, -0.3f, -1.96f}};
  // Six wheels are filled although mNWheels is 4, so a file that raises NWHEELS to 6 gets a third
  // axle without listing its values.
  for (int32_t w = 0; w < kMaxWheels; ++w) {
    WheelParams& wheel = mWheels[w];
    // Has to come before kOffsets is indexed, since that table has six entries and the loop runs
    // to 8. The last two slots are reset to the record's own defaults.
    if (w >= 6) {
      wheel = WheelParams();
      continue;
    }
    wheel = WheelParams(kOffsets[w]);
    wheel.mRadius = 0.35f;
    wheel.mMinPos = -1.5f;
    wheel.mMaxPos = 1.5f;
    wheel.mMaxVel = 8.0f;
    wheel.mStiffness = 150.0f;
    wheel.mDamping = 6.0f;
  }
  // The arrays are cleared along with the counts, so a file that raises a count without listing
  // its shapes finds zeros and not the values of an earlier read.
  mNCollSpheres = 0;
  std::fill(std::begin(mCollSpheres), std::end(mCollSpheres), cVector4(0.0f, 0.0f, 0.0f, 0.0f));
  mNCollPlanes = 0;
  std::fill(std::begin(mCollPlanes), std::end(mCollPlanes), cVector4(0.0f, 0.0f, 0.0f, 0.0f));
}

// Offers one token to the first group of keywords and writes a match straight into p. kNotMine
// tells the caller to try the next group.
ParamsKeyword ReadFourWheelEngineKeyword(FourWheelParams& p, const char* token, ParamsText& text) {
  constexpr int32_t kCurve = FourWheelParams::kMaxCurveBins;
  ParamsKeywordReader r(token, text);
  // The || chain stops at the first reader that claims the token; the value of the chain itself is
  // dropped because r remembers the outcome. Each curve list is handed the bin count as it stands
  // at that moment, so a file has to give a new count first, for example NSIDEFORCEBINS before
  // SIDEFORCECURVE.
  r.Float("MASS", p.mBodyDesc.mMass) || r.Float("FRICTION", p.mBodyDesc.mFriction) ||
      r.Float("HARDNESS", p.mBodyDesc.mHardness) || r.Vector3("RESISTANCE", p.mBodyDesc.mResistance) ||
      r.Vector3("ANGRESISTANCE", p.mBodyDesc.mAngResistance) || r.Float("WIDTH", p.mWidth) ||
      r.Float("HEIGHT", p.mHeight) || r.Float("LENGTH", p.mLength) ||
      // Engine
      r.Engine(p.mEngine) || r.Float("ENGINEREVRATENORMAL", p.mEngineRevRateNormal) ||
      r.Float("ENGINEREVRATEREVVING", p.mEngineRevRateRevving) ||
      // Gears and brakes
      r.Gears(p.mGearbox) || r.Float("GEARWAITTIME", p.mGearbox.mGearWaitTime) ||
      r.Float("BRAKEFORCEMAX", p.mBrake.mBrakeForceMax) || r.Float("BRAKEVELMAX", p.mBrake.mBrakeVelMax) ||
      r.Count("NBRAKEBINS", p.mBrake.mNBrakeBins, BrakeParams::kMaxBrakeBins) ||
      r.FloatList("BRAKECURVE", p.mBrake.mNBrakeBins, p.mBrake.mBrakeCurve, BrakeParams::kMaxBrakeBins) ||
      r.Float("HANDBRAKEFORCEMAX", p.mHandbrakeForceMax) ||
      r.Float("WHEELLOCKUNDERBRAKINGTIME", p.mWheelLockUnderBrakingTime) ||
      // Steering and the handling curves
      r.Float("MAXSTEERANGLE", p.mMaxSteerAngle) || r.Float("WHEELBASE", p.mWheelBase) ||
      r.Float("STEERDRAGSCALE", p.mSteerDragScale) || r.Float("STEEREXPFACTOR", p.mSteerExpFactor) ||
      r.Count("NCORNERINGFORCEBINS", p.mNCorneringForceBins, kCurve) ||
      r.FloatList("CORNERINGFORCECURVE", p.mNCorneringForceBins, p.mCorneringForceCurve, kCurve) ||
      r.Float("CORNERINGFORCEVELMAX", p.mCorneringForceVelMax) || r.Pair("CORNERINGFORCEMAX", p.mCorneringForceMax) ||
      r.Count("NSIDEFORCEBINS", p.mNSideForceBins, kCurve) ||
      r.FloatList("SIDEFORCECURVE", p.mNSideForceBins, p.mSideForceCurve, kCurve) ||
      r.Float("SIDEFORCEVELMAX", p.mSideForceVelMax) || r.Pair("SIDEFORCEMAX", p.mSideForceMax) ||
      r.Count("NANGDAMPINGBINS", p.mNAngDampingBins, kCurve) ||
      r.FloatList("ANGDAMPINGCURVE", p.mNAngDampingBins, p.mAngDampingCurve, kCurve) ||
      r.Float("ANGDAMPINGVELMAX", p.mAngDampingVelMax) || r.Pair("ANGDAMPINGMAX", p.mAngDampingMax) ||
      r.Float("ANGDAMPINGREVERSE", p.mAngDampingReverse) ||
      r.Float("ANGDAMPINGREVERSESTEERSCALE", p.mAngDampingReverseSteerScale) ||
      r.Count("NSLIDESCALEBINS", p.mNSlideScaleBins, kCurve) ||
      r.FloatList("SLIDESCALECURVE", p.mNSlideScaleBins, p.mSlideScaleCurve, kCurve) ||
      r.Float("SLIDESCALEVELMAX", p.mSlideScaleVelMax) ||
      // Slides
      r.Pair("TORQUESLIDESCALE", p.mTorqueSlideScale) || r.Pair("SIDEFORCESLIDESCALE", p.mSideForceSlideScale) ||
      r.Pair("DRIVEFORCESLIDESCALE", p.mDriveForceSlideScale) ||
      r.Pair("DRIVEFORCESPINSCALE", p.mDriveForceSpinScale) ||
      r.Pair("BRAKEFORCESLIDESCALE", p.mBrakeForceSlideScale) ||
      r.Pair("CORNERINGFORCEBRAKESCALE", p.mCorneringForceBrakeScale) ||
      r.Pair("CORNERINGFORCEHANDBRAKESCALE", p.mCorneringForceHandbrakeScale) ||
      r.Pair("SLIDEHANDBRAKERATE", p.mSlideHandbrakeRate) ||
      r.Pair("SLIDEHANDBRAKERETURNRATE", p.mSlideHandbrakeReturnRate) || r.Pair("SLIDEBRAKERATE", p.mSlideBrakeRate) ||
      r.Pair("SLIDEBRAKERETURNRATE", p.mSlideBrakeReturnRate) || r.Pair("SLIDESTEERRATE", p.mSlideSteerRate) ||
      r.Pair("SLIDESTEERRETURNRATE", p.mSlideSteerReturnRate) ||
      r.Pair("SLIDESCALEACCMODIFIER", p.mSlideScaleAccModifier) || r.Float("INAIRGRAVSCALE", p.mAirGravityScale);
  return r.Result();
}

ParamsKeyword ReadFourWheelHandlingKeyword(FourWheelParams& p, const char* token, ParamsText& text,
                                           FourWheelReadState& state) {
  constexpr int32_t kCurve = FourWheelParams::kMaxCurveBins;
  ParamsKeywordReader r(token, text);
  // Took(true) reports the token as handled; it is mbDone that stops the caller's loop.
  if (r.Match("END")) {
    state.mbDone = true;
    r.Took(true);
    return r.Result();
  }
  // The index is stored without a range check, which happens only where a wheel is used. WHEEL 9
  // is kept as 9, and the wheel values after it go nowhere until another WHEEL selects 0 to 7.
  if (r.Match("WHEEL")) {
    r.Took(ParamsReadInt(text, state.mSelectedWheel));
    return r.Result();
  }
  // A wheel outside the table reads its values into a record nobody keeps.
  WheelParams unkept;
  const int32_t i = state.mSelectedWheel;
  // The limit is the table size, not mNWheels: WHEEL 6 is written to slot 6 even while NWHEELS is
  // 4, so a file may raise NWHEELS before or after the wheel values.
  WheelParams& w = i >= 0 && i < FourWheelParams::kMaxWheels ? p.mWheels[i] : unkept;
  // RESISTANCE and ANGRESISTANCE in the engine group set these vectors whole, the AIRRESIST
  // keywords below one component each. RESISTANCE 1 2 3 followed by AIRRESISTUP 5 leaves 1, 5, 3;
  // the other way round the 5 is lost.
  cVector3& resistance = p.mBodyDesc.mResistance;
  cVector3& angResistance = p.mBodyDesc.mAngResistance;
  // AIRGRAVITYSCALE writes the same field as INAIRGRAVSCALE of the engine group, so the later of
  // the two in a file wins.
  r.Float("SLIDEHANDBRAKERATEVELMAX", p.mSlideHandbrakeRateVelMax) ||
      r.Float("SLIDEBRAKERATEVELMAX", p.mSlideBrakeRateVelMax) ||
      r.Float("SLIDESTEERRATEVELMAX", p.mSlideSteerRateVelMax) ||
      r.Count("NSLIDEHANDBRAKERATEBINS", p.mNSlideHandbrakeRateBins, kCurve) ||
      r.FloatList("SLIDEHANDBRAKERATECURVE", p.mNSlideHandbrakeRateBins, p.mSlideHandbrakeRateCurve, kCurve) ||
      r.Count("NSLIDEBRAKERATEBINS", p.mNSlideBrakeRateBins, kCurve) ||
      r.FloatList("SLIDEBRAKERATECURVE", p.mNSlideBrakeRateBins, p.mSlideBrakeRateCurve, kCurve) ||
      r.Count("NSLIDESTEERRATEBINS", p.mNSlideSteerRateBins, kCurve) ||
      r.FloatList("SLIDESTEERRATECURVE", p.mNSlideSteerRateBins, p.mSlideSteerRateCurve, kCurve) ||
      // Power slide, donuts, turbo
      r.Count("NPOWERSLIDEACCSCALEBINS", p.mNPowerslideAccScaleBins, kCurve) ||
      r.FloatList("POWERSLIDEACCSCALECURVE", p.mNPowerslideAccScaleBins, p.mPowerslideAccScaleCurve, kCurve) ||
      r.Float("POWERSLIDEACCSCALEMAX", p.mPowerslideAccScaleMax) ||
      r.Float("POWERSLIDEACCSCALEVELMAX", p.mPowerslideAccScaleVelMax) ||
      r.Float("POWERSLIDEMAXVEL", p.mPowerslideMaxVel) || r.Float("DONUTSTEERSCALE", p.mDonutSteerScale) ||
      r.Float("DONUTSPEED", p.mDonutSpeed) || r.Float("DRIVEFORCEDONUTSCALE", p.mDriveForceDonutScale) ||
      r.Float("TORQUEDONUTSCALE", p.mTorqueDonutScale) || r.Float("MAXTURBOTIME", p.mMaxTurboTime) ||
      r.Float("MINTURBOREVSCALE", p.mMinTurboRevScale) || r.Float("MAXTURBOREVSCALE", p.mMaxTurboRevScale) ||
      r.Float("DRIVEFORCETURBOSCALE", p.mDriveForceTurboScale) || r.Float("FORCEPOINT", p.mForcePoint) ||
      r.Float("FORCEPOINTDRIVESCALE", p.mForcePointDriveScale) ||
      // Air
      r.Float("AIRALIGNSCALE", p.mAirAlignScale) || r.Float("AIRALIGNTORQUEMAX", p.mAirAlignTorqueMax) ||
      r.Vector3("AIRALIGNOFFSET", p.mAirAlignOffset) || r.Float("AIRGRAVITYSCALE", p.mAirGravityScale) ||
      r.Float("AIRRESISTANCE", p.mAirResistance) || r.Float("AIRRESISTRIGHT", resistance.x) ||
      r.Float("AIRRESISTUP", resistance.y) || r.Float("AIRRESISTLOOK", resistance.z) ||
      r.Float("AIRRESISTPITCH", angResistance.x) || r.Float("AIRRESISTYAW", angResistance.y) ||
      r.Float("AIRRESISTROLL", angResistance.z) ||
      // Control rates
      r.Pair("STEERRATE", p.mSteerRate) || r.Pair("STEERRETURNRATE", p.mSteerReturnRate) ||
      r.Count("NSTEERRATEBINS", p.mNSteerRateBins, kCurve) ||
      r.FloatList("STEERRATECURVE", p.mNSteerRateBins, p.mSteerRateCurve, kCurve) ||
      r.Float("STEERRATEVELMAX", p.mSteerRateVelMax) || r.Float("ACCRATE", p.mAccRate) ||
      r.Float("ACCRETURNRATE", p.mAccReturnRate) || r.Float("SLIDERATE", p.mSlideRate) ||
      r.Float("SLIDERETURNRATE", p.mSlideReturnRate) || r.Float("BRAKERATE", p.mBrakeRate) ||
      r.Float("BRAKERETURNRATE", p.mBrakeReturnRate) || r.Float("MAXBUMPVEL", p.mMaxBumpVel) ||
      r.Float("WHEELSPINDIFF", p.mWheelSpinDiff) || r.Float("WHEELSPINREVSCALE", p.mWheelSpinRevScale) ||
      r.Float("OPTIMUMREVSCALE", p.mOptimumRevScale) ||
      // Wheels
      r.Count("NWHEELS", p.mNWheels, FourWheelParams::kMaxWheels) || r.Wheel(w) ||
      // Collision shapes
      r.Count("NCOLLSPHERES", p.mNCollSpheres, FourWheelParams::kMaxCollSpheres) ||
      r.Vector4List("COLLSPHERE", p.mNCollSpheres, p.mCollSpheres, FourWheelParams::kMaxCollSpheres) ||
      r.Count("NCOLLPLANES", p.mNCollPlanes, FourWheelParams::kMaxCollPlanes) ||
      r.Vector4List("COLLPLANE", p.mNCollPlanes, p.mCollPlanes, FourWheelParams::kMaxCollPlanes);
  return r.Result();
}

// Call it between reads, not during one: ReadFourWheelBaseSection works on its own copy of the
// selection and writes that back at the end.
void ResetFourWheelSelectedWheel() { gSelectedWheel = 0; }

void ReadFourWheelBaseSection(FourWheelParams& params, char* text, uint32_t length) {
  // The selection carries over from the previous file on purpose: the ATV's
  // own file may set wheel values without a "WHEEL" of its own after the
  // shared file selected one.
  FourWheelReadState state;
  state.mSelectedWheel = gSelectedWheel;
  ParamsText cursor(text, length);
  char* token;
  while (!state.mbDone && ParamsNextToken(cursor, token)) {
    ParamsKeyword result = ReadFourWheelEngineKeyword(params, token, cursor);
    // A token that neither group knows is skipped and the loop goes on. Values after an unknown
    // keyword come round as tokens themselves and are skipped the same way.
    if (result == ParamsKeyword::kNotMine) result = ReadFourWheelHandlingKeyword(params, token, cursor, state);
    // A keyword without its value ends the pass; the fields read before it keep their new values.
    if (result == ParamsKeyword::kValueMissing) break;
  }
  // Reached however the loop ends, so even a pass cut short hands its selection on: if WHEEL 3 was
  // the last one, the next file starts at wheel 3.
  gSelectedWheel = state.mSelectedWheel;
}
