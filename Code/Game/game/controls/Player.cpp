// The player: set-up, vehicle factory, frame steps, small operations and
// the firing family of its events.
#include "game/controls/Player.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "game/controls/Driver.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/SCBGroundStunts.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/TrickTable.h"
#include "vehicles/Vehicle.h"
#include "worldfx/vehiclefx/VehicleFx.h"
#include "worldfx/view/Viewport.h"

namespace {

// Builds a player from a controller kind and a vehicle, then steps its vehicle, rider, crash and
// combo state each frame and sends its events out. Init makes the driver first and then the
// vehicle, through the maker registered here for its class, so makers must be installed before a
// player is set up. Rider and HUD work goes through replaceable operation objects whose defaults
// do nothing. The vehicle and rider pointers may be null at any time, and the methods test for
// that before use. Events end in Fire, which adds the player number.
PlayerVehicleMaker gVehicleMakers[Player::kLastVehicleClass + 1] = {};

PlayerRiderOps* gpRiderOps = nullptr;

PlayerHudOps gDefaultHudOps;
// Starts at the default object and is put back to it for null, so GetPlayerHudOps can dereference
// it without a test.
PlayerHudOps* gpHudOps = &gDefaultHudOps;

// A heap copy of the text (null for null, or without memory).
bool CopyText(cOwnedArray<char>& out, const char* text) {
  // The old text goes first, so a failed copy leaves no name rather than the previous one.
  out.Reset();
  if (text == nullptr) return true;
  const size_t length = std::strlen(text);
  if (!out.Allocate(length + 1)) {
    DebugPrintf("Player: no memory for a name of %d bytes\n", static_cast<int>(length));
    return false;
  }
  std::memcpy(out.Get(), text, length);
  return true;
}

struct TypeRow {
  const char* mpText;
  bool mbPrefix;
  int32_t mType;
};

// The first matching row wins and case counts. "QX_Dirt" is a prefix, so "QX_Dirt_01" gives 2,
// while "Voviv" must match whole, which lets "Voviv_Truck" go on to its own row and give 4.
constexpr TypeRow kVehicleTypes[] = {
    {"QX_Dirt", true, 2},      {"QX_Moto", true, 1},       {"Mini_Moto", true, 11}, {"QX_ATV", true, 0},
    {"QX_Kart", true, 3},      {"TestDirtBike", false, 2}, {"TestBike", false, 1},  {"Voviv", false, 12},
    {"TestATV", false, 0},     {"Voviv_Truck", false, 4},  {"Mower", false, 5},     {"QX_Trike", true, 6},
    {"Beech_Buggy", false, 7}, {"Icecream_Van", false, 8}, {"Mini_Car", false, 9},  {"Golf_Kart", false, 10},
};

// NaN fails both comparisons and comes back unchanged, so callers that need a finite result must
// test for it themselves.
float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

void SetPlayerVehicleMaker(int32_t vehicleClass, PlayerVehicleMaker maker) {
  // A class out of range is ignored without a message. A null maker is accepted and leaves its
  // class without vehicles.
  if (vehicleClass < Player::kFirstVehicleClass || vehicleClass > Player::kLastVehicleClass) return;
  gVehicleMakers[vehicleClass] = maker;
}

// ---- Rider ops ----

// Neutral answers for test hosts; the rider's own operations
// (PlayerRider.cpp) are what the game uses.
PlayerRiderOps::~PlayerRiderOps() = default;
// With these defaults AddRider leaves the player without a rider, and the code that tests mpRider
// skips its rider work.
Rider* PlayerRiderOps::Make(Player&, int32_t, const char*, const cVector3&, const cMatrix33&) { return nullptr; }
void PlayerRiderOps::Update(Rider*, float) {}
void PlayerRiderOps::SetupAnimations(Rider*, Player&, int32_t) {}
bool PlayerRiderOps::GetPosition(const Rider*, cVector3*) { return false; }
// The default is true, unlike its neighbours, so that a missing rider does not block tricks.
bool PlayerRiderOps::CanStartTrick(Rider*, int32_t) { return true; }
void PlayerRiderOps::EndTrickAnimation(Rider*, int32_t) {}
void PlayerRiderOps::StartStunt(Rider*, int32_t) {}
void PlayerRiderOps::Respot(Rider*) {}
int32_t PlayerRiderOps::GetAnimState(Rider*) { return -1; }
float PlayerRiderOps::GetClipProgress(Rider*) { return 0.0f; }
bool PlayerRiderOps::MayLandPose(Rider*) { return false; }
bool PlayerRiderOps::IsRagdollActive(Rider*) { return false; }
bool PlayerRiderOps::GetRagdollPosition(Rider*, cVector3*) { return false; }
float PlayerRiderOps::GetRagdollAverageSpeed(Rider*) { return 0.0f; }
bool PlayerRiderOps::IsRagdollTouchingWorld(Rider*) { return false; }
float PlayerRiderOps::GetRagdollMaxVelocityDeltaSq(Rider*) { return 0.0f; }
int32_t PlayerRiderOps::GetBrokenParts(Rider*, int32_t*) { return 0; }
int32_t PlayerRiderOps::GetBrokenJoints(Rider*, int32_t*) { return 0; }
bool PlayerRiderOps::GetTravelStats(Rider*, float*, float*, float*, float*) { return false; }

// The object is only pointed to, so the caller must keep it alive while it is installed; null
// brings the default operations back.
void SetPlayerRiderOps(PlayerRiderOps* ops) { gpRiderOps = ops; }
PlayerRiderOps& GetPlayerRiderOps() { return gpRiderOps != nullptr ? *gpRiderOps : DefaultPlayerRiderOps(); }

// ---- HUD ops ----

// Neutral answers while no HUD is installed (headless tests); the HUD
// installs its own at start-up.
PlayerHudOps::~PlayerHudOps() = default;
bool PlayerHudOps::HasComboGauge(int32_t) { return false; }
void PlayerHudOps::StartCombo(int32_t) {}
void PlayerHudOps::ExtendCombo(int32_t, int32_t) {}
void PlayerHudOps::EndCombo(int32_t, bool) {}
bool PlayerHudOps::IsComboShown(int32_t) { return false; }
void PlayerHudOps::ClearComboShown(int32_t) {}
void PlayerHudOps::SetComboLost(int32_t, bool) {}
void PlayerHudOps::ResetCombo(int32_t) {}
void PlayerHudOps::UpdateCombo(int32_t, float) {}
int32_t PlayerHudOps::GetFadeState(int32_t) { return -1; }
void PlayerHudOps::FlagResults(int32_t) {}
void PlayerHudOps::ClearMessageSlot(int32_t) {}

void SetPlayerHudOps(PlayerHudOps* ops) { gpHudOps = ops != nullptr ? ops : &gDefaultHudOps; }
PlayerHudOps& GetPlayerHudOps() { return *gpHudOps; }

// ---- Construction ----

Player::Player() { ResetCounters(); }

// The tracker and the driver are the two objects deleted here, and their pointers are cleared at
// once.
Player::~Player() {
  DestroyRaceTracker(mpRaceTracker);
  mpRaceTracker = nullptr;
  delete mpDriver;
  mpDriver = nullptr;
  // Vehicle and rider are world entities, reaped by their lists. The
  // selection's texts belong to the game setup's record.
  mEvents.Clear();
}

void Player::Init(const char* vehicleName, int32_t vehicleClass, int32_t controllerType, int32_t port,
                  int32_t playerNumber, const cVector3& startPosition, const cMatrix33& startOrientation) {
  // A player made while the level has a race tracks it.
  if (mpRaceTracker == nullptr) mpRaceTracker = MakeRaceTracker(this);
  // These fields must be set before the vehicle is made: CreatePlayerVehicle reads the controller
  // type and the player number.
  mVehicleClass = vehicleClass;
  mControllerType = controllerType;
  mPlayerNumber = playerNumber;
  mpVehicle = nullptr;
  mpRider = nullptr;

  // The session counts its local players itself (CreatePlayer).
  delete mpDriver;
  mpDriver = nullptr;
  // Other controller kinds get no driver. If the allocation fails the pointer stays null as well,
  // and RunDriver then leaves the controls alone.
  if (controllerType == kControllerPad) {
    mpDriver = new (std::nothrow) PadDriver(this);
  } else if (controllerType == kControllerAI) {
    mpDriver = new (std::nothrow) AIDriver(this);
  }
  if (mpDriver != nullptr) {
    // Every pad driver takes the first profile's first binding block,
    // whatever the current profile; without profiles the defaults.
    GameDataManager* data = GetGameDataManager();
    const ProfileRecord* first = data != nullptr ? data->GetProfile(0) : nullptr;
    if (first != nullptr) {
      mpDriver->SetControlBindings(first->mBindings[0]);
    } else {
      ControlBindingBlock defaults;
      // The defaults are built in a local block and handed over, so no profile is changed by this.
      ProfileRecord::SetDefaultBindings(defaults, 0);
      mpDriver->SetControlBindings(defaults);
    }
    // The port is set after the bindings because binding entries carry a port of their own.
    mpDriver->SetPort(port);
  }

  // The name has to be stored first, since CreatePlayerVehicle passes the stored copy to the
  // maker.
  CopyText(mVehicleName, vehicleName);
  CreatePlayerVehicle(vehicleClass, startPosition, startOrientation);
  ResetCounters();
  mCombo.ClearAreaCounters();
  // ScaleVehicleTuning multiplies this mass and RestoreVehicleTuning puts it back, so it is read
  // before anything has scaled it. Without a model it is 0.
  mBaseTuning = mpVehicle != nullptr && mpVehicle->mpModel != nullptr ? mpVehicle->mpModel->mMass : 0.0f;
  // Comes last because it reads the race tracker, the vehicle class and the stored name.
  SetReplaySwitch(true);
}

// Recording needs all of these: no race tracker, the motorbike class, and a name that is not a
// mini moto. Init also asks for the play-choice test; ChangeVehicle does not.
void Player::SetReplaySwitch(bool checkPlayChoice) {
  bool record = mpRaceTracker == nullptr && mVehicleClass == kClassMotorbike &&
                VehicleTypeFromName(mVehicleName.Get()) != kVehicleTypeMiniMoto;
  if (checkPlayChoice && CurrentGameMode == kPlayChoiceMultiplayer) record = false;
  mbReplayRecording = record ? 1u : 0u;
  SetReplayRecording(record);
}

int32_t Player::VehicleTypeFromName(const char* vehicleName) {
  // A null or unknown name gives 0, the same number as a "QX_ATV" name, so 0 does not prove that
  // the name was recognised.
  if (vehicleName == nullptr) return 0;
  for (const TypeRow& row : kVehicleTypes) {
    const size_t length = std::strlen(row.mpText);
    const bool match =
        row.mbPrefix ? std::strncmp(vehicleName, row.mpText, length) == 0 : std::strcmp(vehicleName, row.mpText) == 0;
    if (match) return row.mType;
  }
  return 0;
}

void Player::CreatePlayerVehicle(int32_t vehicleClass, const cVector3& startPosition,
                                 const cMatrix33& startOrientation) {
  // Cleared before the checks, so each early return leaves the player without a vehicle instead of
  // with an old pointer.
  mpVehicle = nullptr;
  if (vehicleClass < kFirstVehicleClass || vehicleClass > kLastVehicleClass) return;
  PlayerVehicleMaker maker = gVehicleMakers[vehicleClass];
  if (maker == nullptr) {
    // The flags are static, so the message comes once per class for the whole program and not once
    // per player.
    static bool sSaid[kLastVehicleClass + 1] = {};
    if (!sSaid[vehicleClass]) {
      sSaid[vehicleClass] = true;
      DebugTrace("Player: no maker installed for vehicle class %d; no vehicle made\n", static_cast<int>(vehicleClass));
    }
    return;
  }
  mpVehicle =
      maker(*this, static_cast<uint8_t>(mPlayerNumber & 0xFF), mVehicleName.Get(), startPosition, startOrientation);
  if (mpVehicle == nullptr) return;
  // A participant without a driver never crashes, and its vehicle rides on
  // the stored controls in the late pass instead of a driver's input.
  if (mControllerType == kControllerNone && vehicleClass != kClassVoviv) {
    // The model's crash check is switched off on the new model, so this has to be repeated for
    // each vehicle made, which is why it sits here and not in Init.
    mpVehicle->mbNoLateUpdate = 0;
    if (mpVehicle->mpModel != nullptr) mpVehicle->mpModel->mbCrashCheckEnabled = 0;
  }
}

void Player::ChangeVehicle(const char* vehicleName, int32_t vehicleClass, const cVector3& startPosition,
                           const cMatrix33& startOrientation) {
  if (mpVehicle != nullptr) {
    // The renderers and the water list hold plain pointers into the old
    // vehicle's effects: they let go before it dies.
    ReleaseVehicleWorldEffects(mpVehicle);
    // Reaped by the world's lists at the end of the frame.
    mpVehicle->Kill();
    // The pointer is dropped at once, although the killed vehicle still exists until the lists
    // reap it, so nothing here reaches it again through the player.
    mpVehicle = nullptr;
  }
  CopyText(mVehicleName, vehicleName);
  CreatePlayerVehicle(vehicleClass, startPosition, startOrientation);
  // The rider outlives the change and only gets animations for the new vehicle type. This follows
  // the creation, so the operation sees the new vehicle through the player.
  if (mpRider != nullptr) GetPlayerRiderOps().SetupAnimations(mpRider, *this, VehicleTypeFromName(vehicleName));
  ResetCounters();
  mCombo.ClearAreaCounters();
  // The member still holds the old class up to here, which is why the creation above takes the
  // class as an argument. SetReplaySwitch below reads the member and must come after.
  mVehicleClass = vehicleClass;
  if (vehicleClass == kClassMotorbike) ApplyBikeVariant();
  SetReplaySwitch(false);
}

void Player::AddRider(const char* riderName) {
  const int32_t type = VehicleTypeFromName(mVehicleName.Get());
  cVector3 position(0.0f, 0.0f, 0.0f);
  cMatrix33 orientation = kMatrix33Identity;
  // The rider starts at the vehicle's pose; without a vehicle or model it starts at the origin,
  // unrotated.
  if (mpVehicle != nullptr && mpVehicle->mpModel != nullptr) {
    position = mpVehicle->mpModel->mPosition;
    orientation = mpVehicle->mpModel->mRotation;
  }
  mpRider = GetPlayerRiderOps().Make(*this, type, riderName, position, orientation);
  CopyText(mRiderName, riderName);
}

// A null reference is passed on as a null name, not dereferenced.
void Player::AddRiderByRef(const char* const* riderName) { AddRider(riderName != nullptr ? *riderName : nullptr); }

// ---- Frame steps ----

void Player::Update(float dt) {
  // A NaN, infinite or negative step becomes 0, so the timers below stand still for that frame
  // instead of being spoiled.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  // Stops at exactly 0, which the test at the front then takes as finished: 0.01 left with a step
  // of 0.016 gives 0, not -0.006.
  if (mCountdown != 0.0f) mCountdown = mCountdown - dt > 0.0f ? mCountdown - dt : 0.0f;

  mCombo.DecayAreaCounters(dt);

  // Only a pad player runs the crash clock and the upside-down test; the off-level test below is
  // for every controller kind.
  if (mControllerType == kControllerPad) {
    mCrash.Update(dt);
    // The vehicle's upside-down test takes a whole number; the kinds that
    // have one keep their own clock.
    if (mpVehicle != nullptr && mpVehicle->CheckUpsideDown(0) != 0) mCrash.RequestRespot();
  }
  mCrash.RespotIfOffLevel();

  // A hard crash breaks the bike up, once until the next respot.
  if (mpVehicle != nullptr && mpVehicle->ShouldBreakUp()) mpVehicle->BreakUp();
  // The break-up test runs before this step, so the vehicle is already broken up when it moves on
  // in the same frame.
  if (mpVehicle != nullptr) mpVehicle->PlayerUpdate(dt);
  if (mpRider != nullptr) GetPlayerRiderOps().Update(mpRider, dt);

  // Runs before the combo's update, so the meter shows the trick that was open when this frame's
  // combo step began.
  UpdateBalanceMeter();
  mCombo.Update(dt);

  // The traffic-hit word is program-wide: the cars' life-state pass clears it.
  if (WasTrafficHitThisFrame()) {
    const int32_t rider = GetRiderIndex();
    if (rider >= 0) {
      if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayRiderHitCarLine(rider);
    }
  }

  if (mbDrunk != 0) {
    const int32_t rider = GetRiderIndex();
    if (rider >= 0) {
      if (GameSoundSystem* sound = GetGameSoundSystem()) {
        // Cleared first, so a name that was not filled in reads as empty and no stream is started.
        char name[256] = {};
        sound->MakeSpeechStreamName(name, sizeof name, kDrunkSpeechKind, -1, rider);
        if (name[0] != '\0') sound->PlaySpeechStream(name, 0, 0, 0);
      }
    }
    float s = 0.0f;
    if (mpVehicle != nullptr && mpVehicle->mpModel != nullptr) {
      const cVector3& v = mpVehicle->mpModel->mLinearVelocity;
      s = v.Dot(v);
    }
    // Here s is the speed squared. The step has a lower bound and the limit does not, so a slow
    // vehicle still moves its sway but within a narrow range.
    const float step = Clamp(s * kSwayFactor, kSwayStepMin, kSwayStepMax) * dt;
    const float limit = Clamp(s * kSwayFactor, 0.0f, kSwayLimitMax);
    if (mbSwayReturning == 0) {
      mSway -= step;
      // The direction turns only after the limit is passed, so mSway may overshoot by part of a
      // step. At rest the limit is 0 and, with a step of m, mSway runs -m, 0, m, 0 and so on.
      if (-limit > mSway) mbSwayReturning = 1;
    } else {
      mSway += step;
      if (mSway > limit) mbSwayReturning = 0;
    }
  }
}

void Player::UpdateIdle(float) {
  // The idle operation takes a whole number.
  if (mpVehicle != nullptr) mpVehicle->ResetRideState(0);
}

// Other controller kinds and the Voviv class leave before the reset, so their meter fields keep
// what they had. For the rest, kNoMeter stands unless an open trick supplies a balance.
void Player::UpdateBalanceMeter() {
  if ((mControllerType != kControllerPad && mControllerType != kControllerNone) || mVehicleClass == kClassVoviv) {
    return;
  }
  mBalanceLean = 0.0f;
  mBalanceValue = kNoMeter;
  if (mCombo.mbTrickOpen == 0 || mpVehicle == nullptr) return;
  const int32_t trick = mCombo.GetCurrentEntry().mTrickId;
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* record = table != nullptr ? table->GetTrick(trick) : nullptr;
  // Wheelie and stoppie are tested by id before the table is consulted, so they keep their own
  // balance whatever their record says, and work without a table.
  if (trick == kTrickWheelie) {
    mBalanceValue = mpVehicle->GetWheelieBalance();
  } else if (trick == kTrickStoppie) {
    mBalanceValue = mpVehicle->GetStoppieBalance();
  } else if (record != nullptr && record->mIsGroundTrick != 0) {
    mBalanceValue = mpVehicle->GetGroundTrickBalance();
  }
  // Set apart from the balance chain because this trick fills the lean as well as any balance
  // chosen above. The dot product of unit vectors is 0 when they are at right angles and 1 when
  // they agree.
  if (trick == kTrickBicycle && mpVehicle->mpModel != nullptr) {
    if (const cVector3* axis = mpVehicle->GetBicycleAxis())
      mBalanceLean = mpVehicle->mpModel->mRotation.row[1].Dot(*axis);
  }
}

// ---- Queries and small operations ----

bool Player::IsModelCrashed() const {
  return mpVehicle != nullptr && mpVehicle->mpModel != nullptr && mpVehicle->mpModel->mbCrashed != 0;
}

// The answer is also 0 without a vehicle or a model, so IsModelCrashed is needed to tell whether
// there is a crash at all.
int32_t Player::GetCrashReason() const {
  return mpVehicle != nullptr && mpVehicle->mpModel != nullptr ? mpVehicle->mpModel->mCrashReason : 0;
}

void Player::ResetCounters() { mCombo.Reset(); }

// A participant without a driver counts as local too; the AI does not.
bool Player::IsLocal() const { return mControllerType == kControllerPad || mControllerType == kControllerNone; }

int32_t Player::GetPadPort() {
  if (mControllerType != kControllerPad || mpDriver == nullptr) return -1;
  // The cast holds because Init sets the controller type and makes the matching driver together.
  // The first binding's port stands for the whole block.
  return static_cast<int32_t>(static_cast<PadDriver*>(mpDriver)->GetBindings().mEntries[0].mPort);
}

int32_t Player::GetRiderIndex() const {
  // A selection without a rider would give -2 and index the 16-entry
  // tables before their start.
  const int32_t index = mSelectionRiderIndex - 1;
  // The selection counts from 1: 3 gives index 2, and 0 gives kRiderIndexNone.
  return index >= 0 ? index : kRiderIndexNone;
}

void Player::SetDrunk(uint32_t flag) {
  mbDrunk = flag;
  // The sway goes back to centre when the flag is cleared as well as when it is set.
  mSway = 0.0f;
  // A drunk player's viewport stops taking menu input while another object
  // has the focus.
  for (int32_t i = 0; i < GetSessionViewportCount(); ++i) {
    Viewport* view = GetSessionViewport(i);
    if (view != nullptr && view->GetPlayer() == this) view->mTakesUnfocusedInput = flag != 0 ? 0u : 1u;
  }
}

// The factor is an offset from the base mass: with a base of 200, x = 0.25 gives 250. Each call
// starts from mBaseTuning, so repeated calls do not build up.
void Player::ScaleVehicleTuning(float x) {
  if (mpVehicle == nullptr || mpVehicle->mpModel == nullptr || !std::isfinite(x)) return;
  const float value = (x + 1.0f) * mBaseTuning;
  mpVehicle->mpModel->mMass = value;
  // The inverse must follow each change of the mass. For 250 it is 0.004, and a mass of 0, from x
  // = -1, takes 0 instead of a division by zero.
  mpVehicle->mpModel->mInvMass = value != 0.0f ? 1.0f / value : 0.0f;
}

// Undoes any number of scalings in one call, since the base is kept apart from the model.
void Player::RestoreVehicleTuning() {
  if (mpVehicle == nullptr || mpVehicle->mpModel == nullptr) return;
  mpVehicle->mpModel->mMass = mBaseTuning;
  mpVehicle->mpModel->mInvMass = mBaseTuning != 0.0f ? 1.0f / mBaseTuning : 0.0f;
}

// Nothing gives a player a variant index (mBikeVariant stays -1, none), and
// the motorbike's handling model carries no per-variant parameters: every
// bike rides on its own parameter block, so there is nothing to point at.
void Player::ApplyBikeVariant() {}

void Player::UpdateMarker() {
  // A negative id means there is no marker; the test also keeps it from becoming a large unsigned
  // number below.
  if (mMarkerId < 0) return;
  cVector3 position(0.0f, 0.0f, 0.0f);
  cVector3 up(0.0f, 1.0f, 0.0f);
  // Without a rider the marker stays where it was.
  if (!GetRiderPose(position, up)) return;
  SetSessionMarkerPosition(static_cast<uint32_t>(mMarkerId), position);
}

void Player::StampMissionClock() { mMissionClockStamp = GetSessionLevelClock(); }
// The two stamps are independent: setting one leaves the other as it was.
void Player::StampMissionClock2() { mMissionClockStamp2 = GetSessionLevelClock(); }

void Player::AddSmashCount() {
  ++mScore;
  // The score is counted in every mission type, but only this one shows it, in the HUD's laps
  // counter.
  if (GetGameSetup().mMissionType == kMissionTypeCrashGrab) GetHudHooks().SetLapsCounter(mPlayerNumber, mScore);
}

void Player::EmptyVehicleTurbo() {
  if (mpVehicle != nullptr) mpVehicle->DrainTurbo(1.0f);
}

void Player::RefillVehicleTurbo() {
  if (mpVehicle != nullptr) mpVehicle->RefillTurbo();
}

void Player::EndCombo(int32_t trickId) {
  mCombo.EndTrick(trickId);
  // The next wheelie's balance starts without the drift this one built up.
  if (mVehicleClass != kClassMotorbike || mpVehicle == nullptr) return;
  // The cast gives null for a null model or one of another type, and the drift reset is then
  // skipped.
  if (auto* bike = dynamic_cast<SCBGroundStunts*>(mpVehicle->mpModel)) bike->ResetWheelieDrift();
}

bool Player::IgnoresGroundContact() const {
  // Without a vehicle the answer is false, even when the variant test below would hold.
  if (mpVehicle == nullptr) return false;
  return mpVehicle->IsAftertouchActive() || mBikeVariant == 16;
}

// ---- Driver ----

void Player::RunDriver(float dt, VehicleControls& controls) {
  // Without a driver the caller's controls stay untouched, so they must already hold usable
  // values.
  if (mpDriver == nullptr) return;
  // The driver works out its controls in this call, so it has to come before the words and the
  // stunt direction are read.
  mpDriver->Reset(dt);
  std::memcpy(controls.mWords, mpDriver->GetControlWords(), sizeof controls.mWords);
  controls.mAirTrickSlot = mpDriver->GetStuntDirection();
}

void Player::SnapshotDriver() {
  if (mpDriver != nullptr) mpDriver->SnapshotPrevious();
}

// ---- Events ----

void Player::Fire(int32_t eventId, uint32_t value) {
  mEvents.Fire(eventId, static_cast<uint32_t>(mPlayerNumber), value);
}

// The vehicle, the rider and the pedestrians raise their events by id; each
// goes out through its own operation, which fixes the value it carries.
void Player::FireEvent(int32_t event, int32_t value) {
  const uint32_t word = static_cast<uint32_t>(value);
  // Events with an operation that takes no argument lose the value given here: kTurboLow goes out
  // with 0, and kRotation with the combo's degrees. Ids without a case carry it unchanged.
  switch (event) {
    case PlayerEvents::kTurboEmpty: FireTurboEmpty(); return;
    case PlayerEvents::kTurboLow: FireTurboLow(); return;
    case PlayerEvents::kGroundStateE: FireGroundStateE(); return;
    case PlayerEvents::kAftertouchSwitched: FireAftertouchSwitched(word); return;
    case PlayerEvents::kGroundMoveHeld: FireGroundMoveHeld(); return;
    case PlayerEvents::kBailPoseIntoPed: FireBailPoseIntoPed(); return;
    case PlayerEvents::kGroundStateC: FireGroundStateC(); return;
    case PlayerEvents::kGroundStateA: FireGroundStateA(); return;
    case PlayerEvents::kGroundStateD: FireGroundStateD(); return;
    case PlayerEvents::kPowerslide: FirePowerslide(word); return;
    case PlayerEvents::kRotation: FireRotation(); return;
    case PlayerEvents::kRiderPose: FireRiderPose(); return;
    default: Fire(event, word); return;
  }
}

int32_t Player::FireTransferFound(uint32_t transferId) {
  Fire(PlayerEvents::kTransferFound, transferId);
  return 0;
}
int32_t Player::FireBailTargetHit(uint32_t targetId) {
  Fire(PlayerEvents::kBailTargetHit, targetId);
  return 0;
}
int32_t Player::FireBloodMark(float length) {
  // A NaN or infinite length is sent as 0, as neither may be converted to an integer.
  const float truncated = std::isfinite(length) ? std::trunc(length) : 0.0f;
  // The upper bound is the largest float below 2^31; 2147483647 would round up to 2^31 and
  // overflow the conversion.
  const float bounded = Clamp(truncated, -2147483648.0f, 2147483520.0f);
  // A negative length goes out in two's complement: -3.7 is cut to -3 and sent as 4294967293.
  Fire(PlayerEvents::kBloodMark, static_cast<uint32_t>(static_cast<int32_t>(bounded)));
  return 0;
}
int32_t Player::FireDeportationGift(uint32_t giftId) {
  Fire(PlayerEvents::kDeportationGift, giftId);
  return 0;
}
int32_t Player::FireBailPoseIntoPed() {
  Fire(PlayerEvents::kBailPoseIntoPed, 0);
  return 0;
}
int32_t Player::FireRotation() {
  const int32_t degrees = mCombo.mRotationDegrees;
  Fire(PlayerEvents::kRotation, static_cast<uint32_t>(degrees));
  // Cleared after the event has gone out, so listeners called during it can still read the degrees
  // from the combo, and a second event without new rotation carries 0.
  mCombo.mRotationDegrees = 0;
  return 0;
}
int32_t Player::FireRiderPose() {
  Fire(PlayerEvents::kRiderPose, 0);
  return 0;
}
int32_t Player::FireTurboEmpty() {
  Fire(PlayerEvents::kTurboEmpty, 0);
  return 0;
}
int32_t Player::FireTurboLow() {
  Fire(PlayerEvents::kTurboLow, 0);
  return 0;
}
int32_t Player::FireGroundStateE() {
  Fire(PlayerEvents::kGroundStateE, 0);
  return 0;
}
int32_t Player::FireAftertouchSwitched(uint32_t on) {
  Fire(PlayerEvents::kAftertouchSwitched, on);
  return 0;
}
int32_t Player::FireGroundMoveHeld() {
  Fire(PlayerEvents::kGroundMoveHeld, 0);
  return 0;
}
int32_t Player::FireGroundStateC() {
  Fire(PlayerEvents::kGroundStateC, 0);
  return 0;
}
int32_t Player::FireGroundStateA() {
  Fire(PlayerEvents::kGroundStateA, 0);
  return 0;
}
int32_t Player::FireGroundStateD() {
  Fire(PlayerEvents::kGroundStateD, 0);
  return 0;
}
int32_t Player::FirePowerslide(uint32_t scored) {
  Fire(PlayerEvents::kPowerslide, scored);
  return 0;
}

bool PlayerVehiclePosition(const Player* player, cVector3* position) {
  // On each false return the caller's position is left as it was.
  if (player == nullptr || position == nullptr) return false;
  const Vehicle* vehicle = player->GetVehicle();
  if (vehicle == nullptr || vehicle->mpModel == nullptr) return false;
  *position = vehicle->mpModel->mPosition;
  return true;
}
