// The game session: slots, players, vehicles, the region grid, the splits
// and the vehicle change (see GameSession.h). The level's life is in
// GameSessionLevel.cpp, the hooks in GameSessionHooks.cpp.
#include "game/session/GameSession.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "game/controls/Controls.h"
#include "game/session/InGame.h"
#include "game/session/SessionMapEntities.h"
#include "game/setup/Setup.h"
#include "game/traffic/Traffic.h"
#include "world/ObjectList.h"
#include "world/Smasher.h"
#include "world/SmasherDefs.h"
#include "world/mapentity/MapEntities.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// Holds one hook, null until SetVehicleGoingHook installs it. It is called with the slot number
// just before CreatePlayer swaps a player's vehicle, and for each occupied slot from
// LetGoOfVehicles.
VehicleGoingHook gVehicleGoingHook = nullptr;
void VehicleGoing(int32_t slot) {
  if (gVehicleGoingHook != nullptr) gVehicleGoingHook(slot);
}

// Says once that no player operations are installed (a test host).
void NoPlayers(const char* what) {
  static bool sSaid = false;
  if (sSaid) return;
  sSaid = true;
  DebugPrintf("Game session: no player operations installed (%s); no player made\n", what);
}

SessionPlayerOps gDefaultPlayerOps;
// Never null: it starts at the do-nothing default and the setter turns null back into that
// default. That is why the code below uses GetSessionPlayerOps() without a check.
SessionPlayerOps* gpPlayerOps = &gDefaultPlayerOps;
SessionFrameOps gDefaultFrameOps;
SessionFrameOps* gpFrameOps = &gDefaultFrameOps;

// Zero-filled, so an unset script reads as an empty string. The last byte is always left for the
// terminator.
char gMissionScript[GameSession::kMissionScriptBytes] = {};

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < GameSession::kMaxPlayers; }

}  // namespace

// ---- Player and frame seams ----------------------------------------------------------------

PlayerEventListener::~PlayerEventListener() = default;

SessionPlayerOps::~SessionPlayerOps() = default;
// Returning null makes CreatePlayer leave the slot empty and the player counts unchanged.
Player* SessionPlayerOps::Create(int32_t, const PlayerSelection&, const cVector3&, const cMatrix33&) {
  NoPlayers("Player::Init");
  return nullptr;
}
void SessionPlayerOps::ChangeVehicle(Player*, const char*, uint32_t, const cVector3&, const cMatrix33&) {}
void SessionPlayerOps::Destroy(Player*) {}
void SessionPlayerOps::SetRespotPoint(Player*, const cVector3&, const cMatrix33&) {}
void SessionPlayerOps::SetRiderIndex(Player*, int32_t) {}
void SessionPlayerOps::SetRegionCellCount(Player*, int32_t) {}
void SessionPlayerOps::Update(Player*, float) {}
// The false result also means the two output arguments were left unwritten, so a caller must test
// it before reading them.
bool SessionPlayerOps::GetVehiclePose(Player*, cVector3*, cMatrix33*) { return false; }
void SessionPlayerOps::SetVehicleFrozen(Player*, bool) {}
// GameSession::StartRiderActionAt takes 0 as acceptance, so this -1 means no player is ever chosen
// through the default operations.
int32_t SessionPlayerOps::StartRiderActionAt(Player*, const cVector3&) { return -1; }
void SessionPlayerOps::EndRiderAction(Player*) {}
bool SessionPlayerOps::AddEventListener(Player*, int32_t, PlayerEventListener*) { return false; }
void SessionPlayerOps::RemoveEventListener(Player*, int32_t, PlayerEventListener*) {}

// The pointer is kept, not copied, so an installed object must outlive its installation. Pass null
// before destroying it.
void SetSessionPlayerOps(SessionPlayerOps* ops) { gpPlayerOps = ops != nullptr ? ops : &gDefaultPlayerOps; }
SessionPlayerOps& GetSessionPlayerOps() { return *gpPlayerOps; }

SessionFrameOps::~SessionFrameOps() = default;
void SessionFrameOps::SetPaused(bool) {}
void SessionFrameOps::LeaveSlowMotion() {}
void SessionFrameOps::ClearPauseMenuRequest() {}
bool SessionFrameOps::IsRestartRequested() { return false; }
void SessionFrameOps::ResetClocks() {}
bool SessionFrameOps::StartFadeOut(int32_t, int32_t) { return false; }
void SessionFrameOps::StartFadeIn(int32_t) {}
// Without an in-game state (test hosts) there is no state to request.

void SetSessionFrameOps(SessionFrameOps* ops) { gpFrameOps = ops != nullptr ? ops : &gDefaultFrameOps; }
SessionFrameOps& GetSessionFrameOps() { return *gpFrameOps; }

// ---- Mission script ------------------------------------------------------------------------

bool SetMissionScript(const char* name) {
  // Cleared before the checks, so a refused name leaves an empty script rather than the previous
  // one. The clearing also supplies the terminator, since the copy below takes only the
  // characters. The name must therefore not be the pointer that GetMissionScript returned, or it
  // would be wiped before it is read.
  std::memset(gMissionScript, 0, sizeof gMissionScript);
  if (name == nullptr) {
    DebugPrintf("SetMissionScript: no script name given\n");
    return false;
  }
  const size_t length = std::strlen(name);
  // Equality is refused too, because a name that filled the whole buffer would leave no byte for
  // the terminator.
  if (length >= sizeof gMissionScript) {
    DebugPrintf("SetMissionScript: script name of %d bytes refused (at most %d)\n", static_cast<int>(length),
                static_cast<int>(sizeof gMissionScript) - 1);
    return false;
  }
  std::memcpy(gMissionScript, name, length);
  return true;
}

// Points at the one shared buffer, so the text behind an earlier result changes with the next
// SetMissionScript.
const char* GetMissionScript() { return gMissionScript; }

// ---- Construction --------------------------------------------------------------------------

GameSession::GameSession() = default;

GameSession::~GameSession() { RemoveHooks(); }

GameSession& GetGameSession() {
  // Built on the first call and destroyed at program exit, which is when the destructor's
  // RemoveHooks runs for this object.
  static GameSession sSession;
  return sSession;
}

// ---- Players -------------------------------------------------------------------------------

void GameSession::CreatePlayer(int32_t slot, const PlayerSelection& selection, const cVector3& position,
                               const cMatrix33& rotation) {
  if (!ValidSlot(slot)) {
    DebugPrintf("CreatePlayer: slot %d refused (0 to %d)\n", static_cast<int>(slot), kMaxPlayers - 1);
    return;
  }
  SessionPlayerOps& ops = GetSessionPlayerOps();
  Player* player = mpPlayers[slot];
  const uint32_t type = selection.mControllerType;
  if (player == nullptr) {
    // Any other type, such as kControllerNone, leaves the empty slot empty without a message.
    if (type != kControllerPad && type != kControllerAI && type != kControllerNoPad) return;
    player = ops.Create(slot, selection, position, rotation);
    // Nothing has been recorded yet, so a failed creation needs no undoing and the slot can be
    // tried again.
    if (player == nullptr) return;
    mpPlayers[slot] = player;
    mPlayerControllers[slot] = type;
    AttachPendingPlayerListeners(slot, player);
    ops.SetRespotPoint(player, position, rotation);
    ops.SetRiderIndex(player, selection.mRiderIndex);
    // A count of zero means there is no grid, either not built or refused for size, and the player
    // is then told nothing.
    if (mRegionCellCount > 0) ops.SetRegionCellCount(player, mRegionCellCount);
    // Pad and no-pad players both count as local, the same split that GetLocalPlayer uses.
    if (type == kControllerAI) {
      ++mAIPlayerCount;
    } else {
      ++mLocalPlayerCount;
    }
    return;
  }
  // An occupied slot only takes a pad player's new vehicle.
  if (type != kControllerPad) return;
  // Must come before ChangeVehicle, so that the hook runs while the player still has the old
  // vehicle. The slot's stored controller type, the rider index and the player counts stay as they
  // were.
  VehicleGoing(slot);
  ops.ChangeVehicle(player, selection.GetVehicleName(), selection.mVehicleClass, position, rotation);
  ops.SetRespotPoint(player, position, rotation);
  if (mRegionCellCount > 0) ops.SetRegionCellCount(player, mRegionCellCount);
}

// True means only that the vehicle name was accepted. CreatePlayer reports nothing back, so a
// caller that needs to know whether a player exists must ask GetPlayer afterwards.
bool GameSession::Equip(int32_t slot, uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
                        const cVector3& position, const cMatrix33& rotation) {
  PlayerSelection selection;
  if (!selection.SetVehicleName(vehicleName)) return false;
  selection.mControllerType = controllerType;
  selection.mVehicleClass = vehicleClass;
  CreatePlayer(slot, selection, position, rotation);
  return true;
}

// Takes only a slot that is free, so it never changes an existing player's vehicle; with no free
// slot it returns false.
bool GameSession::CreateOfClass(uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
                                const cVector3& position, const cMatrix33& rotation) {
  const int32_t slot = FindFreeSlot();
  if (slot < 0) return false;
  return Equip(slot, vehicleClass, vehicleName, controllerType, position, rotation);
}

// Unlike CreateOfClass, the slot may be occupied, and a pad type then changes that player's
// vehicle. A negative slot is refused without a message, so the -1 of a failed slot search can be
// passed straight in.
bool GameSession::AssignOfClass(uint32_t vehicleClass, int32_t slot, const char* vehicleName, uint32_t controllerType,
                                const cVector3& position, const cMatrix33& rotation) {
  if (slot < 0) return false;
  if (slot >= kMaxPlayers) {
    DebugPrintf("Assign: slot %d refused (0 to %d)\n", static_cast<int>(slot), kMaxPlayers - 1);
    return false;
  }
  return Equip(slot, vehicleClass, vehicleName, controllerType, position, rotation);
}

// The five Create and five Assign functions differ only in the vehicle class they pass on.
bool GameSession::CreateTrike(const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return CreateOfClass(kVehicleClassTrike, name, type, p, r);
}
bool GameSession::CreateCar(const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return CreateOfClass(kVehicleClassCar, name, type, p, r);
}
bool GameSession::CreateKart(const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return CreateOfClass(kVehicleClassKart, name, type, p, r);
}
bool GameSession::CreateATV(const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return CreateOfClass(kVehicleClassATV, name, type, p, r);
}
bool GameSession::CreateBike(const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return CreateOfClass(kVehicleClassMotorbike, name, type, p, r);
}
bool GameSession::AssignTrike(int32_t slot, const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return AssignOfClass(kVehicleClassTrike, slot, name, type, p, r);
}
bool GameSession::AssignCar(int32_t slot, const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return AssignOfClass(kVehicleClassCar, slot, name, type, p, r);
}
bool GameSession::AssignKart(int32_t slot, const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return AssignOfClass(kVehicleClassKart, slot, name, type, p, r);
}
bool GameSession::AssignATV(int32_t slot, const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return AssignOfClass(kVehicleClassATV, slot, name, type, p, r);
}
bool GameSession::AssignBike(int32_t slot, const char* name, uint32_t type, const cVector3& p, const cMatrix33& r) {
  return AssignOfClass(kVehicleClassMotorbike, slot, name, type, p, r);
}

// Finds a slot that the setup marks as local but that has no player yet, or -1.
int32_t GameSession::FindFreeLocalSlot() const {
  const GameSetup& setup = GetGameSetup();
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (setup.mSelections[slot].IsLocal() && mpPlayers[slot] == nullptr) return slot;
  }
  return -1;
}

// Both tests are needed. Creating a player here does not write the setup, so a slot just filled
// still reads kControllerNone there, and only the player pointer stops it from being handed out
// twice.
int32_t GameSession::FindFreeSlot() const {
  const GameSetup& setup = GetGameSetup();
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (setup.mSelections[slot].mControllerType == kControllerNone && mpPlayers[slot] == nullptr) return slot;
  }
  return -1;
}

Player* GameSession::GetPlayer(int32_t slot) const { return ValidSlot(slot) ? mpPlayers[slot] : nullptr; }

// An empty slot answers kControllerNone whatever type is stored for it, so callers need no
// separate check for a player.
uint32_t GameSession::GetControllerType(int32_t slot) const {
  return ValidSlot(slot) && mpPlayers[slot] != nullptr ? mPlayerControllers[slot] : kControllerNone;
}

// Here n counts local players from zero, not slots. With pad, AI and no-pad players in slots 0 to
// 2, n = 1 drops to 0 at slot 0, skips slot 1 and returns slot 2's player. A negative n, or one
// past the last local player, gives null.
Player* GameSession::GetLocalPlayer(int32_t n) const {
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    const uint32_t type = GetControllerType(slot);
    if (type != kControllerPad && type != kControllerNoPad) continue;
    if (n-- == 0) return mpPlayers[slot];
  }
  return nullptr;
}

void GameSession::SetVehiclesFrozen(bool frozen) {
  for (Player* player : mpPlayers) {
    if (player != nullptr) GetSessionPlayerOps().SetVehicleFrozen(player, frozen);
  }
}

// Asks the players in slot order and stops at the first that answers 0, so at most one rider takes
// the action. Keep the returned slot: it is the number EndRiderAction expects, and that function
// ignores a -1.
int32_t GameSession::StartRiderActionAt(const cVector3& point) {
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (mpPlayers[slot] != nullptr && GetSessionPlayerOps().StartRiderActionAt(mpPlayers[slot], point) == 0) {
      return slot;
    }
  }
  return -1;
}

void GameSession::EndRiderAction(int32_t playerNumber) {
  if (ValidSlot(playerNumber) && mpPlayers[playerNumber] != nullptr) {
    GetSessionPlayerOps().EndRiderAction(mpPlayers[playerNumber]);
  }
}

void SetVehicleGoingHook(VehicleGoingHook hook) { gVehicleGoingHook = hook; }

// Only announces; players and vehicles stay in place. DeletePlayers does not call the hook itself,
// so whoever relies on the notice needs this call first.
void GameSession::LetGoOfVehicles() {
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot)
    if (mpPlayers[slot] != nullptr) VehicleGoing(slot);
}

void GameSession::DeletePlayers() {
  for (Player*& player : mpPlayers) {
    // The slot still holds the player while Destroy runs and is cleared only afterwards.
    if (player != nullptr) GetSessionPlayerOps().Destroy(player);
    player = nullptr;
  }
  std::memset(mPlayerControllers, 0, sizeof mPlayerControllers);
  mLocalPlayerCount = 0;
  mAIPlayerCount = 0;
}

// ---- Region grid ---------------------------------------------------------------------------

void GameSession::BuildRegionGrid(const float bounds[6]) {
  // The array is minimum x, y, z followed by maximum x, y, z. The grid is flat, so the two y
  // values play no part in it.
  std::memcpy(mRegionBounds, bounds, sizeof mRegionBounds);
  const float width = bounds[3] - bounds[0];
  const float depth = bounds[5] - bounds[2];
  // Zeroed before the test, so a refused level does not keep the previous level's grid. The
  // comparisons below are negated on purpose: a NaN fails every comparison and so ends in the
  // early return.
  mRegionCellsX = 0;
  mRegionCellsZ = 0;
  mRegionCellCount = 0;
  mRegionCellWidth = 0.0f;
  mRegionCellDepth = 0.0f;
  // A level under one cell in either direction (or with bounds that are
  // not numbers) has no cells: never a division by zero.
  if (!(width >= kRegionCellSize) || !(depth >= kRegionCellSize) || !std::isfinite(width) || !std::isfinite(depth)) {
    return;
  }
  // The cast rounds down, and the leftover is then spread over the cells. A width of 3.5 cell
  // sizes gives 3 cells of about 1.17 sizes each, so a cell is never narrower than
  // kRegionCellSize.
  mRegionCellsX = static_cast<int32_t>(width / kRegionCellSize);
  mRegionCellsZ = static_cast<int32_t>(depth / kRegionCellSize);
  mRegionCellCount = mRegionCellsX * mRegionCellsZ;
  mRegionCellWidth = width / static_cast<float>(mRegionCellsX);
  mRegionCellDepth = depth / static_cast<float>(mRegionCellsZ);
}

// Writes the cell holding the point first, then up to three neighbours on the sides the point is
// nearest to, and returns how many were written: 4 inside the grid, 2 along an edge, 1 in a
// corner. Outside the bounds, or without a grid, it returns 0 and leaves the array untouched.
// Height is ignored.
int32_t GameSession::GetRegionCells(const cVector3& position, int32_t cells[4]) const {
  if (mRegionCellCount <= 0) return 0;
  const float minX = mRegionBounds[0];
  const float minZ = mRegionBounds[2];
  if (!(position.x >= minX && position.x <= mRegionBounds[3] && position.z >= minZ && position.z <= mRegionBounds[5])) {
    return 0;
  }
  const float offsetX = position.x - minX;
  const float offsetZ = position.z - minZ;
  // Offsets cannot be negative after the bounds test, so rounding toward zero gives the right
  // cell.
  int32_t ix = static_cast<int32_t>(offsetX / mRegionCellWidth);
  int32_t iz = static_cast<int32_t>(offsetZ / mRegionCellDepth);
  // The bounds are inclusive: a point on the far edge is in the last cell.
  if (ix >= mRegionCellsX) ix = mRegionCellsX - 1;
  if (iz >= mRegionCellsZ) iz = mRegionCellsZ - 1;
  int32_t count = 0;
  cells[count++] = iz * mRegionCellsX + ix;
  // The half of the cell that holds the point decides the side. With cells 10 wide, an offset of
  // 23 is cell 2 with 3 left over, under 5, so the neighbour is column 1; exactly half goes to the
  // higher side.
  const int32_t dx = offsetX - static_cast<float>(ix) * mRegionCellWidth < 0.5f * mRegionCellWidth ? -1 : 1;
  const int32_t dz = offsetZ - static_cast<float>(iz) * mRegionCellDepth < 0.5f * mRegionCellDepth ? -1 : 1;
  const bool zInside = iz + dz >= 0 && iz + dz < mRegionCellsZ;
  if (ix + dx >= 0 && ix + dx < mRegionCellsX) {
    // Cells are numbered row by row along x. In a grid 4 wide and 3 deep, a point in column 1, row
    // 1 that leans to lower x and higher z gives 5, 4, 8, 9.
    cells[count++] = iz * mRegionCellsX + ix + dx;
    if (zInside) cells[count++] = (iz + dz) * mRegionCellsX + ix + dx;
    if (iz + dz < 0) return count;
  }
  if (zInside) cells[count++] = (iz + dz) * mRegionCellsX + ix;
  return count;
}

// ---- Level values --------------------------------------------------------------------------

void GameSession::ExitToFrontEnd(bool withResults) {
  // Set even when there is no in-game state, before any of the returns below.
  mGameLeft = 1;
  cInGame* game = GetInGame();
  if (game == nullptr) return;
  // When LeaveWithResults returns true, the plain route to the front end is skipped; when it
  // returns false, the game leaves as if no results had been asked for.
  if (withResults && game->LeaveWithResults()) return;
  game->SetGameLeft();
  game->RequestFrontEnd();
}

void GameSession::QuitToMainMenu() {
  // Stored before the exit is requested, so the reason is already in place when the front end is
  // asked for.
  FrontEndEntryReason = kQuitEntryReason;
  ExitToFrontEnd(false);
}

bool GameSession::SetXBoxFilterTexture(const char* name) {
  if (name == nullptr) {
    DebugPrintf("SetXBoxFilterTexture: no name given\n");
    return false;
  }
  const size_t length = std::strlen(name);
  // A name of exactly kNameBytes is refused as well, leaving room for the terminator. A refusal
  // returns before the filter is touched, so the earlier texture setting stays.
  if (length >= static_cast<size_t>(ScreenFilterSettings::kNameBytes)) {
    DebugPrintf("SetXBoxFilterTexture: name of %d bytes refused (at most %d)\n", static_cast<int>(length),
                ScreenFilterSettings::kNameBytes - 1);
    return false;
  }
  return mFilter.SetTexture(name);
}

void GameSession::ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                              uint32_t flags) {
  // The flag bits are independent: 1 is smashers, 2 traffic, 4 pedestrians. A value of 6 clears
  // traffic and pedestrians within the box and leaves the smashers alone. A manager that does not
  // exist is passed over.
  if ((flags & 2u) != 0) {
    if (TrafficManager* traffic = GetTrafficManager()) traffic->ClearRegion(centre, orientation, halfExtents);
  }
  if ((flags & 4u) != 0) {
    if (PedestrianManager* pedestrians = GetPedestrianManager())
      pedestrians->ClearRegion(centre, orientation, halfExtents);
  }
  // Smashers anywhere: the smashed ones drop their parts, and those that may
  // respawn wait cleared for their respawn.
  if ((flags & 1u) != 0) {
    ObjectList::Visit(
        ObjectList::kSmashing,
        [](Entity* entity, void*) {
          // The cast filters the list: an entity that is not a Smasher gives null and is left
          // alone, as is one still intact.
          Smasher* smasher = dynamic_cast<Smasher*>(entity);
          if (smasher == nullptr || smasher->IsIntact()) return;
          smasher->RemoveAllParts(true);
          // A smasher without the respawn flag still loses its parts but is not marked cleared
          // here.
          if ((smasher->GetDefinition().mFlags & kSmasherAllowRespawn) != 0) smasher->mSmashState = Smasher::kCleared;
        },
        nullptr);
  }
}
