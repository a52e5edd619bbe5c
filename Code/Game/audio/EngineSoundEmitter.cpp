// EngineSoundEmitter: the engine's layers, revs and pops (see
// EngineSoundEmitter.h).
#include "audio/EngineSoundEmitter.h"

#include <cmath>
#include <new>

#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundSets.h"
#include "audio/cSoundVoice.h"

namespace {

const SoundCue* CueOf(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return index >= 0 && database != nullptr ? database->GetCue(index) : nullptr;
}

// The fraction of a segment; a gap of zero or less (or a value that is no
// number) gives the segment's end.
float Fraction(float value, float from, float gap) {
  if (!(gap > 0.0f)) return 1.0f;
  const float u = (value - from) / gap;
  // This branch is reached by a value at or before the start, which gives 0, and by one that is no
  // number, which fails u == u and gives 1. In the normal case value 3, from 2 and gap 4 give
  // 0.25.
  if (!(u > 0.0f)) return u == u && u <= 0.0f ? 0.0f : 1.0f;
  return u < 1.0f ? u : 1.0f;
}

// Moves value towards target by step without passing it.
void Approach(float& value, float target, float step) {
  // An equal value takes the second branch, steps down and is put back on the target, so it stays
  // where it is.
  if (value < target) {
    value += step;
    if (value > target) value = target;
  } else {
    value -= step;
    if (value < target) value = target;
  }
}

}  // namespace

cRandom& EngineSoundEmitter::SharedRandom() {
  static cRandom random;
  return random;
}

EngineSoundEmitter::EngineSoundEmitter(VehicleSoundSet* owner) : mpOwner(owner) {
  for (cSoundVoice*& voice : mpVoices) {
    // A failed allocation leaves the slot null and the engine runs without that layer; code that
    // uses mpVoices tests for it.
    voice = new (std::nothrow) cSoundVoice();
    if (voice != nullptr) AddChild(voice, kBoth);
  }
}

EngineSoundEmitter::~EngineSoundEmitter() {
  // The replay is told first, while the emitter is still whole, so that it can let go of the
  // pointer.
  if (const auto forget = GetSoundReplayHooks().engineForget) forget(this);
  for (cSoundVoice*& voice : mpVoices) {
    if (voice == nullptr) continue;
    // Each voice leaves the child lists before it is deleted, or the lists would keep a dangling
    // pointer.
    RemoveChild(voice);
    delete voice;
    voice = nullptr;
  }
}

// ---- The engine setup -----------------------------------------------------------------------

void EngineSoundEmitter::SetLayerCue(int32_t cue) {
  if (mLayerCount >= kLayers) return;
  mLayerCues[mLayerCount++] = cue;
}

void EngineSoundEmitter::SetGearRev(int32_t i, float value) {
  if (i >= 0 && i < kGearRevs) mGearInfoRevs[i] = value;
}

void EngineSoundEmitter::SetNoOfGears(int32_t n) {
  if (n >= 1 && n <= kGearLevels) mNoOfGears = n;
}

void EngineSoundEmitter::SetGearLevel(int32_t i, float level) {
  // The limit is the current gear count, so SetNoOfGears has to come first. With a count of 5,
  // index 5 is ignored and that level keeps its old value.
  if (i >= 0 && i < mNoOfGears) mGearLevels[i] = level;
}

void EngineSoundEmitter::SetGearLevelsMax(float value) {
  mGearLevelsMax = value;
  mCeiling = value;
}

void EngineSoundEmitter::SetExhaustPop(int32_t cue, float popChance, float liftOffPopChance, float extra) {
  mExhaustPopCue = cue;
  mPopChance = popChance;
  mLiftOffPopChance = liftOffPopChance;
  mExhaustExtra = extra;
}

void EngineSoundEmitter::SetTuning(float maxRevsDropAmount, float revRate, float airRevFalloff,
                                   float airPitchBandFalloff, float noAccelRate, float accelRate,
                                   float collisionModifier, float wheelCollMod, float slowingMod, float randDropRate,
                                   float randDropAmount, float accVolMod, float pitchVolMod, float accVolModRate,
                                   int32_t useSin) {
  mMaxRevsDropAmount = maxRevsDropAmount;
  mRevRate = revRate;
  mAirRevFalloff = airRevFalloff;
  mAirPitchBandFalloff = airPitchBandFalloff;
  mNoAccelRate = noAccelRate;
  mAccelRate = accelRate;
  mCollisionModifier = collisionModifier;
  mWheelCollMod = wheelCollMod;
  mSlowingMod = slowingMod;
  mRandDropRate = randDropRate;
  mRandDropAmount = randDropAmount;
  mAccVolMod = accVolMod;
  mPitchVolMod = pitchVolMod;
  mAccVolModRate = accVolModRate;
  mUseSin = useSin;
}

void EngineSoundEmitter::StartLayer(int32_t layer, const SoundCue& cue) {
  cSoundVoice* voice = mpVoices[layer];
  if (voice == nullptr) return;
  // A cue without sounds sets the voice up with -1 for both bank and sample.
  const int32_t bank = cue.HasSamples() && cue.mNumberOfSounds > 0 ? cue.mpBankIds[0] : -1;
  const int32_t sample = cue.HasSamples() && cue.mNumberOfSounds > 0 ? cue.mpSampleIndices[0] : -1;
  voice->Setup(bank, sample, kLayerPlayFlags, kLayerTag);
  // The loop starts silent; Update gives it its real volume from the fade curve, so no layer is
  // heard at full level before then.
  voice->OwnParams().SetVolume(0.0f);
  voice->Play();
  mbLayerActive[layer] = 1;
  voice->OwnParams().SetMinDistance(cue.mMinAudDist);
  voice->OwnParams().SetMaxDistance(cue.mMaxAudDist);
}

// Call this after the layer cues are set, since it walks mLayerCount. A layer whose cue is not
// found stays inactive, and Update tries it again while the engine is heard. The old records are
// only let go of, not freed, as their memory comes from the replay.
void EngineSoundEmitter::StartLayers() {
  for (int32_t i = 0; i < mLayerCount; ++i) {
    const SoundCue* cue = CueOf(mLayerCues[i]);
    if (cue != nullptr) StartLayer(i, *cue);
  }
  mRev = 0.0f;
  mTargetRev = 0.0f;
  mReplayChannel = -1;
  mRecordedValue = 0.0f;
  mpFirstRecord = nullptr;
  mpCursor = nullptr;
}

void EngineSoundEmitter::StopLayers() {
  // Goes over all eight voices, whatever the layer count. Setting the count to 0 afterwards lets
  // SetLayerCue fill the slots from the first again, so this comes before a new setup.
  for (int32_t i = 0; i < kLayers; ++i) {
    if (cSoundVoice* voice = mpVoices[i]) {
      voice->OwnParams().SetVolume(0.0f);
      voice->Stop();
    }
    mbLayerActive[i] = 0;
    mLayerCues[i] = -1;
  }
  mLayerCount = 0;
}

// ---- The frame --------------------------------------------------------------------------------

float EngineSoundEmitter::MapRev(float rev, const float levels[kGearLevels], const float revs[kGearRevs], bool useSin) {
  // Nine breakpoints cut the axis into segments, and segment k runs from revs[k] to revs[k + 1],
  // which is why there is one more rev than levels. With the default tables, rev 0.2 lies in
  // segment 0 with u about 0.6: the result is 0.08 + 0.77 * 0.6, about 0.54, or about 0.70 with
  // the sine.
  int32_t k = -1;
  float from = 0.0f, to = 0.0f;
  if (rev < levels[0]) {
    k = 0;
    to = levels[0];
  } else {
    for (int32_t i = 1; i < kGearLevels; ++i) {
      const bool last = i == kGearLevels - 1;
      // A breakpoint belongs to the segment above it, except the last one, which has none above
      // and closes its own segment.
      if (rev >= levels[i - 1] && (rev < levels[i] || (last && rev <= levels[i]))) {
        k = i;
        from = levels[i - 1];
        to = levels[i];
        break;
      }
    }
  }
  // Above the last breakpoint (or between breakpoints out of order): the
  // top of the table.
  if (k < 0) return revs[kGearRevs - 1];
  float u = Fraction(rev, from, to - from);
  // The sine rises fast at first and flattens towards the segment's end; 0 and 1 stay where they
  // are.
  if (useSin) u = std::sin(u * kQuarterTurn);
  return revs[k] + (revs[k + 1] - revs[k]) * u;
}

bool EngineSoundEmitter::FadeCurve(const SoundCue& c, float p, float* volume, float* pitch) {
  *volume = 0.0f;
  *pitch = 1.0f;
  // At or before the start point the layer keeps the silent defaults, and so does a p that is no
  // number.
  if (!(p > c.mFadeInStartPoint)) return false;
  if (p <= c.mFadeInEndPoint) {
    // Volume follows a quarter sine while pitch moves in a straight line: halfway through, the
    // volume is already about 0.71 of the cue's. The fade-out mirrors this, so two layers of equal
    // volume whose bands coincide keep a constant summed power.
    const float u = Fraction(p, c.mFadeInStartPoint, c.mFadeInEndPoint - c.mFadeInStartPoint);
    *volume = std::sin(u * kQuarterTurn) * c.mVolume;
    *pitch = c.mFadeInStartPitch + u * (c.mFadeInEndPitch - c.mFadeInStartPitch);
    return false;
  }
  if (p <= c.mFadeOutStartPoint) {
    // Between the fades the volume holds and only the pitch slides, starting from the fade-in's
    // end pitch so that there is no jump.
    const float u = Fraction(p, c.mFadeInEndPoint, c.mFadeOutStartPoint - c.mFadeInEndPoint);
    *volume = c.mVolume;
    *pitch = c.mFadeInEndPitch + u * (c.mFadeOutStartPitch - c.mFadeInEndPitch);
    return false;
  }
  if (p <= c.mFadeOutEndPoint) {
    const float u = Fraction(p, c.mFadeOutStartPoint, c.mFadeOutEndPoint - c.mFadeOutStartPoint);
    *volume = std::sin((1.0f - u) * kQuarterTurn) * c.mVolume;
    *pitch = c.mFadeOutStartPitch + u * (c.mFadeOutEndPitch - c.mFadeOutStartPitch);
    // Update uses this result to choose the layer whose cue an exhaust pop plays.
    return true;
  }
  return false;
}

bool EngineSoundEmitter::Update(float dt) {
  if (mpVehicle == nullptr) return true;
  GameSoundSystem* system = GameSoundSystem::Get();
  // Kept to tell at the end of the frame whether the rev fell, which marks a lift-off.
  const float rev0 = mRev;

  // The floor under the first wheel on the ground.
  int32_t surface = 0;
  const int32_t wheels = mpVehicle->GetSoundWheelCount();
  for (int32_t w = 0; w < wheels; ++w) {
    if (mpVehicle->IsSoundWheelOnGround(w)) {
      surface = mpVehicle->GetSoundWheelSurface(w);
      break;
    }
  }
  const bool airFloor = system->IsFloorMaterialAir(surface) != 0;

  SoundDrive drive;
  mpVehicle->GetSoundDrive(drive);
  // An active turbo counts as full throttle for everything below, including the attenuation and
  // the pops.
  const float throttle = mpVehicle->IsSoundTurboActive() ? 1.0f : drive.mThrottle;

  // The rev ceiling: a drop falls towards the gear below the top, then the
  // ceiling climbs back.
  if (mDropTimer > 0.0f) {
    mCeiling -= mRandDropRate * dt;
    if (mNoOfGears > 1 && mCeiling <= mGearLevels[mNoOfGears - 2]) {
      // The drop ends just above the level of the gear below the top. With the default levels that
      // is 2.05 + 0.04 = 2.09. The timer goes to 0 and then below it, so the next frame takes the
      // climbing branch.
      mCeiling = mGearLevels[mNoOfGears - 2] + kDropFloorMargin;
      mDropTimer = 0.0f;
    }
    mDropTimer -= dt;
  } else {
    mCeiling += mRandDropRate * dt;
    if (mCeiling > mGearLevelsMax) mCeiling = mGearLevelsMax;
  }

  const float speed = std::sqrt(drive.mVelocity.x * drive.mVelocity.x + drive.mVelocity.y * drive.mVelocity.y +
                                drive.mVelocity.z * drive.mVelocity.z);
  // This is the change since the last frame, not a rate per second. The previous speed is stored
  // in the air too, so landing does not compare against the speed at take-off.
  const float speedChange = speed - mPreviousSpeed;
  mPreviousSpeed = speed;
  // The forward vector's height counts as a slope only when the vehicle has no balance meter;
  // otherwise the slope is taken as flat.
  const float slope = drive.mBalanceValue == SoundVehicle::kNoBalanceMeter ? drive.mForward.y : 0.0f;

  float v;
  if (drive.mWheelsInContact > 0 && !airFloor) {
    const SoundInGameHooks& hooks = GetSoundInGameHooks();
    const bool paused = hooks.paused != nullptr && hooks.paused();
    // A pause holds back the changes to the target, but the clamping and the rev's approach below
    // still run.
    if (!paused) {
      const float impact = mpOwner != nullptr ? mpOwner->GetImpact() : 0.0f;
      // Below neutral the throttle term is negative, so the target falls. An upward slope speeds
      // the fall and slows the rise. On the flat with the default rates and dt 0.1, throttle 0
      // lowers the target by 0.3 * 6 * 0.1 = 0.18, and full throttle raises it by 0.7 * 0.75 * 0.1
      // = 0.0525.
      if (throttle < kThrottleNeutral)
        mTargetRev += (1.0f + mSlopeFactor * slope) * (throttle - kThrottleNeutral) * mNoAccelRate * dt -
                      mCollisionModifier * impact;
      else
        mTargetRev += (1.0f - mSlopeFactor * slope) * (throttle - kThrottleNeutral) * mAccelRate * dt -
                      mCollisionModifier * impact;
      if (throttle < kIdleThrottle && speed < kIdleSpeed) mTargetRev = 0.0f;
      // Throttle and brake held together at low speed keep the target inside the first gear, by
      // default at most 0.3334 - 0.001, so the rev does not run through the gear changes while the
      // vehicle stands.
      if (speed < kBurnoutSpeed && throttle > kBurnoutInput && drive.mBrake > kBurnoutInput) {
        if (mTargetRev < 0.0f)
          mTargetRev = 0.0f;
        else if (mTargetRev > mGearLevels[0] - kFirstGearMargin)
          mTargetRev = mGearLevels[0] - kFirstGearMargin;
      }
      const float wheelImpact = mpOwner != nullptr ? mpOwner->GetWheelImpact() : 0.0f;
      if (wheelImpact > kWheelImpactFloor) mTargetRev -= mWheelCollMod * wheelImpact;
      // The speed change is negative here, so adding it lowers the target.
      if (speedChange < 0.0f) mTargetRev += mSlowingMod * speedChange;
      const float threshold = mRandDropAmount * mGearLevelsMax;
      // Reaching the threshold pulls the ceiling down to it and starts the timer. The ceiling is
      // then no longer above the threshold, which keeps the drop from starting again each frame
      // until the ceiling is higher once more.
      if (mTargetRev >= threshold && mCeiling > threshold) {
        const float half = 0.5f * mMaxRevsDropAmount;
        mDropTimer = half + SharedRandom().GetFloat(half);
        mCeiling = threshold;
      }
    }
    if (mTargetRev < 0.0f) mTargetRev = 0.0f;
    // The ceiling is applied after the other changes, so a falling ceiling drags the target down
    // with it, and the rev follows.
    if (mTargetRev > mCeiling) mTargetRev = mCeiling;
    // The rev moves by at most mRevRate * dt and stops at the target. At rate 2 and dt 0.1, a rev
    // of 0.5 with target 0.6 would reach 0.7 and is set back to 0.6.
    if (mTargetRev > mRev) {
      mRev += mRevRate * dt;
      if (mRev > mTargetRev) mRev = mTargetRev;
    } else {
      mRev -= mRevRate * dt;
      if (mRev < mTargetRev) mRev = mTargetRev;
    }
    mPitchPosition = MapRev(mRev, mGearLevels, mGearInfoRevs, mUseSin != 0);
    v = mPitchPosition;
  } else {
    // In the air mRev stands still and the pitch position follows the throttle directly. After
    // landing, the position comes from mRev again.
    if (throttle < kThrottleNeutral) mTargetRev += (throttle - kThrottleNeutral) * mAirRevFalloff * dt;
    // Closes a share of the gap: with the default falloff of 2 and dt 0.1, a position of 0.5 at
    // full throttle moves to 0.6.
    mPitchPosition -= (mPitchPosition - throttle) * mAirPitchBandFalloff * dt;
    v = mPitchPosition;
    // A model without a top rev gives no floor.
    if (drive.mMaxRevs > 0.0f) {
      // Minimum revs of 1000 against a maximum of 8000 give a floor of 0.125. Only v is raised;
      // mPitchPosition keeps its own course.
      const float floor = drive.mMinRevs / drive.mMaxRevs;
      if (v < floor) v = floor;
    }
    if (v > 1.0f) v = 1.0f;
  }

  // The replay records the value or gives it back.
  mRecordedValue = v;
  const SoundReplayHooks& replay = GetSoundReplayHooks();
  if (replay.engineStep != nullptr) replay.engineStep(this);
  // During playback the value read back also replaces the pitch position, so later frames carry on
  // from what was heard.
  if (replay.playing != nullptr && replay.playing()) mPitchPosition = mRecordedValue;
  v = mRecordedValue;

  float p = v;
  // The negated test also sends a value that is no number to 0, so the fade curves get a p from 0
  // to 1.
  if (!(p > 0.0f)) p = 0.0f;
  if (p > 1.0f) p = 1.0f;

  const cVector3 position = mpVehicle->GetSoundPosition();
  const int32_t audibility = mpOwner != nullptr ? mpOwner->GetAudibility() : VehicleSoundSet::kHeard;
  const float samplePitch = system->GetSamplePitchFactor();
  // Ends as the last layer found in its fade-out band, or stays 0 when there is none.
  int32_t popLayer = 0;
  float lastVolume = 0.0f;
  for (int32_t i = 0; i < mLayerCount; ++i) {
    const SoundCue* cue = CueOf(mLayerCues[i]);
    cSoundVoice* voice = mpVoices[i];
    float volume = 0.0f, pitch = 1.0f;
    if (cue != nullptr && FadeCurve(*cue, p, &volume, &pitch)) popLayer = i;
    // Stepped once per layer, as the engine always has.
    Approach(mAttenuation, (1.0f - throttle) * mAccVolMod, mAccVolModRate * dt);
    // Both terms quieten the layer, one for a closed throttle and one for a low pitch position.
    // Volume 1, attenuation 0.2, p 0.75 and a modifier of 0.8 give 1 - 0.2 - 0.2 = 0.6.
    const float finalVolume = volume - mAttenuation - (1.0f - p) * mPitchVolMod;
    lastVolume = finalVolume;
    if (voice == nullptr) continue;
    if (audibility == VehicleSoundSet::kNotHeard) {
      // The flag makes the stop happen once, when the engine goes out of hearing. It also lets the
      // branch below start the loop again when the engine is heard.
      if (mbLayerActive[i] != 0) {
        voice->Stop();
        mbLayerActive[i] = 0;
      }
    } else {
      if (mbLayerActive[i] == 0 && cue != nullptr) StartLayer(i, *cue);
      voice->OwnParams().SetVolume(finalVolume);
      voice->OwnParams().SetPitch(samplePitch * pitch);
    }
    voice->OwnParams().SetPosition(position);
  }

  // Exhaust pops, heard even while the layers are silent.
  const bool liftOff = rev0 > mRev && throttle < kLiftOffThrottle;
  const float r = SharedRandom().GetFloat(1.0f);
  // The chance is tested once per call against a fresh draw. The pop plays the cue of the chosen
  // layer, and the test for -1 covers an engine without layers.
  if ((liftOff ? mLiftOffPopChance : mPopChance) > r && mLayerCues[popLayer] >= 0)
    system->PlayEngineOneShot(position, mLayerCues[popLayer], SemitonesToPitch(kPopSemitones), lastVolume);
  return true;
}

// ---- Replay -------------------------------------------------------------------------------------

int32_t EngineSoundEmitter::CurrentSegment() const {
  const SoundReplayHooks& hooks = GetSoundReplayHooks();
  const int32_t segment = hooks.segment != nullptr ? hooks.segment() : 0;
  // A segment outside the ring becomes 0, so callers can index mpSegmentFirst with the result
  // directly.
  return segment >= 0 && segment < kSegments ? segment : 0;
}

EngineSoundEmitter::RevRecord* EngineSoundEmitter::TakeRecord() {
  const SoundReplayHooks& hooks = GetSoundReplayHooks();
  if (hooks.alloc == nullptr) return nullptr;
  const int32_t bytes = int32_t(sizeof(RevRecord));
  // The room is reserved before the allocation. The record is built in place in the recorder's
  // memory, so it must not be deleted here.
  if (hooks.reserve != nullptr) hooks.reserve(bytes);
  void* memory = hooks.alloc(bytes);
  if (memory == nullptr) return nullptr;
  return new (memory) RevRecord{0, 0.0f, nullptr};
}

void EngineSoundEmitter::RecordStart(int32_t) {
  for (RevRecord*& first : mpSegmentFirst) first = nullptr;
  // Set before the record is taken: if there is no memory, the flag stays set and the first
  // successful append opens the segment instead.
  mbNewSegment = 1;
  mRecordSize = int32_t(sizeof(RevRecord));
  RevRecord* record = TakeRecord();
  if (record == nullptr) return;
  record->mFrame = 0;
  record->mValue = mRecordedValue;
  mpSegmentFirst[CurrentSegment()] = record;
  mbNewSegment = 0;
  mpFirstRecord = record;
  mpCursor = record;
}

void EngineSoundEmitter::RecordAppend(float fraction, int32_t frame) {
  RevRecord* record = TakeRecord();
  if (record == nullptr) return;
  // The recorded frame lies between the last record and the present value, so the value is
  // interpolated. A last record of 0.4, a present value of 0.8 and a fraction of 0.25 store 0.5.
  // Without a cursor the present value is stored as it is.
  const float from = mpCursor != nullptr ? mpCursor->mValue : mRecordedValue;
  if (mpCursor != nullptr) mpCursor->mpNext = record;
  if (mpFirstRecord == nullptr) mpFirstRecord = record;
  if (mbNewSegment != 0) {
    mpSegmentFirst[CurrentSegment()] = record;
    mbNewSegment = 0;
  }
  record->mFrame = frame;
  record->mValue = from + (mRecordedValue - from) * fraction;
  mpCursor = record;
}

void EngineSoundEmitter::ReadInterpolated(float fraction) {
  if (mpCursor == nullptr) return;
  // At the end of the chain there is nothing to blend towards, so the last value holds.
  if (mpCursor->mpNext == nullptr)
    mRecordedValue = mpCursor->mValue;
  else
    mRecordedValue = mpCursor->mValue + (mpCursor->mpNext->mValue - mpCursor->mValue) * fraction;
}

// Moves the cursor to the first record at or after the frame and returns true only if it got there
// by moving. With records at 0, 5 and 10 and the cursor on 0, frame 7 stops at 10. If the chain
// ends first, the cursor rests on its last record and the result is false.
bool EngineSoundEmitter::ReadAdvance(int32_t frame) {
  if (mpCursor == nullptr || mpCursor->mFrame >= frame || mpCursor->mpNext == nullptr) return false;
  while (mpCursor->mpNext != nullptr) {
    mpCursor = mpCursor->mpNext;
    if (mpCursor->mFrame >= frame) return true;
  }
  return false;
}

void EngineSoundEmitter::RecordTrim() {
  const int32_t current = CurrentSegment();
  mpSegmentFirst[current] = nullptr;
  // The oldest segment is the one after the current, round the ring.
  mpFirstRecord = mpSegmentFirst[(current + 1) % kSegments];
  // The next record appended becomes the first of its segment.
  mbNewSegment = 1;
}

void EngineSoundEmitter::RewindRecord(int32_t segment) {
  if (segment < 0) return;
  // Takes the first segment with a record, starting at the one asked for and going round the ring:
  // 8, 9, 0, 1 and so on. If all are empty, the cursor stays where it was.
  for (int32_t i = 0; i < kSegments; ++i) {
    RevRecord* first = mpSegmentFirst[(segment + i) % kSegments];
    if (first != nullptr) {
      mpFirstRecord = first;
      mpCursor = first;
      return;
    }
  }
}
