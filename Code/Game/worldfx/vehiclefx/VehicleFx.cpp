// The installed vehicle render hooks: impostors with their three owner
// callbacks, the caster list and the viewport being drawn.
#include "worldfx/vehiclefx/VehicleFx.h"

#include <new>

#include "gui/base/Base.h"
#include "vehicles/VehicleRenderHooks.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// An impostor made for a vehicle, with the callbacks that reach its owner.
class VehicleImpostor : public cImposter {
 public:
  VehicleImpostor(int32_t slots, int32_t cameras, ImpostorOwner* owner) : cImposter(slots, cameras), mpOwner(owner) {
    mpTransform = MakeDelegate(this, &VehicleImpostor::OnTransform);
    mpSplash = MakeDelegate(this, &VehicleImpostor::OnSplash);
    mpDraw = MakeDelegate(this, &VehicleImpostor::OnDraw);
    SetCallbacks(mpTransform, mpSplash, mpDraw);
  }
  ~VehicleImpostor() {
    SetCallbacks(nullptr, nullptr, nullptr);
    delete mpTransform;
    delete mpSplash;
    delete mpDraw;
  }

  void OnTransform(cImposter*) { mpOwner->OnImpostorTransform(); }
  void OnSplash(cImposter*) { mpOwner->OnImpostorSplash(); }
  void OnDraw(cImposter*) { mpOwner->OnImpostorDraw(); }

 private:
  ImpostorOwner* mpOwner;
  Callback* mpTransform = nullptr;
  Callback* mpSplash = nullptr;
  Callback* mpDraw = nullptr;
};

class WorldVehicleRenderHooks : public VehicleRenderHooks {
 public:
  cImposter* CreateImpostor(int32_t slots, ImpostorOwner* owner) override {
    if (owner == nullptr) return nullptr;
    const int32_t viewports = GetWorldRenderHost().GetViewportCount();
    return new (std::nothrow) VehicleImpostor(slots, viewports > 0 ? viewports : 1, owner);
  }
  void DeleteImpostor(cImposter* impostor) override {
    if (impostor == nullptr) return;
    if (GetImpostorList() != nullptr) GetImpostorList()->Remove(impostor);
    // Every impostor these hooks hand out is a VehicleImpostor.
    delete static_cast<VehicleImpostor*>(impostor);
  }
  bool AddImpostorObject(cImposter* impostor, ModelInstance* instance) override {
    return impostor != nullptr && instance != nullptr && impostor->AddObject(instance);
  }
  bool RemoveImpostorObject(cImposter* impostor, ModelInstance* instance) override {
    return impostor != nullptr && instance != nullptr && impostor->RemoveObject(instance);
  }
  void ClearImpostorObjects(cImposter* impostor) override {
    if (impostor != nullptr) impostor->ClearObjects();
  }
  bool AddToImpostorList(cImposter* impostor) override {
    return impostor != nullptr && GetImpostorList() != nullptr && GetImpostorList()->Add(impostor);
  }
  void RemoveFromImpostorList(cImposter* impostor) override {
    if (impostor != nullptr && GetImpostorList() != nullptr) GetImpostorList()->Remove(impostor);
  }
  void SetImpostorTransform(cImposter* impostor, const cVector3& position, const cMatrix33& orientation,
                            const cBBox& box) override {
    if (impostor != nullptr) impostor->SetTransform(position, orientation, box.min, box.max, 0);
  }
  int32_t GetImpostorViewports(const cImposter* impostor) override {
    return impostor != nullptr ? impostor->GetCameraCount() : 0;
  }
  void SetImpostorMode(cImposter* impostor, int32_t viewport, uint32_t mode) override {
    if (impostor != nullptr) impostor->SetMode(viewport, mode);
  }
  uint32_t GetImpostorMode(const cImposter* impostor, int32_t viewport) override {
    return impostor != nullptr ? impostor->GetMode(viewport) : kImpostorAuto;
  }
  void SetImpostorFade(cImposter* impostor, int32_t viewport, float fade) override {
    if (impostor != nullptr) impostor->SetWeight(viewport, fade);
  }
  float GetImpostorDistance(const cImposter* impostor, int32_t viewport) override {
    return impostor != nullptr ? impostor->GetViewDepth(viewport) : kFar;
  }
  bool GetImpostorSphere(const cImposter* impostor, cSphere& sphere) override {
    if (impostor == nullptr) return false;
    sphere = cSphere(impostor->GetWorldCentre(), impostor->GetRadius());
    return true;
  }
  int32_t GetCurrentViewport() override { return GetCurrentViewportIndex(); }

  void AddCaster(ModelInstance* instance) override {
    if (GetCasterList() != nullptr && instance != nullptr) GetCasterList()->Add(instance);
  }
  void RemoveCaster(ModelInstance* instance) override {
    if (GetCasterList() != nullptr && instance != nullptr) GetCasterList()->Remove(instance);
  }

  // ---- Weather tint and water splashes ----
  bool HasWeather() override { return GetWeatherManager() != nullptr; }
  void ApplyWeatherTint(const cVector3& position, float colour[4], float dt) override {
    if (const WeatherManager* weather = GetWeatherManager()) weather->ApplyTint(position, colour, dt);
  }
  WaterSplashEmitter* CreateSplashEmitter(int32_t drawCapacity, int32_t sphereCount) override {
    cEffectsManager* effects = GetEffectsManager();
    return new (std::nothrow)
        WaterSplashEmitter(drawCapacity, sphereCount, effects != nullptr ? effects->mpWater : nullptr);
  }
  void DeleteSplashEmitter(WaterSplashEmitter* emitter) override {
    if (emitter == nullptr) return;
    if (emitter->mpManager != nullptr && GetEffectsManager() != nullptr &&
        GetEffectsManager()->mpWater == emitter->mpManager)
      emitter->mpManager->RemoveEmitter(emitter);
    delete emitter;
  }
  void AddSplashDrawObject(WaterSplashEmitter* emitter, ModelInstance* instance) override {
    if (emitter != nullptr) emitter->AddDrawObject(instance);
  }
  void ClearSplashState(WaterSplashEmitter* emitter) override {
    if (emitter != nullptr) emitter->Reset();
  }
  void SetSplashEnabled(WaterSplashEmitter* emitter, uint32_t enabled) override {
    if (emitter == nullptr) return;
    emitter->mEnabled = enabled;
    if (enabled != 0) emitter->mReflectionsVisible = 1;
  }
  void SetSplashSpheres(WaterSplashEmitter* emitter, const cSphere& body, const cSphere* wheels,
                        int32_t count) override {
    if (emitter == nullptr) return;
    cVector3 centres[8];
    float radii[8];
    const int32_t n = wheels == nullptr ? 0 : count < 0 ? 0 : count > 8 ? 8 : count;
    for (int32_t i = 0; i < n; ++i) {
      centres[i] = wheels[i].centre;
      radii[i] = wheels[i].radius;
    }
    emitter->SetSpheres(body.centre, body.radius, centres, radii, n);
  }
};

WorldVehicleRenderHooks gHooks;

}  // namespace

void InstallVehicleRenderHooks() { SetVehicleRenderHooks(&gHooks); }

void RemoveVehicleRenderHooks() {
  if (&GetVehicleRenderHooks() == &gHooks) SetVehicleRenderHooks(nullptr);
}
