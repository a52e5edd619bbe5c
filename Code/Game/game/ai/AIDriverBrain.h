// AIDriverBrain: the mind of an AI racer. It follows a looping path of a
// path group, precomputes how sharply the course turns and how fast its
// vehicle class may take each turn, keeps near the leading human with a
// catch-up factor, handles the start, the finish and getting stuck, looks
// at the other racers to pick a lane, and turns all of it into the same
// control values a pad would give (Drive).
//
// AIRaceServices: what a brain reads of its racer, the other racers and
// the race, and the few things it does to them (respot, boost). The game
// installs the session's; tests install a world of their own.
//
// Rules:
// - A brain follows nothing until SetPath succeeds: a path group without
//   paths and a path of no length are refused (said once), and the brain
//   then leaves the controls at 0.
// - Personalities and air tricks come from one generator shared by every
//   brain (BrainRandom), so a session's racers follow from the order in
//   which they are made.
// - Speeds are metres per second; path speeds and speed curves are in mph,
//   converted with kMetresPerMph (kept as the game has it, not the exact
//   0.44704).
// - Main thread only; Think and Drive allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"

class AIDriver;
class AIDriverBrain;
class Path;
class PathFollower;
class cPathGroupEntity;

// One racer as a brain sees it.
struct AIRacerState {
  int32_t mControllerType = 0;  // 0: empty slot; 2 AI
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;  // rows: x axis, up, forward
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  int32_t mWheelsOnGround = 0;
  bool mbCrashed = false;
  // The race tracker: 0 none, 1 created, 2 racing, 3 finished; laps
  // completed; place (1 first).
  int32_t mTrackerState = 0;
  int32_t mLap = 0;
  int32_t mPlace = 999;
  int32_t mVehicleClass = 0;
  int32_t mRiderIndex = -1;  // the selection's rider index
  const AIDriverBrain* mpBrain = nullptr;
};

class AIRaceServices {
 public:
  static constexpr int32_t kMaxRacers = 6;
  // The six catch-up settings, in the order of their script functions.
  enum Setting : int32_t {
    kMinCatchup,
    kMaxCatchup,
    kDevilsMinCatchup,
    kDevilsMaxCatchup,
    kMaxDist2FinishDiff,
    kAIDist2FinishAddon,
    kSettingCount
  };
  virtual ~AIRaceServices();
  virtual int32_t GetHumanCount();
  virtual int32_t GetOtherCount();
  // False for an empty slot.
  virtual bool GetRacer(int32_t slot, AIRacerState* out);
  // Seconds; the race's laps.
  virtual float GetRaceClock();
  virtual int32_t GetLapCount();
  // The counter of the racer's current lap record grows by one.
  virtual void CountRespot(int32_t slot);
  // Player::RequestRespot (an AI player respots at once).
  virtual void RequestRespot(int32_t slot);
  // RequestRespot with the vehicle put at this pose rather than at the
  // level's respot point (by default just RequestRespot).
  virtual void RespotAt(int32_t slot, const cVector3& position, const cMatrix33& orientation);
  virtual void ApplyBoostImpulse(int32_t slot, float strength);
  // -1.0 while a script has not set it.
  virtual float GetSetting(int32_t setting);
  // Seconds a crash lasts before the respot.
  virtual float GetMinCrashRespotTime();
};
// null puts the session's back.
void SetAIRaceServices(AIRaceServices* services);
AIRaceServices& GetAIRaceServices();
// The brains' shared generator.
cRandom& BrainRandom();

class AIDriverBrain {
 public:
  static constexpr float kMetresPerMph = 0.44694445f;
  static constexpr float kTwentyMph = 8.938889f;
  static constexpr int32_t kLanes = 20;
  static constexpr int32_t kMaxRecords = 10;
  static constexpr int32_t kCurveSamples = 16;
  static constexpr int32_t kDevilRiderIndex = 16;
  static constexpr float kStartPhase = 7.0f;  // seconds of race clock
  // Stored positions of the driver's control values.
  static constexpr int32_t kThrottle = 0;
  static constexpr int32_t kBrake = 1;
  static constexpr int32_t kSteerLeft = 2;
  static constexpr int32_t kSteerRight = 3;
  static constexpr int32_t kLeanForward = 5;
  static constexpr int32_t kLeanBack = 6;

  struct OpponentRecord {
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    cVector3 mVelocity{0.0f, 0.0f, 0.0f};
    float mLateral = 0.0f;
    uint32_t mbBehind = 0;
    uint32_t mbHuman = 0;
  };

  // slot: the racer's player slot (the driver's player).
  AIDriverBrain(AIDriver* driver, int32_t slot);
  ~AIDriverBrain();
  AIDriverBrain(const AIDriverBrain&) = delete;
  AIDriverBrain& operator=(const AIDriverBrain&) = delete;

  void Init();
  void Reset();
  // A path of the group, drawn from the shared generator; false (refused)
  // for a group without paths or a path of no length.
  bool SetPath(const cPathGroupEntity* group);
  // The path itself (path index 0); false when refused.
  bool SetPathDirect(const Path* path);
  void SetGridPosition(float grid) { mGridPosition = grid; }
  // dt: seconds.
  void Think(float dt);
  // controls: the driver's 33 values; stunt: its stunt direction.
  void Drive(float dt, float* controls, int32_t* stunt);
  void ResetAfterRespot();
  bool IsDevilRider();

  // ---- Path ----
  void AdvanceAlongPath(float d);
  // Returns the best offset (from the window's start, or the path start).
  float FindNearestPathDistance(float step, bool windowed, const cVector3& position, bool probeOnly);
  void BuildSpeedProfile();
  static float TurnSharpness(const cVector3& a, const cVector3& b, const cVector3& c);
  // Arc length from the path start to the path distance d.
  float GetTravelDistance(float d) const;
  cVector3 GetPathPoint(float ahead, float lateral);
  float GetLateralPosition(const cVector3& position);

  // ---- Pace and race ----
  void UpdateTargetSpeed();
  void UpdateCatchUp(float dt);
  void RaceStartSetup();
  void ReadCatchUpSettings();
  void CheckStuck();

  // ---- Opponents, line and controls ----
  void ScanOpponents();
  void UpdateLaneMap();
  void UpdateLateralOffset();
  void UpdateLookAheadPoints();
  void UpdateSteering();
  void UpdateAirPitch();
  void UpdateJumpBoost();
  int32_t ChooseAirTrick();
  bool CheckAvoidance();
  void ChooseAvoidSide();
  void GetStopControls(float* throttle, float* brake, float* steering) const;
  cVector3 WorldToVehicle(const cVector3& point) const;

  // ---- Fields, in order ----
  AIDriver* mpDriver;
  uint32_t mbRestartPending = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  float mSpeed = 0.0f;
  float mSpeedFraction = 0.0f;
  int32_t mWheelsOnGround = 0;
  float mBrakingDistance = 0.0f;
  float mHalfWidthNegative = 0.0f;
  float mHalfWidthPositive = 0.0f;
  float mLateralPosition = 0.0f;
  float mAirborneTime = 0.0f;
  int32_t mDevilState = -1;
  float mTargetSpeed = 0.0f;
  float mSteeringDemand = 0.0f;
  float mAirPitchDemand = 0.0f;
  float mPreviousSteering = 0.0f;
  float mOutThrottle = 0.0f;
  float mOutBrake = 0.0f;
  float mOutSteering = 0.0f;
  float mOutLean = 0.0f;
  float mTopSpeed = 0.0f;
  int32_t mWheelCount = 2;
  int32_t mPathIndex = -1;
  const cPathGroupEntity* mpPathGroup = nullptr;
  PathFollower* mpFollower = nullptr;
  float mPathDistance = 0.0f;
  float mSampleSpacing = 0.0f;
  cVector3 mLookAhead[2] = {};
  float mLookAheadDistance = 0.0f;
  int32_t mSampleCount = 0;
  float mLateralOffset = 0.0f;
  float mLateralOffsetTarget = 0.0f;
  cOwnedArray<float> mSharpness;
  cLookupCurve* mpSpeedCurve = nullptr;
  uint32_t mbRespotRequest = 0;
  float mStuckClock = 0.0f;
  cVector3 mStuckPosition{0.0f, 0.0f, 0.0f};
  uint32_t mbScanned = 0;
  int32_t mRecordCount = 0;
  uint32_t mbCloseAhead = 0;
  float mFollowSpeed = 999.0f;
  float mAvoidSpeed = 999.0f;
  int32_t mNearHuman = -1;
  int32_t mNearAI = -1;
  uint32_t mbFollowTargetHuman = 0;
  float mLastScanClock = -999.0f;
  OpponentRecord mRecords[kMaxRecords];
  uint32_t mLanes[kLanes] = {};
  uint32_t mbBoostUsed = 0;
  uint32_t mbAirTrickChosen = 0;
  int32_t mAirTrick = -1;
  float mCrashTime = 0.0f;
  float mFinishSlowDown = 0.0f;
  uint32_t mbStopped = 0;
  float mCatchUpTimer = 0.0f;
  float mCatchUpFactor = 1.0f;
  float mGridPosition = 0.0f;
  float mStartDelay = 0.0f;
  float mStartThrottleCap = 1.0f;
  float mMinCatchUp = 0.33f;
  float mMaxCatchUp = 1.0f;
  float mDevilMinCatchUp = 0.4f;
  float mDevilMaxCatchUp = 1.0f;
  float mMaxLead = 300.0f;
  float mLeadAllowance = 20.0f;

  int32_t GetSlot() const { return mSlot; }
  bool HasPath() const;

 private:
  void Release();
  // Top speed and wheel count of the racer's vehicle class.
  void ApplyVehicleClass();
  void ClearFrameValues();
  bool ReadSelf(AIRacerState* out) const;
  const Path* GetFollowedPath() const;
  float GetPathLength() const;
  float MaxFactor();
  // A follower of the brain's path at path distance d from the start.
  void PlaceAt(PathFollower& follower, float d) const;
  cVector3 SideOf(PathFollower& follower);
  // The racer goes back onto its path where the brain stands on it (not
  // the level's respot point, which may lie behind or through the gates),
  // facing along the path.
  void RespotOnPath();
  int32_t mSlot;
};
