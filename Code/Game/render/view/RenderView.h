// Views: one camera drawn into one target (the back buffer, the front buffer
// or an off-screen texture). BeginView binds the target with its depth
// surface, turns the camera's rectangle into the device viewport, clears,
// makes the camera current (view and projection, frustum, fog) and draws the
// level's mirrors as reflected views nested up to four deep, each landing
// only on its mirror's stencil pixels, before handing the camera to the
// scene.
//
// Rules:
// - A camera that cannot be made current (RenderCamera::CheckUsable) is
//   refused with a message and the previous camera stays current; BeginView
//   then draws nothing.
// - The current camera, matrix and frustum stay valid until the next
//   SetCamera; SetupViewAndMirrors always leaves the outer camera current.
// - The level's mirror list and the world's eye operation belong to world
//   rendering, which installs them as hooks; without them there are no
//   mirrors and nobody is told the eye.
// - Stencil increments and decrements wrap, as the device's do.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cMatrix44.h"
#include "Kiln/cRect.h"
#include "Kiln/cVector.h"
#include "render/camera/Camera.h"

class cTexture;

// One mirror of the level's list (the fields the renderer reads, in order).
// The plane value of a point p is normal . p + distance; a camera is in
// front when the value at its eye is above 0.
struct MirrorRecord {
  float mRadius;
  cVector3 mCentre;
  cTexture* mpFrontTexture;  // either may be null
  cTexture* mpBackTexture;
  cVector3 mCorners[4];
  float mUV[4][2];
  uint32_t mColours[4];  // ARGB
  cVector3 mNormal;
  float mDistance;
};

// Draws the scene of a view for the camera made current.
class RenderScene {
 public:
  virtual ~RenderScene() = default;
  virtual void DrawScene(const RenderCamera& camera) = 0;
};

// What SaveView keeps.
struct SavedView {
  cTexture* mpTarget;
  cTexture* mpDepthTarget;
  uint32_t mClearColour;
  RenderCamera mCamera;
};

// The level's mirror list: a pooled list whose payloads are MirrorRecord
// pointers, walked from the head.
using MirrorListHook = const PooledList* (*)();
using WorldEyeHook = void (*)(const cVector3& eye);

namespace Renderer {

// Clear flags of BeginView and ClearView.
constexpr uint32_t kViewClearColour = 1;
constexpr uint32_t kViewClearDepth = 2;
constexpr uint32_t kViewClearStencil = 4;
constexpr uint32_t kViewTellWorldEye = 8;
// Reflections nest at most this deep.
constexpr int32_t kMaxMirrorLevels = 4;
// ViewDepth's answer for a point outside the near and far distances.
constexpr float kFarAway = 9e30f;

void SetMirrorListHook(MirrorListHook hook);
void SetWorldEyeHook(WorldEyeHook hook);

// One complete view: target, clear colour (the camera's fog colour, also the
// device fog colour), viewport, clears, inset, the world's eye, mirrors and
// scene. False when the camera or the target was refused.
bool BeginView(const RenderCamera& camera, RenderScene* scene, cTexture* target, uint32_t flags);
// The back- and front-buffer records select the device's own buffers. False
// (nothing changed) for a target that cannot be drawn into.
bool SetRenderTarget(cTexture* target);
cTexture* GetRenderTarget();
// Fractions 0-1 of the current target.
void SetViewportRect(const cRect& rect);
// The outer rectangle composed with the inner one.
void SetViewportFromCamera(const RenderCamera& camera);
// The device viewport is the clear rectangle shrunk by pixels on each side.
void InsetViewport(int32_t pixels);
void ClearView(uint32_t flags);
// The alpha channel of the current target within the clear rectangle; colour,
// depth and stencil stay.
void ClearAlpha(uint8_t alpha);
// Makes the camera current; false (and the previous one kept) when refused.
bool SetCamera(const RenderCamera& camera, bool mirrored);
void SaveView(SavedView* record);
void RestoreView(const SavedView* record);
void SetupViewAndMirrors(const RenderCamera& camera, RenderScene* scene, int32_t level, const MirrorRecord* excluded);

// (x/w, y/w, 2 z/w - 1) of the point through the view-projection.
void ProjectToScreen(cVector3* out, float x, float y, float z);
// The point's depth along the view axis; with test set, kFarAway before the
// near or beyond the far distance.
float ViewDepth(const cVector3& point, int32_t test);
void ScreenToWorld(cVector3* out, float pixelX, float pixelY, float depth);
// x, y and z in -1 to 1.
void ViewportToWorld(cVector3* out, float x, float y, float z);
void CopyTextureToTarget(cTexture* texture, cTexture* target);
void DrawMirrorQuad(const MirrorRecord& mirror, bool back);
// Centre, radius and plane of a mirror from its four corners.
void ComputeMirrorPlane(MirrorRecord* mirror);

// The current view.
const RenderCamera& GetCurrentCamera();
const Frustum& GetCurrentFrustum();
const cMatrix44& GetViewProjection();
bool IsMirroredView();
uint32_t GetClearColour();
// The 0.9 vertical scale of 640-wide back-buffer views (impostor passes
// switch it off around their views).
void SetAspectCorrection(bool on);

}  // namespace Renderer
