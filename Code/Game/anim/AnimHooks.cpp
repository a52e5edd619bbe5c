// The hooks and words through which animation reaches the subsystems above
// it.
#include "anim/AnimHooks.h"

namespace {

// Holds one pointer for each service animation borrows, plus the replay word, and passes calls on
// through whichever pointer is set. Each setter overwrites its pointer, so the last install wins
// and null removes it. The pointer is tested on every call, so services may come and go in any
// order. The loadout and the skid-mark table are kept by address, not copied, and must stay alive
// while installed.
int32_t gReplayState = 0;

TrickNameHook gTrickNames = nullptr;
TrickLoadout* gpLoadout = nullptr;
BloodSurfaceHook gBloodSurface = nullptr;
BloodSprayFactory gBloodSpray = nullptr;
const SkidMarkHooks* gpSkidMarks = nullptr;
ProjectTextureHook gProjectTexture = nullptr;
WeatherTintHook gWeatherTint = nullptr;

}  // namespace

int32_t GetReplayState() { return gReplayState; }

void SetReplayState(int32_t state) { gReplayState = state; }

void SetTrickNameHook(TrickNameHook hook) { gTrickNames = hook; }

const char* GetTrickName(int32_t trickId) {
  // The range test comes first, so the hook never sees an id such as 0 or 143.
  if (gTrickNames == nullptr || trickId < 1 || trickId > kTrickIdCount) return nullptr;
  return gTrickNames(trickId);
}

void SetTrickLoadout(TrickLoadout* words) { gpLoadout = words; }
TrickLoadout* GetTrickLoadout() { return gpLoadout; }

void SetBloodSurfaceHook(BloodSurfaceHook hook) { gBloodSurface = hook; }

BloodSurface GetBloodSurface(uint32_t material) {
  BloodSurface surface{kBloodTypeNone, {1.0f, 1.0f, 1.0f, 1.0f}};
  // A hook that answers false may already have written a type, so the type is forced back to none;
  // the colour stays as the hook left it, white by default.
  if (gBloodSurface == nullptr || !gBloodSurface(material, &surface)) surface.mType = kBloodTypeNone;
  return surface;
}

void SetBloodSprayFactory(BloodSprayFactory factory) { gBloodSpray = factory; }
BloodSprayEmitter* CreateBloodSpray() { return gBloodSpray != nullptr ? gBloodSpray() : nullptr; }

void SetSkidMarkHooks(const SkidMarkHooks* hooks) { gpSkidMarks = hooks; }

SkidStrip AddSkidPoint(SkidStrip strip, const cVector3& point, const cVector3& normal, int32_t kind,
                       const cARGB& colour, float width) {
  // The table and its entry are tested separately, so a table that fills in only one of the two
  // functions still works.
  if (gpSkidMarks == nullptr || gpSkidMarks->addPoint == nullptr) return nullptr;
  return gpSkidMarks->addPoint(strip, point, normal, kind, colour, width);
}

SkidStrip EndSkidStrip(SkidStrip strip) {
  if (gpSkidMarks != nullptr && gpSkidMarks->endStrip != nullptr) return gpSkidMarks->endStrip(strip);
  return nullptr;
}

void SetProjectTextureHook(ProjectTextureHook hook) { gProjectTexture = hook; }

void ProjectWorldTexture(const RenderCamera& projector, cTexture* texture, const cARGB& colour, float nearDepth,
                         float farDepth, int32_t flags) {
  if (gProjectTexture != nullptr) gProjectTexture(projector, texture, colour, nearDepth, farDepth, flags);
}

void SetWeatherTintHook(WeatherTintHook hook) { gWeatherTint = hook; }
bool HasWeather() { return gWeatherTint != nullptr; }

void ApplyWeatherTint(const cVector3& position, cARGB& colour, float dt) {
  if (gWeatherTint != nullptr) gWeatherTint(position, colour, dt);
}
