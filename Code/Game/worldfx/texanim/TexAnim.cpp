// Texture animations: names, frame stepping and scrolling.
#include "worldfx/texanim/TexAnim.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/MathsScalar.h"

TexAnim::~TexAnim() { delete[] mpTextureName; }

bool TexAnim::SetName(const char* name) {
  if (name == nullptr) name = "";
  const size_t length = std::strlen(name);
  // The copy is made before the old name is freed, so a failure keeps the old name and the
  // animation's own name may be passed in.
  char* copy = new (std::nothrow) char[length + 1];
  if (copy == nullptr) {
    DebugPrintf("TexAnim: no memory for the name '%s'\n", name);
    return false;
  }
  std::memcpy(copy, name, length + 1);
  delete[] mpTextureName;
  mpTextureName = copy;
  return true;
}

FrameTexAnim::~FrameTexAnim() { delete[] mpFrames; }

bool FrameTexAnim::SetFrameCount(int32_t n) {
  if (n < 0 || n > kMaxFrames) {
    DebugPrintf("FrameTexAnim '%s': %d frames refused (0 to %d)\n", GetName(), static_cast<int>(n),
                static_cast<int>(kMaxFrames));
    return false;
  }
  Frame* frames = nullptr;
  if (n > 0) {
    frames = new (std::nothrow) Frame[static_cast<size_t>(n)];
    if (frames == nullptr) {
      DebugPrintf("FrameTexAnim '%s': no memory for %d frames\n", GetName(), static_cast<int>(n));
      return false;
    }
    for (int32_t i = 0; i < n; ++i) frames[i] = Frame{0.0f, {0.0f, 0.0f}};
  }
  // Every failure has returned by now, so the old frames are given up only once the new ones are
  // ready. Resetting the current frame keeps it inside a shorter array.
  delete[] mpFrames;
  mpFrames = frames;
  mFrameCount = n;
  mCurrentFrame = 0;
  mChanged = 0;
  mTracedSteps = 0;
  return true;
}

bool FrameTexAnim::SetFrame(int32_t k, float endTime, float u, float v) {
  if (k < 0 || k >= mFrameCount) return false;
  // The order of end times is not checked here. Update takes the first frame that ends after the
  // current time, so the times have to rise from frame to frame.
  mpFrames[k] = Frame{endTime, {u, v}};
  return true;
}

const float* FrameTexAnim::GetUVOffset() const {
  static const float kNone[2] = {0.0f, 0.0f};
  return mFrameCount > 0 ? mpFrames[mCurrentFrame].mUV : kNone;
}

void FrameTexAnim::Update(float dt) {
  const int32_t previous = mCurrentFrame;
  const float cycle = mFrameCount > 0 ? mpFrames[mFrameCount - 1].mEndTime : 0.0f;
  // Guarded: without a positive cycle the remainder would divide by zero.
  if (!(cycle > 0.0f) || !std::isfinite(cycle)) {
    mCurrentFrame = 0;
    // Falling back to frame 0 counts as a change only when another frame was showing before.
    mChanged = previous != 0;
    return;
  }
  // The last frame's end is the length of the cycle. With ends at 0.5 and 1.0, time 0.9 plus a dt
  // of 0.2 wraps to about 0.1 and shows frame 0.
  mTime = std::fmod(mTime + dt, cycle);
  if (!std::isfinite(mTime)) mTime = 0.0f;
  int32_t current = mFrameCount - 1;
  for (int32_t i = 0; i < mFrameCount; ++i) {
    // The comparison is strict, so a frame is over at its end time: with ends at 0.5 and 1.0, a
    // time of exactly 0.5 shows frame 1.
    if (mpFrames[i].mEndTime > mTime) {
      current = i;
      break;
    }
  }
  mCurrentFrame = current;
  mChanged = current != previous;
  if (mChanged != 0 && mTracedSteps < mFrameCount) {
    ++mTracedSteps;
    DebugTrace("Frame animation '%s': frame %d, cell (%.2f, %.2f)\n", GetName(), static_cast<int>(current),
               static_cast<double>(mpFrames[current].mUV[0]), static_cast<double>(mpFrames[current].mUV[1]));
  }
}

void RollTexAnim::SetPeriod(float uPeriod, float vPeriod) {
  // Only the magnitude is compared, so a negative period survives and scrolls backwards: -2 gives
  // -0.5 cycles per second. A period near 0 gives speed 0 instead of a huge or infinite one.
  mSpeed[0] = std::fabs(uPeriod) <= kStillPeriod ? 0.0f : 1.0f / uPeriod;
  mSpeed[1] = std::fabs(vPeriod) <= kStillPeriod ? 0.0f : 1.0f / vPeriod;
}

void RollTexAnim::Update(float dt) {
  for (int32_t axis = 0; axis < 2; ++axis) {
    // At 0.5 cycles per second, an offset of 0.9 and a dt of 0.4 reach 1.1, which wraps to 0.1.
    const float moved = mOffset[axis] + dt * mSpeed[axis];
    // A non-finite step (from a non-finite dt) would stick; the offset holds.
    if (std::isfinite(moved)) mOffset[axis] = WrapToRange(moved, 0.0f, 1.0f);
  }
}
