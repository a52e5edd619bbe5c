// HudMessageSlot: the one shared object that stacks the mission bars of every
// viewport's HUD. Each Hud registers its bars with a row kind (0 score-watcher
// and item-collect bars, 1 player item bars, 2 the laps bar's holder) and
// sets three row flags per render; Update moves every registered bar up past
// the empty rows above it. The moves are recorded and undone exactly before
// the next layout (or on Revert), so on/off cycles never drift: each moved
// bar keeps its place from before the move and gets exactly that back (a
// bar registered while the shifts are applied was never moved, and is not
// moved back either).
//
// Rules:
// - One instance (Create at start-up, Destroy at shutdown; Get reaches it,
//   null before Create).
// - A viewport outside 0..3, a row kind of 3 or more and a fifth
//   registration of a viewport are refused; null objects are skipped.
// - Main thread only.
#pragma once

#include <cstdint>

class cDisplayObject;

class HudMessageSlot {
 public:
  static constexpr int32_t kViewports = 4;
  static constexpr int32_t kEntries = 4;
  static constexpr int32_t kRowKinds = 3;
  static constexpr int32_t kUnsetKind = 3;
  // A row's shift is this fraction of the measured bar height per empty row.
  static constexpr float kRowShiftFactor = 0.65f;
  // Children of a bar whose places are kept; further ones move back by the
  // shift.
  static constexpr int32_t kSavedChildren = 8;

  // Makes the instance when there is none; returns it (null without memory).
  static HudMessageSlot* Create();
  static void Destroy();
  static HudMessageSlot* Get();

  HudMessageSlot();
  virtual ~HudMessageSlot();

  void ResetViewport(int32_t viewport);
  // Forgets the viewport's bars (their Hud is going), leaving the shared row
  // kinds, the flags and the other viewports as they are.
  void ForgetViewport(int32_t viewport);
  // False when refused.
  bool Register(cDisplayObject* object, int32_t rowKind, int32_t viewport);
  void SetFlag(uint32_t value, int32_t rowKind, int32_t viewport);
  void Update();
  void Revert();

  // Tests and the HUD's debug label.
  float GetShift(int32_t rowKind, int32_t viewport) const;
  int32_t GetCount(int32_t viewport) const;
  bool IsApplied() const { return mApplied != 0; }
  bool IsDirty() const { return mDirty != 0; }

 private:
  void ApplyShifts();
  void UndoShifts();
  struct Saved {
    uint32_t mMoved = 0;
    float mY = 0.0f;
    float mChildY[kSavedChildren] = {};
  };
  static void Move(cDisplayObject* object, float dy, Saved* saved);
  static void MoveBack(cDisplayObject* object, float dy, const Saved& saved);

  cDisplayObject* mpObjects[kViewports][kEntries] = {};
  Saved mSaved[kViewports][kEntries];
  int32_t mRowKinds[kEntries] = {kUnsetKind, kUnsetKind, kUnsetKind, kUnsetKind};
  float mShifts[kViewports][kRowKinds] = {};
  uint32_t mFlags[kViewports][kRowKinds] = {};
  int32_t mCounts[kViewports] = {};
  uint32_t mApplied = 0;
  uint32_t mDirty = 0;
};
