// The follow camera group, the rider-eye and bail cameras, and the free,
// scripted, global-pose and particle-editor cameras.
#include "worldfx/cameras/CameraKinds.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cQuat.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/sim/cSimWorld.h"
#include "render/camera/Camera.h"
#include "vehicles/VehiclePlayer.h"
#include "worldfx/cameras/CameraHost.h"
#include "worldfx/cameras/CameraTools.h"
#include "worldfx/cameras/FollowCamera.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace {

// Turns player, pad, script, shared-pose or editor input into an eye, a rotation and sometimes a
// lens in each camera's render camera. The follow group owns three member cameras, updates them
// all each frame and borrows the render camera of the one it shows. Hidden rider-eye and bail
// members copy the director's current view, so a switch starts from what was on screen. Bail
// cameras also share file-level state for time scale and pad use. Followed players come through
// the installed CameraHost, and without one the rider-eye and bail cameras leave their view alone.
const cVector3 kUp(0.0f, 1.0f, 0.0f);
const cVector3 kZero(0.0f, 0.0f, 0.0f);

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A zero vector comes back as zero instead of dividing by zero, so callers can test
// LengthSquared() afterwards to learn that an axis could not be formed.
cVector3 NormalisedOrSame(const cVector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

// Null without a director, without a player, or when the host knows no vehicle for that player.
// The default host answers null, so callers must test the result.
VehiclePlayer* FollowedPlayer(const cCamera& camera) {
  const cCameraDirector* director = camera.GetDirector();
  if (director == nullptr || director->GetPlayer() == nullptr) return nullptr;
  return GetCameraHost().GetVehiclePlayer(director->GetPlayer());
}

// The director shows the group and the group shows that member.
bool IsMemberShown(const cCamera& camera, int32_t member) {
  const cCameraDirector* director = camera.GetDirector();
  if (director == nullptr || director->GetType() != cCameraDirector::kTypeFollow) return false;
  const cFollowCameraGroup* group = director->GetGroup();
  return group != nullptr && group->GetActiveCamera() == member;
}

// Copies the director's current view into this camera.
const cCamera* CopyCurrentView(cCamera& camera, bool withLens) {
  const cCameraDirector* director = camera.GetDirector();
  const cCamera* current = director != nullptr ? director->GetCurrentCamera() : nullptr;
  RenderCamera* mine = camera.GetRenderCamera();
  // The current camera may already use this render camera, as the group does with its shown
  // member's; then there is nothing to copy. The current camera is still returned, and may be
  // null.
  if (!HasRenderCamera(current) || mine == nullptr || current->GetRenderCamera() == mine) return current;
  mine->mEye = current->GetRenderCamera()->mEye;
  mine->mRotation = current->GetRenderCamera()->mRotation;
  // The bail camera takes the lens too, because it eases the field of view on from there. The
  // rider-eye camera keeps its own.
  if (withLens) mine->mFocalLength = current->GetRenderCamera()->mFocalLength;
  return current;
}

// The bail cameras' shared state.
float gPreviousTimeScale = 0.0f;
// Until this is set, the first bail update takes the present time scale as the previous one, so
// their ratio is 1 and nothing brakes.
bool gbHavePreviousTimeScale = false;
// Written by Integrate and read by CheckView, which leaves the eye where it is while the player
// steers.
bool gbPadMoving = false;
// Off while CheckView runs its settling steps, so that held pad input is not applied hundreds of
// times in one frame.
bool gbPadControl = true;

// Read when a particle-editor camera runs Init. Changing it later neither makes nor removes an
// existing camera's editor.
bool gbParticleEditorMode = false;

}  // namespace

// ---- The group ----

cFollowCameraGroup::cFollowCameraGroup(cCameraDirector* director) : cCamera(director, false) {
  cFollowCameraGroup::Init();
}

cFollowCameraGroup::~cFollowCameraGroup() { cFollowCameraGroup::Release(); }

// May run again: members that exist are kept as they are and just the missing ones are made, but
// the shown index goes back to kChase.
void cFollowCameraGroup::Init() {
  cCamera::Init();
  if (mpMembers[0] == nullptr) mpMembers[0] = new (std::nothrow) cFollowCamera(GetDirector());
  if (mpMembers[1] == nullptr) mpMembers[1] = new (std::nothrow) cRiderEyeCamera(GetDirector());
  if (mpMembers[2] == nullptr) mpMembers[2] = new (std::nothrow) cBailCamera(GetDirector());
  // During playback a new group starts with member 0 all the same.
  mActiveMember = kChase;
  // The group was constructed without a render camera of its own and borrows a member's. A failed
  // allocation leaves a null member, which the other methods allow for.
  UseRenderCamera(mpMembers[0] != nullptr ? mpMembers[0]->GetRenderCamera() : nullptr);
}

// Each pointer is cleared after its delete, so the destructor's call after an explicit Release
// finds no members left to free.
void cFollowCameraGroup::Release() {
  for (cCamera*& member : mpMembers) {
    if (member != nullptr) member->Release();
    delete member;
    member = nullptr;
  }
  cCamera::Release();
}

// Null both for an index out of range and for a member that could not be allocated.
cCamera* cFollowCameraGroup::GetMember(int32_t index) const {
  return index >= 0 && index < kMemberCount ? mpMembers[index] : nullptr;
}

// The casts in these two getters are unchecked and rely on Init putting a cFollowCamera in slot
// kChase and a cBailCamera in slot kBail. Keep the constants and Init in step.
cFollowCamera* cFollowCameraGroup::GetFollowCamera() const { return static_cast<cFollowCamera*>(mpMembers[kChase]); }
cBailCamera* cFollowCameraGroup::GetBailCamera() const { return static_cast<cBailCamera*>(mpMembers[kBail]); }

void cFollowCameraGroup::SetViewportRect(const cRect& rect) {
  cCamera::SetViewportRect(rect);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetViewportRect(rect);
}

// Hidden members take the previous view over as well, not just the shown one.
void cFollowCameraGroup::TakeOver(cCamera* previous) {
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->TakeOver(previous);
}

void cFollowCameraGroup::SetAspect(float width, float height) {
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetAspect(width, height);
}

void cFollowCameraGroup::SetFogEnable(int32_t enable) {
  cCamera::SetFogEnable(enable);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetFogEnable(enable);
}

void cFollowCameraGroup::SetFogRange(float start, float end) {
  cCamera::SetFogRange(start, end);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetFogRange(start, end);
}

void cFollowCameraGroup::SetFogColour(float r, float g, float b, float a) {
  cCamera::SetFogColour(r, g, b, a);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetFogColour(r, g, b, a);
}

void cFollowCameraGroup::SetFogMinMax(float minimum, float maximum) {
  cCamera::SetFogMinMax(minimum, maximum);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetFogMinMax(minimum, maximum);
}

void cFollowCameraGroup::SetFogDensity(float density) {
  cCamera::SetFogDensity(density);
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->SetFogDensity(density);
}

// Hidden members are updated too, which is how they keep up with the view on screen. They run in
// slot order, so a hidden member ahead of the shown one copies the view from before this frame's
// update.
void cFollowCameraGroup::Update(float dt) {
  for (cCamera* member : mpMembers)
    if (member != nullptr) member->Update(dt);
}

// The velocity belongs to the shown member. A hidden bail camera reads it through the director's
// current camera to inherit its motion.
const cVector3* cFollowCameraGroup::GetVelocity() {
  cCamera* member = GetMember(mActiveMember);
  return member != nullptr ? member->GetVelocity() : cCamera::GetVelocity();
}

// Passed to the shown member alone; the hidden ones are not told.
void cFollowCameraGroup::SetActive(int32_t active) {
  cCamera::SetActive(active);
  if (cCamera* member = GetMember(mActiveMember)) member->SetActive(active);
}

bool cFollowCameraGroup::SetActiveCamera(int32_t index) {
  // During playback the caller cannot change the view: the index stays as it was and the call
  // reports false.
  if (GetCameraHost().GetReplayState() == CameraHost::kReplayPlayback) return false;
  // Mended: an index outside the members is refused rather than stored, so
  // that SetActive and GetVelocity never index past them.
  if (index < 0 || index >= kMemberCount) {
    DebugPrintf("cFollowCameraGroup: camera %d is not one of 0 to %d; ignored\n", static_cast<int>(index),
                kMemberCount - 1);
    return false;
  }
  if (index != mActiveMember)
    DebugTrace("cFollowCameraGroup: camera %d shown (was %d)\n", static_cast<int>(index),
               static_cast<int>(mActiveMember));
  // Neither the old nor the new member gets a SetActive call here. The rider-eye camera notices in
  // its next Update that it is no longer shown and gives the rider back then.
  mActiveMember = index;
  if (mpMembers[index] != nullptr) UseRenderCamera(mpMembers[index]->GetRenderCamera());
  return true;
}

// ---- The rider-eye camera ----

cRiderEyeCamera::cRiderEyeCamera(cCameraDirector* director) : cCamera(director, true) { cRiderEyeCamera::Init(); }

void cRiderEyeCamera::Init() {
  cCamera::Init();
  mbRiderHidden = 0;
  mSavedVisibility = 1;
  mLookX = mLookY = 0.0f;
  mEyeVelocity = kZero;
  mOrientationVelocity = cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

// Shown or left, the eye starts afresh from the rider's head.
void cRiderEyeCamera::SetActive(int32_t active) {
  DebugTrace("Rider-eye camera: %s\n", active != 0 ? "taken up" : "left");
  Init();
}

// While shown, eases the eye and the rotation towards the rider's own view, turned by the look
// actions. While hidden, restores the rider's visibility if it had taken it away, then follows the
// current view.
void cRiderEyeCamera::Update(float dt) {
  VehiclePlayer* player = FollowedPlayer(*this);
  RenderCamera* camera = GetRenderCamera();
  if (player == nullptr || camera == nullptr) return;
  if (IsMemberShown(*this, cFollowCameraGroup::kRiderEye)) {
    CameraVehicleView view;
    if (!player->GetCameraVehicleView(view)) return;
    const float a15 = player->GetDriverAction(15);
    const float a16 = player->GetDriverAction(16);
    // Action 15 wins over 14 and counts double with its sign turned: at 0.5 it gives x = -1, a
    // pitch target of -45 degrees. Action 16 wins over 17 in the same way, but undoubled.
    const float x = a15 > 0.0f ? -2.0f * a15 : player->GetDriverAction(14);
    const float y = a16 > 0.0f ? -a16 : player->GetDriverAction(17);
    // Moves a share dt * kLookRate of the remaining way, so the look drifts back to the centre
    // once the actions return to 0. The share must not exceed 1, or the look overshoots.
    mLookX += (x - mLookX) * dt * kLookRate;
    mLookY += (y - mLookY) * dt * kLookRate;
    // A look value of 1 means 162 degrees of yaw or 45 degrees of pitch. mLookY drives the yaw and
    // mLookX the pitch.
    const float yaw = mLookY * 2.8274333f;
    const float pitch = mLookX * 0.7853982f;
    cMatrix33 target = view.mOrientation;
    {
      // Both old rows are copied first because each new row needs the two of them. This turns the
      // view about its up row.
      const cVector3 right = target.row[0], forward = target.row[2];
      target.row[0] = right * std::cos(yaw) - forward * std::sin(yaw);
      target.row[2] = forward * std::cos(yaw) + right * std::sin(yaw);
    }
    {
      // The pitch comes second and turns about the right row the yaw has already moved, so up and
      // down stay relative to where the rider is looking.
      const cVector3 up = target.row[1], forward = target.row[2];
      target.row[1] = up * std::cos(pitch) - forward * std::sin(pitch);
      target.row[2] = forward * std::cos(pitch) + up * std::sin(pitch);
    }
    // The offset is in the rider's axes: 1.5 up and 0.3 back. It uses the unturned orientation, so
    // looking around does not swing the eye about.
    const cVector3 targetEye = view.mPosition + cVector3(0.0f, 1.5f, -0.3f) * view.mOrientation;
    SmoothCD(camera->mEye, mEyeVelocity, dt, targetEye, kEyeTimescale);
    cMatrix33 orientation = camera->mRotation;
    SmoothCD(orientation, mOrientationVelocity, dt, target, kTurnTimescale);
    // A blended matrix need not have unit, perpendicular rows. The forward row is kept, up is made
    // from forward and the old right, and right is made again from those two.
    const cVector3 forward = NormalisedOrSame(orientation.row[2]);
    const cVector3 up = NormalisedOrSame(forward.Cross(orientation.row[0]));
    const cVector3 right = NormalisedOrSame(up.Cross(forward));
    // If the blend collapsed and an axis came out zero, the last good rotation stays.
    if (right.LengthSquared() > 0.0f && up.LengthSquared() > 0.0f) camera->mRotation = cMatrix33(right, up, forward);
    // The rider stays visible while the eye is still flying in and is hidden once it comes within
    // 1 unit of its goal. The flag makes this happen once per showing.
    if (!mbRiderHidden && (camera->mEye - targetEye).Length() < 1.0f) {
      const cCameraDirector* director = GetDirector();
      // The present visibility is read just when the director came from the follow type. Otherwise
      // the value 1 from Init stands, and the rider is shown again on leaving.
      if (director != nullptr && director->GetPreviousType() == cCameraDirector::kTypeFollow)
        mSavedVisibility = player->IsRiderVisible() ? 1 : 0;
      if (mSavedVisibility != 0) player->SetRiderVisible(false);
      mbRiderHidden = 1;
    }
    return;
  }
  // A rider who was already invisible stays so. Init clears the flag, so the rider is given back
  // once, not on each hidden frame.
  if (mbRiderHidden) {
    if (mSavedVisibility != 0) player->SetRiderVisible(true);
    Init();
  }
  CopyCurrentView(*this, false);
}

// ---- The bail camera ----

cBailCamera::cBailCamera(cCameraDirector* director) : cCamera(director, true) { cBailCamera::Init(); }

// Clears what outlives a single bail camera, so that an old time scale or pad state does not reach
// the next one.
void cBailCamera::ResetSharedState() {
  gPreviousTimeScale = 0.0f;
  gbHavePreviousTimeScale = false;
  gbPadMoving = false;
  gbPadControl = true;
}

void cBailCamera::Init() {
  cCamera::Init();
  mTurnBlendStart = 0.1f;
  mDampingBase = 0.97f;
  mRadiusStart = 1.0f;
  mRadiusEnd = 2.0f;
  mRadiusBlendTime = 1.0f;
  mMinDistance = 4.0f;
  mMaxDistance = 7.0f;
  mSpringStrength = 10.0f;
  mPadStrength = 25.0f;
  mVelocity = kZero;
  mElapsed = 0.0f;
  mBlockedTime = 0.0f;
  mFieldOfView = 0.8f;
  mFieldOfViewVelocity = 0.0f;
  mTargetPoint = mTargetVelocity = kZero;
}

VehiclePlayer* cBailCamera::GetFollowedPlayer() const { return FollowedPlayer(*this); }

// While shown, runs target, movement, sight check and aim once per simulation substep. While
// hidden, keeps its whole state matched to the current view, ready to be shown without a jump.
void cBailCamera::Update(float dt) {
  // A pause freezes the camera completely; even the remembered time scale stays for the first
  // frame after it.
  if (GetCameraHost().GetInGameSubState() == CameraHost::kSubStatePaused) return;
  VehiclePlayer* player = GetFollowedPlayer();
  RenderCamera* camera = GetRenderCamera();
  if (player == nullptr || camera == nullptr) return;
  cSimWorld* world = GetSimWorld();
  // Without a world, the frame is one step of dt, or none when dt is 0. With one, the world
  // supplies the number of steps and their length.
  float step = dt;
  uint32_t n = dt > 0.0f ? 1 : 0;
  float s = 1.0f;
  if (world != nullptr) {
    s = world->GetTimeScale();
    n = world->GetSubstepCount(&step, dt, 0);
  }
  if (!gbHavePreviousTimeScale) {
    gPreviousTimeScale = s;
    gbHavePreviousTimeScale = true;
  }
  if (IsMemberShown(*this, cFollowCameraGroup::kBail)) {
    // The restarted replay may begin with the rider on the bike, and the old crash spot would be
    // the wrong place to watch from.
    if (GetCameraHost().HasReplayRestarted() && !player->IsRiderRagdollActive()) PlaceBehindRider(*player);
    // Slow motion brakes the camera at once.
    if (gPreviousTimeScale > 1e-6f) mVelocity *= Clamp(s / gPreviousTimeScale, 0.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i) {
      if (player->IsRiderRagdollActive()) {
        cVector3 position, up;
        // If no pose can be had, the last target point stays. While bailing, the target eases
        // after the rider's position; otherwise it sits at once on a point offset by the rider's
        // up vector.
        if (player->GetRiderPose(position, up)) {
          if (!player->IsRiderBailing())
            mTargetPoint = position + up;
          else
            SmoothCD(mTargetPoint, mTargetVelocity, dt * s, position, 0.1f);
        }
      } else if (GetCameraHost().GetReplayState() == CameraHost::kReplayPlayback) {
        // A replay shows the ride before the crash too: the camera follows
        // the rider on the bike rather than the spot of the last crash.
        cVector3 position(0.0f, 0.0f, 0.0f);
        cMatrix33 orientation({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        if (player->GetRiderAnchor(position, orientation)) mTargetPoint = position + kUp;
      }
      // The order matters: Integrate moves the eye, CheckView may move it again, and Aim then
      // turns towards the target from its final place. mElapsed grows last, so the first step uses
      // the starting radius and turn weight.
      Integrate(step);
      CheckView(step);
      Aim(step);
      mElapsed += step;
    }
    // Once per frame, not per substep: the lens eases from whatever was copied while hidden to
    // 0.8.
    SmoothCD(mFieldOfView, mFieldOfViewVelocity, dt, 0.8f, 0.5f);
    camera->mFocalLength = mFieldOfView;
  } else {
    const cCamera* current = CopyCurrentView(*this, true);
    // Copying its own velocity would be pointless, and there may be no current camera at all.
    if (current != nullptr && current != this) {
      cCamera* source = const_cast<cCamera*>(current);
      mVelocity = *source->GetVelocity();
    }
    // Held at zero while hidden, so the growing radius and turn weight start counting at the
    // moment the camera is shown.
    mElapsed = 0.0f;
    mBlockedTime = 0.0f;
    mFieldOfViewVelocity = 0.0f;
    mFieldOfView = camera->mFocalLength;
    // One unit ahead of the eye on the current line of sight, so the first aim starts from the
    // direction already on screen.
    mTargetPoint = camera->mEye + camera->mRotation.row[2];
    mTargetVelocity = mVelocity;
  }
  // Remembered in both branches for the next frame's brake. A drop from 1 to 0.25 leaves a quarter
  // of the velocity; going back up gives a ratio of 4, clamped to 1, so no speed is added.
  gPreviousTimeScale = s;
}

// Moves the eye by one step: pad push, height limit, collision, then distance springs and damping
// for the next step. It does nothing unless the rider's ragdoll is active or a replay is playing.
void cBailCamera::Integrate(float step) {
  VehiclePlayer* player = GetFollowedPlayer();
  RenderCamera* camera = GetRenderCamera();
  // The replay's ride before the crash is followed too, with the rider on the bike.
  const bool playback = GetCameraHost().GetReplayState() == CameraHost::kReplayPlayback;
  if (player == nullptr || camera == nullptr || !(player->IsRiderRagdollActive() || playback)) return;
  if (gbPadControl) {
    if (GetCameraHost().GetReplayState() == CameraHost::kReplayPlayback) player->ResetDriver();
    const float u = player->GetDriverAction(14) - player->GetDriverAction(15);
    const float v = player->GetDriverAction(17) - player->GetDriverAction(16);
    // Input of 0.1 or less does not count as steering, so a slightly off-centre stick cannot hold
    // CheckView off.
    gbPadMoving = std::fabs(v) > 0.1f || std::fabs(u) > 0.1f;
    if (gbPadMoving) {
      const cMatrix33& r = camera->mRotation;
      // u pushes equally along the camera's up and forward rows, v along its right row. With u = 1
      // and a step of 0.02 s, each of the first two gains 0.5 * 25 * 0.02 = 0.25.
      mVelocity += ((r.row[1] + r.row[2]) * (0.5f * u) + r.row[0] * v) * (mPadStrength * step);
    }
    player->SetCameraMoving(gbPadMoving);
  }
  cVector3 candidate = camera->mEye + mVelocity * step;
  const float maxHeight =
      GetDirector() != nullptr ? GetDirector()->GetMaxCameraHeight() : cCameraDirector::kNoMaxHeight;
  // Comes down by at most 0.5 per step: an eye 2 above the limit ends 1.5 above it, while one 0.3
  // above lands exactly on it.
  if (candidate.y > maxHeight) {
    const float excess = candidate.y - maxHeight;
    candidate.y -= excess < 0.5f ? excess : 0.5f;
  }
  // Taken again from the limited move, so speed into the height limit does not build up. The test
  // avoids dividing by a zero step.
  if (step > 0.0f) mVelocity = (candidate - camera->mEye) * (1.0f / step);
  // Grows from 1 to 2 over the first second, so it is 1.5 after half a second. A camera that
  // starts close to a wall is not thrown out by the full radius at once.
  const float radius = mRadiusStart + (mRadiusEnd - mRadiusStart) * Clamp(mElapsed / mRadiusBlendTime, 0.0f, 1.0f);
  cVector3 swept;
  // Also removes from mVelocity what points along the contact normals.
  Sweep(&swept, radius, camera->mEye, candidate, &mVelocity);
  camera->mEye = swept;
  cVector3 r = camera->mEye - mTargetPoint;
  float length = r.Length();
  // Keeps the distance away from zero. Below 4 units the spring pushes outwards, and just
  // horizontally, so the camera backs off instead of climbing.
  if (length < 0.01f) length = 0.01f;
  if (length < mMinDistance)
    mVelocity += NormalisedOrSame(cVector3(r.x, 0.0f, r.z)) * ((mMinDistance - length) * mSpringStrength * step);
  r = camera->mEye - mTargetPoint;
  length = r.Length();
  // Beyond 7 units the factor is negative and pulls inwards: at 9 it is -2 * 10 per second.
  // Between 4 and 7 neither spring acts.
  if (length > mMaxDistance) mVelocity += NormalisedOrSame(r) * ((mMaxDistance - length) * mSpringStrength * step);
  // The exponent makes the damping independent of step length: 0.97 for 1/60 s, and 0.97 squared,
  // about 0.94, for 1/30 s.
  if (step > 0.0f) mVelocity *= std::pow(mDampingBase, step * 60.0f);
}

// Pushes a sphere at the end point out of the triangles it touches and returns the corrected
// centre. The start point just widens the box of triangles asked for; the path between is not
// tested.
void cBailCamera::Sweep(cVector3* out, float radius, const cVector3& start, const cVector3& end, cVector3* velocity) {
  cVector3 p = end;
  cBBox box;
  box.Reset();
  box.AddPoint(start);
  box.AddPoint(end);
  // Twice the radius leaves room beyond the sphere itself, since the box is not rebuilt as the
  // corrections move it.
  const cVector3 grow(2.0f * radius, 2.0f * radius, 2.0f * radius);
  box.min -= grow;
  box.max += grow;
  for (int32_t pass = 0; pass < 4; ++pass) {
    bool contact = false;
    // Each pass starts the query again, because clearing one triangle can push the sphere into
    // another already visited. Four passes bound the work in tight corners.
    CameraProbe::BeginBoxQuery(box);
    while (const CollisionTriangle* triangle = CameraProbe::NextTriangle()) {
      float depth = 0.0f, planeDepth = 0.0f;
      cPlane plane;
      // Contacts of 0.0001 or less are ignored, so a sphere resting on a surface ends the passes
      // early.
      if (triangle->SphereContact(p, p, radius, depth, planeDepth, plane) != 0 && depth > 1e-4f) {
        // Applied at once, so the next triangle is tested against the corrected centre. Taking the
        // normal part out of the velocity leaves the camera sliding along the surface.
        p += plane.normal * depth;
        if (velocity != nullptr) *velocity -= plane.normal * velocity->Dot(plane.normal);
        contact = true;
      }
    }
    if (!contact) break;
  }
  if (out != nullptr) *out = p;
}

// Measures how long something has stood between the eye and the target, and after more than one
// unbroken second finds the camera a new place.
void cBailCamera::CheckView(float step) {
  RenderCamera* camera = GetRenderCamera();
  if (step < 1e-6f || camera == nullptr) return;
  if (gbPadMoving) {
    mBlockedTime = 0.0f;
    return;
  }
  // A fraction from 0 to 1 is a hit between the eye and the target. Any other answer means a clear
  // view and sets the timer back to zero.
  const float f = CameraProbe::RayCast(camera->mEye, mTargetPoint - camera->mEye, nullptr);
  mBlockedTime = f >= 0.0f && f <= 1.0f ? mBlockedTime + step : 0.0f;
  if (mBlockedTime <= 1.0f) return;
  // Jump beside the target and settle for five seconds of motion.
  const cVector3 flat =
      NormalisedOrSame(cVector3(mTargetPoint.x - camera->mEye.x, 0.0f, mTargetPoint.z - camera->mEye.z));
  // 0.1 short of the target on the camera's old side. This small offset gives the minimum-distance
  // spring a direction in which to push the eye out.
  camera->mEye = mTargetPoint + cVector3(0.0f, 0.1f, 0.0f) - flat * 0.1f;
  const float savedElapsed = mElapsed;
  // Starts the radius small again, as the new place may be cramped. The real time is put back
  // afterwards so the simulated seconds do not count.
  mElapsed = 0.0f;
  gbPadControl = false;
  // A step of 1/64 s gives 320 rounds, all run within this call.
  const int32_t steps = static_cast<int32_t>(5.0f / step);
  for (int32_t i = 0; i < steps; ++i) {
    Integrate(step);
    mElapsed += step;
  }
  // With the simulated time past one second the turn weight is 1, so the view faces the target
  // straight away.
  for (int32_t i = 0; i < steps; ++i) Aim(step);
  // Drops the speed gathered while settling, so the camera appears at rest.
  mVelocity = kZero;
  mElapsed = savedElapsed;
  gbPadControl = true;
  mBlockedTime = 0.0f;
}

void cBailCamera::Aim(float step) {
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  const cVector3 forward = NormalisedOrSame(mTargetPoint - camera->mEye);
  const cVector3 right = NormalisedOrSame(kUp.Cross(forward));
  const cVector3 up = NormalisedOrSame(forward.Cross(right));
  const cMatrix33 look(right, up, forward);
  // A target straight above or below, or at the eye itself, gives no right axis. The rotation then
  // stays as it was.
  if (!look.IsOrthonormal() || !camera->mRotation.IsOrthonormal()) return;
  // The turn weight goes from 0.1 at the start through 0.55 at half a second to 1 from one second
  // on, where the camera looks directly at the target.
  const float e = Clamp(mElapsed, 0.0f, 1.0f);
  cQuat q =
      cQuat::Slerp(cQuat::FromMatrix(camera->mRotation), cQuat::FromMatrix(look), mTurnBlendStart * (1.0f - e) + e);
  const float length = std::sqrt(q.Dot(q));
  if (!(length > 1e-12f) || !std::isfinite(length)) return;
  q.NormaliseSafe();
  camera->mRotation = cMatrix33::FromQuat(q);
}

void cBailCamera::TakeOver(cCamera* previous) {
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  // Assign takes over the previous render camera, and is skipped when both are the same one.
  if (HasRenderCamera(previous) && previous->GetRenderCamera() != camera) camera->Assign(*previous->GetRenderCamera());
  VehiclePlayer* player = GetFollowedPlayer();
  if (player == nullptr || !GetCameraHost().HasReplayRestarted()) return;
  PlaceBehindRider(*player);
}

// A replay started over goes back to before the crash, where the rider may
// still be on the bike: the camera goes behind the rider either way, not
// left where the crash ended.
void cBailCamera::PlaceBehindRider(VehiclePlayer& player) {
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  cVector3 p(0.0f, 0.0f, 0.0f);
  cMatrix33 r({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // Without an anchor the camera stays where it is.
  if (!player.GetRiderAnchor(p, r)) return;
  // 1.5 up and 5 behind, in the anchor's own axes.
  camera->mEye = p + cVector3(0.0f, 1.5f, -5.0f) * r;
  const float maxHeight =
      GetDirector() != nullptr ? GetDirector()->GetMaxCameraHeight() : cCameraDirector::kNoMaxHeight;
  if (camera->mEye.y > maxHeight) camera->mEye.y = maxHeight;
  const cVector3 forward = NormalisedOrSame(r.row[2]);
  const cVector3 right = NormalisedOrSame(kUp.Cross(forward));
  if (right.LengthSquared() > 0.0f) camera->mRotation = cMatrix33(right, forward.Cross(right), forward);
  // Target and speed are reset with the eye, so motion from the end of the last run does not carry
  // on.
  mTargetPoint = p;
  mVelocity = kZero;
}

// ---- The free camera ----

const FreeCameraBinding FreeCameraBindings[13] = {
    {1, 0xC0400010u}, {1, 0xC0800008u}, {1, 0x80000400u}, {1, 0x80000800u}, {1, 0x80000004u},
    {1, 0x80000020u}, {1, 0x40040000u}, {1, 0x40080000u}, {1, 0xC0024000u}, {1, 0xC0018000u},
    {1, 0x80001000u}, {1, 0x80000040u}, {1, 0x80000002u},
};

cFreeCamera::cFreeCamera(cCameraDirector* director) : cCamera(director, true) { cFreeCamera::Init(); }

void cFreeCamera::Init() {
  cCamera::Init();
  mMoveSpeed = kMoveSpeed;
  mTurnSpeed = kTurnSpeed;
  mPosition = mVelocity = mAngularVelocity = kZero;
  mOrientation = cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

// Ignores the time passed in and uses the host's real frame time, so slow motion in the world does
// not slow this camera. The default host answers 0, and the position then stands still.
void cFreeCamera::Update(float) {
  CameraHost& host = GetCameraHost();
  const float t = host.GetRealFrameTime();
  float b[13];
  // The order of the binding table fixes what each b[i] does below; reordering the table changes
  // the controls.
  for (int32_t i = 0; i < 13; ++i) b[i] = host.ReadPadValue(FreeCameraBindings[i].mPort, FreeCameraBindings[i].mCode);
  if (b[12] > 0.5f) {
    mOrientation = cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    mPosition = mVelocity = mAngularVelocity = kZero;
  }
  // Squares the input but keeps its sign: 0.5 becomes 0.25 and -0.5 becomes -0.25, giving finer
  // control near the centre.
  auto square = [](float x) { return x * std::fabs(x); };
  float turnUp = b[9] - b[8];
  if (host.IsFreeCameraInverted()) turnUp = -turnUp;
  // The third term also carries a correction that grows with the tilt of the right axis and is
  // zero when that axis is level.
  const cVector3 turn(square(b[6] - b[7]), square(turnUp),
                      square((b[10] - b[11]) - 200.0f * t * mOrientation.row[0].y));
  // Loses a tenth per frame while input adds to it, so a constant input settles at ten times its
  // push. The input is turned from camera axes to world axes first.
  mAngularVelocity += (turn * mOrientation) * mTurnSpeed - mAngularVelocity * 0.1f;
  cQuat q = cQuat::FromMatrix(mOrientation);
  // First-order step of the rotation: half the angular velocity times the frame time, multiplied
  // by q. The sum drifts from unit length, hence the normalising below.
  const cQuat dq = (mAngularVelocity * (t * 0.5f)) * q;
  q = cQuat(q.x + dq.x, q.y + dq.y, q.z + dq.z, q.s + dq.s);
  // Mended: a zero (or not finite) quaternion keeps the orientation.
  const float length = std::sqrt(q.Dot(q));
  if (length > 1e-12f && std::isfinite(length)) {
    q.NormaliseSafe();
    mOrientation = cMatrix33::FromQuat(q);
  }
  // Uses the orientation just turned, so movement follows this frame's view.
  const cVector3 move(square(b[3] - b[2]), square(b[4] - b[5]), square(b[0] - b[1]));
  mVelocity += (move * mOrientation) * mMoveSpeed - mVelocity * 0.1f;
  mPosition += mVelocity * t;
  if (RenderCamera* camera = GetRenderCamera()) {
    camera->mEye = mPosition;
    camera->mRotation = mOrientation;
  }
}

// ---- The scripted camera ----

cScriptedCamera::cScriptedCamera(cCameraDirector* director) : cCamera(director, true) { cScriptedCamera::Init(); }

void cScriptedCamera::Init() {
  cCamera::Init();
  mPosition = mLookAt = kZero;
  mOrientation = cMatrix33({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

void cScriptedCamera::Update(float) {
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  camera->mEye = mPosition;
  cVector3 forward = mLookAt - mPosition;
  // Written as a negated test so that a look vector that is not a number also falls back to facing
  // +z, as does a target equal to the position.
  if (!(forward.LengthSquared() > 0.0f))
    forward = cVector3(0.0f, 0.0f, 1.0f);
  else
    forward = NormalisedOrSame(forward);
  const cVector3 right = NormalisedOrSame(kUp.Cross(forward));
  const cVector3 up = forward.Cross(right);
  // A look straight up or down has no right axis; the last orientation stays.
  if (right.LengthSquared() > 0.0f) mOrientation = cMatrix33(right, up, forward);
  camera->mRotation = mOrientation;
}

// ---- The global-pose camera ----

GlobalCameraPoseRecord GlobalCameraPose;

cGlobalPoseCamera::cGlobalPoseCamera(cCameraDirector* director) : cCamera(director, true) { cGlobalPoseCamera::Init(); }

void cGlobalPoseCamera::Init() {
  cCamera::Init();
  // The record is shared, so making or initialising one of these cameras wipes the pose. Write the
  // pose after that.
  GlobalCameraPose = GlobalCameraPoseRecord();
}

void cGlobalPoseCamera::Update(float) {
  RenderCamera* camera = GetRenderCamera();
  if (!IsActive() || camera == nullptr) return;
  camera->mEye = GlobalCameraPose.mEye;
  camera->mRotation = GlobalCameraPose.mOrientation;
  camera->mFocalLength = GlobalCameraPose.mFieldOfView;
  // Stored as an offset from normal speed: 0 gives a scale of 1, and -0.75 gives 0.25. Set on each
  // active update, so it overrides a scale set elsewhere.
  if (cSimWorld* world = GetSimWorld()) world->SetTimeScale(1.0f + GlobalCameraPose.mTimeScaleOffset, 0.0f);
}

// ---- The particle editor's camera ----

void SetParticleEditorMode(bool on) { gbParticleEditorMode = on; }
bool IsParticleEditorMode() { return gbParticleEditorMode; }

namespace {
ParticleEditorMaker gParticleEditorMaker = nullptr;
}  // namespace

// Must be installed before a particle-editor camera runs Init, which is where the maker is called.
void SetParticleEditorMaker(ParticleEditorMaker maker) { gParticleEditorMaker = maker; }

cParticleEditorCamera::cParticleEditorCamera(cCameraDirector* director) : cCamera(director, true) {
  cParticleEditorCamera::Init();
}

cParticleEditorCamera::~cParticleEditorCamera() { delete mpEditor; }

void cParticleEditorCamera::Init() {
  cCamera::Init();
  // A repeated Init throws the old editor away first, even if the mode is now off and no new one
  // is made.
  delete mpEditor;
  mpEditor = nullptr;
  if (!gbParticleEditorMode) return;
  mpEditor = gParticleEditorMaker != nullptr ? gParticleEditorMaker() : nullptr;
  if (mpEditor == nullptr) {
    DebugPrintf("cParticleEditorCamera: no particle editor could be made; the camera keeps its view\n");
    return;
  }
  mpEditor->ResetView();
  DebugTrace("cParticleEditorCamera: particle editor made\n");
}

void cParticleEditorCamera::Release() {
  delete mpEditor;
  // Cleared so that the destructor does not delete the editor a second time.
  mpEditor = nullptr;
  cCamera::Release();
}

void cParticleEditorCamera::Update(float dt) {
  RenderCamera* camera = GetRenderCamera();
  if (!IsActive() || mpEditor == nullptr) return;
  // The editor advances even when there is no render camera to show its view.
  mpEditor->Update(dt);
  if (camera == nullptr) return;
  cVector3 eye;
  cMatrix33 orientation;
  mpEditor->GetView(&eye, &orientation);
  // Keeps the last good view when the editor's eye is not finite.
  if (!std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z)) return;
  camera->mEye = eye;
  camera->mRotation = orientation;
  // Once a second of the editor's frames: where its orbit looks from.
  if (mViewFrames++ % 60 == 0)
    DebugTrace("cParticleEditorCamera: the editor's view from (%.2f, %.2f, %.2f)\n", static_cast<double>(eye.x),
               static_cast<double>(eye.y), static_cast<double>(eye.z));
}

void cParticleEditorCamera::Load() {
  if (IsActive() && mpEditor != nullptr) mpEditor->Load();
}

void cParticleEditorCamera::Save() {
  if (IsActive() && mpEditor != nullptr) mpEditor->Save();
}

void cParticleEditorCamera::SetActive(int32_t active) {
  const bool was = IsActive();
  cCamera::SetActive(active);
  // Acts on real changes alone, so repeating the same state neither prints again nor reloads the
  // particle systems.
  if (was == IsActive()) return;
  if (mpEditor == nullptr) {
    if (IsActive())
      DebugPrintf(
          "cParticleEditorCamera: no particle editor (its mode was not set before the viewports were "
          "made); the view stays\n");
    return;
  }
  if (IsActive()) {
    DebugPrintf("cParticleEditorCamera: the particle editor's view\n");
    // Starting from zero makes the first shown frame trace its view at once.
    mViewFrames = 0;
    mpEditor->DrawInfo();
  } else {
    DebugPrintf("cParticleEditorCamera: the particle editor's view ends; the level's particle systems again\n");
    mpEditor->ReloadSystems();
  }
}
