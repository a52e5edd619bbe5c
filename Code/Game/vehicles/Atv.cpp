// Atv: construction and the factory entry, Init, the kind's steps inside
// the frame's load and respot, the frame update and the player update, the
// queries the frame does not answer, and the profile's air tricks.
#include "vehicles/Atv.h"

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

// Row order is part of the contract: rows 0 and 1 are the fixed parts, 2 to 6 the animated parts
// in the order of the Slot enum, and 7 to 10 the wheels, front pair first. Inserting a row means
// moving mFirstSlotRow and mFirstWheelRow in kFiles. The right wheels name the left wheels' model
// files.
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

const KindFiles Atv::kFiles = {
    "ATV",
    "vehicles\\ATVs",
    "ATV.pts",
    "ATV.hsc",
    AttachPointKind::kATV,
    {"ExhaustOnSmokeCentre1", "ExhaustOnSmokeCentre2"},
    Atv::kPartTable,
    Atv::kPartCount,
    /*mFirstSlotRow=*/2,
    /*mFirstWheelRow=*/7,
    Atv::kEngineSoundKind,
    /*mbRespotResetsLights=*/true,
    /*mImpostorSlots=*/12,
    /*mSplashDrawCapacity=*/11,
    /*mSlotModelFlags=*/9408,
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};

}  // namespace

// ---- Construction ----

Atv::Atv(VehiclePlayer* player, uint8_t playerNumber)
    : AtvBody(), VehicleFrame(&mModel, kWheelCount), mFrontMidpoint(kZero), mbTrickPose(0), mbFar(0) {
  for (cVector3& centre : mWheelCentres) centre = kZero;
  // The model, volume and slots are bound before Init, so the kind's setup finds them in place.
  // AtvBody is the first base for a similar reason: mModel is already constructed when
  // VehicleFrame receives its address.
  BindFourWheel(&mModel, &mVolume, mSlots, kAnimatedSlots, &kFiles);
  Init(player, playerNumber);
}

Atv::~Atv() {
  // Shutdown belongs in this body, where the slots still exist and virtual calls still reach Atv's
  // overrides. In a base destructor neither would hold.
  Shutdown();
  UnbindFourWheel();
}

void Atv::Init(VehiclePlayer* player, uint8_t playerNumber) { InitKind(player, playerNumber); }

Atv* MakeAtv(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation) {
  Atv* atv = CreateEntity<Atv>(player, playerNumber);
  if (atv == nullptr) {
    DebugPrintf("ATV '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  atv->OnLoadStage(name, 1);
  // The result of Load is not checked: an ATV whose point file is missing is still reset and
  // returned. The two OnLoadStage calls enclose both the load and the first placement.
  atv->Load(name);
  atv->Reset(&position, &orientation);
  atv->OnLoadStage(name, 0);
  return atv;
}

// ---- The kind's steps of the load and the respot ----

bool Atv::Load(const char* name) { return LoadKind(name); }

void Atv::LoadWheelCentres() {
  for (int32_t w = 0; w < kWheelCount; ++w) {
    const cVector3* p = FindPointOrReport(kPartTable[kFiles.mFirstWheelRow + w].mpCentre);
    // mChassisOffset must be set by now. A missing point counts as zero, which puts the wheel at
    // the chassis offset itself.
    mWheelCentres[w] = (p != nullptr ? *p : kZero) + mChassisOffset;
  }
  // Wheels 0 and 1 are the front pair. Centres at x -0.4 and 0.4 with equal y and z give a
  // midpoint at x 0.
  mFrontMidpoint = (mWheelCentres[0] + mWheelCentres[1]) * 0.5f;
}

void Atv::AcquireKindBank(int32_t flagged) {
  // The sound system may be absent, in which case the bank is skipped and loading goes on.
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->AcquireATVBank(flagged);
}

void Atv::ReleaseKindBank() {
  if (GameSoundSystem* sound = GetGameSoundSystem()) sound->ReleaseATVBank();
}

void Atv::ReadKindParams() {
  // CorrectWheels is handed over as a callback, so the shared filler can apply this ATV's own
  // wheel correction to the block.
  FillATVParams(mModel, GetName(), [this](FourWheelParams& block) { CorrectWheels(block); });
}

// ---- Frame ----

void Atv::Update() { UpdateFourWheel(GetSteerAngle()); }

void Atv::PlaceKindParts(bool far) {
  // Stored first because AnimateParts and PlaceParts take no argument and could learn the mode
  // only from this field.
  mbFar = far ? 1 : 0;
  AnimateParts();
  PlaceParts();
  PlaceWheels(far);
}

void Atv::PlayerUpdate(float dt) { FourWheelPlayerUpdate(dt); }

void Atv::ResetRideState(int32_t value) {
  // The base call is named in full, since an unqualified one would call this override again
  // without end.
  TrickVehicle::ResetRideState(value);
  GetVehicleRenderHooks().EffectsReset(mpEffects);
}

// ---- Queries ----

int32_t Atv::GetAirTrick(int32_t slot) {
  // A slot outside the loadout answers kNoAirTrick without asking the profile.
  if (slot < 0 || slot >= kAirTrickSlots) return kNoAirTrick;
  // Loadout 2: the profile's ATV air tricks.
  return GetVehicleServices().GetProfileAirTrick(2, slot);
}
