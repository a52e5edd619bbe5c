// The trick editor page (see cTrickEditorPage.h).
#include "frontend/extras/cTrickEditorPage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/extras/ExtrasParts.h"
#include "frontend/menus/Menus.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "vehicles/TrickTable.h"

namespace {

// Edits the trick lists of the current profile in place, with two cursors sharing one variable.
// While mEditedSlot is -1, mCursor is a line of the left window and mFirstShown + mCursor is a row
// of kRowTable; once a slot is being edited, mCursor is a line of the right window and mScroll +
// mCursor is an index into mCandidates. HandleInput sends each press to StepRow, StepCandidate,
// OnAccept, OnBack or SwitchBike by that state. Entering a section rebuilds the candidates from
// the trick table minus the ids in mUsed, so each swap must update the list, the candidates, the
// texts and the used set together.
const cARGB kNormal{1.0f, 0.757f, 0.0118f, 1.0f};
const cARGB kHighlighted{1.0f, 0.463f, 0.008f, 1.0f};
constexpr const char* kBar = "gui/table_bar";
constexpr const char* kBarHighlight = "gui/table_bar_hilight";
constexpr const char* kButtons = "gui/xbox_buttons";
constexpr const char* kX = "button rleft";
constexpr const char* kY = "button rup";
// Add, Remove and Has refuse ids outside this range, which keeps trick / 32 within the five words
// of TrickIdSet and keeps negative ids out of the shift. Id 0 can therefore never be marked as
// used.
constexpr int32_t kFirstTrick = 1;
constexpr int32_t kLastTrick = 142;
constexpr int32_t kAnyTrick = 4;  // fits every ground slot of both bikes
constexpr float kLegendFade = 0.5f;

// One row of the left column. Either mHeading is set and both glyph frames are null, or it is the
// other way round; RefreshSlotRows picks the branch by mSection.
struct RowSpec {
  int32_t mSection;
  const char* mFirst;   // null on a heading
  const char* mSecond;  // a button or an arrow frame
  const char* mHeading;
};

// The order here fixes the row numbers: headings at 0, 9 and 14, air slots at 1 to 8, ground slots
// at 10 to 13 and poses at 15 to 18. SlotOfRow, SectionAfterStep and OnAccept hold the same
// numbers as literals, so moving a row means changing all of them.
const RowSpec kRowTable[cTrickEditorPage::kRowCount] = {
    {cTrickEditorPage::kNone, nullptr, nullptr, "TRICK_AIR_TRICK"},
    {cTrickEditorPage::kAir, kX, "arrow up", nullptr},
    {cTrickEditorPage::kAir, kX, "arrow right", nullptr},
    {cTrickEditorPage::kAir, kX, "arrow down", nullptr},
    {cTrickEditorPage::kAir, kX, "arrow left", nullptr},
    {cTrickEditorPage::kAir, kY, "arrow up", nullptr},
    {cTrickEditorPage::kAir, kY, "arrow right", nullptr},
    {cTrickEditorPage::kAir, kY, "arrow down", nullptr},
    {cTrickEditorPage::kAir, kY, "arrow left", nullptr},
    {cTrickEditorPage::kNone, nullptr, nullptr, "TRICK_GROUND_TRICK"},
    {cTrickEditorPage::kGround, kX, kY, nullptr},
    {cTrickEditorPage::kGround, kY, kX, nullptr},
    {cTrickEditorPage::kGround, kY, kY, nullptr},
    {cTrickEditorPage::kGround, kX, kX, nullptr},
    {cTrickEditorPage::kNone, nullptr, nullptr, "TRICK_BAIL_POSE"},
    {cTrickEditorPage::kPoses, kX, kY, nullptr},
    {cTrickEditorPage::kPoses, kY, kX, nullptr},
    {cTrickEditorPage::kPoses, kY, kY, nullptr},
    {cTrickEditorPage::kPoses, kX, kX, nullptr},
};

// Compares pointers, not text. This works because the rows in kRowTable are filled from the same
// kX and kY constants; a frame name from elsewhere with equal text need not match.
bool IsButtonFrame(const char* frame) { return frame == kX || frame == kY; }

// Turns a rectangle in layout pixels into the screen units that SetPosition and SetSize are given
// on this page.
cRect Pixels(float x, float y, float w, float h) {
  cRect rect{x, y, w, h};
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  return rect;
}

void Texture(cDOWidget* bar, const char* texture) { extras::SetSpriteTexture(bar, texture); }

void Frame(cDOWidget* glyph, const char* frame) {
  if (glyph != nullptr && glyph->mpSprite != nullptr && frame != nullptr) glyph->mpSprite->SetAtlasFrame(frame);
}

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

ProfileRecord* CurrentProfile() {
  GameDataManager* profiles = GetGameDataManager();
  return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

// The first pair naming the trick decides. A trick that no pair names, or a missing table, counts
// as unlocked.
bool IsUnlockedForProfile(int32_t trick) {
  const TrickUnlockPair* pairs = GetTrickUnlockTable();
  for (int32_t i = 0; pairs != nullptr && i < kTrickUnlockPairCount; ++i) {
    if (pairs[i].mTrick == trick) return UnlockManager::Get().IsUnlocked(pairs[i].mItem, true);
  }
  return true;
}

// The target must hold kTextBytes bytes. Longer text is cut to 99 characters and always ends with
// a zero.
void CopyText(char* out, const char* text) { std::snprintf(out, cTrickEditorPage::kTextBytes, "%s", text); }

}  // namespace

// ---- Trick id set ----------------------------------------------------------------------------

void TrickIdSet::Clear() {
  for (uint32_t& word : mWords) word = 0;
}
void TrickIdSet::Add(int32_t trick) {
  // Bits run from the top of each word: trick 37 goes to word 1, bit 31 - 5 = 26, and trick 142 to
  // word 4, bit 31 - 14 = 17.
  if (trick >= kFirstTrick && trick <= kLastTrick) mWords[trick / 32] |= 1u << (31 - trick % 32);
}
void TrickIdSet::Remove(int32_t trick) {
  if (trick >= kFirstTrick && trick <= kLastTrick) mWords[trick / 32] &= ~(1u << (31 - trick % 32));
}
bool TrickIdSet::Has(int32_t trick) const {
  return trick >= kFirstTrick && trick <= kLastTrick && (mWords[trick / 32] & (1u << (31 - trick % 32))) != 0;
}

// ---- Page ----------------------------------------------------------------------------------

cTrickEditorPage::cTrickEditorPage(const cRect& rect, const char* id, uint32_t flags, int32_t bike, int32_t second)
    : cFrontEndPage(rect, id, flags != 0), mBike(bike), mSecond(second) {
  for (TrickIdSet& set : mUsed) set.Clear();
  // This only reports. mBike keeps the odd value, ListBike reads it as 1, and the first SwitchBike
  // turns it into 1.
  if (bike != 1 && bike != 2) {
    DebugPrintf(
        "cTrickEditorPage: bike %d is neither the motorbike (1) nor the dirt bike (2); the motorbike's "
        "lists are edited\n",
        int(bike));
  }
  // Replaces the zeros of the member initialiser, since 0 is itself an id that BuildCandidates
  // considers, while -1 marks an entry never filled.
  for (int32_t& candidate : mCandidates) candidate = -1;
  SetBackground("gui/bground_texture2");
  const int32_t title = extras::TextId("TRICK_TITLE");
  // TextId can give a negative id, which the cast would turn into a huge unsigned number, so the
  // title is then left unset.
  if (title >= 0) SetTitle(uint32_t(title), 0);

  cDOWidget* plate = extras::Sprite(295, 45, 345, 64, "id_lp", "gui/license_plate", nullptr, true);
  mpBikeTitle = extras::Text(bike == 0 ? "VEHSELECT_QUAD" : bike == 1 ? "VEHSELECT_SUPERMOTO" : "VEHSELECT_ZORVEXMOTO");
  mpBikeLabel = extras::Label(385, 62, 190, 32, "ID_TRICK_VEHICLETYPE_BAR", 0.6f, 17, kNormal);
  if (mpBikeLabel != nullptr) mpBikeLabel->SetText(mpBikeTitle);
  cDOWidget* arrow1 = extras::Sprite(367, 69, 16, 16, "id_arr1", "gui/fe_arrow", nullptr, true);
  cDOWidget* arrow2 = extras::Sprite(577, 69, 16, 16, "id_arr2", "gui/fe_arrow", nullptr, true);
  if (arrow2 != nullptr) arrow2->FlipHorizontal();
  cDOWidget* header1 = extras::Sprite(-10, 112, 319, 27, "ID_CURRENTTRICK_HEADER", kBar, nullptr, true);
  cDOWidget* header2 = extras::Sprite(332, 112, 319, 27, "ID_NEWTRICK_HEADER", kBar, nullptr, true);
  cDOLabel* headerText1 = extras::Label(22, 112, 319, 27, "ID_CURRENT_TRICKHEADER", 0.5f, 32, kNormal);
  cDOLabel* headerText2 = extras::Label(342, 112, 319, 27, "ID_CURRENT_TRICKHEADER", 0.5f, 32, kNormal);
  if (headerText1 != nullptr) headerText1->SetText(extras::Text("TRICK_CURRENTHEADER"));
  if (headerText2 != nullptr) headerText2->SetText(extras::Text("TRICK_NEWHEADER"));
  cDOWidget* up = extras::Sprite(313, 119, 16, 16, "ID_TRICK_UPARROW", "gui/fe_arrow", nullptr, true);
  cDOWidget* down = extras::Sprite(313, 368, 16, 16, "ID_TRICK_DOWNARROW", "gui/fe_arrow", nullptr, true);
  // Both arrows use one texture and differ by rotation in radians: three quarter turns for the
  // upper one, one quarter turn for the lower.
  if (up != nullptr && up->mpSprite != nullptr) up->mpSprite->mRotation = 4.712389f;
  if (down != nullptr && down->mpSprite != nullptr) down->mpSprite->mRotation = 1.5707964f;
  extras::Add(this, plate);
  extras::Add(this, mpBikeLabel);
  extras::Add(this, arrow1);
  extras::Add(this, arrow2);
  extras::Add(this, header1);
  extras::Add(this, header2);
  extras::Add(this, headerText1);
  extras::Add(this, headerText2);
  extras::Add(this, up);
  extras::Add(this, down);

  // Kept in screen units because RefreshSlotRows sets the label's x again on each refresh: this
  // value for a slot row, a tenth more for a heading.
  mSlotTextX = Pixels(88, 0, 481, 27).x;
  static const char* const kArrows[4] = {"arrow up", "arrow right", "arrow down", "arrow left"};
  for (int32_t i = 0; i < kWindowRows; ++i) {
    const float y = 143.0f + 31.0f * float(i), g = 144.0f + 31.0f * float(i);
    mpSlotBars[i] = extras::Sprite(-10, y, 319, 27, "ID_NEWTRICK_BAR", kBar, nullptr, true);
    extras::Add(this, mpSlotBars[i]);
    mpSlotLabels[i] = extras::Label(88, y, 481, 27, "ID_CURRENTTRICK_TEXT", 0.45f, 16, kNormal);
    extras::Add(this, mpSlotLabels[i]);
    mpCandidateBars[i] = extras::Sprite(332, y, 319, 27, "ID_NEWTRICK_BAR", kBar, nullptr, true);
    extras::Add(this, mpCandidateBars[i]);
    mpCandidateLabels[i] = extras::Label(342, y, 481, 27, "ID_NEWTRICK_TEXT", 0.45f, 16, kNormal);
    extras::Add(this, mpCandidateLabels[i]);
    // The glyph frames chosen here are only a start: RefreshSlotRows sets them from kRowTable
    // before the constructor ends.
    mpFirstGlyphs[i] = extras::Sprite(22, g, 24, 24, "ID_BUTTON", kButtons, i < 4 ? kX : kY, true);
    extras::Add(this, mpFirstGlyphs[i]);
    mpPlusLabels[i] = extras::Label(46, g, 16, 16, "ID_PLUS", 0.5f, 33, kNormal);
    if (mpPlusLabels[i] != nullptr) mpPlusLabels[i]->SetText(extras::Text("TRICK_PLUS"));
    extras::Add(this, mpPlusLabels[i]);
    mpSecondGlyphs[i] =
        extras::Sprite(62, 147.0f + 31.0f * float(i), 18, 18, "ID_DIRN", kButtons, kArrows[i % 4], true);
    extras::Add(this, mpSecondGlyphs[i]);
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, extras::TextId("SELECT"), true);
    mpLegend->SetEntry(6, extras::TextId("BACK"), true);
    mpLegend->SetEntry(5, extras::TextId("EDIT"), true);
    mpLegend->SetEntry(0, -1, true);
    mpLegend->SetEntry(14, -1, true);
    for (int32_t entry : {5, 7, 6}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kLegendFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kLegendFade);
    }
    if (cDOWidget* icon = mpLegend->GetEntryIcon(14)) icon->SetAlphaFade(kLegendFade);
  }
  // The page owns the legend as a child, as the menus do.
  extras::Add(this, mpLegend);

  // Gives each slot label its own jitter, switched off. Update turns on the one whose line is
  // being edited.
  for (int32_t i = 0; i < kWindowRows; ++i) {
    if (mpSlotLabels[i] == nullptr) continue;
    cDSJitter* jitter = new (std::nothrow) cDSJitter();
    if (jitter == nullptr) continue;
    jitter->mState = 2;
    jitter->mPeriod = 0.05f;
    jitter->mAmplitudeX = 0.01f;
    jitter->mAmplitudeY = 0.1f;
    jitter->SetEnabled(false);
    // An accepted jitter is remembered in mpJitters only to switch it on and off, and the page's
    // destructor does not delete it. A refused one has no other holder, so it is deleted here.
    if (mpSlotLabels[i]->AddStrategy(jitter, 0)) {
      mpJitters[i] = jitter;
    } else {
      delete jitter;
    }
  }

  // Set 0 holds the dirt bike's tricks, set 1 the motorbike's and set 2 the poses, matching
  // UsedSetIndex. Air and ground slots of one bike share a set, so a trick chosen in one section
  // is not offered in the other.
  if (ProfileRecord* profile = CurrentProfile()) {
    for (int32_t t : profile->mDirtAirSlots) mUsed[0].Add(t);
    for (int32_t t : profile->mDirtGroundSlots) mUsed[0].Add(t);
    for (int32_t t : profile->mStreetAirSlots) mUsed[1].Add(t);
    for (int32_t t : profile->mStreetGroundSlots) mUsed[1].Add(t);
    for (int32_t t : profile->mBailPoseSlots) mUsed[2].Add(t);
  }
  // Takes the copies that RestoreLists writes back, before any input can change a list. The copy
  // loop has no bound of its own, so a profile list may not be longer than the eight ids of
  // TrickSlotList. Without a profile the copies stay empty with a count of 0.
  for (int32_t list = 0; list < 5; ++list) {
    mpSaved[list] = new (std::nothrow) TrickSlotList();
    int32_t count = 0;
    const int32_t* words = ProfileList(list, &count);
    if (mpSaved[list] == nullptr || words == nullptr) continue;
    mpSaved[list]->mCount = count;
    for (int32_t i = 0; i < count; ++i) mpSaved[list]->mIds[i] = words[i];
  }

  RefreshSlotRows();
  // mSection is still kNone here, so this just leaves the candidate count at 0; the right column
  // fills when the cursor first enters a section.
  BuildCandidates();
  HighlightCursorSlot();
  mZedOffset = kZedOffset;
}

cTrickEditorPage::~cTrickEditorPage() {
  for (TrickSlotList*& saved : mpSaved) {
    delete saved;
    saved = nullptr;
  }
}

// Returns a pointer into the live profile, so writing through it edits the profile at once. The
// profile is looked up on each call, and count is set to 0 before any null return, so callers may
// loop on it either way.
int32_t* cTrickEditorPage::ProfileList(int32_t list, int32_t* count) const {
  ProfileRecord* profile = CurrentProfile();
  *count = 0;
  if (profile == nullptr) return nullptr;
  switch (list) {
    case kDirtAir: *count = ProfileRecord::kAirTrickSlots; return profile->mDirtAirSlots;
    case kDirtGround: *count = ProfileRecord::kGroundTrickSlots; return profile->mDirtGroundSlots;
    case kPoseList: *count = ProfileRecord::kBailPoseSlots; return profile->mBailPoseSlots;
    case kStreetAir: *count = ProfileRecord::kAirTrickSlots; return profile->mStreetAirSlots;
    case kStreetGround: *count = ProfileRecord::kGroundTrickSlots; return profile->mStreetGroundSlots;
    default: return nullptr;
  }
}

// The poses ignore the bike: both bikes reach the same list.
int32_t* cTrickEditorPage::SectionList(int32_t section, int32_t* count) const {
  const bool street = ListBike() == 1;
  switch (section) {
    case kAir: return ProfileList(street ? kStreetAir : kDirtAir, count);
    case kGround: return ProfileList(street ? kStreetGround : kDirtGround, count);
    case kPoses: return ProfileList(kPoseList, count);
    default: *count = 0; return nullptr;
  }
}

int32_t cTrickEditorPage::UsedSetIndex() const { return mSection == kPoses ? 2 : ListBike() == 1 ? 1 : 0; }

// Turns a table row into an index within its section's list, for example row 12 into ground slot
// 2. Headings give -1. The row must be within 0..18, as the table is indexed unchecked.
int32_t cTrickEditorPage::SlotOfRow(int32_t row) const {
  switch (kRowTable[row].mSection) {
    case kAir: return row - 1;
    case kGround: return row - 10;
    case kPoses: return row - 15;
    default: return -1;
  }
}

void cTrickEditorPage::HighlightCursorSlot() {
  for (int32_t i = 0; i < kWindowRows; ++i) {
    const bool on = i == mCursor;
    extras::SetLabelColour(mpSlotLabels[i], on ? kHighlighted : kNormal);
    Texture(mpSlotBars[i], on ? kBarHighlight : kBar);
  }
}

// Here i is a line of the window, not a candidate index; lines outside the window are ignored.
void cTrickEditorPage::SetCandidateHighlight(int32_t i, bool on) {
  if (i < 0 || i >= kWindowRows) return;
  extras::SetLabelColour(mpCandidateLabels[i], on ? kHighlighted : kNormal);
  Texture(mpCandidateBars[i], on ? kBarHighlight : kBar);
}

// Redraws the whole left window from kRowTable and the profile, starting at mFirstShown. It must
// run after each change of mFirstShown or of the bike, as the widgets keep nothing about which row
// they show.
void cTrickEditorPage::RefreshSlotRows() {
  for (int32_t i = 0; i < kWindowRows; ++i) {
    const int32_t row = mFirstShown + i;
    if (row < 0 || row >= kRowCount) continue;
    const RowSpec& spec = kRowTable[row];
    const bool heading = spec.mSection == kNone;
    float x = mSlotTextX;
    Show(mpFirstGlyphs[i], !heading);
    Show(mpPlusLabels[i], !heading);
    Show(mpSecondGlyphs[i], !heading);
    // A heading has no trick or buttons, so its glyphs are hidden and its text comes from the
    // string table.
    if (heading) {
      x = mSlotTextX * 1.1f;
      CopyText(mSlotTexts[i], extras::Text(spec.mHeading));
    } else {
      Frame(mpFirstGlyphs[i], spec.mFirst);
      Frame(mpSecondGlyphs[i], spec.mSecond);
      if (mpSecondGlyphs[i] != nullptr) {
        // The second glyph can change kind as rows scroll through the same widget: buttons are 24
        // pixels wide and arrows 18, placed 3 pixels lower to stay centred on the line. Position
        // and size are therefore set again each time.
        const bool button = IsButtonFrame(spec.mSecond);
        const cRect at =
            button ? Pixels(62, 144.0f + 31.0f * float(i), 24, 24) : Pixels(62, 147.0f + 31.0f * float(i), 18, 18);
        mpSecondGlyphs[i]->SetPosition(at.x, at.y);
        mpSecondGlyphs[i]->SetSize(at.w, at.h);
      }
      int32_t count = 0;
      const int32_t* list = SectionList(spec.mSection, &count);
      const int32_t slot = SlotOfRow(row);
      // Without a profile the list is null and id 0 is shown.
      const int32_t trick = list != nullptr && slot >= 0 && slot < count ? list[slot] : 0;
      CopyText(mSlotTexts[i], TrickTable::GetTrickDisplayName(trick));
    }
    if (cDOLabel* label = mpSlotLabels[i]) {
      label->SetText(mSlotTexts[i]);
      label->SetVisible(true);
      // Only x changes; y is read back from the label so that it stays on its line.
      cRect rect{};
      label->GetRect(&rect);
      label->SetPosition(x, rect.y);
    }
  }
  HighlightCursorSlot();
}

// Refills mCandidates and mCandidateNames in id order for the current section and shows the first
// lines. It does not hide lines left over from a longer list or reset mScroll;
// HideEmptyCandidateRows does both, so callers that change section pair the two.
void cTrickEditorPage::BuildCandidates() {
  if (mSection == kNone) {
    mCandidateCount = 0;
    return;
  }
  const TrickTable* table = TrickTable::Get();
  const TrickIdSet& used = mUsed[UsedSetIndex()];
  const ProfileRecord* profile = CurrentProfile();
  // With no profile the rider is -1, which no restricted trick can match, so only unrestricted
  // tricks remain.
  const int32_t rider = profile != nullptr ? profile->mRider : -1;
  const char* prefix = ListBike() == 1 ? "SuperMoto" : "DirtBike";
  const size_t prefixBytes = std::strlen(prefix);
  mCandidateCount = 0;
  for (int32_t t = 0; t < kTrickIds; ++t) {
    // Leaves out tricks already in a slot. Id 0 is never in a set, so it is not dropped here
    // however many slots hold it.
    if (t != 0 && used.Has(t)) continue;
    const TrickRecord* record = table != nullptr ? table->GetTrick(t) : nullptr;
    if (record == nullptr) continue;
    const bool fits = mSection == kAir      ? record->mIsAirTrick != 0
                      : mSection == kGround ? (t == kAnyTrick || record->mIsGroundTrick != 0)
                                            : record->mIsBailPose != 0;
    if (!fits) continue;
    // Air and ground tricks belong to a bike by the start of their internal name. Poses are
    // shared, and kAnyTrick is let through for both bikes.
    if (mSection != kPoses && t != kAnyTrick) {
      const char* name = TrickTable::GetTrickName(t);
      if (name == nullptr || std::strncmp(name, prefix, prefixBytes) != 0) continue;
    }
    if (!IsUnlockedForProfile(t)) continue;
    if (record->mRestrictedToRider != -1 && record->mRestrictedToRider != rider) continue;
    // Id, name and count advance together, so one index serves both arrays. At most 143 ids are
    // tried, which is the size of each array.
    mCandidates[mCandidateCount] = t;
    CopyText(mCandidateNames[mCandidateCount], TrickTable::GetTrickDisplayName(t));
    ++mCandidateCount;
  }
  for (int32_t i = 0; i < kWindowRows && i < mCandidateCount; ++i) {
    extras::SetLabelColour(mpCandidateLabels[i], kNormal);
    if (mpCandidateLabels[i] != nullptr) {
      mpCandidateLabels[i]->SetText(mCandidateNames[i]);
      mpCandidateLabels[i]->SetVisible(true);
    }
  }
  HighlightCursorSlot();
}

void cTrickEditorPage::HideEmptyCandidateRows() {
  for (int32_t i = mCandidateCount; i < kWindowRows; ++i) Show(mpCandidateLabels[i], false);
  mScroll = 0;
}

void cTrickEditorPage::RefreshAll() {
  RefreshSlotRows();
  BuildCandidates();
  HighlightCursorSlot();
}

void cTrickEditorPage::StepRow(int32_t direction) {
  if (direction == 0) {
    ++mCursor;
    if (mFirstShown + mCursor > kRowCount - 1) {
      mCursor = mFirstShown = 0;
    } else if (mCursor == kWindowRows) {
      mCursor = kWindowRows - 1;
      ++mFirstShown;
    }
  } else if (direction == 1) {
    if (mFirstShown + mCursor - 1 < 0) {
      mCursor = kWindowRows - 1;
      mFirstShown = kRowCount - kWindowRows;
    } else if (--mCursor < 0) {
      mCursor = 0;
      --mFirstShown;
    }
  }
  RefreshSlotRows();
}

// Must follow StepRow, since it judges the row the cursor has landed on. Candidates are rebuilt
// only on entering a section, which is its first row going down and its last going up; steps
// inside a section keep the list and its scroll.
void cTrickEditorPage::SectionAfterStep(bool up) {
  const int32_t row = mFirstShown + mCursor;
  // A heading takes no trick, so the right column is emptied and OnAccept finds nothing to edit.
  if (row == 0 || row == 9 || row == 14) {
    mSection = kNone;
    mCandidateCount = 0;
    HideEmptyCandidateRows();
    return;
  }
  const int32_t airEntry = up ? 8 : 1, groundEntry = up ? 13 : 10, poseEntry = up ? 18 : 15;
  // The two branches order their calls differently with the same result: hiding first clears all
  // lines and the rebuild shows the filled ones, while hiding last removes only those past the new
  // count.
  if (row == airEntry) {
    mSection = kAir;
    mCandidateCount = 0;
    HideEmptyCandidateRows();
    RefreshAll();
  } else if (row == groundEntry || row == poseEntry) {
    mSection = row == groundEntry ? kGround : kPoses;
    mCandidateCount = 0;
    RefreshAll();
    HideEmptyCandidateRows();
  }
}

void cTrickEditorPage::StepCandidate(bool up) {
  const int32_t n = mCandidateCount;
  if (n <= 0) return;
  const int32_t oldScroll = mScroll;
  bool wrapped = false;
  if (up) {
    if (mScroll + mCursor - 1 < 0) {
      mCursor = n - 1 < kWindowRows - 1 ? n - 1 : kWindowRows - 1;
      mScroll = n - kWindowRows > 0 ? n - kWindowRows : 0;
      wrapped = true;
    } else if (--mCursor < 0) {
      mCursor = 0;
      --mScroll;
    }
  } else if (mScroll + mCursor + 1 < n) {
    if (++mCursor == kWindowRows) {
      mCursor = kWindowRows - 1;
      ++mScroll;
    }
  } else {
    mCursor = mScroll = 0;
    wrapped = true;
  }
  for (int32_t i = 0; i < kWindowRows && i < n; ++i) {
    // Texts change only when the list has moved under the window; otherwise just the highlight
    // does. mScroll is at most n - 8, or 0 for a short list, so mScroll + i stays below n.
    if ((mScroll != oldScroll || wrapped) && mpCandidateLabels[i] != nullptr) {
      mpCandidateLabels[i]->SetText(mCandidateNames[mScroll + i]);
    }
    SetCandidateHighlight(i, i == mCursor);
  }
}

// Writes the opening copies over the profile's lists, for both bikes and the poses. A list with no
// copy is skipped. mUsed is not rebuilt, so it no longer matches the lists afterwards; OnBack
// leaves the page right after this call.
void cTrickEditorPage::RestoreLists() {
  for (int32_t list = 0; list < 5; ++list) {
    int32_t count = 0;
    int32_t* words = ProfileList(list, &count);
    if (words == nullptr || mpSaved[list] == nullptr) continue;
    for (int32_t i = 0; i < mpSaved[list]->mCount && i < count; ++i) words[i] = mpSaved[list]->mIds[i];
  }
}

// Shows the other bike's lists from the top. Swaps already made stay, since they are in the
// profile and each bike has its own used set. The cursor lands on the first heading, hence kNone
// and an empty right column.
void cTrickEditorPage::SwitchBike() {
  mSection = kNone;
  mBike = mBike == 1 ? 2 : 1;
  mpBikeTitle = extras::Text(mBike == 2 ? "VEHSELECT_ZORVEXMOTO" : "VEHSELECT_SUPERMOTO");
  if (mpBikeLabel != nullptr) mpBikeLabel->SetText(mpBikeTitle);
  mCursor = mFirstShown = mScroll = 0;
  mEditedSlot = -1;
  mCandidateCount = 0;
  HideEmptyCandidateRows();
  RefreshAll();
  StepRow(-1);
  DebugTrace("Trick editor: bike %d's lists shown\n", int(mBike));
}

void cTrickEditorPage::SendRequest(uint32_t code, int32_t a, int32_t b) {
  const cGenString sender(GetID());
  SendMessage(cDisplayMessage(sender.Text(), code, 0, uint32_t(a), uint32_t(b), 0.0f, GetID()), 0);
}

// The first call on a slot starts an edit and the second performs the swap and ends it.
bool cTrickEditorPage::OnAccept(const InputEvent& event) {
  // Update sets mbInputReady, so a press that arrives before the page's first update is not taken.
  if (mbInputReady == 0) return false;
  if (mSection == kNone || mCandidateCount == 0) return true;
  if (mEditedSlot < 0) {
    // Stores the window line, not the slot number. This must come before mCursor is reset, because
    // from here mCursor belongs to the right column.
    mEditedSlot = mCursor;
    DebugTrace("Trick editor: row %d edited, section %d, %d candidates\n", int(mFirstShown + mCursor), int(mSection),
               int(mCandidateCount));
    Texture(mpSlotBars[mEditedSlot], kBar);
    mCursor = 0;
    SetCandidateHighlight(0, true);
  } else {
    int32_t count = 0;
    int32_t* list = SectionList(mSection, &count);
    // Finds the slot from the line: with mFirstShown 5, mEditedSlot 6 and the ground section, the
    // row is 11 and the slot 11 - 10 = 1.
    const int32_t base = mSection == kAir ? 1 : mSection == kGround ? 10 : 15;
    const int32_t slot = mFirstShown + mEditedSlot - base;
    const int32_t c = mScroll + mCursor;
    if (list != nullptr && slot >= 0 && slot < count && c >= 0 && c < mCandidateCount) {
      // A true swap: the old trick takes the chosen one's place among the candidates, so the count
      // is unchanged and a second swap can undo it. The list returns to id order at the next
      // rebuild.
      const int32_t old = list[slot];
      list[slot] = mCandidates[c];
      mCandidates[c] = old;
      DebugTrace("Trick editor: bike %d, slot %d: trick %d in place of %d\n", int(mBike), int(slot), int(list[slot]),
                 int(old));
      // The old id is removed before the new one is added, so if both are the same trick it ends
      // up marked as used. Id 0 is ignored by both calls.
      mUsed[UsedSetIndex()].Remove(old);
      mUsed[UsedSetIndex()].Add(list[slot]);
      // The texts are swapped along with the ids, since StepCandidate draws from mCandidateNames
      // and does not look names up again.
      CopyText(mSwapText, mSlotTexts[mEditedSlot]);
      CopyText(mSlotTexts[mEditedSlot], mCandidateNames[c]);
      CopyText(mCandidateNames[c], mSwapText);
      if (mpSlotLabels[mEditedSlot] != nullptr) mpSlotLabels[mEditedSlot]->SetText(mSlotTexts[mEditedSlot]);
      if (mpCandidateLabels[mCursor] != nullptr) mpCandidateLabels[mCursor]->SetText(mCandidateNames[c]);
    }
    Texture(mpSlotBars[mEditedSlot], kBarHighlight);
    SetCandidateHighlight(mCursor, false);
    // Hands the cursor back to the left column. mCursor must be read from mEditedSlot before that
    // is cleared.
    mCursor = mEditedSlot;
    mEditedSlot = -1;
  }
  for (cDSJitter* jitter : mpJitters) {
    if (jitter != nullptr) jitter->SetEnabled(false);
  }
  extras::CueAccept();
  return cDisplayObject::OnAccept(event);
}

// While a slot is edited this drops only that edit, keeping earlier swaps. Otherwise it restores
// all lists first and then asks to leave, passing the bike along with mSecond.
bool cTrickEditorPage::OnBack(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (mEditedSlot >= 0) {
    DebugTrace("Trick editor: the edit of row %d dropped\n", int(mFirstShown + mEditedSlot));
    SetCandidateHighlight(mCursor, false);
    mCursor = mEditedSlot;
    mEditedSlot = -1;
    Texture(mpSlotBars[mCursor], kBarHighlight);
  } else {
    RestoreLists();
    DebugTrace("Trick editor: back; the five lists as they were\n");
    SendRequest(kCodeBack, mBike, mSecond);
  }
  for (cDSJitter* jitter : mpJitters) {
    if (jitter != nullptr) jitter->SetEnabled(false);
  }
  extras::CueCancel();
  return cDisplayObject::OnAccept(event);
}

// Takes presses only; events without a press go to the base class. The same button means different
// things by state, so the editing flag is read once before the switch.
bool cTrickEditorPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  const bool editing = mEditedSlot >= 0;
  switch (event.mAction) {
    case kActionSelect:
      if (editing) return OnAccept(event);
      if (GameDataManager* profiles = GetGameDataManager()) profiles->AutoSave();
      DebugTrace("Trick editor: the chosen tricks kept and saved\n");
      SendRequest(2, 0, 0);
      return true;
    case kActionCancel: return OnBack(event);
    case kActionSquareBlue:  // X
      // While a slot is edited, X is the page's button message 2: the state
      // returns to the map with the swaps made so far kept, unsaved.
      if (editing) {
        DebugTrace("Trick editor: left while editing; the swaps kept, unsaved\n");
        SendRequest(2, 0, 0);
        return true;
      }
      return OnAccept(event);
    case kActionUp:
    case kActionDown: {
      const bool up = event.mAction == kActionUp;
      if (editing) {
        StepCandidate(up);
      } else {
        StepRow(up ? 1 : 0);
        // Uses the position StepRow has just set, and the direction tells it which end of a
        // section was entered.
        SectionAfterStep(up);
      }
      extras::CueNavigate();
      return true;
    }
    case kActionLeft:
    case kActionRight:
      // Switching bikes would empty the candidates under a running edit, so left and right are
      // swallowed until it ends.
      if (!editing) {
        SwitchBike();
        extras::CueNavigate();
      }
      return true;
    default: return cDisplayObject::HandleInput(event);
  }
}

UpdateResult cTrickEditorPage::Update(float dt) {
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(5, extras::TextId("EDIT"), mEditedSlot < 0);
    mpLegend->SetEntry(5, extras::TextId("EDIT"), mCandidateCount > 0);
  }
  // Sets the jitter from mEditedSlot on each update, so OnAccept and OnBack need only change that
  // member. The value -1 matches no line and stops them all.
  for (int32_t i = 0; i < kWindowRows; ++i) {
    if (mpJitters[i] != nullptr) mpJitters[i]->SetEnabled(i == mEditedSlot);
  }
  mbInputReady = 1;
  return cFrontEndPage::Update(dt);
}

void cTrickEditorPage::Render(const cDisplayContext& context) {
  // Update sets legend entries on each pass, so the legend is laid out again before the base class
  // draws.
  if (mpLegend != nullptr) mpLegend->Layout();
  cFrontEndPage::Render(context);
}
