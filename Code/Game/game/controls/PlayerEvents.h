// Player events: the 36 numbered events a player announces, each with 20
// listener slots. Objectives, game modes, the HUD, the profile statistics,
// the unlock manager and map entities register listeners on the players
// they watch and are called back at once, in slot order, inside the
// operation that raises the event.
//
// Rules:
// - The table never owns its listeners: whoever registers one removes it
//   before deleting it; clearing the table calls and frees nothing.
// - A full row refuses further listeners; event ids outside 0 to 35 do
//   nothing anywhere.
// - No copy of the row is made while firing: a listener that adds or
//   removes listeners changes the slots the same Fire visits later.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/setup/Setup.h"

// The standard listener: a target object and one of its member functions.
template <typename Target>
class PlayerEventDelegate : public PlayerEventListener {
 public:
  using Method = void (Target::*)(uint32_t eventId, uint32_t playerNumber, uint32_t value);

  PlayerEventDelegate(Target* target, Method method) : mpTarget(target), mMethod(method) {}
  void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) override {
    if (mpTarget != nullptr && mMethod != nullptr) (mpTarget->*mMethod)(eventId, playerNumber, value);
  }

 private:
  Target* mpTarget;
  Method mMethod;
};

class PlayerEvents {
 public:
  static constexpr int32_t kEventCount = 36;
  static constexpr int32_t kSlotsPerEvent = 20;

  // Event ids.
  enum Id : int32_t {
    kComboBanked = 0,
    kComboLost = 1,
    kTurboEmpty = 2,
    kCrashStarted = 3,
    kRespotPrompt = 4,
    kRunEnded = 5,
    kSplitTime = 6,
    kPedestrianHit = 7,
    kCarJump = 8,
    kSmasherHit = 9,
    kTransferFound = 10,
    kBailTargetHit = 11,
    kTurboLow = 12,
    kGroundStateE = 13,
    kAftertouchSwitched = 14,
    kGroundMoveHeld = 15,
    kWheelieScored = 16,
    kStoppieScored = 17,
    kLanded = 18,
    kSpinScored = 19,
    kBloodMark = 20,
    kBonesBroken = 21,
    kBodyBag = 22,
    kBloodLoss = 23,
    kTrickBegun = 24,
    kTrickBanked = 25,
    kDeportationGift = 26,
    kBailPoseBanked = 27,
    kBailPoseIntoPed = 28,
    kGroundStateC = 29,
    kGroundStateA = 30,
    kGroundStateD = 31,
    kPowerslide = 32,
    kMultiplierTierChanged = 33,
    kRotation = 34,
    kRiderPose = 35,
  };

  // The first free slot of the row takes the listener; false when the row
  // is full, the id unknown or the listener null.
  bool AddListener(int32_t eventId, PlayerEventListener* listener);
  // Clears the first slot holding the listener.
  void RemoveListener(int32_t eventId, PlayerEventListener* listener);
  // Calls every listener of the row, slot 0 to 19.
  void Fire(int32_t eventId, uint32_t playerNumber, uint32_t value);
  // Event 20, a blood mark of the length (truncated to a whole number; a
  // length that is no number, negative or beyond 32 bits gives 0).
  void FireEvent20(uint32_t playerNumber, float length);
  // Empties every slot.
  void Clear();

  int32_t CountListeners(int32_t eventId) const;

 private:
  PlayerEventListener* mEvents[kEventCount][kSlotsPerEvent] = {};
};
