// Vehicle: construction, the input path, the frame hooks, the neutral
// bodies of the vehicle interface, the transforms and the air-trick names.
#include "vehicles/Vehicle.h"

#include <cstring>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehiclePart.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cWheel.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleRenderHooks.h"
#include "vehicles/VehicleServices.h"
#include "world/SurfaceMaterials.h"

namespace {

// Gives vehicle kinds their common base: two routes into UpdateRide, adaptors for the sound sets,
// default answers to override, and local-to-world transforms. ProcessInput runs the player's
// driver, filters the controls by camera, lock and start delay, and rides with them as live input.
// LateUpdate instead rebuilds the controls from the player's stored values and rides with the
// input flag at 0. Both need a player, and the model pointer is tested for null before it is read.
// mDrawOffset links the passes: LateUpdate scales it down and LocalToWorldPoint adds it to what is
// drawn.
const cVector3 kZero{0.0f, 0.0f, 0.0f};

// 0..1, NaN to 0: stored controls come from outside the vehicle.
float Clamp01(float value) {
  // Negated because NaN fails every comparison; a plain test for <= 0 would let it through.
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// Compares n bytes of text with a lower-case marker without regard to case;
// stops at the text's end.
bool StartsWithNoCase(const char* text, const char* marker, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The text's final zero differs from any marker letter, so the loop leaves here before it
    // reads past the end. The marker itself must have at least n characters.
    if (c != marker[i]) return false;
  }
  return true;
}

// Bytes of a text of length bytes that end on a whole UTF-8 character.
int32_t WholeCharacters(const char* text, int32_t length) {
  // Steps back over continuation bytes (binary 10xxxxxx), so that start - 1 is the index of the
  // last lead byte.
  int32_t start = length;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  // Nothing but continuation bytes, or no bytes at all: there is no lead byte to judge by, so the
  // length stays.
  if (start == 0) return length;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const int32_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // With 10 bytes whose last two are the start of a three-byte character, the lead is at index 8,
  // need is 3 and only 2 bytes are there, so 8 is returned.
  return length - (start - 1) >= need ? length : start - 1;
}

}  // namespace

// The model may be null and is kept by address only. The last safe orientation starts as a zero
// matrix, which is no rotation, so mbLastSafePoseValid starts at 0 to mark the pose as not usable.
Vehicle::Vehicle(uint32_t kind, cPhysicalObject* model)
    : PhysicalEntity(kind, model, true),
      mpModel(model),
      mBlurAmount(0.0f),
      mBoundingSphere(kZero, 0.0f),
      mViewDistances{},
      mppWheelSurfaces(nullptr),
      mpWheels(nullptr),
      mTint{1.0f, 1.0f, 1.0f, 1.0f},
      mChassisOffset(kZero),
      mExhaustPoints{kZero, kZero},
      mExhaustPointCount(0),
      mpImposter(nullptr),
      mpSplashEmitter(nullptr),
      mpEffects(nullptr),
      mbAlternateCamera(0),
      mbLateRideSaid(0),
      mStartDelay(0.0f),
      mRespotEntityId(0),
      mbRespotEntitySet(0),
      mbRespotEntityOneShot(0),
      mbRespotted(0),
      mbFixedRespot(0),
      mLastSafePosition(kZero),
      mLastSafeOrientation(kZero, kZero, kZero),
      mbLastSafePoseValid(0),
      mbHidden(0),
      mbInputLocked(0),
      mDrawOffset(kZero) {
  mLastSafeBounds.Reset();
}

Vehicle::~Vehicle() = default;

// Ties entity, model and volume together in both directions. The links are plain addresses, so the
// volume has to live as long as they are followed; Trike embeds its own for that.
void Vehicle::AttachCollisionVolume(VehicleCollisionVolume& volume) {
  SetBody(mpModel);
  SetCollisionVolume(&volume);
  if (mpModel != nullptr) mpModel->mpCollisionVolume = &volume;
  volume.SetOwner(this);
}

// ---- The input path ----

void Vehicle::ProcessInput(float dt) {
  VehiclePlayer* player = GetPlayer();
  if (player == nullptr || !player->HasDriver()) return;
  VehicleControls controls;
  player->RunDriver(dt, controls);
  const bool crashed = mpModel != nullptr && mpModel->mbCrashed != 0;

  // The camera can be switched only at low speed and while not crashed. The viewing cameras are
  // reset on the way back to the normal camera, not on the way out.
  if (player->IsCameraSwitchDown() && mpModel != nullptr && mpModel->GetLocalVelocity().Length() < kCameraSwitchSpeed &&
      !crashed) {
    SwitchFollowCamera();
    if (mbAlternateCamera == 0) ResetViewingCameras();
  }
  // Opening the throttle leaves the alternate camera. This comes before the test below, so the
  // same throttle value can already drive the vehicle in this step if the input is not locked.
  if (mbAlternateCamera != 0 && controls[VehicleControls::kThrottle] > 0.0f) {
    SwitchFollowCamera();
    ResetViewingCameras();
  }

  if (mbAlternateCamera != 0 || mbInputLocked != 0) {
    controls.ZeroControls();
    // A finished race brings the vehicle to a stop.
    if (player->IsRaceFinished() && mpModel != nullptr) {
      // Row 2 of the rotation is the forward axis, so this is the signed speed along the vehicle's
      // nose.
      const float forward = mpModel->mLinearVelocity.Dot(mpModel->mRotation.row[2]);
      // The size of the speed, capped at 1: 0.6 gives 0.6, 12 gives 1 and -3 gives 1. Beyond
      // kFinishBrakeSpeed it goes to the brake when rolling forwards and to the throttle when
      // rolling backwards, so either way it works against the motion.
      const float amount = forward < 0.0f ? (-forward < 1.0f ? -forward : 1.0f) : (forward < 1.0f ? forward : 1.0f);
      if (forward > kFinishBrakeSpeed) {
        controls[VehicleControls::kBrake] = amount;
      } else if (forward < -kFinishBrakeSpeed) {
        controls[VehicleControls::kThrottle] = amount;
      }
    }
  }

  if (GetDebugSwitches().mDebugAnimTest != 0) {
    controls[VehicleControls::kThrottle] = 0.0f;
    controls[VehicleControls::kBrake] = 0.0f;
  }

  VehicleServices& services = GetVehicleServices();
  // The delay holds and counts only with a single participant. It adds up the services' frame
  // time, not dt, and once it reaches kStartDelay the controls pass unchanged.
  if (mStartDelay < kStartDelay && services.GetParticipantCount() == 1) {
    mStartDelay += services.GetFrameTime();
    for (int32_t word : {VehicleControls::kThrottle, VehicleControls::kBrake, VehicleControls::kDriverWord4,
                         VehicleControls::kTurbo, VehicleControls::kSuperNitro}) {
      controls[word] = 0.0f;
    }
    // A crashed vehicle keeps its steer, lean and trick controls during the delay; only the drive
    // words above are cleared for it.
    if (!crashed) {
      for (int32_t word :
           {VehicleControls::kSteerLeft, VehicleControls::kSteerRight, VehicleControls::kLeanForward,
            VehicleControls::kLeanBack, VehicleControls::kTrickButtonA, VehicleControls::kTrickButtonB}) {
        controls[word] = 0.0f;
      }
      controls.mAirTrickSlot = VehicleControls::kNoAirTrick;
    }
  }

  // A player index of -1 means no ride from here. The 1 marks live input and the 0 makes no
  // reverse request.
  if (player->GetPlayerIndex() != -1) UpdateRide(controls, dt, 1, 0);
}

void Vehicle::SwitchFollowCamera() {
  VehiclePlayer* player = GetPlayer();
  VehicleServices& services = GetVehicleServices();
  const int32_t viewports = services.GetViewportCount();
  for (int32_t v = 0; v < viewports; ++v) {
    // Each viewport showing this player is toggled by itself, and mbAlternateCamera ends up with
    // the state of the last one. With no such viewport the flag stays as it was.
    if (player == nullptr || services.GetViewportPlayer(v) != player) continue;
    if (services.GetFollowCamera(v) == VehicleServices::kFollowCameraAlternate) {
      services.SetFollowCamera(v, VehicleServices::kFollowCameraNormal);
      mbAlternateCamera = 0;
    } else {
      services.SetFollowCamera(v, VehicleServices::kFollowCameraAlternate);
      mbAlternateCamera = 1;
    }
  }
}

void Vehicle::PostProcessInput(float dt) {
  VehiclePlayer* player = GetPlayer();
  // The same test as in ProcessInput, so a vehicle without a driver skips both halves of the input
  // pass.
  if (player == nullptr || !player->HasDriver()) return;
  player->HandleRespotRequest(dt);
  player->SnapshotDriver();
}

void Vehicle::PreCollide(float) {
  VehiclePlayer* player = GetPlayer();
  cPhysicsBody* rider = player != nullptr ? player->GetRiderBody() : nullptr;
  // Contacts with the vehicle's own rider are dropped, so that the rider does not count as
  // something it has hit.
  if (rider != nullptr && mpModel != nullptr) mpModel->RemoveContactsWith(rider);
}

void Vehicle::LateUpdate(float dt) {
  if (VehiclePlayer* player = GetPlayer()) {
    StoredControls stored;
    player->GetStoredControls(stored);
    // Traced once per vehicle, as this pass would otherwise repeat the message on each call.
    if (mbLateRideSaid == 0) {
      mbLateRideSaid = 1;
      DebugTrace("Vehicle: player %d's vehicle rides on its stored controls in the late pass\n",
                 static_cast<int>(player->GetPlayerIndex()));
    }
    VehicleControls controls;
    controls[VehicleControls::kThrottle] = Clamp01(stored.mThrottle);
    controls[VehicleControls::kBrake] = Clamp01(stored.mBrake);
    // One signed value is split over two controls that run from 0 to 1: -0.4 sets steer left to
    // 0.4 and leaves steer right alone. NaN fails the test, goes to the right side and is turned
    // into 0 there.
    if (stored.mSteer < 0.0f) {
      controls[VehicleControls::kSteerLeft] = Clamp01(-stored.mSteer);
    } else {
      controls[VehicleControls::kSteerRight] = Clamp01(stored.mSteer);
    }
    // The same split for the lean, with negative values meaning back.
    if (stored.mLean < 0.0f) {
      controls[VehicleControls::kLeanBack] = Clamp01(-stored.mLean);
    } else {
      controls[VehicleControls::kLeanForward] = Clamp01(stored.mLean);
    }
    controls[VehicleControls::kButton9] = Clamp01(stored.mButton);
    // The 0 tells the ride that this is not live input; Trike, for one, then neither starts nor
    // ends air tricks. The stored reverse flag is passed on as the request.
    UpdateRide(controls, dt, 0, stored.mbReverse);
  }
  const float keep = kDrawOffsetDecayRate * dt;
  mDrawOffset *= keep < kDrawOffsetKeep ? keep : kDrawOffsetKeep;
}

// A non-zero value locks the input: it goes straight into mbInputLocked, which makes ProcessInput
// zero the controls. It has no effect unless the player is on a pad.
void Vehicle::SetInputEnabled(uint32_t lock) {
  VehiclePlayer* player = GetPlayer();
  if (player != nullptr && player->GetControllerType() == VehiclePlayer::kControllerPad) mbInputLocked = lock;
}

VehicleModelPart* Vehicle::GetWheelPart(int32_t index) {
  // GetNumWheels is virtual and 0 in this class, so a kind must override it before any part is
  // returned.
  if (mpWheels == nullptr || index < 0 || index >= GetNumWheels()) return nullptr;
  return &mpWheels[index].mPart;
}

cVector3 Vehicle::GetSoundPosition() const { return GetPosition(); }

bool Vehicle::IsPlayerLocal() const {
  VehiclePlayer* player = const_cast<Vehicle*>(this)->GetPlayer();
  if (player == nullptr) return false;
  const int32_t type = player->GetControllerType();
  // A player with no controller counts as local too.
  return type == VehiclePlayer::kControllerPad || type == VehiclePlayer::kControllerNone;
}

// The vehicle's own queries are not const; they read and change nothing
// the sound sets see twice.
int32_t Vehicle::GetSoundWheelCount() const { return const_cast<Vehicle*>(this)->GetNumWheels(); }
bool Vehicle::IsSoundWheelOnGround(int32_t wheel) const {
  return const_cast<Vehicle*>(this)->IsWheelOnGround(wheel) != 0;
}
int32_t Vehicle::GetSoundWheelSurface(int32_t wheel) const {
  return const_cast<Vehicle*>(this)->GetWheelSurface(wheel);
}
float Vehicle::TakeSoundImpact() { return TakeImpactValue(); }
bool Vehicle::IsSoundTurboActive() const { return const_cast<Vehicle*>(this)->IsTurboActive(); }
bool Vehicle::IsSoundAftertouchActive() const { return const_cast<Vehicle*>(this)->IsAftertouchActive(); }
void Vehicle::ApplySoundEngineSetup(VehicleSoundSet* set) { ApplyEngineSoundSetup(set); }

void Vehicle::GetSoundDrive(SoundDrive& drive) const {
  // Without a model the record is left untouched, so the caller must have filled in its own
  // defaults.
  if (mpModel == nullptr) return;
  const cPhysicalObject& m = *mpModel;
  drive.mThrottle = m.mThrottleInput;
  drive.mBrake = m.mBrakeInput;
  drive.mDriveInput = m.mThrottleInput;
  drive.mMinRevs = m.mEngine.mMinRevs;
  drive.mMaxRevs = m.mEngine.GetMaxRevs();
  drive.mVelocity = m.mLinearVelocity;
  drive.mForward = m.mRotation.row[2];
  drive.mSpeed = m.mSpeed;
  drive.mWheelsInContact = const_cast<cPhysicalObject&>(m).GetGroundContactCount();
  drive.mbCrashed = m.mbCrashed != 0 ? 1 : 0;
  VehiclePlayer* player = const_cast<Vehicle*>(this)->GetPlayer();
  // kNoMeter stands for having no balance to show when there is no player.
  drive.mBalanceValue = player != nullptr ? player->GetBalanceValue() : kNoMeter;
}

int32_t Vehicle::GetSoundModelWheelCount() const { return mpModel != nullptr ? mpModel->GetNumWheels() : 0; }

bool Vehicle::GetSoundModelWheel(int32_t index, SoundWheel& out) const {
  const cWheel* wheel = mpModel != nullptr ? mpModel->GetWheel(index) : nullptr;
  // A missing model or wheel leaves out unchanged; the caller has to look at the result first.
  if (wheel == nullptr) return false;
  out.mTravel = wheel->mSuspensionPosition;
  out.mTravelLower = wheel->mMinPos;
  out.mTravelUpper = wheel->mMaxPos;
  out.mSpinRate = wheel->mSpinSpeed;
  out.mbInContact = wheel->mbInContact != 0 ? 1 : 0;
  // Pair A reports a wheel spinning under power and pair B a locked one, each with its own amount.
  out.mbSkidA = wheel->mbSpinning != 0 ? 1 : 0;
  out.mSkidAmountA = wheel->mSpinAmount;
  out.mbSkidB = wheel->mbLocked != 0 ? 1 : 0;
  out.mSkidAmountB = wheel->mLockAmount;
  return true;
}

void Vehicle::UpdateBoundsFromImpostor() {
  cSphere sphere;
  // The previous sphere stays when the hook has none to give.
  if (GetVehicleRenderHooks().GetImpostorSphere(mpImposter, sphere)) mBoundingSphere = sphere;
}

void Vehicle::UpdateViewDistance(int32_t viewport) {
  // The viewport indexes mViewDistances, so a number out of range is dropped before anything is
  // written.
  if (viewport < 0 || viewport >= kMaxViewports) return;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  // In the two modes tested below the distance is set to kFar and the impostor is not asked for
  // one.
  const uint32_t mode = hooks.GetImpostorMode(mpImposter, viewport);
  mViewDistances[viewport] = mode == VehicleRenderHooks::kImpostorModels || mode == VehicleRenderHooks::kImpostorPicture
                                 ? VehicleRenderHooks::kFar
                                 : hooks.GetImpostorDistance(mpImposter, viewport);
}

// ---- The neutral bodies ----

bool Vehicle::GetModelRecord(uint32_t[4]) { return false; }
// From here on, a kind overrides just what it supports; the rest answers with zero, false, null or
// a named neutral value, or does nothing.
void Vehicle::SetModelTrickWord(int32_t) {}
float Vehicle::UpdateEffectTargets() { return 0.0f; }
void Vehicle::RenderEffectsTarget() {}
float Vehicle::GetLightLevel() { return 0.0f; }
int32_t Vehicle::GetTrickPoseFlag() { return 0; }
bool Vehicle::IsOnSafeGround() { return false; }
void Vehicle::SuspendSafeGround() {}
float Vehicle::GetPreloadCharge() { return 0.0f; }
int32_t Vehicle::GetPreloadState() { return 0; }
void Vehicle::ApplyBoostImpulse(float) {}
const char* Vehicle::GetCameraSettingsName() { return "default"; }
int32_t Vehicle::GetNumWheels() { return 0; }
bool Vehicle::IsAftertouchActive() { return false; }
void Vehicle::SetSoundWord(int32_t) {}
// Not neutral like its neighbours: the model is asked when there is one.
float Vehicle::TakeImpactValue() { return mpModel != nullptr ? mpModel->TakeImpactValue() : 0.0f; }
int32_t Vehicle::GetWheelSurface(int32_t) { return 0; }
int32_t Vehicle::IsWheelOnGround(int32_t) { return 0; }
int32_t Vehicle::GetWheelWordA(int32_t) { return 0; }
int32_t Vehicle::GetWheelWordB(int32_t) { return 0; }
float Vehicle::GetWheelValueA(int32_t) { return 0.0f; }
float Vehicle::GetWheelValueB(int32_t) { return 0.0f; }
void Vehicle::ApplyEngineSoundSetup(VehicleSoundSet*) {}
float Vehicle::GetWheelValueC(int32_t) { return 0.0f; }
int32_t Vehicle::GetWheelWordC(int32_t) { return 0; }
bool Vehicle::AreAllWheelsOnGround() { return false; }
bool Vehicle::IsTurboActive() { return false; }
bool Vehicle::IsGrinding() { return false; }
bool Vehicle::IsPowersliding() { return false; }
bool Vehicle::IsPoweringDown() { return false; }
const cVector3* Vehicle::GetBicycleAxis() { return nullptr; }
void Vehicle::UpdateBlurAmount(float) {}
void Vehicle::RenderOverlay(const RenderCamera*) {}
void Vehicle::DrainTurbo(float) {}
void Vehicle::RefillTurbo() {}
void Vehicle::Reserved82() {}
// The balance getters answer kNoMeter, the value GetSoundDrive also uses when there is no player.
float Vehicle::GetWheelieBalance() { return kNoMeter; }
float Vehicle::GetStoppieBalance() { return kNoMeter; }
float Vehicle::GetGroundTrickBalance() { return kNoMeter; }
void Vehicle::SetModelTrickMode(int32_t) {}
// ExpandAirTrickNames asks this for each slot it meets, so a kind needs its own version for its
// trick names to appear in texts.
int32_t Vehicle::GetAirTrick(int32_t) { return kNoAirTrick; }
void Vehicle::BreakUp() {}
float Vehicle::GetTurboPerScorePoint() { return kTurboPerScorePoint; }
const cVector3* Vehicle::GetReplayHeadPosition() { return nullptr; }
const cQuat* Vehicle::GetReplayHeadOrientation() { return nullptr; }
int32_t Vehicle::CheckUpsideDown(int32_t) { return 0; }
void Vehicle::OnLoadStage(const char*, int32_t) {}

// ---- Transforms ----

cVector3& Vehicle::GetAttachPointWorld(cVector3& out, int32_t index) {
  // An index out of range stands for the local origin, which comes out at the chassis offset.
  const cVector3 point = index >= 0 && index < kExhaustPointCount ? mExhaustPoints[index] : kZero;
  // The class is named in the call so that an override of LocalToWorldPoint in a kind is not used
  // here.
  return Vehicle::LocalToWorldPoint(out, point);
}

cVector3& Vehicle::LocalToWorldPoint(cVector3& out, const cVector3& point) {
  const cVector3 local = point + mChassisOffset;
  // The chassis offset turns with the model, the draw offset is added in world space. Unrotated at
  // (10, 0, 0), the point (0, 1, 0) with a chassis offset of (0, 0.5, 0) gives (10, 1.5, 0) plus
  // the draw offset. Without a model the rotation and position are left out.
  out = mpModel != nullptr ? local * mpModel->mRotation + mpModel->mPosition + mDrawOffset : local + mDrawOffset;
  return out;
}

cVector3& Vehicle::LocalToWorldDirection(cVector3& out, const cVector3& direction) {
  // A direction takes the rotation only; offsets would change its length and heading.
  out = mpModel != nullptr ? direction * mpModel->mRotation : direction;
  return out;
}

// ---- Air-trick names ----

const char* Vehicle::ExpandAirTrickNames(const char* text, int32_t* seen) {
  static constexpr char kMarker[] = "![airtrick";
  static constexpr int32_t kMarkerLength = sizeof kMarker - 1;
  // One byte is held back for the final zero, which the clearing below has already put there.
  static constexpr int32_t kLimit = kTextBytes - 1;
  // One buffer serves all vehicles, so the returned text is good only until the next call, and two
  // threads must not call this at once.
  static char sBuffer[kTextBytes];
  std::memset(sBuffer, 0, sizeof sBuffer);
  int32_t written = 0;
  bool marker = false;
  const char* p = text != nullptr ? text : "";
  while (*p != 0 && written < kLimit) {
    // In "Do ![airtrick3]! now" the letters are copied one by one up to the marker, then slot 3 is
    // read and the name of GetAirTrick(2) takes the marker's place.
    if (!StartsWithNoCase(p, kMarker, kMarkerLength)) {
      sBuffer[written++] = *p++;
      continue;
    }
    marker = true;
    p += kMarkerLength;
    // A long digit run only needs to be known as "not 1..8".
    int32_t slot = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      // Growth stops once the value is past kAirTrickSlots, so it cannot overflow: 123 goes 1, 12
      // and stays at 12, which the range test rejects. The loop still eats the remaining digits.
      if (slot <= kAirTrickSlots) slot = slot * 10 + (*p - '0');
    }
    // A marker with no number or one out of range vanishes from the text without a replacement.
    if (slot >= 1 && slot <= kAirTrickSlots) {
      const char* name = TrickTable::GetTrickDisplayName(GetAirTrick(slot - 1));
      const size_t length = name != nullptr ? std::strlen(name) : 0;
      // A name that does not fit is left out whole, and the scan goes on with the text behind it.
      if (length <= static_cast<size_t>(kLimit - written)) {
        std::memcpy(sBuffer + written, name, length);
        written += static_cast<int32_t>(length);
      }
    }
    // The closing pair is optional; a lone bracket is copied as ordinary text.
    if (p[0] == ']' && p[1] == '!') p += 2;
  }
  // A text cut at the limit keeps whole characters only.
  if (*p != 0) {
    const int32_t whole = WholeCharacters(sBuffer, written);
    DebugTrace("Vehicle: a tip's air-trick names cut at %d bytes (%d kept)\n", static_cast<int>(written),
               static_cast<int>(whole));
    // Ending the text at the shorter length hides the bytes of the broken character.
    written = whole;
    sBuffer[written] = 0;
  }
  // Reports that a marker was met, even if its slot was not usable or its name did not fit.
  if (seen != nullptr) *seen = marker ? 1 : 0;
  return sBuffer;
}

// Null means that the wheel is off the ground. A wheel in contact always gets a surface, the
// default one when its material has no published effects.
const SurfaceEffects* Vehicle::WheelSurface(const cWheel& wheel) {
  if (wheel.mbInContact == 0) return nullptr;
  const SurfaceEffects* surface = GetPublishedSurfaceEffects(wheel.mMaterial);
  return surface != nullptr ? surface : &kDefaultSurfaceEffects;
}
