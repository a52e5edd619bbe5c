// The owning player as the vehicles see it. Players live in the game
// library above this one: the player installs itself here by deriving from
// VehiclePlayer and being handed to its vehicle (TrickVehicle::SetPlayer).
//
// Rules:
// - Every operation has a neutral body (no driver, no rider, tricks
//   refused, nothing counted), so a player answers only what it has.
// - Trick ids are those of the trick table; event numbers are the player's
//   events (13, 15, 29 to 32 and 34 come from here).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"

class cPhysicsBody;
struct VehicleControls;

// What the cameras read of a player's vehicle in one frame.
struct CameraVehicleView {
  cVector3 mPosition{0.0f, 0.0f, 0.0f};  // the vehicle entity's
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  cVector3 mBodyPosition{0.0f, 0.0f, 0.0f};  // its physics body's
  cMatrix33 mBodyOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  // The handling model: world velocity, velocity in its ground frame.
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mLocalVelocity{0.0f, 0.0f, 0.0f};
  int32_t mContactWord = 0;
  int32_t mbCrashed = 0;
  int32_t mbRideFlag = 0;
  float mTurboAmount = 0.0f;
  // The half-pipe record, valid while mbInHalfPipe.
  int32_t mbInHalfPipe = 0;
  float mHalfPipe[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const char* mpCameraSettingsName = "default";
};

// The control record a player keeps for a vehicle without a control source.
struct StoredControls {
  float mThrottle = 0.0f;  // 0..1
  float mBrake = 0.0f;     // 0..1
  float mSteer = 0.0f;     // -1 (left) .. 1
  float mLean = 0.0f;      // -1 (back) .. 1
  float mButton = 0.0f;    // the fifth value: control word 9
  int32_t mbReverse = 0;
};

class VehiclePlayer {
 public:
  // Controller types.
  static constexpr int32_t kControllerPad = 1;
  static constexpr int32_t kControllerAI = 2;
  static constexpr int32_t kControllerNone = 3;
  // Player events fired by the vehicles.
  static constexpr int32_t kEventGroundEventD = 13;
  static constexpr int32_t kEventWheelieHeld = 15;
  static constexpr int32_t kEventGroundEventC = 29;
  static constexpr int32_t kEventGroundEventA = 30;
  static constexpr int32_t kEventGroundEventE = 31;
  static constexpr int32_t kEventPowerslide = 32;
  // The player sends its ground-turn counter with it and clears it.
  static constexpr int32_t kEventGroundTurns = 34;
  // The combo-entry kind of a powerslide.
  static constexpr int32_t kComboKindPowerslide = 8;

  virtual ~VehiclePlayer();

  // ---- Driver ----
  virtual bool HasDriver();
  // Lets the driver make this step's controls (it clears its state and runs
  // its update for dt seconds) and copies its control block into controls.
  virtual void RunDriver(float dt, VehicleControls& controls);
  virtual bool IsCameraSwitchDown();
  // The driver keeps this frame's controls as the previous ones.
  virtual void SnapshotDriver();

  // ---- The player ----
  virtual int32_t GetControllerType();  // 0 until known
  virtual int32_t GetPlayerIndex();     // -1 until the player is set up
  virtual int32_t GetPadPort();         // -1 for none
  virtual float GetImpactTimer();       // seconds, positive after a smash
  virtual bool IsRaceFinished();        // has a race tracker in state 3
  virtual void GetStoredControls(StoredControls& out);
  // The balance meter's value; -2.0 while no wheelie, stoppie or other
  // ground trick is open.
  virtual float GetBalanceValue();

  // ---- Tricks, combos, rotations and events ----
  // Non-zero when the trick was opened as an entry of the combo.
  virtual int32_t BeginTrick(int32_t trickId);
  // Ends and tallies the combo when its current entry is that trick.
  virtual void EndCombo(int32_t trickId);
  virtual void CloseTrick();
  virtual bool IsInAir();
  virtual void OnTakeOff();
  virtual void OnLanded();
  // One flip (a half turn about the side axis).
  virtual void UpdateGroundTrick();
  // One spin (a half turn about the vertical axis).
  virtual void ScoreRotation();
  // One ground half turn.
  virtual void AddHalfTurn();
  virtual void ResetCounters();
  // The kind of the current combo entry, -1 without one.
  virtual int32_t GetCurrentComboKind();
  // A scored item: its kind, the string id of its text, its points.
  virtual void AddComboScore(int32_t kind, int32_t textId, int32_t points);
  virtual void FireEvent(int32_t event, int32_t value);
  // A combo is open; a trick of it is running; the current combo entry's
  // trick id (-1 without one).
  virtual bool IsComboOpen();
  virtual bool IsTrickRunning();
  virtual int32_t GetCurrentComboTrick();
  // Starts a stunt pose; non-zero when it started.
  virtual int32_t StartStuntTrick(int32_t trickId);
  // The player's state word, set while a stunt pose holds.
  virtual int32_t GetStateWord();
  virtual void ClearStateWord();
  // The player lets its rider's bail control crash the model.
  virtual void SetBailAllowed(bool allowed);
  virtual bool IsDrunk();
  virtual bool IsAlwaysNitro();
  // The wheels leave the ground's effects for the fire trail (the
  // vehicle's aftertouch, or the special variant).
  virtual bool IgnoresGroundContact() const;
  // The player's entry of the game setup (16: ridden from this console).
  virtual int32_t GetSetupEntry();

  // ---- The rider ----
  virtual bool HasRider();
  virtual bool IsRiderRagdoll();
  // The rider's body, never collided with by its own vehicle; null without.
  virtual cPhysicsBody* GetRiderBody();
  // The rider's respot-and-bail request for dt seconds.
  virtual void HandleRespotRequest(float dt);
  // The rider's animation has a vehicle clip in its current state.
  virtual bool RiderHasVehicleClip();
  // The rider's animation drives the vehicle skeleton.
  virtual bool IsRiderAnimatingVehicle();
  // Bone 0 of the vehicle skeleton in the model's frame; false without a
  // rider animating the vehicle.
  virtual bool GetVehicleRootBone(cVector3& position, cQuat& rotation);
  // The rider's animation state, -1 without a rider.
  virtual int32_t GetRiderAnimState();
  // The current clip's vehicle value.
  virtual float GetRiderClipVehicleValue();
  // The rider is in a ragdoll blend (bailing).
  virtual bool IsRiderInSpecialAnimState();
  // The rider's bail switch (mbBailEnabled), copied from the model.
  virtual void SetRiderBailEnabled(bool enabled);
  // The rider's vehicle-animation flag: its clip turns the vehicle.
  virtual bool IsRiderVehicleAnimFlag();
  // The rider's box in the vehicle's body space; false without a rider.
  virtual bool GetRiderBox(cBBox& box);
  // A combo trick waits to start (mPendingComboTrick), or, during replay
  // playback, the animation manager blends a clip (blend mode 1).
  virtual bool IsRiderPendingComboTrick();

  // ---- What the cameras read and set ----
  // False without a vehicle.
  virtual bool GetCameraVehicleView(CameraVehicleView& out);
  // The driver's action value (0 without a driver); its reset.
  virtual float GetDriverAction(int32_t action);
  virtual void ResetDriver();
  // Frozen by the game (Player::SetFrozen) and the roll it holds, degrees.
  virtual bool IsFrozen();
  virtual float GetFrozenRoll();
  virtual bool IsTrickInProgress();
  // The player pushes the bail camera with the pad.
  virtual void SetCameraMoving(bool moving);
  // The rider model's visibility flag (1 without a rider).
  virtual bool IsRiderVisible();
  virtual void SetRiderVisible(bool visible);
  // The rider has been thrown off (its bail flag).
  virtual bool IsRiderBailing();
  virtual bool IsRiderRagdollActive();
  // The rider's position and up axis; false without a rider.
  virtual bool GetRiderPose(cVector3& position, cVector3& up);
  // The rider's anchor; false without one.
  virtual bool GetRiderAnchor(cVector3& position, cMatrix33& orientation);
  // The centre of the rider's first collision sphere; false without.
  virtual bool GetRiderCollisionSphere(cVector3& centre);

  // ---- What the rider asks of its player ----
  // The rider id of the tuning rows, 1-based; 0 without a selection.
  virtual int32_t GetRiderId();
  // The player lets the rider's respot action bail a moving vehicle.
  virtual bool IsBailAllowed();
  // A driver action's value and this frame's press and hold (all 0 without
  // a driver or for an action outside 0 to 32).
  virtual void GetDriverAction(int32_t action, float* value, bool* pressed, bool* held);
  // The player gives up its run (a respot press in a race).
  virtual void Finish();
  // The replay shows the player's result.
  virtual void ShowResult();
  // The player's local flag (pad or no controller).
  virtual bool IsLocalPlayer();
};
