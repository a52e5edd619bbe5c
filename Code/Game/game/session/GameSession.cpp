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
#include "game/setup/Setup.h"
#include "game/traffic/Traffic.h"
#include "world/ObjectList.h"
#include "world/Smasher.h"
#include "world/SmasherDefs.h"
#include "world/mapentity/MapEntities.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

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
SessionPlayerOps* gpPlayerOps = &gDefaultPlayerOps;
SessionFrameOps gDefaultFrameOps;
SessionFrameOps* gpFrameOps = &gDefaultFrameOps;

char gMissionScript[GameSession::kMissionScriptBytes] = {};

// The vehicle change's kinds 2..11: the vehicle and how it is assigned.
struct VehicleKind {
  const char* mpVehicleName;
  uint32_t mVehicleClass;
  const char* mpLoaderText;
};
constexpr VehicleKind kVehicleKinds[GameSession::kVehicleKindCount] = {
    {nullptr, kVehicleClassMotorbike, "VEHICLE_CHANGE_DIRT_BIKE"},
    {"Mini_Car", kVehicleClassCar, "VEHICLE_CHANGE_MINI_CAR"},
    {"Icecream_Van", kVehicleClassCar, "VEHICLE_CHANGE_ICE_CREAM_VAN"},
    {"Beech_Buggy", kVehicleClassKart, "VEHICLE_CHANGE_BEACH_BUGGY"},
    {"QX_Kart_1", kVehicleClassKart, "VEHICLE_CHANGE_GO_KART"},
    {"Golf_Kart", kVehicleClassCar, "VEHICLE_CHANGE_GOLF_CART"},
    {"Mini_Moto", kVehicleClassMotorbike, "VEHICLE_CHANGE_MINI_MOTO"},
    {"QX_Trike_1", kVehicleClassTrike, "VEHICLE_CHANGE_TRIKE"},
    {"Voviv_Truck", kVehicleClassCar, "VEHICLE_CHANGE_VOVIV_TRUCK"},
    {"Mower", kVehicleClassCar, "VEHICLE_CHANGE_LAWN_MOWER"},
    {"QX_ATV_1", kVehicleClassATV, "VEHICLE_CHANGE_ATV"},
};

// Any kind outside 1..11 counts as kind 1.
const VehicleKind& KindEntry(uint32_t kind) {
  return kind >= 1 && kind <= GameSession::kVehicleKindCount ? kVehicleKinds[kind - 1] : kVehicleKinds[0];
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < GameSession::kMaxPlayers; }

// The vehicle change's sound; quiet while the sound system or its cue
// database is not up.
void PlayChangeCue() {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  const SoundCueDatabase* cues = SoundCueDatabase::Get();
  const int32_t cue = cues != nullptr ? cues->FindCue("change_vehicle") : -1;
  if (sound != nullptr && cue >= 0) sound->PlayOneShot2D(cue);
}

}  // namespace

// ---- Player and frame seams ----------------------------------------------------------------

PlayerEventListener::~PlayerEventListener() = default;

SessionPlayerOps::~SessionPlayerOps() = default;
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
bool SessionPlayerOps::GetVehiclePose(Player*, cVector3*, cMatrix33*) { return false; }
void SessionPlayerOps::SetVehicleFrozen(Player*, bool) {}
int32_t SessionPlayerOps::StartRiderActionAt(Player*, const cVector3&) { return -1; }
void SessionPlayerOps::EndRiderAction(Player*) {}
bool SessionPlayerOps::AddEventListener(Player*, int32_t, PlayerEventListener*) { return false; }
void SessionPlayerOps::RemoveEventListener(Player*, int32_t, PlayerEventListener*) {}

void SetSessionPlayerOps(SessionPlayerOps* ops) { gpPlayerOps = ops != nullptr ? ops : &gDefaultPlayerOps; }
SessionPlayerOps& GetSessionPlayerOps() { return *gpPlayerOps; }

SessionFrameOps::~SessionFrameOps() = default;
void SessionFrameOps::SetPaused(bool) {}
void SessionFrameOps::LeaveSlowMotion() {}
void SessionFrameOps::ClearPauseMenuRequest() {}
bool SessionFrameOps::IsRestartRequested() { return false; }
void SessionFrameOps::ResetClocks() {}
float SessionFrameOps::GetFrameTime() { return 0.0f; }
bool SessionFrameOps::StartFadeOut(int32_t, int32_t) { return false; }
void SessionFrameOps::StartFadeIn(int32_t) {}
bool SessionFrameOps::LeaveWithResults() { return false; }
// Without an in-game state (test hosts) there is no state to request.
void SessionFrameOps::RequestFrontEnd() {}
void SessionFrameOps::RequestInGame() {}

void SetSessionFrameOps(SessionFrameOps* ops) { gpFrameOps = ops != nullptr ? ops : &gDefaultFrameOps; }
SessionFrameOps& GetSessionFrameOps() { return *gpFrameOps; }

// ---- Mission script ------------------------------------------------------------------------

bool SetMissionScript(const char* name) {
  std::memset(gMissionScript, 0, sizeof gMissionScript);
  if (name == nullptr) {
    DebugPrintf("SetMissionScript: no script name given\n");
    return false;
  }
  const size_t length = std::strlen(name);
  if (length >= sizeof gMissionScript) {
    DebugPrintf("SetMissionScript: script name of %d bytes refused (at most %d)\n", static_cast<int>(length),
                static_cast<int>(sizeof gMissionScript) - 1);
    return false;
  }
  std::memcpy(gMissionScript, name, length);
  return true;
}

const char* GetMissionScript() { return gMissionScript; }

// ---- Construction --------------------------------------------------------------------------

GameSession::GameSession() = default;

GameSession::~GameSession() {
  RemoveHooks();
  ClearSplits();
  delete[] mpSplitPool;
}

GameSession& GetGameSession() {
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
    if (type != kControllerPad && type != kControllerAI && type != kControllerNoPad) return;
    player = ops.Create(slot, selection, position, rotation);
    if (player == nullptr) return;
    mpPlayers[slot] = player;
    mPlayerControllers[slot] = type;
    ops.SetRespotPoint(player, position, rotation);
    ops.SetRiderIndex(player, selection.mRiderIndex);
    if (mRegionCellCount > 0) ops.SetRegionCellCount(player, mRegionCellCount);
    if (type == kControllerAI) {
      ++mAIPlayerCount;
    } else {
      ++mLocalPlayerCount;
    }
    return;
  }
  // An occupied slot only takes a pad player's new vehicle.
  if (type != kControllerPad) return;
  VehicleGoing(slot);
  ops.ChangeVehicle(player, selection.GetVehicleName(), selection.mVehicleClass, position, rotation);
  ops.SetRespotPoint(player, position, rotation);
  if (mRegionCellCount > 0) ops.SetRegionCellCount(player, mRegionCellCount);
}

bool GameSession::Equip(int32_t slot, uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
                        const cVector3& position, const cMatrix33& rotation) {
  PlayerSelection selection;
  if (!selection.SetVehicleName(vehicleName)) return false;
  selection.mControllerType = controllerType;
  selection.mVehicleClass = vehicleClass;
  CreatePlayer(slot, selection, position, rotation);
  return true;
}

bool GameSession::CreateOfClass(uint32_t vehicleClass, const char* vehicleName, uint32_t controllerType,
                                const cVector3& position, const cMatrix33& rotation) {
  const int32_t slot = FindFreeSlot();
  if (slot < 0) return false;
  return Equip(slot, vehicleClass, vehicleName, controllerType, position, rotation);
}

bool GameSession::AssignOfClass(uint32_t vehicleClass, int32_t slot, const char* vehicleName, uint32_t controllerType,
                                const cVector3& position, const cMatrix33& rotation) {
  if (slot < 0) return false;
  if (slot >= kMaxPlayers) {
    DebugPrintf("Assign: slot %d refused (0 to %d)\n", static_cast<int>(slot), kMaxPlayers - 1);
    return false;
  }
  return Equip(slot, vehicleClass, vehicleName, controllerType, position, rotation);
}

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

int32_t GameSession::FindFreeLocalSlot() const {
  const GameSetup& setup = GetGameSetup();
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (setup.mSelections[slot].IsLocal() && mpPlayers[slot] == nullptr) return slot;
  }
  return -1;
}

int32_t GameSession::FindFreeSlot() const {
  const GameSetup& setup = GetGameSetup();
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot) {
    if (setup.mSelections[slot].mControllerType == kControllerNone && mpPlayers[slot] == nullptr) return slot;
  }
  return -1;
}

Player* GameSession::GetPlayer(int32_t slot) const { return ValidSlot(slot) ? mpPlayers[slot] : nullptr; }

uint32_t GameSession::GetControllerType(int32_t slot) const {
  return ValidSlot(slot) && mpPlayers[slot] != nullptr ? mPlayerControllers[slot] : kControllerNone;
}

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

void GameSession::LetGoOfVehicles() {
  for (int32_t slot = 0; slot < kMaxPlayers; ++slot)
    if (mpPlayers[slot] != nullptr) VehicleGoing(slot);
}

void GameSession::DeletePlayers() {
  for (Player*& player : mpPlayers) {
    if (player != nullptr) GetSessionPlayerOps().Destroy(player);
    player = nullptr;
  }
  std::memset(mPlayerControllers, 0, sizeof mPlayerControllers);
  mLocalPlayerCount = 0;
  mAIPlayerCount = 0;
}

// ---- Vehicle change ------------------------------------------------------------------------

void GameSession::RequestVehicleChange(uint32_t kind, bool useStoredPlacement) {
  if (kind == mVehicleKind) return;
  mVehicleKind = kind;
  mUseStoredPlacement = useStoredPlacement ? 1 : 0;
  mChangeStart = 1;
  mChangeBusy = 1;
}

void GameSession::RequestVehicleChangeAt(uint32_t kind, const cVector3& position, const cMatrix33& rotation) {
  if (kind == mVehicleKind) return;
  mVehicleKind = kind;
  mStoredPosition = position;
  mStoredRotation = rotation;
  mUseStoredPlacement = 0;
  mChangeStart = 1;
  mChangeBusy = 1;
}

bool GameSession::CanChangeVehicle() const { return mMissionRunning == 0 && mVehicleKind != 1; }

void GameSession::SetPendingEntityId(int32_t id) {
  if (mPendingEntityId == -1) mPendingEntityId = id;
}

void GameSession::OnChangeFadeDone() {
  GetSessionFrameOps().StartFadeIn(0);
  mChangeReady = 1;
}

void GameSession::UpdateVehicleChange() {
  SessionFrameOps& frame = GetSessionFrameOps();
  if (mChangeStart != 0) {
    frame.ClearPauseMenuRequest();
    frame.SetPaused(true);
    mChangeStart = 0;
    // Without a HUD to fade the fade counts as done at once.
    if (!frame.StartFadeOut(0, kFadeActionVehicleChange)) OnChangeFadeDone();
  }
  if (mChangeReady == 0) return;

  ControllerPortManager::Get().StopVibration(-1);
  const VehicleKind& entry = KindEntry(mVehicleKind);
  GetLoadingScreenHooks()->ShowLoaderPage(entry.mpLoaderText);
  mbLoadingPage = true;
  DebugTrace("Vehicle change: kind %u, loader text %s\n", static_cast<unsigned>(mVehicleKind), entry.mpLoaderText);
  PlayChangeCue();

  cVector3 position = mStoredPosition;
  cMatrix33 rotation = mStoredRotation;
  if (mUseStoredPlacement == 0 && mpPlayers[0] != nullptr) {
    GetSessionPlayerOps().GetVehiclePose(mpPlayers[0], &position, &rotation);
  }

  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (sound != nullptr) {
    MusicPlayer::StopMusic();
    sound->Update(0.1f);
    GameSoundSystem::SoundManagerUpdate();
  }

  if (KindEntry(mVehicleKind).mpVehicleName == nullptr) {
    const GameSetup& setup = GetGameSetup();
    PlayerSelection selection;
    selection.SetVehicleName(setup.mSelections[0].GetVehicleName());
    selection.mVehicleClass = setup.mSelections[0].mVehicleClass;
    selection.mRiderIndex = setup.mSelections[0].mRiderIndex;
    selection.mPort = setup.mSelections[0].mPort;
    selection.mControllerType = kControllerPad;
    CreatePlayer(0, selection, position, rotation);
  } else {
    AssignOfClass(entry.mVehicleClass, 0, entry.mpVehicleName, kControllerPad, position, rotation);
  }

  CloseLoadingPage();
  if (sound != nullptr) MusicPlayer::StartMusic();

  Notify(kVehicleChanged, static_cast<intptr_t>(mVehicleKind));
  frame.LeaveSlowMotion();
  if (mpPlayers[0] != nullptr) GetSessionPlayerOps().SetVehicleFrozen(mpPlayers[0], false);
  mChangeBusy = 0;
  mChangeReady = 0;
  frame.SetPaused(false);

  if (mPendingEntityId != -1) {
    cMapEntity::SendMessageById(static_cast<uint32_t>(mPendingEntityId), 0);
    mPendingEntityId = -1;
  }
}

// ---- Region grid ---------------------------------------------------------------------------

void GameSession::BuildRegionGrid(const float bounds[6]) {
  std::memcpy(mRegionBounds, bounds, sizeof mRegionBounds);
  const float width = bounds[3] - bounds[0];
  const float depth = bounds[5] - bounds[2];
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
  mRegionCellsX = static_cast<int32_t>(width / kRegionCellSize);
  mRegionCellsZ = static_cast<int32_t>(depth / kRegionCellSize);
  mRegionCellCount = mRegionCellsX * mRegionCellsZ;
  mRegionCellWidth = width / static_cast<float>(mRegionCellsX);
  mRegionCellDepth = depth / static_cast<float>(mRegionCellsZ);
}

int32_t GameSession::GetRegionCells(const cVector3& position, int32_t cells[4]) const {
  if (mRegionCellCount <= 0) return 0;
  const float minX = mRegionBounds[0];
  const float minZ = mRegionBounds[2];
  if (!(position.x >= minX && position.x <= mRegionBounds[3] && position.z >= minZ && position.z <= mRegionBounds[5])) {
    return 0;
  }
  const float offsetX = position.x - minX;
  const float offsetZ = position.z - minZ;
  int32_t ix = static_cast<int32_t>(offsetX / mRegionCellWidth);
  int32_t iz = static_cast<int32_t>(offsetZ / mRegionCellDepth);
  // The bounds are inclusive: a point on the far edge is in the last cell.
  if (ix >= mRegionCellsX) ix = mRegionCellsX - 1;
  if (iz >= mRegionCellsZ) iz = mRegionCellsZ - 1;
  int32_t count = 0;
  cells[count++] = iz * mRegionCellsX + ix;
  const int32_t dx = offsetX - static_cast<float>(ix) * mRegionCellWidth < 0.5f * mRegionCellWidth ? -1 : 1;
  const int32_t dz = offsetZ - static_cast<float>(iz) * mRegionCellDepth < 0.5f * mRegionCellDepth ? -1 : 1;
  const bool zInside = iz + dz >= 0 && iz + dz < mRegionCellsZ;
  if (ix + dx >= 0 && ix + dx < mRegionCellsX) {
    cells[count++] = iz * mRegionCellsX + ix + dx;
    if (zInside) cells[count++] = (iz + dz) * mRegionCellsX + ix + dx;
    if (iz + dz < 0) return count;
  }
  if (zInside) cells[count++] = (iz + dz) * mRegionCellsX + ix;
  return count;
}

// ---- Splits --------------------------------------------------------------------------------

void GameSession::AddSplit(const SplitRecord& record) {
  SplitNode* node = mpSplitFree;
  if (node == nullptr) return;  // the pool is used up: the record is dropped
  mpSplitFree = node->mpNext;
  node->mRecord = record;
  node->mpNext = nullptr;
  SplitNode** tail = &mpSplits;
  while (*tail != nullptr) tail = &(*tail)->mpNext;
  *tail = node;
  ++mSplitCount;
}

float GameSession::TakeSplit(const SplitRecord& record, int32_t* player) {
  for (SplitNode** link = &mpSplits; *link != nullptr; link = &(*link)->mpNext) {
    SplitNode* node = *link;
    if (node->mRecord.mLap != record.mLap || node->mRecord.mCheckpoint != record.mCheckpoint) continue;
    const float gap = record.mRaceTime - node->mRecord.mRaceTime;
    const bool last = player != nullptr && *player == -1;
    if (player != nullptr) *player = node->mRecord.mPlayer;
    if (last) {
      *link = node->mpNext;
      node->mpNext = mpSplitFree;
      mpSplitFree = node;
      --mSplitCount;
    }
    return gap;
  }
  return 0.0f;
}

void GameSession::ClearSplits() {
  mpSplits = nullptr;
  mSplitCount = 0;
  mpSplitFree = nullptr;
  if (mpSplitPool == nullptr) return;
  for (int32_t i = kSplitPoolNodes - 1; i >= 0; --i) {
    mpSplitPool[i].mpNext = mpSplitFree;
    mpSplitFree = &mpSplitPool[i];
  }
}

// ---- Level values --------------------------------------------------------------------------

void GameSession::ExitToFrontEnd(bool withResults) {
  mGameLeft = 1;
  if (withResults && GetSessionFrameOps().LeaveWithResults()) return;
  GetSessionFrameOps().RequestFrontEnd();
}

void GameSession::QuitToMainMenu() {
  FrontEndEntryReason = kQuitEntryReason;
  ExitToFrontEnd(false);
}

bool GameSession::SetXBoxFilterTexture(const char* name) {
  if (name == nullptr) {
    DebugPrintf("SetXBoxFilterTexture: no name given\n");
    return false;
  }
  const size_t length = std::strlen(name);
  if (length >= static_cast<size_t>(ScreenFilterSettings::kNameBytes)) {
    DebugPrintf("SetXBoxFilterTexture: name of %d bytes refused (at most %d)\n", static_cast<int>(length),
                ScreenFilterSettings::kNameBytes - 1);
    return false;
  }
  return mFilter.SetTexture(name);
}

void GameSession::SetMinCatchupFactor(float value) { mMinCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f; }
void GameSession::SetMaxCatchupFactor(float value) { mMaxCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f; }

void GameSession::SetDevilsMinCatchupFactor(float value) {
  mDevilsMinCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f;
}
void GameSession::SetDevilsMaxCatchupFactor(float value) {
  mDevilsMaxCatchup = value >= 0.0f && value <= 1.0f ? value : -1.0f;
}
void GameSession::SetMaxDist2FinishDiff(float value) { mMaxDist2FinishDiff = value >= 0.0f ? value : -1.0f; }
void GameSession::SetAIDist2FinishAddon(float value) { mAIDist2FinishAddon = value >= 0.0f ? value : -1.0f; }

float GameSession::GetAISetting(int32_t index) const {
  const float values[] = {mMinCatchup,       mMaxCatchup,         mDevilsMinCatchup,
                          mDevilsMaxCatchup, mMaxDist2FinishDiff, mAIDist2FinishAddon};
  return index >= 0 && index < 6 ? values[index] : -1.0f;
}

void GameSession::ResetAITuning() {
  mMinCatchup = -1.0f;
  mMaxCatchup = -1.0f;
  mDevilsMinCatchup = -1.0f;
  mDevilsMaxCatchup = -1.0f;
  mMaxDist2FinishDiff = -1.0f;
  mAIDist2FinishAddon = -1.0f;
}

void GameSession::ClearRegion(const cVector3& centre, const cMatrix33& orientation, const cVector3& halfExtents,
                              uint32_t flags) {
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
          Smasher* smasher = dynamic_cast<Smasher*>(entity);
          if (smasher == nullptr || smasher->IsIntact()) return;
          smasher->RemoveAllParts(true);
          if ((smasher->GetDefinition().mFlags & kSmasherAllowRespawn) != 0) smasher->mSmashState = Smasher::kCleared;
        },
        nullptr);
  }
}

Viewport* GameSession::GetViewport(int32_t index) const {
  return index >= 0 && index < mViewportCount ? mpViewports[index] : nullptr;
}
