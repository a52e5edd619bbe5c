// The instance tints, the mirror flag, the frame number and the world hooks
// of the model draw.
#include "render/mesh/ModelDrawState.h"

#include "Kiln/Stopwatch.h"
#include "render/device/Device.h"
#include "render/shader/Shader.h"

namespace {

// Keeps the draw-wide settings in one file-local object that the Renderer setters and getters read
// and write directly; the first tint is the exception and goes straight to the renderer's own tint
// colour. SelectLights passes its arguments to the installed hook and tidies the answer. The hook
// and the visibility object are borrowed: nothing here frees them.
struct DrawState {
  cARGB secondTint = kWhiteTint;
  bool mirror = false;
  LightSelectHook lightHook = nullptr;
  WorldVisibility* visibility = nullptr;
};
DrawState gDraw;

}  // namespace

void ResetInstanceTint() { Renderer::SetTintColour(kWhiteTint); }

namespace Renderer {

void SetSecondTintColour(const cARGB& colour) { gDraw.secondTint = colour; }
const cARGB& GetSecondTintColour() { return gDraw.secondTint; }

void SetMirrorFlag(bool on) { gDraw.mirror = on; }
bool GetMirrorFlag() { return gDraw.mirror; }

uint32_t GetFrameNumber() {
  const Stopwatch* stopwatch = GetFrameStopwatch();
  return stopwatch ? stopwatch->GetTickCount() : 0;
}

void SetLightSelectHook(LightSelectHook hook) { gDraw.lightHook = hook; }

int32_t SelectLights(const cVector3& centre, float radius, uint32_t classMask, int32_t maximum,
                     const PointLight* const** selected) {
  *selected = nullptr;
  if (!gDraw.lightHook) return 0;
  const int32_t count = gDraw.lightHook(centre, radius, classMask, maximum, selected);
  if (count <= 0 || !*selected) return 0;
  // The result is capped so that a caller can size its work by maximum: asked for 4, a hook that
  // reports 6 yields 4.
  return count < maximum ? count : maximum;
}

void SetWorldVisibility(WorldVisibility* visibility) { gDraw.visibility = visibility; }
WorldVisibility* GetWorldVisibility() { return gDraw.visibility; }

}  // namespace Renderer
