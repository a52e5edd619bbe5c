// The small values every part of the display-object GUI passes around: the
// update result word, the pad actions and the input event the pad translators
// hand to the tree, and the step rule of every timed fade, slide and zoom.
//
// Rules:
// - Update results are flag words combined with OR; consumers compare with
//   kUpdateNone only.
// - Times are f32 seconds counted by the frame's dt.
#pragma once

#include <cstdint>

// The word every GUI update returns: kUpdateNone, or kUpdateBusy while a
// transition or animation still runs (or a state change was refused).
using UpdateResult = uint32_t;
inline constexpr UpdateResult kUpdateNone = 0;
inline constexpr UpdateResult kUpdateBusy = 1;

// Pad actions 0 to 10.
inline constexpr uint32_t kActionSelect = 0;
inline constexpr uint32_t kActionCancel = 1;
inline constexpr uint32_t kActionCircleRed = 2;
inline constexpr uint32_t kActionSquareBlue = 3;
inline constexpr uint32_t kActionStart = 4;
inline constexpr uint32_t kActionUp = 5;
inline constexpr uint32_t kActionDown = 6;
inline constexpr uint32_t kActionLeft = 7;
inline constexpr uint32_t kActionRight = 8;
inline constexpr uint32_t kPadActionCount = 11;

// The action's name ("Select" ... "Right"; the empty text for 9, 10 and
// numbers past the table).
const char* GetPadActionName(uint32_t action);

struct InputEvent {
  uint32_t mAction = 0;        // 0..10
  uint8_t mPlayer = 0;         // controller index of the source
  float mHoldTime = 0.0f;      // seconds the action has been held
  uint32_t mPressed = 0;       // 1 only on the frame the action went down
  uint32_t mTriggered = 0;     // 1 on the press frame and on every repeat frame
  float mAcceleration = 0.0f;  // the translator's repeat acceleration (0..10)
};

// The share of a timed step that dt covers: dt / duration. A duration of 0 or
// less completes the step at once (1), so that a zero time never divides 0 by
// 0 when a modal loop hands out a frame of time 0.
inline float StepFraction(float dt, float duration) { return duration > 0.0f ? dt / duration : 1.0f; }
