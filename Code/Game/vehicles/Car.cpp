// Car: the kind table, construction and the factory entry, Init, the kind's
// steps inside the frame's load and respot, the frame update, the player
// update and the queries the frame does not answer.
#include "vehicles/Car.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "vehicles/ParameterBlocks.h"
#include "vehicles/VehiclePartEntity.h"
#include "vehicles/VehiclePlayer.h"
#include "vehicles/VehicleServices.h"
#include "world/ObjectList.h"

// The row order is fixed by kFiles: rows 0 and 1 are the kPartCount parts, row 2 is the animated
// slot (mFirstSlotRow) and rows 3 to 6 are the wheels (mFirstWheelRow). The right wheels reuse the
// left wheels' models.
const KindPartEntry Car::kPartTable[Car::kPartRows] = {
    {"chassiscentre", nullptr, "Body.rom"},
    {"exhaustcentre", nullptr, "Exhaust.rom"},
    {"Handlebarcentre1", nullptr, "SteeringWheel.rom"},
    {"FLWheelcentre", nullptr, "wheel_front_left.rom"},
    {"FRWheelcentre", nullptr, "wheel_front_left.rom"},
    {"RLWheelcentre", nullptr, "wheel_rear_left.rom"},
    {"RRWheelcentre", nullptr, "wheel_rear_left.rom"},
};

const KindFiles Car::kFiles = {
    "Car",
    "vehicles\\Cars",
    "Body.pts",
    "Body.hsc",
    AttachPointKind::kCar,
    {nullptr, nullptr},
    Car::kPartTable,
    Car::kPartCount,
    /*mFirstSlotRow=*/2,
    /*mFirstWheelRow=*/3,
    /*mEngineSoundKind=*/4,
    /*mbRespotResetsLights=*/true,
    /*mImpostorSlots=*/8,
    /*mSplashDrawCapacity=*/7,
    /*mSlotModelFlags=*/0x24d0,
};

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};

// Indexed by the CarKind value, so the rows must keep the order of the enum: row 4 is "Mower" and
// kMower is 4, with engine sound kind 10 and trick family 6. Row 0 has no name and stands for
// every name not listed.
const CarKindInfo kCarKinds[] = {
    {nullptr, 4, 3},  {"Icecream_Van", 3, 4}, {"Voviv_Truck", 6, 11}, {"Golf_Kart", 5, 10},
    {"Mower", 10, 6}, {"QX_Kart1", 4, 7},     {"Beech_Buggy", 7, 9},
};
constexpr int32_t kCarKindCount = static_cast<int32_t>(sizeof(kCarKinds) / sizeof(kCarKinds[0]));

}  // namespace

CarKind CarKindFromName(const char* name) {
  if (name == nullptr) return CarKind::kMiniCar;
  // Starts at 1 because row 0 has a null name, which strcmp must not be given.
  for (int32_t k = 1; k < kCarKindCount; ++k)
    if (std::strcmp(name, kCarKinds[k].mpName) == 0) return static_cast<CarKind>(k);
  return CarKind::kMiniCar;
}

const CarKindInfo& GetCarKindInfo(CarKind kind) {
  const int32_t k = static_cast<int32_t>(kind);
  // A kind outside the table falls back to row 0, the mini car.
  return kCarKinds[k >= 0 && k < kCarKindCount ? k : 0];
}

// ---- Construction ----

Car::Car(VehiclePlayer* player, uint8_t playerNumber)
    : CarBody(),
      VehicleFrame(&mModel, kWheelCount),
      mKind(CarKind::kMiniCar),
      mColumnBase(kZero),
      mbAirTrickLatch(0),
      mbTrickButton(0),
      mbFar(0) {
  for (cVector3& point : mCarExhaustPoints) point = kZero;
  // The frame works on the car's own model, volume and slots through these pointers. CarBody is
  // the first base, so the model exists before VehicleFrame receives its address; the slots are
  // members of Car and exist only by the time this body runs.
  BindFourWheel(&mModel, &mVolume, mSlots, kAnimatedSlots, &kFiles);
  Init(player, playerNumber);
}

Car::~Car() {
  // Shut down first, while the frame still has its pointers to the model, the volume and the
  // slots.
  Shutdown();
  UnbindFourWheel();
}

void Car::Init(VehiclePlayer* player, uint8_t playerNumber) {
  InitKind(player, playerNumber);
  mKind = CarKind::kMiniCar;
  mbAirTrickLatch = 0;
  // The rider of a car never bails on request.
  if (player != nullptr) player->SetBailAllowed(false);
}

// The two OnLoadStage calls, with 1 and then 0, bracket the load and the reset. The pose is
// applied after Load. A null name is allowed: it selects the mini car kind and prints as an empty
// string.
Car* MakeCar(VehiclePlayer* player, uint8_t playerNumber, const char* name, const cVector3& position,
             const cMatrix33& orientation) {
  Car* car = CreateEntity<Car>(player, playerNumber);
  if (car == nullptr) {
    DebugPrintf("Car '%.64s': could not be made\n", name != nullptr ? name : "");
    return nullptr;
  }
  car->OnLoadStage(name, 1);
  car->Load(name, 0, 0);
  car->Reset(&position, &orientation);
  car->OnLoadStage(name, 0);
  return car;
}

// ---- The kind's steps of the load and the respot ----

bool Car::Load(const char* name, int32_t, int32_t) {
  // Set before LoadKind, because the bank and engine sound steps choose by mKind.
  mKind = CarKindFromName(name);
  return LoadKind(name);
}

void Car::LoadExhaustPoints() {
  // The table holds four: the search stops there.
  int32_t found = 0;
  char point[32];
  // Looks for names ending in 01 to 04 and stops at the first gap: with 01, 02 and 04 present,
  // only two points are used.
  for (int32_t n = 1; n <= kMaxExhaustPoints; ++n) {
    strnformat(point, sizeof(point), "exhaustsmokecentre0%d", n);
    const cVector3* p = FindPoint(point);
    if (p == nullptr) break;
    mCarExhaustPoints[found++] = *p;
  }
  // Unused entries become zero, so a reload with fewer points leaves no old ones behind.
  for (int32_t i = 0; i < kExhaustPointCount; ++i) mExhaustPoints[i] = i < found ? mCarExhaustPoints[i] : kZero;
  mExhaustPointCount = found;
}

void Car::LoadWheelCentres() {
  const cVector3* base = FindPointOrReport("Handlebarcentre2");
  // A missing point counts as zero, which puts the column base at the chassis offset itself.
  mColumnBase = (base != nullptr ? *base : kZero) + mChassisOffset;
}

void Car::AcquireKindBank(int32_t flagged) {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  // Must name the same bank for each kind as ReleaseKindBank does, so a new kind needs a case in
  // both. The mini car and the QX kart share a bank, and the truck uses the jeep's.
  switch (mKind) {
    case CarKind::kIceCreamVan: sound->AcquireIceCreamVanBank(flagged); break;
    case CarKind::kTruck: sound->AcquireJeepBank(flagged); break;
    case CarKind::kGolfKart: sound->AcquireGolfKartBank(flagged); break;
    case CarKind::kMower: sound->AcquireLawnMowerBank(flagged); break;
    case CarKind::kBuggy: sound->AcquireBuggyBank(flagged); break;
    case CarKind::kMiniCar:
    case CarKind::kQxKart: sound->AcquireMiniCarBank(flagged); break;
  }
}

void Car::ReleaseKindBank() {
  GameSoundSystem* sound = GetGameSoundSystem();
  if (sound == nullptr) return;
  // Chooses by the current mKind, so the kind must still be the one the bank was acquired for.
  switch (mKind) {
    case CarKind::kIceCreamVan: sound->ReleaseIceCreamVanBank(); break;
    case CarKind::kTruck: sound->ReleaseJeepBank(); break;
    case CarKind::kGolfKart: sound->ReleaseGolfKartBank(); break;
    case CarKind::kMower: sound->ReleaseLawnMowerBank(); break;
    case CarKind::kBuggy: sound->ReleaseBuggyBank(); break;
    case CarKind::kMiniCar:
    case CarKind::kQxKart: sound->ReleaseMiniCarBank(); break;
  }
}

void Car::ReadKindParams() {
  // The callback lets the wheel measurements from this car's points and models go into the
  // parameter block while the model is being filled.
  FillBonusCarParams(mModel, GetName(), [this](FourWheelParams& block) { SetupWheelsFromPoints(block); });
}

void Car::PlaceForRespot(const cVector3& position, const cMatrix33& orientation) {
  mbAirTrickLatch = 0;
  VehicleFrame::PlaceForRespot(position, orientation);
}

// ---- Frame ----

void Car::Update() { UpdateFourWheel(GetSteerAngle()); }

void Car::PlaceKindParts(bool far) {
  // Stored first, so the flag already holds this frame's choice when the steering wheel, the parts
  // and the wheels are placed.
  mbFar = far ? 1 : 0;
  UpdateSteeringWheel();
  PlaceParts();
  PlaceWheels(far);
}

void Car::PlayerUpdate(float dt) { FourWheelPlayerUpdate(dt); }

void Car::ResetRideState(int32_t value) {
  TrickVehicle::ResetRideState(value);
  GetVehicleRenderHooks().EffectsReset(mpEffects);
}

void Car::ClearContacts() {
  mModel.ClearContacts();
  for (int32_t k = 0; k < mPartCount; ++k) mpParts[k].ClearContacts();
}

void Car::Kill() {
  // Part 0 is the body. The count and pointer checks cover a car whose parts or wheels were not
  // loaded.
  if (mPartCount > 0) mpParts[0].Kill();
  if (mpWheels != nullptr)
    for (int32_t w = 0; w < kWheelCount; ++w) mpWheels[w].Kill();
  Entity::Kill();
}

void Car::ApplyEngineSoundSetup(VehicleSoundSet* set) {
  if (GameSoundSystem* sound = GetGameSoundSystem())
    sound->ApplyVehicleEngineSetup(set, GetCarKindInfo(mKind).mEngineSoundKind);
}
