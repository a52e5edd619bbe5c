// The vehicle and rider sound sets (see SoundSets.h).
#include "audio/SoundSets.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SentencePlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "audio/cSoundVoice.h"
#include "core/shell/Shell.h"

namespace {

// Turns the state of a vehicle or rider into sound, frame by frame. A vehicle set works out the
// frame's volumes and takes its impact; the collision and surface sounds it owns read these back
// through their owner pointer. One-shots go out through GameSoundSystem, while loops and sentence
// players are long-lived objects whose volume is rewritten as they run. SetVehicle or SetRider has
// to come first, since Update does next to nothing without a vehicle or rider. Nitro starts and
// stops also go into a linked list that a replay can step through.
constexpr float kQuarterTurn = 1.5707964f;

// Null covers both an empty slot (-1) and a missing database, so callers test the result once.
const SoundCue* CueOf(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return index >= 0 && database != nullptr ? database->GetCue(index) : nullptr;
}

float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

bool ReplayPlaying() {
  const SoundReplayHooks& hooks = GetSoundReplayHooks();
  return hooks.playing != nullptr && hooks.playing();
}

// A looping voice on the first sound of the cue, registered and silent; null
// for a cue slot left at -1.
cSoundVoice* MakeLoop(int32_t cueIndex, uint32_t flags) {
  const SoundCue* cue = CueOf(cueIndex);
  if (cue == nullptr || !cue->HasSamples() || cue->mNumberOfSounds < 1) return nullptr;
  cSoundVoice* voice =
      new (std::nothrow) cSoundVoice(cue->mpBankIds[0], cue->mpSampleIndices[0], flags, VehicleSoundSet::kLoopTag);
  if (voice == nullptr) return nullptr;
  // Registered at once but not started: the set's Update calls Play later, and the zero volume
  // holds until then.
  SoundManager::Instance()->AddObject(voice);
  voice->OwnParams().SetVolume(0.0f);
  return voice;
}

// Takes the pointer by reference so that the caller's member ends up null. The object leaves the
// manager's tree before it is deleted, or the manager would be left holding a dangling pointer.
template <typename T>
void DeleteObject(T*& object) {
  if (object == nullptr) return;
  SoundManager::Instance()->RemoveObject(object);
  delete object;
  object = nullptr;
}

}  // namespace

// ---- The vehicle set ------------------------------------------------------------------------------

VehicleSoundSet::VehicleSoundSet() : mSetVolume(GetSoundSettingsLevels().mEffects) {
  // Creation order matters: the manager updates the newest registration first, so registering the
  // engine after the collision sounds makes it step before them. If an allocation fails the member
  // stays null and the set runs without that part.
  mpCollisionSounds = new (std::nothrow) VehicleCollisionSounds(this);
  if (mpCollisionSounds != nullptr) SoundManager::Instance()->AddObject(mpCollisionSounds);
  mpEngine = new (std::nothrow) EngineSoundEmitter(this);
  if (mpEngine != nullptr) SoundManager::Instance()->AddObject(mpEngine);
}

// The children go while the set's members are still alive, because the collision sounds'
// destructor reaches the vehicle through this set.
VehicleSoundSet::~VehicleSoundSet() {
  DeleteObject(mpSurfaceSounds);
  DeleteObject(mpCollisionSounds);
  DeleteObject(mpEngine);
  if (mpTrickLoop != nullptr) mpTrickLoop->Stop();
  DeleteObject(mpTrickLoop);
  if (mpNitroLoop != nullptr) mpNitroLoop->Stop();
  DeleteObject(mpNitroLoop);
}

void VehicleSoundSet::SetVehicle(SoundVehicle* vehicle) {
  mpVehicle = vehicle;
  // Decided before Setup, because the surface sounds' own set-up refuses to run unless the
  // audibility is already kLocal. A null vehicle gets kHeard.
  mAudibility = vehicle != nullptr && vehicle->IsPlayerLocal() ? kLocal : kHeard;
  Setup();
}

void VehicleSoundSet::Setup() {
  if (mpEngine != nullptr) mpEngine->SetVehicle(mpVehicle);
  if (mpCollisionSounds != nullptr) mpCollisionSounds->Setup();
  // The vehicle applies its engine setup after the engine knows its vehicle and before the layers
  // start.
  if (mpVehicle != nullptr) mpVehicle->ApplySoundEngineSetup(this);
  if (mpEngine != nullptr) mpEngine->StartLayers();
  // Created only where missing, so a second Setup reuses the loops and surface sounds. The set
  // itself should be in the manager's tree before this point; otherwise the loops would be older
  // registrations and no longer step before it.
  if (IsLocal()) {
    const CueSlots& slots = GameSoundSystem::Get()->GetCueSlots();
    if (mpTrickLoop == nullptr) mpTrickLoop = MakeLoop(slots.mBigAir, kTrickLoopFlags);
    if (mpNitroLoop == nullptr) mpNitroLoop = MakeLoop(slots.mNitro[0], kNitroLoopFlags);
    if (mpSurfaceSounds == nullptr) {
      mpSurfaceSounds = new (std::nothrow) VehicleSurfaceSounds(this);
      if (mpSurfaceSounds != nullptr) {
        SoundManager::Instance()->AddObject(mpSurfaceSounds);
        // Runs after AddObject so that the sentence players it registers are newer than the
        // surface sounds and step before them.
        mpSurfaceSounds->Setup();
      }
    }
  }
  mbNitroPlaying = 0;
  mTrickLoopLevel = 0.0f;
  mbTrickLoopPlaying = 0;
  // The records are let go, not deleted: their memory came from the replay's alloc hook.
  mpFirstNitroEvent = nullptr;
  mpNitroCursor = nullptr;
}

void VehicleSoundSet::SetWheelRotVelMod(float value) {
  if (mpSurfaceSounds != nullptr) mpSurfaceSounds->SetWheelRotVelMod(value);
}

bool VehicleSoundSet::Update(float dt) {
  GameSoundSystem* system = GameSoundSystem::Get();
  const float effects = system->GetProfileEffectsVolume();
  const float base = system->GetStreamVolume() * system->GetDuckLevel() * effects;
  // The effects volume enters both products. With effects at 0.5 and stream and duck at 1, base is
  // 0.5 and mSetVolume 0.25.
  mSetVolume = effects * base;
  if (mpVehicle == nullptr) return true;
  // Taken once a frame and kept; the collision sounds read the copy through GetImpact instead of
  // taking it from the vehicle again.
  mImpact = mpVehicle->TakeSoundImpact();
  const bool playback = ReplayPlaying();
  // Replay playback leaves the slow-motion volume out of the engine's level.
  if (mpEngine != nullptr) mpEngine->OwnParams().SetVolume(playback ? base : system->GetOneShotSlowMoVolume() * base);
  if (IsLocal()) {
    SoundDrive drive;
    mpVehicle->GetSoundDrive(drive);
    const bool crashed = drive.mbCrashed != 0;
    UpdateTrickLoop(dt, base, crashed);
    UpdateNitroLoop(dt, base, crashed);
  }
  return true;
}

void VehicleSoundSet::UpdateTrickLoop(float dt, float base, bool crashed) {
  if (mpTrickLoop == nullptr) return;
  GameSoundSystem* system = GameSoundSystem::Get();
  if (mpVehicle->IsSoundAftertouchActive() && !crashed) {
    // The deeper the slow motion cuts the one-shots, the louder this loop: a one-shot volume of
    // 0.3 gives level 0.7. At full volume the level is 0 and the loop does not start.
    mTrickLoopLevel = Clamp01(1.0f - system->GetOneShotSlowMoVolume());
    if (mbTrickLoopPlaying == 0 && mTrickLoopLevel > kTrickLoopAudible) {
      mpTrickLoop->Play();
      mbTrickLoopPlaying = 1;
    }
  } else {
    // Fades by 1 a second, or 2 after a crash: from 0.7 that is 0.7 s or 0.35 s. The loop stops
    // only once the level has dropped below zero, so it is not cut off while audible.
    mTrickLoopLevel -= (crashed ? 2.0f : 1.0f) * dt;
    if (mTrickLoopLevel < 0.0f) {
      mTrickLoopLevel = 0.0f;
      if (mbTrickLoopPlaying != 0) {
        mpTrickLoop->Stop();
        mbTrickLoopPlaying = 0;
      }
    }
  }
  mTrickLoopLevel = Clamp01(mTrickLoopLevel);
  const SoundCue* cue = CueOf(system->GetCueSlots().mBigAir);
  // A missing cue counts as volume 0, which silences the loop without stopping it.
  mpTrickLoop->OwnParams().SetVolume((cue != nullptr ? cue->mVolume : 0.0f) * mTrickLoopLevel * base);
}

void VehicleSoundSet::UpdateNitroLoop(float dt, float base, bool crashed) {
  if (mpNitroLoop == nullptr) return;
  GameSoundSystem* system = GameSoundSystem::Get();
  const cVector3 position = mpVehicle->GetSoundPosition();
  if (mpVehicle->IsSoundTurboActive() && !crashed) {
    // The flag stays set while the level falls after turbo ends, so turbo returning during that
    // tail plays no second one-shot and records no second start.
    if (mbNitroPlaying == 0) {
      DebugTrace("Sound: the nitro engages at (%.1f, %.1f, %.1f); its one-shot plays\n",
                 static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z));
      system->PlayNitro(position);
      mpNitroLoop->Play();
      RecordNitroEvent(kNitroStart);
    }
    // Averaging with 1 halves the slow-motion cut: a one-shot volume of 0.4 gives a factor of 0.7.
    mNitroLevel = (system->GetOneShotSlowMoVolume() + 1.0f) * 0.5f * mSetVolume;
    mbNitroPlaying = 1;
  } else {
    mNitroLevel -= kNitroFallRate * dt;
    if (mNitroLevel < 0.0f) {
      // The stop is issued and recorded once, when the tail runs out and not when turbo ends, so a
      // replay gets the tail's length too.
      if (mbNitroPlaying != 0) {
        mpNitroLoop->Stop();
        RecordNitroEvent(kNitroStop);
      }
      mbNitroPlaying = 0;
    }
  }
  // In playback the volume does not depend on the live turbo level, so a loop started by
  // ReplayNitroEvents can be heard.
  mpNitroLoop->OwnParams().SetVolume(ReplayPlaying() ? base : mNitroLevel * base);
  mpNitroLoop->OwnParams().SetPosition(position);
  const SoundCue* cue = CueOf(system->GetCueSlots().mNitro[0]);
  mpNitroLoop->OwnParams().SetPitch(cue != nullptr && cue->mSlowMo != 0 ? system->GetSamplePitchFactor() : 1.0f);
}

// ---- The nitro event list -------------------------------------------------------------------------

void VehicleSoundSet::RecordNitroEvent(int32_t kind) {
  const SoundReplayHooks& hooks = GetSoundReplayHooks();
  // Events are kept only while the replay records and can supply memory; otherwise the sound plays
  // but leaves no record.
  if (hooks.recording == nullptr || !hooks.recording() || hooks.alloc == nullptr) return;
  const int32_t bytes = int32_t(sizeof(NitroEventRecord));
  if (hooks.reserve != nullptr) hooks.reserve(bytes);
  void* memory = hooks.alloc(bytes);
  if (memory == nullptr) return;
  NitroEventRecord* record = new (memory) NitroEventRecord{kind, hooks.segment != nullptr ? hooks.segment() : 0,
                                                           hooks.clock != nullptr ? hooks.clock() : 0.0f, nullptr};
  if (mpFirstNitroEvent == nullptr) {
    mpFirstNitroEvent = record;
  } else {
    // While recording, the cursor normally rests on the newest record, so appending is quick.
    // After a rewind or a replay it may be elsewhere or null, and the walk finds the true end.
    NitroEventRecord* last = mpNitroCursor != nullptr ? mpNitroCursor : mpFirstNitroEvent;
    while (last->mpNext != nullptr) last = last->mpNext;
    last->mpNext = record;
  }
  mpNitroCursor = record;
}

void VehicleSoundSet::ReplayNitroEvents(float time) {
  // Stops at the first record not before time, so the list must be in time order. With records at
  // 1.0 and 2.5, a call with 2.0 plays the first and the next call resumes at the second; a record
  // exactly at time waits. The cursor only moves forward, so going back needs RewindNitroEvents.
  while (mpNitroCursor != nullptr && mpNitroCursor->mTime < time) {
    if (mpNitroLoop != nullptr) {
      if (mpNitroCursor->mKind == kNitroStart)
        mpNitroLoop->Play();
      else if (mpNitroCursor->mKind == kNitroStop)
        mpNitroLoop->Stop();
    }
    mpNitroCursor = mpNitroCursor->mpNext;
  }
}

void VehicleSoundSet::RewindNitroEvents() {
  mpNitroCursor = mpFirstNitroEvent;
  // Stopped so that playback from the start does not inherit a loop left running at the old
  // position.
  if (mpNitroLoop != nullptr) mpNitroLoop->Stop();
}

void VehicleSoundSet::TrimNitroEvents(int32_t oldest, int32_t current) {
  // Segment numbers wrap around. With oldest 2 and current 5, segments 2 to 4 are live; with
  // oldest 6 and current 2, those from 6 up and 0 to 1 are. When both are equal every segment is
  // live.
  auto live = [oldest, current](int32_t s) {
    if (oldest < current) return oldest <= s && s < current;
    return s >= oldest || s < current;
  };
  // Only the front is trimmed: a stale record behind a live one stays until the live one goes.
  while (mpFirstNitroEvent != nullptr && !live(mpFirstNitroEvent->mSegment)) {
    // The cursor moves on with the head, or it would point at a record no longer in the list, in
    // memory the replay may reuse.
    if (mpNitroCursor == mpFirstNitroEvent) mpNitroCursor = mpFirstNitroEvent->mpNext;
    mpFirstNitroEvent = mpFirstNitroEvent->mpNext;
  }
  if (mpFirstNitroEvent == nullptr) mpNitroCursor = nullptr;
}

void VehicleSoundSet::TrimNitroEventsBefore(float start) {
  // The same trimming by time; a record exactly at start is kept.
  while (mpFirstNitroEvent != nullptr && mpFirstNitroEvent->mTime < start) {
    if (mpNitroCursor == mpFirstNitroEvent) mpNitroCursor = mpFirstNitroEvent->mpNext;
    mpFirstNitroEvent = mpFirstNitroEvent->mpNext;
  }
  if (mpFirstNitroEvent == nullptr) mpNitroCursor = nullptr;
}

// Forgets the list without freeing it and without touching a loop that is playing.
void VehicleSoundSet::ClearNitroEvents() {
  mpFirstNitroEvent = nullptr;
  mpNitroCursor = nullptr;
}

// ---- Collision sounds -----------------------------------------------------------------------------

VehicleCollisionSounds::~VehicleCollisionSounds() {
  // Reads the vehicle through the owner, so it must still exist here. Any pending impact is taken
  // and discarded, and the collision flag is switched off again.
  if (SoundVehicle* vehicle = mpOwner->GetVehicle()) {
    (void)vehicle->TakeSoundImpact();
    vehicle->SetSoundCollisionFlag(0);
  }
  mbEnabled = 0;
}

void VehicleCollisionSounds::Setup() {
  SoundVehicle* vehicle = mpOwner->GetVehicle();
  if (vehicle == nullptr) return;
  mbEnabled = 1;
  vehicle->SetSoundCollisionFlag(1);
  (void)vehicle->TakeSoundImpact();
  // Starts from the present wheel travel, so the first Update does not take the whole suspension
  // position for a bump.
  const int32_t wheels = vehicle->GetSoundModelWheelCount();
  for (int32_t i = 0; i < wheels && i < SoundVehicle::kMaxModelWheels; ++i) {
    SoundWheel wheel;
    if (vehicle->GetSoundModelWheel(i, wheel)) mPreviousTravel[i] = wheel.mTravel;
  }
}

bool VehicleCollisionSounds::Update(float) {
  SoundVehicle* vehicle = mpOwner->GetVehicle();
  if (mbEnabled == 0 || vehicle == nullptr) return true;
  GameSoundSystem* system = GameSoundSystem::Get();
  const cVector3 position = vehicle->GetSoundPosition();
  // Cleared first, then raised to the frame's largest bump below; for a vehicle that is not local
  // it stays 0.
  mpOwner->SetWheelImpact(0.0f);
  const float impact = mpOwner->GetImpact();
  // Below 20 is silent, 20 up to just under 160 plays the soft sound (0), and 160 or more the hard
  // one (1).
  if (impact >= kImpactThreshold) system->PlayVehicleCollision(impact < kHardImpact ? 0 : 1, position);
  if (mpOwner->IsLocal()) {
    const int32_t wheels = vehicle->GetSoundModelWheelCount();
    for (int32_t i = 0; i < wheels && i < SoundVehicle::kMaxModelWheels; ++i) {
      SoundWheel wheel;
      if (!vehicle->GetSoundModelWheel(i, wheel)) continue;
      // Equal travel limits give no bump.
      const float range = wheel.mTravelUpper - wheel.mTravelLower;
      // Travel is measured as a share of its range. With a range of 0.2, a move of 0.04 gives 0.2,
      // a light bump; a move of 0.06 gives 0.3, a hard one.
      float d = range != 0.0f ? std::fabs((mPreviousTravel[i] - wheel.mTravel) / range) : 0.0f;
      // NaN is the one value unequal to itself; it counts as no bump.
      if (!(d == d)) d = 0.0f;
      if (d > kHardWheelBump)
        system->PlayWheelCollision(1, position);
      else if (d > kWheelBump)
        system->PlayWheelCollision(0, position);
      mPreviousTravel[i] = wheel.mTravel;
      if (d > mpOwner->GetWheelImpact()) mpOwner->SetWheelImpact(d);
    }
  }
  SoundDrive drive;
  vehicle->GetSoundDrive(drive);
  // True only on the frame of landing. The previous count starts at 1, so a vehicle first seen on
  // the ground makes no splash.
  if (drive.mWheelsInContact > 0 && mPreviousContacts == 0) {
    const int32_t wheels = vehicle->GetSoundWheelCount();
    for (int32_t w = 0; w < wheels; ++w) {
      if (!vehicle->IsSoundWheelOnGround(w)) continue;
      if (IsSplashMaterial(vehicle->GetSoundWheelSurface(w)))
        system->PlaySplash(position, drive.mbCrashed != 0 ? 1 : 0);
      // The first wheel on the ground decides alone, so a landing makes at most one splash.
      break;
    }
  }
  mPreviousContacts = drive.mWheelsInContact;
  return true;
}

// ---- Surface sounds -------------------------------------------------------------------------------

VehicleSurfaceSounds::~VehicleSurfaceSounds() {
  // Iterates by reference so that DeleteObject clears the array's own entries.
  for (SentencePlayer*& player : mpPlayers) {
    if (player == nullptr) continue;
    player->Stop();
    DeleteObject(player);
  }
}

void VehicleSurfaceSounds::Setup() {
  SoundVehicle* vehicle = mpOwner->GetVehicle();
  if (mpOwner->GetAudibility() != VehicleSoundSet::kLocal || vehicle == nullptr) return;
  OwnParams().SetVolume(1.0f);
  mSurface = vehicle->GetSoundWheelSurface(0);
  const CueSlots& slots = GameSoundSystem::Get()->GetCueSlots();
  mCue = mSurface >= 0 && mSurface < CueSlots::kFloorMaterials ? slots.mFloorCueA[mSurface] : -1;
  // Players that already exist are set up again and not replaced. All begin silent on the same
  // cue.
  for (SentencePlayer*& player : mpPlayers) {
    if (player == nullptr) {
      player = new (std::nothrow) SentencePlayer();
      if (player == nullptr) continue;
      SoundManager::Instance()->AddObject(player);
    }
    player->Setup(mCue, kPlayerFlags, kPlayerTag, false);
    player->OwnParams().SetPitch(1.0f);
    player->OwnParams().SetVolume(0.0f);
  }
  mbACurrent = 1;
  mbBCurrent = 0;
  mbEnabled = 1;
  // Every level starts at 1; Update then fades down B and C, which are not current.
  for (float& level : mLevels) level = 1.0f;
  mChangeTimer = 0.0f;
  mContactFade = 1.0f;
}

bool VehicleSurfaceSounds::Update(float dt) {
  SoundVehicle* vehicle = mpOwner->GetVehicle();
  if (mpOwner->GetAudibility() != VehicleSoundSet::kLocal || vehicle == nullptr) return true;
  GameSoundSystem* system = GameSoundSystem::Get();
  const float crossfade = system->GetGroundCrossfade();
  // A change sets this timer to 1 and it runs down at the crossfade rate, so the next change waits
  // until the crossfade is through: 0.5 s at a rate of 2. The floor keeps it from sinking without
  // end.
  mChangeTimer -= crossfade * dt;
  if (mChangeTimer < kTimerFloor) mChangeTimer = kTimerFloor;
  if (mbEnabled == 0) return true;

  SoundDrive drive;
  vehicle->GetSoundDrive(drive);
  const int32_t modelWheels = vehicle->GetSoundModelWheelCount();
  mSoundLevel = 0.0f;
  if (drive.mWheelsInContact > 0) {
    bool skidding = GetDebugSwitches().mCheatAlwaysSkid != 0;
    float spin = 0.0f;
    for (int32_t i = 0; i < modelWheels && i < SoundVehicle::kMaxModelWheels; ++i) {
      SoundWheel wheel;
      if (!vehicle->GetSoundModelWheel(i, wheel)) continue;
      // Either skid kind is enough for a wheel in contact, but kind B also needs the vehicle to be
      // moving faster than 1.
      if (wheel.mbInContact != 0 &&
          ((wheel.mbSkidA != 0 && wheel.mSkidAmountA > kSkidAmount) ||
           (wheel.mbSkidB != 0 && wheel.mSkidAmountB > kSkidAmount && drive.mSpeed > kSkidSpeed)))
        skidding = true;
      // The fastest wheel counts, even one in the air or turning backwards.
      if (std::fabs(wheel.mSpinRate) > spin) spin = std::fabs(wheel.mSpinRate);
    }
    int32_t surface = 0;
    const int32_t wheels = vehicle->GetSoundWheelCount();
    for (int32_t w = 0; w < wheels; ++w) {
      if (vehicle->IsSoundWheelOnGround(w)) {
        surface = vehicle->GetSoundWheelSurface(w);
        break;
      }
    }
    // A material outside the floor tables plays nothing.
    const CueSlots& slots = system->GetCueSlots();
    const bool known = surface >= 0 && surface < CueSlots::kFloorMaterials;
    int32_t cue = -1;
    if (skidding) {
      if (known) cue = slots.mFloorCueB[surface];
      // Skidding raises the factor by 2 a second up to 0.5, about 0.24 s from the initial 0.02;
      // rolling brings it down at the same rate to mWheelRotVelMod.
      mRollFactor += kRollRiseRate * dt;
      if (mRollFactor > kRollTop) mRollFactor = kRollTop;
    } else {
      if (known) cue = slots.mFloorCueA[surface];
      mRollFactor -= kRollRiseRate * dt;
      if (mRollFactor < mWheelRotVelMod) mRollFactor = mWheelRotVelMod;
    }
    // A change refused by the timer is not lost: the cue is worked out anew each frame and taken
    // once the timer is below zero.
    if (cue >= 0 && cue != mCue && mChangeTimer < 0.0f) {
      // The players take turns, A to B to C to A. The next one starts the new cue, the current one
      // is left to fade out, and the third, faded out in the change before, is stopped to be free
      // for the following turn.
      int32_t next, off;
      if (mbACurrent != 0) {
        next = kB;
        off = kC;
      } else if (mbBCurrent != 0) {
        next = kC;
        off = kA;
      } else {
        next = kA;
        off = kB;
      }
      if (mpPlayers[next] != nullptr) mpPlayers[next]->Start(cue, false);
      if (mpPlayers[off] != nullptr) mpPlayers[off]->Stop();
      mLevels[off] = 0.0f;
      // C has no flag of its own: both flags at zero mean C is current.
      mbACurrent = next == kA ? 1 : 0;
      mbBCurrent = next == kB ? 1 : 0;
      mCue = cue;
      mSurface = surface;
      mbSkidding = skidding ? 1 : 0;
      mChangeTimer = 1.0f;
    }
    // With a factor of 0.02 and a spin of 20 the level is 0.4; at the skidding top of 0.5 a spin
    // of 2 already reaches full level.
    mSoundLevel = Clamp01(mRollFactor * spin);
  }
  const int32_t current = GetCurrent();
  for (int32_t i = 0; i < kPlayers; ++i) {
    mLevels[i] += (i == current ? crossfade : -crossfade) * dt;
    // Tested before the clamp, since a clamped level could not fall below zero and the faded
    // player would go on running.
    if (mLevels[i] < 0.0f && mpPlayers[i] != nullptr) mpPlayers[i]->Stop();
    mLevels[i] = Clamp01(mLevels[i]);
  }
  mContactFade = Clamp01(mContactFade + (drive.mWheelsInContact > 0 ? kContactFadeRate : -kContactFadeRate) * dt);
  // Silent only when the vehicle is slow and the drive input is near zero, so wheels spinning on
  // the spot under power are still heard.
  if (drive.mSpeed < kStillSpeed && drive.mDriveInput <= kStillDrive) mSoundLevel = 0.0f;
  const cVector3 position = vehicle->GetSoundPosition();
  const SoundCue* cue = CueOf(mCue);
  for (int32_t i = 0; i < kPlayers; ++i) {
    SentencePlayer* player = mpPlayers[i];
    if (player == nullptr) continue;
    player->mPosition = position;
    if (cue != nullptr && cue->mSlowMo != 0) player->OwnParams().SetPitch(system->GetSamplePitchFactor());
    // The sine keeps the crossfade even in power: at levels 0.5 and 0.5 each player gets about
    // 0.707, and the squares add up to 1.
    player->OwnParams().SetVolume(std::sin(mLevels[i] * kQuarterTurn) * system->GetOneShotSlowMoVolume() *
                                  mContactFade * mpOwner->GetSetVolume() * mSoundLevel);
  }
  return true;
}

// ---- Rider sets -----------------------------------------------------------------------------------

RiderSoundSet::RiderSoundSet() {
  mpBodySounds = new (std::nothrow) RiderBodySounds(this);
  if (mpBodySounds != nullptr) SoundManager::Instance()->AddObject(mpBodySounds);
}

RiderSoundSet::~RiderSoundSet() { DeleteObject(mpBodySounds); }

void RiderSoundSet::SetRider(SoundRider* rider) {
  mpRider = rider;
  // Re-arms the body sounds for the new rider; with a null rider their Update returns early.
  if (mpBodySounds != nullptr) mpBodySounds->Enable();
}

void RiderBodySounds::Enable() {
  mbEnabled = 1;
  mImpactTimer = 0.0f;
  mbRagdollWasActive = 0;
  mbCrashLineDue = 0;
}

bool RiderBodySounds::Update(float dt) {
  SoundRider* rider = mpOwner->GetRider();
  if (mbEnabled == 0 || rider == nullptr) return true;
  GameSoundSystem* system = GameSoundSystem::Get();
  const bool active = rider->IsSoundRagdollActive();
  // Due from the frame the ragdoll becomes active, and it stays due even if the ragdoll ends
  // before the rider settles.
  if (mbRagdollWasActive == 0 && active) mbCrashLineDue = 1;
  mbRagdollWasActive = active ? 1 : 0;

  if (mbCrashLineDue != 0) {
    // Speed above 3 restarts the count, so the rider must stay slow for more than 0.5 s without a
    // break.
    mSettleTime = rider->GetSoundRagdollSpeed() > kRestSpeed ? 0.0f : mSettleTime + dt;
    if (mSettleTime > kSettleTime) {
      mSettleTime = 0.0f;
      // Cleared before the conditions are checked, so one that fails drops the line for this bail
      // instead of delaying it.
      mbCrashLineDue = 0;
      if (rider->IsSoundPlayerLocal() && !ReplayPlaying() && !rider->IsSoundRiderRagdollActive()) {
        system->SetCrashLineFlag();
        system->PlayRiderCrashLine(rider->GetSoundRiderIndex());
      }
    }
  }

  // Impacts within 0.5 s of the last one heard are ignored, or a tumbling body would trigger a
  // sound on every contact.
  if (mImpactTimer > 0.0f) {
    mImpactTimer -= dt;
  } else if (active) {
    const float impact = rider->GetSoundRagdollImpact();
    if (impact >= kImpactThreshold) {
      const cVector3 position = rider->GetSoundRiderPosition();
      system->PlayRiderCollision(0, position);
      // A hard hit adds to the first sound: 150 plays one, 300 plays both.
      if (impact >= kHardImpact) system->PlayRiderCollision(1, position);
      mImpactTimer = kImpactQuiet;
    }
  }

  if (rider->IsSoundOffVehicle()) {
    const bool touching = rider->IsSoundRagdollTouchingWorld();
    // Only a new contact can splash. The flag starts at 1, so a body already touching the ground
    // when first checked makes none.
    if (touching && mbTouchingLastFrame == 0) {
      for (int32_t material : kSplashMaterials) {
        if (rider->IsSoundRagdollTouchingMaterial(material)) {
          system->PlaySplash(rider->GetSoundBodyPosition(), 0);
          break;
        }
      }
    }
    mbTouchingLastFrame = touching ? 1 : 0;
  }
  return true;
}
