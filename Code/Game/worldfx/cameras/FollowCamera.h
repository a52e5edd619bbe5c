// cFollowCamera: the chase view behind the followed player's vehicle. It
// sits behind and above the vehicle at a distance that grows with speed,
// turns with the direction of travel through critically damped springs,
// lets the player orbit it and pull it in or out, glances with the
// steering, swings over the rider out of a half-pipe, keeps out of the
// geometry, retreats along the vehicle's trail when blocked and offers a
// first-person view. Each vehicle names its parameter set in
// "Settings/FollowCameraSettings.xml".
//
// Rules:
// - The camera steps with the world's simulated time (it slows down with
//   slow motion) every frame, shown or not, so that switching back finds it
//   settled.
// - The settings file is read only when the vehicle's settings name changes;
//   a missing file or entry is reported and the values stay as they were.
// - Snap never runs inside Snap (its nested update never snaps again).
// - No NaN reaches the RenderCamera: acos arguments are clamped, a zero
//   swing axis starts no swing, degenerate frames keep the orientation.
// - The first-person, camera-input and snapping flags are shared by the
//   follow cameras of every viewport. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "worldfx/cameras/CameraTools.h"
#include "worldfx/cameras/cCamera.h"

class cSerialiser;
class VehiclePlayer;
struct CameraVehicleView;

inline constexpr const char* kFollowCameraSettingsFile = "Settings/FollowCameraSettings.xml";

// The 37 values of the settings file and the three worked out each frame.
struct cFollowCameraSettings {
  enum Index : int32_t {
    kExtraDistanceFactorInHalfPipe,
    kCollisionRadius,
    kMaxCamCollDistanceNear,
    kMaxCamCollDistanceFar,
    kHalfPipeSwingAngle,
    kMovingHorizonFactor,
    kTweakFwdRateScale,
    kTweakRightRateScale,
    kTweakAutoFollowAngle,
    kTweakRangeScale,
    kTargetPosTimescale,
    kLookOriTimescale,
    kTurnLookMaxAngle,
    kTurnLookTimescale,
    kExtraOffsetTimescale,
    kCamPosTimescale,
    kCamSmoothingLookaheadFrac,
    kLookPosHeightOffset,
    kHalfPipeInRate,
    kHalfPipeOutRate,
    kAngleZoom,
    kDistanceToTarget,
    kSpeedMultiplier,
    kHeight,
    kLensParamStopped1,
    kLensParamStopped2,
    kLensParamMoving1,
    kLensParamMoving2,
    kLensParamSpeed,
    kSplitDistanceToTarget,
    kSplitSpeedMultiplier,
    kSplitHeight,  // read, never used
    kSplitLensParamStopped1,
    kSplitLensParamStopped2,
    kSplitLensParamMoving1,
    kSplitLensParamMoving2,
    kSplitLensParamSpeed,
    kSplitFlag,
    kLens1,
    kLens2,
    kCount,
  };
  static constexpr int32_t kFileValues = 37;
  static const char* const kKeys[kFileValues];

  float mValues[kCount] = {};
  float& operator[](int32_t i) { return mValues[i]; }
  float operator[](int32_t i) const { return mValues[i]; }
  // Reads or writes the 37 file values as float attributes.
  bool Serialise(cSerialiser& serialiser);
};

// The flags shared by every follow camera.
void SetFirstPersonCamera(bool on);
bool IsFirstPersonCamera();
bool HasCameraInput();
// The speed (world units per second) above which the recentre action acts.
extern float mCameraLookFollowTransitionSpeed;

class cFollowCamera : public cCamera {
 public:
  static constexpr int32_t kNameBytes = 256;
  static constexpr float kSnapTime = 20.0f;
  static constexpr float kPreRollSeconds = 5.0f;
  static constexpr float kSwingDurationFactor = 0.7f;

  explicit cFollowCamera(cCameraDirector* director);
  ~cFollowCamera() override;

  void Init() override;
  void TakeOver(cCamera* previous) override;
  void Update(float dt) override;
  const cVector3* GetVelocity() override { return &mCamPosVelocity; }

  // Reads the named parameter set over "CameraDefaults"; nothing when the
  // name is the one last loaded. Names over 255 bytes are cut on a
  // character boundary.
  void LoadSettings(const char* name);
  void UpdateLens();
  void Step(float t, const cVector3& targetPosition, const cMatrix33& targetOrientation);
  void ComputePosition(float t);
  void ComputeOrientation(float t, const cVector3& targetPosition, const cMatrix33& targetOrientation);
  void Snap();

  cFollowCameraSettings& GetSettings() { return mSettings; }
  const char* GetSettingsName() const { return mSettingsName; }
  const cVector3& GetCameraPosition() const { return mCameraPosition; }
  float GetYaw() const { return mYaw; }
  void SetYaw(float yaw) { mYaw = yaw; }
  bool IsRecentring() const { return mbRecentre != 0; }
  float GetReverseTime() const { return mReverseTime; }
  bool IsSwinging() const { return mbSwinging != 0; }
  float GetHalfPipeBlend() const { return mHalfPipeBlend; }
  const cVector3& GetChaseDirection() const { return mChaseDirection; }
  CameraTrail& GetTrail() { return mTrail; }
  void SetExtraOffset(const cVector3& offset) { mExtraOffsetTarget = offset; }
  const cVector3& GetExtraOffset() const { return mExtraOffsetTarget; }
  void SetBuffering(bool on) { mbBuffering = on ? 1 : 0; }
  bool IsBuffering() const { return mbBuffering != 0; }

 private:
  VehiclePlayer* GetFollowedPlayer() const;
  bool ReadVehicle(CameraVehicleView& view) const;
  void ReadPad(float dt, const CameraVehicleView& view);

  CameraTrail mTrail;
  cFollowCameraSettings mSettings;
  cVector3 mCameraPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mCameraOrientation = kIdentity;
  cVector3 mExtraOffsetTarget{0.0f, 0.0f, 0.0f};
  cVector3 mExtraOffsetVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mExtraOffset{0.0f, 0.0f, 0.0f};
  cVector3 mTargetPosition{0.0f, 0.0f, 0.0f};
  cVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
  cMatrix33 mTargetOrientation = kIdentity;
  cMatrix33 mTargetOrientationVelocity = kIdentity;
  cVector3 mCamPosVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mChaseDirection{0.0f, 0.0f, 1.0f};
  cVector3 mChaseVelocity{0.0f, 0.0f, 0.0f};
  float mLookTurn = 0.0f;
  float mLookTurnVelocity = 0.0f;
  cVector3 mLastPivot{0.0f, 0.0f, 0.0f};
  cVector3 mLastCameraPosition{0.0f, 0.0f, 0.0f};
  float mHalfPipeBlend = 0.0f;
  float mHalfPipe[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  int32_t mbSwinging = 0;
  float mSwingElapsed = 0.0f;
  float mSwingDuration = 0.0f;
  float mSwingDurationFactor = kSwingDurationFactor;
  cVector3 mSwingStartDirection{0.0f, 0.0f, 1.0f};
  float mSwingAngle = 0.0f;
  cVector3 mSwingAxis{1.0f, 0.0f, 0.0f};
  float mSwingStartLength = 0.0f;
  float mRangeInput = 0.0f;
  float mYaw = 0.0f;  // degrees, [-180, 180)
  int32_t mbRecentre = 1;
  char mSettingsName[kNameBytes] = {};
  float mReverseTime = 0.0f;
  int32_t mbBuffering = 1;

  static constexpr cMatrix33 kIdentity{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};
