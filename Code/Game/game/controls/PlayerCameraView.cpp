// What the cameras read of a player: its vehicle's pose and handling model,
// and its driver's action values.
#include <cstring>

#include "game/controls/Driver.h"
#include "game/controls/Player.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Vehicle.h"

bool Player::GetCameraVehicleView(CameraVehicleView& out) {
  Vehicle* vehicle = mpVehicle;
  if (vehicle == nullptr) return false;
  out.mPosition = vehicle->GetPosition();
  out.mOrientation = vehicle->GetOrientation();
  out.mBodyPosition = out.mPosition;
  out.mBodyOrientation = out.mOrientation;
  if (const cPhysicsBody* body = vehicle->GetBody()) {
    out.mBodyPosition = body->mPosition;
    out.mBodyOrientation = cMatrix33::FromQuat(body->mOrientation);
  }
  if (cPhysicalObject* model = vehicle->mpModel) {
    out.mVelocity = model->mLinearVelocity;
    out.mLocalVelocity = model->GetLocalVelocity();
    out.mbCrashed = model->mbCrashed != 0 ? 1 : 0;
    out.mContactWord = model->GetGroundContactCount();
  }
  // The turbo amount is the blur amount: it rises while the turbo runs and
  // falls to 0 after. No vehicle kind keeps a ride flag of its own.
  out.mbRideFlag = 0;
  out.mTurboAmount = vehicle->mBlurAmount;
  uint32_t record[4];
  out.mbInHalfPipe = vehicle->GetModelRecord(record) ? 1 : 0;
  if (out.mbInHalfPipe != 0) std::memcpy(out.mHalfPipe, record, sizeof(out.mHalfPipe));
  const char* name = vehicle->GetCameraSettingsName();
  out.mpCameraSettingsName = name != nullptr ? name : "default";
  return true;
}

float Player::GetDriverAction(int32_t action) {
  if (mpDriver == nullptr || action < 0 || action >= Driver::kActionCount) return 0.0f;
  return mpDriver->GetControl(action);
}

bool Player::IsCameraSwitchDown() {
  return mpDriver != nullptr && mpDriver->GetEdge(kActionCameraSwitch).mbPressed != 0;
}

void Player::ResetDriver() {
  if (mpDriver != nullptr) mpDriver->Reset(0.0f);
}
