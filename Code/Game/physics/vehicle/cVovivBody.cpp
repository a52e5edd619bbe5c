// cVovivBody: gravity, hops and the charge machine.
#include "physics/vehicle/cVovivBody.h"

#include <cmath>

namespace {

// Working values for two parameters the body is never given: the input
// memory falls by 1 per second, and a push is at full amount from 20 units
// per second (about 45 mph). Left at 0 they would divide by zero.
constexpr float kDefaultInputDecayRate = 1.0f;
constexpr float kDefaultSpeedScale = 20.0f;
constexpr float kMphPerSpeed = 2.2374146f;
// A push happens once per release, so its force is turned into an impulse over this fixed time and
// does not vary with dt.
constexpr float kPushSubstep = 1.0f / 60.0f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

const cVector3 kZero{0.0f, 0.0f, 0.0f};

}  // namespace

cVovivBody::cVovivBody()
    : mCharge(0.0f),
      mbChargeHeld(0),
      mChargeState(kChargeIdle),
      mHoldTime(0.0f),
      mGripFactor(1.0f),
      mGripTimer(0.0f),
      mInputMemory(-1.0f),
      mbHopLatch{0, 0},
      mInputA(0.0f),
      mFrame(kMatrix33Identity),
      mInputB(0.0f),
      mUpBlend(0.0f),
      mControls{},
      mbDisabled(0),
      mPlayerNumber(-1) {
  SetDefaults();
}

cVovivBody::~cVovivBody() = default;

// With both grip values at 1 a push leaves the grip factor at 1, and with a bonus of 0 the amount
// passed to Push has no effect until these are tuned.
void cVovivBody::SetDefaults() {
  mMinPush = 450.0f;
  mMaxPush = 700.0f;
  mGripAtRest = 1.0f;
  mGripAtSpeed = 1.0f;
  mPushBonus = 0.0f;
  mInputDecayRate = kDefaultInputDecayRate;
  mSpeedScale = kDefaultSpeedScale;
  // Per second: a full charge takes 0.4 seconds.
  mChargeRate = 2.5f;
  mFullHoldLimit = 1.0f;
  mThirdRate = 1.0f;
}

void cVovivBody::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  cPhysicsBody::ResetToPose(position, rotation);
  mCharge = 0.0f;
  mChargeState = kChargeIdle;
  mInputMemory = -1.0f;
  mGripFactor = 1.0f;
  mHoldTime = 0.0f;
  mbDisabled = 0;
  // Simulate ignores the hop buttons until a player number is set again.
  mPlayerNumber = -1;
}

// Zero whatever the body's motion is; the reference is to a file constant and so outlives the
// body.
const cVector3& cVovivBody::GetLocalVelocity() const { return kZero; }

// One step: wake if needed, decide ground contact, restart the force sums, then add gravity, a hop
// and the charge machine's work. A crashed body gets gravity only.
void cVovivBody::Simulate(float dt) {
  // A body that came to rest sleeps where it stopped, and a sleeping body
  // gathers no contacts: it counts as on the ground, and a fresh hop press or
  // the charge machine at work wakes it so that the hop or push can move it.
  const bool resting = IsFrozen();
  const bool press = (mControls[0] > kButtonThreshold && mbHopLatch[0] == 0) ||
                     (mControls[1] > kButtonThreshold && mbHopLatch[1] == 0);
  if (resting && (press || mControls[8] > kButtonThreshold || mChargeState != kChargeIdle)) Activate();
  mbOnGround = HasContacts() || resting;
  mForce = kZero;
  mTorque = kZero;
  mPushOut = kZero;
  mbChargeHeld = mControls[8] > kButtonThreshold ? 1 : 0;

  cVector3 gravity = mMass * WorldGravity;
  if (!mbOnGround) gravity *= 0.5f;
  AddForce(gravity);

  if (mbCrashed != 0) return;
  if (mPlayerNumber != -1) {
    bool hopped = false;
    // Stops at the first fresh press. If both buttons go down together, the second keeps its latch
    // open and is handled in the next step.
    for (int32_t b = 0; b < 2 && !hopped; ++b) {
      if (mControls[b] > kButtonThreshold && mbHopLatch[b] == 0) {
        // Latched in the air too, so a press made before landing is used up and does not hop on
        // touchdown.
        mbHopLatch[b] = 1;
        hopped = true;
        if (mbOnGround) {
          if (mbDisabled != 0) return;
          AddForce(kHopForce * mFrame.row[2]);
        }
      }
    }
    if (!hopped)
      for (int32_t b = 0; b < 2; ++b)
        if (mControls[b] < kButtonThreshold) mbHopLatch[b] = 0;
  }
  if (mbDisabled == 0) StepCharge(dt);
}

// Runs the timers, then at most one state change per step. The input memory holds the recent peak
// of mInputA, which the release compares with its present value.
void cVovivBody::StepCharge(float dt) {
  mGripTimer -= dt;
  if (mInputA > mInputMemory) {
    mInputMemory = mInputA;
  } else {
    const float decay = mInputDecayRate > 0.0f ? mInputDecayRate : kDefaultInputDecayRate;
    // The setting divides dt, so it is the seconds taken to fall by 1: a value of 2 loses half a
    // unit per second.
    mInputMemory -= dt / decay;
    if (mInputMemory < -1.0f) mInputMemory = -1.0f;
  }
  if (mGripTimer <= 0.0f) {
    mGripTimer = 0.0f;
    // In the air the lowered grip outlasts its timer and returns only on landing.
    if (mbOnGround) mGripFactor = 1.0f;
  }

  const bool held = mbChargeHeld != 0;
  switch (mChargeState) {
    case kChargeIdle:
      mCharge = 0.0f;
      // Cleared after the update above, so a peak from before the charge does not count.
      mInputMemory = -1.0f;
      if (held) mChargeState = kCharging;
      break;
    case kCharging:
      mCharge += mChargeRate * dt;
      if (held) {
        if (mCharge >= 1.0f) {
          mChargeState = kChargeFull;
          mHoldTime = 0.0f;
        }
      } else {
        mChargeState = kChargeRelease;
      }
      break;
    case kChargeFull:
      // Trims the overshoot of charging: steps of 0.075 end at 1.05, and this sets 1 even if the
      // button was just let go.
      mCharge = 1.0f;
      if (held) {
        mHoldTime += dt;
        if (mHoldTime > mFullHoldLimit) mHoldTime = mFullHoldLimit;
      } else {
        mChargeState = kChargeRelease;
      }
      break;
    case kChargeRelease:
      // A release in the air waits here with its charge until the body touches down.
      if (mbOnGround) {
        // How far mInputA fell from its peak, weighted by mInputB: a peak of 0.6, now 0.1, with
        // mInputB at 1 gives 0.5. At half the speed scale the amount becomes 0.25.
        const float a = Clamp01(std::fabs(mInputB) * (mInputMemory - mInputA));
        const float scale = mSpeedScale > 0.0f ? mSpeedScale : kDefaultSpeedScale;
        const float b = Clamp01(mSpeed / scale);
        Push(mCharge, a * b);
        mCharge = 0.0f;
        // If the button is held again the state stays here with no charge, so a new charge needs a
        // let-go first.
        if (!held) mChargeState = kChargeIdle;
      }
      break;
    default: mChargeState = kChargeIdle; break;
  }
}

void cVovivBody::Push(float charge, float amount) {
  // Speed as a fraction of 100 mph, not capped: beyond that the force exceeds mMaxPush. At 20
  // units per second it is about 0.447, giving 562 with the defaults and an impulse of about 9.4
  // at full charge.
  const float m = mSpeed * kMphPerSpeed * 0.01f;
  const float force = (mMaxPush - mMinPush) * m + mMinPush + mPushBonus * amount;
  const float blend = mUpBlend > 0.0f ? mUpBlend : 0.0f;
  // Blends from the frame's second row to world up. The result is not normalized, so a tilted body
  // gets a weaker push at middle blends.
  const cVector3 direction = cVector3(0.0f, blend, 0.0f) + (1.0f - blend) * mFrame.row[1];
  mLinearImpulse += direction * (force * charge * kPushSubstep);
  // Charge scales the grip loss: with 0.8 at rest, 0.4 at speed and m at 0.5 a full charge gives
  // 0.6, and half a charge 0.8.
  mGripFactor = 1.0f - (1.0f - (m * (mGripAtSpeed - mGripAtRest) + mGripAtRest)) * charge;
  mGripTimer = 0.5f;
}
