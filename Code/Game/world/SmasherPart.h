// SmasherPart: one piece of a smashable object. At rest it has no body and
// is neither simulated nor drawn; when its smasher breaks it borrows a body
// from the smash body pool, flies off with velocities derived from the
// impact, collides through a box or a set of spheres, plays shard sounds,
// and gives the body back once it has been out of sight for its life.
//
// Rules:
// - The part belongs to its smasher, which creates it with Create and
//   deletes it (never reaped: it is not auto-delete).
// - mpHeldBody is set exactly while the part is loose; bit 0 of mPartFlags
//   (in the Physical list) only then; the entity's body link is the held
//   body while loose and none at rest.
// - At most kVisibleLimit loose parts are drawn across all smashers
//   (sVisibleCount, never below 0); a part over the limit is simulated and
//   expires but is never drawn.
// - Point positions are outside data: a part whose points are not usable
//   positions, or whose model does not load, is not created (reported).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"
#include "render/model/Model.h"
#include "world/PhysicalEntity.h"

class CollisionSphereSet;
class CollisionVolume;
class PointSet;
class SmashPartCollisionVolume;
class cTexture;

// What a smasher builds a part from.
struct SmasherPartSpec {
  const char* mpName;        // the smasher's name
  int32_t mIndex;            // 0-based; the file names count from 1
  const PointSet* mpPoints;  // the smasher's parts point file
  const ModelInstance* mpIntact;
  float mLife;  // seconds a loose part may stay unseen
  int32_t mShardCue;
  bool mbForceBox;
  bool mbNoCentralSphere;
  float mCentralSphereScale;
  bool mbUseCollision;
};

class SmasherPart : public PhysicalEntity {
 public:
  static constexpr int32_t kMaxPoints = 32;
  static constexpr int32_t kBoxCorners = 8;
  static constexpr int32_t kVisibleLimit = 70;
  static constexpr float kReplayRate = 10.0f;  // records per second
  static constexpr float kPointRadius = 0.1f;
  static constexpr float kMinCentralRadius = 0.1f;
  static constexpr float kBoxMargin = 0.05f;
  // A point further out than this is no position in a level.
  static constexpr float kMaxCoordinate = 1.0e6f;
  static constexpr float kShardSoundSpeed = 2.0f;  // closing speed that sounds
  static constexpr float kShardLoudSpeed = 7.0f;   // closing speed at loudness 1
  // Part flags.
  static constexpr uint32_t kInPhysicalList = 0x1;
  static constexpr uint32_t kCountedVisible = 0x2;

  // A replay record (36 bytes on the console; a pointer wider here).
  struct Record {
    float mTime;
    cVector3 mCentre;
    cQuat mOrientation;
    Record* mpNext;
  };

  // The part, or null (with a message) when it cannot be made.
  static SmasherPart* Create(const SmasherPartSpec& spec);
  ~SmasherPart() override;

  // ---- Non-virtual ----
  // Takes a body from the pool and readies it at the rest pose; false when
  // the pool is empty.
  bool AcquireBody();
  // Sends the part flying: v the impact velocity, centre where it struck.
  void BreakLoose(cVector3 velocity, cVector3 centre, bool forced);
  // Gives the body back and takes the part out of the world.
  void Remove(bool forced);
  void SetMass(float mass);
  void MoveBy(const cVector3& offset);
  void PrepareReplayShow(bool withoutBlending);
  bool IsLoose() const { return mpHeldBody != nullptr; }
  // The world position of the part's centre (the body's while loose).
  cVector3 GetCentre() const;

  // ---- Overrides ----
  void Update() override;
  void SetReplayChannel(int32_t channel) override;
  bool ReplayTracksRemoval() override;
  void ReplayBeginRecording(int32_t time) override;
  void ReplayRecordFrame(float fraction, int32_t time) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t time) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override;
  void PostPhysicsUpdate(float dt) override;
  void ApplyForces(float dt) override;
  void PrePhysics(float dt) override;
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;

  static int32_t sVisibleCount;

  ModelInstance mModel;
  cPhysicsBody* mpHeldBody = nullptr;
  cVector3 mRestPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mRestMatrix = kMatrix33Identity;
  float mLinearResistance = 0.1f;
  float mAngularResistance = 0.5f;
  float mHardness = 0.0f;
  float mFriction = 0.7f;
  float mMass = 0.1f;
  CollisionSphereSet* mpSphereSet = nullptr;
  SmashPartCollisionVolume* mpBoxVolume = nullptr;
  CollisionVolume* mpVolume = nullptr;
  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  cVector3 mCentreOffset{0.0f, 0.0f, 0.0f};
  int32_t mShardCue = -1;
  float mLife = 0.0f;
  float mAge = 0.0f;
  uint32_t mPartFlags = 0;
  Record* mpFirstRecord = nullptr;
  Record* mpCurrentRecord = nullptr;
  bool mbRemovalLogged = false;
  bool mbInDrawList = false;
  bool mbShowInPlayback = false;
  bool mbBlendFromRest = false;
  bool mbRemoveAfterPlayback = false;
  float mAppearTime = 0.0f;

 private:
  template <typename T, typename... Args>
  friend T* CreateEntity(Args&&... args);
  explicit SmasherPart(const SmasherPartSpec& spec);
  bool Build(const SmasherPartSpec& spec);
  // The unscaled rest rotation.
  cMatrix33 RestRotation() const;
  float ModelScale() const;
  cMatrix33 ModelRotation() const;
  bool BuildBox(const cVector3* points, int32_t count, const cMatrix33& rotation);
  bool BuildSpheres(const cVector3* points, int32_t count, const cVector3& centroid, const cMatrix33& rotation,
                    bool centralSphere, float centralSphereScale);
  void PutInDrawList();
  void TakeOutOfDrawList();
  void ReleaseBody();
  Record* NewRecord(int32_t time);
};

// True when the instance was drawn in the frame being drawn now or in the
// last one shown (the physics of a frame runs before its drawing).
bool WasDrawnThisFrame(const ModelInstance& instance);
// The first record of the channel's ten segment slots from the segment on,
// wrapping after the tenth; null when all are empty or the recorder has no
// such row.
void* FirstSegmentRecord(int32_t channel, int32_t segment);
