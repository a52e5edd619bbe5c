// The rider: set-up, following the vehicle, collision spheres, the crash
// contact scan and hand-over, the per-frame step and what the animation
// manager reads.
#include "vehicles/Rider.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kiln/DebugOutput.h"
#include "anim/BloodTrail.h"
#include "anim/JigPhysics.h"
#include "anim/RiderAnimFactory.h"
#include "anim/RiderAnimManager.h"
#include "anim/SkeletonInstance.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/camera/Camera.h"
#include "render/model/Model.h"
#include "vehicles/Motorbike.h"
#include "vehicles/TrickTable.h"
#include "vehicles/TrickVehicle.h"
#include "vehicles/Vehicle.h"
#include "vehicles/VehicleFrame.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleRenderHooks.h"
#include "vehicles/VehicleServices.h"
#include "world/WorldHooks.h"

namespace {

// Row 0 is a filler that GetRiderTuning never hands out, because valid rider ids start at 1.
constexpr RiderTuningRow kInitialTuning[kRiderTuningRows] = {
    {0.0f, 0.0f, 0.0f, 0.0f},    {2.6f, 0.7f, 0.08f, 1.5f}, {0.9f, 0.7f, 0.03f, 1.01f}, {1.3f, 0.7f, 0.08f, 0.5f},
    {2.3f, 1.1f, 0.03f, 1.0f},   {2.3f, 1.1f, 0.03f, 1.5f}, {2.6f, 0.85f, 0.03f, 1.5f}, {1.3f, 1.1f, 0.03f, 0.8f},
    {0.9f, 1.1f, 0.08f, 1.0f},   {1.3f, 1.1f, 0.03f, 1.5f}, {2.6f, 1.1f, 0.08f, 0.8f},  {0.9f, 1.1f, 0.05f, 1.5f},
    {1.3f, 0.95f, 0.05f, 1.01f}, {1.3f, 1.1f, 0.08f, 0.5f}, {0.9f, 1.1f, 0.05f, 1.0f},  {0.9f, 0.7f, 0.08f, 1.5f},
};

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// The working copy, open to change at run time; ResetRiderTuning restores it. It holds zeros until
// gTuningInit's constructor has run at start-up.
RiderTuningRow RiderTuning[kRiderTuningRows] = {};

void ResetRiderTuning() {
  for (int32_t i = 0; i < kRiderTuningRows; ++i) RiderTuning[i] = kInitialTuning[i];
}

namespace {
// The table starts as the game ships it.
struct TuningInit {
  TuningInit() { ResetRiderTuning(); }
} gTuningInit;
}  // namespace

// Valid ids run from 1 to kRiderTuningRows - 1. Anything else gets row 1, with a message only the
// first time. The result refers to the live table, so later edits show through it.
const RiderTuningRow& GetRiderTuning(int32_t riderId) {
  if (riderId < 1 || riderId >= kRiderTuningRows) {
    static bool sSaid = false;
    if (!sSaid) {
      sSaid = true;
      // Every ride's rider asks with no id of its own: row 1 is the rule.
      DebugTrace("Rider: rider id %d has no tuning row; row 1 is used\n", static_cast<int>(riderId));
    }
    return RiderTuning[1];
  }
  return RiderTuning[riderId];
}

// ---- Construction and set-up ----

Rider::Rider(VehiclePlayer* player, Vehicle* vehicle, int32_t vehicleKind)
    : CharacterBody(kCharacterType), mpVehicle(vehicle), mVehicleKind(vehicleKind), mRagdoll(GetWorldJigPhysics()) {
  Setup(player, vehicleKind);
}

Rider::~Rider() {
  // At a level unload the vehicle may already be gone: the teardown leaves
  // it alone (Shutdown, called while both live, leaves its impostor).
  mpVehicle = nullptr;
  Rider::Shutdown();
  // The arrays go last, since the body's collision volume points at one of these two sets.
  mFullSpheres.FreeArrays();
  mReducedSpheres.FreeArrays();
}

// Run by the constructor. The answer is only that of CharacterBody::Initialise: a missing
// animation manager is not reported, which is why its users test the pointer.
bool Rider::Setup(VehiclePlayer* player, int32_t vehicleKind) {
  mpPlayer = player;
  mVehicleKind = vehicleKind;
  mbBailEnabled = 1;
  mbRagdollMode = 0;
  mRespotTimer = 0.0f;

  // No player means row 1, the same fallback that BailControl uses.
  const RiderTuningRow& tuning = GetRiderTuning(player != nullptr ? player->GetRiderId() : 1);
  for (JigRagdollPart& part : mRagdoll.mParts) part.mGravityScale = tuning.mRagdollGravity;
  mRagdoll.mInjuryScale = tuning.mToughness;

  PhysicsBodyDesc desc;
  desc.mInertia = {{0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f}};
  desc.mResistance = {0.5f, 0.5f, 0.5f};
  desc.mAngResistance = {6.0f, 6.0f, 6.0f};
  desc.mFriction = 0.6f;
  desc.mHardness = -0.5f;
  mBody.Setup(desc);

  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->AddRiderSounds(this);

  const bool initialised = CharacterBody::Initialise();
  if (vehicleKind >= 0 && vehicleKind < kVehicleKindVoviv) mpAnimManager = CreateRiderAnimManager(vehicleKind, this);
  return initialised;
}

void Rider::SetupAnimations(VehiclePlayer* player, Vehicle* vehicle, int32_t vehicleKind) {
  // Out of the old vehicle's impostor before the new one takes the model.
  DetachModelInstance(&mModelInstance);
  if (mpAnimManager != nullptr) {
    // The ragdoll is a member of the rider and outlives the manager, so the manager has to let go
    // of it before it is deleted.
    mpAnimManager->DetachRagdoll();
    mpAnimManager->SetState(0);
    delete mpAnimManager;
    mpAnimManager = nullptr;
  }
  mpPlayer = player;
  mpVehicle = vehicle;
  mVehicleKind = vehicleKind;
  // Without a vehicle the previous offset stays in force.
  if (vehicle != nullptr) mModelOffset = vehicle->mChassisOffset;
  if (vehicleKind >= 0 && vehicleKind < kVehicleKindVoviv) {
    mpAnimManager = CreateRiderAnimManager(vehicleKind, this);
    if (mpAnimManager != nullptr) {
      mpAnimManager->CreateSkeletons(kRiderSkeleton, kVehicleSkeleton, true);
      mpAnimManager->BindModels(&mModelInstance, &mShadowInstance);
    }
  }
  LeaveRagdoll();
  // Has to follow the assignment of mpVehicle, because the model goes into the impostor of
  // whichever vehicle is set at this moment.
  AttachModelInstance(&mModelInstance);
}

bool Rider::LoadCharacter(const char* name, const cVector3& offset, bool noId) {
  if (mpAnimManager != nullptr) {
    // A null name takes the ordinary rider skeleton. The skeletons are made before the base class
    // loads the character.
    const bool voviv = name != nullptr && std::strcmp(name, "Voviv") == 0;
    mpAnimManager->CreateSkeletons(voviv ? kVovivSkeletonKind : kRiderSkeleton, kVehicleSkeleton, true);
  }
  return CharacterBody::LoadCharacter(name, offset, noId);
}

void Rider::AttachModelInstance(ModelInstance* instance) {
  // The flag prevents a second registration. It is set only when the hook accepts the model, so a
  // refused attach can be tried again.
  if (mpVehicle == nullptr || instance == nullptr || mbInImpostor != 0) return;
  if (GetVehicleRenderHooks().AddImpostorObject(mpVehicle->mpImposter, instance)) mbInImpostor = 1;
}

void Rider::DetachModelInstance(ModelInstance* instance) {
  if (instance == nullptr) return;
  // With no vehicle set, as in the destructor, the impostor is not touched and only the flag is
  // dropped.
  if (mbInImpostor != 0 && mpVehicle != nullptr)
    GetVehicleRenderHooks().RemoveImpostorObject(mpVehicle->mpImposter, instance);
  mbInImpostor = 0;
  if (mbInDrawList != 0) GetDrawListHooks().Remove(instance);
  mbInDrawList = 0;
}

void Rider::Shutdown() {
  // The replay, through Update, and the sound system, through Setup, were both given this rider's
  // pointer, so they forget it before anything is taken down. The manager then releases the
  // ragdoll before it is deactivated.
  GetReplayHooks().ForgetObject(this);
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->RemoveRiderSounds(this);
  if (mpAnimManager != nullptr) mpAnimManager->DetachRagdoll();
  mRagdoll.Deactivate();
  CharacterBody::Shutdown();
}

bool Rider::Reset(const cVector3* position, const cMatrix33* orientation) {
  mBounds = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  ResetCollisionSpheres();
  const bool result = CharacterBody::Reset(position, orientation);
  // Clears what the last run left behind, so that an old contact cannot crash the bike again after
  // a respot and an old peak does not keep the pad shaking.
  mPendingComboTrick = 0;
  mVibroPeak = 0.0f;
  mVibroHoldTime = 0.0f;
  mbVibroHolding = 0;
  mbCrashContact = 0;
  mCrashPush = {0.0f, 0.0f, 0.0f};
  mRespotTimer = 0.0f;
  return result;
}

// Null when there is no vehicle or the vehicle has no model. A non-null answer also proves
// mpVehicle is set, which PreCollide and the bail in Update rely on when they read the
// orientation.
cPhysicalObject* Rider::GetModel() const { return mpVehicle != nullptr ? mpVehicle->mpModel : nullptr; }

float Rider::BailControl() const {
  return GetRiderTuning(mpPlayer != nullptr ? mpPlayer->GetRiderId() : 1).mBailControl;
}

// ---- Following the vehicle ----

void Rider::PlaceOnVehicle(bool storePrevious) {
  if (mpVehicle == nullptr) return;
  // FollowVehicle asks for this and Update does not, so the extra placement in the frame step
  // leaves the previous position of the physics pass alone.
  if (storePrevious) mBody.mPrevPosition = mBody.mPosition;
  const cMatrix33& r = mpVehicle->GetOrientation();
  // The offset is given in the vehicle's own axes, so it is turned by the orientation before it is
  // added.
  const cVector3 p = mpVehicle->GetPosition() + mModelOffset * r;
  mModelInstance.mPosition = p;
  mModelInstance.mMatrix = r;
  mShadowInstance.mPosition = p;
  mShadowInstance.mMatrix = r;
  mBody.SetPositionAndOrientation(p, r);
  if (cPhysicalObject* model = GetModel()) {
    // The old velocities are saved before the model's replace them; swapping the two steps would
    // make previous and current equal.
    mBody.mPrevLinearVelocity = mBody.mLinearVelocity;
    mBody.mPrevAngularVelocity = mBody.mAngularVelocity;
    mBody.SetVelocity(model->mLinearVelocity, model->mAngularVelocity);
  }
}

// In ragdoll mode the torso, part 0, leads and the body copies its pose and velocity. Otherwise
// the vehicle leads and the body is placed on it.
void Rider::FollowVehicle() {
  if (mbRagdollMode != 0) {
    const JigRagdollPart& torso = mRagdoll.mParts[0];
    mBody.SetPositionAndOrientation(torso.mPosition, torso.mRotation);
    mBody.SetVelocity(torso.mLinearVelocity, torso.mAngularVelocity);
  } else {
    PlaceOnVehicle(true);
  }
  mBounds.Reset();
  if (mModelInstance.mpModel != nullptr) {
    const cBBox& box = mModelInstance.mpModel->GetBounds();
    // The box is shifted by the offset but neither turned nor moved into the world. RenderBlood
    // takes only its size and uses the model's position as centre.
    mBounds = {box.min + mModelOffset, box.max + mModelOffset};
  }
}

void Rider::PostPhysicsUpdate(float) {}
void Rider::PostPhysicsAlways(float) { FollowVehicle(); }

void Rider::UpdateAttachments(float dt) {
  // The spheres are put where the body will be two steps ahead: at speed 20 with dt 0.01 that is
  // 0.4 further along.
  const float h = 2.0f * dt;
  const cVector3 position = mBody.mPosition + mBody.mLinearVelocity * h;
  cQuat q(mBody.mRotation);
  const cVector3& w = mBody.mAngularVelocity;
  // A quaternion changes at half the angular velocity times itself; dq is that product and half
  // carries the factor along with the time.
  const float half = 0.5f * h;
  const cQuat dq(w.x * q.s + w.y * q.z - w.z * q.y, w.y * q.s + w.z * q.x - w.x * q.z,
                 w.z * q.s + w.x * q.y - w.y * q.x, -(w.x * q.x + w.y * q.y + w.z * q.z));
  q = cQuat(q.x + dq.x * half, q.y + dq.y * half, q.z + dq.z * half, q.s + dq.s * half);
  // The straight-line step leaves the quaternion slightly off unit length, which would otherwise
  // scale the rotation matrix and with it the sphere positions.
  q.NormaliseSafe();
  const cMatrix33 rotation(q);
  // Both sets are moved, whichever is in use, so ChooseCollisionSpheres can switch between them
  // without a stale position.
  if (mFullSpheres.mCount > 0) mFullSpheres.MoveTo(position, rotation);
  if (mReducedSpheres.mCount > 0) mReducedSpheres.MoveTo(position, rotation);
}

// ---- Collision spheres ----

void Rider::ResetCollisionSpheres() {
  // Allocation comes first: UpdateCollisionSpheres writes only into a set whose count is already
  // the expected one.
  mFullSpheres.Allocate(kRiderSphereCount);
  mReducedSpheres.Allocate(1);
  mFullSpheres.mpOwner = &mBody;
  mReducedSpheres.mpOwner = &mBody;
  UpdateCollisionSpheres();
  mFullSpheres.SetTransform(mBody.mPosition, mBody.mRotation);
  mReducedSpheres.SetTransform(mBody.mPosition, mBody.mRotation);
  // The rider and its body each hold a pointer to the volume. Both must name the same set, so they
  // are changed together here and in ChooseCollisionSpheres.
  SetCollisionVolume(&mFullSpheres);
  mBody.mpCollisionVolume = &mFullSpheres;
}

void Rider::UpdateCollisionSpheres() {
  const int32_t bones = mpAnimManager != nullptr && mpAnimManager->mpCharacter != nullptr
                            ? mpAnimManager->mpCharacter->mResultPose.mBoneCount
                            : 0;
  auto bonePosition = [&](int32_t bone) {
    if (mpAnimManager == nullptr) return cVector3{0.0f, 0.0f, 0.0f};
    // A skeleton with too few bones does not stop the spheres: with 20 bones, a sphere meant for
    // bone 25 sits on bone 0. The message comes once, and not at all while there is no pose to
    // count.
    if (bone >= bones) {
      static bool sSaid = false;
      if (!sSaid && bones > 0) {
        sSaid = true;
        DebugPrintf("Rider: the skeleton has %d bones, no bone %d; its sphere sits on bone 0\n",
                    static_cast<int>(bones), static_cast<int>(bone));
      }
      bone = 0;
    }
    return mpAnimManager->GetBonePosition(bone);
  };
  if (mFullSpheres.mCount == kRiderSphereCount) {
    for (int32_t i = 0; i < kRiderSphereCount; ++i) {
      mFullSpheres.mpLocal[i] = cSphere(bonePosition(RiderSphereBones[i].mBone), RiderSphereBones[i].mRadius);
    }
  }
  if (mReducedSpheres.mCount == 1) {
    mReducedSpheres.mpLocal[0] = cSphere(bonePosition(kReducedSphereBone), kReducedSphereRadius);
  }
}

// The single reduced sphere is the normal volume. The full set is used only while a trick runs
// whose record asks for it; a missing table or record means reduced. Before a volume has been set,
// nothing is chosen.
void Rider::ChooseCollisionSpheres() {
  if (mpCollisionVolume == nullptr) return;
  bool full = false;
  if (mpPlayer != nullptr && mpPlayer->IsTrickRunning()) {
    const TrickTable* table = TrickTable::Get();
    const TrickRecord* trick = table != nullptr ? table->GetTrick(mpPlayer->GetCurrentComboTrick()) : nullptr;
    full = trick != nullptr && trick->mUseFullCollision != 0;
  }
  CollisionSphereSet* set = full ? &mFullSpheres : &mReducedSpheres;
  SetCollisionVolume(set);
  mBody.mpCollisionVolume = set;
}

// ---- Contacts ----

void Rider::PreCollide(float dt) {
  // Cleared before the base call and tested after it, so a set flag can only come from this pass.
  mbSolidContact = 0;
  CharacterBody::PreCollide(dt);
  mbCrashContact = 0;
  mCrashPush = {0.0f, 0.0f, 0.0f};
  cPhysicalObject* model = GetModel();
  if (mbSolidContact != 0 && EnableCrash != 0 && mbRagdollMode == 0 && model != nullptr) {
    const bool upright = mpVehicle->GetOrientation().row[1].y > kUpright;
    for (BodyContact* c = mBody.mpFirstContact; c != nullptr; c = c->mpNext) {
      // Only contacts with the world can throw the rider off; those with another body are passed
      // over.
      if (c->mpOtherBody != nullptr) continue;
      // The rider touched level ground while the vehicle stands upright.
      if (upright && c->mNormal.y > kUpright) break;
      mbCrashContact = 1;
      // The push clears the penetration and also the distance the vehicle would travel into the
      // surface in this step. Depth 0.2 with an approach speed of 10 and dt 0.01 gives 0.2 + 0.1 =
      // 0.3 along the normal. A contact deeper than the push so far replaces it instead of adding
      // to it.
      if (mCrashPush.Length() < c->mDepth) mCrashPush = c->mNormal * c->mDepth;
      mCrashPush += c->mNormal * -(c->mNormal.Dot(model->mLinearVelocity * dt));
    }
  }
  // The contacts serve only the scan above; what remains of them is the flag and the push that
  // CheckCrashContact uses.
  mBody.ClearContacts();
}

// Below the hand-over speed the rider's contacts are moved to the vehicle's model, so that the
// vehicle takes the impact. At or above it they stay with the rider.
void Rider::ContactCallback() {
  cPhysicalObject* model = GetModel();
  if (EnableCrash == 0 || model == nullptr || mBody.mpFirstContact == nullptr || model->mSpeed >= kHandOverSpeed)
    return;
  BodyContact* next = nullptr;
  for (BodyContact* c = mBody.mpFirstContact; c != nullptr; c = next) {
    // Read before the contact is unlinked and added to the model's list, which may change its
    // link.
    next = c->mpNext;
    // A contact between rider and vehicle is left alone; handing it over would set the model
    // against itself.
    if (c->mpBody == model || c->mpOtherBody == model) continue;
    // Offsets are relative to a body's position, so the world point is worked out while the
    // contact still names the old body. With the point at x 10 and the model at x 9, the new
    // offset is 1.
    const cVector3 point = c->mpBody->mPosition + c->mOffset;
    mBody.RemoveContact(c);
    if (c->mpBody == &mBody) {
      c->mpBody = model;
    } else {
      c->mpOtherBody = model;
    }
    c->mOffset = point - c->mpBody->mPosition;
    if (c->mpOtherBody != nullptr) c->mOtherOffset = point - c->mpOtherBody->mPosition;
    model->AddContact(c);
    // The stored velocity belonged to the rider's body and has to be worked out again for the new
    // pair.
    c->UpdateRelativeVelocity();
  }
}

// Uses the contact that PreCollide found. In ragdoll mode or after a crash the rider's own physics
// is switched off; in every other case it is switched on again.
void Rider::CheckCrashContact(float) {
  cPhysicalObject* model = GetModel();
  if (mbRagdollMode != 0) {
    DisablePhysics();
  } else if (EnableCrash != 0 && mbCrashContact != 0 && model != nullptr && model->CanCrashFromRiderCollision()) {
    // The vehicle is moved clear of the surface first, so that the crash does not begin inside it.
    model->SetPositionAndOrientation(model->mPosition + mCrashPush, model->mRotation);
    model->TriggerCrash(kCrashRiderContact);
    DisablePhysics();
  } else {
    EnablePhysics();
  }
  // Cleared in every branch, so one contact can cause at most one crash.
  mbCrashContact = 0;
}

// ---- The per-frame step ----

void Rider::Update() {
  CharacterBody::Update();
  // Only the drawn model gets the offset; the body and the shadow instance keep the physics
  // position.
  if (mpVehicle != nullptr) mModelInstance.mPosition += mpVehicle->mDrawOffset;
}

void Rider::Update(float dt) {
  // A negative or non-finite step counts as zero, which keeps the hold timer below from running
  // backwards or turning into NaN.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  cPhysicalObject* model = GetModel();
  VehicleServices& services = GetVehicleServices();
  const GlobalTweaks& tweaks = GetGlobalTweaks();

  // 1-3: blood, spheres, the crash from a rider contact.
  if (mpAnimManager != nullptr && mpAnimManager->mpAttachment != nullptr) mpAnimManager->mpAttachment->Update(dt);
  ChooseCollisionSpheres();
  UpdateCollisionSpheres();
  if (mpVehicle != nullptr && mpVehicle->mbNoLateUpdate != 0 && mVehicleKind != kVehicleKindVoviv)
    CheckCrashContact(dt);

  // 4: bail steering.
  mBailDriveLateral = 0.0f;
  mBailDriveVertical = 0.0f;
  // The player can steer the fall while the ragdoll is blending in or touches no body. Otherwise
  // both drives stay zero, and passing them on stops the steering of the frame before.
  if (mbRagdollMode != 0 && mpPlayer != nullptr &&
      ((mpAnimManager != nullptr && mpAnimManager->IsInRagdollBlend()) || !mRagdoll.IsTouchingBody())) {
    float up = 0.0f, down = 0.0f, left = 0.0f, right = 0.0f;
    mpPlayer->GetDriverAction(kActionBailUp, &up, nullptr, nullptr);
    mpPlayer->GetDriverAction(kActionBailDown, &down, nullptr, nullptr);
    mpPlayer->GetDriverAction(kActionBailLeft, &left, nullptr, nullptr);
    mpPlayer->GetDriverAction(kActionBailRight, &right, nullptr, nullptr);
    const float control = BailControl();
    mBailDriveLateral = (right - left) * tweaks.mBailSwerveRight * control;
    // Control above 1 strengthens only the sideways drive: 1.5 gives one and a half times the
    // swerve but the plain vertical drive.
    mBailDriveVertical = (control < 1.0f ? control : 1.0f) * (up - down) * tweaks.mBailSwerveUp;
  }
  mRagdoll.SetBailDrives(mBailDriveLateral, mBailDriveVertical);

  // 5: the bail.
  if (model != nullptr && model->mbCrashed != 0 && mbBailEnabled != 0 && mRagdoll.mbActive == 0) {
    // Entered only while the ragdoll is inactive, so an active one is not launched again during
    // the same crash.
    services.SetCrashFlag(1);
    DebugPrintf("Rider: player %d bails (crash reason %d)\n",
                static_cast<int>(mpPlayer != nullptr ? mpPlayer->GetPlayerIndex() : -1),
                static_cast<int>(model->mCrashReason));
    EnterRagdoll(model->mCrashReason != kCrashBailAsked);
    cVector3 c = model->mCrashCheckVector;
    // A bad crash vector becomes zero, so the launch falls back on the base lift alone instead of
    // spreading NaN through the ragdoll.
    if (!IsFinite(c)) c = {0.0f, 0.0f, 0.0f};
    const cVector3& u = mpVehicle->GetOrientation().row[1];
    const cVector3 kept = c * kLaunchKeep;
    // Part of the crash vector is kept and a lift along the vehicle's up axis is added, which
    // grows with the kept speed. The lift is scaled by how upright the vehicle is: full when
    // level, half at 60 degrees, none when upside down.
    cVector3 v = kept + u * ((kLaunchLift * kept.Length() + kLaunchBase) * Clamp(u.y, 0.0f, 1.0f));
    if (!IsFinite(v)) v = {0.0f, 0.0f, 0.0f};
    mRagdoll.ResetTravelStats();
    mRagdoll.SetLinearVelocity(v);
    if (GetControllerType() == VehiclePlayer::kControllerPad) SwitchFollowCamera(kFollowCameraBail);
  }

  // 6-8: back on the vehicle, the body's place.
  if (model != nullptr && model->mbCrashed == 0 && mRagdoll.mbActive != 0) LeaveRagdoll();
  if (mRagdoll.mbActive != 0) mBody.mPosition = mRagdoll.mParts[0].mPosition;
  if (model != nullptr && model->mbCrashed != 0) mRespotTimer = 0.0f;
  // Runs after LeaveRagdoll may have been called, so a rider no longer in ragdoll mode is back in
  // place within the same frame.
  if (mbRagdollMode == 0) PlaceOnVehicle(false);

  // 9: the vibration peak and its hold.
  float impulse = 0.0f;
  if (mbRagdollMode != 0) {
    RagdollContact contacts[Ragdoll::kPartCount];
    const int32_t count = mRagdoll.GetPartContacts(contacts, Ragdoll::kPartCount);
    for (int32_t i = 0; i < count; ++i) {
      const float magnitude = contacts[i].mVelocity.Length();
      // Only contacts faster than the threshold count, and their shares are summed, so several
      // hard hits at once shake more than one.
      if (magnitude > kVibroImpulse) impulse += kVibroFactor * magnitude;
    }
  }
  // Only a stronger impulse restarts the hold; weaker hits during it neither raise nor prolong the
  // vibration.
  if (impulse > mVibroPeak) {
    mVibroPeak = impulse;
    mVibroHoldTime = 0.0f;
    mbVibroHolding = 1;
  }
  if (mbVibroHolding != 0) {
    mVibroHoldTime += dt;
    // The peak stays level for the whole hold time and then drops straight to zero without fading.
    if (mVibroHoldTime >= tweaks.mVibro_Time) {
      mVibroPeak = 0.0f;
      mVibroHoldTime = 0.0f;
      mbVibroHolding = 0;
    }
  }

  // 10: the pad.
  if (mpPlayer != nullptr && GetControllerType() == VehiclePlayer::kControllerPad && mbRagdollMode != 0) {
    float strength = mVibroPeak;
    if (mpVehicle != nullptr && mpVehicle->IsTurboActive()) strength += kVibroBoost;
    if (mpPlayer->GetImpactTimer() > 0.0f) strength += kVibroBoost;
    // Kept up to date even with vibration switched off; only the call to the pad depends on that
    // setting.
    mPadStrength = strength < 1.0f ? strength : 1.0f;
    if (services.IsVibrationEnabled()) services.SetPadVibration(mpPlayer->GetPadPort(), mPadStrength);
  }

  // 11: the replay.
  GetReplayHooks().UpdateObject(this);
}

void Rider::SwitchFollowCamera(int32_t camera) {
  VehicleServices& services = GetVehicleServices();
  const int32_t viewports = services.GetViewportCount();
  // One player may be shown in several viewports, and each of them is switched.
  for (int32_t v = 0; v < viewports; ++v) {
    if (services.GetViewportPlayer(v) == mpPlayer) services.SetFollowCamera(v, camera);
  }
}

// ---- Queries ----

bool Rider::IsInSpecialAnimState() const { return mpAnimManager != nullptr && mpAnimManager->IsInRagdollBlend(); }

// Narrower than IsSoundRagdollActive: true only for a bail the player asked for, not for a ragdoll
// after an ordinary crash.
bool Rider::IsRagdollActive() const {
  const cPhysicalObject* model = GetModel();
  return mpAnimManager != nullptr && mpAnimManager->IsRagdollActive() && model != nullptr && model->mbCrashed != 0 &&
         model->mCrashReason == kCrashBailAsked;
}

bool Rider::IsPlayerLocal() const {
  const int32_t type = GetControllerType();
  return type == VehiclePlayer::kControllerPad || type == VehiclePlayer::kControllerNone;
}

bool Rider::IsSoundRagdollActive() const { return mpAnimManager != nullptr && mpAnimManager->IsRagdollActive(); }

float Rider::GetSoundRagdollImpact() const {
  return mpAnimManager != nullptr ? mpAnimManager->GetRagdollImpact() : 0.0f;
}

bool Rider::IsSoundRagdollTouchingMaterial(int32_t material) const {
  // The sign is tested first, as a negative id would turn into a huge material number in the cast.
  return material >= 0 && mRagdoll.IsTouchingMaterial(static_cast<uint32_t>(material));
}

int32_t Rider::GetSoundRiderIndex() const {
  // GetRiderId is 1-based with 0 for none; the speech tables are 0-based.
  const int32_t id = mpPlayer != nullptr ? mpPlayer->GetRiderId() : 0;
  // Id 3 becomes index 2, and no rider becomes -1, not the valid index 0.
  return id > 0 ? id - 1 : -1;
}

// Answers 1 when a blood trail was there to be recreated, 0 when there was nothing to do.
float Rider::RefreshBloodTarget() {
  if (mbRagdollMode == 0 || mpAnimManager == nullptr || mpAnimManager->mpAttachment == nullptr) return 0.0f;
  mpAnimManager->mpAttachment->RecreateTarget();
  return 1.0f;
}

void Rider::RenderEffectTarget(int32_t slot) {
  // The blood trail draws into its own target, and then nothing else.
  if (mbRagdollMode != 0 && mpAnimManager != nullptr && mpAnimManager->mpAttachment != nullptr) {
    mpAnimManager->mpAttachment->RenderShadow();
    return;
  }
  // Slot 0: the vehicle was chosen to draw its shadow this frame.
  if (slot != 0 || mpVehicle == nullptr || mpAnimManager == nullptr) return;
  // Model B is preferred when it exists, with A as the fallback.
  ModelInstance* model = mpAnimManager->mpModelB != nullptr ? mpAnimManager->mpModelB : mpAnimManager->mpModelA;
  if (model != nullptr) GetVehicleRenderHooks().EffectsRenderModelToShadow(mpVehicle->mpEffects, model);
}

void Rider::RenderBlood(const RenderCamera& camera) {
  if (mbRagdollMode == 0 || mpAnimManager == nullptr || mpAnimManager->mpAttachment == nullptr) return;
  Frustum frustum;
  frustum.Build(camera, 0);
  // Half the box's diagonal, so the sphere covers it at any rotation: a box of 1 by 2 by 2 has
  // diagonal 3 and radius 1.5.
  const float radius = 0.5f * (mBounds.max - mBounds.min).Length();
  float depth = 0.0f;
  // Outside the view, the largest float stands in for the depth, so the trail is projected as if
  // at the farthest distance.
  if (frustum.TestSphere(mModelInstance.mPosition, radius, &depth) == kFrustumOutside)
    depth = std::numeric_limits<float>::max();
  mpAnimManager->mpAttachment->ProjectShadow(depth);
}

// ---- What the animation manager reads ----

int32_t Rider::GetControllerType() const { return mpPlayer != nullptr ? mpPlayer->GetControllerType() : 0; }
bool Rider::IsPlayerAirborne() const { return mpPlayer != nullptr && mpPlayer->IsInAir(); }
float Rider::GetSteeringValue() const {
  const cPhysicalObject* model = GetModel();
  return model != nullptr ? model->mSteer : 0.0f;
}
float Rider::GetFamilyLeanValue(int32_t family) const {
  constexpr int32_t kKindMower = 5;
  constexpr int32_t kKindBuggy = 7;
  // A vehicle that is not a VehicleFrame, or no vehicle at all, gives a lean of zero.
  const auto* vehicle = dynamic_cast<const VehicleFrame*>(mpVehicle);
  if (vehicle == nullptr) return 0.0f;
  // The family picks the source of the value, and inside the kart and car families one vehicle
  // kind reads a different one from the rest.
  switch (family) {
    case kFamilyKart:
      return mVehicleKind == kKindBuggy ? vehicle->GetForwardVelocitySample() : vehicle->GetForeAftSway();
    case kFamilyCar: return mVehicleKind == kKindMower ? vehicle->GetLeanPosition() : vehicle->GetForeAftSway();
    default: return vehicle->GetLeanPosition();
  }
}
float Rider::GetLeanInput() const {
  const auto* vehicle = dynamic_cast<const VehicleFrame*>(mpVehicle);
  return vehicle != nullptr ? vehicle->GetLeanInput() : 0.0f;
}
float Rider::GetThrottle() const {
  const cPhysicalObject* model = GetModel();
  return model != nullptr ? model->mThrottle : 0.0f;
}
float Rider::GetPreload() const { return mpVehicle != nullptr ? mpVehicle->GetPreloadCharge() : 0.0f; }
cVector3 Rider::GetLocalVelocity() const {
  const cPhysicalObject* model = GetModel();
  return model != nullptr ? model->GetLocalVelocity() : cVector3{0.0f, 0.0f, 0.0f};
}
cVector3 Rider::GetForwardDirection() const {
  return mpVehicle != nullptr ? mpVehicle->GetOrientation().row[2] : cVector3{0.0f, 0.0f, 1.0f};
}
// Row 1 is the vehicle's up axis; without a vehicle the world's up stands in, so a rider on his
// own counts as upright.
cVector3 Rider::GetTiltDirection() const {
  return mpVehicle != nullptr ? mpVehicle->GetOrientation().row[1] : cVector3{0.0f, 1.0f, 0.0f};
}
cVector3 Rider::GetBodyPosition() const {
  return mpVehicle != nullptr ? mpVehicle->GetPosition() : cVector3{0.0f, 0.0f, 0.0f};
}
cMatrix33 Rider::GetBodyRotation() const {
  return mpVehicle != nullptr ? mpVehicle->GetOrientation() : kMatrix33Identity;
}
bool Rider::GetSessionSlot(int32_t slot, RiderSlotView* out) const {
  // False means a bad slot or no place for the answer. An empty slot still answers true, with a
  // cleared record, so callers must look at mbOccupied.
  if (slot < 0 || slot >= kSessionSlots || out == nullptr) return false;
  *out = RiderSlotView{};
  VehiclePlayer* player = GetVehicleServices().GetSessionPlayer(slot);
  if (player == nullptr) return true;
  out->mbOccupied = 1;
  out->mbSelf = player == mpPlayer ? 1 : 0;
  // The same values as this rider's own body position and velocity.
  CameraVehicleView view;
  // A player without a vehicle view stays marked as occupied, and the position and velocity keep
  // their defaults.
  if (player->GetCameraVehicleView(view)) {
    out->mbHasVehicle = 1;
    out->mPosition = view.mPosition;
    out->mVelocity = view.mVelocity;
  }
  return true;
}
cVector3 Rider::GetBodyVelocity() const {
  const cPhysicalObject* model = GetModel();
  return model != nullptr ? model->mLinearVelocity : cVector3{0.0f, 0.0f, 0.0f};
}
bool Rider::IsWheelie() const {
  // The cast gives null both for no vehicle and for one that is not a TrickVehicle, so the answer
  // is then false. The four queries below work the same way.
  TrickVehicle* v = dynamic_cast<TrickVehicle*>(mpVehicle);
  return v != nullptr && v->IsWheelie();
}
bool Rider::IsStoppie() const {
  TrickVehicle* v = dynamic_cast<TrickVehicle*>(mpVehicle);
  return v != nullptr && v->IsStoppie();
}
bool Rider::IsFrontWheelsOnly() const {
  TrickVehicle* v = dynamic_cast<TrickVehicle*>(mpVehicle);
  return v != nullptr && v->IsOnFrontWheelsOnly();
}
bool Rider::IsRearWheelsOnly() const {
  TrickVehicle* v = dynamic_cast<TrickVehicle*>(mpVehicle);
  return v != nullptr && v->IsOnRearWheelsOnly();
}
bool Rider::IsPowerDownStance() const {
  TrickVehicle* v = dynamic_cast<TrickVehicle*>(mpVehicle);
  return v != nullptr && v->IsPowerStance();
}
bool Rider::IsTurboActive() const { return mpVehicle != nullptr && mpVehicle->IsTurboActive(); }
// Without it the riding pose never learns of a jump: the rider stays
// crouched in the air and an air trick waits out the whole flight.
bool Rider::IsAirborne() const {
  Motorbike* bike = dynamic_cast<Motorbike*>(mpVehicle);
  return bike != nullptr && bike->IsAirborne();
}

// Without these the motorbike rider never idles with a foot down nor sees
// its balance: the managers' neutral answers stand in for them.
bool Rider::IsStandingStill() const {
  // Only a Motorbike can answer true; on other vehicles, or on none, the rider never counts as
  // standing still.
  Motorbike* bike = dynamic_cast<Motorbike*>(mpVehicle);
  return bike != nullptr && bike->IsStandingStill();
}
float Rider::GetGroundTrickBalance() const {
  return mpVehicle != nullptr ? mpVehicle->GetGroundTrickBalance() : Vehicle::kNoMeter;
}

// Reversing: the vehicle drives in its reverse gear with every wheel down
// (the query the vehicle effects read for their reversing side too).
bool Rider::IsReversing() const { return mpVehicle != nullptr && mpVehicle->AreAllWheelsOnGround(); }

bool Rider::GetTrickAnim(int32_t trickId, TrickAnimRecord* out) const {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick = table != nullptr ? table->GetTrick(trickId) : nullptr;
  if (trick == nullptr) return false;
  // A null out turns the call into a plain test for whether the trick exists. For an unknown
  // trick, out is left untouched.
  if (out != nullptr) {
    out->mSpeed = trick->mSpeed;
    out->mLoopEnd = trick->mLoopEnd;
    out->mLoopStart = trick->mLoopStart;
    out->mLoopSpeed = trick->mLoopSpeed;
    out->mIsGroundTrick = trick->mIsGroundTrick;
  }
  return true;
}

void Rider::EndPendingCombo() {
  if (mpPlayer != nullptr) mpPlayer->EndCombo(mPendingComboTrick);
  // Forgotten once handed over, so a second call passes 0 and not the same trick again.
  mPendingComboTrick = 0;
}
