// SoundManager: the top of the sound-object tree and the owner of the
// listeners. Every playing sound of the game is added under its root. Each
// frame Step advances the listeners, picks the reverb from their probe
// positions and polls and updates the tree; Update then pushes the
// parameters down the tree and commits them to the device. Every 3D sound is
// heard from the listener nearest to it, its position handed to the device
// in that listener's frame while the device's own listener stays at the
// origin.
//
// Rules: game thread only. The manager and its root live for the whole run
// (Shutdown frees them for tests). Listeners are linked at most once and
// removed before they are deleted.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "audio/cSoundListener.h"
#include "audio/cSoundObject.h"
#include "audio/cSoundObjectCollection.h"

// Creates the resource manager and runs its start-up, and creates the reverb
// zone manager when missing. Run once, after the sound manager exists.
void SoundSystemStartup();

class SoundManager {
 public:
  // The best distance a nearest-listener search starts from.
  static constexpr float kNoListenerDistance = 999999.0f;

  // The singleton, made on first use: an empty listener list, the root, and
  // the one-shot collection under the root.
  static SoundManager* Instance();
  static bool Exists();
  // Frees the tree's root and collection and the singleton (tests, shutdown).
  static void Shutdown();
  // The time step of the last Step (0 without a manager); the velocity
  // update of every sound reads it.
  static float GetFrameTime();

  // Stream slots for the resource manager, and voices for the one-shot
  // collection; the first and last arguments have no effect.
  void Init(int32_t unused1, int32_t voices, int32_t streamSlots, int32_t unused2);

  bool AddObject(cSoundObjectBase* object) { return mRoot.AddChild(object, cSoundObject::kBoth); }
  bool RemoveObject(cSoundObjectBase* object) { return mRoot.RemoveChild(object); }
  void StopAll() { mRoot.Stop(); }

  // Links the listener at the front of the list (a listener already linked
  // is left where it is).
  void AddListener(cSoundListener* listener);
  void RemoveListener(cSoundListener* listener);
  uint32_t ListenerCount() const { return mListeners.Count(); }

  // The listener nearest to the record's position, which also gets the
  // offset and distance to it; null (distance 999999) without listeners.
  cSoundListener* FindNearestListener(cSoundParams* record) const;
  // Puts the record's position and velocity into the listener's frame
  // through the record's setters; nothing for a null listener.
  static void ToListenerFrame(cSoundParams* record, const cSoundListener* listener);

  // The first half of the frame: listeners, reverb, poll and update. dt in
  // seconds.
  void Step(float dt);
  // The second half: parameters down the tree, then the device commit.
  void Update();

  cSoundObject& GetRoot() { return mRoot; }
  cSoundObjectCollection& GetOneShots() { return mOneShots; }

 private:
  SoundManager();
  ~SoundManager();

  cIntrusiveList mListeners;
  cSoundObject mRoot;
  cSoundObjectCollection mOneShots;
  float mFrameTime = 0.0f;
};
