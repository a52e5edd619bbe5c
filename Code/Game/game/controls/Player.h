// Player: one participant of a level: a person on a controller port, an AI
// racer, or a participant without a driver. The session holds up to six in
// its slots; a player owns its driver, and its vehicle and rider through the
// world's lists; it steps them once a frame and announces what happens to
// it through its player events.
//
// Rules:
// - Vehicles come from a table by class that the vehicle kinds fill
//   (SetPlayerVehicleMaker, filled at start-up); a class without a maker
//   logs once and leaves no vehicle. The rider comes from the rider's maker
//   likewise.
// - The vehicle and the rider are world entities: the player never deletes
//   them, their lists reap them.
// - The HUD and the rider reach the player through installed operations
//   (PlayerHudOps, PlayerRiderOps); their neutral bases serve test hosts.
// - Its combos and its crashes are parts it owns (PlayerCombo,
//   PlayerCrash), reached through Combo() and Crash(); what the vehicles ask
//   of them goes through the player's VehiclePlayer face.
// - Every step tests the vehicle, rider and driver pointers before use.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "game/controls/ComboEntry.h"
#include "game/controls/PlayerCombo.h"
#include "game/controls/PlayerCrash.h"
#include "game/controls/PlayerEvents.h"
#include "vehicles/VehiclePlayer.h"

class Driver;
class RaceTracker;
class Rider;
class Vehicle;
class Player;

// Makes a vehicle of one class for the player: constructs it with the
// player and the low byte of the player number, loads it by name and
// resets it at the pose; null when it could not.
using PlayerVehicleMaker = Vehicle* (*)(Player& player, uint8_t playerNumber, const char* vehicleName,
                                        const cVector3& position, const cMatrix33& orientation);
// Classes 1..7; null removes the kind.
void SetPlayerVehicleMaker(int32_t vehicleClass, PlayerVehicleMaker maker);

// What the player asks of the rider, which the rider code installs. The
// default makes no rider and says so once.
class PlayerRiderOps {
 public:
  static constexpr int32_t kRagdollParts = 10;
  static constexpr int32_t kRagdollJoints = 9;

  virtual ~PlayerRiderOps();
  // A rider of the vehicle type for the player, its character loaded by
  // name at the position (flag 0), placed at the pose; null when none.
  virtual Rider* Make(Player& player, int32_t vehicleType, const char* riderName, const cVector3& position,
                      const cMatrix33& orientation);
  virtual void Update(Rider* rider, float dt);
  virtual void SetupAnimations(Rider* rider, Player& player, int32_t vehicleType);
  virtual bool GetPosition(const Rider* rider, cVector3* position);

  // ---- Tricks and respot; the defaults accept every trick and do nothing ----
  virtual bool CanStartTrick(Rider* rider, int32_t trickId);
  virtual void EndTrickAnimation(Rider* rider, int32_t trickId);
  virtual void StartStunt(Rider* rider, int32_t trickId);
  virtual void Respot(Rider* rider);
  // The animation state (-1 none) and the current clip's progress, 0..1.
  virtual int32_t GetAnimState(Rider* rider);
  virtual float GetClipProgress(Rider* rider);
  // The vehicle lets the rider land the pose it holds (state 11).
  virtual bool MayLandPose(Rider* rider);

  // ---- The rider's ragdoll; the defaults answer "no ragdoll" ----
  virtual bool IsRagdollActive(Rider* rider);
  virtual bool GetRagdollPosition(Rider* rider, cVector3* position);
  // Mean part speed, world units per second; 0 while inactive.
  virtual float GetRagdollAverageSpeed(Rider* rider);
  virtual bool IsRagdollTouchingWorld(Rider* rider);
  virtual float GetRagdollMaxVelocityDeltaSq(Rider* rider);
  // Parts (0..9) and joints (0..8) broken since the crash began, in the
  // ragdoll's order; the count written.
  virtual int32_t GetBrokenParts(Rider* rider, int32_t parts[kRagdollParts]);
  virtual int32_t GetBrokenJoints(Rider* rider, int32_t joints[kRagdollJoints]);
  // Greatest rise, longest air time (seconds), greatest horizontal distance
  // and greatest drop since the travel statistics were reset.
  virtual bool GetTravelStats(Rider* rider, float* rise, float* airTime, float* distance, float* drop);
};
void SetPlayerRiderOps(PlayerRiderOps* ops);
PlayerRiderOps& GetPlayerRiderOps();
// The rider's own operations (PlayerRider.cpp): the ops while none is set.
PlayerRiderOps& DefaultPlayerRiderOps();

// What the player asks of its viewport's HUD: the combo gauge, the screen
// fade's state, the results flag and the message slot. The HUD installs it;
// the default has no HUD (no gauge, fade state -1).
class PlayerHudOps {
 public:
  virtual ~PlayerHudOps();
  virtual bool HasComboGauge(int32_t viewport);
  virtual void StartCombo(int32_t viewport);
  virtual void ExtendCombo(int32_t viewport, int32_t amount);
  virtual void EndCombo(int32_t viewport, bool crashed);
  virtual bool IsComboShown(int32_t viewport);
  virtual void ClearComboShown(int32_t viewport);
  // The gauge's lost-combo flag at a bail.
  virtual void SetComboLost(int32_t viewport, bool lost);
  virtual void ResetCombo(int32_t viewport);
  virtual void UpdateCombo(int32_t viewport, float dt);
  // 0 idle, 1 fading out, 2 fading in, 3 faded; -1 without a HUD.
  virtual int32_t GetFadeState(int32_t viewport);
  virtual void FlagResults(int32_t viewport);
  virtual void ClearMessageSlot(int32_t viewport);
};
void SetPlayerHudOps(PlayerHudOps* ops);
PlayerHudOps& GetPlayerHudOps();

class Player : public VehiclePlayer {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  static constexpr int32_t kFirstVehicleClass = 1;
  static constexpr int32_t kLastVehicleClass = 7;
  static constexpr int32_t kClassATV = 1;
  static constexpr int32_t kClassMotorbike = 2;
  static constexpr int32_t kClassKart = 3;
  static constexpr int32_t kClassCar = 4;
  static constexpr int32_t kClassBonusCar = 7;
  static constexpr int32_t kClassVoviv = 5;
  static constexpr int32_t kClassTrike = 6;
  static constexpr int32_t kVehicleTypeMiniMoto = 11;
  static constexpr int32_t kRiderIndexNone = -1;
  // The drunk sway: step and limit from the squared speed.
  static constexpr float kSwayFactor = 0.1f;
  static constexpr float kSwayStepMin = 3.0f;
  static constexpr float kSwayStepMax = 10.0f;
  static constexpr float kSwayLimitMax = 40.0f;
  static constexpr float kNoMeter = -2.0f;
  // The speech kind of the drunk line.
  static constexpr int32_t kDrunkSpeechKind = 5;
  // The front end's play choice for multiplayer.
  static constexpr int32_t kPlayChoiceMultiplayer = 5;

  Player();
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- Set-up ----
  void Init(const char* vehicleName, int32_t vehicleClass, int32_t controllerType, int32_t port, int32_t playerNumber,
            const cVector3& startPosition, const cMatrix33& startOrientation);
  void ChangeVehicle(const char* vehicleName, int32_t vehicleClass, const cVector3& startPosition,
                     const cMatrix33& startOrientation);
  void AddRider(const char* riderName);
  void AddRiderByRef(const char* const* riderName);
  static int32_t VehicleTypeFromName(const char* vehicleName);
  void CreatePlayerVehicle(int32_t vehicleClass, const cVector3& startPosition, const cMatrix33& startOrientation);

  // ---- Frame steps (seconds) ----
  void Update(float dt);
  void UpdateIdle(float dt);
  void UpdateBalanceMeter();

  // ---- Queries and small operations ----
  bool IsLocal() const;
  // The rider index of the player's selection minus 1; -1 when the player
  // has none (callers then play nothing).
  int32_t GetRiderIndex() const;
  void SetRiderIndex(int32_t selectionRiderIndex) { mSelectionRiderIndex = selectionRiderIndex; }
  void SetDrunk(uint32_t flag);
  // What the level's logic entities and the cameras call freezing the
  // player: the drunk state.
  void SetFrozen(bool frozen) { SetDrunk(frozen ? 1u : 0u); }
  // x: the extra weight as a fraction (0.5: half as heavy again).
  void ScaleVehicleTuning(float x);
  void RestoreVehicleTuning();
  void ApplyBikeVariant();
  // Moves the session marker mMarkerId (if any) to the rider's position.
  void UpdateMarker();
  void StampMissionClock();
  void StampMissionClock2();
  void AddSmashCount();
  int32_t GetStateWord() override { return static_cast<int32_t>(mCombo.mStuntState); }
  void ClearStateWord() override { mCombo.mStuntState = 0; }
  void EmptyVehicleTurbo();
  void RefillVehicleTurbo();
  bool IgnoresGroundContact() const override;
  // The replay recorder's switch as Init and ChangeVehicle last set it.
  bool IsReplayRecording() const { return mbReplayRecording != 0; }

  // ---- Player events ----
  bool AddListener(int32_t eventId, PlayerEventListener* listener) { return mEvents.AddListener(eventId, listener); }
  void RemoveListener(int32_t eventId, PlayerEventListener* listener) { mEvents.RemoveListener(eventId, listener); }
  void Fire(int32_t eventId, uint32_t value);
  int32_t FireTransferFound(uint32_t transferId);
  int32_t FireBailTargetHit(uint32_t targetId);
  // length: truncated towards zero.
  int32_t FireBloodMark(float length);
  int32_t FireDeportationGift(uint32_t giftId);
  int32_t FireBailPoseIntoPed();
  // Reports the degrees collected, then clears them.
  int32_t FireRotation();
  int32_t FireRiderPose();
  int32_t FireTurboEmpty();
  int32_t FireTurboLow();
  int32_t FireGroundStateE();
  int32_t FireAftertouchSwitched(uint32_t on);
  int32_t FireGroundMoveHeld();
  int32_t FireGroundStateC();
  int32_t FireGroundStateA();
  int32_t FireGroundStateD();
  int32_t FirePowerslide(uint32_t scored);
  PlayerEvents& GetEvents() { return mEvents; }

  // ---- What the vehicles ask (VehiclePlayer) ----
  bool HasDriver() override { return mpDriver != nullptr; }
  void RunDriver(float dt, VehicleControls& controls) override;
  void SnapshotDriver() override;
  int32_t GetControllerType() override { return mControllerType; }
  float GetBalanceValue() override { return mBalanceValue; }
  int32_t GetPlayerIndex() override { return mPlayerNumber; }
  int32_t GetPadPort() override;
  bool HasRider() override { return mpRider != nullptr; }
  void FireEvent(int32_t event, int32_t value) override;
  void ResetCounters() override;
  // What the cameras read (PlayerCameraView.cpp).
  bool GetCameraVehicleView(CameraVehicleView& out) override;
  float GetDriverAction(int32_t action) override;
  void ResetDriver() override;
  // The right stick's press (action 18) as it goes down: held, it would
  // flip the rider-eye view on and off every step.
  bool IsCameraSwitchDown() override;
  static constexpr int32_t kActionCameraSwitch = 18;
  // ---- The combo's and the crash's answers to the vehicles ----
  int32_t BeginTrick(int32_t trickId) override { return mCombo.BeginTrick(trickId); }
  // Also takes the motorbike's wheelie drift back to its start.
  void EndCombo(int32_t trickId) override;
  void CloseTrick() override { mCombo.CloseTrick(); }
  bool IsInAir() override { return mCombo.mbInAir != 0; }
  void OnTakeOff() override { mCombo.OnTakeOff(); }
  void OnLanded() override { mCombo.OnLanded(); }
  void UpdateGroundTrick() override { mCombo.AddFlip(); }
  void ScoreRotation() override { mCombo.AddSpin(); }
  void AddHalfTurn() override { mCombo.AddHalfTurn(); }
  int32_t GetCurrentComboKind() override { return mCombo.GetCurrentEntry().mKind; }
  void AddComboScore(int32_t kind, int32_t textId, int32_t points) override {
    mCombo.AddComboScore(kind, textId, points);
  }
  bool IsComboOpen() override { return mCombo.mbComboActive != 0; }
  bool IsTrickRunning() override { return mCombo.mbTrickOpen != 0; }
  int32_t GetCurrentComboTrick() override { return mCombo.GetCurrentEntry().mTrickId; }
  int32_t StartStuntTrick(int32_t trickId) override { return mCombo.StartStuntTrick(trickId); }
  void SetBailAllowed(bool allowed) override { mCrash.mbBailEnabled = allowed ? 1u : 0u; }
  void Finish() override { mCrash.Finish(); }

  // ---- Races (game/race) ----
  // The checkpoint entity's pass: only the next checkpoint counts; split:
  // the time against the leader.
  void PassCheckpoint(int32_t checkpoint, bool split);
  void CompleteLap();

  // The handling model's crash flag and reason (0 without a vehicle; a
  // bail is kCrashReasonBail).
  static constexpr int32_t kCrashReasonBail = 7;
  bool IsModelCrashed() const;
  int32_t GetCrashReason() const;

  // ---- The rider, as the vehicles ask (PlayerRider.cpp) ----
  bool IsRiderRagdoll() override;
  cPhysicsBody* GetRiderBody() override;
  void HandleRespotRequest(float dt) override;
  bool RiderHasVehicleClip() override;
  bool IsRiderAnimatingVehicle() override;
  bool GetVehicleRootBone(cVector3& position, cQuat& rotation) override;
  int32_t GetRiderAnimState() override;
  bool IsRiderInSpecialAnimState() override;
  void SetRiderBailEnabled(bool enabled) override;
  bool IsRiderVehicleAnimFlag() override;
  bool GetRiderBox(cBBox& box) override;
  bool IsRiderPendingComboTrick() override;
  // ---- The rider, as the cameras read it (PlayerRider.cpp) ----
  bool IsTrickInProgress() override { return mCombo.mbTrickOpen != 0; }
  // The follow camera's frozen flag and roll are the drunk state and its
  // sway: the view rolls by the sway while it swings.
  bool IsFrozen() override { return mbDrunk != 0; }
  float GetFrozenRoll() override { return mSway; }
  bool IsRiderVisible() override;
  void SetRiderVisible(bool visible) override;
  bool IsRiderBailing() override;
  bool IsRiderRagdollActive() override;
  bool GetRiderPose(cVector3& position, cVector3& up) override;
  bool GetRiderAnchor(cVector3& position, cMatrix33& orientation) override;
  bool GetRiderCollisionSphere(cVector3& centre) override;
  int32_t GetRiderId() override { return mSelectionRiderIndex; }
  bool IsBailAllowed() override { return mCrash.mbBailEnabled != 0; }
  void GetDriverAction(int32_t action, float* value, bool* pressed, bool* held) override;
  void ShowResult() override;
  bool IsLocalPlayer() override { return IsLocal(); }

  // ---- Parts ----
  Vehicle* GetVehicle() const { return mpVehicle; }
  Rider* GetRider() const { return mpRider; }
  Driver* GetDriver() const { return mpDriver; }
  const char* GetVehicleName() const { return mVehicleName.Get(); }
  const char* GetRiderName() const { return mRiderName.Get(); }
  PlayerCombo& Combo() { return mCombo; }
  const PlayerCombo& Combo() const { return mCombo; }
  PlayerCrash& Crash() { return mCrash; }
  const PlayerCrash& Crash() const { return mCrash; }

  // ---- Fields ----
  int32_t mVehicleClass = 0;
  int32_t mControllerType = 0;
  int32_t mPlayerNumber = -1;
  int32_t mMissionScore = 0;
  int32_t mSessionScore = 0;
  // Smashed things, and the crash grab's count.
  int32_t mScore = 0;
  float mCountdown = 0.0f;  // seconds
  float mSplitGap = 0.0f;
  RaceTracker* mpRaceTracker = nullptr;
  int32_t mPosition = 0;
  Vehicle* mpVehicle = nullptr;
  Rider* mpRider = nullptr;
  Driver* mpDriver = nullptr;  // owned
  uint32_t mbDrunk = 0;
  float mSway = 0.0f;
  uint32_t mbSwayReturning = 0;
  uint32_t mbAlwaysNitro = 0;
  float mMissionClockStamp = 0.0f;
  float mMissionClockStamp2 = 0.0f;
  float mBalanceLean = kNoMeter;
  float mBalanceValue = kNoMeter;
  float mBaseTuning = 0.0f;
  int32_t mMarkerId = -1;
  int32_t mBikeVariant = -1;

 private:
  void SetReplaySwitch(bool checkPlayChoice);

  cOwnedArray<char> mVehicleName;
  cOwnedArray<char> mRiderName;
  PlayerCombo mCombo{*this};
  PlayerCrash mCrash{*this};
  PlayerEvents mEvents;
  int32_t mSelectionRiderIndex = kRiderIndexNone;
  uint32_t mbReplayRecording = 0;
};

// The player's vehicle's body position for the sound system; false without
// a vehicle.
bool PlayerVehiclePosition(const Player* player, cVector3* position);
