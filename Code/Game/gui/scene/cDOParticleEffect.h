// cDOParticleEffect: a display object that runs a particle system of the
// particle framework and draws it in its own small view inside its screen
// rectangle (the front end's fire and smoke).
//
// Rules:
// - The system belongs to the particle manager; the object keeps its
//   handle, which reads null once the system is deleted, so an effect whose
//   system went away (or was never found) emits and draws nothing.
// - Particles are emitted at mEmitRate a second from the time the clock
//   gathers; a rate of 0 or less emits nothing, and one frame never emits
//   more than the system holds.
// - While mActive is clear every particle of the system is killed.
#pragma once

#include <cstdint>

#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "particles/ParticleManager.h"
#include "render/camera/Camera.h"
#include "render/view/View.h"

class cParticleSystem;

class cDOParticleEffect : public cDisplayObject {
 public:
  using SceneDelegate = MethodDelegate<void()>;
  static constexpr int32_t kDefaultEmitRate = 30;
  // View start flags: 2 depth, 4 stencil.
  static constexpr uint32_t kDefaultClearFlags = 6;

  cDOParticleEffect(const cRect& rect, const char* id, const char* systemName);
  // Slot 0: the scene callback, the view's inspector row, then the base.
  ~cDOParticleEffect() override;

  // Slot 9: kills, or emits and updates the particles, then the base.
  UpdateResult Update(float dt) override;
  // Slot 15: the particles in a view of the object's screen rectangle, then
  // the GUI's full-screen view again.
  void Render(const cDisplayContext& context) override;
  // Slot 36: draws the system when it has live particles.
  virtual void RenderParticles();

  // Start values, the scene callback and the system found by name.
  void Setup(const char* systemName);
  cParticleSystem* GetSystem() const { return mpSystem.Get(); }

  // Copied into the view's window size every frame.
  float mViewWidth = 1.0f;
  float mViewHeight = 1.0f;
  float mEmitClock = 0.0f;               // seconds not yet turned into particles
  int32_t mEmitRate = kDefaultEmitRate;  // particles a second
  RenderCamera mView;
  SceneDelegate* mpSceneCallback = nullptr;
  uint32_t mClearFlags = kDefaultClearFlags;
  uint32_t mActive = 1;
  ParticleHandle mpSystem;

 private:
  class Scene : public RenderScene {
   public:
    explicit Scene(cDOParticleEffect* owner) : mpOwner(owner) {}
    void DrawScene(const RenderCamera& camera) override;

   private:
    cDOParticleEffect* mpOwner;
  };

  Scene mScene{this};
};
