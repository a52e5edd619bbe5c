// What the model and world-mesh draws read beside the current view: the
// instance tints, the mirror flag, the frame number, and the two services of
// world rendering they call, which world rendering installs: light selection
// from the level's light list and the world's visibility test.
//
// Rules:
// - The first instance tint is the renderer's tint colour, the one that
//   Renderer::SetLightConstants applies; an instance sets it around its draw
//   and ResetInstanceTint puts it back to white. The second tint is kept
//   here and left as the last instance set it.
// - The mirror flag is set only while an instance is drawn reflected in a
//   plane; it makes single-sided meshes cull clockwise.
// - Without a light hook no light is selected; without a world visibility
//   object everything counts as visible.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cVector.h"

struct PointLight;
class ModelInstance;

constexpr cARGB kWhiteTint{1.0f, 1.0f, 1.0f, 1.0f};

// The level's light list: at most `maximum` lights that reach the sphere,
// class mask bit 0 admitting class 0 and bit 1 class 1; the count, with the
// selection in *selected (valid until the next selection).
using LightSelectHook = int32_t (*)(const cVector3& centre, float radius, uint32_t classMask, int32_t maximum,
                                    const PointLight* const** selected);

// The world's visibility test for the current camera.
class WorldVisibility {
 public:
  virtual ~WorldVisibility() = default;
  // True when the instance's bounds may be visible.
  virtual bool IsInstanceVisible(const ModelInstance& instance) = 0;
  // True when that world cell is visible.
  virtual bool IsCellVisible(int32_t cell) = 0;
};

// The first tint back to white.
void ResetInstanceTint();

namespace Renderer {

void SetSecondTintColour(const cARGB& colour);
const cARGB& GetSecondTintColour();

void SetMirrorFlag(bool on);
bool GetMirrorFlag();

// The frame stopwatch's tick count, which names the current frame; 0 before
// the stopwatch exists.
uint32_t GetFrameNumber();

void SetLightSelectHook(LightSelectHook hook);
// The hook's selection, or none (0) without a hook.
int32_t SelectLights(const cVector3& centre, float radius, uint32_t classMask, int32_t maximum,
                     const PointLight* const** selected);

// Null while no world is loaded.
void SetWorldVisibility(WorldVisibility* visibility);
WorldVisibility* GetWorldVisibility();

}  // namespace Renderer
