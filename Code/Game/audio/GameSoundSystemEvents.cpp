// GameSoundSystem: the one-shot family, its recorded kinds and their replay
// (see GameSoundSystem.h).
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"

namespace {

// Rate timers of the one-shots (the smasher ones and the pedestrian lines
// keep theirs).
enum : int32_t {
  // Each value indexes mRateTimers, so two sounds given the same number would hold each other
  // back.
  kVehicleCollTimer = 0,
  kWheelCollTimer = 1,
  kOneShot3DTimer = 2,
  kScrapeTimer = 3,
  kRiderBoneTimer = 4,
  kSplashTimer = 5,
  // PlayPedSpeech tries the base index and then the next one, so neither 8 nor 10 can go to
  // another sound.
  kFemaleSpeechTimers = 7,  // 7 and 8
  kMaleSpeechTimers = 9,    // 9 and 10
  kPedOneShotTimer = 14,
  kPointsTimer = 15,
  kTargetMetTimer = 16,
};

// A ceiling rather than a fixed wait: callers scale it by a random factor, so a draw of 0.5 gives
// 0.2.
constexpr float kShortRestart = 0.4f;
constexpr float kScrapeRestart = 0.8f;
// Here the random part is added to the base instead, so a wait never shrinks towards zero: a draw
// of 0.5 gives 0.5 + 0.5 * 0.25 = 0.625.
constexpr float kSpeechRestart = 0.5f;
constexpr float kSpeechSpread = 0.25f;
constexpr float kPedOneShotRestart = 15.5f;
constexpr float kPedOneShotSpread = 2.0f;
constexpr float kPointsRestart = 0.5f;
constexpr float kTargetMetRestart = 2.0f;
constexpr float kTargetMetSpread = 0.5f;
constexpr float kNoticeTime = 0.5f;
constexpr float kEmitterMinDistance = 1000.0f;
constexpr float kEmitterMaxDistance = 1005.0f;
constexpr uint32_t kSpeechPlaying = 4;  // the rider speech stream's playing state

// The sequence other callers of one-shots share, apart from the system's own.
cRandom gSharedOneShotRandom;

// The negated comparison also turns a NaN into 0, which a plain value < 0 test would let through.
float Clamp01(float value) { return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Swapping reverses the pair, so selector 1 reads slots[0]. A selector other than 0 or 1 gives
// kNone instead of reading outside the array.
int32_t Pick(const int32_t (&slots)[2], int32_t which, bool swapped) {
  if (which == 0) return slots[swapped ? 1 : 0];
  if (which == 1) return slots[swapped ? 0 : 1];
  return CueSlots::kNone;
}

// Every non-zero selector lands in the second counter, so a selector of 5 is still counted
// although Pick finds no cue for it.
void Count(int32_t (&counts)[2], int32_t selector) { ++counts[selector == 0 ? 0 : 1]; }

}  // namespace

bool GameSoundSystem::SpeechWaits() const { return mSpeech.GetState().mPendingPriority != 0; }

// Claims a rate timer. It is free only below zero, so a value of exactly 0 still refuses, and a
// refusal leaves the running wait untouched. Callers compute the restart before the call, so their
// random draw is used up even when the timer refuses.
bool GameSoundSystem::TakeTimer(int32_t timer, float restart) {
  float& value = mRateTimers[timer];
  if (!(value < 0.0f)) return false;
  value = restart;
  return true;
}

// Common end of nearly all the one-shots: it picks a variant, works out volume and pitch, and
// chooses the collection. A negative, unknown or empty cue is dropped silently, so callers can
// pass a failed lookup straight in.
void GameSoundSystem::PlayCue(const OneShot& shot) {
  if (shot.mCue < 0) return;
  const SoundCue* cue = CueAt(shot.mCue);
  if (cue == nullptr || !cue->HasSamples()) return;
  const int32_t n = cue->mNumberOfSounds;
  int32_t variant = 0;
  // A cue with a single sound draws no random number and leaves the caller's memory as it was.
  if (n > 1) {
    variant = mRandom.GetInt(n);
    if (shot.mpMemory != nullptr) {
      // Steps past the variant played last, wrapping at the end: with three sounds, a memory of 2
      // and a draw of 2, the result is 0.
      if (variant == *shot.mpMemory) variant = variant + 1 < n ? variant + 1 : 0;
      *shot.mpMemory = variant;
    }
  }
  // Guards both array reads below, and also catches a sound count of 0, where variant 0 is already
  // out of range.
  if (variant < 0 || variant >= n) return;
  float volume = shot.mFactor * cue->mVolume;
  // Without the flag the product passes on as it is: a factor of 1.5 on a cue volume of 0.8 gives
  // 1.2, with the flag 1.0.
  if (shot.mbClamp) volume = Clamp01(volume);
  // Only cues marked for slow motion follow the mixer's pitch factor; the shot's own pitch
  // multiplies on top either way.
  const float pitch = (cue->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f) * shot.mPitch;
  // The cue's type picks the collection, not the presence of a position, so a type 0 cue with a
  // position still uses the listener's voices.
  cSoundObjectCollection& collection = cue->mType == 0 ? mListenerOneShots : mWorldOneShots;
  // A collection with no free voice drops the sound.
  if (shot.mpPosition != nullptr) {
    const float minDistance = shot.mbEmitterDistances ? kEmitterMinDistance : cue->mMinAudDist;
    const float maxDistance = shot.mbEmitterDistances ? kEmitterMaxDistance : cue->mMaxAudDist;
    collection.Play3D(cue->mpBankIds[variant], cue->mpSampleIndices[variant], shot.mpPosition, volume, pitch,
                      minDistance, maxDistance);
  } else {
    collection.Play2D(cue->mpBankIds[variant], cue->mpSampleIndices[variant], volume, pitch, 0.0f, cue->mIsStereo != 0);
  }
}

// ---- World one-shots ----

void GameSoundSystem::PlayVehicleCollision(int32_t which, const cVector3& position) {
  // Counted before any gate, so the counter tells how often the sound was asked for, not how often
  // it was heard.
  Count(mOneShotCounts[kOneShotVehicleCollision], which);
  // The speech test comes first so that a call refused for it does not use up the timer.
  if (SpeechWaits() || !TakeTimer(kVehicleCollTimer, mRandom.GetFloat(1.0f) * kShortRestart)) return;
  // Recorded only once the gates are passed, so suppressed calls leave no event. A null record
  // just means nothing is stored, and the sound still plays.
  if (SoundEventRecord* record = mEvents.Record(kSoundEventVehicleCollision, position)) record->mSelector = which;
  const float k = mMixer.mOneShotSlowMoVolume;
  PlayCue({Pick(mCueSlots.mVehicleColl, which, false), &mVehicleCollVariant, &position, k * mMixer.mDuckLevel, false});
}

// Same path as the vehicle collision, but with its own timer and variant memory, so neither kind
// holds back the other.
void GameSoundSystem::PlayWheelCollision(int32_t which, const cVector3& position) {
  Count(mOneShotCounts[kOneShotWheelCollision], which);
  if (SpeechWaits() || !TakeTimer(kWheelCollTimer, mRandom.GetFloat(1.0f) * kShortRestart)) return;
  if (SoundEventRecord* record = mEvents.Record(kSoundEventWheelCollision, position)) record->mSelector = which;
  const float k = mMixer.mOneShotSlowMoVolume;
  PlayCue({Pick(mCueSlots.mWheelColl, which, false), &mWheelCollVariant, &position, k * mMixer.mDuckLevel, false});
}

void GameSoundSystem::PlayOneShot3D(int32_t cue, const cVector3& position) {
  // One timer serves every cue that comes through here, so a different cue asked for during the
  // wait is dropped too.
  if (SpeechWaits() || !TakeTimer(kOneShot3DTimer, mRandom.GetFloat(1.0f) * kShortRestart)) return;
  if (SoundEventRecord* record = mEvents.Record(kSoundEventOneShot3D, position)) record->mCue = cue;
  PlayCue({cue, nullptr, &position, mMixer.mOneShotSlowMoVolume * mMixer.mDuckLevel, true});
}

void GameSoundSystem::PlayEmitterCue3D(int32_t cue, float volume, float pitch, const cVector3& position) {
  // No rate timer applies, so calls close together can each start a sound.
  if (SpeechWaits() || IsQuiet()) return;
  if (SoundEventRecord* record = mEvents.Record(kSoundEventEmitterCue3D, position)) {
    // The caller's raw volume and pitch are stored, not the mixed factor. A replay applies the
    // mixer levels of its own moment, and storing the product would apply them twice.
    record->mCue = cue;
    record->mVolumeScale = volume;
    record->mPitchScale = pitch;
  }
  const float factor = mMixer.mOneShotSlowMoVolume * mMixer.mStreamVolume * mMixer.mDuckLevel * volume;
  DebugTrace("Sound: emitter cue %d played at (%.1f, %.1f, %.1f), volume %.2f\n", int(cue), double(position.x),
             double(position.y), double(position.z), double(factor));
  // The last flag replaces the cue's own audible distances with the fixed 1000 and 1005.
  PlayCue({cue, nullptr, &position, factor, true, pitch, true});
}

void GameSoundSystem::PlayVehicleScrape(const cVector3& position) {
  if (SpeechWaits() || !TakeTimer(kScrapeTimer, mRandom.GetFloat(1.0f) * kScrapeRestart)) return;
  mEvents.Record(kSoundEventVehicleScrape, position);
  PlayCue({mCueSlots.mVehicleScrapes, &mScrapeVariant, &position, mMixer.mOneShotSlowMoVolume, true});
}

void GameSoundSystem::PlayRiderBone(const cVector3& position) {
  if (SpeechWaits() || !TakeTimer(kRiderBoneTimer, mRandom.GetFloat(1.0f) * kShortRestart)) return;
  mEvents.Record(kSoundEventRiderBone, position);
  // The constant factor keeps slow-motion volume and ducking out of this sound; slow-motion pitch
  // can still apply.
  PlayCue({mCueSlots.mRiderBone, &mBoneSplashVariant, &position, 1.0f, true});
}

void GameSoundSystem::PlayRiderCollision(int32_t which, const cVector3& position) {
  Count(mOneShotCounts[kOneShotRiderCollision], which);
  if (SpeechWaits() || IsQuiet()) return;
  // The selector travels in mCue here, not in mSelector as for the other collisions, and
  // PlayRecord reads it back from there. Change both together.
  if (SoundEventRecord* record = mEvents.Record(kSoundEventRiderCollision, position)) record->mCue = which;
  // Selector 1 is the hard knock, the setter's first cue: it cuts the
  // rider's line short.
  if (which == 1) StopSpeechStream(true);
  // The pair is read swapped: selector 1 plays mRiderColl[0] and selector 0 plays mRiderColl[1].
  PlayCue({Pick(mCueSlots.mRiderColl, which, true), &mRiderCollVariant, &position, mMixer.mDuckLevel, false});
}

void GameSoundSystem::PlayTrafficStillStopped(const cVector3& position) {
  if (SpeechWaits() || IsQuiet()) return;
  mEvents.Record(kSoundEventTrafficStillStopped, position);
  // Unlike PlayTrafficStopped, this one also follows the stream volume.
  PlayCue(
      {mCueSlots.mTrafficStillStopped, nullptr, &position, mMixer.mOneShotSlowMoVolume * mMixer.mStreamVolume, true});
}

void GameSoundSystem::PlayTrafficStopped(const cVector3& position) {
  if (SpeechWaits() || IsQuiet()) return;
  mEvents.Record(kSoundEventTrafficStopped, position);
  PlayCue({mCueSlots.mTrafficStopped, nullptr, &position, mMixer.mOneShotSlowMoVolume, true});
}

void GameSoundSystem::PlayNitro(const cVector3& position) {
  Count(mOneShotCounts[kOneShotNitro], 0);
  if (SpeechWaits() || IsQuiet()) return;
  mEvents.Record(kSoundEventNitro, position);
  PlayCue({mCueSlots.mNitro[1], &mNitroVariant, &position, mMixer.mOneShotSlowMoVolume, true});
}

void GameSoundSystem::PlayPedSpeech(const cVector3& position, int32_t line, bool female) {
  if (SpeechWaits()) return;
  const int32_t first = female ? kFemaleSpeechTimers : kMaleSpeechTimers;
  // Two timers let two lines of the same sex overlap. The second is tried, and its random number
  // drawn, only when the first refuses; a third line must wait until one of them runs out.
  if (!TakeTimer(first, kSpeechRestart + mRandom.GetFloat(1.0f) * kSpeechSpread) &&
      !TakeTimer(first + 1, kSpeechRestart + gSharedOneShotRandom.GetFloat(kSpeechSpread))) {
    return;
  }
  const SoundEventKind kind = female ? kSoundEventFemalePedSpeech : kSoundEventMalePedSpeech;
  if (SoundEventRecord* record = mEvents.Record(kind, position)) record->mCue = line;
  const int32_t cue = line >= 0 && line <= 2 ? mCueSlots.mPedCues[CueSlots::PedCueSlot(line + 1, female)] : -1;
  // Ducking lowers male lines only.
  const float factor = mMixer.mOneShotSlowMoVolume * (female ? 1.0f : mMixer.mDuckLevel);
  // Each sex has one variant memory, shared by its three lines.
  PlayCue({cue, &mPedSpeechVariant[female ? 1 : 0], &position, factor, false});
}

void GameSoundSystem::PlayFemalePedSpeech(const cVector3& position, int32_t line) {
  PlayPedSpeech(position, line, true);
}

void GameSoundSystem::PlayMalePedSpeech(const cVector3& position, int32_t line) {
  PlayPedSpeech(position, line, false);
}

// Does its own variant choice instead of using PlayCue, and neither takes a rate timer nor records
// an event here. A negative cue leaves before the counter.
void GameSoundSystem::PlayEngineOneShot(const cVector3& position, int32_t cue, float pitch, float volume) {
  if (cue < 0) return;
  Count(mOneShotCounts[kOneShotEngine], 0);
  if (SpeechWaits()) return;
  const SoundCue* found = CueAt(cue);
  if (found == nullptr || !found->HasSamples()) return;
  const int32_t n = found->mNumberOfSounds;
  // Never the first sound: a cue of one sound (or none) plays nothing.
  if (n <= 1) return;
  // Redraws until the result is not 0, so a cue of four sounds yields 1, 2 or 3. The loop relies
  // on the check above: with one sound it could never end.
  int32_t variant = mRandom.GetInt(n);
  while (variant == 0) variant = mRandom.GetInt(n);
  // The caller's volume is applied after the clamp and can lift the level past 1: 0.5 * 0.8 = 0.4,
  // times 3 is 1.2.
  const float level = Clamp01(mMixer.mOneShotSlowMoVolume * found->mVolume) * volume;
  const float s = found->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f;
  PlayOneShot3DSound(*found, variant, position, level, s * pitch);
}

void GameSoundSystem::PlaySplash(const cVector3& position, int32_t which) {
  Count(mOneShotCounts[kOneShotSplash], which);
  if (SpeechWaits() || !TakeTimer(kSplashTimer, mRandom.GetFloat(1.0f) * kShortRestart)) return;
  // The variant memory is shared with PlayRiderBone, so a bone sound that used variant 1 also
  // steers the next splash away from variant 1.
  PlayCue({mCueSlots.mSplash[which == 0 ? 0 : 1], &mBoneSplashVariant, &position, 1.0f, true});
}

void GameSoundSystem::PlayFire(const cVector3& position) {
  if (SpeechWaits() || IsQuiet()) return;
  // Fire sounds are not recorded, so ReplayEvents does not bring them back.
  PlayCue({mCueSlots.mFire, &mFireVariant, &position, mMixer.mOneShotSlowMoVolume, true});
}

void GameSoundSystem::PlayFireLoop(const cVector3& position) {
  if (SpeechWaits() || IsQuiet()) return;
  PlayCue({mCueSlots.mFireLoop, &mFireLoopVariant, &position, mMixer.mOneShotSlowMoVolume, true});
}

void GameSoundSystem::PlayPedOneShot(const cVector3& position, bool female) {
  if (SpeechWaits()) return;
  const SoundReplayHooks& replay = GetSoundReplayHooks();
  // This and the replay test come before the timer, so a call they refuse does not start the long
  // wait.
  if (mSpeech.GetSpeechStream().GetState() == kSpeechPlaying) return;
  if (replay.playing != nullptr && replay.playing()) return;
  if (!TakeTimer(kPedOneShotTimer, kPedOneShotRestart + gSharedOneShotRandom.GetFloat(kPedOneShotSpread))) return;
  // Slot 4 follows the three speech lines, which use 1 to 3.
  const int32_t cue = mCueSlots.mPedCues[CueSlots::PedCueSlot(4, female)];
  PlayCue({cue, &mPedOneShotVariant, &position, mMixer.mOneShotSlowMoVolume, true});
}

// ---- 2D one-shots ----

void GameSoundSystem::PlayOneShot2D(int32_t cue) {
  if (SpeechWaits() || IsQuiet()) return;
  if (SoundEventRecord* record = mEvents.Record(kSoundEventOneShot2D)) record->mCue = cue;
  // The null position sends PlayCue down its 2D branch.
  PlayCue({cue, nullptr, nullptr, mMixer.mOneShotSlowMoVolume * mMixer.mStreamVolume * mMixer.mDuckLevel, true});
}

void GameSoundSystem::PlayEmitterCue(int32_t cue, float volume, float pitch) {
  if (SpeechWaits() || IsQuiet()) return;
  if (SoundEventRecord* record = mEvents.Record(kSoundEventEmitterCue)) {
    record->mCue = cue;
    record->mVolumeScale = volume;
    record->mPitchScale = pitch;
  }
  const float factor = mMixer.mOneShotSlowMoVolume * mMixer.mStreamVolume * mMixer.mDuckLevel * volume;
  PlayCue({cue, nullptr, nullptr, factor, true, pitch});
}

void GameSoundSystem::PlaySlowmo(bool start) {
  if (SpeechWaits()) return;
  // Sets only the target: 0 when slow motion starts, 1 when it ends.
  mMixer.mMasterVolumeTarget = start ? 0.0f : 1.0f;
  PlayCue({mCueSlots.mSlowmo[start ? 0 : 1]});
}

void GameSoundSystem::PlayUIBloodBagSwing(bool first) {
  if (SpeechWaits()) return;
  PlayCue({mCueSlots.mBloodBagSwing[first ? 0 : 1]});
}

void GameSoundSystem::PlayUIBoneBrakeFlash() {
  if (SpeechWaits() || IsQuiet()) return;
  PlayCue({mCueSlots.mBoneBrakeFlash});
}

void GameSoundSystem::PlayUIDeadTone() {
  if (SpeechWaits() || IsQuiet()) return;
  PlayCue({mCueSlots.mDeadTone});
}

void GameSoundSystem::PlayUIPoints() {
  if (SpeechWaits() || !TakeTimer(kPointsTimer, mRandom.GetFloat(1.0f) * kPointsRestart)) return;
  PlayCue({mCueSlots.mPoints});
}

void GameSoundSystem::PlayUITargetMet() {
  // The wait is at least 2.0; a draw of 0.5 makes it 2.25.
  if (SpeechWaits() || !TakeTimer(kTargetMetTimer, kTargetMetRestart + mRandom.GetFloat(1.0f) * kTargetMetSpread)) {
    return;
  }
  PlayCue({mCueSlots.mTargetMet});
}

void GameSoundSystem::PlayUICueByName(const char* name) {
  if (SpeechWaits() || name == nullptr) return;
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  // A missing database gives -1, which PlayCue drops.
  PlayCue({database != nullptr ? database->FindCue(name) : -1});
}

void GameSoundSystem::PlayUIDeportObjPassed() {
  if (SpeechWaits()) return;
  PlayCue({mCueSlots.mDeportObjPassed});
}

void GameSoundSystem::PlayUIRecordBroken() {
  // The notice timer is shared with PlayUIUnlocked, so whichever notice comes first silences the
  // other for 0.5. Unlike the rate timers, this one is free at exactly 0.
  if (SpeechWaits() || mRecordNoticeTimer > 0.0f) return;
  mRecordNoticeTimer = kNoticeTime;
  PlayCue({mCueSlots.mRecordBroken});
}

void GameSoundSystem::PlayUIUnlocked() {
  // Runs while a speech line waits, too.
  if (mRecordNoticeTimer > 0.0f) return;
  // Started before the cue is looked up, so even a notice with no sound holds back the next one.
  mRecordNoticeTimer = kNoticeTime;
  const SoundCue* cue = CueAt(mCueSlots.mUnlocked);
  if (cue == nullptr || !cue->HasSamples()) return;
  cSoundObjectCollection& collection = cue->mType == 0 ? mListenerOneShots : mWorldOneShots;
  const float pitch = cue->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f;
  // Always the cue's first sound, with no random draw.
  collection.Play2D(cue->mpBankIds[0], cue->mpSampleIndices[0], Clamp01(cue->mVolume), pitch, 0.0f,
                    cue->mIsStereo != 0);
}

// ---- Recorded events ----

void GameSoundSystem::PlayRecord(const SoundEventRecord& record) {
  // Replay goes through the ordinary play methods, so their speech gates, rate timers and request
  // counters apply again.
  const cVector3 position(record.mPosition[0], record.mPosition[1], record.mPosition[2]);
  switch (record.mKind) {
    case kSoundEventVehicleCollision: PlayVehicleCollision(record.mSelector, position); return;
    case kSoundEventWheelCollision: PlayWheelCollision(record.mSelector, position); return;
    case kSoundEventOneShot2D: PlayOneShot2D(record.mCue); return;
    case kSoundEventOneShot3D: PlayOneShot3D(record.mCue, position); return;
    case kSoundEventEmitterCue: PlayEmitterCue(record.mCue, record.mVolumeScale, record.mPitchScale); return;
    case kSoundEventEmitterCue3D:
      PlayEmitterCue3D(record.mCue, record.mVolumeScale, record.mPitchScale, position);
      return;
    case kSoundEventSmasherBreak: PlaySmasherBreak(record.mCue, position); return;
    case kSoundEventVehicleScrape: PlayVehicleScrape(position); return;
    case kSoundEventRiderBone: PlayRiderBone(position); return;
    case kSoundEventRiderCollision: PlayRiderCollision(record.mCue, position); return;
    case kSoundEventTrafficStillStopped: PlayTrafficStillStopped(position); return;
    case kSoundEventTrafficStopped: PlayTrafficStopped(position); return;
    // This record only switches the loop on; RewindEvents switches it off.
    case kSoundEventSlowmoHeart: SetSlowmoHeartLoop(true); return;
    case kSoundEventNitro: PlayNitro(position); return;
    case kSoundEventFemalePedSpeech: PlayFemalePedSpeech(position, record.mCue); return;
    case kSoundEventMalePedSpeech: PlayMalePedSpeech(position, record.mCue); return;
    default: return;  // the list's head and unknown kinds play nothing
  }
}

void GameSoundSystem::ReplayEvents(float time) {
  while (SoundEventRecord* record = mEvents.Cursor()) {
    // The comparison is strict and stops at the first record not yet due. With records at 1.0, 1.5
    // and 2.0, a time of 1.5 plays only the first.
    if (!(time > record->mTime)) break;
    // Moves on first: a replayed play records nothing, but the cursor must
    // not depend on it.
    mEvents.SetCursor(record->mpNext);
    PlayRecord(*record);
  }
  // Nitro events are kept by each vehicle's sound set, so they are replayed separately; empty
  // slots are skipped.
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot)
    if (VehicleSoundSet* set = mSoundSets.GetVehicleSet(slot)) set->ReplayNitroEvents(time);
}

void GameSoundSystem::RewindEvents() {
  mEvents.Rewind();
  // Without this, a heart loop started in the previous pass would sound from the beginning of the
  // next one.
  mLoops.SetSwitch(kLoopSlowmoHeart, false);
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot)
    if (VehicleSoundSet* set = mSoundSets.GetVehicleSet(slot)) set->RewindNitroEvents();
}

// Records older than the playback start lie in segments the recorder has
// let go. The running segment's records are newer and stay, even when the
// oldest segment has just been dropped and the current one follows it.
void GameSoundSystem::TrimRecordedEvents() {
  const SoundReplayHooks& replay = GetSoundReplayHooks();
  // With no hook the start is 0, so only records with a negative time would be dropped. A record
  // exactly at the start stays.
  const float start = replay.playbackStart != nullptr ? replay.playbackStart() : 0.0f;
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot)
    if (VehicleSoundSet* set = mSoundSets.GetVehicleSet(slot)) set->TrimNitroEventsBefore(start);
  while (mEvents.First() != nullptr && mEvents.First()->mTime < start) mEvents.DropFirst();
  // Runs whenever the list ends up empty, including when it held nothing to begin with.
  if (mEvents.First() == nullptr) ClearVehicleSounds();
}
