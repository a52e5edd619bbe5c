// SkyDomeModels: a level's sky: one dome model drawn around the eye before
// anything else, scaled to the camera's far plane and turned towards the
// sun, and up to five cloud-layer models inside it that turn slowly about
// the vertical axis. The level world owns it; the viewport updates and draws
// it.
//
// Rules:
// - The sky owns its model instances (loaded through the model manager with
//   load flags 0x1800) and releases them in Free and the destructor.
// - A sixth cloud layer is ignored; a model that cannot be loaded leaves an
//   instance without a model, which draws nothing.
// - A dome model of radius 0 (or none) is drawn unscaled rather than divided
//   by zero.
// - Angles are radians, speeds radians per second. Main thread only.
#pragma once

#include <cstdint>

class ModelInstance;
struct RenderCamera;

class SkyDomeModels {
 public:
  static constexpr int32_t kLayerCount = 5;
  static constexpr uint32_t kLoadFlags = 0x1800;
  // Render flags a sky model loses: sun, lighting and both light classes.
  static constexpr uint32_t kUnlitMask = 0x8 | 0x10 | 0x20 | 0x40;
  // Cloud layers sit this much smaller than the dome and this far below it.
  static constexpr float kLayerScale = 0.9f;
  static constexpr float kLayerDrop = 50.0f;

  SkyDomeModels() = default;
  virtual ~SkyDomeModels();
  SkyDomeModels(const SkyDomeModels&) = delete;
  SkyDomeModels& operator=(const SkyDomeModels&) = delete;

  // The dome (replacing one the sky owns); false when the model could not
  // be loaded (the instance is kept, drawing nothing).
  bool SetModel(const char* name);
  // The first free layer slot; false when none is free (nothing loaded).
  bool AddCloudLayer(const char* name, float speed, float brightness);
  // Turns every layer by speed x seconds.
  void Update(float seconds);
  // The sky for the camera (see the .cpp); the first step of every scene.
  void Render(const RenderCamera& camera);
  // Releases and deletes the dome (when owned) and every layer.
  void Free();

  ModelInstance* GetModel() const { return mpModel; }
  ModelInstance* GetLayer(int32_t slot) const { return slot >= 0 && slot < kLayerCount ? mpLayers[slot] : nullptr; }
  float GetLayerAngle(int32_t slot) const { return slot >= 0 && slot < kLayerCount ? mLayerAngles[slot] : 0.0f; }

 private:
  ModelInstance* mpModel = nullptr;
  uint32_t mOwnsModel = 0;
  ModelInstance* mpLayers[kLayerCount] = {};
  float mLayerAngles[kLayerCount] = {};
  float mLayerSpeeds[kLayerCount] = {};
};
