// cSoundVoice: starting, stopping and applying parameters (see cSoundVoice.h).
#include "audio/cSoundVoice.h"

#include "Kiln/DebugOutput.h"
#include "audio/SoundLevels.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundSamplebank.h"

namespace {

using Platform::kApplyDeferred;

// Either bit counts as sounding, so a buffer that is merely paused is not taken for one that has
// played out.
constexpr uint32_t kStatusSounding = Platform::kStatusPlaying | Platform::kStatusPaused;

// Same order as BuildPanTable writes, so each bin keeps its place when the pan levels replace
// these defaults. SetDefaultMixBins holds the length, 6, as a literal that must follow this table.
const uint32_t kDefault2DBins[] = {Platform::kMixBinFrontLeft,   Platform::kMixBinBackLeft,
                                   Platform::kMixBinFrontRight,  Platform::kMixBinBackRight,
                                   Platform::kMixBinFrontCentre, Platform::kMixBinLowFrequency};
const uint32_t kDefault3DBins[] = {Platform::kMixBin3DFrontLeft,  Platform::kMixBin3DBackLeft,
                                   Platform::kMixBin3DFrontRight, Platform::kMixBin3DBackRight,
                                   Platform::kMixBinFrontCentre,  Platform::kMixBinI3DL2,
                                   Platform::kMixBinLowFrequency};

// The pool a set of play flags borrows from.
int32_t PoolOf(uint32_t playFlags) {
  // 3D is tested first, so a voice with both the 3D and the stereo flag borrows from the 3D pool.
  if (playFlags & kSoundPlay3D) return cSoundObjectManager::kPool3D;
  if (playFlags & kSoundPlayStereo) return cSoundObjectManager::kPool2DStereo;
  return cSoundObjectManager::kPool2D;
}

}  // namespace

cSoundVoice::cSoundVoice() { SetDefaultMixBins(); }

cSoundVoice::cSoundVoice(int32_t bank, int32_t sample, uint32_t playFlags, uint32_t tag) {
  SetDefaultMixBins();
  Setup(bank, sample, playFlags, tag);
}

cSoundVoice::~cSoundVoice() {
  // The buffer is stopped before it is returned, because ReturnBuffer does not stop it and clears
  // the pointer needed to do so.
  if (mpBuffer != nullptr) {
    mpBuffer->StopEx(0, 0);
    ReturnBuffer();
  }
}

void cSoundVoice::SetDefaultMixBins() {
  const bool is3D = (mPlayFlags & kSoundPlay3D) != 0;
  const uint32_t* bins = is3D ? kDefault3DBins : kDefault2DBins;
  const uint32_t count = is3D ? 7 : 6;
  for (uint32_t i = 0; i < count; ++i) mMixBinPairs[i] = Platform::MixBin{bins[i], 0};
  mMixBins.count = count;
  mMixBins.pairs = mMixBinPairs;
}

// Without a buffer the status is 0, which callers read as idle.
uint32_t cSoundVoice::BufferStatus() const {
  uint32_t status = 0;
  if (mpBuffer != nullptr) mpBuffer->GetStatus(&status);
  return status;
}

// Hands the slot back without stopping the sound; callers stop a sounding buffer first. Calling it
// again does nothing, because the pointer is then null.
void cSoundVoice::ReturnBuffer() {
  if (mpBuffer == nullptr) return;
  cSoundResourceManager::Create()->ReleaseBuffer(mPoolKind, mPoolSlot);
  mpBuffer = nullptr;
  mPoolKind = -1;
  mPoolSlot = -1;
}

bool cSoundVoice::Setup(int32_t bank, int32_t sample, uint32_t playFlags, uint32_t tag) {
  switch (mState) {
    case kSoundStateReserved1:
    case kSoundStateStopRequested:
    case kSoundStateDataEnded:
    case kSoundStateNoBuffer:
    case kSoundStateReserved11:
    case kSoundStateStopping: return false;
    case kSoundStatePlaying:
    case kSoundStatePaused:
      // Stop returns the old buffer while mPoolKind and mPoolSlot still describe it, before the
      // new play flags are stored.
      if (mpBuffer != nullptr) Stop();
      break;
    default: break;
  }
  mBank = bank;
  mSample = sample;
  mTag = tag;
  mPlayFlags = playFlags;
  // The table is chosen from mPlayFlags, so this must follow their assignment.
  SetDefaultMixBins();
  mState = kSoundStateReady;
  return true;
}

// A voice already under way reports success and is not restarted. The waiting state goes through
// Start again, which is how ApplyParams retries for a free buffer.
bool cSoundVoice::Play() {
  switch (mState) {
    case kSoundStateReserved1:
    case kSoundStatePlaying:
    case kSoundStateStopRequested:
    case kSoundStatePaused:
    case kSoundStateStopping: return true;
    case kSoundStateReady:
    case kSoundStateReserved3:
    case kSoundStateEnded:
    case kSoundStateStopped:
    case kSoundStateNoBuffer: return Start();
    case kSoundStateNone: DebugPrintf("Trying to start an uninitialised sound\n"); return false;
    default: return false;
  }
}

bool cSoundVoice::Start() {
  cSoundResourceManager* manager = cSoundResourceManager::Create();
  // Tells whether a previously held buffer was stopped. The busy-buffer and missing-bank exits
  // hand it back; a start that gets through returns the outcome of the device's Play instead.
  bool result = false;
  // A buffer still held goes back first.
  if (mpBuffer != nullptr) {
    if (BufferStatus() & kStatusSounding) result = mpBuffer->Stop() >= 0;
    ReturnBuffer();
  }
  // Borrow by the play flags.
  const int32_t pool = PoolOf(mPlayFlags);
  int32_t slot = -1;
  Platform::SoundBuffer* buffer = manager->GetBuffer(pool, this, &slot);
  if (buffer == nullptr) {
    mState = kSoundStateNoBuffer;
    // A newly borrowed buffer carries none of this voice's settings, so all fields are marked for
    // sending once one is found.
    mEffective.mDirty = cSoundParams::kAll;
    DebugPrintf("Failed to assign sound buffer \n");
    return false;
  }
  mpBuffer = buffer;
  mPoolKind = pool;
  mPoolSlot = slot;
  // A buffer that is still busy: keep it and the state; the next Play
  // gives it back and borrows again.
  if (BufferStatus() != 0) {
    mEffective.mDirty = cSoundParams::kAll;
    return result;
  }
  // The bank must be loaded.
  cSoundSamplebank* bank = manager->FindSampleBank(mBank);
  if (bank == nullptr) {
    ReturnBuffer();
    mEffective.mDirty = cSoundParams::kAll;
    return result;
  }
  // Doppler by the flags, the sample attached at its own rate, silent until
  // the parameters arrive, then played.
  if (mPlayFlags & kSoundPlay3D)
    mpBuffer->SetDopplerFactor((mPlayFlags & kSoundPlayDoppler) ? 1.0f : 0.0f, kApplyDeferred);
  const float rate = float(bank->AttachSample(mpBuffer, mSample));
  mOwn.SetBaseFrequency(rate);
  // ApplyParams works out the pitch from the base frequency in the effective set, so the sample's
  // rate has to be there before the first pitch is sent.
  mEffective.SetBaseFrequency(rate);
  mpBuffer->SetVolume(kSoundVolumeSilent);
  mpBuffer->SetMixBins(&mMixBins);
  const Platform::SoundResult played =
      mpBuffer->Play((mPlayFlags & kSoundPlayLooping) ? Platform::kPlayLooping : Platform::kPlayFromStart);
  // Playing; every parameter goes to the buffer at the next ApplyParams.
  mState = kSoundStatePlaying;
  mEffective.mDirty = cSoundParams::kAll;
  // The state is already playing even if this is false. When the buffer then reports neither
  // playing nor paused, the next Poll ends the voice through Finished and returns the buffer.
  return played >= 0;
}

bool cSoundVoice::Stop() {
  if (mState == kSoundStateNone) {
    DebugPrintf("Trying to stop an uninitialised sound\n");
    return false;
  }
  if ((mState != kSoundStatePlaying && mState != kSoundStatePaused) || mpBuffer == nullptr) {
    // This also takes a voice out of the waiting state, so ApplyParams no longer retries its
    // start. The result is false because no buffer was stopped.
    mState = kSoundStateReady;
    return false;
  }
  bool result = false;
  if (BufferStatus() & kStatusSounding) result = mpBuffer->Stop() >= 0;
  ReturnBuffer();
  mState = kSoundStateReady;
  return result;
}

bool cSoundVoice::Pause() {
  if (mState != kSoundStatePlaying || mpBuffer == nullptr) return false;
  mpBuffer->Pause(Platform::kPause);
  mState = kSoundStatePaused;
  return true;
}

// Both the voice's state and the device must say paused; otherwise nothing changes. Pause kept the
// buffer, so playback goes on without borrowing again.
bool cSoundVoice::Resume() {
  if (mState != kSoundStatePaused || mpBuffer == nullptr || (BufferStatus() & Platform::kStatusPaused) == 0)
    return false;
  mpBuffer->Pause(Platform::kResume);
  mState = kSoundStatePlaying;
  return true;
}

bool cSoundVoice::Finished() {
  ReturnBuffer();
  mState = kSoundStateEnded;
  return true;
}

// Paused voices are left out of the test, so they keep their buffer. The result tells whether a
// buffer was held on entry, so it is true even in the call that ends the voice.
bool cSoundVoice::Poll() {
  if (mpBuffer == nullptr) return false;
  if ((mState == kSoundStatePlaying || mState == kSoundStateStopRequested || mState == kSoundStateStopping) &&
      (BufferStatus() & kStatusSounding) == 0)
    Finished();
  return true;
}

// Panning lowers the far side and part of the centre while the near side stays at full gain. A pan
// of -0.5 gives left 1, right 0.5 and centre 0.65; at -1 the right gain is 0 but the centre keeps
// 0.3.
void cSoundVoice::BuildPanTable(float pan, Platform::MixBin* out) {
  float left = 1.0f, right = 1.0f, centre = 1.0f;
  if (pan < 0.0f) {
    right = 1.0f + pan;
    centre = 1.0f + 0.7f * pan;
  } else if (pan > 0.0f) {
    left = 1.0f - pan;
    centre = 1.0f - 0.7f * pan;
  }
  const int32_t l = GainToVolume(left), r = GainToVolume(right), c = GainToVolume(centre);
  out[0] = {Platform::kMixBinFrontLeft, l};
  out[1] = {Platform::kMixBinBackLeft, l};
  out[2] = {Platform::kMixBinFrontRight, r};
  out[3] = {Platform::kMixBinBackRight, r};
  out[4] = {Platform::kMixBinFrontCentre, c};
  out[5] = {Platform::kMixBinLowFrequency, 0};
}

bool cSoundVoice::ApplyParams(const cSoundParams* parent) {
  const bool is3D = (mPlayFlags & kSoundPlay3D) != 0;
  if (mState == kSoundStatePlaying) {
    CombineParams(parent);
    if (is3D) FindNearestListener();
  } else if (mState == kSoundStateNoBuffer) {
    CombineParams(parent);
    if (is3D) FindNearestListener();
    // Parameters are combined before the retry, so a start that succeeds falls through and sends
    // them in this same call. If the voice is still waiting, the dirty bits stay set for the next
    // attempt.
    Play();
    if (mState != kSoundStatePlaying) return true;
  } else {
    return true;
  }
  cSoundParams& e = mEffective;
  if (is3D && (e.mDirty & cSoundParams::kDistance)) {
    // The minimum never exceeds the maximum in between.
    mpBuffer->SetMinDistance(0.05f, kApplyDeferred);
    // Going from 1..10 to 20..50, writing the minimum 20 first would pass the old maximum of 10.
    // With the minimum lowered to 0.05, the maximum can move to 50 and the minimum then rise to
    // 20.
    mpBuffer->SetMaxDistance(e.mMaxDistance, kApplyDeferred);
    mpBuffer->SetMinDistance(e.mMinDistance, kApplyDeferred);
  }
  if (e.mDirty & cSoundParams::kVolume) mpBuffer->SetVolume(GainToVolume(e.mVolume));
  if (e.mDirty & cSoundParams::kPitch) mpBuffer->SetPitch(RateToPitch(e.mBaseFrequency, e.mPitch));
  if (is3D && (e.mDirty & (cSoundParams::kPosition | cSoundParams::kVelocity))) {
    // The conversion is given the effective set itself, so it must run before the velocity and
    // position are read from it below.
    SoundManager::ToListenerFrame(&e, mpNearestListener);
    if (e.mDirty & cSoundParams::kVelocity)
      mpBuffer->SetVelocity(e.mVelocity.x, e.mVelocity.y, e.mVelocity.z, kApplyDeferred);
    if (e.mDirty & cSoundParams::kPosition)
      mpBuffer->SetPosition(e.mPosition.x, e.mPosition.y, e.mPosition.z, kApplyDeferred);
  }
  // Pan has no dirty test here: a 2D voice rebuilds and sends its six levels at each call that
  // gets this far.
  if (!is3D) {
    BuildPanTable(e.mPan, mMixBinPairs);
    mMixBins.count = 6;
    mpBuffer->SetMixBins(&mMixBins);
  }
  // Cleared after the device calls; the early returns above leave the bits set, so a change made
  // while the voice is not playing is not lost.
  e.mDirty = 0;
  return true;
}
