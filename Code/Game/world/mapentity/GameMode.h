// GameMode: one multiplayer or bonus game at a time, held by the game-mode
// map entity, which makes it through the services' factory, starts it on
// its trigger and steps it every substep until it reports the end.
//
// Rules:
// - The modes themselves live above the world; the world knows only this
//   interface. The current mode is the one the game-mode entity holds, from
//   its Reset to its Deactivate.
// - Main thread only.
#pragma once

#include <cstdint>

class GameMode {
 public:
  // Mode states every mode uses; the entity acts on kStateFinished only.
  static constexpr int32_t kStateNotStarted = 0;
  static constexpr int32_t kStateStarting = 1;
  static constexpr int32_t kStateRunning = 2;
  static constexpr int32_t kStateFinished = 7;

  GameMode() = default;
  virtual ~GameMode();
  GameMode(const GameMode&) = delete;
  GameMode& operator=(const GameMode&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual void Start() {}
  virtual void SetupParticipants() {}
  // The first start (the players placed), and each next turn.
  virtual void Begin() {}
  virtual void SetParams(uint32_t startEntityId, uint32_t targetEntityId) {
    (void)startEntityId;
    (void)targetEntityId;
  }
  virtual void Activate() {}
  virtual void Deactivate() {}
  // dt: seconds. Returns the state.
  virtual int32_t Update(float dt) = 0;
  virtual int32_t GetScoreToPass() { return -1; }
  // The HUD's name for it: the score the player on turn has to beat.
  int32_t GetTargetScore() { return GetScoreToPass(); }
  // The player whose turn it is, or null.
  virtual void* GetCurrentPlayer() { return nullptr; }
  virtual void SetState(int32_t state) { mState = state; }

  int32_t GetState() const { return mState; }

  // The mode the game-mode entity holds, or null.
  static GameMode* GetCurrent();
  static void SetCurrent(GameMode* mode);

 protected:
  int32_t mState = kStateNotStarted;
};
