// Object overlays and object sprites (see ObjectSprite.h).
#include "worldfx/effects/ObjectSprite.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/sprite/Sprite.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"

namespace {

// Finds the ground under a model with a ray and lays a fading textured quad on it. Update casts
// through the one installed ray function, smooths the hit's normal and turns the quad's frame to
// it; mValid carries the result to Render, which draws nothing while it is 0, so Update has to run
// first. Visibility and opacity are worked out from the owner model's culling result and nearest
// depth.
OverlayGroundRay gpGround = nullptr;
constexpr float kTiny = 0.000001f;

}  // namespace

void SetOverlayGround(OverlayGroundRay ray) { gpGround = ray; }

// ---- ObjectOverlay ----------------------------------------------------------------------------

ObjectOverlay::~ObjectOverlay() = default;

void ObjectOverlay::SmoothNormal() {
  cVector3 n = mSmoothedNormal + (mGroundNormal - mSmoothedNormal) * kSmoothing;
  const float length = n.Length();
  // Blending shortens the vector, so it is scaled back to length 1: from (0, 1, 0) towards (1, 0,
  // 0) the step gives (0.25, 0.75, 0), then about (0.32, 0.95, 0). A zero or non-finite length
  // takes the ground normal unblended.
  mSmoothedNormal = length > 0.0f && std::isfinite(length) ? n * (1.0f / length) : mGroundNormal;
}

void ObjectOverlay::Update() {
  mValid = 0;
  if (!IsVisibleAlt() || mpFollowedPosition == nullptr || mpFollowedOrientation == nullptr || gpGround == nullptr)
    return;
  // Kept as the base does it: an overlay grounded under a body at rest casts
  // no new ray (mGrounded stays set; the body's state is its owner's).
  if (mGrounded == 0 || mpBody == nullptr) {
    cVector3 normal;
    const float fraction = gpGround(*mpFollowedPosition, mRayDirection * kRayLength, &normal);
    // A miss leaves mValid at 0 but keeps the last ground point and normal.
    if (fraction == kRayMiss) return;
    mRayFraction = fraction;
    mGroundPoint = *mpFollowedPosition + mRayDirection * (kRayLength * fraction);
    mGroundNormal = normal;
    mGrounded = 1;
  }
  SmoothNormal();
  mValid = 1;
}

// ---- ObjectSprite -----------------------------------------------------------------------------

ObjectSprite::ObjectSprite() { mKind = 1; }

ObjectSprite::~ObjectSprite() {
  if (mpTexture != nullptr) {
    if (cTextureManager* textures = GetTextureManager()) textures->FreeTexture(mpTexture);
  }
}

void ObjectSprite::SetTexture(const char* name) {
  cTextureManager* textures = GetTextureManager();
  // Without a manager or a name the present texture stays.
  if (textures == nullptr || name == nullptr) return;
  if (mpTexture != nullptr) textures->FreeTexture(mpTexture);
  mpTexture = textures->LoadTexture(name, 0x8000, 1, 0, -1);
}

void ObjectSprite::SetSize(float width, float depth) {
  mHalfWidth = width * 0.5f;
  mHalfHeight = depth * 0.5f;
}

bool ObjectSprite::IsVisible() const {
  if (mForced != 0 || mpOwner == nullptr) return true;
  // Update asks IsVisibleAlt, which reads mDrawnThisFrame; Render asks this one, which reads the
  // frustum result.
  if (mpOwner->mFrustumResult == 1) return false;  // culled
  return mpOwner->mNearestDepth < kFadeDepth;
}

bool ObjectSprite::IsVisibleAlt() const {
  if (mForced != 0 || mpOwner == nullptr) return true;
  if (mpOwner->mDrawnThisFrame == 0) return false;
  return mpOwner->mNearestDepth < kFadeDepth;
}

float ObjectSprite::GetOpacity() const {
  if (mpOwner == nullptr) return 1.0f;
  if (mForced != 0) return mIntensity;
  // Full intensity up to depth 20, then a straight fade to nothing at 30: with intensity 0.5,
  // depth 25 gives 0.5 * 0.1 * 5 = 0.25. The clamps below hold nearer and farther depths to that
  // range.
  float a = mIntensity * 0.1f * (kFadeDepth - mpOwner->mNearestDepth);
  if (!(a > 0.0f)) a = 0.0f;
  if (a > mIntensity) a = mIntensity;
  return a;
}

void ObjectSprite::Update() {
  // Cleared first, so each early return below leaves the sprite undrawn.
  mValid = 0;
  if (!IsVisibleAlt() || gpGround == nullptr) return;
  const cVector3 origin = mpOwner != nullptr ? mpOwner->mPosition : cVector3(0.0f, 0.0f, 0.0f);
  cVector3 normal;
  const float fraction = gpGround(origin, mRayDirection * mRayLength, &normal);
  mRayFraction = fraction;
  if (fraction == kRayMiss) return;
  mGroundPoint = origin + mRayDirection * (mRayLength * fraction);
  mGroundNormal = normal;
  mGrounded = 1;
  SmoothNormal();
  mValid = 1;
  mFrame.row[1] = mSmoothedNormal;
  const cVector3 axis = mpOwner != nullptr ? mpOwner->mMatrix.row[0] : cVector3(1.0f, 0.0f, 0.0f);
  const cVector3 s = axis.Cross(mFrame.row[1]);
  // When the owner's axis is nearly parallel to the normal, the cross product has no usable
  // direction; rows 0 and 2 then keep their previous values instead of being divided by almost
  // zero.
  if (s.Length() >= kTiny) {
    mFrame.row[2] = s * (1.0f / s.Length());
    mFrame.row[0] = mFrame.row[1].Cross(mFrame.row[2]);
  }
}

void ObjectSprite::Render() {
  if (mValid == 0 || !IsVisible()) return;
  Renderer::BeginMarker();
  Renderer::SetTexture(0, mpTexture != nullptr ? mpTexture : Renderer::GetWhiteTexture());
  // Shifts the quad 0.1 units back along the view axis, off the ground whose depth it would
  // otherwise share.
  const cVector3 centre = mGroundPoint - Renderer::GetCurrentCamera().mRotation.row[2] * kCameraPull;
  const float opacity = GetOpacity();
  const uint32_t colour = PackedColour(opacity, 0.0f, 0.0f, 0.0f);
  if (mbDrawnSaid == 0) {
    mbDrawnSaid = 1;
    DebugTrace("ObjectSprite: first drawn on the ground at (%.1f, %.1f, %.1f), %.1f x %.1f, opacity %.2f\n",
               static_cast<double>(mGroundPoint.x), static_cast<double>(mGroundPoint.y),
               static_cast<double>(mGroundPoint.z), static_cast<double>(2.0f * mHalfWidth),
               static_cast<double>(2.0f * mHalfHeight), static_cast<double>(opacity));
  }
  const float w = mHalfWidth, d = mHalfHeight;
  // Zigzag order, as a strip needs: going round the outline would make the two triangles overlap.
  const float corners[4][4] = {{-w, d, 0.0f, 0.0f}, {w, d, 1.0f, 0.0f}, {-w, -d, 0.0f, 1.0f}, {w, -d, 1.0f, 1.0f}};
  StripBatch batch;
  batch.Begin(4);
  for (const auto& c : corners) {
    const cVector3 p = centre + mFrame.row[0] * c[0] + mFrame.row[2] * c[1];
    batch.AddVertex(p, cVector2(c[2], c[3]), colour);
  }
  batch.Flush();
  Renderer::EndMarker();
}
