// WorldSoundEmitter: the level's ambience entries (see WorldSoundEmitter.h).
#include "audio/WorldSoundEmitter.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "audio/CueVoiceEmitter.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SentencePlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"

namespace {

// The emitters' own sequence: random timers and envelope lengths.
cRandom gAmbienceRandom;

// Looks the cue up afresh on each call and gives null without a database or for a negative index
// such as the -1 of an empty weather slot, so callers test the result and not the index.
const SoundCue* CueOf(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return database != nullptr && index >= 0 ? database->GetCue(index) : nullptr;
}

// A draw in [low, high); a range below 0 draws nothing.
float Draw(float low, float high) {
  // Keeps the range from going negative when a cue's maximum lies below its minimum: low 5 and
  // high 3 give 5 + GetFloat(0).
  const float range = high - low;
  return low + gAmbienceRandom.GetFloat(range > 0.0f ? range : 0.0f);
}

// The zone share of one axis (or radius): full inside, falling to 0 at the
// outer limit; an outer limit not beyond the inner one is a hard edge.
float Falloff(float d, float inner, float outer) {
  // With inner 10 and outer 30 a distance of 15 gives 1 - 5/20 = 0.75. The outer > inner test
  // keeps the divisor above 0; when it fails, a distance at or beyond inner falls through to 0.
  if (d < inner) return 1.0f;
  if (d < outer && outer > inner) return 1.0f - (d - inner) / (outer - inner);
  return 0.0f;
}

// Stops at the target instead of passing it, for a step of 0 or more: 0.9 toward 1.0 by 0.25 gives
// 1.0. A step of 0 leaves the value alone.
float MoveToward(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

// The variant is the low part of mKind and fixes both the playing path and the zone: 0 and 1 are
// 3D, 2 to 4 neither 3D nor stereo, 5 to 7 stereo. 3D wins over stereo, and a global cue (2 or 5)
// ignores boxZone. HasBox and HasSphere in the header depend on this numbering.
int32_t VariantOf(const SoundCue& cue, int32_t boxZone) {
  const bool box = boxZone != 0;
  if (cue.mIs3D != 0) return box ? 0 : 1;
  if (cue.mIsStereo != 0) return cue.mIsGlobal != 0 ? 5 : (box ? 7 : 6);
  return cue.mIsGlobal != 0 ? 2 : (box ? 4 : 3);
}

}  // namespace

// Prepares the weather loop at volume 0 and starts it at once; Update then only moves its volume.
// The sample is chosen here, so a later change of the weather slot alters the volume limits Update
// reads but not what this voice plays.
WorldSoundEmitter::WorldSoundEmitter(GameSoundSystem* owner) : mpOwner(owner) {
  const int32_t weather = owner != nullptr ? owner->GetCueSlots().mWeather[0] : -1;
  const SoundCue* cue = CueOf(weather);
  if (cue != nullptr && cue->HasSamples()) {
    mWeatherVoice.Setup(cue->mpBankIds[0], cue->mpSampleIndices[0], 8, kTag);
    mWeatherVoice.OwnParams().SetVolume(0.0f);
    mWeatherVoice.OwnParams().SetPitch(1.0f);
    mbWeatherVoiceAdded = AddChild(&mWeatherVoice, kBoth) ? 1 : 0;
    mWeatherVoice.Play();
  }
}

// Frees the entries first, because their voices are linked into this object's lists and the
// sentence players into the sound manager, where the base destructor would not delete them.
WorldSoundEmitter::~WorldSoundEmitter() {
  for (AmbienceEntry& entry : mEntries)
    if (entry.mId != -1) FreeEntry(entry, true);
  mWeatherVoice.Stop();
  if (mbWeatherVoiceAdded != 0) RemoveChild(&mWeatherVoice);
}

// Returns a slot to the free state. Each object is unlinked before it is deleted, the sentence
// player through the sound manager because AddEntry linked it there. With stop false the Stop
// calls are left out, but the objects are deleted all the same.
void WorldSoundEmitter::FreeEntry(AmbienceEntry& entry, bool stop) {
  if (entry.mpLoopVoice != nullptr) {
    if (stop) entry.mpLoopVoice->Stop();
    RemoveChild(entry.mpLoopVoice);
    delete entry.mpLoopVoice;
  }
  if (entry.mpEnvelope != nullptr) {
    if (stop) entry.mpEnvelope->Stop();
    RemoveChild(entry.mpEnvelope);
    delete entry.mpEnvelope;
  }
  if (entry.mpSentence != nullptr) {
    if (stop) entry.mpSentence->Stop();
    SoundManager::Instance()->RemoveObject(entry.mpSentence);
    delete entry.mpSentence;
  }
  // The default entry has mId -1, which marks the slot free, and null pointers, so a second call
  // on it deletes nothing.
  entry = AmbienceEntry();
}

const AmbienceEntry* WorldSoundEmitter::FindEntry(int32_t id) const {
  // Free slots carry -1 themselves, so a search for -1 would return an unused one.
  if (id == -1) return nullptr;
  for (const AmbienceEntry& entry : mEntries)
    if (entry.mId == id) return &entry;
  return nullptr;
}

float WorldSoundEmitter::DrawRandomTimer(const SoundCue& cue) { return Draw(cue.mMinRandom, cue.mMaxRandom); }
float WorldSoundEmitter::DrawEnvelopeLength(const SoundCue& cue) { return Draw(cue.mMinLenRandom, cue.mMaxLenRandom); }

// Takes the first free slot, works out the kind from the cue's flags and creates the sound object
// that kind needs, silent until UpdateEntry sets its volume. If an allocation fails, the entry
// still keeps its slot and id but has no object to play through.
int32_t WorldSoundEmitter::AddEntry(uint32_t cueHash, float volumeScale, float pitch, int32_t startAtOnce,
                                    int32_t boxZone, const cVector3& position, const cVector3& inner,
                                    const cVector3& outer, const cMatrix33& orientation) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  const int32_t index = database != nullptr ? database->FindCueByHash(cueHash) : -1;
  const SoundCue* cue = CueOf(index);
  if (cue == nullptr) return -1;
  AmbienceEntry* entry = nullptr;
  for (AmbienceEntry& candidate : mEntries) {
    if (candidate.mId == -1) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return -1;
  *entry = AmbienceEntry();
  entry->mbStartAtOnce = startAtOnce;
  entry->mbBoxZone = boxZone;
  entry->mCue = index;
  entry->mPitch = pitch;
  entry->mVolumeScale = volumeScale;
  entry->mPosition = position;
  entry->mInner = inner;
  entry->mOuter = outer;
  entry->mOrientation = orientation;
  entry->mId = mIdCounter++;
  // Behaviour 0 is a loop or sentence, 1 random, 2 triggered; looping and sentence flags win over
  // the random flag.
  const int32_t behaviour = cue->mIsLooping != 0 || cue->mIsSentance != 0 ? 0 : (cue->mIsRandom != 0 ? 1 : 2);
  const int32_t variant = VariantOf(*cue, boxZone);
  // Gives the ranges IsLoop (0 to 7) and IsRandom (8 to 15) test, with triggered kinds from 16. A
  // random cue with variant 3 becomes 8 + 3 = 11, and 11 % 8 gives the variant back.
  entry->mKind = 8 * behaviour + variant;
  // A cue without samples needs no voice: its entry acts only through the music duck, in
  // UpdateEntry for loop kinds and in TriggerEntry for the others. Neither path looks at mbActive,
  // which stays 0 here.
  if (!cue->HasSamples()) return entry->mId;

  if (behaviour == 0) {
    if (cue->mIsSentance != 0) {
      SentencePlayer* player = new (std::nothrow) SentencePlayer();
      if (player != nullptr) {
        const uint32_t flags = variant <= 1 ? 2u : (variant <= 4 ? 1u : 16u);
        player->Setup(index, flags, kTag, false);
        player->OwnParams().SetPitch(1.0f);
        player->OwnParams().SetVolume(0.0f);
        player->mPosition = position;
        SoundManager::Instance()->AddObject(player);
        entry->mpSentence = player;
        if (startAtOnce != 0) entry->mbActive = 1;
      }
    } else {
      cSoundVoice* voice = new (std::nothrow) cSoundVoice();
      if (voice != nullptr) {
        const uint32_t flags = variant <= 1 ? 10u : (variant <= 4 ? 8u : 24u);
        voice->Setup(cue->mpBankIds[0], cue->mpSampleIndices[0], flags, kTag);
        voice->OwnParams().SetMinDistance(kVoiceMinDistance);
        voice->OwnParams().SetMaxDistance(kVoiceMaxDistance);
        if (variant <= 1) voice->OwnParams().SetPosition(position);
        voice->OwnParams().SetVolume(0.0f);
        AddChild(voice, kBoth);
        entry->mpLoopVoice = voice;
        if (startAtOnce != 0) {
          voice->Play();
          entry->mbActive = 1;
        }
      }
    }
  } else if (behaviour == 1) {
    // The 3D variants 0 and 1 get no envelope object even when the cue asks for one; UpdateEntry
    // fires them as one-shots.
    if (variant >= 2 && cue->mIsEnvelope != 0) {
      CueVoiceEmitter* envelope = new (std::nothrow) CueVoiceEmitter();
      if (envelope != nullptr) {
        envelope->Setup(index, kEnvelopeTag);
        envelope->OwnParams().SetMinDistance(kVoiceMinDistance);
        envelope->OwnParams().SetMaxDistance(kVoiceMaxDistance);
        envelope->OwnParams().SetVolume(0.0f);
        envelope->OwnParams().SetPitch(1.0f);
        envelope->OwnParams().SetPosition(position);
        AddChild(envelope, kBoth);
        entry->mpEnvelope = envelope;
      }
    }
    // Without startAtOnce the timer stays at 0 and StartEntry draws it, so the first firing comes
    // after a drawn interval either way.
    if (startAtOnce != 0) {
      entry->mRandomTimer = DrawRandomTimer(*cue);
      entry->mbActive = 1;
    }
  } else if (startAtOnce != 0) {
    entry->mbActive = 1;
  }
  return entry->mId;
}

void WorldSoundEmitter::RemoveEntry(int32_t id) {
  if (id == -1) return;
  for (AmbienceEntry& entry : mEntries) {
    if (entry.mId != id) continue;
    FreeEntry(entry, true);
    return;
  }
}

// Every slot is empty afterwards, so the lowered counter cannot clash with a live id, but an id
// kept from before may later name a new entry. With three entries added and one taken out by
// RemoveEntry, the counter goes from 3 to 1.
void WorldSoundEmitter::RemoveAllEntries() {
  for (AmbienceEntry& entry : mEntries) {
    if (entry.mId == -1) continue;
    FreeEntry(entry, false);
    // Kept as it is: the counter shrinks by one per entry removed.
    --mIdCounter;
  }
}

void WorldSoundEmitter::StartEntry(int32_t id) {
  if (id == -1) return;
  for (AmbienceEntry& entry : mEntries) {
    // A loop or random entry that is still fading out counts as active, so a start is ignored
    // until UpdateEntry has ended the fade.
    if (entry.mId != id || entry.mbActive != 0) continue;
    if (IsLoop(entry.mKind)) {
      // A loop entry with nothing to play, such as a cue without samples, stays inactive.
      if (entry.mpLoopVoice == nullptr && entry.mpSentence == nullptr) continue;
      if (entry.mpLoopVoice != nullptr) entry.mpLoopVoice->Play();
    } else if (IsRandom(entry.mKind)) {
      if (const SoundCue* cue = CueOf(entry.mCue)) entry.mRandomTimer = DrawRandomTimer(*cue);
    }
    entry.mbActive = 1;
    // A stopped entry is still in kFadeOut; left there, the next update would push its level below
    // 0 and clear mbActive again.
    entry.mFadeState = kFadeIn;
  }
}

// Loops and random entries stay active while they fade, and UpdateEntry clears mbActive once the
// level passes below 0; until then a random entry can still fire, at the falling level. Triggered
// kinds become inactive at once.
void WorldSoundEmitter::StopEntry(int32_t id) {
  if (id == -1) return;
  for (AmbienceEntry& entry : mEntries) {
    if (entry.mId != id || entry.mbActive == 0) continue;
    if (entry.mKind >= 16) entry.mbActive = 0;
    entry.mFadeState = kFadeOut;
  }
}

// Does nothing while speech has a pending priority. Otherwise the kind decides: a cue without
// samples sets the music duck, loops and random entries switch their fade target, and triggered
// kinds play a one-shot.
void WorldSoundEmitter::TriggerEntry(int32_t id) {
  if (id == -1 || mpOwner == nullptr || mpOwner->Speech().mPendingPriority != 0) return;
  for (AmbienceEntry& entry : mEntries) {
    if (entry.mId != id) continue;
    const SoundCue* cue = CueOf(entry.mCue);
    if (cue == nullptr) continue;
    if (!cue->HasSamples()) {
      // The value stays until another trigger of this sort replaces it, unlike mZoneMusicDuck,
      // which Update rebuilds each time. Loop kinds are left out because their duck follows the
      // zone.
      if (entry.mKind >= 8) mTriggerMusicDuck = cue->mFadeVol;
      continue;
    }
    if (entry.mbActive == 0) continue;
    if (entry.mKind < 16) {
      // Each trigger flips the target between the cue's mVolume and its mFadeVol; an entry fading
      // out is not brought back.
      if (entry.mFadeState == kFadeIn) {
        entry.mFadeState = kFadeToSecond;
      } else if (entry.mFadeState == kFadeToSecond) {
        entry.mFadeState = kFadeIn;
      }
    } else if (entry.mKind == 16) {
      const float zone = BoxZoneVolume(entry);
      DebugTrace("Sound: emitter %d's box-zone one-shot at %.2f of its volume\n", static_cast<int>(id),
                 static_cast<double>(zone));
      // Fade level 0.8, scale 0.5 and zone 0.5 give 0.2. The fade level starts at 0 and rises only
      // in UpdateEntry, so a trigger before the first update plays at 0.
      mpOwner->PlayEmitterCue3D(entry.mCue, entry.mFadeLevel * entry.mVolumeScale * zone, entry.mPitch,
                                entry.mPosition);
    } else if (entry.mKind == 17) {
      mpOwner->PlayEmitterCue3D(entry.mCue, entry.mFadeLevel * entry.mVolumeScale * SphereZoneVolume(entry),
                                entry.mPitch, entry.mPosition);
    } else {
      DebugTrace("Sound: emitter %d's one-shot where the listener is\n", static_cast<int>(id));
      mpOwner->PlayEmitterCue(entry.mCue, entry.mFadeLevel * entry.mVolumeScale, entry.mPitch);
    }
  }
}

// Passes the position on to the live objects as well as the entry, since UpdateEntry refreshes
// only the envelope's; one-shots read the entry's position when they fire.
void WorldSoundEmitter::SetEntryPosition(int32_t id, float x, float y, float z) {
  if (id == -1) return;
  const cVector3 position(x, y, z);
  for (AmbienceEntry& entry : mEntries) {
    if (entry.mId != id) continue;
    entry.mPosition = position;
    if (entry.mpLoopVoice != nullptr) entry.mpLoopVoice->OwnParams().SetPosition(position);
    if (entry.mpEnvelope != nullptr) entry.mpEnvelope->SetSourcePosition(position);
    if (entry.mpSentence != nullptr) entry.mpSentence->mPosition = position;
  }
}

// The radii are the lengths of the extent vectors, so an inner of (3, 4, 0) means radius 5. The
// listener with the largest share decides and shares are not added up; with no owner or no
// listener the result is 0.
float WorldSoundEmitter::SphereZoneVolume(const AmbienceEntry& entry) const {
  if (mpOwner == nullptr) return 0.0f;
  const float inner = entry.mInner.Length();
  const float outer = entry.mOuter.Length();
  float best = 0.0f;
  for (int32_t i = 0; i < mpOwner->GetListenerCount(); ++i) {
    const cSoundListener* listener = mpOwner->GetListener(i);
    if (listener == nullptr) continue;
    const float d = (listener->GetPosition() - entry.mPosition).Length();
    const float v = Falloff(d, inner, outer);
    if (v > best) best = v;
  }
  return best;
}

float WorldSoundEmitter::BoxZoneVolume(const AmbienceEntry& entry) const {
  if (mpOwner == nullptr) return 0.0f;
  const float inner[3] = {entry.mInner.x, entry.mInner.y, entry.mInner.z};
  const float outer[3] = {entry.mOuter.x, entry.mOuter.y, entry.mOuter.z};
  float best = 0.0f;
  for (int32_t i = 0; i < mpOwner->GetListenerCount(); ++i) {
    const cSoundListener* listener = mpOwner->GetListener(i);
    if (listener == nullptr) continue;
    const cVector3 v = listener->GetPosition() - entry.mPosition;
    float smallest = 1.0f;
    for (int32_t k = 0; k < 3; ++k) {
      // Projects the offset on row k of the orientation, the box's own axis; the rows must have
      // length 1 for the extents to hold in world units. The absolute value makes the extents half
      // sizes, measured both ways from the centre.
      const float a = std::fabs(entry.mOrientation[k].Dot(v));
      const float share = Falloff(a, inner[k], outer[k]);
      // The weakest axis decides, so a listener beyond the outer limit on one axis hears nothing.
      // With inner 2 and outer 4 on each axis, an offset of 3 along the first gives shares 0.5, 1,
      // 1 and so 0.5.
      if (share < smallest) smallest = share;
    }
    if (smallest > best) best = smallest;
  }
  return best;
}

float WorldSoundEmitter::ZoneVolume(const AmbienceEntry& entry) const {
  const int32_t variant = entry.mKind % 8;
  if (HasBox(variant)) return BoxZoneVolume(entry);
  if (HasSphere(variant)) return SphereZoneVolume(entry);
  // Variants 2 and 5, the global ones, have no zone and are at full volume everywhere.
  return 1.0f;
}

// Runs one entry for a step: first the fade, then the zone and playing logic of its kind, then the
// pitch. The fade moves for inactive entries too. Of the volumes set here, only the loop's
// includes level.
void WorldSoundEmitter::UpdateEntry(AmbienceEntry& entry, const SoundCue& cue, float dt, float level) {
  const int32_t variant = entry.mKind % 8;
  const bool zoned = HasBox(variant) || HasSphere(variant);
  if (!cue.HasSamples()) {
    if (IsLoop(entry.mKind) && zoned) {
      const float z = ZoneVolume(entry);
      if (z > 0.0f) {
        // Scales the duck by the zone share: mFadeVol 0.4 at share 0.5 gives 1 - 0.6 * 0.5 = 0.7.
        // The lowest value among the entries wins, so overlapping zones do not multiply.
        const float duck = 1.0f - (1.0f - cue.mFadeVol) * z;
        if (duck < mZoneMusicDuck) mZoneMusicDuck = duck;
      }
    }
    return;
  }

  if (entry.mFadeState == kFadeIn) {
    entry.mFadeLevel = MoveToward(entry.mFadeLevel, cue.mVolume, cue.mFadeInTimeMod * dt);
  } else if (entry.mFadeState == kFadeToSecond) {
    entry.mFadeLevel = MoveToward(entry.mFadeLevel, cue.mFadeVol, cue.mFadeToV2TimeMod * dt);
  } else {
    entry.mFadeLevel -= cue.mFadeOutTimeMod * dt;
    // The time mods are level change per second: 0.5 takes a level of 1.0 to 0 in two seconds. The
    // fade ends only below 0, so a level landing exactly on 0 ends it one step later.
    if (entry.mFadeLevel < 0.0f) {
      entry.mFadeLevel = 0.0f;
      if (IsLoop(entry.mKind) && entry.mpLoopVoice != nullptr) entry.mpLoopVoice->Stop();
      entry.mbActive = 0;
      // While the entry rests faded out this runs again at each step with a fall above 0, which
      // keeps the zone code below from restarting the voice when a listener walks in.
      entry.mbStoppedByZone = 0;
    }
  }

  const float k = mpOwner->GetOneShotSlowMoVolume();
  if (IsLoop(entry.mKind)) {
    float z = 1.0f;
    if (zoned) {
      z = ZoneVolume(entry);
      if (z > kZoneAudible) {
        if (entry.mbStoppedByZone != 0) {
          if (entry.mpLoopVoice != nullptr) entry.mpLoopVoice->Play();
          entry.mbStoppedByZone = 0;
          entry.mTimeOutside = 0.0f;
        }
      } else if (entry.mbStoppedByZone == 0) {
        // The voice is stopped only after kZoneStopTime at or below the audible share, so a
        // listener at the border does not toggle it; at dt 0.25 that is the fourth step. Coming
        // back sooner leaves the counted time as it is.
        entry.mTimeOutside += dt;
        if (entry.mTimeOutside >= kZoneStopTime) {
          entry.mbStoppedByZone = 1;
          if (entry.mpLoopVoice != nullptr) entry.mpLoopVoice->Stop();
        }
      }
    }
    const float volume = k * entry.mVolumeScale * z * level * entry.mFadeLevel;
    if (entry.mpSentence != nullptr) {
      entry.mpSentence->OwnParams().SetVolume(volume);
    } else if (entry.mpLoopVoice != nullptr) {
      entry.mpLoopVoice->OwnParams().SetVolume(volume);
    }
  } else if (IsRandom(entry.mKind)) {
    const float z = ZoneVolume(entry);
    if (entry.mbActive != 0) {
      entry.mRandomTimer -= dt;
      if (entry.mRandomTimer <= 0.0f) {
        // Redrawn before the firing is decided, so a firing missed because no listener is in the
        // zone is dropped and not made up on entry.
        entry.mRandomTimer = DrawRandomTimer(cue);
        if (variant <= 1) {
          if (z >= kZoneAudible)
            mpOwner->PlayEmitterCue3D(entry.mCue, entry.mVolumeScale * z * entry.mFadeLevel, entry.mPitch,
                                      entry.mPosition);
        } else if (cue.mIsEnvelope != 0) {
          // A passage already running is not restarted when the timer runs out again; the timer is
          // simply redrawn.
          if (entry.mbEnvelopeRunning == 0 && entry.mpEnvelope != nullptr) {
            entry.mpEnvelope->mbStartRequest = 1;
            entry.mbEnvelopeRunning = 1;
            entry.mEnvelopeTime = 0.0f;
            entry.mEnvelopeLength = DrawEnvelopeLength(cue);
            DebugTrace("Sound: emitter cue %d's envelope rises, held %.2f s\n", static_cast<int>(entry.mCue),
                       static_cast<double>(entry.mEnvelopeLength));
          }
        } else {
          mpOwner->PlayEmitterCue(entry.mCue, entry.mVolumeScale * z * entry.mFadeLevel, entry.mPitch);
        }
      }
    }
    if (variant >= 2 && cue.mIsEnvelope != 0 && entry.mpEnvelope != nullptr) {
      float g = z;
      if (entry.mbEnvelopeRunning != 0) {
        entry.mEnvelopeTime += dt;
        const float t = entry.mEnvelopeTime;
        const float rise = cue.mFadeInStartPoint;
        const float fall = cue.mFadeOutStartPoint;
        const float hold = entry.mEnvelopeLength;
        // The two cue fields serve as the lengths of rise and fall. With rise 2, hold 5 and fall
        // 4, t = 1 gives half of z, t = 5 all of it, t = 9 half again, and 11 ends the passage. A
        // rise or fall of 0 skips its branch, so neither division meets a 0.
        if (t < rise) {
          g = z * t / rise;
        } else if (t < rise + hold) {
          g = z;
        } else if (t < rise + fall + hold) {
          g = z * (1.0f - (t - rise - hold) / fall);
        } else {
          entry.mpEnvelope->mbStopRequest = 1;
          DebugTrace("Sound: emitter cue %d's envelope done after %.2f s\n", static_cast<int>(entry.mCue),
                     static_cast<double>(t));
          entry.mbEnvelopeRunning = 0;
          entry.mEnvelopeTime = 0.0f;
          g = 0.0f;
          // Replaces whatever the timer had reached during the passage, so the pause to the next
          // one counts from its end.
          entry.mRandomTimer = DrawRandomTimer(cue);
        }
      }
      entry.mpEnvelope->SetSourcePosition(entry.mPosition);
      entry.mpEnvelope->mPitchMultiplier = entry.mPitch;
      entry.mpEnvelope->mVolumeMultiplier = k * entry.mVolumeScale * g * entry.mFadeLevel;
    }
  }

  const float pitch = cue.mSlowMo != 0 ? mpOwner->GetSamplePitchFactor() * entry.mPitch : entry.mPitch;
  if (entry.mpLoopVoice != nullptr) entry.mpLoopVoice->OwnParams().SetPitch(pitch);
  if (entry.mpSentence != nullptr) entry.mpSentence->OwnParams().SetPitch(pitch);
}

// Rebuilds the zone duck from 1, updates the used entries, moves the weather level, and calls the
// base last so that the children are stepped with the values just set.
bool WorldSoundEmitter::Update(float dt) {
  // A NaN would otherwise stay in the fade levels and timers for good, and a negative step would
  // run them backwards.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  if (mpOwner != nullptr) {
    const float level = mpOwner->GetDuckLevel() * GetSoundSettingsLevels().mEffects;
    mZoneMusicDuck = 1.0f;
    for (AmbienceEntry& entry : mEntries) {
      if (entry.mId == -1) continue;
      if (const SoundCue* cue = CueOf(entry.mCue)) UpdateEntry(entry, *cue, dt, level);
    }
    const SoundCue* weather = CueOf(mpOwner->GetCueSlots().mWeather[0]);
    if (mbWeatherOn != 0) {
      mWeatherLevel += kWeatherRate * dt;
      // The level climbs by 0.5 a second up to the cue's volume, so 0 to 1 takes two seconds. When
      // off it falls to 0, or to mFadeVol if a minimum is asked for; a level already below that
      // floor jumps up to it.
      const float top = weather != nullptr ? weather->mVolume : 0.0f;
      if (mWeatherLevel > top) mWeatherLevel = top;
    } else {
      mWeatherLevel -= kWeatherRate * dt;
      const float floor = mpOwner->GetUseMinWeatherVolume() != 0 && weather != nullptr ? weather->mFadeVol : 0.0f;
      if (mWeatherLevel < floor) mWeatherLevel = floor;
    }
    mWeatherVoice.OwnParams().SetPitch(mpOwner->GetSamplePitchFactor());
    mWeatherVoice.OwnParams().SetVolume(mpOwner->GetOneShotSlowMoVolume() * mWeatherLevel * level);
  }
  return cSoundObject::Update(dt);
}
