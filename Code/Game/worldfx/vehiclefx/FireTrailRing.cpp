// FireTrailRing: the points a fire-laying wheel touched and their flames.
#include <cmath>
#include <cstring>

#include "worldfx/vehiclefx/VehicleEmitters.h"

namespace {
constexpr int32_t kPoints = FireStripSource::kPoints;
// Both steps wrap inside 0..kPoints-1, so Before(0) is the last slot and After(kPoints-1) is slot
// 0.
int32_t After(int32_t i) { return i + 1 < kPoints ? i + 1 : 0; }
int32_t Before(int32_t i) { return i > 0 ? i - 1 : kPoints - 1; }
}  // namespace

FireTrailRing::FireTrailRing() {
  // Reset leaves the points alone, and AddPoint reads the slot before mNext even on an empty ring,
  // so the slots need defined values from the start.
  std::memset(mPoints, 0, sizeof(mPoints));
  Reset();
}

FireTrailRing::~FireTrailRing() { Reset(); }

void FireTrailRing::Reset() {
  mCount = mOldest = mNext = 0;
  mFrameTime = 0.0f;
  mFrameDuration = kFrameDuration;
  mFrame = 0;
  mbEnabled = 1;
}

void FireTrailRing::AddPoint(const cVector3& position, uint32_t restart, uint32_t gap) {
  const cVector3 previous = mPoints[Before(mNext)].mPosition;
  if (restart != 0) {
    // A gap point at the old end and one at the new start: no flame joins them.
    AddPoint(previous, 0, 1);
    AddPoint(position, 0, 1);
    return;
  }
  // The spacing test skips gap points: a restart repeats the previous position at distance zero
  // and must still be stored.
  if (gap == 0 && (position - previous).Length() < kMinSpacing) return;
  FireTrailPoint& p = mPoints[mNext];
  p.mPosition = position;
  p.mHeight = 0.0f;
  p.mbGrowing = 1;
  p.mU = 0.0f;
  p.mbUDown = 0;
  p.mAlpha = 0.0f;
  p.mWidth = 0.0f;
  p.mbGap = gap;
  if (mCount < kPoints) ++mCount;
  mNext = After(mNext);
  if (mNext == mOldest) mOldest = After(mOldest);
}

void FireTrailRing::Update(float dt) {
  if (mCount > 0) {
    int32_t i = mOldest;
    // Starting from the oldest point's stored U and direction keeps the texture in place when
    // older points drop out.
    float u = mPoints[i].mU;
    uint32_t down = mPoints[i].mbUDown;
    for (int32_t k = 0; k < mCount; ++k) {
      FireTrailPoint& p = mPoints[i];
      p.mWidth = std::fmin(p.mWidth + 2.0f * dt, 1.0f);
      if (p.mHeight >= 1.0f) p.mbGrowing = 0;
      if (p.mbGrowing != 0) {
        p.mHeight = std::fmin(std::fmax(p.mHeight + 2.0f * dt, 0.0f), 1.0f);
        p.mAlpha = std::fmin(p.mAlpha + 2.0f * dt, 1.0f);
      } else {
        p.mHeight -= 0.7f * dt;
      }
      // At 0.7 per second the height takes about 0.71 s to fall from 1 to 0.5; alpha then needs
      // another 0.71 s, so both reach zero together.
      if (p.mbGrowing == 0 && p.mHeight < 0.5f) p.mAlpha = std::fmax(p.mAlpha - 1.4f * dt, 0.0f);
      p.mHeight = std::fmax(p.mHeight, 0.0f);
      p.mU = u;
      p.mbUDown = down;
      const cVector3 s = mPoints[After(i)].mPosition - p.mPosition;
      const float len = s.Length();
      p.mSide = len > 0.0f ? cVector3{0.0f, 1.0f, 0.0f}.Cross(s * (1.0f / len)) : cVector3{1.0f, 0.0f, 0.0f};
      // U runs back and forth instead of wrapping. With segments of 0.4 it goes 0, 0.4, 0.8, 1.2,
      // then 0.8, 0.4 and so on.
      if (u > 1.0f) {
        u -= len;
        down = 1;
      } else if (u < 0.0f) {
        down = 0;
        u += len;
      } else {
        u = down != 0 ? u - len : u + len;
      }
      if (std::fabs(u) > 4.0f) u = 0.0f;
      i = After(i);
    }
  }
  mFrameTime += dt;
  // At most one frame passes per call, and the leftover time is dropped.
  if (mFrameTime > mFrameDuration) {
    mFrame = mFrame + 1 < kFrames ? mFrame + 1 : 0;
    mFrameTime = 0.0f;
    mFrameDuration = kFrameDuration;
  }
  // Kept as the game does it: frames step by 0.063, not 1/16.
  mLowerV = static_cast<float>(mFrame) * 0.063f;
  mUpperV = mLowerV + 0.0625f;
}
