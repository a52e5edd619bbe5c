// ModelEntity: loading, moves with their velocities, and the pose track.
#include "world/ModelEntity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/collision/CollisionTriMesh.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/LevelFolder.h"
#include "world/ObjectList.h"
#include "world/SmasherPart.h"
#include "world/WorldHooks.h"
#include "world/WorldText.h"

namespace {

// Below this length the rotation's vector part gives no usable axis.
constexpr float kMinAxisLength = 1e-6f;

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const cMatrix33& m) { return Finite(m.row[0]) && Finite(m.row[1]) && Finite(m.row[2]); }

// Returns null when there is no texture manager. A texture obtained here is given back through
// FreeTexture in Shutdown.
cTexture* LoadEnvironmentTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

// Takes the pointer by reference and clears it, so a repeated Shutdown does not free the same
// texture twice.
void FreeTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

cQuat Normalised(cQuat q) {
  q.NormaliseSafe();
  return q;
}

}  // namespace

cVector3 RotationBetween(const cMatrix33& from, const cMatrix33& to) {
  // With row vectors, from × R = to, so R is the inverse of from times to. The transpose serves as
  // the inverse only for pure rotations, so neither matrix may carry a scale.
  cQuat q = cQuat::FromMatrix(from.GetTranspose() * to);
  // q and −q are the same rotation: the short way has the scalar ≥ 0.
  if (q.s < 0.0f) q = cQuat(-q.x, -q.y, -q.z, -q.s);
  const cVector3 axis = q.Vector();
  const float length = axis.Length();
  // Written as a negated comparison so that a NaN length also ends here with a zero rotation.
  if (!(length > kMinAxisLength)) return {0.0f, 0.0f, 0.0f};
  // The scalar is the cosine of half the angle. Rounding can push it just above 1, where acos
  // would return NaN, hence the clamp.
  const float angle = 2.0f * std::acos(std::clamp(q.s, -1.0f, 1.0f));
  // Dividing by length makes the axis a unit vector. For a quarter turn s and length are both
  // about 0.7071, so the angle is 1.5708 and the result is 1.5708 long.
  return axis * (angle / length);
}

bool MovingModelMesh::Build(ModelInstance& instance) {
  // Built in the model's own frame: the instance stands at the origin
  // unturned while its triangles are made.
  const cVector3 position = instance.mPosition;
  const cMatrix33 matrix = instance.mMatrix;
  instance.mPosition = cVector3(0.0f, 0.0f, 0.0f);
  instance.mMatrix = kMatrix33Identity;
  if (instance.mCollisionTriangleCount <= 0) instance.BuildCollisionMesh(0, 0);
  // The pose is put back whether or not triangles were made, so the caller sees no change to it.
  instance.mPosition = position;
  instance.mMatrix = matrix;
  mpMesh = instance.mCollisionTriangleCount > 0 ? instance.mpCollisionMesh : nullptr;
  // Place overwrites the mesh's own bounds with world bounds, so the local ones are saved here.
  // Build therefore has to run before the first Place.
  if (mpMesh != nullptr) mLocalBounds = mpMesh->mBounds;
  return mpMesh != nullptr;
}

// Only the bounds move; the triangles stay in the model's frame, and users of the mesh get its
// pose from GetMovingFrame. Starting from mLocalBounds each time keeps the box from growing move
// after move.
void MovingModelMesh::Place(const cVector3& position, const cMatrix33& orientation) {
  if (mpMesh == nullptr) return;
  cBBox world;
  world.Reset();
  // The three low bits of i choose max or min for x, y and z. For example, i = 5 takes max x, min
  // y and max z.
  for (int32_t i = 0; i < 8; ++i) {
    const cVector3 corner((i & 1) != 0 ? mLocalBounds.max.x : mLocalBounds.min.x,
                          (i & 2) != 0 ? mLocalBounds.max.y : mLocalBounds.min.y,
                          (i & 4) != 0 ? mLocalBounds.max.z : mLocalBounds.min.z);
    world.AddPoint(corner * orientation + position);
  }
  mpMesh->mBounds = world;
}

// A virtual call made in a constructor or destructor runs this class's own version, so a derived
// class's override of Initialise or Shutdown would not be reached from here.
ModelEntity::ModelEntity() : Entity(kEntityKindModelEntity) { Initialise(); }

ModelEntity::~ModelEntity() { Shutdown(); }

// Overwrites the instance and texture pointers without releasing them, so an entity that has been
// in use must go through Shutdown first.
bool ModelEntity::Initialise() {
  SetId(MakeObjectId(kEntityClassTag));
  mpInstance = nullptr;
  mpEnvTexture1 = LoadEnvironmentTexture("Env\\Env1");
  mpEnvTexture2 = LoadEnvironmentTexture("Env\\Env2");
  ObjectList::AddToCollidingList(this);
  ObjectList::AddToRenderList(this);
  return true;
}

// Checks all its input before allocating anything, so the early refusals leave the entity
// unchanged. After that it loads, measures the model's bounds, sets the pose, builds the collision
// mesh and activates.
bool ModelEntity::Load(const char* name, const cVector3& position, const cMatrix33& orientation) {
  if (name == nullptr || name[0] == '\0') {
    DebugPrintf("ModelEntity: no model name given\n");
    return false;
  }
  if (mpInstance != nullptr) {
    DebugPrintf("ModelEntity '%s': a model is loaded already\n", name);
    return false;
  }
  if (!Finite(position) || !Finite(orientation)) {
    DebugPrintf("ModelEntity '%s': its position or orientation is not finite\n", name);
    return false;
  }
  const char* folder = GetLevelFolder();
  char models[kWorldPathBytes], ink[kWorldPathBytes], textures[kWorldPathBytes], file[kWorldPathBytes];
  if (!FormatWorldName(models, kWorldPathBytes, "%s\\Models", folder) ||
      !FormatWorldName(ink, kWorldPathBytes, "%s\\Models\\Ink", folder) ||
      !FormatWorldName(textures, kWorldPathBytes, "%s\\Textures", folder) ||
      !FormatWorldName(file, kWorldPathBytes, "%s.rom", name)) {
    DebugPrintf("ModelEntity '%s': its file names are too long\n", name);
    return false;
  }
  mpInstance = new (std::nothrow) ModelInstance();
  if (mpInstance == nullptr) {
    DebugPrintf("ModelEntity '%s': out of memory\n", name);
    return false;
  }
  SearchPathList* modelPaths = GetModelManager() != nullptr ? &GetModelManager()->GetSearchPaths() : nullptr;
  SearchPathList* texturePaths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  if (modelPaths != nullptr) {
    // The level's folders are on the shared search lists only during this load. They come off
    // again before the result is examined, so a failed load leaves none behind.
    modelPaths->AddPath(models);
    modelPaths->AddPath(ink);
  }
  if (texturePaths != nullptr) texturePaths->AddPath(textures);
  const bool loaded = mpInstance->LoadModel(file, kLoadFlags, 0xFFFFFFFFu, nullptr, 0) != 0;
  if (loaded) {
    mpInstance->mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
    mpInstance->mpModel->SetEnvironmentTexture(1, mpEnvTexture2);
  }
  if (modelPaths != nullptr) {
    modelPaths->RemovePath(models);
    modelPaths->RemovePath(ink);
  }
  if (texturePaths != nullptr) texturePaths->RemovePath(textures);
  if (!loaded) {
    DebugPrintf("Failed to load model '%s'\n", file);
    // The instance has not joined the draw list yet, so deleting it is enough here, unlike in
    // ReleaseInstance.
    delete mpInstance;
    mpInstance = nullptr;
    return false;
  }

  ModelInstance& instance = *mpInstance;
  const cModel& model = *instance.mpModel;
  GetDrawListHooks().Add(mpInstance);
  const float scale = model.GetCoordinateScale();
  // The bounds are measured with the instance at the origin and unturned, which makes the centre
  // relative to the model. MoveTo relies on this when it rotates the centre and adds the position.
  instance.mPosition = cVector3(0.0f, 0.0f, 0.0f);
  instance.mMatrix = cMatrix33({scale, 0.0f, 0.0f}, {0.0f, scale, 0.0f}, {0.0f, 0.0f, scale});
  if (model.GetSkeleton() != nullptr) {
    instance.SetupAnimation(0, 0);
    const cBBox& bounds = instance.mAnimatedBounds;
    // Half the box's diagonal: a 6 × 8 × 0 box has a squared diagonal of 100, a quarter of that is
    // 25, and the radius is 5.
    mBoundsRadius = std::sqrt(0.25f * (bounds.max - bounds.min).LengthSquared());
    mBoundsCentre = (bounds.min + bounds.max) * 0.5f;
  } else {
    mBoundsRadius = 0.0f;
    // A placeholder: MoveTo uses the centre and radius only for models with a skeleton.
    mBoundsCentre = cVector3(kNoSkeletonCentre, kNoSkeletonCentre, kNoSkeletonCentre);
  }
  // The instance gets its final pose before MoveTo runs, so that call measures no movement.
  // Otherwise the step from the origin could be taken for a velocity.
  instance.mPosition = position;
  instance.mMatrix = orientation;
  mPosition = mPreviousPosition = position;
  mOrientation = mPreviousOrientation = orientation;
  mLinearVelocity = mAngularVelocity = cVector3(0.0f, 0.0f, 0.0f);
  // The result is ignored on purpose of the flow: a model without triangles still loads and shows,
  // and GetCollidingMesh then returns null. The call precedes MoveTo because that sets the mesh's
  // world bounds.
  mMesh.Build(instance);
  MoveTo(position, orientation, 1.0f);
  Activate();
  return true;
}

// Moves the instance, the entity's own pose and the collision bounds together. A refused pose
// changes nothing, so the velocities of the previous move remain.
void ModelEntity::MoveTo(const cVector3& position, const cMatrix33& orientation, float dt) {
  if (mpInstance == nullptr) return;
  if (!Finite(position) || !Finite(orientation) || !std::isfinite(dt)) {
    DebugPrintf("ModelEntity::MoveTo: a pose or time that is not finite is refused\n");
    return;
  }
  ModelInstance& instance = *mpInstance;
  // Read from the instance rather than from mPosition, because ReplayPlayFrame poses the instance
  // directly. The move is thus measured from where the model was last shown.
  mPreviousPosition = instance.mPosition;
  mPreviousOrientation = instance.mMatrix;
  mPosition = instance.mPosition = position;
  mOrientation = instance.mMatrix = orientation;
  // Without elapsed time there is no speed to work out, and the division below would fail, so the
  // pose is simply set.
  if (dt <= 0.0f) {
    mLinearVelocity = mAngularVelocity = cVector3(0.0f, 0.0f, 0.0f);
  } else {
    // Moving 0.5 units in 0.02 seconds gives 25 units per second, which is kept; 2 units in the
    // same time gives 100, which the limit below turns into zero.
    mLinearVelocity = (position - mPreviousPosition) * (1.0f / dt);
    mAngularVelocity = RotationBetween(mPreviousOrientation, orientation) * (1.0f / dt);
    // Larger moves are teleports, not motion.
    if (!(mLinearVelocity.LengthSquared() <= kMaxLinearSpeedSquared)) mLinearVelocity = cVector3(0.0f, 0.0f, 0.0f);
    // Tested apart from the linear speed, so either can be dropped while the other stays. A
    // quarter turn in one second is 1.57 radians per second and gives zero.
    if (!(mAngularVelocity.LengthSquared() <= kMaxAngularSpeedSquared)) mAngularVelocity = cVector3(0.0f, 0.0f, 0.0f);
  }
  if (instance.mpModel != nullptr && instance.mpModel->GetSkeleton() != nullptr) {
    const cVector3 centre = position + mBoundsCentre * orientation;
    // A cube with the half-diagonal as its half-size contains the measured box at any rotation, so
    // only the centre has to be turned.
    const cVector3 half(mBoundsRadius, mBoundsRadius, mBoundsRadius);
    instance.mAnimatedBounds = cBBox(centre - half, centre + half);
  }
  mMesh.Place(position, orientation);
}

// Does no moving itself; the owner does that through MoveTo. This only hands the entity to the
// replay hooks.
void ModelEntity::Update() { GetReplayHooks().UpdateObject(this); }

void ModelEntity::ReleaseInstance() {
  if (mpInstance == nullptr) return;
  // Leaves the draw list before the instance is destroyed, so the list never holds a pointer to a
  // deleted instance.
  GetDrawListHooks().Remove(mpInstance);
  mpInstance->Release();
  delete mpInstance;
  mpInstance = nullptr;
  // The mesh pointer was taken from the instance, so it must not outlive it.
  mMesh.mpMesh = nullptr;
}

// The destructor calls this again after an explicit Shutdown; the cleared pointers make the
// instance and texture releases do nothing the second time. The textures go after the instance
// whose model was given them.
void ModelEntity::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  Deactivate();
  ReleaseInstance();
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
  ObjectList::RemoveFromRenderList(this);
  ObjectList::RemoveFromAllLists(this);
  // The records are only forgotten, not freed, since their memory belongs to the replay recorder.
  mpFirstRecord = mpCurrentRecord = nullptr;
}

// ---------------------------------------------------------------------------
// Replay

PoseRecord* ModelEntity::NewRecord() {
  ReplayReserve();
  auto* record = static_cast<PoseRecord*>(GetReplayHooks().Alloc(kRecordBytes));
  // A null link marks the end of the track for playback and seeking. The remaining fields are left
  // for the caller to fill.
  if (record != nullptr) record->mpNext = nullptr;
  return record;
}

void ModelEntity::ReplayBeginRecording(int32_t recordIndex) {
  Entity::ReplayBeginRecording(recordIndex);
  mReplayRecordSize = kRecordBytes;
  // Cleared before the early returns, so without an instance or memory mpCurrentRecord stays null
  // and ReplayRecordFrame adds nothing to this track.
  mpFirstRecord = mpCurrentRecord = nullptr;
  if (mpInstance == nullptr) return;
  PoseRecord* record = NewRecord();
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  record->mIndex = static_cast<uint32_t>(recordIndex);
  record->mPosition = mpInstance->mPosition;
  record->mRotation = cQuat::FromMatrix(mpInstance->mMatrix);
  mpFirstRecord = mpCurrentRecord = record;
}

void ModelEntity::ReplayRecordFrame(float factor, int32_t recordIndex) {
  if (mpInstance == nullptr || mpCurrentRecord == nullptr) return;
  PoseRecord* record = NewRecord();
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  const PoseRecord& last = *mpCurrentRecord;
  record->mIndex = static_cast<uint32_t>(recordIndex);
  // The sample lies between the last record and the present pose. With the last x at 10, the
  // instance at 14 and a factor of 0.25, it stores 11.
  record->mPosition = last.mPosition + (mpInstance->mPosition - last.mPosition) * factor;
  record->mRotation = Normalised(cQuat::Slerp(last.mRotation, cQuat::FromMatrix(mpInstance->mMatrix), factor));
  mpCurrentRecord->mpNext = record;
  mpCurrentRecord = record;
}

void ModelEntity::ReplayPlayFrame(float fraction) {
  const PoseRecord* current = mpCurrentRecord;
  if (mpInstance == nullptr || current == nullptr) return;
  const PoseRecord* next = current->mpNext;
  // The last record has nothing to blend towards, so its pose is held whatever the fraction.
  if (next == nullptr) {
    mpInstance->mPosition = current->mPosition;
    mpInstance->mMatrix = cMatrix33::FromQuat(current->mRotation);
    return;
  }
  // Only the instance is posed; mPosition, mOrientation and the collision bounds keep the values
  // of the last MoveTo.
  mpInstance->mPosition = current->mPosition + (next->mPosition - current->mPosition) * fraction;
  mpInstance->mMatrix = cMatrix33::FromQuat(Normalised(cQuat::Slerp(current->mRotation, next->mRotation, fraction)));
}

// Searches forward only, and returns false without moving when the current record is at or past
// the target or is the last one. With records 0, 1, 2 and 5 and the current at 0, target 3 stops
// at 5 and returns true; target 9 also stops at 5 but returns false.
bool ModelEntity::ReplaySeek(int32_t recordIndex) {
  PoseRecord* record = mpCurrentRecord;
  // A negative index turns into a very large unsigned number, so the search runs to the end of the
  // track.
  const uint32_t target = static_cast<uint32_t>(recordIndex);
  if (record == nullptr || record->mIndex >= target || record->mpNext == nullptr) return false;
  while (record->mIndex < target) {
    if (record->mpNext == nullptr) {
      mpCurrentRecord = record;
      return false;
    }
    record = record->mpNext;
  }
  mpCurrentRecord = record;
  return true;
}

void ModelEntity::ReplayBeginPlayback(int32_t segment) {
  // Both pointers start at the segment's first record. When the segment has none they are null,
  // and ReplayPlayFrame then leaves the instance where it is.
  mpFirstRecord = mpCurrentRecord = static_cast<PoseRecord*>(FirstSegmentRecord(mReplayChannel, segment));
  DebugPrintf("Replay: a placed model plays back (%s)\n", mpFirstRecord != nullptr ? "from its records" : "no records");
}

float ModelEntity::GetReplayRate() { return kReplayRate; }
