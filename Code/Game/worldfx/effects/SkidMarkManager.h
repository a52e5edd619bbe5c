// Skid marks: tyre marks laid where a wheel slides. The manager keeps a fixed
// pool of strips of points in one shared vertex array; a wheel feeds one point
// per frame and keeps the strip it gets back. Strips are cut where they grow
// too large, bend with the ground, change surface or fill up; the oldest fade
// once many are in use; the visible ones are drawn once per view.
//
// Rules:
// - Strips are taken in rotation from a cursor; the last strip of the pool is
//   never taken (kept as the game does it), and once the cursor reaches it the
//   rotation starts again at strip 0, even while a wheel still owns it.
// - A point that fits in no strip is dropped and its caller gets null.
// - Fading happens only while a strip is drawn.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

class cTexture;
struct ImmediateVertex;

struct SkidKindInfo {
  int32_t mFades = 1;
  uint32_t mBlendMode = 0;
  float mUFrom = 0.0f;
  float mUTo = 1.0f;
};

struct SkidPoint {
  cVector3 mPosition;
  cVector3 mNormal;
  cVector3 mSide;
  cVector3 mDirection;
  uint32_t mColour;
  float mWidth;
  float mV;
  float mLength;
};

class SkidStrip {
 public:
  // Why a point needs a new strip.
  static constexpr int32_t kAdded = 0;
  static constexpr int32_t kTooLarge = 1;
  static constexpr int32_t kBend = 2;
  static constexpr int32_t kKindChange = 3;
  static constexpr int32_t kFull = 4;
  static constexpr float kMaxSide = 50.0f;          // world units
  static constexpr float kBendCosine = 0.9659258f;  // 15 degrees
  static constexpr float kTurnCosine = 0.9848077f;  // 10 degrees
  static constexpr float kStraightStep = 2.0f;      // world units
  static constexpr float kTurnStep = 0.15f;
  static constexpr float kRepeatLength = 3.0f;

  // Empties the strip; with a predecessor of two points or more, the new
  // strip continues it (fading across a change of a fading kind).
  void Start(SkidStrip* predecessor, uint32_t colour, float width);
  // kAdded or the reason a new strip is needed.
  int32_t AddPoint(const cVector3& position, const cVector3& normal, int32_t kind, uint32_t colour, float width);
  // Writes the points not yet written (and the last written one again), then
  // applies a pending fade.
  void UpdateVertices();
  void Empty();

  int32_t mCapacity = 0;
  int32_t mCount = 0;
  int32_t mWritten = 0;
  int32_t mKind = 0;
  int32_t mNextKind = 0;
  float mRepeatLength = kRepeatLength;
  int32_t mSlot = 0;
  ImmediateVertex* mpVertices = nullptr;  // the slot's first vertex in the shared array
  cBBox mBounds;
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
  float mRadius = 0.0f;
  int32_t mActive = 0;
  int32_t mVisible = 0;
  cOwnedArray<SkidPoint> mpPoints;
  int32_t mFadeBudget = 0;
  float mPendingFade = 0.0f;
  const SkidKindInfo* mpKinds = nullptr;
  int32_t mKindCount = 0;

 private:
  void WritePoint(int32_t index);
  const SkidKindInfo* Kind(int32_t kind) const;
};

class SkidMarkManager {
 public:
  static constexpr int32_t kStrips = 40;
  static constexpr int32_t kPointsPerStrip = 16;
  static constexpr int32_t kKinds = 4;
  static constexpr const char* kTexture = "Vehicles\\Bikes\\shared\\GEN_skidmarks_128x128_8bit";

  SkidMarkManager();
  ~SkidMarkManager();
  SkidMarkManager(const SkidMarkManager&) = delete;
  SkidMarkManager& operator=(const SkidMarkManager&) = delete;

  // False (with a message) when the arrays cannot be made.
  bool Init(int32_t stripCount, int32_t pointsPerStrip);
  void LoadTexture(const char* name, int32_t kindCount);
  void ResetAll();
  // Every strip of the kind loses its points and is freed.
  void ResetStrips(int32_t kind);
  // The strip the caller keeps for its wheel, or null when the point fits in
  // none. Width in world units.
  SkidStrip* AddPoint(SkidStrip* strip, const cVector3& position, const cVector3& normal, int32_t kind, uint32_t colour,
                      float width);
  SkidStrip* ReleaseStrip(SkidStrip* strip);
  SkidStrip* NewStrip(SkidStrip* predecessor, uint32_t colour, float width);
  void FadeOldStrips();
  // Draws the visible used strips; the triangles drawn.
  int32_t Render();

  int32_t GetUsedCount() const { return mUsed; }
  int32_t GetCursor() const { return mCursor; }
  int32_t GetStripCount() const { return mStripCount; }
  SkidStrip* GetStrip(int32_t i) { return i >= 0 && i < mStripCount ? &mpStrips[i] : nullptr; }
  const ImmediateVertex* GetVertices() const { return mpVertices.Get(); }

 private:
  cOwnedArray<ImmediateVertex> mpVertices;
  cOwnedArray<SkidStrip> mpStrips;
  int32_t mStripCount = 0;
  int32_t mPointsPerStrip = 0;
  int32_t mUsed = 0;
  int32_t mCursor = 0;
  int32_t mTriangles = 0;
  cTexture* mpTexture = nullptr;
  cOwnedArray<SkidKindInfo> mpKinds;
  int32_t mKindCount = 0;
};

// Installs the manager as the skid marks the rider's blood trail feeds
// (null uninstalls).
void InstallSkidMarkHooks(SkidMarkManager* manager);
// The hooks' side (the strips travel as untyped handles there).
void* AddHookedSkidPoint(void* strip, const cVector3& point, const cVector3& normal, int32_t kind, uint32_t colour,
                         float width);
void* EndHookedSkidStrip(void* strip);
void InstallSkidMarkHookTable(bool on);
