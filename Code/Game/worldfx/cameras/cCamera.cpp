// cCamera: the RenderCamera it owns and the shared settings.
#include "worldfx/cameras/cCamera.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "render/camera/Camera.h"

namespace {

// Keeps the per-camera view state in one RenderCamera, created by Init for an owning camera and
// dropped by Release. The setters write straight into that object and store nothing in the camera
// itself, so a value set while there is no RenderCamera is lost and must be sent again.
const cVector3 kZeroVelocity{0.0f, 0.0f, 0.0f};

}  // namespace

cCamera::cCamera(cCameraDirector* director, bool ownsRenderCamera)
    : mpDirector(director), mOwnsRenderCamera(ownsRenderCamera ? 1 : 0) {
  cCamera::Init();
}

cCamera::~cCamera() { cCamera::Release(); }

void cCamera::Init() {
  // A borrowing camera leaves here, so it never resets the lens of the camera it shares with.
  if (!mOwnsRenderCamera) return;
  // A repeated Init keeps the existing object, so pointers already handed out stay valid and only
  // the lens is reset.
  if (mpRenderCamera == nullptr) {
    mpRenderCamera = new (std::nothrow) RenderCamera();
    if (mpRenderCamera == nullptr) {
      DebugPrintf("cCamera: no memory for its render camera\n");
      return;
    }
  }
  mpRenderCamera->mFocalLength = kFieldOfView;
  mpRenderCamera->mNear = kNearPlane;
  mpRenderCamera->mFar = kFarPlane;
}

void cCamera::Release() {
  if (mOwnsRenderCamera && mpRenderCamera != nullptr) {
    mpRenderCamera->UnregisterSettings();
    delete mpRenderCamera;
  }
  // Clearing the pointer lets the destructor run after an explicit Release without deleting twice.
  mpRenderCamera = nullptr;
}

void cCamera::SetViewportRect(const cRect& rect) {
  if (mpRenderCamera == nullptr) return;
  // The y flip uses the top edge, y + h: the top right quarter (0, 0, 1, 1) becomes (0.5, 0, 0.5,
  // 0.5).
  mpRenderCamera->mOuterRect =
      cRect((rect.x + 1.0f) * 0.5f, 1.0f - (rect.y + rect.h + 1.0f) * 0.5f, rect.w * 0.5f, rect.h * 0.5f);
}

void cCamera::SetAspect(float width, float height) {
  if (mpRenderCamera == nullptr) return;
  mpRenderCamera->mWindowWidth = width;
  mpRenderCamera->mWindowHeight = height;
}

void cCamera::SetFogEnable(int32_t enable) {
  if (mpRenderCamera == nullptr) return;
  mpRenderCamera->mFog = enable;
  mpRenderCamera->mFogMode = enable != 0 ? kFogModeLinear : kFogModeNone;
}

void cCamera::SetFogRange(float start, float end) {
  if (mpRenderCamera == nullptr) return;
  mpRenderCamera->mFogStart = start;
  mpRenderCamera->mFogEnd = end;
}

void cCamera::SetFogColour(float r, float g, float b, float a) {
  if (mpRenderCamera != nullptr) mpRenderCamera->mFogColour = cARGB(r, g, b, a);
}

void cCamera::SetFogMinMax(float minimum, float maximum) {
  if (mpRenderCamera == nullptr) return;
  mpRenderCamera->mFogMin = minimum;
  mpRenderCamera->mFogMax = maximum;
}

void cCamera::SetFogDensity(float density) {
  if (mpRenderCamera != nullptr) mpRenderCamera->mFogDensity = density;
}

const cVector3* cCamera::GetVelocity() { return &kZeroVelocity; }
