// SoundListeners: the game sound system's four listeners, one per viewport
// of a split-screen game, of which the first Count() are registered with the
// sound manager. In game each stands on its viewport's camera (its reverb
// probe on the player's vehicle when it follows one); elsewhere listener 0
// stands alone at the origin facing +x with +y up.
//
// Rules: main thread only. The listeners are made by Create and deleted with
// this object, which unregisters them first. More than four viewports get
// the first four listeners (said once). Nothing is allocated per frame.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cSoundListener;
class Player;
struct SoundPlayerHooks;
struct SoundSessionHooks;

class SoundListeners {
 public:
  static constexpr int32_t kCount = 4;
  static constexpr int32_t kListenerIndex = 6;

  SoundListeners() = default;
  ~SoundListeners();
  SoundListeners(const SoundListeners&) = delete;
  SoundListeners& operator=(const SoundListeners&) = delete;

  // Makes the four listeners and registers listener 0; says so when there is
  // no memory for them.
  void Create();
  // Registers listeners 0 to count - 1 alone with the sound manager.
  void Register(int32_t count);
  // One listener per viewport of the session, on its camera; a following
  // listener probes at its player's vehicle.
  void PlaceInGame(const SoundSessionHooks& session, const SoundPlayerHooks& players);
  // Listener 0 alone, at the origin facing +x with +y up.
  void PlaceAtOrigin();

  // Listener i takes its reverb probe from the player's vehicle (null: from
  // the camera again); the level shut-down clears them all.
  void SetFollowsPlayer(int32_t viewport, Player* player);
  void ClearFollowers();

  // The smallest distance from a registered listener to the position, from
  // farthest on.
  float NearestDistance(const cVector3& position, float farthest) const;

  int32_t Count() const { return mNumListeners; }
  cSoundListener* Get(int32_t index) const { return index >= 0 && index < kCount ? mpListeners[index] : nullptr; }

 private:
  cSoundListener* mpListeners[kCount] = {};
  int32_t mNumListeners = 0;
  int32_t mbListenerFollowsPlayer[kCount] = {};
  Player* mpListenerPlayer[kCount] = {};
  bool mbViewportsWarned = false;
};
