// Motorbike: the game vehicle of the three motorbike families (road bike,
// dirt bike, mini bike). It embeds the stunt-bike handling model and its
// collision volume, loads its folder "vehicles\bikes\<name>" (point file,
// part models, wheels, hull, parameter files, resource script), places its
// parts and wheels every frame from the model's steering and suspension,
// breaks up after a hard crash, records itself for the replay, and turns
// the driver's control block into model inputs, tricks and screen effects.
//
// Rules:
// - Made by MakeMotorbike (the player factory's class 2): constructed,
//   initialised, loaded and reset in that order. The factory then owns it
//   through the object lists (auto-delete; the reaping pass deletes it).
// - The base slots are filled in the order of Vehicle and TrickVehicle; the
//   motorbike appends only non-virtual operations.
// - Files: Motorbike.cpp (life cycle, frame, physics hooks, replay),
//   MotorbikeParts.cpp (parts, wheels, bounds, break-up), MotorbikeRide.cpp
//   (ride control, blur, overlay, vibration).
// - A bike type of -1 (no "BIKETYPE") has no shared folder, sound bank,
//   engine-sound kind, trick family or profile air tricks; its lookups start
//   nothing.
// - Missing required points are reported once per load; the chassis offset
//   stands in for them.
// - The exhaust jitter draws from one generator shared by every motorbike.
// - Timers run on the game clock's frame time (VehicleServices).
// - Main thread only; the per-frame and per-substep steps allocate nothing
//   (replay records come from the recorder).
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cSCBModel.h"
#include "render/model/Model.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/VehicleFrame.h"
#include "vehicles/VehicleRenderHooks.h"

class PointSet;
class VehiclePartEntity;
class cTexture;
struct TwoWheelParams;

// The family of a bike: "BIKETYPE" of its "bike.params".
enum BikeType : int32_t {
  kBikeTypeNone = -1,
  kBikeTypeSuperMoto = 0,
  kBikeTypeDirtBike = 1,
  kBikeTypeMiniMoto = 2,
};

// What a bike type selects; all "none" for kBikeTypeNone.
struct BikeTypeInfo {
  const char* mpSharedFolder;  // null for none
  int32_t mTrickFamily;        // -1 for none
  int32_t mEngineSoundKind;    // -1 for none
  int32_t mAirTrickLoadout;    // -1 for none (0 road bike, 1 dirt bike)
};
const BikeTypeInfo& GetBikeTypeInfo(int32_t bikeType);

// The bike's part table: kinds 0 to 13.
struct BikePartEntry {
  const char* mpCentre;  // null for none
  const char* mpPivot;
  const char* mpModel;
};
inline constexpr int32_t kBikePartKinds = 14;
extern const BikePartEntry kBikePartTable[kBikePartKinds];

// The model words of the stunt bike that the ride control writes and the
// handling model has no field for; kept beside the model for the vehicle.
struct MotorbikeModelWords {
  uint32_t mSuperNitroInput = 0;
  uint32_t mStrongPitch = 0;
  float mResponse = 1.0f;
  uint32_t mTrickButtonsReleased = 1;
  int32_t mSoundWord = 0;
  float mCounterSteer = 0.0f;  // 0..1
  float mZeroInputs[2] = {0.0f, 0.0f};
};

// One recorded frame of the replay (Alloc'd from the recorder: no
// constructor runs).
struct MotorbikeReplayRecord {
  float mTime;
  cVector3 mPosition;
  cQuat mOrientation;
  struct Wheel {
    uint32_t mbAttached;
    cVector3 mPosition;
    cQuat mOrientation;
    float mSpinAngle;
    float mTravel;
  } mWheels[2];
  float mSteer;
  MotorbikeReplayRecord* mpNext;
};

// The embedded handling model and its collision volume, in a base listed
// before the vehicle base so that they exist when the Vehicle is made.
struct MotorbikeBody {
  cSCBModel mModel;
  VehicleCollisionVolume mVolume;
};

class Motorbike : public MotorbikeBody, public VehicleFrame {
 public:
  static constexpr int32_t kPartCount = 7;
  static constexpr int32_t kAnimatedSlots = 5;
  static constexpr int32_t kWheelCount = 2;
  static constexpr int32_t kImpostorSlots = 15;
  static constexpr int32_t kSplashDrawCapacity = 14;
  // The record as this host lays it out: its link is pointer-sized, so it
  // takes more than the console's 120 bytes (a record of 120 would overlap
  // its link with the next record's time and position).
  static constexpr int32_t kReplayRecordBytes = static_cast<int32_t>(sizeof(MotorbikeReplayRecord));
  static constexpr float kReplayRate = 20.0f;  // records per second
  static constexpr float kBrokenWheelRadius = 0.15f;
  // The exhaust shakes by up to this in x and y (world units).
  static constexpr float kExhaustJitter = 0.005f;
  // A crash harder than this breaks the bike up.
  static constexpr float kBreakUpImpact = 10.0f;
  // Ride control.
  static constexpr float kStoppedSpeed = 0.8938889f;  // 2 mph
  static constexpr float kSequenceTime = 0.4f;
  static constexpr float kReverseDelay = 0.4f;
  static constexpr float kButtonPressed = 0.3f;
  static constexpr float kPowerDownBackSpeed = -10.0f;
  static constexpr float kPowerDownTriggerTime = 0.3f;
  static constexpr float kNoBalance = -2.0f;
  // Crash reason of a lost ground-trick balance.
  static constexpr int32_t kCrashBalance = 5;
  // Animated slots.
  enum Slot : int32_t { kSlotHandlebars = 0, kSlotSwingArm, kSlotSwingSpring, kSlotForks, kSlotSpare };

  Motorbike(VehiclePlayer* player, uint8_t playerNumber);
  ~Motorbike() override;

  // ---- Entity ----
  void Shutdown() override;
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Update() override;
  void ReplayBeginRecording(int32_t recordCount) override;
  void ReplayRecordFrame(float blend, int32_t recordIndex) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t recordIndex) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }
  // ---- PhysicalEntity ----
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void PrePhysics(float dt) override;
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  // ---- Vehicle ----
  bool GetModelRecord(uint32_t record[4]) override;
  void SetModelTrickWord(int32_t value) override;
  float UpdateEffectTargets() override;
  void RenderEffectsTarget() override;
  float GetLightLevel() override;
  void PlayerUpdate(float dt) override;
  int32_t GetTrickPoseFlag() override { return static_cast<int32_t>(mbTrickButton); }
  bool IsOnSafeGround() override { return mModel.IsOnSafeGround(); }
  float GetPreloadCharge() override;
  int32_t GetPreloadState() override { return mModel.mPreloadState; }
  void ApplyBoostImpulse(float amount) override { mModel.ApplyBoostImpulse(amount); }
  const char* GetCameraSettingsName() override { return mModel.mCameraSettingsName; }
  int32_t GetNumWheels() override { return kWheelCount; }
  void SetSoundWord(int32_t value) override { mWords.mSoundWord = value; }
  int32_t GetWheelSurface(int32_t wheel) override;
  int32_t IsWheelOnGround(int32_t wheel) override;
  int32_t GetWheelWordA(int32_t wheel) override;
  int32_t GetWheelWordB(int32_t wheel) override;
  float GetWheelValueA(int32_t wheel) override;
  float GetWheelValueB(int32_t wheel) override;
  void ApplyEngineSoundSetup(VehicleSoundSet* set) override;
  float GetWheelValueC(int32_t wheel) override;
  int32_t GetWheelWordC(int32_t wheel) override;
  bool AreAllWheelsOnGround() override;
  bool IsTurboActive() override { return mModel.mNitroActive != 0; }
  bool IsGrinding() override { return mModel.mbCrashed == 0 && mModel.mGrinding != 0; }
  bool IsPowersliding() override { return mModel.mbCrashed == 0 && mModel.mPowerslide > 0.5f; }
  bool IsPoweringDown() override { return mModel.mPowerDownActive != 0; }
  const cVector3* GetBicycleAxis() override { return &mModel.mGroundFrame.row[0]; }
  void DrainTurbo(float amount) override;
  void RefillTurbo() override;
  float GetRideSpeed() const override { return mModel.mGroundSpeed; }
  // The mini moto rider leans with the model's lean position.
  float GetLeanPosition() const override { return mModel.mRiderLean; }
  float GetLeanInput() const override { return mModel.mRiderLeanTarget; }
  float GetWheelieBalance() override { return mModel.GetWheelieMeter(); }
  float GetStoppieBalance() override { return mModel.GetStoppieMeter(); }
  float GetGroundTrickBalance() override { return mBalance; }
  void SetModelTrickMode(int32_t mode) override;
  int32_t GetAirTrick(int32_t slot) override;
  void BreakUp() override;
  float GetTurboPerScorePoint() override { return kTurboPerScorePoint; }
  const cVector3* GetReplayHeadPosition() override;
  const cQuat* GetReplayHeadOrientation() override;
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) override;
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override;
  // ---- TrickVehicle ----
  bool IsWheelie() override;
  bool IsStoppie() override;
  bool IsPowerStance() override;
  bool IsSuperNitro() override { return mbSuperNitro != 0; }
  bool IsNoHander() override { return mbNoHander != 0; }
  void ClearSuperNitro() override { mbSuperNitro = 0; }
  float GetVibrationStrength() override;
  // ---- Impostor callbacks ----
  void OnImpostorTransform() override;
  void OnImpostorSplash() override;
  void OnImpostorDraw() override;

  // ---- Non-virtual ----
  void Init(VehiclePlayer* player, uint8_t playerNumber);
  // Loads the bike folder; false (with a message) when the point file is
  // missing: the bike then has no parts, wheels or hull.
  bool Load(const char* name);
  bool IsAirborne();
  bool IsStandingStill();
  // The player's break-up rule after a hard crash: the model has crashed
  // harder than kBreakUpImpact and the bike has not broken up since its
  // last respot.
  bool ShouldBreakUp() const override;
  int32_t GetBikeType() const { return mBikeType; }
  // The steer angle of the bars (radians).
  float GetSteerAngle() const;
  // Loading steps.
  void LoadWheels();
  void LoadParts();
  void LoadAnimatedParts();
  void LoadCollision();
  // Per-frame steps.
  void AnimateParts();
  void PlaceWheels();
  void PlaceParts();
  // The bounds step: visual and impostor bounds from the stored boxes.
  void RebuildBounds();
  // Both wheel records and collision spheres from the points and models.
  void WriteWheelParameters(TwoWheelParams& block);
  // The exhaust jitter generator's state back to its start (tests).
  static void ResetJitter();

  // ---- Fields ----
  int32_t mBikeType;
  cBBox mVisualBounds;
  AnimatedPartSlot mSlots[kAnimatedSlots];
  cVector3 mRearWheelCentre;
  cVector3 mFrontWheelCentre;
  float mStoppedTimer;
  float mSwingArmAngle;
  uint32_t mbTrickButton;
  uint32_t mbPreloadLatch;
  int32_t mSequence[3];
  int32_t mHeldButton;
  int32_t mSequenceCount;
  float mSequenceTimer;
  uint32_t mbBailPoseLatch;
  float mBalance;
  float mBalanceSensitivity;
  float mBalanceDrift;
  uint32_t mbPowerDownArmed;
  uint32_t mbPowerDownLatch;
  MotorbikeReplayRecord* mpReplayFirst;
  MotorbikeReplayRecord* mpReplayCurrent;
  // Beyond the fields above: what the model lacks, the broken-up flag, the
  // sound bank held.
  MotorbikeModelWords mWords;
  uint32_t mbBrokenUp;
  // The model's impact at its crash, kept from the substep it happened in
  // (the model clears it at the next), until the respot.
  float mCrashImpact;
  int32_t mBankHeld;  // the bike type whose bank is held, -1 for none

 private:
  // Ride-control steps.
  void UpdateTrickInput(const VehicleControls& c, float t);
  void EnterSequence(int32_t pressed, bool pose);
  void RunPoseSequence(int32_t index);
  void RunGroundTrickSequence(int32_t index);
  void UpdateBalance(float lean, float t);
  bool IsAnimationGroundTrick(int32_t trickId) const;
  bool IsAnimationTrick(int32_t trickId) const;
  // Loading helpers.
  void ReportMissingPoint(const char* name);
  void FillReplayRecord(MotorbikeReplayRecord& record, float time);
  void ReleaseSounds();
  float TankFraction() const { return VehicleFrame::TankFraction(mModel.mNitroSpent, mModel.mNitroDuration); }
};

// The player factory's class 2: a motorbike for the player, loaded from
// "vehicles\bikes\<name>" and placed at the pose; null (with a message)
// when it could not be made.
Motorbike* MakeMotorbike(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                         const cMatrix33& orientation);
