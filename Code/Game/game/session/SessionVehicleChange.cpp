// The vehicle change (see SessionVehicleChange.h).
#include "game/session/SessionVehicleChange.h"

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "game/controls/Controls.h"
#include "game/session/GameSession.h"
#include "game/setup/Setup.h"
#include "world/mapentity/MapEntities.h"

namespace {

// The vehicle change's kinds 2..11: the vehicle and how it is assigned.
struct VehicleKind {
  // Null means the vehicle comes from the game setup's first selection.
  const char* mpVehicleName;
  uint32_t mVehicleClass;
  const char* mpLoaderText;
};
// The position is the kind less one: kind 3 reads index 2, the Icecream_Van. Moving a row changes
// what a kind number gives.
constexpr VehicleKind kVehicleKinds[SessionVehicleChange::kVehicleKindCount] = {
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
  return kind >= 1 && kind <= SessionVehicleChange::kVehicleKindCount ? kVehicleKinds[kind - 1] : kVehicleKinds[0];
}

// The vehicle change's sound; quiet while the sound system or its cue
// database is not up.
void PlayChangeCue() {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  const SoundCueDatabase* cues = SoundCueDatabase::Get();
  const int32_t cue = cues != nullptr ? cues->FindCue("change_vehicle") : -1;
  if (sound != nullptr && cue >= 0) sound->PlayOneShot2D(cue);
}

}  // namespace

void SessionVehicleChange::RequestVehicleChange(uint32_t kind, bool useStoredPlacement) {
  if (kind == mVehicleKind) return;
  // The new kind counts as current from the request on, before the vehicle exists, so asking again
  // for the same kind during the fade does nothing.
  mVehicleKind = kind;
  mUseStoredPlacement = useStoredPlacement ? 1 : 0;
  mChangeStart = 1;
  mChangeBusy = 1;
}

void SessionVehicleChange::RequestVehicleChangeAt(uint32_t kind, const cVector3& position, const cMatrix33& rotation) {
  if (kind == mVehicleKind) return;
  mVehicleKind = kind;
  mStoredPosition = position;
  mStoredRotation = rotation;
  mUseStoredPlacement = 0;
  mChangeStart = 1;
  mChangeBusy = 1;
}

bool SessionVehicleChange::CanChangeVehicle() const { return !mSession.IsMissionRunning() && mVehicleKind != 1; }

void SessionVehicleChange::SetPendingEntityId(int32_t id) {
  if (mPendingEntityId == -1) mPendingEntityId = id;
}

// Raises the flag that UpdateVehicleChange waits for. It can also run inside that method, when no
// fade could be started, and the change then happens in the same call.
void SessionVehicleChange::OnChangeFadeDone() {
  GetSessionFrameOps().StartFadeIn(0);
  mChangeReady = 1;
}

// Works in two stages across frames. A request first pauses the game and starts the fade out; the
// calls after that return early until OnChangeFadeDone sets mChangeReady, and then the whole swap
// runs in one call.
void SessionVehicleChange::UpdateVehicleChange() {
  SessionFrameOps& frame = GetSessionFrameOps();
  if (mChangeStart != 0) {
    frame.ClearPauseMenuRequest();
    frame.SetPaused(true);
    // Cleared at once so that the fade is asked for only once per request.
    mChangeStart = 0;
    // Without a HUD to fade the fade counts as done at once.
    if (!frame.StartFadeOut(0, kFadeActionVehicleChange)) OnChangeFadeDone();
  }
  if (mChangeReady == 0) return;

  ControllerPortManager::Get().StopVibration(-1);
  const VehicleKind& entry = KindEntry(mVehicleKind);
  mSession.ShowLoaderPage(entry.mpLoaderText);
  DebugTrace("Vehicle change: kind %u, loader text %s\n", static_cast<unsigned>(mVehicleKind), entry.mpLoaderText);
  PlayChangeCue();

  cVector3 position = mStoredPosition;
  cMatrix33 rotation = mStoredRotation;
  // The stored pose is the fallback: it stands when the request asked for it or when slot 0 has no
  // player, otherwise the current vehicle's pose replaces it.
  if (mUseStoredPlacement == 0 && mSession.GetPlayer(0) != nullptr) {
    GetSessionPlayerOps().GetVehiclePose(mSession.GetPlayer(0), &position, &rotation);
  }

  GameSoundSystem* sound = GameSoundSystem::Existing();
  if (sound != nullptr) {
    MusicPlayer::StopMusic();
    sound->Update(0.1f);
    GameSoundSystem::SoundManagerUpdate();
  }

  // Kind 1, and a kind outside the table, rebuilds the player from the setup. The fields are
  // copied one by one because a selection cannot be copied whole, and the local one frees its own
  // name at the end of the block.
  if (KindEntry(mVehicleKind).mpVehicleName == nullptr) {
    const GameSetup& setup = GetGameSetup();
    PlayerSelection selection;
    selection.SetVehicleName(setup.mSelections[0].GetVehicleName());
    selection.mVehicleClass = setup.mSelections[0].mVehicleClass;
    selection.mRiderIndex = setup.mSelections[0].mRiderIndex;
    selection.mPort = setup.mSelections[0].mPort;
    selection.mControllerType = kControllerPad;
    mSession.CreatePlayer(0, selection, position, rotation);
  } else {
    mSession.AssignOfClass(entry.mVehicleClass, 0, entry.mpVehicleName, kControllerPad, position, rotation);
  }

  mSession.CloseLoadingPage();
  if (sound != nullptr) MusicPlayer::StartMusic();

  // Sent after the new vehicle is made, with the kind as requested: a kind of 12 builds the entry
  // of kind 1 but is still reported as 12.
  mSession.Notify(kVehicleChanged, static_cast<intptr_t>(mVehicleKind));
  frame.LeaveSlowMotion();
  // The player is asked for again here because the creation above may have put another one in slot
  // 0.
  if (mSession.GetPlayer(0) != nullptr) GetSessionPlayerOps().SetVehicleFrozen(mSession.GetPlayer(0), false);
  mChangeBusy = 0;
  mChangeReady = 0;
  frame.SetPaused(false);

  // Comes after the flags are cleared and the pause is lifted, so a change requested in answer to
  // this message keeps its own start and busy flags.
  if (mPendingEntityId != -1) {
    cMapEntity::SendMessageById(static_cast<uint32_t>(mPendingEntityId), 0);
    mPendingEntityId = -1;
  }
}

// Sets the kind directly, without a fade or an event. mUseStoredPlacement can stay as it is, since
// both request methods write it before a change starts.
void SessionVehicleChange::Reset() {
  mVehicleKind = 1;
  mStoredPosition = cVector3(0.0f, 0.0f, 0.0f);
  mStoredRotation = kMatrix33Identity;
  mChangeReady = 0;
  mChangeStart = 0;
}
