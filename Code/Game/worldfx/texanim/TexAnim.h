// Texture animations: a world texture whose coordinates move. A frame
// animation steps through timed cells of a texture sheet; a roll animation
// scrolls continuously. The world meshes read the offset through the
// renderer's UvAnimator interface.
//
// Rules:
// - Times are seconds; a frame's time is the time at which it ends.
// - An animation's time and offsets start at 0, a frame animation at frame 0.
// - A frame animation without frames, or whose last frame ends at 0 or
//   before, stays on frame 0 (there is no cycle to divide the time by).
// - Roll offsets stay in [0, 1).
// - Main thread only.
#pragma once

#include <cstdint>

#include "render/mesh/Mesh.h"

class TexAnim : public UvAnimator {
 public:
  TexAnim() = default;
  ~TexAnim() override;
  TexAnim(const TexAnim&) = delete;
  TexAnim& operator=(const TexAnim&) = delete;

  // True for an animation whose offset scrolls continuously.
  virtual bool IsScrolling() const = 0;
  // Advances by dt seconds.
  virtual void Update(float dt) = 0;
  // Whether the offset changed in the last update.
  virtual bool HasChanged() const = 0;
  // The current (u, v) pair.
  virtual const float* GetUVOffset() const = 0;

  // The renderer's view: a mesh rewrites its coordinates while this moves.
  bool IsActive() const override { return HasChanged(); }
  cUV GetOffset() const override {
    const float* uv = GetUVOffset();
    return cUV(uv[0], uv[1]);
  }

  // Keeps a copy of the texture name; false (the old name kept) without
  // memory.
  bool SetName(const char* name);
  // "" before a name is set.
  const char* GetName() const { return mpTextureName != nullptr ? mpTextureName : ""; }
  float GetTime() const { return mTime; }

 protected:
  float mTime = 0.0f;
  char* mpTextureName = nullptr;
};

class FrameTexAnim : public TexAnim {
 public:
  // A fixed capacity: a "frames" count above it is refused.
  static constexpr int32_t kMaxFrames = 4096;

  struct Frame {
    float mEndTime;
    float mUV[2];
  };

  ~FrameTexAnim() override;

  bool IsScrolling() const override { return false; }
  void Update(float dt) override;
  bool HasChanged() const override { return mChanged != 0; }
  const float* GetUVOffset() const override;

  // n frames ending at 0 with offset (0, 0), replacing any frames; the
  // current frame returns to 0. False (reported) for n outside 0 to
  // kMaxFrames or without memory, the frames unchanged.
  bool SetFrameCount(int32_t n);
  // False for k outside the frames.
  bool SetFrame(int32_t k, float endTime, float u, float v);

  int32_t GetFrameCount() const { return mFrameCount; }
  int32_t GetCurrentFrame() const { return mCurrentFrame; }
  const Frame* GetFrames() const { return mpFrames; }

 private:
  Frame* mpFrames = nullptr;
  int32_t mFrameCount = 0;
  // Frame steps traced so far: one cycle's worth shows the sheet moving in a
  // debug log without a line every step of a long run.
  int32_t mTracedSteps = 0;
  int32_t mCurrentFrame = 0;
  int32_t mChanged = 0;
};

class RollTexAnim : public TexAnim {
 public:
  // Periods at or below this magnitude stand still.
  static constexpr float kStillPeriod = 0.000001f;

  bool IsScrolling() const override { return true; }
  void Update(float dt) override;
  bool HasChanged() const override { return true; }
  const float* GetUVOffset() const override { return mOffset; }

  // Seconds per cycle on each axis: speed 1 / period, or 0 when
  // |period| <= kStillPeriod.
  void SetPeriod(float uPeriod, float vPeriod);

  float GetUSpeed() const { return mSpeed[0]; }
  float GetVSpeed() const { return mSpeed[1]; }
  // Tests and tools place the offset directly.
  void SetOffset(float u, float v) {
    mOffset[0] = u;
    mOffset[1] = v;
  }

 private:
  float mSpeed[2] = {0.0f, 0.0f};   // cycles per second
  float mOffset[2] = {0.0f, 0.0f};  // 0 <= offset < 1
};
