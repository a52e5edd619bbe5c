// Pedestrians: people who stand about and stroll inside the pedestrian
// areas of a level. The manager owns the character models and their clips,
// a pool of visible bodies (PedCharacter) lent to the pedestrians nearest
// the cameras, a pool of ragdolls for thrown pedestrians and the areas with
// their Pedestrian entities. Only a pedestrian holding a body thinks; the
// others cost one camera scan a frame. Poses are recorded for replays as
// PedPoseRecord chains (animated or ragdoll).
//
// Rules:
// - One manager at a time, made by the game session when a level starts
//   loading (CreatePedestrianManager) and destroyed at unload, before the
//   level's entities go; GetPedestrianManager is null between levels.
// - Pedestrian entities belong to the object lists (auto-delete, reaped with
//   the level); areas, bodies and ragdolls belong to the manager. A
//   pedestrian never outlives its manager while it holds a body or a
//   ragdoll: the manager takes both back when it goes.
// - Capacities are fixed (5 models, 50 areas); a call beyond them is
//   refused with a message. A second body pool while bodies are lent is
//   refused; bodies and ragdolls are never made during play.
// - Every random choice draws from one generator shared by all pedestrian
//   code (PedestrianRandom), so runs repeat.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cOBBox.h"
#include "Kiln/cQuat.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "anim/PedAnimManager.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "world/Entity.h"

class cModel;
class Ragdoll;
class PedestrianArea;
class PedestrianManager;

// The generator of every pedestrian choice.
cRandom& PedestrianRandom();
// Back to the start seed; tests call it so that each runs the same.
void ResetPedestrianRandom();

// ---- The replay track ----

struct PedAnimatedPose {
  cVector3 mPosition;
  cQuat mRotation;
  int32_t mClip;  // the clip the body's animation manager played
};
static_assert(sizeof(PedAnimatedPose) == 32);

struct PedRagdollPose {
  static constexpr int32_t kParts = 10;
  cVector3 mPositions[kParts];
  cQuat mRotations[kParts];
};
static_assert(sizeof(PedRagdollPose) == 280);

// At most one of the two poses; none for a pedestrian without a body.
struct PedPoseRecord {
  uint32_t mIndex;
  PedRagdollPose* mpRagdoll;
  PedAnimatedPose* mpAnimated;
  PedPoseRecord* mpNext;
};

// ---- The visible body ----

class PedCharacter : public PedAnimListener {
 public:
  static constexpr int32_t kSkeletonKind = 3;
  static constexpr int32_t kWoman = 1;
  // Clip indices within a gender's six.
  enum Clip : int32_t {
    kClipIdle = 0,
    kClipIdle2 = 1,
    kClipWalk = 2,
    kClipAcknowledge = 3,
    kClipJumpAside = 4,
    kClipRagdoll = 5,
  };

  // clips: the gender's six clip ids (the manager's, -1 for none).
  PedCharacter(cModel* model, int32_t gender, const int32_t* clips);
  ~PedCharacter() override;
  PedCharacter(const PedCharacter&) = delete;
  PedCharacter& operator=(const PedCharacter&) = delete;

  void OnAnimationEnded() override { mbClipFinished = 1; }
  // blend in seconds (the animation manager's rate argument).
  void PlayClip(int32_t index, bool loop, float blend);
  int32_t GetClipId(int32_t index) const;
  bool IsWoman() const { return mGender == kWoman; }
  // The clip last started on the body (-1 none).
  int32_t GetPlayingClip() const { return mCurrentClip; }

  uint32_t mbClipFinished = 1;
  PedAnimManager mAnim;
  int32_t mKind = kSkeletonKind;
  ModelInstance mInstance;
  int32_t mGender;
  const int32_t* mpClips;
  int32_t mCurrentClip = -1;
};

// ---- The pedestrian ----

class Pedestrian : public Entity {
 public:
  enum State : int32_t {
    kIdle = 0,
    kWalking = 1,
    kJumpingAside = 2,
    kRagdolled = 3,
  };
  static constexpr float kWalkSpeed = 1.6f;     // units per second
  static constexpr float kJumpSpeed = 4.0f;     // units per second
  static constexpr float kJumpDistance = 2.0f;  // units
  static constexpr float kNoCamera = 99999.0f;
  static constexpr float kThinkRangeSquared = 3600.0f;  // 60 units
  static constexpr float kReactSquared = 2.25f;         // 1.5 units
  static constexpr float kStopSquared = 4.0f;           // 2 units
  static constexpr float kRoadKillCooldown = 2.0f;      // seconds
  static constexpr float kThrowSpeed = 5.0f;            // units per second
  static constexpr float kImpactDeltaSquared = 15.0f;
  static constexpr float kDrawnRagdollHold = 9.0f;  // seconds
  static constexpr float kRagdollTime = 10.0f;      // seconds
  static constexpr float kReplayRate = 5.0f;        // records per second
  static constexpr int32_t kRoadKillKind = 7;
  static constexpr int32_t kRoadKillText = 0x0707;
  // Animation manager playback states the track keeps in step.
  static constexpr int32_t kPlaybackAnimated = 1;
  static constexpr int32_t kPlaybackRagdoll = 3;
  static constexpr int32_t kRecordBytes = static_cast<int32_t>(sizeof(PedPoseRecord) + sizeof(PedRagdollPose));

  // Made only by its area: a random point on the bottom of the area's box.
  explicit Pedestrian(PedestrianArea* area);
  ~Pedestrian() override;

  // ---- Overrides ----
  bool Initialise() override { return true; }
  void Shutdown() override;
  // Runs the pedestrian's update; a pedestrian never leaves this way.
  void UpdateLifeState(float dt) override { Update(dt); }
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  void SetReplayChannel(int32_t channel) override;
  void ReplayBeginRecording(int32_t recordIndex) override;
  void ReplayRecordFrame(float factor, int32_t recordIndex) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t recordIndex) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }

  // The pedestrian's own slot: once a frame, dt in seconds.
  using Entity::Update;
  virtual void Update(float dt);

  void AttachCharacter(PedCharacter* character);
  void DetachCharacter();
  void SayOneShot();
  void SayLine();
  // ragdoll may be null (then nothing is thrown; the caller jumps aside).
  void HitByVehicle(Ragdoll* ragdoll, int32_t slot);
  void JumpAside(int32_t slot);
  void SetTarget(const cVector3& point, float speed);
  void Face(const cVector3& point);

  int32_t GetPedState() const { return mPedState; }
  bool IsActive() const { return mbActive != 0; }
  bool IsBehindAllCameras() const { return mbBehindAllCameras != 0; }
  float GetCameraDistance() const { return mCameraDistance; }
  float GetRoadKillCooldown() const { return mRoadKillCooldown; }
  float GetRagdollTime() const { return mTimeRagdolled; }
  const cVector3& GetTarget() const { return mTarget; }
  bool HasTarget() const { return mbHasTarget != 0; }
  PedCharacter* GetCharacter() const { return mpCharacter; }
  Ragdoll* GetRagdoll() const { return mpRagdoll; }
  PedestrianArea* GetArea() const { return mpArea; }
  const PedPoseRecord* GetFirstRecord() const { return mpFirstRecord; }
  // Tests place a pedestrian where a case needs it.
  void PlaceAt(const cVector3& position) { mPosition = position; }

 private:
  void Think(float dt);
  void StartIdle();
  void IdleThink();
  void StartWalk();
  bool WalkStep(float dt);
  void RagdollThink(float dt);
  void ReleaseRagdoll();
  void Cry(const cVector3& at, int32_t kind);
  PedPoseRecord* NewRecord(bool ragdoll, bool animated);
  void WriteAnimatedPose(PedAnimatedPose* pose) const;
  void SyncPlaybackState();
  bool TakeRagdollForPlayback();
  void GiveRagdollBack();

  PedestrianArea* mpArea;
  int32_t mPedState = kIdle;
  float mRoadKillCooldown = 0.0f;
  cVector3 mTarget{0.0f, 0.0f, 0.0f};
  float mSpeed = kWalkSpeed;
  uint32_t mbHasTarget = 0;
  uint32_t mbBehindAllCameras = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  uint32_t mbActive = 0;
  float mCameraDistance = kNoCamera;
  uint32_t mbWaitingForClipEnd = 0;
  PedCharacter* mpCharacter = nullptr;
  PedestrianManager* mpManager;
  Ragdoll* mpRagdoll = nullptr;
  uint32_t mbInFlight = 0;
  cVector3 mThrowStart{0.0f, 0.0f, 0.0f};
  float mTimeRagdolled = 0.0f;
  float mCryTimer = 0.0f;
  PedPoseRecord* mpFirstRecord = nullptr;
  PedPoseRecord* mpCurrentRecord = nullptr;
};

// ---- Areas and the manager ----

class PedestrianArea {
 public:
  PedestrianArea(const cOBBox& box, int32_t count, PedestrianManager* manager);
  ~PedestrianArea();
  PedestrianArea(const PedestrianArea&) = delete;
  PedestrianArea& operator=(const PedestrianArea&) = delete;

  // A random point on the bottom face of the box.
  cVector3 RandomPoint() const;
  // The point moved into the box.
  cVector3 ClampIntoBox(const cVector3& point) const;

  int32_t GetCount() const { return mCount; }
  Pedestrian* GetPedestrian(int32_t i) const { return i >= 0 && i < mCount ? mpPedestrians[i] : nullptr; }
  const cOBBox& GetBox() const { return mBox; }
  PedestrianManager* GetManager() const { return mpManager; }
  // Empties the list (the entities stay with the object lists).
  void Clear() { mCount = 0; }

 private:
  Pedestrian** mpPedestrians = nullptr;
  int32_t mCount = 0;
  cOBBox mBox;
  PedestrianManager* mpManager;
};

class PedestrianManager {
 public:
  static constexpr int32_t kMaxModels = 5;
  static constexpr int32_t kMaxAreas = 50;
  static constexpr int32_t kClipCount = 12;  // six per gender, man first
  static constexpr int32_t kDefaultRagdolls = 3;
  static constexpr int32_t kMaxBodies = 64;
  static constexpr int32_t kMaxRagdolls = 32;
  static constexpr int32_t kMaxAreaPedestrians = 256;
  static constexpr float kLendNear = 50.0f;
  static constexpr float kLendWindow = 10.0f;
  static constexpr float kBehindBias = 5.0f;
  static constexpr float kClearMargin = 2.0f;
  static constexpr uint32_t kModelLoadFlags = 106;
  static const char* const kClipFiles[kClipCount];

  PedestrianManager();
  ~PedestrianManager();
  PedestrianManager(const PedestrianManager&) = delete;
  PedestrianManager& operator=(const PedestrianManager&) = delete;

  // path: "Name" or "Folder/Name"; gender 1 woman, other man. False when the
  // model does not load or five are loaded already.
  bool LoadCharacter(const char* path, int32_t gender);
  // The six clips of each gender a model was loaded for.
  void LoadAnimations();
  // The body pool, the loaded models in turn. False (nothing made) without
  // a model, for a count outside 0 to kMaxBodies, or while bodies are lent.
  bool CreatePedestrians(int32_t count);
  // Replaces the free ragdolls by count new ones (0 to kMaxRagdolls).
  bool CreatePedestrianRagdolls(int32_t count);
  void SetRagdollsAllowed(bool allowed) { mbRagdollsAllowed = allowed ? 1u : 0u; }
  // False when no model or no body exists yet, or 50 areas are there.
  bool AddArea(const cOBBox& box, int32_t count);
  // Once a frame after the scene is drawn.
  void Update();
  void ClearRegion(const cVector3& centre, const cMatrix33& axes, const cVector3& halfExtents);

  Ragdoll* TakeFreeRagdoll();
  void GiveBackRagdoll(Ragdoll* ragdoll);
  void ReturnCharacter(PedCharacter* character);

  int32_t GetModelCount() const { return mModelCount; }
  int32_t GetAreaCount() const { return mAreaCount; }
  PedestrianArea* GetArea(int32_t i) const { return i >= 0 && i < mAreaCount ? mpAreas[i] : nullptr; }
  int32_t GetFreeCharacterCount() const { return mFreeCharacterCount; }
  int32_t GetBodyCount() const { return mBodyCount; }
  PedCharacter* GetBody(int32_t i) const { return i >= 0 && i < mBodyCount ? mpBodies[i] : nullptr; }
  int32_t GetFreeRagdollCount() const { return mFreeRagdollCount; }
  bool AreRagdollsAllowed() const { return mbRagdollsAllowed != 0; }
  int32_t GetClip(int32_t index) const { return index >= 0 && index < kClipCount ? mClips[index] : -1; }
  bool HasMan() const { return mbHasMan != 0; }
  bool HasWoman() const { return mbHasWoman != 0; }

  // Tests give the manager models made in memory.
  bool AddModel(cModel* model, int32_t gender, bool counted);

 private:
  void DestroyBodies();
  void DeleteFreeRagdolls();
  void Lend();
  void Speak();

  PedCharacter* mpBodies[kMaxBodies] = {};
  int32_t mBodyCount = 0;
  PedCharacter* mpFreeCharacters[kMaxBodies] = {};
  int32_t mFreeCharacterCount = 0;
  Ragdoll* mpFreeRagdolls[kMaxRagdolls] = {};
  int32_t mFreeRagdollCount = 0;
  int32_t mRagdollCapacity = 0;
  uint32_t mbRagdollsAllowed = 1;
  int32_t mClips[kClipCount];
  cModel* mpModels[kMaxModels] = {};
  uint32_t mbModelCounted[kMaxModels] = {};
  int32_t mGenders[kMaxModels] = {};
  int32_t mModelCount = 0;
  uint32_t mbHasMan = 0;
  uint32_t mbHasWoman = 0;
  int32_t mAreaCount = 0;
  PedestrianArea* mpAreas[kMaxAreas] = {};
  const Pedestrian* mpLastSpeaker = nullptr;
};

// The level's manager (null between levels).
PedestrianManager* GetPedestrianManager();
// Made when a level starts loading (a previous one is destroyed first);
// null with a message without memory.
PedestrianManager* CreatePedestrianManager();
void DestroyPedestrianManager();
