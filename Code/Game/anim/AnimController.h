// The animation controller: one character and, when it rides one, the
// animated parts of its vehicle. It owns a skeleton instance for the
// character (and one for the vehicle), plays clips on them while recording
// what plays in its AnimPlayback, writes the resulting bone matrices into
// the character's two model instances, and can be linked to a ragdoll:
// every frame it chooses whether the character follows the animation,
// follows the ragdoll, or keeps animating while the ragdoll is loose (mix).
// The animation managers derive from it.
//
// Rules:
// - Every controller sits in one global list of fixed capacity
//   (InitControllerList, kControllerListNodes unless the start-up sizes it
//   first). UpdateAll evaluates every listed controller before the players
//   update, PostUpdateAll poses their models after them. A controller made
//   while the list is full is refused with a message: it is never updated
//   and its destructor leaves the list alone.
// - A character that was not drawn in the last drawn frame is neither
//   evaluated nor posed unless it is dirty (new, reset or freshly bound).
// - Only skeleton kinds 0, 3 and 4 take ragdolls; attaching one to another
//   kind, or to a skeleton too small for the ragdoll's bones, links nothing
//   and leaves the character animated, with a message.
// - The replay state word (AnimHooks.h) decides the ragdoll blend while a
//   replay plays back; the replay playback sets the blend mode then.
// - Play operations take the layer's free channel slot, so a new clip
//   starts at the next evaluation. A clip id of -1 starts nothing.
// - Main thread only; the two passes allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix44.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "anim/AnimChannel.h"
#include "anim/AnimPlayback.h"

class BloodTrail;
class ModelInstance;
class Ragdoll;
class Skeleton;
class SkeletonInstance;
struct ClipEvent;

// The bone matrices the ragdoll-driven, recorded and frozen poses build.
struct BoneMatrixSet {
  BoneMatrixSet() = default;
  ~BoneMatrixSet();
  BoneMatrixSet(const BoneMatrixSet&) = delete;
  BoneMatrixSet& operator=(const BoneMatrixSet&) = delete;

  // False (an empty set) without a skeleton or memory.
  bool Init(const Skeleton* skeleton);

  const Skeleton* mpSkeleton = nullptr;  // its parent table and bone count
  int32_t mBoneCount = 0;
  cMatrix44* mpLocal = nullptr;  // bone to parent
  cMatrix44* mpWorld = nullptr;  // model space, what the model's skeleton receives
};

// Ragdoll blend modes.
enum AnimBlendMode : int32_t {
  kBlendRidingPose = 0,
  kBlendAnimation = 1,
  kBlendRagdollActive = 2,
  kBlendFullRagdoll = 3,
};

class AnimController {
 public:
  static constexpr int32_t kControllerListNodes = 40;
  static constexpr int32_t kMaxControllerListNodes = 1024;
  // Seconds during which a ragdoll that touches nothing still counts as loose.
  static constexpr float kLooseRagdollTime = 0.5f;
  // Height of the ragdoll's torso above the character's root bone.
  static constexpr float kRagdollRootHeight = 0.3f;

  AnimController();
  virtual ~AnimController();
  AnimController(const AnimController&) = delete;
  AnimController& operator=(const AnimController&) = delete;

  // Sizes the global list once; later calls change nothing. False for a
  // count outside 1 to kMaxControllerListNodes or without memory.
  static bool InitControllerList(int32_t count);
  static int32_t GetListCount();
  static int32_t GetListCapacity();
  static void UpdateAll(float dt);
  static void PostUpdateAll(float dt);

  // ---- Virtual operations ----
  // Character instance of one layer on the skeleton library's slot [kind];
  // a vehicle instance when a vehicle kind (not -1) is given. False, with a
  // message, when either cannot be made.
  virtual int32_t CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet);
  virtual int32_t DestroySkeletons();
  virtual void ResetState();
  virtual int32_t BindModels(ModelInstance* modelA, ModelInstance* modelB);
  // dt in seconds.
  virtual void Update(float dt);
  virtual void ApplyPose(float dt);
  virtual void OnClipEvent(int32_t layerIndex, const ClipEvent& event);
  virtual void OnClipFinished(int32_t layerIndex, AnimChannel& channel);
  virtual void PlayRiderBlend(int32_t layerA, int32_t layerB, float duration, uint32_t flags, int32_t layer);
  virtual void PlayRiderAdaptiveBlend(int32_t layerA, int32_t layerB, float rate, uint32_t flags, int32_t layer);
  // frame -1: the clip's last frame.
  virtual void HoldRiderFrame(int32_t clip, int32_t frame, uint32_t flags, int32_t layer);
  virtual void HoldVehicleFrame(int32_t clip, int32_t frame, uint32_t flags, int32_t layer);
  virtual void HoldFrames(int32_t state, int32_t riderClip, int32_t riderFrame, uint32_t riderFlags,
                          int32_t vehicleClip, int32_t vehicleFrame, uint32_t vehicleFlags);
  virtual void SampleRiderAtFraction(int32_t clip, float fraction, uint32_t flags);
  virtual void SampleVehicleAtFraction(int32_t clip, float fraction, uint32_t flags);
  virtual void SampleAtFractions(int32_t state, int32_t riderClip, float riderFraction, uint32_t riderFlags,
                                 int32_t vehicleClip, float vehicleFraction, uint32_t vehicleFlags);
  virtual void PlayRiderClip(int32_t clip, uint32_t flags, float rate);
  virtual void PlayVehicleClip(int32_t clip, uint32_t flags, float rate);
  virtual void PlayClips(int32_t state, int32_t riderClip, uint32_t riderFlags, float riderRate, int32_t vehicleClip,
                         uint32_t vehicleFlags, float vehicleRate);
  // last -1: the clip's last frame.
  virtual void PlayRiderFrames(int32_t first, int32_t last, int32_t clip, uint32_t flags, float rate);
  virtual void PlayVehicleFrames(int32_t first, int32_t last, int32_t clip, uint32_t flags, float rate);
  virtual void PlayFrames(int32_t state, int32_t first, int32_t last, int32_t riderClip, uint32_t riderFlags,
                          float riderRate, int32_t vehicleClip, uint32_t vehicleFlags, float vehicleRate);
  // Times in clip seconds.
  virtual void PlayRiderTimes(float start, float end, int32_t clip, uint32_t flags, float rate);
  virtual void PlayVehicleTimes(float start, float end, int32_t clip, uint32_t flags, float rate);
  virtual void PlayRequest(const AnimPlayRequestSlot* slot);
  virtual void PlayRequestValue(AnimPlayRequest request);

  // ---- Other operations ----
  void SetState(int32_t state);
  // reattach: the ragdoll is laid out again with its parts' velocities kept.
  void AttachRagdoll(Ragdoll* ragdoll, bool reattach);
  void DetachRagdoll();
  bool IsRagdollActive() const;
  bool IsInRagdollBlend() const;
  float GetRagdollImpact() const;
  // Identity and zero for a bone the vehicle instance does not have.
  cQuat GetVehicleBoneRotation(int32_t bone) const;
  cVector3 GetVehicleBonePosition(int32_t bone) const;
  // The bone's model-space position in the character's result pose.
  cVector3 GetBonePosition(int32_t bone) const;
  // time in seconds; negative clears the freeze.
  void FreezePose(float time);
  // Ten part orientations in ragdoll part order (kept, not copied) and the
  // weight of the recorded pose against the snapshot.
  void SetRecordedPose(const cQuat* parts, float weight);
  // Kinds 0, 3 and 4 with enough bones.
  bool HasRagdollSolver() const;

  // ---- Ragdoll pose solvers (RagdollPose.cpp) ----
  // The ten part orientations from the character's result pose.
  bool SolveRagdollFromPose(cMatrix33 parts[10]) const;
  void PoseFromRagdoll(float dt);
  void PoseFromRagdollParts(float dt);
  void PoseFromRecordedParts();
  // True when it built matrices.
  bool UpdateFreezeBlend(float dt);

  BloodTrail* mpAttachment = nullptr;  // the managers' blood trail
  uint32_t mbEnabled = 0;
  uint32_t mbListed = 1;
  uint32_t mbDirty = 1;
  int32_t mRiderRootLayer = -1;
  int32_t mRiderLayerCount = -1;
  ModelInstance* mpModelA = nullptr;
  ModelInstance* mpModelB = nullptr;
  AnimPlayback mPlayback;
  uint32_t mbMix = 0;
  uint32_t mbAttachPending = 0;
  float mPoseBlendTimer = 0.0f;  // seconds since the ragdoll was (re)attached
  Ragdoll* mpRagdoll = nullptr;
  cQuat* mpSnapshotRotations = nullptr;
  cVector3* mpSnapshotPositions = nullptr;
  int32_t mSkeletonKind = -1;
  SkeletonInstance* mpCharacter = nullptr;
  SkeletonInstance* mpVehicle = nullptr;
  BoneMatrixSet* mpMatrixSet = nullptr;
  ClipEventDelegate* mpEventDelegate = nullptr;
  ChannelEndDelegate* mpEndDelegate = nullptr;
  int32_t mBlendMode = kBlendAnimation;
  uint32_t mbRecordedPose = 0;
  const cQuat* mpRecordedParts = nullptr;
  float mRecordedWeight = 0.0f;
  uint32_t mbFreeze = 0;
  float mFreezeTime = 0.0f;   // seconds
  float mFreezeTimer = 0.0f;  // seconds
  int32_t mRagdollReferenceClip = -1;

 protected:
  // The work of CreateSkeletons: snapshots need the matrix set; the event
  // delegate is made only when asked.
  int32_t MakeSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet, bool withSnapshots,
                        bool withEventDelegate, int32_t riderLayers, int32_t vehicleLayers = 1);
  // Snapshot of the character's result pose (when the arrays exist).
  void TakeSnapshot();
  // Model A's drawn flag or the dirty flag.
  bool ShouldApply() const;
  // The ragdoll's parts placed and turned from the pose (kinds with a
  // solver), then the whole moved onto model A.
  void PlaceRagdoll(const cMatrix33 parts[10]);

 private:
  // Poses one model's skeleton from the choice ApplyPose made.
  void PoseModel(ModelInstance* model, int32_t source, bool apply);

  AnimMemberDelegate<AnimController, const ClipEvent> mEventDelegate{this, &AnimController::OnClipEvent};
  AnimMemberDelegate<AnimController, AnimChannel> mEndDelegate{this, &AnimController::OnClipFinished};
  void* mpListNode = nullptr;  // null while not in the list
};

// Blend states: the character keeps animating while the ragdoll is loose.
inline bool IsRagdollBlendState(int32_t state) { return state == 14 || state == 16 || state == 17 || state == 18; }
