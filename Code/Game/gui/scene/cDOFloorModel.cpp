// The floor model: its model and environment textures, camera and turning.
#include "gui/scene/cDOFloorModel.h"

#include <cmath>

#include "Kiln/cMatrix33.h"
#include "gui/base/Base.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"

namespace {

// Shows one model that either spins steadily or turns the short way to a target angle, seen by a
// camera aimed just above the floor. Setup loads the environment textures, then the model that
// uses them, and last installs the render callback. Each Update moves mAngle, kept from 0 up to
// but not including 2 pi, and ApplyRotation writes it into the model's matrix.
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr const char* kModelSearchPath = "gui";
constexpr const char* kEnvTexture1 = "env/env1";
constexpr const char* kEnvTexture2 = "env/env2";
// The camera looks at this point above the floor.
constexpr cVector3 kLookAt{0.0f, 0.1f, 0.0f};

// Brings an angle into 0 to 2 pi, so -0.5 becomes about 5.78. Infinity and NaN become 0.
float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0f) angle += kTwoPi;
  // fmod of a tiny negative value can land on 2 pi itself.
  return angle >= kTwoPi ? 0.0f : angle;
}

cVector3 Normalised(cVector3 v) {
  v.Normalise();
  return v;
}

}  // namespace

cDOFloorModel::cDOFloorModel(const char* modelName, const cRect& rect, const char* id, float x, float y, float z,
                             uint32_t loadMode)
    : cDisplayObject3D(rect, id, 1), mModelLoadMode(loadMode) {
  Setup(modelName, x, y, z);
}

cDOFloorModel::~cDOFloorModel() {
  // The override is cleared before its callback is deleted, so the scene never holds a dead
  // pointer.
  SetSceneOverride(nullptr);
  delete mpRenderCallback;
  mpRenderCallback = nullptr;
  DropModel();
  ReleaseGuiTexture(mpEnvTexture1);
  ReleaseGuiTexture(mpEnvTexture2);
  mpEnvTexture1 = mpEnvTexture2 = nullptr;
}

void cDOFloorModel::Setup(const char* modelName, float x, float y, float z) {
  mpModel = nullptr;
  SetAvailable(false);
  mDefaultEye = cVector3(0.0f, 1.6f, -4.0f);
  mEyePosition = mDefaultEye;
  mModelPosition = cVector3(x, y, z);
  mAngle = mTargetAngle = 0.0f;
  mSpin = mSpinForward = 1;
  mScale = cVector3(1.0f, 1.0f, 1.0f);
  mZedOffset = -0.1f;
  // Loaded before LoadModel, which passes both textures on to the model.
  mpEnvTexture1 = LoadGuiTexture(kEnvTexture1);
  mpEnvTexture2 = LoadGuiTexture(kEnvTexture2);
  LoadModel(modelName);
  SetupCamera();
  mpRenderCallback = MakeDelegate(static_cast<cDisplayObject3D*>(this), &cDisplayObject3D::RenderModel);
  SetSceneOverride(mpRenderCallback);
}

void cDOFloorModel::DropModel() {
  if (mpModel == nullptr) return;
  // Taken out of the list before the delete, so the list keeps no dangling entry.
  mModels.Remove(mpModel);
  delete mpModel;
  mpModel = nullptr;
}

ModelInstance* cDOFloorModel::LoadModel(const char* modelName) {
  SearchPathList* paths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  if (paths != nullptr) paths->AddPath(kModelSearchPath);
  DropModel();
  const uint32_t flags = mModelLoadMode != 0 ? kLoadFlagsSet : kLoadFlagsClear;
  mpModel = AddModelInstance(modelName, mModelPosition, 0, flags);
  if (paths != nullptr) paths->RemovePath(kModelSearchPath);
  if (mpModel != nullptr) {
    mpModel->mRenderFlags = kFloorRenderFlags;
    if (mpModel->mpModel != nullptr) {
      mpModel->mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
      mpModel->mpModel->SetEnvironmentTexture(1, mpEnvTexture2);
    }
    ApplyRotation();
  }
  SetupCamera();
  return mpModel;
}

void cDOFloorModel::SetupCamera() {
  mCamera.mEye = mEyePosition;
  // The default eye (0, 1.6, -4) gives a forward of about (0, -0.35, 0.94) and a right of (1, 0,
  // 0). The eye must not sit straight above or below kLookAt, where the cross product has no
  // direction.
  const cVector3 forward = Normalised(kLookAt - mEyePosition);
  const cVector3 right = Normalised(cVector3(0.0f, 1.0f, 0.0f).Cross(forward));
  const cVector3 up = Normalised(forward.Cross(right));
  mCamera.mRotation = cMatrix33(right, up, forward);
  mCameraScaleX = 1.0f;
  // A rect 2 wide and 1 high gives 0.5; a zero width gives 1 and avoids the division.
  mCameraScaleY = mRect.w != 0.0f ? mRect.h / mRect.w : 1.0f;
  mCamera.mNear = 0.01f;
  mCamera.mFar = 6000.0f;
  mCamera.mFogStart = 40.0f;
  mCamera.mFogEnd = 50.0f;
  mCamera.mSizeFactor = 1.0f;
}

void cDOFloorModel::ApplyRotation() {
  if (mpModel == nullptr) return;
  cMatrix33 rotation = cMatrix33::RotationY(mAngle);
  // The matrix is rebuilt from mAngle each time, so the scale is applied afresh and doesn't build
  // up over the frames.
  rotation.row[0] *= mScale.x;
  rotation.row[1] *= mScale.y;
  rotation.row[2] *= mScale.z;
  mpModel->mMatrix = rotation;
}

UpdateResult cDOFloorModel::Update(float dt) {
  if (mSpin != 0) {
    mAngle = WrapAngle(mAngle + (mSpinForward != 0 ? kSpinRate : -kSpinRate) * dt);
    mTargetAngle = mAngle;
    ApplyRotation();
  } else {
    // A target given outside 0..2 pi would never be met by the wrapped angle.
    mTargetAngle = WrapAngle(mTargetAngle);
    if (mAngle != mTargetAngle) {
      const float difference = mTargetAngle - mAngle;
      // Picks the shorter way round. From 0.1 to 6.2 the difference is 6.1, more than pi, so the
      // angle goes down through 0, wraps to just under 2 pi and goes on down to 6.2.
      const bool down = (difference < 0.0f && -difference < kPi) || (difference > 0.0f && difference > kPi);
      const float step = kTurnRate * dt;
      // A step longer than the remaining distance lands on the target exactly, so the angle
      // doesn't swing back and forth around it.
      if (step > std::fabs(difference)) {
        mAngle = mTargetAngle;
      } else {
        mAngle += down ? -step : step;
      }
      mAngle = WrapAngle(mAngle);
      ApplyRotation();
    }
  }
  return cDisplayObject3D::Update(dt);
}
