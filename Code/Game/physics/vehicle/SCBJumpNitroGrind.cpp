// SCBJumpNitroGrind: the preload jump, nitro and grind, run at the end of every step
// while the bike has not crashed.
//
// Rules:
// - The preload charges while its button is held and hops the bike when it
//   is let go with a wheel down; let go in the air, the charge is lost.
// - A held nitro button runs the engine at its nitro maximums and spends the
//   tank at 2 units per second after one free substep; an empty tank keeps
//   the normal engine. Only RechargeTurbo refills it.
// - The grind is decided afresh every step: flying just above a grindable
//   level edge, or with both wheels riding grindable contacts, the bike is
//   steered and pulled onto the edge.
#include "physics/vehicle/SCBJumpNitroGrind.h"

#include <cmath>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/collision/MeshContacts.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/HandlingMaths.h"

using handling::Clamp;
using handling::NormaliseOrZero;
using handling::WrapDegrees;

namespace {

const cVector3 kWorldUp{0.0f, 1.0f, 0.0f};
constexpr float kMinGrindSpeed = 5.0f;
constexpr float kMaxGrindSteer = 0.5f;
constexpr float kMaxGrindHeading = 35.0f;  // degrees
constexpr float kMinGrindWeight = 0.5f;
constexpr float kSteepGrindDirection = 0.7f;
// The airborne search: a box this far around a point this far below.
constexpr float kAirGrindReach = 1.5f;
constexpr float kAirGrindDrop = 2.0f;
constexpr float kAirGrindLow = 0.5f;
constexpr float kAirGrindHigh = 2.0f;
constexpr float kJumpGravityTime = 0.5f;

}  // namespace

void SCBJumpNitroGrind::UpdatePreload(float dt) {
  // The jump gravity factor is kept for the vehicle but applied to nothing.
  if (mJumpGravityTimer > 0.0f) {
    mJumpGravityTimer -= dt;
    if (mJumpGravityTimer <= 0.0f && mGroundContacts > 0) mJumpGravityScale = 1.0f;
  }
  switch (mPreloadState) {
    case kPreloadIdle:
      mPreloadAmount = 0.0f;
      if (mPreloadHeld != 0 && IsFeatureEnabled(kFeaturePreload)) mPreloadState = kPreloadCharging;
      break;
    case kPreloadCharging:
      mPreloadAmount += mPreloadRate * dt;
      if (mPreloadHeld == 0) {
        mPreloadState = kPreloadRelease;
      } else if (mPreloadAmount >= 1.0f) {
        mPreloadState = kPreloadFull;
        mPreloadHoldTime = 0.0f;
      }
      break;
    case kPreloadFull:
      mPreloadAmount = 1.0f;
      mPreloadHoldTime += dt;
      if (mPreloadHeld == 0) mPreloadState = kPreloadRelease;
      if (mPreloadHoldTime > mPreloadHoldLimit) mPreloadHoldTime = mPreloadHoldLimit;
      break;
    case kPreloadRelease: {
      if (mGroundContacts > 0) {
        const float a = mPreloadAmount;
        mJumpFired = 1;
        ApplyBoostImpulse(a);
        const cVector3& r = mRotation.row[0];
        const cVector3& u = mRotation.row[1];
        const float pitch = mPreloadVerticalSpinLeanScale * mRiderLean - mThrottle * mPreloadVerticalSpinAccScale +
                            mBrake * mPreloadVerticalSpinAccScale;
        mAngularImpulse +=
            (u * (mSteer * mPreloadHorizSpinMag * a) + r * (pitch * mPreloadVertSpinMag * a)) * (1.0f / 60.0f);
      }
      mPreloadAmount = 0.0f;
      if (mPreloadHeld == 0) mPreloadState = kPreloadIdle;
      break;
    }
    default: break;
  }
}

void SCBJumpNitroGrind::ApplyBoostImpulse(float amount) {
  const float mph = mGroundSpeed * kMphPerSpeed;
  const float k = ((mPreload100Mph - mPreload0Mph) * mph * 0.01f + mPreload0Mph) * amount * (1.0f / 60.0f);
  // A bike pointing up hops more vertically.
  const cVector3& forward = mRotation.row[2];
  const float c = forward.y > 0.0f ? forward.y : 0.0f;
  const cVector3 d = cVector3(0.0f, c, 0.0f) + mGroundFrame.row[1] * (1.0f - c);
  mLinearImpulse += d * k;
  // Leaning throws the bike forward or back, at low speed only.
  mLinearImpulse += forward * (mRiderLean * Clamp(1.0f - std::fabs(mGroundSpeed) * 0.25f, 0.0f, 1.0f) * k);
  const float gravity = (mPreloadGravScale100Mph - mPreloadGravScale0Mph) * mph * 0.01f + mPreloadGravScale0Mph;
  mJumpGravityScale = 1.0f - (1.0f - gravity) * amount;
  mJumpGravityTimer = kJumpGravityTime;
}

void SCBJumpNitroGrind::UpdateTurbo(float dt) {
  if (mNitroRequest != 0 && IsFeatureEnabled(kFeatureNitro)) {
    if (mNitroSpent >= mNitroDuration && mNitroActive == 0) {
      SetEngineLimits(mNormalMaxRevs, mNormalMaxTorque);  // an empty tank
      return;
    }
    if (mNitroActive == 0)
      mNitroActive = 1;  // the first substep is free
    else
      mNitroSpent += 2.0f * dt;
    if (mNitroSpent > mNitroDuration) {
      SetEngineLimits(mNormalMaxRevs, mNormalMaxTorque);
      mNitroActive = 0;
      mNitroFinished = 1;
    } else {
      SetEngineLimits(mNitroMaxRevs, mNitroMaxTorque);
    }
    return;
  }
  mNitroActive = 0;
  SetEngineLimits(mNormalMaxRevs, mNormalMaxTorque);
}

void SCBJumpNitroGrind::UpdateGrind(float) {
  mGrinding = 0;
  const cVector3& forward = mRotation.row[2];
  if (!(mLinearVelocity.Dot(forward) >= kMinGrindSpeed && std::fabs(mSteer) <= kMaxGrindSteer)) return;

  cVector3 P{0.0f, 0.0f, 0.0f}, D{0.0f, 0.0f, 0.0f};
  int32_t count = 0;
  float tolerance = 0.0f, positionGain, yawGain;
  if (mGroundContacts == 0) {
    // Flying just above a grindable edge: the triangle nearest across it.
    positionGain = 0.05f;
    yawGain = 0.1f;
    const LevelCollision* level = GetLevelCollision();
    if (level == nullptr || level->mpSkin == nullptr) return;
    const CollisionTriMesh& skin = *level->mpSkin;
    const cVector3 centre = mPosition - mRotation.row[1] * kAirGrindDrop;
    const cVector3 reach{kAirGrindReach, kAirGrindReach, kAirGrindReach};
    const cBBox box(centre - reach, centre + reach);
    float best = 0.0f;
    ForEachMeshTriangle(skin, box, [&](const CollisionTriangle& triangle) {
      if (triangle.GetBumpIndex() != kGrindSurfaceByte || !(triangle.mFace.normal.y > 0.5f)) return true;
      const float height = triangle.mFace.normal.Dot(mPosition) + triangle.mFace.d;
      if (!(height > kAirGrindLow && height < kAirGrindHigh)) return true;
      const cVector3 edge = TriangleEdgeDirection(triangle);
      const cVector3 across = NormaliseOrZero(edge.Cross(kWorldUp));
      const float distance = std::fabs((mPosition - TriangleCentroid(triangle)).Dot(across));
      if (count == 0 || distance < best) {
        best = distance;
        P = TriangleCentroid(triangle);
        D = edge;
        tolerance = (height - kAirGrindLow) * 0.5f;
        count = 1;
        mGrinding = 1;
      }
      return true;
    });
  } else {
    // Riding on grindable contacts. The direction is the touched edge's
    // (the contacts' normals cross the edge and never run along it).
    positionGain = 0.2f;
    yawGain = 0.2f;
    for (const cTwoWheelWheel& wheel : mWheel) {
      if (wheel.mAxisAlignment < kMinGrindWeight) {
        mGrinding = 0;
        return;
      }
      if (wheel.mMaterial != kGrindMaterial) continue;
      mGrinding = 1;
      P += wheel.mContactPoint;
      D += D.Dot(wheel.mSurfaceDirection) < 0.0f ? -wheel.mSurfaceDirection : wheel.mSurfaceDirection;
      ++count;
    }
  }
  if (count == 0) return;
  P *= 1.0f / static_cast<float>(count);
  D *= 1.0f / static_cast<float>(count);
  if (D.y > kSteepGrindDirection) {
    mGrinding = 0;
    return;
  }
  D = NormaliseOrZero(D);
  if (D.LengthSquared() == 0.0f) {
    mGrinding = 0;  // no direction to follow
    return;
  }
  // Either way along the edge: the heading difference folded into ±90°.
  float delta = WrapDegrees((std::atan2(D.x, D.z) - std::atan2(forward.x, forward.z)) * kDegreesPerRadian);
  if (delta > 90.0f)
    delta -= 180.0f;
  else if (delta < -90.0f)
    delta += 180.0f;
  if (std::fabs(delta) > kMaxGrindHeading) {
    mGrinding = 0;
    return;
  }
  const cVector3 R = NormaliseOrZero(D.Cross(kWorldUp));
  const float e = (mPosition - P).Dot(R);
  if (std::fabs(e) > tolerance + 0.5f) {
    mGrinding = 0;
    return;
  }
  // Lock on: sideways velocity cut, heading turned and the body pulled
  // towards the edge.
  SetVelocity(mLinearVelocity - R * (mLinearVelocity.Dot(R) * 0.2f), mAngularVelocity);
  const cMatrix33 rotation = mRotation * cMatrix33::RotationY(delta * yawGain * kRadiansPerDegree);
  SetPositionAndOrientation(mPosition - R * (e * positionGain), rotation);
}

void SCBJumpNitroGrind::RechargeTurbo(float amount) {
  mNitroSpent -= mNitroDuration * amount * mNitroAddMultiplier;
  if (mNitroSpent > mNitroDuration) mNitroSpent = mNitroDuration;
  if (!(mNitroSpent > 0.0f)) mNitroSpent = 0.0f;
}

void SCBJumpNitroGrind::ResetJumpNitroGrind() {
  mPreloadHeld = 0;
  mNitroRequest = 0;
  mPreloadAmount = 0.0f;
  mPreloadState = kPreloadIdle;
  mPreloadHoldTime = 0.0f;
  mJumpGravityTimer = 0.0f;
  mNitroActive = 0;
  mNitroSpent = 0.0f;
  mGrinding = 0;
  mJumpFired = 0;
  mNitroFinished = 0;
  mJumpGravityScale = 1.0f;
}

void SCBJumpNitroGrind::ApplyJumpParams(const SCBParams& p) {
  mNitroAddMultiplier = p.mNitroAddMultiplier;
  mPreloadForce = p.mPreloadForce;
  mPreload0Mph = p.mPreload0Mph;
  mPreload100Mph = p.mPreload100Mph;
  mPreloadGravScale0Mph = p.mPreloadGravScale0Mph;
  mPreloadGravScale100Mph = p.mPreloadGravScale100Mph;
  mPreloadVertSpinMag = p.mPreloadVertSpinMag;
  mPreloadVerticalSpinAccScale = p.mPreloadVerticalSpinAccScale;
  mPreloadVerticalSpinLeanScale = p.mPreloadVerticalSpinLeanScale;
  mPreloadHorizSpinMag = p.mPreloadHorizSpinMag;
  mPreloadRate = p.mPreloadRate;
  mPreloadHoldLimit = p.mPreloadHoldTime;
  mPreloadFadeRate = p.mPreloadFadeRate;
  mNitroMaxRevs = p.mNitroMaxRevs;
  mNitroMaxTorque = p.mNitroMaxTorque;
  mNitroDuration = p.mNitroDuration;
  mNitroCoolTime = p.mNitroCoolTime;
}
