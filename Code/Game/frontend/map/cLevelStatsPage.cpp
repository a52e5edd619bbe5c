// The level statistics page.
#include "frontend/map/cLevelStatsPage.h"

#include <cstdio>
#include <initializer_list>
#include <new>
#include <tuple>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "frontend/map/MapText.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

// Indexed by statistics kind, not by tab position: Build reaches a name through mTabs. The first
// five kinds form the tabs of a page with a carousel, and the sixth belongs to race missions, so
// the order must match the kind values used in Format.
constexpr const char* kTabNames[cLevelStatsPage::kKinds] = {"STATS_LEVELSTATS",    "STATS_TRICKSTATS",
                                                            "STATS_BADASSSTATS",   "STATS_CRASHSTATS",
                                                            "STATS_TRANSFERSTATS", "STATS_RACESTATS"};
// By level x 2 + mission.
constexpr const char* kTitles[14] = {
    "LEVELSTATS_TITLE_TRAINING",       "LEVELSTATS_TITLE_TRAINING",       "LEVELSTATS_TITLE_NEWYORK_CITY",
    "LEVELSTATS_TITLE_NEWYORK_RACE",   "LEVELSTATS_TITLE_CANCUN_CITY",    "LEVELSTATS_TITLE_CANCUN_RACE",
    "LEVELSTATS_TITLE_AMSTERDAM_CITY", "LEVELSTATS_TITLE_AMSTERDAM_RACE", "LEVELSTATS_TITLE_RIO_CITY",
    "LEVELSTATS_TITLE_RIO_RACE",       "LEVELSTATS_TITLE_TOKYO_CITY",     "LEVELSTATS_TITLE_FINAL_RACE",
    "LEVELSTATS_TITLE_FINAL_RACE",     "LEVELSTATS_TITLE_FINAL_RACE"};

// FormatRow turns kTime into minutes and seconds and kFloat into a rounded whole number. Every
// other value goes through its default case and prints the record's integer.
enum Format : int32_t { kTime, kPercent, kFloat, kInt };

// One line of a statistics tab: which player record to read and how to print it. mLabel and mAffix
// are string names that FormatRow looks up through maptext::Text, not text to show. kTime rows
// ignore mAffix because FormatTime adds its own unit.
struct Row {
  const char* mLabel;
  int32_t mRecord;
  Format mFormat;
  const char* mAffix;  // " %s" after the value; null: none
  bool mFlagged;
};

// The record numbers are not consecutive (7, 9 and 11 are left out here), so each row carries its
// own. Format walks exactly ten rows of this table and of kCrashRows; changing the length of
// either means changing that loop and the row count set after it.
constexpr Row kTrickRows[] = {
    {"TRICKSTATS_HIGHJUMP", 0, kFloat, "AFFIX_METRES", true}, {"TRICKSTATS_LONGJUMP", 1, kFloat, "AFFIX_METRES", true},
    {"TRICKSTATS_AIRTIME", 2, kFloat, "AFFIX_SECONDS", true}, {"TRICKSTATS_WHEELIE", 3, kFloat, nullptr, true},
    {"TRICKSTATS_STOPPIE", 4, kFloat, nullptr, true},         {"TRICKSTATS_SPIN", 5, kInt, nullptr, true},
    {"TRICKSTATS_AIRTRICK", 6, kInt, nullptr, true},          {"TRICKSTATS_GROUNDTRICK", 8, kInt, nullptr, true},
    {"TRICKSTATS_COMBOSCORE", 10, kInt, nullptr, true},       {"TRICKSTATS_TRANSFERSFOUND", 12, kInt, nullptr, true},
};
constexpr Row kCrashRows[] = {
    {"CRASHSTATS_BLOODSKID", 18, kFloat, "AFFIX_METRES", true},
    {"CRASHSTATS_GREATESTBLOODLOSS", 19, kFloat, "AFFIX_PINTS", true},
    {"CRASHSTATS_TOTALBLOODLOSS", 20, kFloat, "AFFIX_PINTS", true},
    {"CRASHSTATS_NUMCRASHES", 21, kInt, nullptr, true},
    {"CRASHSTATS_NUMBAILS", 22, kInt, nullptr, true},
    {"CRASHSTATS_LONGBAIL", 23, kFloat, "AFFIX_METRES", true},
    {"CRASHSTATS_HIGHBAIL", 24, kFloat, "AFFIX_METRES", true},
    {"CRASHSTATS_NUMBONES", 25, kInt, nullptr, true},
    {"CRASHSTATS_TOTALBONES", 26, kInt, nullptr, true},
    {"CRASHSTATS_BESTCRASH", 27, kInt, nullptr, true},
};

// Rows are laid out in the page's pixel coordinates: row 0 starts at y 126, row 1 at 151.33, row 2
// at 176.66. The markers use the same step but start at 132, six pixels below the top of their
// row.
constexpr float kRowY = 126.0f;
constexpr float kRowStep = 25.33f;
const cARGB kRowColour{1.0f, 0.757f, 0.0118f, 1.0f};
// Three quarter turns and one quarter turn in radians. Both arrows use the same texture, so only
// this rotation tells up from down.
constexpr float kArrowUpTurn = 4.712389f;
constexpr float kArrowDownTurn = 1.570796f;

ProfileRecord* CurrentProfile() {
  GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

// Gives null when there is no profile manager, current profile or mission block, so callers must
// check the result. FormatRow prints a null record as zero.
const PlayerRecord* Record(int32_t level, int32_t mission, int32_t number) {
  ProfileRecord* profile = CurrentProfile();
  MissionBlock* block = profile != nullptr ? profile->GetMissionBlock(level, mission) : nullptr;
  return block != nullptr ? block->GetRecord(number) : nullptr;
}

// The buffer must hold at least kTextBytes; longer text is cut and still terminated. The text goes
// in as an argument, not as the format, so a percent sign in a translated string is printed as it
// is.
void Copy(char* out, const char* text) { std::snprintf(out, cLevelStatsPage::kTextBytes, "%s", text); }

void FormatTime(char* out, float seconds) {
  // The range check comes before the cast because converting a float that does not fit in int32_t
  // is undefined. Negative, huge and NaN times all become 0. Fractions are dropped: 125.7 seconds
  // gives 125 and prints as 2:05 followed by the unit.
  const int32_t whole = seconds > 0.0f && seconds < 2.0e9f ? int32_t(seconds) : 0;
  std::snprintf(out, cLevelStatsPage::kTextBytes, "%d:%02d %s", int(whole / 60), int(whole % 60),
                maptext::Text("AFFIX_MINUTES"));
}

// Fills one row's label, value and flag. A missing record still gives a full row with value 0 and
// flag 0, so a fresh profile shows zeros, not gaps. The flag is 1 only if the row allows it and
// the record is marked broken.
void FormatRow(const Row& row, const PlayerRecord* record, char* label, char* value, uint32_t* flag) {
  Copy(label, maptext::Text(row.mLabel));
  const float f = record != nullptr ? record->mFloatValue : 0.0f;
  const int32_t i = record != nullptr ? record->mIntValue : 0;
  char number[48];
  switch (row.mFormat) {
    case kTime: FormatTime(value, f); break;
    // Rounds to a whole number, so 12.6 metres shows as 13, unlike FormatTime, which cuts the
    // fraction off.
    case kFloat: std::snprintf(number, sizeof number, "%.0f", double(f)); break;
    default: std::snprintf(number, sizeof number, "%d", int(i)); break;
  }
  // Time rows have already been written straight into value and never fill number, so they must
  // skip this step.
  if (row.mFormat != kTime) {
    if (row.mAffix != nullptr) {
      std::snprintf(value, cLevelStatsPage::kTextBytes, "%s %s", number, maptext::Text(row.mAffix));
    } else {
      Copy(value, number);
    }
  }
  *flag = row.mFlagged && record != nullptr && record->mBroken != 0 ? 1u : 0u;
}

// Hands a new widget to its parent. If the parent refuses it, the widget is deleted here and null
// is returned, so the caller must store the result over its own pointer or be left with a dangling
// one. A failed nothrow allocation passes through as null.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  if (!parent->AddChild(child, 0)) {
    delete child;
    return nullptr;
  }
  child->SetVisible(true);
  return child;
}

}  // namespace

// Build runs inside the constructor, after the mode, level and mission are stored, because it
// picks the tabs, title and background from them. Outside mode 0 the level and mission passed in
// are replaced by those of the current game setup.
cLevelStatsPage::cLevelStatsPage(const char* pageID, int32_t level, int32_t mission, int32_t mode, bool pageFlags)
    : cFrontEndPage(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, pageID, false), mMode(mode), mLevel(level), mMission(mission) {
  (void)pageFlags;
  Build();
}

void cLevelStatsPage::Build() {
  using maptext::Pixels;
  const GameSetup& setup = GetGameSetup();
  cTextureManager* textures = GetTextureManager();
  // The search path is added before the first sprite is made and removed near the end of Build.
  // Code that creates more sprites from these textures belongs between the two calls.
  if (textures != nullptr) textures->GetSearchPaths().AddPath("FrontEnd/GUI");
  if (mMode == 0) {
    mpBackground = maptext::AddSprite(this, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_BACKGROUND", "gui/bground_texture3");
  } else {
    mpBackground = maptext::AddSprite(this, cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_BACKGROUND", "gui/gen_tint");
    if (mpBackground != nullptr) mpBackground->mAlpha = 0.9f;
    mLevel = setup.mLevel;
    mMission = setup.mMissionSlot;
  }
  // Vedar Odid needs mode 0 as well as the mission type. In any other mode the page shows the
  // ordinary statistics of the mission in the setup.
  mbVedarOdid = setup.mMissionType == 18 && mMode == 0 ? 1u : 0u;
  // The last level counts as a race whatever its mission, and on other levels any mission above 0
  // does. Level 1 mission 0 therefore gets five tabs, while level 1 mission 1 gets the single race
  // tab.
  const bool race = mLevel == maptext::LevelCount() - 1 || mMission > 0;
  if (mbVedarOdid != 0) {
    mTabCount = 1;
    mTabs[0] = kLevel;
  } else if (race) {
    mTabCount = 1;
    mTabs[0] = kRace;
  } else {
    mTabCount = 5;
    for (int32_t i = 0; i < 5; ++i) mTabs[i] = i;
  }
  // Two titles per level: level 1 mission 1 gives 3, the New York race. An index outside 0 to 13
  // leaves mTitle empty and skips SetTitle, so the table is not read out of bounds.
  const int32_t titleIndex = mLevel * 2 + mMission;
  const char* title = titleIndex >= 0 && titleIndex < 14 ? maptext::Text(kTitles[titleIndex]) : "";
  std::snprintf(mTitle, sizeof mTitle, "%s", title);
  const int32_t titleId = titleIndex >= 0 && titleIndex < 14 ? MenuStringId(kTitles[titleIndex]) : -1;
  if (titleId >= 0) SetTitle(uint32_t(titleId), 0);
  SetTitleRect(150.0f, 40.0f, 590.0f, 37.0f);

  mpChain = Adopt(this, new (std::nothrow) cDOWidget(Pixels(0, 286, 640, 128), "ID_NARROW_CHAIN",
                                                     "gui/bike_chain_narrow", 5.0f, 1.0f, 1.0f));
  if (mTabCount > 1) {
    // Entries and index are set before the carousel is handed to the page, since Adopt may delete
    // it. If it ends up null the tabs still work: HandleInput then steps mShownTab itself.
    mpCarousel = new (std::nothrow) cArrowSelector("ID_HORIZCAROUSEL", mTabCount);
    if (mpCarousel != nullptr) {
      for (int32_t i = 0; i < mTabCount; ++i) {
        const int32_t id = MenuStringId(kTabNames[mTabs[i]]);
        // MenuStringId gives a negative number for a name it cannot resolve; 0xFFFF stands in for
        // it, as a plain cast would turn -1 into 0xFFFFFFFF.
        mpCarousel->SetEntry(id >= 0 ? uint32_t(id) : 0xFFFFu, i);
      }
      mpCarousel->SetIndex(mShownTab);
      mpCarousel = Adopt(this, mpCarousel);
    }
  } else {
    mpSingleLabel = maptext::AddLabel(this, Pixels(200, 332, 240, 38), "ID_DEVILRUSH_FAKE_CAROUSEL", 0.5f, 17,
                                      kRowColour.r, kRowColour.g, kRowColour.b, kRowColour.a);
    if (mpSingleLabel != nullptr) {
      if (mpSingleLabel->mpTextStrategy != nullptr) mpSingleLabel->mpTextStrategy->SetFontRegister(1);
      mpSingleLabel->SetText(maptext::Text(mbVedarOdid != 0 ? "MISSSELECT_DEVILRUSH" : "STATS_LEVELSTATS"));
    }
  }

  mpWindow = maptext::AddSprite(this, Pixels(42, 83, 558, 233), "ID_DEPORTATION_WINDOW", "gui/deportation_window");
  mpGlobe = maptext::AddSprite(this, Pixels(40, 15, 128, 128), "ID_ICON", "gui/deportation_globe");
  mpUpArrow = maptext::AddSprite(this, Pixels(312, 100, 16, 16), "ID_UPARROW", "gui/fe_arrow");
  mpDownArrow = maptext::AddSprite(this, Pixels(312, 281, 16, 16), "ID_UPARROW", "gui/fe_arrow");
  if (mpUpArrow != nullptr && mpUpArrow->mpSprite != nullptr) mpUpArrow->mpSprite->mRotation = kArrowUpTurn;
  if (mpDownArrow != nullptr && mpDownArrow->mpSprite != nullptr) mpDownArrow->mpSprite->mRotation = kArrowDownTurn;
  for (int32_t i = 0; i < kVisibleRows; ++i) {
    const float y = kRowY + kRowStep * float(i);
    // Makes the label and the value of one row with the same font and colour. The tuple holds the
    // address of the member to fill, so each pass stores its widget directly.
    for (auto [slot, rect, id] : {std::tuple<cDOLabel**, cRect, const char*>{
                                      &mpRowLabels[i], Pixels(85, y, 390, kRowStep), "ID_RECORDTITLE_TEXT"},
                                  std::tuple<cDOLabel**, cRect, const char*>{
                                      &mpRowValues[i], Pixels(459, y, 117, kRowStep), "ID_RECORDDATA_TEXT"}}) {
      *slot = maptext::AddLabel(this, rect, id, 0.5f, 16, kRowColour.r, kRowColour.g, kRowColour.b, kRowColour.a);
      if (*slot != nullptr && (*slot)->mpTextStrategy != nullptr) (*slot)->mpTextStrategy->SetFontRegister(1);
    }
    mpMarkers[i] = maptext::AddSprite(this, Pixels(67, 132 + kRowStep * float(i), 16, 16), "ID_MARKER", "Gui/star");
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(0, -1, true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    if (mbVedarOdid == 0) mpLegend->SetEntry(14, -1, true);
    mpLegend = Adopt(this, mpLegend);
  }

  for (int32_t kind = 0; kind < kKinds; ++kind) {
    mRecords[kind].mValid = 1;
    const int32_t id = MenuStringId(kTabNames[kind]);
    mRecords[kind].mTitle = id >= 0 ? uint32_t(id) : 0xFFFFu;
  }
  if (GameDataManager* profiles = GetGameDataManager()) profiles->ClearRecordBrokenFlags();
  if (textures != nullptr) textures->GetSearchPaths().RemovePath("FrontEnd/GUI");
  mZedOffset = kZedOffset;
  // The rows must exist and the records must be set up before this first fill. Input is accepted
  // only after it, through mbInputReady, so no key press can scroll or switch tabs on a half-built
  // page.
  Refresh();
  mbInputReady = 1;
}

// Builds the text of one kind into mLabels, mValues and mRowFlags, and sets that kind's mRowCount,
// which Scroll and SetArrows rely on. The buffers are shared by all kinds, so they hold only the
// kind formatted last.
void cLevelStatsPage::Format(int32_t kind) {
  // Every row is cleared first because Refresh draws all visible rows whatever mRowCount says.
  // Without this, a short tab opened after a long one would keep the old tab's lower rows.
  for (int32_t i = 0; i < kRows; ++i) {
    mLabels[i][0] = '\0';
    mValues[i][0] = '\0';
    mRowFlags[i] = 0;
  }
  StatsRecord& stats = mRecords[kind];
  // Vedar Odid has its own rows, whatever the kind: the three best scores and the objectives done.
  // It returns before the mission block is read, and without a score table it shows zeros.
  if (mbVedarOdid != 0) {
    GameDataManager* profiles = GetGameDataManager();
    const ScoreTable* table = profiles != nullptr ? profiles->GetScoreTable(mLevel) : nullptr;
    static constexpr const char* kPositions[3] = {"RACEPOS1", "RACEPOS2", "RACEPOS3"};
    for (int32_t i = 0; i < 3; ++i) {
      Copy(mLabels[i], maptext::Text(kPositions[i]));
      std::snprintf(mValues[i], kTextBytes, "%d", int(table != nullptr ? table->mBest[i] : 0));
    }
    int32_t done = 0;
    for (int32_t i = 0; table != nullptr && i < ScoreTable::kObjectiveCount; ++i) {
      // A completion of zero or more counts as done, and a negative value marks an objective still
      // open.
      if (table->mObjectives[i].mCompletion >= 0.0f) ++done;
    }
    Copy(mLabels[3], maptext::Text("DEVILRUSH_STATS_OBJECTIVES"));
    std::snprintf(mValues[3], kTextBytes, "%d/%d", int(done), int(ScoreTable::kObjectiveCount));
    stats.mRowCount = 4;
    return;
  }
  ProfileRecord* profile = CurrentProfile();
  MissionBlock* block = profile != nullptr ? profile->GetMissionBlock(mLevel, mMission) : nullptr;
  switch (kind) {
    case kLevel: {
      static constexpr const char* kTimes[3] = {"LEVELSTATS_DEPORTATIONTIME", "LEVELSTATS_COMPLETIONTIME",
                                                "LEVELSTATS_OVERALLTIME"};
      for (int32_t i = 0; i < 3; ++i) {
        // The three times sit in consecutive records, 13, 14 and 15, in the order of kTimes.
        const Row row{kTimes[i], 13 + i, kTime, nullptr, true};
        FormatRow(row, Record(mLevel, mMission, row.mRecord), mLabels[i], mValues[i], &mRowFlags[i]);
      }
      int32_t done = 0;
      const int32_t count = block != nullptr ? block->mObjectiveCount : 0;
      // The loop is held to the array's capacity, while the percentage below divides by the full
      // count. It is integer division, so 3 of 7 gives 300 / 7 = 42, and a count of 0 gives 0
      // without dividing.
      const int32_t counted = count < MissionBlock::kObjectiveCapacity ? count : MissionBlock::kObjectiveCapacity;
      for (int32_t i = 0; i < counted; ++i) {
        if (block->mObjectives[i].mCompletion >= 0.0f) ++done;
      }
      Copy(mLabels[3], maptext::Text("MISSIONSTATS_PERCENTCOMPLETE"));
      std::snprintf(mValues[3], kTextBytes, "%d%s", count > 0 ? int(done * 100 / count) : 0,
                    maptext::Text("AFFIX_PERCENT"));
      stats.mRowCount = 3;
      break;
    }
    case kTricks:
    case kCrashes: {
      const Row* rows = kind == kTricks ? kTrickRows : kCrashRows;
      for (int32_t i = 0; i < 10; ++i) {
        FormatRow(rows[i], Record(mLevel, mMission, rows[i].mRecord), mLabels[i], mValues[i], &mRowFlags[i]);
      }
      stats.mRowCount = 10;
      break;
    }
    case kHardMan: {
      const Row rows[3] = {{"BADASSSTATS_PEDSHIT", 16, kInt, nullptr, true},
                           {"BADASSSTATS_NUMCOLLISIONS", 17, kInt, nullptr, true},
                           {"BADASSSTATS_PEDTOSSDIST", 11, kFloat, "AFFIX_METRES", true}};
      for (int32_t i = 0; i < 3; ++i) {
        FormatRow(rows[i], Record(mLevel, mMission, rows[i].mRecord), mLabels[i], mValues[i], &mRowFlags[i]);
      }
      const PlayerRecord* peds = Record(mLevel, mMission, 16);
      const PlayerRecord* hits = Record(mLevel, mMission, 17);
      // Each collision costs 50 and each pedestrian hit 100: 10 collisions and 3 pedestrians give
      // (10 + 6) * 50 = 800. The sum is done in 64 bits because large 32-bit counters could
      // overflow once multiplied.
      const int64_t cost =
          (int64_t(hits != nullptr ? hits->mIntValue : 0) + 2 * int64_t(peds != nullptr ? peds->mIntValue : 0)) * 50;
      // The currency text goes before the number here, whereas FormatRow puts affixes after it, so
      // this row is put together by hand.
      char dollar[kTextBytes];
      std::snprintf(dollar, sizeof dollar, "%s ", maptext::Text("AFFIX_DOLLAR"));
      Copy(mLabels[3], maptext::Text("BADASSSTATS_DAMAGECOSTS"));
      std::snprintf(mValues[3], kTextBytes, "%s%lld", dollar, static_cast<long long>(cost));
      stats.mRowCount = 4;
      break;
    }
    case kTransfers: {
      const LevelInfo* level = GameDataManager::GetLevelInfo(mLevel);
      const MissionInfo* mission =
          level != nullptr && mMission >= 0 && mMission < level->mMissionCount ? &level->mMissions[mMission] : nullptr;
      // An unknown level or a mission out of range gives no rows. The list is cut to
      // kMaxTransferRows before the loop, since each transfer takes a row in the fixed text
      // buffers.
      int32_t count = mission != nullptr ? mission->mTransferCount : 0;
      if (count > kMaxTransferRows) {
        DebugPrintf("Level statistics: level %d mission %d lists %d transfers; the first %d are shown\n", int(mLevel),
                    int(mMission), int(count), int(kMaxTransferRows));
        count = kMaxTransferRows;
      }
      const StringTable* strings = GetStringTable();
      for (int32_t i = 0; i < count; ++i) {
        const TransferInfo& transfer = mission->mTransfers[i];
        const char* name =
            strings != nullptr ? strings->GetString(strings->FindIndexByHash(transfer.mScreenNameHash)) : nullptr;
        Copy(mLabels[i], name != nullptr ? name : "");
        bool found = false;
        // The number of stored ids is limited to the array's capacity. With no block this yields
        // the full capacity, so the null test in the loop condition below is what prevents the
        // read.
        const int32_t ids = block != nullptr && block->mTransferCount < MissionBlock::kTransferCapacity
                                ? block->mTransferCount
                                : MissionBlock::kTransferCapacity;
        for (int32_t j = 0; block != nullptr && j < ids; ++j) {
          if (uint32_t(block->mTransferIds[j]) == transfer.mEntityNameHash) found = true;
        }
        Copy(mValues[i], found ? maptext::Text("TRANSFERSTATS_DONE") : "");
      }
      stats.mRowCount = count;
      break;
    }
    default: {
      const Row row{"RACESTATS_BESTTIME", 28, kTime, nullptr, true};
      FormatRow(row, Record(mLevel, mMission, 28), mLabels[0], mValues[0], &mRowFlags[0]);
      stats.mRowCount = 1;
      break;
    }
  }
}

// Formats the shown kind and copies a window of its rows into the widgets, starting at mFirstRow.
// That first row is kept per kind, so going back to a tab finds it scrolled as it was left.
void cLevelStatsPage::Refresh() {
  const int32_t kind = ShownKind();
  Format(kind);
  StatsRecord& stats = mRecords[kind];
  const int32_t first = stats.mFirstRow;
  for (int32_t i = 0; i < kVisibleRows; ++i) {
    // Holds the index within the buffers if the window runs past their end; such lines repeat the
    // last row.
    const int32_t row = first + i < kRows ? first + i : kRows - 1;
    if (mpRowLabels[i] != nullptr) {
      mpRowLabels[i]->SetText(mLabels[row]);
      mpRowLabels[i]->SetVisible(true);
    }
    if (mpRowValues[i] != nullptr) {
      mpRowValues[i]->SetText(mValues[row]);
      mpRowValues[i]->SetVisible(true);
    }
    if (mpMarkers[i] != nullptr) mpMarkers[i]->SetVisible(mRowFlags[row] != 0);
  }
  SetArrows();
}

// Depends on the mRowCount and mFirstRow of the shown kind, so Format must have run for it. The up
// arrow needs a row hidden above and the down arrow a row hidden below; a list that fits shows
// neither.
void cLevelStatsPage::SetArrows() {
  const StatsRecord& stats = mRecords[ShownKind()];
  const bool scrolls = stats.mRowCount > kVisibleRows;
  if (mpUpArrow != nullptr) mpUpArrow->SetVisible(scrolls && stats.mFirstRow >= 1);
  if (mpDownArrow != nullptr) mpDownArrow->SetVisible(scrolls && stats.mFirstRow + kVisibleRows < stats.mRowCount);
}

void cLevelStatsPage::Scroll(int32_t step) {
  StatsRecord& stats = ShownRecord();
  // Stops when the last row reaches the bottom of the window, so the largest first row is
  // mRowCount minus kVisibleRows. A list that fits never moves.
  if (step > 0 && stats.mFirstRow + kVisibleRows < stats.mRowCount) ++stats.mFirstRow;
  if (step < 0 && stats.mFirstRow > 0) --stats.mFirstRow;
  Refresh();
}

UpdateResult cLevelStatsPage::Update(float dt) {
  if (mTabCount > 1 && mpCarousel != nullptr) {
    // The carousel's own index decides the tab, and it is polled here. The range check keeps an
    // unexpected index from reaching mTabs, and a change only raises mbRefresh, so a key press and
    // a tab change in the same frame cause one refresh.
    const int32_t tab = mpCarousel->mCurrentIndex;
    if (tab >= 0 && tab < mTabCount && tab != mShownTab) {
      mShownTab = tab;
      mbRefresh = 1;
    }
  }
  if (mbRefresh != 0) {
    mbRefresh = 0;
    Refresh();
  }
  SetArrows();
  return cFrontEndPage::Update(dt);
}

// Turns the carousel slides back on, which the cancel action turns off, and formats again so the
// rows show the records as they are now.
void cLevelStatsPage::OnBecomeVisible() {
  cFrontEndPage::OnBecomeVisible();
  if (mTabCount > 1 && mpCarousel != nullptr) mpCarousel->EnableSlides();
  Refresh();
}

void cLevelStatsPage::Render(const cDisplayContext& context) {
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

// Takes presses only, and only once Build has finished. Any press is then reported as handled,
// even one with no case here, so it does not count as unused for the caller.
bool cLevelStatsPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0 || event.mPressed == 0) return false;
  switch (event.mAction) {
    case kActionCancel:
      if (mTabCount > 1 && mpCarousel != nullptr) mpCarousel->DisableSlides();
      // In mode 0 the page asks to go back with a message; in other modes it only hides itself and
      // stays built, so OnBecomeVisible must be able to bring it back.
      if (mMode == 0) {
        maptext::Send(this, kCodeBack);
      } else {
        SetVisible(false);
      }
      break;
    case kActionUp:
    case kActionDown:
      Scroll(event.mAction == kActionDown ? 1 : -1);
      PlayMenuNavigate();
      break;
    case kActionLeft:
    case kActionRight:
      if (mTabCount > 1) {
        if (mpCarousel != nullptr) {
          if (event.mAction == kActionLeft) {
            mpCarousel->StepBack(0);
          } else {
            mpCarousel->StepForward(0);
          }
        } else {
          // Left adds mTabCount - 1 instead of subtracting 1, so the remainder is never negative.
          // With five tabs, left from 0 gives 4 % 5 = 4, and right from 4 gives 5 % 5 = 0.
          mShownTab = (mShownTab + (event.mAction == kActionLeft ? mTabCount - 1 : 1)) % mTabCount;
        }
        mbRefresh = 1;
        PlayMenuNavigate();
      }
      break;
    default: break;
  }
  return true;
}
