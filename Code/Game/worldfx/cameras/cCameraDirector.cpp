// cCameraDirector: the camera slots, the type switch and the broadcasts.
#include "worldfx/cameras/cCameraDirector.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "worldfx/cameras/CameraHost.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCamera.h"

// Owns one camera per type and decides which one is shown. SetType hands the view from the current
// camera to the next, while updates, viewport and fog go to every camera present, so a hidden one
// is up to date when it is switched in. A slot stays null when its allocation fails, so the loops
// and lookups test for null.
cCameraDirector::cCameraDirector() {
  for (cCamera*& camera : mpCameras) camera = nullptr;
  mpGroup = new (std::nothrow) cFollowCameraGroup(this);
  // The slot owns the group; mpGroup is a second pointer to it, which the destructor clears
  // without deleting.
  mpCameras[kTypeFollow] = mpGroup;
  mpCameras[kTypeFree] = new (std::nothrow) cFreeCamera(this);
  mpCameras[kTypeGlobalPose] = new (std::nothrow) cGlobalPoseCamera(this);
  mpCameras[kTypeScripted] = new (std::nothrow) cScriptedCamera(this);
  mpCameras[kTypeParticleEditor] = new (std::nothrow) cParticleEditorCamera(this);
  // Set before SetType, which reads the current type to find the outgoing camera.
  mCurrentType = kTypeNone;
  mPreviousType = kTypeNone;
  CameraHost& host = GetCameraHost();
  // In these two states SetType would refuse the free camera, so the director starts with no type
  // selected.
  if (host.GetReplayState() != CameraHost::kReplayPlayback &&
      host.GetInGameSubState() != CameraHost::kSubStateStoppedForEnding)
    SetType(kTypeFree);
  mMaxCameraHeight = kNoMaxHeight;
}

cCameraDirector::~cCameraDirector() {
  for (cCamera*& camera : mpCameras) {
    delete camera;
    camera = nullptr;
  }
  mpGroup = nullptr;
}

VehiclePlayer* cCameraDirector::GetFollowedPlayer() const {
  // Looked up on each call, not cached, so the result follows the host's present state.
  return mpPlayer != nullptr ? GetCameraHost().GetVehiclePlayer(mpPlayer) : nullptr;
}

void cCameraDirector::SetPlayer(Player* player) {
  mpPlayer = player;
  // The cameras may still hold state from the last player, so each one is told to take over from
  // itself, which resets it.
  ResetAll();
}

void cCameraDirector::SetType(int32_t type) {
  // Mended: a type outside the five slots would index past them.
  if (type < 0 || type >= kCameraCount) {
    DebugPrintf("cCameraDirector: camera type %d is not one of 0 to %d; ignored\n", static_cast<int>(type),
                kCameraCount - 1);
    return;
  }
  CameraHost& host = GetCameraHost();
  if (host.GetReplayState() == CameraHost::kReplayPlayback) return;
  if (host.GetInGameSubState() == CameraHost::kSubStateStoppedForEnding && type != kTypeGlobalPose) return;
  // Mended: the effects are reset only when the level has a manager.
  if (host.HasEffectsManager()) host.ResetEffectsManager();
  // Recorded even when the type is unchanged: going from free to follow leaves free here, and
  // asking for follow again leaves follow.
  mPreviousType = mCurrentType;
  // Must be fetched before mCurrentType changes, because GetCurrentCamera looks it up by that
  // type.
  cCamera* previous = GetCurrentCamera();
  cCamera* next = mpCameras[type];
  if (type != mCurrentType) {
    if (previous != nullptr) previous->SetActive(0);
    if (next != nullptr) next->SetActive(1);
  }
  if (type != mCurrentType)
    DebugTrace("cCameraDirector: camera type %d shown (was %d)\n", static_cast<int>(type),
               static_cast<int>(mCurrentType));
  // Stored before TakeOver, so a camera that asks the director during the handover sees the new
  // type. It is stored even if the slot is null, and GetRenderCamera then returns null.
  mCurrentType = type;
  // When the type is unchanged, previous and next are the same camera, so this call resets it.
  if (next != nullptr) next->TakeOver(previous);
}

void cCameraDirector::ResetAll() {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->TakeOver(camera);
}

cCamera* cCameraDirector::GetCamera(int32_t type) const {
  return type >= 0 && type < kCameraCount ? mpCameras[type] : nullptr;
}

cCamera* cCameraDirector::GetCurrentCamera() const { return GetCamera(mCurrentType); }

RenderCamera* cCameraDirector::GetRenderCamera() const {
  const cCamera* camera = GetCurrentCamera();
  return camera != nullptr ? camera->GetRenderCamera() : nullptr;
}

void cCameraDirector::SetViewportRectAll(const cRect& rect) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetViewportRect(rect);
}

// Runs in slot order with the same dt for shown and hidden cameras alike.
void cCameraDirector::UpdateAll(float dt) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->Update(dt);
}

void cCameraDirector::SetFogEnableAll(int32_t enable) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetFogEnable(enable);
}

void cCameraDirector::SetFogRangeAll(float start, float end) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetFogRange(start, end);
}

void cCameraDirector::SetFogColourAll(float r, float g, float b, float a) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetFogColour(r, g, b, a);
}

void cCameraDirector::SetFogMinMaxAll(float minimum, float maximum) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetFogMinMax(minimum, maximum);
}

void cCameraDirector::SetFogDensityAll(float density) {
  for (cCamera* camera : mpCameras)
    if (camera != nullptr) camera->SetFogDensity(density);
}
