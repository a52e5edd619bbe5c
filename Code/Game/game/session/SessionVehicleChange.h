// SessionVehicleChange: the change of player 1's vehicle from the pause
// menu or a marker: the request, the fade out, the new vehicle at the old
// pose (or the stored one) behind the loader page, and the fade back in.
// The session owns one (GameSession::VehicleChange()).
//
// Rules:
// - Kind 1 is the player's own vehicle from the game setup; a request for
//   the kind already ridden does nothing.
// - Without a HUD to fade the fade counts as done at once.
// - A map entity waiting for the change's end is told once it is done.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class GameSession;

class SessionVehicleChange {
 public:
  static constexpr int32_t kVehicleKindCount = 11;
  // The follow-up action of the vehicle change's fade.
  static constexpr int32_t kFadeActionVehicleChange = 2;

  explicit SessionVehicleChange(GameSession& session) : mSession(session) {}
  SessionVehicleChange(const SessionVehicleChange&) = delete;
  SessionVehicleChange& operator=(const SessionVehicleChange&) = delete;

  void RequestVehicleChange(uint32_t kind, bool useStoredPlacement);
  void RequestVehicleChangeAt(uint32_t kind, const cVector3& position, const cMatrix33& rotation);
  // Every in-game frame.
  void UpdateVehicleChange();
  uint32_t GetCurrentVehicleKind() const { return mVehicleKind; }
  bool CanChangeVehicle() const;
  void OnChangeFadeDone();
  bool IsVehicleChangeBusy() const { return mChangeBusy != 0; }
  // Kept only when no other entity waits.
  void SetPendingEntityId(int32_t id);
  // A level's start: the player's own vehicle at the origin, no change
  // under way; busy and the waiting entity are left to the mission script.
  void Reset();
  void ClearBusy() { mChangeBusy = 0; }
  void ClearPendingEntity() { mPendingEntityId = -1; }

 private:
  GameSession& mSession;
  uint32_t mVehicleKind = 1;
  uint32_t mUseStoredPlacement = 0;
  int32_t mPendingEntityId = -1;
  cVector3 mStoredPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mStoredRotation = kMatrix33Identity;
  uint32_t mChangeReady = 0;
  uint32_t mChangeStart = 0;
  uint32_t mChangeBusy = 0;
};
