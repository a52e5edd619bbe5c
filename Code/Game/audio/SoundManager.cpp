// SoundManager, listeners' frames and the sound start-up (see SoundManager.h).
#include "audio/SoundManager.h"

#include "audio/ReverbZoneManager.h"
#include "audio/cSoundResourceManager.h"

namespace {
// Runs the sound frame in two halves around a single lazily made manager. Step records the time
// step, updates the listeners and their reverb, then polls and updates the object tree; Update
// feeds the streams, applies parameters down the tree and commits the result. FindNearestListener
// and ToListenerFrame turn a sound's world position into one relative to a listener. Listeners are
// linked here but never deleted here.
SoundManager* gpInstance = nullptr;
}  // namespace

void SoundSystemStartup() {
  cSoundResourceManager::Create()->InitStatics();
  ReverbZoneManager::Instance();
}

SoundManager* SoundManager::Instance() {
  if (gpInstance == nullptr) gpInstance = new SoundManager();
  return gpInstance;
}

bool SoundManager::Exists() { return gpInstance != nullptr; }

void SoundManager::Shutdown() {
  delete gpInstance;
  gpInstance = nullptr;
}

float SoundManager::GetFrameTime() { return gpInstance != nullptr ? gpInstance->mFrameTime : 0.0f; }

SoundManager::SoundManager() { mRoot.AddChild(&mOneShots, cSoundObject::kBoth); }

// Listeners are only unlinked, as they belong to others. The one-shot collection must leave the
// root here: it is declared after mRoot and so is destroyed before it, and the root would
// otherwise still hold a destroyed child.
SoundManager::~SoundManager() {
  while (!mListeners.Empty()) mListeners.Remove(mListeners.Head());
  // The collection deletes its voices; the root unlinks whatever is left.
  mRoot.RemoveChild(&mOneShots);
}

void SoundManager::Init(int32_t, int32_t voices, int32_t streamSlots, int32_t) {
  cSoundResourceManager::Create()->Init(0, streamSlots);
  ReverbZoneManager::Instance();
  mOneShots.Reserve(voices);
}

void SoundManager::AddListener(cSoundListener* listener) {
  // The list links the listener object itself, so linking it a second time would break the chain.
  if (listener == nullptr || listener->IsLinked()) return;
  mListeners.PushFront(listener);
}

void SoundManager::RemoveListener(cSoundListener* listener) {
  if (listener != nullptr) mListeners.Remove(listener);
}

cSoundListener* SoundManager::FindNearestListener(cSoundParams* record) const {
  float best = kNoListenerDistance;
  cVector3 offset{0.0f, 0.0f, 0.0f};
  // The head is the fallback when no distance is below the starting limit; the record then gets
  // that limit and a zero offset.
  cSoundListener* nearest = mListeners.Empty() ? nullptr : static_cast<cSoundListener*>(mListeners.Head());
  for (cIntrusiveNode* node = mListeners.Head(); node != mListeners.End(); node = node->mpNext) {
    auto* listener = static_cast<cSoundListener*>(node);
    const cVector3 d = record->mPosition - listener->GetPosition();
    const float distance = d.Length();
    if (distance < best) {
      best = distance;
      offset = d;
      nearest = listener;
    }
  }
  record->mListenerDistance = best;
  record->mListenerOffset = offset;
  return nearest;
}

void SoundManager::ToListenerFrame(cSoundParams* record, const cSoundListener* listener) {
  if (listener == nullptr) return;
  const cVector3 right = listener->GetRight(), top = listener->GetUp(), front = listener->GetForward();
  const cVector3 r = record->mPosition - listener->GetPosition();
  // With the listener at (10, 0, 0) facing +x and a sound at (15, 0, 0), r is (5, 0, 0) and the
  // new position is (0, 0, 5), straight ahead.
  record->SetPosition(cVector3{r.Dot(right), r.Dot(top), r.Dot(front)});
  // A pending reset replaces the velocity with zero once and clears the flag; otherwise the
  // velocity is only rotated, without subtracting any motion of the listener.
  if (record->mVelocityReset != 0) {
    record->SetVelocity(cVector3{0.0f, 0.0f, 0.0f});
    record->mVelocityReset = 0;
  } else {
    const cVector3 v = record->mVelocity;
    record->SetVelocity(cVector3{v.Dot(right), v.Dot(top), v.Dot(front)});
  }
}

void SoundManager::Step(float dt) {
  // Stored before anything is updated, so that GetFrameTime already gives this frame's step to the
  // objects updated below.
  mFrameTime = dt;
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  ReverbZoneManager* zones = ReverbZoneManager::Instance();
  for (cIntrusiveNode* node = mListeners.Head(); node != mListeners.End(); node = node->mpNext) {
    auto* listener = static_cast<cSoundListener*>(node);
    listener->Update(dt);
    float level = 1.0f;
    const int32_t preset = zones->FindZone(listener->GetProbePosition(), &level);
    // Runs once per listener, starting with the one added last, since AddListener links at the
    // front.
    resources->SetReverb(preset, level);
  }
  mRoot.Poll();
  mRoot.Update(dt);
}

void SoundManager::Update() {
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  resources->FeedStreamsForFrame();
  mRoot.ApplyParams(nullptr);
  // Comes last so that the commit follows the stream feeding and the parameters applied above.
  resources->CommitFrame();
}
