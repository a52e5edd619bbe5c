// The ragdoll's build tables, joints, flailing, fading, travel statistics
// and contact queries.
#include "anim/Ragdoll.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"

namespace {

// Builds a figure of parts and joints from tables and drives it as a controller of the light
// physics. Activate lays out the bind pose, derives the joints from it and registers everything;
// Deactivate takes it all out again. In between, Step sets the flail torques, fades them after
// landing, applies drives, springs and injuries, and updates the travel statistics. It runs before
// contact detection, so the contacts and joint impulses it reads are those of the previous physics
// step.
constexpr float kDegrees = 0.0174532924f;  // radians per degree
constexpr float kTwoPi = 6.2831855f;
constexpr float kPartFriction = 1.2f;
constexpr float kJointHalfWidth = 0.1f;
constexpr float kJointDamping = 0.5f;
// Flailing runs at full strength for the first second whatever happens.
// Pose springs, as accelerations: per radian of error (1 / s^2) and per
// radian per second of relative spin (1 / s). The joints' own damping
// halves the relative spin at every step, so the springs are stiff: a limb
// comes back within about a fifth of a second.
constexpr float kPoseSpringStiffness = 300.0f;
constexpr float kPoseSpringDamping = 12.0f;
constexpr float kFullFlailTime = 1.0f;
constexpr float kFadeRate = 0.5f;  // envelope lost per second once landed
// With the fade rate above, the envelope falls below this about 1.98 seconds after fading starts,
// and the drives are then switched off.
constexpr float kFlailOffEnvelope = 0.01f;
// Below 0.5 units a second of level launch the bail is steered along part
// 0's own right axis.
constexpr float kSteerMinSpeedSq = 0.25f;

struct PartRow {
  JigSphereRow mShape;
  float mMass;
  float mInertiaRadius;
  cVector3 mBindOffset;  // from part 0
  bool mFoot;            // a foot sphere at (0, −0.2, 0.1), radius 0.08
};

constexpr JigSphereRow kTorso{{0.0f, 0.18f, 0.0f}, {0.0f, -0.3f, 0.0f}, 0.14f, 3};
constexpr JigSphereRow kHead{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.14f, 1};
constexpr JigSphereRow kUpperArm{{0.05f, 0.0f, 0.0f}, {-0.05f, 0.0f, 0.0f}, 0.09f, 2};
constexpr JigSphereRow kLowerArm{{0.15f, 0.0f, 0.0f}, {-0.15f, 0.0f, 0.0f}, 0.07f, 3};
constexpr JigSphereRow kUpperLeg{{0.0f, 0.12f, 0.0f}, {0.0f, -0.12f, 0.0f}, 0.1f, 3};
constexpr JigSphereRow kLowerLeg{{0.0f, 0.13f, 0.0f}, {0.0f, -0.15f, 0.0f}, 0.1f, 3};
constexpr cVector3 kFootCentre{0.0f, -0.2f, 0.1f};
constexpr float kFootRadius = 0.08f;

// kJoints refers to these rows by index, so their order must not change alone. Limbs on the two
// sides differ only in the sign of x.
constexpr PartRow kParts[Ragdoll::kPartCount] = {
    {kTorso, 0.2f, 0.2f, {0.0f, 0.0f, 0.0f}, false},         {kHead, 0.06f, 0.15f, {0.0f, 0.55f, 0.03f}, false},
    {kUpperArm, 0.04f, 0.15f, {0.3f, 0.25f, 0.0f}, false},   {kLowerArm, 0.04f, 0.15f, {0.7f, 0.25f, 0.0f}, false},
    {kUpperArm, 0.04f, 0.15f, {-0.3f, 0.25f, 0.0f}, false},  {kLowerArm, 0.04f, 0.15f, {-0.7f, 0.25f, 0.0f}, false},
    {kUpperLeg, 0.05f, 0.15f, {0.12f, -0.7f, 0.0f}, false},  {kLowerLeg, 0.05f, 0.15f, {0.12f, -1.15f, 0.0f}, true},
    {kUpperLeg, 0.05f, 0.15f, {-0.12f, -0.7f, 0.0f}, false}, {kLowerLeg, 0.05f, 0.15f, {-0.12f, -1.15f, 0.0f}, true},
};

struct JointRow {
  int32_t mBody1, mBody2;
  cVector3 mAxis;
  cVector3 mPivot;         // from body 1
  float mLimitA, mLimitB;  // degrees
  float mSlack;
};

// The arm joints use the same axis on both sides, so a mirrored movement turns the other way and
// the two limits change places: 70 and 20 against 20 and 70. The legs turn about x, where both
// sides move alike.
constexpr JointRow kJoints[Ragdoll::kJointCount] = {
    {0, 1, {1, 0, 0}, {0.0f, 0.35f, -0.05f}, 40.0f, 70.0f, 0.1f},
    {0, 2, {0, 0, 1}, {0.18f, 0.25f, 0.0f}, 70.0f, 20.0f, 0.5f},
    {2, 3, {0, 1, 0}, {0.15f, 0.0f, 0.0f}, 110.0f, 0.0f, 0.1f},
    {0, 4, {0, 0, 1}, {-0.18f, 0.25f, 0.0f}, 20.0f, 70.0f, 0.5f},
    {4, 5, {0, 1, 0}, {-0.15f, 0.0f, 0.0f}, 0.0f, 110.0f, 0.1f},
    {0, 6, {1, 0, 0}, {0.12f, -0.4f, 0.0f}, 70.0f, 0.0f, 0.2f},
    {6, 7, {1, 0, 0}, {0.0f, -0.2f, 0.0f}, -10.0f, 100.0f, 0.05f},
    {0, 8, {1, 0, 0}, {-0.12f, -0.4f, 0.0f}, 70.0f, 0.0f, 0.2f},
    {8, 9, {1, 0, 0}, {0.0f, -0.2f, 0.0f}, -10.0f, 100.0f, 0.05f},
};

constexpr RagdollFlail kFlailOn[Ragdoll::kJointCount] = {
    {0.0f, 0.7f, 0.0f},  {0.14f, 0.7f, 0.0f},  {0.28f, 0.7f, 0.25f}, {0.14f, 0.7f, 0.0f},  {0.28f, 0.7f, 0.25f},
    {0.28f, 0.7f, 0.5f}, {0.28f, 0.7f, 0.75f}, {0.28f, 0.7f, 0.0f},  {0.28f, 0.7f, 0.25f},
};
constexpr RagdollFlail kFlailOff{0.0f, 1.0f, 0.0f};

// Joint breaks of the injury step: (joint, guard joint, factor).
struct BreakRow {
  int32_t mJoint, mGuard;
  float mFactor;
};
// A row is skipped once its joint or its guard is broken. Joints 1 and 2 guard each other, as do 3
// and 4, so an arm loses at most one limit. Joints 5 and 7 have no row and keep theirs.
constexpr BreakRow kBreakRows[] = {{0, 0, 0.5f}, {1, 2, 0.4f}, {3, 4, 0.4f}, {4, 3, 0.3f},
                                   {2, 1, 0.3f}, {8, 8, 0.3f}, {6, 8, 0.3f}};
constexpr int32_t kMaxFracturesPerStep = 2;

RagdollBoneSoundHook gBoneSound = nullptr;

}  // namespace

// One hook serves all ragdolls; null silences them.
void SetRagdollBoneSoundHook(RagdollBoneSoundHook hook) { gBoneSound = hook; }

// ---------------------------------------------------------------------------
// Joints

RagdollJoint::~RagdollJoint() = default;

void RagdollJoint::Setup(JigPhysics* physics, JigBody* body1, JigBody* body2, const cVector3& axis,
                         const cVector3& pivot, float halfWidth, float limitA, float limitB, float slack,
                         float damping) {
  mpPhysics = physics;
  mpBody1 = body1;
  mpBody2 = body2;
  mAxis = axis;
  mAxis.Normalise();
  mPivot = pivot;
  mFlags &= ~kLimitBuilt;
  // Step reads -1 as no damping. Above 1 the spins would overshoot their mean.
  mDamping = damping <= 0.0f ? -1.0f : (damping > 1.0f ? 1.0f : damping);

  // The pivot is added without any rotation, so both bodies must stand unturned here for the
  // results to be valid local points. For joint 1 the pivot (0.18, 0.25, 0) and part 2 at (0.3,
  // 0.25, 0) give q = (-0.12, 0, 0).
  const cVector3 worldPivot = body1->mPosition + pivot;
  const cVector3 q = worldPivot - body2->mPosition;
  const cVector3 side = mAxis * halfWidth;
  // Two held points on the axis leave turning about it as the free movement. Slack loosens this:
  // 0.5 allows an error of 0.05, 0.05 only 0.005.
  mHinge[0].Init(body1, pivot + side, body2, q + side, halfWidth * slack);
  mHinge[1].Init(body1, pivot - side, body2, q - side, halfWidth * slack);
  mPivotConstraint.Init(body1, pivot, body2, q, 0.005f, 3.0f);

  if (limitA <= 150.0f) {
    // The reference must not be parallel to the axis, or the cross product below would vanish;
    // joints about +z therefore take y.
    const cVector3 reference = mAxis.z > 0.1f ? cVector3(0.0f, 1.0f, 0.0f) : cVector3(0.0f, 0.0f, 1.0f);
    const float length = 10.0f * halfWidth;
    cVector3 r = mAxis.Cross(reference).Cross(mAxis);
    r.Normalise();
    r *= length;
    const cVector3 turned = r * cMatrix33::FromAxisAngle(mAxis, -(limitA - limitB) * 0.5f * kDegrees);
    // The angle limit is kept as a distance between two points on a circle round the pivot, the
    // chord of half the range. Limits 70 and 20 turn the second point by 25 degrees and allow 2 *
    // 1 * sin(22.5) = 0.765, which is 45 degrees either way. Limits -10 and 100 turn it by 55 and
    // allow the same, so a knee stays bent between 10 and 100 degrees.
    const float allowed = 2.0f * length * std::sin((limitA + limitB) * 0.25f * kDegrees);
    mLimit.Init(body1, worldPivot + r - body1->mPosition, body2, worldPivot + turned - body2->mPosition, allowed);
    mFlags |= kLimitBuilt;
  }
}

void RagdollJoint::Step(float) {
  if (mpBody1 == nullptr || mpBody2 == nullptr) return;
  JigBody& b1 = *mpBody1;
  JigBody& b2 = *mpBody2;
  if (mDamping > 0.0f) {
    // Each side's spin about the relative axis moves towards their mean.
    cVector3 u = b2.mAngularVelocity - b1.mAngularVelocity;
    u.Normalise();
    const float a = b1.mAngularVelocity.Dot(u);
    const float b = b2.mAngularVelocity.Dot(u);
    // With damping 0.5, spins of 0 and 4 have a mean of 2 and become 1 and 3, so the relative spin
    // halves from 4 to 2.
    const float mean = (a + b) * 0.5f;
    b1.SetVelocity(b1.mLinearVelocity, b1.mAngularVelocity + u * (mDamping * (mean - a)));
    b2.SetVelocity(b2.mLinearVelocity, b2.mAngularVelocity + u * (mDamping * (mean - b)));
  }
  if (mDriveTorque != 0.0f) {
    // The axis is stored in body 1's axes and turned into the world here. Opposite torques add no
    // spin to the pair as a whole.
    const cVector3 torque = (mAxis * b1.mRotation) * mDriveTorque;
    b1.mTorque += torque;
    b2.mTorque -= torque;
  }
}

void RagdollJoint::AddToPhysics() {
  if ((mFlags & kRegistered) != 0 || mpPhysics == nullptr) return;
  if (mpBody1 != nullptr) {
    mpPhysics->AddConstraint(&mPivotConstraint);
    mpPhysics->AddConstraint(&mHinge[0]);
    mpPhysics->AddConstraint(&mHinge[1]);
    // A broken limit stays out; RestoreLimit adds it back.
    if ((mFlags & kLimitBuilt) != 0 && (mFlags & kLimitBroken) == 0) mpPhysics->AddConstraint(&mLimit);
  }
  mpPhysics->AddController(this);
  mFlags |= kRegistered;
}

void RagdollJoint::RemoveFromPhysics() {
  if ((mFlags & kRegistered) == 0 || mpPhysics == nullptr) return;
  if (mpBody1 != nullptr) {
    mpPhysics->RemoveConstraint(&mPivotConstraint);
    mpPhysics->RemoveConstraint(&mHinge[0]);
    mpPhysics->RemoveConstraint(&mHinge[1]);
    // Tests the same flags as the registration, since TryBreakLimit has already removed a broken
    // limit.
    if ((mFlags & kLimitBuilt) != 0 && (mFlags & kLimitBroken) == 0) mpPhysics->RemoveConstraint(&mLimit);
  }
  mpPhysics->RemoveController(this);
  mFlags &= ~kRegistered;
}

void RagdollJoint::RestoreLimit() {
  if ((mFlags & kLimitBroken) == 0) return;
  if ((mFlags & kLimitBuilt) != 0 && mpPhysics != nullptr) mpPhysics->AddConstraint(&mLimit);
  mFlags &= ~kLimitBroken;
}

uint32_t RagdollJoint::TryBreakLimit(float threshold) {
  if ((mFlags & kLimitBroken) != 0) return 0;
  // This is the impulse summed over the previous step's solver passes. The return value is 1 only
  // on the call that breaks the limit.
  if (!(mLimit.GetAccumulatedImpulse().Length() > threshold)) return 0;
  if ((mFlags & kLimitBuilt) != 0 && mpPhysics != nullptr) mpPhysics->RemoveConstraint(&mLimit);
  mFlags |= kLimitBroken;
  return 1;
}

// ---------------------------------------------------------------------------
// Ragdoll

Ragdoll::Ragdoll(JigPhysics& physics) : mPhysics(physics) {
  // Going active once builds the spheres and the bind pose, so later activations skip the build;
  // the ragdoll then ends up unregistered.
  Activate();
  Deactivate();
}

// Leaves the registries, which hold pointers to the parts and joints inside this object.
Ragdoll::~Ragdoll() { Deactivate(); }

bool Ragdoll::Build() {
  for (int32_t i = 0; i < kPartCount; ++i) {
    const PartRow& row = kParts[i];
    if (!mParts[i].Build(row.mMass, row.mInertiaRadius, row.mShape, kFootCentre, row.mFoot ? kFootRadius : 0.0f)) {
      DebugPrintf("Ragdoll: no memory for the parts' spheres\n");
      return false;
    }
  }
  mbBuilt = 1;
  return true;
}

void Ragdoll::LayOutBindPose() {
  for (int32_t i = 0; i < kPartCount; ++i) {
    mParts[i].ResetPart();
    mParts[i].PlaceAt(kParts[i].mBindOffset);
  }
}

bool Ragdoll::Activate() {
  if (mbActive != 0) return true;
  // The speed queries return 0 until this runs out, which hides the jumps of the first steps.
  mSettleCounter = kSettleSteps;
  if (mbBuilt == 0 && !Build()) return false;
  // Must come before the joints are set up, because Setup measures its points from these
  // positions.
  LayOutBindPose();
  for (JigRagdollPart& part : mParts) part.mFriction = kPartFriction;
  for (int32_t j = 0; j < kJointCount; ++j) {
    const JointRow& row = kJoints[j];
    mJoints[j].Setup(&mPhysics, &mParts[row.mBody1], &mParts[row.mBody2], row.mAxis, row.mPivot, kJointHalfWidth,
                     row.mLimitA, row.mLimitB, row.mSlack, kJointDamping);
  }
  for (JigRagdollPart& part : mParts) mPhysics.AddBody(&part);
  for (RagdollJoint& joint : mJoints) {
    joint.AddToPhysics();
    // The order matters for a limit broken in the last activation: AddToPhysics leaves it out and
    // RestoreLimit adds it. The other way round it would be registered twice.
    joint.RestoreLimit();
  }
  EnableFlailing(true);
  mbPoseSprings = 0;
  StorePose();
  mBrokenJointCount = 0;
  mBrokenPartCount = 0;
  mbInjury = 0;
  // Registered after the joints, so in each step they run first and use the drive torques this
  // controller wrote one step earlier.
  mPhysics.AddController(this);
  mbFading = 0;
  mClock = 0.0f;
  mFadeTimer = 0.0f;
  mEnvelope = 1.0f;
  ResetTravelStats();
  mBailDriveLateral = 0.0f;
  mBailDriveVertical = 0.0f;
  mBailRight = mParts[0].mRotation.row[0];
  mbActive = 1;
  return true;
}

void Ragdoll::SetBailDrives(float lateral, float vertical) {
  // A non-finite drive would spread through the forces into the velocities of the parts.
  mBailDriveLateral = std::isfinite(lateral) ? lateral : 0.0f;
  mBailDriveVertical = std::isfinite(vertical) ? vertical : 0.0f;
}

void Ragdoll::ApplyBailDrives() {
  if (mBailDriveLateral == 0.0f && mBailDriveVertical == 0.0f) return;
  const cVector3 acceleration = mBailRight * mBailDriveLateral + cVector3(0.0f, 1.0f, 0.0f) * mBailDriveVertical;
  // Scaling by mass gives light and heavy parts the same acceleration, so the drive moves the
  // figure as a whole without straining the joints. Forces are cleared after each step, hence the
  // repeated call.
  for (JigRagdollPart& part : mParts) part.AddForce(acceleration * part.mMass);
}

void Ragdoll::Deactivate() {
  if (mbActive == 0) return;
  for (JigRagdollPart& part : mParts) mPhysics.RemoveBody(&part);
  for (RagdollJoint& joint : mJoints) joint.RemoveFromPhysics();
  mPhysics.RemoveController(this);
  mbActive = 0;
}

void Ragdoll::MoveTo(const cVector3& position) {
  // Taken before the loop, because part 0 moves in it as well.
  const cVector3 offset = position - mParts[0].mPosition;
  for (JigRagdollPart& part : mParts) part.PlaceAt(part.mPosition + offset);
}

void Ragdoll::RotateTo(const cMatrix33& m) {
  const cVector3 centre = mParts[0].mPosition;
  for (JigRagdollPart& part : mParts) {
    // Turned first, so that placing makes the history the new pose.
    part.RotateBy(m);
    part.PlaceAt(centre + (part.mPosition - centre) * m);
  }
}

void Ragdoll::SetLinearVelocity(const cVector3& velocity) {
  for (JigRagdollPart& part : mParts) part.SetVelocity(velocity, {0.0f, 0.0f, 0.0f});
  // The bail is steered across this launch for the rest of it: taken from
  // the moving flight, a sideways push would turn its own "right".
  const float flat = velocity.x * velocity.x + velocity.z * velocity.z;
  // Also keeps the division below away from zero. A launch of (0, 5, 20) gives the right (1, 0,
  // 0).
  if (flat > kSteerMinSpeedSq) {
    // Up x forward: the right of the flight, level.
    const float inverse = 1.0f / std::sqrt(flat);
    mBailRight = cVector3(velocity.z * inverse, 0.0f, -velocity.x * inverse);
  } else {
    mBailRight = mParts[0].mRotation.row[0];
  }
}

void Ragdoll::ResetToBindPose() {
  if (mbActive == 0) return;
  for (int32_t i = 0; i < kPartCount; ++i) mParts[i].LayOutSpheres(kParts[i].mShape);
  LayOutBindPose();
  StorePose();
}

void Ragdoll::EnablePoseSprings(bool on) { mbPoseSprings = on ? 1 : 0; }

void Ragdoll::StorePose() {
  for (int32_t j = 0; j < kJointCount; ++j) {
    const JointRow& row = kJoints[j];
    // The child's rotation as seen from its parent: multiplied by the parent's current rotation it
    // gives the wanted child rotation again.
    mPoseTargets[j] = mParts[row.mBody2].mRotation * mParts[row.mBody1].mRotation.GetTranspose();
  }
}

// Each child part's axes are turned towards where its parent's axes and the
// stored pose put them; the parent takes the opposite turn, scaled by the
// masses, so the springs spin nothing as a whole.
void Ragdoll::ApplyPoseSprings(float h) {
  for (int32_t j = 0; j < kJointCount; ++j) {
    const JointRow& row = kJoints[j];
    JigRagdollPart& parent = mParts[row.mBody1];
    JigRagdollPart& child = mParts[row.mBody2];
    const cMatrix33 wanted = mPoseTargets[j] * parent.mRotation;
    cVector3 error{0.0f, 0.0f, 0.0f};
    // Half the summed cross products is the turning axis times the sine of the error: 30 degrees
    // gives 0.5. The pull therefore weakens beyond 90 degrees.
    for (int32_t a = 0; a < 3; ++a) error += child.mRotation.row[a].Cross(wanted.row[a]) * 0.5f;
    const cVector3 spin = child.mAngularVelocity - parent.mAngularVelocity;
    // An error of 0.1 at rest with h = 0.01 adds 0.3 radians per second.
    const cVector3 change = (error * kPoseSpringStiffness - spin * kPoseSpringDamping) * h;
    // A child of 0.05 on a parent of 0.2 passes on a quarter of the change.
    const float share = parent.mMass > 0.0f ? child.mMass / parent.mMass : 0.0f;
    child.SetVelocity(child.mLinearVelocity, child.mAngularVelocity + change);
    parent.SetVelocity(parent.mLinearVelocity, parent.mAngularVelocity - change * share);
  }
}

void Ragdoll::EnableFlailing(bool on) {
  for (int32_t j = 0; j < kJointCount; ++j) mFlail[j] = on ? kFlailOn[j] : kFlailOff;
  // Switching off replaces the drives only; the envelope and fade state stay as they are.
  if (!on) return;
  mFadeTimer = 0.0f;
  mbFading = 0;
  mEnvelope = 1.0f;
}

void Ragdoll::Step(float h) {
  if (mSettleCounter > 0) --mSettleCounter;
  mClock += h;

  for (int32_t j = 0; j < kJointCount; ++j) {
    const RagdollFlail& f = mFlail[j];
    // Phase counts in cycles. At 0.35 seconds a period of 0.7 and a phase of 0.25 give 0.75
    // cycles, the full negative swing. A period of 0 holds a constant torque and avoids the
    // division.
    const float cycles = f.mPeriod > 0.0f ? mClock / f.mPeriod + f.mPhase : f.mPhase;
    mJoints[j].mDriveTorque = f.mAmplitude * mEnvelope * std::sin(kTwoPi * cycles);
  }

  if (mClock <= kFullFlailTime) {
    mbFading = 0;
    mEnvelope = 1.0f;
  } else {
    // Once set, fading goes on even if the figure bounces back into the air.
    if (CountPartsInContact() > 0 || mTimeSinceBodyContact == 0.0f) mbFading = 1;
    if (mbFading != 0) {
      mFadeTimer += h;
      const float envelope = 1.0f - mFadeTimer * kFadeRate;
      mEnvelope = envelope < 0.0f ? 0.0f : (envelope > 1.0f ? 1.0f : envelope);
      if (mEnvelope < kFlailOffEnvelope)
        for (RagdollFlail& f : mFlail) f = kFlailOff;
    } else {
      mFadeTimer = 0.0f;
    }
  }

  ApplyBailDrives();
  if (mbPoseSprings != 0) ApplyPoseSprings(h);
  if (mbInjury != 0) InjuryStep();

  const cVector3& p = mParts[0].mPosition;
  const float rise = p.y - mTravelStart.y;
  const float drop = mTravelStart.y - p.y;
  if (rise > mGreatestRise) mGreatestRise = rise;
  if (drop > mGreatestDrop) mGreatestDrop = drop;
  // Body contact restarts the count, so the longest stretch without one has to be kept separately.
  mTimeSinceBodyContact = IsTouchingBody() ? 0.0f : mTimeSinceBodyContact + h;
  if (mTimeSinceBodyContact > mLongestWithoutBody) mLongestWithoutBody = mTimeSinceBodyContact;
  const float dx = p.x - mTravelStart.x;
  const float dz = p.z - mTravelStart.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  if (distance > mGreatestDistance) mGreatestDistance = distance;
}

void Ragdoll::PlayBoneSound() const {
  if (gBoneSound != nullptr) gBoneSound(mParts[0].mPosition);
}

void Ragdoll::InjuryStep() {
  if (!IsTouchingWorld()) return;
  const float breakFactor = GetGlobalTweaks().mBoneBreakFactor;
  const float fractureFactor = GetGlobalTweaks().mBoneFractureFactor;
  // Impulses of the first 0.05 seconds do not count. A factor of 0 turns breaking off and keeps it
  // out of the division below.
  if (mClock > 0.05f && breakFactor > 0.0f) {
    for (const BreakRow& row : kBreakRows) {
      if (mJoints[row.mJoint].IsLimitBroken() || mJoints[row.mGuard].IsLimitBroken()) continue;
      // A larger tweak lowers the threshold: with factor 0.4 and scale 1 it is 0.2 at a tweak of 1
      // and 0.1 at 2.
      if (mJoints[row.mJoint].TryBreakLimit(row.mFactor * 0.5f / breakFactor * mInjuryScale) == 0) continue;
      PlayBoneSound();
      if (mBrokenJointCount < kJointCount) mBrokenJoints[mBrokenJointCount++] = row.mJoint;
    }
  }
  if (!(fractureFactor > 0.0f)) return;
  // With scale 1 and a tweak of 1 a part must hit at more than 15; at 2, more than 7.5 is enough.
  const float threshold = mInjuryScale / fractureFactor * 15.0f;
  int32_t fractures = 0;
  for (int32_t i = 0; i < kPartCount && fractures < kMaxFracturesPerStep; ++i) {
    bool broken = false;
    for (int32_t k = 0; k < mBrokenPartCount; ++k) broken |= mBrokenParts[k] == i;
    cVector3 normal, velocity;
    if (broken || mParts[i].GetContact(nullptr, &normal, &velocity, nullptr) == 0) continue;
    // Only speed along the contact normal counts, so a fast slide breaks nothing.
    if (!(std::fabs(velocity.Dot(normal)) > threshold)) continue;
    if (mBrokenPartCount < kPartCount) mBrokenParts[mBrokenPartCount++] = i;
    PlayBoneSound();
    ++fractures;
  }
}

// ---------------------------------------------------------------------------
// Queries

bool Ragdoll::IsTouchingWorld() const {
  for (const JigRagdollPart& part : mParts)
    if ((part.mContactFlags & JigRagdollPart::kTouchedSkin) != 0) return true;
  return false;
}

bool Ragdoll::IsTouchingBody() const {
  for (const JigRagdollPart& part : mParts)
    if ((part.mContactFlags & JigRagdollPart::kTouchedBody) != 0) return true;
  return false;
}

bool Ragdoll::IsTouchingMaterial(uint32_t material) const {
  for (const JigRagdollPart& part : mParts)
    if (part.HasTouchedMaterial(material)) return true;
  return false;
}

int32_t Ragdoll::CountPartsInContact() const {
  int32_t n = 0;
  for (const JigRagdollPart& part : mParts) n += part.GetContact(nullptr, nullptr, nullptr, nullptr) != 0 ? 1 : 0;
  return n;
}

int32_t Ragdoll::GetPartContacts(RagdollContact* records, int32_t count) const {
  int32_t n = 0;
  for (int32_t i = 0; i < kPartCount && n < count; ++i) {
    // The slot is used up only when the part has a contact, so the records lie without gaps and
    // mPart tells which part each belongs to.
    RagdollContact& r = records[n];
    if (mParts[i].GetContact(&r.mPoint, &r.mNormal, &r.mVelocity, &r.mMaterial) == 0) continue;
    r.mPart = i;
    ++n;
  }
  return n;
}

float Ragdoll::GetAverageSpeed() const {
  if (mbActive == 0 || mSettleCounter > 0) return 0.0f;
  float sum = 0.0f;
  for (const JigRagdollPart& part : mParts) sum += part.mLinearVelocity.Length();
  return sum / static_cast<float>(kPartCount);
}

float Ragdoll::GetMaxVelocityDeltaSq() const {
  if (mbActive == 0 || mSettleCounter > 0) return 0.0f;
  float largest = 0.0f;
  for (const JigRagdollPart& part : mParts) {
    // Left squared, so callers must compare it with a squared speed change.
    const float d = (part.mLinearVelocity - part.mPrevLinearVelocity).LengthSquared();
    if (d > largest) largest = d;
  }
  return largest;
}

void Ragdoll::ResetTravelStats() {
  // Travel is measured from where part 0 stands now. Call this after placing the ragdoll, or the
  // move itself counts as travel.
  mTravelStart = mParts[0].mPosition;
  mTimeSinceBodyContact = 0.0f;
  mGreatestRise = 0.0f;
  mLongestWithoutBody = 0.0f;
  mGreatestDistance = 0.0f;
  mGreatestDrop = 0.0f;
}

void Ragdoll::GetTravelStats(float* rise, float* longestWithoutBody, float* distance, float* drop) const {
  if (rise != nullptr) *rise = mGreatestRise;
  if (longestWithoutBody != nullptr) *longestWithoutBody = mLongestWithoutBody;
  if (distance != nullptr) *distance = mGreatestDistance;
  if (drop != nullptr) *drop = mGreatestDrop;
}

int32_t Ragdoll::GetBrokenJoints(int32_t* list) const {
  // Passing null just returns the count. A list needs room for that many entries, which come in
  // the order the joints broke.
  for (int32_t i = 0; i < mBrokenJointCount && list != nullptr; ++i) list[i] = mBrokenJoints[i];
  return mBrokenJointCount;
}

int32_t Ragdoll::GetBrokenParts(int32_t* list) const {
  for (int32_t i = 0; i < mBrokenPartCount && list != nullptr; ++i) list[i] = mBrokenParts[i];
  return mBrokenPartCount;
}
