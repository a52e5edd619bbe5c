// SentencePlayer: three looping voices handing over (see SentencePlayer.h).
#include "audio/SentencePlayer.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "audio/SoundCueDatabase.h"
#include "audio/cSoundVoice.h"

namespace {

// The sentence players' own sequence.
cRandom gSentenceRandom;

// The cue is looked up again at each use, so no cue pointer is kept across a database reload. No
// database, a negative index and an index past the end all give null.
const SoundCue* CueOf(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return database != nullptr && index >= 0 ? database->GetCue(index) : nullptr;
}

}  // namespace

SentencePlayer::SentencePlayer() = default;

SentencePlayer::~SentencePlayer() {
  for (cSoundVoice*& voice : mpVoices) {
    if (voice == nullptr) continue;
    // The voice is unlinked before it is deleted, so the tree never holds a freed child.
    RemoveChild(voice);
    delete voice;
    voice = nullptr;
  }
}

// Voices from an earlier call are reused, and one that could not be allocated stays null until a
// later Setup tries again. Flags and tag are stored before Start, which hands them to the voices.
void SentencePlayer::Setup(int32_t cue, uint32_t flags, uint32_t tag, bool startFull) {
  for (cSoundVoice*& voice : mpVoices) {
    if (voice != nullptr) continue;
    voice = new (std::nothrow) cSoundVoice();
    if (voice != nullptr) AddChild(voice, kBoth);
  }
  mPlayFlags = flags | kLooping;
  mTag = tag;
  mRate = 1.0f;
  mProgress = 0.0f;
  Start(cue, startFull);
}

void SentencePlayer::Start(int32_t cue, bool startFull) {
  mCue = cue;
  mbStartFull = startFull ? 1 : 0;
  mProgress = 0.0f;
  const SoundCue* c = CueOf(cue);
  // A cue of five sounds gives 3, a cue of two gives 2, and a missing cue or one without samples
  // gives 0. A count above 0 therefore proves c is not null in the loop below.
  mSoundCount = c != nullptr && c->HasSamples() ? (c->mNumberOfSounds < kVoices ? c->mNumberOfSounds : kVoices) : 0;
  if (mSoundCount == 0) {
    static bool sSaid = false;
    if (!sSaid) DebugPrintf("SentencePlayer: cue %d has no sounds; it plays nothing\n", static_cast<int>(cue));
    sSaid = true;
  }
  for (int32_t i = 0; i < kVoices; ++i) {
    cSoundVoice* voice = mpVoices[i];
    if (voice == nullptr) continue;
    const uint32_t state = voice->GetState();
    // This comes before the count test so that going from three sounds to one also stops voices 1
    // and 2.
    if (state == kSoundStatePlaying || state == kSoundStatePaused) voice->Stop();
    if (i >= mSoundCount) continue;
    voice->Setup(c->mpBankIds[i], c->mpSampleIndices[i], mPlayFlags, mTag);
    voice->OwnParams().SetVolume(0.0f);
    voice->Play();
    if ((mPlayFlags & k3D) != 0) {
      voice->OwnParams().SetMinDistance(c->mMinAudDist);
      voice->OwnParams().SetMaxDistance(c->mMaxAudDist);
    }
  }
  mOrder[0] = 0;
  mOrder[1] = 1;
  mOrder[2] = 2;
}

// Slot 0 of the order is the lead, slot 1 the previous lead, slot 2 the idle voice. The old lead
// moves to slot 1 in each branch, so no sound follows itself: {0, 1, 2} becomes {2, 0, 1} or {1,
// 0, 2}.
void SentencePlayer::Rotate() {
  const int32_t a = mOrder[0], b = mOrder[1], c = mOrder[2];
  const bool first = gSentenceRandom.GetInt(2) == 0;
  if (mSoundCount == 2) {
    // Two sounds take turns.
    mOrder[0] = b;
    mOrder[1] = a;
  } else if (first) {
    mOrder[0] = c;
    mOrder[1] = a;
    mOrder[2] = b;
  } else {
    mOrder[0] = b;
    mOrder[1] = a;
    mOrder[2] = c;
  }
  mProgress = 0.0f;
}

// With an overlap of 0.2 and a length of 1.0, both voices sound until 0.2, the lead sounds alone
// until 0.8, then the order rotates and progress restarts at 0.
bool SentencePlayer::Update(float dt) {
  const SoundCue* c = CueOf(mCue);
  if (c != nullptr && mSoundCount > 0) {
    // A NaN added here would stay in the progress for good, so a step that is not finite is
    // skipped.
    if (std::isfinite(dt)) mProgress += dt / mRate;
    for (cSoundVoice* voice : mpVoices)
      if (voice != nullptr) voice->OwnParams().SetPitch(mRate);
    const float overlap = c->mSampleOverLap;
    const float length = c->mSampleLength;
    float lead = 1.0f, previous = 0.0f;
    // A zero overlap has no overlap phase (no division by it).
    const bool inOverlap = overlap > 0.0f && mProgress < overlap;
    if (inOverlap) {
      if (c->mCodeCrossFade != 0) {
        // Halfway through the overlap both gains are about 0.707; their squares add up to 1, which
        // keeps the power even.
        lead = mbStartFull != 0 ? 1.0f : std::sin(mProgress / overlap * kQuarterTurn);
        previous = std::cos(mProgress / overlap * kQuarterTurn);
      } else {
        lead = 1.0f;
        previous = 1.0f;
      }
    } else if (mProgress < length - overlap) {
      lead = 1.0f;
      previous = 0.0f;
    } else if (mSoundCount > 1) {
      // Starting at full volume is for the first lead only; later leads fade in.
      if (c->mCodeCrossFade != 0) mbStartFull = 0;
      Rotate();
      // The old lead now sits in slot 1, so these gains keep it at full volume for this update,
      // and the overlap begins with the next.
      lead = 0.0f;
      previous = 1.0f;
    } else {
      mProgress = 0.0f;  // one sound plays on steadily
    }
    if (mSoundCount == 1) {
      lead = 1.0f;
      previous = 0.0f;
    }
    const float volumes[kVoices] = {lead * c->mVolume, previous * c->mVolume, 0.0f};
    for (int32_t i = 0; i < kVoices; ++i) {
      // Volumes go by role, not by voice number: slot i of the order names the voice that gets
      // volume i.
      cSoundVoice* voice = mpVoices[mOrder[i]];
      if (voice != nullptr) voice->OwnParams().SetVolume(mOrder[i] < mSoundCount ? volumes[i] : 0.0f);
    }
    if ((mPlayFlags & k3D) != 0 &&
        (mPosition.x != mPlacedPosition.x || mPosition.y != mPlacedPosition.y || mPosition.z != mPlacedPosition.z)) {
      mPlacedPosition = mPosition;
      for (cSoundVoice* voice : mpVoices)
        if (voice != nullptr) voice->OwnParams().SetPosition(mPosition);
    }
  }
  cSoundObject::Update(dt);
  return true;
}
