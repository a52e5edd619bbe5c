// The halo record, its visibility test and drawing, and the halo kinds'
// timing.
#include <cmath>
#include <cstring>

#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"
#include "render/view/View.h"
#include "world/WorldRegistry.h"
#include "worldfx/halos/Halos.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// DrawFlare and the sun treat a visible share below this as fully hidden.
constexpr float kVisibleFloor = 0.000001f;
int32_t sNextId = 0;
cRandom sRandom;

// This only rotates, so the eye must already be subtracted from a position; a normal can be passed
// as it is.
cVector3 ToView(const cMatrix33& rotation, const cVector3& v) {
  return {v.Dot(rotation.row[0]), v.Dot(rotation.row[1]), v.Dot(rotation.row[2])};
}

// A NaN fails both comparisons and so counts as outside.
bool InClip(float v) { return v >= -1.0f && v <= 1.0f; }

cVector3 Project(const cVector3& p) {
  cVector3 out;
  Renderer::ProjectToScreen(&out, p.x, p.y, p.z);
  return out;
}

// The divisor is 2^30, so a seed of 536870912 gives 0.5. A seed just under 2^30 rounds to exactly
// 1.0 as a float.
float Fraction() { return static_cast<float>(GetHaloRandom().NextSeed()) / 1073741824.0f; }

uint32_t Pack(float a, float r, float g, float b) { return PackedColour(a, r, g, b); }

// A screen quad centred on (cx, cy), its height extending downwards.
void CentredQuad(float cx, float cy, float w, float h, const HaloBox& box, uint32_t colour) {
  // Corners 0 and 3 of the box are opposite each other, so they are enough to give the whole
  // texture rectangle. A quad of 0.2 by 0.1 centred on (0, 0) starts at (-0.1, 0.05) and ends at
  // (0.1, -0.05).
  Renderer::DrawScreenQuad(cx - w * 0.5f, cy + h * 0.5f, w, -h, box.mUV[0][0], box.mUV[0][1], box.mUV[3][0],
                           box.mUV[3][1], colour, -1.0f);
}

}  // namespace

cRandom& GetHaloRandom() { return sRandom; }

HaloView HaloView::FromCamera(const RenderCamera& camera) {
  HaloView view;
  view.mEye = camera.mEye;
  view.mRotation = camera.mRotation;
  view.mNear = camera.mNear;
  view.mFar = camera.mFar;
  view.mSizeFactor = camera.mSizeFactor;
  view.mAspectX = camera.mWindowWidth;
  view.mAspectY = camera.mWindowHeight;
  view.mFog = camera.mFog != 0;
  return view;
}

// ---- cHalo ----------------------------------------------------------------------------------

cHalo::cHalo() : mId(sNextId) {
  // Kept as the game does it: ids wrap, so the 501st halo shares the first's
  // occlusion slot.
  sNextId = sNextId + 1 >= kIdCount ? 0 : sNextId + 1;
}

cHalo::~cHalo() = default;

// An id out of range becomes 0, so the ids handed out stay below kIdCount.
void cHalo::SetNextId(int32_t id) { sNextId = id >= 0 && id < kIdCount ? id : 0; }

void cHalo::SetPosition(const cVector3& position) { mPosition = position; }
void cHalo::SetNormal(const cVector3& normal) { mNormal = normal; }
// DrawGlow and DrawFlare draw nothing until the next ComputeVisibility sets the flag again.
void cHalo::Reset() { mVisible = 0; }
void cHalo::Update(float) {}

// Must run for a view before its glow and flare passes, because they read the direction, normal,
// depth and screen position stored here. The tests go from near plane to facing to screen bounds,
// and a halo that fails an early one keeps older values in the later fields.
void cHalo::ComputeVisibility(const HaloView& view) {
  mVisible = 1;
  // DrawGlow raises this after its occlusion probe, and DrawFlare draws nothing while it is still
  // 0.
  mVisibleFraction = 0.0f;
  const cVector3 d = view.mEye - mPosition;
  mViewDirection = ToView(view.mRotation, d);
  // The direction runs from the halo to the eye, so its z is negative for a halo ahead. One 10
  // units ahead has z = -10 and depth 10.
  mDepth = -mViewDirection.z;
  // Written as a negated comparison so that a NaN depth is rejected too.
  if (!(mDepth >= view.mNear)) {
    mVisible = 0;
    return;
  }
  mViewDirection.Normalise();
  // An omni halo gets a normal pointing straight back at the camera, so the facing test below does
  // not depend on mNormal.
  mViewNormal = (mFlags & kFlagOmni) != 0 ? cVector3(0.0f, 0.0f, -1.0f) : ToView(view.mRotation, mNormal);
  mViewNormalZ = mViewNormal.z;
  // The normal must point back towards the camera plane, and the eye must lie on the side of the
  // halo that the normal faces.
  if (!(mViewNormal.z < 0.0f && mViewDirection.Dot(mViewNormal) >= 0.0f)) {
    mVisible = 0;
    return;
  }
  const float pull = mDepth >= kPullFarDepth ? kPullFar : kPullNear;
  const float length = d.Length();
  // Since d has the given length, the scale moves the probe exactly pull units towards the eye,
  // and the occlusion test samples in front of the halo's own position. A halo exactly at the eye
  // is not moved, which avoids a division by zero.
  mProbePoint = length > 0.0f ? mPosition + d * (pull / length) : mPosition;
  mScreenPosition = Project(mProbePoint);
  if (!(InClip(mScreenPosition.x) && InClip(mScreenPosition.y) && InClip(mScreenPosition.z))) mVisible = 0;
}

// With no world registry loaded the camera boxes hide nothing. The render methods ask this, not
// ComputeVisibility, so mVisible alone does not tell whether a halo is drawn.
bool cHalo::PassesCameraBoxes() const {
  if ((mFlags & kFlagIgnoreCamBoxes) != 0) return true;
  const WorldRegistryBase* registry = GetCurrentWorldRegistry();
  return registry == nullptr || registry->IsHaloVisible(mCamBoxIndex);
}

float cHalo::GetSizeScale(const HaloView& view) const {
  if ((mFlags & kFlagShrink) == 0) return -1.0f;
  // A far plane of 0 or a depth that is not finite would spread a NaN into
  // the sprite: such a halo keeps its constant size instead.
  if (!(view.mFar > 0.0f) || !std::isfinite(mDepth) || !std::isfinite(mZShrinkMultiplier)) return -1.0f;
  // With a multiplier of 2, a depth of 25 and a far plane of 100, k is 0.5 and the result is 12.5
  // times the size factor. If mZMaxShrink is 0.4, k stops there and the result is 15 times the
  // factor.
  float k = mZShrinkMultiplier * mDepth / view.mFar;
  if (k < 0.0f) k = 0.0f;
  if (k > mZMaxShrink) k = mZMaxShrink;
  return (1.0f - k) * view.mSizeFactor * mDepth;
}

// Draws at most three sprites, which is what RenderFlares reserves per halo: s scales the spikes
// and the streak, g the round glow. It also leaves mVisibleFraction and mBrightness for DrawFlare,
// so the glow pass has to come first.
void cHalo::DrawGlow(const HaloView& view, HaloManager& manager, float s, float g) {
  if (mVisible == 0) return;
  float alpha = mColour.a;
  // c falls as the halo moves away from the view axis, n is how far the normal points back at the
  // camera, and f compares the normal with the direction to the eye.
  const float c = -mViewDirection.z;
  const float n = -mViewNormal.z;
  const float f = mViewDirection.Dot(mViewNormal);
  const bool probed = (mFlags & kFlagProbe) != 0;
  if (probed) {
    const float hidden = Renderer::HaloOcclusionTest(mScreenPosition.x, mScreenPosition.y, mScreenPosition.z,
                                                     kProbeSize, kProbeSize, mId);
    // Clearing mVisible here also stops the flare later in the same view. The cull mode has not
    // been changed yet, so nothing needs putting back.
    if (hidden == 1.0f) {
      mVisible = 0;
      return;
    }
    mVisibleFraction = 1.0f - hidden;
    // A partly covered halo both fades and shrinks: with a quarter hidden, alpha and sizes are
    // multiplied by 0.75.
    alpha *= mVisibleFraction;
    s *= mVisibleFraction;
    g *= mVisibleFraction;
    Renderer::DisableZWrite();
    Renderer::SetCullMode(Platform::kCullCw);
  }
  // The fourth power makes the glow drop quickly off axis. Straight ahead and face on it is 0.6;
  // with c = 0.9 and f = 0.5 it is about 0.098.
  const float size = 0.6f * c * c * c * c * f * f;
  // The sprites turn as the halo crosses the screen: n = 1 and x = 0.5 give about -0.63 radians,
  // and the spikes turn the other way at twice that.
  const float angle = n * mViewDirection.x * 0.2f * -kTwoPi;
  mBrightness = 10.0f * size;

  FaceMeSprite sprite{};
  sprite.mColour = Pack(alpha, mColour.r, mColour.g, mColour.b);
  sprite.mFlags = kFaceMeSizeByDistance | kFaceMeScale;
  sprite.mScale = GetSizeScale(view);
  if (s > 0.0f) {
    sprite.mHalfWidth = sprite.mHalfHeight = 0.7f * size * s;
    std::memcpy(sprite.mUV, manager.mSpikesBox.mUV, sizeof sprite.mUV);
    sprite.mAngle = -2.0f * angle;
    manager.AddGlowSprite(mPosition, sprite);
    sprite.mHalfWidth = 0.07f * size * s;
    // The streak's height goes with the square of size, so it shortens faster than it narrows.
    // With s = 1, size 0.6 gives 0.042 by 0.72 and size 0.3 gives 0.021 by 0.18.
    sprite.mHalfHeight = 2.0f * size * size * s;
    std::memcpy(sprite.mUV, manager.mStreakBox.mUV, sizeof sprite.mUV);
    sprite.mAngle = angle;
    manager.AddGlowSprite(mPosition, sprite);
  }
  if (g > 0.0f) {
    sprite.mHalfWidth = sprite.mHalfHeight = size * g;
    std::memcpy(sprite.mUV, manager.mGlowBox.mUV, sizeof sprite.mUV);
    sprite.mAngle = angle;
    manager.AddGlowSprite(mPosition, sprite);
  }
  if (probed) Renderer::SetCullMode(Platform::kCullNone);
}

void cHalo::DrawFlare(const HaloView& view, HaloManager& manager, float s) {
  // The negated comparisons also turn away a NaN normal or fraction. Returning here, before fog is
  // disabled, leaves the fog state untouched.
  if (mVisible == 0 || mDepth < view.mNear || !(mViewNormalZ < 0.0f) || !(mVisibleFraction >= kVisibleFloor)) return;
  Renderer::DisableFog();
  const cVector3 screen = Project(mPosition);
  if (InClip(screen.x) && InClip(screen.y) && InClip(screen.z)) {
    const bool faint = mFlareType == 3;
    const float alpha = (faint ? 0.25f : 0.5f) * s;
    const float k1 = faint ? 0.1f : 0.12f;
    const float k2 = faint ? 1.0f / 24.0f : 0.05f;
    struct Element {
      float t, k;
      int box;
      float alphaScale;
    };
    const Element elements[4] = {
        {0.5f, k1, 1, 1.0f}, {0.5f, k1, 0, 1.0f}, {0.3636364f, k2, 0, 0.5f}, {0.8f, k2, 0, 0.5f}};
    // Only flare type 2 draws the first element; the other types start at the second.
    for (int e = mFlareType == 2 ? 0 : 1; e < 4; ++e) {
      const Element& el = elements[e];
      const float w = el.k * mBrightness / view.mAspectX;
      const float h = el.k * mBrightness / view.mAspectY;
      // The elements lie on the line from the halo through the screen centre, on the far side. A
      // halo at (0.8, 0.4) puts an element with t = 0.5 at (-0.4, -0.2).
      CentredQuad(-el.t * screen.x, -el.t * screen.y, w, h, manager.mFlareBoxes[el.box],
                  Pack(alpha * el.alphaScale, mColour.r, mColour.g, mColour.b));
    }
  }
  if (view.mFog) Renderer::EnableFog();
}

void cHalo::RenderGlow(const HaloView& view, HaloManager& manager) {
  if (!PassesCameraBoxes()) return;
  if (mOn != 0 && mEnabled != 0) DrawGlow(view, manager, mSharpness, mGlow);
}

void cHalo::RenderFlare(const HaloView& view, HaloManager& manager) {
  if (!PassesCameraBoxes()) return;
  if (mFlareType != 0 && mOn != 0 && mEnabled != 0) DrawFlare(view, manager, mSharpness);
}

void cHalo::RenderReflection(const HaloView&, HaloManager&) {}

// ---- Rotating ---------------------------------------------------------------------------------

void cRotatingHalo::Update(float dt) {
  // A rotating halo always faces along its turning normal.
  mFlags &= ~kFlagOmni;
  // A period of 0 holds the halo still and a negative one turns it backwards. With a period of 4,
  // a step of 0.5 adds an eighth of a turn.
  if (mPeriod != 0.0f) mAngle += kTwoPi / mPeriod * dt;
  if (std::isfinite(mAngle)) {
    // Wrapping keeps the angle small enough for precise float steps. fmod keeps the sign, so a
    // negative remainder is lifted by a full turn: -0.5 becomes about 5.78.
    mAngle = std::fmod(mAngle, kTwoPi);
    if (mAngle < 0.0f) mAngle += kTwoPi;
  } else {
    mAngle = 0.0f;
  }
  // A unit vector in the horizontal plane: angle 0 faces +z and a quarter turn faces +x. It
  // replaces whatever SetNormal stored.
  mNormal = {std::sin(mAngle), 0.0f, std::cos(mAngle)};
}

// ---- Switch -----------------------------------------------------------------------------------

cSwitchHalo::cSwitchHalo() = default;

void cSwitchHalo::UpdateColour() {
  // A timer of 0 gives 0 without dividing, which matters when mSwitchTime is 0 as well. A timer of
  // 0.05 out of 0.25 gives a blend of 0.2, a fifth of the way from the off colour to the on
  // colour.
  mBlend = mSwitchTimer != 0.0f ? mSwitchTimer / mSwitchTime : 0.0f;
  mColour.r = mOffColour.r + (mOnColour.r - mOffColour.r) * mBlend;
  mColour.g = mOffColour.g + (mOnColour.g - mOffColour.g) * mBlend;
  mColour.b = mOffColour.b + (mOnColour.b - mOffColour.b) * mBlend;
  mColour.a = mOffColour.a + (mOnColour.a - mOffColour.a) * mBlend;
}

void cSwitchHalo::SetOnOffColours(const cARGB& on, const cARGB& off) {
  // mColour is not recomputed here; the new colours show at the next fade step or Reset.
  mOnColour = on;
  mOffColour = off;
}

void cSwitchHalo::Reset() {
  mVisible = 0;
  // Jumps straight to the end of the fade that mOn asks for, with no transition.
  mSwitchTimer = mOn != 0 ? mSwitchTime : 0.0f;
  UpdateColour();
}

void cSwitchHalo::Update(float dt) {
  // The timer climbs while on and falls while off, so reversing mid-fade continues from the
  // current blend. The clamps make a fade end exactly on one of the two colours.
  if (mOn != 0 && mSwitchTimer < mSwitchTime) {
    mSwitchTimer += dt;
    if (mSwitchTimer > mSwitchTime) mSwitchTimer = mSwitchTime;
    UpdateColour();
  } else if (mOn == 0 && mSwitchTimer > 0.0f) {
    mSwitchTimer -= dt;
    if (mSwitchTimer < 0.0f) mSwitchTimer = 0.0f;
    UpdateColour();
  }
}

void cSwitchHalo::RenderGlow(const HaloView& view, HaloManager& manager) {
  if (!PassesCameraBoxes()) return;
  // Tests the blend and not mOn, so a halo that was just switched off keeps drawing while it fades
  // out.
  if (mEnabled != 0 && mBlend > 0.0f) DrawGlow(view, manager, mSharpness * mBlend, mGlow * mBlend);
}

void cSwitchHalo::RenderFlare(const HaloView& view, HaloManager& manager) {
  if (!PassesCameraBoxes()) return;
  // mEnabled needs no test: a disabled halo runs no DrawGlow, so its visible fraction stays at the
  // 0 set by ComputeVisibility.
  if (mFlareType != 0 && mBlend > 0.0f) DrawFlare(view, manager, mSharpness * mBlend);
}

// ---- Blink ------------------------------------------------------------------------------------

void cBlinkHalo::Reset() {
  cSwitchHalo::Reset();
  mClock = 0.0f;
}

void cBlinkHalo::Update(float dt) {
  mClock += dt;
  // The phase shifts the pattern inside a cycle of mOnTime + mOffTime. With on 2, off 3 and phase
  // 1, the halo is on for clock 0 to 1, off from 1 to 4 and on from 4 to 5, and then the clock
  // restarts.
  const float t = mClock + mPhase;
  if (t < mOnTime) {
    mOn = 1;
  } else if (t < mOnTime + mOffTime) {
    mOn = 0;
  } else if (t < mPhase + mOnTime + mOffTime) {
    mOn = 1;
  } else {
    // The cycle restarts; on keeps its value for this frame.
    mClock = 0.0f;
  }
  // Runs last so that a change of mOn starts its fade in the same frame.
  cSwitchHalo::Update(dt);
}

// ---- Flicker ----------------------------------------------------------------------------------

cFlickerHalo::cFlickerHalo() { mSwitchTime = 0.02f; }

void cFlickerHalo::SetRanges(float waitMin, float waitMax, float burstMin, float burstMax, float toggleMin,
                             float toggleMax) {
  // Countdowns already running keep their value; the new ranges count from the next draw.
  mWaitMin = waitMin;
  mWaitMax = waitMax;
  mBurstMin = burstMin;
  mBurstMax = burstMax;
  mToggleMin = toggleMin;
  mToggleMax = toggleMax;
}

void cFlickerHalo::Update(float dt) {
  // Runs before the flicker logic, so a toggle made below starts to fade at the next Update.
  cSwitchHalo::Update(dt);
  if (mBursting == 0) {
    mWaitLeft -= dt;
    if (mWaitLeft <= 0.0f) {
      mBursting = 1;
      mBurstLeft = Fraction() * (mBurstMax - mBurstMin) + mBurstMin;
    }
  }
  if (mBursting == 0) return;
  // A burst that began in this call is charged dt at once, so one shorter than the frame also ends
  // here.
  mBurstLeft -= dt;
  if (mBurstLeft <= 0.0f) {
    mBursting = 0;
    // A burst ends lit, whichever state the last toggle left.
    mOn = 1;
    mWaitLeft = Fraction() * (mWaitMax - mWaitMin) + mWaitMin;
    return;
  }
  mToggleLeft -= dt;
  if (mToggleLeft <= 0.0f) {
    mOn = mOn != 0 ? 0 : 1;
    mToggleLeft = Fraction() * (mToggleMax - mToggleMin) + mToggleMin;
  }
}

// ---- Random blink -----------------------------------------------------------------------------

cRandomBlinkHalo::cRandomBlinkHalo() = default;

void cRandomBlinkHalo::SetPosition(const cVector3& position) {
  // Until the first new cycle the halo is drawn at its anchor.
  if (mAnchor == mPosition) mPosition = position;
  mAnchor = position;
}

void cRandomBlinkHalo::Update(float dt) {
  cBlinkHalo::Update(dt);
  // A clock of 0 after the base update marks a restarted cycle, the moment to draw new times and a
  // new offset.
  if (mClock != 0.0f) return;
  cRandom& random = GetHaloRandom();
  const auto span = [](float low, float high) {
    const float width = high - low;
    // Truncates to whole units and gives 0 for a width below 1, a NaN or one too large for
    // int32_t. A range of 1 to 4.5 yields 3, so the time is 1 plus GetInt(3).
    return width >= 1.0f && width < 2147483648.0f ? static_cast<int32_t>(width) : 0;
  };
  const int32_t onSpan = span(mOnMin, mOnMax);
  const int32_t offSpan = span(mOffMin, mOffMax);
  mOnTime = mOnMin + static_cast<float>(onSpan > 0 ? random.GetInt(onSpan) : 0);
  mOffTime = mOffMin + static_cast<float>(offSpan > 0 ? random.GetInt(offSpan) : 0);
  const float rx = Fraction(), ry = Fraction(), rz = Fraction();
  const cMatrix33& axes = mJitterBox.orientation;
  const cVector3& half = mJitterBox.halfExtents;
  // 2r - 1 maps 0..1 onto -1..1, so r = 0.75 with a half extent of 4 moves the halo 2 units along
  // that axis.
  mJitter = axes.row[0] * ((2.0f * rx - 1.0f) * half.x) + axes.row[1] * ((2.0f * ry - 1.0f) * half.y) +
            axes.row[2] * ((2.0f * rz - 1.0f) * half.z);
  // Starts from the anchor each time, so the offsets do not add up over the cycles.
  mPosition = mAnchor + mJitter;
}

// ---- Sun --------------------------------------------------------------------------------------

void cSunHalo::SetPosition(const cVector3& direction) { mPosition = direction; }

// mPosition holds a direction, so the sun is placed relative to the eye and follows the camera. It
// finds its own visible fraction here, without ComputeVisibility, and RenderFlare reads it
// afterwards.
void cSunHalo::RenderGlow(const HaloView& view, HaloManager& manager) {
  mVisibleFraction = 0.0f;
  cVector3 unit = mPosition;
  unit.Normalise();
  const cVector3 screen = Project(view.mEye + unit * (kDistanceOfFar * view.mFar));
  const float w = 2.0f * mSharpness / view.mAspectX;
  const float h = 2.0f * mSharpness / view.mAspectY;
  // Tests the quad's edges and not its centre, so the sun does not vanish while half of it still
  // shows. At x = 1.05 with w = 0.2 the left edge is 0.95 and it is drawn.
  const bool overlaps = screen.x + w * 0.5f >= -1.0f && screen.x - w * 0.5f <= 1.0f && screen.y + h * 0.5f >= -1.0f &&
                        screen.y - h * 0.5f <= 1.0f;
  if (InClip(screen.z) && overlaps) {
    const float hidden = Renderer::HaloOcclusionTest(screen.x, screen.y, screen.z, kProbeSize, kProbeSize, mId);
    mVisibleFraction = 1.0f - hidden;
    Renderer::DisableZWrite();
  }
  if (mVisibleFraction <= kVisibleFloor) return;
  const HaloBox whole{{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}};
  (void)manager;
  CentredQuad(screen.x, screen.y, w * mVisibleFraction, h * mVisibleFraction, whole,
              Pack(mColour.a * mVisibleFraction, mColour.r, mColour.g, mColour.b));
}

void cSunHalo::RenderFlare(const HaloView& view, HaloManager& manager) {
  if (mVisibleFraction < kVisibleFloor) return;
  cVector3 unit = mPosition;
  unit.Normalise();
  const cVector3 screen = Project(view.mEye + unit * kChainDistance);
  // g runs from 0.25 with the sun at the screen centre to 1.0 with it in a corner.
  const float g = 0.5f * (std::fabs(screen.x) + 0.5f * std::fabs(screen.y)) + 0.25f;
  // The mask wraps instead of clamping, so the product should stay within 0 to 1: 1.5 would give
  // 382 and keep 126.
  const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(mColour.a * mVisibleFraction * 255.0f)) & 0xFF;
  struct Element {
    float t, size;
    int box;
    int shift;
  };
  // A negative t puts an element on the sun's side of the centre, beyond the sun when it is below
  // -1. The shift divides alpha: 255 becomes 63 with 2 and 31 with 3.
  static constexpr Element kChain[12] = {
      {0.5f, 0.352f, 2, 2},        {0.3846154f, 0.264f, 3, 2},  {0.7142857f, 0.264f, 3, 2}, {1.25f, 0.264f, 2, 3},
      {1.5384616f, 0.176f, 3, 3},  {1.0526316f, 0.176f, 3, 3},  {-1.25f, 0.264f, 2, 3},     {-1.5384616f, 0.176f, 3, 3},
      {-1.0526316f, 0.176f, 3, 3}, {-0.2857143f, 0.264f, 2, 3}, {-0.2f, 0.176f, 3, 3},      {-0.5f, 0.176f, 3, 3},
  };
  const uint32_t rgb = Pack(0.0f, mColour.r, mColour.g, mColour.b) & 0xFFFFFFu;
  for (const Element& el : kChain) {
    const float w = el.size * 0.7f / view.mAspectX;
    const float h = el.size * 0.7f / view.mAspectY;
    const HaloBox& box = manager.mFlareBoxes[el.box];
    Renderer::DrawScreenQuad(-el.t * screen.x - g * w * 0.5f, -el.t * screen.y + g * h * 0.5f, w, -h, box.mUV[0][0],
                             box.mUV[0][1], box.mUV[3][0], box.mUV[3][1], (alpha >> el.shift) << 24 | rgb, -1.0f);
  }
}

void cSunHalo::RenderReflection(const HaloView& view, HaloManager& manager) {
  // Dropping the height places the reflection level with the eye, in the sun's compass direction.
  cVector3 flat(mPosition.x, 0.0f, mPosition.z);
  flat.Normalise();
  const cVector3 point = view.mEye + flat * 10.0f;
  cVector3 d = point - view.mEye;
  // The double cross product gives the part of the up vector at right angles to d; as d is
  // horizontal, that is straight up.
  cVector3 axis = d.Cross(cVector3(0.0f, 1.0f, 0.0f)).Cross(d);
  axis.Normalise();
  // Reuses the manager's sprite: size and colour are overwritten here, while the texture corners
  // set in its constructor stay.
  FaceMeSprite& sprite = manager.mFaceMe;
  sprite.mHalfWidth = mReflectionSize;
  sprite.mHalfHeight = mReflectionSize + mReflectionLength;
  sprite.mColour = Pack(mReflectionBrightness, 1.0f, 1.0f, 1.0f);
  Renderer::DisableFog();
  Renderer::DrawFaceMeAxis(point, sprite, axis);
  if (view.mFog) Renderer::EnableFog();
}
