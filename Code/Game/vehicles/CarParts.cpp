// Car parts: the wheel setup of the parameter block from the points and the
// wheel models, and the per-frame placement of the steering wheel, the body
// and exhaust and the four wheels in the render frame.
//
// The four-wheel model keeps no counter-steer amount: it is 0 here, so the
// drawn steering follows the steering.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/WorkingFrame.h"
#include "Kiln/cRandom.h"
#include "physics/vehicle/FourWheelParams.h"
#include "vehicles/Car.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kPi = 3.14159265f;

// The exhaust's shake: one generator for every car.
cRandom gCarJitter;

cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, 1.0f, 0.0f);
}

float HalfDiagonal(const cBBox& box) {
  if (box.min.x > box.max.x) return 0.0f;
  return (box.max - box.min).Length() * 0.5f;
}

}  // namespace

void Car::ResetJitter() { gCarJitter = cRandom(); }

float Car::SteerTurn(float steer, float counterSteer, float limit) {
  return steer * (1.0f - 2.0f * counterSteer) * limit;
}

float Car::GetSteerAngle() const { return SteerTurn(mModel.mSteer, 0.0f, mModel.mMaxSteerAngle) * kRadiansPerDegree; }

// ---- The wheel setup ----

void SetupCarWheelsFromPoints(VehicleFrame& vehicle, VehicleCollisionVolume& volume, FourWheelParams& block,
                              bool weigh) {
  constexpr int32_t kWheels = Car::kWheelCount;
  const KindFiles& files = *vehicle.mpKindFiles;
  int32_t count = block.mNWheels;
  if (count > kWheels) {
    // Four points and four wheel models: the others keep the file's values.
    DebugPrintf("%s '%s': the block declares %d wheels; the first %d take the measured values\n", files.mpLabel,
                vehicle.GetName(), count, kWheels);
    count = kWheels;
  }
  if (count < 0) count = 0;
  float halfDiagonals[kWheels] = {0.0f, 0.0f, 0.0f, 0.0f};
  bool measured[kWheels] = {false, false, false, false};
  for (int32_t w = 0; w < count; ++w) {
    WheelParams& record = block.mWheels[w];
    // A missing point leaves the wheel at the chassis offset (reported once).
    const cVector3* p = vehicle.FindPointOrReport(files.mpPartTable[files.mFirstWheelRow + w].mpCentre);
    record.mOffset = (p != nullptr ? *p : cVector3(0.0f, 0.0f, 0.0f)) + vehicle.mChassisOffset;
    if (vehicle.mpWheels != nullptr && vehicle.mpWheels[w].HasModel()) {
      const cBBox& box = vehicle.mpWheels[w].mPart.mModelBox;
      const cVector3 size = box.max - box.min;
      if (box.min.x <= box.max.x && std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z)) {
        record.mRadius = size.y * 0.5f;
        record.mWidth = size.x;
        halfDiagonals[w] = HalfDiagonal(box);
        measured[w] = true;
      }
    }
    if (volume.mWheelSpheres.mpLocal != nullptr && w < volume.mWheelSpheres.mCount)
      volume.mWheelSpheres.mpLocal[w] = cSphere(record.mOffset, record.mRadius);
  }
  if (weigh) {
    float smallest = -1.0f;
    for (int32_t w = 0; w < count; ++w)
      if (measured[w] && (smallest < 0.0f || halfDiagonals[w] < smallest)) smallest = halfDiagonals[w];
    for (int32_t w = 0; w < count; ++w) {
      if (!measured[w]) continue;
      block.mWheels[w].mMass =
          smallest > 0.0f ? Car::kBaseWheelMass * halfDiagonals[w] / smallest : Car::kBaseWheelMass;
    }
  }
  // The right wheels mirror the left ones whatever their points say.
  if (count > 1) {
    const cVector3& left = block.mWheels[0].mOffset;
    block.mWheels[1].mOffset = cVector3(-left.x, left.y, left.z);
  }
  if (count > 3) {
    const cVector3& left = block.mWheels[2].mOffset;
    block.mWheels[3].mOffset = cVector3(-left.x, left.y, left.z);
  }
}

void Car::SetupWheelsFromPoints(FourWheelParams& block) { SetupCarWheelsFromPoints(*this, mVolume, block, true); }

// ---- Per-frame placement ----

void Car::UpdateSteeringWheel() {
  AnimatedPartSlot& slot = mSlots[0];
  const cMatrix33& R = mFrameRotation;
  const cVector3 axis = Normalised(slot.mPivot - mColumnBase);
  slot.mModel.mPosition = slot.mPivot * R + mFrameTranslation;
  if (IsRiderAnimatingVehicle()) {
    slot.mModel.mMatrix = mSteerRotation * R;
  } else {
    const float limit = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(0) : kSteeringWheelLimit;
    slot.mModel.mMatrix = cMatrix33::FromAxisAngle(axis, SteerTurn(mModel.mSteer, 0.0f, limit) * kRadiansPerDegree) * R;
  }
  slot.mModel.mTint1 = cARGB(mTint[0], mTint[1], mTint[2], mTint[3]);
}

void Car::PlaceParts() {
  if (mpParts == nullptr) return;
  SetCurrentFrame(mFrameRotation, mFrameTranslation);
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePartEntity& part = mpParts[k];
    if (part.mPart.mbAttached == 0 || !part.HasModel()) continue;
    cVector3 at = part.mPart.mLocalOffset;
    if (k == 1) {
      const float a = gCarJitter.GetFloat(1.0f) * kExhaustJitter;
      const float b = gCarJitter.GetFloat(1.0f) * kExhaustJitter;
      at += cVector3(a, b, 0.0f);
    }
    part.mPart.PlaceAt(at);
    part.PlaceAttached(mFrameRotation, mTint);
  }
}

cMatrix33 Car::WheelRotation(int32_t wheel, float a, const cMatrix33& S, bool far) {
  switch (wheel) {
    case 0: return far ? S : cMatrix33::RotationX(a) * S;
    case 1: return far ? S * cMatrix33::RotationY(kPi) : cMatrix33::RotationX(-a) * S * cMatrix33::RotationY(kPi);
    case 2: return cMatrix33::RotationX(a);
    // Near and far alike: a far rear-right wheel turned by (a, π) would spin
    // backwards against its near self and the rear-left wheel.
    default: return cMatrix33::FromXYAngles(-a, kPi);
  }
}

void Car::PlaceWheels(bool far) {
  cSphere spheres[kWheelCount];
  const cMatrix33 steer = cMatrix33::RotationY(GetSteerAngle());
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cFourWheelWheel& model = mModel.mWheels[w];
    const cMatrix33 rotation = WheelRotation(w, model.mSpinAngle, steer, far) * mFrameRotation;
    const cVector3 position =
        mModel.mPosition +
        (model.mAttachPoint + model.mSuspensionAxis * model.mSuspensionPosition) * mRenderOrientation + mAnimOffset +
        mDrawOffset;
    spheres[w] = cSphere(position, model.mRadius);
    if (mpWheels != nullptr && mpWheels[w].mPart.mbAttached != 0) mpWheels[w].SetTransform(position, rotation, mTint);
  }
  const cVector3 size = mImpostorBounds.max - mImpostorBounds.min;
  const float radius = mImpostorBounds.min.x <= mImpostorBounds.max.x ? size.Length() * 0.5f : 0.0f;
  GetVehicleRenderHooks().SetSplashSpheres(mpSplashEmitter, cSphere(mModel.mPosition, radius), spheres, kWheelCount);
}
