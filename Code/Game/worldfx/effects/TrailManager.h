// Ribbon trails: spray ribbons behind moving wheels. A source lays a segment
// after every unit of travel; each segment sheds nodes that fly off with the
// source's velocity and are pulled down; the ribbon is drawn between
// consecutive segments, fading with age. The manager lends a fixed pool of
// trails to sources by owner and colour.
//
// Rules:
// - A trail is free while its active flag is clear; a source that stops
//   feeding its trail leaves it to play out by itself.
// - With every trail active a point is dropped and its source gets null.
// - Fixed arrays, no allocation per frame. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

class cTexture;

struct TrailNode {
  cVector3 mPosition;
  cVector3 mVelocity;
  float mAge;  // seconds
};

struct TrailSegment {
  static constexpr int32_t kMaxNodes = 8;
  // Seconds; the pull's target velocity and rate.
  void Update(float t, const cVector3& target, float rate);

  TrailNode mNodes[kMaxNodes];
  cVector3 mStart;
  cVector3 mStartVelocity;
  cVector3 mDrift;
  int32_t mNodeCount = 0;
  float mSpawnInterval = 0.0f;
  int32_t mActive = 0;
};

class Trail {
 public:
  static constexpr int32_t kSegments = 32;
  static constexpr float kMinSpeed = 2.2347221f;   // world units per second
  static constexpr float kDefaultLifetime = 0.8f;  // seconds
  static constexpr float kTextureRepeats = 5.0f;

  virtual ~Trail() = default;
  // This trail, or null when the source is too slow.
  Trail* AddPoint(const cVector3& position, const cVector3& velocity, const cVector3& drift);
  void Start(int32_t owner);
  void Update(float t);
  void Render();

  int32_t mVertexCount = 0;
  TrailSegment mSegments[kSegments];
  int32_t mActiveSegments = 0;
  int32_t mHead = -1;
  int32_t mOwner = -1;
  uint32_t mColour = 0xFFFFFFFFu;  // ARGB
  int32_t mActive = 0;
  float mLifetime = kDefaultLifetime;
  int32_t mTextureSet = 0;

 private:
  void StartSegment(const cVector3& position, const cVector3& velocity, const cVector3& drift);
};

class TrailManager {
 public:
  static constexpr int32_t kTrails = 16;
  static constexpr int32_t kTextureSets = 4;
  static constexpr const char* kSplashTexture = "Sprites\\Water_Splash";

  TrailManager() = default;
  virtual ~TrailManager();
  TrailManager(const TrailManager&) = delete;
  TrailManager& operator=(const TrailManager&) = delete;

  bool Init(int32_t count);
  void LoadTexture(const char* name, int32_t set);
  // The trail the source keeps, or null (no trail free, or too slow).
  Trail* AddPoint(const cVector3& position, const cVector3& velocity, const cVector3& drift, int32_t owner,
                  uint32_t colour, Trail* current, float lifetime, int32_t set);
  Trail* Acquire(int32_t owner, uint32_t colour, float lifetime, int32_t set);
  Trail* Release(Trail*) { return nullptr; }
  void Update(float t);
  void Render();
  void Free();

  int32_t GetCount() const { return mCount; }
  Trail* GetTrail(int32_t i) { return i >= 0 && i < mCount ? &mpTrails[i] : nullptr; }

 private:
  cOwnedArray<Trail> mpTrails;
  int32_t mCount = 0;
  int32_t mSpare = 0;
  cTexture* mpTextures[kTextureSets] = {};
};

// The level's trails (the effects manager's), or null.
TrailManager* GetTrailManager();
void SetTrailManager(TrailManager* trails);
