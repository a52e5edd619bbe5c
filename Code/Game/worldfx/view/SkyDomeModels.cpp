// SkyDomeModels: loading, turning and drawing the dome and its cloud layers.
#include "worldfx/view/SkyDomeModels.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cMatrix33.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"

namespace {

// A sun this close to vertical gives no heading to turn the dome by.
constexpr float kMinSunHeading = 0.000001f;

// A new unlit instance of the named model (null without memory).
ModelInstance* LoadSkyModel(const char* name, bool* loaded) {
  // Allocated without throwing, so running out of memory gives null here while a failed load still
  // gives an instance; callers tell the two apart by the pointer and by loaded.
  ModelInstance* instance = new (std::nothrow) ModelInstance();
  if (instance == nullptr) {
    DebugPrintf("SkyDomeModels: no memory for the model '%s'\n", name != nullptr ? name : "");
    *loaded = false;
    return nullptr;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  *loaded = name != nullptr && instance->LoadModel(name, SkyDomeModels::kLoadFlags, 0xFFFFFFFFu, origin, 0) == 1;
  // Clears bits 0x8 to 0x40 (0x78 together) after the load, so any of them set by then are dropped
  // as well.
  instance->mRenderFlags &= ~SkyDomeModels::kUnlitMask;
  return instance;
}

// Takes the pointer by reference and nulls it, so a second call on the same slot does nothing.
void DeleteInstance(ModelInstance*& instance) {
  if (instance == nullptr) return;
  instance->Release();
  delete instance;
  instance = nullptr;
}

}  // namespace

SkyDomeModels::~SkyDomeModels() { Free(); }

bool SkyDomeModels::SetModel(const char* name) {
  // The old dome goes before the new one loads, so a failed load does not bring it back.
  if (mOwnsModel) DeleteInstance(mpModel);
  bool loaded = false;
  mpModel = LoadSkyModel(name, &loaded);
  mOwnsModel = mpModel != nullptr ? 1 : 0;
  return loaded;
}

bool SkyDomeModels::AddCloudLayer(const char* name, float speed, float brightness) {
  for (int32_t slot = 0; slot < kLayerCount; ++slot) {
    if (mpLayers[slot] != nullptr) continue;
    bool loaded = false;
    mpLayers[slot] = LoadSkyModel(name, &loaded);
    // Without memory the slot stays null and free; a model that merely fails to load still
    // occupies its slot.
    if (mpLayers[slot] == nullptr) return false;
    mpLayers[slot]->mTint1 = cARGB(brightness, brightness, brightness, 1.0f);
    mLayerAngles[slot] = 0.0f;
    mLayerSpeeds[slot] = speed;
    return loaded;
  }
  return false;
}

void SkyDomeModels::Update(float seconds) {
  // Empty slots advance too, which does no harm because AddCloudLayer starts a slot at angle 0.
  for (int32_t slot = 0; slot < kLayerCount; ++slot) mLayerAngles[slot] += mLayerSpeeds[slot] * seconds;
}

void SkyDomeModels::Render(const RenderCamera& camera) {
  // The sky is drawn without writing depth, so it cannot hide the world drawn after it.
  Renderer::DisableZWrite();
  if (mpModel != nullptr) {
    const cVector3& sun = Renderer::GetSunDirection();
    // Length of the sun's horizontal part: a sun of (0.6, 0.8, 0) gives h = 0.6 and forward (1, 0,
    // 0).
    const float h = std::sqrt(sun.x * sun.x + sun.z * sun.z);
    cMatrix33 rotation = kMatrix33Identity;
    if (h >= kMinSunHeading) {
      cVector3 forward(sun.x / h, 0.0f, sun.z / h);
      forward.Normalise();
      const cVector3 up(0.0f, 1.0f, 0.0f);
      rotation = cMatrix33(up.Cross(forward), up, forward);
    }
    // The dome's sphere touches the far plane. Mended: a dome of radius 0
    // (or without a model) keeps scale 1 instead of dividing by zero.
    const float radius = mpModel->mpModel != nullptr ? mpModel->mpModel->GetBoundingRadius() : 0.0f;
    // With a far plane of 1000 and a radius of 250 the dome is scaled by 4, and its layers by 4 x
    // 0.9 = 3.6.
    const float scale = radius > 0.0f ? camera.mFar / radius : 1.0f;
    rotation.Scale(scale);
    mpModel->mMatrix = rotation;
    mpModel->mScale = scale;
    mpModel->mPosition = camera.mEye;
    mpModel->Render(mpModel->mRenderFlags);

    const cVector3 layerPosition = camera.mEye - cVector3(0.0f, kLayerDrop, 0.0f);
    // The rotation already carries the dome's scale, so this multiplies by kLayerScale only.
    const cMatrix33 layerRotation = Matrix3::Scaled(rotation, kLayerScale);
    for (int32_t slot = 0; slot < kLayerCount; ++slot) {
      ModelInstance* layer = mpLayers[slot];
      if (layer == nullptr) continue;
      layer->mScale = scale * kLayerScale;
      layer->mPosition = layerPosition;
      layer->mMatrix = layerRotation * cMatrix33::RotationY(mLayerAngles[slot]);
      layer->Render(layer->mRenderFlags);
    }
  }
  // Puts back the depth state for the passes that follow, with fog as the camera asks.
  Renderer::EnableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  if (camera.mFog)
    Renderer::EnableFog();
  else
    Renderer::DisableFog();
}

void SkyDomeModels::Free() {
  if (mOwnsModel) DeleteInstance(mpModel);
  // A dome the sky does not own is only forgotten, not deleted.
  mpModel = nullptr;
  mOwnsModel = 0;
  for (ModelInstance*& layer : mpLayers) DeleteInstance(layer);
}
