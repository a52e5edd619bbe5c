// ScreenDroplets: one set of 100 drops on the camera lens (rain, snow or
// blood), small screen-space quads drawn with a bump texture over a 128 x 128
// copy of the viewport behind them, each fading out over a few seconds.
//
// Rules:
// - The owner sets the amount and the motion (a unit world direction, or
//   zero) every frame, then calls Update and Draw inside the viewport's
//   scene pass, binding the bump texture to stage 0 and the droplet target
//   to stage 2 before Draw.
// - A droplet lands by chance, the more often the more squarely the motion
//   meets the lens; at most one per update, and none while the droplet under
//   the ring cursor is still visible.
// - Every set draws from one generator shared by all sets. Nothing is
//   allocated after construction. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cRandom;
class cTexture;
struct RenderCamera;

// The values an owner gives its sets (shared by several sets).
struct DropletSettings {
  float Size = 0.0f;  // half width, screen units (the screen spans -1 to 1)
  float SizeVar = 0.0f;
  float Alpha = 0.0f;  // 0 to 1
  float AlphaVar = 0.0f;
  float BigSize = 0.0f;
  float BigSizeVar = 0.0f;
  float BigAlpha = 0.0f;
  float BigAlphaVar = 0.0f;
  float BigChance = 0.0f;
  float Colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // R, G, B, A, 0 to 1
};

struct ScreenDroplet {
  cVector3 mCorners[4];  // screen x, y, depth 0
  cVector3 mDirection;   // unit, in the screen plane
  uint32_t mColour;      // ARGB
  float mOpacity;        // 0 to 255
  int32_t mActive;
};

class ScreenDroplets {
 public:
  static constexpr int32_t kCount = 100;
  static constexpr int32_t kTargetSize = 128;
  // Opacity lost per second (a fully opaque droplet lasts 2.5 s).
  static constexpr float kFadeRate = 102.0f;

  explicit ScreenDroplets(const DropletSettings* settings);

  void SetAmount(float amount) { mAmount = amount; }
  void SetMotion(const cVector3& motion) { mMotion = motion; }
  // Refreshes the droplet target from the back buffer, fades, spawns.
  // seconds: the frame time. target may be null (no refresh).
  void Update(float seconds, const RenderCamera& camera, cTexture* target);
  void Draw();

  // The fade and the spawn of Update without the target refresh; camera
  // gives the view direction and the aspect.
  void Step(float seconds, const RenderCamera& camera);
  void SpawnDroplet(ScreenDroplet& droplet, float x, float y, float size, float length, uint32_t colour, float aspect);

  float GetAmount() const { return mAmount; }
  int32_t GetLiveCount() const { return mLiveCount; }
  int32_t GetCursor() const { return mCursor; }
  const ScreenDroplet& GetDroplet(int32_t index) const { return mDroplets[index]; }
  // The generator every set shares.
  static cRandom& Random();

 private:
  void DrawDroplet(const ScreenDroplet& droplet);

  cVector3 mMotion{0.0f, 0.0f, 0.0f};
  float mAmount = 0.0f;
  int32_t mLiveCount = 0;
  int32_t mCursor = 0;
  const DropletSettings* mpSettings;
  ScreenDroplet mDroplets[kCount] = {};
};

// The ARGB word of the settings' colour (each channel x 255, truncated).
uint32_t DropletColourWord(const DropletSettings& settings);
