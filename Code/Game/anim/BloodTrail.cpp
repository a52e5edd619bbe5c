// BloodTrail: bleeding contacts, blood strips, the blood-loss amount and
// the rider's projected shadow.
#include "anim/BloodTrail.h"

#include <cmath>
#include <new>

#include "Platform/GraphicsTypes.h"
#include "anim/AnimController.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"

namespace {

// Shadow alpha: full up to a depth of 20, nothing from 30 on, then a floor.
constexpr float kShadowFadeEnd = 30.0f;
// The rate spans the fade: (30 - 20) * 12.75 is 127.5, so the alpha reaches kShadowFullAlpha
// exactly at a depth of 20. Change the three constants together.
constexpr float kShadowFadeRate = 12.75f;  // alpha per world unit
constexpr float kShadowFullAlpha = 127.5f;
constexpr float kShadowFloorAlpha = 0.32f;
constexpr float kProjectNear = 20.0f;
constexpr float kProjectFar = 30.0f;

// The rotation row of the model least aligned with the direction.
int32_t LeastAlignedRow(const cMatrix33& m, const cVector3& direction) {
  // The absolute value makes a row pointing against the direction count as aligned too. Both cases
  // would make the cross product in AimAlongSun collapse.
  const float d0 = std::fabs(m.row[0].Dot(direction));
  const float d1 = std::fabs(m.row[1].Dot(direction));
  const float d2 = std::fabs(m.row[2].Dot(direction));
  // With d0 = 0.9, d1 = 0.1 and d2 = 0.4 this gives row 1. A tie with d2 goes to row 2.
  if (d1 <= d0) return d1 < d2 ? 1 : 2;
  return d0 < d2 ? 0 : 2;
}

}  // namespace

BloodTrail::BloodTrail(AnimController* owner) : mpOwner(owner) { mpSpray = CreateBloodSpray(); }

BloodTrail::~BloodTrail() {
  // For the rider's trail this points at mShadowScene, a member of the derived class that is
  // already destroyed when this destructor runs. It is not owned here, so it is dropped and not
  // deleted.
  mpDrawCallback = nullptr;
  delete mpSpray;
  if (mpShadowTexture != nullptr) {
    mpShadowTexture->Free();
    delete mpShadowTexture;
  }
}

// ---------------------------------------------------------------------------
// Blood

const RagdollContact* BloodTrail::FindBleedingContact() {
  const Ragdoll* ragdoll = mpOwner != nullptr ? mpOwner->mpRagdoll : nullptr;
  // Every call refills mContacts, so a pointer returned earlier then refers to a record that has
  // been overwritten.
  mContactCount = ragdoll != nullptr ? ragdoll->GetPartContacts(mContacts, kContactRecords) : 0;
  const RagdollContact* fallback = nullptr;
  for (int32_t i = 0; i < mContactCount; ++i) {
    const RagdollContact& contact = mContacts[i];
    if (GetBloodSurface(contact.mMaterial).mType == kBloodTypeNone) continue;
    // This keeps the strip on one part. If part 4 bled last and parts 2 and 4 both touch blood,
    // part 4 wins although 2 comes first; once 4 lifts off, 2 takes over through the fallback.
    if (contact.mPart == mBleedingPart) return &contact;
    if (fallback == nullptr) fallback = &contact;
  }
  if (fallback != nullptr) mBleedingPart = fallback->mPart;
  return fallback;
}

void BloodTrail::CloseStrip(bool count) {
  if (mMarkStrip == nullptr) return;
  EndSkidStrip(mMarkStrip);
  mMarkStrip = nullptr;
  if (!count) return;
  // Only the two end points matter: a strip from (0, 0, 0) to (3, 0, 4) adds 5 however much it
  // curved between them. Amounts add up until TakeBloodLoss or ClearBloodLoss runs.
  mBloodAmount += (mLastMarkPoint - mFirstMarkPoint).Length();
  if (mBloodAmount > 0.0f) mbBloodPending = 1;
}

void BloodTrail::Update(float) {
  if (mpOwner == nullptr || !mpOwner->IsRagdollActive()) {
    // Uncounted closing drops only the open strip; an amount already pending from earlier strips
    // stays.
    CloseStrip(false);
    return;
  }
  const RagdollContact* contact = FindBleedingContact();
  if (contact == nullptr) {
    CloseStrip(true);
    return;
  }
  const cVector3 point = contact->mPoint + contact->mNormal * kMarkLift;
  if (mpSpray != nullptr) mpSpray->Spray(*contact);
  // This must come before AddSkidPoint, because a null handle is what marks the start of a strip.
  // While AddSkidPoint returns null, the start moves along each frame and CloseStrip counts
  // nothing. A change of bleeding part does not start a new strip.
  if (mMarkStrip == nullptr) mFirstMarkPoint = point;
  mLastMarkPoint = point;
  const BloodSurface surface = GetBloodSurface(contact->mMaterial);
  mMarkStrip = AddSkidPoint(mMarkStrip, point, contact->mNormal, kBloodMarkKind, surface.mColour, kBloodMarkWidth);
}

// The amount is cleared even when the caller passes null, and a strip still open is not part of it
// until CloseStrip has counted it.
bool BloodTrail::TakeBloodLoss(float* amount) {
  const bool taken = mbBloodPending != 0 && mBloodAmount > 0.0f;
  if (taken) {
    if (amount != nullptr) *amount = mBloodAmount;
    mBloodAmount = 0.0f;
  }
  mbBloodPending = 0;
  return taken;
}

void BloodTrail::ClearBloodLoss() {
  if (mbBloodPending != 0 && mBloodAmount > 0.0f) mBloodAmount = 0.0f;
  mbBloodPending = 0;
}

// ---------------------------------------------------------------------------
// Shadow

float BloodTrail::RecreateTarget() {
  if (mpShadowTexture == nullptr) return 1.0f;
  // Only a texture that this method created before is destroyed, so the first call goes straight
  // to Create.
  if (mbTextureCreated != 0) mpShadowTexture->Destroy();
  mbTextureCreated = 1;
  mpShadowTexture->SetSize(kShadowSize, kShadowSize);
  mpShadowTexture->Create();
  // The new texture holds no shadow yet. ProjectShadow stays idle until RenderShadow has drawn
  // into it.
  mbShadowRendered = 0;
  return 1.0f;
}

bool BloodTrail::AimAlongSun(RenderCamera& camera, const cVector3& up) const {
  const ModelInstance* model = mpOwner != nullptr ? mpOwner->mpModelB : nullptr;
  if (model == nullptr) return false;
  const cVector3& sun = Renderer::GetSunDirection();
  // The up row must not be parallel to the sun, or this product has no length to normalise.
  // LeastAlignedRow picks the row for that reason.
  cVector3 right = up.Cross(sun);
  right.Normalise();
  // The second row is rebuilt so that all three are perpendicular. With up (0, 1, 0) and sun (0,
  // 0, -1), right is (-1, 0, 0) and the rebuilt up is (0, 1, 0) again.
  camera.mRotation = cMatrix33(right, sun.Cross(right), sun);
  // The projector's values are used for both cameras, so the shadow is drawn and projected from
  // the same distance. With the rider's settings that is 0 + 25 + 5 = 30.
  const float distance = mProjectorCamera.mFogStart + mProjectorCamera.mNear + kShadowEyeMargin;
  camera.mEye = model->mPosition - sun * distance;
  return true;
}

void BloodTrail::RenderShadow() {
  const ModelInstance* model = mpOwner != nullptr ? mpOwner->mpModelB : nullptr;
  if (mbTextureCreated == 0 || mbShadowEnabled == 0 || mpShadowTexture == nullptr || model == nullptr) return;
  mbShadowValid = 0;
  // The row is stored because ProjectShadow aims its camera with it again. Choosing anew there
  // could turn the projected texture against the drawn one.
  mShadowUpRow = LeastAlignedRow(model->mMatrix, Renderer::GetSunDirection());
  AimAlongSun(mShadowCamera, model->mMatrix.row[mShadowUpRow]);
  Renderer::MarkTargetSwitch(0, 0);
  const bool drawn = Renderer::BeginView(mShadowCamera, mpDrawCallback, mpShadowTexture, Renderer::kViewClearColour);
  Renderer::MarkTargetSwitch(0, 1);
  mbShadowRendered = 1;
  // A view the renderer refused leaves nothing worth projecting.
  mbShadowValid = drawn ? 1 : 0;
}

float BloodTrail::ShadowAlpha(float viewDepth) {
  // Depth 25 gives 63.75, depth 10 gives 255 and is cut to 127.5, and depth 40 goes negative and
  // ends at the floor of 0.32.
  float a = (kShadowFadeEnd - viewDepth) * kShadowFadeRate;
  if (!(a > 0.0f)) a = 0.0f;  // NaN too
  if (a > kShadowFullAlpha) a = kShadowFullAlpha;
  return a < kShadowFloorAlpha ? kShadowFloorAlpha : a;
}

void BloodTrail::ProjectShadow(float viewDepth) {
  const ModelInstance* model = mpOwner != nullptr ? mpOwner->mpModelB : nullptr;
  if (mbTextureCreated == 0 || mbShadowValid == 0 || mbShadowRendered == 0 || mpShadowTexture == nullptr ||
      model == nullptr)
    return;
  const float alpha = ShadowAlpha(viewDepth);
  AimAlongSun(mProjectorCamera, model->mMatrix.row[mShadowUpRow]);
  Renderer::BeginMarker();
  const ModelInstance* lit = mpOwner->mpModelA;
  const cARGB tint = lit != nullptr ? lit->mTint1 : cARGB(1.0f, 1.0f, 1.0f, 1.0f);
  // The weights add up to 1, so a white tint, also the fallback without model A, leaves the alpha
  // unchanged. A darker tint on the rider makes the shadow fainter.
  const float luminance = 0.299f * tint.r + 0.587f * tint.g + 0.114f * tint.b;
  // The alpha goes from a 0 to 255 scale to 0 to 1. Luminance 0.5 at depth 25 gives 0.5 * 63.75 /
  // 255 = 0.125, and the strongest possible value for a white tint is 0.5.
  const cARGB colour(1.0f, 1.0f, 1.0f, luminance * alpha / 255.0f);
  ProjectWorldTexture(mProjectorCamera, mpShadowTexture, colour, kProjectNear, kProjectFar, 0);
  Renderer::EndMarker();
}

// ---------------------------------------------------------------------------
// The rider's trail

RiderBloodTrail::RiderBloodTrail(AnimController* owner) : BloodTrail(owner) { InitShadow(); }

void RiderBloodTrail::InitShadow() {
  RenderCamera& shadow = mShadowCamera;
  shadow.mFocalLength = 7.5f;
  shadow.mNear = 10.0f;
  shadow.mFar = 1.5e6f;
  shadow.mWindowWidth = 1.1f;
  shadow.mWindowHeight = 1.1f;
  shadow.mInset = 1;
  shadow.mFogStart = 1.0f;
  shadow.mFogEnd = 1.0f;
  shadow.mFog = 0;
  shadow.mFogColour = cARGB(0.0f, 0.0f, 0.0f, 0.0f);
  shadow.mEye = {0.0f, 0.0f, 0.0f};
  shadow.mRotation = kMatrix33Identity;

  // The projector starts as a copy of the shadow camera and then gets its own distances and fog.
  // The copy has to come first or it would overwrite them.
  mProjectorCamera.Assign(shadow);
  mProjectorCamera.mNear = 25.0f;
  mProjectorCamera.mFar = 80.0f;
  mProjectorCamera.mFogStart = 0.0f;
  mProjectorCamera.mFogEnd = 5.0f;
  mProjectorCamera.mFog = 1;
  mProjectorCamera.mFogColour = cARGB(1.0f, 1.0f, 1.0f, 0.5f);

  mShadowUpRow = 2;
  // No device texture exists yet, so RenderShadow and ProjectShadow return at once until
  // RecreateTarget has run.
  mbTextureCreated = 0;
  mbShadowValid = 0;
  mpShadowTexture = new (std::nothrow) cTexture;
  if (mpShadowTexture != nullptr)
    mpShadowTexture->CreateInVRAM(cTexture::kModeRenderTargetLater, kShadowSize, kShadowSize, kShadowFormat, false);
  // RenderShadow hands this scene to BeginView, and its DrawScene leads back to DrawShadowModel.
  mpDrawCallback = &mShadowScene;
}

void RiderBloodTrail::DrawShadowModel() {
  ModelInstance* model = mpOwner != nullptr ? mpOwner->mpModelB : nullptr;
  if (model == nullptr) return;
  Renderer::SetDefaultRenderStates();
  Renderer::DisableZWrite();
  // With the depth test always passing and no depth written, the model's triangles cover the
  // texture whatever their order or distance.
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  model->Render(kShadowRenderFlags);
  // The usual less-or-equal test and depth writes are put back here, since later drawing would
  // otherwise ignore depth.
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  Renderer::EnableZWrite();
}
