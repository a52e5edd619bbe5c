// The session's side of the AI racers: their players, vehicles and race
// trackers, the race record's clock and laps, the script's catch-up
// settings and the crash tweak.
#include "core/shell/Shell.h"
#include "game/ai/AIDriverBrain.h"
#include "game/controls/Controls.h"
#include "game/race/Race.h"
#include "game/setup/Setup.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Vehicle.h"

namespace {

// Answers the AI racers' questions about the session and carries out their respots and boosts. It
// keeps no state of its own: each call reads the live players, race record or tweaks again. Calls
// that take a racer's slot go through PlayerOf, which turns a slot outside the session's range
// into null, and a null player ends in a false return or in nothing done.
Player* PlayerOf(int32_t slot) { return slot >= 0 && slot < kSessionMaxPlayers ? GetSessionPlayer(slot) : nullptr; }

class SessionServices final : public AIRaceServices {
 public:
  int32_t GetHumanCount() override { return GetSessionLocalPlayerCount(); }
  int32_t GetOtherCount() override { return GetSessionAIPlayerCount(); }
  bool GetRacer(int32_t slot, AIRacerState* out) override {
    Player* player = PlayerOf(slot);
    // On false the caller's struct stays as it was. Past this point it is reset first, so a racer
    // without a vehicle, tracker or driver reports defaults and not the values of an earlier slot.
    if (player == nullptr) return false;
    *out = AIRacerState();
    out->mControllerType = player->mControllerType;
    out->mVehicleClass = player->mVehicleClass;
    out->mRiderIndex = player->GetRiderId();
    if (Vehicle* vehicle = player->GetVehicle()) {
      out->mPosition = vehicle->GetPosition();
      out->mOrientation = vehicle->GetOrientation();
      if (const cPhysicsBody* body = vehicle->GetBody()) out->mVelocity = body->mLinearVelocity;
      const int32_t wheels = vehicle->GetNumWheels();
      for (int32_t wheel = 0; wheel < wheels; ++wheel) out->mWheelsOnGround += vehicle->IsWheelOnGround(wheel) ? 1 : 0;
      const cPhysicalObject* model = vehicle->GetHandlingModel();
      // A vehicle without a handling model counts as not crashed.
      out->mbCrashed = model != nullptr && model->mbCrashed != 0;
    }
    if (const RaceTracker* tracker = player->mpRaceTracker) {
      out->mTrackerState = tracker->mState;
      out->mLap = tracker->mLap;
      out->mPlace = tracker->mPosition;
    }
    Driver* driver = player->GetDriver();
    // A pad driver keeps the base GetBrain, so a player on a pad reports a null brain.
    out->mpBrain = driver != nullptr ? driver->GetBrain() : nullptr;
    return true;
  }
  float GetRaceClock() override {
    const RaceRecord* record = GetRaceRecord();
    return record != nullptr ? record->mClock : 0.0f;
  }
  int32_t GetLapCount() override {
    const RaceRecord* record = GetRaceRecord();
    // Without a race record the race counts as one lap, not zero.
    return record != nullptr ? record->mLapCount : 1;
  }
  void CountRespot(int32_t slot) override {
    Player* player = PlayerOf(slot);
    RaceTracker* tracker = player != nullptr ? player->mpRaceTracker : nullptr;
    // The respot goes uncounted when the player, its tracker or its current lap record is missing.
    if (LapRecord* lap = tracker != nullptr ? tracker->GetCurrentLapRecord() : nullptr) ++lap->mCounter;
  }
  void RequestRespot(int32_t slot) override {
    if (Player* player = PlayerOf(slot)) player->Crash().RequestRespot();
  }
  void RespotAt(int32_t slot, const cVector3& position, const cMatrix33& orientation) override {
    Player* player = PlayerOf(slot);
    if (player == nullptr) return;
    Vehicle* vehicle = player->GetVehicle();
    if (vehicle == nullptr) {
      // With no vehicle there is nothing to hold the pose, so it is dropped and an ordinary respot
      // is requested.
      player->Crash().RequestRespot();
      return;
    }
    // The pose as it stands for this respot only: the level's respot
    // points and areas keep choosing for the racer's later respots.
    const uint32_t fixed = vehicle->mbFixedRespot;
    vehicle->SetRespotPoint(position, orientation);
    // The flag must be up while the request runs. The saved value goes back afterwards, so a
    // vehicle that already had a fixed respot keeps it. The point itself is not put back.
    vehicle->mbFixedRespot = 1;
    player->Crash().RequestRespot();
    vehicle->mbFixedRespot = fixed;
  }
  void ApplyBoostImpulse(int32_t slot, float strength) override {
    Player* player = PlayerOf(slot);
    if (Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr) vehicle->ApplyBoostImpulse(strength);
  }
  float GetSetting(int32_t setting) override { return GetSessionAISetting(setting); }
  float GetMinCrashRespotTime() override { return GetGlobalTweaks().mMinCrashRespotTime; }
};

SessionServices gSessionServices;

}  // namespace

AIRaceServices& SessionAIRaceServices() { return gSessionServices; }
