// SoundListeners: placing the listeners (see SoundListeners.h).
#include "audio/SoundListeners.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/SoundManager.h"
#include "audio/cSoundListener.h"

// Owns a fixed set of listeners and decides each frame how many the sound manager knows about and
// where they stand. Create comes first; after that PlaceInGame or PlaceAtOrigin re-registers
// listeners when the number changes and then moves them. The registered ones are the first
// mNumListeners entries and are not null, which lets the loops use them unchecked. Destruction
// unregisters before deleting, because the manager's list links the listener objects themselves.
SoundListeners::~SoundListeners() {
  if (mNumListeners > 0) {
    SoundManager* manager = SoundManager::Instance();
    for (int32_t i = 0; i < mNumListeners; ++i) manager->RemoveListener(mpListeners[i]);
  }
  for (cSoundListener*& listener : mpListeners) {
    delete listener;
    listener = nullptr;
  }
}

void SoundListeners::Create() {
  for (cSoundListener*& listener : mpListeners) listener = new (std::nothrow) cSoundListener(kListenerIndex);
  if (mpListeners[0] != nullptr) {
    SoundManager::Instance()->AddListener(mpListeners[0]);
    mNumListeners = 1;
  } else {
    DebugPrintf("GameSoundSystem: no memory for the listeners; every sound is heard from nowhere\n");
  }
}

void SoundListeners::Register(int32_t count) {
  SoundManager* manager = SoundManager::Instance();
  // All are unlinked first, so the loop below starts from an empty set and its count matches what
  // is registered.
  for (int32_t i = 0; i < mNumListeners; ++i) manager->RemoveListener(mpListeners[i]);
  mNumListeners = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Stopping at the first missing listener keeps the registered ones a run from index 0 without
    // gaps.
    if (mpListeners[i] == nullptr) break;
    manager->AddListener(mpListeners[i]);
    ++mNumListeners;
  }
}

void SoundListeners::PlaceInGame(const SoundSessionHooks& session, const SoundPlayerHooks& players) {
  int32_t viewports = session.viewportCount != nullptr ? session.viewportCount() : 0;
  if (viewports < 0) viewports = 0;
  if (viewports > kCount) {
    if (!mbViewportsWarned)
      DebugPrintf("GameSoundSystem: %d viewports; the first %d have listeners\n", int(viewports), kCount);
    mbViewportsWarned = true;
    viewports = kCount;
  }
  if (mNumListeners != viewports) Register(viewports);
  for (int32_t i = 0; i < mNumListeners; ++i) {
    cSoundListener* listener = mpListeners[i];
    // These values stand when the session has no camera hook: at the origin, facing +z with +y up.
    cVector3 position{0.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
    if (session.viewportCamera != nullptr) session.viewportCamera(i, &position, &forward, &up);
    listener->SetPosition(position);
    listener->SetProbePosition(position);
    listener->SetFront(forward.x, forward.y, forward.z);
    listener->SetTop(up.x, up.y, up.z);
    // Left unset, since it is read only after the vehicle hook has returned true; otherwise the
    // probe stays at the camera position set above.
    cVector3 vehicle;
    if (mbListenerFollowsPlayer[i] != 0 && players.vehiclePosition != nullptr &&
        players.vehiclePosition(mpListenerPlayer[i], &vehicle))
      listener->SetProbePosition(vehicle);
  }
}

void SoundListeners::PlaceAtOrigin() {
  if (mNumListeners != 1) Register(1);
  // Listener 0 is null when its allocation failed, and Register(1) then leaves the count at 0.
  if (cSoundListener* listener = mpListeners[0]) {
    listener->SetPosition(cVector3{0.0f, 0.0f, 0.0f});
    listener->SetProbePosition(cVector3{0.0f, 0.0f, 0.0f});
    listener->SetFront(1.0f, 0.0f, 0.0f);
    listener->SetTop(0.0f, 1.0f, 0.0f);
  }
}

void SoundListeners::SetFollowsPlayer(int32_t viewport, Player* player) {
  if (viewport < 0 || viewport >= kCount) return;
  mpListenerPlayer[viewport] = player;
  mbListenerFollowsPlayer[viewport] = player != nullptr ? 1 : 0;
}

void SoundListeners::ClearFollowers() {
  for (int32_t i = 0; i < kCount; ++i) {
    mbListenerFollowsPlayer[i] = 0;
    mpListenerPlayer[i] = nullptr;
  }
}

float SoundListeners::NearestDistance(const cVector3& position, float farthest) const {
  // Starting from farthest makes it both the upper limit and the answer when no listener is
  // registered.
  float distance = farthest;
  for (int32_t i = 0; i < mNumListeners; ++i) {
    const float d = (position - mpListeners[i]->GetPosition()).Length();
    if (d < distance) distance = d;
  }
  return distance;
}
