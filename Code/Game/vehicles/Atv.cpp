// Atv: construction and the factory entry, Init, Load, Reset and the respot
// placement, the frame update and the player update, the physics hooks of
// the world substep, the forwarded queries, the impostor callbacks and
// Shutdown.
#include "vehicles/Atv.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "render/model/Model.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/CollisionModel.h"
#include "world/ObjectList.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"

const KindPartEntry Atv::kPartTable[Atv::kPartRows] = {
    {"chassiscentre", nullptr, "Body.rom"},
    {"ExhaustCentre", "ExhaustPivot", "Exhaust.rom"},
    {"HandlebarsCentre", nullptr, "Handlebars.rom"},
    {"FLSuspCentre", nullptr, "FLWishbone.rom"},
    {"FRSuspCentre", nullptr, "FRWishbone.rom"},
    {"RSuspCentre", nullptr, "RearTrailArm.rom"},
    {"RShockPivot", nullptr, "RearShock.rom"},
    {"flwheelcentre", nullptr, "wheel_front_left.rom"},
    {"frwheelcentre", nullptr, "wheel_front_left.rom"},
    {"rlwheelcentre", nullptr, "wheel_rear_left.rom"},
    {"rrwheelcentre", nullptr, "wheel_rear_left.rom"},
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr const char* kSharedFolder = "vehicles\\ATVs\\shared";
// The game mode whose banks are acquired flagged.
constexpr int32_t kFlaggedBankMode = 5;
constexpr int32_t kFirstSlotRow = 2;
constexpr int32_t kFirstWheelRow = 7;
// The load flags of the animated part models.
constexpr uint32_t kSlotModelFlags = 9408;

bool FileExists(const char* path) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files != nullptr && files->Exists(path);
}

void AtvFile(char (&path)[256], const char* atv, const char* file) {
  strnformat(path, sizeof(path), "vehicles\\ATVs\\%s\\%s", atv, file);
}

cBBox Moved(const cBBox& box, const cVector3& offset) {
  if (box.min.x > box.max.x) return box;
  return cBBox(box.min + offset, box.max + offset);
}

bool ValidWheel(int32_t wheel) { return wheel >= 0 && wheel < Atv::kWheelCount; }

}  // namespace

// ---- Construction ----

Atv::Atv(VehiclePlayer* player, uint8_t playerNumber)
    : AtvBody(),
      VehicleFrame(&mModel, kWheelCount),
      mFrontMidpoint(kZero),
      mbTrickPose(0),
      mbFar(0),
      mBankHeld(0),
      mbSoundsAdded(0),
      mMissingPointsReported(0) {
  for (cVector3& centre : mWheelCentres) centre = kZero;
  AttachCollisionVolume(mVolume);
  Init(player, playerNumber);
}

Atv::~Atv() {
  Shutdown();
  SetCollisionVolume(nullptr);
  mVolume.SetOwner(nullptr);
  SetBody(nullptr);
}

void Atv::Init(VehiclePlayer* player, uint8_t playerNumber) {
  SetPlayer(player);
  SetId(MakeObjectId(kEntityClassTag));
  mPlayerNumber = playerNumber;
  mbSuperNitro = 0;
  SetCollisionVolume(&mVolume);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  mpEffects = hooks.CreateVehicleEffects(this);

  mpWheels = nullptr;
  mGearStartValue = 1;
  mbImpostorNearMode = 1;
  for (float& t : mTint) t = 1.0f;
  mRide = FourWheelRideState();

  ObjectList::AddToVehicleList(this);
  ObjectList::AddToProcessInputsList(this);
  ObjectList::AddToRenderList(this);
  ObjectList::AddToPhysicalList(this);
  mVolume.SetOwner(this);

  mImpostorBounds = cBBox(kZero, kZero);
  mPartsBounds = cBBox(kZero, kZero);
  mpImposter = hooks.CreateImpostor(kImpostorSlots, this);
  mpSplashEmitter = hooks.CreateSplashEmitter(kSplashDrawCapacity, kWheelCount);
}

Atv* MakeAtv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation) {
  Atv* atv = CreateEntity<Atv>(player, playerNumber);
  if (atv == nullptr) {
    DebugPrintf("ATV '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  atv->OnLoadStage(name, 1);
  atv->Load(name);
  atv->Reset(&position, &orientation);
  atv->OnLoadStage(name, 0);
  return atv;
}

// ---- Load ----

void Atv::ReportMissingPoint(const char* name) {
  if (mMissingPointsReported++ == 0)
    DebugPrintf("ATV '%s': point '%s' missing from ATV.pts; the chassis offset stands in for it\n", GetName(), name);
}

const cVector3* Atv::FindPointOrReport(const char* name) {
  const cVector3* point = FindPoint(name);
  if (point == nullptr && mpPoints != nullptr) ReportMissingPoint(name);
  return point;
}

bool Atv::Load(const char* name) {
  if (name == nullptr) name = "";
  CopyName(name);
  mMissingPointsReported = 0;
  LoadEnvTextures();

  char folder[256];
  strnformat(folder, sizeof(folder), "vehicles\\ATVs\\%s", name);
  AddSearchFolder(folder);
  AddSearchFolder(kSharedFolder);

  char path[256];
  AtvFile(path, name, "ATV.pts");
  LoadPointFile(path);
  if (mpPoints == nullptr) DebugPrintf("ATV '%s': no point file %s\n", name, path);

  delete[] mppWheelSurfaces;
  mppWheelSurfaces = new (std::nothrow) const SurfaceEffects*[kWheelCount]();

  delete mpAttachPoints;
  mpAttachPoints = new (std::nothrow) AttachPointSet(AttachPointKind::kATV);
  if (mpAttachPoints != nullptr) mpAttachPoints->SetFolder(folder);
  mChassisOffset = kZero;
  if (const cVector3* centre = FindPointOrReport("ChassisCentre")) mChassisOffset = -*centre;
  const char* smoke[2] = {"ExhaustOnSmokeCentre1", "ExhaustOnSmokeCentre2"};
  for (int32_t i = 0; i < 2; ++i) {
    const cVector3* p = FindPointOrReport(smoke[i]);
    mExhaustPoints[i] = p != nullptr ? *p : kZero;
  }
  mExhaustPointCount = 2;
  GetVehicleRenderHooks().EffectsCreateLights(mpEffects, mpPoints);

  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cVector3* p = FindPointOrReport(kPartTable[kFirstWheelRow + w].mpCentre);
    mWheelCentres[w] = (p != nullptr ? *p : kZero) + mChassisOffset;
  }
  mFrontMidpoint = (mWheelCentres[0] + mWheelCentres[1]) * 0.5f;

  mPartsBounds.Reset();
  LoadWheels();
  if (AllocateParts(kPartCount)) LoadParts();
  LoadAnimatedParts();

  RemoveSearchFolder(folder);
  RemoveSearchFolder(kSharedFolder);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].HasModel()) hooks.AddCaster(&mpParts[k].mModel);
  LoadCollision();
  hooks.AddToImpostorList(mpImposter);

  ReleaseSounds();
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    sound->AcquireATVBank(GetVehicleServices().GetGameModeWord() == kFlaggedBankMode ? 1 : 0);
    mBankHeld = 1;
    sound->AddVehicleSounds(this);
    mbSoundsAdded = 1;
  }

  AtvFile(path, name, "resources.lua");
  if (FileExists(path)) DoScript(path, 0);
  mbResetDone = 0;
  return mpPoints != nullptr;
}

void Atv::LoadWheels() {
  delete[] mpWheels;
  mpWheels = new (std::nothrow) VehicleModelPartEntity[kWheelCount];
  if (mpWheels == nullptr) {
    DebugPrintf("ATV '%s': no memory for the wheels\n", GetName());
    return;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t w = 0; w < kWheelCount; ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    wheel.mPart.Initialise();
    wheel.mPart.SetVehicle(&mModel);
    AtvFile(path, GetName(), kPartTable[kFirstWheelRow + w].mpModel);
    if (!wheel.mPart.Load(path, GetId(), -1)) DebugPrintf("ATV '%s': no wheel model %s\n", GetName(), path);
    wheel.CreateBody();
    if (wheel.HasModel()) hooks.AddSplashDrawObject(mpSplashEmitter, &wheel.mModel);
  }
}

void Atv::LoadParts() {
  if (mpParts == nullptr || mpAttachPoints == nullptr) return;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t k = 0; k < kPartCount; ++k) {
    const KindPartEntry& entry = kPartTable[k];
    AttachRecord* record = mpAttachPoints->GetRecord(k);
    const cVector3* centre = FindPointOrReport(entry.mpCentre);
    const cVector3* pivot = entry.mpPivot != nullptr ? FindPointOrReport(entry.mpPivot) : nullptr;
    AtvFile(path, GetName(), entry.mpModel);
    const bool present = FileExists(path);
    if (record != nullptr) {
      record->mpModelFile = entry.mpModel;
      record->SetPoints(centre, pivot, nullptr);
      if (k != 0 && centre != nullptr) record->mLocalPosition = *centre;
      record->mbPresent = present ? 1 : 0;
    }
    VehiclePartEntity& part = mpParts[k];
    VehiclePartDesc desc{};
    desc.mbSimulated = present ? 1 : 0;
    desc.mOffset = centre != nullptr ? *centre : kZero;
    desc.mPartMass = 1.0f;
    desc.mBodyMass = 1.0f;
    desc.mFriction = 0.5f;
    desc.mHardness = 0.3f;
    desc.mBoxExtents = {0.5f, 0.5f, 0.5f};
    part.mPart.Setup(&mModel, desc, mChassisOffset);
    // A part model the folder does not have leaves the part unloaded.
    if (!present || !part.mPart.LoadModel(path)) continue;
    hooks.AddImpostorObject(mpImposter, &part.mModel);
    mPartsBounds.Add(Moved(part.mModel.mpModel->GetBounds(), part.mPart.mLocalOffset));
    if (k == 0) hooks.AddSplashDrawObject(mpSplashEmitter, &part.mModel);
  }
}

void Atv::LoadAnimatedParts() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t s = 0; s < kAnimatedSlots; ++s) {
    AnimatedPartSlot& slot = mSlots[s];
    const KindPartEntry& entry = kPartTable[kFirstSlotRow + s];
    slot.mModel.Release();
    slot.mbLoaded = 0;
    slot.mRestAngle = 0.0f;
    const cVector3* centre = FindPointOrReport(entry.mpCentre);
    slot.mPivot = centre != nullptr ? *centre + mChassisOffset : mChassisOffset;
    AtvFile(path, GetName(), entry.mpModel);
    if (!FileExists(path) || slot.mModel.LoadModel(path, kSlotModelFlags, GetId(), nullptr, 0) == 0 ||
        slot.mModel.mpModel == nullptr)
      continue;
    slot.mModel.mPosition = kZero;
    slot.mModel.mMatrix = kMatrix33Identity;
    hooks.AddImpostorObject(mpImposter, &slot.mModel);
    if (s == kSlotHandlebars) hooks.AddSplashDrawObject(mpSplashEmitter, &slot.mModel);
    slot.mbLoaded = 1;
    mPartsBounds.Add(Moved(slot.mModel.mpModel->GetBounds(), slot.mPivot));
  }
}

void Atv::LoadCollision() {
  if (mVolume.mWheelSpheres.Allocate(kWheelCount)) {
    for (int32_t w = 0; w < kWheelCount; ++w)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(mModel.mWheels[w].mAttachPoint, mModel.mWheels[w].mRadius);
  }
  mVolume.SetOwner(this);
  char path[256];
  char file[64];
  strnformat(file, sizeof(file), "%s.hsc", "ATV");
  AtvFile(path, GetName(), file);
  // Without a hull the wheel spheres alone collide.
  if (FileExists(path)) {
    CollisionModel hull(&mVolume.mCompound.mHull, nullptr);
    if (!hull.Load(path, mChassisOffset)) DebugPrintf("ATV '%s': hull %s not read\n", GetName(), path);
  }
}

// ---- Reset and the respot placement ----

bool Atv::Reset(const cVector3* position, const cMatrix33* orientation) {
  const cVector3 at = position != nullptr ? *position : GetPosition();
  const cMatrix33 facing = orientation != nullptr ? *orientation : GetOrientation();
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePart& part = mpParts[k].mPart;
    if (!mpParts[k].HasModel()) continue;
    if (part.mbAttached == 0) part.Attach(&mModel);
    part.Reset();
  }
  PlaceForRespot(at, facing);
  mModel.mGearbox.mGear = mGearStartValue;
  mModel.mGearbox.SelectGear(1);
  mModel.mGearbox.SetDriveMode(Gearbox::kDriveForward);

  if (mbResetDone != 0 && GetModelManager() != nullptr) {
    // The part models lie in the ATV's own folder; "Vehicles\<name>\<file>"
    // would name no file.
    char path[256];
    for (int32_t k = 0; k < mPartCount; ++k) {
      VehiclePartEntity& part = mpParts[k];
      if (!part.HasModel()) continue;
      AtvFile(path, GetName(), kPartTable[k].mpModel);
      if (cModel* reloaded = GetModelManager()->ReloadModel(part.mModel.mpModel, path)) part.mModel.mpModel = reloaded;
    }
  }
  mbResetDone = 1;
  Activate();
  mModel.Integrate(0.0f);
  return true;
}

void Atv::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  const cVector3 raised = position + cVector3(0.0f, 0.5f, 0.0f);
  ResetTrickState(1, GetId());
  if (TakeParamsLoad(mbParamsLoaded)) {
    FillATVParams(mModel, GetName(), [this](FourWheelParams& block) { CorrectWheels(block); });
  }
  mModel.ResetToPose(raised, orientation);
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  hooks.ClearSplashState(mpSplashEmitter);
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].mPart.mbAttached != 0) mpParts[k].mPart.FollowVehicle();
  if (mpWheels != nullptr) {
    for (int32_t w = 0; w < kWheelCount; ++w) {
      mpWheels[w].SetTransform(mModel.mPosition, mModel.mRotation, mTint);
      if (mppWheelSurfaces != nullptr) mppWheelSurfaces[w] = nullptr;
    }
  }
  mVolume.SetTransform(mModel.mPosition, mModel.mRotation);
  mModel.mNitroActive = 0;
  mbSuperNitro = 0;
  mVibrationPulseStrength = 0.0f;
  mVibrationPulseTime = 0.0f;
  mbVibrationPulseActive = 0;
  hooks.ResetEffectsManager();
  hooks.ClearSplashState(mpSplashEmitter);
  hooks.EffectsReset(mpEffects);
  mRide.mReverseTimer = 0.0f;
  mRide.mButtonLatch = 0;
}

// ---- Frame ----

void Atv::Update() {
  const float dt = GetVehicleServices().GetFrameTime();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mModel.mPosition, mTint, dt);
  UpdateRenderFrame(GetSteerAngle());
  TrickVehicle::Update();
  bool far = false;
  const int32_t viewports = hooks.GetImpostorViewports(mpImposter);
  if (viewports > 0) far = hooks.GetImpostorDistance(mpImposter, 0) > kNearDistance;
  mbFar = far ? 1 : 0;
  AnimateParts();
  PlaceParts();
  PlaceWheels(far);
  UpdateBlurAmount(dt);
  UpdateBoundsFromImpostor();
}

void Atv::PlayerUpdate(float dt) {
  if (mModel.mbCrashed != 0) {
    mModel.mNitroRequest = 0;
    mModel.mNitroActive = 0;
    mbSuperNitro = 0;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpEffects == nullptr) return;
  hooks.EffectsFrame(mpEffects, dt);
  for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 0, w, dt);
  for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 1, w, dt);
  hooks.EffectsFinal(mpEffects, dt, mbHidden);
}

void Atv::ResetRideState(int32_t value) {
  TrickVehicle::ResetRideState(value);
  GetVehicleRenderHooks().EffectsReset(mpEffects);
}

// ---- The world substep ----

void Atv::PrePhysics(float) { mModel.PrePhysicsStep(); }

void Atv::PreCollide(float dt) {
  Vehicle::PreCollide(dt);
  mModel.mForce = kZero;
  mModel.mTorque = kZero;
  mModel.ResolveContacts(dt);
  if (mppWheelSurfaces == nullptr) return;
  // The material table's effects are not published to the vehicles yet: a
  // wheel on the ground stands on the default surface.
  for (int32_t w = 0; w < kWheelCount; ++w)
    mppWheelSurfaces[w] = mModel.mWheels[w].mbInContact != 0 ? &kDefaultSurfaceEffects : nullptr;
}

void Atv::ApplyForces(float dt) { mModel.Step(dt); }

void Atv::PostForces(float dt) {
  mModel.ApplyCollisionImpulses(dt);
  const GlobalTweaks& tweaks = GetGlobalTweaks();
  float sum = 0.0f;
  for (const BodyContact* contact = mModel.mpFirstContact; contact != nullptr; contact = contact->mpNext) {
    const float impulse = contact->mNormalImpulse;
    if (impulse >= tweaks.mVibro_MinImpulse) sum += impulse * tweaks.mVibro_UnitImpulse;
  }
  if (sum > mVibrationPulseStrength) {
    mVibrationPulseStrength = sum;
    mVibrationPulseTime = 0.0f;
    mbVibrationPulseActive = 1;
  }
}

void Atv::PostPhysicsUpdate(float dt) {
  VehiclePlayer* player = GetPlayer();
  if (player != nullptr && player->HasRider()) player->SetRiderBailEnabled(mModel.mAllowRagdoll > 0.0f);
  mModel.Integrate(dt);
  RebuildBounds();
}

void Atv::RebuildBounds() {
  mImpostorBounds = mPartsBounds;
  for (int32_t w = 0; w < kWheelCount; ++w)
    mImpostorBounds.AddSphere(cSphere(mModel.mWheels[w].mAttachPoint, mModel.mWheels[w].mRadius));
  VehiclePlayer* player = GetPlayer();
  cBBox rider;
  if (player != nullptr && player->HasRider() && !player->IsRiderRagdoll() && player->GetRiderBox(rider))
    mImpostorBounds.Add(rider);
}

void Atv::SyncFromBody() {
  if (mModel.mContactCount > 0 && mModel.mPushOut != kZero) mVolume.Translate(mModel.mPushOut);
}

void Atv::UpdateAttachments(float) {
  mVolume.MoveTo(mModel.mPosition, mModel.mRotation);
  if (mModel.IsOnSafeGround()) {
    mLastSafeBounds = mVolume.mBounds;
    mLastSafePosition = mModel.mPosition;
    mLastSafeOrientation = mModel.mRotation;
    mbLastSafePoseValid = 1;
    NoteSettled("ATV");
  }
}

void Atv::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].ClearContacts();
}

// ---- Queries ----

bool Atv::GetModelRecord(uint32_t record[4]) {
  cPlane plane;
  if (!mModel.GetStateRecord(plane)) return false;
  std::memcpy(record, &plane, sizeof(uint32_t) * 4);
  return true;
}

float Atv::UpdateEffectTargets() { return GetVehicleRenderHooks().EffectsUpdateTargets(mpEffects); }
void Atv::RenderEffectsTarget() { GetVehicleRenderHooks().EffectsRenderTarget(mpEffects); }
float Atv::GetLightLevel() { return GetVehicleRenderHooks().EffectsGetLightLevel(mpEffects); }

float Atv::GetPreloadCharge() {
  const float charge = mModel.mPreloadAmount;
  return charge < 0.0f ? 0.0f : (charge > 1.0f ? 1.0f : charge);
}

int32_t Atv::GetWheelSurface(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mMaterial) : 0;
}
int32_t Atv::IsWheelOnGround(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbInContact) : 0;
}
int32_t Atv::GetWheelWordA(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbSpinning) : 0; }
int32_t Atv::GetWheelWordB(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbLocked) : 0; }
float Atv::GetWheelValueA(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mSpinAmount : 0.0f; }
float Atv::GetWheelValueB(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mLockAmount : 0.0f; }
float Atv::GetWheelValueC(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mSpinSpeed : 0.0f; }
int32_t Atv::GetWheelWordC(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mBump) : 0; }

void Atv::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ApplyVehicleEngineSetup(set, kEngineSoundKind);
}

bool Atv::AreAllWheelsOnGround() {
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (!IsWheelTouching(w)) return false;
  return mModel.mGearbox.mDriveMode == Gearbox::kDriveReverse;
}

void Atv::DrainTurbo(float amount) { SpendTurbo(mModel.mNitroCounter, mModel.mNitroDuration, amount); }

int32_t Atv::GetAirTrick(int32_t slot) {
  if (slot < 0 || slot >= kAirTrickSlots) return kNoAirTrick;
  // Loadout 2: the profile's ATV air tricks.
  return GetVehicleServices().GetProfileAirTrick(2, slot);
}

// ---- Impostor callbacks ----

void Atv::OnImpostorTransform() {
  SetImpostorModes(mImpostorBounds, GetVehicleServices().GetParticipantCount() == 1 && mPlayerNumber == 0);
}

void Atv::OnImpostorSplash() { GetVehicleRenderHooks().SetSplashEnabled(mpSplashEmitter, mbImpostorNearMode); }

void Atv::OnImpostorDraw() {
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w)
      if (mpWheels[w].mPart.mbAttached != 0 && mpWheels[w].HasModel())
        mpWheels[w].mModel.Render(mpWheels[w].mModel.mRenderFlags);
  GetVehicleRenderHooks().EffectsSetDrawFlag(mpEffects);
}

// ---- Shutdown ----

void Atv::ReleaseSounds() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (mbSoundsAdded != 0) {
    if (sound != nullptr) sound->RemoveVehicleSounds(this);
    mbSoundsAdded = 0;
  }
  if (mBankHeld != 0) {
    if (sound != nullptr) sound->ReleaseATVBank();
    mBankHeld = 0;
  }
}

void Atv::Shutdown() {
  ShutdownFrame();
  for (AnimatedPartSlot& slot : mSlots) {
    slot.mModel.Release();
    slot.mbLoaded = 0;
  }
  ReleaseSounds();
}
