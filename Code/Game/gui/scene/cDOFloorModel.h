// cDOFloorModel: a 3D display object that draws an environment-mapped model
// (the floor under a vehicle or character preview, "gui/floor.rom" or
// "gui/vfloor.rom") through its own camera, and turns it about the vertical
// axis: spinning at a steady rate, or turning to a target angle along the
// shorter arc.
//
// Rules:
// - The object owns its model instance (one entry of the base's list), its
//   two environment textures ("env/env1", "env/env2") and its render
//   callback; the base keeps its class name "cDisplayObject3D".
// - Angles are radians, kept within 0..2 pi; both modes rebuild the model's
//   rotation, so a spinning floor is seen to spin.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "gui/scene/cDisplayObject3D.h"

class cTexture;
class ModelInstance;

class cDOFloorModel : public cDisplayObject3D {
 public:
  // Load flags of the model by mModelLoadMode (set, clear).
  static constexpr uint32_t kLoadFlagsSet = 9218;
  static constexpr uint32_t kLoadFlagsClear = 1026;
  // The instance's render flags.
  static constexpr uint32_t kFloorRenderFlags = 7;
  static constexpr float kTurnRate = 3.0f;  // radians a second
  static constexpr float kSpinRate = 1.0f;  // radians a second

  // x, y, z: where the model stands in its view.
  cDOFloorModel(const char* modelName, const cRect& rect, const char* id, float x, float y, float z, uint32_t loadMode);
  // Slot 0: the render callback, the instance, the environment textures,
  // then the base.
  ~cDOFloorModel() override;

  // Slot 9: spins or turns, rebuilds the rotation, then the base update.
  UpdateResult Update(float dt) override;

  void Setup(const char* modelName, float x, float y, float z);
  // Replaces the instance by one of the named model; null when it did not
  // load.
  ModelInstance* LoadModel(const char* modelName);
  // The camera at the eye, looking at (0, 0.1, 0).
  void SetupCamera();

  SceneDelegate* mpRenderCallback = nullptr;
  cVector3 mModelPosition{0.0f, 0.0f, 0.0f};
  cVector3 mEyePosition{0.0f, 1.6f, -4.0f};
  cVector3 mDefaultEye{0.0f, 1.6f, -4.0f};
  ModelInstance* mpModel = nullptr;
  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  float mAngle = 0.0f;
  float mTargetAngle = 0.0f;
  uint32_t mSpin = 1;
  uint32_t mSpinForward = 1;
  cVector3 mScale{1.0f, 1.0f, 1.0f};
  uint32_t mModelLoadMode;

 private:
  void DropModel();
  void ApplyRotation();
};
