// Pickup: creation, the shared spin, collection and the replay's hiding.
#include "world/Pickup.h"

#include <cmath>
#include <cstdio>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/ObjectList.h"
#include "world/WorldRegistry.h"

namespace {

// Runs collectable items that spin together and pay a player who touches them. Create loads and
// places the model and then arms the pickup; Update turns the shared spin once a frame, tests the
// players and hands a touch to Collect, which pays, hides the pickup and notes the replay clock.
// That noted time later decides when a replay hides the pickup again or a restart shows it.
constexpr const char* kPickupFolder = "Pickups";
// Indexed by the pickup kind, so the order must match the kind constants; Create checks the kind
// before it looks here.
constexpr const char* kModelNames[] = {"Riding_Points.rom", "Bail_Points.rom"};

// The named cue as a 2D one-shot; nothing while the game's sound is not up.
void PlayCue2D(const char* name) {
  GameSoundSystem* sound = GameSoundSystem::Existing();
  const int32_t cue = FindSoundCue(name);
  if (sound != nullptr && cue >= 0) sound->PlayOneShot2D(cue);
}

float Wrapped(float angle) {
  // fmodf ends for any size; the result is then brought into 0 to 2π.
  angle = std::fmod(angle, Pickup::kTwoPi);
  // fmod keeps the sign of its input, so -1 comes out as -1 and becomes about 5.28 here.
  if (angle < 0.0f) angle += Pickup::kTwoPi;
  if (angle > Pickup::kTwoPi) angle = 0.0f;
  return angle;
}

}  // namespace

Pickup::Spin Pickup::sSpin;

// Changes only the rates, so pickups already turning do not jump. The constructor and Initialise
// call it, so rates from SetSpinRates last only until another pickup is made.
void Pickup::ResetSpin() {
  sSpin.mRateX = kDefaultSpinRateX;
  sSpin.mRateY = kDefaultSpinRateY;
}

void Pickup::ClearSpin() { sSpin = Spin(); }

void Pickup::SetSpinRates(float x, float y) {
  sSpin.mRateX = x;
  sSpin.mRateY = y;
}

void Pickup::AdvanceSpin(float dt) {
  if (GetSessionHooks().IsGamePaused()) return;
  const float x = sSpin.mAngleX + sSpin.mRateX * dt;
  const float y = sSpin.mAngleY + sSpin.mRateY * dt;
  // A non-finite angle would spoil every later sum, so the step is dropped and the last angles
  // stay.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  sSpin.mAngleX = Wrapped(x);
  sSpin.mAngleY = Wrapped(y);
  sSpin.mOrientation = cMatrix33::FromXYAngles(sSpin.mAngleX, sSpin.mAngleY);
}

Pickup* Pickup::Create(int32_t kind, const cVector3& position) {
  if (kind != kRidingPoints && kind != kBailPoints) {
    DebugPrintf("Pickup: unknown kind %d; none made\n", kind);
    return nullptr;
  }
  Pickup* pickup = CreateEntity<Pickup>();
  if (pickup == nullptr) return nullptr;
  // The model and the position must be set before PlaceModel, which copies both into the instance.
  // If loading fails, the pickup can still be collected.
  pickup->LoadModel(kModelNames[kind]);
  pickup->mKind = kind;
  pickup->mPosition = position;
  pickup->PlaceModel();
  pickup->mCollectRadiusSquared = kCollectRadiusSquared;
  pickup->mbArmed = 1;
  const WorldRegistryBase* registry = GetCurrentWorldRegistry();
  if (registry != nullptr && pickup->mpInstance != nullptr) {
    pickup->mpInstance->mWorldCell = registry->FindCamBox(position);
  }
  return pickup;
}

Pickup::Pickup() : Entity(kEntityKindPickup) { ResetSpin(); }

Pickup::~Pickup() {
  Shutdown();
  // The owner hears its last event while the pickup is still whole.
  mOwner.Release();
}

bool Pickup::Initialise() {
  mpModel = nullptr;
  mpInstance = nullptr;
  mbArmed = 0;
  ResetSpin();
  mCollectedTime = 0.0f;
  mbCollected = 0;
  mbCollectedForGood = 0;
  mbRegistrationPending = 1;
  return true;
}

void Pickup::LoadModel(const char* name) {
  char file[64];
  std::snprintf(file, sizeof file, "%s\\%s", kPickupFolder, name);
  SearchPathList* texturePaths = GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
  // The folder is on the texture search path only during the load, and is taken off again whether
  // or not the load succeeds.
  if (texturePaths != nullptr) texturePaths->AddPath(kPickupFolder);
  ModelManager* models = GetModelManager();
  mpModel = models != nullptr ? models->LoadModel(file, kLoadFlags, 0xFFFFFFFFu, nullptr, 0, 1, 8) : nullptr;
  if (texturePaths != nullptr) texturePaths->RemovePath(kPickupFolder);
  if (mpModel == nullptr) DebugPrintf("Pickup: cannot load '%s'; the pickup has no model\n", file);
}

void Pickup::PlaceModel() {
  if (mpInstance == nullptr) mpInstance = new (std::nothrow) ModelInstance();
  if (mpInstance != nullptr) {
    mpInstance->SetModel(mpModel);
    if (mpModel != nullptr) mpInstance->mScale = mpModel->GetCoordinateScale();
    mpInstance->mPosition = mPosition;
    mpInstance->mMatrix = sSpin.mOrientation;
    GetDrawListHooks().Add(mpInstance);
  }
  SetId(MakeObjectId(kEntityClassTag));
  ObjectList::AddToRenderList(this);
  Activate();
}

void Pickup::HandleOwnerMessage(int32_t message) {
  if (message == kDelegateEventLast) mOwner.Release();
}

bool Pickup::InDrawList() const { return mpInstance != nullptr && GetDrawListHooks().Contains(mpInstance); }

void Pickup::Hide() {
  if (InDrawList()) GetDrawListHooks().Remove(mpInstance);
  Deactivate();
}

void Pickup::Update() {
  ReplayHooks& replay = GetReplayHooks();
  if (mbRegistrationPending != 0) {
    replay.AddObject(this);
    mbRegistrationPending = 0;
  }
  SessionHooks& session = GetSessionHooks();
  const uint32_t frame = session.GetFrameCount();
  // The first pickup updated in a frame advances the spin; the others find the frame number
  // already stored and only copy the orientation.
  if (frame != sSpin.mFrame) {
    sSpin.mFrame = frame;
    AdvanceSpin(session.GetFrameTime());
  }
  if (mpInstance != nullptr) {
    mpInstance->mPosition = mPosition;
    mpInstance->mMatrix = sSpin.mOrientation;
  }
  if (mbArmed != 0) {
    PlayerHooks& players = GetPlayerHooks();
    for (int32_t slot = 0; slot < PlayerHooks::kMaxPlayers; ++slot) {
      const int32_t type = players.GetControllerType(slot);
      if (type != PlayerHooks::kControllerPad && type != PlayerHooks::kControllerScripted) continue;
      // Checked again for each slot, because a collection earlier in this loop disarms the pickup:
      // two players touching it in one frame give one reward.
      if (!IsLive() || mbArmed == 0) continue;
      cVector3 at;
      bool touched = false;
      // Riding points need an uncrashed vehicle and measure from it; bail points need a crashed
      // one and measure from the rider. The position is read only when the call reported one.
      if (!players.IsVehicleCrashed(slot)) {
        touched = mKind == kRidingPoints && players.GetVehiclePosition(slot, &at);
      } else {
        touched = mKind == kBailPoints && players.GetRiderPosition(slot, &at);
      }
      if (touched && (at - mPosition).LengthSquared() < mCollectRadiusSquared) {
        Collect(slot);
        mbArmed = 0;
      }
    }
  }
  const int32_t mode = replay.GetMode();
  if (mbCollected == 0) return;
  if (mode == kReplayPlaying) {
    // In playback the pickup stays visible until the clock passes the moment of collection, then
    // goes as it did in play.
    if (replay.GetClock() > mCollectedTime && InDrawList()) {
      Hide();
      DebugTrace("Pickup: hidden again as the replay passes its collection\n");
    }
  } else if (mode == kReplayRecording) {
    if (InDrawList()) Hide();
  }
}

void Pickup::Collect(int32_t slot) {
  PlayerHooks& players = GetPlayerHooks();
  DebugTrace("Pickup: player %d collects %s\n", static_cast<int>(slot),
             mKind == kRidingPoints ? "riding points" : "bail points");
  if (mKind == kRidingPoints) {
    PlayCue2D("pickup_points");
    players.AddZFPoints(slot, kRidingPointsScore);
  } else {
    PlayCue2D("pickup_bail");
    players.AddBailMultiplier(slot);
  }
  // The owner hears of the touch before the pickup is hidden and marked as collected.
  mOwner.Fire(kDelegateEventTouched);
  mbArmed = 0;
  Hide();
  mCollectedTime = GetReplayHooks().GetClock();
  mbCollected = 1;
}

void Pickup::OnReplayReset() {
  mbRegistrationPending = 1;
  // A collection made before the reset is final: OnReplayRestart will no longer bring this pickup
  // back.
  if (mbCollected != 0) mbCollectedForGood = 1;
}

void Pickup::OnReplayRestart() {
  // Shown again only when the clock is before the collection: collected at 12, a restart at 5
  // shows it and one at 12 does not. It stays disarmed, so it cannot pay twice.
  if (mbCollectedForGood != 0 || !(GetReplayHooks().GetClock() < mCollectedTime)) return;
  if (mpInstance == nullptr || InDrawList()) return;
  GetDrawListHooks().Add(mpInstance);
  Activate();
  DebugTrace("Pickup: shown again by the replay's restart\n");
}

void Pickup::Shutdown() {
  mOwner.Fire(kDelegateEventSmashed);
  ObjectList::RemoveFromRenderList(this);
  GetReplayHooks().RemoveObject(this);
  if (mpInstance != nullptr) {
    // The instance leaves the draw list before it is deleted, so the list keeps no dead pointer,
    // and the model is released only after the instance that uses it.
    if (InDrawList()) GetDrawListHooks().Remove(mpInstance);
    mpInstance->Release();
    delete mpInstance;
    mpInstance = nullptr;
  }
  if (mpModel != nullptr && GetModelManager() != nullptr) GetModelManager()->ReleaseModel(mpModel);
  mpModel = nullptr;
}
