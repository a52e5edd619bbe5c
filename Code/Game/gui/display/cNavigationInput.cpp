// cNavigationInput and cKeyboardInput: pad bindings turned into input events
// and keyboard text.
#include "gui/display/cNavigationInput.h"

#include "gui/display/cDisplayObject.h"

namespace {

// The binding codes of actions 0 to 10: A; B or Back; Y; X; Start; up, down,
// left and right on the d-pad or the left stick; the two triggers.
constexpr uint32_t kActionCodes[kPadActionCount] = {
    0x80000010, 0x80000021, 0x80000004, 0x80000008, 0x80000002, 0xC0040080,
    0xC0082000, 0xC0024000, 0xC0018000, 0x80000400, 0x80000800,
};

}  // namespace

// Each binding reads the port given by the same player index that the events carry in mPlayer.
cNavigationInput::cNavigationInput(uint8_t player) : mPlayer(player) {
  for (uint32_t a = 0; a < kPadActionCount; ++a) mBindings[a] = PadBinding{player, kActionCodes[a]};
}

bool cNavigationInput::Process(cDisplayObject* target, float dt) {
  // The held mask and timers freeze while locked, so an action held right through the lock resumes
  // as held and not as a new press.
  if (mLocked != 0) return false;
  for (uint32_t a = 0; a < kPadActionCount; ++a) {
    const uint32_t bit = 1u << a;
    if (ReadPadValue(mBindings[a]) < kHeldThreshold) {
      mHeldMask &= ~bit;
      continue;
    }
    InputEvent event;
    event.mAction = a;
    event.mPlayer = mPlayer;
    if ((mHeldMask & bit) == 0) {
      mHeldMask |= bit;
      // The hold time is shared, so a new press also puts actions already held back under the
      // repeat delay.
      mHoldTime = 0.0f;
      event.mPressed = event.mTriggered = 1;
    } else {
      mHoldTime += dt;
    }
    event.mHoldTime = mHoldTime;
    if (mHoldTime < mRepeatDelay) {
      mRepeatInterval = mFirstRepeatInterval;
      mRepeatTimer = 0.0f;
    } else {
      // The timer is exactly zero on the first frame past the delay and on the frame after each
      // wrap. With one action held and dt 0.1 it reaches 0.1, 0.2, then 0.3, which exceeds the
      // interval of 0.23 and wraps, so every third frame triggers at first.
      if (mRepeatTimer == 0.0f) event.mTriggered = 1;
      mRepeatTimer += dt;
      if (mRepeatTimer > mRepeatInterval) mRepeatTimer = 0.0f;
      mRepeatInterval -= dt * mIntervalDecay;
      if (mRepeatInterval < mShortestRepeatInterval) mRepeatInterval = mShortestRepeatInterval;
    }
    if (event.mPressed != 0) {
      // A press halves the acceleration instead of clearing it: 0.06 left by a two-second hold
      // becomes 0.03.
      mAcceleration *= 0.5f;
    } else {
      mAcceleration += dt * mAccelerationRise;
      if (mAcceleration > mAccelerationCap) mAcceleration = mAccelerationCap;
    }
    event.mAcceleration = mAcceleration;
    if (target != nullptr) target->HandleInput(event);
  }
  return mHeldMask != 0;
}

bool cKeyboardInput::Process(cDisplayObject* target, float dt) {
  bool sent = false;
  const bool shifted =
      ReadPadValue(mShiftBindings[0]) > kKeyDownThreshold || ReadPadValue(mShiftBindings[1]) > kKeyDownThreshold;
  for (uint32_t i = 0; i < mKeyCount && i < kMaxKeys; ++i) {
    Key& key = mKeys[i];
    if (ReadPadValue(key.mBinding) <= kKeyDownThreshold) {
      key.mValue = 0;
      key.mRepeatTimer = 0.0f;
      continue;
    }
    // A key sends at once when it goes down, then each time its timer passes the repeat interval.
    // The state advances even with a null target, but nothing counts as sent.
    bool send = key.mValue == 0;
    key.mValue = 1;
    key.mRepeatTimer += dt;
    if (key.mRepeatTimer > mRepeatInterval) {
      key.mRepeatTimer = 0.0f;
      send = true;
    }
    if (send && target != nullptr) {
      target->HandleText(shifted ? key.mShiftedText : key.mText);
      sent = true;
    }
  }
  return sent;
}
