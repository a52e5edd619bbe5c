// VehicleFrame: the shared steps of the trick-vehicle kinds.
#include "vehicles/VehicleFrame.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "vehicles/AttachPointSet.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "world/ObjectList.h"
#include "world/WorldHooks.h"

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// The texture flags of the environment maps.
constexpr uint32_t kEnvTextureFlags = 32768;

// Without a texture manager the map stays null, a value FreeEnvTextures accepts.
cTexture* LoadEnvTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kEnvTextureFlags, 1, 0, -1) : nullptr;
}

}  // namespace

// mWheelCount is set before any wheel exists, so a loop over the wheels must test mpWheels as
// well, as Kill does. mPartCount stays 0 until AllocateParts succeeds, so loops over the parts
// need no such test.
VehicleFrame::VehicleFrame(cPhysicalObject* model, int32_t wheelCount)
    : TrickVehicle(kEntityKindTrickVehicle, model),
      mpName(nullptr),
      mbParamsLoaded(0),
      mGearStartValue(1),
      mpAttachPoints(nullptr),
      mpPoints(nullptr),
      mpEnvTextures{nullptr, nullptr},
      mPartCount(0),
      mpParts(nullptr),
      mWheelCount(wheelCount),
      mbSuperNitro(0),
      mbResetDone(0),
      mPlayerNumber(0),
      mbImpostorNearMode(1),
      mAnimOffset(kZero),
      mAnimRotation(kMatrix33Identity),
      mSteerRotation(kMatrix33Identity),
      mRenderOrientation(kMatrix33Identity),
      mFrameTranslation(kZero),
      mFrameRotation(kMatrix33Identity),
      mbSettledNoted(0),
      mpFourWheelModel(nullptr),
      mpKindVolume(nullptr),
      mpSlots(nullptr),
      mSlotCount(0),
      mpKindFiles(nullptr),
      mbKindBankHeld(0),
      mbSoundsAdded(0),
      mMissingPointsReported(0) {
  mImpostorBounds.Reset();
  mPartsBounds.Reset();
}

VehicleFrame::~VehicleFrame() {
  // A kind's Shutdown has released everything; this is the net for a kind
  // that failed half-way through its construction.
  delete[] mpName;
  mpName = nullptr;
}

// ---- Entity ----

void VehicleFrame::Activate() {
  Entity::Activate();
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].mPart.mbAttached != 0) mpParts[k].Activate();
}

// The arrays stay allocated here and only ShutdownFrame frees them, so mPartCount and the part
// pointers remain valid after a kill.
void VehicleFrame::Kill() {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  for (int32_t k = 0; k < mPartCount; ++k) {
    if (mpParts[k].HasModel()) hooks.RemoveCaster(&mpParts[k].mModel);
    mpParts[k].Kill();
  }
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < mWheelCount; ++w) mpWheels[w].Kill();
  Entity::Kill();
}

// Draws nothing itself; it only refreshes the sort distance of the viewport being rendered.
int32_t VehicleFrame::Render() {
  UpdateViewDistance(GetVehicleRenderHooks().GetCurrentViewport());
  return 0;
}

// ---- Blur ----

void VehicleFrame::UpdateBlurAmount(float dt) {
  const cSimWorld* world = GetSimWorld();
  const float timeScale = world != nullptr ? world->GetTimeScale() : 1.0f;
  // Slowed time raises the super nitro's cap: at time scale 1.0 it is 0.65, at 0.5 it is 1.5 ×
  // 0.65 = 0.975, and at 0.25 it would be 1.1375, which the target below cuts to 1.0.
  const float cap = mbSuperNitro != 0 ? (2.0f - timeScale) * kBlurCap : kBlurCap;
  float target = 0.0f;
  if (mbSuperNitro != 0) {
    target = cap < 1.0f ? cap : 1.0f;
  } else if (IsTurboActive()) {
    // A ramp over the speed in miles per hour: 0 at 30, 0.5 at 45, and the 0.65 cap from 49.5 up.
    // Without turbo or super nitro the target stays 0 and the blur fades out.
    target = (GetRideSpeed() * kMphPerSpeedUnit - 30.0f) / 30.0f;
    // Written as a negated test so that a NaN speed also ends as 0 and cannot stick in
    // mBlurAmount.
    if (!(target > 0.0f)) target = 0.0f;
    if (target > cap) target = cap;
  }
  // The amount moves linearly and stops at the target instead of overshooting it, so it cannot
  // jitter around it. From 0 to 0.65 takes about 0.81 seconds.
  const float step = kBlurRate * dt;
  if (mBlurAmount < target) {
    mBlurAmount = mBlurAmount + step < target ? mBlurAmount + step : target;
  } else if (mBlurAmount > target) {
    mBlurAmount = mBlurAmount - step > target ? mBlurAmount - step : target;
  }
}

void VehicleFrame::BuildOverlayStrips(float strength, OverlayVertex* out) {
  int32_t n = 0;
  for (int32_t row = 0; row < 8; ++row) {
    for (int32_t column = 0; column <= 8; ++column) {
      // Each column gives an upper and then a lower vertex, the order a triangle strip needs. The
      // lower vertices of one row repeat the positions of the next row's upper ones, so the strips
      // join without gaps.
      for (int32_t k = 0; k < 2; ++k) {
        const float u = static_cast<float>(column) * 0.125f;
        const float v = static_cast<float>(row + k) * 0.125f;
        // f grows with the squared distance from the screen centre: 0.1 in the middle, 0.55 at the
        // middle of an edge, 1.0 in a corner. The alpha below is therefore about 0.27 × strength
        // in the centre and the full strength in the corners, which keeps the middle of the view
        // clearest.
        const float f = ((0.5f - u) * (0.5f - u) + (0.5f - v) * (0.5f - v)) * 1.8f + 0.1f;
        const float g = 1.0f - f;
        OverlayVertex& vertex = out[n++];
        // The grid spans -1.03 to 1.03, a little past the -1 to 1 range on each side, and y is
        // flipped so that v = 0 lies at the top.
        vertex.mX = u * 2.06f - 1.03f;
        vertex.mY = 1.03f - v * 2.06f;
        vertex.mZ = 0.0f;
        vertex.mU = u;
        vertex.mV = v;
        vertex.mColour = strength * 0.05f + 0.9f;
        vertex.mAlpha = (1.0f - g * g * g) * strength;
      }
    }
  }
}

void VehicleFrame::RenderOverlay(const RenderCamera* camera) {
  VehiclePlayer* player = GetPlayer();
  // A drunk player's fixed strength replaces the blur amount, so the overlay shows even at a
  // standstill.
  const float strength = player != nullptr && player->IsDrunk() ? kDrunkOverlay : mBlurAmount;
  // Nothing shows with no strength: the screen stays as drawn.
  if (!(strength > 0.0f)) return;
  if (mbOverlayNoted == 0) {
    mbOverlayNoted = 1;
    DebugTrace("%s: the speed-blur overlay drawn, strength %.2f\n", GetName(), static_cast<double>(strength));
  }
  // Must hold the 8 strips of 18 vertices that BuildOverlayStrips writes without a bounds check;
  // the counts passed to the draw call have to match.
  OverlayVertex vertices[8 * 18];
  BuildOverlayStrips(strength, vertices);
  GetVehicleRenderHooks().DrawScreenOverlay(camera, vertices, 8, 18);
}

// ---- Loading helpers ----

void VehicleFrame::NoteSettled(const char* kind) {
  if (mbSettledNoted != 0) return;
  mbSettledNoted = 1;
  const cVector3& p = mpModel->mPosition;
  DebugTrace("%s '%s': settled on safe ground at (%.2f, %.2f, %.2f)\n", kind, GetName(), static_cast<double>(p.x),
             static_cast<double>(p.y), static_cast<double>(p.z));
}

bool VehicleFrame::CopyName(const char* name) {
  if (name == nullptr) name = "";
  // A new name marks a new load, so NoteSettled may write its line again.
  mbSettledNoted = 0;
  delete[] mpName;
  const size_t length = std::strlen(name);
  // On failure mpName is null rather than dangling, and GetName then answers an empty string.
  mpName = new (std::nothrow) char[length + 1];
  if (mpName == nullptr) return false;
  std::memcpy(mpName, name, length + 1);
  return true;
}

// Each manager is tested on its own, so the folder still reaches one when the other does not
// exist. RemoveSearchFolder mirrors this and needs the same folder.
void VehicleFrame::AddSearchFolder(const char* folder) {
  if (folder == nullptr) return;
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().AddPath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().AddPath(folder);
}

void VehicleFrame::RemoveSearchFolder(const char* folder) {
  if (folder == nullptr) return;
  if (GetTextureManager() != nullptr) GetTextureManager()->GetSearchPaths().RemovePath(folder);
  if (GetModelManager() != nullptr) GetModelManager()->GetSearchPaths().RemovePath(folder);
}

void VehicleFrame::LoadEnvTextures() {
  // Releases the earlier maps first, so loading again does not leak them.
  FreeEnvTextures();
  mpEnvTextures[0] = LoadEnvTexture("Env\\Env1");
  mpEnvTextures[1] = LoadEnvTexture("Env\\Env2");
}

void VehicleFrame::FreeEnvTextures() {
  // Iterates by reference so that the null is written back into the array; a second call then
  // frees nothing twice.
  for (cTexture*& texture : mpEnvTextures) {
    if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
    texture = nullptr;
  }
}

void VehicleFrame::LoadPointFile(const char* path) {
  if (mpPoints != nullptr) GetPointFileHooks().Free(mpPoints);
  // A failed load leaves mpPoints null, and FindPoint then answers null for every name.
  mpPoints = GetPointFileHooks().Load(path);
}

const cVector3* VehicleFrame::FindPoint(const char* name) const {
  return mpPoints != nullptr && name != nullptr ? mpPoints->FindPoint(name) : nullptr;
}

// Unlike ShutdownFrame, this does not take the old parts off the shadow casters, so call it only
// while none of them is registered there.
bool VehicleFrame::AllocateParts(int32_t count) {
  delete[] mpParts;
  mpParts = new (std::nothrow) VehiclePartEntity[count];
  if (mpParts == nullptr) {
    DebugPrintf("Vehicle '%s': no memory for its parts; it keeps none\n", GetName());
    mPartCount = 0;
    return false;
  }
  for (int32_t k = 0; k < count; ++k) mpParts[k].mPart.SetNumber(static_cast<uint32_t>(k));
  mPartCount = count;
  return true;
}

// ---- Turbo ----

float VehicleFrame::TankFraction(float spent, float capacity) {
  // Also keeps a zero capacity from reaching the division.
  if (!(capacity > 0.0f)) return 0.0f;
  return (capacity - spent) / capacity;
}

// spent counts upwards, so a positive amount empties the tank and a negative one refills it.
void VehicleFrame::SpendTurbo(float& spent, float capacity, float amount) {
  const float before = TankFraction(spent, capacity);
  float now = spent + capacity * amount;
  if (!(now > 0.0f)) now = 0.0f;
  if (now > capacity) now = capacity;
  spent = now;
  // Compares the fraction before and after, so the event fires on the crossing and not on each
  // later drain. With capacity 10, spent 8.5 and amount 0.1, the fraction goes from 0.15 to 0.05
  // and the event fires; the next drain starts below 0.1 and stays silent.
  if (before > kLowTank && TankFraction(spent, capacity) < kLowTank)
    if (VehiclePlayer* player = GetPlayer()) player->FireEvent(kEventLowTank, 0);
}

// ---- Frame ----

void VehicleFrame::UpdateRenderFrame(float steerAngle) {
  VehiclePlayer* player = GetPlayer();
  cVector3 bonePosition(kZero);
  cQuat boneRotation(0.0f, 0.0f, 0.0f, 1.0f);
  const cMatrix33& rotation = mpModel->mRotation;
  // When the bone cannot be read, the plain branch is used and the vehicle is drawn at its body
  // pose.
  if (IsRiderAnimatingVehicle() && player->GetVehicleRootBone(bonePosition, boneRotation)) {
    // Turns the bone's body-space offset into world space, so it can be added to the position and
    // draw offset below.
    mAnimOffset = bonePosition * rotation;
    mAnimRotation = cMatrix33::FromQuat(boneRotation);
    // While the rider animates the vehicle, steering is added only if the model is not frozen and
    // the player's flag allows it; otherwise the animation alone decides the pose.
    mSteerRotation =
        !mpModel->IsFrozen() && player->IsRiderVehicleAnimFlag() ? cMatrix33::RotationY(steerAngle) : kMatrix33Identity;
    // Vectors multiply from the left here, so the animation turns first, in body space, and the
    // body's rotation follows. Swapping the factors would apply the animation about world axes.
    mRenderOrientation = mAnimRotation * rotation;
  } else {
    mAnimOffset = kZero;
    mAnimRotation = kMatrix33Identity;
    mSteerRotation = cMatrix33::RotationY(steerAngle);
    mRenderOrientation = rotation;
  }
  mFrameRotation = mAnimRotation * rotation;
  mFrameTranslation = mpModel->mPosition + mAnimOffset + mDrawOffset;
}

// ---- Impostor ----

void VehicleFrame::SetImpostorModes(const cBBox& bounds, bool alone) {
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  hooks.SetImpostorTransform(mpImposter, mpModel->mPosition, mpModel->mRotation, bounds);
  const int32_t viewports = hooks.GetImpostorViewports(mpImposter);
  for (int32_t c = 0; c < viewports; ++c) {
    if (mbHidden != 0) {
      hooks.SetImpostorMode(mpImposter, c, VehicleRenderHooks::kImpostorHidden);
      continue;
    }
    // The test is strict: 14.9 units is near and 15.0 is far, unless alone makes every distance
    // near.
    const bool isNear = hooks.GetImpostorDistance(mpImposter, c) < kNearDistance || alone;
    uint32_t mode;
    // mbImpostorNearMode decides only what happens up close, models drawn through the impostor or
    // the impostor hidden; far away both cases use the automatic mode.
    if (mbImpostorNearMode != 0)
      mode = isNear ? VehicleRenderHooks::kImpostorModels : VehicleRenderHooks::kImpostorAuto;
    else
      mode = isNear ? VehicleRenderHooks::kImpostorHidden : VehicleRenderHooks::kImpostorAuto;
    hooks.SetImpostorMode(mpImposter, c, mode);
    hooks.SetImpostorFade(mpImposter, c, 1.0f);
  }
}

// ---- Shutdown ----

void VehicleFrame::ShutdownFrame() {
  // Every owned pointer is nulled once released, so a repeated call finds nothing left to free.
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  if (mpImposter != nullptr) {
    hooks.RemoveFromImpostorList(mpImposter);
    hooks.ClearImpostorObjects(mpImposter);
    hooks.DeleteImpostor(mpImposter);
    mpImposter = nullptr;
  }
  ObjectList::RemoveFromVehicleList(this);
  ObjectList::RemoveFromProcessInputsList(this);
  ObjectList::RemoveFromPhysicalList(this);
  ObjectList::RemoveFromRenderList(this);
  delete[] mpName;
  mpName = nullptr;
  if (mpEffects != nullptr) {
    hooks.DeleteVehicleEffects(mpEffects);
    mpEffects = nullptr;
  }
  FreeEnvTextures();
  if (mpPoints != nullptr) {
    GetPointFileHooks().Free(mpPoints);
    mpPoints = nullptr;
  }
  delete mpAttachPoints;
  mpAttachPoints = nullptr;
  delete[] mppWheelSurfaces;
  mppWheelSurfaces = nullptr;
  // The casters hold the part models: they leave before the parts go.
  for (int32_t k = 0; k < mPartCount; ++k)
    if (mpParts[k].HasModel()) hooks.RemoveCaster(&mpParts[k].mModel);
  delete[] mpParts;
  mpParts = nullptr;
  // With the count at 0 and mpWheels null, a later Kill or Activate touches no freed part or
  // wheel.
  mPartCount = 0;
  delete[] mpWheels;
  mpWheels = nullptr;
  if (mpSplashEmitter != nullptr) {
    hooks.DeleteSplashEmitter(mpSplashEmitter);
    mpSplashEmitter = nullptr;
  }
}
