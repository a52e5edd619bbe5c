// Motorbike parts: the part table, loading the wheels, parts, animated parts
// and collision, the wheel geometry written into the parameter block, the
// per-frame placement of the animated parts, wheels and parts, the bounds
// handed to the impostor, and the break-up after a hard crash.
#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/WorkingFrame.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/files/Files.h"
#include "physics/vehicle/TwoWheelParams.h"
#include "render/model/Model.h"
#include "vehicles/Motorbike.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "world/CollisionModel.h"
#include "world/WorldHooks.h"

// The row index is the part kind, and the loaders reach rows by arithmetic: body 0, exhaust 6,
// animated slot s at 7 + s, wheel w at 12 + w. For example kSlotForks (3) reads row 10,
// "FrontForks.rom". Reordering rows therefore means changing the kind constants and the Slot enum
// as well. Row 11 is the spare slot, and a null model name makes its loader skip it.
const BikePartEntry kBikePartTable[kBikePartKinds] = {
    {"ChassisCentre", nullptr, "Body.rom"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"ExhaustCentre", "ExhaustSmoke", "Exhaust.rom"},
    {"HandlebarsCentre", "HandlebarsPivot", "Handlebars.rom"},
    {"SwingArmCentre", "SwingArmPivot", "SwingArm.rom"},
    {"SwingSpringCentre", "SwingSpringPivot", "SwingSpring.rom"},
    {"ForksCentre", "ForksPivot", "FrontForks.rom"},
    {nullptr, nullptr, nullptr},
    {"FWheelCentre", nullptr, "FWheel.rom"},
    {"RWheelCentre", nullptr, "RWheel.rom"},
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr int32_t kBodyKind = 0;
constexpr int32_t kExhaustKind = 6;
constexpr int32_t kFirstSlotKind = 7;
constexpr int32_t kFrontWheelKind = 12;
// The load flags of the animated part models.
constexpr uint32_t kSlotModelFlags = 9362;
// Owner id of models shared between bikes.
constexpr uint32_t kSharedOwner = 0xFFFFFFFFu;

// The exhaust's jitter: one generator for every motorbike.
cRandom gJitter;

// Also false while no file system manager exists, so callers treat the file as absent.
bool FileExists(const char* path) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files != nullptr && files->Exists(path);
}

// Taking the array by reference keeps sizeof(path) at 256; with a plain pointer parameter it would
// be the size of a pointer.
void BikeFile(char (&path)[256], const char* bike, const char* file) {
  strnformat(path, sizeof(path), "vehicles\\bikes\\%s\\%s", bike, file);
}

// The box moved by an offset (an empty box stays empty).
cBBox Moved(const cBBox& box, const cVector3& offset) {
  // An empty box is stored inverted, with min above max; the x pair alone is tested for it.
  if (box.min.x > box.max.x) return box;
  return cBBox(box.min + offset, box.max + offset);
}

cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  // A vector too short to have a direction becomes straight up, so a handlebars pivot lying on the
  // front wheel centre still yields a usable steering axis instead of a division by zero.
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, 1.0f, 0.0f);
}

// Orthonormal rows again (a product of many rotations drifts).
cMatrix33 NormaliseRows(const cMatrix33& m) {
  cMatrix33 out = m;
  for (cVector3& row : out.row) row = Normalised(row);
  return out;
}

}  // namespace

void Motorbike::ResetJitter() { gJitter = cRandom(); }

// ---- Loading ----

void Motorbike::LoadWheels() {
  // Frees the wheels of an earlier load first; deleting null does nothing on the first one.
  delete[] mpWheels;
  // With nothrow a failed allocation gives null, which the placement, parameter and break-up steps
  // each test for before touching a wheel.
  mpWheels = new (std::nothrow) VehicleModelPartEntity[kWheelCount];
  if (mpWheels == nullptr) {
    DebugPrintf("Motorbike '%s': no memory for the wheels\n", GetName());
    return;
  }
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t w = 0; w < kWheelCount; ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    wheel.mPart.Initialise();
    wheel.mPart.SetVehicle(&mModel);
    BikeFile(path, GetName(), kBikePartTable[kFrontWheelKind + w].mpModel);
    // A missing wheel model is reported but does not stop the load. The body is still created, and
    // WriteWheelParameters then keeps the radius and width already in the block.
    if (!wheel.mPart.Load(path, GetId(), -1)) DebugPrintf("Motorbike '%s': no wheel model %s\n", GetName(), path);
    wheel.CreateBody();
    if (wheel.HasModel()) hooks.AddSplashDrawObject(mpSplashEmitter, &wheel.mModel);
  }
}

void Motorbike::LoadParts() {
  // Emptied before the early return, because LoadAnimatedParts adds its slots to the same box.
  // LoadParts has to run first, or the slot boxes would be wiped.
  mPartsBounds.Reset();
  if (mpParts == nullptr || mpAttachPoints == nullptr) return;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t kind : {kBodyKind, kExhaustKind}) {
    const BikePartEntry& entry = kBikePartTable[kind];
    AttachRecord* record = mpAttachPoints->GetRecord(kind);
    if (record == nullptr) continue;
    record->mpModelFile = entry.mpModel;
    const cVector3* centre = FindPoint(entry.mpCentre);
    const cVector3* pivot = entry.mpPivot != nullptr ? FindPoint(entry.mpPivot) : nullptr;
    record->SetPoints(centre, pivot, nullptr);
    if (kind == kExhaustKind && centre != nullptr) record->mLocalPosition = *centre;
    BikeFile(path, GetName(), entry.mpModel);
    record->mbPresent = FileExists(path) ? 1 : 0;

    VehiclePartEntity& part = mpParts[kind];
    VehiclePartDesc desc{};
    desc.mbSimulated = record->mbPresent;
    desc.mOffset = centre != nullptr ? *centre : kZero;
    desc.mPartMass = 1.0f;
    desc.mBodyMass = 1.0f;
    desc.mFriction = 0.5f;
    desc.mHardness = 0.3f;
    desc.mBoxExtents = {0.5f, 0.5f, 0.5f};
    // Setup runs even when the model file is absent, with mbSimulated at 0. Only the model load,
    // the impostor and splash registration and the bounds are skipped for such a part.
    part.mPart.Setup(&mModel, desc, mChassisOffset);
    if (record->mbPresent == 0) continue;
    if (!part.mPart.LoadModel(path)) continue;
    hooks.AddImpostorObject(mpImposter, &part.mModel);
    // The model's box is relative to its own origin, so it is shifted to the part's place before
    // being merged with the others.
    mPartsBounds.Add(Moved(part.mModel.mpModel->GetBounds(), part.mPart.mLocalOffset));
    if (kind == kBodyKind) hooks.AddSplashDrawObject(mpSplashEmitter, &part.mModel);
  }
}

void Motorbike::LoadAnimatedParts() {
  VehiclePlayer* player = GetPlayer();
  const bool local = player != nullptr && (player->GetControllerType() == VehiclePlayer::kControllerPad ||
                                           player->GetControllerType() == VehiclePlayer::kControllerNone);
  // Pad-controlled players, players without a controller and setup entry 16 load the models under
  // this bike's own id. Other players, and a bike with no player, load them under the shared owner
  // id.
  const uint32_t owner = local || (player != nullptr && player->GetSetupEntry() == 16) ? GetId() : kSharedOwner;
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  char path[256];
  for (int32_t s = 0; s < kAnimatedSlots; ++s) {
    AnimatedPartSlot& slot = mSlots[s];
    const BikePartEntry& entry = kBikePartTable[kFirstSlotKind + s];
    // Defaults are written before any skip because AnimateParts and PlaceWheels read the
    // handlebars pivot even when that slot has no model.
    slot.mbLoaded = 0;
    slot.mRestAngle = 0.0f;
    slot.mPivot = mChassisOffset;
    if (entry.mpModel == nullptr) continue;
    BikeFile(path, GetName(), entry.mpModel);
    if (!FileExists(path) || slot.mModel.LoadModel(path, kSlotModelFlags, owner, nullptr, 0) == 0 ||
        slot.mModel.mpModel == nullptr)
      continue;
    slot.mModel.mPosition = kZero;
    slot.mModel.mMatrix = kMatrix33Identity;
    hooks.AddImpostorObject(mpImposter, &slot.mModel);
    if (s == kSlotHandlebars) hooks.AddSplashDrawObject(mpSplashEmitter, &slot.mModel);
    // The rest angle is the direction from the rear wheel centre to the pivot in the y-z plane, so
    // mRearWheelCentre must be set before this runs. A pivot 0.1 higher in y and 0.5 further in z
    // gives atan2(0.1, 0.5), about 0.197 radians. AnimateParts uses it for the swing arm.
    if (const cVector3* pivot = FindPoint(entry.mpPivot)) {
      slot.mPivot = *pivot + mChassisOffset;
      // atan2 keeps a pivot straight above the wheel centre finite.
      slot.mRestAngle = std::atan2(slot.mPivot.y - mRearWheelCentre.y, slot.mPivot.z - mRearWheelCentre.z);
    }
    slot.mbLoaded = 1;
    mPartsBounds.Add(Moved(slot.mModel.mpModel->GetBounds(), slot.mPivot));
  }
}

void Motorbike::LoadCollision() {
  // The spheres copy the attach points and radii the model holds at this moment;
  // WriteWheelParameters overwrites them when it runs with the spheres allocated.
  if (mVolume.mWheelSpheres.Allocate(kWheelCount)) {
    for (int32_t w = 0; w < kWheelCount; ++w)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(mModel.mWheel[w].mAttachPoint, mModel.mWheel[w].mRadius);
  }
  mVolume.SetOwner(this);
  char path[256];
  BikeFile(path, GetName(), "Bike.hsc");
  // The hull is optional: no "Bike.hsc" passes without a message, while a file that exists but
  // cannot be read is reported.
  if (FileExists(path)) {
    CollisionModel hull(&mVolume.mCompound.mHull, nullptr);
    if (!hull.Load(path, mChassisOffset)) DebugPrintf("Motorbike '%s': hull %s not read\n", GetName(), path);
  }
}

void Motorbike::WriteWheelParameters(TwoWheelParams& block) {
  // Front first, then rear, matching the wheel indices and rows 12 and 13 of the part table.
  const cVector3 centres[kWheelCount] = {mFrontWheelCentre, mRearWheelCentre};
  for (int32_t w = 0; w < kWheelCount; ++w) {
    WheelParams& record = block.mWheels[w];
    record.mOffset = centres[w];
    if (mpWheels != nullptr) {
      mpWheels[w].mPart.mCentreOffset = centres[w];
      const cBBox& box = mpWheels[w].mPart.mModelBox;
      const float height = box.max.y - box.min.y;
      const float width = box.max.x - box.min.x;
      // An inverted box gives a negative height and fails here, as do NaN and infinite sizes. A
      // width of zero is accepted, a height of zero is not. A box from -0.31 to 0.31 in y gives a
      // radius of 0.31.
      if (mpWheels[w].HasModel() && height > 0.0f && width >= 0.0f && std::isfinite(height) && std::isfinite(width)) {
        record.mRadius = height * 0.5f;
        record.mWidth = width;
      } else {
        // A wheel without a usable model box would get radius 0 and fall
        // through the ground: the parameter files' values stay.
        DebugPrintf("Motorbike '%s': wheel %d has no model box; radius %g and width %g kept from bike.params\n",
                    GetName(), w, static_cast<double>(record.mRadius), static_cast<double>(record.mWidth));
      }
    }
    // Built from the record, so collision and handling share one radius whether it came from the
    // model or was kept. The check covers spheres that are not allocated or too few.
    if (mVolume.mWheelSpheres.mpLocal != nullptr && w < mVolume.mWheelSpheres.mCount)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(record.mOffset, record.mRadius);
  }
}

// ---- Per-frame placement ----

void Motorbike::AnimateParts() {
  // The steering axis runs from the front wheel centre to the handlebars pivot. PlaceWheels
  // derives the same axis, and the two must stay alike for the front wheel to turn in line with
  // the forks.
  const cVector3 axis = Normalised(mSlots[kSlotHandlebars].mPivot - mFrontWheelCentre);
  const float steer = GetSteerAngle();
  const cMatrix33& R = mFrameRotation;
  const cVector3& T = mFrameTranslation;
  VehiclePlayer* player = GetPlayer();

  // The bars and forks turn with the steering unless the rider's animation
  // holds them.
  cMatrix33 turn = cMatrix33::FromAxisAngle(axis, steer);
  // While the rider animates the vehicle, steering survives only if the model is not frozen and a
  // rider is present with its vehicle animation flag set. The second test applies in either case:
  // a nonzero animation value also holds the bars straight.
  if (IsRiderAnimatingVehicle() &&
      (mModel.IsFrozen() || player == nullptr || !player->HasRider() || !player->IsRiderVehicleAnimFlag())) {
    turn = kMatrix33Identity;
  } else if (GetRiderAnimVehicleValue() != 0.0f) {
    turn = kMatrix33Identity;
  }

  AnimatedPartSlot& bars = mSlots[kSlotHandlebars];
  bars.mModel.mPosition = bars.mPivot * R + T;
  // Vectors are rows and multiply from the left, so the turn acts in the bike's own space first
  // and the frame rotation follows.
  bars.mModel.mMatrix = turn * R;

  AnimatedPartSlot& forks = mSlots[kSlotForks];
  // The forks slide along the steering axis by the front suspension position before being carried
  // into the frame.
  forks.mModel.mPosition = (forks.mPivot + axis * mModel.mWheel[0].mSuspensionPosition) * R + T;
  forks.mModel.mMatrix = turn * R;

  AnimatedPartSlot& spring = mSlots[kSlotSwingSpring];
  spring.mModel.mPosition = spring.mPivot * R + T;
  spring.mModel.mMatrix = R;

  AnimatedPartSlot& arm = mSlots[kSlotSwingArm];
  const cTwoWheelWheel& rear = mModel.mWheel[1];
  const cVector3 d = arm.mPivot - (rear.mAttachPoint + cVector3(0.0f, rear.mSuspensionPosition, 0.0f));
  // The angle is the rest direction minus the present one. With rest offsets of 0.1 in y and 0.5
  // in z, a wheel raised by 0.05 leaves 0.05 and 0.5, so the arm turns by 0.197 - 0.100, about
  // 0.098 radians.
  mSwingArmAngle = arm.mbLoaded != 0 ? arm.mRestAngle - std::atan2(d.y, d.z) : 0.0f;
  arm.mModel.mPosition = arm.mPivot * R + T;
  arm.mModel.mMatrix = cMatrix33::RotationX(mSwingArmAngle) * R;

  const cARGB tint(mTint[0], mTint[1], mTint[2], mTint[3]);
  for (AnimatedPartSlot& slot : mSlots) slot.mModel.mTint1 = tint;
}

void Motorbike::PlaceWheels() {
  if (mpWheels == nullptr) return;
  const cVector3 axis = Normalised(mSlots[kSlotHandlebars].mPivot - mFrontWheelCentre);
  const float steer = GetSteerAngle();
  const bool animated = IsRiderAnimatingVehicle();
  const bool barsHeld = GetRiderAnimVehicleValue() != 0.0f;
  cSphere spheres[kWheelCount];
  for (int32_t w = 0; w < kWheelCount; ++w) {
    VehicleModelPartEntity& wheel = mpWheels[w];
    const cTwoWheelWheel& model = mModel.mWheel[w];
    // Starts from the part's own position, so a detached wheel, skipped just below, still gives
    // the splash emitter a sphere where it lies.
    spheres[w] = cSphere(wheel.mPart.mPosition, model.mRadius);
    if (wheel.mPart.mbAttached == 0) continue;
    cMatrix33 spin = cMatrix33::RotationX(model.mSpinAngle);
    // Spin comes before steering so that the wheel rolls about its own axle and the axle is then
    // turned; the other order would roll it about the unsteered axle.
    if (w == cTwoWheelModel::kFrontWheel && !animated && !barsHeld) spin = spin * cMatrix33::FromAxisAngle(axis, steer);
    const cMatrix33 rotation = NormaliseRows(spin) * mFrameRotation;
    // Only the suspension-shifted attach point is rotated; the animation and draw offsets are
    // added unrotated.
    const cVector3 position =
        mModel.mPosition + mAnimOffset +
        (model.mAttachPoint + model.mSuspensionAxis * model.mSuspensionPosition) * mRenderOrientation + mDrawOffset;
    wheel.SetTransform(position, rotation, mTint);
    spheres[w] = cSphere(position, model.mRadius);
  }
  const cVector3 size = mVisualBounds.max - mVisualBounds.min;
  // Half the diagonal of the box, so a 1 by 2 by 2 box gives 1.5; empty bounds give 0 rather than
  // a size taken from inverted corners.
  const float radius = mVisualBounds.min.x <= mVisualBounds.max.x ? size.Length() * 0.5f : 0.0f;
  GetVehicleRenderHooks().SetSplashSpheres(mpSplashEmitter, cSphere(mModel.mPosition, radius), spheres, kWheelCount);
}

void Motorbike::PlaceParts() {
  if (mpParts == nullptr) return;
  SetCurrentFrame(mFrameRotation, mFrameTranslation);
  for (int32_t kind : {kBodyKind, kExhaustKind}) {
    VehiclePartEntity& part = mpParts[kind];
    if (part.mPart.mbAttached == 0 || !part.HasModel()) continue;
    cVector3 at = part.mPart.mLocalOffset;
    if (kind == kExhaustKind) {
      // Two separate statements fix the order of the draws, which would be unspecified if both
      // calls were arguments of one constructor. The jitter goes into a local copy of the offset,
      // so it does not build up over frames.
      const float r1 = gJitter.GetFloat(1.0f);
      const float r2 = gJitter.GetFloat(1.0f);
      at += cVector3(r1 * kExhaustJitter, r2 * kExhaustJitter, 0.0f);
    }
    part.mPart.PlaceAt(at);
    part.PlaceAttached(mFrameRotation, mTint);
  }
}

void Motorbike::RebuildBounds() {
  // Starting again from the stored part box each time lets the bounds shrink when the rider
  // leaves. Wheels count at their attach points, without suspension travel.
  mVisualBounds = mPartsBounds;
  for (int32_t w = 0; w < kWheelCount; ++w)
    mVisualBounds.AddSphere(cSphere(mModel.mWheel[w].mAttachPoint, mModel.mWheel[w].mRadius));
  bool withRider = false;
  VehiclePlayer* player = GetPlayer();
  cBBox rider;
  if (player != nullptr && player->HasRider() && !player->IsRiderRagdoll() && player->GetRiderBox(rider)) {
    mVisualBounds.Add(rider);
    withRider = true;
  }
  mImpostorBounds = mVisualBounds;
  if (withRider) {
    // The margin scales about the origin, not the box centre: sides at -0.4 and 0.4 become -0.5
    // and 0.5, or -0.7 and 0.7 with a combo trick pending. A true withRider also guarantees that
    // player is not null.
    const float scale = player->IsRiderPendingComboTrick() ? 1.75f : 1.25f;
    mImpostorBounds.min = mImpostorBounds.min * scale;
    mImpostorBounds.max = mImpostorBounds.max * scale;
  }
}

// ---- Break-up ----

bool Motorbike::ShouldBreakUp() const {
  // Strictly greater, so an impact of exactly 10 leaves the bike whole.
  return mModel.mbCrashed != 0 && mbBrokenUp == 0 && mCrashImpact > kBreakUpImpact;
}

// Does not test ShouldBreakUp itself; the caller decides. The flag set first makes that test false
// from then on. An attached exhaust with a model comes off whatever the crash kind, while the
// wheels depend on it.
void Motorbike::BreakUp() {
  mbBrokenUp = 1;
  DebugTrace("Motorbike '%s': broken up (impact %.0f, break word %d)\n", GetName(), mCrashImpact,
             int(mModel.mCrashKind));
  if (IsPlayerLocal()) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) {
      sound->PlayFire(mModel.mPosition);
      sound->PlayFireLoop(mModel.mPosition);
    }
  }
  if (mpParts != nullptr) {
    VehiclePartEntity& exhaust = mpParts[kExhaustKind];
    if (exhaust.mPart.mbAttached != 0 && exhaust.HasModel()) {
      exhaust.mPart.Detach();
      // The loose exhaust keeps its linear velocity and is given a spin about the y axis.
      exhaust.mPart.mBody.SetVelocity(exhaust.mPart.mBody.mLinearVelocity, cVector3(0.0f, 1.0f, 0.0f));
    }
  }
  const int32_t word = mModel.mCrashKind;
  if (mpWheels == nullptr) return;
  for (int32_t w = 0; w < kWheelCount; ++w) {
    // Crash kind 0 breaks off the front wheel, 1 the rear and 2 both; other values leave both on.
    const bool breaks = word == 2 || word == w;
    VehicleModelPartEntity& wheel = mpWheels[w];
    if (!breaks || wheel.mPart.mbAttached == 0) continue;
    // Spin speed and attach point are copied from the handling model before the wheel is detached
    // from it.
    wheel.mPart.mSpinRate = mModel.mWheel[w].mSpinSpeed;
    wheel.mPart.mCentreOffset = mModel.mWheel[w].mAttachPoint;
    wheel.mPart.Detach();
    // Only the radius shrinks, for the wheel that came off; the sphere's centre and the other
    // wheel's sphere are unchanged.
    if (mVolume.mWheelSpheres.mpLocal != nullptr && w < mVolume.mWheelSpheres.mCount)
      mVolume.mWheelSpheres.mpLocal[w].radius = kBrokenWheelRadius;
  }
}
