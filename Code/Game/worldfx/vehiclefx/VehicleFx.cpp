// The installed vehicle render hooks: impostors with their three owner
// callbacks, the caster list and the viewport being drawn.
#include "worldfx/vehiclefx/VehicleFx.h"

#include <new>

#include "audio/GameSoundSystem.h"
#include "gui/base/Base.h"
#include "particles/ParticleManager.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehiclePart.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cWheel.h"
#include "render/mesh/Mesh.h"
#include "vehicles/Atv.h"
#include "vehicles/Car.h"
#include "vehicles/Kart.h"
#include "vehicles/Motorbike.h"
#include "vehicles/Trike.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleRenderHooks.h"
#include "vehicles/VehicleServices.h"
#include "vehicles/Voviv.h"
#include "world/SurfaceMaterials.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"
#include "worldfx/vehiclefx/VehicleShadow.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

// ---- The vehicle as its emitter reads it ----

namespace {

EmitterMaterial ToEmitterMaterial(const SurfaceEffects* surface) {
  EmitterMaterial m;
  if (surface == nullptr) return m;
  m.mWheelDustType = surface->mWheelDustType;
  m.mWheelDustProb = surface->mWheelDustProb;
  m.mWheelParticleType = surface->mWheelParticleType;
  m.mWheelParticleDustProb = surface->mWheelParticleDustProb;
  m.mSparkType = surface->mSparkType;
  m.mSkidType = surface->mSkidType;
  return m;
}

}  // namespace

void VehicleEmitterView::PlayScrape(const cVector3& position) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayVehicleScrape(position);
}

void VehicleEmitterView::Refresh() {
  Vehicle* v = mpOwner;
  const cPhysicalObject* model = v != nullptr ? v->mpModel : nullptr;
  if (model == nullptr) return;
  mPosition = model->mPosition;
  mOrientation = model->mRotation;
  mVelocity = model->mLinearVelocity;
  mPrevVelocity = model->mPrevLinearVelocity;
  mLocalVelocity = model->GetLocalVelocity();
  mSpeed = model->mSpeed;
  mRevs = model->mEngine.mRevs;
  mMaxRevs = model->mEngine.GetMaxRevs() > 0.0f ? model->mEngine.GetMaxRevs() : 1.0f;
  mThrottle = model->mThrottleInput;
  mbCrashState = model->mbCrashed != 0 ? 1 : 0;
  mImpactValue = model->GetImpactScale();
  // The body's world contacts: their materials are not published to the
  // vehicles yet, so each stands on the default surface.
  mContactCount = 0;
  const EmitterMaterial surface = ToEmitterMaterial(&kDefaultSurfaceEffects);
  for (const BodyContact* c = model->mpFirstContact; c != nullptr && mContactCount < 1000; c = c->mpNext) {
    if (mContactCount < kMaxContacts) {
      EmitterContact& out = mContacts[mContactCount];
      out.mOffset = c->mOffset;
      out.mNormal = c->mNormal;
      out.mDepth = c->mDepth;
      mContactMaterials[mContactCount] = surface;
      out.mpMaterial = &mContactMaterials[mContactCount];
    }
    ++mContactCount;
  }
  const int32_t wheels = v->GetNumWheels();
  mWheelCount = wheels < kMaxWheels ? wheels : kMaxWheels;
  for (int32_t i = 0; i < mWheelCount; ++i) {
    EmitterWheel& out = mWheels[i];
    const cWheel* w = model->GetWheel(i);
    if (w != nullptr) {
      out.mbOnGround = w->mbInContact != 0 ? 1 : 0;
      out.mRadius = w->mRadius;
      out.mSpinRate = w->mSpinSpeed;
      out.mGroundNormal = w->mContactPlane.normal;
      out.mCentre = w->mCentre;
      out.mHalfWidth = w->mWidth * 0.5f;
    }
    out.mTimeOffGround = out.mbOnGround != 0 ? 0.0f : out.mTimeOffGround + GetVehicleServices().GetFrameTime();
    const SurfaceEffects* surfaceEffects = v->mppWheelSurfaces != nullptr ? v->mppWheelSurfaces[i] : nullptr;
    mWheelMaterials[i] = ToEmitterMaterial(surfaceEffects);
    out.mpMaterial = surfaceEffects != nullptr ? &mWheelMaterials[i] : nullptr;
    const VehicleModelPart* part = v->GetWheelPart(i);
    out.mPartPosition = part != nullptr ? part->mPosition : out.mCentre;
  }
  mOutletCount = v->mExhaustPointCount;
  mbHasExhaust = v->mExhaustPointCount > 0 ? 1 : 0;
  for (int32_t i = 0; i < kOutlets; ++i) v->GetAttachPointWorld(mOutlets[i], i);
  for (int32_t i = 0; i < 3; ++i) mLightColour[i] = v->mTint[i];
  float nearest = VehicleRenderHooks::kFar;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  const int32_t viewports = hooks.GetImpostorViewports(v->mpImposter);
  for (int32_t i = 0; i < viewports; ++i) {
    const float d = hooks.GetImpostorDistance(v->mpImposter, i);
    if (d < nearest) nearest = d;
  }
  mCameraDistance = nearest;
  mbTurbo = v->IsTurboActive() ? 1 : 0;
  mbAllWheelsOnGround = v->AreAllWheelsOnGround() ? 1 : 0;
  mbGroundSpark = 0;
  if (const Motorbike* bike = dynamic_cast<const Motorbike*>(v)) {
    mbBrokenApart = bike->mbBrokenUp != 0 ? 1 : 0;
    // The bike keeps the largest impact of its crash.
    mImpactValue = bike->mCrashImpact;
  }
  VehiclePlayer* player = v->GetPlayer();
  mbIgnoresGroundContact = player != nullptr && player->GetStateWord() == 16 ? 1 : 0;
}

EffectEmitter* MakeFamilyEmitter(Vehicle* vehicle, EmitterVehicle* view) {
  if (dynamic_cast<Motorbike*>(vehicle) != nullptr) return new (std::nothrow) EffectEmitterBike(view);
  if (dynamic_cast<Atv*>(vehicle) != nullptr) return new (std::nothrow) EffectEmitterATV(view);
  if (dynamic_cast<Car*>(vehicle) != nullptr) return new (std::nothrow) EffectEmitterCar(view);
  if (dynamic_cast<Kart*>(vehicle) != nullptr) return new (std::nothrow) EffectEmitterKart(view);
  return nullptr;
}

// The vehicle as its shadow reads and draws it.
class VehicleShadowView : public ShadowVehicle {
 public:
  explicit VehicleShadowView(Vehicle* vehicle) : mpVehicle(vehicle) {}

  ShadowClass GetClass() const {
    const Vehicle* v = mpVehicle;
    if (dynamic_cast<const Motorbike*>(v) != nullptr) return ShadowClass::kBike;
    if (dynamic_cast<const Trike*>(v) != nullptr) return ShadowClass::kTrike;
    if (dynamic_cast<const Voviv*>(v) != nullptr) return ShadowClass::kVoviv;
    if (dynamic_cast<const Car*>(v) != nullptr) return ShadowClass::kCar;
    if (dynamic_cast<const Kart*>(v) != nullptr) return ShadowClass::kKart;
    return ShadowClass::kAtv;
  }
  // The level's effects live exactly while a level is loaded.
  bool IsLevelLoaded() override { return GetEffectsManager() != nullptr; }
  cVector3 GetShadowPosition() override {
    return mpVehicle != nullptr && mpVehicle->mpModel != nullptr ? mpVehicle->mpModel->mPosition : cVector3(0, 0, 0);
  }
  cMatrix33 GetShadowOrientation() override {
    return mpVehicle != nullptr && mpVehicle->mpModel != nullptr ? mpVehicle->mpModel->mRotation : kMatrix33Identity;
  }
  int32_t GetViewportCount() override {
    if (mpVehicle == nullptr) return 0;
    const int32_t impostorViews = GetVehicleRenderHooks().GetImpostorViewports(mpVehicle->mpImposter);
    const int32_t active = GetWorldRenderHost().GetViewportCount();
    return impostorViews < active ? impostorViews : active;
  }
  float GetCameraDistance(int32_t viewport) override {
    return mpVehicle != nullptr ? GetVehicleRenderHooks().GetImpostorDistance(mpVehicle->mpImposter, viewport)
                                : VehicleRenderHooks::kFar;
  }
  int32_t GetCurrentViewport() override { return GetCurrentViewportIndex(); }
  cVector3 GetLightColour() override {
    return mpVehicle != nullptr ? cVector3(mpVehicle->mTint[0], mpVehicle->mTint[1], mpVehicle->mTint[2])
                                : cVector3(1, 1, 1);
  }
  uint32_t GetFrameNumber() override { return Renderer::GetFrameNumber(); }
  void DrawShadowParts(uint32_t drawFlags) override {
    Vehicle* v = mpVehicle;
    if (v == nullptr) return;
    // Voviv's character arrives through its rider's model alone.
    if (dynamic_cast<Voviv*>(v) != nullptr) return;
    if (v->mpWheels != nullptr) {
      const int32_t wheels = v->GetNumWheels();
      for (int32_t i = 0; i < wheels; ++i)
        if (v->mpWheels[i].mModel.mpModel != nullptr) v->mpWheels[i].mModel.Render(drawFlags);
    }
    auto* frame = dynamic_cast<VehicleFrame*>(v);
    if (frame == nullptr) return;
    for (int32_t i = 0; frame->mpParts != nullptr && i < frame->mPartCount; ++i) {
      VehiclePartEntity& part = frame->mpParts[i];
      if (part.HasModel() && part.mModelAttached != 0) part.mModel.Render(drawFlags);
    }
    if (auto* bike = dynamic_cast<Motorbike*>(v)) {
      for (AnimatedPartSlot& slot : bike->mSlots)
        if (slot.mbLoaded != 0 && slot.mModel.mpModel != nullptr) slot.mModel.Render(drawFlags);
    }
  }

 private:
  Vehicle* mpVehicle;
};

// The vehicle's effects object as it stands now: its emitter, driven each
// frame with the hidden flag as the stop flag.
class cVehicleEffects {
 public:
  // Nothing is bound or read here: vehicles may be made on the loading
  // thread, and what the emitter binds and draws must not follow its pace.
  explicit cVehicleEffects(Vehicle* vehicle) : mView(vehicle) { mpEmitter = MakeFamilyEmitter(vehicle, &mView); }
  ~cVehicleEffects() { delete mpEmitter; }
  void Load() {
    if (mpEmitter != nullptr && !mbLoaded) {
      mpEmitter->Load();
      mbLoaded = true;
    }
  }
  void Update(float dt, uint32_t hidden) {
    if (mpEmitter == nullptr) return;
    // Bound on the game thread against the level's own particle manager,
    // again only when the level's manager is another one.
    const cEffectsManager* effects = GetEffectsManager();
    ParticleManager* level = effects != nullptr ? effects->mpParticles : nullptr;
    if (level != nullptr && level != mpBoundManager && level == ParticleManager::GetInstance()) {
      mpBoundManager = level;
      mpEmitter->SetupAll();
    }
    Load();
    mView.Refresh();
    mpEmitter->Update(dt, hidden);
  }
  void Stop() {
    if (mpEmitter != nullptr) mpEmitter->StopAll();
  }

 private:
  VehicleEmitterView mView;
  EffectEmitter* mpEmitter = nullptr;
  const ParticleManager* mpBoundManager = nullptr;
  bool mbLoaded = false;

  // projected shadow
 public:
  float UpdateShadowTarget() { return mShadow.UpdateShadowTarget(); }
  void RenderShadow() { mShadow.RenderShadow(); }
  void RenderModelToShadow(ModelInstance* model) { mShadow.RenderModelToShadow(model); }
  float ProjectShadow() { return mShadow.ProjectShadow(); }
  VehicleShadowView mShadowView{mView.GetOwner()};
  cVehicleShadow mShadow{&mShadowView, mShadowView.GetClass()};
};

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

  // ---- The effects object ----
  cVehicleEffects* CreateVehicleEffects(Vehicle* vehicle) override {
    return vehicle != nullptr ? new (std::nothrow) cVehicleEffects(vehicle) : nullptr;
  }
  void DeleteVehicleEffects(cVehicleEffects* effects) override { delete effects; }
  void EffectsReset(cVehicleEffects* effects) override {
    if (effects != nullptr) effects->Stop();
  }
  void EffectsFinal(cVehicleEffects* effects, float dt, uint32_t hidden) override {
    if (effects != nullptr) effects->Update(dt, hidden);
  }
  void EffectsSetDrawFlag(cVehicleEffects* effects) override {
    if (effects != nullptr) effects->mShadow.MarkDrawn();
  }
  float EffectsUpdateTargets(cVehicleEffects* effects) override {
    return effects != nullptr ? effects->UpdateShadowTarget() : 0.0f;
  }
  void EffectsRenderTarget(cVehicleEffects* effects) override {
    if (effects != nullptr) effects->RenderShadow();
  }
  void EffectsRenderModelToShadow(cVehicleEffects* effects, ModelInstance* model) override {
    if (effects != nullptr) effects->RenderModelToShadow(model);
  }
  float EffectsGetLightLevel(cVehicleEffects* effects) override {
    return effects != nullptr ? effects->ProjectShadow() : 0.0f;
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
