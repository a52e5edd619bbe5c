// cNavigationInput: one player's pad translator. Each frame it reads the
// values of the eleven action bindings on the player's controller port and
// hands the display tree an InputEvent for every action held: triggered on
// the press frame, again once the action has been held 0.5 s, then at an
// interval that starts at 0.25 s and shrinks towards 0.1 s.
//
// Rules: the hold time, repeat state and acceleration are shared by all of
// the player's actions and advance once for every held action; actions go in
// index order 0 to 10. An absent controller reads as 0, so nothing is held.
#pragma once

#include <cstdint>

#include "gui/base/Base.h"

class cDisplayObject;

class cNavigationInput {
 public:
  // Below this a binding counts as released.
  static constexpr float kHeldThreshold = 0.1f;

  explicit cNavigationInput(uint8_t player);

  // Processes one frame of dt seconds against the target; true when any
  // action is held after the pass.
  bool Process(cDisplayObject* target, float dt);

  PadBinding mBindings[kPadActionCount];
  uint32_t mHeldMask = 0;
  float mHoldTime = 0.0f;
  uint8_t mPlayer = 0;
  float mRepeatDelay = 0.5f;
  float mIntervalDecay = 0.1f;
  float mFirstRepeatInterval = 0.25f;
  float mRepeatInterval = 0.0f;
  float mRepeatTimer = 0.0f;
  float mShortestRepeatInterval = 0.1f;
  float mAccelerationRise = 0.03f;
  float mAcceleration = 0.0f;
  float mAccelerationCap = 10.0f;
  // While set the reader passes nothing to the display tree (the front
  // end's closing doors).
  uint32_t mLocked = 0;
};

// cKeyboardInput: a table of key bindings that send text to the input target
// (shifted while either shift binding is down). This system binds no key, so
// it sends nothing; the table is where a keyboard would be bound.
class cKeyboardInput {
 public:
  static constexpr uint32_t kMaxKeys = 64;
  static constexpr int kKeyTextBytes = 8;
  // A binding above this is down.
  static constexpr float kKeyDownThreshold = 0.5f;

  struct Key {
    PadBinding mBinding;
    char mText[kKeyTextBytes] = {};
    char mShiftedText[kKeyTextBytes] = {};
    float mRepeatTimer = 0.0f;
    uint32_t mValue = 0;  // 1 while down
  };

  // Sends the text of every key that went down or has been held past the
  // repeat interval to the target's HandleText; true when any text was sent.
  bool Process(cDisplayObject* target, float dt);

  Key mKeys[kMaxKeys];
  uint32_t mKeyCount = 0;
  PadBinding mShiftBindings[2];
  float mRepeatInterval = 0.3f;
};
