// The scripted world object: a physical world entity whose behaviour is a
// Lua coroutine. The level's SCRIPT records, map entities and the Object
// table make them; the object resumes its coroutine with (time, code)
// whenever a condition the script asked for comes true. The same class
// serves the level's PHYSICAL props, which have no script.
//
// Rules:
// - Script handles are plain addresses. Every use of one from a script goes
//   through ScriptObject::Find, which knows only live objects: null, freed
//   and foreign pointers are refused there and never dereferenced.
// - Create%s and Init%s run under lua_pcall and resumes through LuaResume;
//   an error is logged with the object's name and its coroutine dropped.
// - Inside a physics substep (PreCollide's vehicle touchfield) the script
//   may run, but a body it destroys goes only at the object's next Update.
// - Children are owned by their parent alone (not auto-deleted); a child
//   that is killed first leaves the parent's list and is reaped as usual.
// - The shared ragdoll and trash bike belong to the script layer (the
//   ragdoll goes with the level's resources, the trash bike at any object's
//   Shutdown). A rope or passenger hold never outlives a body it holds:
//   whichever end goes first takes it along (ReleaseVehicleHolds for the
//   player's vehicle, which the session calls before a vehicle goes).
// - Replay records are carved from one recorder allocation per frame; a
//   frame the recorder cannot supply is skipped whole.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "world/PhysicalEntity.h"

struct lua_State;
class cModel;
class cPhysicsBody;
class CollisionCompound;
class DelegateHolder;
class JigMaxDistanceConstraint;
class ModelInstance;
class ObjectConstraint;
class ObjectSprite;
class ParticleEffect;
class PedAnimManager;
class Ragdoll;
class Rope;
class Smasher;
class TrashObject;
struct ScriptReplayFrame;

// Event codes a coroutine is resumed with.
enum ScriptEventCode : int32_t {
  kScriptEventTimer = 0,
  kScriptEventTouchfield = 1,
  kScriptEventAnimFinished = 2,
  kScriptEventCollision = 3,
  kScriptEventMessage0 = 4,
  kScriptEventMessage1 = 5,
  kScriptEventTargetReached = 6,
  kScriptEventStuntWatch = 7,
  kScriptEventSmasher = 8,
  kScriptEventFloorHit = 9,
  kScriptEventVehicleTouchfield = 10,
  kScriptEventTotalMovement = 11,
  kScriptEventSession14 = 12,
  kScriptEventSession20 = 13,
  kScriptEventPlayerRespot = 14,
  kScriptEventTaggedTouchfield = 15,
  kScriptEventPlayerCrash = 16,
};

// What the objects watch of the game: players, cameras and the frame. The
// default reads the game session and the world hooks; tests install fakes.
class ScriptObjectWorld {
 public:
  static constexpr int32_t kMaxPlayers = 6;
  virtual ~ScriptObjectWorld();
  virtual bool HasPlayer(int32_t slot);
  virtual bool GetVehiclePosition(int32_t slot, cVector3* position);
  // Half the largest extent of the vehicle's collision bounds.
  virtual float GetVehicleHalfExtent(int32_t slot);
  virtual bool IsVehicleCrashed(int32_t slot);
  virtual bool GetRiderPosition(int32_t slot, cVector3* position);
  virtual cPhysicsBody* GetVehicleBody(int32_t slot);
  // Pad or no controller (not AI).
  virtual bool IsHuman(int32_t slot);
  // The points of the combo in progress; false when none is.
  virtual bool GetComboPoints(int32_t slot, int32_t* points);
  // The player of the slot as an identity (never dereferenced), or null.
  virtual const void* GetPlayerId(int32_t slot);
  virtual bool AddPlayerListener(int32_t slot, int32_t eventId, PlayerEventListener* listener);
  virtual void RemovePlayerListener(int32_t slot, int32_t eventId, PlayerEventListener* listener);
  virtual int32_t GetViewportCount();
  virtual bool GetCamera(int32_t viewport, cVector3* eye, cVector3* forward);
  // The in-game frame time, already scaled by the world's time scale.
  virtual float GetFrameTime();
  virtual bool IsPaused();
  // The pedestrian manager's ragdoll clip (-1 without one).
  virtual int32_t GetPedestrianRagdollClip();
  // The pedestrian manager's allow-ragdoll flag.
  virtual void AllowPedestrianRagdolls();
};
// Null puts the default back.
void SetScriptObjectWorld(ScriptObjectWorld* world);
ScriptObjectWorld& GetScriptObjectWorld();

// The shared tables of the script layer.
struct ScriptRotation {
  float mRateA = 0.0f, mRateB = 0.0f, mAngleA = 0.0f, mAngleB = 0.0f;
  cMatrix33 mMatrix{};
};
struct PlantSway {
  float mTimer = 0.0f, mPeriod = 0.0f, mTarget = 0.0f, mPhase = 0.0f, mPhaseSpeed = 0.0f, mAmplitude = 0.0f;
  float mWobble = 0.0f, mResponse = 0.0f, mCos = 1.0f, mSin = 0.0f;
};
struct ScriptTables {
  static constexpr int32_t kModelSlots = 100;
  static constexpr int32_t kCharacterSlots = 15;
  static constexpr int32_t kRotations = 10;
  static constexpr int32_t kSwayVariants = 9;
  cModel* mModels[kModelSlots] = {};
  int32_t mModelCount = 0;
  cModel* mCharacters[kCharacterSlots] = {};
  int32_t mCharacterCount = 0;
  ScriptRotation mRotations[kRotations];
  int32_t mRotationCount = 0;
  PlantSway mSway[kSwayVariants];
  bool mbSwayReady = false;
  // Advanced when an object that already updated since the last advance
  // updates again: a new frame has begun (no clock involved).
  uint32_t mFrameSerial = 0;
  // The script state objects use: 1 while a mission runs.
  int32_t mStateIndex = 0;
  // The counts when the mission began.
  int32_t mMarkModels = 0, mMarkCharacters = 0, mMarkRotations = 0;
};
ScriptTables& GetScriptTables();
// Loads a model into the first empty slot (flags 12 with collision, 8
// without): the slot, or -1 when all are used. A failed load still takes
// its slot index and the count.
int32_t LoadScriptModel(const char* name, bool withCollision);
// A character "Characters\<name>\<file>.rom": its slot, or -1.
int32_t LoadScriptCharacter(const char* name);
// Appends a shared rotation: its index, or -1 (said) when all 10 are used.
int32_t CreateScriptRotation(float rateA, float rateB);
// Advances the shared rotations and sway variants by dt.
void AdvanceScriptTables(float dt);

// Mission scope: the begin selects state 1 and snapshots the counts; the end
// releases what the mission loaded, re-opens state 1 and selects state 0.
void BeginScriptMission();
void EndScriptMission();
// Releases every slot and resets the tables (level unload, tests).
void ClearScriptTables();

// The set pieces shared by all objects: one ragdoll and one trash bike (with
// its distance constraint), made by the first object that asks.
struct ScriptRig {
  Ragdoll* mpRagdoll = nullptr;
  TrashObject* mpTrashBike = nullptr;
  JigMaxDistanceConstraint* mpTrashConstraint = nullptr;
};
ScriptRig& GetScriptRig();
// Makes the shared ragdoll when there is none (it goes with the level's
// resources): the ragdoll, or null.
Ragdoll* MakeSharedRagdoll();
// Every rope and passenger hold on the ragdoll goes first, then the ragdoll.
void FreeSharedRagdoll();
// Every rope holding the trash bike goes first, then the bike and its
// constraint.
void FreeSharedTrashBike();
// The vehicle of the player slot is about to go (a new bike, the level's
// end): every rope and passenger hold on its body goes.
void ReleaseVehicleHolds(int32_t slot);

class ScriptObject : public PhysicalEntity, public SessionListener {
 public:
  static constexpr int32_t kNameBytes = 32;
  static constexpr int32_t kMaxChildren = 5;
  static constexpr int32_t kEffectSlots = 5;
  static constexpr int32_t kPassengerHolds = 4;
  static constexpr float kReplayRate = 20.0f;

  ScriptObject();
  ~ScriptObject() override;

  // ---- Creation ----
  static ScriptObject* Create(const char* name, const cVector3& position, const cMatrix33& orientation);
  static ScriptObject* CreateInParentsSpace(ScriptObject* parent, const char* name);
  // Null (said) when no physical definition carries the name.
  static ScriptObject* CreatePhysical(const char* name, const cVector3& position, const cMatrix33& orientation,
                                      bool respotWhenUnseen);
  // The live object at the handle, or null.
  static ScriptObject* Find(const void* handle);
  static int32_t GetLiveCount();
  // The index-th live object in creation order, or null.
  static ScriptObject* GetLive(int32_t index);

  void StartScript(const char* name);
  // 1 when it ran the script file, 0 when Init%s already existed.
  static int32_t LoadScript(const char* name);
  void Resume(float time, int32_t code);

  // ---- Entity ----
  void Kill() override;
  bool Initialise() override;
  void Shutdown() override;
  void PostUpdate() override {}
  void Update() override;
  int32_t Render() override { return 0; }
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  void SetReplayChannel(int32_t channel) override;
  void ReplayBeginRecording(int32_t time) override;
  void ReplayRecordFrame(float fraction, int32_t time) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t time) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }
  void PostPhysicsUpdate(float dt) override;
  void PostPhysicsAlways(float dt) override;
  void ApplyForces(float dt) override;
  void PrePhysics(float) override {}
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  void ContactCallback() override {}
  void UpdateWorldGrid() override;
  void LateUpdate(float) override {}
  int32_t SetCamBox(int32_t camBox) override;

  // ---- Listeners ----
  void OnSessionEvent(int32_t eventId, intptr_t value) override;
  void OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t value);
  void OnMapEntityMessage(int32_t message);
  void OnSmasherEvent(int32_t event);
  bool OnAnimFinished();
  bool HasTaggedEntityId(uint32_t tag) const;
  void MarkTaggedEntityHit(uint32_t tag);
  // The link to the map entity that made the object (a map entity binds it
  // to its receive operation) and the link to the object's smasher.
  DelegateHolder& GetMapEntityLink() { return *mpMapEntityLink; }
  // Sends the event through the map-entity link (nothing when unbound).
  void SendToMapEntity(int32_t event);

  // ---- Frame helpers ----
  bool IsUnseen() const;
  void RespotToStart();
  void SetStartState(bool respotWhenUnseen);

  // ---- What the Object table drives ----
  bool AddChild(ScriptObject* child, const char* caller);
  void SetModelSlot(int32_t slot);
  void ClearModel();
  bool CreateBody(const char* collisionFile);
  // Destroys the body now, or after the physics pass when inside it.
  void DestroyBody();
  void SetMass(float mass);
  void SetInfiniteMass();
  void Pin();
  void LoadConstraints(const char* pointFile);
  void WatchPlayer(int32_t slot, bool crash, bool enable);
  void MoveToTarget(float speed, const cVector3& target);
  void ApplyMassFromBounds();

  // ---- Effects, ragdoll, ropes and trash bikes ----
  // Null (said) for a slot outside 0 to 4.
  ParticleEffect* EffectSlot(int32_t slot, const char* caller) const;
  bool CreateEffect(int32_t slot, const char* systemName);
  bool CreateAnimManager(int32_t skeleton, bool ragdoll);
  // A blob shadow sized by the model's bounds; false (said) without a model.
  bool AddShadow(const char* textureName);
  void RemoveShadow();
  void CreateRagdollHolds();
  // A new rope replaces (and frees) the object's old one. False when it
  // could not be built (no rope then).
  bool MakeRope(cPhysicsBody* start, const cVector3& startPoint, cPhysicsBody* end, const cVector3& endPoint,
                float length);
  void FreeRope();
  void AttachRagdoll(int32_t clip);
  void DetachRagdoll();
  void NudgeRagdoll();
  void AttachPassenger(int32_t clip);
  void DetachPassenger();
  void FreePassengerHolds();
  bool CreateTrashBike();
  void RespotTrashBike();
  bool CreateDanglingTarget(float drop, int32_t hits);
  bool HoldsRagdoll() const { return mbRagdollAttached; }
  Rope* GetRope() const { return mpRope; }

  bool HasCoroutine() const { return mThreadRef >= 0; }
  const char* GetName() const { return mName; }
  ScriptObject* GetParent() const { return mpParent; }
  int32_t GetChildCount() const { return mChildCount; }

  // ---- Fields (the Object table reads and writes them) ----
  char mName[kNameBytes] = {};
  int32_t mStateIndex = 0;
  uint32_t mFrameSerial = 0;
  int32_t mThreadRef = -1;
  lua_State* mpThread = nullptr;
  float mUpdatePeriod = 0.0f;
  float mAccumulated = 0.0f;

  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{};
  bool mbRespotWhenUnseen = false, mbResetPending = false;
  float mUnseenTimer = 0.0f;
  cVector3 mStartPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mStartOrientation{};
  int32_t mRotation = -1;

  int32_t mModelSlot = -1;
  int32_t mShowMode = 0;
  ModelInstance* mpModel = nullptr;
  bool mbModelInList = false;
  ModelInstance* mpCharacter = nullptr;
  bool mbCharacterInList = false;
  bool mbBob = false;
  float mBobSpeed = 0.0f, mBobAmplitude = 0.0f, mBobPhase = 0.0f;
  bool mbSway = false;
  int32_t mSwayVariant = 0;
  bool mbShakeFinished = true, mbShakeRequest = false;
  float mShakePhase = 0.0f, mShakeSpeed = 0.0f, mShakeAmplitude = 0.0f, mShakeTimer = 0.0f;

  cPhysicsBody* mpOwnedBody = nullptr;
  CollisionCompound* mpVolume = nullptr;
  bool mbBodyDestroyPending = false;
  // The body's volatile mark; the body itself has no such flag yet.
  bool mbVolatile = false;
  float mGravityMultiplier = 1.0f;
  float mFloorHitThreshold = 100.0f;
  float mCriticalHitSpeed = -1.0f;
  float mHeldMass = 0.0f;
  cVector3 mPrevVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mBoxMin{9e30f, 9e30f, 9e30f}, mBoxMax{-9e30f, -9e30f, -9e30f};
  bool mbConstrainToBox = false;
  cVector3 mContainerCentre{0.0f, 0.0f, 0.0f};
  cMatrix33 mContainerAxes{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  cVector3 mContainerHalf{0.0f, 0.0f, 0.0f};
  static constexpr int32_t kMaxConstraints = 16;
  ObjectConstraint* mpConstraints[kMaxConstraints] = {};
  int32_t mConstraintCount = 0;
  bool mbCollisionSound = false;
  int32_t mCollisionCue = -1;
  int32_t mPhysicalDef = -1;

  // Conditions.
  bool mbTouchfield = false, mbVehicleTouchfield = false, mbAnimFinished = false, mbCollision = false;
  bool mbFloorHit = false, mbTotalMovement = false, mbStuntWatch = false, mbMessages = false;
  bool mbTagged = false, mbRespot = false, mbCrash = false;
  bool mbAnimPending = false, mbCollided = false, mbFloorPending = false;
  bool mbTaggedHit = false, mbRespotHappened = false, mbCrashHappened = false;
  bool mMessagePending[5] = {};  // codes 4, 5, 8, 12, 13
  bool mbHasSphere = false;
  cVector3 mSphereOffset{0.0f, 0.0f, 0.0f};
  float mSphereRadius = 0.0f;
  int32_t mTouchfieldType = 0;
  int32_t mLastTouchfieldPlayer = -1;
  float mStuntRadius = 20.0f;
  int32_t mStuntScore = 200;
  int32_t mLastStuntPlayer = -1;
  float mMovementRadius = 0.0f;
  cVector3 mMovementStart{0.0f, 0.0f, 0.0f};
  bool mbMoving = false;
  cVector3 mTarget{0.0f, 0.0f, 0.0f};
  float mMoveSpeed = 0.0f;
  int32_t mPendingMessage = -1;
  uint32_t mTagHash = 0;
  int32_t mWatchedPlayer = -1;
  int32_t mWatchedEvents = 0;  // bit 0 respot (5), bit 1 crash (3)
  const void* mpWatchedId = nullptr;

  DelegateHolder* mpMapEntityLink = nullptr;
  DelegateHolder* mpSmasherLink = nullptr;
  Smasher* mpSmasher = nullptr;
  bool mbSessionSubscribed = false;
  ScriptObject* mpChildren[kMaxChildren] = {};
  int32_t mChildCount = 0;
  ScriptObject* mpParent = nullptr;

  // Particle effects, each with its follow flag and countdown.
  ParticleEffect* mpEffects[kEffectSlots] = {};
  bool mbEffectFollows[kEffectSlots] = {};
  float mEffectCountdown[kEffectSlots] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  // The blob shadow under the model.
  ObjectSprite* mpShadow = nullptr;
  // The animation manager and its skeleton.
  PedAnimManager* mpAnim = nullptr;
  int32_t mSkeleton = -1;
  bool mbRagdollManager = false;
  // The ragdoll, the rope and the passenger holds.
  bool mbRagdollAttached = false;
  int32_t mRagdollClip = -1;
  Rope* mpRope = nullptr;
  // The rope's two end bodies (the start may be none: a world point).
  cPhysicsBody* mpRopeStart = nullptr;
  cPhysicsBody* mpRopeEnd = nullptr;
  bool mbRopeAttached = false;
  JigMaxDistanceConstraint* mpPassenger[kPassengerHolds] = {};
  bool mbPassengerInWorld = false;
  bool mbTrashRopeAttached = false;
  TrashObject* mpTarget = nullptr;
  bool mbTargetReported = false;

  // Replay: the record chain, the time recording began (or the last time
  // recorded, for a shared rotation) and the shown-by-replay flag.
  ScriptReplayFrame* mpFirstRecord = nullptr;
  ScriptReplayFrame* mpCurrentRecord = nullptr;
  int32_t mRecordTime = 0;
  bool mbShownByReplay = false;
  // A frame the recorder could not supply was said once.
  bool mbReplaySkipSaid = false;
  // The last record whose playback the debug trace named.
  const ScriptReplayFrame* mpTracedRecord = nullptr;
  // The clip the manager plays (-1 none).
  int32_t mAnimClip = -1;

 private:
  void ReleaseRig();
  void KillEffect(int32_t slot);
  void StepEffects(float dt);
  void FollowEffects();
  ScriptReplayFrame* NewFrame(int32_t time);
  void FillFrame(ScriptReplayFrame* frame, const ScriptReplayFrame* previous, float fraction);
  void ShowForReplay();
  void HideAfterReplay();
  // The debug trace of every tenth record made and played, with the pose
  // shown, so that a run can compare a playback with its recording.
  void TraceRecord(const char* verb, const ScriptReplayFrame* frame) const;
  void ReleaseThread();
  void LeaveParent();
  void DeleteBodyNow();
  void StepShared(float dt);
  void PlaceModel(float dt);
  void ApplySway();
  class PlayerListener : public PlayerEventListener {
   public:
    explicit PlayerListener(ScriptObject* owner) : mpOwner(owner) {}
    void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) override {
      mpOwner->OnPlayerEvent(eventId, playerNumber, value);
    }
    ScriptObject* mpOwner;
  };
  PlayerListener mPlayerListener{this};
  class AnimListener;
  AnimListener* mpAnimListener = nullptr;
};

// Drops the coroutines of the objects of the state (before it is closed).
void DropScriptObjectThreads(int32_t stateIndex);
// Installs the level's hooks so SCRIPT and PHYSICAL records make objects.
void InstallScriptObjectHooks();
