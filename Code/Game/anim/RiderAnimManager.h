// The animation controller of a rider on a vehicle, and the base of the
// managers per vehicle kind. While no clip plays it rebuilds the riding pose
// every frame from four pose axes (jump, lean, slope, steer) by holding the
// clips of its pose clip table at computed fractions and mixing them on up
// to eleven rider layers; it plays tricks as intro, loop and outro frame
// ranges, bail clips with a blend through a mid-point pose, and owns the
// rider's blood trail.
//
// Rules:
// - The player (its vehicle, rider, session and tricks) is read through
//   RiderAnimInputs; a manager made without one reads the neutral answers.
// - Layer counts come from the animation tweaks (pad-driven players get
//   MaxRiderProcessor layers, others MaxRiderProcessorAI). A pose that
//   needs more layers than the instance has is not built: the pose stays,
//   and the manager says so once.
// - A pose clip role of -1 is never held: a pose whose clips are missing
//   (a skeleton kind without a clip table) is not built.
// - Rates and periods come from the manager's tweak block; a period that
//   gives no positive, finite time makes its smoothing jump to the target
//   at once, and the terms that divide by dt are left out at dt = 0.
// - One random generator is shared by every rider manager (the ground-trick
//   wobble); ResetSharedRandom starts it again, for tests.
// - Main thread only; the per-frame work re-initialises channels in place
//   and allocates nothing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Kiln/cRandom.h"
#include "anim/AnimController.h"
#include "anim/AnimTweak.h"
#include "anim/RideConditionLatch.h"
#include "anim/RiderAnimInputs.h"
#include "anim/RidingPose.h"

// Roles of the pose clip table (the clip file names end in these words).
enum RiderPoseRole : int32_t {
  kRoleBaseDown = 0,
  kRoleBaseUp = 1,
  kRoleBFTop = 2,
  kRoleBF = 3,
  kRoleBFBot = 4,
  kRoleBFImp = 5,
  kRoleSteeringTop = 6,
  kRoleSteering = 7,
  kRoleSteeringBot = 8,
  kRoleSteeringImp = 9,
  kRoleBFNitro = 10,
  kRoleSteeringBFNitro = 11,
  kRoleSteeringBFTop = 12,
  kRoleSteeringBF = 13,
  kRoleSteeringBFBot = 14,
  kRoleSteeringBFImp = 15,
  kRoleSlopeBase = 16,
  kRoleSlopeBF = 17,
  kRoleSlopeSteeringLeft = 18,
  kRoleSlopeSteeringRight = 19,
  kRoleSlopeSteeringBFLeft = 20,
  kRoleSlopeSteeringBFRight = 21,
  kPoseRoleCount = 22,
};

// The rider managers' playback states (and the sub-states 4, 8, 12, 16, 17
// and 18 they queue).
enum RiderAnimState : int32_t {
  kRiderRiding = 0,
  kRiderIdleIn = 1,
  kRiderIdleLoop = 2,
  kRiderSettle = 3,  // after reversing; the motorbikes' idle out
  kRiderIdleHold = 4,
  kRiderReverseIn = 5,
  kRiderReverseOut = 6,
  kRiderReversing = 7,
  kRiderReverseStart = 8,
  kRiderTrickWait = 9,
  kRiderTrickIntro = 10,
  kRiderTrickLoop = 11,
  kRiderTrickReleased = 12,
  kRiderTrickOutro = 13,
  kRiderBail = 14,
  kRiderBailAdaptive = 16,
  kRiderBailToMid = 17,
  kRiderBailFromMid = 18,
  kRiderPose = 19,
  kRiderSlopePose = 20,
};

class RiderAnimManager : public AnimController {
 public:
  static constexpr float kMphPerMetrePerSecond = 2.2374146f;
  // Layers of the largest riding poses.
  static constexpr int32_t kCaseALayers = 7;
  static constexpr int32_t kSlopeFullLayers = 11;
  // Layers of the bail chain's blends.
  static constexpr int32_t kChainLayers = 3;
  // Skeleton kind of the riders with clip tables.
  static constexpr int32_t kRiderKind = 0;
  static constexpr int32_t kBailClip = 2;
  static constexpr int32_t kBailMidClip = 3;
  static constexpr float kBailBlendTime = 0.5f;  // seconds
  static constexpr float kBailAdaptiveRate = 2.0f;
  static constexpr float kGroundOutroFactor = 1.5f;

  // player: not owned; null reads the neutral answers.
  explicit RiderAnimManager(RiderAnimInputs* player);
  ~RiderAnimManager() override;

  // ---- Controller operations ----
  // Rider instance with the tweaks' layer count for the player's controller,
  // a vehicle instance with MaxVehicleProcessor layers when vehicleKind is
  // not -1. 0, with a message, for a layer count outside 1 to 32 or when an
  // instance cannot be made.
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  void ResetState() override;
  void OnClipFinished(int32_t layerIndex, AnimChannel& channel) override;
  // The replay's requests: the trick values come from the trick of word 1.
  void PlayRequest(const AnimPlayRequestSlot* slot) override;
  void PlayRequestValue(AnimPlayRequest request) override;

  // ---- Rider operations ----
  // 1 when started, 0 when refused (a rider clip is set, the vehicle part is
  // animated, or there is no trick record).
  virtual int32_t StartTrick(int32_t riderClip, int32_t vehicleClip, const TrickAnimRecord* trick);
  virtual void ReleaseTrick();
  // Ignored for the clip already playing and in states 17 and 18; queued
  // behind a running bail clip.
  virtual void PlayBail(int32_t clip);
  // 0 when the head turns towards the point (world units), -1 when refused.
  virtual int32_t LookAtPoint(const cVector3& position);
  virtual int32_t ReleaseLook();
  // The riding-pose builders; dt in seconds.
  virtual void PoseRiding(float dt, bool nitro);
  virtual void PoseImpact(float dt);
  virtual void PoseSlope(float dt);
  virtual void PoseSlopeFull(float dt);
  virtual void ChooseCompressionFloor();
  virtual void DriveStoppie(float dt);

  // Queued behind a running bail clip; started at once in any other state.
  void PlayBailAnim(int32_t clip);
  void HoldGroundTrick(float dt);
  void BlendToTrickStart(float dt);

  // ---- Axis drivers (dt in seconds) ----
  void DriveJump(float dt);
  void DriveLanding(float dt);
  void DriveBoostIn(float dt);
  void DriveBoostOut(float dt);
  void DriveTurboLean(float dt);
  void DriveWheelieTilt(float dt, const cVector3& direction);
  void SmoothLean(float dt, float target);
  // The riding step's latch inputs: airborne (which takes the preload latch
  // along), wheelie, stoppie and the power-down stance.
  uint32_t RideLatchInputs(bool airborne);
  // The latch's update; a stance taking over (boost, its release, wheelie,
  // stoppie) goes to the debug log, where nothing else shows it.
  void UpdateLatch(float dt, uint32_t inputBits);
  // preload as the vehicle gives it, speed in miles per hour, height the
  // motorbike's body height value (0 for the others).
  void DriveSuspension(float dt, float preload, float speed, float height);
  // speed in miles per hour; 0 while DebugAnimCube2 is off.
  float SlopeFromDirection(const cVector3& direction, float speed) const;
  float SlopeWithPowerSlide(const cVector3& direction, float speed) const;

  // ---- Shared state ----
  static cRandom& SharedRandom();
  static void ResetSharedRandom();

  // ---- Queries ----
  int32_t GetPoseClip(int32_t role) const { return role >= 0 && role < kPoseRoleCount ? mPoseClips[role] : -1; }
  bool HasImpactClips() const;
  bool IsPadDriven() const { return mpPlayer->GetControllerType() == RiderAnimInputs::kControllerPad; }
  // The handling model's forward speed, miles per hour.
  float GetForwardSpeed() const;
  const AnimTweakBlock& Tweak() const { return GetAnimTweak().mBlocks[mTweakBlock]; }
  // rate × AverageSpeed × dt.
  float Step(float rate, float dt) const;
  // dt / (period / AverageSpeed); 1 when that time is not positive and
  // finite (no tweak file gives periods and speed of 0).
  static float Fraction(float dt, float period);

  float mSuspensionReference = 0.0f;
  float mSuspensionTarget = 0.0f;
  float mSuspensionFilter = 0.0f;
  float mCompressionFloor = -1.0f;
  uint32_t mbPreloadLatch = 0;
  float mJumpAxis = 0.0f;
  float mJumpWeight = 0.0f;
  float mLeanAxis = 0.0f;
  float mLeanPhase = 0.0f;
  float mSlopeAxis = 0.0f;
  float mSlopeWeight = 0.0f;
  float mSteerAxis = 0.0f;
  float mSteerWeight = 0.0f;
  float mKickTimer = 0.0f;  // seconds
  RiderAnimInputs* mpPlayer;
  RideConditionLatch mLatch;
  float mTrickRate = 0.0f;
  float mLoopRate = 0.0f;
  int32_t mLoopEnd = 0;
  int32_t mLoopStart = 0;
  uint32_t mbGroundTrick = 0;
  int32_t mGroundTrickPoseClip = -1;
  int32_t mSpare = -1;
  int32_t mBailClip = -1;
  int32_t mBailMidClip = -1;
  int32_t mPoseClips[kPoseRoleCount];
  // The tweak block the drivers read (AnimTweakBlockIndex).
  int32_t mTweakBlock = kTweakATV;
  uint32_t mbLayersWarned = 0;

 protected:
  // The layers are there; else one message for the manager's life.
  bool HasLayers(int32_t count);
  // Layers and clips are there: then the playback enters the state with no
  // clips and the rider root is -1.
  bool BeginPose(int32_t state, int32_t layers, std::initializer_list<int32_t> clips);
  static bool HasClips(std::initializer_list<int32_t> clips);
  // Channel starts on the rider instance: hold = from the end of frame 1
  // on, sample = over the whole clip (fractions 0..1).
  void HoldAt(int32_t layer, int32_t clip, float fraction, uint32_t flags);
  void SampleAt(int32_t layer, int32_t clip, float fraction, uint32_t flags);
  void HoldFrameOf(int32_t layer, int32_t clip, int32_t frame, uint32_t flags);
  void Mix(int32_t layer, int32_t layerA, int32_t layerB, float weight);
  void SetRiderRoot(int32_t layer);
  // The end and event listeners on the pending channel of a rider layer.
  void ListenOnRiderLayer(int32_t layer);
  // Flag 2 while steering left; while the slope falls.
  uint32_t SteerMirror() const { return mSteerAxis < 0.0f ? kChannelMirrored : 0u; }
  uint32_t SlopeMirror() const { return mSlopeAxis < 0.0f ? kChannelMirrored : 0u; }
  // The seven layers of riding case A; root 6.
  void BuildCaseA();
  // The slope steering clips for the steer and slope signs.
  int32_t SlopeSteeringClip() const;
  int32_t SlopeSteeringBFClip() const;
  // Steer axis and weight from a steering value.
  void SetSteer(float value);
  // Lean axis and phase.
  void SetLean(float value, float low, float high);
  void SetJump(float value, float low, float high);
  // Every pose role -1.
  void ClearPoseClips();
  // The trick values of a replayed request's trick (0 when it has none).
  void LoadTrickLoop(int32_t trickId);
  // Steps 1 to 5 of the clip-finished chain (bail chain and released
  // trick); true when one acted.
  bool FinishBailOrRelease();
  // States 10 to 13; true when one acted.
  bool FinishTrickState();
  // The outro from loop end at the trick rate.
  void PlayOutro(float riderRate);
  // Takes the trick's values; the vehicle clip to play (-1 for a ground
  // trick, whose vehicle clip is its pose clip).
  int32_t TakeTrick(int32_t vehicleClip, const TrickAnimRecord& trick);
  // The intro: frames 1 to loop start.
  void PlayIntro(int32_t riderClip, int32_t vehicleClip);
};
