// PlayerCrash: a player's crashes: the injuries scored from the rider's
// ragdoll, the respot prompt and button, the fade to the respot, the respot
// itself and the end of a run. The player owns one and steps it once a frame
// for a player on a pad.
//
// Rules:
// - A crash runs from the first frame the handling model reports crashed
//   to Respot. The respot button counts only after it has been released
//   once during the crash.
// - The ragdoll is read through the rider's hooks; without a rider the
//   crash ends by a respot request once the injuries are scored.
// - Without a HUD to fade, a requested fade counts as done at once: the
//   player continues and the next crash step respots.
// - The result request stays set from Finish until the respot that it
//   leads to, so a run ends with one event 5.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class Player;

class PlayerCrash {
 public:
  explicit PlayerCrash(Player& player) : mPlayer(player) {}
  PlayerCrash(const PlayerCrash&) = delete;
  PlayerCrash& operator=(const PlayerCrash&) = delete;

  // dt: seconds.
  void Update(float dt);
  void UpdateInjuries();
  void RequestRespot();
  // A vehicle that has left the level (fallen off its edge) goes back to its
  // respot point as after a bail; true when it was sent back.
  bool RespotIfOffLevel();
  void Respot();
  // The end of a run: a pad player's result and fade; others respot.
  void Finish();
  // After the result: fade back in and let the next crash step respot.
  void ContinueAfterResult();
  int32_t GetBrokenBoneCount() const;
  int32_t GetInjurySeverity() const;

  cVector3 mCrashPosition{0.0f, 0.0f, 0.0f};
  float mMaxBailDistance = 0.0f;
  // Every respot of the session, whatever sent the vehicle back.
  uint32_t mRespotCount = 0;
  uint32_t mBroken[5] = {};
  uint32_t mFractured[6] = {};
  uint32_t mbBodyBagGiven = 0;
  uint32_t mbBodyBag = 0;
  uint32_t mbFlightBonusGiven = 0;
  // Travel of the thrown rider: greatest rise, air time (seconds), distance
  // and drop.
  float mBailRise = 0.0f;
  float mBailAirTime = 0.0f;
  float mBailDistance = 0.0f;
  float mBailDrop = 0.0f;
  uint32_t mbBailEnabled = 1;
  uint32_t mbResultRequested = 0;
  uint32_t mbResultShown = 0;
  uint32_t mbContinueRequested = 0;
  uint32_t mbRespotPromptShown = 0;
  uint32_t mbRespotPromptEnabled = 1;
  uint32_t mbRespotPressed = 0;
  uint32_t mbRespotReleased = 0;
  uint32_t mbButtonReleased = 0;
  uint32_t mbRestTimerBlocked = 0;
  // Seconds.
  float mCrashTime = 0.0f;
  float mCrashRealTime = 0.0f;
  float mRagdollRestTime = 0.0f;
  // The world effects' droplet value read by the injury severity.
  float mDropletValue = 0.0f;

 private:
  Player& mPlayer;
};
