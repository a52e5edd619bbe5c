// cSoundObjectCollection: one-shots on owned voices (see cSoundObjectCollection.h).
#include "audio/cSoundObjectCollection.h"

#include "Kiln/DebugOutput.h"
#include "audio/cSoundVoice.h"

namespace {

// PickVoice and StopAll share this test, so the voices a one-shot passes over are the same ones
// StopAll stops. A change to the set moves both.
bool IsBusy(uint32_t state) {
  return state == kSoundStateReserved3 || state == kSoundStatePlaying || state == kSoundStateStopRequested ||
         state == kSoundStatePaused;
}

}  // namespace

// The head is read afresh on every round because RemoveChild takes it out of the control list,
// which is also what ends the loop. Each voice is unlinked before it is deleted.
cSoundObjectCollection::~cSoundObjectCollection() {
  while (!mControlList.Empty()) {
    cSoundObjectBase* child = FromLink(mControlList.Head());
    RemoveChild(child);
    delete child;
  }
  mVoiceCount = 0;
}

bool cSoundObjectCollection::Finished() {
  DebugPrintf("WARNING: Somehow, cSoundObjectCollection::Finished() got called.  This should not happen.\n");
  return false;
}

bool cSoundObjectCollection::Dropped() {
  DebugPrintf("WARNING: Somehow, cSoundObjectCollection::Dropped() got called.  This should not happen.\n");
  return false;
}

bool cSoundObjectCollection::AddChild(cSoundObjectBase* child, int32_t mode) {
  if (child == nullptr || child->AsVoice() == nullptr) {
    DebugPrintf("cSoundObjectCollection::AddChild - only voices join a collection\n");
    return false;
  }
  return cSoundObject::AddChild(child, mode);
}

// n is a total, not an increment: with 3 voices, Reserve(5) makes 2 more and Reserve(2) makes
// none.
void cSoundObjectCollection::Reserve(int32_t n) {
  while (mVoiceCount < n) {
    auto* voice = new cSoundVoice(0, 0, kSoundPlay2D, 0);
    if (voice == nullptr) {
      DebugPrintf("cSoundObjectCollection::Reserve - out of memory after %d voices\n", mVoiceCount);
      return;
    }
    AddChild(voice, kBoth);
    ++mVoiceCount;
  }
}

// Walks from the front of the list and takes the first free voice. It never cuts off a busy one,
// so null means the whole pool is in use.
cSoundVoice* cSoundObjectCollection::PickVoice() {
  for (cIntrusiveNode* node = mControlList.Head(); node != mControlList.End(); node = node->mpNext) {
    cSoundVoice* voice = FromLink(node)->AsVoice();
    if (voice != nullptr && !IsBusy(voice->GetState())) return voice;
  }
  return nullptr;
}

// The tag stays in mTag, so later calls of the overload without a tag hand the same one to their
// voices.
bool cSoundObjectCollection::Play2D(int32_t bank, int32_t sample, uint32_t tag) {
  mTag = tag;
  return Play2D(bank, sample, 1.0f, 1.0f, 0.0f, false);
}

bool cSoundObjectCollection::Play2D(int32_t bank, int32_t sample, float volume, float pitch, float pan, bool stereo) {
  cSoundVoice* voice = PickVoice();
  if (voice == nullptr) return false;
  voice->Stop();
  voice->Setup(bank, sample, stereo ? kSoundPlayStereo : kSoundPlay2D, mTag);
  // Voices are reused, so every one of these parameters is written each time; otherwise a pan or
  // volume from the last one-shot could carry over.
  cSoundParams& own = voice->OwnParams();
  own.SetVolume(volume);
  own.SetPitch(pitch);
  own.SetPan(pan);
  own.SetAux(0.0f);
  voice->Play();
  return true;
}

bool cSoundObjectCollection::Play3D(int32_t bank, int32_t sample, const cVector3* position, uint32_t tag) {
  mTag = tag;
  return Play3D(bank, sample, position, 1.0f, 1.0f, 5.5f, 75.0f);
}

bool cSoundObjectCollection::Play3D(int32_t bank, int32_t sample, const cVector3* position, float volume, float pitch,
                                    float minDistance, float maxDistance) {
  cSoundVoice* voice = PickVoice();
  if (voice == nullptr) return false;
  voice->Stop();
  voice->Setup(bank, sample, kSoundPlay3D | kSoundPlayDoppler, mTag);
  cSoundParams& own = voice->OwnParams();
  own.SetVolume(volume);
  own.SetPitch(pitch);
  // With a null position the voice keeps the position its own record already holds.
  if (position != nullptr) own.SetPosition(*position);
  voice->Play();
  own.mMinDistance = minDistance;
  own.mMaxDistance = maxDistance;
  own.mDirty |= cSoundParams::kDistance;
  return true;
}

void cSoundObjectCollection::StopAll() {
  ForEachChild(mControlList, [](cSoundObjectBase* child) {
    if (IsBusy(child->GetState())) child->Stop();
  });
}
