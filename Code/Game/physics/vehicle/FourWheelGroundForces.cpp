// cFourWheelRideModel::ApplyGroundForces: the ground force model of the
// ridden four-wheelers. The vehicle is two axles and a centre: the wheels
// only feed counts, loads and spin amounts. Everything is worked out in the
// ground frame (x right, y up, z forward) and rotated into world axes at the
// end. Runs while a wheel touches, after gravity and the grip blend.
#include <cmath>

#include "core/shell/Shell.h"
#include "physics/vehicle/FourWheelMaths.h"
#include "physics/vehicle/cFourWheelRideModel.h"

using namespace four_wheel;

namespace {

constexpr float kMinSlide = 0.2f;
constexpr float kDragFactor = 0.000625f;
constexpr float kStandingThrottle = 0.4f;
constexpr float kStandingWheelspin = 2.0f;
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kTwoPi = 6.2831855f;

// The standing-burnout wobble: (frequency, amplitude) of its three waves.
constexpr float kWobbleWaves[3][2] = {{1.32f, 0.5f}, {1.786f, 0.25f}, {2.345f, 0.12f}};

}  // namespace

struct cFourWheelRideModel::GroundPass {
  float vx, vz;                // sideways and forward ground speed
  float s;                     // ground speed
  float h;                     // speed over the ground plane
  float wy;                    // yaw rate
  float T, B;                  // throttle and brake (the crawl turn rewrites them)
  float St, H;                 // steering, handbrake
  float G;                     // grip
  float dx = 0.0f, dz = 0.0f;  // direction over the ground
  float Ts = 0.0f;             // throttle held while standing
  float U = 0.0f;              // how upright the vehicle stands
  float mph = 0.0f;            // ground speed in mph
  float La = 0.0f;             // lateral speed over 50 mph
  bool rearLocked = false;
  float rearLock = 0.0f;
  float clutch = 0.0f;
  float P = 0.0f;  // loss of grip
  float Fd = 0.0f, Fb = 0.0f, C = 0.0f, D = 0.0f, S = 0.0f, A = 0.0f;
  float Dz = 0.0f, frontDrag = 0.0f, rearDrag = 0.0f;
};

void cFourWheelRideModel::ApplyGroundForces(float dt) {
  GroundPass p;
  p.vx = mGroundLocalVelocity.x;
  p.vz = mGroundLocalVelocity.z;
  p.s = mGroundSpeed;
  p.h = std::sqrt(p.vx * p.vx + p.vz * p.vz);
  p.wy = mGroundLocalAngVel.y;
  p.T = mThrottle;
  p.B = mBrake;
  p.St = mSteer;
  p.H = mHandbrake;
  p.G = mGripBlend;
  GroundControls(p, dt);
  GroundWheelSpin(p, dt);
  GroundDriveForce(p);
  GroundTyreForces(p);
  GroundApply(p, dt);
}

void cFourWheelRideModel::GroundControls(GroundPass& p, float dt) {
  const float vx = p.vx, vz = p.vz, s = p.s, h = p.h, wy = p.wy, St = p.St, H = p.H;
  float &T = p.T, &B = p.B;
  const cVector3& groundUp = mGroundFrame.row[1];

  // Direction over the ground.
  if (h > 1e-6f) {
    p.dx = vx / h;
    p.dz = vz / h;
  }
  // Throttle held while standing: a burnout.
  p.Ts = mDriveState == kDriveStanding && T > kStandingThrottle ? T : 0.0f;
  // How upright the vehicle stands on the ground.
  p.U = Clamp(mRotation.row[1].Dot(groundUp), 0.0f, 1.0f);

  // Crawl turn: steering alone at walking pace creeps the vehicle round.
  if (std::fabs(St) > 0.01f && s < mCrawlTurnSpeed && s > -0.01f && mThrottleInput < 0.01f && mBrakeInput < 0.01f &&
      mGearbox.mDriveMode != Gearbox::kDriveReverse) {
    const float a = Clamp(SafeDivide(mCrawlTurnSpeed * 0.8f - s, mCrawlTurnSpeed), 0.0f, mCrawlTurnMaxAcc);
    if (GetDebugSwitches().mDebugAnimTest == 0) {
      T = a;
      B = 0.0f;
      mThrottle = T;
      mBrake = 0.0f;
    }
  }

  // Powerslide: a yaw in the steering's direction opens it, the
  // formula holds it.
  if (mPowerslide < 0.01f && std::fabs(St) > 0.01f && wy * St > 0.0f && std::fabs(wy) > 1.0f) mPowerslide = 1.0f;
  if (mPowerslide > 0.01f)
    mPowerslide = mPowerslideSmooth * T * std::fabs(St) * Clamp((h - 5.0f) / 15.0f, 0.0f, 1.0f) * p.U;

  // Slide amounts.
  p.mph = Mph(s);
  ApproachSlides(s, T, H, B, std::fabs(St), dt);

  // Lateral speed over 50 mph.
  p.La = Clamp(std::fabs(vx) * 0.04474829f, 0.0f, 1.0f);

  // Wheel locks.
  const float Fl = Clamp((B - mRiderLean) * B, 0.0f, 1.0f);
  const float M = Max(H, B);
  const float Rl = Clamp((mRiderLean + M) * M, 0.0f, 1.0f);
  const bool frontLocked = Fl > mFrontWheelLockPoint;
  p.rearLocked = Rl > mRearWheelLockPoint && p.Ts < 0.01f;
  p.rearLock = p.Ts > 0.0f ? 0.0f : Rl;
  const bool rearLocked = p.rearLocked;
  const float rearLock = p.rearLock;
  for (int32_t i : mKind.mFront) {
    if (!WheelExists(i)) continue;
    mWheels[i].mbLocked = frontLocked ? 1 : 0;
    mWheels[i].mLockAmount = Fl;
  }
  for (int32_t i : mKind.mRear) {
    if (!WheelExists(i)) continue;
    mWheels[i].mbLocked = rearLocked ? 1 : 0;
    mWheels[i].mLockAmount = rearLock;
  }
}

void cFourWheelRideModel::GroundWheelSpin(GroundPass& p, float dt) {
  const float vx = p.vx, vz = p.vz, s = p.s, T = p.T, St = p.St, G = p.G;

  // Wheel spin the engine asks for.
  const float ratio = mGearbox.GetCurrentRatio();
  const float maxRevs = mEngine.GetMaxRevs();
  float w = ratio * s * mGearbox.mFinalDrive;
  if (vz <= 0.0f) w = -w;
  const float q = SafeDivide(std::fabs(w * kRpmPerRadianPerSecond), maxRevs);
  float Sp = (1.0f - q) * T - G * G * G * 0.4f;
  if (mRiderLean < 0.0f) Sp = (mRiderLean + 1.0f) * Sp;
  if (mPowerslide > 0.0f) Sp = Max(Sp, mPowerslideWheelSpinScale * mPowerslide);

  // Wheelspin, from the previous substep's slide.
  mWheelspin = Max(Max(mSlide * T, p.La * T), Sp);
  if (p.Ts > 0.0f) mWheelspin = kStandingWheelspin;

  // Rear wheel spin.
  p.clutch = mGearbox.mEngagement;
  const float clutch = p.clutch;
  for (int32_t i : mKind.mRear) {
    if (!WheelExists(i)) continue;
    cFourWheelWheel& wheel = mWheels[i];
    float& sp = wheel.mSpinAmount;
    const float rho = wheel.mSpinRate, delta = wheel.mSpinDecreaseRate;
    if (mPowerslide > 0.0f) {
      if (mWheelspin > sp)
        sp += rho * mWheelspin * dt;
      else if (sp > mWheelspin)
        sp -= (1.0f - 0.9f * mWheelspin) * rho * dt;
    } else if (mWheelspin > sp) {
      sp += rho * dt * T;
      sp = sp * clutch;
    } else if (sp > mWheelspin) {
      if (sp > T)
        sp = T;
      else
        sp -= (1.0f - 0.9f * mWheelspin) * delta * dt;
    }
    if (std::fabs(sp) <= 1e-6f) {
      wheel.mbSpinning = 0;
      sp = 0.0f;
    } else {
      wheel.mbSpinning = 1;
    }
  }

  // Donuts.
  mDonut = 0.0f;
  if (mDriveState == kDriveWheelspin) {
    const float g = std::fabs(std::fabs(vz) - std::fabs(vx));
    float d = Clamp(SafeDivide(g * T, mDonutSpeed), 0.0f, 1.0f);
    d = 1.0f - d * d * d;
    if (g < 0.08938889f) d = d * g * kMphPerUnit;
    mDonut = (1.0f - (1.0f - St) * mDonutSteerScale) * d;
  }

  // Slide and the loss of grip.
  mSlide = Max(mSteerSlide, Max(mBrakeSlide, mHandbrakeSlide));
  if (mSlide < kMinSlide) mSlide = 0.0f;
  p.P = Max(mSlide, mWheelspin);
}

void cFourWheelRideModel::GroundDriveForce(GroundPass& p) {
  const float vz = p.vz, T = p.T, G = p.G, clutch = p.clutch;
  const float ratio = mGearbox.GetCurrentRatio();
  const float maxRevs = mEngine.GetMaxRevs();
  const float maxTorque = mEngine.mTorqueCurve.GetScale();
  const float revs = mEngine.mRevs;

  // Drive force, shared by the driven wheels on the ground.
  int32_t driving = mWheelCount;
  if (mbUseDrivenFlags != 0) {
    driving = 0;
    for (int32_t i = 0; i < mWheelCount; ++i)
      if (mWheels[i].mbInContact != 0 && mWheels[i].mDriven != 0) ++driving;
  }
  float& Fd = p.Fd;
  if (driving > 0) {
    const bool engine = mKind.mCarDriveForce
                            ? mDriveState == kDriveDriving || (mThrottleInput < 1e-6f && mDriveState != kDriveStanding)
                            : mDriveState == kDriveDriving || mThrottleInput < 1e-6f;
    if (engine) {
      const float fraction = SafeDivide(revs, maxRevs);
      Fd = (1.0f - mDriveForceSpinScale.mValue * mWheelspin) * (1.0f - mDriveForceSlideScale.mValue * mSlide) * ratio *
           mEngine.GetTorque(revs) * mGearbox.mFinalDrive * T * (1.0f - fraction * fraction * fraction);
    } else if (mDriveState == kDriveWheelspin) {
      Fd = (1.0f - mDriveForceDonutScale * mDonut) * ratio * maxTorque * mGearbox.mFinalDrive;
    } else if (mDriveState == kDriveTurbo) {
      Fd = mDriveForceTurboScale * T * ratio * maxTorque * mGearbox.mFinalDrive;
    }
    Fd *= clutch;
    const float e = (SafeDivide(revs, maxRevs) - T) * std::fabs(ratio) * mEngine.mFriction;
    if (e > 0.0f) Fd += vz > 0.0f ? -e : e;
    if (mPowerslide > 0.0f) Fd += mPowerslideDriveForceScale * mPowerslide * T;
    const int32_t shares = mbUseDrivenFlags != 0 ? mDrivenWheelCount : mWheelCount;
    if (shares > 0) Fd = Fd * static_cast<float>(driving) / static_cast<float>(shares);
    if (p.rearLocked && mPoweredWheels == 2) Fd *= 1.0f - p.rearLock;
  }
  // Scaled by the grip.
  Fd *= G;
}

void cFourWheelRideModel::GroundTyreForces(GroundPass& p) {
  const float vx = p.vx, vz = p.vz, s = p.s, h = p.h, wy = p.wy, T = p.T, B = p.B, St = p.St, H = p.H, G = p.G;
  const float dx = p.dx, dz = p.dz, P = p.P;

  // Brake force, against the forward motion, fading out below 5 mph.
  const float b = Max(mHandbrakeForceMax * H, B);
  float& Fb = p.Fb;
  Fb = -(1.0f - mBrakeForceSlideScale.mValue * mSlide) * b *
       mBrakeCurve.Evaluate(std::fabs(Mph(vz)) - mBrakeSpeedOffset) * G;
  if (s < kFiveMph) Fb *= s * 0.4474829f;
  if (vz < 0.0f) Fb = -Fb;

  // Cornering force.
  float& C = p.C;
  if (St != 0.0f) {
    const float a = mMaxSteerAngle * kRadiansPerDegree * St;
    const float sa = std::sin(a), ca = std::cos(a);
    const float g = (std::fabs(dz) - std::fabs(dx)) * sa * (dz > 0.0f ? 1.0f : -1.0f);
    const float vs = sa * vx + ca * vz + std::fabs(vx);
    if (g != 0.0f) C = mCorneringForceCurve.Evaluate(std::fabs(Mph(vs))) * mCorneringForceMax.mValue * g;
  }
  C = (1.0f + mCorneringForceBrakeScale.mValue * B * Min(SafeDivide(mBrakeTime, mWheelLockUnderBrakingTime), 1.0f)) *
      C * (1.0f + mCorneringForceHandbrakeScale.mValue * H) * G;
  if (mKind.mHalveCorneringOnFrontLock) {
    bool locked = false;
    for (int32_t i : mKind.mFront)
      if (WheelExists(i) && mWheels[i].mbLocked != 0) locked = true;
    if (locked) C *= 0.5f;
  }

  // Steering drag.
  float& D = p.D;
  D = mSteerDragScale * std::fabs(C);
  if (vz > 0.0f) D = -D;

  // Side force, against sliding, fading out below 2 mph.
  float& S = p.S;
  S = mSideForceCurve.Evaluate(std::fabs(Mph(vx))) * (1.0f - mSideForceSlideScale.mValue * P) * mSideForceMax.mValue;
  if (std::fabs(vx) < kTwoMph) S *= std::fabs(vx) * 1.1187073f;
  if (vx > 0.0f) S = -S;
  if (mPowerslide != 0.0f) S = mPowerslideSideForceScale * S;
  S *= G;

  // Powerslide acceleration.
  if (mPowerslideAccScaleMax > 0.0f && mGearbox.mDriveMode == Gearbox::kDriveForward) {
    const float f = 1.0f - std::fabs(SafeDivide(s, mPowerslideMaxVel * kUnitsPerMph));
    if (f > 0.0f) {
      if (mDriveState == kDriveWheelspin)
        p.Fd += f * std::fabs(S) * T * 0.6f;
      else
        p.Fd += mPowerslideAccScaleCurve.Evaluate(std::fabs(vx)) * f * std::fabs(S) * T;
    }
  }

  // Yaw damping.
  float& A = p.A;
  if (mDriveState == kDriveWheelspin)
    A = -(mAngDampingCurve.Evaluate(std::fabs(Mph(h))) * (1.0f - mTorqueDonutScale * mDonut) * wy *
          mAngDampingMax.mValue);
  else
    A = -(mAngDampingCurve.Evaluate(std::fabs(Mph(h))) * (1.0f - mTorqueSlideScale.mValue * P) * wy *
          mAngDampingMax.mValue * (mPowerslideAngDamping * mPowerslide + 1.0f));
  A = A * p.U * G;

  // Drag.
  p.Dz = -kDragFactor * (mAirResistance + mSurfaceDrag) * std::fabs(vz) * vz;
  const float Dx = -kDragFactor * mSurfaceDrag * std::fabs(vx) * vx;
  p.frontDrag = 0.5f * Dx;
  p.rearDrag = 0.5f * Dx * (1.0f - mHandbrakeRearDragForceScale * H);
}

void cFourWheelRideModel::GroundApply(GroundPass& p, float dt) {
  const float vx = p.vx, vz = p.vz, T = p.T, St = p.St, H = p.H, G = p.G;

  // Load on the suspension.
  const float L = GetLoadRatio(0.1f, 1.0f);
  p.Fd *= L;
  p.Fb *= L;
  p.S *= L;
  const float Fd = p.Fd, Fb = p.Fb, S = p.S, C = p.C, D = p.D, A = p.A;
  const float Dz = p.Dz, frontDrag = p.frontDrag, rearDrag = p.rearDrag;

  // Forces in the ground frame, rotated into world axes with their points.
  const cMatrix33& frame = mGroundFrame;
  AddForceAtPoint(cVector3(frontDrag, 0.0f, D + 0.5f * Dz + 0.5f * Fb) * frame,
                  cVector3(0.0f, mForcePoint, mWheelBase) * frame);
  AddForceAtPoint(cVector3(rearDrag, 0.0f, 0.5f * Dz + 0.5f * Fb + Fd) * frame,
                  cVector3(0.0f, mForcePoint * mKind.mRearAxleForcePointScale, -mWheelBase) * frame);
  AddForceAtPoint(cVector3(S, 0.0f, 0.0f) * frame, cVector3(0.0f, mForcePoint, 0.0f) * frame);

  // Yaw torque, and the turning torques of the powerslide.
  const cVector3 Y = cVector3(0.0f, A + C * mWheelBase, 0.0f) * frame;
  const cVector3 ahead = cVector3(0.0f, 0.0f, 1.5f * mWheelBase) * frame;
  const float handbrakeRate = mSlideHandbrakeRateCurve.Evaluate(std::fabs(p.mph));
  if (mDriveState == kDriveWheelspin) {
    AddTorqueAtPoint(Y, ahead);
  } else if (mPowerslide <= 0.01f) {
    AddTorque(Y);
    const float Hh = mHandbrakeInverseTurnTorqueScale * H;
    if (Hh != 0.0f) {
      const float Th = -A * handbrakeRate * Hh;
      if (Th != 0.0f) AddTorque(cVector3(0.0f, Th, 0.0f) * frame);
    }
  } else {
    AddTorqueAtPoint(Y, ahead);
    const float Tp =
        ((St > 0.0f ? 1.0f : -1.0f) * mPowerslideTurningTorqueScale * mPowerslide - 0.1f * A) * handbrakeRate * G;
    if (mPowerslideTarget < 0.5f) {
      // Letting go: re-arm the kick and steer back towards a 30° drift on
      // the side the slide came from.
      mKickTimer = 1.0f;
      if (mGroundSpeed > 0.1f) {
        const float phi = std::atan2(vx, vz) * kDegreesPerRadian;
        if (mSlideAngleRef > 0.0f && phi > 0.5f * mSlideAngleRef)
          mSlideAngleRef = -30.0f;
        else if (mSlideAngleRef < 0.0f && phi < 0.5f * mSlideAngleRef)
          mSlideAngleRef = 30.0f;
        const float e = Clamp(phi - mSlideAngleRef + St * 30.0f, -30.0f, 30.0f);
        AddTorqueAtPoint(cVector3(0.0f, mPowerslideRecoverTorqueScale * mGroundSpeed * e * G, 0.0f) * frame, ahead);
      }
    } else if (std::fabs(Tp) > 0.01f) {
      const cVector3 turn = cVector3(0.0f, Tp, 0.0f) * frame;
      AddTorqueAtPoint(turn, ahead);
      if (mKickTimer > 0.0f) {
        cVector3 kick = turn;
        kick.Normalise();
        AddTorqueAtPoint((mPowerslideKickTorque * mKickTimer) * kick, ahead);
        mKickTimer -= 4.0f * dt;
      }
    } else {
      mKickTimer = 1.0f;
    }
  }

  // The standing burnout wobbles the vehicle and turns it with the steering.
  if (p.Ts > 0.0f) {
    float W = 0.0f;
    for (const auto& wave : kWobbleWaves) W += std::sin(mWobblePhase * wave[0] * kTwoPi) * wave[1] * (T * 10.0f);
    AddTorqueAtPoint(cVector3(0.0f, (St * mKind.mBurnoutSteerFactor + W) * G, 0.0f) * frame,
                     cVector3(0.0f, 0.0f, 2.0f * mWheelBase) * frame);
    mWobblePhase += dt;
  }
}
