// cImposter: the per-camera decision, the texture's size, the refresh
// priority, the picture (drawn in the back buffer, copied into the cell) and
// the billboard.
//
// The look-at frame of a picture has the rows r = normalise(d x up),
// u' = d x r and d, the direction from the eye to the group's centre; the
// billboard turns about u', so the picture and the billboard share one
// frame whatever way it points.
#include <algorithm>
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsTypes.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/immediate/Immediate.h"
#include "render/mesh/Mesh.h"
#include "render/shader/Shader.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "worldfx/impostors/ImpostorLocal.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/view/SortedDrawList.h"

namespace {

// The renderer keeps no distance scale of its own: depths are used as they
// are.
constexpr float kDistanceScale = 1.0f;
// Colour channels of the copy: 1.1 of full, capped at 255.
constexpr uint32_t kCopyChannel = 280;
constexpr uint32_t kColourWriteAll = 0x01010101;
constexpr uint32_t kClearAll = Renderer::kViewClearColour | Renderer::kViewClearDepth | Renderer::kViewClearStencil;

// Cells by camera count (x, y, width, height in fractions of the texture).
const cRect kOneCell[1] = {{0.0f, 0.0f, 1.0f, 1.0f}};
const cRect kTwoCells[2] = {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 0.5f, 1.0f}};
const cRect kFourCells[4] = {
    {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
const cRect kEightCells[8] = {{0.0f, 0.0f, 0.25f, 0.5f},  {0.25f, 0.0f, 0.25f, 0.5f}, {0.5f, 0.0f, 0.25f, 0.5f},
                              {0.75f, 0.0f, 0.25f, 0.5f}, {0.0f, 0.5f, 0.25f, 0.5f},  {0.25f, 0.5f, 0.25f, 0.5f},
                              {0.5f, 0.5f, 0.25f, 0.5f},  {0.75f, 0.5f, 0.25f, 0.5f}};

const cRect* LayoutFor(int32_t cameras) {
  if (cameras == 1) return kOneCell;
  if (cameras == 2) return kTwoCells;
  if (cameras == 3 || cameras == 4) return kFourCells;
  if (cameras >= 5 && cameras <= 8) return kEightCells;
  return nullptr;
}

// The frame number of the last texture size change of any impostor.
bool gSizeChanged = false;
uint32_t gSizeChangeFrame = 0;

// The renderer's scene interface over one of the impostor's delegates.
class DelegateScene : public RenderScene {
 public:
  explicit DelegateScene(MethodDelegate<void(const RenderCamera&)>* delegate) : mpDelegate(delegate) {}
  ~DelegateScene() override { delete mpDelegate; }
  void DrawScene(const RenderCamera& camera) override {
    if (mpDelegate != nullptr) mpDelegate->Invoke(camera);
  }

 private:
  MethodDelegate<void(const RenderCamera&)>* mpDelegate;
};

RenderScene* MakeScene(cImposter* impostor, void (cImposter::*method)(const RenderCamera&)) {
  MethodDelegate<void(const RenderCamera&)>* delegate = MakeDelegate(impostor, method);
  if (delegate == nullptr) return nullptr;
  RenderScene* scene = new (std::nothrow) DelegateScene(delegate);
  if (scene == nullptr) delete delegate;
  return scene;
}

uint32_t ToByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled < 255.0f ? uint32_t(scaled) : 255u;
}

// The outer rectangle composed with the inner one.
cRect ComposedRect(const RenderCamera& camera) {
  const cRect& o = camera.mOuterRect;
  const cRect& i = camera.mInnerRect;
  return cRect(o.x + o.w * i.x, o.y + o.h * i.y, i.w * o.w, i.h * o.h);
}

}  // namespace

cMatrix33 ImpostorLookAt(const cVector3& direction, const cVector3& up) {
  cVector3 d = direction;
  d.Normalise();
  cVector3 r = d.Cross(up);
  // Looking along the up direction: any frame around d.
  if (!(r.LengthSquared() > 0.0f)) r = d.Cross(std::fabs(d.y) < 0.9f ? cVector3(0, 1, 0) : cVector3(1, 0, 0));
  r.Normalise();
  return cMatrix33{r, d.Cross(r), d};
}

void ResetImpostorSizeChanges() {
  gSizeChanged = false;
  gSizeChangeFrame = 0;
}

cImposter::cImposter(int32_t capacity, int32_t cameraCount) {
  mpDrawList = new (std::nothrow) SortedDrawList(capacity > 0 ? capacity : 1);
  mpTexture = new (std::nothrow) cTexture();
  mbTextureMade = mpTexture != nullptr && mpTexture->CreateInVRAM(cTexture::kModeRenderTargetLater, kTextureSize,
                                                                  kTextureSize, kTextureFormat, false);
  if (!mbTextureMade) DebugPrintf("Impostor: its texture could not be made; it draws its models\n");
  // Mended: more than 8 cameras would index past the cells and the
  // selections; the count is clamped.
  if (cameraCount > kMaxCameras) {
    DebugPrintf("Impostors can't have > 8 cameras!\n");
    cameraCount = kMaxCameras;
  }
  mCameraCount = cameraCount > 0 ? cameraCount : 0;
  mpLayout = LayoutFor(mCameraCount);
  mBillboard.mColour = 0xFFFFFFFFu;
  mBillboard.mFlags = kFaceMeSizeByDistance;
  mpContentsScene = MakeScene(this, &cImposter::DrawContents);
  mpCopyScene = MakeScene(this, &cImposter::CopyFromBackBuffer);
}

cImposter::~cImposter() {
  if (GetImpostorList() != nullptr) GetImpostorList()->Remove(this);
  ClearObjects();
  delete mpDrawList;
  if (mpTexture != nullptr) mpTexture->Destroy();
  delete mpTexture;
  delete mpContentsScene;
  delete mpCopyScene;
}

bool cImposter::AddObject(ModelInstance* instance) {
  return mpDrawList != nullptr && instance != nullptr && mpDrawList->Add(instance);
}

bool cImposter::RemoveObject(ModelInstance* instance) { return mpDrawList != nullptr && mpDrawList->Remove(instance); }

void cImposter::ClearObjects() {
  if (mpDrawList != nullptr) mpDrawList->Clear();
}

void cImposter::SetTransform(const cVector3& position, const cMatrix33& orientation, const cVector3& boxMin,
                             const cVector3& boxMax, uint32_t animated) {
  mPosition = position;
  mOrientation = orientation;
  mBoxMin = boxMin;
  mBoxMax = boxMax;
  mAnimated = animated;
  mHalfExtents = (boxMax - boxMin) * 0.5f;
  mLocalCentre = boxMin + mHalfExtents;
  mWorldCentre = mLocalCentre * orientation + position;
  mRadius = mHalfExtents.Length();
}

bool cImposter::DrawsModelsUpClose(const CameraView& view) const {
  return view.mViewDepth < mNearDistance && view.mNear != 0 && view.mMode != kModeBillboard;
}

float cImposter::Update(const RenderCamera& camera, int32_t c, const Frustum& frustum) {
  // Mended: the index is tested against the count, as Render does.
  if (!Valid(c)) return 0.0f;
  if (c == 0) {
    UpdateTexture(camera);
    mNearestDepth = kFar;
  }
  CameraView& view = mViews[c];
  const int32_t inView = frustum.TestSphere(mWorldCentre, mRadius, &view.mViewDepth);
  view.mScaledDepth = view.mViewDepth * kDistanceScale;
  if (inView == kFrustumOutside) {
    view.mState = kStateOutside;
    return 0.0f;
  }
  if (view.mScaledDepth < mNearestDepth) mNearestDepth = view.mScaledDepth;
  if (view.mMode == kModeHidden) {
    view.mState = kStateNothing;
    return 0.0f;
  }
  if (view.mMode == kModeModels || mTextureSize == 0 || DrawsModelsUpClose(view)) {
    view.mState = kStateModels;
    return 0.0f;
  }
  view.mState = kStateBillboard;
  return view.mDirty != 0 ? kFar : RefreshPriority(camera, c);
}

void cImposter::UpdateTexture(const RenderCamera&) {
  int32_t nearest = -1;
  for (int32_t c = 0; c < mCameraCount; ++c) {
    const CameraView& view = mViews[c];
    if (view.mState == kStateOutside || DrawsModelsUpClose(view)) continue;
    if (nearest < 0 || view.mViewDepth < mViews[nearest].mViewDepth) nearest = c;
  }
  uint32_t size = 0;
  if (nearest >= 0) {
    const uint32_t frame = Renderer::GetFrameNumber();
    if (gSizeChanged && gSizeChangeFrame == frame) {
      size = mTextureSize;
    } else {
      const float level = std::trunc((mViews[nearest].mViewDepth * kDistanceScale - mNearDistance) / mDetailStep);
      // The level is capped at 0: the texture is 256 whenever it exists.
      size = level < 0.0f && mViews[nearest].mMode != kModeBillboard ? 0 : kTextureSize;
    }
  }
  if (!mbTextureMade) size = 0;
  if (size == mTextureSize) return;
  if (mTextureSize != 0) mpTexture->Destroy();
  mTextureSize = size;
  if (size == 0) return;
  gSizeChanged = true;
  gSizeChangeFrame = Renderer::GetFrameNumber();
  mpTexture->SetSize(size, size);
  if (Platform::Failed(mpTexture->Create())) {
    mTextureSize = 0;
    return;
  }
  for (int32_t c = 0; c < mCameraCount; ++c) mViews[c].mDirty = 1;
}

float cImposter::RefreshPriority(const RenderCamera& camera, int32_t c) {
  if (!Valid(c)) return 0.0f;
  const CameraView& view = mViews[c];
  const cVector3 toCentre = mWorldCentre - camera.mEye;
  const cMatrix33 frame =
      ImpostorLookAt(toCentre.LengthSquared() > 0.0f ? toCentre : camera.mRotation.row[2], camera.mRotation.row[1]);
  const float a = 1.0f - frame.row[0].Dot(view.mFrame.row[0]);
  const float b = 1.0f - frame.row[1].Dot(view.mFrame.row[1]);
  const float e = 1.0f - frame.row[2].Dot(view.mFrame.row[2]);
  float change = std::sqrt(a * a + b * b + e * e);
  if (mAnimated != 0) change += 0.001f;
  const float t = std::max((kRefreshRange - view.mScaledDepth) * 0.01f, 0.0f);
  return (1.0f - (1.0f - t) * (1.0f - t)) * change * view.mWeight;
}

void cImposter::RenderToTexture(const RenderCamera& camera, int32_t c) {
  if (!Valid(c) || mTextureSize == 0 || mpLayout == nullptr) return;
  CameraView& view = mViews[c];
  view.mDirty = 0;
  view.mPictureCentre = mLocalCentre;

  RenderCamera local;
  local.Assign(camera);
  const cVector3 toCentre = mWorldCentre - camera.mEye;
  const float dist = toCentre.Length();
  // An eye exactly at the centre looks along the camera's own axis.
  const cMatrix33 frame = ImpostorLookAt(dist > 0.0f ? toCentre : camera.mRotation.row[2], camera.mRotation.row[1]);

  // The four corners on the minimum-x side (the others are their opposites),
  // turned with the group and measured along the frame.
  float px = 0.0f, py = 0.0f, pz = 0.0f;
  for (int32_t k = 0; k < 4; ++k) {
    const cVector3 corner(mBoxMin.x, (k & 1) ? mBoxMax.y : mBoxMin.y, (k & 2) ? mBoxMax.z : mBoxMin.z);
    const cVector3 turned = (corner - mLocalCentre) * mOrientation;
    px = std::max(px, std::fabs(turned.Dot(frame.row[0])));
    py = std::max(py, std::fabs(turned.Dot(frame.row[1])));
    pz = std::max(pz, std::fabs(turned.Dot(frame.row[2])));
  }
  const float extentX = 2.0f * px, extentY = 2.0f * py, extentZ = pz;
  // Mended: the front of the group is never nearer than the camera's near
  // plane, so an eye inside the group divides by a positive distance.
  const float nearDist = std::max(dist - extentZ * 0.5f, camera.mNear);
  const float width = extentX * dist / nearDist;
  const float height = extentY * dist / nearDist;
  local.mFocalLength = 1.0f;
  // width / dist and height / dist, written so that dist 0 stays finite.
  local.mWindowWidth = extentX / nearDist;
  local.mWindowHeight = extentY / nearDist;
  local.mRotation = frame;
  // The picture's background is transparent, so the billboard's alpha test
  // leaves only the group.
  local.mFogColour.a = 0.0f;

  view.mSize = cVector3(width, height, extentZ);
  view.mUp = frame.row[1];
  view.mFrame = frame;

  cTexture* back = Renderer::GetBackBufferTexture();
  if (back == nullptr) return;
  Renderer::SetAspectCorrection(false);
  Renderer::SetColorWriteEnable(kColourWriteAll);
  mPictureArea = ComposedRect(local);
  Renderer::BeginView(local, mpContentsScene, back, kClearAll);
  local.mOuterRect = mpLayout[c];
  local.mInnerRect = cRect(0.0f, 0.0f, 1.0f, 1.0f);
  local.mInset = 0;
  Renderer::BeginView(local, mpCopyScene, mpTexture, 0);
  Renderer::SetAspectCorrection(true);
}

void cImposter::DrawContents(const RenderCamera&) {
  CallOwner(mpBefore);
  if (mpDrawList != nullptr) mpDrawList->SortAndDraw(true, false);
  CallOwner(mpAfter);
}

void cImposter::CopyFromBackBuffer(const RenderCamera& camera) {
  cTexture* back = Renderer::GetBackBufferTexture();
  if (back == nullptr) return;
  Renderer::SetTexture(0, back);
  Renderer::SetTextureAddress(0, Platform::kAddressClamp, Platform::kAddressClamp, Platform::kAddressClamp);
  Renderer::SetZFunc(0, Platform::kCmpAlways);
  Renderer::SetAlphaTestEnable(false);
  Renderer::DisableFog();
  // The picture's alpha is copied as it is.
  RenderState::DisableAlphaBlend();
  uint32_t colour = 0;
  PackColour(&colour, 255, kCopyChannel, kCopyChannel, kCopyChannel);
  // The back buffer's texels are addressed in texels (a linear texture).
  const bool linear = Platform::IsLinearFormat(Platform::Format(back->GetDeviceFormat()));
  const float w = linear ? Renderer::GetScreenWidth() * std::max(GetSuperSampleScaleX(), 1.0f) : 1.0f;
  const float h = linear ? Renderer::GetScreenHeight() * std::max(GetSuperSampleScaleY(), 1.0f) : 1.0f;
  const cRect& a = mPictureArea;
  Renderer::DrawScreenQuad(-1.0f, 1.0f, 2.0f, -2.0f, a.x * w, a.y * h, (a.x + a.w) * w, (a.y + a.h) * h, colour, 0.0f);
  Renderer::SetTexture(0, Renderer::GetWhiteTexture());
  Renderer::SetTextureAddress(0, Platform::kAddressWrap, Platform::kAddressWrap, Platform::kAddressWrap);
  Renderer::SetAlphaTestEnable(true);
  Renderer::SetZFunc(0, Platform::kCmpLessEqual);
  if (camera.mFog != 0) Renderer::EnableFog();
}

void cImposter::Render(const RenderCamera&, int32_t c, bool flag) {
  const uint32_t state = Valid(c) ? mViews[c].mState : kStateModels;
  if (state > kStateRefresh) {
    DebugPrintf("Invalid Impostor Render Mode %d!\n", static_cast<int>(state));
    return;
  }
  if (state == kStateNothing || state == kStateOutside) return;
  if (state == kStateModels) {
    CallOwner(mpBefore);
    if (mpDrawList != nullptr) mpDrawList->SortAndDraw(flag, !flag);
    CallOwner(mpAfter);
    return;
  }
  const cRect& cell = mpLayout[c];
  const float u[4] = {cell.x, cell.x + cell.w, cell.x, cell.x + cell.w};
  const float v[4] = {cell.y, cell.y, cell.y + cell.h, cell.y + cell.h};
  for (int32_t k = 0; k < 4; ++k) {
    mBillboard.mUV[k][0] = u[k];
    mBillboard.mUV[k][1] = v[k];
  }
  const CameraView& view = mViews[c];
  mBillboard.mHalfWidth = view.mSize.x * mScale[0];
  mBillboard.mHalfHeight = view.mSize.y * mScale[1];
  mBillboard.mDistanceOffset = view.mSize.z * 0.5f;
  mBillboard.mColour = ToByte(mTint[3]) << 24 | ToByte(mTint[0]) << 16 | ToByte(mTint[1]) << 8 | ToByte(mTint[2]);
  if (flag || mBlendMode == kBlendOpaque) DrawBillboard(c);
}

void cImposter::RenderBillboard(const RenderCamera&, int32_t c) {
  if (!Valid(c) || mBlendMode == kBlendOpaque) return;
  const uint32_t state = mViews[c].mState;
  if (state == kStateBillboard || state == kStateRefresh) DrawBillboard(c);
}

void cImposter::DrawBillboard(int32_t c) {
  if (!Valid(c)) return;
  const CameraView& view = mViews[c];
  Renderer::SetWorldViewProjConstants(kMatrix33Identity, cVector3(0.0f, 0.0f, 0.0f));
  Renderer::SetTexture(0, mpTexture);
  Renderer::SetBlendMode(0, mBlendMode);
  if (mBlendMode != kBlendOpaque) Renderer::DisableZWrite();
  const cVector3 position = view.mPictureCentre * mOrientation + mPosition;
  Renderer::DrawFaceMeAxis(position, mBillboard, view.mUp);
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
}

void cImposter::SetMode(int32_t c, uint32_t mode) {
  if (Valid(c)) mViews[c].mMode = mode;
}
void cImposter::SetWeight(int32_t c, float weight) {
  if (Valid(c)) mViews[c].mWeight = weight;
}
void cImposter::SetState(int32_t c, uint32_t state) {
  if (Valid(c)) mViews[c].mState = state;
}

void cImposter::SetCallbacks(Callback* update, Callback* before, Callback* after) {
  mpUpdate = update;
  mpBefore = before;
  mpAfter = after;
}

void cImposter::SetTint(float r, float g, float b, float a) {
  mTint[0] = r;
  mTint[1] = g;
  mTint[2] = b;
  mTint[3] = a;
}

void cImposter::CallOwner(Callback* callback) {
  if (callback != nullptr) callback->Invoke(this);
}
