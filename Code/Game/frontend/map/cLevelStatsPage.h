// cLevelStatsPage: the current profile's records for one mission of one
// level, grouped into tabs (level times, tricks, hard-man figures, crashes,
// transfers; a race shows its best time, Vedar Odid its best positions).
// A carousel turns between the tabs; each tab lists its rows six at a time
// with up and down arrows.
//
// Rules:
// - Mode 0 is the front-end state's page (back tells the state); mode 1 is
//   the pause menu's (back only hides the page; level and mission come from
//   the game setup).
// - The page writes nothing to the profile but the cleared new-record
//   flags. A mission's transfers beyond the 32 found ids the profile keeps
//   are not listed (said once at build); rows are bounded by the 50 texts.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cArrowSelector;
class cButtonLegend;
class cDOLabel;
class cDOWidget;

class cLevelStatsPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_LEVELSTATS_PAGE";
  static constexpr int32_t kKinds = 6;
  static constexpr int32_t kRows = 50;
  static constexpr int32_t kTextBytes = 100;
  static constexpr int32_t kVisibleRows = 6;
  static constexpr int32_t kMaxTransferRows = 32;
  enum Kind : int32_t { kLevel = 0, kTricks = 1, kHardMan = 2, kCrashes = 3, kTransfers = 4, kRace = 5 };

  struct StatsRecord {
    int32_t mValid = 0;
    int32_t mRowCount = 0;
    int32_t mFirstRow = 0;
    int32_t mCursor = 0;
    uint32_t mTitle = 0xFFFFu;
  };

  // mode 0: the front-end state's; 1: the pause menu's (level and mission
  // from the game setup).
  cLevelStatsPage(const char* pageID, int32_t level, int32_t mission, int32_t mode, bool pageFlags);
  ~cLevelStatsPage() override = default;

  const char* GetClassName() const override { return "cLevelStatsPage"; }
  UpdateResult Update(float dt) override;
  void OnBecomeVisible() override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;

  int32_t ShownKind() const { return mTabs[mShownTab]; }
  StatsRecord& ShownRecord() { return mRecords[ShownKind()]; }
  // Fills the row texts of the shown tab and the row widgets.
  void Refresh();
  const char* GetLabel(int32_t row) const { return row >= 0 && row < kRows ? mLabels[row] : ""; }
  const char* GetValue(int32_t row) const { return row >= 0 && row < kRows ? mValues[row] : ""; }

  int32_t mMode = 0;
  int32_t mLevel = 0;
  int32_t mMission = 0;
  uint32_t mbVedarOdid = 0;
  int32_t mTabCount = 1;
  int32_t mTabs[kKinds] = {};
  int32_t mShownTab = 0;
  uint32_t mbRefresh = 0;
  StatsRecord mRecords[kKinds];
  char mLabels[kRows][kTextBytes] = {};
  char mValues[kRows][kTextBytes] = {};
  uint32_t mRowFlags[kRows] = {};
  char mTitle[kTextBytes] = "";
  cDOWidget* mpBackground = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOWidget* mpChain = nullptr;
  cDOWidget* mpWindow = nullptr;
  cDOWidget* mpGlobe = nullptr;
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cDOWidget* mpMarkers[kVisibleRows] = {};
  cDOLabel* mpRowLabels[kVisibleRows] = {};
  cDOLabel* mpRowValues[kVisibleRows] = {};
  cArrowSelector* mpCarousel = nullptr;
  cDOLabel* mpSingleLabel = nullptr;

 private:
  void Build();
  void Format(int32_t kind);
  void SetArrows();
  void Scroll(int32_t step);
};
