// DistortionEffect: heat haze. Once per viewport scene the viewport's part of
// the frame is copied into a 256 x 256 texture and drawn back over the
// viewport through three translucent layers of an 8 x 8 grid whose texture
// coordinates are disturbed. Each layer sits at a fixed depth and passes the
// depth test only where the scene lies at or behind it, so far scenery
// shimmers under up to three layers and near objects under none.
//
// Rules:
// - Made on the level script's first heat-haze settings (the effects
//   manager's CreateDistortion), switched off by every later call until the
//   settings enable it again; deleted with the effects manager.
// - GrabFrame runs for every scene while the effect exists, enabled or not;
//   Render draws only when enabled.
// - Strength above 1 puts every layer beyond the far end of the depth
//   range, where nothing passes: the enabled effect then neither copies nor
//   draws, but its grid still steps.
// - Strength above 0 jitters the grid at random every frame; 0 or below
//   gives the smooth shimmer, whose counter steps once per Render call.
// - A grid that could not be made is reported and the effect draws
//   nothing. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "render/camera/Camera.h"

class cRandom;
class cTexture;

class DistortionEffect {
 public:
  static constexpr int32_t kLayers = 3;
  static constexpr int32_t kNoiseCount = 8192;
  static constexpr float kLayerAlpha[kLayers] = {0.4f, 0.35f, 0.3f};

  // One grid vertex: clip-space position, colour, texture pair.
  struct GridVertex {
    cVector3 mPosition;
    uint32_t mColour;
    cVector2 mUV;
  };

  DistortionEffect();
  virtual ~DistortionEffect();
  DistortionEffect(const DistortionEffect&) = delete;
  DistortionEffect& operator=(const DistortionEffect&) = delete;

  // The frame texture of width x height texels and the grids of columns x
  // rows; false (with the message) when a part cannot be made.
  bool Create(int32_t mode, int32_t width, int32_t height, int32_t columns, int32_t rows);
  void Release();
  // The layer depths follow: (s + 1) / 2 and two steps towards 1.
  void SetStrength(float strength);
  void SetEnabled(bool enabled) { mEnabled = enabled ? 1 : 0; }
  void GrabFrame();
  void Render();
  // The grid's texture coordinates for this frame (Render's step 2).
  void Disturb();

  bool IsEnabled() const { return mEnabled != 0; }
  bool IsBeyondFarEnd() const;
  float GetStrength() const { return mStrength; }
  float GetLayerDepth(int32_t layer) const { return mDepths[layer]; }
  int32_t GetColumns() const { return mColumns; }
  int32_t GetRows() const { return mRows; }
  int32_t GetVertexCount() const { return mVertexCount; }
  int32_t GetIndexCount() const { return mIndexCount; }
  const GridVertex* GetLayer(int32_t layer) const { return mpLayers[layer].Get(); }
  const uint16_t* GetIndices() const { return mpIndices.Get(); }
  // Four values the heat-haze settings write and nothing here reads.
  float mSettings[4] = {};

  // The shimmer's counter (process-wide) and the jitter's generator.
  static uint32_t& ShimmerCounter();
  static cRandom& Random();

 private:
  RenderCamera mCamera;
  int32_t mEnabled = 0;
  cTexture* mpFrame = nullptr;
  cOwnedArray<GridVertex> mpLayers[kLayers];
  cOwnedArray<uint16_t> mpIndices;
  float mStrength = 0.0f;
  float mDepths[kLayers] = {};
  int32_t mMode = 1;
  int32_t mColumns = 8;
  int32_t mRows = 8;
  int32_t mVertexCount = 0;
  int32_t mIndexCount = 0;
  float mNoise[kNoiseCount];
};
