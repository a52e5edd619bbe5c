// Object overlays: flat textured quads laid on the ground under a placed
// model (soft blob shadows that follow it, tilt with the ground and fade
// with distance). The blob-shadow list updates and draws them.
//
// Rules:
// - The ground is found by a ray 10 units down through the level's ground,
//   which the level installs (SetOverlayGround); without it no overlay is
//   drawn.
// - The sprite owns its texture reference; its owner model stays the
//   creator's and must outlive the sprite's listing.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "worldfx/effects/BlobShadowList.h"

class ModelInstance;
class cPhysicsBody;
class cTexture;

// The ground ray: the fraction of start + delta at the first hit (9e30 when
// nothing is hit) and the hit's surface normal.
using OverlayGroundRay = float (*)(const cVector3& start, const cVector3& delta, cVector3* normal);
void SetOverlayGround(OverlayGroundRay ray);

class ObjectOverlay : public BlobShadow {
 public:
  static constexpr float kRayMiss = 9e30f;
  static constexpr float kRayLength = 10.0f;
  static constexpr float kSmoothing = 0.25f;

  ~ObjectOverlay() override;
  void Update() override;
  virtual bool IsVisible() const { return false; }
  virtual bool IsVisibleAlt() const { return false; }

  // The quarter-way step of the smoothed normal towards the last ground
  // normal.
  void SmoothNormal();

  int32_t mValid = 0;
  float mRayFraction = 0.0f;
  const cVector3* mpFollowedPosition = nullptr;
  const cMatrix33* mpFollowedOrientation = nullptr;
  cPhysicsBody* mpBody = nullptr;
  int32_t mGrounded = 0;
  float mIntensity = 0.5f;
  cVector3 mGroundPoint{0.0f, 0.0f, 0.0f};
  cVector3 mSmoothedNormal{0.0f, 1.0f, 0.0f};
  cVector3 mGroundNormal{0.0f, 1.0f, 0.0f};
  cVector3 mRayDirection{0.0f, -1.0f, 0.0f};
};

class ObjectSprite : public ObjectOverlay {
 public:
  static constexpr float kFadeDepth = 30.0f;  // world units: no sprite from here on
  static constexpr float kCameraPull = 0.1f;

  ObjectSprite();
  ~ObjectSprite() override;
  void Update() override;
  void Render() override;
  bool IsVisible() const override;
  bool IsVisibleAlt() const override;

  void SetTexture(const char* name);
  // Full width and depth, world units.
  void SetSize(float width, float depth);
  // The opacity for the owner's nearest view depth.
  float GetOpacity() const;

  float mRayLength = kRayLength;
  cMatrix33 mFrame{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const ModelInstance* mpOwner = nullptr;
  cTexture* mpTexture = nullptr;
  float mHalfWidth = 1.0f;
  float mHalfHeight = 1.0f;
  int32_t mForced = 0;
  // Whether the first drawing was said in the log.
  int32_t mbDrawnSaid = 0;
};
