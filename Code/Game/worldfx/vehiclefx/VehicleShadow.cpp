// The projected vehicle shadow (see VehicleShadow.h).
#include "worldfx/vehiclefx/VehicleShadow.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsTypes.h"
#include "anim/AnimHooks.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"

namespace {

// Start value for the nearest-distance search. With no viewports it is returned unchanged and lies
// beyond the cut-off, so no texture is kept.
constexpr float kFar = 3.4028235e38f;
// The camera distance (world units) at which the largest texture ends, and
// the distance per halving of its side.
constexpr float kSizeStart = 3.0f;
constexpr float kSizeStepRate = 0.5f;
constexpr uint32_t kLargestSize = 256;
// The eye stands this far beyond the projection camera's fog start and near
// plane, behind the vehicle along the light.
constexpr float kEyeMargin = 2.0f;
// Strength: alpha (of 255) per world unit inside the cut-off, capped at half.
constexpr float kFadeRate = 12.75f;
constexpr float kFullStrength = 127.5f;
constexpr float kProjectFadeStart = 20.0f;
constexpr float kProjectFadeEnd = 30.0f;

// The frame in which each class last re-created a texture; the frame number
// plus one, so that 0 means never.
uint32_t gRecreatedFrame[static_cast<int32_t>(ShadowClass::kCount)] = {};

// The row least aligned with the direction; of two equal rows the later wins.
int32_t LeastAlignedRow(const cMatrix33& m, const cVector3& direction) {
  // AimAlongLight crosses this row with the light; a row nearly parallel to the light would give a
  // cross product too short to normalise reliably.
  int32_t best = 0;
  float bestDot = std::fabs(m.row[0].Dot(direction));
  for (int32_t i = 1; i < 3; ++i) {
    const float d = std::fabs(m.row[i].Dot(direction));
    if (d <= bestDot) {
      best = i;
      bestDot = d;
    }
  }
  return best;
}

}  // namespace

const cVector3& cVehicleShadow::GetLightDirection() { return Renderer::GetSunDirection(); }

// Lets each class re-create a texture again, even under a frame number it has already used.
void cVehicleShadow::ResetRecreationFrames() {
  for (uint32_t& frame : gRecreatedFrame) frame = 0;
}

uint32_t cVehicleShadow::SizeForDistance(float distance) {
  if (!(distance < kCutOff)) return 0;  // NaN too
  // One halving per 2 units, within the cut-off: distance 4.9 gives k = 0 and 256, 5 gives 128, 7
  // and beyond give 64. Distances under 3 come out negative or zero and are held at 0.
  int32_t k = static_cast<int32_t>((distance - kSizeStart) * kSizeStepRate);
  if (k < 0) k = 0;
  if (k > 2) k = 2;
  return kLargestSize >> k;
}

cVehicleShadow::cVehicleShadow(ShadowVehicle* vehicle, ShadowClass kind) : mpVehicle(vehicle), mClass(kind) {
  RenderCamera& shadow = mShadowCamera;
  shadow.mFocalLength = kind == ShadowClass::kBike ? 9.0f : 10.0f;
  shadow.mNear = 20.0f;
  shadow.mFar = 1e6f;
  shadow.mWindowWidth = 1.1f;
  shadow.mWindowHeight = 1.1f;
  shadow.mInset = 1;
  shadow.mFogStart = 1.0f;
  shadow.mFogEnd = 1.0f;
  shadow.mFog = 0;
  shadow.mFogColour = cARGB(0.0f, 0.0f, 0.0f, 0.0f);
  shadow.mEye = {0.0f, 0.0f, 0.0f};
  shadow.mRotation = kMatrix33Identity;

  // Copies the window, focal length and inset, so the picture is projected through the same lens
  // it was drawn with; only the depth range and fog differ.
  mProjectionCamera.Assign(shadow);
  mProjectionCamera.mNear = 25.0f;
  mProjectionCamera.mFar = 80.0f;
  mProjectionCamera.mFogStart = 0.0f;
  mProjectionCamera.mFogEnd = 5.0f;
  mProjectionCamera.mFog = 1;
  mProjectionCamera.mFogColour = cARGB(1.0f, 1.0f, 1.0f, 0.5f);

  mLastOrientation = kMatrix33Identity;
  // Only the texture object is made here. UpdateShadowTarget sets its real size and creates it
  // once a camera is near enough. The other methods check for null, so a failed allocation just
  // means no shadow.
  mpTexture = new (std::nothrow) cTexture;
  if (mpTexture != nullptr)
    mpTexture->CreateInVRAM(cTexture::kModeRenderTargetLater, kInitialSize, kInitialSize, kTextureFormat, false);
  else
    DebugPrintf("Vehicle shadow: no memory for the texture; the vehicle casts no shadow\n");
}

cVehicleShadow::~cVehicleShadow() {
  if (mpTexture != nullptr) {
    mpTexture->Free();
    delete mpTexture;
  }
}

// All viewports share one texture, so the closest camera decides its size.
float cVehicleShadow::NearestDistance() {
  float nearest = kFar;
  const int32_t viewports = mpVehicle->GetViewportCount();
  for (int32_t i = 0; i < viewports; ++i) {
    const float d = mpVehicle->GetCameraDistance(i);
    if (d < nearest) nearest = d;
  }
  return nearest;
}

// Run this before the frame's shadow drawing: it clears the drawn mark, without which
// ProjectShadow does nothing, and settles the texture size. The result tells how much the shadow
// needs redrawing.
float cVehicleShadow::UpdateShadowTarget() {
  mbDrawnThisFrame = 0;
  if (mpVehicle == nullptr || !mpVehicle->IsLevelLoaded()) return 0.0f;
  const float d = NearestDistance();

  float priority = 0.0f;
  if (d < kCutOff) {
    float t = (kCutOff - d) / kCutOff;
    if (t < 0.0f) t = 0.0f;
    const cMatrix33 now = mpVehicle->GetShadowOrientation();
    // Each term is 0 for an axis that has not moved since the last RenderShadow and 2 for a
    // reversed one. A 90 degree turn about one axis gives 1, 1 and 0, so change is about 1.41.
    const float a = 1.0f - now.row[0].Dot(mLastOrientation.row[0]);
    const float b = 1.0f - now.row[1].Dot(mLastOrientation.row[1]);
    const float e = 1.0f - now.row[2].Dot(mLastOrientation.row[2]);
    const float change = std::sqrt(a * a + b * b + e * e);
    // The weight falls slowly at first and faster near the cut-off: halfway there t is 0.5 and the
    // weight 0.75. A vehicle that has not turned gets 0 at any distance.
    priority = (1.0f - (1.0f - t) * (1.0f - t)) * change;
  }

  const uint32_t frame = mpVehicle->GetFrameNumber() + 1;
  uint32_t& classFrame = gRecreatedFrame[static_cast<int32_t>(mClass)];
  uint32_t wanted = SizeForDistance(d);
  // One re-creation per class per frame: the others keep their size.
  if (wanted != 0 && classFrame == frame) wanted = mTextureSize;
  if (wanted == mTextureSize) return priority;

  if (mTextureSize != 0 && mpTexture != nullptr) mpTexture->Destroy();
  // Records the wanted size even if creation fails below, which is why HasTarget also asks
  // IsCreated.
  mTextureSize = wanted;
  if (wanted == 0) {
    DebugTrace("Vehicle shadow: texture released\n");
    return priority;
  }
  // Set only when a texture is created, so releasing one does not use up the class's turn for this
  // frame.
  classFrame = frame;
  if (mpTexture != nullptr) {
    mpTexture->SetSize(wanted, wanted);
    mpTexture->Create();
  }
  DebugTrace("Vehicle shadow: texture %u x %u\n", wanted, wanted);
  // A new texture holds no picture yet, so this replaces the turn-based priority, which would be 0
  // for a vehicle standing still.
  return kFreshPriority;
}

bool cVehicleShadow::HasTarget() const { return mTextureSize != 0 && mpTexture != nullptr && mpTexture->IsCreated(); }

void cVehicleShadow::AimAlongLight(RenderCamera& camera) {
  const cVector3& light = GetLightDirection();
  const cMatrix33 orientation = mpVehicle->GetShadowOrientation();
  // The row was picked in RenderShadow and is reused when projecting. Picking it anew here could
  // choose another axis and turn the projection against the picture.
  cVector3 right = orientation.row[mReferenceRow].Cross(light);
  right.Normalise();
  camera.mRotation = cMatrix33(right, light.Cross(right), light);
  // Both cameras use the projection camera's values, 0 + 25 + 2 = 27 units, so they share one eye
  // position and the picture lines up when projected.
  const float distance = mProjectionCamera.mFogStart + mProjectionCamera.mNear + kEyeMargin;
  camera.mEye = mpVehicle->GetShadowPosition() - light * distance;
}

void cVehicleShadow::RenderShadow() {
  // A device texture that could not be made is not drawn into.
  if (mpVehicle == nullptr || !HasTarget()) return;
  // Becomes the reference for the next priority, which therefore starts again from 0.
  mLastOrientation = mpVehicle->GetShadowOrientation();
  mReferenceRow = LeastAlignedRow(mLastOrientation, GetLightDirection());
  AimAlongLight(mShadowCamera);
  Renderer::MarkTargetSwitch(0, 0);
  // This view clears the target, so RenderShadow must come before any RenderModelToShadow.
  const bool drawn =
      Renderer::BeginView(mShadowCamera, &mVehicleScene, mpTexture,
                          Renderer::kViewClearColour | Renderer::kViewClearDepth | Renderer::kViewClearStencil);
  Renderer::MarkTargetSwitch(0, 1);
  // A target the renderer refused holds no picture worth projecting.
  mbImageValid = drawn ? 1 : 0;
}

void cVehicleShadow::RenderModelToShadow(ModelInstance* model) {
  if (mpVehicle == nullptr || model == nullptr || !HasTarget()) return;
  mpModelToDraw = model;
  Renderer::MarkTargetSwitch(0, 0);
  // No clear flags, so the model is added to the vehicle's picture. The camera stays as
  // RenderShadow aimed it.
  Renderer::BeginView(mShadowCamera, &mModelScene, mpTexture, 0);
  Renderer::MarkTargetSwitch(0, 1);
}

void cVehicleShadow::ShadowDrawVehicle() {
  Renderer::SetDefaultRenderStates();
  Renderer::DisableZWrite();
  // With depth always passing and never written, every part lands in the silhouette whatever the
  // draw order. The normal depth states are put back afterwards for later drawing.
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  mpVehicle->DrawShadowParts(kVehicleDrawFlags);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
}

void cVehicleShadow::ShadowDrawModel() {
  if (mpModelToDraw == nullptr) return;
  Renderer::SetDefaultRenderStates();
  Renderer::DisableZWrite();
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  mpModelToDraw->Render(kModelDrawFlags);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
}

float cVehicleShadow::ProjectShadow() {
  if (mpVehicle == nullptr || !HasTarget() || mbImageValid == 0 || mbDrawnThisFrame == 0) return 0.0f;
  AimAlongLight(mProjectionCamera);
  Renderer::BeginMarker();
  // Strength follows the current viewport's camera, not the nearest one, so it can differ between
  // split screens.
  const float d = mpVehicle->GetCameraDistance(mpVehicle->GetCurrentViewport());
  // 4 units inside the cut-off gives 51; from 10 units inward it stays at 127.5.
  float f = (kCutOff - d) * kFadeRate;
  if (!(f > 0.0f)) f = 0.0f;  // NaN too
  if (f > kFullStrength) f = kFullStrength;
  const cVector3 light = mpVehicle->GetLightColour();
  const float lum = 0.299f * light.x + 0.587f * light.y + 0.114f * light.z;
  // Dim light weakens the shadow: at full strength, luminance 1 gives alpha 0.5 and luminance 0.4
  // gives 0.2.
  const cARGB colour(1.0f, 1.0f, 1.0f, lum * f / 255.0f);
  ProjectWorldTexture(mProjectionCamera, mpTexture, colour, kProjectFadeStart, kProjectFadeEnd, 0);
  Renderer::EndMarker();
  // On the 0 to 255 scale, unlike the alpha above; 0 also means nothing was projected.
  return lum * f;
}
