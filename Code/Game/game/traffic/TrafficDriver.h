// The AI drivers of traffic cars. While its car is on the road a driver
// moves it kinematically along the road's path in 0.3 s steps, easing its
// pose between the two ends of each step, at a speed that eases towards a
// target the traffic manager lowers. A hit hands the car to the physics;
// once it has come to rest the driver waits, then drives back onto the
// road along a short path of its own, or gives up and has the car respawned
// out of sight.
//
// Rules:
// - States: 0 driving, 1 tumbling (free body), 2 knocked (at rest), 3
//   recovering, 4 abandoned (waits unseen for a respawn).
// - Speeds are metres per second; times seconds.
// - The rejoin walk over the road stops after one travel length, so a
//   looping road cannot keep it walking for ever.
// - The draws of the still-stopped sound come from the drivers' own
//   generator, never reseeded.
// - Main thread only: from the manager's frame and substep work and from
//   the car body's integration.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"

class Path;
class PathFollower;
class TrafficCarSlot;

class TrafficDriverBase {
 public:
  virtual ~TrafficDriverBase();
  virtual void BeginFrame() = 0;
  virtual void CapSpeed(float dt) = 0;
  virtual void SmoothSpeed(float dt) = 0;
  // True when the driver placed the body itself this substep.
  virtual bool Update(float dt) = 0;
  virtual void Follow(float size, float gap) = 0;
  virtual bool RespawnAtStart() = 0;
  virtual bool RespawnFree() = 0;
  virtual int32_t GetState() const = 0;
  virtual cVector3 GetDriverPosition() const = 0;
  virtual cMatrix33 GetDriverOrientation() const = 0;
  // Bit 1: the stopped sound played; bit 2: the still-stopped sound.
  virtual uint32_t AnnounceStops(const cVector3& position);
};

class TrafficDriver : public TrafficDriverBase {
 public:
  enum State : int32_t { kDriving = 0, kTumbling = 1, kKnocked = 2, kRecovering = 3, kAbandoned = 4 };

  static constexpr float kCruiseSpeed = 13.408334f;   // 30 mph
  static constexpr float kRejoinSpeed = 6.704167f;    // 15 mph
  static constexpr float kRespawnSpeed = 3.3520834f;  // 7.5 mph
  static constexpr float kCrawlSpeed = 3.128611f;     // 7 mph: slower than this is a stop
  static constexpr float kOpenTarget = 99999.0f;
  static constexpr float kStepTime = 0.3f;
  static constexpr float kUnseenWait = 5.0f;
  static constexpr float kKnockedLimit = 15.0f;
  static constexpr float kAbandonedWait = 2.0f;
  static constexpr float kNearPlayerSquared = 200.0f;
  static constexpr float kRejoinReach = 10.0f;
  static constexpr float kRejoinAngle = 0.61086524f;  // 35 degrees
  static constexpr float kRespawnClearance = 20.0f;
  static constexpr float kRespawnStep = 5.0f;
  static constexpr float kStillStoppedSpeed = 6.436f;
  static constexpr float kStillStoppedChance = 0.98f;
  static constexpr int32_t kRejoinNodes = 5;

  explicit TrafficDriver(TrafficCarSlot* slot);
  ~TrafficDriver() override;
  TrafficDriver(const TrafficDriver&) = delete;
  TrafficDriver& operator=(const TrafficDriver&) = delete;

  void Reset();

  void BeginFrame() override;
  void CapSpeed(float dt) override;
  void SmoothSpeed(float dt) override;
  bool Update(float dt) override;
  void Follow(float size, float gap) override;
  bool RespawnAtStart() override;
  bool RespawnFree() override;
  int32_t GetState() const override { return mState; }
  cVector3 GetDriverPosition() const override { return cVector3(0.0f, 0.0f, 0.0f); }
  cMatrix33 GetDriverOrientation() const override { return kMatrix33Identity; }
  uint32_t AnnounceStops(const cVector3& position) override;

  // True without viewports, or when the car's impostor is outside every
  // viewport's view.
  bool IsUnseen() const;

  // The drivers' shared generator (tests put it back at its start).
  static cRandom& GetRandom();

  TrafficCarSlot* mpSlot;
  float mTargetSpeed;
  float mSpeed;
  uint32_t mbRejoining;
  int32_t mRejoinCheck;  // -1 to decide, 0 no, 1 yes
  Path* mpRejoinPath;
  PathFollower* mpRejoinFollower;
  cVector3 mRejoinPoints[3];
  float mRejoinDistance;
  float mKnockedTime;
  float mUnseenTime;
  int32_t mState;
  cVector3 mPosition;
  cMatrix33 mOrientation;
  cVector3 mVelocity;
  float mAbandonedTime;
  float mStepTimer;
  cQuat mTargetOrientation;
  cVector3 mNextPosition;
  cQuat mCurrentOrientation;
  cVector3 mPreviousPosition;
  uint32_t mbFirstStep;
  float mPreviousTarget;

 private:
  void UpdateCollisionState();
  void CopyFromBody();
  bool Drive(float dt);
  bool Recover(float dt);
  bool CanRejoin();
  bool FindRejoinPoint(const cVector3& position);
  void BuildRejoinPath();
  void FinishRejoin();
  void ClearRejoinPoints();
  // The reset shared by the two respawns: speeds, state, times, pose.
  void ResetForRespawn(float target, float speed);
  // Puts the car at the slot's distance on its road, at rest.
  void PlaceAfterRespawn(float distance);
  // Another car on the same road within 20.0 of the distance?
  bool IsRoadTaken(float distance) const;
};
