// GameSoundSystem: the speech operations, forwarded to the speech part (see
// SoundSpeech.h) with the mixer's stream volume and the system's random
// numbers. On a test-station host they do nothing.
#include "audio/GameSoundSystem.h"

void GameSoundSystem::PlaySpeechStream(const char* name, int32_t priority, int32_t followsSlowMo, int32_t extra) {
  if (IsTestStation()) return;
  mSpeech.Play(name, priority, followsSlowMo, extra, mMixer.mStreamVolume);
}

void GameSoundSystem::StopSpeechStream(bool wait) {
  if (IsTestStation()) return;
  mSpeech.StopSpeechStream(wait);
}

// Only raises a flag in the shared speech state. PushMuteStreams raises the same one, whereas
// StopSpeechStream calls into the speech part directly.
void GameSoundSystem::RequestStopSpeech() {
  if (IsTestStation()) return;
  mSpeech.GetState().mbStopSpeechRequested = 1;
}

void GameSoundSystem::CancelPendingSpeech() {
  if (IsTestStation()) return;
  mSpeech.ClearPending();
}

int32_t GameSoundSystem::FindStreamIndex(const char* name) const { return mSpeech.FindStreamIndex(name); }

// Draws from mRandom, the generator PickVariant also uses for smashed scenery.
void GameSoundSystem::MakeSpeechStreamName(char* buffer, size_t capacity, int32_t kind, int32_t variant,
                                           int32_t rider) {
  mSpeech.MakeName(buffer, capacity, kind, variant, rider, mRandom);
}

void GameSoundSystem::PlayRiderHitPedLine(int32_t rider) {
  mSpeech.PlayRiderHitPedLine(rider, mRandom, mMixer.mStreamVolume);
}

void GameSoundSystem::PlayRiderHitCarLine(int32_t rider) {
  mSpeech.PlayRiderHitCarLine(rider, mRandom, mMixer.mStreamVolume);
}

void GameSoundSystem::PlayRiderCrashLine(int32_t rider) {
  mSpeech.PlayRiderCrashLine(rider, mRandom, mMixer.mStreamVolume);
}

// Leaves at once for any event other than kMissionSucceeded. The event's value is ignored, so the
// thunk may pass on whatever it was given.
void GameSoundSystem::OnSessionEvent(int32_t event, int32_t) {
  if (event != kMissionSucceeded) return;
  mSpeech.PlayDevilTaskCompleteLine(mRandom, mMixer.mStreamVolume);
}

// The hooks take a plain function and a user pointer, so this static function finds its system
// through the SessionListener passed as user. That listener must outlive the subscription, which
// is why the destructor unsubscribes before deleting it.
void GameSoundSystem::SessionEventThunk(void* user, int32_t event, int32_t value) {
  auto* listener = static_cast<SessionListener*>(user);
  if (listener != nullptr && listener->mpOwner != nullptr) listener->mpOwner->OnSessionEvent(event, value);
}

// The wait between lines sits in mRateTimers[kPedLineTimer], which Update counts down along with
// the other rate timers.
void GameSoundSystem::PlayPedLine(const cVector3& position, int32_t female) {
  if (IsTestStation()) return;
  mSpeech.PlayPedLine(position, female, mRateTimers[kPedLineTimer], mRandom, mMixer.mStreamVolume);
}
