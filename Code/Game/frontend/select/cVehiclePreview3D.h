// cVehiclePreview3D: the turning vehicle of the vehicle select page. It
// assembles one vehicle from its part models at the named points of the
// vehicle's point file, hangs the wheels by the owner's suspension offset,
// moves the linked parts (wishbones, trail arm, swing arm, forks) after
// them, turns the whole vehicle about the vertical axis and lights it
// normally or dark for a locked vehicle.
//
// Rules:
// - Every part model and the point file load on the background loader; the
//   preview takes them only once every job has finished, so a vehicle
//   change never blocks the frame and nothing is drawn while one loads.
// - A job still running when the vehicle changes or the preview dies is
//   cancelled: the loader then keeps its result in its own record and
//   releases it, so it never lands in a later vehicle or a freed preview.
// - The preview owns its part instances (kept out of the base's list, which
//   would delete them), its rest arrays and its scene callback; it holds one
//   reference on each part model and each environment map.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "gui/scene/Scene.h"

class cModel;
class cTexture;
class ModelInstance;

// Vehicle families of the select pages.
enum VehicleFamily : uint32_t {
  kFamilyATV = 0,
  kFamilyMotorbike = 1,
  kFamilyDirtBike = 2,
  kFamilyCar = 3,
  kFamilyKart = 4,
  kFamilyTrike = 5,
};

// The two camera operations the vehicle select page shares with the
// preview: look from the eye at (0, 0.5, 0.5) with y up, and the lens
// (field of view 1.5, near 1, far 16, projection scales 1 and 0.75, no fog).
void PreviewCameraLookAt(cDisplayObject3D* view, float x, float y, float z);
void PreviewCameraDefaults(cDisplayObject3D* view);

class cVehiclePreview3D : public cDisplayObject3D {
 public:
  static constexpr int32_t kPartSlots = 14;
  static constexpr int32_t kJobSlots = kPartSlots + 1;  // the point file last
  static constexpr int32_t kDrawCapacity = 50;
  static constexpr int32_t kNameBytes = 256;
  static constexpr uint32_t kModelLoadFlags = 9218;
  static constexpr float kTurnSpeed = 0.4f;  // radians a second
  static constexpr uint32_t kJobNone = 0;
  static constexpr uint32_t kJobQueued = 1;
  static constexpr uint32_t kJobRunning = 2;
  static constexpr uint32_t kJobFinished = 3;

  cVehiclePreview3D(const cRect& rect, const char* id);
  // Slot 0: pauses the loader, unloads, releases what the slots still hold,
  // cancels every loader job (waiting for the running one).
  ~cVehiclePreview3D() override;

  const char* GetClassName() const override { return "cVehiclePreview3D"; }
  // Slot 9: finishes a load, poses and turns.
  UpdateResult Update(float dt) override;
  // Slot 15: the view with the normal or the locked light.
  void Render(const cDisplayContext& context) override;
  // Slot 36: nothing on the first call after SetVehicle, then the parts.
  void RenderModel() override;

  // family 0..5, index 0-based within the family, view 0 below, 1 and 2 to
  // either side. Call ReleaseVehicle first when a vehicle is set.
  void SetVehicle(uint32_t family, uint32_t index, uint32_t view);
  void ReleaseVehicle();
  bool AreLoadsFinished() const;
  // Moves the camera eye's z by the whole step (down when towardsLowerZ);
  // true, with the eye at the limit, once it passes the limit.
  bool SlideCamera(bool towardsLowerZ, float step, float limit, float dt);
  // Moves the eye straight towards target by speed (world units a second)
  // x dt, nothing on the first call after SetVehicle; true, with the eye
  // at the target, when the step reaches past it.
  bool MoveCameraTowards(const cVector3& target, float speed, float dt);

  // The folder name of a family's vehicle, or null (out of range).
  static const char* VehicleName(uint32_t family, uint32_t index);
  // The 31-based hash of the name, in unsigned 32-bit arithmetic, top bit
  // cleared.
  static uint32_t NameKey(const char* name);
  // -(b / d.y) x d: how far a part on the fork axis d moves for the drop b;
  // zero for an axis without a vertical component.
  static cVector3 ForkOffset(const cVector3& axis, float drop);
  // The wishbones' swing for the drop: 150 degrees a unit, in radians.
  static float WishboneAngle(float drop);

  // Owner controls.
  float mSuspensionOffset = 0.0f;
  uint32_t mRotating = 0;
  uint32_t mPoseEnabled = 0;
  uint32_t mLocked = 1;
  float mYaw = 0.0f;  // radians
  uint32_t mFirstMove = 0;

  // What the tests and the page read.
  cVector3 mEyePosition{6.0f, 1.2f, 0.5f};
  cVector3 mModelOffset{0.0f, 0.0f, 0.0f};
  float mScale = 1.0f;
  uint32_t mFamily = 0;
  uint32_t mIndex = 0;
  int32_t mPartCount = 0;
  uint32_t mLoaded = 0;
  uint32_t mDrawnOnce = 0;
  char mVehicleName[kNameBytes] = "";
  ModelInstance* GetPart(int32_t slot) const {
    return slot >= 0 && slot < kPartSlots ? mParts[slot].mpInstance : nullptr;
  }
  const cVector3& GetRestPosition(int32_t slot) const { return mRestPositions[slot]; }

 private:
  struct PartSlot {
    cModel* mpCurrent = nullptr;
    void* mpLoaded = nullptr;  // written by the loader
    ModelInstance* mpInstance = nullptr;
    uint32_t mUsed = 0;
  };

  void QueueVehicleLoad(const char* name);
  void FinishLoading();
  void UnloadParts();
  void PlaceParts(const class PointFile& points);
  void PoseSuspension();
  void PoseATVLinkage();
  void PoseKartLinkage();
  void PoseSwingArm();
  void ApplyYaw(float speed, float dt);
  cMatrix33 Swing(float theta) const;
  cMatrix33 Pitch(float phi) const;
  void ReleaseModel(cModel* model);

  PartSlot mParts[kPartSlots];
  uint32_t mJobIds[kJobSlots] = {};
  uint32_t mJobStatus[kJobSlots] = {};
  void* mpPointBuffer = nullptr;  // written by the loader
  cTexture* mpEnv[2] = {};
  SceneDelegate* mpScene = nullptr;
  cMatrix33 mRestRotations[kPartSlots];
  cVector3 mRestPositions[kPartSlots];
  cMatrix33 mLinkRest[5];
  float mRestWheelX[4] = {};
  // The models given for release in the current unload.
  cModel* mReleased[kJobSlots * 2] = {};
  int32_t mReleasedCount = 0;
};
