// The particle effect object: emission, update and its view.
#include "gui/scene/cDOParticleEffect.h"

#include "Kiln/DebugOutput.h"
#include "gui/display/Display.h"
#include "particles/cParticleSystem.h"
#include "render/frame/Frame.h"

// Runs one particle system, looked up by name through the particle manager, and draws it in a view
// of its own. Each Update either kills the particles or turns elapsed time into a number to emit,
// then advances the live ones. Render only opens the view; the drawing comes back through the
// scene, which invokes the callback bound to RenderParticles. The system is fetched from its
// handle again at each use, so a null there ends the work early.
cDOParticleEffect::cDOParticleEffect(const cRect& rect, const char* id, const char* systemName)
    : cDisplayObject(rect, id) {
  Setup(systemName);
}

cDOParticleEffect::~cDOParticleEffect() {
  delete mpSceneCallback;
  mpSceneCallback = nullptr;
  mView.UnregisterSettings();
}

// May be run again: the old callback is deleted before the new one is made, and clock, rate and
// flags return to their defaults.
void cDOParticleEffect::Setup(const char* systemName) {
  mViewWidth = mViewHeight = 1.0f;
  mEmitClock = 0.0f;
  mEmitRate = kDefaultEmitRate;
  mClearFlags = kDefaultClearFlags;
  mActive = 1;
  delete mpSceneCallback;
  mpSceneCallback = MakeDelegate(this, &cDOParticleEffect::RenderParticles);
  ParticleManager* manager = ParticleManager::GetInstance();
  mpSystem = manager != nullptr && systemName != nullptr ? manager->FindSystem(systemName) : ParticleHandle{};
  if (mpSystem.Get() == nullptr) {
    DebugPrintf("cDOParticleEffect: '%s': no particle system '%s'\n", GetID(), systemName != nullptr ? systemName : "");
  }
}

UpdateResult cDOParticleEffect::Update(float dt) {
  cParticleSystem* system = mpSystem.Get();
  if (system == nullptr) return cDisplayObject::Update(dt);
  if (mActive == 0) {
    system->KillAllParticles();
    return cDisplayObject::Update(dt);
  }
  if (mEmitRate > 0) {
    mEmitClock += dt;
    // Written as a negated comparison so that a NaN clock, which fails every comparison, is reset
    // along with a negative one.
    if (!(mEmitClock >= 0.0f)) mEmitClock = 0.0f;
    // Whole intervals of 1 / rate seconds in the clock.
    const float whole = mEmitClock * float(mEmitRate);
    // At 30 a second, a 0.05 s frame gives 1.5, so one particle is emitted; a 0.01 s frame gives
    // 0.3 and the clock keeps gathering.
    if (whole >= 1.0f) {
      // The remainder is not kept. More than the pool holds cannot be emitted.
      mEmitClock = 0.0f;
      const int32_t capacity = system->GetCapacity();
      // The comparison is made in float because converting a product too large for int32_t would
      // be undefined.
      const int32_t count = whole < float(capacity) ? int32_t(whole) : capacity;
      for (int32_t i = 0; i < count; ++i) {
        if (char* particle = system->AllocParticle()) system->EmitParticle(particle);
      }
    }
  }
  if (system->GetLiveCount() > 0) system->Update(dt);
  return cDisplayObject::Update(dt);
}

void cDOParticleEffect::Scene::DrawScene(const RenderCamera&) {
  if (mpOwner->mpSceneCallback != nullptr) mpOwner->mpSceneCallback->Invoke();
}

void cDOParticleEffect::RenderParticles() {
  cParticleSystem* system = mpSystem.Get();
  if (system == nullptr || system->GetLiveCount() <= 0) return;
  Renderer::BeginMarker();
  system->Render();
  Renderer::EndMarker();
}

void cDOParticleEffect::Render(const cDisplayContext& context) {
  context.MapLocalRectToScreen(&mView, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  mView.mWindowWidth = mViewWidth;
  mView.mWindowHeight = mViewHeight;
  Renderer::BeginView(mView, &mScene, Renderer::GetBackBufferTexture(), mClearFlags);
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(0);
}
