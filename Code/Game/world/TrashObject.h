// TrashObject: a breakable object that hangs or is towed on a rope and
// takes hits: the trash bike, towed behind the player's vehicle, sheds a
// part at every sixth hard jolt; the pinata, dangling in the air, bursts
// after a given number of hits by player 0's vehicle. Its parts (TrashPart)
// ride on its single light body while attached and fly off when they come
// off.
//
// Rules:
// - The parts file must hold the point "centre4" and a point "centre%d" for
//   every part whose model file exists; a load that misses one is refused
//   (nothing is built). The first missing part model file ends the part
//   list (at most kMaxParts).
// - Shedding stops with three parts attached: no part below index 0 is
//   ever detached and the body's mass stays above 0.
// - Session event 20 is sent once, when the object breaks.
// - Owned by the script layer (not auto-delete), which deletes it; parts,
//   effect and textures are the object's.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "anim/JigBody.h"
#include "world/PhysicalEntity.h"

class JigPhysics;
class PointSet;
class TrashEffect;
class TrashPart;
class cTexture;

class TrashObject : public PhysicalEntity {
 public:
  static constexpr int32_t kMaxParts = 32;
  // A jolt (squared speed change per second) must exceed this to count.
  static constexpr float kHardJolt = 4000.0f;
  static constexpr float kPinataHitInterval = 1.0f;  // seconds
  static constexpr int32_t kJoltsPerShed = 5;
  static constexpr int32_t kPartsKept = 3;
  static constexpr float kBodyMass = 0.3f;

  explicit TrashObject(JigPhysics* physics);
  ~TrashObject() override;

  // ---- Overrides ----
  void Activate() override;
  void Shutdown() override;
  void Update() override;
  void PostPhysicsAlways(float dt) override;

  // ---- Own virtual operations ----
  // Stores the body's velocity as the previous one.
  virtual void StorePrevVelocity();
  // Loads the effect and the parts; false (with a message) when the parts
  // file or one of its centre points is missing.
  virtual bool Load();
  virtual void Setup(cVector3 position, cMatrix33 orientation);
  // Counts the hard jolts of the frame (dt in seconds).
  virtual void UpdateHits(float dt);
  virtual void UpdateAttachedParts();

  // ---- Non-virtual ----
  void Respot(const cVector3& position, const cMatrix33& orientation);
  void BreakApart();
  void LoseLastPart();
  void RecomputeMassCentre();
  void RebuildCollision();

  void SetPinata(bool pinata) { mbIsPinata = pinata; }
  void SetHitsToBreak(int32_t hits) { mHitsToBreak = hits; }
  JigBody& GetLightBody() { return mBody; }
  const JigBody& GetLightBody() const { return mBody; }
  int32_t GetPartCount() const { return mPartCount; }
  TrashPart* GetPart(int32_t i) const;

  int32_t mPartCount = 0;
  cOwnedArray<TrashPart> mpParts;
  TrashEffect* mpEffect = nullptr;
  int32_t mLastAttached = -1;
  JigBody mBody;
  JigPhysics* mpPhysics;
  cVector3 mCentreOffset{0.0f, 0.0f, 0.0f};
  cBBox mBounds{{9e30f, 9e30f, 9e30f}, {-9e30f, -9e30f, -9e30f}};
  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  bool mbBroken = false;
  bool mbBreakEventSent = false;
  int32_t mHitCount = 0;
  cVector3 mPrevVelocity{0.0f, 0.0f, 0.0f};
  int32_t mHitsToBreak = 0;
  bool mbIsPinata = false;
  float mTimeSinceHit = 0.0f;  // seconds

 private:
  bool LoadParts(const PointSet& points, const char* folder, const char* stem);
  void FreeParts();
  void SendBreakEvent();
  bool TouchesPlayerVehicle() const;
};
