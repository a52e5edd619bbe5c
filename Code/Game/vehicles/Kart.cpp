// Kart: the kind table, construction and the factory entry, Init, the kind's
// steps inside the frame's load and respot, the frame update, the ride
// update with its differences from the car's, and the queries the frame
// does not answer.
#include "vehicles/Kart.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "anim/AnimSets.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "physics/vehicle/FeatureFlags.h"
#include "vehicles/Atv.h"
#include "vehicles/Car.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/TrickTable.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

// Builds a kart from the shared four-wheel frame, the shared ride steps and the car's wheel setup,
// adding only what differs. The tables name the points and model files that the frame loads.
// MakeKart creates the kart, loads it and then places it; the kind that Load derives from the name
// later selects the sound bank, the engine sound and the trick family. Each ride update clears the
// model's inputs, fills them from the controls, settles nitro and tricks, and simulates last, so
// that the simulation sees the finished inputs.
const KindPartEntry Kart::kPartTable[Kart::kPartRows] = {
    {"chassiscentre", nullptr, "chassis.rom"},           {"exhaustcentre", "exhaustpivot", "Exhaust.rom"},
    {"handlebarscentre", nullptr, "handlebars.rom"},     {"flsuspcentre", nullptr, "FLWishbone.rom"},
    {"frsuspcentre", nullptr, "FRWishbone.rom"},         {"rlsuspcentre", nullptr, "RLWishbone.rom"},
    {"rrsuspcentre", nullptr, "RRWishbone.rom"},         {"rlshockpivot", nullptr, "LRearShock.rom"},
    {"rrshockpivot", nullptr, "RRearShock.rom"},         {"flwheelcentre", nullptr, "front_kart_wheel1.rom"},
    {"frwheelcentre", nullptr, "front_kart_wheel1.rom"}, {"rlwheelcentre", nullptr, "rear_kart_wheel1.rom"},
    {"rrwheelcentre", nullptr, "rear_kart_wheel1.rom"},
};

const int32_t Kart::kSlotSelectors[Kart::kAnimatedSlots] = {0, 0, 0, 1, 1, 0, 1};

// The first-row numbers index kPartTable, so moving its rows means changing them too. Wheel w
// takes its centre from row 9 + w: wheel 2 reads row 11, "rlwheelcentre".
const KindFiles Kart::kFiles = {
    "Kart",
    "vehicles\\Karts",
    "Kart.pts",
    "Kart.hsc",
    AttachPointKind::kKart,
    {"lexhaustsmokecentre", "rexhaustsmokecentre"},
    Kart::kPartTable,
    Kart::kPartCount,
    /*mFirstSlotRow=*/2,
    /*mFirstWheelRow=*/9,
    /*mEngineSoundKind=*/9,
    /*mbRespotResetsLights=*/true,
    /*mImpostorSlots=*/14,
    /*mSplashDrawCapacity=*/13,
    /*mSlotModelFlags=*/0x24d0,
    Kart::kSlotSelectors,
};

namespace {

using W = VehicleControls;

const cVector3 kZero{0.0f, 0.0f, 0.0f};

// Row 0 belongs to kKart and row 1 to kBuggy, the order GetKartKindInfo relies on.
const KartKindInfo kKartKinds[] = {{9, 7}, {7, 9}};

constexpr int32_t kFeatureAirTricks = 5;
constexpr int32_t kFeatureSuperNitro = 8;
constexpr int32_t kEventNitro = 2;
constexpr int32_t kEventTurboStart = 14;
constexpr int32_t kMaxTrickId = 142;
constexpr float kLowTank = 0.1f;

bool IsAnimationTrick(int32_t trickId) {
  const TrickTable* table = TrickTable::Get();
  // An id outside 0..142 or a missing table gives null, which counts as no animation trick.
  const TrickRecord* trick =
      table != nullptr && trickId >= 0 && trickId <= kMaxTrickId ? table->GetTrick(trickId) : nullptr;
  return trick != nullptr && trick->mIsAnimation != 0;
}

}  // namespace

KartKind KartKindFromName(const char* name) {
  // The match is exact and case-sensitive; null and every other name give the plain kart.
  return name != nullptr && std::strcmp(name, "Beech_Buggy") == 0 ? KartKind::kBuggy : KartKind::kKart;
}

const KartKindInfo& GetKartKindInfo(KartKind kind) { return kKartKinds[kind == KartKind::kBuggy ? 1 : 0]; }

// ---- Construction ----

Kart::Kart(VehiclePlayer* player, uint8_t playerNumber)
    : KartBody(),
      VehicleFrame(&mModel, kWheelCount),
      mHandlebarBase(kZero),
      mbAirTrickLatch(0),
      mbTrickButton(0),
      mbFar(0),
      mKind(KartKind::kKart) {
  BindFourWheel(&mModel, &mVolume, mSlots, kAnimatedSlots, &kFiles);
  Init(player, playerNumber);
}

Kart::~Kart() {
  // Undoes the constructor in reverse order, so Shutdown still runs with the frame bound to this
  // kart's members.
  Shutdown();
  UnbindFourWheel();
}

void Kart::Init(VehiclePlayer* player, uint8_t playerNumber) {
  // The kart leaves the player's bail-allowed flag as it is.
  InitKind(player, playerNumber);
  // A default that holds until Load reads the kind from the name.
  mKind = KartKind::kKart;
  mbAirTrickLatch = 0;
}

Kart* MakeKart(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
               const cMatrix33& orientation) {
  Kart* kart = CreateEntity<Kart>(player, playerNumber);
  if (kart == nullptr) {
    DebugPrintf("Kart '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  // Stage 1 and stage 0 bracket both the load and the first placement.
  kart->OnLoadStage(name, 1);
  kart->Load(name);
  kart->Reset(&position, &orientation);
  kart->OnLoadStage(name, 0);
  return kart;
}

// ---- The kind's steps of the load and the respot ----

bool Kart::Load(const char* name) {
  // Set before LoadKind, so that any step of the load that asks for the kind sees the new one.
  mKind = KartKindFromName(name);
  return LoadKind(name);
}

void Kart::LoadWheelCentres() {
  const cVector3* end = FindPointOrReport("handlebarend");
  // Without the point, the base is the chassis offset alone.
  mHandlebarBase = (end != nullptr ? *end : kZero) + mChassisOffset;
}

void Kart::AcquireKindBank(int32_t flagged) {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  if (mKind == KartKind::kBuggy)
    sound->AcquireBuggyBank(flagged);
  else
    sound->AcquireGoKartBank(flagged);
}

void Kart::ReleaseKindBank() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  // The bank is chosen by the current mKind, which therefore has to be the same as when the bank
  // was acquired.
  if (mKind == KartKind::kBuggy)
    sound->ReleaseBuggyBank();
  else
    sound->ReleaseGoKartBank();
}

bool Kart::TakeKindParamsLoad() {
  // Unlike the frame's rule, the switch turned on later does not make a
  // kart read again: only a kart never placed with it off rereads.
  if (mbParamsLoaded != 0) return false;
  // With the switch off, the first call sets the flag and returns true, and later calls return
  // false. With it on, the flag stays 0 and each call returns true until one finds the switch off.
  if (GetDebugSwitches().mReloadVehicleOnRespot == 0) mbParamsLoaded = 1;
  return true;
}

void Kart::ReadKindParams() {
  // The wheel setup goes in as a callback because it needs this kart's own points and wheel
  // models.
  FillBonusCarParams(mModel, GetName(), [this](FourWheelParams& block) { SetupWheelsFromPoints(block); });
}

// The false leaves the wheel masses in the block alone; offsets, radii, widths and collision
// spheres are still set as for a car.
void Kart::SetupWheelsFromPoints(FourWheelParams& block) { SetupCarWheelsFromPoints(*this, mVolume, block, false); }

void Kart::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  mbAirTrickLatch = 0;
  VehicleFrame::PlaceForRespot(position, orientation);
}

// ---- Frame ----

void Kart::Update() { UpdateFourWheel(GetSteerAngle()); }

void Kart::PlaceKindParts(bool far) {
  mbFar = far ? 1 : 0;
  UpdateAnimatedParts();
  PlaceParts();
  PlaceWheels(far);
}

void Kart::PlayerUpdate(float dt) { FourWheelPlayerUpdate(dt); }

void Kart::ResetRideState(int32_t value) {
  TrickVehicle::ResetRideState(value);
  GetVehicleRenderHooks().EffectsReset(mpEffects);
}

void Kart::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
}

void Kart::Kill() {
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].Kill();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].Kill();
  Entity::Kill();
}

void Kart::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  if (GameSoundSystem* sound = GetGameSoundSystem())
    sound->ApplyVehicleEngineSetup(set, GetKartKindInfo(mKind).mEngineSoundKind);
}

// ---- Ride ----

void Kart::UpdateRide(const VehicleControls& controls, float dt, int32_t fromInput, int32_t reverseRequest) {
  VehicleControls c = controls;
  VehiclePlayer* player = GetPlayer();
  // 1. The kart never touches the steering-gain input.
  const float steeringGain = mModel.mAirSteerBoost;
  FourWheelRide::ClearInputs(mModel);
  mbTrickButton = 0;
  // 2, 3.
  FourWheelRide::UpdateDirection(mModel, mRide, c, dt, fromInput, reverseRequest);
  // 4, 5: no bicycle request.
  FourWheelRide::ApplyControls(*this, mModel, c);
  // Has to come after ApplyControls, so that whatever it or ClearInputs wrote to this field is
  // replaced by the saved value before the simulation.
  mModel.mAirSteerBoost = steeringGain;
  if (c[W::kTrickButtonA] != 0.0f || c[W::kTrickButtonB] != 0.0f) mbTrickButton = 1;
  // 6: super nitro starts with the throttle released as well, and does not
  // force the throttle.
  float tank = FourWheelRide::TankFraction(mModel);
  // A request counts only on a nearly empty tank: 0.05 starts super nitro, 0.1 does not.
  if (mRide.mSuperNitroRequest != 0 && tank < kLowTank && IsFeatureEnabled(kFeatureSuperNitro)) {
    mbSuperNitro = 1;
    if (player != nullptr) {
      player->FireEvent(kEventTurboStart, 1);
      player->FireEvent(kEventNitro, 0);
    }
  }
  // 7.
  if (mModel.mThrottleInput == 0.0f) mModel.mNitroRequest = 0;
  if (mbSuperNitro != 0) mModel.mNitroRequest = 1;
  // 8.
  tank = FourWheelRide::TankFraction(mModel);
  // Ordinary nitro only, as super nitro has fired its own events above. With nitro not yet active,
  // a tank of 0.05 fires both events, 0.5 only the turbo start and a full tank neither.
  if (mModel.mNitroRequest != 0 && mbSuperNitro == 0 && player != nullptr) {
    if (tank < kLowTank) player->FireEvent(kEventNitro, 0);
    if (mModel.mNitroActive == 0 && tank < 1.0f) player->FireEvent(kEventTurboStart, 0);
  }
  // 9.
  const bool inAir = player != nullptr && player->IsInAir();
  // Super nitro outlasts a refilled tank while the player is in the air: at 0.95 it ends only once
  // inAir is false. Without a player inAir is false.
  if (tank > 0.9f && !inAir) mbSuperNitro = 0;
  // 10.
  FourWheelRide::UpdateButtonLatch(*this, mModel, mRide, c);
  // 11.
  if (fromInput != 0 && player != nullptr) {
    if (c.mAirTrickSlot != W::kNoAirTrick) {
      if (!player->IsTrickRunning() && inAir && IsFeatureEnabled(kFeatureAirTricks) && c.mAirTrickSlot >= 1 &&
          c.mAirTrickSlot <= kAirTrickSlots) {
        // Slots count from 1 but the lookup from 0, so slot 3 asks for index 2. A result outside
        // 0..142 starts nothing.
        const int32_t trick = AnimSets::GetSlotTrick(GetKartKindInfo(mKind).mTrickFamily, c.mAirTrickSlot - 1);
        if (trick >= 0 && trick <= kMaxTrickId) player->BeginTrick(trick);
      }
    } else if (player->IsTrickRunning() && IsAnimationTrick(player->GetCurrentComboTrick())) {
      // Reached when no air-trick slot is requested. Only animation tricks end this way; other
      // running tricks are left alone.
      player->EndCombo(player->GetCurrentComboTrick());
    }
  }
  // 12.
  mModel.Simulate(dt);
}

float Kart::GetVibrationStrength() { return FourWheelVibration(); }

// ---- Predicates ----

bool Kart::IsWheelie() {
  // Wheels 0 and 1 are the front pair, 2 and 3 the rear. One rear wheel alone is not enough, and a
  // body contact rules the wheelie out.
  const bool rearOnly = IsWheelTouching(2) && IsWheelTouching(3) && !IsWheelTouching(0) && !IsWheelTouching(1);
  return (mbWheelieActive != 0 || mModel.mRiderLean < 0.0f) && mModel.mContactCount == 0 && rearOnly;
}

bool Kart::IsStoppie() {
  const bool frontOnly = IsWheelTouching(0) && IsWheelTouching(1) && !IsWheelTouching(2) && !IsWheelTouching(3);
  return (mbStoppieActive != 0 || mModel.mRiderLean > 0.0f) && mModel.mContactCount == 0 && frontOnly;
}

bool Kart::IsOnFrontWheelsOnly() { return FourWheelFrontOnly(); }

bool Kart::IsOnRearWheelsOnly() { return FourWheelRearOnly(); }

bool Kart::IsPowerStance() { return FourWheelPowerStance(); }

bool Kart::IsBicycle() {
  // Left wheels add 1 and right wheels subtract 1. Wheels 0 and 2 alone give 2, three wheels give
  // 1 or -1 and all four give 0, so only a full pair on one side passes.
  const int32_t side = (IsWheelTouching(0) ? 1 : 0) + (IsWheelTouching(2) ? 1 : 0) - (IsWheelTouching(1) ? 1 : 0) -
                       (IsWheelTouching(3) ? 1 : 0);
  // Unlike the car's test, this one ignores mBicycleRequest, which the kart's ride update does not
  // set.
  return mbBicycleActive != 0 && (side == 2 || side == -2);
}

int32_t Kart::CheckUpsideDown(int32_t) {
  // Read before the timer runs, because the answer is 1 only on the step that goes from not
  // crashed to crashed.
  const bool wasCrashed = mModel.mbCrashed != 0;
  const bool crashed = mModel.UpdateUpsideDownTimer(GetVehicleServices().GetFrameTime());
  return crashed && !wasCrashed ? 1 : 0;
}
