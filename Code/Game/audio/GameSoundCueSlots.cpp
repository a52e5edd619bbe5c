// GameSoundSystem: the cue slot setters, the interface players and the
// interface loops (see GameSoundSystem.h and CueSlots.h).
#include "audio/GameSoundSystem.h"

#include <cstring>

#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "audio/cSoundVoice.h"

namespace {

// Resolves the cue names given to the setters into indices kept in mCueSlots and later plays from
// those indices, so playing needs no name lookup. Single interface sounds go from a slot through
// PlayInterfaceCue into a one-shot collection; the four interface loops go through SetupLoop into
// mLoops, where switches turn them on and off. A loop has to be set up before its switch can make
// it heard. Array indices from callers pass InRange first, which accepts 0 to count - 1.
bool InRange(int32_t value, int32_t count) { return value >= 0 && value < count; }

}  // namespace

// The setters store this result unchecked, so a slot may hold no usable cue; that is dealt with at
// CueAt, when the slot is read.
int32_t GameSoundSystem::Resolve(const char* name) { return FindSoundCue(name); }

// Null stands for an empty slot and also for a database that does not exist yet, so callers test
// the result. The kNone test keeps an empty slot from reaching GetCue.
const SoundCue* GameSoundSystem::CueAt(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return index != CueSlots::kNone && database != nullptr ? database->GetCue(index) : nullptr;
}

// ---- Setters ------------------------------------------------------------------------------

void GameSoundSystem::SetupSoundUIAcceptCue(const char* name) { mCueSlots.mUIAccept = Resolve(name); }
void GameSoundSystem::SetupSoundUICancelCue(const char* name) { mCueSlots.mUICancel = Resolve(name); }
void GameSoundSystem::SetupSoundUINavigateCue(const char* name) { mCueSlots.mUINavigate = Resolve(name); }
void GameSoundSystem::SetupSoundUINavigateBikeOffCue(const char* name) { mCueSlots.mUINavigateBikeOff = Resolve(name); }
void GameSoundSystem::SetupSoundUINavigateBikeOnCue(const char* name) { mCueSlots.mUINavigateBikeOn = Resolve(name); }
void GameSoundSystem::SetupSoundUINavigateBikeLandCue(const char* name) {
  mCueSlots.mUINavigateBikeLand = Resolve(name);
}

// A number outside the array is ignored without a message, and its name is not even looked up.
void GameSoundSystem::SetupSoundUICountDownCue(const char* name, int32_t number) {
  if (InRange(number, CueSlots::kCountDownCues)) mCueSlots.mCountDown[number] = Resolve(name);
}

void GameSoundSystem::SetupSoundUISlowmoCue(const char* name1, const char* name2) {
  mCueSlots.mSlowmo[0] = Resolve(name1);
  mCueSlots.mSlowmo[1] = Resolve(name2);
}

// Goes through SetupLoop instead of just storing the index, because the loop's voice has to be
// given the cue as well.
void GameSoundSystem::SetupSoundUISlowmoHeartCue(const char* name) { SetupLoop(kLoopSlowmoHeart, name); }

void GameSoundSystem::SetupSoundUIBloodBagSwingCue(const char* name1, const char* name2) {
  mCueSlots.mBloodBagSwing[0] = Resolve(name1);
  mCueSlots.mBloodBagSwing[1] = Resolve(name2);
}

// The two gurgles are separate loops with their own slots and voices; SetBloodBagLoops switches
// them together.
void GameSoundSystem::SetupSoundUIBloodBagGurgleCue(const char* nameA, const char* nameB) {
  SetupLoop(kLoopBloodBagGurgleA, nameA);
  SetupLoop(kLoopBloodBagGurgleB, nameB);
}

void GameSoundSystem::SetupSoundUIBoneBrakeFlashCue(const char* name) { mCueSlots.mBoneBrakeFlash = Resolve(name); }
void GameSoundSystem::SetupSoundUIBloodNumbersCue(const char* name) { SetupLoop(kLoopBloodNumbers, name); }
void GameSoundSystem::SetupSoundUIDeadToneCue(const char* name) { mCueSlots.mDeadTone = Resolve(name); }
void GameSoundSystem::SetupSoundUIZorvexPointsCue(const char* name) { mCueSlots.mPoints = Resolve(name); }
void GameSoundSystem::SetupSoundUIDeportObjPassedCue(const char* name) { mCueSlots.mDeportObjPassed = Resolve(name); }
void GameSoundSystem::SetupSoundUIRecordBrokenCue(const char* name) { mCueSlots.mRecordBroken = Resolve(name); }
void GameSoundSystem::SetupSoundUITargetMetCue(const char* name) { mCueSlots.mTargetMet = Resolve(name); }
void GameSoundSystem::SetupSoundUnlockedCue(const char* name) { mCueSlots.mUnlocked = Resolve(name); }
void GameSoundSystem::SetupSoundUILandTrickCue(const char* name) { mCueSlots.mLandTrick = Resolve(name); }
void GameSoundSystem::SetupSoundChangeVehicle(const char* name) { mCueSlots.mChangeVehicle = Resolve(name); }
void GameSoundSystem::SetupSoundBigAirCue(const char* name) { mCueSlots.mBigAir = Resolve(name); }

void GameSoundSystem::SetupSoundNitroCues(const char* name1, const char* name2) {
  mCueSlots.mNitro[0] = Resolve(name1);
  mCueSlots.mNitro[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundGrindCue(const char* name) { mCueSlots.mGrind = Resolve(name); }
void GameSoundSystem::SetupSoundVehicleScrapesCue(const char* name) { mCueSlots.mVehicleScrapes = Resolve(name); }
void GameSoundSystem::SetupSoundFireCue(const char* name) { mCueSlots.mFire = Resolve(name); }
void GameSoundSystem::SetupSoundFireLoopCue(const char* name) { mCueSlots.mFireLoop = Resolve(name); }
void GameSoundSystem::SetupSoundCheerCue(const char* name) { mCueSlots.mCheer = Resolve(name); }

void GameSoundSystem::SetupSoundWeatherCue(const char* name1, const char* name2) {
  mCueSlots.mWeather[0] = Resolve(name1);
  mCueSlots.mWeather[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundVehicleCollCue(const char* name1, const char* name2) {
  mCueSlots.mVehicleColl[0] = Resolve(name1);
  mCueSlots.mVehicleColl[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundWheelCollCue(const char* name1, const char* name2) {
  mCueSlots.mWheelColl[0] = Resolve(name1);
  mCueSlots.mWheelColl[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundRiderCollCue(const char* name1, const char* name2) {
  mCueSlots.mRiderColl[0] = Resolve(name1);
  mCueSlots.mRiderColl[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundRiderBoneCue(const char* name) { mCueSlots.mRiderBone = Resolve(name); }

void GameSoundSystem::SetupSoundSplashCue(const char* name1, const char* name2) {
  mCueSlots.mSplash[0] = Resolve(name1);
  mCueSlots.mSplash[1] = Resolve(name2);
}

void GameSoundSystem::SetupSoundMalePedsCue(const char* name1, const char* name2, const char* name3,
                                            const char* name4) {
  const char* names[4] = {name1, name2, name3, name4};
  // PedCueSlot is called with numbers 1 to 4, hence i + 1: name1 goes to the slot of (1, false)
  // and name4 to that of (4, false). The female setter differs only in passing true.
  for (int32_t i = 0; i < 4; ++i) mCueSlots.mPedCues[CueSlots::PedCueSlot(i + 1, false)] = Resolve(names[i]);
}

void GameSoundSystem::SetupSoundFemalePedsCue(const char* name1, const char* name2, const char* name3,
                                              const char* name4) {
  const char* names[4] = {name1, name2, name3, name4};
  for (int32_t i = 0; i < 4; ++i) mCueSlots.mPedCues[CueSlots::PedCueSlot(i + 1, true)] = Resolve(names[i]);
}

void GameSoundSystem::SetupSoundTrafficVehicleStoppedCue(const char* name) {
  mCueSlots.mTrafficStopped = Resolve(name);
}

void GameSoundSystem::SetupSoundTrafficVehicleStillStoppedCue(const char* name) {
  mCueSlots.mTrafficStillStopped = Resolve(name);
}

void GameSoundSystem::SetupTrafficVehicleEngineCue(const char* name, int32_t type) {
  if (InRange(type, CueSlots::kTrafficEngineTypes)) mCueSlots.mTrafficEngine[type] = Resolve(name);
}

void GameSoundSystem::SetupFloorMaterialCue(const char* nameA, const char* nameB, int32_t material) {
  // Returning before either write keeps the A and B cues of a material in step.
  if (!InRange(material, CueSlots::kFloorMaterials)) return;
  mCueSlots.mFloorCueA[material] = Resolve(nameA);
  mCueSlots.mFloorCueB[material] = Resolve(nameB);
}

void GameSoundSystem::SetupFloorMaterialTreatAsAir(int32_t material, bool air) {
  if (InRange(material, CueSlots::kFloorMaterials)) mCueSlots.mFloorTreatAsAir[material] = air ? 1 : 0;
}

// A material outside the table counts as not air, the same answer as one set to false.
int32_t GameSoundSystem::IsFloorMaterialAir(int32_t material) const {
  return InRange(material, CueSlots::kFloorMaterials) ? mCueSlots.mFloorTreatAsAir[material] : 0;
}

// ---- Interface players --------------------------------------------------------------------

// The cue's first sample, in 2D; a cue without samples plays nothing.
void GameSoundSystem::PlayInterfaceCue(int32_t slot) {
  // While speech is pending, the interface cue is dropped, not queued for later.
  if (mSpeech.GetState().mPendingPriority != 0) return;
  const SoundCue* cue = CueAt(slot);
  // The sample test protects the reads of element 0 below.
  if (cue == nullptr || !cue->HasSamples()) return;
  // Only cues marked for slow motion follow the mixer's pitch: with a factor of 0.5 they play at
  // 0.5, others stay at 1.0.
  const float pitch = cue->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f;
  // Both volumes multiply: a slow motion volume of 0.5 and a cue volume of 0.8 give 0.4.
  const float volume = mMixer.mOneShotSlowMoVolume * cue->mVolume;
  // The cue's type chooses which collection owns the sound; UnloadLevelSounds stops both, so
  // either way it ends with the level.
  cSoundObjectCollection& collection = cue->mType == 0 ? mListenerOneShots : mWorldOneShots;
  collection.Play2D(cue->mpBankIds[0], cue->mpSampleIndices[0], volume, pitch, 0.0f, cue->mIsStereo != 0);
}

void GameSoundSystem::PlayUIAccept() { PlayInterfaceCue(mCueSlots.mUIAccept); }
void GameSoundSystem::PlayUICancel() { PlayInterfaceCue(mCueSlots.mUICancel); }
void GameSoundSystem::PlayUINavigate() { PlayInterfaceCue(mCueSlots.mUINavigate); }
void GameSoundSystem::PlayUINavigateBikeOff() { PlayInterfaceCue(mCueSlots.mUINavigateBikeOff); }
void GameSoundSystem::PlayUINavigateBikeOn() { PlayInterfaceCue(mCueSlots.mUINavigateBikeOn); }
void GameSoundSystem::PlayUINavigateBikeLand() { PlayInterfaceCue(mCueSlots.mUINavigateBikeLand); }

void GameSoundSystem::PlayUICountDown(int32_t number) {
  // The range test has to come before the array read, since the number comes straight from the
  // caller.
  if (InRange(number, CueSlots::kCountDownCues)) PlayInterfaceCue(mCueSlots.mCountDown[number]);
}

// ---- Interface loops ----------------------------------------------------------------------

int32_t& GameSoundSystem::LoopSlot(int32_t loop) {
  switch (loop) {
    case kLoopSlowmoHeart: return mCueSlots.mSlowmoHeart;
    case kLoopBloodBagGurgleA: return mCueSlots.mBloodBagGurgleA;
    case kLoopBloodBagGurgleB: return mCueSlots.mBloodBagGurgleB;
    // Serves kLoopBloodNumbers and every value without a case, so a new loop needs its own case or
    // it would overwrite the blood numbers cue.
    default: return mCueSlots.mBloodNumbers;
  }
}

// The loop's voice plays the cue's first sample, looped and silent until its
// switch raises its level. A name of no cue, or a cue without samples, leaves
// the voice as it was.
void GameSoundSystem::SetupLoop(int32_t loop, const char* name) {
  int32_t& slot = LoopSlot(loop);
  // Stored before Setup because the next line reads the slot back; an unknown name therefore still
  // replaces the old index, even though the voice is left alone.
  slot = Resolve(name);
  mLoops.Setup(loop, CueAt(slot));
}

void GameSoundSystem::SetBloodNumbersLoop(int32_t on, int32_t) { mLoops.SetSwitch(kLoopBloodNumbers, on != 0); }

// Answers true the first time a setter's name is given and false on repeats, so a caller can
// report a refusal once. The table keeps the pointer, not a copy, so the text must live as long as
// the table; a string literal does.
bool GameSoundSystem::NoteRefusal(const char* setter) {
  for (const char*& said : mRefusalsSaid) {
    // Names fill the table from the front, so the first null entry means that the name is not
    // there yet.
    if (said == nullptr) {
      said = setter;
      return true;
    }
    if (std::strcmp(said, setter) == 0) return false;
  }
  // The table is full and the name is not in it: it counts as already said, so further setters
  // stay quiet.
  return false;
}

// Acts only on a change of state, so it can be called repeatedly. Calls of on, on, off, off with
// deadTone set start the loops once and play the tone once, at the first off. The last argument is
// unused.
void GameSoundSystem::SetBloodBagLoops(bool on, bool deadTone, int32_t) {
  if (on) {
    if (mLoops.GetSwitch(kLoopBloodBagGurgleB) != 0) return;
    mLoops.SetSwitch(kLoopBloodBagGurgleA, true);
    mLoops.SetSwitch(kLoopBloodBagGurgleB, true);
    // Only the B loop's voice is started and stopped explicitly here; the A loop is handled
    // through its switch alone.
    mLoops.SetVoicePlaying(kLoopBloodBagGurgleB, true);
    return;
  }
  if (mLoops.GetSwitch(kLoopBloodBagGurgleA) == 0) return;
  mLoops.SetSwitch(kLoopBloodBagGurgleA, false);
  mLoops.SetSwitch(kLoopBloodBagGurgleB, false);
  if (deadTone) PlayUIDeadTone();
  mLoops.SetVoicePlaying(kLoopBloodBagGurgleB, false);
}

void GameSoundSystem::SetSlowmoHeartLoop(bool on) {
  // The switch is read before it is set below, as the change from off to on would otherwise be
  // lost. Holding the loop on records one event, and switching it off records none.
  if (on && mLoops.GetSwitch(kLoopSlowmoHeart) == 0) mEvents.Record(kSoundEventSlowmoHeart);
  mLoops.SetSwitch(kLoopSlowmoHeart, on);
}
