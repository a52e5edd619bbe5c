// ATV parts: the wheel correction of the parameter block, and the per-frame
// placement of the animated suspension parts, the body and exhaust and the
// four wheels in the render frame.
//
// The four-wheel model keeps no counter-steer amount and no wheel-tilt
// value: both are 0 here, so the drawn steering follows the steering and the
// front wheels tilt only with their travel.
#include <algorithm>
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/WorkingFrame.h"
#include "Kiln/cRandom.h"
#include "physics/vehicle/FourWheelParams.h"
#include "vehicles/Atv.h"
#include "vehicles/VehiclePartEntity.h"
#include "world/WorldHooks.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

// The exhaust's shake: one generator for every ATV.
cRandom gJitter;

// A vector of length 1e-6 or less gives straight up instead of a division by almost 0.
// AnimateParts needs this when the handlebar pivot and the front midpoint coincide: the bars then
// turn about the y axis.
cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, 1.0f, 0.0f);
}

// A box with min.x above max.x counts as empty and gives 0. Otherwise the answer is half the
// corner-to-corner length: a box of 2 × 2 × 1 has a diagonal of 3 and gives 1.5.
float HalfDiagonal(const cBBox& box) {
  if (box.min.x > box.max.x) return 0.0f;
  return (box.max - box.min).Length() * 0.5f;
}

}  // namespace

void Atv::ResetJitter() { gJitter = cRandom(); }

float Atv::GetSteerAngle() const { return mModel.mSteer * kSteerLimit * kRadiansPerDegree; }

// The answer is in degrees. It is a linear function of the wheel's height over the chassis offset
// (attach point plus suspension travel), negated for wheel 0 so that equal travel swings the two
// arms as mirror images.
float Atv::GetWishboneAngle(int32_t wheel) const {
  const cFourWheelWheel& w = mModel.mWheels[wheel];
  const float a = (w.mAttachPoint.y + w.mSuspensionPosition - mChassisOffset.y) * kFrontGain + kFrontOffset;
  return wheel == 0 ? -a : a;
}

float Atv::GetTrailingArmAngle() const {
  const cFourWheelWheel& l = mModel.mWheels[2];
  const cFourWheelWheel& r = mModel.mWheels[3];
  const float m =
      (l.mAttachPoint.y + l.mSuspensionPosition + r.mAttachPoint.y + r.mSuspensionPosition) * 0.5f - mChassisOffset.y;
  return -(m * kRearGain + kRearOffset);
}

// Turns the arm angle into radians first, so kShockStretchOffset is in radians too. The result is
// a scale factor, not a length: AnimateParts multiplies the shock's y row by it.
float Atv::GetShockStretch() const {
  return (GetTrailingArmAngle() * kRadiansPerDegree - kShockStretchOffset) * kShockStretchGain;
}

// ---- The wheel correction ----

void Atv::CorrectWheels(FourWheelParams& block) {
  // A wheel without a model keeps 0 here. That makes the smallest value 0 as well, and all four
  // masses then fall back to 0.1.
  float halfDiagonals[kWheelCount] = {};
  float smallest = 0.0f;
  for (int32_t w = 0; w < kWheelCount; ++w) {
    WheelParams& record = block.mWheels[w];
    record.mOffset = mWheelCentres[w];
    if (mpWheels != nullptr && mpWheels[w].HasModel()) {
      const cBBox& box = mpWheels[w].mPart.mModelBox;
      const float height = box.max.y - box.min.y;
      const float width = box.max.x - box.min.x;
      // NaN fails the comparisons and infinity fails isfinite, so neither reaches the block. A
      // width of 0 is accepted, a height of 0 is not, because the radius is half the height.
      if (height > 0.0f && width >= 0.0f && std::isfinite(height) && std::isfinite(width)) {
        record.mRadius = height * 0.5f;
        record.mWidth = width;
      } else {
        // Radius 0 would let the wheel sink through the ground.
        DebugPrintf("ATV '%s': wheel %d has no model box; radius and width kept from ATV.params\n", GetName(), w);
      }
      halfDiagonals[w] = HalfDiagonal(box);
    }
    if (w == 0 || halfDiagonals[w] < smallest) smallest = halfDiagonals[w];
  }
  // Needs the smallest value of all four wheels, hence a second loop. With half diagonals of 0.25
  // and 0.5 the wheels weigh 0.1 and 0.2.
  for (int32_t w = 0; w < kWheelCount; ++w) {
    // A smallest half diagonal of 0 (an empty box) would divide by 0.
    block.mWheels[w].mMass = smallest > 0.0f ? 0.1f * halfDiagonals[w] / smallest : 0.1f;
  }
  // The right-hand wheels mirror the left-hand ones.
  for (int32_t left : {0, 2}) {
    // Copies the whole record, so radius, width and mass of the right wheel come from the left one
    // too; it must follow the mass loop. Only x differs: -0.4 on the left becomes 0.4 on the
    // right.
    block.mWheels[left + 1] = block.mWheels[left];
    block.mWheels[left + 1].mOffset.x = -block.mWheels[left].mOffset.x;
  }
  // The mirrored offsets go back into mWheelCentres, so the centres and the collision spheres
  // agree with the block. The count check keeps the write inside the sphere array.
  for (int32_t w = 0; w < kWheelCount; ++w) {
    mWheelCentres[w] = block.mWheels[w].mOffset;
    if (mVolume.mWheelSpheres.mpLocal != nullptr && w < mVolume.mWheelSpheres.mCount)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(block.mWheels[w].mOffset, block.mWheels[w].mRadius);
  }
}

// ---- Per-frame placement ----

void Atv::AnimateParts() {
  const cMatrix33& R = mFrameRotation;
  const cVector3& T = mFrameTranslation;
  const cARGB tint(mTint[0], mTint[1], mTint[2], mTint[3]);

  AnimatedPartSlot& bars = mSlots[kSlotHandlebars];
  const cVector3 axis = Normalised(bars.mPivot - mFrontMidpoint);
  // While the rider animates the vehicle, the bars take the ready-made steer rotation; otherwise
  // they turn by the steer angle about the line from the front midpoint to their pivot.
  const cMatrix33 turn = IsRiderAnimatingVehicle() ? mSteerRotation : cMatrix33::FromAxisAngle(axis, GetSteerAngle());
  bars.mModel.mPosition = bars.mPivot * R + T;
  // Vectors are rows here, so the left factor acts first: the part turns about its own pivot, then
  // the frame rotation carries it into the render frame. Swapping the factors would turn it about
  // the frame's axes.
  bars.mModel.mMatrix = turn * R;

  AnimatedPartSlot& left = mSlots[kSlotLeftWishbone];
  left.mModel.mPosition = left.mPivot * R + T;
  left.mModel.mMatrix = cMatrix33::RotationZ(GetWishboneAngle(0) * kRadiansPerDegree) * R;

  AnimatedPartSlot& right = mSlots[kSlotRightWishbone];
  right.mModel.mPosition = right.mPivot * R + T;
  right.mModel.mMatrix = cMatrix33::RotationZ(GetWishboneAngle(1) * kRadiansPerDegree) * R;

  AnimatedPartSlot& arm = mSlots[kSlotTrailingArm];
  arm.mModel.mPosition = arm.mPivot * R + T;
  arm.mModel.mMatrix = cMatrix33::RotationX(GetTrailingArmAngle() * kRadiansPerDegree) * R;

  AnimatedPartSlot& shock = mSlots[kSlotShock];
  cMatrix33 stretch = kMatrix33Identity;
  // Scales only the y row. As the leftmost factor below, the stretch acts before the tilt and so
  // runs along the shock's own length.
  stretch.row[1] = stretch.row[1] * GetShockStretch();
  shock.mModel.mPosition = shock.mPivot * R + T;
  shock.mModel.mMatrix = stretch * cMatrix33::RotationX(kShockTilt) * R;

  for (AnimatedPartSlot& slot : mSlots) slot.mModel.mTint1 = tint;
}

void Atv::PlaceParts() {
  if (mpParts == nullptr) return;
  SetCurrentFrame(mFrameRotation, mFrameTranslation);
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePartEntity& part = mpParts[k];
    if (part.mPart.mbAttached == 0 || !part.HasModel()) continue;
    // A copy, so the shake added below starts from the stored offset every frame and cannot build
    // up.
    cVector3 at = part.mPart.mLocalOffset;
    if (k == 1) {
      const float a = gJitter.GetFloat(1.0f) * kExhaustJitter;
      const float b = gJitter.GetFloat(1.0f) * kExhaustJitter;
      at += cVector3(a, b, 0.0f);
    }
    part.mPart.PlaceAt(at);
    part.PlaceAttached(mFrameRotation, mTint);
  }
}

void Atv::PlaceWheels(bool far) {
  cSphere spheres[kWheelCount];
  const cMatrix33 halfTurn = cMatrix33::RotationY(kPi);
  const cMatrix33& steer = mSteerRotation;
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cFourWheelWheel& model = mModel.mWheels[w];
    const float t = model.mSuspensionPosition;
    const bool front = w < 2;
    const bool rightSide = (w & 1) != 0;
    // The half turn about y reverses the wheel's x axis. Spinning by -a before it equals spinning
    // by a after it, so both sides roll the same way.
    const float spin = rightSide ? -model.mSpinAngle : model.mSpinAngle;
    cMatrix33 rotation;
    // Far front wheels are drawn without spin or tilt. Rear wheels take the same path near and
    // far.
    if (front && far) {
      rotation = rightSide ? steer * halfTurn : steer;
    } else if (front) {
      const float tilt = rightSide ? kWheelTilt * t : -kWheelTilt * t;
      rotation = cMatrix33::RotationX(spin) * steer;
      if (rightSide) rotation = rotation * halfTurn;
      // Applied after the half turn, so the tilt is about the vehicle's z axis on both sides, and
      // the opposite signs make the two front wheels lean as mirror images.
      rotation = rotation * cMatrix33::RotationZ(tilt);
    } else {
      rotation = cMatrix33::RotationX(spin);
      if (rightSide) rotation = rotation * halfTurn;
    }
    rotation = rotation * mFrameRotation;
    const float shift = front ? (rightSide ? kTrackShift : -kTrackShift) : 0.0f;
    // Attach point plus travel along the suspension axis, turned into the render frame. The front
    // wheels also move sideways along the frame's x axis in proportion to travel, left and right
    // in opposite directions; the rear wheels have a shift of 0.
    const cVector3 position = mModel.mPosition + (model.mAttachPoint + model.mSuspensionAxis * t) * mRenderOrientation +
                              mRenderOrientation.row[0] * (shift * t) + mAnimOffset + mDrawOffset;
    // Filled before the attached check, because SetSplashSpheres gets all four spheres even when a
    // wheel is off or there are no wheel parts.
    spheres[w] = cSphere(position, model.mRadius);
    if (mpWheels == nullptr || mpWheels[w].mPart.mbAttached == 0) continue;
    mpWheels[w].SetTransform(position, rotation, mTint);
  }
  const float radius = HalfDiagonal(mImpostorBounds);
  GetVehicleRenderHooks().SetSplashSpheres(mpSplashEmitter, cSphere(mModel.mPosition, radius), spheres, kWheelCount);
}
