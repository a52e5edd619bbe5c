// cCamera: the base of every camera. A camera fills in one RenderCamera
// each frame and keeps the settings every camera shares: the viewport's
// rectangle, the aspect scales and the level's fog.
//
// Rules:
// - A camera made with owns = true creates its RenderCamera in Init and
//   deletes it; one made with owns = false points at another camera's and
//   never deletes it.
// - Each camera class's constructor calls its own Init right after the base
//   constructor; Init puts the camera back to its start (the base: the lens
//   values below).
// - Without memory for its RenderCamera a camera has none
//   (HasRenderCamera is false) and its setters change nothing.
// - Virtual operations keep the slot order below. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "Kiln/cVector.h"

class cCameraDirector;
struct RenderCamera;

class cCamera {
 public:
  // The base Init's lens: field of view, near and far plane (world units).
  static constexpr float kFieldOfView = 0.8f;
  static constexpr float kNearPlane = 0.5f;
  static constexpr float kFarPlane = 5000.0f;
  // Fog table modes.
  static constexpr uint32_t kFogModeLinear = 3;
  static constexpr uint32_t kFogModeNone = 0;

  cCamera(cCameraDirector* director, bool ownsRenderCamera);
  // Slot 0.
  virtual ~cCamera();
  cCamera(const cCamera&) = delete;
  cCamera& operator=(const cCamera&) = delete;

  // Slot 1.
  virtual void Init();
  // Slot 2: deletes an owned RenderCamera; the pointer is cleared either way.
  virtual void Release();
  // Slot 3: a display-space rectangle (-1..1, y up) as the RenderCamera's
  // viewport rectangle in fractions of the screen (y down).
  virtual void SetViewportRect(const cRect& rect);
  // Slot 4: called on the camera that becomes current with the one that was
  // (null when none was), or with itself to reset it.
  virtual void TakeOver(cCamera* previous) {}
  // Slot 5: the two aspect scales (view width and height).
  virtual void SetAspect(float width, float height);
  // Slots 6 to 10: fog. A non-zero enable selects linear fog, zero none.
  virtual void SetFogEnable(int32_t enable);
  virtual void SetFogRange(float start, float end);
  virtual void SetFogColour(float r, float g, float b, float a);
  virtual void SetFogMinMax(float minimum, float maximum);
  virtual void SetFogDensity(float density);
  // Slot 11: seconds.
  virtual void Update(float dt) {}
  // Slot 12: the camera's velocity (world units per second).
  virtual const cVector3* GetVelocity();
  // Slots 13 and 14: the particle editor's camera only.
  virtual void Load() {}
  virtual void Save() {}
  // Slot 15.
  virtual void SetActive(int32_t active) { mActive = active; }

  RenderCamera* GetRenderCamera() const { return mpRenderCamera; }
  cCameraDirector* GetDirector() const { return mpDirector; }
  bool IsActive() const { return mActive != 0; }

 protected:
  // Shares another camera's RenderCamera (a camera that owns none).
  void UseRenderCamera(RenderCamera* camera) { mpRenderCamera = camera; }

 private:
  RenderCamera* mpRenderCamera = nullptr;
  cCameraDirector* mpDirector = nullptr;
  int32_t mOwnsRenderCamera = 0;
  int32_t mActive = 0;
};

// True when the camera exists and has its RenderCamera.
inline bool HasRenderCamera(const cCamera* camera) { return camera != nullptr && camera->GetRenderCamera() != nullptr; }
