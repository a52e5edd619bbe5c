// Trike: construction and the factory entry, Init, Load, Reset and the
// respot placement with the wheel correction, the frame update with the
// fork, wishbones, shocks and wheels, the player update, the physics hooks,
// the ride update, the predicates, the impostor callbacks, Kill and
// Shutdown.
#include "vehicles/Trike.h"

#include <cmath>

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/WorkingFrame.h"
#include "Kiln/strformat.h"
#include "anim/AnimSets.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/FourWheelParams.h"
#include "render/model/Model.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/CollisionModel.h"
#include "world/ObjectList.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"

const KindPartEntry Trike::kPartTable[Trike::kPartRows] = {
    {"chassiscentre", nullptr, "body.rom"},
    {"ExhaustCentre", "ExhaustPivot", "exhaust.rom"},
    {"handlebarscentre", "handlebarend", "handlebars.rom"},
    {"forkscentre", "ForksPivot", "frontforks.rom"},
    {"rlsuspcentre", nullptr, "leftrearwishbone.rom"},
    {"rrsuspcentre", nullptr, "rightrearwishbone.rom"},
    {"rlshockpivot", nullptr, "leftrearshock.rom"},
    {"rrshockpivot", nullptr, "rightrearshock.rom"},
    {"fwheelcentre", nullptr, "fwheel.rom"},
    {"rlwheelcentre", nullptr, "rwheel.rom"},
    {"rrwheelcentre", nullptr, "rwheel.rom"},
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr const char* kSharedFolder = "vehicles\\Trikes\\shared";
// The game mode whose banks are acquired flagged.
constexpr int32_t kFlaggedBankMode = 5;
constexpr int32_t kFirstSlotRow = 2;
constexpr int32_t kFirstWheelRow = 8;
// The load flags of the animated part models.
constexpr uint32_t kSlotModelFlags = 9408;

bool FileExists(const char* path) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files != nullptr && files->Exists(path);
}

void TrikeFile(char (&path)[256], const char* trike, const char* file) {
  strnformat(path, sizeof(path), "vehicles\\Trikes\\%s\\%s", trike, file);
}

cBBox Moved(const cBBox& box, const cVector3& offset) {
  if (box.min.x > box.max.x) return box;
  return cBBox(box.min + offset, box.max + offset);
}

bool ValidWheel(int32_t wheel) { return wheel >= 0 && wheel < Trike::kWheelCount; }

constexpr float kPi = 3.14159265f;
constexpr int32_t kFeatureAirTricks = 5;
constexpr int32_t kMaxTrickId = 142;

cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, -1.0f, 0.0f);
}

float ClampCosine(float c) { return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c); }

cMatrix33 NormaliseRows(const cMatrix33& m) {
  cMatrix33 out = m;
  for (cVector3& row : out.row) {
    const float length = row.Length();
    if (length > 1e-6f) row = row * (1.0f / length);
  }
  return out;
}

bool IsAnimationTrick(int32_t trickId) {
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick =
      table != nullptr && trickId >= 0 && trickId <= kMaxTrickId ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0;
}

}  // namespace

// ---- Construction ----

Trike::Trike(VehiclePlayer* player, uint8_t playerNumber)
    : TrikeBody(),
      VehicleFrame(&mModel, kWheelCount),
      mFrontWheelCentre(kZero),
      mRearWheelCentre(kZero),
      mFrontWheelPosition(kZero),
      mWheelOffsets{0.0f, 0.0f, 0.0f},
      mForkValues{0.0f, 0.0f},
      mTrickPose(0),
      mBankHeld(0),
      mbSoundsAdded(0),
      mMissingPointsReported(0) {
  AttachCollisionVolume(mVolume);
  Init(player, playerNumber);
}

Trike::~Trike() {
  Shutdown();
  SetCollisionVolume(nullptr);
  mVolume.SetOwner(nullptr);
  SetBody(nullptr);
}

void Trike::Init(VehiclePlayer* player, uint8_t playerNumber) {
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

Trike* MakeTrike(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                 const cMatrix33& orientation) {
  Trike* trike = CreateEntity<Trike>(player, playerNumber);
  if (trike == nullptr) {
    DebugPrintf("Trike '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  trike->OnLoadStage(name, 1);
  trike->Load(name);
  trike->Reset(&position, &orientation);
  trike->OnLoadStage(name, 0);
  return trike;
}

// ---- Load ----

const cVector3* Trike::FindPointOrReport(const char* name) {
  const cVector3* point = FindPoint(name);
  if (point == nullptr && mpPoints != nullptr && mMissingPointsReported++ == 0)
    DebugPrintf("Trike '%s': point '%s' missing from body.pts; the chassis offset stands in for it\n", GetName(), name);
  return point;
}

bool Trike::Load(const char* name) {
  if (name == nullptr) name = "";
  CopyName(name);
  mMissingPointsReported = 0;
  LoadEnvTextures();

  char folder[256];
  strnformat(folder, sizeof(folder), "vehicles\\Trikes\\%s", name);
  AddSearchFolder(folder);
  AddSearchFolder(kSharedFolder);

  char path[256];
  TrikeFile(path, name, "body.pts");
  LoadPointFile(path);
  if (mpPoints == nullptr) DebugPrintf("Trike '%s': no point file %s\n", name, path);

  delete[] mppWheelSurfaces;
  mppWheelSurfaces = new (std::nothrow) const SurfaceEffects*[kWheelCount]();

  delete mpAttachPoints;
  mpAttachPoints = new (std::nothrow) AttachPointSet(AttachPointKind::kTrike);
  if (mpAttachPoints != nullptr) mpAttachPoints->SetFolder(folder);
  mChassisOffset = kZero;
  if (const cVector3* centre = FindPointOrReport("ChassisCentre")) mChassisOffset = -*centre;
  const char* smoke[2] = {"lexhaustsmokecentre", "rexhaustsmokecentre"};
  for (int32_t i = 0; i < 2; ++i) {
    const cVector3* p = FindPointOrReport(smoke[i]);
    mExhaustPoints[i] = p != nullptr ? *p : kZero;
  }
  mExhaustPointCount = 2;
  GetVehicleRenderHooks().EffectsCreateLights(mpEffects, mpPoints);

  const cVector3* front = FindPointOrReport("fwheelcentre");
  const cVector3* rear = FindPointOrReport("rlwheelcentre");
  mFrontWheelCentre = (front != nullptr ? *front : kZero) + mChassisOffset;
  mRearWheelCentre = (rear != nullptr ? *rear : kZero) + mChassisOffset;
  mFrontWheelPosition = mFrontWheelCentre;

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
    sound->AcquireTrikeBank(GetVehicleServices().GetGameModeWord() == kFlaggedBankMode ? 1 : 0);
    mBankHeld = 1;
    sound->AddVehicleSounds(this);
    mbSoundsAdded = 1;
  }

  TrikeFile(path, name, "resources.lua");
  if (FileExists(path)) DoScript(path, 0);
  mbResetDone = 0;
  return mpPoints != nullptr;
}

void Trike::LoadWheels() {
  delete[] mpWheels;
  mpWheels = new (std::nothrow) VehicleModelPartEntity[kWheelCount];
  if (mpWheels == nullptr) {
    DebugPrintf("Trike '%s': no memory for the wheels\n", GetName());
    return;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t w = 0; w < kWheelCount; ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    wheel.mPart.Initialise();
    wheel.mPart.SetVehicle(&mModel);
    TrikeFile(path, GetName(), kPartTable[kFirstWheelRow + w].mpModel);
    if (!wheel.mPart.Load(path, GetId(), -1)) DebugPrintf("Trike '%s': no wheel model %s\n", GetName(), path);
    wheel.CreateBody();
    if (wheel.HasModel()) hooks.AddSplashDrawObject(mpSplashEmitter, &wheel.mModel);
  }
}

void Trike::LoadParts() {
  if (mpParts == nullptr || mpAttachPoints == nullptr) return;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t k = 0; k < kPartCount; ++k) {
    const KindPartEntry& entry = kPartTable[k];
    AttachRecord* record = mpAttachPoints->GetRecord(k);
    const cVector3* centre = FindPointOrReport(entry.mpCentre);
    const cVector3* pivot = entry.mpPivot != nullptr ? FindPointOrReport(entry.mpPivot) : nullptr;
    TrikeFile(path, GetName(), entry.mpModel);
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

void Trike::LoadAnimatedParts() {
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
    TrikeFile(path, GetName(), entry.mpModel);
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

void Trike::LoadCollision() {
  if (mVolume.mWheelSpheres.Allocate(kWheelCount)) {
    for (int32_t w = 0; w < kWheelCount; ++w)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(mModel.mWheels[w].mAttachPoint, mModel.mWheels[w].mRadius);
  }
  mVolume.SetOwner(this);
  char path[256];
  char file[64];
  strnformat(file, sizeof(file), "%s.hsc", "body");
  TrikeFile(path, GetName(), file);
  // Without a hull the wheel spheres alone collide.
  if (FileExists(path)) {
    CollisionModel hull(&mVolume.mCompound.mHull, nullptr);
    if (!hull.Load(path, mChassisOffset)) DebugPrintf("Trike '%s': hull %s not read\n", GetName(), path);
  }
}

// ---- Reset and the respot placement ----

bool Trike::Reset(const cVector3* position, const cMatrix33* orientation) {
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
    // The part models lie in the trike's own folder; "Vehicles\<name>\<file>"
    // would name no file.
    char path[256];
    for (int32_t k = 0; k < mPartCount; ++k) {
      VehiclePartEntity& part = mpParts[k];
      if (!part.HasModel()) continue;
      TrikeFile(path, GetName(), kPartTable[k].mpModel);
      if (cModel* reloaded = GetModelManager()->ReloadModel(part.mModel.mpModel, path)) part.mModel.mpModel = reloaded;
    }
  }
  mbResetDone = 1;
  Activate();
  mModel.Integrate(0.0f);
  return true;
}

void Trike::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  const cVector3 raised = position + cVector3(0.0f, 0.5f, 0.0f);
  ResetTrickState(1, GetId());
  if (TakeParamsLoad(mbParamsLoaded)) {
    FillTrikeParams(mModel, GetName(), [this](FourWheelParams& block) { CorrectWheels(block); });
  }
  for (float& offset : mWheelOffsets) offset = 0.0f;
  mForkValues[0] = mForkValues[1] = 0.0f;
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
  // Unlike the ATV the trike keeps its effects' lights at a placement.
  mRide.mReverseTimer = 0.0f;
  mRide.mButtonLatch = 0;
}

// ---- Frame ----

void Trike::Update() {
  const float dt = GetVehicleServices().GetFrameTime();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mModel.mPosition, mTint, dt);
  UpdateRenderFrame(GetSteerAngle());
  TrickVehicle::Update();
  PlaceWheels();
  AnimateParts();
  PlaceParts();
  UpdateBlurAmount(dt);
  UpdateBoundsFromImpostor();
}

void Trike::PlayerUpdate(float dt) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpEffects == nullptr) return;
  hooks.EffectsFrame(mpEffects, dt);
  for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 0, w, dt);
  for (int32_t w = 0; w < kWheelCount; ++w) hooks.EffectsWheel(mpEffects, 1, w, dt);
  hooks.EffectsFinal(mpEffects, dt, mbHidden);
}

// ---- The world substep ----

void Trike::PrePhysics(float) { mModel.PrePhysicsStep(); }

void Trike::PreCollide(float dt) {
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

void Trike::ApplyForces(float dt) { mModel.Step(dt); }

void Trike::PostForces(float dt) {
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

void Trike::PostPhysicsUpdate(float dt) {
  VehiclePlayer* player = GetPlayer();
  if (player != nullptr && player->HasRider()) player->SetRiderBailEnabled(mModel.mAllowRagdoll > 0.0f);
  mModel.Integrate(dt);
  RebuildBounds();
}

void Trike::RebuildBounds() {
  mImpostorBounds = mPartsBounds;
  for (int32_t w = 0; w < kWheelCount; ++w)
    mImpostorBounds.AddSphere(cSphere(mModel.mWheels[w].mAttachPoint, mModel.mWheels[w].mRadius));
  VehiclePlayer* player = GetPlayer();
  cBBox rider;
  if (player != nullptr && player->HasRider() && !player->IsRiderRagdoll() && player->GetRiderBox(rider))
    mImpostorBounds.Add(rider);
}

void Trike::SyncFromBody() {
  if (mModel.mContactCount > 0 && mModel.mPushOut != kZero) mVolume.Translate(mModel.mPushOut);
}

void Trike::UpdateAttachments(float) {
  mVolume.MoveTo(mModel.mPosition, mModel.mRotation);
  if (mModel.IsOnSafeGround()) {
    mLastSafeBounds = mVolume.mBounds;
    mLastSafePosition = mModel.mPosition;
    mLastSafeOrientation = mModel.mRotation;
    mbLastSafePoseValid = 1;
    NoteSettled("Trike");
  }
}

void Trike::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
}

// ---- Queries ----

bool Trike::GetModelRecord(uint32_t record[4]) {
  cPlane plane;
  if (!mModel.GetStateRecord(plane)) return false;
  std::memcpy(record, &plane, sizeof(uint32_t) * 4);
  return true;
}

float Trike::UpdateEffectTargets() { return GetVehicleRenderHooks().EffectsUpdateTargets(mpEffects); }
void Trike::RenderEffectsTarget() { GetVehicleRenderHooks().EffectsRenderTarget(mpEffects); }
float Trike::GetLightLevel() { return GetVehicleRenderHooks().EffectsGetLightLevel(mpEffects); }

float Trike::GetPreloadCharge() {
  const float charge = mModel.mPreloadAmount;
  return charge < 0.0f ? 0.0f : (charge > 1.0f ? 1.0f : charge);
}

int32_t Trike::GetWheelSurface(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mMaterial) : 0;
}
int32_t Trike::IsWheelOnGround(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbInContact) : 0;
}
int32_t Trike::GetWheelWordA(int32_t w) {
  return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbSpinning) : 0;
}
int32_t Trike::GetWheelWordB(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mbLocked) : 0; }
float Trike::GetWheelValueA(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mSpinAmount : 0.0f; }
float Trike::GetWheelValueB(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mLockAmount : 0.0f; }
float Trike::GetWheelValueC(int32_t w) { return ValidWheel(w) ? mModel.mWheels[w].mSpinSpeed : 0.0f; }
int32_t Trike::GetWheelWordC(int32_t w) { return ValidWheel(w) ? static_cast<int32_t>(mModel.mWheels[w].mBump) : 0; }

void Trike::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ApplyVehicleEngineSetup(set, kEngineSoundKind);
}

bool Trike::AreAllWheelsOnGround() {
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (!IsWheelTouching(w)) return false;
  return mModel.mGearbox.mDriveMode == Gearbox::kDriveReverse;
}

void Trike::DrainTurbo(float amount) { SpendTurbo(mModel.mNitroCounter, mModel.mNitroDuration, amount); }

// ---- Impostor callbacks ----

void Trike::OnImpostorTransform() {
  SetImpostorModes(mImpostorBounds, GetVehicleServices().GetParticipantCount() == 1 && mPlayerNumber == 0);
}

void Trike::OnImpostorSplash() { GetVehicleRenderHooks().SetSplashEnabled(mpSplashEmitter, mbImpostorNearMode); }

void Trike::OnImpostorDraw() {
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w)
      if (mpWheels[w].mPart.mbAttached != 0 && mpWheels[w].HasModel())
        mpWheels[w].mModel.Render(mpWheels[w].mModel.mRenderFlags);
  GetVehicleRenderHooks().EffectsSetDrawFlag(mpEffects);
}

// ---- Shutdown ----

void Trike::ReleaseSounds() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (mbSoundsAdded != 0) {
    if (sound != nullptr) sound->RemoveVehicleSounds(this);
    mbSoundsAdded = 0;
  }
  if (mBankHeld != 0) {
    if (sound != nullptr) sound->ReleaseTrikeBank();
    mBankHeld = 0;
  }
}

void Trike::Kill() {
  // The parts stay in the shadow casters while the trike dies; Shutdown
  // takes them out before the parts go.
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].Kill();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].Kill();
  Entity::Kill();
}

void Trike::Shutdown() {
  ShutdownFrame();
  for (AnimatedPartSlot& slot : mSlots) {
    slot.mModel.Release();
    slot.mbLoaded = 0;
  }
  ReleaseSounds();
}

// ---- The wheel correction ----

void Trike::CorrectWheels(FourWheelParams& block) {
  const char* points[kWheelCount] = {"fwheelcentre", "rlwheelcentre", "rrwheelcentre"};
  for (int32_t w = 0; w < kWheelCount; ++w) {
    WheelParams& record = block.mWheels[w];
    const cVector3* p = FindPoint(points[w]);
    record.mOffset = (p != nullptr ? *p : kZero) + mChassisOffset;
    if (mpWheels == nullptr || !mpWheels[w].HasModel()) continue;
    const cBBox& box = mpWheels[w].mPart.mModelBox;
    const float height = box.max.y - box.min.y;
    const float width = box.max.x - box.min.x;
    if (height > 0.0f && width >= 0.0f && std::isfinite(height) && std::isfinite(width)) {
      record.mRadius = height * 0.5f;
      record.mWidth = width;
    }
  }
  // The single front wheel runs on the centre line; the rear-right wheel
  // mirrors the rear-left.
  block.mWheels[0].mOffset.x = 0.0f;
  block.mWheels[2] = block.mWheels[1];
  block.mWheels[2].mOffset.x = -block.mWheels[1].mOffset.x;
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (mVolume.mWheelSpheres.mpLocal != nullptr && w < mVolume.mWheelSpheres.mCount)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(block.mWheels[w].mOffset, block.mWheels[w].mRadius);
}

// ---- Per-frame placement ----

float Trike::GetSteerAngle() const {
  const float limit = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(0) : 20.0f;
  return mModel.mSteer * limit * kRadiansPerDegree;
}

float Trike::GetWishboneAngle(int32_t wheel) const {
  const cFourWheelWheel& w = mModel.mWheels[wheel];
  const float gain = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(1) : 60.0f;
  const float offset = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(2) : -15.0f;
  const float a = (w.mAttachPoint.y + w.mSuspensionPosition + mWheelOffsets[wheel] - mChassisOffset.y) * gain + offset;
  return wheel == 1 ? -a : a;
}

float Trike::GetShockAngle(int32_t wheel) const {
  // The wishbone angle goes into the cosine in radians (a triangle of sides
  // 59.6 and 19.5 round it); the arc cosine's argument is kept in -1..1.
  const float a = std::fabs(GetWishboneAngle(wheel)) * kRadiansPerDegree;
  const float l = std::sqrt(std::fmax(0.0f, 3932.41f - 2324.4f * std::cos(kPi - a)));
  const float c = l > 1e-6f ? (l * l + 3552.16f - 380.25f) / (119.2f * l) : 1.0f;
  const float theta = std::acos(ClampCosine(c)) / kRadiansPerDegree;
  return wheel == 1 ? -theta : theta;
}

void Trike::PlaceWheels() {
  cSphere spheres[kWheelCount];
  const cVector3 fork = Normalised(mFrontWheelCentre - mSlots[kSlotHandlebars].mPivot);
  const float steer = GetSteerAngle();
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cFourWheelWheel& model = mModel.mWheels[w];
    cMatrix33 rotation;
    if (w == 0)
      rotation = cMatrix33::RotationX(model.mSpinAngle) * cMatrix33::FromAxisAngle(fork, steer);
    else if (w == 1)
      rotation = cMatrix33::RotationX(model.mSpinAngle);
    else
      rotation = cMatrix33::FromXYAngles(model.mSpinAngle, kPi);
    rotation = rotation * mFrameRotation;
    if (mbImpostorNearMode != 0) rotation = NormaliseRows(rotation);
    const float travel = model.mSuspensionPosition + mWheelOffsets[w];
    const cVector3 position = mModel.mPosition +
                              (model.mAttachPoint + model.mSuspensionAxis * travel) * mRenderOrientation + mAnimOffset +
                              mDrawOffset;
    spheres[w] = cSphere(position, model.mRadius);
    if (mpWheels != nullptr && mpWheels[w].mPart.mbAttached != 0) mpWheels[w].SetTransform(position, rotation, mTint);
  }
  const cVector3 size = mImpostorBounds.max - mImpostorBounds.min;
  const float radius = mImpostorBounds.min.x <= mImpostorBounds.max.x ? size.Length() * 0.5f : 0.0f;
  GetVehicleRenderHooks().SetSplashSpheres(mpSplashEmitter, cSphere(mModel.mPosition, radius), spheres, kWheelCount);
}

void Trike::AnimateParts() {
  const cMatrix33& R = mFrameRotation;
  const cVector3& T = mFrameTranslation;
  VehiclePlayer* player = GetPlayer();
  AnimatedPartSlot& bars = mSlots[kSlotHandlebars];
  const cVector3 fork = Normalised(mFrontWheelCentre - bars.mPivot);
  const float frontTravel = mModel.mWheels[0].mSuspensionPosition + mWheelOffsets[0];
  mFrontWheelPosition = mFrontWheelCentre + fork * frontTravel;
  cMatrix33 turn = cMatrix33::FromAxisAngle(fork, GetSteerAngle());
  if (IsRiderAnimatingVehicle() && (player == nullptr || !player->IsRiderVehicleAnimFlag())) turn = mAnimRotation;
  bars.mModel.mPosition = bars.mPivot * R + T;
  bars.mModel.mMatrix = turn * R;

  AnimatedPartSlot& forks = mSlots[kSlotForks];
  forks.mModel.mPosition = (forks.mPivot + fork * frontTravel) * R + T;
  forks.mModel.mMatrix = turn * R;

  for (int32_t side = 0; side < 2; ++side) {
    const int32_t wheel = 1 + side;
    AnimatedPartSlot& wishbone = mSlots[kSlotLeftWishbone + side];
    wishbone.mModel.mPosition = wishbone.mPivot * R + T;
    wishbone.mModel.mMatrix = cMatrix33::RotationZ(GetWishboneAngle(wheel) * kRadiansPerDegree) * R;
    AnimatedPartSlot& shock = mSlots[kSlotLeftShock + side];
    shock.mModel.mPosition = shock.mPivot * R + T;
    shock.mModel.mMatrix = cMatrix33::RotationZ(GetShockAngle(wheel) * kRadiansPerDegree) * R;
  }
  const cARGB tint(mTint[0], mTint[1], mTint[2], mTint[3]);
  for (AnimatedPartSlot& slot : mSlots) slot.mModel.mTint1 = tint;
}

void Trike::PlaceParts() {
  if (mpParts == nullptr) return;
  SetCurrentFrame(mFrameRotation, mFrameTranslation);
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePartEntity& part = mpParts[k];
    if (part.mPart.mbAttached == 0 || !part.HasModel()) continue;
    cVector3 at = part.mPart.mLocalOffset;
    if (k == 1) {
      const float a = mJitter.GetFloat(1.0f) * kExhaustJitter;
      const float b = mJitter.GetFloat(1.0f) * kExhaustJitter;
      at += cVector3(a, a, b);
    }
    part.mPart.PlaceAt(at);
    part.PlaceAttached(mFrameRotation, mTint);
  }
}

// ---- The ride update ----

void Trike::UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) {
  using W = VehicleControls;
  VehicleControls c = controls;
  VehiclePlayer* player = GetPlayer();
  FourWheelRide::ClearInputs(mModel);
  mTrickPose = 0;
  FourWheelRide::UpdateDirection(mModel, mRide, c, dt, fromInput, reverseRequest);

  mModel.mThrottleInput = c[W::kThrottle];
  mModel.mRiderLeanTarget = c[W::kLeanForward] - c[W::kLeanBack];
  mStoredControls = c;
  mModel.mBrakeInput = c[W::kBrake];
  mModel.mPreloadHeld = c[W::kPreload] != 0.0f ? 1 : 0;
  mModel.mAirSteerBoost = 1.0f;
  mModel.mSteerInput = mModel.ShapeSteerInput(c[W::kSteerRight] - c[W::kSteerLeft]);
  mModel.mNitroRequest = c[W::kTurbo] != 0.0f ? 1 : 0;
  mRide.mSuperNitroRequest = c[W::kSuperNitro] != 0.0f ? 1 : 0;
  FourWheelRide::UpdateSuperNitro(*this, mModel, mRide, mbSuperNitro);
  FourWheelRide::ApplyAlwaysNitro(*this, mModel);
  FourWheelRide::UpdateTurbo(*this, mModel, mbSuperNitro);

  if (c[W::kTrickButtonA] != 0.0f || c[W::kTrickButtonB] != 0.0f) mTrickPose = 1;
  if (fromInput != 0 && player != nullptr) {
    if (c.mAirTrickSlot != W::kNoAirTrick) {
      if (!player->IsTrickRunning() && player->IsInAir() && IsFeatureEnabled(kFeatureAirTricks) &&
          c.mAirTrickSlot >= 1 && c.mAirTrickSlot <= kAirTrickSlots) {
        const int32_t trick = AnimSets::GetSlotTrick(kTrickFamily, c.mAirTrickSlot - 1);
        if (trick >= 0 && trick <= kMaxTrickId) player->BeginTrick(trick);
      }
    } else if (player->IsTrickRunning() && IsAnimationTrick(player->GetCurrentComboTrick())) {
      player->EndCombo(player->GetCurrentComboTrick());
    }
  }
  FourWheelRide::UpdateButtonLatch(*this, mModel, mRide, c);
  mModel.Simulate(dt);
}

// ---- Predicates ----

bool Trike::IsWheelie() {
  const bool rearOnly = IsWheelTouching(1) && IsWheelTouching(2) && !IsWheelTouching(0);
  return (mbWheelieActive != 0 || mModel.mRiderLean < 0.0f) && mModel.mContactCount == 0 && rearOnly;
}

bool Trike::IsStoppie() {
  const bool frontOnly = IsWheelTouching(0) && !IsWheelTouching(1) && !IsWheelTouching(2);
  return (mbStoppieActive != 0 || mModel.mRiderLean > 0.0f) && mModel.mContactCount == 0 && frontOnly;
}

bool Trike::IsOnFrontWheelsOnly() { return IsWheelTouching(0) && !IsWheelTouching(1) && !IsWheelTouching(2); }

bool Trike::IsOnRearWheelsOnly() { return (IsWheelTouching(1) || IsWheelTouching(2)) && !IsWheelTouching(0); }

bool Trike::IsPowerStance() {
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (!IsWheelTouching(w)) return false;
  if (!mModel.IsFrozen() && mModel.GetLocalVelocity().z < -1.0f) return false;
  return mModel.mThrottle > 0.25f && mModel.mBrake > 0.25f && mModel.mGroundSpeed < 1.0f;
}
