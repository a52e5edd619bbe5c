// Droplets: blood. When a rider who has become a ragdoll hits the world
// hard, the viewport showing that rider gets blood drops on the lens for
// half a second, up to two splats projected onto the surfaces the body
// struck, and a pool spreading under the body once it comes to rest.
//
// Rules:
// - One per level: the effects manager makes it at Init, sets it up when it
//   loads its settings (Init here), resets it with the world effects and
//   deletes it with the level. The scene pass calls Render once per
//   viewport and frame.
// - Splats and the pool are recorded with replay-clock times; during replay
//   playback each shows only once the replay reaches its time.
// - Everything is made at Init; the frame allocates nothing. Main thread
//   only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cPlane.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "render/camera/Camera.h"
#include "worldfx/effects/ScreenDroplets.h"

class Rider;
class WorldGeometry;
class cTexture;

struct BloodSplat {
  int32_t mUsed;
  cVector3 mPosition;
  cVector3 mNormal;
  float mAngle;  // radians
};

// What the blood reads of a viewport's rider this frame.
struct BloodRiderState {
  bool mRagdollActive = false;
  float mMaxVelocityDeltaSq = 0.0f;
  bool mTouchingWorld = false;
  bool mHasContact = false;
  cVector3 mContactNormal{0.0f, 1.0f, 0.0f};  // of the ragdoll's first contact
  float mAverageSpeed = 0.0f;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
};

struct BloodRecord {
  BloodSplat mSplats[2];
  int32_t mPoolUsed;
  cVector3 mPoolPosition;
  float mPoolGrowth;  // seconds
  int32_t mHit;
};

class Droplets {
 public:
  static constexpr int32_t kSetsPerViewport = 4;
  static constexpr int32_t kMaxViewports = 4;
  static constexpr float kHardHit = 50.0f;  // squared velocity change
  static constexpr float kFlashSeconds = 0.5f;
  static constexpr float kSplatSpacingSq = 100.0f;
  static constexpr float kRestSpeed = 0.1f;
  static constexpr float kNone = 1000000.0f;  // no time recorded
  static constexpr int32_t kReplayPlayback = 2;

  Droplets();
  ~Droplets();
  Droplets(const Droplets&) = delete;
  Droplets& operator=(const Droplets&) = delete;

  // viewports: the session's count; world: the level's geometry for the
  // decals (may be null: no decals).
  void Init(int32_t viewports, WorldGeometry* world);
  void Render(int32_t viewport, const RenderCamera& camera, float seconds);
  void Reset();

  // The bookkeeping of Render for one viewport's rider, without drawing:
  // returns the lens amount. replayState and clock from the replay.
  float Track(int32_t viewport, const BloodRiderState& rider, float seconds, int32_t replayState, float clock);
  static BloodRiderState ReadRider(const Rider& rider);
  void UpdateReplayVisibility(float clock);
  // The pool's projector scale for its growth time.
  float GetPoolScale(int32_t viewport) const;

  float GetBloodAmount() const { return mBloodAmount; }
  const BloodRecord& GetRecord(int32_t viewport) const { return mRecords[viewport]; }
  float GetSplatTime(int32_t i) const { return mSplatTimes[i]; }
  float GetSplatVisible(int32_t i) const { return mSplatVisible[i]; }
  ScreenDroplets* GetSet(int32_t viewport, int32_t i) const;
  int32_t GetViewportCount() const { return mViewports; }

 private:
  void RenderLens(int32_t viewport, const RenderCamera& camera, float seconds, float amount, bool ragdoll);
  void RenderDecals(int32_t viewport, const Rider& rider, float seconds, bool playback);

  float mBloodAmount = 0.0f;
  ScreenDroplets* mpSets[kMaxViewports * kSetsPerViewport] = {};
  cTexture* mpTarget = nullptr;
  cTexture* mpBump = nullptr;
  DropletSettings mSettings;
  int32_t mViewports = 0;
  int32_t mFlash[kMaxViewports] = {};
  float mFlashTimer[kMaxViewports] = {};
  RenderCamera mProjector;
  cTexture* mpSplatTexture = nullptr;
  cTexture* mpPoolTexture = nullptr;
  BloodRecord mRecords[kMaxViewports] = {};
  float mSplatTimes[2] = {kNone, kNone};
  float mSplatVisible[2] = {0.0f, 0.0f};
  float mPoolTime = kNone;
  float mPoolVisible = 0.0f;
  WorldGeometry* mpWorld = nullptr;
  cRandom mRandom;
};

// The three clip planes of a box at point p with axes r and half extents h,
// each axis turned to face along n.
void BuildBoxClipPlanes(const cVector3& p, const cVector3 axes[3], const float half[3], const cVector3& n,
                        cPlane planes[3]);
