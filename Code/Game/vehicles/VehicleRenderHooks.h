// VehicleRenderHooks: what the vehicles ask of world rendering, which stands
// above them (its cameras and effects read the vehicles): the impostor that
// draws a distant vehicle as a picture, the shadow casters, the weather tint,
// the effects manager's reset, the water-splash emitter, the vehicle's
// effects object and the screen overlay.
//
// Rules:
// - World rendering installs one object at start-up (SetVehicleRenderHooks);
//   until then the neutral base answers: no impostor, no emitter, no effects
//   object (each says so once), casters and tints do nothing, and an
//   impostor distance is the largest float.
// - What a hook hands out (impostor, emitter, effects object) the vehicle
//   only holds and hands back to the same hooks; it never looks inside.
//   DeleteImpostor also takes the impostor out of the impostor list and
//   frees the three callbacks made for it.
// - An installed object must outlive its installation. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"

class ModelInstance;
class PointSet;
class Vehicle;
struct RenderCamera;
// World rendering's own types, reached only through the hooks.
class cImposter;
class WaterSplashEmitter;
class cVehicleEffects;

// The vehicle's side of its impostor's three callbacks.
class ImpostorOwner {
 public:
  virtual ~ImpostorOwner();
  // Each frame before the impostor is drawn: its transform and the draw
  // mode of every viewport.
  virtual void OnImpostorTransform() = 0;
  // Before the group is drawn: the splash emitter follows the near mode.
  virtual void OnImpostorSplash() = 0;
  // After the group is drawn: the wheels and the effects.
  virtual void OnImpostorDraw() = 0;
};

// One vertex of a screen overlay: clip-space position, texture coordinates
// (fractions of the screen copy), colour channels and alpha.
struct OverlayVertex {
  float mX, mY, mZ;
  float mU, mV;
  float mColour;  // the three colour channels
  float mAlpha;
};

class VehicleRenderHooks {
 public:
  static constexpr float kFar = 3.4028235e38f;
  // Per-viewport draw modes of an impostor.
  static constexpr uint32_t kImpostorModels = 0;
  static constexpr uint32_t kImpostorPicture = 1;
  static constexpr uint32_t kImpostorAuto = 2;
  static constexpr uint32_t kImpostorHidden = 3;

  virtual ~VehicleRenderHooks();

  // ---- Impostor ----
  // An impostor of `slots` objects for the current viewport count, its
  // three callbacks bound to the owner; null without one.
  virtual cImposter* CreateImpostor(int32_t slots, ImpostorOwner* owner);
  virtual void DeleteImpostor(cImposter* impostor);
  virtual bool AddImpostorObject(cImposter* impostor, ModelInstance* instance);
  // False for an instance the impostor does not hold.
  virtual bool RemoveImpostorObject(cImposter* impostor, ModelInstance* instance);
  virtual void ClearImpostorObjects(cImposter* impostor);
  virtual bool AddToImpostorList(cImposter* impostor);
  virtual void RemoveFromImpostorList(cImposter* impostor);
  // Position, orientation and the box in the vehicle's own space.
  virtual void SetImpostorTransform(cImposter* impostor, const cVector3& position, const cMatrix33& orientation,
                                    const cBBox& box);
  virtual int32_t GetImpostorViewports(const cImposter* impostor);
  virtual void SetImpostorMode(cImposter* impostor, int32_t viewport, uint32_t mode);
  virtual uint32_t GetImpostorMode(const cImposter* impostor, int32_t viewport);
  // The fade value of the viewport (1.0: fully drawn).
  virtual void SetImpostorFade(cImposter* impostor, int32_t viewport, float fade);
  // The camera distance of the viewport, kFar when unknown.
  virtual float GetImpostorDistance(const cImposter* impostor, int32_t viewport);
  // The group's world centre and radius; false without an impostor.
  virtual bool GetImpostorSphere(const cImposter* impostor, cSphere& sphere);
  // The viewport being drawn (0 before any).
  virtual int32_t GetCurrentViewport();

  // ---- Shadow casters ----
  virtual void AddCaster(ModelInstance* instance);
  virtual void RemoveCaster(ModelInstance* instance);

  // ---- Weather and the effects manager ----
  virtual bool HasWeather();
  // Blends the colour (r, g, b, a) towards the weather's tint at the
  // position over dt seconds.
  virtual void ApplyWeatherTint(const cVector3& position, float colour[4], float dt);
  // The per-level world effects are cleared (also at a respot).
  virtual void ResetEffectsManager();

  // ---- Water-splash emitter ----
  virtual WaterSplashEmitter* CreateSplashEmitter(int32_t drawCapacity, int32_t sphereCount);
  virtual void DeleteSplashEmitter(WaterSplashEmitter* emitter);
  virtual void AddSplashDrawObject(WaterSplashEmitter* emitter, ModelInstance* instance);
  // Clears the water-contact state word.
  virtual void ClearSplashState(WaterSplashEmitter* emitter);
  // The enabled word; a set one also sets the second word.
  virtual void SetSplashEnabled(WaterSplashEmitter* emitter, uint32_t enabled);
  // The body sphere and the wheels' spheres (the previous ones are kept).
  virtual void SetSplashSpheres(WaterSplashEmitter* emitter, const cSphere& body, const cSphere* wheels, int32_t count);

  // ---- The vehicle's effects object ----
  virtual cVehicleEffects* CreateVehicleEffects(Vehicle* vehicle);
  virtual void DeleteVehicleEffects(cVehicleEffects* effects);
  virtual void EffectsCreateLights(cVehicleEffects* effects, const PointSet* points);
  // Reset and lights reset.
  virtual void EffectsReset(cVehicleEffects* effects);
  // The frame step and the refresh step.
  virtual void EffectsFrame(cVehicleEffects* effects, float dt);
  // Per-wheel steps: step 0 the wheel effects, 1 the skid trails.
  virtual void EffectsWheel(cVehicleEffects* effects, int32_t step, int32_t wheel, float dt);
  // The final step: the lights, with the hidden flag.
  virtual void EffectsFinal(cVehicleEffects* effects, float dt, uint32_t hidden);
  virtual void EffectsSetDrawFlag(cVehicleEffects* effects);
  // The replay recorder takes the first player's bike spray as the one it
  // records and plays (again after a replay reset cleared it).
  virtual void EffectsFollowForReplay(cVehicleEffects* effects);
  virtual float EffectsUpdateTargets(cVehicleEffects* effects);
  virtual void EffectsRenderTarget(cVehicleEffects* effects);
  // The rider's model drawn into the vehicle's shadow texture.
  virtual void EffectsRenderModelToShadow(cVehicleEffects* effects, ModelInstance* model);
  // Projects the vehicle's shadow in the view being drawn; its strength.
  virtual float EffectsGetLightLevel(cVehicleEffects* effects);

  // ---- Screen overlay ----
  // Draws `strips` strips of `perStrip` vertices over the camera's
  // viewport with the screen copy, blended by alpha.
  virtual void DrawScreenOverlay(const RenderCamera* camera, const OverlayVertex* vertices, int32_t strips,
                                 int32_t perStrip);
};

// The overlay drawn for real: a copy of the frame, then the strips over
// the camera's viewport sampling it (the base hook draws this way).
void DrawVehicleScreenOverlay(const RenderCamera* camera, const OverlayVertex* vertices, int32_t strips,
                              int32_t perStrip);

// Installs the hooks (null: the neutral base again).
void SetVehicleRenderHooks(VehicleRenderHooks* hooks);
// The installed hooks, or the neutral base; never null.
VehicleRenderHooks& GetVehicleRenderHooks();
