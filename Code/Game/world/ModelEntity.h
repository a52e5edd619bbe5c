// ModelEntity: a level object that shows one model from the level's model
// folder with the two environment maps, is moved by its owner every frame
// (map entities that run a model along a path, boats) and is recorded and
// played back by replays as a track of pose records.
//
// Rules:
// - Constructed idle on the Colliding and Render lists with its environment
//   textures; Load makes it live. A model that cannot be loaded is reported
//   and the entity stays idle without an instance.
// - MoveTo takes the previous pose from the instance and works out the
//   velocities of the move: linear above 50 units per second and angular
//   above 1 radian per second count as teleports (zero). The rotation takes
//   the short way and a rotation too small to have an axis gives zero, so
//   no move makes a NaN. Poses that are not finite are refused.
// - It is a moving mesh of the Colliding list: the model's ink triangles in
//   its own frame, the mesh's bounds kept as its world bounds after every
//   move, its frame and velocities those of the last MoveTo. Vehicles and
//   bodies collide with it and ride on it.
// - Pose records come from the replay recorder's segment memory; the track
//   is only reached through the recorder's segment slots.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "physics/body/SimEntity.h"
#include "world/Entity.h"

class CollisionTriMesh;
class ModelInstance;
class cTexture;

// The replay record of a placed object (boats share it).
struct PoseRecord {
  uint32_t mIndex;  // the recorder's sample number
  cVector3 mPosition;
  cQuat mRotation;
  PoseRecord* mpNext;
};

// The collision mesh of a placed model that moves: built once from the
// model's ink triangles in the model's own frame; Place keeps the mesh's
// bounds as its world bounds.
struct MovingModelMesh {
  // A mesh the instance built already (from an ink file, at the origin
  // unturned) is taken as it is. False (no mesh) without triangles.
  bool Build(ModelInstance& instance);
  void Place(const cVector3& position, const cMatrix33& orientation);
  CollisionTriMesh* mpMesh = nullptr;
  cBBox mLocalBounds{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

class ModelEntity : public Entity, public SimEntity {
 public:
  static constexpr float kReplayRate = 5.0f;  // records per second
  static constexpr float kMaxLinearSpeedSquared = 2500.0f;
  static constexpr float kMaxAngularSpeedSquared = 1.0f;
  static constexpr float kNoSkeletonCentre = 1e10f;
  static constexpr uint32_t kLoadFlags = 4;
  static constexpr int32_t kRecordBytes = static_cast<int32_t>(sizeof(PoseRecord));

  ModelEntity();
  ~ModelEntity() override;

  // Loads "<name>.rom" from the level's model folders and places it; false
  // (idle, reported) when the name, the pose or the model is unusable.
  bool Load(const char* name, const cVector3& position, const cMatrix33& orientation);
  // dt in seconds; the owner's frame time, or a small fixed time.
  void MoveTo(const cVector3& position, const cMatrix33& orientation, float dt);

  // ---- Overrides ----
  bool Initialise() override;
  void Shutdown() override;
  void Update() override;
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  void ReplayBeginRecording(int32_t recordIndex) override;
  void ReplayRecordFrame(float factor, int32_t recordIndex) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t recordIndex) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override;
  // ---- SimEntity ----
  uint32_t GetLifeState() const override { return mState; }
  cPhysicsBody* GetBody() const override { return nullptr; }
  CollisionVolume* GetCollisionVolume() const override { return nullptr; }
  const CollisionTriMesh* GetCollidingMesh() const override { return mMesh.mpMesh; }
  void GetMovingFrame(cVector3& position, cMatrix33& rotation) const override {
    position = mPosition;
    rotation = mOrientation;
  }
  void GetMovingVelocity(cVector3& linear, cVector3& angular) const override {
    linear = mLinearVelocity;
    angular = mAngularVelocity;
  }

  const ModelInstance* GetInstance() const { return mpInstance; }
  const cVector3& GetLinearVelocity() const { return mLinearVelocity; }
  const cVector3& GetAngularVelocity() const { return mAngularVelocity; }
  const cVector3& GetBoundsCentre() const { return mBoundsCentre; }
  float GetBoundsRadius() const { return mBoundsRadius; }
  const PoseRecord* GetFirstRecord() const { return mpFirstRecord; }
  const PoseRecord* GetCurrentRecord() const { return mpCurrentRecord; }

 private:
  PoseRecord* NewRecord();
  void ReleaseInstance();

  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  ModelInstance* mpInstance = nullptr;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cVector3 mPreviousPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mPreviousOrientation = kMatrix33Identity;
  cVector3 mLinearVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mBoundsCentre{kNoSkeletonCentre, kNoSkeletonCentre, kNoSkeletonCentre};
  float mBoundsRadius = 0.0f;
  PoseRecord* mpFirstRecord = nullptr;
  PoseRecord* mpCurrentRecord = nullptr;
  MovingModelMesh mMesh;
};

// The rotation of R = transpose(from) × to as axis × angle (radians), the
// short way; zero when the rotation is too small to have an axis.
cVector3 RotationBetween(const cMatrix33& from, const cMatrix33& to);
