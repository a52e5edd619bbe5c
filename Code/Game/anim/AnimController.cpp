// AnimController: the global list, skeletons and models, the play
// operations, the update and the posing of the models. The ragdoll pose
// solvers are in RagdollPose.cpp.
#include "anim/AnimController.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/PooledList.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimHooks.h"
#include "anim/Ragdoll.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"

namespace {

// The list: a pooled list of controllers, linked in creation order; each
// controller keeps its node to leave the list at once. Made on first use and
// never torn down, so that a controller destroyed at exit still finds it.
PooledList& ControllerList() {
  // A plain byte array has no destructor to run at exit, and the static pointer makes the
  // placement new run just once.
  alignas(PooledList) static unsigned char storage[sizeof(PooledList)];
  static PooledList* list = new (storage) PooledList();
  return *list;
}

// Where ApplyPose takes a model's bones from.
enum PoseSource : int32_t { kPoseNothing, kPoseResult, kPoseMatrixSet };

}  // namespace

// ---------------------------------------------------------------------------
// BoneMatrixSet

BoneMatrixSet::~BoneMatrixSet() {
  delete[] mpLocal;
  delete[] mpWorld;
}

// May be called again: the old arrays are freed first. On failure both arrays are null and the
// count is 0, so the set is never half made.
bool BoneMatrixSet::Init(const Skeleton* skeleton) {
  delete[] mpLocal;
  delete[] mpWorld;
  mpLocal = nullptr;
  mpWorld = nullptr;
  mpSkeleton = skeleton;
  // The count stays 0 until both arrays exist and hold identity matrices, so a reader that goes by
  // the count finds no bones before then.
  mBoneCount = 0;
  if (skeleton == nullptr || skeleton->mBoneCount < 1) return false;
  const size_t n = static_cast<size_t>(skeleton->mBoneCount);
  mpLocal = new (std::nothrow) cMatrix44[n];
  mpWorld = new (std::nothrow) cMatrix44[n];
  if (mpLocal == nullptr || mpWorld == nullptr) {
    delete[] mpLocal;
    delete[] mpWorld;
    mpLocal = nullptr;
    mpWorld = nullptr;
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    mpLocal[i] = kMatrix44Identity;
    mpWorld[i] = kMatrix44Identity;
  }
  mBoneCount = skeleton->mBoneCount;
  return true;
}

// ---------------------------------------------------------------------------
// The list

bool AnimController::InitControllerList(int32_t count) {
  // The pool is sized once, and a later call with another count changes nothing. The first
  // controller makes the pool with the default size, so a different size has to be asked for
  // before that.
  if (ControllerList().GetCapacity() > 0) return true;
  if (count < 1 || count > kMaxControllerListNodes) {
    DebugPrintf("AnimController: a list of %d controllers is outside 1 to %d\n", static_cast<int>(count),
                static_cast<int>(kMaxControllerListNodes));
    return false;
  }
  if (!ControllerList().InitPool(count)) {
    DebugPrintf("AnimController: no memory for a list of %d controllers\n", static_cast<int>(count));
    return false;
  }
  return true;
}

int32_t AnimController::GetListCount() { return ControllerList().Count(); }
int32_t AnimController::GetListCapacity() { return ControllerList().GetCapacity(); }

void AnimController::UpdateAll(float dt) {
  for (PooledListNode* node = ControllerList().Head(); node != nullptr;) {
    // next is read before the call because Update may take this controller out of the list, and
    // its node with it.
    PooledListNode* next = node->mpNext;  // the controller may leave the list
    AnimController* controller = PayloadOf<AnimController>(node);
    if (controller != nullptr && controller->mbListed != 0) controller->Update(dt);
    node = next;
  }
}

// Belongs after UpdateAll in a frame: Update fills the result pose or the matrix set, and
// ApplyPose hands them to the models and then clears the dirty flag that Update also tests.
void AnimController::PostUpdateAll(float dt) {
  for (PooledListNode* node = ControllerList().Head(); node != nullptr;) {
    PooledListNode* next = node->mpNext;
    AnimController* controller = PayloadOf<AnimController>(node);
    if (controller != nullptr && controller->mbListed != 0) controller->ApplyPose(dt);
    node = next;
  }
}

// ---------------------------------------------------------------------------
// Life

AnimController::AnimController() {
  if (ControllerList().GetCapacity() == 0) InitControllerList(kControllerListNodes);
  // PushBack links at the end, so after a success the tail is this controller's own node, kept for
  // the destructor.
  PooledListNode* node = ControllerList().PushBack(this) == 1 ? ControllerList().Tail() : nullptr;
  if (node == nullptr) {
    // Refused: it would never be updated, and its destructor must not unlink
    // a node it never had.
    DebugPrintf("AnimController: the list of %d controllers is full; this one is never updated\n",
                static_cast<int>(ControllerList().GetCapacity()));
    mbListed = 0;
  }
  mpListNode = node;
}

AnimController::~AnimController() {
  // Leaves the list before the skeletons go; a refused controller has no node and skips this.
  if (mpListNode != nullptr) ControllerList().Unlink(static_cast<PooledListNode*>(mpListNode));
  mpListNode = nullptr;
  DestroySkeletons();
}

int32_t AnimController::CreateSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet) {
  // The one flag asks for both the matrix set and the snapshot arrays; the rider gets a single
  // layer.
  return MakeSkeletons(kind, vehicleKind, withMatrixSet, withMatrixSet, true, 1);
}

// All or nothing: whatever existed before is destroyed first, and each later failure destroys what
// was made so far and returns 0. A vehicle kind of -1 means no vehicle. Snapshots are made only
// together with a matrix set.
int32_t AnimController::MakeSkeletons(int32_t kind, int32_t vehicleKind, bool withMatrixSet, bool withSnapshots,
                                      bool withEventDelegate, int32_t riderLayers, int32_t vehicleLayers) {
  DestroySkeletons();
  SkeletonLibrary* skeletons = SkeletonLibrary::Instance();
  AnimClipLibrary* clips = AnimClipLibrary::Instance();
  const Skeleton* skeleton = skeletons != nullptr ? skeletons->GetSkeleton(kind) : nullptr;
  if (skeleton == nullptr || clips == nullptr) {
    DebugPrintf("AnimController: there is no skeleton of kind %d to animate\n", static_cast<int>(kind));
    return 0;
  }
  mpCharacter = new (std::nothrow) SkeletonInstance(riderLayers, clips, skeleton);
  // The null test covers the instance itself; IsReady covers what its constructor could not set
  // up.
  if (mpCharacter == nullptr || !mpCharacter->IsReady()) {
    DebugPrintf("AnimController: the skeleton instance of kind %d with %d layers could not be made\n",
                static_cast<int>(kind), static_cast<int>(riderLayers));
    DestroySkeletons();
    return 0;
  }
  mRiderLayerCount = riderLayers;
  if (vehicleKind != -1) {
    const Skeleton* vehicle = skeletons->GetSkeleton(vehicleKind);
    // A vehicle kind without a skeleton leaves null here and so fails the whole call, the rider
    // included.
    mpVehicle = vehicle != nullptr ? new (std::nothrow) SkeletonInstance(vehicleLayers, clips, vehicle) : nullptr;
    if (mpVehicle == nullptr || !mpVehicle->IsReady()) {
      DebugPrintf("AnimController: the vehicle skeleton instance of kind %d with %d layers could not be made\n",
                  static_cast<int>(vehicleKind), static_cast<int>(vehicleLayers));
      DestroySkeletons();
      return 0;
    }
  }
  // BindModels looks the skeleton up by this kind to link the models' bones, so the skeletons must
  // be made before the models are bound.
  mSkeletonKind = kind;
  if (withMatrixSet) {
    mpMatrixSet = new (std::nothrow) BoneMatrixSet;
    const size_t n = static_cast<size_t>(skeleton->mBoneCount);
    bool made = mpMatrixSet != nullptr && mpMatrixSet->Init(skeleton);
    // The snapshot arrays have one entry per skeleton bone, the same count the matrix set holds;
    // TakeSnapshot relies on that for its limit.
    if (made && withSnapshots) {
      mpSnapshotRotations = new (std::nothrow) cQuat[n];
      mpSnapshotPositions = new (std::nothrow) cVector3[n];
      made = mpSnapshotRotations != nullptr && mpSnapshotPositions != nullptr;
      for (size_t i = 0; made && i < n; ++i) {
        mpSnapshotRotations[i] = {0.0f, 0.0f, 0.0f, 1.0f};
        mpSnapshotPositions[i] = {0.0f, 0.0f, 0.0f};
      }
    }
    if (!made) {
      DebugPrintf("AnimController: no memory for the bone matrices of kind %d\n", static_cast<int>(kind));
      DestroySkeletons();
      return 0;
    }
  }
  // These point at the controller's own members and are handed to each rider channel when a clip
  // starts. Without the event delegate, those channels get a null event listener.
  mpEndDelegate = &mEndDelegate;
  mpEventDelegate = withEventDelegate ? &mEventDelegate : nullptr;
  return 1;
}

// Can be repeated, since deleting null does nothing and every pointer is cleared. The skeleton
// kind and the rider layer count keep their last values.
int32_t AnimController::DestroySkeletons() {
  delete mpCharacter;
  delete mpVehicle;
  delete mpMatrixSet;
  delete[] mpSnapshotRotations;
  delete[] mpSnapshotPositions;
  mpCharacter = nullptr;
  mpVehicle = nullptr;
  mpMatrixSet = nullptr;
  mpSnapshotRotations = nullptr;
  mpSnapshotPositions = nullptr;
  mpEventDelegate = nullptr;
  mpEndDelegate = nullptr;
  return 1;
}

// Resets only the playing state; skeletons, models and the ragdoll link stay. The dirty flag makes
// the next update pose the model even if it was not drawn.
void AnimController::ResetState() {
  mbMix = 0;
  mbAttachPending = 0;
  mbDirty = 1;
  mRiderRootLayer = -1;
  mPlayback.Reset();
}

int32_t AnimController::BindModels(ModelInstance* modelA, ModelInstance* modelB) {
  mpModelA = modelA;
  mpModelB = modelB;
  SkeletonLibrary* skeletons = SkeletonLibrary::Instance();
  const Skeleton* skeleton = skeletons != nullptr ? skeletons->GetSkeleton(mSkeletonKind) : nullptr;
  // Either model may be null or lack a skeleton and is then skipped. The link gives each model's
  // bones the parent table of this controller's skeleton.
  for (ModelInstance* model : {modelA, modelB}) {
    BasSkeleton* bas = model != nullptr && model->mpModel != nullptr ? model->mpModel->GetSkeleton() : nullptr;
    if (bas != nullptr && skeleton != nullptr) bas->LinkParents(skeleton->mpParents, skeleton->mBoneCount);
  }
  mbEnabled = 1;
  // A newly bound model may not have been drawn yet, so its first pose has to be forced.
  mbDirty = 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Update and posing

bool AnimController::ShouldApply() const {
  // Saves the pose work for a model nobody sees. Only model A's drawn flag counts; model B follows
  // it.
  return mbDirty != 0 || (mpModelA != nullptr && mpModelA->mDrawnThisFrame != 0);
}

void AnimController::Update(float dt) {
  // Without model A even the playback clock stands still.
  if (mpModelA == nullptr) return;
  const int32_t state = mPlayback.mState;
  bool ragdollOn = IsRagdollActive();
  // Animation and ragdoll mix only in a blend state, with no ragdoll part in contact, and while
  // the ragdoll is young or some time has passed since body contact. ragdollOn must stay first,
  // because the tests after it follow mpRagdoll, which may be null.
  bool mix = ragdollOn && mpRagdoll->CountPartsInContact() == 0 &&
             (mpRagdoll->mClock < kLooseRagdollTime || mpRagdoll->mTimeSinceBodyContact > 0.0f) &&
             IsRagdollBlendState(state);
  // Outside playback the mode is worked out afresh on each update. The order decides: the ragdoll
  // state wins even without an active ragdoll, and an active ragdoll wins over the riding poses.
  if (GetReplayState() != kReplayPlayingBack) {
    if (state == kAnimStateRagdoll)
      mBlendMode = kBlendFullRagdoll;
    else if (ragdollOn)
      mBlendMode = kBlendRagdollActive;
    else if (state == kAnimStateRidingPose || state == kAnimStateRidingPose2)
      mBlendMode = kBlendRidingPose;
    else
      mBlendMode = kBlendAnimation;
  } else {
    // The recorded mode decides; a ragdoll must still be linked to follow.
    ragdollOn = mBlendMode >= kBlendRagdollActive && mpRagdoll != nullptr;
    // Only this exact mode mixes; a higher recorded mode poses from the ragdoll alone.
    mix = ragdollOn && mBlendMode == kBlendRagdollActive;
  }

  AnimChannel* riderChannel = nullptr;
  AnimChannel* vehicleChannel = nullptr;
  if (mbEnabled == 0) {
    // A disabled controller still ticks its playback, but with zero time and no channels, so
    // nothing advances.
    mPlayback.Tick(0.0f, nullptr, nullptr);
    return;
  }
  // When the model needs no pose, evaluation is skipped and both channels stay null, but the tick
  // at the end still receives the full dt.
  if (ShouldApply() && mpCharacter != nullptr) {
    if (!ragdollOn) {
      if (state != kAnimStateNone) {
        mpCharacter->Evaluate(dt);
        riderChannel = &mpCharacter->GetLayer(0)->Current();
      }
    } else if (mix) {
      // Remembers that animation has been mixed in, so that the first update on the ragdoll alone
      // can tell it is leaving the mix.
      mbMix = 1;
      mpCharacter->Evaluate(dt);
      riderChannel = &mpCharacter->GetLayer(0)->Current();
    } else {
      // After a mix the ragdoll is attached again before the pose is solved from it; without a mix
      // the existing link is used as it is.
      if (mbMix != 0) AttachRagdoll(mpRagdoll, true);
      PoseFromRagdoll(dt);
    }
    // The vehicle follows its clips whatever the rider does, ragdoll or not.
    if (mpVehicle != nullptr && mPlayback.IsVehicleAnimated()) {
      mpVehicle->Evaluate(dt);
      vehicleChannel = &mpVehicle->GetLayer(0)->Current();
    }
  }
  // Comes last so that the playback sees the channels after this update's evaluation. Tick may
  // change the state, which is why the decisions above use the copy taken at the start.
  mPlayback.Tick(dt, riderChannel, vehicleChannel);
}

// Source and apply are separate: the bones can be set while the model's final matrices are left
// for a frame in which it is drawn. kPoseNothing leaves the bones as they are.
void AnimController::PoseModel(ModelInstance* model, int32_t source, bool apply) {
  if (model == nullptr || model->mpModel == nullptr) return;
  BasSkeleton* bas = model->mpModel->GetSkeleton();
  if (bas == nullptr) return;
  if (source == kPoseResult && mpCharacter != nullptr) {
    const SkeletonPose& pose = mpCharacter->mResultPose;
    bas->PoseFrom(pose.mpRotations, pose.mpPositions, pose.mBoneCount);
  } else if (source == kPoseMatrixSet && mpMatrixSet != nullptr) {
    bas->SetWorldMatrices(mpMatrixSet->mpWorld, mpMatrixSet->mBoneCount);
  }
  if (apply) model->UpdateBoneMatrices();
}

void AnimController::ApplyPose(float dt) {
  // Returning here keeps the dirty flag, so the first real state after this one still gets its
  // pose.
  if (mpModelA == nullptr || mPlayback.mState == kAnimStateNone) return;
  // Read once, so that both models and the clearing of the flag at the end rest on the same
  // answer.
  const bool apply = ShouldApply();
  if (IsRagdollActive()) {
    const JigRagdollPart& torso = mpRagdoll->mParts[0];
    cVector3 root{0.0f, 0.0f, 0.0f};
    if (mpCharacter != nullptr && mpCharacter->mResultPose.mBoneCount > 0)
      root = mpCharacter->mResultPose.mpPositions[0];
    // Vectors multiply from the left, so the model's origin is placed where the root, raised by
    // kRagdollRootHeight, lands on the torso. With no rotation, a torso at (2, 5, 0), a root at
    // (0, 1, 0) and a height h, the model goes to (2, 4 - h, 0).
    const cVector3 position = torso.mPosition - (root + cVector3(0.0f, kRagdollRootHeight, 0.0f)) * torso.mRotation;
    // Done even when the pose is not applied, so an undrawn model still moves with its ragdoll.
    for (ModelInstance* model : {mpModelA, mpModelB}) {
      if (model == nullptr) continue;
      model->mMatrix = torso.mRotation;
      model->mPosition = position;
    }
    if (apply) {
      // Outside the blend states the bones come from the matrix set, which Update filled through
      // PoseFromRagdoll. In a blend state the choice goes in order: freeze blend, recorded pose,
      // animation.
      int32_t source = kPoseMatrixSet;
      if (IsRagdollBlendState(mPlayback.mState)) {
        // The freeze blend advances once per frame, for both models.
        if (UpdateFreezeBlend(dt)) {
          source = kPoseMatrixSet;
        } else if (mbRecordedPose != 0) {
          PoseFromRecordedParts();
        } else {
          // Neither frozen nor recorded: the pose that Update evaluated from the animation is
          // shown on the ragdoll's placement.
          source = kPoseResult;
        }
      } else if (mbRecordedPose != 0) {
        PoseFromRecordedParts();
      }
      PoseModel(mpModelA, source, true);
      PoseModel(mpModelB, source, true);
    }
  } else {
    int32_t source = apply ? kPoseResult : kPoseNothing;
    // A recorded pose replaces the animation and is solved even for an undrawn model, but the
    // final matrices still wait for apply.
    if (mbRecordedPose != 0) {
      PoseFromRecordedParts();
      source = kPoseMatrixSet;
    }
    PoseModel(mpModelA, source, apply);
    PoseModel(mpModelB, source, apply);
  }
  if (HasWeather()) ApplyWeatherTint(mpModelA->mPosition, mpModelA->mTint1, dt);
  // Cleared only once the pose has really been applied. A disabled controller stays dirty and so
  // poses in its first enabled update, drawn or not.
  if (mbEnabled != 0 && apply) mbDirty = 0;
}

// Both handlers are empty here, yet SetState calls OnClipFinished when the single-clip state ends.
void AnimController::OnClipEvent(int32_t, const ClipEvent&) {}
void AnimController::OnClipFinished(int32_t, AnimChannel&) {}

// ---------------------------------------------------------------------------
// Play operations

void AnimController::PlayRiderBlend(int32_t layerA, int32_t layerB, float duration, uint32_t flags, int32_t layer) {
  // The play methods share this order: take the layer's next channel, set it up, then name the
  // layer as the pending root. Here the channel blends two other layers instead of playing a clip.
  // Without a channel nothing changes, the rider root layer included.
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel == nullptr) return;
  channel->InitBlend(layerA, layerB, duration, flags);
  mRiderRootLayer = layer;
  mpCharacter->SetPendingRoot(layer);
}

void AnimController::PlayRiderAdaptiveBlend(int32_t layerA, int32_t layerB, float rate, uint32_t flags, int32_t layer) {
  AnimChannel* channel = mpCharacter != nullptr ? mpCharacter->NextChannel(layer) : nullptr;
  if (channel == nullptr) return;
  channel->InitAdaptiveBlend(layerA, layerB, rate, flags);
  mRiderRootLayer = layer;
  mpCharacter->SetPendingRoot(layer);
}

namespace {

// Frame -1 is the clip's last frame.
int32_t ResolveFrame(const SkeletonInstance& instance, int32_t clip, int32_t frame) {
  // Only -1 is translated: in a 30-frame clip it becomes 29, and for an unloaded clip 0. Other
  // values pass through unchecked.
  if (frame != -1) return frame;
  const AnimClip* c = instance.mpLibrary->GetLoadedClip(clip);
  return c != nullptr ? c->mFrameCount - 1 : 0;
}

}  // namespace

void AnimController::HoldRiderFrame(int32_t clip, int32_t frame, uint32_t flags, int32_t layer) {
  // A clip of -1 means leave the rider alone: unlike the methods that play on layer 0, this one
  // then keeps the rider root layer.
  if (clip == -1 || mpCharacter == nullptr) return;
  AnimChannel* channel = mpCharacter->NextChannel(layer);
  if (channel == nullptr) return;
  channel->InitHoldFrame(*mpCharacter->mpLibrary, clip, ResolveFrame(*mpCharacter, clip, frame), flags);
  mRiderRootLayer = layer;
  mpCharacter->SetPendingRoot(layer);
}

void AnimController::HoldVehicleFrame(int32_t clip, int32_t frame, uint32_t flags, int32_t layer) {
  if (clip == -1 || mpVehicle == nullptr) return;
  AnimChannel* channel = mpVehicle->NextChannel(layer);
  if (channel == nullptr) return;
  channel->InitHoldFrame(*mpVehicle->mpLibrary, clip, ResolveFrame(*mpVehicle, clip, frame), flags);
  mpVehicle->SetPendingRoot(layer);
}

void AnimController::HoldFrames(int32_t state, int32_t riderClip, int32_t riderFrame, uint32_t riderFlags,
                                int32_t vehicleClip, int32_t vehicleFrame, uint32_t vehicleFlags) {
  // The playback gets no clips and zero rates because held frames do not run. Either clip may be
  // -1 to hold only the other part.
  mPlayback.Start(state, -1, -1, 0.0f, 0.0f);
  HoldRiderFrame(riderClip, riderFrame, riderFlags, 0);
  HoldVehicleFrame(vehicleClip, vehicleFrame, vehicleFlags, 0);
}

void AnimController::SampleRiderAtFraction(int32_t clip, float fraction, uint32_t flags) {
  // Cleared first, so that an early return leaves no rider root layer instead of one from an
  // earlier clip.
  mRiderRootLayer = -1;
  if (clip == -1 || mpCharacter == nullptr) return;
  mpCharacter->NextChannel(0)->InitAtFraction(*mpCharacter->mpLibrary, clip, fraction, flags);
  mRiderRootLayer = 0;
  mpCharacter->SetPendingRoot(0);
}

void AnimController::SampleVehicleAtFraction(int32_t clip, float fraction, uint32_t flags) {
  if (clip == -1 || mpVehicle == nullptr) return;
  mpVehicle->NextChannel(0)->InitAtFraction(*mpVehicle->mpLibrary, clip, fraction, flags);
  mpVehicle->SetPendingRoot(0);
}

void AnimController::SampleAtFractions(int32_t state, int32_t riderClip, float riderFraction, uint32_t riderFlags,
                                       int32_t vehicleClip, float vehicleFraction, uint32_t vehicleFlags) {
  mPlayback.Start(state, -1, -1, 0.0f, 0.0f);
  SampleRiderAtFraction(riderClip, riderFraction, riderFlags);
  SampleVehicleAtFraction(vehicleClip, vehicleFraction, vehicleFlags);
}

void AnimController::PlayRiderClip(int32_t clip, uint32_t flags, float rate) {
  mRiderRootLayer = -1;
  if (clip == -1 || mpCharacter == nullptr) return;
  AnimChannel* channel = mpCharacter->NextChannel(0);
  channel->InitPlay(*mpCharacter->mpLibrary, clip, flags, rate);
  // Set after InitPlay, on the channel just prepared. Only rider channels get listeners; the
  // vehicle methods set none, so end and event calls come from the rider's clip alone.
  channel->mpEndListener = mpEndDelegate;
  channel->mpEventListener = mpEventDelegate;
  mRiderRootLayer = 0;
  mpCharacter->SetPendingRoot(0);
}

void AnimController::PlayVehicleClip(int32_t clip, uint32_t flags, float rate) {
  if (clip == -1 || mpVehicle == nullptr) return;
  mpVehicle->NextChannel(0)->InitPlay(*mpVehicle->mpLibrary, clip, flags, rate);
  mpVehicle->SetPendingRoot(0);
}

void AnimController::PlayClips(int32_t state, int32_t riderClip, uint32_t riderFlags, float riderRate,
                               int32_t vehicleClip, uint32_t vehicleFlags, float vehicleRate) {
  // The playback learns of the new state and clips before any channel changes. A clip of -1 skips
  // its part.
  mPlayback.Start(state, riderClip, vehicleClip, riderRate, vehicleRate);
  PlayRiderClip(riderClip, riderFlags, riderRate);
  PlayVehicleClip(vehicleClip, vehicleFlags, vehicleRate);
}

void AnimController::PlayRiderFrames(int32_t first, int32_t last, int32_t clip, uint32_t flags, float rate) {
  mRiderRootLayer = -1;
  if (clip == -1 || mpCharacter == nullptr) return;
  AnimChannel* channel = mpCharacter->NextChannel(0);
  // Only the last frame is resolved: first 10 and last -1 in a 40-frame clip play frames 10 to 39.
  channel->InitPlayFrames(*mpCharacter->mpLibrary, clip, first, ResolveFrame(*mpCharacter, clip, last), flags, rate);
  channel->mpEndListener = mpEndDelegate;
  channel->mpEventListener = mpEventDelegate;
  mRiderRootLayer = 0;
  mpCharacter->SetPendingRoot(0);
}

void AnimController::PlayVehicleFrames(int32_t first, int32_t last, int32_t clip, uint32_t flags, float rate) {
  if (clip == -1 || mpVehicle == nullptr) return;
  mpVehicle->NextChannel(0)->InitPlayFrames(*mpVehicle->mpLibrary, clip, first, ResolveFrame(*mpVehicle, clip, last),
                                            flags, rate);
  mpVehicle->SetPendingRoot(0);
}

void AnimController::PlayFrames(int32_t state, int32_t first, int32_t last, int32_t riderClip, uint32_t riderFlags,
                                float riderRate, int32_t vehicleClip, uint32_t vehicleFlags, float vehicleRate) {
  // Rider and vehicle share the frame numbers, but a last frame of -1 is resolved against each
  // clip: with 24 and 30 frames it means 23 for the rider and 29 for the vehicle.
  mPlayback.Start(state, riderClip, vehicleClip, 0.0f, 0.0f);
  PlayRiderFrames(first, last, riderClip, riderFlags, riderRate);
  PlayVehicleFrames(first, last, vehicleClip, vehicleFlags, vehicleRate);
}

void AnimController::PlayRiderTimes(float start, float end, int32_t clip, uint32_t flags, float rate) {
  mRiderRootLayer = -1;
  if (clip == -1 || mpCharacter == nullptr) return;
  AnimChannel* channel = mpCharacter->NextChannel(0);
  channel->InitPlayTimes(*mpCharacter->mpLibrary, clip, start, end, flags, rate);
  channel->mpEndListener = mpEndDelegate;
  channel->mpEventListener = mpEventDelegate;
  mRiderRootLayer = 0;
  mpCharacter->SetPendingRoot(0);
}

void AnimController::PlayVehicleTimes(float start, float end, int32_t clip, uint32_t flags, float rate) {
  if (clip == -1 || mpVehicle == nullptr) return;
  mpVehicle->NextChannel(0)->InitPlayTimes(*mpVehicle->mpLibrary, clip, start, end, flags, rate);
  mpVehicle->SetPendingRoot(0);
}

void AnimController::PlayRequest(const AnimPlayRequestSlot* slot) {
  if (slot == nullptr || slot->mValid == 0) return;
  const AnimPlayRequest& r = slot->mRequest;
  mPlayback.StartFromRequest(r, true);
  // An absent rider is not the same as a clip of -1: PlayRiderTimes is not called at all, so the
  // rider's channel and root layer stay as they were.
  if (r.mRiderPresent != 0) PlayRiderTimes(r.mRiderStart, r.mRiderEnd, r.mRiderClip, r.mRiderFlags, r.mRiderRate);
  if (r.mVehiclePresent != 0)
    PlayVehicleTimes(r.mVehicleStart, r.mVehicleEnd, r.mVehicleClip, r.mVehicleFlags, r.mVehicleRate);
}

void AnimController::PlayRequestValue(AnimPlayRequest request) {
  // Kind 0 means no request. Any other is wrapped in a valid slot that lives only for this call.
  if (request.mKind == 0) return;
  const AnimPlayRequestSlot slot{1, request};
  PlayRequest(&slot);
}

// ---------------------------------------------------------------------------
// Other operations

void AnimController::SetState(int32_t state) {
  // Read before Start replaces it: leaving the single-clip state counts as the end of that clip
  // and is reported below.
  const int32_t old = mPlayback.mState;
  mPlayback.Start(state, -1, -1, 0.0f, 0.0f);
  if (old == kAnimStateSingleClip && mpCharacter != nullptr) OnClipFinished(0, *mpCharacter->NextChannel(0));
}

// Drops only the link; the controller does not own the ragdoll and never deletes it. The playback
// is reset too, so the animation state does not outlive the ragdoll.
void AnimController::DetachRagdoll() {
  mpRagdoll = nullptr;
  mbMix = 0;
  mPlayback.Reset();
}

// Tests the link before the flag, so callers that need an active ragdoll may follow mpRagdoll once
// this is true.
bool AnimController::IsRagdollActive() const { return mpRagdoll != nullptr && mpRagdoll->mbActive != 0; }

bool AnimController::IsInRagdollBlend() const { return IsRagdollActive() && IsRagdollBlendState(mPlayback.mState); }

float AnimController::GetRagdollImpact() const { return IsRagdollActive() ? mpRagdoll->GetMaxVelocityDeltaSq() : 0.0f; }

cQuat AnimController::GetVehicleBoneRotation(int32_t bone) const {
  if (mpVehicle == nullptr || bone < 0 || bone >= mpVehicle->mResultPose.mBoneCount) return {0.0f, 0.0f, 0.0f, 1.0f};
  return mpVehicle->mResultPose.mpRotations[bone];
}

cVector3 AnimController::GetVehicleBonePosition(int32_t bone) const {
  if (mpVehicle == nullptr || bone < 0 || bone >= mpVehicle->mResultPose.mBoneCount) return {0.0f, 0.0f, 0.0f};
  return mpVehicle->mResultPose.mpPositions[bone];
}

cVector3 AnimController::GetBonePosition(int32_t bone) const {
  cVector3 position{0.0f, 0.0f, 0.0f};
  if (mpCharacter == nullptr) return position;
  const SkeletonPose& pose = mpCharacter->mResultPose;
  const Skeleton* skeleton = mpMatrixSet != nullptr ? mpMatrixSet->mpSkeleton : mpCharacter->mpSkeleton;
  // A bone outside the pose gives the zero vector, which looks the same as a bone that really lies
  // at the origin.
  if (bone < 0 || bone >= pose.mBoneCount || skeleton == nullptr) return position;
  // The skeleton reader refuses parent cycles; the step count guards anyway.
  for (int32_t steps = 0; bone != 0 && steps < pose.mBoneCount; ++steps) {
    const int32_t parent = bone < skeleton->mBoneCount ? skeleton->mpParents[bone] : -1;
    if (parent < 0 || parent >= pose.mBoneCount) break;
    // Climbs to the root: add the bone's own offset, then turn the sum by the parent's rotation.
    // For bone 2 under bone 1 under the root this gives ((p2 * R1) + p1) * R0. With no rotations
    // and offsets of 1, 2 and 3 up from bone 2 to the root, the result is 6 up.
    position += pose.mpPositions[bone];
    position = position * cMatrix33::FromQuat(pose.mpRotations[parent]);
    bone = parent;
  }
  // The root's offset is added unrotated. For bone 0 the loop does not run and this is the whole
  // answer; a chain that breaks early also gets it.
  return position + pose.mpPositions[0];
}

void AnimController::TakeSnapshot() {
  if (mpSnapshotRotations == nullptr || mpSnapshotPositions == nullptr || mpCharacter == nullptr) return;
  const SkeletonPose& pose = mpCharacter->mResultPose;
  // The snapshot arrays are as long as the matrix set, so the smaller of the two counts keeps the
  // copy inside both the arrays and the pose.
  const int32_t n =
      mpMatrixSet != nullptr && mpMatrixSet->mBoneCount < pose.mBoneCount ? mpMatrixSet->mBoneCount : pose.mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    mpSnapshotRotations[i] = pose.mpRotations[i];
    mpSnapshotPositions[i] = pose.mpPositions[i];
  }
}

void AnimController::FreezePose(float time) {
  // A negative time ends the freeze and leaves the last snapshot in place.
  if (time < 0.0f) {
    mbFreeze = 0;
    return;
  }
  mbFreeze = 1;
  mFreezeTime = time;
  // The clock restarts and the current pose is stored with each call, so freezing again during a
  // blend starts over from the pose shown by the animation now.
  mFreezeTimer = 0.0f;
  TakeSnapshot();
}

void AnimController::SetRecordedPose(const cQuat* parts, float weight) {
  // Only the pointer is kept, so the caller's parts must outlive their use by the recorded pose.
  // The snapshot arrays are the ones FreezePose fills, so the later of the two calls decides what
  // they hold. mbRecordedPose, which ApplyPose tests, is not touched here.
  mpRecordedParts = parts;
  mRecordedWeight = weight;
  TakeSnapshot();
}
