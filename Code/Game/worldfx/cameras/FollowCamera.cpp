// cFollowCamera: settings, the per-frame update, the chase position and
// orientation, the snap and the take-over pre-roll.
#include "worldfx/cameras/FollowCamera.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "physics/sim/cSimWorld.h"
#include "render/camera/Camera.h"
#include "vehicles/VehiclePlayer.h"
#include "worldfx/cameras/CameraHost.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
const cVector3 kUp(0.0f, 1.0f, 0.0f);

// These three flags are shared by every follow camera. gbCameraInput is raised by ReadPad and
// stays up until Snap clears it; gbSnapping is up only during the nested update inside Snap.
bool gbFirstPerson = false;
bool gbCameraInput = false;
bool gbSnapping = false;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Zero counts as positive, so a yaw of exactly 0 still has a side.
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Brings an angle into [-180, 180): 190 becomes -170, and 180 becomes -180.
float WrapDegrees(float a) {
  while (a >= 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  return a;
}

// Moves a towards zero by step, never past it.
float TowardsZero(float a, float step) {
  if (a > 0.0f) return a > step ? a - step : 0.0f;
  return -a > step ? a + step : 0.0f;
}

cVector3 Flat(const cVector3& v) { return {v.x, 0.0f, v.z}; }

// v normalised, or unchanged when its length is zero.
cVector3 NormalisedOrSame(const cVector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const cMatrix33& m) { return Finite(m.row[0]) && Finite(m.row[1]) && Finite(m.row[2]); }

// The world's simulated time for dt: n substeps of the scaled length.
float SimulatedTime(float dt) {
  // The camera moves by the time the physics really steps, not by the frame time, so it stays in
  // step with the vehicle. Example: 2 substeps of 0.01 at a time scale of 0.5 give 0.01. No
  // substeps give 0, and Update then leaves the view alone.
  cSimWorld* world = GetSimWorld();
  if (world == nullptr) return dt > 0.0f ? dt : 0.0f;
  const float s = world->GetTimeScale();
  float step = 0.0f;
  const uint32_t n = world->GetSubstepCount(&step, s * dt, 0);
  if (s > 0.0f) step *= s;
  return static_cast<float>(n) * step;
}

// Rotates v about the unit axis by the angle in radians.
cVector3 RotateAbout(const cVector3& v, const cVector3& axis, float radians) {
  // Vectors are rows here and stand to the left of the matrix.
  return v * cMatrix33::FromAxisAngle(axis, radians);
}

}  // namespace

// Local speed above which action 31 may recentre the view in ReadPad.
float mCameraLookFollowTransitionSpeed = 3.0f;

void SetFirstPersonCamera(bool on) {
  if (on != gbFirstPerson) DebugTrace("Follow camera: %s\n", on ? "from the rider's eye" : "behind the rider");
  gbFirstPerson = on;
}
bool IsFirstPersonCamera() { return gbFirstPerson; }
bool HasCameraInput() { return gbCameraInput; }

// Key i names value i of mValues, so the order here must match the index constants. UpdateLens
// also reaches the lens values by offset from the first one, so each group of five must stay
// together and in this order.
const char* const cFollowCameraSettings::kKeys[kFileValues] = {
    "ExtraDistanceFactorInHalfPipe",
    "CollisionRadius",
    "MaxCamCollDistanceNear",
    "MaxCamCollDistanceFar",
    "HalfPipeSwingAngle",
    "MovingHorizonFactor",
    "TweakFwdRateScale",
    "TweakRightRateScale",
    "TweakAutoFollowAngle",
    "TweakRangeScale",
    "TargetPosTimescale",
    "LookOriTimescale",
    "TurnLookMaxAngle",
    "TurnLookTimescale",
    "ExtraOffsetTimescale",
    "CamPosTimescale",
    "CamSmoothingLookaheadFrac",
    "LookPosHeightOffset",
    "HalfPipeInRate",
    "HalfPipeOutRate",
    "AngleZoom",
    "DistanceToTarget",
    "SpeedMultiplier",
    "Height",
    "LensParamStopped1",
    "LensParamStopped2",
    "LensParamMoving1",
    "LensParamMoving2",
    "LensParamSpeed",
    "SplitDistanceToTarget",
    "SplitSpeedMultiplier",
    "SplitHeight",
    "SplitLensParamStopped1",
    "SplitLensParamStopped2",
    "SplitLensParamMoving1",
    "SplitLensParamMoving2",
    "SplitLensParamSpeed",
};

bool cFollowCameraSettings::Serialise(cSerialiser& serialiser) {
  // The &= still calls Serialise after a failure, so one bad value doesn't stop the ones after it
  // from being read.
  bool ok = true;
  for (int32_t i = 0; i < kFileValues; ++i)
    ok &= serialiser.Serialise(kKeys[i], &mValues[i], -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
  return ok;
}

cFollowCamera::cFollowCamera(cCameraDirector* director) : cCamera(director, true) {
  mSwingDurationFactor = kSwingDurationFactor;
  mRangeInput = 0.0f;
  // Must be set before Init, which can reach LoadSettings and its comparison with the stored name.
  mSettingsName[0] = '\0';
  // Until the file is read the lens values are the base camera's.
  mSettings[cFollowCameraSettings::kLens1] = 1.0f;
  mSettings[cFollowCameraSettings::kLens2] = 1.0f;
  cFollowCamera::Init();
}

cFollowCamera::~cFollowCamera() = default;

// Null without a director or a player on it; the callers treat that as nothing to follow.
VehiclePlayer* cFollowCamera::GetFollowedPlayer() const {
  const cCameraDirector* director = GetDirector();
  if (director == nullptr || director->GetPlayer() == nullptr) return nullptr;
  return GetCameraHost().GetVehiclePlayer(director->GetPlayer());
}

bool cFollowCamera::ReadVehicle(CameraVehicleView& view) const {
  VehiclePlayer* player = GetFollowedPlayer();
  return player != nullptr && player->GetCameraVehicleView(view);
}

// Puts all motion state back to rest, so nothing of an earlier ride shows in the next one. The
// loaded settings and their name are kept.
void cFollowCamera::Init() {
  cCamera::Init();
  mCameraPosition = {0.0f, 0.0f, 0.0f};
  mCameraOrientation = kIdentity;
  mExtraOffsetTarget = mExtraOffsetVelocity = mExtraOffset = {0.0f, 0.0f, 0.0f};
  mTargetPosition = mTargetVelocity = {0.0f, 0.0f, 0.0f};
  mTargetOrientation = kIdentity;
  mTargetOrientationVelocity = kIdentity;
  mCamPosVelocity = {0.0f, 0.0f, 0.0f};
  mChaseDirection = {0.0f, 0.0f, 0.0f};
  mChaseVelocity = {0.0f, 0.0f, 0.0f};
  mLookTurn = mLookTurnVelocity = 0.0f;
  mLastPivot = mLastCameraPosition = {0.0f, 0.0f, 0.0f};
  mHalfPipeBlend = 0.0f;
  // The first three numbers point straight up, parallel to kUp; their cross product in
  // ComputePosition is then zero, and no swing can start from this default.
  mHalfPipe[0] = 0.0f;
  mHalfPipe[1] = 1.0f;
  mHalfPipe[2] = 0.0f;
  mHalfPipe[3] = 0.0f;
  mbSwinging = 0;
  mSwingElapsed = mSwingDuration = 0.0f;
  mSwingStartDirection = {0.0f, 0.0f, 0.0f};
  mSwingAngle = 0.0f;
  mSwingAxis = {0.0f, 0.0f, 0.0f};
  mSwingStartLength = 0.0f;
  mRangeInput = 0.0f;
  mYaw = 0.0f;
  mReverseTime = 0.0f;
  mbRecentre = 1;
  mbBuffering = 1;
  CameraVehicleView view;
  // The whole trail starts at the vehicle, so a blocked view right after a reset can't send the
  // camera to a place from an earlier ride.
  mTrail.Fill(ReadVehicle(view) ? view.mPosition : cVector3(0.0f, 0.0f, 0.0f));
  // A zero-time update: with a followed vehicle and the game not paused, it loads the vehicle's
  // settings at once.
  Update(0.0f);
}

// Called every frame by Update, so it returns early while the name is unchanged. Otherwise it
// reads the shared defaults first and then lays the entry with this name over them.
void cFollowCamera::LoadSettings(const char* name) {
  if (name == nullptr) name = "";
  // Mended: a name over 255 bytes is cut on a character boundary, so the
  // stored name stays a whole text.
  size_t length = std::strlen(name);
  if (length > kNameBytes - 1) {
    length = kNameBytes - 1;
    while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80) --length;
  }
  // The terminator test is needed because strncmp stops at length: a stored \"ramp2\" would
  // otherwise pass for \"ramp\".
  if (std::strncmp(mSettingsName, name, length) == 0 && mSettingsName[length] == '\0') return;
  // Stored before the file is opened, so a missing file is reported once and not tried again every
  // frame. It also makes a LoadSettings reached from the hand-over below return at once.
  std::memcpy(mSettingsName, name, length);
  mSettingsName[length] = '\0';

  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(kFollowCameraSettingsFile, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("Failed to open follow camera settings '%s'\n", kFollowCameraSettingsFile);
  } else {
    cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
    if (s.Open()) {
      // Read before the named entry, so a value that entry leaves out can keep its default.
      if (s.BeginObject("CameraDefaults", cSerialiser::kObjectPlain)) {
        mSettings.Serialise(s);
        s.EndObject("CameraDefaults");
      }
      s.SetReportMask(s.GetReportMask() | cSerialiser::kSeverityMissing);
      if (s.BeginObject("Camera", cSerialiser::kObjectPlain)) {
        bool more = true;
        while (more) {
          // Cleared for each entry, so one without a name can't match through the name of the
          // entry before it.
          char entry[kNameBytes] = {};
          s.Serialise("Name", entry);
          if (std::strcmp(entry, mSettingsName) == 0) {
            mSettings.Serialise(s);
            break;
          }
          more = s.NextSibling("Camera");
        }
        s.EndObject("Camera");
      }
      DebugPrintf("Follow camera settings '%s' loaded\n", mSettingsName);
    }
    s.Close();
  }
  // The current camera is handed over to itself (none before the first
  // selection).
  cCameraDirector* director = GetDirector();
  if (director != nullptr && director->GetType() != cCameraDirector::kTypeNone) director->SetType(director->GetType());
}

// Runs the frame in a fixed order: settings, then the special views that end it early, then pad,
// lens, position and orientation. The pad uses the frame time dt, while the camera motion uses the
// simulated time.
void cFollowCamera::Update(float dt) {
  CameraHost& host = GetCameraHost();
  // A paused game keeps the last view untouched.
  if (host.GetInGameSubState() == CameraHost::kSubStatePaused) return;
  VehiclePlayer* player = GetFollowedPlayer();
  if (player == nullptr) return;
  CameraVehicleView view;
  if (!player->GetCameraVehicleView(view)) return;
  // Checked each frame, so a change of vehicle brings its own settings without any further call.
  LoadSettings(view.mpCameraSettingsName);
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;

  if (gbFirstPerson) {
    // The offset lies in the vehicle's space, one unit up and half a unit forward, and is turned
    // into world space by the orientation.
    camera->mEye = view.mPosition + cVector3(0.0f, 1.0f, 0.5f) * view.mOrientation;
    camera->mRotation = view.mOrientation;
    return;
  }

  cCameraDirector* director = GetDirector();
  const cFollowCameraGroup* group = director != nullptr ? director->GetGroup() : nullptr;
  const bool groupShown = director != nullptr && director->GetType() == cCameraDirector::kTypeFollow;
  // While the rider-eye view is shown, this camera only copies it and sets its own smoothed
  // targets from it, so a switch back to the chase starts from what the player last saw.
  if (groupShown && group != nullptr && group->GetActiveCamera() == cFollowCameraGroup::kRiderEye) {
    const cCamera* current = director->GetCurrentCamera();
    if (HasRenderCamera(current)) {
      camera->mEye = current->GetRenderCamera()->mEye;
      camera->mRotation = current->GetRenderCamera()->mRotation;
    }
    mTargetOrientation = view.mOrientation;
    mTargetPosition = camera->mEye;
    mTargetVelocity = {0.0f, 0.0f, 0.0f};
    mTargetOrientationVelocity = kIdentity;
    return;
  }
  // The pad turns this camera only while the chase view is shown; behind another member it goes on
  // following without input.
  if (groupShown && group != nullptr && group->GetActiveCamera() == cFollowCameraGroup::kChase) ReadPad(dt, view);

  const float t = SimulatedTime(dt);
  if (t > 0.0f) {
    // Must come before Step, which reads the lens values and the distance set here.
    // ComputeOrientation comes last because it aims from the eye that Step has just written.
    UpdateLens();
    Step(t, view.mBodyPosition, view.mBodyOrientation);
    ComputeOrientation(t, view.mBodyPosition, view.mBodyOrientation);
  }
}

// Turns the pad into a yaw in degrees and a range input, which ComputePosition then applies.
// Recentring is a state of its own that outlasts the button press. The followed player must exist;
// Update has checked that.
void cFollowCamera::ReadPad(float dt, const CameraVehicleView& view) {
  VehiclePlayer* player = GetFollowedPlayer();
  const float rightScale = mSettings[cFollowCameraSettings::kTweakRightRateScale];
  for (int32_t action = 27; action <= 30; ++action)
    if (std::fabs(player->GetDriverAction(action)) > 0.01f) gbCameraInput = true;
  float rate = (player->GetDriverAction(29) - player->GetDriverAction(30)) * rightScale;
  // The recentre action counts only above the transition speed; it also drops the range input at
  // once, while the yaw returns over several frames.
  if (view.mLocalVelocity.Length() > mCameraLookFollowTransitionSpeed && player->GetDriverAction(31) > 0.01f) {
    mbRecentre = 1;
    mRangeInput = 0.0f;
  }
  if (mbRecentre) {
    if (std::fabs(mYaw) < 0.01f) mbRecentre = 0;
    if (std::fabs(rate) < 0.01f) {
      // With the stick idle the yaw returns at twice the normal turn rate, towards zero.
      rate = -2.0f * rightScale * Sign(mYaw);
      if (dt > 0.0f) {
        // Limits the rate so that one frame lands on zero and doesn't pass it. Example: a yaw of 1
        // degree at dt = 0.02 allows at most 50 degrees a second, which moves exactly 1 degree.
        const float limit = std::fabs(mYaw) / dt;
        rate = Clamp(rate, -limit, limit);
      } else {
        rate = 0.0f;
      }
    } else if (rate * mYaw > 0.01f) {
      // The stick pushes the view further from the centre, so the player takes over and the
      // recentring ends.
      mbRecentre = 0;
    }
  } else if (Sign(mYaw) * rate < -0.5f * rightScale) {
    // Turning back towards the centre at more than half the full rate is taken as a wish to
    // recentre, and the rest then runs by itself.
    mbRecentre = 1;
  }
  mYaw = WrapDegrees(mYaw + rate * dt);
  // While the vehicle moves and the stick is idle, a small yaw fades at 90 degrees a second; a yaw
  // beyond the auto-follow angle is left where the player put it.
  if (view.mVelocity.Length() > 0.5f && std::fabs(rate) < 0.01f &&
      std::fabs(mYaw) < mSettings[cFollowCameraSettings::kTweakAutoFollowAngle])
    mYaw = WrapDegrees(TowardsZero(mYaw, 90.0f * dt));
  mRangeInput = Clamp(mRangeInput + (player->GetDriverAction(27) - player->GetDriverAction(28)) *
                                        mSettings[cFollowCameraSettings::kTweakFwdRateScale] * dt,
                      -1.0f, 1.0f);
}

void cFollowCamera::UpdateLens() {
  using S = cFollowCameraSettings;
  const bool split = GetCameraHost().IsStackedSplit();
  mSettings[S::kSplitFlag] = split ? 1.0f : 0.0f;
  // The neutral lens, kept when there is no vehicle to read a speed from.
  mSettings[S::kLens1] = 1.0f;
  mSettings[S::kLens2] = 1.0f;
  CameraVehicleView view;
  if (!ReadVehicle(view)) return;
  // Picks the group of five; from here +0 and +1 are the stopped pair, +2 and +3 the moving pair
  // and +4 the speed at which the moving pair applies fully.
  const int32_t base = split ? S::kSplitLensParamStopped1 : S::kLensParamStopped1;
  const float speed = mSettings[base + 4];
  const float h = Flat(view.mVelocity).Length();
  // Share of the moving lens by horizontal speed. Example: speed 20 and h = 5 give 0.25, so a
  // stopped value of 1.0 and a moving value of 1.4 mix to 1.1. A speed of zero switches to the
  // moving pair as soon as there is any motion, without a division by zero.
  const float f = speed > 0.0f ? Clamp(h / speed, 0.0f, 1.0f) : (h > 0.0f ? 1.0f : 0.0f);
  mSettings[S::kLens1] = mSettings[base + 2] * f + mSettings[base] * (1.0f - f);
  mSettings[S::kLens2] = mSettings[base + 3] * f + mSettings[base + 1] * (1.0f - f);
  if (split) mSettings[S::kDistanceToTarget] = mSettings[S::kSplitDistanceToTarget];
}

// One step of camera motion, shared by Update and the pre-roll of TakeOver. The targets are
// smoothed first because the trail and ComputePosition both read the smoothed ones.
void cFollowCamera::Step(float t, const cVector3& targetPosition, const cMatrix33& targetOrientation) {
  using S = cFollowCameraSettings;
  SmoothCD(mExtraOffset, mExtraOffsetVelocity, t, mExtraOffsetTarget, mSettings[S::kExtraOffsetTimescale]);
  SmoothCD(mTargetPosition, mTargetVelocity, t, targetPosition, mSettings[S::kTargetPosTimescale]);
  SmoothCD(mTargetOrientation, mTargetOrientationVelocity, t, targetOrientation, mSettings[S::kTargetPosTimescale]);
  mTrail.Record(mTargetPosition);
  ComputePosition(t);
  // Written only now, because ComputePosition needs the previous eye as the start of its smoothing
  // and its line of sight.
  if (RenderCamera* camera = GetRenderCamera()) camera->mEye = mCameraPosition;
}

// Builds the wanted place as an offset from a pivot above the vehicle, then eases the eye towards
// it and settles sight and collision. The result stays in mCameraPosition; the eye itself is left
// to Step, except when a snap moves it.
void cFollowCamera::ComputePosition(float t) {
  using S = cFollowCameraSettings;
  const S& k = mSettings;
  VehiclePlayer* player = GetFollowedPlayer();
  CameraVehicleView view;
  const bool hasVehicle = player != nullptr && player->GetCameraVehicleView(view);
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  // A copy of last step's eye, since a snap further down changes the camera's own.
  const cVector3 eye = camera->mEye;
  const bool split = k[S::kSplitFlag] != 0.0f;

  // 1. Lens: turbo narrows it, slow motion widens it.
  float fov = k[S::kLens1] - k[S::kLens2] * view.mTurboAmount;
  // At half time scale this adds 0.4; at full speed it adds nothing.
  if (PhysicsScale > 0.0f)
    if (const cSimWorld* world = GetSimWorld()) fov += 0.8f * (1.0f - world->mCurrentTimeScale);
  camera->mFocalLength = fov;

  // 2. Chase direction.
  const cVector3 forward = view.mOrientation.row[2];
  const cVector3 flatForward = Flat(forward);
  const float flatLength = flatForward.Length();
  // A vehicle pointing straight up or down has no flat heading, so the world's z axis stands in
  // for it.
  const cVector3 forwardDirection = flatLength >= 1e-6f ? flatForward * (1.0f / flatLength) : cVector3(0, 0, 1);
  cVector3 d;
  const bool inHalfPipe = hasVehicle && view.mbInHalfPipe != 0;
  // Copied only while the vehicle is in the half-pipe, so the last values remain while the blend
  // fades out after it leaves.
  if (inHalfPipe)
    for (int32_t i = 0; i < 4; ++i) mHalfPipe[i] = view.mHalfPipe[i];
  if (view.mContactWord != 0 && view.mbRideFlag == 0) {
    d = forwardDirection;
    // Rolling backwards faster than one unit a second turns the chase round, so the camera looks
    // the way the vehicle really moves.
    if (mTargetVelocity.Dot(d) < -1.0f) d = -d;
  } else {
    const cVector3 h = Flat(mTargetVelocity);
    const float hLength = h.Length();
    // Below 0.4 the direction of motion is mostly jitter, so the heading is used instead; in a
    // half-pipe even a slow drift counts.
    if (hLength > 1e-6f && (inHalfPipe || hLength > 0.4f))
      d = h * (1.0f / hLength);
    else
      d = forwardDirection;
  }

  // 3. Reversing turns the chase slowly at first.
  float slow = 1.0f;
  if (view.mLocalVelocity.z < 0.0f) {
    mReverseTime += t;
    // Multiplies the smoothing time: 70 for the first 1.5 seconds of reversing, which nearly holds
    // the direction, then 7 / time, such as 3.5 after 2 seconds.
    slow = mReverseTime > 1.5f ? 7.0f / mReverseTime : 70.0f;
    if (slow > 70.0f) slow = 70.0f;
  } else {
    mReverseTime = 0.0f;
  }

  // 4. Smoothed chase direction, back on the unit circle around d.
  SmoothCD(mChaseDirection, mChaseVelocity, t, d, k[S::kLookOriTimescale] * slow);
  const cVector3 side = kUp.Cross(d);
  // Smoothing a vector cuts across the circle and shortens it, so the direction is rebuilt from
  // its cosine against d and the side it lies on. Example: 0.6 along d gives s = 0.8 and a unit
  // length again. The clamp keeps the root from a negative number.
  float c = mChaseDirection.Dot(d);
  c = Clamp(c, -1.0f, 1.0f);
  float s = std::sqrt(1.0f - c * c);
  if (mChaseDirection.Dot(side) < 0.0f) s = -s;
  mChaseDirection = d * c + side * s;

  // 5 to 8. Pivot and distance.
  const cVector3 pivot = mTargetPosition + kUp;
  mCameraPosition = pivot;
  // Range input as a divisor: with a scale of 0.5, an input of 1 turns a distance of 6 into 4, and
  // an input of -1 turns it into 12. It can reach zero at a scale of 1, hence the tests before
  // each division.
  const float rangeDivisor = k[S::kTweakRangeScale] * mRangeInput + 1.0f;
  float distance = k[S::kDistanceToTarget];
  if (inHalfPipe) distance += k[S::kExtraDistanceFactorInHalfPipe];
  if (rangeDivisor != 0.0f) distance /= rangeDivisor;
  if (!mbSwinging) {
    // The stretch with speed is complete at 40 units a second; at 20 with a multiplier of 0.5 the
    // distance grows by a quarter.
    const float f = Clamp(mTargetVelocity.Length() * 0.025f, 0.0f, 1.0f);
    distance *= 1.0f + f * (split ? k[S::kSplitSpeedMultiplier] : k[S::kSpeedMultiplier]);
  }
  // A nose pitched up by more than about 49 degrees on the ground doubles the distance; jumps and
  // tricks are left out.
  if (forward.y > 0.75f && player != nullptr && !player->IsInAir() && !player->IsTrickInProgress()) distance *= 2.0f;

  // 9 and 10. Offset behind, raised, with the script's extra offset.
  cVector3 offset = -mChaseDirection * distance + mCameraOrientation.row[1] * k[S::kHeight];
  {
    // A level frame that faces from the camera to the pivot, so the extra offset's x, y and z mean
    // right, up and forward as seen on screen.
    const cVector3 f = NormalisedOrSame(Flat(-offset));
    const cVector3 right = NormalisedOrSame(kUp.Cross(f));
    const cVector3 up = NormalisedOrSame(f.Cross(right));
    offset += right * mExtraOffset.x + up * mExtraOffset.y + f * mExtraOffset.z;
  }

  // 11. Falling raises the camera.
  if (mTargetVelocity.y < 0.0f && rangeDivisor != 0.0f) offset.y -= mTargetVelocity.y * 0.1f / rangeDivisor;

  // 12. Look turn and orbit.
  const float lookTarget =
      player != nullptr ? (player->GetDriverAction(3) - player->GetDriverAction(2)) * k[S::kTurnLookMaxAngle] : 0.0f;
  SmoothCD(mLookTurn, mLookTurnVelocity, t, lookTarget, k[S::kTurnLookTimescale]);
  offset = offset * cMatrix33::RotationY((mLookTurn + mYaw) * kDegrees);

  // 13. Half-pipe blend.
  mHalfPipeBlend += inHalfPipe ? k[S::kHalfPipeInRate] * t : -k[S::kHalfPipeOutRate] * t;
  mHalfPipeBlend = Clamp(mHalfPipeBlend, 0.0f, 1.0f);

  // 14. Swing start and stop.
  const float v = mTargetVelocity.y;
  // The swing ends only when its share is too small to see, so the change back doesn't show as a
  // jump.
  if (mHalfPipeBlend < 0.05f) {
    mbSwinging = 0;
  } else if (!mbSwinging && v >= 5.0f) {
    const float startLength = offset.Length();
    const cVector3 p = NormalisedOrSame(offset);
    const cVector3 a = NormalisedOrSame(kUp.Cross(cVector3(mHalfPipe[0], mHalfPipe[1], mHalfPipe[2])));
    const cVector3 b = NormalisedOrSame(p - kUp);
    const cVector3 axis = b.Cross(a);
    const float axisLength = axis.Length();
    // Mended: a zero axis (no half-pipe direction, or the offset straight
    // up) would turn about nothing and give NaN; no swing starts.
    if (axisLength > 1e-6f && startLength > 0.0f) {
      mbSwinging = 1;
      mSwingElapsed = 0.0f;
      // The duration grows with the upward speed at the start: 10 units a second give 0.28
      // seconds.
      mSwingDuration = -(0.7f / -25.0f) * v;
      mSwingStartLength = startLength;
      mSwingStartDirection = p;
      mSwingAxis = axis * (1.0f / axisLength);
      // Both directions are flattened into the plane the swing turns in, so the angle between them
      // is the turn about that axis. An offset 80 degrees from up with a HalfPipeSwingAngle of 30
      // leaves 50 to swing, and an offset already within the 30 leaves none.
      const cVector3 u2 = NormalisedOrSame(kUp - mSwingAxis * kUp.Dot(mSwingAxis));
      const cVector3 p2 = NormalisedOrSame(p - mSwingAxis * p.Dot(mSwingAxis));
      float angle = std::acos(Clamp(p2.Dot(u2), -1.0f, 1.0f)) / kDegrees - k[S::kHalfPipeSwingAngle];
      if (angle < 0.0f) angle = 0.0f;
      if (p.Dot(a) > 0.0f) angle = -angle;
      mSwingAngle = angle;
    }
  }

  // 15. The swing itself.
  cVector3 swung = offset;
  if (mbSwinging) {
    const float progress = mSwingDuration > 0.0f ? mSwingElapsed / mSwingDuration : 1.0f;
    // The radius has reached its final length after a third of the swing.
    const float f = Clamp(3.0f * progress, 0.0f, 1.0f);
    float angle = progress * k[S::kAngleZoom] * mSwingAngle;
    // AngleZoom can finish the turn early: at 2 the full angle is reached halfway and then held.
    if (std::fabs(angle) > std::fabs(mSwingAngle)) angle = mSwingAngle;
    const float radius =
        (1.0f - f) * mSwingStartLength + f * (k[S::kDistanceToTarget] + k[S::kExtraDistanceFactorInHalfPipe]);
    // Turned from the stored start direction each time rather than step by step, so rounding can't
    // add up.
    swung = RotateAbout(mSwingStartDirection, mSwingAxis, angle * kDegrees) * radius;
    mSwingElapsed += t;
    // A finished swing holds its last angle until the blend ends it.
    if (mSwingElapsed > mSwingDuration) mSwingElapsed = mSwingDuration;
  }

  // 16.
  mCameraPosition += offset * (1.0f - mHalfPipeBlend) + (mbSwinging ? swung : offset) * mHalfPipeBlend;

  // 17. Pulling in: the wanted place is well inside the current one.
  const float dEye = (eye - pivot).Length();
  const float dNew = (mCameraPosition - pivot).Length();
  // True when the wanted place is nearer to the pivot than the eye by more than the far limit and
  // lies within about 26 degrees of the way to it. With a limit of 3, an eye at 10 and a wanted 6
  // qualify.
  bool pullingIn = dNew + k[S::kMaxCamCollDistanceFar] < dEye &&
                   NormalisedOrSame(mCameraPosition - eye).Dot(NormalisedOrSame(pivot - eye)) > 0.9f;

  // 18. Height limit.
  const float maxHeight =
      GetDirector() != nullptr ? GetDirector()->GetMaxCameraHeight() : cCameraDirector::kNoMaxHeight;
  if (mCameraPosition.y > maxHeight) {
    mCameraPosition.y = maxHeight;
    // A place cut by the height limit goes through the normal collision step and doesn't count as
    // pulling in.
    pullingIn = false;
  }

  // 19. Position smoothing with look-ahead.
  {
    cVector3 value = eye;
    // Aims ahead along the target's velocity, which makes up for part of the lag that the
    // smoothing brings at speed.
    SmoothCD(value, mCamPosVelocity, t,
             mCameraPosition + mTargetVelocity * (k[S::kCamSmoothingLookaheadFrac] * k[S::kCamPosTimescale]),
             k[S::kCamPosTimescale]);
    mCameraPosition = value;
  }

  // 20 and 21. Line of sight; the trail when blocked.
  const float sight = CameraProbe::RayCast(eye, mCameraPosition - eye, nullptr);
  const bool blocked = sight >= 0.0f && sight <= 1.0f;
  if (mbBuffering && blocked) {
    // Points at a local, so it must be cleared again before this function returns.
    mTrail.mpProbeOrigin = &eye;
    cVector3 point;
    const bool tooOld = mTrail.FindVisible(&point, t);
    mTrail.mpProbeOrigin = nullptr;
    mCameraPosition = point;
    // A point used for too long is taken at once, without easing, so the camera doesn't stay stuck
    // behind an obstacle.
    if (!tooOld) {
      cVector3 value = eye;
      SmoothCD(value, mCamPosVelocity, t, point, k[S::kCamPosTimescale]);
      mCameraPosition = value;
    }
    // The player's own turn and range are dropped, since the trail now decides the place.
    mRangeInput = 0.0f;
    mYaw = 0.0f;
  }

  // 22. Collision.
  if (!gbSnapping && pullingIn) {
    if (gbCameraInput) Snap();
  } else {
    cVector3 resolved = mCameraPosition;
    if (ResolveCollision(eye, mCameraPosition, k[S::kCollisionRadius], player, &resolved)) {
      // Mended: the nested update of a snap never snaps again.
      if (!gbSnapping && dEye > (pivot - mCameraPosition).Length() + k[S::kMaxCamCollDistanceNear] && gbCameraInput) {
        Snap();
      } else {
        if (Flat(mTargetVelocity).Length() > 0.5f) mYaw = TowardsZero(mYaw, k[S::kTweakRightRateScale] * t);
        const cVector3 move = resolved - mLastCameraPosition;
        const float m = move.Length();
        if (m > 0.0f) {
          // The correction may move the camera no further than the pivot moved in this step, but
          // at least 2 units a second. Example: t = 0.01 with a still pivot allows 0.02, so a move
          // of 0.5 is scaled by 0.04. This keeps a push-out from showing as a jump.
          float limit = (pivot - mLastPivot).Length();
          if (limit < 2.0f * t) limit = 2.0f * t;
          mCameraPosition = mLastCameraPosition + move * (m > limit ? limit / m : 1.0f);
        } else {
          cVector3 value = eye;
          SmoothCD(value, mCamPosVelocity, t, mCameraPosition, k[S::kCamPosTimescale]);
          mCameraPosition = value;
        }
      }
    }
  }

  // 23. Riding along: level with the vehicle.
  if (view.mbRideFlag != 0) {
    mCameraPosition.y = view.mPosition.y;
    cVector3 value = eye;
    SmoothCD(value, mCamPosVelocity, t, mCameraPosition, k[S::kCamPosTimescale]);
    mCameraPosition = value;
  }

  // A place that isn't finite falls back to the last eye before it is stored, or it would spoil
  // every later step through the smoothing.
  if (!Finite(mCameraPosition)) mCameraPosition = eye;
  // Kept for the next step's movement limit.
  mLastPivot = pivot;
  mLastCameraPosition = mCameraPosition;
}

// Aims from the new eye at a point above the vehicle and builds the axes from that look and an up
// hint. It must run after Step; the up axis it leaves in mCameraOrientation also raises the offset
// of the next ComputePosition.
void cFollowCamera::ComputeOrientation(float t, const cVector3& targetPosition, const cMatrix33& targetOrientation) {
  using S = cFollowCameraSettings;
  RenderCamera* camera = GetRenderCamera();
  if (camera == nullptr) return;
  const cVector3 look = targetPosition + mTargetOrientation.row[1] * mSettings[S::kLookPosHeightOffset];
  const cVector3 forward = NormalisedOrSame(look - camera->mEye);
  const float k = mSettings[S::kMovingHorizonFactor];
  // The hint runs from the world's up at factor 0 to the vehicle's up at 1, so the factor sets how
  // far the horizon tilts with the vehicle.
  const cVector3 hint = NormalisedOrSame(kUp * (1.0f - k) + mTargetOrientation.row[1] * k);
  const cVector3 rawRight = hint.Cross(forward);
  const float rightLength = rawRight.Length();
  // Mended: a look straight along the up hint has no right axis; the
  // orientation stays as it was rather than turning NaN.
  if (rightLength > 1e-6f && forward.LengthSquared() > 0.0f) {
    const cVector3 right = rawRight * (1.0f / rightLength);
    mCameraOrientation = cMatrix33(right, forward.Cross(right), forward);
  }
  VehiclePlayer* player = GetFollowedPlayer();
  // The roll goes into a copy, so it doesn't build up and doesn't tilt the offset of the next
  // step.
  cMatrix33 orientation = mCameraOrientation;
  if (player != nullptr && player->IsFrozen())
    orientation = cMatrix33::RotationZ(player->GetFrozenRoll() * kDegrees) * mCameraOrientation;
  if (Finite(orientation)) camera->mRotation = orientation;
}

// Puts the eye on the vehicle and runs one long nested Update, so the camera finds its place
// outwards from the rider rather than through the obstacle.
void cFollowCamera::Snap() {
  DebugTrace("Follow camera: turned by the right stick, it snaps in to the rider\n");
  CameraVehicleView view;
  mYaw = 0.0f;
  // Must be set before the nested Update, whose collision step would otherwise call Snap again
  // without end.
  gbSnapping = true;
  if (RenderCamera* camera = GetRenderCamera())
    if (ReadVehicle(view)) camera->mEye = view.mPosition;
  Update(kSnapTime);
  // The caller is still inside ComputePosition and its Step will write mCameraPosition to the eye,
  // so the snapped place is taken over here.
  if (RenderCamera* camera = GetRenderCamera()) mCameraPosition = camera->mEye;
  gbSnapping = false;
  // Cleared after the nested update, which may raise it through ReadPad; new pad input is then
  // needed for another snap.
  gbCameraInput = false;
}

// Starts the chase from a place of its own behind the vehicle instead of the previous camera's
// view, then lets the motion settle before the first frame shows it.
void cFollowCamera::TakeOver(cCamera* previous) {
  using S = cFollowCameraSettings;
  CameraVehicleView view;
  if (GetFollowedPlayer() == nullptr) return;
  // Clears the old motion first; the pose set below would otherwise be lost.
  Init();
  if (!ReadVehicle(view)) return;
  LoadSettings(view.mpCameraSettingsName);
  const bool split = GetCameraHost().IsStackedSplit();
  const cVector3 back = NormalisedOrSame(Flat(-view.mBodyOrientation.row[2])) *
                        (split ? mSettings[S::kSplitDistanceToTarget] : mSettings[S::kDistanceToTarget]);
  // A vehicle standing on its nose or tail has no flat heading and so no place behind it; the
  // position is then left alone.
  if (back.Length() > 1e-6f)
    mCameraPosition = view.mBodyPosition + kUp + back + cVector3(0.0f, mSettings[S::kHeight], 0.0f);
  const cVector3 forward = NormalisedOrSame(view.mBodyPosition - mCameraPosition);
  const cVector3 right = NormalisedOrSame(kUp.Cross(forward));
  if (right.LengthSquared() > 0.0f) mCameraOrientation = cMatrix33(right, forward.Cross(right), forward);
  // Set to the look direction, so the smoothed chase begins behind the vehicle rather than at the
  // zero vector Init leaves.
  mChaseDirection = NormalisedOrSame(Flat(forward));
  mChaseVelocity = {0.0f, 0.0f, 0.0f};
  if (RenderCamera* camera = GetRenderCamera()) {
    // ComputePosition smooths from the eye, so the pre-roll needs it in place first.
    camera->mEye = mCameraPosition;
    camera->mRotation = mCameraOrientation;
  }
  mLastPivot = view.mBodyPosition;
  mLastCameraPosition = mCameraPosition;
  mTargetPosition = view.mBodyPosition;
  mTargetOrientation = view.mBodyOrientation;
  mYaw = 0.0f;

  // Five seconds of camera motion round the standing vehicle.
  const cSimWorld* world = GetSimWorld();
  // Uses the running world's rate, then the global setting and at last the default, so the step
  // below never divides by zero.
  const int32_t frequency = world != nullptr && world->mFrequency > 0 ? world->mFrequency : PhysicsFrequency;
  const float step = 1.0f / static_cast<float>(frequency > 0 ? frequency : kDefaultPhysicsFrequency);
  const int32_t steps = static_cast<int32_t>(kPreRollSeconds / step);
  for (int32_t i = 0; i < steps; ++i) {
    // Calls Step directly rather than Update, so the pad isn't read and the vehicle keeps the one
    // pose taken above.
    Step(step, view.mBodyPosition, view.mBodyOrientation);
    ComputeOrientation(step, view.mBodyPosition, view.mBodyOrientation);
  }
}
