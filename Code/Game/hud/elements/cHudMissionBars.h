// The two mission bars of row 0: the item-collect bar (HUD slot 11), which
// shows the number of items the viewport's player has collected, and the
// score-watcher bar (slot 10), which shows a number a map entity sets. Each
// is a bar, its cap, a pick-up icon and a right-aligned number.
//
// Rules: the value texts hold any 32-bit value; without a player the item
// count stays as it was (never a call through a null player).
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

class cHudItemCollectBar : public cDisplayObject {
 public:
  static constexpr int32_t kTextBytes = 16;

  explicit cHudItemCollectBar(int32_t viewport);
  ~cHudItemCollectBar() override;
  UpdateResult Update(float dt) override;

  cDOWidget* mpBar = nullptr;
  cDOWidget* mpCap = nullptr;
  cDOWidget* mpIcon = nullptr;
  cDOLabel* mpCount = nullptr;
  int32_t mPlayer = 0;
  char mCountText[kTextBytes] = "";
};

class cHudScoreWatcherBar : public cDisplayObject {
 public:
  // "%5d" of any 32-bit value with its terminator (the game's 8 bytes
  // overflowed for values of eight characters or more).
  static constexpr int32_t kTextBytes = 16;

  explicit cHudScoreWatcherBar(int32_t viewport);
  ~cHudScoreWatcherBar() override;
  void SetScore(int32_t value);

  int32_t mViewport = 0;
  cDOWidget* mpBar = nullptr;
  cDOWidget* mpCap = nullptr;
  cDOWidget* mpIcon = nullptr;
  cDOLabel* mpValue = nullptr;
  int32_t mValue = 0;
  char mValueText[kTextBytes] = "";
};
