// cTrickEditorPage: the choice of the trick the rider performs for each
// fixed pad combination of the two stunt bikes: eight air slots, four
// ground slots and four bail poses (shared by both bikes). The left column
// shows the current profile's chosen tricks, eight of the 19 rows at a
// time; on a slot row the right column lists the tricks that may take a
// slot of that section, and choosing one swaps it with the slot's trick.
// A keeps the changes and saves; B puts back every list as it was when the
// page opened. Both return to the story map.
//
// Rules:
// - The lists are edited in place in the current profile; the page keeps a
//   copy of the five lists as they were at opening for B.
// - A bike other than 1 (motorbike) or 2 (dirt bike), which only a state
//   made without a message gives, edits the motorbike's lists.
// - Trick ids read from the profile outside 1..142 show the none entry and
//   never index the trick table.
// - X while a slot is edited leaves the page at once (the base's button
//   message): the swaps made so far stay in the profile, unsaved.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSJitter;
struct ProfileRecord;

// A set of trick ids 1..142: id t is bit 31 - (t mod 32) of word t / 32.
struct TrickIdSet {
  uint32_t mWords[5] = {};
  void Clear();
  // Ids outside 1..142 are ignored.
  void Add(int32_t trick);
  void Remove(int32_t trick);
  bool Has(int32_t trick) const;
};

// A saved copy of one list: up to eight ids and a count; the rest are -1.
struct TrickSlotList {
  int32_t mIds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t mCount = 0;
};

class cTrickEditorPage : public cFrontEndPage {
 public:
  static constexpr int32_t kWindowRows = 8;
  static constexpr int32_t kRowCount = 19;
  static constexpr int32_t kTrickIds = 143;
  static constexpr int32_t kTextBytes = 100;
  enum Section : int32_t { kAir = 0, kGround = 1, kPoses = 2, kNone = 3 };
  enum ListIndex : int32_t { kDirtAir = 0, kDirtGround = 1, kPoseList = 2, kStreetAir = 3, kStreetGround = 4 };

  cTrickEditorPage(const cRect& rect, const char* id, uint32_t flags, int32_t bike, int32_t second);
  ~cTrickEditorPage() override;

  const char* GetClassName() const override { return "cTrickEditorPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  void RefreshSlotRows();
  void BuildCandidates();
  void HideEmptyCandidateRows();
  void RefreshAll();
  // 0 down, 1 up, -1 none.
  void StepRow(int32_t direction);
  void StepCandidate(bool up);
  void RestoreLists();
  int32_t UsedSetIndex() const;

  int32_t GetBike() const { return mBike; }
  int32_t GetSection() const { return mSection; }
  int32_t GetCursor() const { return mCursor; }
  int32_t GetFirstShown() const { return mFirstShown; }
  int32_t GetScroll() const { return mScroll; }
  int32_t GetEditedSlot() const { return mEditedSlot; }
  int32_t GetCandidateCount() const { return mCandidateCount; }
  int32_t GetCandidate(int32_t i) const { return i >= 0 && i < kTrickIds ? mCandidates[i] : -1; }
  const TrickIdSet& GetUsedSet(int32_t i) const { return mUsed[i]; }

 private:
  // The profile's list of the section for the page's bike (null without a
  // profile or in no section), its length in count.
  int32_t* SectionList(int32_t section, int32_t* count) const;
  int32_t* ProfileList(int32_t list, int32_t* count) const;
  // 1 or 2: whose lists the page edits.
  int32_t ListBike() const { return mBike == 2 ? 2 : 1; }
  int32_t SlotOfRow(int32_t row) const;
  void SectionAfterStep(bool up);
  void SwitchBike();
  void HighlightCursorSlot();
  void SetCandidateHighlight(int32_t i, bool on);
  void SendRequest(uint32_t code, int32_t a, int32_t b);

  TrickIdSet mUsed[3];
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpBikeLabel = nullptr;
  cDOWidget* mpSlotBars[kWindowRows] = {};
  cDOWidget* mpFirstGlyphs[kWindowRows] = {};
  cDOLabel* mpPlusLabels[kWindowRows] = {};
  cDOWidget* mpSecondGlyphs[kWindowRows] = {};
  cDOWidget* mpCandidateBars[kWindowRows] = {};
  cDOLabel* mpSlotLabels[kWindowRows] = {};
  cDOLabel* mpCandidateLabels[kWindowRows] = {};
  cDSJitter* mpJitters[kWindowRows] = {};
  float mSlotTextX = 0.0f;
  int32_t mSection = kNone;
  int32_t mBike = 0;
  int32_t mSecond = 0;
  int32_t mCursor = 0;
  int32_t mFirstShown = 0;
  int32_t mScroll = 0;
  int32_t mEditedSlot = -1;
  int32_t mCandidateCount = 0;
  int32_t mCandidates[kTrickIds] = {};
  char mSlotTexts[kWindowRows][kTextBytes] = {};
  char mCandidateNames[kTrickIds][kTextBytes] = {};
  char mSwapText[kTextBytes] = {};
  const char* mpBikeTitle = nullptr;
  TrickSlotList* mpSaved[5] = {};
};
