// Voviv: construction, Init, Load, Reset and the respot placement, the
// input path into the body, the physics hooks, the impostor callbacks and
// Shutdown.
#include "vehicles/Voviv.h"

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "physics/body/cPhysicsBody.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr const char* kAnimScript = "Scripts\\VovivAnim.lua";

}  // namespace

// VovivParts is the first base so that mBody already exists when its address goes to Vehicle, and
// still exists while Vehicle's destructor runs. Moving it behind Vehicle in the base list would
// break both. The constructor runs Init itself, so callers must not call it again: it would enter
// the lists and create the impostor a second time.
Voviv::Voviv(VehiclePlayer* player, uint8_t playerNumber)
    : VovivParts(),
      Vehicle(kEntityKindVoviv, &mBody),
      mbSafePose(0),
      mpPlayer(nullptr),
      mPlayerNumber(playerNumber),
      mSafePosition(kZero),
      mSafeOrientation(kMatrix33Identity),
      mbImpostorNearMode(1) {
  mSafeBounds.Reset();
  mBounds.Reset();
  Init(player, playerNumber);
}

// Shutdown releases the list entries and render objects first. Then the links between vehicle,
// body and spheres are cut in both directions, because the spheres are destroyed before the body
// and both go after the Vehicle part; no destructor should find a pointer to something already
// gone.
Voviv::~Voviv() {
  Shutdown();
  SetCollisionVolume(nullptr);
  mSpheres.mpOwner = nullptr;
  mBody.mpCollisionVolume = nullptr;
  SetBody(nullptr);
}

void Voviv::Init(VehiclePlayer* player, uint8_t playerNumber) {
  mpPlayer = player;
  mPlayerNumber = playerNumber;
  mBody.mFrame = kMatrix33Identity;
  for (float& t : mTint) t = 1.0f;
  SetId(MakeObjectId(kEntityClassTag));
  SetBody(&mBody);
  SetCollisionVolume(&mSpheres);
  mBody.mpCollisionVolume = &mSpheres;
  // Body and sphere set now point at each other, and the destructor has to undo both links.
  mSpheres.mpOwner = &mBody;

  // Shutdown removes the object from these same four lists. A list added here needs its removal
  // there, or it keeps a dangling pointer.
  ObjectList::AddToVehicleList(this);
  ObjectList::AddToPhysicalList(this);
  ObjectList::AddToRenderList(this);
  ObjectList::AddToProcessInputsList(this);
  mSafePosition = kZero;
  mSafeOrientation = kMatrix33Identity;
  mbSafePose = 0;

  Activate();
  mBody.Activate();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  // May be null under the neutral hooks. The impostor is not drawn from the impostor list yet;
  // Load adds it there.
  mpImposter = hooks.CreateImpostor(kImpostorSlots, this);
  mBounds = cBBox(kZero, kZero);
  mbImpostorNearMode = 1;
  mpEffects = hooks.CreateVehicleEffects(this);
  hooks.EffectsReset(mpEffects);
}

// The order matters: the constructor creates the impostor that Load lists, and Reset then places
// the body. OnLoadStage brackets the work with 1 and 0. Load's result is ignored, so a missing
// animation script does not stop the creation.
Voviv* MakeVoviv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                 const cMatrix33& orientation) {
  Voviv* voviv = CreateEntity<Voviv>(player, playerNumber);
  if (voviv == nullptr) {
    DebugPrintf("Voviv: could not be made\n");
    return nullptr;
  }
  voviv->OnLoadStage(name, 1);
  voviv->Load(name);
  voviv->Reset(&position, &orientation);
  voviv->OnLoadStage(name, 0);
  DebugPrintf("Voviv: player %d drives Voviv himself at (%.1f, %.1f, %.1f)\n", int(playerNumber), double(position.x),
              double(position.y), double(position.z));
  return voviv;
}

bool Voviv::Load(const char*) {
  mChassisOffset = kZero;
  cFileSystemManager* files = cFileSystemManager::Instance();
  // A missing file manager counts the same as a missing script.
  const bool script = files != nullptr && files->Exists(kAnimScript);
  if (script)
    DoScript(kAnimScript, 0);
  else
    DebugPrintf("Voviv: no animation script %s\n", kAnimScript);
  // Done with or without the script; the return value tells only whether the script was found.
  GetVehicleRenderHooks().AddToImpostorList(mpImposter);
  return script;
}

// A null argument keeps the current position or orientation. The lift is added in either case: a
// given height of 10 becomes 11.5, and resetting in place also raises the body by 1.5.
bool Voviv::Reset(const cVector3* position, const cMatrix33* orientation) {
  const cVector3 at = position != nullptr ? *position : GetPosition();
  const cMatrix33 facing = orientation != nullptr ? *orientation : GetOrientation();
  PlaceForRespot(at + cVector3(0.0f, kResetLift, 0.0f), facing);
  mBody.Integrate(0.0f);
  return true;
}

// Reset comes here with the lift already added, while Vehicle::Respot passes the respot point
// unchanged. Everything is rebuilt each time: spheres, body parameters, pose and effects.
void Voviv::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  Reserved82();
  // The spheres sit on the body's own x axis: the set moves with the body.
  const cSphere spheres[2] = {cSphere(cVector3(kSphereOffset, 0.0f, 0.0f), kSphereRadius),
                              cSphere(cVector3(-kSphereOffset, 0.0f, 0.0f), kSphereRadius)};
  // With centres at +0.5 and -0.5 and a radius of 0.25, the volume reaches from -0.75 to 0.75
  // along x and leaves a gap between -0.25 and 0.25.
  mSpheres.CopySpheres(spheres, 2);
  mBody.mFrame = orientation;
  PhysicsBodyDesc desc;
  desc.mResistance = cVector3(0.5f, 0.5f, 0.5f);
  desc.mAngResistance = cVector3(0.2f, 0.2f, 0.2f);
  desc.mMass = 1.0f;
  desc.mFriction = 0.7f;
  desc.mHardness = 0.2f;
  // Defaults go in before the descriptor, so that the values set above are the ones that last.
  mBody.SetDefaults();
  mBody.Setup(desc);
  mBody.ResetToPose(position, orientation);
  // Must follow ResetToPose, since the spheres take their pose from the body.
  mSpheres.SetTransform(mBody.mPosition, mBody.mRotation);
  GetVehicleRenderHooks().EffectsReset(mpEffects);
  mBody.mbCrashed = 0;
}

// The early return skips Simulate as well as the control copy; PostPhysicsUpdate still integrates
// the body.
void Voviv::ProcessInput(float dt) {
  VehiclePlayer* player = GetPlayer();
  // Without a driver the body keeps its last controls.
  if (player == nullptr || !player->HasDriver()) return;
  VehicleControls controls;
  player->RunDriver(dt, controls);
  for (int32_t w = 0; w < VehicleControls::kFloatWords; ++w) mBody.mControls[w] = controls[w];
  // The trick slot travels as a float in the element right after the float words, so mControls
  // needs at least kFloatWords + 1 elements.
  mBody.mControls[VehicleControls::kFloatWords] = static_cast<float>(controls.mAirTrickSlot);
  // Lock and player index are written before Simulate so that this step already uses them.
  mBody.mbDisabled = mbInputLocked;
  mBody.mPlayerNumber = player->GetPlayerIndex();
  mBody.Simulate(dt);
}

void Voviv::Update() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  // The tint is blended in place: mTint starts at 1 in all channels and each frame continues from
  // the last result.
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mBody.mPosition, mTint, GetVehicleServices().GetFrameTime());
  UpdateBoundsFromImpostor();
}

int32_t Voviv::Render() {
  UpdateViewDistance(GetVehicleRenderHooks().GetCurrentViewport());
  return 0;
}

void Voviv::PostPhysicsUpdate(float dt) {
  mBody.Integrate(dt);
  VehiclePlayer* player = GetPlayer();
  cBBox rider;
  // GetRiderBox is tested last, so the box is added only once it has been filled. A ragdolled
  // rider is left out and cannot stretch the bounds that OnImpostorTransform hands to the
  // impostor.
  if (player != nullptr && player->HasRider() && !player->IsRiderRagdoll() && player->GetRiderBox(rider))
    mBounds.Add(rider);
}

void Voviv::ClearContacts() { mBody.ClearContacts(); }

// The spheres move first so that the stored bounds match the stored pose. The pose is recorded
// only while the body has a contact; in the air the last touching pose stays.
void Voviv::UpdateAttachments(float) {
  mSpheres.MoveTo(mBody.mPosition, mBody.mRotation);
  if (mBody.mContactCount > 0) {
    mSafeBounds = mSpheres.mBounds;
    mbSafePose = 1;
    mSafePosition = mBody.mPosition;
    mSafeOrientation = mBody.mRotation;
  }
}

void Voviv::PreCollide(float dt) { mBody.ResolveContacts(dt); }

void Voviv::PostForces(float dt) { mBody.ApplyCollisionImpulses(dt); }

float Voviv::UpdateEffectTargets() { return GetVehicleRenderHooks().EffectsUpdateTargets(mpEffects); }
void Voviv::RenderEffectsTarget() { GetVehicleRenderHooks().EffectsRenderTarget(mpEffects); }
float Voviv::GetLightLevel() { return GetVehicleRenderHooks().EffectsGetLightLevel(mpEffects); }

void Voviv::OnImpostorTransform() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  hooks.SetImpostorTransform(mpImposter, mBody.mPosition, mBody.mRotation, mBounds);
  const int32_t viewports = hooks.GetImpostorViewports(mpImposter);
  for (int32_t c = 0; c < viewports; ++c) {
    if (mbHidden != 0) {
      hooks.SetImpostorMode(mpImposter, c, VehicleRenderHooks::kImpostorHidden);
      continue;
    }
    // No single-player exception here.
    const bool isNear = hooks.GetImpostorDistance(mpImposter, c) < kNearDistance;
    // The comparison is strict: at 10 the vehicle is near and drawn as models, at exactly 15 or at
    // kFar it is left on auto. A zero mbImpostorNearMode hides it when near and changes nothing
    // farther out.
    uint32_t mode = VehicleRenderHooks::kImpostorAuto;
    if (isNear)
      mode = mbImpostorNearMode != 0 ? VehicleRenderHooks::kImpostorModels : VehicleRenderHooks::kImpostorHidden;
    hooks.SetImpostorMode(mpImposter, c, mode);
    hooks.SetImpostorFade(mpImposter, c, 1.0f);
  }
}

void Voviv::OnImpostorDraw() { GetVehicleRenderHooks().EffectsSetDrawFlag(mpEffects); }

// The destructor calls this too, so it may run twice; the nulled pointers keep the second run from
// deleting again. The impostor leaves the list and is emptied before it is deleted.
void Voviv::Shutdown() {
  ObjectList::RemoveFromVehicleList(this);
  ObjectList::RemoveFromPhysicalList(this);
  ObjectList::RemoveFromRenderList(this);
  ObjectList::RemoveFromProcessInputsList(this);
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpImposter != nullptr) {
    hooks.RemoveFromImpostorList(mpImposter);
    hooks.ClearImpostorObjects(mpImposter);
    hooks.DeleteImpostor(mpImposter);
    mpImposter = nullptr;
  }
  if (mpEffects != nullptr) {
    hooks.DeleteVehicleEffects(mpEffects);
    mpEffects = nullptr;
  }
}
