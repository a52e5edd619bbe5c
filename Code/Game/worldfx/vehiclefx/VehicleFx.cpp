// The installed vehicle render hooks: impostors with their three owner
// callbacks, the caster list and the viewport being drawn.
#include "worldfx/vehiclefx/VehicleFx.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"

#include "audio/GameSoundSystem.h"
#include "gui/base/Base.h"
#include "particles/ParticleManager.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehiclePart.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cTwoWheelModel.h"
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
#include "world/WorldHooks.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/vehiclefx/VehicleEffects.h"
#include "worldfx/vehiclefx/VehicleEffectsReplay.h"
#include "worldfx/vehiclefx/VehicleEmitters.h"
#include "worldfx/vehiclefx/VehicleShadow.h"
#include "worldfx/view/CasterList.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

// ---- The vehicle as its emitter reads it ----

namespace {

// Connects vehicles to their visual effects: it copies vehicle and physics state into the
// snapshots that the effects, emitters and shadows read, and implements the render hooks that
// create and drive them. CreateVehicleEffects builds a family object over a LiveVehicleState,
// which also holds the emitter's view and the shadow. EffectsFrame calls Prepare, which does the
// one-time setup and then refreshes both snapshots; the wheel and final steps do nothing for such
// an object until that has happened. Impostor callbacks run the other way, from the impostor back
// to its owner.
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

// The vehicle's distance from the nearest of the views its impostor knows.
float NearestCameraDistance(const Vehicle* v) {
  // With no views the loop does not run and the result stays kFar, so a vehicle without an
  // impostor counts as distant, not as distance zero.
  float nearest = VehicleRenderHooks::kFar;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  const int32_t viewports = hooks.GetImpostorViewports(v->mpImposter);
  for (int32_t i = 0; i < viewports; ++i) nearest = std::min(nearest, hooks.GetImpostorDistance(v->mpImposter, i));
  return nearest;
}

}  // namespace

void VehicleEmitterView::PlayScrape(const cVector3& position) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayVehicleScrape(position);
}

void VehicleEmitterView::Refresh() {
  Vehicle* v = mpOwner;
  const cPhysicalObject* model = v != nullptr ? v->mpModel : nullptr;
  // Without a model the view keeps what it last read.
  if (model == nullptr) return;
  mPosition = model->mPosition;
  mOrientation = model->mRotation;
  mVelocity = model->mLinearVelocity;
  mPrevVelocity = model->mPrevLinearVelocity;
  mLocalVelocity = model->GetLocalVelocity();
  mSpeed = model->mSpeed;
  mRevs = model->mEngine.mRevs;
  // A maximum that is not positive becomes 1, so mMaxRevs leaves here above zero.
  mMaxRevs = model->mEngine.GetMaxRevs() > 0.0f ? model->mEngine.GetMaxRevs() : 1.0f;
  mThrottle = model->mThrottleInput;
  mbCrashState = model->mbCrashed != 0 ? 1 : 0;
  mImpactValue = model->GetImpactScale();
  // The body's contacts: one with the world stands on the level's surface of
  // its triangle, one with another body on the default surface.
  mContactCount = 0;
  // Contacts past kMaxContacts are counted but not stored, so a reader that indexes mContacts must
  // stop at kMaxContacts whatever mContactCount says. The limit of 1000 also ends the walk if the
  // list loops.
  for (const BodyContact* c = model->mpFirstContact; c != nullptr && mContactCount < 1000; c = c->mpNext) {
    if (mContactCount < kMaxContacts) {
      EmitterContact& out = mContacts[mContactCount];
      out.mOffset = c->mOffset;
      out.mNormal = c->mNormal;
      out.mDepth = c->mDepth;
      const SurfaceEffects* surface = c->mpOtherBody == nullptr ? GetPublishedSurfaceEffects(c->mMaterial) : nullptr;
      // A world contact whose triangle has no published surface falls back to the default as well,
      // so a stored contact always has a material.
      mContactMaterials[mContactCount] = ToEmitterMaterial(surface != nullptr ? surface : &kDefaultSurfaceEffects);
      // Points into this view's own array, so the pointer is good only as long as the view, and a
      // copied view would still point at the first one.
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
    // Adds up over calls, so Refresh must run once a frame: three airborne frames of 0.02 s give
    // 0.06, and a second call in a frame would count its time twice. Touching the ground sets it
    // back to zero.
    out.mTimeOffGround = out.mbOnGround != 0 ? 0.0f : out.mTimeOffGround + GetVehicleServices().GetFrameTime();
    const SurfaceEffects* surfaceEffects = v->mppWheelSurfaces != nullptr ? v->mppWheelSurfaces[i] : nullptr;
    mWheelMaterials[i] = ToEmitterMaterial(surfaceEffects);
    // Unlike a contact, a wheel with no surface gets a null material instead of the default one,
    // so readers must check it.
    out.mpMaterial = surfaceEffects != nullptr ? &mWheelMaterials[i] : nullptr;
    const VehicleModelPart* part = v->GetWheelPart(i);
    // The drawn wheel part gives the position when there is one; otherwise the physics wheel's
    // centre stands in.
    out.mPartPosition = part != nullptr ? part->mPosition : out.mCentre;
  }
  mOutletCount = v->mExhaustPointCount;
  mbHasExhaust = v->mExhaustPointCount > 0 ? 1 : 0;
  for (int32_t i = 0; i < kOutlets; ++i) v->GetAttachPointWorld(mOutlets[i], i);
  for (int32_t i = 0; i < 3; ++i) mLightColour[i] = v->mTint[i];
  mCameraDistance = NearestCameraDistance(v);
  mbTurbo = v->IsTurboActive() ? 1 : 0;
  mbAllWheelsOnGround = v->AreAllWheelsOnGround() ? 1 : 0;
  mbGroundSpark = 0;
  // Must come after the general reading above, because it replaces the model's impact scale with
  // the bike's own value.
  if (const Motorbike* bike = dynamic_cast<const Motorbike*>(v)) {
    mbBrokenApart = bike->mbBrokenUp != 0 ? 1 : 0;
    // The bike keeps the largest impact of its crash.
    mImpactValue = bike->mCrashImpact;
  }
  VehiclePlayer* player = v->GetPlayer();
  const uint32_t special = player != nullptr && player->IgnoresGroundContact() ? 1 : 0;
  // The member still holds the last frame's value here, so the trace is written only when the
  // state turns on, not on each frame it lasts. The assignment must therefore stay below it.
  if (special != 0 && mbIgnoresGroundContact == 0)
    DebugTrace("Vehicle effects: the '%s' wheels may lay fire (the player's special state)\n",
               v->GetCameraSettingsName());
  mbIgnoresGroundContact = special;
}

// ---- The vehicle as its effects object reads it ----

namespace {

// The vehicle as its shadow reads and draws it.
class VehicleShadowView : public ShadowVehicle {
 public:
  explicit VehicleShadowView(Vehicle* vehicle) : mpVehicle(vehicle) {}

  // The first cast that matches wins, so a kind derived from another one in this list needs its
  // test ahead of its base. Anything unmatched, a null vehicle included, is kAtv.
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
  // Takes the smaller count, so that a viewport index is valid for both: an impostor with 4 views
  // while 2 viewports are active gives 2.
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
    // Wheels are drawn for each vehicle that has them; the body parts below need a VehicleFrame.
    if (v->mpWheels != nullptr) {
      const int32_t wheels = v->GetNumWheels();
      for (int32_t i = 0; i < wheels; ++i)
        if (v->mpWheels[i].mModel.mpModel != nullptr) v->mpWheels[i].mModel.Render(drawFlags);
    }
    auto* frame = dynamic_cast<VehicleFrame*>(v);
    if (frame == nullptr) return;
    for (int32_t i = 0; frame->mpParts != nullptr && i < frame->mPartCount; ++i) {
      VehiclePartEntity& part = frame->mpParts[i];
      // A part whose model is no longer attached is left out of the vehicle's shadow.
      if (part.HasModel() && part.mModelAttached != 0) part.mModel.Render(drawFlags);
    }
    // Reached only after the cast to VehicleFrame has succeeded, because of the return above.
    if (auto* bike = dynamic_cast<Motorbike*>(v)) {
      for (AnimatedPartSlot& slot : bike->mSlots)
        if (slot.mbLoaded != 0 && slot.mModel.mpModel != nullptr) slot.mModel.Render(drawFlags);
    }
  }

 private:
  Vehicle* mpVehicle;
};

// The live vehicle behind an effects object: the snapshot its effects read,
// refreshed before each frame's calls, and its emitter's view.
class LiveVehicleState : public EffectsVehicleState {
 public:
  // Sideways body speed above which the wheels slide, world units per second.
  static constexpr float kSidewaysSlide = 1.0f;

  // Members are built in the order of their declaration. mShadow takes the address of mShadowView
  // and its constructor argument calls GetClass on it, so mShadowView must stay declared before
  // mShadow. These inner pointers also mean the object must stay where it was made.
  explicit LiveVehicleState(Vehicle* vehicle)
      : mpOwner(vehicle), mView(vehicle), mShadowView(vehicle), mShadow(&mShadowView, mShadowView.GetClass()) {}
  void Refresh();

  Vehicle* mpOwner;
  VehicleEmitterView mView;
  VehicleShadowView mShadowView;
  cVehicleShadow mShadow;
  // Not owned: kept from EffectsCreateLights until Prepare makes the lights, so the points must
  // live at least that long.
  const PointSet* mpPoints = nullptr;
  // The manager the emitter last bound to. It is only compared, never followed, so it may outlast
  // the level it came from.
  const ParticleManager* mpBoundManager = nullptr;
  // Set by the first Prepare and not cleared afterwards; Runs holds back the other steps until
  // then.
  bool mbStarted = false;
  // Kept apart from mbStarted so that a second load can make the lights again without another
  // Init.
  bool mbLightsMade = false;
};

void LiveVehicleState::Refresh() {
  Vehicle* v = mpOwner;
  const cPhysicalObject* model = v != nullptr ? v->mpModel : nullptr;
  if (model == nullptr) return;
  mPosition = model->mPosition;
  mOrientation = model->mRotation;
  mVelocity = model->mLinearVelocity;
  mBrakeInput = model->mBrakeInput;
  mbHidden = v->mbHidden;
  mbAllWheelsOnGround = v->AreAllWheelsOnGround() ? 1 : 0;
  // Writes y and z by indexing from x, so it relies on the three being consecutive floats in
  // cVector3.
  for (int32_t i = 0; i < 3; ++i) (&mLightColour.x)[i] = v->mTint[i];
  mCameraDistance = NearestCameraDistance(v);
  // The body's sideways speed: the wheels' sideways slide.
  const cVector3 local = model->GetLocalVelocity();
  const float speed = mVelocity.Length();
  const float sideways = std::fabs(local.x);
  mWheelCount = std::min<int32_t>(v->GetNumWheels(), kMaxWheels);
  for (int32_t i = 0; i < mWheelCount; ++i) {
    EffectsWheel& out = mWheels[i];
    const cWheel* w = model->GetWheel(i);
    if (w == nullptr) {
      // A missing wheel goes back to defaults, so no contact from an earlier frame lingers in its
      // slot.
      out = EffectsWheel();
      continue;
    }
    out.mbInContact = w->mbInContact != 0 ? 1 : 0;
    out.mContactPosition = w->mContactPoint;
    out.mContactNormal = w->mContactPlane.normal;
    // The two slides have different sources: A is this wheel's own lock, B is the sideways motion
    // of the whole body and so is the same for each wheel present.
    out.mbSlideA = w->mbLocked != 0 ? 1 : 0;
    out.mSlideA = w->mLockAmount;
    out.mbSlideB = sideways > kSidewaysSlide ? 1 : 0;
    // The sideways share of the speed, at most 1: 3 sideways at a speed of 12 gives 0.25, and 3 is
    // above kSidewaysSlide, so mbSlideB is set too. A standing vehicle gives 0 without dividing by
    // zero.
    out.mSlideB = speed > 0.0f ? std::min(1.0f, sideways / speed) : 0.0f;
    // A wheel in the air has a null material, and so may one whose surface is not published;
    // readers must check it.
    out.mpMaterial = out.mbInContact != 0 ? GetPublishedSurfaceEffects(w->mMaterial) : nullptr;
    out.mRadius = w->mRadius;
    out.mSkidWidth = w->mWidth;
    out.mCentre = w->mCentre;
  }
  mRideState = 0;
  // Stays 0 for a vehicle whose model is not a two-wheel one.
  if (const auto* twoWheel = dynamic_cast<const cTwoWheelModel*>(model)) mRideState = twoWheel->mGroundContacts;
  VehiclePlayer* player = v->GetPlayer();
  mbIgnoresGroundContact = player != nullptr && player->IgnoresGroundContact() ? 1 : 0;
  // A vehicle without a player counts as driven by a pad.
  mbPadDriven = player == nullptr || player->GetControllerType() == PlayerHooks::kControllerPad ? 1 : 0;
  cVector3 first;
  // When the first player has no vehicle position the distance is 0, which reads as close by, not
  // as far away.
  mDistanceToPlayerOne = GetPlayerHooks().GetVehiclePosition(0, &first) ? (first - mPosition).Length() : 0.0f;
  mReplayMode = GetReplayHooks().GetMode();
}

// The family of a vehicle kind, with its emitter (the trike and Voviv carry
// none).
cVehicleEffects* MakeVehicleEffects(Vehicle* vehicle) {
  // Made first because the family object, the emitter and the shadow all point into it. It must
  // outlive them, and DeleteVehicleEffects frees it last.
  auto* state = new (std::nothrow) LiveVehicleState(vehicle);
  if (state == nullptr) return nullptr;
  cVehicleEffects* effects = nullptr;
  EffectEmitter* emitter = nullptr;
  // The first matching cast picks the family, so a derived kind must be tested before its base.
  // Whatever matches none of them gets the Voviv effects.
  if (dynamic_cast<Motorbike*>(vehicle) != nullptr) {
    effects = new (std::nothrow) cBikeEffects(state);
    emitter = new (std::nothrow) EffectEmitterBike(&state->mView);
  } else if (dynamic_cast<Atv*>(vehicle) != nullptr) {
    effects = new (std::nothrow) cATVEffects(state);
    emitter = new (std::nothrow) EffectEmitterATV(&state->mView);
  } else if (dynamic_cast<Kart*>(vehicle) != nullptr) {
    effects = new (std::nothrow) cKartEffects(state);
    emitter = new (std::nothrow) EffectEmitterKart(&state->mView);
  } else if (dynamic_cast<Car*>(vehicle) != nullptr) {
    effects = new (std::nothrow) cCarEffects(state);
    emitter = new (std::nothrow) EffectEmitterCar(&state->mView);
  } else if (dynamic_cast<Trike*>(vehicle) != nullptr) {
    effects = new (std::nothrow) cTrikeEffects(state);
  } else {
    effects = new (std::nothrow) cVovivEffects(state);
  }
  if (effects == nullptr) {
    // With no effects object to hand the emitter to, it is freed here, ahead of the state whose
    // view it was given.
    delete emitter;
    delete state;
    return nullptr;
  }
  // The emitter may be null, for a trike or Voviv or after a failed allocation; Prepare tests for
  // that before binding it.
  effects->SetEmitter(emitter);
  effects->SetShadow(&state->mShadow);
  return effects;
}

// Null also for an effects object over some other vehicle state, which is how the hooks tell their
// own objects from those made elsewhere.
LiveVehicleState* StateOf(cVehicleEffects* effects) {
  return effects != nullptr ? dynamic_cast<LiveVehicleState*>(effects->GetVehicle()) : nullptr;
}

// The recorder follows the first player's bike.
void FollowForReplay(cVehicleEffects* effects) {
  LiveVehicleState* state = StateOf(effects);
  if (state == nullptr) return;
  VehiclePlayer* player = state->mpOwner != nullptr ? state->mpOwner->GetPlayer() : nullptr;
  auto* bike = dynamic_cast<cBikeEffects*>(effects);
  // The trail hook holds one chain at a time, so only the bike of player index 0 may claim it;
  // other bikes and other kinds leave it alone.
  if (bike != nullptr && bike->GetReplay() != nullptr && player != nullptr && player->GetPlayerIndex() == 0)
    bike->GetReplay()->Follow();
}

// An object these hooks made runs its steps once it has started on the game
// thread; one made elsewhere (a family over a vehicle state of its own) runs
// them at once.
bool Runs(cVehicleEffects* effects) {
  if (effects == nullptr) return false;
  const LiveVehicleState* state = StateOf(effects);
  return state == nullptr || state->mbStarted;
}

// The first frame on the game thread: vehicles may be made on the loading
// thread, and what the object registers with the world (rings, halos,
// histories) and what its emitter binds must not follow that thread's pace.
// The emitter binds again when the level's particle manager is another one.
LiveVehicleState* Prepare(cVehicleEffects* effects) {
  LiveVehicleState* state = StateOf(effects);
  if (state == nullptr) return nullptr;
  const cEffectsManager* manager = GetEffectsManager();
  ParticleManager* level = manager != nullptr ? manager->mpParticles : nullptr;
  if (!state->mbStarted) {
    state->mbStarted = true;
    effects->Init();
    FollowForReplay(effects);
  }
  // Binds only once the level's manager is also the current instance, and then once per manager.
  // While the two differ nothing is noted, so the next frame tries again.
  if (level != nullptr && level != state->mpBoundManager && level == ParticleManager::GetInstance()) {
    state->mpBoundManager = level;
    if (EffectEmitter* emitter = effects->GetEmitter()) emitter->SetupAll();
  }
  // Also true after EffectsCreateLights has cleared the flag, so new points take effect on the
  // next frame.
  if (!state->mbLightsMade) {
    state->mbLightsMade = true;
    effects->CreateLights(state->mpPoints);
    // Said for the first player's vehicle only (one line a level).
    VehiclePlayer* player = state->mpOwner != nullptr ? state->mpOwner->GetPlayer() : nullptr;
    const bool first = player != nullptr && player->GetPlayerIndex() == 0;
    if (first && effects->GetLights() != nullptr && effects->GetLights()->GetCount() > 0)
      DebugPrintf("Vehicle lights: %d found\n", static_cast<int>(effects->GetLights()->GetCount()));
  }
  // Comes after the setup, so Init, SetupAll and CreateLights do not see this frame's values; on
  // the first frame nothing has been read from the vehicle yet.
  state->Refresh();
  state->mView.Refresh();
  return state;
}

}  // namespace

// Takes the vehicle's strips and splash emitter out of the world's lists without deleting either
// object.
void ReleaseVehicleWorldEffects(Vehicle* vehicle) {
  if (vehicle == nullptr) return;
  if (vehicle->mpEffects != nullptr) vehicle->mpEffects->UnregisterStrips();
  cEffectsManager* effects = GetEffectsManager();
  WaterSplashEmitter* splash = vehicle->mpSplashEmitter;
  // The emitter's manager is compared with the current level's water before anything is called, so
  // an emitter left from another level never reaches a manager that may be gone.
  if (splash != nullptr && effects != nullptr && effects->mpWater != nullptr && splash->mpManager == effects->mpWater)
    effects->mpWater->RemoveEmitter(splash);
}

namespace {

// An impostor made for a vehicle, with the callbacks that reach its owner.
class VehicleImpostor : public cImposter {
 public:
  VehicleImpostor(int32_t slots, int32_t cameras, ImpostorOwner* owner) : cImposter(slots, cameras), mpOwner(owner) {
    // The three delegates belong to this object: they are made here and deleted in the destructor.
    mpTransform = MakeDelegate(this, &VehicleImpostor::OnTransform);
    mpSplash = MakeDelegate(this, &VehicleImpostor::OnSplash);
    mpDraw = MakeDelegate(this, &VehicleImpostor::OnDraw);
    SetCallbacks(mpTransform, mpSplash, mpDraw);
  }
  ~VehicleImpostor() {
    // The callbacks are taken off first, so the base destructor, which runs after this one, cannot
    // find a deleted delegate.
    SetCallbacks(nullptr, nullptr, nullptr);
    delete mpTransform;
    delete mpSplash;
    delete mpDraw;
  }

  void OnTransform(cImposter*) { mpOwner->OnImpostorTransform(); }
  void OnSplash(cImposter*) { mpOwner->OnImpostorSplash(); }
  void OnDraw(cImposter*) { mpOwner->OnImpostorDraw(); }

 private:
  // Not owned, and the callbacks use it unchecked. CreateImpostor turns a null owner away, and the
  // owner must outlive the impostor.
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
    // An impostor gets at least one view, even when it is made before any viewport is active.
    return new (std::nothrow) VehicleImpostor(slots, viewports > 0 ? viewports : 1, owner);
  }
  void DeleteImpostor(cImposter* impostor) override {
    if (impostor == nullptr) return;
    // Leaves the list before it is deleted, or the list would keep a dangling pointer.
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
  // A null impostor is accepted by these calls: it has no views here, kImpostorAuto as its mode
  // and kFar as its distance.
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
    // On false the caller's sphere is left as it was.
    if (impostor == nullptr) return false;
    sphere = cSphere(impostor->GetWorldCentre(), impostor->GetRadius());
    return true;
  }
  int32_t GetCurrentViewport() override { return GetCurrentViewportIndex(); }

  void AddCaster(ModelInstance* instance) override {
    // With no caster list the call does nothing; the instance is not remembered for a later list.
    if (GetCasterList() != nullptr && instance != nullptr) GetCasterList()->Add(instance);
  }
  void RemoveCaster(ModelInstance* instance) override {
    if (GetCasterList() != nullptr && instance != nullptr) GetCasterList()->Remove(instance);
  }

  // ---- The effects object ----
  cVehicleEffects* CreateVehicleEffects(Vehicle* vehicle) override {
    return vehicle != nullptr ? MakeVehicleEffects(vehicle) : nullptr;
  }
  void DeleteVehicleEffects(cVehicleEffects* effects) override {
    // Fetched first because it can be reached only through the effects object, which goes before
    // the state it reads. For an object over another kind of state this is null, and that state
    // stays with its maker.
    LiveVehicleState* state = StateOf(effects);
    delete effects;
    delete state;
  }
  void EffectsCreateLights(cVehicleEffects* effects, const PointSet* points) override {
    // Made on the first frame (see Prepare); a second load makes them again.
    if (LiveVehicleState* state = StateOf(effects)) {
      // Only notes the points and asks for new lights, so it may be called from the loading
      // thread; a later call before the next frame replaces the earlier points.
      state->mpPoints = points;
      state->mbLightsMade = false;
    }
  }
  void EffectsFollowForReplay(cVehicleEffects* effects) override { FollowForReplay(effects); }
  void EffectsReset(cVehicleEffects* effects) override {
    if (effects == nullptr) return;
    // Lights are reset only once the object has started, while the emitters are stopped in either
    // case.
    if (Runs(effects)) effects->ResetLights();
    effects->StopEmitters();
  }
  void EffectsFrame(cVehicleEffects* effects, float dt) override {
    if (effects == nullptr) return;
    // An object over a state of its own skips Prepare and goes straight to the two steps, so its
    // maker has to keep that state fresh.
    if (StateOf(effects) != nullptr && Prepare(effects) == nullptr) return;
    effects->UpdateVisibility(dt);
    effects->UpdateGroundSpray();
  }
  void EffectsWheel(cVehicleEffects* effects, int32_t step, int32_t wheel, float dt) override {
    if (!Runs(effects)) return;
    // Step 0 lays skid marks and any other step lays fire. The fire step needs a ring for the
    // wheel: with 2 fire trails, wheels 0 and 1 run and wheel 2 is passed over.
    if (step == 0) {
      effects->UpdateSkidMarks(wheel, dt);
    } else if (wheel < effects->GetNumFireTrails()) {
      // Kinds without rings lay no fire: their step is not called.
      effects->UpdateFireTrail(wheel, dt);
    }
  }
  void EffectsFinal(cVehicleEffects* effects, float dt, uint32_t hidden) override {
    if (!Runs(effects)) return;
    effects->Update(dt, hidden);
  }
  void EffectsSetDrawFlag(cVehicleEffects* effects) override {
    // This and the shadow calls below check only for null; unlike the wheel and final steps they
    // do not wait for the object to start.
    if (effects != nullptr && effects->GetShadow() != nullptr) effects->GetShadow()->MarkDrawn();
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

  // ---- Weather tint, the effects manager and water splashes ----
  bool HasWeather() override { return GetWeatherManager() != nullptr; }
  // A respot clears the level's skid strips, light trails and droplets.
  void ResetEffectsManager() override {
    if (cEffectsManager* effects = GetEffectsManager()) effects->Reset();
  }
  void ApplyWeatherTint(const cVector3& position, float colour[4], float dt) override {
    // Without weather the colour stays as the caller passed it.
    if (const WeatherManager* weather = GetWeatherManager()) weather->ApplyTint(position, colour, dt);
  }
  WaterSplashEmitter* CreateSplashEmitter(int32_t drawCapacity, int32_t sphereCount) override {
    // Outside a level there is no water to hand over, and the emitter is made with a null manager
    // argument.
    cEffectsManager* effects = GetEffectsManager();
    return new (std::nothrow)
        WaterSplashEmitter(drawCapacity, sphereCount, effects != nullptr ? effects->mpWater : nullptr);
  }
  void DeleteSplashEmitter(WaterSplashEmitter* emitter) override {
    if (emitter == nullptr) return;
    // Only the water of the current level is asked to remove the emitter; a manager that no longer
    // matches is not touched.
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
    // Turning the splash on also sets the reflections visible; turning it off leaves that flag
    // alone.
    if (enabled != 0) emitter->mReflectionsVisible = 1;
  }
  void SetSplashSpheres(WaterSplashEmitter* emitter, const cSphere& body, const cSphere* wheels,
                        int32_t count) override {
    if (emitter == nullptr) return;
    cVector3 centres[8];
    float radii[8];
    // Held to the size of the local arrays: a count of 12 uses the first 8 wheels, and a negative
    // count or null wheels leave the body sphere alone.
    const int32_t n = wheels == nullptr ? 0 : count < 0 ? 0 : count > 8 ? 8 : count;
    for (int32_t i = 0; i < n; ++i) {
      centres[i] = wheels[i].centre;
      radii[i] = wheels[i].radius;
    }
    // The centres and radii are locals, valid only for the length of this call.
    emitter->SetSpheres(body.centre, body.radius, centres, radii, n);
  }
};

WorldVehicleRenderHooks gHooks;

}  // namespace

void InstallVehicleRenderHooks() { SetVehicleRenderHooks(&gHooks); }

void RemoveVehicleRenderHooks() {
  // Clears the hooks only while these are the installed ones, so a set installed later by someone
  // else stays in place.
  if (&GetVehicleRenderHooks() == &gHooks) SetVehicleRenderHooks(nullptr);
}
