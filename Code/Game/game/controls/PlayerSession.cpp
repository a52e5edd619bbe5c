// The players' side of the session and the hooks below (PlayerSession.h).
#include "game/controls/PlayerSession.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/Ragdoll.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "game/controls/ControllerPortManager.h"
#include "game/controls/Driver.h"
#include "game/controls/PadManager.h"
#include "game/controls/Player.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "vehicles/Atv.h"
#include "vehicles/Car.h"
#include "vehicles/Kart.h"
#include "vehicles/Motorbike.h"
#include "vehicles/Rider.h"
#include "vehicles/Trike.h"
#include "vehicles/Vehicle.h"
#include "vehicles/Voviv.h"
#include "world/WorldHooks.h"

namespace {

// Connects the session, world, sound, ragdoll and modal-box layers to the Player objects.
// PlayerOps makes, steps and destroys players for the session, while SlotPlayerHooks answers
// questions put by slot number, resolving the slot through SlotPlayer first. InstallPlayerServices
// hands both objects, the vehicle makers and the callbacks to those layers. The functions after it
// read the pads through the game setup's ports, switch rumble and read the driver's slow-motion
// actions.
constexpr uint32_t kStartCode = 0x80000002u;
constexpr uint32_t kTaskListCode = 0x80000001u;
constexpr int32_t kActionSlower = 25;
constexpr int32_t kActionFaster = 26;

// The range test comes before the session lookup, so a hook may be given a slot such as -1.
// Callers have to handle null.
Player* SlotPlayer(int32_t slot) { return slot >= 0 && slot < kSessionMaxPlayers ? GetSessionPlayer(slot) : nullptr; }

// Holds no state: each call names the Player it works on, and a null player turns into no action
// or a false answer.
class PlayerOps : public SessionPlayerOps {
 public:
  // The caller owns the new player and gives it back through Destroy. Null means that the
  // allocation failed; Init and AddRider report nothing back here.
  Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3& position,
                 const cMatrix33& rotation) override {
    Player* player = new (std::nothrow) Player();
    if (player == nullptr) {
      DebugPrintf("Player: no memory for the player of slot %d\n", static_cast<int>(slot));
      return nullptr;
    }
    player->Init(selection.GetVehicleName(), static_cast<int32_t>(selection.mVehicleClass),
                 static_cast<int32_t>(selection.mControllerType), static_cast<int32_t>(selection.mPort), slot, position,
                 rotation);
    // No rider is added without a character name, which is why the rider hooks below test GetRider
    // as well as the player.
    if (selection.GetCharacterName() != nullptr) player->AddRider(selection.GetCharacterName());
    return player;
  }
  void ChangeVehicle(Player* player, const char* vehicleName, uint32_t vehicleClass, const cVector3& position,
                     const cMatrix33& rotation) override {
    if (player != nullptr) player->ChangeVehicle(vehicleName, static_cast<int32_t>(vehicleClass), position, rotation);
  }
  // Pairs with the new in Create; deleting null does nothing.
  void Destroy(Player* player) override { delete player; }
  void SetRespotPoint(Player* player, const cVector3& position, const cMatrix33& rotation) override {
    // The respot point goes to the vehicle, not the player, so without a vehicle the call is
    // dropped.
    if (player != nullptr && player->GetVehicle() != nullptr) player->GetVehicle()->SetRespotPoint(position, rotation);
  }
  void SetRiderIndex(Player* player, int32_t riderIndex) override {
    if (player != nullptr) player->SetRiderIndex(riderIndex);
  }
  void SetRegionCellCount(Player* player, int32_t cellCount) override {
    if (player != nullptr) player->Combo().AllocAreaCounters(cellCount);
  }
  void Update(Player* player, float dt) override {
    if (player != nullptr) player->Update(dt);
  }
  // Reads the pose straight from the vehicle's model. Either output may be null when the caller
  // needs just the other one, and on false neither is written.
  bool GetVehiclePose(Player* player, cVector3* position, cMatrix33* rotation) override {
    const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
    if (vehicle == nullptr || vehicle->mpModel == nullptr) return false;
    if (position != nullptr) *position = vehicle->mpModel->mPosition;
    if (rotation != nullptr) *rotation = vehicle->mpModel->mRotation;
    return true;
  }
  bool AddEventListener(Player* player, int32_t eventId, PlayerEventListener* listener) override {
    // False for a null player tells the caller that nothing was registered; otherwise the answer
    // is AddListener's own.
    return player != nullptr && player->AddListener(eventId, listener);
  }
  void RemoveEventListener(Player* player, int32_t eventId, PlayerEventListener* listener) override {
    if (player != nullptr) player->RemoveListener(eventId, listener);
  }
};

// Each call looks its player up afresh and keeps no pointer, so a player replaced between two
// calls is not reached through a stale one.
class SlotPlayerHooks : public PlayerHooks {
 public:
  int32_t GetControllerType(int32_t slot) override {
    const Player* player = SlotPlayer(slot);
    return player != nullptr ? player->mControllerType : kControllerNone;
  }
  // An empty slot reads as kControllerNone and so counts as not human.
  bool IsHuman(int32_t slot) override { return GetControllerType(slot) == kControllerPad; }
  cPhysicsBody* GetVehicleBody(int32_t slot) override {
    const Player* player = SlotPlayer(slot);
    return player != nullptr && player->GetVehicle() != nullptr ? player->GetVehicle()->mpModel : nullptr;
  }
  bool GetVehiclePosition(int32_t slot, cVector3* position) override {
    // The slot's player is passed on untested, null included. The sound hooks use the same
    // function, so both sides read the position alike.
    return PlayerVehiclePosition(SlotPlayer(slot), position);
  }
  // A thrown rider's part: whose ragdoll hit a smasher.
  bool OwnsRagdollBody(int32_t slot, const cPhysicsBody* body) override {
    const Player* player = SlotPlayer(slot);
    const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
    // The parts count only while ragdoll mode is on; outside it a matching address is not taken as
    // a hit.
    if (body == nullptr || rider == nullptr || !rider->IsRagdollMode()) return false;
    // The match is by address, so body has to be the part itself and not a copy of it.
    for (const JigRagdollPart& part : rider->mRagdoll.mParts)
      if (static_cast<const cPhysicsBody*>(&part) == body) return true;
    return false;
  }
  bool IsAirborne(int32_t slot) override {
    const Player* player = SlotPlayer(slot);
    // The flag is the combo's own in-air state, not a ground test made on the vehicle here.
    return player != nullptr && player->Combo().mbInAir != 0;
  }
  void AddComboScore(int32_t slot, int32_t kind, int32_t text, int32_t points) override {
    if (Player* player = SlotPlayer(slot)) player->AddComboScore(kind, text, points);
  }
  void AddSmashCount(int32_t slot) override {
    if (Player* player = SlotPlayer(slot)) player->AddSmashCount();
  }
  bool IsVehicleCrashed(int32_t slot) override {
    const Player* player = SlotPlayer(slot);
    const Vehicle* vehicle = player != nullptr ? player->GetVehicle() : nullptr;
    // The crash flag sits on the vehicle's model, so a player without a vehicle or model reads as
    // not crashed.
    return vehicle != nullptr && vehicle->mpModel != nullptr && vehicle->mpModel->mbCrashed != 0;
  }
  bool GetRiderPosition(int32_t slot, cVector3* position) override {
    Player* player = SlotPlayer(slot);
    cVector3 up;
    // GetRiderPose also needs somewhere to put the up vector, which is thrown away. The position
    // pointer is dereferenced without a test, so it must not be null once the slot has a rider.
    return player != nullptr && player->GetRider() != nullptr && player->GetRiderPose(*position, up);
  }
  void AddZFPoints(int32_t slot, int32_t points) override {
    if (Player* player = SlotPlayer(slot)) player->Combo().AddZFPoints(points);
  }
  void AddBailMultiplier(int32_t slot) override {
    if (Player* player = SlotPlayer(slot)) player->Combo().AddBailMultiplier();
  }
  bool IsRiderInSpecialAnimState(int32_t slot) override {
    const Player* player = SlotPlayer(slot);
    return player != nullptr && player->GetRider() != nullptr && player->GetRider()->IsInSpecialAnimState();
  }
  int32_t GetStateWord(int32_t slot) override {
    Player* player = SlotPlayer(slot);
    // A caller cannot tell an empty slot from a player whose state word is 0.
    return player != nullptr ? player->GetStateWord() : 0;
  }
  void FireBailPoseIntoPedestrian(int32_t slot) override {
    if (Player* player = SlotPlayer(slot)) player->FireBailPoseIntoPed();
  }
  // Takes the first ragdoll part as the rider's place. On false the position is left as it was;
  // unlike in GetVehiclePose, the pointer must not be null.
  bool GetRiderRagdollPosition(int32_t slot, cVector3* position) override {
    const Player* player = SlotPlayer(slot);
    const Rider* rider = player != nullptr ? player->GetRider() : nullptr;
    if (rider == nullptr || !rider->IsRagdollMode()) return false;
    *position = rider->mRagdoll.mParts[0].mPosition;
    return true;
  }
};

// These free functions fetch the port manager on each call, so the modal hooks carry no pointer to
// it.
void ModalPortsUpdate(float dt) { ControllerPortManager::Get().Update(dt); }
void ModalPortsStopVibration(int32_t port) { ControllerPortManager::Get().StopVibration(port); }
uint32_t ModalPortsActiveMask() { return ControllerPortManager::Get().GetActiveMask(); }
int32_t ModalFirstPadPort() {
  Player* player = SlotPlayer(0);
  return player != nullptr ? player->GetPadPort() : -1;
}

// The six makers from here on share one signature, so that each can be registered for a vehicle
// class; they pass the player's address on to the matching Make function.
Vehicle* MakeBikeForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                           const cMatrix33& orientation) {
  return MakeMotorbike(&player, playerNumber, vehicleName, position, orientation);
}

Vehicle* MakeAtvForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                          const cMatrix33& orientation) {
  return MakeAtv(&player, playerNumber, vehicleName, position, orientation);
}

Vehicle* MakeTrikeForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                            const cMatrix33& orientation) {
  return MakeTrike(&player, playerNumber, vehicleName, position, orientation);
}

Vehicle* MakeCarForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                          const cMatrix33& orientation) {
  return MakeCar(&player, playerNumber, vehicleName, position, orientation);
}

Vehicle* MakeKartForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                           const cMatrix33& orientation) {
  return MakeKart(&player, playerNumber, vehicleName, position, orientation);
}

Vehicle* MakeVovivForPlayer(Player& player, uint8_t playerNumber, const char* vehicleName, const cVector3& position,
                            const cMatrix33& orientation) {
  return MakeVoviv(&player, playerNumber, vehicleName, position, orientation);
}

int32_t FirstPlayerInjurySeverity() {
  const Player* player = SlotPlayer(0);
  return player != nullptr ? player->Crash().GetInjurySeverity() : 0;
}

// Both are installed by address, so they must outlive every call made through the hooks; at
// namespace scope they last as long as the program.
PlayerOps gPlayerOps;
SlotPlayerHooks gPlayerHooks;

// A bone of a bailing rider broke: its sound, recorded for the replay.
void PlayBoneBreak(const cVector3& position) {
  DebugTrace("Rider: a bone broke at (%.1f, %.1f, %.1f)\n", static_cast<double>(position.x),
             static_cast<double>(position.y), static_cast<double>(position.z));
  // With no sound system the break is traced but stays silent.
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PlayRiderBone(position);
}

}  // namespace

// A vehicle class gets its maker from its own line here, so a new class needs one added.
void InstallPlayerServices() {
  SetSessionPlayerOps(&gPlayerOps);
  SetPlayerHooks(&gPlayerHooks);
  SetPlayerVehicleMaker(Player::kClassMotorbike, MakeBikeForPlayer);
  SetPlayerVehicleMaker(Player::kClassATV, MakeAtvForPlayer);
  SetPlayerVehicleMaker(Player::kClassTrike, MakeTrikeForPlayer);
  SetPlayerVehicleMaker(Player::kClassCar, MakeCarForPlayer);
  // Bonus cars are built by the same maker as cars; just the class they are registered under
  // differs.
  SetPlayerVehicleMaker(Player::kClassBonusCar, MakeCarForPlayer);
  SetPlayerVehicleMaker(Player::kClassKart, MakeKartForPlayer);
  SetPlayerVehicleMaker(Player::kClassVoviv, MakeVovivForPlayer);
  SoundPlayerHooks sound;
  sound.vehiclePosition = PlayerVehiclePosition;
  sound.firstPlayerInjurySeverity = FirstPlayerInjurySeverity;
  SetSoundPlayerHooks(&sound);
  SetRagdollBoneSoundHook(&PlayBoneBreak);
  // Starts from the hooks already set and replaces the four port entries, so the other entries
  // keep their values when the whole set is written back.
  ModalHooks modal = GetModalHooks();
  modal.updatePorts = ModalPortsUpdate;
  modal.stopVibration = ModalPortsStopVibration;
  modal.activePortMask = ModalPortsActiveMask;
  modal.firstPlayerPadPort = ModalFirstPadPort;
  SetModalHooks(&modal);
}

void SetLevelRumble(bool on) {
  PadManager* pads = GetPadManager();
  const GameDataManager* data = GetGameDataManager();
  // With the vibration option off the function leaves here, so neither the port switches nor the
  // motors are touched.
  if (pads == nullptr || data == nullptr || !data->IsVibrationEnabled()) return;
  for (uint32_t port = 0; port < static_cast<uint32_t>(PadManager::kPorts); ++port) {
    pads->EnablePortRumble(on ? 1u : 0u, {port, 0});
  }
  // Runs for on as well as off, so a level does not begin with a motor still turning from before.
  pads->StopMotorsNow();
}

int32_t FindStartPressedPort(int32_t viewportCount) {
  PadManager* pads = GetPadManager();
  if (pads == nullptr) return -1;
  const GameSetup& setup = GetGameSetup();
  // Viewport i is matched to setup entry i, and the second bound keeps a large viewport count
  // inside mSelections. If two players press start in the same poll, the lower entry wins.
  for (int32_t i = 0; i < viewportCount && i < GameSetup::kSelectionCount; ++i) {
    const uint32_t port = setup.mSelections[i].mPort;
    // The result is the port, not the viewport: with entry 0 on port 2, a press there gives 2.
    if (pads->Query({port, kStartCode}) == PadManager::kWentDown) return static_cast<int32_t>(port);
  }
  return -1;
}

bool IsTaskListButtonPressed() {
  PadManager* pads = GetPadManager();
  return pads != nullptr && pads->Query({GetGameSetup().mSelections[0].mPort, kTaskListCode}) == PadManager::kWentDown;
}

// Either output may be null to skip that action. On false both are left as they were, so the
// caller should set them beforehand.
bool GetSlowMotionControls(Player* player, float* slower, float* faster) {
  const Driver* driver = player != nullptr ? player->GetDriver() : nullptr;
  if (driver == nullptr) return false;
  if (slower != nullptr) *slower = driver->GetEdge(kActionSlower).mValue;
  if (faster != nullptr) *faster = driver->GetEdge(kActionFaster).mValue;
  return true;
}
