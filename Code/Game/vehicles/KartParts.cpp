// Kart parts: the per-frame placement of the handlebars, the wishbones and
// the rear shocks (their angles from the wheels' travel), the chassis and
// exhaust, and the four wheels with the front wheels' camber and track.
//
// The model keeps no counter-steer amount: it is 0 here, so the drawn
// steering follows the steering.
#include <cmath>

#include "Kiln/WorkingFrame.h"
#include "Kiln/cRandom.h"
#include "vehicles/Car.h"
#include "vehicles/Kart.h"
#include "vehicles/VehiclePartEntity.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

// The rear shock's two arms: the wishbone arm to the shock mount (59.6) and
// the shock's own lever (19.5).
constexpr float kArm = 59.6f;
constexpr float kLever = 19.5f;

// The exhaust's shake: one generator for every kart.
cRandom gKartJitter;

cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, 1.0f, 0.0f);
}

}  // namespace

void Kart::ResetJitter() { gKartJitter = cRandom(); }

float Kart::GetSteerAngle() const {
  return Car::SteerTurn(mModel.mSteer, 0.0f, mModel.mMaxSteerAngle) * kRadiansPerDegree;
}

float Kart::GetWishboneTurn(int32_t wheel) const {
  // The set's constants: steering limit, front gain and offset, rear gain
  // and offset (the second set in game mode 3).
  const bool front = wheel < 2;
  const float gain = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(front ? 1 : 3) : 0.0f;
  const float offset = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(front ? 2 : 4) : 0.0f;
  const cFourWheelWheel& w = mModel.mWheels[wheel];
  const float degrees = (w.mAttachPoint.y + w.mSuspensionPosition - mChassisOffset.y) * gain + offset;
  const float turn = degrees * kRadiansPerDegree;
  return (wheel & 1) == 0 ? -turn : turn;
}

float Kart::ShockAngle(float wishboneTurn) {
  const float length = std::sqrt(kArm * kArm + kLever * kLever - 2.0f * kArm * kLever * std::cos(wishboneTurn + kPi));
  if (!(length > 0.0f)) return 0.0f;
  // Rounding takes the cosine past 1 when the arms fold straight: clamped,
  // the shock stands at 0 instead of turning by a NaN.
  float cosine = (length * length + kArm * kArm - kLever * kLever) / (2.0f * kArm * length);
  cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
  return std::acos(cosine);
}

// ---- Per-frame placement ----

void Kart::UpdateAnimatedParts() {
  const cMatrix33& R = mFrameRotation;
  const cVector3& T = mFrameTranslation;
  const cARGB tint(mTint[0], mTint[1], mTint[2], mTint[3]);
  for (AnimatedPartSlot& slot : mSlots) slot.mModel.mPosition = slot.mPivot * R + T;

  AnimatedPartSlot& bars = mSlots[kSlotHandlebars];
  if (IsRiderAnimatingVehicle()) {
    bars.mModel.mMatrix = mSteerRotation * R;
  } else {
    const float limit = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(0) : 0.0f;
    const cVector3 axis = Normalised(bars.mPivot - mHandlebarBase);
    bars.mModel.mMatrix =
        cMatrix33::FromAxisAngle(axis, Car::SteerTurn(mModel.mSteer, 0.0f, limit) * kRadiansPerDegree) * R;
  }
  bars.mModel.mTint1 = tint;

  float turns[kWheelCount];
  for (int32_t w = 0; w < kWheelCount; ++w) {
    turns[w] = GetWishboneTurn(w);
    AnimatedPartSlot& bone = mSlots[kSlotFrontLeftWishbone + w];
    bone.mModel.mMatrix = cMatrix33::RotationZ(turns[w]) * R;
    bone.mModel.mTint1 = tint;
  }
  // The shocks keep their own tint.
  mSlots[kSlotLeftShock].mModel.mMatrix = cMatrix33::RotationZ(-ShockAngle(turns[2])) * R;
  mSlots[kSlotRightShock].mModel.mMatrix = cMatrix33::RotationZ(ShockAngle(turns[3])) * R;
}

void Kart::PlaceParts() {
  if (mpParts == nullptr) return;
  SetCurrentFrame(mFrameRotation, mFrameTranslation);
  // Both parts are placed, attached or not.
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePartEntity& part = mpParts[k];
    if (!part.HasModel()) continue;
    cVector3 at = part.mPart.mLocalOffset;
    if (k == 1) {
      const float a = gKartJitter.GetFloat(1.0f) * kExhaustJitter;
      const float b = gKartJitter.GetFloat(1.0f) * kExhaustJitter;
      at += cVector3(a, b, 0.0f);
    }
    part.mPart.PlaceAt(at);
    part.PlaceAttached(mFrameRotation, mTint);
  }
}

cMatrix33 Kart::WheelRotation(int32_t wheel, float a, const cMatrix33& S, bool far, float t, float i) {
  cMatrix33 rotation = Car::WheelRotation(wheel, a, S, far);
  if (!far && wheel == 0) rotation = rotation * cMatrix33::RotationZ(-kCamber * t - i);
  if (!far && wheel == 1) rotation = rotation * cMatrix33::RotationZ(kCamber * t - i);
  return rotation;
}

void Kart::PlaceWheels(bool far) {
  cSphere spheres[kWheelCount];
  const cMatrix33 steer = cMatrix33::RotationY(GetSteerAngle());
  const float inclination = mModel.mParams.mSteerAxisInclination;
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cFourWheelWheel& model = mModel.mWheels[w];
    const float t = model.mSuspensionPosition;
    const cMatrix33 rotation = WheelRotation(w, model.mSpinAngle, steer, far, t, inclination) * mFrameRotation;
    // The front wheels move out along the body's sideways axis with travel.
    const float shift = w == 0 ? -kTrackShift : (w == 1 ? kTrackShift : 0.0f);
    const cVector3 position = mModel.mPosition + (model.mAttachPoint + model.mSuspensionAxis * t) * mRenderOrientation +
                              mRenderOrientation.row[0] * (t * shift) + mAnimOffset + mDrawOffset;
    spheres[w] = cSphere(position, model.mRadius);
    if (mpWheels != nullptr && mpWheels[w].mPart.mbAttached != 0) mpWheels[w].SetTransform(position, rotation, mTint);
  }
  const cVector3 size = mImpostorBounds.max - mImpostorBounds.min;
  const float radius = mImpostorBounds.min.x <= mImpostorBounds.max.x ? size.Length() * 0.5f : 0.0f;
  GetVehicleRenderHooks().SetSplashSpheres(mpSplashEmitter, cSphere(mModel.mPosition, radius), spheres, kWheelCount);
}
