// VehicleRenderHooks: the neutral base for hosts without world effects
// (nothing drawn, each missing service said once) and the installed hooks.
#include "vehicles/VehicleRenderHooks.h"

#include "Kiln/DebugOutput.h"

namespace {

// An instance of the base class itself, so GetVehicleRenderHooks has an object to hand out even
// when nothing is installed. gpInstalled below is borrowed: this code never deletes it.
VehicleRenderHooks gNeutral;
VehicleRenderHooks* gpInstalled = nullptr;

// One message per missing service for the whole run.
void SayMissingOnce(bool& said, const char* what) {
  if (said) return;
  said = true;
  DebugTrace("Vehicles: %s: none installed; vehicles run without it\n", what);
}

bool gSaidImpostor = false;
bool gSaidSplash = false;
bool gSaidEffects = false;
bool gSaidWeather = false;
bool gSaidEffectsManager = false;

}  // namespace

ImpostorOwner::~ImpostorOwner() = default;

VehicleRenderHooks::~VehicleRenderHooks() = default;

// Callers keep the null and pass it back to the other impostor hooks, as Voviv does. That is why
// the base versions below ignore their pointer and must not start to dereference it.
cImposter* VehicleRenderHooks::CreateImpostor(int32_t, ImpostorOwner*) {
  SayMissingOnce(gSaidImpostor, "the impostor (world rendering)");
  return nullptr;
}
void VehicleRenderHooks::DeleteImpostor(cImposter*) {}
bool VehicleRenderHooks::AddImpostorObject(cImposter*, ModelInstance*) { return false; }
bool VehicleRenderHooks::RemoveImpostorObject(cImposter*, ModelInstance*) { return false; }
void VehicleRenderHooks::ClearImpostorObjects(cImposter*) {}
bool VehicleRenderHooks::AddToImpostorList(cImposter*) { return false; }
void VehicleRenderHooks::RemoveFromImpostorList(cImposter*) {}
void VehicleRenderHooks::SetImpostorTransform(cImposter*, const cVector3&, const cMatrix33&, const cBBox&) {}
// With zero viewports, a per-viewport loop such as the one in Voviv::OnImpostorTransform runs no
// pass, so no mode or fade is set.
int32_t VehicleRenderHooks::GetImpostorViewports(const cImposter*) { return 0; }
void VehicleRenderHooks::SetImpostorMode(cImposter*, int32_t, uint32_t) {}
uint32_t VehicleRenderHooks::GetImpostorMode(const cImposter*, int32_t) { return kImpostorAuto; }
void VehicleRenderHooks::SetImpostorFade(cImposter*, int32_t, float) {}
// The largest float fails a "nearer than" test: against Voviv's limit of 15, an unknown distance
// counts as far and not as near.
float VehicleRenderHooks::GetImpostorDistance(const cImposter*, int32_t) { return kFar; }
bool VehicleRenderHooks::GetImpostorSphere(const cImposter*, cSphere&) { return false; }
int32_t VehicleRenderHooks::GetCurrentViewport() { return 0; }

void VehicleRenderHooks::AddCaster(ModelInstance*) {}
void VehicleRenderHooks::RemoveCaster(ModelInstance*) {}

// Voviv::Update asks this before it tints, so with the neutral base it does not reach the message
// in ApplyWeatherTint. A caller that tints without asking does.
bool VehicleRenderHooks::HasWeather() { return false; }
void VehicleRenderHooks::ApplyWeatherTint(const cVector3&, float[4], float) {
  SayMissingOnce(gSaidWeather, "the weather tint");
}
void VehicleRenderHooks::ResetEffectsManager() { SayMissingOnce(gSaidEffectsManager, "the effects manager"); }

WaterSplashEmitter* VehicleRenderHooks::CreateSplashEmitter(int32_t, int32_t) {
  SayMissingOnce(gSaidSplash, "the water-splash emitter");
  return nullptr;
}
void VehicleRenderHooks::DeleteSplashEmitter(WaterSplashEmitter*) {}
void VehicleRenderHooks::AddSplashDrawObject(WaterSplashEmitter*, ModelInstance*) {}
void VehicleRenderHooks::ClearSplashState(WaterSplashEmitter*) {}
void VehicleRenderHooks::SetSplashEnabled(WaterSplashEmitter*, uint32_t) {}
void VehicleRenderHooks::SetSplashSpheres(WaterSplashEmitter*, const cSphere&, const cSphere*, int32_t) {}

// The null goes straight into further calls: Voviv::Init passes it to EffectsReset at once, which
// does nothing here.
cVehicleEffects* VehicleRenderHooks::CreateVehicleEffects(Vehicle*) {
  SayMissingOnce(gSaidEffects, "the vehicle effects object");
  return nullptr;
}
void VehicleRenderHooks::DeleteVehicleEffects(cVehicleEffects*) {}
void VehicleRenderHooks::EffectsCreateLights(cVehicleEffects*, const PointSet*) {}
void VehicleRenderHooks::EffectsReset(cVehicleEffects*) {}
void VehicleRenderHooks::EffectsFrame(cVehicleEffects*, float) {}
void VehicleRenderHooks::EffectsWheel(cVehicleEffects*, int32_t, int32_t, float) {}
void VehicleRenderHooks::EffectsFinal(cVehicleEffects*, float, uint32_t) {}
void VehicleRenderHooks::EffectsSetDrawFlag(cVehicleEffects*) {}
void VehicleRenderHooks::EffectsFollowForReplay(cVehicleEffects*) {}
float VehicleRenderHooks::EffectsUpdateTargets(cVehicleEffects*) { return 0.0f; }
void VehicleRenderHooks::EffectsRenderTarget(cVehicleEffects*) {}
void VehicleRenderHooks::EffectsRenderModelToShadow(cVehicleEffects*, ModelInstance*) {}
float VehicleRenderHooks::EffectsGetLightLevel(cVehicleEffects*) { return 0.0f; }

// Unlike its neighbours, this base method does real work by forwarding to the free function. The
// overlay therefore needs no installed hooks, and an override that still wants it drawn has to
// call that function or this base version.
void VehicleRenderHooks::DrawScreenOverlay(const RenderCamera* camera, const OverlayVertex* vertices, int32_t strips,
                                           int32_t perStrip) {
  DrawVehicleScreenOverlay(camera, vertices, strips, perStrip);
}

// Only the pointer changes hands. Impostors, emitters and effects objects made by the earlier
// hooks are not moved over, and Voviv::Shutdown deletes through whatever is installed at that
// moment, so release them before a swap.
void SetVehicleRenderHooks(VehicleRenderHooks* hooks) { gpInstalled = hooks; }

// Looked up again on each call, so a swap takes effect at the next call. A reference kept across a
// swap still names the old object.
VehicleRenderHooks& GetVehicleRenderHooks() { return gpInstalled != nullptr ? *gpInstalled : gNeutral; }
