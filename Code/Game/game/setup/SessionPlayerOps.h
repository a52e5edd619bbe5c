// SessionPlayerOps: what the session asks of the players (making,
// stepping and destroying them), declared here so that the player code
// below the session can answer it.
//
// Rules:
// - The player code installs it at start-up; the default makes no players
//   and says so once, for test hosts.
// - Main thread only.
#pragma once

#include <cstdint>

class Player;
class PlayerEventListener;
struct PlayerSelection;
struct cMatrix33;
struct cVector3;

class SessionPlayerOps {
 public:
  virtual ~SessionPlayerOps();
  // Player::Init in a new player of the slot (vehicle, rider and driver
  // from the selection at the pose); null when none was made.
  virtual Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3& position,
                         const cMatrix33& rotation);
  // Gives the player a new vehicle of the name and class at the pose.
  virtual void ChangeVehicle(Player* player, const char* vehicleName, uint32_t vehicleClass, const cVector3& position,
                             const cMatrix33& rotation);
  virtual void Destroy(Player* player);
  virtual void SetRespotPoint(Player* player, const cVector3& position, const cMatrix33& rotation);
  virtual void SetRiderIndex(Player* player, int32_t riderIndex);
  virtual void SetRegionCellCount(Player* player, int32_t cellCount);
  // Player::Update, seconds.
  virtual void Update(Player* player, float dt);
  // The pose of the player's current vehicle; false without one.
  virtual bool GetVehiclePose(Player* player, cVector3* position, cMatrix33* rotation);
  virtual void SetVehicleFrozen(Player* player, bool frozen);
  // The rider's animation manager's point action: 0 when it accepts.
  virtual int32_t StartRiderActionAt(Player* player, const cVector3& point);
  virtual void EndRiderAction(Player* player);
  virtual bool AddEventListener(Player* player, int32_t eventId, PlayerEventListener* listener);
  virtual void RemoveEventListener(Player* player, int32_t eventId, PlayerEventListener* listener);
};
void SetSessionPlayerOps(SessionPlayerOps* ops);
SessionPlayerOps& GetSessionPlayerOps();
