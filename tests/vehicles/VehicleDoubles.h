// Test doubles for the vehicle bases: a handling model whose pose, contacts
// and crash state a test sets per substep; a vehicle kind whose predicates
// answer what the test scripts, run by the real TrickVehicle; a player that
// records every call it receives; game services with viewports and respot
// points; and a fixture that sizes the object lists and installs them.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "core/shell/Shell.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

namespace vehicles_test {

// The length of one 60 Hz physics step, about 0.0167 s; Substep() passes it to PostPhysicsAlways.
constexpr float kSubstep = 1.0f / 60.0f;
// Radians per degree, for calls such as RotationY(90.0f * kDegrees), which passes about 1.5708.
constexpr float kDegrees = 3.14159265f / 180.0f;

// One log shared by the player, the services and the vehicle, so that a
// test can check the order of calls across them.
using CallLog = std::vector<std::string>;

// Returns the lines that begin with the prefix, in log order. The match is anchored at the start,
// so "Combo" does not find "EndCombo 3", but it is plain text, so "Event 1" also finds "Event 12
// 0". An empty prefix returns the whole log.
inline std::vector<std::string> Matching(const CallLog& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

// Nothing is simulated here: pose, velocity and contact counts stay as the test last wrote them,
// and the vehicle code reads them through the cPhysicalObject base or the two overrides.
class StubModel : public cPhysicalObject {
 public:
  StubModel() { OnGround(); }
  // Separate from mLinearVelocity: writing one does not change the other, so a test must set the
  // one that the code under test reads.
  const cVector3& GetLocalVelocity() const override { return mLocalVelocity; }
  int32_t GetGroundContactCount() override { return mWheelContacts; }

  // Four wheels down, nothing else touching.
  void OnGround() { SetContacts(4, 0, false); }
  void InAir() { SetContacts(0, 0, false); }
  // bodyContacts goes into both the total and the world count, so each scripted body contact
  // counts as one with the world. Only counters change; no BodyContact is linked into the model's
  // list.
  void SetContacts(int32_t wheels, int32_t bodyContacts, bool touched) {
    mWheelContacts = wheels;
    mContactCount = bodyContacts;
    mWorldContactCount = bodyContacts;
    mbSupported = touched ? 1u : 0u;
  }
  // A substep's motion: the previous pose is kept.
  void Pose(const cMatrix33& rotation, const cVector3& position) {
    // The old pose has to be saved before the new one is written, otherwise both would hold the
    // new pose and the substep would show no motion.
    mPrevPosition = mPosition;
    mPrevRotation = mRotation;
    mRotation = rotation;
    mPosition = position;
  }

  cVector3 mLocalVelocity{0.0f, 0.0f, 0.0f};
  int32_t mWheelContacts = 0;
};

// Calls that act on the player are logged through Note, while plain queries return the public
// fields below and stay silent. Tests can therefore compare the whole log with an expected
// sequence without listing every question the vehicle asked.
class RecordingPlayer : public VehiclePlayer {
 public:
  explicit RecordingPlayer(CallLog* log) : mpLog(log) {}

  bool HasDriver() override { return mbHasDriver; }
  // Overwrites the caller's whole block with mDriverControls, the air-trick slot included; dt is
  // not used.
  void RunDriver(float dt, VehicleControls& controls) override {
    Note("RunDriver");
    controls = mDriverControls;
  }
  bool IsCameraSwitchDown() override { return mbCameraSwitch; }
  void SnapshotDriver() override { Note("SnapshotDriver"); }
  int32_t GetControllerType() override { return mControllerType; }
  int32_t GetPlayerIndex() override { return mIndex; }
  int32_t GetPadPort() override { return mPadPort; }
  float GetImpactTimer() override { return mImpactTimer; }
  bool IsRaceFinished() override { return mbRaceFinished; }
  void GetStoredControls(StoredControls& out) override { out = mStored; }

  // The attempt is logged before the answer, so a trick refused through mbAcceptTricks still
  // appears in the log.
  int32_t BeginTrick(int32_t trickId) override {
    Note("BeginTrick " + std::to_string(trickId));
    return mbAcceptTricks ? 1 : 0;
  }
  void EndCombo(int32_t trickId) override { Note("EndCombo " + std::to_string(trickId)); }
  void CloseTrick() override { Note("CloseTrick"); }
  bool IsInAir() override { return mbInAir; }
  // Also switches the state that IsInAir reports, so a take-off seen in one substep is still in
  // force in the next; OnLanded switches it back.
  void OnTakeOff() override {
    Note("OnTakeOff");
    mbInAir = true;
  }
  void OnLanded() override {
    Note("OnLanded");
    mbInAir = false;
  }
  // The log words differ from the method names here: this one writes "Flip" and ScoreRotation
  // writes "Spin", and tests have to search for those.
  void UpdateGroundTrick() override { Note("Flip"); }
  void ScoreRotation() override { Note("Spin"); }
  void AddHalfTurn() override { Note("HalfTurn"); }
  void ResetCounters() override { Note("ResetCounters"); }
  int32_t GetCurrentComboKind() override { return mComboKind; }
  void AddComboScore(int32_t kind, int32_t textId, int32_t points) override {
    Note("Combo " + std::to_string(kind) + " " + std::to_string(textId) + " " + std::to_string(points));
    // Remembered so that GetCurrentComboKind answers with the latest kind. Neither EndCombo nor
    // CloseTrick sets it back to -1; a test that needs that does it itself.
    mComboKind = kind;
  }
  void FireEvent(int32_t event, int32_t value) override {
    Note("Event " + std::to_string(event) + " " + std::to_string(value));
  }
  bool HasRider() override { return mbHasRider; }
  bool IsRiderRagdoll() override { return mbRagdoll; }
  cPhysicsBody* GetRiderBody() override { return mpRiderBody; }
  void HandleRespotRequest(float) override { Note("RespotRequest"); }
  bool RiderHasVehicleClip() override { return mbVehicleClip; }
  bool IsRiderAnimatingVehicle() override { return mbAnimatingVehicle; }
  // Both outputs are written even when the answer is false, so only the return value tells whether
  // the bone drives the vehicle.
  bool GetVehicleRootBone(cVector3& position, cQuat& rotation) override {
    position = mRootBonePosition;
    rotation = mRootBoneRotation;
    return mbAnimatingVehicle;
  }
  // Without a rider the answer is -1, whatever mAnimState holds.
  int32_t GetRiderAnimState() override { return mbHasRider ? mAnimState : -1; }
  float GetRiderClipVehicleValue() override { return mClipVehicleValue; }

  void Note(const std::string& line) {
    if (mpLog != nullptr) mpLog->push_back(line);
  }

  // Borrowed, not owned: the log must outlive the player. Null is allowed and turns logging off.
  CallLog* mpLog;
  bool mbHasDriver = true;
  VehicleControls mDriverControls;
  bool mbCameraSwitch = false;
  int32_t mControllerType = kControllerPad;
  // Tests set -1 to stand for a player that is not set up yet.
  int32_t mIndex = 0;
  int32_t mPadPort = 0;
  float mImpactTimer = 0.0f;
  bool mbRaceFinished = false;
  StoredControls mStored;
  bool mbAcceptTricks = true;
  bool mbInAir = false;
  int32_t mComboKind = -1;
  bool mbHasRider = false;
  bool mbRagdoll = false;
  cPhysicsBody* mpRiderBody = nullptr;
  bool mbVehicleClip = false;
  bool mbAnimatingVehicle = false;
  cVector3 mRootBonePosition{0.0f, 0.0f, 0.0f};
  cQuat mRootBoneRotation{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t mAnimState = 0;
  float mClipVehicleValue = 0.0f;
};

// What the kind answers this substep.
struct Script {
  bool mWheelie = false;
  bool mStoppie = false;
  bool mBicycle = false;
  bool mWallRide = false;
  bool mGrind = false;
  bool mPoweringDown = false;
  bool mPowersliding = false;
  bool mTurbo = false;
  bool mSuperNitro = false;
  bool mEventA = false;
  bool mEventB = false;
  bool mEventC = false;
  bool mEventD = false;
  bool mEventE = false;
  int32_t mTrickPoseFlag = 0;
  float mVibration = 0.0f;
  // Decides whether GetModelRecord hands out mHalfPipe at all; filling the four floats alone has
  // no effect.
  bool mInHalfPipe = false;
  float mHalfPipe[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Each slot starts at -1, meaning empty. The list has eight entries: with a larger
  // kAirTrickSlots the added slots would start at 0 instead, and with a smaller one this would not
  // compile.
  int32_t mAirTricks[Vehicle::kAirTrickSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The model lives in a base made before the vehicle base.
struct StubModelHolder {
  StubModel mModel;
};

// One recorded UpdateRide call. The controls are held by value, so later changes to the caller's
// block cannot alter what the test checks.
struct RideCall {
  VehicleControls mControls;
  float mDt;
  int32_t mFromInput;
  int32_t mReverse;
};

// Bases are built in the order listed, so StubModelHolder must stay first: TrickVehicle receives
// the address of mModel in its constructor and needs a finished object behind it. The order also
// destroys the model after the vehicle base. The holder is a private base, so tests reach the
// model through Model().
class ScriptedVehicle : private StubModelHolder, public TrickVehicle {
 public:
  ScriptedVehicle(VehiclePlayer* player, CallLog* log) : TrickVehicle(kEntityKindTrickVehicle, &mModel), mpLog(log) {
    // Player and volume are connected in the constructor's body because mVolume is a member and
    // does not exist yet while the TrickVehicle base is being built.
    SetPlayer(player);
    AttachCollisionVolume(mVolume);
  }

  StubModel& Model() { return mModel; }

  void PlayerUpdate(float) override {}
  // Only records its arguments and leaves the model alone, so a test sees exactly what the base
  // class passed on after its locks, cuts and clamps.
  void UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverse) override {
    mRides.push_back({controls, dt, fromInput, reverse});
  }
  // Keeps the pose in mPlacedAt and mPlacedOrientation; the model itself is not moved.
  void PlaceForRespot(const cVector3& position, const cMatrix33& orientation) override {
    Note("PlaceForRespot");
    mPlacedAt = position;
    mPlacedOrientation = orientation;
  }
  void Activate() override {
    // Noted before the base runs, so this entry precedes whatever the base may log.
    Note("Activate");
    TrickVehicle::Activate();
  }
  int32_t GetTrickPoseFlag() override { return mScript.mTrickPoseFlag; }
  // A slot below 0, or at kAirTrickSlots and beyond, answers kNoAirTrick without touching the
  // array.
  int32_t GetAirTrick(int32_t slot) override {
    return slot >= 0 && slot < kAirTrickSlots ? mScript.mAirTricks[slot] : kNoAirTrick;
  }
  bool IsTurboActive() override { return mScript.mTurbo; }
  // The four floats are copied as bit patterns, not converted to integers, so the reader gets the
  // same float values back by copying the words. When the answer is false, the record is left as
  // it was.
  bool GetModelRecord(uint32_t record[4]) override {
    if (mScript.mInHalfPipe) std::memcpy(record, mScript.mHalfPipe, sizeof(mScript.mHalfPipe));
    return mScript.mInHalfPipe;
  }
  bool IsSuperNitro() override { return mScript.mSuperNitro; }
  bool IsGrinding() override { return mScript.mGrind; }
  bool IsPowersliding() override { return mScript.mPowersliding; }
  bool IsPoweringDown() override { return mScript.mPoweringDown; }
  bool IsWheelie() override { return mScript.mWheelie; }
  bool IsStoppie() override { return mScript.mStoppie; }
  bool IsBicycle() override { return mScript.mBicycle; }
  bool IsGroundEventA() override { return mScript.mEventA; }
  bool IsGroundEventB() override { return mScript.mEventB; }
  bool IsGroundEventC() override { return mScript.mEventC; }
  bool IsGroundEventD() override { return mScript.mEventD; }
  bool IsGroundEventE() override { return mScript.mEventE; }
  bool IsWallRiding() override { return mScript.mWallRide; }
  float GetVibrationStrength() override { return mScript.mVibration; }

  // One substep of the tracker.
  void Substep() { PostPhysicsAlways(kSubstep); }

  void Note(const std::string& line) {
    if (mpLog != nullptr) mpLog->push_back(line);
  }

  CallLog* mpLog;
  Script mScript;
  VehicleCollisionVolume mVolume;
  std::vector<RideCall> mRides;
  cVector3 mPlacedAt{0.0f, 0.0f, 0.0f};
  cMatrix33 mPlacedOrientation{};
};

// The name only serves the log: a point called "near" writes "RespotMessage near", which tells a
// test which point was chosen.
class FakeRespotPoint : public RespotPoint {
 public:
  FakeRespotPoint(CallLog* log, std::string name, const cVector3& position, const cMatrix33& orientation)
      : mpLog(log), mName(std::move(name)), mPosition(position), mOrientation(orientation) {}
  void GetRespotTransform(cVector3& position, cMatrix33& orientation) override {
    position = mPosition;
    orientation = mOrientation;
  }
  void SendRespotMessage() override { mpLog->push_back("RespotMessage " + mName); }

  CallLog* mpLog;
  std::string mName;
  cVector3 mPosition;
  cMatrix33 mOrientation;
  // Read by FindNearestRespotPoint only; a lookup by id returns a disabled point too.
  bool mbEnabled = true;
};

// Tests fill this by position, as in {&mPlayer, id, 1, 0}, so the order of the fields matters.
struct FakeViewport {
  VehiclePlayer* mpPlayer = nullptr;
  uint32_t mVehicleId = 0;
  int32_t mCamera = 0;
  int32_t mResets = 0;
};

class FakeServices : public VehicleServices {
 public:
  // Installs itself as the global services for as long as it lives. The destructor sets the global
  // to null rather than to an earlier object, so two of these must not overlap.
  explicit FakeServices(CallLog* log) : mpLog(log) { SetVehicleServices(this); }
  ~FakeServices() override { SetVehicleServices(nullptr); }

  int32_t GetParticipantCount() override { return mParticipants; }
  float GetFrameTime() override { return mFrameTime; }
  int32_t GetViewportCount() override { return static_cast<int32_t>(mViewports.size()); }
  // The index is not checked here or in the other viewport calls; v must be below
  // GetViewportCount().
  VehiclePlayer* GetViewportPlayer(int32_t v) override { return mViewports[v].mpPlayer; }
  uint32_t GetViewportVehicleId(int32_t v) override { return mViewports[v].mVehicleId; }
  int32_t GetFollowCamera(int32_t v) override { return mViewports[v].mCamera; }
  void SetFollowCamera(int32_t v, int32_t camera) override {
    mpLog->push_back("SetFollowCamera " + std::to_string(v) + " " + std::to_string(camera));
    mViewports[v].mCamera = camera;
  }
  void ResetCameras(int32_t v) override {
    mpLog->push_back("ResetCameras " + std::to_string(v));
    ++mViewports[v].mResets;
  }
  // Each call overwrites the stored box, so after several calls only the last one can be checked.
  void ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                   uint32_t mask) override {
    mpLog->push_back("ClearRegion");
    mClearCentre = centre;
    mClearAxes = orientation;
    mClearExtents = halfExtents;
    mClearMask = mask;
  }
  bool IsVibrationEnabled() override { return mbVibration; }
  bool IsGamePaused() override { return mbPaused; }
  // Strengths pile up in call order, but only the port of the last call is kept.
  void SetPadVibration(int32_t port, float strength) override {
    mVibrations.push_back(strength);
    mVibrationPort = port;
  }
  RespotPoint* FindRespotPoint(uint32_t id) override {
    auto found = mPoints.find(id);
    return found != mPoints.end() ? found->second : nullptr;
  }
  // Compares squared distances, which gives the same winner without a square root. The map is
  // walked by rising id and the test is a strict "less than", so of two equally distant points the
  // lower id wins. With no enabled point the result is null.
  RespotPoint* FindNearestRespotPoint(const cVector3& position) override {
    FakeRespotPoint* best = nullptr;
    float bestDistance = 0.0f;
    for (auto& [id, point] : mPoints) {
      if (!point->mbEnabled) continue;
      const float d = (point->mPosition - position).LengthSquared();
      // The null check lets the first enabled point in; without it no distance could be less than
      // the starting 0.
      if (best == nullptr || d < bestDistance) {
        best = point;
        bestDistance = d;
      }
    }
    mNearestFrom = position;
    return best;
  }

  CallLog* mpLog;
  // Two participants keep the one-player start delay out of tests that do not ask for it.
  int32_t mParticipants = 2;
  float mFrameTime = 0.0f;
  std::vector<FakeViewport> mViewports;
  cVector3 mClearCentre{0.0f, 0.0f, 0.0f};
  cMatrix33 mClearAxes{};
  cVector3 mClearExtents{0.0f, 0.0f, 0.0f};
  uint32_t mClearMask = 0;
  bool mbVibration = true;
  bool mbPaused = false;
  std::vector<float> mVibrations;
  int32_t mVibrationPort = -1;
  // The points are borrowed: the test owns them and must keep them alive while they are listed
  // here.
  std::map<uint32_t, FakeRespotPoint*> mPoints;
  cVector3 mNearestFrom{0.0f, 0.0f, 0.0f};
};

// Object lists at their default sizes, the services, a player and its
// vehicle; switches and flags back to their defaults afterwards.
class VehicleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists come before the vehicle, and TearDown deletes the vehicle before shutting them
    // down. If this assertion fails, SetUp returns with mpVehicle still null, which delete
    // accepts.
    ASSERT_TRUE(ObjectList::InitDefaults());
    mpVehicle = new ScriptedVehicle(&mPlayer, &mLog);
  }
  void TearDown() override {
    delete mpVehicle;
    ObjectList::Shutdown();
    ResetFeatureFlags();
    ResetDebugSwitches();
    EnableCrash = 1;
  }

  ScriptedVehicle& V() { return *mpVehicle; }
  StubModel& M() { return mpVehicle->Model(); }

  // Declared first because the services, the player and the vehicle all hold a pointer to it;
  // members are destroyed in reverse order, so the log goes last.
  CallLog mLog;
  FakeServices mServices{&mLog};
  RecordingPlayer mPlayer{&mLog};
  ScriptedVehicle* mpVehicle = nullptr;
};

}  // namespace vehicles_test
