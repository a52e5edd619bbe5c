// The profile select page: the slot row, the profile window and deletion.
#include "frontend/menus/cProfileSelectPage.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "frontend/menus/MenuFrame.h"
#include "frontend/menus/MenuQuestions.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

// Shows the profile slots as a row of icons with a window of details for the selected one, and
// lets the player choose or delete a profile. Input does not redraw anything itself: moving the
// selection or deleting sets mRefresh, and the next Update calls Refresh, which reads the profile
// store again and rewrites icons, texts, head and legend. Choosing a slot makes it the current
// profile and sends a request. The slot chosen is kept in this variable, outside the page, so that
// a page built later starts on it.
int32_t LastProfileSlot = 0;

namespace {

const char* const kHeads[cProfileSelectPage::kRiders] = {"quillo", "heskett", "vellum", "morcar", "jolter", "qz9",
                                                         "quint",  "tobin",   "crash",  "tyq",    "wendel", "kelto",
                                                         "tesk",   "yzo",     "dask",   "devil"};
const cARGB kCaptionColour{0.937f, 0.82f, 0.549f, 1.0f};
const cARGB kValueColour{1.0f, 0.757f, 0.0118f, 1.0f};
constexpr const char* kEmptyIcon = "gui/profile_empty";
constexpr const char* kFullIcon = "gui/profile_full";
constexpr const char* kHeadAtlas = "gui/profile_heads";
constexpr float kFade = 0.5f;  // seconds
constexpr int32_t kLegendDelete = 4;
constexpr uint32_t kLegendFlags = 32;

// A place in layout pixels, converted to screen units when the label is made. The value flag
// selects the colour.
struct LabelPlace {
  float x, y, w, h;
  uint32_t align;
  bool value;
};
// The index is shared with mTexts and mpLabels: 0 name, 1 completion caption, 2 percentage, 3 time
// caption, 4 time played. The captions end at 407 and their values begin at 408.
constexpr LabelPlace kLabels[5] = {{198, 127, 325, 26, 16, true},
                                   {118, 188, 289, 26, 16, false},
                                   {408, 188, 113, 26, 18, true},
                                   {118, 225, 289, 26, 16, false},
                                   {408, 225, 113, 26, 18, true}};

// The buffer must hold at least kTextBytes; longer text is cut and null gives an empty string.
void CopyText(char* out, const char* text) {
  std::snprintf(out, cProfileSelectPage::kTextBytes, "%s", text != nullptr ? text : "");
}

}  // namespace

// Riders count from 1, so rider 1 is the first entry. Rider 0 or one above the range gives null,
// and Refresh then hides the head.
const char* cProfileSelectPage::GetHeadFrame(int32_t rider) {
  return rider >= 1 && rider <= kRiders ? kHeads[rider - 1] : nullptr;
}

void cProfileSelectPage::FormatPlayTime(int32_t seconds, char* out, int32_t capacity) {
  // Hours are neither padded nor limited: 3725 gives 1:02:05 and 360000 gives 100:00:00. A
  // negative time is shown as 0:00:00.
  if (seconds < 0) seconds = 0;
  std::snprintf(out, size_t(capacity), "%d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

int32_t cProfileSelectPage::Completion(int32_t done, int32_t total) {
  // The product is formed in 64 bits, as done x 100 could overflow 32. The division truncates, so
  // 2 of 3 is 66, and a total of 0 gives 0 instead of a division by zero.
  return total > 0 ? int32_t(int64_t(done) * 100 / total) : 0;
}

int32_t cProfileSelectPage::CountTotalObjectives() {
  const GameDataManager* profiles = GetGameDataManager();
  const int32_t levels = profiles != nullptr ? profiles->GetLevelCount() : 0;
  int32_t total = 0;
  for (int32_t level = 0; level < levels; ++level) {
    const LevelInfo* info = GameDataManager::GetLevelInfo(level);
    if (info == nullptr) continue;
    // Two limits: the level's own mission count and the size of the array that holds the missions.
    for (int32_t m = 0; m < info->mMissionCount && m < LevelInfo::kMissionCapacity; ++m) {
      const int32_t count = info->mMissions[m].mTotalNumDeportationObjectives;
      // Zero or negative counts add nothing, so they cannot lower the total.
      if (count > 0) total += count;
    }
  }
  return total;
}

int32_t cProfileSelectPage::CountDoneObjectives(const ProfileRecord& profile) {
  int32_t done = 0;
  for (int32_t level = 0; level < ProfileRecord::kLevelCount; ++level) {
    const LevelInfo* info = GameDataManager::GetLevelInfo(level);
    const int32_t missions = info != nullptr ? info->mMissionCount : 0;
    for (int32_t m = 0; m < missions && m < ProfileRecord::kMissionSlots; ++m) {
      for (const ObjectiveRecord& objective : profile.mLevels[level].mMissions[m].mObjectives) {
        // A negative completion marks an objective as not done; 0.0 already counts as done.
        if (!(objective.mCompletion < 0.0f)) ++done;
      }
    }
  }
  return done;
}

cProfileSelectPage::cProfileSelectPage(const char* pageID, const cRect& rect) : cFrontEndPage(rect, pageID, false) {
  // Makes the first Update fill in the window; up to then the labels have no profile data.
  mRefresh = 1;
  SetBackground("gui/bground_texture2");
  // Counted once here, since the total comes from the level information and not from a profile.
  // Refresh uses it as the divisor of the percentage.
  mTotalObjectives = CountTotalObjectives();
  const int32_t title = MenuStringId("PROFILE_SELECT_TITLE");
  // A negative id means there is no such string, and it must not reach the unsigned cast.
  if (title >= 0) SetTitle(uint32_t(title), 16);

  cRect chain{0.0f, 270.0f, 640.0f, 128.0f};
  PixelRectToScreenRect(&chain, kLayoutWidth, kLayoutHeight);
  mpChain = new (std::nothrow) cDOWidget(chain, "ID_BIKECHAIN", "gui/bike_chain", 5.0f, 1.0f, 1.0f);
  mpWindow = CreateSpriteWidget(96.0f, 80.0f, 447.0f, 197.0f, "ID_PROF_WIN", "gui/profile_window", nullptr);
  mpHead = CreateSpriteWidget(109.0f, 79.0f, 82.0f, 113.0f, "ID_PLAYER_HEADS", kHeadAtlas, "quillo");
  for (int32_t i = 0; i < 5; ++i) {
    cRect place{kLabels[i].x, kLabels[i].y, kLabels[i].w, kLabels[i].h};
    PixelRectToScreenRect(&place, kLayoutWidth, kLayoutHeight);
    cDOLabel* label = new (std::nothrow) cDOLabel(place, "blah", 0.58f, kLabels[i].align);
    mpLabels[i] = label;
    if (label == nullptr) continue;
    if (label->mpTextStrategy != nullptr) {
      // The name takes the value colour as well.
      const cARGB& colour = kLabels[i].value ? kValueColour : kCaptionColour;
      label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour = colour;
    }
    label->SetText(mTexts[i]);
  }
  // The two captions do not depend on the slot, so they are written once; Refresh rewrites just
  // texts 0, 2 and 4.
  CopyText(mTexts[1], MenuString("GAME_COMPLETE"));
  CopyText(mTexts[3], MenuString("TIME_PLAYED"));

  cRect row{180.0f, 245.0f, 280.0f, 176.0f};
  PixelRectToScreenRect(&row, kLayoutWidth, kLayoutHeight);
  mpSlots = new (std::nothrow) cMenuList(0, row, kSlots, 1, 0.0f, 1, 1.0f);
  if (mpSlots != nullptr && mpSlots->Build(kEmptyIcon, kSlots, 0.0f, 128.0f, 64.0f, kSlots)) {
    for (int32_t i = 0; i < kSlots; ++i) mpSlots->SetItemState(i, 1);
    // A remembered slot outside the row falls back to 0.
    mpSlots->SetSelection(LastProfileSlot > 0 && LastProfileSlot < kSlots ? LastProfileSlot : 0);
    mpSlots->mSpacing = 0.6f;
    mpSlots->mSizeGain = 0.7f;
    mpSlots->mShrinking = 1;
  }

  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, MenuStringId("SELECT"), true);
    mpLegend->SetEntry(6, MenuStringId("BACK"), true);
    mpLegend->SetEntry(kLegendDelete, MenuStringId("DELETE"), true);
    mpLegend->SetEntry(0, -1, true);
    // Entry 0 has neither icon nor text to fade in this list, so only the three button entries are
    // given the fade.
    for (int32_t entry : {7, 6, kLegendDelete}) {
      if (cDOWidget* icon = mpLegend->GetEntryIcon(entry)) icon->SetAlphaFade(kFade);
      if (cDOLabel* text = mpLegend->GetEntryText(entry)) text->SetAlphaFade(kFade);
    }
  }

  for (cDisplayObject* child : {static_cast<cDisplayObject*>(mpChain), static_cast<cDisplayObject*>(mpWindow),
                                static_cast<cDisplayObject*>(mpHead)}) {
    if (child == nullptr) continue;
    if (!AddChild(child, 0)) {
      delete child;
      continue;
    }
    // The head stays hidden until Refresh has found a frame for the selected profile's rider.
    child->SetVisible(child != mpHead);
  }
  // Iterates by reference, so a refused label also becomes null in mpLabels, where Refresh tests
  // for it.
  for (cDOLabel*& label : mpLabels) {
    if (label != nullptr && !AddChild(label, 0)) {
      delete label;
      label = nullptr;
    }
  }
  if (mpSlots != nullptr && !AddChild(mpSlots, cDisplayObjectList::kAddWithFocus)) {
    delete mpSlots;
    mpSlots = nullptr;
  }
  if (mpLegend != nullptr && !AddChild(mpLegend, kLegendFlags)) {
    delete mpLegend;
    mpLegend = nullptr;
  }
  mZedOffset = -0.1f;
}

// Without a slot list the page acts as if slot 0 were selected.
int32_t cProfileSelectPage::GetSelectedSlot() const { return mpSlots != nullptr ? mpSlots->GetSelectedIndex() : 0; }

void cProfileSelectPage::Refresh() {
  GameDataManager* profiles = GetGameDataManager();
  const int32_t selected = GetSelectedSlot();
  bool selectedFull = false;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    const ProfileRecord* profile = profiles != nullptr ? profiles->GetProfile(slot) : nullptr;
    const bool full = profile != nullptr && profile->IsInUse();
    if (mpSlots != nullptr) {
      cDOWidget* icon = mpSlots->GetItem(slot);
      // The texture is changed only when the slot has gone from empty to full or back. The
      // comparison needs the old mFull, so the new value is stored after it.
      if (icon != nullptr && icon->mpSprite != nullptr && full != mFull[slot]) {
        icon->mpSprite->SetTextureByName(full ? kFullIcon : kEmptyIcon);
      }
    }
    mFull[slot] = full;
    // Each slot updates its icon, but only the selected one goes on to fill the window.
    if (slot != selected) continue;
    selectedFull = full;
    // Cleared first, so an empty slot or an unknown rider does not keep the head of the slot shown
    // before.
    mpHeadFrame = nullptr;
    if (full) {
      mpHeadFrame = GetHeadFrame(profile->mRider);
      CopyText(mTexts[0], profile->mName);
      std::snprintf(mTexts[2], kTextBytes, "%d%%", int(Completion(CountDoneObjectives(*profile), mTotalObjectives)));
      int32_t seconds = 0;
      for (const LevelProgress& level : profile->mLevels) {
        // Skips clocks that are not finite, not positive or 1.0e9 and above, which keeps the cast
        // within the integer range. Each level is cut to whole seconds before it is added: 59.9
        // and 0.9 make 59.
        if (std::isfinite(level.mClock) && level.mClock > 0.0f && level.mClock < 1.0e9f)
          seconds += int32_t(level.mClock);
      }
      FormatPlayTime(seconds, mTexts[4], kTextBytes);
      // Once a slot: what a loaded save brought back, for the player's log.
      if (mLoggedSlot != slot) {
        // Holds just the last slot logged, so repeated refreshes of one slot write a single line.
        mLoggedSlot = slot;
        DebugPrintf("Profile select: slot %d \"%s\": %s complete, %s played, story at level %u mission %u\n", int(slot),
                    mTexts[0], mTexts[2], mTexts[4], unsigned(profile->mStoryLevel), unsigned(profile->mStoryMission));
      }
    } else {
      CopyText(mTexts[0], MenuString("CREATE_PROFILE"));
      CopyText(mTexts[2], "0%");
      CopyText(mTexts[4], "0");
    }
    if (mpHead != nullptr) {
      if (mpHeadFrame != nullptr && mpHead->mpSprite != nullptr) mpHead->mpSprite->SetAtlasFrame(mpHeadFrame);
      mpHead->SetVisible(mpHeadFrame != nullptr);
    }
  }
  // Comes after the buffers are rewritten, so the labels receive the new texts.
  for (int32_t i = 0; i < 5; ++i) {
    if (mpLabels[i] != nullptr) mpLabels[i]->SetText(mTexts[i]);
  }
  if (mpLegend != nullptr) {
    // The delete entry follows the state of the selected slot, the same condition that HandleInput
    // tests before it asks.
    mpLegend->SetEntry(kLegendDelete, MenuStringId("DELETE"), selectedFull);
    mpLegend->Refresh();
  }
  mRefresh = 0;
}

UpdateResult cProfileSelectPage::Update(float dt) {
  mbInputReady = 1;
  // Runs before the base update, so a change made by input is in place when the children are
  // updated.
  if (mRefresh != 0) Refresh();
  return cFrontEndPage::Update(dt);
}

void cProfileSelectPage::Render(const cDisplayContext& context) {
  cFrontEndPage::Render(context);
  if (mpLegend != nullptr) mpLegend->Layout();
}

bool cProfileSelectPage::HandleInput(const InputEvent& event) {
  if (mbInputReady == 0) return false;
  // This page does not choose the active controller; it ignores those that are not active already.
  if (!ControllerPortManager::Get().IsPortActive(event.mPlayer)) return false;
  // Releases go to the display object's own handler, where the other menu pages consume them.
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  switch (event.mAction) {
    case kActionSelect: OnAccept(event); return true;
    // Sends the back request directly and does not pass through OnBack.
    case kActionCancel: SendMenuRequest(this, 1, GetID()); return true;
    case kActionCircleRed: {
      GameDataManager* profiles = GetGameDataManager();
      ProfileRecord* profile = profiles != nullptr ? profiles->GetProfile(GetSelectedSlot()) : nullptr;
      // An empty slot consumes the button without a question.
      if (profile == nullptr || !profile->IsInUse()) return true;
      if (AskBoxYesNo("PROFILE_DELETE", "YES", "NO", true)) {
        // The name has to be printed before Reset, which clears the record it is read from.
        DebugPrintf("Profile select: slot %d \"%s\" deleted\n", int(GetSelectedSlot()), profile->mName);
        profile->Reset();
        // Forgets the logged slot, so a new profile in the same place is logged again.
        mLoggedSlot = -1;
        mRefresh = 1;
      } else {
        DebugPrintf("Profile select: slot %d kept\n", int(GetSelectedSlot()));
      }
      return true;
    }
    case kActionLeft:
    case kActionRight:
      PlayMenuNavigate();
      if (mpSlots != nullptr) {
        if (event.mAction == kActionLeft) {
          mpSlots->SelectNext();
        } else {
          mpSlots->SelectPrevious();
        }
      }
      // The window still shows the former slot here; the next Update brings it in line.
      mRefresh = 1;
      return true;
    default: return true;
  }
}

// Leaves the ready, port and press tests to HandleInput. An empty slot can be chosen too and
// becomes the current one.
bool cProfileSelectPage::OnAccept(const InputEvent& event) {
  const int32_t slot = GetSelectedSlot();
  DebugPrintf("Profile select: slot %d chosen%s\n", int(slot), mFull[slot] ? "" : " (empty)");
  // The current profile is set before the request goes out, so whoever handles the request already
  // finds the chosen slot.
  if (GameDataManager* profiles = GetGameDataManager()) profiles->SetCurrentProfile(slot);
  LastProfileSlot = slot;
  SendMenuRequest(this, 0, GetID());
  return true;
}

bool cProfileSelectPage::OnBack(const InputEvent& event) { return cFrontEndPage::OnBack(event); }
