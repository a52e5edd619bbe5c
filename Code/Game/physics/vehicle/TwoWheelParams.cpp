// TwoWheelParams: the defaults and the base pass.
#include "physics/vehicle/TwoWheelParams.h"

#include <algorithm>
#include <iterator>

#include "physics/vehicle/ParamsText.h"

namespace {

// The second letter is looked at only when the first is 'N', so an empty token is not read past
// its end. A keyword starting with "NP" could never be matched; the count keywords in use, such as
// NBRAKEBINS, avoid that.
bool IsNotParsed(const char* token) { return token[0] == 'N' && token[1] == 'P'; }

}  // namespace

// The plain fields have no initialisers in the class, so a new one must be set in one of these
// steps or it starts undefined. The steps write separate fields and do not depend on each other.
void TwoWheelParams::SetDefaults() {
  SetBodyDefaults();
  SetLeanDefaults();
  SetRidingDefaults();
  SetDrivetrainDefaults();
  SetWheelDefaults();
  SetControlDefaults();
  SetShapeDefaults();
}

void TwoWheelParams::SetBodyDefaults() {
  // Replacing the whole description first gives the fields not named below their own type's
  // defaults, even when a used record is reset.
  mBodyDesc = PhysicsBodyDesc();
  mBodyDesc.mResistance = {0.0f, 0.0f, 0.0f};
  mBodyDesc.mAngResistance = {0.1f, 0.1f, 0.1f};
  mBodyDesc.mMass = 1.0f;
  mBodyDesc.mFriction = 1.5f;
  mBodyDesc.mHardness = 0.2f;
  mWidth = 0.7f;
  mHeight = 1.2f;
  mLength = 1.5f;
  mAirResistance = 1.3f;
  mAirGravScale = 2.0f;
}

void TwoWheelParams::SetLeanDefaults() {
  // SetParamsCurve fills the array and its result is stored as the bin count, so the two stay in
  // step when points are added, up to kMaxCurveBins. The points are shares of the maximum: the
  // first gives 0.05 × 55 = 2.75 degrees of lean and the last the full 55.
  mNLeanAngleBins = SetParamsCurve(mLeanAngleCurve, {0.05f, 0.15f, 0.44f, 0.64f, 0.85f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f});
  mLeanAngleMax = 55.0f;
  mLeanAngleVelMax = 130.0f;
  mLeanAngleFrictionScale = 0.3f;
  mNLeanRateBins = SetParamsCurve(mLeanRateCurve, {0.7f, 0.6f, 0.5f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.36f, 0.35f});
  mLeanRateMaxTorque = 2.5f;
  mLeanRateDamping = 7.0f;
  mLeanRateVelMax = 130.0f;
  // Unlike the lean curves this one starts at 0 and peaks at its second point. Scaled by
  // mTurnForceMax, that is 18 at the peak and 0.75 × 18 = 13.5 from the fifth point on.
  mNTurnForceBins = SetParamsCurve(mTurnForceCurve, {0.0f, 1.0f, 0.9f, 0.8f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f});
  mTurnForceMax = 18.0f;
  mTurnForceVelMax = 60.0f;
  mTurnDragForceMax = 5.0f;
  mLeanAngleBrakeScale = 0.15f;
  mLeanAngleAccScale = -0.1f;
  mLeanRateBrakeScale = 0.2f;
  mLeanRateAccScale = -0.2f;
}

void TwoWheelParams::SetRidingDefaults() {
  mWheelBase = 1.0f;
  mWheelFriction = 10.0f;
  mFrontForcePoint = -0.3f;
  mBackForcePoint = -0.25f;
  mWheelSpinScale = 0.5f;
  mWheelLockScale = 0.5f;
  mWheelWobbleMag = 10.0f;
  mWheelWobbleFreq = 4.5f;
  mSpinRevScale = 0.85f;
  mDonutForceScale = 3.0f;
  mRiderPosFrontPitchModifier = 8.0f;
  mRiderPosBackPitchModifier = 8.0f;
  mRiderPosBrakeModifier = 0.3f;
  mRiderPosAccModifier = 0.1f;
  mStuntInitiationAngle = 17.0f;
  mStuntCriticalAngle = 75.0f;
  mWheelieTorque = 3.0f;
  mWheelieMaintainTorque = 2.0f;
  // The stunt-bike block has a separate endo torque that starts at 0. A file's ENDOTORQUE line can
  // set both, but these defaults are independent.
  mEndoTorque = 1.5f;
  mEndoMaintainTorque = 1.0f;
  mFrontSlideForceMax = 40.0f;
  mBackSlideForceMax = 40.0f;
  mFrontDriveForceMax = 80.0f;
  mBackDriveForceMax = 80.0f;
}

void TwoWheelParams::SetDrivetrainDefaults() {
  mGearbox = GearTable();
  // The count includes entry 0, so entries 0 to 6 are in use.
  mGearbox.mNGears = 7;
  mGearbox.mGears[0] = {0.0f, 0.0f, 0.0f};
  mGearbox.mGears[1] = {4.8f, 0.0f, 12000.0f};
  const float ratios[5] = {4.1f, 3.5f, 2.7f, 2.1f, 1.6f};
  // Gear 2 takes ratios[0], 4.1, and gear 6 takes ratios[4], 1.6. The loop bound, the size of
  // ratios and mNGears belong together: raising only the bound to 8 would read past the end of
  // ratios.
  for (int32_t g = 2; g < 7; ++g) mGearbox.mGears[g] = {ratios[g - 2], 5000.0f, 12000.0f};
  mGearbox.mGearMultiplier = 10.0f;
  mGearbox.mGearChangeTime = 0.3f;
  mGearbox.mGearWaitTime = 0.1f;

  // The engine is set field by field, with no fresh record assigned first as for the gearbox. The
  // maximum torque and revs here are also what SCBRideState keeps as the limits without nitro.
  mEngine.mEngineTorqueMax = 0.8f;
  mEngine.mEngineMinRevs = 2000.0f;
  mEngine.mEngineMaxRevs = 15000.0f;
  mEngine.mEngineRevRate = 5.0f;
  mEngine.mEngineFriction = 0.1f;
  // The curve peaks at its eighth point, where the torque is the full 0.8, and ends at 0, so the
  // engine stops pulling at the end of its curve.
  mEngine.mNEngineBins =
      SetParamsCurve(mEngine.mEngineTorqueCurve, {0.0f, 0.3f, 0.4f, 0.5f, 0.62f, 0.76f, 0.9f, 1.0f, 0.7f, 0.0f});

  // As shares of the maximum force, the front curve starts at 0.7 × 28 = 19.6 and reaches 28 at
  // its fifth point, while the back one stays at 15 throughout.
  BrakeParams& front = mBrakes[0];
  front.mBrakeForceMax = 28.0f;
  front.mSpeedOffset = 0.0f;
  front.mBrakeVelMax = 50.0f;
  front.mNBrakeBins = SetParamsCurve(front.mBrakeCurve, {0.7f, 0.8f, 0.9f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  BrakeParams& back = mBrakes[1];
  back.mBrakeForceMax = 15.0f;
  back.mSpeedOffset = 0.0f;
  back.mBrakeVelMax = 50.0f;
  back.mNBrakeBins = SetParamsCurve(back.mBrakeCurve, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}

void TwoWheelParams::SetWheelDefaults() {
  for (int32_t w = 0; w < kWheelCount; ++w) {
    WheelParams& wheel = mWheels[w];
    // This assignment replaces the whole wheel, so it has to come before the fields below or it
    // would wipe them. The wheels differ only in position: the front one sits at z = 1, the back
    // one at z = -1.
    wheel = WheelParams(cVector3(0.0f, -0.2f, w == 0 ? 1.0f : -1.0f));
    wheel.mMass = 0.1f;
    wheel.mRadius = 0.25f;
    wheel.mWidth = 0.1f;
    // The two limits allow 0.15 + 0.2 = 0.35 of travel.
    wheel.mMinPos = -0.2f;
    wheel.mMaxPos = 0.15f;
    wheel.mMaxVel = 8.0f;
    wheel.mStiffness = 250.0f;
    wheel.mDamping = 18.0f;
    wheel.mSpinRate = 3.0f;
    wheel.mSpinDecreaseRate = 0.5f;
    wheel.mLockRate = 1.0f;
  }
}

void TwoWheelParams::SetControlDefaults() {
  mFrontBrakeBias = 0.7f;
  mReverseSpeed = 4.0f;
  mReverseForce = 40.0f;
  mAccRate = 2.0f;
  mAccRateReturn = 3.0f;
  mSteerRate = 2.0f;
  mSteerRateReturn = 2.0f;
  mBrakeRate = 2.0f;
  mBrakeRateReturn = 4.0f;
  mRiderPosRate = 3.0f;
  mRiderPosRateReturn = 3.0f;
  mSteerExpFactor = 1.0f;
  // The limits below use different units: 15 mph is about 6.7 metres per second, and 3 radians per
  // second is about 172 degrees per second.
  mCrashMaxCollisionVel = 15.0f;
  mCrashMaxSlideVel = 15.0f;
  mCrashMaxAngVel = 3.0f;
}

void TwoWheelParams::SetShapeDefaults() {
  // Six is also kMaxCollSpheres, so another sphere needs a larger limit as well as a new count and
  // entry; otherwise the copy below would run past mCollSpheres.
  mNCollSpheres = 6;
  // The first four form a low row whose centres are at most 0.35 apart with radius 0.25, so they
  // overlap without gaps. The row reaches from z = -0.75 to 0.75, the default length of 1.5. The
  // last two sit higher, one towards each end.
  const cVector4 spheres[6] = {{0.0f, -0.1f, 0.5f, 0.25f},  {0.0f, -0.1f, 0.15f, 0.25f}, {0.0f, -0.1f, -0.15f, 0.25f},
                               {0.0f, -0.1f, -0.5f, 0.25f}, {0.0f, 0.3f, 0.6f, 0.3f},    {0.0f, 0.3f, -0.6f, 0.2f}};
  std::copy(std::begin(spheres), std::end(spheres), mCollSpheres);
  mTrailing[0] = 0.2f;
  mTrailing[1] = 2.0f;
}

// Works one token at a time over the whole text. An unknown word is passed over and the next token
// tried, so keywords meant only for the stunt-bike block do no harm here. Fields without a keyword
// in the text keep their value.
void ReadTwoWheelParams(TwoWheelParams& p, char* text, uint32_t length) {
  constexpr int32_t kCurve = TwoWheelParams::kMaxCurveBins;
  // Declared outside the loop because a WHEEL line applies to every wheel and brake keyword after
  // it, until the next WHEEL.
  int32_t selected = 0;
  ParamsText cursor(text, length);
  char* token;
  while (ParamsNextToken(cursor, token)) {
    if (IsNotParsed(token)) {
      ParamsSkipLine(cursor);
      continue;
    }
    ParamsKeywordReader r(token, cursor);
    if (r.Match("END")) return;
    if (r.Match("WHEEL")) {
      // A WHEEL without a number ends the pass, since it would be unclear which wheel the
      // following values belong to. What was read before stays in the record.
      if (!ParamsReadInt(cursor, selected)) return;
      continue;
    }
    // A wheel other than 0 or 1 reads its values into records nobody keeps.
    WheelParams unkeptWheel;
    BrakeParams unkeptBrake;
    // The number comes straight from the file and may be negative or too large, so it is checked
    // before it indexes the arrays. After "WHEEL 2", a BRAKEFORCEMAX line still has its number
    // consumed, which keeps the cursor in step, but the brakes in the record do not change.
    const bool valid = selected >= 0 && selected < TwoWheelParams::kWheelCount;
    WheelParams& w = valid ? p.mWheels[selected] : unkeptWheel;
    BrakeParams& b = valid ? p.mBrakes[selected] : unkeptBrake;
    // The chain stops at the first reader that answers true, so each token fills one entry at
    // most. Every list is handed the count held at that moment, so a count line belongs above its
    // curve; without one the default count applies. Several spellings share a field, such as
    // LEANANGLEBRAKESCALE, LEANANGLBRAKESCALE and LEANANGLEBRAKERATE, and the last one in the text
    // wins.
    r.Float("MASS", p.mBodyDesc.mMass) || r.Float("FRICTION", p.mBodyDesc.mFriction) ||
        r.Float("HARDNESS", p.mBodyDesc.mHardness) || r.Float("WIDTH", p.mWidth) || r.Float("HEIGHT", p.mHeight) ||
        r.Float("LENGTH", p.mLength) || r.Float("AIRRESISTANCE", p.mAirResistance) ||
        r.Float("AIRGRAVSCALE", p.mAirGravScale) ||
        // Lean and turn
        r.Count("NLEANANGLEBINS", p.mNLeanAngleBins, kCurve) ||
        r.FloatList("LEANANGLECURVE", p.mNLeanAngleBins, p.mLeanAngleCurve, kCurve) ||
        r.Float("LEANANGLEMAX", p.mLeanAngleMax) || r.Float("LEANANGLEVELMAX", p.mLeanAngleVelMax) ||
        r.Float("LEANANGLEFRICTIONSCALE", p.mLeanAngleFrictionScale) ||
        r.Count("NLEANRATEBINS", p.mNLeanRateBins, kCurve) ||
        r.FloatList("LEANRATECURVE", p.mNLeanRateBins, p.mLeanRateCurve, kCurve) ||
        r.Float("LEANRATEMAXTORQUE", p.mLeanRateMaxTorque) || r.Float("LEANRATEDAMPING", p.mLeanRateDamping) ||
        r.Float("LEANRATEVELMAX", p.mLeanRateVelMax) || r.Count("NTURNFORCEBINS", p.mNTurnForceBins, kCurve) ||
        r.FloatList("TURNFORCECURVE", p.mNTurnForceBins, p.mTurnForceCurve, kCurve) ||
        r.Float("TURNFORCEMAX", p.mTurnForceMax) || r.Float("TURNFORCEVELMAX", p.mTurnForceVelMax) ||
        r.Float("TURNDRAGFORCEMAX", p.mTurnDragForceMax) || r.Float("LEANANGLEBRAKESCALE", p.mLeanAngleBrakeScale) ||
        r.Float("LEANANGLBRAKESCALE", p.mLeanAngleBrakeScale) ||
        r.Float("LEANANGLEBRAKERATE", p.mLeanAngleBrakeScale) || r.Float("LEANANGLEACCSCALE", p.mLeanAngleAccScale) ||
        r.Float("LEANANGLACCSCALE", p.mLeanAngleAccScale) || r.Float("LEANANGLEACCRATE", p.mLeanAngleAccScale) ||
        r.Float("LEANRATEBRAKESCALE", p.mLeanRateBrakeScale) || r.Float("LEANRATEACCSCALE", p.mLeanRateAccScale) ||
        // Forces, rider and stunts
        r.Float("WHEELBASE", p.mWheelBase) || r.Float("WHEELFRICTION", p.mWheelFriction) ||
        r.Float("FRONTFORCEPOINT", p.mFrontForcePoint) || r.Float("BACKFORCEPOINT", p.mBackForcePoint) ||
        r.Float("WHEELSPINSCALE", p.mWheelSpinScale) || r.Float("WHEELLOCKSCALE", p.mWheelLockScale) ||
        r.Float("WHEELWOBBLEMAG", p.mWheelWobbleMag) || r.Float("WHEELWOBBLEFREQ", p.mWheelWobbleFreq) ||
        r.Float("SPINREVSCALE", p.mSpinRevScale) || r.Float("DONUTFORCESCALE", p.mDonutForceScale) ||
        r.Float("RIDERPOSFRONTPITCHMODIFIER", p.mRiderPosFrontPitchModifier) ||
        r.Float("RIDERPOSBACKPITCHMODIFIER", p.mRiderPosBackPitchModifier) ||
        r.Float("RIDERPOSBRAKEMODIFIER", p.mRiderPosBrakeModifier) ||
        r.Float("RIDERPOSACCMODIFIER", p.mRiderPosAccModifier) ||
        r.Float("STUNTINITIATIONANGLE", p.mStuntInitiationAngle) ||
        r.Float("STUNTCRITICALANGLE", p.mStuntCriticalAngle) || r.Float("WHEELIETORQUE", p.mWheelieTorque) ||
        r.Float("WHEELIEMAINTAINTORQUE", p.mWheelieMaintainTorque) || r.Float("ENDOTORQUE", p.mEndoTorque) ||
        r.Float("ENDOMAINTAINTORQUE", p.mEndoMaintainTorque) || r.Float("FRONTSLIDEFORCEMAX", p.mFrontSlideForceMax) ||
        r.Float("BACKSLIDEFORCEMAX", p.mBackSlideForceMax) || r.Float("FRONTDRIVEFORCEMAX", p.mFrontDriveForceMax) ||
        r.Float("BACKDRIVEFORCEMAX", p.mBackDriveForceMax) ||
        // Gears and engine
        r.Gears(p.mGearbox) || r.Engine(p.mEngine) || r.Float("ENGINEREVRATE", p.mEngine.mEngineRevRate) ||
        // The selected wheel and its brake
        r.Float("BRAKEFORCEMAX", b.mBrakeForceMax) || r.Float("BRAKEVELMAX", b.mBrakeVelMax) ||
        r.Count("NBRAKEBINS", b.mNBrakeBins, BrakeParams::kMaxBrakeBins) ||
        r.FloatList("BRAKEFORCECURVE", b.mNBrakeBins, b.mBrakeCurve, BrakeParams::kMaxBrakeBins) || r.Wheel(w) ||
        r.Float("WHEELLOCKRATE", w.mLockRate) ||
        // Controls and crash limits
        r.Float("FRONTBRAKEBIAS", p.mFrontBrakeBias) || r.Float("REVERSESPEED", p.mReverseSpeed) ||
        r.Float("REVERSEFORCE", p.mReverseForce) || r.Float("ACCRATE", p.mAccRate) ||
        r.Float("ACCRATERETURN", p.mAccRateReturn) || r.Float("STEERRATE", p.mSteerRate) ||
        r.Float("STEERRATERETURN", p.mSteerRateReturn) || r.Float("BRAKERATE", p.mBrakeRate) ||
        r.Float("BRAKERATERETURN", p.mBrakeRateReturn) || r.Float("RIDERPOSRATE", p.mRiderPosRate) ||
        r.Float("RIDERPOSRATERETURN", p.mRiderPosRateReturn) || r.Float("STEEREXPFACTOR", p.mSteerExpFactor) ||
        r.Float("CRASHMAXCOLLISIONVEL", p.mCrashMaxCollisionVel) || r.Float("CRASHMAXSLIDEVEL", p.mCrashMaxSlideVel) ||
        r.Float("CRASHMAXANGVEL", p.mCrashMaxAngVel) ||
        // Collision spheres
        r.Count("NCOLLSPHERES", p.mNCollSpheres, TwoWheelParams::kMaxCollSpheres) ||
        r.Vector4List("COLLSPHERE", p.mNCollSpheres, p.mCollSpheres, TwoWheelParams::kMaxCollSpheres);
    // A keyword without its value ends the pass and leaves the later lines unread, while earlier
    // values stay. A token that matched nothing does not stop the loop.
    if (r.Result() == ParamsKeyword::kValueMissing) return;
  }
}
