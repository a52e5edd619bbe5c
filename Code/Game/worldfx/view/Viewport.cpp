// Viewport: construction, placement, fog, the player and HUD, the frame's
// update and render, and the scene pass. The screen filter is in
// ViewportFilter.cpp.
#include "worldfx/view/Viewport.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "gui/base/Base.h"
#include "gui/display/Display.h"
#include "particles/ParticleManager.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "world/CollisionDebugView.h"
#include "world/ObjectList.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/RenderLists.h"
#include "worldfx/view/SceneSteps.h"
#include "worldfx/view/SkyDomeModels.h"
#include "worldfx/view/SortedDrawList.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

int32_t gCurrentViewportIndex = 0;

// The aspect of a 4:3 screen, used when there is no display manager to ask.
constexpr float kDefaultScreenAspect = 4.0f / 3.0f;

// The renderer's scene interface over the viewport's scene delegate.
class SceneCallback : public RenderScene {
 public:
  // Takes ownership of the delegate, which the destructor deletes.
  explicit SceneCallback(MethodDelegate<void(const RenderCamera&)>* delegate) : mpDelegate(delegate) {}
  ~SceneCallback() override { delete mpDelegate; }
  void DrawScene(const RenderCamera& camera) override {
    if (mpDelegate != nullptr) mpDelegate->Invoke(camera);
  }

 private:
  MethodDelegate<void(const RenderCamera&)>* mpDelegate;
};

float FrameTime() {
  const Stopwatch* clock = Renderer::GetFrameStopwatch();
  return clock != nullptr ? clock->GetDelta() : 0.0f;
}

// False both when the host has no level fog to give and when that fog is switched off.
bool LevelFogOn() {
  LevelFog fog;
  return GetWorldRenderHost().GetLevelFog(&fog) && fog.mEnable != 0;
}

}  // namespace

int32_t GetCurrentViewportIndex() { return gCurrentViewportIndex; }

// Starts with the whole display, from -1 to 1 on both axes, until SetRect places it.
Viewport::Viewport(Player* player, int32_t index) : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), nullptr) {
  mpHalfTarget = new (std::nothrow) cTexture();
  mpQuarterTarget = new (std::nothrow) cTexture();
  mZedOffset = kZedOffset;
  mpPlayer = player;
  mIndex = index;
  // The delegate points back at this viewport, so the callback must not be used after the viewport
  // is gone.
  mpSceneCallback = new (std::nothrow) SceneCallback(MakeDelegate(this, &Viewport::RenderScene));
  SetAvailable(false);
  mTakesUnfocusedInput = 1;
  mAspect = 0.0f;
  mpDirector = new (std::nothrow) cCameraDirector();
  if (mpDirector != nullptr) {
    mpDirector->SetPlayer(player);
    mpDirector->SetViewportRectAll(mRect);
    mpDirector->SetType(cCameraDirector::kTypeFollow);
    if (cFollowCameraGroup* group = mpDirector->GetGroup()) group->SetActiveCamera(cFollowCameraGroup::kChase);
  } else {
    DebugPrintf("Viewport %d: no memory for its camera director; it draws no view\n", static_cast<int>(index));
  }
  // Must follow the director's creation, since ApplyFog does nothing without one.
  ApplyFog();
  CreateFilterTextures();
  mFilterEnabled = 1;
}

Viewport::~Viewport() {
  delete mpDirector;
  delete mpSceneCallback;
  delete mpHalfTarget;
  delete mpQuarterTarget;
  // The lookup texture goes back to the texture manager, while the two targets were made with new
  // here and are deleted directly.
  if (mpLookup != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(mpLookup);
  mpDirector = nullptr;
  mpSceneCallback = nullptr;
  mpHalfTarget = mpQuarterTarget = mpLookup = nullptr;
}

void Viewport::SetRect(const cRect& rect) {
  SetPosition(rect.x, rect.y);
  SetSize(rect.w, rect.h);
  if (mpDirector != nullptr) mpDirector->SetViewportRectAll(rect);
  // Comes last because UpdateAspect reads the rectangle set above.
  UpdateAspect();
}

void Viewport::UpdateAspect() {
  const DisplayManager* display = DisplayManager::Get();
  const float screen = display != nullptr ? display->GetAspectRatio(display->GetAspectMode()) : kDefaultScreenAspect;
  // Mended: a rectangle of height 0 gives the screen's aspect instead of a
  // division by zero.
  mAspect = mRect.h != 0.0f ? screen * (mRect.w / mRect.h) : screen;
  WorldRenderHost& host = GetWorldRenderHost();
  // With two viewports outside mode 9 the scale is 0.5, so an aspect of 8/3 reaches the camera as
  // 4/3; otherwise 0.7 turns 4/3 into about 0.93.
  const float scale = host.GetMultiplayerViewportCount() == 2 && host.GetGameModeId() != kFullScaleGameMode
                          ? kSplitViewScale
                          : kViewScale;
  // Only the current camera gets the aspect, unlike the rectangle, which SetRect gives to all of
  // them.
  cCamera* camera = mpDirector != nullptr ? mpDirector->GetCurrentCamera() : nullptr;
  if (camera == nullptr) return;
  camera->SetAspect(mAspect * scale, scale);
  camera->SetViewportRect(mRect);
}

void Viewport::ApplyFog() {
  if (mpDirector == nullptr) return;
  LevelFog fog;
  // Starts again from the defaults, so nothing a failed call may have written is used.
  if (!GetWorldRenderHost().GetLevelFog(&fog)) fog = LevelFog();
  // The switch is passed on even when fog is off, so cameras that had it on lose it; the other
  // values matter only with fog on.
  mpDirector->SetFogEnableAll(fog.mEnable);
  if (fog.mEnable == 0) return;
  mpDirector->SetFogRangeAll(fog.mStart, fog.mEnd);
  mpDirector->SetFogMinMaxAll(fog.mMinimum, fog.mMaximum);
  mpDirector->SetFogColourAll(fog.mColour.r, fog.mColour.g, fog.mColour.b, fog.mColour.a);
  mpDirector->SetFogDensityAll(fog.mDensity);
}

void Viewport::SetDriver(Player* player) {
  WorldRenderHost& host = GetWorldRenderHost();
  // Unsubscribes before mpPlayer changes, so the HUD is never subscribed for two players through
  // this viewport.
  if (mpPlayer != nullptr && mpHud != nullptr) host.UnsubscribeHud(mpHud);
  mpPlayer = player;
  if (mpPlayer != nullptr && mpHud != nullptr) host.SubscribeHud(mpHud, mpPlayer);
  if (mpDirector != nullptr) mpDirector->SetPlayer(player);
}

bool Viewport::AddHud() {
  // Mended: a second HUD would draw over the first and leave it without an
  // owner's pointer.
  if (mpHud != nullptr) {
    DebugPrintf("Viewport %d: it has its HUD already; no second one made\n", static_cast<int>(mIndex));
    return false;
  }
  WorldRenderHost& host = GetWorldRenderHost();
  cDisplayObject* hud = host.CreateHud(mIndex);
  if (hud == nullptr) {
    DebugPrintf("Viewport %d: no HUD was made\n", static_cast<int>(mIndex));
    return false;
  }
  // Until AddChild succeeds the HUD belongs to this method, which is why the failure path deletes
  // it.
  if (!AddChild(hud, 0)) {
    DebugPrintf("Viewport %d: the HUD could not be added\n", static_cast<int>(mIndex));
    delete hud;
    return false;
  }
  mpHud = hud;
  // A HUD made before any player is bound is subscribed later, by SetDriver.
  if (mpPlayer != nullptr) host.SubscribeHud(mpHud, mpPlayer);
  return true;
}

UpdateResult Viewport::Update(float dt) {
  cDisplayObject::Update(dt);
  // The sky is shared: with several viewports its layers turn once per
  // viewport each frame, as in the game.
  if (SkyDomeModels* sky = GetWorldRenderHost().GetSky()) sky->Update(dt);
  // The cameras stand still while the viewport is not active, although the sky above has already
  // turned.
  if (mDisplayState == ACTIVE && mpDirector != nullptr) mpDirector->UpdateAll(dt);
  return kUpdateNone;
}

void Viewport::Render(const cDisplayContext& context) {
  if (mDisplayState != ACTIVE) return;
  // Set before any drawing, so code called during this render reads the right index.
  gCurrentViewportIndex = mIndex;
  const RenderCamera* camera = mpDirector != nullptr ? mpDirector->GetRenderCamera() : nullptr;
  if (camera != nullptr) {
    const SceneStepArgs args{camera, mIndex, FrameTime()};
    // Runs before BeginView, outside the main view's scene pass.
    RunSceneStep(SceneStep::kImpostorTextures, args);
    // The renderer draws the world through mpSceneCallback, which leads to RenderScene.
    Renderer::BeginView(*camera, mpSceneCallback, Renderer::GetBackBufferTexture(), kViewClearFlags);
    // RenderScene switched the level's fog on; it goes off here so that the vehicle pass, the
    // filter and the HUD start without it.
    if (LevelFogOn()) Renderer::DisableFog();
    if (Player* player = mpDirector->GetPlayer()) GetWorldRenderHost().RenderVehicleAfterPass(player, *camera);
    // After the vehicle's pass, so the filter covers the vehicle too, and before the HUD, which
    // stays unfiltered.
    ApplyScreenFilter(*camera);
  }
  // From here on no camera is needed, so the HUD is drawn even when there is no view.
  if (DisplayManager* display = DisplayManager::Get()) display->ClearTarget(0);
  cDisplayObject::Render(context);
}

void Viewport::RenderScene(const RenderCamera& camera) {
  // The arguments only point at the camera, so a step must not keep them after it returns.
  const SceneStepArgs args{&camera, mIndex, FrameTime()};
  const bool fog = LevelFogOn();

  // Alpha is masked off, so the sky and the halo visibility step leave the target's alpha as it
  // was.
  Renderer::SetColorWriteEnable(kColourWriteRGB);
  GetWorldRenderHost().RenderSky(camera);
  RunSceneStep(SceneStep::kHaloVisibility, args);
  // Must come after the sky, because SkyDomeModels::Render ends by setting fog from the camera's
  // own flag.
  if (fog) {
    Renderer::EnableFog();
    Renderer::SetFogTableMode(0);
  }
  Renderer::SetColorWriteEnable(kColourWriteAll);
  RunSceneStep(SceneStep::kWorldOpaque, args);
  RunSceneStep(SceneStep::kImpostors, args);
  // Draws the opaque meshes now and keeps the translucent entries, sorted for this camera, for
  // DrawTranslucent below. Each view sorts again, so the two calls must stay paired within one
  // pass.
  if (GetSortedDrawList() != nullptr) GetSortedDrawList()->SortAndDraw(false, true);
  ObjectList::RenderAll();
  Renderer::SetColorWriteEnable(kColourWriteRGB);
  RunSceneStep(SceneStep::kWorldEffects, args);
  // This alpha reference holds for all steps down to the weather; kDefaultAlphaRef is set again
  // before the debug drawing.
  Renderer::SetAlphaRef(kTranslucentAlphaRef);
  RunSceneStep(SceneStep::kWorldTranslucent, args);
  RunSceneStep(SceneStep::kImpostorBillboards, args);
  // Blended meshes come after the opaque world and the impostors, so they blend over what is
  // already in the target.
  if (GetSortedDrawList() != nullptr) GetSortedDrawList()->DrawTranslucent();
  Renderer::SetColorWriteEnable(kColourWriteAll);
  RunSceneStep(SceneStep::kWorldTranslucentLate, args);
  RunSceneStep(SceneStep::kHaloReflections, args);
  RenderRiderBlood(camera);
  RunSceneStep(SceneStep::kWater, args);
  RunSceneStep(SceneStep::kLensDroplets, args);
  RunSceneStep(SceneStep::kDroplets, args);
  RunSceneStep(SceneStep::kMeshBatches, args);
  RunSceneStep(SceneStep::kBlobShadows, args);
  RunSceneStep(SceneStep::kTrails, args);
  RunSceneStep(SceneStep::kDistortion, args);
  RunSceneStep(SceneStep::kHaloFlares, args);
  // The eye of the view being drawn is the centre, so a mirror view selects its particles around
  // its own eye.
  if (ParticleManager* particles = ParticleManager::GetInstance()) particles->Render(camera.mEye, kParticleRadius);
  RunSceneStep(SceneStep::kWeather, args);
  Renderer::SetAlphaRef(kDefaultAlphaRef);
  if (GetRenderCollisionInfo()) ObjectList::RenderPhysicalList();
  RunSceneStep(SceneStep::kDebugDraws, args);
}

void Viewport::RenderRiderBlood(const RenderCamera& camera) {
  // Builds its own arguments, so it can also be called outside RenderScene with just a camera.
  RunSceneStep(SceneStep::kRiderBlood, SceneStepArgs{&camera, mIndex, FrameTime()});
}
