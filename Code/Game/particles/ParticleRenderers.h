// The particle renderers' common part (channel keys, blend mode, texture
// frames, device set-up) and the two face-me renderers: cRendererSimpleFaceme
// draws camera-facing quads through one batch shared by all of them, and
// cRendererFlatFaceme prepares the same sprites and draws nothing.
//
// Rules:
// - Frames come from "ParticleInfo" elements ("Texture", "Box"); every frame
//   uses the texture of frame 0, and holds one reference to it until the
//   renderer is destroyed. A box the texture lacks, or one of fewer than
//   three points, is the shared "missing" box: the whole texture.
// - An Index outside the frames draws the nearest frame; "BlendMode" is
//   clamped to the 16 modes by the serialiser, with its message.
// - The face-me batch holds kFaceMeBatchSprites sprites: the newest of a
//   system's particles are drawn, the rest dropped that frame. It is filled
//   and drained within one Render, so systems never share sprites.
// - Rendering sets the device state it needs and ends with the default
//   states (depth writes on).
// - Main thread only, inside the scene pass or the GUI's drawing.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "particles/ParticleComponents.h"

class cTexture;
class TextureBox;

// One frame: the texture and the UV rectangle of its box (corner 0 top-left,
// corner 2 bottom-right).
struct ParticleFrame {
  cTexture* mpTexture = nullptr;
  float mUMin = 0.0f, mVMin = 0.0f, mUMax = 1.0f, mVMax = 1.0f;
};

// The shared "missing" box: corners (0, 0), (0, 1), (1, 1), (1, 0); null
// only when memory ran out before main.
const TextureBox* GetMissingParticleBox();

class cParticleRendererCommon : public cParticleRendererBase {
 public:
  // Frames one renderer element may list.
  static constexpr int32_t kMaxFrames = 256;
  static constexpr int32_t kTextureNameBytes = 256;

  ~cParticleRendererCommon() override;

  const ParticleFrame& GetFrame(int32_t index) const { return mpFrames[index]; }
  int32_t GetBlendMode() const { return mBlendMode; }
  // Index clamped into the frames.
  int32_t ClampFrame(int32_t index) const { return index < 0 ? 0 : (index >= mFrameCount ? mFrameCount - 1 : index); }

 protected:
  // The keys, the frames and the channels. For a spark streak the position
  // is always the channel "Position" and no height is bound. Does not
  // install the renderer.
  bool ReadCommon(cParticleSystem* system, cSerialiser* serialiser, bool spark);
  // Alpha blending, depth writes off, the view-projection constants, the
  // blend mode and frame 0's texture.
  void BeginCommon();
  void ReleaseFrames();

  cFieldLayout::Handle mIndex, mPosition, mAngle, mWidth, mHeight, mColour, mFade;
  cOwnedArray<ParticleFrame> mpFrames;
  int32_t mFrameCount = 0;
  int32_t mBlendMode = 0;
};

// What the face-me renderers hand their drawing stage for one particle.
struct ParticleSprite {
  cVector3 mPosition;
  float mAngle, mWidth, mHeight;
  uint32_t mColour;  // ARGB with the particle's fade applied
  cTexture* mpTexture;
  float mOffsetX, mOffsetY;
  float mUMin, mVMin, mUMax, mVMax;
  int32_t mBlendMode;
};

class cRendererFacemeBase : public cParticleRendererCommon {
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Render(cParticleIterator& iterator) override;
  void BeginRender(int32_t liveCount) override;

  // The packed colour drawn for a particle's colour and fade: alpha times
  // fade, each component times 255 truncated, low 8 bits kept.
  static uint32_t FadedColour(uint32_t colour, float fade);

 protected:
  // The drawing stage: opened with the live count, fed each sprite.
  virtual void BeginStage(int32_t liveCount) = 0;
  virtual void AddSprite(const ParticleSprite& sprite) = 0;

  int32_t mLastFrame = -1;
  ParticleSprite mSprite{};
};

class cRendererSimpleFaceme : public cRendererFacemeBase {
  DECLARE_DYNCREATE(cRendererSimpleFaceme)
 public:
  static constexpr uint32_t kFaceMeBatchSprites = 200;

  // Frees the shared batch (made again on the next use).
  ~cRendererSimpleFaceme() override;
  int32_t GetFrameCount() const override { return mFrameCount; }
  void EndRender() override;

  // Sprites waiting in the shared batch (0 outside a Render).
  static uint32_t GetBatchCount();

 protected:
  void BeginStage(int32_t liveCount) override;
  void AddSprite(const ParticleSprite& sprite) override;
};

class cRendererFlatFaceme : public cRendererFacemeBase {
  DECLARE_DYNCREATE(cRendererFlatFaceme)
 public:
  void EndRender() override;

 protected:
  void BeginStage(int32_t) override {}
  void AddSprite(const ParticleSprite&) override {}
};
