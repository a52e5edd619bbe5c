// cHudTrickLine: one row of the trick display's stack: the name of a combo
// entry (a trick or a scored item), its spin and flip parts, its points and
// its multiplier, laid out as one centred line in a 430 x 30 space, in a
// colour that warms up as the combo grows. The row reads its ring entry
// again in every update, so a running trick counts up on screen.
//
// Rules:
// - A row without a player (never opened) draws nothing and only runs the
//   base update.
// - Every text is formatted into the row's own bounded buffers (cut at a
//   character boundary when a localised text is longer).
// - The ring index starts at -1: a row that never opened reads no entry.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "gui/display/Display.h"

class Player;
class cDOLabel;
class cDOWidget;
struct ComboEntry;

// The blink shared by the subtotal and the rows: value runs 1 → 0 → 1 at
// rate per second while on, playing the target-met cue at each top.
void PulseValue(bool on, float rate, float dt, float& value, int32_t& rising);

class cHudTrickLine : public cDisplayObject {
 public:
  enum : int32_t { kSpinPart = 0, kFlipPart = 1, kThirdPart = 2, kParts = 3 };
  static constexpr int32_t kTransferKind = 9;
  static constexpr float kPulseRate = 3.0f;

  explicit cHudTrickLine(const cRect& rect);
  ~cHudTrickLine() override;

  void Init(float textSize);
  void Clear();
  UpdateResult Update(float dt) override;
  void AdjustForViewport() override;
  void UpdateColours(float dt);

  // The row colour for a combo position (not a transfer).
  static cARGB PositionColour(int32_t comboPosition);

  // Read by the tests and the stack.
  const char* GetNameText() const { return mNameText; }
  const char* GetPointsText() const { return mPointsText; }
  const char* GetMultiplierText() const { return mMultiplierText; }
  const char* GetSpinText() const { return mSpinText; }
  const char* GetFlipText() const { return mFlipText; }
  cDOLabel* GetMultiplierLabel() const { return mpMultiplier; }
  int32_t GetFlipSlot() const { return mFlipSlot; }

  Player* mpPlayer = nullptr;
  int32_t mRingIndex = -1;
  int32_t mComboPosition = 0;
  int32_t mLastPoints = 0;
  float mColourClock = 0.0f;
  float mPulseValue = 1.0f;
  int32_t mLineValue = 0;
  int32_t mPulseRising = 0;

 private:
  cDOLabel* MakeLabel(float x, float y, float w, float h, const char* id, float size, uint32_t layout, const cARGB& top,
                      const cARGB& bottom);
  void SetTexts(const ComboEntry& entry);
  void Layout();

  cDOWidget* mpSkull = nullptr;
  cDOLabel* mpPoints = nullptr;
  cDOLabel* mpMultiplier = nullptr;
  cDOLabel* mpName = nullptr;
  cDOLabel* mpPlus1 = nullptr;
  cDOLabel* mpParts[kParts] = {};
  cDOLabel* mpPlus2 = nullptr;
  char mPointsText[10] = {};
  char mMultiplierText[20] = {};
  char mNameText[100] = {};
  char mSpinText[10] = {};
  char mFlipText[100] = {};
  float mTextSize = 1.08f;
  int32_t mSpinSlot = -1;
  int32_t mFlipSlot = -1;
  int32_t mThirdSlot = -1;
  float mSpinWidth = 0.0f;
  float mFlipWidth = 0.0f;
  float mThirdWidth = 0.0f;
  int32_t mFirstPlus = 1;
  int32_t mShownCount = 0;
};
