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

// Drives and draws a three-wheeled vehicle on top of the shared four-wheel frame. MakeTrike
// constructs it, then loads and resets it between two load-stage calls. UpdateRide turns controls
// into model inputs and ends by simulating the model. Update then reads the model's steer, spin
// and suspension back to pose the wheels, the animated slots and the attached parts. Wheel 0 is
// the front, 1 the rear left and 2 the rear right throughout, and the drawn travel of each is the
// model's suspension position plus its entry in mWheelOffsets.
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

// The two row numbers split the part table: rows 0 and 1 are body and exhaust, 2 to 7 the six
// animated slots, 8 to 10 the wheels, so 2 + 6 + 3 = 11 = kPartRows. The slot rows stand in the
// order of the Slot enum and the wheel rows in wheel order, so a row that is added or moved must
// be followed in all of them.
const KindFiles Trike::kFiles = {
    "Trike",
    "vehicles\\Trikes",
    "body.pts",
    "body.hsc",
    AttachPointKind::kTrike,
    {"lexhaustsmokecentre", "rexhaustsmokecentre"},
    Trike::kPartTable,
    Trike::kPartCount,
    /*mFirstSlotRow=*/2,
    /*mFirstWheelRow=*/8,
    Trike::kEngineSoundKind,
    // Unlike the ATV the trike keeps its effects' lights at a placement.
    /*mbRespotResetsLights=*/false,
    /*mImpostorSlots=*/12,
    /*mSplashDrawCapacity=*/11,
    /*mSlotModelFlags=*/9408,
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr float kPi = 3.14159265f;
constexpr int32_t kFeatureAirTricks = 5;
// Inclusive: ids 0 to 142 pass the range tests here and in UpdateRide, others are dropped before
// they are used.
constexpr int32_t kMaxTrickId = 142;

// A vector too short to have a direction becomes straight down, so the fork axis stays a unit
// vector even when the wheel centre and the handlebar pivot coincide.
cVector3 Normalised(const cVector3& v) {
  const float length = v.Length();
  return length > 1e-6f ? v * (1.0f / length) : cVector3(0.0f, -1.0f, 0.0f);
}

// Rounding can carry a cosine just past 1, for which acos gives NaN.
float ClampCosine(float c) { return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c); }

// Rescales each row on its own; it does not make the rows perpendicular again, and a row of almost
// no length is left as it is.
cMatrix33 NormaliseRows(const cMatrix33& m) {
  cMatrix33 out = m;
  for (cVector3& row : out.row) {
    const float length = row.Length();
    if (length > 1e-6f) row = row * (1.0f / length);
  }
  return out;
}

// A missing table, an id out of range and an unknown trick all count as not animated.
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
      mTrickPose(0) {
  // mModel and mVolume sit in the first base, so they are already built when VehicleFrame takes
  // the model's address. mSlots is a member of this class and exists only once the bases are done,
  // hence the binding in the body, ahead of Init.
  BindFourWheel(&mModel, &mVolume, mSlots, kAnimatedSlots, &kFiles);
  Init(player, playerNumber);
}

// Goes through the constructor's steps backwards, while the model, the volume and the slots bound
// there still exist.
Trike::~Trike() {
  Shutdown();
  UnbindFourWheel();
}

void Trike::Init(VehiclePlayer* player, uint8_t playerNumber) { InitKind(player, playerNumber); }

Trike* MakeTrike(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
                 const cMatrix33& orientation) {
  Trike* trike = CreateEntity<Trike>(player, playerNumber);
  if (trike == nullptr) {
    // At most 64 characters of the name are printed, and a null name prints as an empty one.
    DebugPrintf("Trike '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  trike->OnLoadStage(name, 1);
  trike->Load(name);
  trike->Reset(&position, &orientation);
  trike->OnLoadStage(name, 0);
  return trike;
}

// ---- The kind's steps of the load and the respot ----

bool Trike::Load(const char* name) { return LoadKind(name); }

// mChassisOffset must be set before this runs, as it is added to both centres; a missing point
// leaves the offset alone as the centre. One rear point is enough because CorrectWheels mirrors
// the left wheel to the right.
void Trike::LoadWheelCentres() {
  const cVector3* front = FindPointOrReport("fwheelcentre");
  const cVector3* rear = FindPointOrReport("rlwheelcentre");
  mFrontWheelCentre = (front != nullptr ? *front : kZero) + mChassisOffset;
  mRearWheelCentre = (rear != nullptr ? *rear : kZero) + mChassisOffset;
  // The rest position, until AnimateParts moves it along the fork.
  mFrontWheelPosition = mFrontWheelCentre;
}

void Trike::AcquireKindBank(int32_t flagged) {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->AcquireTrikeBank(flagged);
}

void Trike::ReleaseKindBank() {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ReleaseTrikeBank();
}

// CorrectWheels goes in as a callback, so the wheel positions and sizes found in the points and
// models are written into the block that FillTrikeParams hands over.
void Trike::ReadKindParams() {
  FillTrikeParams(mModel, GetName(), [this](FourWheelParams& block) { CorrectWheels(block); });
}

void Trike::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  // Offsets left from before the respot would still be added to the suspension travel and would
  // shift the wheels, wishbones and shocks at the new place.
  for (float& offset : mWheelOffsets) offset = 0.0f;
  mForkValues[0] = mForkValues[1] = 0.0f;
  VehicleFrame::PlaceForRespot(position, orientation);
}

// ---- Frame ----

void Trike::Update() {
  const float dt = GetVehicleServices().GetFrameTime();
  VehicleRenderHooks& hooks = GetVehicleRenderHooks();
  // The tint passes through the weather hook before PlaceWheels, AnimateParts and PlaceParts hand
  // it on, so all of them use one colour in a frame.
  if (hooks.HasWeather()) hooks.ApplyWeatherTint(mModel.mPosition, mTint, dt);
  UpdateRenderFrame(GetSteerAngle());
  TrickVehicle::Update();
  PlaceWheels();
  AnimateParts();
  PlaceParts();
  UpdateBlurAmount(dt);
  UpdateBoundsFromImpostor();
}

// ---- The world substep ----

// The trike's wheels keep their contacts: only the model's and the parts'
// are cleared.
void Trike::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
}

// ---- Kill ----

void Trike::Kill() {
  // The parts stay in the shadow casters while the trike dies; Shutdown
  // takes them out before the parts go.
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].Kill();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].Kill();
  Entity::Kill();
}

// ---- The wheel correction ----

void Trike::CorrectWheels(FourWheelParams& block) {
  // In wheel order, since the index also picks the record in the block and the wheel entity.
  const char* points[kWheelCount] = {"fwheelcentre", "rlwheelcentre", "rrwheelcentre"};
  for (int32_t w = 0; w < kWheelCount; ++w) {
    WheelParams& record = block.mWheels[w];
    const cVector3* p = FindPoint(points[w]);
    record.mOffset = (p != nullptr ? *p : kZero) + mChassisOffset;
    // Without a wheel model the radius and width already in the block stay.
    if (mpWheels == nullptr || !mpWheels[w].HasModel()) continue;
    const cBBox& box = mpWheels[w].mPart.mModelBox;
    const float height = box.max.y - box.min.y;
    const float width = box.max.x - box.min.x;
    // An inverted, flat or infinite box is ignored as well. The wheel turns about x, so y gives
    // the diameter and x the width: a box from -0.3 to 0.3 in y has height 0.6 and radius 0.3.
    if (height > 0.0f && width >= 0.0f && std::isfinite(height) && std::isfinite(width)) {
      record.mRadius = height * 0.5f;
      record.mWidth = width;
    }
  }
  // The single front wheel runs on the centre line; the rear-right wheel
  // mirrors the rear-left.
  block.mWheels[0].mOffset.x = 0.0f;
  // Copies the whole record, so what the loop found for wheel 2 is replaced. With the left wheel
  // at x = -0.5 the right one lands at 0.5, with the same height, radius and width.
  block.mWheels[2] = block.mWheels[1];
  block.mWheels[2].mOffset.x = -block.mWheels[1].mOffset.x;
  // Done after the mirroring, so that the collision spheres match the corrected records. A volume
  // without a sphere array, or with fewer spheres than wheels, is filled only as far as it goes.
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (mVolume.mWheelSpheres.mpLocal != nullptr && w < mVolume.mWheelSpheres.mCount)
      mVolume.mWheelSpheres.mpLocal[w] = cSphere(block.mWheels[w].mOffset, block.mWheels[w].mRadius);
}

// ---- Per-frame placement ----

float Trike::GetSteerAngle() const {
  // Constant 0 is the angle in degrees at full steer. With the fallback of 20, a steer of 0.5
  // gives 10 degrees, returned as about 0.175 radians.
  const float limit = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(0) : 20.0f;
  return mModel.mSteer * limit * kRadiansPerDegree;
}

float Trike::GetWishboneAngle(int32_t wheel) const {
  const cFourWheelWheel& w = mModel.mWheels[wheel];
  const float gain = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(1) : 60.0f;
  const float offset = mpAttachPoints != nullptr ? mpAttachPoints->GetConstant(2) : -15.0f;
  // The wheel's height over the chassis offset, times degrees per unit, plus a base angle. With
  // the fallbacks 60 and -15, a height of 0.25 gives 0 degrees and 0.35 gives 6; wheel 1 returns
  // -6, as the left side swings the other way about z.
  const float a = (w.mAttachPoint.y + w.mSuspensionPosition + mWheelOffsets[wheel] - mChassisOffset.y) * gain + offset;
  return wheel == 1 ? -a : a;
}

float Trike::GetShockAngle(int32_t wheel) const {
  // The wishbone angle goes into the cosine in radians (a triangle of sides
  // 59.6 and 19.5 round it); the arc cosine's argument is kept in -1..1.
  const float a = std::fabs(GetWishboneAngle(wheel)) * kRadiansPerDegree;
  // The law of cosines for the third side: 3932.41 is 59.6 squared plus 19.5 squared, and 2324.4
  // is twice their product. At a wishbone angle of 0 the two sides lie in line and l is 59.6 +
  // 19.5 = 79.1.
  const float l = std::sqrt(std::fmax(0.0f, 3932.41f - 2324.4f * std::cos(kPi - a)));
  // The cosine of the angle between the third side and the side of 59.6. For l = 79.1 it is
  // 9428.72 / 9428.72 = 1, so a level wishbone gives a shock angle of 0.
  const float c = l > 1e-6f ? (l * l + 3552.16f - 380.25f) / (119.2f * l) : 1.0f;
  const float theta = std::acos(ClampCosine(c)) / kRadiansPerDegree;
  return wheel == 1 ? -theta : theta;
}

void Trike::PlaceWheels() {
  cSphere spheres[kWheelCount];
  // The steering axis runs from the handlebar pivot to the wheel centre at rest; AnimateParts
  // builds the same one, so wheel and fork turn together.
  const cVector3 fork = Normalised(mFrontWheelCentre - mSlots[kSlotHandlebars].mPivot);
  const float steer = GetSteerAngle();
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cFourWheelWheel& model = mModel.mWheels[w];
    cMatrix33 rotation;
    // Vectors multiply from the left, so the spin about the axle acts first and the steer second;
    // swapped, the front wheel would spin about an unsteered axle. The right rear wheel uses the
    // same model file as the left and is turned half round by kPi.
    if (w == 0)
      rotation = cMatrix33::RotationX(model.mSpinAngle) * cMatrix33::FromAxisAngle(fork, steer);
    else if (w == 1)
      rotation = cMatrix33::RotationX(model.mSpinAngle);
    else
      rotation = cMatrix33::FromXYAngles(model.mSpinAngle, kPi);
    rotation = rotation * mFrameRotation;
    if (mbImpostorNearMode != 0) rotation = NormaliseRows(rotation);
    const float travel = model.mSuspensionPosition + mWheelOffsets[w];
    // The travel runs along the suspension axis in model space and is rotated with the attach
    // point; the animation and draw offsets are added afterwards, unrotated.
    const cVector3 position = mModel.mPosition +
                              (model.mAttachPoint + model.mSuspensionAxis * travel) * mRenderOrientation + mAnimOffset +
                              mDrawOffset;
    // Recorded for a detached wheel too, because the splash emitter takes all three spheres.
    spheres[w] = cSphere(position, model.mRadius);
    if (mpWheels != nullptr && mpWheels[w].mPart.mbAttached != 0) mpWheels[w].SetTransform(position, rotation, mTint);
  }
  const cVector3 size = mImpostorBounds.max - mImpostorBounds.min;
  // Bounds whose minimum lies above their maximum in x are empty and give a radius of 0 in place
  // of half the diagonal.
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
  // The rider's animation replaces the steer for handlebars and forks alike, unless the player's
  // flag is set; PlaceWheels keeps to the steer angle.
  if (IsRiderAnimatingVehicle() && (player == nullptr || !player->IsRiderVehicleAnimFlag())) turn = mAnimRotation;
  bars.mModel.mPosition = bars.mPivot * R + T;
  bars.mModel.mMatrix = turn * R;

  AnimatedPartSlot& forks = mSlots[kSlotForks];
  // The forks slide with the front wheel by the same travel, while the handlebars stay on their
  // pivot.
  forks.mModel.mPosition = (forks.mPivot + fork * frontTravel) * R + T;
  forks.mModel.mMatrix = turn * R;

  for (int32_t side = 0; side < 2; ++side) {
    // Side 0 is wheel 1 and side 1 is wheel 2. The slot sums below rely on left and right being
    // neighbours in the Slot enum.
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
    // Part 1 is the exhaust row of the table. x and y share one random draw, so it shakes along a
    // diagonal in that plane, and the shake goes into a copy of the offset, so it does not add up
    // over frames.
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
  // Set afresh in each call: it stays 0 unless one of the trick buttons is down below.
  mTrickPose = 0;
  FourWheelRide::UpdateDirection(mModel, mRide, c, dt, fromInput, reverseRequest);

  FourWheelRide::ApplyControls(*this, mModel, c);
  FourWheelRide::UpdateSuperNitro(*this, mModel, mRide, mbSuperNitro);
  FourWheelRide::ApplyAlwaysNitro(*this, mModel);
  FourWheelRide::UpdateTurbo(*this, mModel, mbSuperNitro);

  if (c[W::kTrickButtonA] != 0.0f || c[W::kTrickButtonB] != 0.0f) mTrickPose = 1;
  if (fromInput != 0 && player != nullptr) {
    // Only the input pass starts or ends tricks. Slots count from 1 in the controls and from 0 in
    // AnimSets, so slot 3 asks for index 2. Once no slot is given, a running animation trick is
    // ended, while a trick of another sort runs on.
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
  // Last, so that this step already acts on the inputs set above.
  mModel.Simulate(dt);
}

// ---- Predicates ----

bool Trike::IsWheelie() {
  const bool rearOnly = IsWheelTouching(1) && IsWheelTouching(2) && !IsWheelTouching(0);
  // Needs both rear wheels down, the front one up, no contacts on the model, and either the
  // wheelie flag or a negative rider lean; IsStoppie mirrors this with a positive lean.
  return (mbWheelieActive != 0 || mModel.mRiderLean < 0.0f) && mModel.mContactCount == 0 && rearOnly;
}

bool Trike::IsStoppie() {
  const bool frontOnly = IsWheelTouching(0) && !IsWheelTouching(1) && !IsWheelTouching(2);
  return (mbStoppieActive != 0 || mModel.mRiderLean > 0.0f) && mModel.mContactCount == 0 && frontOnly;
}

bool Trike::IsOnFrontWheelsOnly() { return IsWheelTouching(0) && !IsWheelTouching(1) && !IsWheelTouching(2); }

// One rear wheel is enough here, whereas IsWheelie asks for both.
bool Trike::IsOnRearWheelsOnly() { return (IsWheelTouching(1) || IsWheelTouching(2)) && !IsWheelTouching(0); }

bool Trike::IsPowerStance() {
  for (int32_t w = 0; w < kWheelCount; ++w)
    if (!IsWheelTouching(w)) return false;
  // Rolling backwards faster than 1 rules the stance out; a frozen model skips this test.
  if (!mModel.IsFrozen() && mModel.GetLocalVelocity().z < -1.0f) return false;
  // Throttle and brake must both be held past a quarter while the trike is all but standing.
  return mModel.mThrottle > 0.25f && mModel.mBrake > 0.25f && mModel.mGroundSpeed < 1.0f;
}
