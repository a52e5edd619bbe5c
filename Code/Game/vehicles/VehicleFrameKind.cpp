// VehicleFrame, the four-wheel kinds' part: Init, the load from the kind's
// folder with its search-path bracket, Reset and the respot placement, the
// physics hooks of the world substep, the forwarded model queries, the
// impostor callbacks and Shutdown. The kinds hand in their files and tables
// (KindFiles) and answer the few steps that differ through the appended
// virtuals.
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cFourWheelRideModel.h"
#include "render/model/Model.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehicleFrame.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/CollisionModel.h"
#include "world/ObjectList.h"
#include "world/SurfaceMaterials.h"
#include "world/WorldHooks.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// Bit that LoadAnimatedParts clears from a slot's model flags when the slot's selector entry is 0:
// flags 0x18 become 0x08. A kind without a selector table keeps the bit as its flags give it.
constexpr uint32_t kSlotSelectorFlag = 0x10;

// Answers false when there is no file system, so callers take the same path as for a missing file.
bool FileExists(const char* path) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files != nullptr && files->Exists(path);
}

// Shifts a box, for example -1..1 by 0.5 to -0.5..1.5 on an axis. A box whose min.x is above its
// max.x counts as empty and comes back unchanged.
cBBox Moved(const cBBox& box, const cVector3& offset) {
  if (box.min.x > box.max.x) return box;
  return cBBox(box.min + offset, box.max + offset);
}

}  // namespace

// ---- Binding and Init ----

void VehicleFrame::BindFourWheel(cFourWheelRideModel* model, VehicleCollisionVolume* volume, AnimatedPartSlot* slots,
                                 int32_t slotCount, const KindFiles* files) {
  // Just the pointers are kept, so the model, volume, slots and file table must outlive their use
  // here. The slot array needs slotCount entries, because the load and Shutdown loops index it by
  // that count.
  mpFourWheelModel = model;
  mpKindVolume = volume;
  mpSlots = slots;
  mSlotCount = slotCount;
  mpKindFiles = files;
  AttachCollisionVolume(*volume);
}

// Cuts the link between frame and volume from both ends and drops the body. The volume pointer is
// used without a test, so BindFourWheel must have run before.
void VehicleFrame::UnbindFourWheel() {
  SetCollisionVolume(nullptr);
  mpKindVolume->SetOwner(nullptr);
  SetBody(nullptr);
}

// Needs BindFourWheel first, since it reads the kind's volume and file table. It registers the
// vehicle and creates the effects, impostor and splash emitter that LoadKind later hands lights
// and models to.
void VehicleFrame::InitKind(VehiclePlayer* player, uint8_t playerNumber) {
  SetPlayer(player);
  // The id must be set before LoadKind, because the wheel and slot models are loaded under it.
  SetId(MakeObjectId(kEntityClassTag));
  mPlayerNumber = playerNumber;
  mbSuperNitro = 0;
  SetCollisionVolume(mpKindVolume);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  mpEffects = hooks.CreateVehicleEffects(this);

  // Null means no wheels yet: respot, contact clearing and impostor drawing test for it, and
  // LoadWheels starts by deleting whatever the pointer holds.
  mpWheels = nullptr;
  mGearStartValue = 1;
  mbImpostorNearMode = 1;
  for (float& t : mTint) t = 1.0f;
  mRide = FourWheelRideState();

  ObjectList::AddToVehicleList(this);
  ObjectList::AddToProcessInputsList(this);
  ObjectList::AddToRenderList(this);
  ObjectList::AddToPhysicalList(this);
  mpKindVolume->SetOwner(this);

  // These boxes are points at the origin, not empty boxes. LoadKind therefore resets the parts box
  // before adding to it; otherwise the origin would always be counted in.
  mImpostorBounds = cBBox(kZero, kZero);
  mPartsBounds = cBBox(kZero, kZero);
  mpImposter = hooks.CreateImpostor(mpKindFiles->mImpostorSlots, this);
  mpSplashEmitter = hooks.CreateSplashEmitter(mpKindFiles->mSplashDrawCapacity, mWheelCount);
}

// ---- Load ----

void VehicleFrame::KindFile(char (&path)[256], const char* file) const {
  // Joins kind folder, vehicle name and file with backslashes. The name comes from GetName, so
  // LoadKind has to copy it first. Taking the array by reference keeps sizeof at 256, where a
  // plain pointer would give the pointer's size.
  strnformat(path, sizeof(path), "%s\\%s\\%s", mpKindFiles->mpKindFolder, GetName(), file);
}

// Prints just the first missing point of a load: three misses give one line and leave the counter
// at 3. The counter is tested last, so without a point file nothing is counted or printed here;
// LoadKind reports that case itself.
const cVector3* VehicleFrame::FindPointOrReport(const char* name) {
  const cVector3* point = FindPoint(name);
  if (point == nullptr && mpPoints != nullptr && mMissingPointsReported++ == 0)
    DebugPrintf("%s '%s': point '%s' missing from %s; the chassis offset stands in for it\n", mpKindFiles->mpLabel,
                GetName(), name, mpKindFiles->mpPointFile);
  return point;
}

// Loads everything it can and goes on past missing files. The result tells only whether the point
// file was loaded, so a vehicle with no models at all can still return true.
bool VehicleFrame::LoadKind(const char* name) {
  const KindFiles& files = *mpKindFiles;
  if (name == nullptr) name = "";
  // Must come before the first KindFile call, which builds its path from the stored name.
  CopyName(name);
  mMissingPointsReported = 0;
  LoadEnvTextures();

  char folder[256];
  char shared[256];
  strnformat(folder, sizeof(folder), "%s\\%s", files.mpKindFolder, name);
  strnformat(shared, sizeof(shared), "%s\\shared", files.mpKindFolder);
  // Both folders stay on the search path until the models are loaded. An early return added before
  // the matching RemoveSearchFolder calls would leave them there for later loads.
  AddSearchFolder(folder);
  AddSearchFolder(shared);

  char path[256];
  KindFile(path, files.mpPointFile);
  LoadPointFile(path);
  if (mpPoints == nullptr) DebugPrintf("%s '%s': no point file %s\n", files.mpLabel, name, path);

  delete[] mppWheelSurfaces;
  // The trailing parentheses set every entry to null, meaning no surface known. If the allocation
  // fails the array itself is null, which PreCollide and PlaceForRespot test for.
  mppWheelSurfaces = new (std::nothrow) const SurfaceEffects*[mWheelCount]();

  delete mpAttachPoints;
  // When this allocation fails, LoadParts returns at once and the vehicle goes on without its part
  // models.
  mpAttachPoints = new (std::nothrow) AttachPointSet(files.mAttachKind, GetVehicleServices().GetGameModeWord());
  if (mpAttachPoints != nullptr) mpAttachPoints->SetFolder(folder);
  // The offset is the negated chassis centre, so adding it to a point makes that point relative to
  // the centre. With the centre at (0, 0.4, 0.1), a point at (0, 1, 0.5) becomes (0, 0.6, 0.4). It
  // has to be set before the parts, slots and hull are loaded, as they all use it.
  mChassisOffset = kZero;
  if (const cVector3* centre = FindPointOrReport("ChassisCentre")) mChassisOffset = -*centre;
  LoadExhaustPoints();
  GetVehicleRenderHooks().EffectsCreateLights(mpEffects, mpPoints);

  LoadWheelCentres();

  // Empties the box that LoadParts and LoadAnimatedParts grow, so a second load does not keep the
  // bounds of the vehicle loaded before.
  mPartsBounds.Reset();
  LoadWheels();
  if (AllocateParts(files.mPartCount)) LoadParts();
  LoadAnimatedParts();

  RemoveSearchFolder(folder);
  RemoveSearchFolder(shared);

  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].HasModel()) hooks.AddCaster(&mpParts[k].mModel);
  LoadCollision();
  hooks.AddToImpostorList(mpImposter);

  // Gives back what an earlier load took, so loading again does not hold the bank or add the
  // sounds twice.
  ReleaseSounds();
  if (GameSoundSystem* sound = GetGameSoundSystem()) {
    AcquireKindBank(GetVehicleServices().GetGameModeWord() == kFlaggedBankMode ? 1 : 0);
    // This flag and mbSoundsAdded record what was taken; ReleaseSounds gives back by them alone.
    mbKindBankHeld = 1;
    sound->AddVehicleSounds(this);
    mbSoundsAdded = 1;
  }

  // The script is optional and runs last, once models, collision and sounds have been handled.
  KindFile(path, "resources.lua");
  if (FileExists(path)) DoScript(path, 0);
  // Tells the next Reset that the part models are fresh, so it skips reloading them.
  mbResetDone = 0;
  return mpPoints != nullptr;
}

void VehicleFrame::LoadExhaustPoints() {
  // The count is 2 even if a point is missing; that exhaust then sits at zero. The points are
  // stored as read, without the chassis offset.
  for (int32_t i = 0; i < 2; ++i) {
    const cVector3* p = FindPointOrReport(mpKindFiles->mpSmokePoints[i]);
    mExhaustPoints[i] = p != nullptr ? *p : kZero;
  }
  mExhaustPointCount = 2;
}

void VehicleFrame::LoadWheels() {
  delete[] mpWheels;
  // On failure the pointer stays null, and the code that walks the wheels skips them.
  mpWheels = new (std::nothrow) VehicleModelPartEntity[mWheelCount];
  if (mpWheels == nullptr) {
    DebugPrintf("%s '%s': no memory for the wheels\n", mpKindFiles->mpLabel, GetName());
    return;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t w = 0; w < mWheelCount; ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    wheel.mPart.Initialise();
    wheel.mPart.SetVehicle(mpFourWheelModel);
    // The wheels take consecutive rows of the part table: with mFirstWheelRow at 5, wheel 2 reads
    // row 7. A wheel whose model fails to load still gets its body.
    KindFile(path, mpKindFiles->mpPartTable[mpKindFiles->mFirstWheelRow + w].mpModel);
    if (!wheel.mPart.Load(path, GetId(), -1))
      DebugPrintf("%s '%s': no wheel model %s\n", mpKindFiles->mpLabel, GetName(), path);
    wheel.CreateBody();
    if (wheel.HasModel()) hooks.AddSplashDrawObject(mpSplashEmitter, &wheel.mModel);
  }
}

void VehicleFrame::LoadParts() {
  if (mpParts == nullptr || mpAttachPoints == nullptr) return;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  // One index serves the table row, the attach record and the part entity, so the first rows of
  // the table must be the parts, in that order.
  for (int32_t k = 0; k < mpKindFiles->mPartCount; ++k) {
    const KindPartEntry& entry = mpKindFiles->mpPartTable[k];
    AttachRecord* record = mpAttachPoints->GetRecord(k);
    const cVector3* centre = FindPointOrReport(entry.mpCentre);
    // A null pivot name means the part has no pivot and is not reported as a missing point.
    const cVector3* pivot = entry.mpPivot != nullptr ? FindPointOrReport(entry.mpPivot) : nullptr;
    KindFile(path, entry.mpModel);
    const bool present = FileExists(path);
    // The record is filled in even when the model file is absent; mbPresent carries the
    // difference. Part 0 keeps the local position it already has.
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
    // Setup runs before the model test below, so a part without a model still has its offset and
    // masses, though it is marked as not simulated.
    part.mPart.Setup(mpFourWheelModel, desc, mChassisOffset);
    // A part model the folder does not have leaves the part unloaded. The
    // model is the vehicle's own: the store shares by bare file name, and
    // the kinds name their bodies alike ("Body.rom"), so an ATV, a trike and
    // a car in one level would draw one body, which each respot reloads.
    if (!present || !part.mPart.LoadModel(path, VehiclePart::kModelFlags | kModelPrivate)) continue;
    hooks.AddImpostorObject(mpImposter, &part.mModel);
    // Model bounds are in the model's own space, so they are moved by the part's local offset
    // before they join the vehicle's box.
    mPartsBounds.Add(Moved(part.mModel.mpModel->GetBounds(), part.mPart.mLocalOffset));
    if (k == 0) hooks.AddSplashDrawObject(mpSplashEmitter, &part.mModel);
  }
}

void VehicleFrame::LoadAnimatedParts() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t s = 0; s < mSlotCount; ++s) {
    AnimatedPartSlot& slot = mpSlots[s];
    const KindPartEntry& entry = mpKindFiles->mpPartTable[mpKindFiles->mFirstSlotRow + s];
    // The slot is emptied first and mbLoaded is set again only at the end, so any early continue
    // leaves a slot that reads as unloaded and holds no old model.
    slot.mModel.Release();
    slot.mbLoaded = 0;
    slot.mRestAngle = 0.0f;
    const cVector3* centre = FindPointOrReport(entry.mpCentre);
    // A missing point leaves the pivot at the chassis offset, which is where a point at the origin
    // would end up.
    slot.mPivot = centre != nullptr ? *centre + mChassisOffset : mChassisOffset;
    KindFile(path, entry.mpModel);
    uint32_t flags = mpKindFiles->mSlotModelFlags;
    if (mpKindFiles->mpSlotSelectors != nullptr && mpKindFiles->mpSlotSelectors[s] == 0) flags &= ~kSlotSelectorFlag;
    // The tests run left to right: no load is tried for an absent file, and a load that leaves no
    // model is refused because the bounds are read through that pointer below.
    if (!FileExists(path) || slot.mModel.LoadModel(path, flags, GetId(), nullptr, 0) == 0 ||
        slot.mModel.mpModel == nullptr)
      continue;
    slot.mModel.mPosition = kZero;
    slot.mModel.mMatrix = kMatrix33Identity;
    hooks.AddImpostorObject(mpImposter, &slot.mModel);
    // The first slot (the handlebars or the steering wheel) joins the splash.
    if (s == 0) hooks.AddSplashDrawObject(mpSplashEmitter, &slot.mModel);
    slot.mbLoaded = 1;
    mPartsBounds.Add(Moved(slot.mModel.mpModel->GetBounds(), slot.mPivot));
  }
}

void VehicleFrame::LoadCollision() {
  VehicleCollisionVolume& volume = *mpKindVolume;
  const cFourWheelRideModel& model = *mpFourWheelModel;
  // The spheres sit at the wheels' attach points with the ride model's radii. If the allocation
  // fails they are skipped and the hull is still tried.
  if (volume.mWheelSpheres.Allocate(mWheelCount)) {
    for (int32_t w = 0; w < mWheelCount; ++w)
      volume.mWheelSpheres.mpLocal[w] = cSphere(model.mWheels[w].mAttachPoint, model.mWheels[w].mRadius);
  }
  volume.SetOwner(this);
  char path[256];
  KindFile(path, mpKindFiles->mpHullFile);
  // Without a hull the wheel spheres alone collide.
  if (FileExists(path)) {
    // The loader is a local object working on the volume's own hull. It gets the chassis offset,
    // so the hull lines up with the animated parts.
    CollisionModel hull(&volume.mCompound.mHull, nullptr);
    if (!hull.Load(path, mChassisOffset))
      DebugPrintf("%s '%s': hull %s not read\n", mpKindFiles->mpLabel, GetName(), path);
  }
}

// ---- Reset and the respot placement ----

bool VehicleFrame::Reset(const cVector3* position, const cMatrix33* orientation) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  // Null keeps the current position or orientation. Both are copied before anything moves, so a
  // pointer into the vehicle's own pose stays usable while that pose is rewritten.
  const cVector3 at = position != nullptr ? *position : GetPosition();
  const cMatrix33 facing = orientation != nullptr ? *orientation : GetOrientation();
  for (int32_t k = 0; k < mPartCount; ++k) {
    VehiclePart& part = mpParts[k].mPart;
    if (!mpParts[k].HasModel()) continue;
    // A part that has come off is attached again before its own reset. Parts without a model are
    // left alone.
    if (part.mbAttached == 0) part.Attach(&model);
    part.Reset();
  }
  PlaceForRespot(at, facing);
  model.mGearbox.mGear = mGearStartValue;
  model.mGearbox.SelectGear(1);
  model.mGearbox.SetDriveMode(Gearbox::kDriveForward);

  // Skipped on the first Reset after a load, when the models are new; later resets reload them. If
  // a reload returns null, the part keeps the model it had.
  if (mbResetDone != 0 && GetModelManager() != nullptr) {
    // The part models lie in the kind's own folder; "Vehicles\<name>\<file>"
    // would name no file.
    char path[256];
    for (int32_t k = 0; k < mPartCount; ++k) {
      VehiclePartEntity& part = mpParts[k];
      if (!part.HasModel()) continue;
      KindFile(path, mpKindFiles->mpPartTable[k].mpModel);
      if (cModel* reloaded = GetModelManager()->ReloadModel(part.mModel.mpModel, path)) part.mModel.mpModel = reloaded;
    }
  }
  mbResetDone = 1;
  Activate();
  model.Integrate(0.0f);
  return true;
}

void VehicleFrame::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  // The vehicle is placed half a unit above the requested point: a y of 10 becomes 10.5.
  const cVector3 raised = position + cVector3(0.0f, 0.5f, 0.0f);
  ResetTrickState(1, GetId());
  // New parameters are read before the pose reset, so the reset already runs with them.
  if (TakeKindParamsLoad()) ReadKindParams();
  model.ResetToPose(raised, orientation);
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  hooks.ClearSplashState(mpSplashEmitter);
  // Attached parts, wheels and the collision volume are placed from the model's pose, so this must
  // follow ResetToPose; earlier they would land at the old place.
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].mPart.mbAttached != 0) mpParts[k].mPart.FollowVehicle();
  if (mpWheels != nullptr) {
    for (int32_t w = 0; w < mWheelCount; ++w) {
      mpWheels[w].SetTransform(model.mPosition, model.mRotation, mTint);
      // The old ground no longer applies; PreCollide fills the entry again on the next substep.
      if (mppWheelSurfaces != nullptr) mppWheelSurfaces[w] = nullptr;
    }
  }
  mpKindVolume->SetTransform(model.mPosition, model.mRotation);
  // Nitro and the vibration pulse are cleared so that neither carries over from before the respot.
  model.mNitroActive = 0;
  mbSuperNitro = 0;
  mVibrationPulseStrength = 0.0f;
  mVibrationPulseTime = 0.0f;
  mbVibrationPulseActive = 0;
  hooks.ResetEffectsManager();
  hooks.ClearSplashState(mpSplashEmitter);
  if (mpKindFiles->mbRespotResetsLights) hooks.EffectsReset(mpEffects);
  mRide.mReverseTimer = 0.0f;
  mRide.mButtonLatch = 0;
}

bool VehicleFrame::TakeKindParamsLoad() { return TakeParamsLoad(mbParamsLoaded); }

// ---- The world substep ----

void VehicleFrame::PrePhysics(float) { mpFourWheelModel->PrePhysicsStep(); }

void VehicleFrame::PreCollide(float dt) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  Vehicle::PreCollide(dt);
  // Force and torque start each substep at zero. Clearing them after ResolveContacts would throw
  // away anything it adds.
  model.mForce = kZero;
  model.mTorque = kZero;
  model.ResolveContacts(dt);
  if (mppWheelSurfaces == nullptr) return;
  for (int32_t w = 0; w < mWheelCount; ++w) mppWheelSurfaces[w] = WheelSurface(model.mWheels[w]);
}

void VehicleFrame::ApplyForces(float dt) { mpFourWheelModel->Step(dt); }

void VehicleFrame::PostForces(float dt) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  model.ApplyCollisionImpulses(dt);
  const GlobalTweaks& tweaks = GetGlobalTweaks();
  // Sums the contacts at or above the minimum impulse. With a minimum of 2 and a unit of 0.1,
  // impulses 1, 3 and 5 give 0.3 + 0.5 = 0.8. The impulses are read after ApplyCollisionImpulses
  // has run.
  float sum = 0.0f;
  for (const BodyContact* contact = model.mpFirstContact; contact != nullptr; contact = contact->mpNext) {
    const float impulse = contact->mNormalImpulse;
    if (impulse >= tweaks.mVibro_MinImpulse) sum += impulse * tweaks.mVibro_UnitImpulse;
  }
  // Only a stronger hit replaces the pulse and restarts its time. An equal or weaker one changes
  // nothing, so steady contact does not keep restarting it.
  if (sum > mVibrationPulseStrength) {
    mVibrationPulseStrength = sum;
    mVibrationPulseTime = 0.0f;
    mbVibrationPulseActive = 1;
  }
}

void VehicleFrame::PostPhysicsUpdate(float dt) {
  VehiclePlayer* player = GetPlayer();
  // The rider may bail only while the model's mAllowRagdoll is above zero.
  if (player != nullptr && player->HasRider()) player->SetRiderBailEnabled(mpFourWheelModel->mAllowRagdoll > 0.0f);
  mpFourWheelModel->Integrate(dt);
  RebuildBounds();
}

void VehicleFrame::RebuildBounds() {
  const cFourWheelRideModel& model = *mpFourWheelModel;
  // Starts again from the box built at load time, so moving wheels and rider cannot make the
  // bounds grow from step to step. A ragdoll rider is left out.
  mImpostorBounds = mPartsBounds;
  for (int32_t w = 0; w < mWheelCount; ++w)
    mImpostorBounds.AddSphere(cSphere(model.mWheels[w].mAttachPoint, model.mWheels[w].mRadius));
  VehiclePlayer* player = GetPlayer();
  cBBox rider;
  if (player != nullptr && player->HasRider() && !player->IsRiderRagdoll() && player->GetRiderBox(rider))
    mImpostorBounds.Add(rider);
}

void VehicleFrame::SyncFromBody() {
  const cFourWheelRideModel& model = *mpFourWheelModel;
  // Moves just the collision volume by the contact push-out; UpdateAttachments later sets it from
  // the model's pose.
  if (model.mContactCount > 0 && model.mPushOut != kZero) mpKindVolume->Translate(model.mPushOut);
}

void VehicleFrame::UpdateAttachments(float) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  // The volume moves first because its bounds are saved below as part of the safe pose. Away from
  // safe ground the last saved pose stays as it was.
  mpKindVolume->MoveTo(model.mPosition, model.mRotation);
  if (model.IsOnSafeGround()) {
    mLastSafeBounds = mpKindVolume->mBounds;
    mLastSafePosition = model.mPosition;
    mLastSafeOrientation = model.mRotation;
    mbLastSafePoseValid = 1;
    NoteSettled(mpKindFiles->mpLabel);
  }
}

void VehicleFrame::ClearContacts() {
  mpFourWheelModel->ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < mWheelCount; ++w) mpWheels[w].ClearContacts();
}

// ---- The four-wheel frame update and predicates ----

void VehicleFrame::UpdateFourWheel(float steerAngle) {
  const float dt = GetVehicleServices().GetFrameTime();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mpFourWheelModel->mPosition, mTint, dt);
  UpdateRenderFrame(steerAngle);
  TrickVehicle::Update();
  // Without a viewport the parts are placed as near. Otherwise the distance in viewport 0 alone
  // decides, even if there are more.
  bool far = false;
  if (hooks.GetImpostorViewports(mpImposter) > 0) far = hooks.GetImpostorDistance(mpImposter, 0) > kNearDistance;
  PlaceKindParts(far);
  UpdateBlurAmount(dt);
  UpdateBoundsFromImpostor();
}

void VehicleFrame::FourWheelPlayerUpdate(float dt) {
  cFourWheelRideModel& model = *mpFourWheelModel;
  // A crash cancels nitro before the effects run. The qualified call below goes straight to this
  // class's PlayerUpdate, so a kind that overrides it can call this method without recursion.
  if (model.mbCrashed != 0) {
    model.mNitroRequest = 0;
    model.mNitroActive = 0;
    mbSuperNitro = 0;
  }
  VehicleFrame::PlayerUpdate(dt);
}

// Wheels 0 and 1 are the front pair. One of them touching is enough, but any rear contact makes it
// false: wheel 0 alone gives true, wheels 0 and 2 give false. In the air both this and
// FourWheelRearOnly are false.
bool VehicleFrame::FourWheelFrontOnly() const {
  const cFourWheelRideModel& m = *mpFourWheelModel;
  return (m.IsWheelTouching(0) || m.IsWheelTouching(1)) && !m.IsWheelTouching(2) && !m.IsWheelTouching(3);
}

bool VehicleFrame::FourWheelRearOnly() const {
  const cFourWheelRideModel& m = *mpFourWheelModel;
  return (m.IsWheelTouching(2) || m.IsWheelTouching(3)) && !m.IsWheelTouching(0) && !m.IsWheelTouching(1);
}

bool VehicleFrame::FourWheelPowerStance() const {
  const cFourWheelRideModel& m = *mpFourWheelModel;
  for (int32_t w = 0; w < 4; ++w)
    if (!m.IsWheelTouching(w)) return false;
  // Moving backwards faster than 1 along the local z axis rules the stance out, unless the model
  // is frozen.
  if (!m.IsFrozen() && m.GetLocalVelocity().z < -1.0f) return false;
  // Throttle and brake must both be held, and the limits are strict: a brake of exactly 0.25 is
  // not enough.
  return m.mThrottle > 0.25f && m.mBrake > 0.25f && m.mGroundSpeed < 1.0f;
}

float VehicleFrame::FourWheelVibration() const {
  constexpr float kStep = 0.35f;
  constexpr float kSlip = 8.0f;
  const cFourWheelRideModel& m = *mpFourWheelModel;
  // Wheel 1 alone is sampled. A locked or slipping wheel adds 0.35, a spinning one another 0.35,
  // then the collision pulse is added and the sum capped: 0.35 + 0.35 + 0.5 gives 1.
  const cFourWheelWheel& wheel = m.mWheels[1];
  float strength = 0.0f;
  if (wheel.mbInContact != 0) {
    // The speed of the tyre surface along the vehicle's forward row. Radius 0.3 and spin 40 give
    // 12; at 12 forward there is no slip, at 3 the difference is 9, above the limit of 8.
    const cVector3 surface = m.mRotation.row[2] * (wheel.mRadius * wheel.mSpinSpeed);
    if (wheel.mbLocked != 0 || (m.mLinearVelocity - surface).Length() > kSlip) strength += kStep;
  }
  if (wheel.mbSpinning != 0 && m.mGroundSpeed > 1.0f) strength += kStep;
  if (mbVibrationPulseActive != 0) strength += mVibrationPulseStrength;
  return strength < 1.0f ? strength : 1.0f;
}

// ---- Queries ----

bool VehicleFrame::GetModelRecord(uint32_t record[4]) {
  cPlane plane;
  if (!mpFourWheelModel->GetStateRecord(plane)) return false;
  // Copies the plane's raw bytes without converting them, so the caller gets bit patterns in the
  // words. On a false return the record is left untouched.
  std::memcpy(record, &plane, sizeof(uint32_t) * 4);
  return true;
}

float VehicleFrame::UpdateEffectTargets() { return GetVehicleRenderHooks().EffectsUpdateTargets(mpEffects); }
void VehicleFrame::RenderEffectsTarget() { GetVehicleRenderHooks().EffectsRenderTarget(mpEffects); }
float VehicleFrame::GetLightLevel() { return GetVehicleRenderHooks().EffectsGetLightLevel(mpEffects); }

void VehicleFrame::PlayerUpdate(float dt) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpEffects == nullptr) return;
  hooks.EffectsFrame(mpEffects, dt);
  // Every wheel finishes pass 0 before any wheel starts pass 1.
  for (int32_t w = 0; w < mWheelCount; ++w) hooks.EffectsWheel(mpEffects, 0, w, dt);
  for (int32_t w = 0; w < mWheelCount; ++w) hooks.EffectsWheel(mpEffects, 1, w, dt);
  hooks.EffectsFinal(mpEffects, dt, mbHidden);
}

bool VehicleFrame::IsOnSafeGround() { return mpFourWheelModel->IsOnSafeGround(); }
int32_t VehicleFrame::GetPreloadState() { return mpFourWheelModel->mPreloadState; }
void VehicleFrame::ApplyBoostImpulse(float amount) { mpFourWheelModel->ApplyBoostImpulse(amount); }
bool VehicleFrame::IsTurboActive() { return mpFourWheelModel->mNitroActive != 0; }
// Points into the live model, so the value changes as the model does.
const cVector3* VehicleFrame::GetBicycleAxis() { return &mpFourWheelModel->mGroundFrame.row[0]; }
// The counter runs from zero when full, so clearing it refills the turbo.
void VehicleFrame::RefillTurbo() { mpFourWheelModel->mNitroCounter = 0.0f; }
float VehicleFrame::GetRideSpeed() const { return mpFourWheelModel->mGroundSpeed; }
// This and the velocity and lean getters below answer 0 when no model is bound; the neighbouring
// queries need one.
float VehicleFrame::GetForeAftSway() const { return mpFourWheelModel != nullptr ? mpFourWheelModel->mSway : 0.0f; }
float VehicleFrame::GetForwardVelocitySample() const {
  return mpFourWheelModel != nullptr ? mpFourWheelModel->mPrevForwardVel : 0.0f;
}
float VehicleFrame::GetLeanPosition() const {
  return mpFourWheelModel != nullptr ? mpFourWheelModel->mRiderLean : 0.0f;
}

float VehicleFrame::GetLeanInput() const {
  return mpFourWheelModel != nullptr ? mpFourWheelModel->mRiderLeanTarget : 0.0f;
}

// The model's raw amount may leave the range 0 to 1, so it is clamped: 1.3 reads as 1.
float VehicleFrame::GetPreloadCharge() {
  const float charge = mpFourWheelModel->mPreloadAmount;
  return charge < 0.0f ? 0.0f : (charge > 1.0f ? 1.0f : charge);
}

namespace {
// The wheel's record, or null outside the model's wheels.
const cFourWheelWheel* KindWheel(const cFourWheelRideModel& model, int32_t count, int32_t w) {
  return w >= 0 && w < count ? &model.mWheels[w] : nullptr;
}
}  // namespace

// An index outside the wheels also gives 0, as in the getters that follow, so the caller cannot
// tell it from a real 0.
int32_t VehicleFrame::GetWheelSurface(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? static_cast<int32_t>(wheel->mMaterial) : 0;
}
int32_t VehicleFrame::IsWheelOnGround(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? static_cast<int32_t>(wheel->mbInContact) : 0;
}
int32_t VehicleFrame::GetWheelWordA(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? static_cast<int32_t>(wheel->mbSpinning) : 0;
}
int32_t VehicleFrame::GetWheelWordB(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? static_cast<int32_t>(wheel->mbLocked) : 0;
}
float VehicleFrame::GetWheelValueA(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? wheel->mSpinAmount : 0.0f;
}
float VehicleFrame::GetWheelValueB(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? wheel->mLockAmount : 0.0f;
}
float VehicleFrame::GetWheelValueC(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? wheel->mSpinSpeed : 0.0f;
}
int32_t VehicleFrame::GetWheelWordC(int32_t w) {
  const cFourWheelWheel* wheel = KindWheel(*mpFourWheelModel, mWheelCount, w);
  return wheel != nullptr ? static_cast<int32_t>(wheel->mBump) : 0;
}

void VehicleFrame::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ApplyVehicleEngineSetup(set, mpKindFiles->mEngineSoundKind);
}

bool VehicleFrame::AreAllWheelsOnGround() {
  for (int32_t w = 0; w < mWheelCount; ++w)
    if (!mpFourWheelModel->IsWheelTouching(w)) return false;
  // Four wheels on the ground are not enough: the answer is true only in reverse drive mode.
  return mpFourWheelModel->mGearbox.mDriveMode == Gearbox::kDriveReverse;
}

void VehicleFrame::DrainTurbo(float amount) {
  SpendTurbo(mpFourWheelModel->mNitroCounter, mpFourWheelModel->mNitroDuration, amount);
}

// ---- Impostor callbacks ----

void VehicleFrame::OnImpostorTransform() {
  // The second argument is true only for player 0 in a session with one participant.
  SetImpostorModes(mImpostorBounds, GetVehicleServices().GetParticipantCount() == 1 && mPlayerNumber == 0);
}

void VehicleFrame::OnImpostorSplash() { GetVehicleRenderHooks().SetSplashEnabled(mpSplashEmitter, mbImpostorNearMode); }

void VehicleFrame::OnImpostorDraw() {
  // Draws the wheels that are attached and have a model, each with its own render flags. The
  // effects flag is set even when there are no wheels.
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < mWheelCount; ++w)
      if (mpWheels[w].mPart.mbAttached != 0 && mpWheels[w].HasModel())
        mpWheels[w].mModel.Render(mpWheels[w].mModel.mRenderFlags);
  GetVehicleRenderHooks().EffectsSetDrawFlag(mpEffects);
}

// ---- Shutdown ----

void VehicleFrame::ReleaseSounds() {
  GameSoundSystem* sound = GetGameSoundSystem();
  // The two flags are handled separately and cleared even if the sound system is already gone, so
  // a second call does nothing.
  if (mbSoundsAdded != 0) {
    if (sound != nullptr) sound->RemoveVehicleSounds(this);
    mbSoundsAdded = 0;
  }
  if (mbKindBankHeld != 0) {
    if (sound != nullptr) ReleaseKindBank();
    mbKindBankHeld = 0;
  }
}

void VehicleFrame::Shutdown() {
  ShutdownFrame();
  // The slot array belongs to the kind, so its models are released but the array is not deleted.
  for (int32_t s = 0; s < mSlotCount; ++s) {
    mpSlots[s].mModel.Release();
    mpSlots[s].mbLoaded = 0;
  }
  ReleaseSounds();
}
