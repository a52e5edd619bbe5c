// Vehicle respot: where a vehicle goes back into play (a fixed point, a
// selected respot entity, the nearest respot point or its last safe pose)
// and the respot sequence.
//
// Rules:
// - A selected entity id that names no live respot point (the entity went,
//   or was never one) falls back to the nearest respot point, with a
//   message; the selection stays until it is used, dropped or replaced.
// - The orientation handed out is orthonormal: anything else becomes the
//   identity.
#include "Kiln/DebugOutput.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleServices.h"

void Vehicle::ResetViewingCameras() {
  VehicleServices& services = GetVehicleServices();
  const int32_t viewports = services.GetViewportCount();
  for (int32_t v = 0; v < viewports; ++v) {
    if (services.GetViewportVehicleId(v) == GetId()) services.ResetCameras(v);
  }
}

void Vehicle::SetRespotPoint(const cVector3& position, const cMatrix33& orientation) {
  mLastSafePosition = position;
  if (&orientation != &mLastSafeOrientation) mLastSafeOrientation = orientation;
  mbRespotEntitySet = 0;
}

void Vehicle::SetRespotEntity(uint32_t entityId, uint8_t oneShot) {
  mRespotEntityId = entityId;
  mbRespotEntitySet = 1;
  mbRespotEntityOneShot = oneShot;
}

void Vehicle::ClearRespotEntity(uint32_t entityId) {
  if (mbRespotEntitySet == 0 || mRespotEntityId != entityId) return;
  mRespotEntityId = 0;
  mbRespotEntitySet = 0;
}

void Vehicle::GetRespotPoint(cVector3& position, cMatrix33& orientation) {
  VehicleServices& services = GetVehicleServices();
  bool chosen = false;
  if (mbFixedRespot != 0) {
    position = mLastSafePosition;
    orientation = mLastSafeOrientation;
    chosen = true;
  } else if (mbRespotEntitySet != 0) {
    if (RespotPoint* point = services.FindRespotPoint(mRespotEntityId)) {
      point->GetRespotTransform(position, orientation);
      point->SendRespotMessage();
      mLastSafePosition = position;
      mLastSafeOrientation = orientation;
      if (mbRespotEntityOneShot != 0) {
        mbRespotEntitySet = 0;
        mbRespotEntityOneShot = 0;
      }
      chosen = true;
    } else {
      DebugPrintf("Vehicle::GetRespotPoint - respot entity 0x%08X is no live respot point; the nearest one is used\n",
                  mRespotEntityId);
    }
  }
  if (!chosen) {
    if (RespotPoint* nearest = services.FindNearestRespotPoint(mLastSafeBounds.GetCentre())) {
      nearest->GetRespotTransform(position, orientation);
      nearest->SendRespotMessage();
    } else {
      position = mLastSafePosition;
      orientation = mLastSafeOrientation;
    }
  }
  if (!orientation.IsOrthonormal()) orientation.SetIdentity();
}

void Vehicle::Respot() {
  mDrawOffset = cVector3(0.0f, 0.0f, 0.0f);
  cVector3 position;
  cMatrix33 orientation;
  GetRespotPoint(position, orientation);
  cMatrix33 axes;
  axes.SetIdentity();
  const cVector3 extent(kRespotClearExtent, kRespotClearExtent, kRespotClearExtent);
  GetVehicleServices().ClearRegion(position, axes, extent, kRespotClearMask);
  PlaceForRespot(position, orientation);
  ResetViewingCameras();
  mbRespotted = 1;
  Activate();
}
