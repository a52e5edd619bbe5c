// cLensDroplets: water drops on the lens of a single-viewport game, left by
// rain falling towards the camera and by the spray of a vehicle just ahead.
// Each drop is a small circular lens on the screen showing a vertically
// flipped patch of the picture around it; it fades within a second, and
// some run down the screen, stretching as they go.
//
// Rules:
// - The effects manager makes one per level and resets it; the in-game
//   frame calls Update once per frame, the scene pass calls Render, which
//   draws and then measures the rain and spray for the next Update.
// - With more than one viewport nothing spawns, ages or slides.
// - A pool of 100 drops, allocated once; a full pool skips spawns; at most
//   three spawns per frame. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cRandom;

struct LensDroplet {
  static constexpr int32_t kVertices = 18;
  cVector3 mPositions[kVertices];  // screen x, y in -1 to 1, depth -1
  cVector2 mUV[kVertices];         // texels of the back buffer
  float mLife;                     // seconds
  float mUpperSpeed;               // screen units per second
  float mLowerSpeed;
  int32_t mActive;
  float mAge;  // seconds
  uint32_t mColour;
};

class cLensDroplets {
 public:
  static constexpr int32_t kCount = 100;
  static constexpr float kRainCutoff = 0.05f;
  static constexpr float kSprayRangeSq = 100.0f;

  cLensDroplets();
  void Reset();
  // seconds: the frame time.
  void Update(float seconds);
  void Render();

  // The measuring half of Render: the factors from the weather and the
  // players for the camera at eye looking along view.
  void Measure(const cVector3& eye, const cVector3& view);
  void Spawn(float bigChance, uint32_t colour, float heightLimit);
  void Slide(LensDroplet& drop, float upper, float lower, float seconds);

  void SetFactors(float rain, float spray) {
    mRainFactor = rain;
    mSprayFactor = spray;
  }
  float GetRainFactor() const { return mRainFactor; }
  float GetSprayFactor() const { return mSprayFactor; }
  int32_t GetLiveCount() const { return mLiveCount; }
  const LensDroplet& GetDrop(int32_t i) const { return mPool[i]; }
  static cRandom& Random();

 private:
  void BuildTemplate();
  void Jitter(LensDroplet& drop, float amount);
  void SetVertex(LensDroplet& drop, int32_t ring, int32_t index, const cVector3& offset);
  cVector2 TexelOf(float x, float y, float tu, float tv) const;

  cVector3 mTemplate[LensDroplet::kVertices];
  cVector2 mTemplateUV[LensDroplet::kVertices];
  LensDroplet mPool[kCount] = {};
  float mRainFactor = 0.0f;
  float mSprayFactor = 0.0f;
  int32_t mLiveCount = 0;
};
