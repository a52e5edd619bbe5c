// Rider: the character on a player's vehicle. A CharacterBody whose own
// body is a weightless collision proxy glued to the vehicle: each substep it
// is placed where the vehicle puts it, its collision spheres follow its
// bones, and what its body touches is handed to the vehicle's body. Its look
// comes from the animation manager of the vehicle kind. When the handling
// model crashes it bails: it becomes a ten-part ragdoll thrown off with the
// crash velocity, may be steered while tumbling, shakes the pad, and comes
// back under animation control at the respot. It starts and ends trick
// clips, runs the respot-and-bail action, and records itself into the
// replay.
//
// Rules:
// - The player is the vehicles' VehiclePlayer; the vehicle is handed in by
//   the player's rider maker and must outlive the rider (the player deletes
//   the rider with its vehicle).
// - A vehicle kind without a manager class (12, Voviv, and above) gives a
//   rider without skeletons and animation: every manager use is guarded.
// - RiderTuning rows are rider ids 1 to 15; another id reads row 1, with a
//   message once.
// - The model instance is in the vehicle's impostor while riding and in the
//   sorted draw list while a ragdoll, never in both, and in neither once the
//   rider shuts down.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cQuat.h"
#include "anim/AnimPlayback.h"
#include "anim/Ragdoll.h"
#include "anim/RiderAnimInputs.h"
#include "audio/SoundSets.h"
#include "physics/collision/CollisionSphereSet.h"
#include "vehicles/CharacterBody.h"

class Vehicle;
class VehiclePlayer;
class cPhysicalObject;
struct RenderCamera;

// One row of the per-rider tuning.
struct RiderTuningRow {
  float mBailControl;
  float mRagdollGravity;
  float mBikeValue;  // the player copies it into the bike's handling model
  float mToughness;
};

// Rows 1 to 15 (row 0 is no rider); the script functions write into it.
constexpr int32_t kRiderTuningRows = 16;
extern RiderTuningRow RiderTuning[kRiderTuningRows];
// The row of a rider id; ids outside 1 to 15 read row 1 (said once).
const RiderTuningRow& GetRiderTuning(int32_t riderId);
// The table as the game starts it (tests).
void ResetRiderTuning();

struct RiderSphereBone {
  int32_t mBone;
  float mRadius;
};
constexpr int32_t kRiderSphereCount = 8;
inline constexpr RiderSphereBone RiderSphereBones[kRiderSphereCount] = {
    {0, 0.2f}, {7, 0.1f}, {10, 0.2f}, {23, 0.2f}, {35, 0.2f}, {40, 0.2f}, {42, 0.2f}, {37, 0.2f},
};

// The rider's replay frame record: the time and exactly one of the four
// blocks, chosen by the manager's blend mode (3 full ragdoll, 2 ragdoll
// centre, 1 animation, 0 pose words); records chain by mpNext.
struct RiderFullBlock {
  cVector3 mPositions[Ragdoll::kPartCount];
  cQuat mOrientations[Ragdoll::kPartCount];
};

struct RiderCentreBlock {
  cVector3 mPosition;
  cQuat mOrientation;
  int32_t mClip;
};

struct RiderPoseBlock {
  float mWords[8];
};

struct RiderReplayRecord {
  int32_t mTime;
  RiderFullBlock* mpFull;
  RiderCentreBlock* mpCentre;
  AnimPlayRequestSlot* mpAnimation;
  RiderPoseBlock* mpPose;
  RiderReplayRecord* mpNext;
};

class Rider : public CharacterBody, public RiderAnimInputs, public SoundRider {
 public:
  static constexpr int32_t kCharacterType = 1;
  static constexpr int32_t kVehicleKindVoviv = 12;
  static constexpr int32_t kRiderSkeleton = 0;  // "atv_low"
  static constexpr int32_t kVovivSkeletonKind = 4;
  static constexpr int32_t kVehicleSkeleton = 1;  // "atv_vec"
  static constexpr int32_t kReducedSphereBone = 7;
  static constexpr float kReducedSphereRadius = 0.1f;
  // At or below this handling-model speed the vehicle stands.
  static constexpr float kStandingSpeed = 5.0f;
  // At or above this speed the rider's contacts stay on its own body.
  static constexpr float kHandOverSpeed = 12.0f;
  // A contact normal or up axis above this is upright.
  static constexpr float kUpright = 0.3f;
  static constexpr int32_t kCrashRiderContact = 1;
  static constexpr int32_t kCrashBailAsked = 7;
  static constexpr int32_t kFollowCameraBail = 2;
  static constexpr int32_t kFollowCameraRiding = 0;
  static constexpr int32_t kBailClip = 2;
  static constexpr int32_t kEventBailAsked = 35;
  // Driver actions.
  static constexpr int32_t kActionBailUp = 19;
  static constexpr int32_t kActionBailDown = 20;
  static constexpr int32_t kActionBailLeft = 21;
  static constexpr int32_t kActionBailRight = 22;
  static constexpr int32_t kActionRespot = 23;
  // Ragdoll contacts above this impulse shake the pad, by this factor.
  static constexpr float kVibroImpulse = 5.0f;
  static constexpr float kVibroFactor = 0.1f;
  static constexpr float kVibroBoost = 0.5f;
  // Launch: v = kLaunchKeep × c + (kLaunchLift × |kLaunchKeep × c| + kLaunchBase) × up.
  static constexpr float kLaunchKeep = 0.8f;
  static constexpr float kLaunchLift = 0.3f;
  static constexpr float kLaunchBase = 4.0f;
  static constexpr int32_t kFeatureManualBail = 7;
  static constexpr float kReplayRate = 10.0f;
  static constexpr int32_t kReplayRecordSize = 444;

  // Runs Setup; the vehicle is the player's and must exist.
  Rider(VehiclePlayer* player, Vehicle* vehicle, int32_t vehicleKind);
  ~Rider() override;

  // ---- Entity, PhysicalEntity and CharacterBody operations ----
  void Shutdown() override;
  bool Reset(const cVector3* position, const cMatrix33* orientation) override;
  void Update() override;
  void SetReplayChannel(int32_t channel) override;
  void ReplayBeginRecording(int32_t recordCount) override;
  void ReplayRecordFrame(float blend, int32_t time) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t time) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }
  void PostPhysicsUpdate(float dt) override;
  void PostPhysicsAlways(float dt) override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void ContactCallback() override;
  bool LoadCharacter(const char* name, const cVector3& offset, bool noId) override;
  void AttachModelInstance(ModelInstance* instance) override;
  void DetachModelInstance(ModelInstance* instance) override;

  // ---- Appended ----
  virtual bool Setup(VehiclePlayer* player, int32_t vehicleKind);

  // ---- Non-virtual ----
  // The per-frame step (seconds).
  void Update(float dt);
  void SetupAnimations(VehiclePlayer* player, Vehicle* vehicle, int32_t vehicleKind);
  void FollowVehicle();
  void EnterRagdoll(bool withVehicleMotion);
  void LeaveRagdoll();
  void ResetAfterRespot();
  void CheckBailAndRespot(float dt);
  void CheckCrashContact(float dt);
  bool StartTrickAnim(int32_t trickId);
  void PlayTrickClip(int32_t trickId);
  void StopTrickAnim();
  bool IsInSpecialAnimState() const;
  bool IsRagdollActive() const;
  bool IsPlayerLocal() const;
  float RefreshBloodTarget();
  void RenderEffectTarget(int32_t slot);
  // The scene pass's blood step for the view of the camera: while a ragdoll
  // with a blood trail, the trail's overlay at the rider's view depth (the
  // largest float when the rider is out of view).
  void RenderBlood(const RenderCamera& camera);
  // The strength of the vehicle's shadow in the view being drawn (0 to
  // 127.5; 0 without a vehicle).
  void SetShadowStrength(float strength) { mShadowStrength = strength; }
  cVector3 GetReplayFocusPosition() const;
  cQuat GetReplayFocusOrientation() const;
  void ResetCollisionSpheres();
  void UpdateCollisionSpheres();
  // The collision spheres in use: the full set while the player's running
  // trick asks for full collision, else the reduced one.
  void ChooseCollisionSpheres();

  Vehicle* GetVehicle() const { return mpVehicle; }
  VehiclePlayer* GetPlayer() const { return mpPlayer; }
  RiderAnimManager* GetAnimManager() const { return mpAnimManager; }
  cPhysicalObject* GetModel() const;
  bool IsRagdollMode() const { return mbRagdollMode != 0; }

  // ---- What the animation manager reads (RiderAnimInputs) ----
  int32_t GetControllerType() const override;
  bool IsPlayerAirborne() const override;
  bool HasVehicle() const override { return mpVehicle != nullptr; }
  float GetSteeringValue() const override;
  // The pose value of the seated kinds: the fore-aft sway of the kart and
  // the cars, the buggy's forward-velocity sample, the lean position of the
  // mower, the trike and the mini moto.
  float GetFamilyLeanValue(int32_t family) const override;
  // The pad's fore-aft lean as the vehicle took it; the motorbike's two
  // lean terms are that same input.
  float GetLeanInput() const override;
  float GetLeanTerms() const override { return GetLeanInput(); }
  float GetThrottle() const override;
  float GetPreload() const override;
  cVector3 GetLocalVelocity() const override;
  cVector3 GetForwardDirection() const override;
  cVector3 GetTiltDirection() const override;
  cVector3 GetBodyPosition() const override;
  cMatrix33 GetBodyRotation() const override;
  cVector3 GetBodyVelocity() const override;
  bool IsWheelie() const override;
  bool IsStoppie() const override;
  bool IsFrontWheelsOnly() const override;
  bool IsRearWheelsOnly() const override;
  bool IsPowerDownStance() const override;
  bool IsTurboActive() const override;
  bool IsAirborne() const override;
  bool IsStandingStill() const override;
  float GetGroundTrickBalance() const override;
  bool IsReversing() const override;
  // The session's slot through the vehicles' services: its player's vehicle
  // as the cameras see it.
  bool GetSessionSlot(int32_t slot, RiderSlotView* out) const override;
  bool GetTrickAnim(int32_t trickId, TrickAnimRecord* out) const override;
  void EndPendingCombo() override;

  // ---- What the rider sound set hears (SoundRider) ----
  bool IsSoundRagdollActive() const override;
  float GetSoundRagdollImpact() const override;
  float GetSoundRagdollSpeed() const override { return mRagdoll.GetAverageSpeed(); }
  bool IsSoundRagdollTouchingWorld() const override { return mRagdoll.IsTouchingWorld(); }
  bool IsSoundRagdollTouchingMaterial(int32_t material) const override;
  bool IsSoundRiderRagdollActive() const override { return IsRagdollActive(); }
  bool IsSoundOffVehicle() const override { return mbRagdollMode != 0; }
  bool IsSoundPlayerLocal() const override { return IsPlayerLocal(); }
  // The player's rider index (its 1-based rider id less one), -1 without.
  int32_t GetSoundRiderIndex() const override;
  cVector3 GetSoundRiderPosition() const override { return GetPosition(); }
  cVector3 GetSoundBodyPosition() const override { return mBody.mPosition; }

  VehiclePlayer* mpPlayer = nullptr;
  Vehicle* mpVehicle = nullptr;
  int32_t mVehicleKind = 0;
  int32_t mPendingComboTrick = 0;
  cBBox mBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  Ragdoll mRagdoll;
  uint32_t mbRagdollMode = 0;
  float mVibroPeak = 0.0f;
  float mVibroHoldTime = 0.0f;
  uint32_t mbVibroHolding = 0;
  float mRespotTimer = 0.0f;
  uint32_t mbBailEnabled = 1;
  uint32_t mbCrashContact = 0;
  cVector3 mCrashPush{0.0f, 0.0f, 0.0f};
  CollisionSphereSet mFullSpheres;
  CollisionSphereSet mReducedSpheres;
  // The bail steering the ragdoll is driven with.
  float mBailDriveLateral = 0.0f;
  float mBailDriveVertical = 0.0f;
  // The pad strength last sent (tests and the inspector read it).
  float mPadStrength = 0.0f;
  // Set by the script function SetInjuryProb; the injury pass does not read it yet.
  float mInjuryProbability = 0.0f;
  float mShadowStrength = 0.0f;

  // ---- Replay ----
  RiderReplayRecord* mpReplayStart = nullptr;
  RiderReplayRecord* mpReplayCurrent = nullptr;
  uint32_t mbReplayAdvanced = 0;
  int32_t mReplayRiderState = 0;
  int32_t mReplayRiderClipId = -1;
  int32_t mReplayVehicleState = 0;
  int32_t mReplayVehicleClipId = -1;
  cVector3 mRagdollSnapPositions[Ragdoll::kPartCount] = {};
  cQuat mRagdollSnapOrientations[Ragdoll::kPartCount] = {};
  uint32_t mbReplayBlending = 0;
  cQuat mReplayBlendOrientation{0.0f, 0.0f, 0.0f, 1.0f};
  cVector3 mReplayBlendPosition{0.0f, 0.0f, 0.0f};
  cVector3 mReplayRootOffset{0.0f, 0.0f, 0.0f};

 private:
  // Pose of FollowVehicle step 2: P = vehicle position + offset × R.
  void PlaceOnVehicle(bool storePrevious);
  void SwitchFollowCamera(int32_t camera);
  // The rider id's bail control (tuning row).
  float BailControl() const;
  uint32_t mbInImpostor = 0;
  uint32_t mbInDrawList = 0;
};
