// LevelBoat: a decorative speed boat or jet ski that runs along a path of
// the level at a constant speed, level with the water, trailing the
// particle effect of its point file. The game session keeps at most four.
//
// Rules:
// - It moves only while the in-game state runs (not paused, in a cutscene,
//   before the start or after the end); its effect then moves with it.
// - Kept level, its up axis is (0, 1, 0) and its frame is a rotation
//   (right = up × the flattened forward); otherwise it takes the path's
//   frame.
// - Its pose track and replay rate are those of the placed model, but no
//   update hands it to the recorder: boats are not recorded.
// - Like a placed model it is a moving mesh of the Colliding list (its
//   model's ink triangles in its own frame, world bounds, frame and the
//   velocities of its last move), so it stops vehicles and carries loads.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/Entity.h"
#include "world/ModelEntity.h"

class ModelInstance;
class Path;
class PathFollower;
class PointFileEffect;

class LevelBoat : public Entity, public SimEntity {
 public:
  static constexpr int32_t kEffectEmitters = 4;
  static constexpr float kReplayRate = 5.0f;
  static constexpr int32_t kJetSkiNameLength = 14;

  LevelBoat();
  ~LevelBoat() override;

  // The model and point file by name (only the first 14 characters of
  // "cancun jet ski" choose the jet ski; every other name the speed boat),
  // set on the path at its start; false (with a message) when the path is
  // missing or unusable or the model cannot be loaded.
  bool Load(const char* name, const Path* path, float speed, bool keepLevel);
  // Whether the name chooses the jet ski.
  static bool IsJetSkiName(const char* name);
  // The frame of a kept-level boat for the path's frame.
  static cMatrix33 LevelFrame(const cMatrix33& pathFrame, const cMatrix33& previous);

  // ---- Overrides ----
  bool Initialise() override;
  void Shutdown() override;
  void UpdateLifeState(float dt) override;
  const cVector3& GetPosition() const override;
  const cMatrix33& GetOrientation() const override;
  float GetReplayRate() override { return kReplayRate; }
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
  bool IsJetSki() const { return mbJetSki != 0; }

 private:
  void Place(float dt);

  ModelInstance* mpInstance = nullptr;
  const Path* mpPath = nullptr;
  PathFollower* mpFollower = nullptr;
  PointFileEffect* mpEffect = nullptr;
  float mSpeed = 0.0f;
  uint32_t mbKeepLevel = 0;
  uint32_t mbJetSki = 0;
  cVector3 mOffset{0.0f, 0.0f, 0.0f};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cVector3 mLinearVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
  MovingModelMesh mMesh;
};
