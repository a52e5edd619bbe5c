// The rider animation of the motorbikes (the supermoto, and the dirt bike
// on it): on top of the riding pose the rider idles with a foot down while
// the bike stands still (idle in, loop, hold, out), reverses by paddling on
// a loop, leans with the suspension, follows the slope and turns the head
// towards a point or a rider who overtakes.
//
// Rules:
// - Idle and reversing are kept out of replays (the replay state word).
// - Two values are shared by every motorbike manager, as the game has them:
//   the reverse loop phase (two motorbikes reversing at once advance it
//   twice a frame) and the boost marker. ResetSharedState starts them
//   again, for tests.
// - Only pad-driven players turn the head and get the slope pose; the head
//   look takes two layers above the pose's root and is left out when the
//   instance has not got them.
// - The head mask selects bones 5 and 6 of the rider skeleton; the manager
//   owns it.
// - Main thread only.
#pragma once

#include <cstdint>

#include "anim/RiderAnimManager.h"

struct BoneMask;

// The clips of one motorbike kind.
struct BikeClipTable {
  int32_t mRoles[kPoseRoleCount];
  int32_t mStatic;
  int32_t mStaticBike;
  int32_t mStaticSteerLeft;
  int32_t mStaticSteerRight;
  int32_t mReverseLoop;
  int32_t mReverseInto;
  int32_t mReverseLoopBike;
  int32_t mReverseVehiclePose;
  int32_t mReverseLeft;
  int32_t mReverseRight;
};

// Head-look states.
enum BikeLookState : int32_t {
  kLookNone = -1,
  kLookRiderLeft = 0,
  kLookRiderRight = 1,
  kLookRiderBackLeft = 2,
  kLookRiderBackRight = 3,
  kLookPointLeft = 4,
  kLookPointRight = 5,
  kLookPointBackLeft = 6,
  kLookPointBackRight = 7,
  kLookDown = 8,
};

class BikeRiderAnimManager : public RiderAnimManager {
 public:
  static const BikeClipTable kClips;
  static constexpr int32_t kHeadTurnClip = 8;
  static constexpr int32_t kHeadDownClip = 9;
  static constexpr int32_t kHeadBones[2] = {5, 6};
  static constexpr float kLookMax = 0.8f;
  static constexpr float kLookRate = 2.5f;          // per second
  static constexpr float kLookPointRange = 10.0f;   // world units
  static constexpr float kLookRiderRange = 14.0f;   // world units
  static constexpr float kLookConeDegrees = 45.0f;  // off the forward axis
  static constexpr float kLookHeadingLimit = 1.7f;  // radians
  static constexpr float kLookOvertake = 1.0f;      // world units per second
  static constexpr float kIdleKickTime = 2.0f;      // seconds
  static constexpr float kIdleInput = 0.1f;         // throttle and steering

  explicit BikeRiderAnimManager(RiderAnimInputs* player);
  ~BikeRiderAnimManager() override;

  // The base's, the clip table for skeleton kind 0, then the head mask.
  int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) override;
  int32_t DestroySkeletons() override;
  void ResetState() override;
  void Update(float dt) override;
  void OnClipFinished(int32_t layerIndex, AnimChannel& channel) override;
  int32_t LookAtPoint(const cVector3& position) override;
  int32_t ReleaseLook() override;
  void ChooseCompressionFloor() override;
  void DriveStoppie(float dt) override;

  virtual void SmoothSlope(float dt);
  virtual void StepSlope(float dt);
  using RiderAnimManager::DriveWheelieTilt;
  // The wheelie driver with the motorbike's wheelie direction.
  virtual void DriveWheelieTilt(float dt);

  // Standing, throttle and steering at most 0.1: the latch is cleared and
  // the compression floor back at -1.
  bool CanIdle();
  void SettleOrIdle(float dt);
  // factor times IdleOutSpeed.
  void PlayIdleOut(float factor);
  void PlayIdleLoop();
  void PlayReverseOut();
  void UpdateReverse(float dt);
  void UpdateRiding(float dt);
  void LeanFromSuspension(float dt);
  void DecaySlope(float dt);

  void UpdateHeadLook(float dt);
  void ChooseRiderToLook();
  // -1 not a rider to look at; 2 overtaking by more than 1.0, 1 by less,
  // 0 by exactly 1.0.
  int32_t RiderLookTest(int32_t slot) const;
  void PoseHeadLook();
  // The session slot of this manager's own player, -1 when none is.
  int32_t OwnSessionSlot() const;

  static float& ReversePhase();
  static uint32_t& BoostMarker();
  static void ResetSharedState();

  float mIdleTimer = 0.0f;  // seconds
  float mStoppieReference = 0.0f;
  float mLookTarget = kLookMax;
  float mLookAmount = 0.0f;
  int32_t mLookState = kLookNone;
  int32_t mLastLooked = -1;
  BoneMask* mpHeadMask = nullptr;
  int32_t mStaticClip = -1;
  int32_t mStaticBikeClip = -1;
  int32_t mStaticSteerLeftClip = -1;
  int32_t mStaticSteerRightClip = -1;
  int32_t mReverseLoopClip = -1;
  int32_t mReverseIntoClip = -1;
  int32_t mReverseLoopBikeClip = -1;
  int32_t mReverseVehiclePoseClip = -1;
  int32_t mReverseLeftClip = -1;
  int32_t mReverseRightClip = -1;

 protected:
  // The clips CreateSkeletons gives skeleton kind 0.
  const BikeClipTable* mpClipTable = &kClips;

  // Smoothing towards a slope target, with the cut below the smallest angle.
  void SmoothSlopeTo(float dt, float target);
  // Slope axis, weight and slope hold 0 when the weight is below
  // SlopeMinAngle / SlopeMaxAngle.
  void CutSmallSlope();
  // The riding update's lean and suspension when no stance drives them.
  void RideFree(float dt, int32_t highest);
  // Layers 1 and 2 of the idle with the static steering clip.
  void IdleSteer(float dt);
  // The other vehicle's position in this vehicle's frame.
  cVector3 ToVehicleFrame(const cVector3& position) const;
};

class DirtBikeRiderAnimManager : public BikeRiderAnimManager {
 public:
  static const BikeClipTable kDirtClips;

  explicit DirtBikeRiderAnimManager(RiderAnimInputs* player);
  ~DirtBikeRiderAnimManager() override = default;

  // The slope from the forward direction, without the power slide.
  void SmoothSlope(float dt) override;
  void StepSlope(float dt) override;
};
