// Views, render targets, the current camera and the mirror passes.
#include "render/view/RenderView.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"

using Renderer::gRenderer;
using Renderer::gView;

namespace Renderer {

// Points the device at a render target, turns a camera into viewport, matrices and frustum, and
// draws the scene together with what its mirrors reflect. BeginView runs these steps in order and
// ends in SetupViewAndMirrors, which calls itself with a reflected camera for each visible mirror
// and uses the stencil buffer to confine the reflection to the mirror's pixels. The results are
// kept in gView, so the projection and query functions answer for the camera set last. The target
// has to be set before the viewport, because viewport rectangles are fractions of the target's
// size.
ViewGlobals gView;

void ResetView() {
  // The surface reference is held by gView and would be lost if the assignment below overwrote the
  // pointer first.
  if (gView.pTargetSurface) gView.pTargetSurface->Release();
  gView = ViewGlobals{};
}

}  // namespace Renderer

namespace {

MirrorListHook gMirrorList = nullptr;
WorldEyeHook gWorldEye = nullptr;

// Floor of w when mirror corners are projected, so that corners behind the
// eye still give finite bounds.
constexpr float kMinCornerW = 0.1f;

Platform::GraphicsDevice* Device() { return gRenderer.pDevice; }

uint32_t DeviceClearFlags(uint32_t flags) {
  uint32_t out = 0;
  if (flags & Renderer::kViewClearColour) out |= Platform::kClearTarget;
  if (flags & Renderer::kViewClearDepth) out |= Platform::kClearZBuffer;
  if (flags & Renderer::kViewClearStencil) out |= Platform::kClearStencil;
  return out;
}

// Signed distance from the mirror plane: positive on the side the normal points to, zero on the
// plane.
float PlaneValue(const MirrorRecord& m, const cVector3& p) { return m.mNormal.Dot(p) + m.mDistance; }

cVector4 Project(const cVector3& p) { return cVector4(p, 1.0f) * gView.viewProjection; }

bool CameraRefused(const RenderCamera& camera, const char* caller) {
  const char* why = camera.CheckUsable();
  if (!why) return false;
  DebugPrintf("%s: camera refused: %s\n", caller, why);
  return true;
}

// Narrows R's inner rectangle to the mirror's screen bounds; false when the
// mirror misses it.
bool NarrowToMirror(const MirrorRecord& m, RenderCamera& r) {
  // The bounds start inside out, so the first corner sets all four.
  float minX = 9e30f, maxX = -9e30f, minY = 9e30f, maxY = -9e30f;
  for (const cVector3& corner : m.mCorners) {
    const cVector4 clip = Project(corner);
    const float w = clip.w < kMinCornerW ? kMinCornerW : clip.w;
    // Maps the projected range -1 to 1 onto 0 to 1, the fractions in which the inner rectangle is
    // given: 0 becomes 0.5.
    const float sx = (clip.x / w + 1.0f) * 0.5f, sy = (clip.y / w + 1.0f) * 0.5f;
    minX = sx < minX ? sx : minX;
    maxX = sx > maxX ? sx : maxX;
    minY = sy < minY ? sy : minY;
    maxY = sy > maxY ? sy : maxY;
  }
  cRect& inner = r.mInnerRect;
  // Bounds that merely touch the rectangle count as a miss. Corners that project to no number
  // leave the bounds inside out and are refused here as well.
  if (!(minX < inner.x + inner.w && maxX > inner.x && minY < inner.y + inner.h && maxY > inner.y)) return false;
  minX = minX < inner.x ? inner.x : minX;
  maxX = maxX > inner.x + inner.w ? inner.x + inner.w : maxX;
  minY = minY < inner.y ? inner.y : minY;
  maxY = maxY > inner.y + inner.h ? inner.y + inner.h : maxY;
  // An inner range of 0 to 1 and a mirror from 0.25 to 1.5 give x 0.25 and width 0.75.
  inner = cRect(minX, minY, maxX - minX, maxY - minY);
  return true;
}

void Reflect(const MirrorRecord& m, RenderCamera& r) {
  const cVector3& n = m.mNormal;
  // Twice the distance carries the eye through the plane: from 3 in front it moves 6 against the
  // normal and ends 3 behind.
  r.mEye -= n * (2.0f * PlaneValue(m, r.mEye));
  // The rows are directions, so the plane's distance plays no part. The reflection turns the axes'
  // handedness, which is why SetCamera is told about odd levels.
  for (cVector3& row : r.mRotation.row) row -= n * (2.0f * row.Dot(n));
}

// Applies the given operation where the stencil test fails and keeps the stencil otherwise. With
// kCmpNever every covered pixel fails, so the quad changes the stencil and draws nothing.
void StencilPass(uint32_t function, uint32_t reference, uint32_t fail) {
  Renderer::SetStencilEnable(true);
  Renderer::SetStencilRef(reference);
  Renderer::SetStencilFunc(function);
  Renderer::SetStencilOps(fail, Platform::kStencilOpKeep, Platform::kStencilOpKeep);
}

}  // namespace

namespace Renderer {

void SetMirrorListHook(MirrorListHook hook) { gMirrorList = hook; }
void SetWorldEyeHook(WorldEyeHook hook) { gWorldEye = hook; }

bool SetRenderTarget(cTexture* target) {
  Platform::GraphicsDevice* device = Device();
  if (!device) return false;
  if (!target) {
    DebugPrintf("SetRenderTarget: no target\n");
    return false;
  }
  const bool back = target == gRenderer.pBackBufferTexture, front = target == gRenderer.pFrontBufferTexture;
  if (!back && !front && !target->GetDeviceTexture()) {
    DebugPrintf("SetRenderTarget: target '%s' has no device texture\n", target->GetName() ? target->GetName() : "");
    return false;
  }
  // The request is recorded even if the switch fails below; pTarget and the sizes change only on
  // success.
  gView.pRequested = target;

  Platform::Surface* depth = nullptr;
  bool releaseDepth = false;
  cTexture* depthTarget = gRenderer.pDepthTarget;
  if (!depthTarget || depthTarget == gRenderer.pDepthTexture) {
    depth = gRenderer.pDepthSurface;
  } else {
    depth = depthTarget->GetDeviceTexture() ? depthTarget->GetDeviceTexture()->GetSurfaceLevel(0) : nullptr;
    if (depth) {
      // GetSurfaceLevel hands over a reference that has to be given back, while the renderer's own
      // depth surface is only borrowed.
      releaseDepth = true;
    } else {
      // The switch still goes on, with no depth surface.
      ReportDXError(Platform::kResultInvalidCall, "Can't set zed target!");
    }
  }

  Platform::Surface* colour = nullptr;
  uint32_t width, height;
  if (back || front) {
    device->GetBackBuffer(back ? 0 : -1, &colour);
    width = uint32_t(gRenderer.screenWidth);
    height = uint32_t(gRenderer.screenHeight);
  } else {
    colour = target->GetDeviceTexture()->GetSurfaceLevel(0);
    width = target->GetWidth();
    height = target->GetHeight();
  }
  // A missing colour surface takes the same failure path as a refusal by the device.
  const Platform::Result result = colour ? device->SetRenderTarget(colour, depth) : Platform::kResultInvalidCall;
  if (releaseDepth) depth->Release();
  if (Platform::Failed(result)) {
    if (colour) colour->Release();
    DebugPrintf("SetRenderTarget: the device refused the target\n");
    return false;
  }
  // The surface of an off-screen target is held until the next switch.
  if (gView.pTargetSurface) gView.pTargetSurface->Release();
  // The old surface is let go only once the new target is accepted, so a refused switch leaves it
  // held.
  gView.pTargetSurface = nullptr;
  if (back || front) {
    colour->Release();
  } else {
    gView.pTargetSurface = colour;
  }
  gView.pTarget = target;
  gView.targetWidth = width;
  gView.targetHeight = height;
  return true;
}

cTexture* GetRenderTarget() { return gView.pTarget; }

// Takes fractions of the current target. On a target 640 wide, x 0.25 and width 0.5 give left 160,
// right 480 and a viewport 320 wide. The pixel rectangle is stored even without a device, since
// the clears and InsetViewport work from it.
void SetViewportRect(const cRect& r) {
  const float w = float(gView.targetWidth), h = float(gView.targetHeight);
  int32_t* c = gView.clearRect;
  c[0] = int32_t(r.x * w);
  c[1] = int32_t(r.y * h);
  c[2] = int32_t(r.x * w + r.w * w);
  c[3] = int32_t(r.y * h + r.h * h);
  if (!Device()) return;
  Platform::Viewport v;
  v.x = uint32_t(c[0]);
  v.y = uint32_t(c[1]);
  v.width = uint32_t(int32_t(r.w * w));
  v.height = uint32_t(int32_t(r.h * h));
  Device()->SetViewport(v);
}

void SetViewportFromCamera(const RenderCamera& camera) {
  const cRect& o = camera.mOuterRect;
  const cRect& i = camera.mInnerRect;
  // The inner rectangle is relative to the outer one: an outer x and width of 0.5 with an inner x
  // of 0.5 starts at 0.5 + 0.5 * 0.5 = 0.75.
  SetViewportRect(cRect(o.x + o.w * i.x, o.y + o.h * i.y, i.w * o.w, i.h * o.h));
}

void InsetViewport(int32_t p) {
  // The inset is measured from the stored rectangle, not the current viewport, so repeated calls
  // do not add up. That rectangle stays as it is, and later clears still cover the full area.
  const int32_t* c = gView.clearRect;
  const int32_t width = c[2] - c[0] - 2 * p, height = c[3] - c[1] - 2 * p;
  if (!Device()) return;
  // A width of 100 with an inset of 50 leaves 0 and is refused, which keeps the viewport set
  // before.
  if (width <= 0 || height <= 0 || c[0] + p < 0 || c[1] + p < 0) {
    DebugPrintf("InsetViewport: an inset of %d leaves no viewport\n", p);
    return;
  }
  Platform::Viewport v;
  v.x = uint32_t(c[0] + p);
  v.y = uint32_t(c[1] + p);
  v.width = uint32_t(width);
  v.height = uint32_t(height);
  Device()->SetViewport(v);
}

void ClearView(uint32_t flags) {
  if (!Device() || !(flags & 7)) return;
  const Platform::Rect rect{gView.clearRect[0], gView.clearRect[1], gView.clearRect[2], gView.clearRect[3]};
  // Depth is cleared to the far end and the stencil to 0, the value from which the mirror levels
  // count up.
  Device()->Clear(1, &rect, DeviceClearFlags(flags), gView.clearColour, 1.0f, 0);
}

void ClearAlpha(uint8_t alpha) {
  if (!Device()) return;
  const Platform::Rect rect{gView.clearRect[0], gView.clearRect[1], gView.clearRect[2], gView.clearRect[3]};
  Device()->Clear(1, &rect, Platform::kClearTargetA, uint32_t(alpha) << 24, 1.0f, 0);
}

bool SetCamera(const RenderCamera& camera, bool mirrored) {
  // A refused camera leaves the previous one fully in force.
  if (CameraRefused(camera, "SetCamera")) return false;
  gView.camera.Assign(camera);
  gView.mirrored = mirrored ? 1 : 0;
  gView.nearDistance = camera.mNear;
  gView.farDistance = camera.mFar;
  gView.eye = camera.mEye;
  gView.rotation = camera.mRotation;
  gRenderer.sizeFactor = camera.mSizeFactor;
  SetFogFarDistance(camera.mFar);

  const float W = gRenderer.screenWidth, H = gRenderer.screenHeight;
  const cRect& o = camera.mOuterRect;
  // The pixel scales below belong to depths given as a fraction of the far distance, as
  // ScreenToWorld takes them.
  const float focalOverFar = camera.mFocalLength / camera.mFar;
  gView.viewportWidth = W * o.w;
  gView.viewportHeight = H * o.h;
  gView.centreX = (o.w * 0.5f + o.x) * W;
  gView.centreY = (o.h * 0.5f + o.y) * H;
  // With a 640-pixel screen, full outer width, window width 2, focal length 1 and far 100 this is
  // 640 / 2 / 100 = 3.2. The right edge, 320 pixels from the centre, then lies 320 / 3.2 = 100
  // units sideways at the far distance.
  gView.pixelScaleX = W / camera.mWindowWidth * o.w * focalOverFar;
  // Negative because pixel rows count downwards while the camera's up axis points up.
  gView.pixelScaleY = -(o.h / camera.mWindowHeight * H) * focalOverFar;

  const cVector3& right = camera.mRotation.row[0];
  const cVector3& up = camera.mRotation.row[1];
  const cVector3& forward = camera.mRotation.row[2];
  const cVector3& e = camera.mEye;
  // The rotation's rows become columns and the last row moves the eye to the origin, for points
  // multiplied as row vectors.
  const cMatrix44 view{{right.x, up.x, forward.x, 0.0f},
                       {right.y, up.y, forward.y, 0.0f},
                       {right.z, up.z, forward.z, 0.0f},
                       {-e.Dot(right), -e.Dot(up), -e.Dot(forward), 1.0f}};
  // Maps near to depth 0 and far to 1. With near 1 and far 101 it is 1.01: z 1 gives 1.01 - 1.01 =
  // 0, and z 101 gives (102.01 - 1.01) / 101 = 1.
  const float m22 = camera.mFar / (camera.mFar - camera.mNear);
  float m11 = 2.0f * camera.mFocalLength / camera.mWindowHeight;
  if (gView.aspectCorrection && gView.pTarget && gView.pTarget == gRenderer.pBackBufferTexture && W == 640.0f)
    m11 *= 0.9f;
  // The 1 in the third row copies view depth into w, which ViewDepth relies on.
  const cMatrix44 projection{{2.0f * camera.mFocalLength / camera.mWindowWidth, 0.0f, 0.0f, 0.0f},
                             {0.0f, m11, 0.0f, 0.0f},
                             {0.0f, 0.0f, m22, 1.0f},
                             {0.0f, 0.0f, -m22 * camera.mNear, 0.0f}};
  gView.viewProjection = view * projection;
  gView.frustum.Build(camera, mirrored ? 1 : 0);
  return true;
}

void SaveView(SavedView* record) {
  if (!record) return;
  record->mpTarget = gView.pTarget;
  record->mpDepthTarget = gRenderer.pDepthTarget;
  record->mClearColour = gView.clearColour;
  record->mCamera.Assign(gView.camera);
}

void RestoreView(const SavedView* record) {
  if (!record) return;
  // Depth goes first because SetRenderTarget picks its depth surface from the renderer's depth
  // target.
  SetDepthTarget(record->mpDepthTarget);
  if (record->mpTarget) SetRenderTarget(record->mpTarget);
  gView.clearColour = record->mClearColour;
  if (Device()) Device()->SetRenderState(Platform::RenderState::FogColor, gView.clearColour);
  // Needs the restored target's size, so it follows the switch.
  SetViewportFromCamera(record->mCamera);
  if (record->mCamera.mInset) InsetViewport(record->mCamera.mInset);
  // The record holds no mirrored flag, so a restored view is a plain one.
  SetCamera(record->mCamera, false);
}

bool BeginView(const RenderCamera& camera, RenderScene* scene, cTexture* target, uint32_t flags) {
  // Checked before the target or the clear colour changes, so a refusal has no effect.
  if (!Device() || CameraRefused(camera, "BeginView")) return false;
  if (!SetRenderTarget(target)) return false;
  const cARGB& fog = camera.mFogColour;
  // Fog and background share one colour, so distant geometry fades into the cleared area.
  gView.clearColour = PackedColour(fog.a, fog.r, fog.g, fog.b);
  Device()->SetRenderState(Platform::RenderState::FogColor, gView.clearColour);
  SetViewportRect(camera.mOuterRect);
  ClearView(flags);
  // Comes after the clear, so the inset leaves a border in the clear colour around the picture.
  if (camera.mInset) InsetViewport(camera.mInset);
  if ((flags & kViewTellWorldEye) && gWorldEye) gWorldEye(camera.mEye);
  SetupViewAndMirrors(camera, scene, 0, nullptr);
  return true;
}

// Draws the mirrors' reflections first and then this view's own scene. Even levels are plain views
// and odd ones mirrored. At level n the stencil holds n in the pixels where this view may draw.
void SetupViewAndMirrors(const RenderCamera& c, RenderScene* scene, int32_t level, const MirrorRecord* excluded) {
  const bool odd = (level & 1) != 0;
  if (!SetCamera(c, odd)) return;
  const PooledList* list = gMirrorList ? gMirrorList() : nullptr;
  const PooledListNode* mirrors = list ? list->Head() : nullptr;
  // At the deepest level mirrors are no longer followed, but the scene is still drawn.
  if (level < kMaxMirrorLevels) {
    for (const PooledListNode* node = mirrors; node; node = node->mpNext) {
      const MirrorRecord& m = *PayloadOf<const MirrorRecord>(node);
      // Only a mirror facing the eye, with its bounding sphere at least partly in view, is worth a
      // further pass.
      if (!(PlaneValue(m, c.mEye) > 0.0f) || gView.frustum.TestSphere(m.mCentre, m.mRadius, nullptr) == kFrustumOutside)
        continue;
      RenderCamera r;
      r.Assign(c);
      if (!NarrowToMirror(m, r)) continue;
      Reflect(m, r);

      // Raises the stencil by one across the mirror. It reaches level + 1 only where the mirror
      // overlaps the area this view may draw in, so a nested reflection cannot spill out of its
      // parent.
      StencilPass(Platform::kCmpNever, gRenderer.cache.stencilRef, Platform::kStencilOpIncr);
      SetBlendMode(0, kBlendModeDepthOnly);
      DrawMirrorQuad(m, true);
      ::RenderState::DisableAlphaBlend();

      SetupViewAndMirrors(r, scene, level + 1, &m);
      // The recursion has left the reflected camera in gView, and the quads below need this view's
      // matrices.
      SetCamera(c, odd);

      // Blends the mirror's front over its finished reflection, within the marked pixels.
      StencilPass(Platform::kCmpEqual, uint32_t(level + 1), Platform::kStencilOpKeep);
      ::RenderState::EnableAlphaBlend();
      // The reflected scene has written its own depths there, which could otherwise reject the
      // quad.
      SetZFunc(0, Platform::kCmpAlways);
      DrawMirrorQuad(m, false);
      SetZFunc(0, Platform::kCmpLessEqual);
      ::RenderState::DisableAlphaBlend();

      // Takes the mark off again, so the next mirror in the list starts from the same stencil
      // values: at level 0 the pixels go 0, 1, 0.
      StencilPass(Platform::kCmpNever, gRenderer.cache.stencilRef, Platform::kStencilOpDecr);
      SetBlendMode(0, kBlendModeDepthOnly);
      DrawMirrorQuad(m, true);
      ::RenderState::DisableAlphaBlend();
    }
  }

  // The outermost view draws everywhere, a reflected one only where the stencil equals its level.
  if (level == 0) {
    SetStencilEnable(false);
  } else {
    StencilPass(Platform::kCmpEqual, uint32_t(level), Platform::kStencilOpKeep);
  }

  // Set after the mirrors, because each nested call sets the fog for itself.
  gView.fogOn = c.mFog ? 1 : 0;
  if (!c.mFog) {
    DisableFog(0);
    SetFogDistances(1.0f, 2.0f, 1.0f, 1.0f, 0.0f);
  } else {
    SetFogTableMode(c.mFogMode);
    EnableFog(0);
    SetFogDistances(c.mFogStart, c.mFogEnd, c.mFogMin, c.mFogMax, c.mFogDensity);
  }

  for (const PooledListNode* node = mirrors; node; node = node->mpNext) {
    const MirrorRecord& m = *PayloadOf<const MirrorRecord>(node);
    // The mirror being looked through has to be left out: the reflected eye lies behind it, so its
    // back would cover the whole reflection. Mirrors facing the eye were handled above.
    if (&m == excluded || PlaneValue(m, c.mEye) > 0.0f ||
        gView.frustum.TestSphere(m.mCentre, m.mRadius, nullptr) == kFrustumOutside)
      continue;
    DrawMirrorQuad(m, true);
  }

  if (scene) scene->DrawScene(c);
}

// Gives x and y from -1 to 1 across the view and stretches depth from 0 to 1 into -1 to 1. The
// point must not lie at the eye's own depth, where w is 0.
void ProjectToScreen(cVector3* out, float x, float y, float z) {
  if (!out) return;
  const cVector4 clip = Project(cVector3(x, y, z));
  *out = cVector3(clip.x / clip.w, clip.y / clip.w, 2.0f * clip.z / clip.w - 1.0f);
}

float ViewDepth(const cVector3& point, int32_t test) {
  // w is the distance along the view direction, not the straight line to the eye.
  const float w = Project(point).w;
  if (test && (w < gView.nearDistance || w > gView.farDistance)) return kFarAway;
  return w;
}

// depth is a fraction of the far distance: 0 gives the eye itself and 1 a point on the far plane.
void ScreenToWorld(cVector3* out, float px, float py, float depth) {
  if (!out) return;
  const cMatrix33& r = gView.rotation;
  *out = gView.eye + r.row[0] * ((px - gView.centreX) / gView.pixelScaleX * depth) +
         r.row[1] * ((py - gView.centreY) / gView.pixelScaleY * depth) + r.row[2] * (gView.farDistance * depth);
}

void ViewportToWorld(cVector3* out, float x, float y, float z) {
  // On a 640 by 480 screen, x 0 and y 0 give pixel 320, 240; y is turned over because rows count
  // down. A z of 1 becomes depth 0 and -1 becomes depth 1.
  ScreenToWorld(out, (x + 1.0f) * gRenderer.screenWidth * 0.5f, (1.0f - y) * gRenderer.screenHeight * 0.5f,
                (1.0f - z) * 0.5f);
}

void CopyTextureToTarget(cTexture* texture, cTexture* target) {
  if (!SetRenderTarget(target)) return;
  SetViewportRect(cRect(0.0f, 0.0f, 1.0f, 1.0f));
  ClearView(kViewClearColour | kViewClearDepth | kViewClearStencil);
  ::RenderState::EnableAlphaBlend();
  for (uint32_t stage = 0; stage < kStageCount; ++stage) SetTexture(stage, texture);
  // Texel coordinates for textures of the linear formats.
  float uB = 1.0f, vB = 1.0f;
  if (texture && Platform::IsLinearFormat(Platform::Format(texture->GetDeviceFormat()))) {
    uB = float(texture->GetWidth());
    vB = float(texture->GetHeight());
  }
  // Starts at the top left corner and runs 2 right and 2 down, which covers the whole target.
  DrawFilterQuad(-1.0f, 1.0f, 2.0f, -2.0f, 0.0f, 0.0f, uB, vB, 0x80FFFFFFu, -1.0f, false);
}

void DrawMirrorQuad(const MirrorRecord& m, bool back) {
  // Both sides of a mirror are drawn, and a reflected view turns the winding round, so culling
  // would drop quads.
  SetCullMode(Platform::kCullNone);
  // A mirror without a back texture shows its front one, and one with neither is drawn white.
  cTexture* texture = back && m.mpBackTexture ? m.mpBackTexture : m.mpFrontTexture;
  SetTexture(0, texture ? texture : GetWhiteTexture());
  SetViewDirection(GetSunDirection());
  ImmediateSetup::SelectWorld(PixelShaderTable::kSlotDefault);
  ImmediateVertex* v = nullptr;
  uint16_t* indices = DynamicGeometry::Begin(4, &v, 6, nullptr, DynamicGeometry::kDrawIndexedList);
  if (!v || !indices) return;
  for (int k = 0; k < 4; ++k) {
    v[k].mPosition = m.mCorners[k];
    v[k].mNormal = m.mNormal;
    v[k].mColour = m.mColours[k];
    for (auto& uv : v[k].mUV) {
      uv[0] = m.mUV[k][0];
      uv[1] = m.mUV[k][1];
    }
  }
  // Indices count from the start of the vertex buffer, so the quad's are shifted: base 100 gives
  // 100, 101, 102, 102, 103, 100.
  const uint16_t base = uint16_t(DynamicGeometry::GetFirstVertex());
  static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) indices[i] = uint16_t(base + kQuad[i]);
  // Read before Advance moves the position past this quad.
  const uint32_t first = DynamicGeometry::GetFirstIndex();
  DynamicGeometry::Advance(4, 6);
  DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, first, 2);
  DynamicGeometry::NextBuffer();
}

void ComputeMirrorPlane(MirrorRecord* m) {
  if (!m) return;
  cVector3 centre = (m->mCorners[0] + m->mCorners[1] + m->mCorners[2] + m->mCorners[3]) * 0.25f;
  float radius = 0.0f;
  for (const cVector3& corner : m->mCorners) {
    const float d = (corner - centre).Length();
    radius = d > radius ? d : radius;
  }
  // The corner order decides which side reflects: (0,0,0), (1,0,0), (1,1,0) give a normal of
  // (0,0,1). The fourth corner is not used here, so it has to lie in the same plane.
  cVector3 normal = (m->mCorners[1] - m->mCorners[0]).Cross(m->mCorners[2] - m->mCorners[0]);
  normal.Normalise();
  m->mCentre = centre;
  m->mRadius = radius;
  m->mNormal = normal;
  // Chosen so that PlaneValue is zero at corner 0. It needs the normalised normal for its values
  // to be true distances.
  m->mDistance = -normal.Dot(m->mCorners[0]);
}

const RenderCamera& GetCurrentCamera() { return gView.camera; }
const Frustum& GetCurrentFrustum() { return gView.frustum; }
const cMatrix44& GetViewProjection() { return gView.viewProjection; }
bool IsMirroredView() { return gView.mirrored != 0; }
uint32_t GetClearColour() { return gView.clearColour; }
// Takes effect at the next SetCamera, which builds the projection.
void SetAspectCorrection(bool on) { gView.aspectCorrection = on ? 1 : 0; }

}  // namespace Renderer
