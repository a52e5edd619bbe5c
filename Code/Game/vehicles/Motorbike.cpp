// Motorbike: the bike types, construction and the factory entry, Init,
// Load, Reset and the respot placement, the frame update and the player
// update, the physics hooks of the world substep, the forwarded queries and
// predicates, the impostor callbacks, Shutdown and the replay.
#include "vehicles/Motorbike.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "physics/body/cPhysicsBody.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"
#include "world/SmasherPart.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};

// Indexed by bike type, so the rows must keep the order of the type constants; GetBikeTypeInfo
// does the range check before indexing.
const BikeTypeInfo kBikeTypes[3] = {
    {"vehicles\\bikes\\shared", 1, 1, 0},
    {"vehicles\\bikes\\SharedDirtBike", 2, 0, 1},
    {"vehicles\\bikes\\SharedMiniMoto", 5, 11, -1},
};
// Stands in for a bike without a family. The null folder makes Load skip the sound bank, and the
// -1 values make ApplyEngineSoundSetup return early and GetAirTrick answer kNoAirTrick.
const BikeTypeInfo kNoBikeType = {nullptr, -1, -1, -1};

// The game mode whose banks are acquired flagged.
constexpr int32_t kFlaggedBankMode = 5;

// A type without a case here, or a missing sound system, acquires nothing. A new family needs a
// case both here and in ReleaseBank, or its bank would stay held.
void AcquireBank(int32_t bikeType, int32_t flag) {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  switch (bikeType) {
    case kBikeTypeSuperMoto: sound->AcquireSuperMotoBank(flag); break;
    case kBikeTypeDirtBike: sound->AcquireDirtBikeBank(flag); break;
    case kBikeTypeMiniMoto: sound->AcquireMiniMotoBank(flag); break;
    default: break;
  }
}

void ReleaseBank(int32_t bikeType) {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  switch (bikeType) {
    case kBikeTypeSuperMoto: sound->ReleaseSuperMotoBank(); break;
    case kBikeTypeDirtBike: sound->ReleaseDirtBikeBank(); break;
    case kBikeTypeMiniMoto: sound->ReleaseMiniMotoBank(); break;
    default: break;
  }
}

// Normalised again after the blend because a recorded orientation is blended from the previous,
// already blended record; rounding errors would otherwise build up along the chain.
cQuat NormalisedSlerp(const cQuat& a, const cQuat& b, float t) {
  cQuat q = cQuat::Slerp(a, b, t);
  q.NormaliseSafe();
  return q;
}

}  // namespace

const BikeTypeInfo& GetBikeTypeInfo(int32_t bikeType) {
  return bikeType >= 0 && bikeType < 3 ? kBikeTypes[bikeType] : kNoBikeType;
}

// ---- Construction ----

Motorbike::Motorbike(VehiclePlayer* player, uint8_t playerNumber)
    : MotorbikeBody(),
      VehicleFrame(&mModel, kWheelCount),
      mBikeType(kBikeTypeNone),
      mRearWheelCentre(kZero),
      mFrontWheelCentre(kZero),
      mStoppedTimer(0.0f),
      mSwingArmAngle(0.0f),
      mbTrickButton(0),
      mbPreloadLatch(0),
      mSequence{-1, -1, -1},
      mHeldButton(-1),
      mSequenceCount(0),
      mSequenceTimer(0.0f),
      mbBailPoseLatch(0),
      mBalance(kNoBalance),
      mBalanceSensitivity(1.0f),
      mBalanceDrift(0.1f),
      mbPowerDownArmed(0),
      mbPowerDownLatch(0),
      mpReplayFirst(nullptr),
      mpReplayCurrent(nullptr),
      mbBrokenUp(0),
      mCrashImpact(0.0f),
      mBankHeld(kBikeTypeNone) {
  mPlayerNumber = playerNumber;
  mVisualBounds.Reset();
  AttachCollisionVolume(mVolume);
  // Init enters the bike in the object lists, so from here on it can be found there although no
  // points, parts or wheels are loaded yet. Code that walks those lists must cope with empty
  // pointers and a part count of 0.
  Init(player, playerNumber);
  mpName = nullptr;
  mbParamsLoaded = 0;
}

// Shutdown has to run first, while the volume and the model that the lists and hooks refer to
// still exist.
Motorbike::~Motorbike() {
  Shutdown();
  // The volume and model die with the MotorbikeBody base, after the entity
  // has left every list.
  SetCollisionVolume(nullptr);
  // The link is cut from both sides: the entity has dropped the volume, now the volume drops its
  // owner, and the body goes next.
  mVolume.SetOwner(nullptr);
  SetBody(nullptr);
}

void Motorbike::Init(VehiclePlayer* player, uint8_t playerNumber) {
  SetPlayer(player);
  SetId(MakeObjectId(kEntityClassTag));
  mPlayerNumber = playerNumber;
  mbSuperNitro = 0;
  mSwingArmAngle = 0.0f;
  SetCollisionVolume(&mVolume);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  mpEffects = hooks.CreateVehicleEffects(this);

  mpWheels = nullptr;
  mbImpostorNearMode = 1;
  for (float& t : mTint) t = 1.0f;
  mPartCount = 0;
  mStoppedTimer = 0.0f;

  // Shutdown takes the bike out of the same four lists; a list added here needs its removal there,
  // or it would keep a pointer to a dead bike.
  ObjectList::AddToVehicleList(this);
  ObjectList::AddToPhysicalList(this);
  ObjectList::AddToRenderList(this);
  ObjectList::AddToProcessInputsList(this);
  mVolume.SetOwner(this);

  mGearStartValue = 1;
  LoadEnvTextures();

  // Both boxes start as a single point at the origin, with min equal to max, so their size is 0
  // and not inverted before the first real bounds arrive.
  mVisualBounds = cBBox(kZero, kZero);
  mImpostorBounds = cBBox(kZero, kZero);

  // The impostor is created here but joins the impostor list near the end of Load, once the parts
  // and wheels have been loaded.
  mpImposter = hooks.CreateImpostor(kImpostorSlots, this);
  if (player != nullptr) player->SetBailAllowed(true);
  mpSplashEmitter = hooks.CreateSplashEmitter(kSplashDrawCapacity, kWheelCount);
}

// Null comes back just when the entity could not be created. Load's result is not tested, so a
// bike without a point file is still reset, placed and returned, with zero points standing in for
// the missing ones.
Motorbike* MakeMotorbike(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                         const cMatrix33& orientation) {
  Motorbike* bike = CreateEntity<Motorbike>(player, playerNumber);
  if (bike == nullptr) {
    DebugPrintf("Motorbike '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  bike->OnLoadStage(name, 1);
  bike->Load(name);
  // Must follow Load: the placement works on the parts and wheels Load made, and Load has cleared
  // mbResetDone, so this first Reset does not reload the part models.
  bike->Reset(&position, &orientation);
  bike->OnLoadStage(name, 0);
  return bike;
}

// ---- Load ----

void Motorbike::ReportMissingPoint(const char* name) {
  // One message per bike load: a folder with a bad point file would
  // otherwise say it for every part.
  if (mMissingPointsReported++ == 0)
    DebugPrintf("Motorbike '%s': point '%s' missing from bike.pts; the chassis centre stands in for it\n", GetName(),
                name);
}

// Can run again on the same bike: the surface table, the attach points, the sounds and the bank of
// the previous load are released before their replacements are made. A null name is treated as an
// empty one.
bool Motorbike::Load(const char* name) {
  if (name == nullptr) name = "";
  // The name is copied before anything can fail, because the missing-point message prints
  // GetName().
  CopyName(name);
  mMissingPointsReported = 0;

  char path[256];
  strnformat(path, sizeof(path), "vehicles\\bikes\\%s\\bike.params", name);
  mBikeType = ReadBikeType(name);
  // A type outside the known families is brought back to none here, so the later uses of mBikeType
  // in this load need no check of their own.
  if (mBikeType < kBikeTypeNone || mBikeType > kBikeTypeMiniMoto) {
    DebugPrintf("Motorbike '%s': BIKETYPE %d is no bike family; taken as none\n", name, mBikeType);
    mBikeType = kBikeTypeNone;
  }
  const BikeTypeInfo& type = GetBikeTypeInfo(mBikeType);

  char folder[256];
  strnformat(folder, sizeof(folder), "vehicles\\bikes\\%s", name);
  // The two folders are searched just while wheels, parts and animated parts load, and both are
  // removed afterwards. A return added in between would leave them registered for whatever loads
  // next.
  AddSearchFolder(folder);
  AddSearchFolder(type.mpSharedFolder);

  strnformat(path, sizeof(path), "vehicles\\bikes\\%s\\bike.pts", name);
  LoadPointFile(path);
  if (mpPoints == nullptr) DebugPrintf("Motorbike '%s': no point file %s\n", name, path);
  delete[] mppWheelSurfaces;
  // The trailing parentheses set the entries to null, meaning no surface yet. When the allocation
  // fails the table itself is null, which PreCollide and PlaceForRespot both test for.
  mppWheelSurfaces = new (std::nothrow) const SurfaceEffects*[kWheelCount]();

  delete mpAttachPoints;
  mpAttachPoints = new (std::nothrow) AttachPointSet(AttachPointKind::kMotorbike);
  if (mpAttachPoints != nullptr) mpAttachPoints->SetFolder(folder);

  mChassisOffset = kZero;
  if (const cVector3* centre = FindPoint("ChassisCentre")) {
    // The negated centre moves file points into a frame around the chassis centre; x is left
    // alone. A centre of (0.1, 0.5, -0.2) gives the offset (0, -0.5, 0.2), and a wheel at (0, 0.3,
    // 0.7) then lands at (0, -0.2, 0.9).
    mChassisOffset = cVector3(0.0f, -centre->y, -centre->z);
  } else {
    ReportMissingPoint("ChassisCentre");
  }
  // A single "ExhaustSmoke" point wins; without it the bike is taken to have two numbered
  // exhausts. The count is then 2 even if one of them is missing, and that one sits at zero. These
  // points do not get the chassis offset added, unlike the wheel centres below.
  if (const cVector3* smoke = FindPoint("ExhaustSmoke")) {
    mExhaustPoints[0] = *smoke;
    mExhaustPointCount = 1;
  } else {
    const char* names[2] = {"ExhaustSmoke1", "ExhaustSmoke2"};
    for (int32_t i = 0; i < 2; ++i) {
      const cVector3* p = FindPoint(names[i]);
      if (p == nullptr) ReportMissingPoint(names[i]);
      mExhaustPoints[i] = p != nullptr ? *p : kZero;
    }
    mExhaustPointCount = 2;
  }
  GetVehicleRenderHooks().EffectsCreateLights(mpEffects, mpPoints);

  const cVector3* front = FindPoint("FWheelCentre");
  const cVector3* rear = FindPoint("RWheelCentre");
  if (front == nullptr) ReportMissingPoint("FWheelCentre");
  if (rear == nullptr) ReportMissingPoint("RWheelCentre");
  // Needs mChassisOffset already set. A missing wheel point counts as zero, so the centre becomes
  // the offset itself.
  mFrontWheelCentre = (front != nullptr ? *front : kZero) + mChassisOffset;
  mRearWheelCentre = (rear != nullptr ? *rear : kZero) + mChassisOffset;

  LoadWheels();
  if (AllocateParts(kPartCount)) LoadParts();
  LoadAnimatedParts();

  RemoveSearchFolder(folder);
  RemoveSearchFolder(type.mpSharedFolder);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].HasModel()) hooks.AddCaster(&mpParts[k].mModel);
  LoadCollision();

  hooks.AddToImpostorList(mpImposter);
  // Drops what an earlier load still holds before the new bank is acquired. It goes by mBankHeld
  // because mBikeType already names the new family at this point.
  ReleaseSounds();
  if (type.mpSharedFolder != nullptr) {
    AcquireBank(mBikeType, GetVehicleServices().GetGameModeWord() == kFlaggedBankMode ? 1 : 0);
    mBankHeld = mBikeType;
  }
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    sound->AddVehicleSounds(this);
    // Set just when a sound system took the bike, so that ReleaseSounds removes it once and not
    // without a matching add.
    mbSoundsAdded = 1;
  }

  strnformat(path, sizeof(path), "vehicles\\bikes\\%s\\resources.lua", name);
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files != nullptr && files->Exists(path)) DoScript(path, 0);
  // The models were read a moment ago, so the next Reset must not reload them; the one after that
  // will.
  mbResetDone = 0;
  // False means no point file. The wheels, parts, collision and sounds have been set up as far as
  // possible all the same.
  return mpPoints != nullptr;
}

// ---- Reset and the respot placement ----

bool Motorbike::Reset(const cVector3* position, const cMatrix33* orientation) {
  // Position and orientation are copied before the placement starts, so the caller may pass
  // pointers into the bike's own pose. A null argument keeps the current value.
  const cVector3 at = position != nullptr ? *position : GetPosition();
  const cMatrix33 facing = orientation != nullptr ? *orientation : GetOrientation();
  PlaceForRespot(at, facing);
  mModel.mGearbox.mGear = mGearStartValue;
  mModel.mGearbox.SelectGear(1);
  mModel.mGearbox.SetDriveMode(Gearbox::kDriveForward);

  // Skipped on the first Reset after a load, taken on the later ones, so edited model files show
  // up on a reset.
  if (mbResetDone != 0 && GetModelManager() != nullptr) {
    // The bike's part models lie in its own folder; a reload from the
    // vehicles folder above it would name no file.
    char path[256];
    for (int32_t k = 0; k < mPartCount; ++k) {
      VehiclePartEntity& part = mpParts[k];
      if (!part.HasModel() || kBikePartTable[k].mpModel == nullptr) continue;
      strnformat(path, sizeof(path), "vehicles\\bikes\\%s\\%s", GetName(), kBikePartTable[k].mpModel);
      // When the reload gives null the part keeps the model it had.
      if (cModel* reloaded = GetModelManager()->ReloadModel(part.mModel.mpModel, path)) part.mModel.mpModel = reloaded;
    }
  }

  // Must come after PlaceForRespot, which sets the balance to kNoBalance. A full reset thus starts
  // from the middle value 0.5, while a respot on its own leaves no balance.
  mBalance = 0.5f;
  mBalanceDrift = 0.1f;
  mbResetDone = 1;
  mBlurAmount = 0.0f;
  Activate();
  mModel.Integrate(0.0f);
  return true;
}

// Puts a crashed or scattered bike back together at the given pose. Wheels and parts are attached
// first, then the model is placed, and what depends on the model's new pose follows. Reset runs
// this as its first step.
void Motorbike::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  // Without wheel entities the loop runs zero times. Wheels still attached are left alone; one
  // that came off gets its collision sphere back at the attach point with the wheel's radius,
  // provided the volume has that many spheres.
  for (int32_t w = 0; w < (mpWheels != nullptr ? kWheelCount : 0); ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    if (wheel.mPart.mbAttached != 0) continue;
    if (mVolume.mWheelSpheres.mCount > w)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(mModel.mWheel[w].mAttachPoint, mModel.mWheel[w].mRadius);
    wheel.mPart.SetVehicle(&mModel);
  }
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePart& part = mpParts[k].mPart;
    if (!mpParts[k].HasModel()) continue;
    // Parts that came off are attached again before their Reset; parts that stayed on get the
    // Reset alone.
    if (part.mbAttached == 0) part.Attach(&mModel);
    part.Reset();
  }
  mbSuperNitro = 0;
  mbBrokenUp = 0;
  mCrashImpact = 0.0f;
  mbPreloadLatch = 0;

  // The placement gets a callback through which the bike's own WriteWheelParameters can fill in
  // the parameter block. From here on mModel holds the new pose.
  PlaceBikeForRespot(mModel, mbParamsLoaded, GetName(), mBikeType, IsLocalPlayer(GetPlayer()), position, orientation,
                     [this](TwoWheelParams& block) { WriteWheelParameters(block); });

  ResetTrickState(1, GetId());
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  hooks.ClearSplashState(mpSplashEmitter);

  mSwingArmAngle = 0.0f;
  // Has to wait until the model stands at the new pose, or the parts would follow it to the old
  // place.
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].mPart.mbAttached != 0) mpParts[k].mPart.FollowVehicle();
  if (mpWheels != nullptr) {
    for (int32_t w = 0; w < kWheelCount; ++w) {
      // The wheels get the bike's own position and rotation for now, not their places at the
      // axles; the next Update runs PlaceWheels. Their surfaces stay null until the next
      // PreCollide looks them up.
      mpWheels[w].SetTransform(mModel.mPosition, mModel.mRotation, mTint);
      if (mppWheelSurfaces != nullptr) mppWheelSurfaces[w] = nullptr;
    }
  }
  mVibrationPulseStrength = 0.0f;
  mVibrationPulseTime = 0.0f;
  mbVibrationPulseActive = 0;

  // The volume must stand at the new pose before the next substep, or its wheel spheres would
  // sweep from where the bike was before the respot.
  mVolume.SetTransform(mModel.mPosition, mModel.mRotation);
  hooks.ResetEffectsManager();
  hooks.ClearSplashState(mpSplashEmitter);
  hooks.EffectsReset(mpEffects);

  mSequenceTimer = 0.0f;
  mBalance = kNoBalance;
  mBalanceSensitivity = 1.0f;
  mBalanceDrift = 0.1f;
  for (int32_t& slot : mSequence) slot = -1;
  mbBailPoseLatch = 0;
  mHeldButton = -1;
  mSequenceCount = 0;
  mReverseIntent = 0;
  // Also clears the model's wheelie and stoppie flags, so neither survives the respot.
  SetModelTrickMode(1);
  mbPowerDownArmed = 0;
  mbPowerDownLatch = 0;
  if (VehiclePlayer* player = GetPlayer()) player->ClearStateWord();
}

// ---- Entity operations ----

void Motorbike::ReleaseSounds() {
  // Both halves are guarded by what was really taken, and the guards are cleared, so Load and
  // Shutdown may both call this and a second call does nothing.
  if (mbSoundsAdded != 0) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) sound->RemoveVehicleSounds(this);
    mbSoundsAdded = 0;
  }
  if (mBankHeld != kBikeTypeNone) {
    ReleaseBank(mBankHeld);
    mBankHeld = kBikeTypeNone;
  }
}

// Called by the destructor. The owned pointers deleted here are set to null afterwards, so a
// second call finds nothing to free. The order matters: whatever refers to an object lets go of it
// before the object is deleted.
void Motorbike::Shutdown() {
  GetReplayHooks().ForgetObject(this);
  // The records are dropped, not deleted: their memory came from the replay hooks' Alloc and is
  // not the bike's to free.
  mpReplayFirst = mpReplayCurrent = nullptr;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  // The impostor leaves the list and lets go of its objects before it is deleted, since its
  // callbacks lead back into this bike.
  if (mpImposter != nullptr) {
    hooks.RemoveFromImpostorList(mpImposter);
    hooks.ClearImpostorObjects(mpImposter);
    hooks.DeleteImpostor(mpImposter);
    mpImposter = nullptr;
  }
  ObjectList::RemoveFromVehicleList(this);
  ObjectList::RemoveFromPhysicalList(this);
  ObjectList::RemoveFromRenderList(this);
  ObjectList::RemoveFromProcessInputsList(this);
  if (mpEffects != nullptr) {
    hooks.DeleteVehicleEffects(mpEffects);
    mpEffects = nullptr;
  }
  delete mpAttachPoints;
  mpAttachPoints = nullptr;
  if (mpPoints != nullptr) {
    GetPointFileHooks().Free(mpPoints);
    mpPoints = nullptr;
  }
  delete[] mppWheelSurfaces;
  mppWheelSurfaces = nullptr;
  // The casters hold the part models: they leave before the parts go.
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].HasModel()) hooks.RemoveCaster(&mpParts[k].mModel);
  delete[] mpParts;
  mpParts = nullptr;
  // The part loops in this class test the count and not the pointer, so the count must go to 0
  // together with mpParts.
  mPartCount = 0;
  if (mpWheels != nullptr) {
    // Each wheel entity leaves its lists before its body goes.
    delete[] mpWheels;
    mpWheels = nullptr;
  }
  for (AnimatedPartSlot& slot : mSlots) {
    slot.mModel.Release();
    slot.mbLoaded = 0;
  }
  if (mpSplashEmitter != nullptr) {
    hooks.DeleteSplashEmitter(mpSplashEmitter);
    mpSplashEmitter = nullptr;
  }
  FreeEnvTextures();
  ReleaseSounds();
  delete[] mpName;
  mpName = nullptr;
}

// ---- The frame ----

float Motorbike::GetSteerAngle() const {
  // The steering is scaled by 1 - 2kp, so a powerslide with counter-steer weakens and then
  // reverses the angle. With steer 0.5 and limit 40, no slide gives 20 degrees; k = 1 and p = 0.5
  // give 0; k = 1 and p = 1 give -20 degrees, about -0.349 radians. Without attach points the
  // limit is 40 degrees.
  const float limit = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(0) : 40.0f;
  const float s = mModel.mSteer;
  const float k = mWords.mCounterSteer;
  const float p = mModel.mPowerslide;
  return s * (1.0f - 2.0f * k * p) * limit * kRadiansPerDegree;
}

void Motorbike::Update() {
  const float dt = GetVehicleServices().GetFrameTime();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mModel.mPosition, mTint, dt);

  // The render frame is updated with this frame's steering before the parts and wheels are placed.
  // The bounds and the replay come after them, so both deal with a finished placement.
  UpdateRenderFrame(GetSteerAngle());

  TrickVehicle::Update();
  AnimateParts();
  PlaceWheels();
  PlaceParts();
  UpdateBlurAmount(dt);
  UpdateBoundsFromImpostor();
  GetReplayHooks().UpdateObject(this);
}

void Motorbike::PlayerUpdate(float dt) {
  // Cancels nitro on each update while the bike is crashed. It stands before the effects test, so
  // a bike without effects loses its nitro too.
  if (mModel.mbCrashed != 0) {
    mModel.mNitroActive = 0;
    mModel.mNitroRequest = 0;
    mbSuperNitro = 0;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpEffects == nullptr) return;
  hooks.EffectsFrame(mpEffects, dt);
  // In sub-state 4 the wheels get an additional pass with 0, ahead of the pass with 1 that runs in
  // all states. EffectsFinal closes the frame after both.
  if (GetVehicleServices().GetInGameSubState() == 4)
    for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 0, w, dt);
  for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 1, w, dt);
  hooks.EffectsFinal(mpEffects, dt, mbHidden);
}

// ---- The world substep ----

void Motorbike::PrePhysics(float dt) { mModel.PrePhysicsStep(dt); }

void Motorbike::PreCollide(float dt) {
  Vehicle::PreCollide(dt);
  // Force and torque start from zero in each substep; without this the last substep's sums would
  // carry over into the next one.
  mModel.mForce = kZero;
  mModel.mTorque = kZero;
  mModel.ResolveContacts(dt);
  if (mppWheelSurfaces == nullptr) return;
  // Looked up after ResolveContacts and kept for the substep.
  for (int32_t w = 0; w < kWheelCount; ++w) mppWheelSurfaces[w] = WheelSurface(mModel.mWheel[w]);
}

void Motorbike::ApplyForces(float dt) { mModel.Step(dt); }

void Motorbike::PostForces(float dt) { mModel.ApplyCollisionImpulses(dt); }

void Motorbike::PostPhysicsUpdate(float dt) {
  VehiclePlayer* player = GetPlayer();
  // The rider's permission to bail follows the model's mAllowRagdoll word, renewed here on each
  // call and just while the player has a rider.
  if (player != nullptr && player->HasRider()) player->SetRiderBailEnabled(mModel.mAllowRagdoll != 0);
  mModel.Integrate(dt);
  // Keeps the hardest impact of a crash, not the latest: scales of 3, 7 and 5 leave 7.
  // PlaceForRespot sets it back to 0.
  if (mModel.mbCrashed != 0 && mModel.GetImpactScale() > mCrashImpact) mCrashImpact = mModel.GetImpactScale();
  RebuildBounds();
}

// Any push-out counts, the wheels' included: the bike meets the level with its
// wheel spheres alone, and a wheel pushed back out of the ground must start its
// next sweep from where the push left it, not from under the surface.
void Motorbike::SyncFromBody() {
  if (mModel.mPushOut != kZero) mVolume.Translate(mModel.mPushOut);
}

void Motorbike::UpdateAttachments(float) {
  mVolume.MoveTo(mModel.mPosition, mModel.mRotation);
  // The volume has just moved to the model's pose, so the saved bounds, position and orientation
  // belong together. They are kept while the ground is not safe, which leaves the last good pose
  // available.
  if (mModel.IsOnSafeGround()) {
    mLastSafeBounds = mVolume.mBounds;
    mLastSafePosition = mModel.mPosition;
    mLastSafeOrientation = mModel.mRotation;
    mbLastSafePoseValid = 1;
  }
}

void Motorbike::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].ClearContacts();
}

// ---- Queries ----

bool Motorbike::GetModelRecord(uint32_t record[4]) {
  cPlane plane;
  if (!mModel.GetStateRecord(plane)) return false;
  // Copies the raw bits of the plane's first four 32-bit words, with no conversion to integers.
  // When the model has no record the caller's array is left untouched.
  std::memcpy(record, &plane, sizeof(uint32_t) * 4);
  return true;
}

void Motorbike::SetModelTrickWord(int32_t value) { mWords.mTrickButtonsReleased = static_cast<uint32_t>(value); }

float Motorbike::UpdateEffectTargets() { return GetVehicleRenderHooks().EffectsUpdateTargets(mpEffects); }
void Motorbike::RenderEffectsTarget() { GetVehicleRenderHooks().EffectsRenderTarget(mpEffects); }
float Motorbike::GetLightLevel() { return GetVehicleRenderHooks().EffectsGetLightLevel(mpEffects); }

// Holds the answer within 0..1 whatever the model stores: 1.3 reads as 1 and -0.1 as 0.
float Motorbike::GetPreloadCharge() {
  const float charge = mModel.mPreloadAmount;
  return charge < 0.0f ? 0.0f : (charge > 1.0f ? 1.0f : charge);
}

namespace {
// Guards the wheel array in the queries below. A bad index gives 0, which callers cannot tell
// apart from a real 0.
bool ValidWheel(int32_t wheel) { return wheel >= 0 && wheel < Motorbike::kWheelCount; }
}  // namespace

int32_t Motorbike::GetWheelSurface(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheel[w].mMaterial) : 0;
}
int32_t Motorbike::IsWheelOnGround(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheel[w].mbInContact) : 0;
}
// Words A and B are the wheel's spinning and locked flags, and values A and B are the matching
// amounts. The letters do not pair up for C: value C is the suspension travel, word C the bump.
int32_t Motorbike::GetWheelWordA(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheel[w].mbSpinning) : 0;
}
int32_t Motorbike::GetWheelWordB(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheel[w].mbLocked) : 0;
}
float Motorbike::GetWheelValueA(int32_t w) { return ValidWheel(w) ? mModel.mWheel[w].mSpinAmount : 0.0f; }
float Motorbike::GetWheelValueB(int32_t w) { return ValidWheel(w) ? mModel.mWheel[w].mLockAmount : 0.0f; }
float Motorbike::GetWheelValueC(int32_t w) { return ValidWheel(w) ? mModel.mWheel[w].mSuspensionPosition : 0.0f; }
int32_t Motorbike::GetWheelWordC(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheel[w].mBump) : 0; }

void Motorbike::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  const int32_t kind = GetBikeTypeInfo(mBikeType).mEngineSoundKind;
  // A bike without a family passes no engine setup on.
  if (kind < 0) return;
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ApplyVehicleEngineSetup(set, kind);
}

// Asks for more than wheel contact: the gearbox must be in reverse and the reverse intent must be
// -1. A bike standing on both wheels in forward drive gets false.
bool Motorbike::AreAllWheelsOnGround() {
  return mModel.mWheel[0].mbInContact != 0 && mModel.mWheel[1].mbInContact != 0 &&
         mModel.mGearbox.mDriveMode == Gearbox::kDriveReverse && mReverseIntent == -1;
}

void Motorbike::DrainTurbo(float amount) { SpendTurbo(mModel.mNitroSpent, mModel.mNitroDuration, amount); }

// The model counts the turbo spent, not the turbo left, so zero means full.
void Motorbike::RefillTurbo() { mModel.mNitroSpent = 0.0f; }

// Both active flags are cleared on any call, even when the mode stays the same, so a wheelie or
// stoppie under way loses its flag.
void Motorbike::SetModelTrickMode(int32_t mode) {
  mModel.mWheelieMode = mode;
  mModel.mWheelieActive = 0;
  mModel.mStoppieActive = 0;
}

// The family picks the loadout and the player's profile fills its slots. No loadout, or a slot
// outside 0..kAirTrickSlots - 1, gives kNoAirTrick.
int32_t Motorbike::GetAirTrick(int32_t slot) {
  const int32_t loadout = GetBikeTypeInfo(mBikeType).mAirTrickLoadout;
  if (loadout < 0 || slot < 0 || slot >= kAirTrickSlots) return kNoAirTrick;
  return GetVehicleServices().GetProfileAirTrick(loadout, slot);
}

// ---- Predicates ----

bool Motorbike::IsWheelie() {
  // Any powerslide amount other than exactly 0 rules a wheelie out, as do a crash and a
  // power-down.
  if (mModel.mbCrashed != 0 || mModel.mPowerDownActive != 0 || mModel.mPowerslide != 0.0f) return false;
  const cTwoWheelWheel& front = mModel.mWheel[cTwoWheelModel::kFrontWheel];
  const cTwoWheelWheel& rear = mModel.mWheel[cTwoWheelModel::kBackWheel];
  // The front wheel must have been off the ground for more than 0.05 s, so a short hop over a bump
  // does not count: 0.03 s in the air still gives false. The rear wheel must be touching, which
  // tells a wheelie from a jump.
  return front.mbInContact == 0 && front.mContactCount == 0 && front.mTimeSinceContact > 0.05f &&
         mModel.mHalfpipeTracking == 0 && mModel.mGrinding == 0 && rear.mbInContact != 0;
}

// The mirror of IsWheelie, with rear and front exchanged; a changed threshold or exclusion
// normally belongs in both.
bool Motorbike::IsStoppie() {
  if (mModel.mbCrashed != 0 || mModel.mPowerDownActive != 0 || mModel.mPowerslide != 0.0f) return false;
  const cTwoWheelWheel& front = mModel.mWheel[cTwoWheelModel::kFrontWheel];
  const cTwoWheelWheel& rear = mModel.mWheel[cTwoWheelModel::kBackWheel];
  return rear.mbInContact == 0 && rear.mContactCount == 0 && rear.mTimeSinceContact > 0.05f &&
         mModel.mHalfpipeTracking == 0 && mModel.mGrinding == 0 && front.mbInContact != 0;
}

bool Motorbike::IsPowerStance() {
  if (mModel.mbCrashed != 0) return false;
  if (mModel.mWheel[0].mbInContact == 0 || mModel.mWheel[1].mbInContact == 0) return false;
  // A bike moving backwards faster than 1 along its own z axis is turned down. A frozen body skips
  // the velocity test.
  if (!mModel.IsFrozen() && mModel.GetLocalVelocity().z < -1.0f) return false;
  // Throttle and brake must both be past a quarter while the bike is nearly still: throttle 0.3
  // with brake 0.2 is not enough.
  return mModel.mThrottle > 0.25f && mModel.mBrake > 0.25f && mModel.mGroundSpeed < 1.0f;
}

// Two wheels off the ground are not enough: during a power-down or any powerslide the bike does
// not count as airborne.
bool Motorbike::IsAirborne() {
  return mModel.mPowerDownActive == 0 && mModel.mPowerslide == 0.0f && mModel.mWheel[0].mbInContact == 0 &&
         mModel.mWheel[1].mbInContact == 0;
}

// A frozen body counts as still at once, whatever the inputs say. Otherwise low speed is not
// enough: a balanced wheelie or stoppie, or input of 0.01 or more on throttle or brake, gives
// false.
bool Motorbike::IsStandingStill() {
  if (mModel.IsFrozen()) return true;
  return mModel.mGroundSpeed < 1.0f && !IsWheelie() && !IsStoppie() && mModel.mThrottleInput < 0.01f &&
         mModel.mBrakeInput < 0.01f;
}

// ---- Impostor callbacks ----

void Motorbike::OnImpostorTransform() {
  // Playback sets the model's pose directly in ReplayPlayFrame, without the bounds rebuild that
  // PostPhysicsUpdate does, so the bounds are rebuilt here.
  if (GetReplayHooks().GetMode() == kReplayPlaying) RebuildBounds();
  SetImpostorModes(mImpostorBounds, GetVehicleServices().GetParticipantCount() == 1 && mPlayerNumber == 0);
}

void Motorbike::OnImpostorSplash() { GetVehicleRenderHooks().SetSplashEnabled(mpSplashEmitter, mbImpostorNearMode); }

void Motorbike::OnImpostorDraw() {
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w)
      if (mpWheels[w].mPart.mbAttached != 0 && mpWheels[w].HasModel())
        mpWheels[w].mModel.Render(mpWheels[w].mModel.mRenderFlags);
  GetVehicleRenderHooks().EffectsSetDrawFlag(mpEffects);
}

// ---- Replay ----

namespace {

// Every tenth record, where it was made and where the playback finds it
// (the demo replay's run compares the two).
void TraceReplayRecord(const char* verb, const MotorbikeReplayRecord& record) {
  // A frame record's mTime is its index stored as a float, so the cast gives the index back.
  const int32_t index = static_cast<int32_t>(record.mTime);
  if (!DebugTracesShown() || index % 10 != 0) return;
  DebugTrace("Replay: 'Bike' %s record %d at (%.3f, %.3f, %.3f)\n", verb, static_cast<int>(index),
             static_cast<double>(record.mPosition.x), static_cast<double>(record.mPosition.y),
             static_cast<double>(record.mPosition.z));
}

}  // namespace

// Writes the bike's current state as a complete record that is not yet chained to another; the
// callers link it.
void Motorbike::FillReplayRecord(MotorbikeReplayRecord& record, float time) {
  record.mTime = time;
  record.mPosition = mModel.mPosition;
  record.mOrientation = cQuat::FromMatrix(mModel.mRotation);
  for (int32_t w = 0; w < kWheelCount; ++w) {
    MotorbikeReplayRecord::Wheel& wheel = record.mWheels[w];
    // Without wheel entities a wheel counts as attached. An attached wheel is recorded from the
    // model, with the bike's rotation; one that came off is recorded from its own body, which
    // moves independently of the bike.
    const bool attached = mpWheels == nullptr || mpWheels[w].mPart.mbAttached != 0;
    wheel.mbAttached = attached ? 1 : 0;
    const cPhysicsBody* body = mpWheels != nullptr ? mpWheels[w].mPart.GetBody() : nullptr;
    wheel.mPosition = body != nullptr && !attached ? body->mPosition : mModel.mWheel[w].mCentre;
    wheel.mOrientation = cQuat::FromMatrix(body != nullptr && !attached ? body->mRotation : mModel.mRotation);
    wheel.mSpinAngle = mModel.mWheel[w].mSpinAngle;
    wheel.mTravel = mModel.mWheel[w].mSuspensionPosition;
  }
  record.mSteer = mModel.mSteer;
  record.mpNext = nullptr;
}

void Motorbike::ReplayBeginRecording(int32_t recordCount) {
  Entity::ReplayBeginRecording(recordCount);
  mReplayRecordSize = kReplayRecordBytes;
  // Cleared before the allocation, so if that fails the pointer stays null and ReplayRecordFrame
  // returns at once for the whole segment.
  mpReplayFirst = mpReplayCurrent = nullptr;
  ReplayReserve();
  auto* record = static_cast<MotorbikeReplayRecord*>(GetReplayHooks().Alloc(kReplayRecordBytes));
  // A replay reset forgets the spray; every new recording hands it over.
  GetVehicleRenderHooks().EffectsFollowForReplay(mpEffects);
  // A full recorder gives no memory: the bike records nothing this segment.
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  FillReplayRecord(*record, 0.0f);
  mpReplayFirst = mpReplayCurrent = record;
}

void Motorbike::ReplayRecordFrame(float blend, int32_t recordIndex) {
  if (mpReplayCurrent == nullptr) return;
  ReplayReserve();
  auto* record = static_cast<MotorbikeReplayRecord*>(GetReplayHooks().Alloc(kReplayRecordBytes));
  // On a failed allocation the chain stays as it was, and the next record that succeeds blends
  // from the same older one.
  if (record == nullptr) return;
  ReplayLinkRecord(record);
  const MotorbikeReplayRecord& last = *mpReplayCurrent;
  FillReplayRecord(*record, static_cast<float>(recordIndex));
  // The record lies between the last record and the present state: from x = 10 to x = 14 a blend
  // of 0.25 stores 11. The following record then starts from the stored 11. The time is the
  // record's index and is not blended.
  record->mPosition = last.mPosition + (record->mPosition - last.mPosition) * blend;
  record->mOrientation = NormalisedSlerp(last.mOrientation, record->mOrientation, blend);
  for (int32_t w = 0; w < kWheelCount; ++w) {
    MotorbikeReplayRecord::Wheel& now = record->mWheels[w];
    const MotorbikeReplayRecord::Wheel& before = last.mWheels[w];
    now.mSpinAngle = before.mSpinAngle + (now.mSpinAngle - before.mSpinAngle) * blend;
    now.mTravel = before.mTravel + (now.mTravel - before.mTravel) * blend;
    // Just wheels already off in the last record have a path of their own to blend. One that came
    // off since then starts at its body's present pose instead of being drawn back towards the
    // axle.
    if (before.mbAttached == 0) {
      now.mPosition = before.mPosition + (now.mPosition - before.mPosition) * blend;
      now.mOrientation = NormalisedSlerp(before.mOrientation, now.mOrientation, blend);
    }
  }
  record->mSteer = last.mSteer + (record->mSteer - last.mSteer) * blend;
  // Chained after the blending, since the last record is still being read until here and must be
  // reached through mpReplayCurrent.
  mpReplayCurrent->mpNext = record;
  mpReplayCurrent = record;
  TraceReplayRecord("made", *record);
}

void Motorbike::ReplayPlayFrame(float t) {
  const MotorbikeReplayRecord* current = mpReplayCurrent;
  if (current == nullptr) return;
  const MotorbikeReplayRecord* next = current->mpNext;
  // At the end of the chain the bike holds the last recorded pose; wheels, steering and velocity
  // are left as they are.
  if (next == nullptr) {
    mModel.SetPositionAndOrientation(current->mPosition, cMatrix33::FromQuat(current->mOrientation));
    return;
  }
  const cVector3 position = current->mPosition + (next->mPosition - current->mPosition) * t;
  const cQuat orientation = NormalisedSlerp(current->mOrientation, next->mOrientation, t);
  mModel.SetPositionAndOrientation(position, cMatrix33::FromQuat(orientation));
  // The pose comes from the records, so no leftover velocity may carry the bike on between frames.
  mModel.SetVelocity(kZero, kZero);
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const MotorbikeReplayRecord::Wheel& a = current->mWheels[w];
    const MotorbikeReplayRecord::Wheel& b = next->mWheels[w];
    if (a.mbAttached == 0) {
      if (mpWheels == nullptr) continue;
      VehicleModelPartEntity& wheel = mpWheels[w];
      // A wheel recorded as off is detached the first time playback meets it; after that its body
      // is simply moved along the recorded path.
      if (wheel.mPart.mbAttached != 0) wheel.mPart.Detach();
      if (cPhysicsBody* body = wheel.mPart.GetBody())
        body->SetPositionAndOrientation(a.mPosition + (b.mPosition - a.mPosition) * t,
                                        cMatrix33::FromQuat(NormalisedSlerp(a.mOrientation, b.mOrientation, t)));
      continue;
    }
    // If the wheel is off in the next record, its spin and travel there no longer belong to the
    // axle, so the values of the current record are held for this interval.
    const bool blend = b.mbAttached != 0;
    mModel.mWheel[w].mSpinAngle = blend ? a.mSpinAngle + (b.mSpinAngle - a.mSpinAngle) * t : a.mSpinAngle;
    mModel.mWheel[w].mSuspensionPosition = blend ? a.mTravel + (b.mTravel - a.mTravel) * t : a.mTravel;
  }
  mModel.mSteer = current->mSteer + (next->mSteer - current->mSteer) * t;
}

// Searches forwards from the current record for the first one whose time is not below the index.
// With records 0 to 3 and record 1 current, seeking 3 moves to 3, while seeking 0 stays at 1 and
// still returns true. Running out of records leaves the last one current and returns false.
bool Motorbike::ReplaySeek(int32_t recordIndex) {
  MotorbikeReplayRecord* record = mpReplayCurrent;
  if (record == nullptr) return false;
  const float target = static_cast<float>(recordIndex);
  while (record->mTime < target) {
    if (record->mpNext == nullptr) {
      mpReplayCurrent = record;
      return false;
    }
    record = record->mpNext;
  }
  // Comparing floats for equality works because the times are whole numbers, which a float holds
  // exactly up to 2^24. A gap in the records lands on a later one, which is not traced.
  if (record != mpReplayCurrent && record->mTime == target) TraceReplayRecord("plays", *record);
  mpReplayCurrent = record;
  return true;
}

void Motorbike::ReplayBeginPlayback(int32_t segment) {
  mpReplayFirst = mpReplayCurrent = nullptr;
  for (int32_t i = 0; i < kReplaySegmentCount; ++i) {
    // Adding the count before the second remainder keeps the index positive for a negative
    // segment: -1 becomes the last segment. The search then runs on and wraps, trying each segment
    // once. If none has a record both pointers stay null, and playing and seeking do nothing.
    const int32_t s = ((segment % kReplaySegmentCount) + kReplaySegmentCount + i) % kReplaySegmentCount;
    if (void* first = FirstSegmentRecord(mReplayChannel, s)) {
      mpReplayFirst = mpReplayCurrent = static_cast<MotorbikeReplayRecord*>(first);
      return;
    }
  }
}

// Points into the first record itself, which ReplaySeek does not move, so it is good just as long
// as the replay keeps that record. Null when there is nothing recorded.
const cVector3* Motorbike::GetReplayHeadPosition() {
  return mpReplayFirst != nullptr ? &mpReplayFirst->mPosition : nullptr;
}

const cQuat* Motorbike::GetReplayHeadOrientation() {
  return mpReplayFirst != nullptr ? &mpReplayFirst->mOrientation : nullptr;
}
