// The objectives and briefing panel: the list, the brief, the zooms between
// them and the progress bar.
#include "hud/screens/cHudBriefingPanel.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "hud/frame/Frame.h"

namespace {

// Shows a level's objectives as a scrolling list and opens the selected one as a brief with
// wrapped text and a slideshow. The constructor builds both pages once; afterwards Update
// refreshes the rows and drives a small state machine from list to brief and back, while
// HandleInput starts the transitions by changing mState and triggering a zoom. The list position
// is mTop plus mSelected, and objective data is read afresh from the BriefingSource, which must
// outlive the panel. Opening mutes the sound streams and closing restores them, paired through
// mStreamsPushed.
constexpr float kOrange[4] = {1.0f, 0.463f, 0.008f, 1.0f};
constexpr float kYellow[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kGold[4] = {0.933f, 0.706f, 0.012f, 1.0f};
// Distance in layout pixels from one list row to the next; Build and Refresh both use it, so icons
// resized later stay on their rows.
constexpr float kPitch = 46.0f;
// Indexed by an objective's vehicle number. Entry 0 also serves numbers outside the table, and the
// panel hides the icon for vehicle 0.
constexpr const char* kVehicleFrames[12] = {"any",         "dirt bike",   "mini car",  "ice cream",
                                            "beach buggy", "go kart",     "golf kart", "mini moto",
                                            "trike",       "voviv truck", "mower",     "atv"};
constexpr const char* kBar = "gui/table_bar";
constexpr const char* kBarLit = "gui/table_bar_hilight";
constexpr int32_t kLegendBack = 6;
constexpr int32_t kLegendY = 4;
constexpr int32_t kLegendA = 7;

// Gives -1 without a string table, which Text turns into an empty string.
int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

const char* Text(int32_t id) {
  StringTable* table = GetStringTable();
  return table != nullptr && id >= 0 ? table->GetString(id) : "";
}

// Copies at most size - 1 bytes, never splitting a UTF-8 character.
void CopyCut(char* out, size_t size, const char* text) {
  if (size == 0) return;
  size_t n = 0;
  while (text != nullptr && text[n] != 0 && n < size - 1) ++n;
  // When the cut falls inside a character, n backs up to its lead byte. With size 4 and "ab"
  // followed by a two-byte character, n stops at 3 on the second byte, steps back to 2, and "ab"
  // is copied.
  if (text != nullptr && text[n] != 0)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = 0;
}

// The text with %1 and %2 replaced by the two numbers.
void FormatCount(char* out, size_t size, const char* format, int32_t first, int32_t second) {
  char numbers[2][16];
  std::snprintf(numbers[0], sizeof numbers[0], "%d", int(first));
  std::snprintf(numbers[1], sizeof numbers[1], "%d", int(second));
  char work[512];
  size_t used = 0;
  // The digit after % picks the number, so a translation may put them in either order: "%2/%1"
  // with 3 and 12 gives "12/3". A % followed by anything else is copied as it stands.
  for (const char* p = format; *p != 0 && used < sizeof(work) - 1; ++p) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      for (const char* q = numbers[p[1] - '1']; *q != 0 && used < sizeof(work) - 1; ++q) work[used++] = *q;
      ++p;
      continue;
    }
    work[used++] = *p;
  }
  work[used] = 0;
  CopyCut(out, size, work);
}

cRect Pixels(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, 640.0f, 480.0f);
  return rect;
}

// The parent receives the new widget as a child, and the returned pointer is for later changes.
// Null without memory, so callers test it before use.
cDOWidget* Widget(cDisplayObject* parent, float x, float y, float w, float h, const char* id, const char* texture,
                  const char* frame) {
  cDOWidget* widget = new (std::nothrow) cDOWidget(Pixels(x, y, w, h), id, texture, frame, 1.0f);
  if (widget != nullptr) parent->AddChild(widget, 0);
  return widget;
}

cDOLabel* Label(cDisplayObject* parent, float x, float y, float w, float h, const char* id, float size,
                const float colour[4]) {
  cDOLabel* label = new (std::nothrow) cDOLabel(Pixels(x, y, w, h), id, size, 0);
  if (label == nullptr) return nullptr;
  // The text strategy is set up before the label joins its parent. Both colours get the same
  // value, so the text has no gradient.
  if (cDSText* text = label->mpTextStrategy) {
    text->mLayout = 0x10;
    text->SetTextSize(size);
    text->SetFontRegister(1);
    text->mTopColour = text->mBottomColour = cARGB(colour[0], colour[1], colour[2], colour[3]);
  }
  parent->AddChild(label, 0);
  return label;
}

void Paint(cDOLabel* label, const float colour[4]) {
  if (label != nullptr && label->mpTextStrategy != nullptr)
    label->mpTextStrategy->mTopColour = label->mpTextStrategy->mBottomColour =
        cARGB(colour[0], colour[1], colour[2], colour[3]);
}

void Size(cDOLabel* label, float size) {
  if (label != nullptr && label->mpTextStrategy != nullptr) label->mpTextStrategy->SetTextSize(size);
}

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

const char* VehicleFrame(int32_t vehicle) {
  return vehicle >= 0 && vehicle < 12 ? kVehicleFrames[vehicle] : kVehicleFrames[0];
}

void SetFrame(cDOWidget* widget, const char* frame) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->SetAtlasFrame(frame);
}

void SetTexture(cDOWidget* widget, const char* name) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->SetTextureByName(name);
}

}  // namespace

// mpSource has to be set before Build runs, as Build asks it for the mission type and the
// objective count.
cHudBriefingPanel::cHudBriefingPanel(const cRect& rect, const char* id, BriefingSource* source)
    : cFrontEndPage(rect, id, false), mpSource(source) {
  Build();
}

// Restores the streams when the panel is deleted while still open. The legend and the line buffer
// are not children of the page, so they are deleted by hand.
cHudBriefingPanel::~cHudBriefingPanel() {
  if (mStreamsPushed != 0) ModalRestoreStreams();
  delete mpLegend;
  delete[] mpLines;
}

// The upper limit keeps objective indices inside mRowTexts, and a negative count is taken as 0.
// Without a source the count is 0, which lets Objective use mpSource without a test of its own.
int32_t cHudBriefingPanel::Count() const {
  const int32_t n = mpSource != nullptr ? mpSource->GetObjectiveCount() : 0;
  return n < 0 ? 0 : n > kMaxObjectives ? kMaxObjectives : n;
}

// The record is reset first, so a caller that ignores a false result reads defaults and not the
// previous objective.
bool cHudBriefingPanel::Objective(int32_t index, BriefingObjective* out) const {
  *out = BriefingObjective();
  return index >= 0 && index < Count() && mpSource->GetObjective(index, out);
}

void cHudBriefingPanel::Build() {
  // With no active port the mask opens to every port, so that the panel can still be operated.
  SetInputMask(ModalActivePortMask() != 0 ? ModalActivePortMask() : 0xFFFFFFFFu);
  if (cTextRenderer* r = GetTextRenderer()) r->mpFont = r->GetFontRegister(0);
  SetBackground("GUI/gen_tint");
  if (mpBackground != nullptr) mpBackground->mColour.a = 0.9f;
  const bool rush = mpSource != nullptr && mpSource->GetMissionType() == kMissionTypeRush;
  const int32_t title = StringId(rush ? "PAUSE_DEVILRUSH" : "PAUSE_DEPORTATION");
  if (title >= 0) SetTitle(uint32_t(title), 2);

  mpListPage = new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_LISTPAGE");
  mpBriefPage = new (std::nothrow) cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_BRIEFPAGE");
  // If either page is missing both are dropped and nothing more is built. Refresh, Relist and
  // MoveSelection work on null row widgets for this reason.
  if (mpListPage == nullptr || mpBriefPage == nullptr) {
    delete mpListPage;
    delete mpBriefPage;
    mpListPage = mpBriefPage = nullptr;
    return;
  }
  Widget(mpListPage, 61, 101, 523, 281, "ID_WIN_FIL0", "gui/deportation_window_fill", nullptr);
  // The rows are fixed widgets, 46 pixels apart: row 0 has its bar at y 128, row 4 at 312.
  // Scrolling changes which objective a row shows and leaves the widgets where they are.
  for (int32_t i = 0; i < kRows; ++i) {
    const float y = kPitch * float(i);
    mpBars[i] = Widget(mpListPage, 61, 128 + y, 524, 30, "ID_OBJECTIVES_BAR", i == 0 ? kBarLit : kBar, nullptr);
    mpRowLabels[i] = Label(mpListPage, 101, 131 + y, 413, 24, "ID_COBJECTIVES_TEXT", 0.5f, kYellow);
    mpTicks[i] = Widget(mpListPage, 72, 131 + y, 25, 27, "ID_ICON", "gui/deportation_icons", "yellow cross");
    mpVehicles[i] = Widget(mpListPage, 506, 121 + y, 57, 46, "ID_VEH_ICONS", "gui/mini_vehicle_icons", "any");
    if (mpRowLabels[i] != nullptr) mpRowLabels[i]->SetText(mRowTexts[i]);
  }
  mpUpArrow = Widget(mpListPage, 322, 113, 16, 16, "ID_DEP_UPARROW", "gui/fe_arrow", nullptr);
  mpDownArrow = Widget(mpListPage, 322, 341, 16, 16, "ID_DEP_DOWNARROW", "gui/fe_arrow", nullptr);
  // One arrow picture serves both directions: the rotations are three quarters and one quarter of
  // a turn in radians, half a turn apart.
  if (mpUpArrow != nullptr && mpUpArrow->mpSprite != nullptr) mpUpArrow->mpSprite->mRotation = 4.712389f;
  if (mpDownArrow != nullptr && mpDownArrow->mpSprite != nullptr) mpDownArrow->mpSprite->mRotation = 1.5707964f;
  Widget(mpListPage, 50, 93, 542, 302, "ID_WIN_FIL1", "gui/deportation_window", nullptr);
  mpProgress[0] = Widget(mpListPage, 117, 379, 420, 11, "pointless_id", "gui/progress_bar", "back");
  // The two fills start at half of the 420-pixel bar each, 112 + 210 = 322; Refresh gives them
  // their real widths.
  mpProgress[1] = Widget(mpListPage, 112, 381, 210, 11, "pointless_id", "gui/progress_bar", "orange bar");
  mpProgress[2] = Widget(mpListPage, 322, 381, 210, 11, "pointless_id", "gui/progress_bar", "red bar");
  mpProgress[3] = Widget(mpListPage, 75, 355, 495, 47, "pointless_id", "gui/progress_bar", "frame");
  mpProgressLabel = Label(mpListPage, 89, 357, 462, 17, "ID__", 0.5f, kYellow);
  if (mpProgressLabel != nullptr) {
    mpProgressLabel->mpTextStrategy->mLayout = 0x11;
    mpProgressLabel->SetText(mProgressText);
  }
  // The fraction is worked out once, here, and Refresh reuses it. With 6 required out of 10 it is
  // 0.6.
  const int32_t n = Count();
  const int32_t required = mpSource != nullptr ? mpSource->GetRequiredCount() : 0;
  // Mended: no objectives would divide by 0.
  mRequiredFraction = n > 0 ? float(required) / float(n) : 0.0f;

  Widget(mpBriefPage, 61, 101, 523, 281, "ID_BRIEF0", "gui/deportation_window_fill", nullptr);
  mpSlideshow = Widget(mpBriefPage, 326, 172, 256, 211, "ID_SLIDESSHOW", "gui/slideshow_placeholder1", nullptr);
  Widget(mpBriefPage, 318, 162, 263, 221, "ID_", "gui/sub_window", nullptr);
  Widget(mpBriefPage, 50, 93, 542, 302, "ID_BRIEF1", "gui/deportation_window", nullptr);
  mpBriefTitle = Label(mpBriefPage, 71, 125, 445, 24, "ID_meh", 0.75f, kOrange);
  mpBriefVehicle = Widget(mpBriefPage, 511, 114, 57, 46, "ID_VEH_ICONS", "gui/mini_vehicle_icons", "dirt bike");
  cDOWidget* up = Widget(mpBriefPage, 181, 153, 16, 16, "ID_DEP_UPARROW1", "gui/fe_arrow", nullptr);
  cDOWidget* down = Widget(mpBriefPage, 181, 354, 16, 16, "ID_DEP_DOWNARROW1", "gui/fe_arrow", nullptr);
  if (up != nullptr && up->mpSprite != nullptr) up->mpSprite->mRotation = 4.712389f;
  if (down != nullptr && down->mpSprite != nullptr) down->mpSprite->mRotation = 1.5707964f;
  const cRect briefRect = Pixels(75, 160, 240, 40);
  // WrapText breaks lines against this width, so it has to be the width of the list that shows
  // them.
  mWrapWidth = briefRect.w;
  mpBriefList = new (std::nothrow) cPlainMenuList(0, briefRect, 8, 0, 0.05f, 1);
  if (mpBriefList != nullptr) {
    mpBriefList->SetID("ID_SCROLLING_PIC");
    mpBriefList->Build("Init\\White", mLineCount, 0.0f, 128.0f, 128.0f, 8);
    mpBriefList->mOpaqueSprite = 1;
    mpBriefList->SetOtherItemColours(kGold[0], kGold[1], kGold[2], kGold[3], kGold[0], kGold[1], kGold[2], kGold[3]);
    mpBriefPage->AddChild(mpBriefList, 0);
  }
  mpListZoom = new (std::nothrow) cDSZoomTransition(0.25f, 1.0f, 0.0f, 0);
  // A strategy the page accepts is the page's to keep; a refused one is deleted here and its
  // pointer cleared, and Update then treats that zoom as finished.
  if (mpListZoom != nullptr && !mpListPage->AddStrategy(mpListZoom, kStrategyAtFront)) {
    delete mpListZoom;
    mpListZoom = nullptr;
  }
  mpBriefZoom = new (std::nothrow) cDSZoomTransition(0.25f, 0.0f, 1.0f, 0);
  if (mpBriefZoom != nullptr && !mpBriefPage->AddStrategy(mpBriefZoom, kStrategyAtFront)) {
    delete mpBriefZoom;
    mpBriefZoom = nullptr;
  }
  mpBriefPage->SetVisible(false);
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(kLegendBack, StringId("BACK"), true);
    mpLegend->SetEntry(kLegendY, StringId("RESTART_OBJECTIVE"), true);
    mpLegend->SetEntry(kLegendA, StringId("OBJECTIVES"), true);
    mpLegend->SetEntry(0, -1, true);
  }
  AddChild(mpListPage, 0);
  AddChild(mpBriefPage, 0);
  Widget(this, 43, 14, 128, 128, "ID_BLAH", "gui/devil_icon", nullptr);
  mZedOffset = -1.0f;
  Relist();
}

// The brief has one title for both mission types; the list's title depends on the type.
void cHudBriefingPanel::SetTitleFor(bool brief) {
  const bool rush = mpSource != nullptr && mpSource->GetMissionType() == kMissionTypeRush;
  const char* name = brief ? "PAUSE_OBJECTIVES" : rush ? "PAUSE_DEVILRUSH" : "PAUSE_DEPORTATION";
  if (mpTitleText != nullptr) mpTitleText->SetText(BoxString(name));
}

bool cHudBriefingPanel::CanRestart(const BriefingObjective& o) const {
  // The order of the tests matters: the mission id is known to be zero or more before it is used
  // as a flag index. A start point of 0 rules out a restart.
  return mpSource != nullptr && !mpSource->IsMissionRunning() && o.mMissionId >= 0 &&
         mpSource->GetProgressFlagB(o.mMissionId) && o.mStartPoint != 0;
}

// Runs on every Update. The first pass covers all objectives to copy their texts and count the
// finished ones; the second fills the visible rows from those texts.
void cHudBriefingPanel::Refresh() {
  const int32_t n = Count();
  int32_t done = 0;
  BriefingObjective o;
  for (int32_t i = 0; i < n; ++i) {
    Objective(i, &o);
    CopyCut(mRowTexts[i], kRowBytes, o.mSecret && !o.mDone ? BoxString("DEP_SECRET") : Text(o.mShortText));
    if (o.mDone) ++done;
  }
  const float doneFraction = n > 0 ? float(done) / float(n) : 0.0f;
  for (int32_t r = 0; r < kRows; ++r) {
    const int32_t index = mTop + r;
    // Mended: rows past the last objective stay empty.
    if (index >= n) {
      if (mpRowLabels[r] != nullptr) mpRowLabels[r]->SetText("");
      Show(mpTicks[r], false);
      Show(mpVehicles[r], false);
      // Past this point the row has an objective. Whether its vehicle icon is visible is left to
      // Relist, which is why Relist must run when mTop changes.
      continue;
    }
    Objective(index, &o);
    const bool selected = r == mSelected;
    SetFrame(mpTicks[r],
             selected ? (o.mDone ? "orange tick" : "orange cross") : (o.mDone ? "yellow tick" : "yellow cross"));
    Paint(mpRowLabels[r], selected ? kOrange : kYellow);
    cRect rect = Pixels(506, 121 + kPitch * float(r), 57, 46);
    if (selected && o.mVehicle != 0) {
      // The step climbs from 0 to 10 and falls back, one step per Update whatever dt is, so a full
      // pulse takes 20 updates. It stands still while the selected objective has no vehicle.
      if (mPulseFalling == 0) {
        if (++mPulseStep >= 10) mPulseFalling = 1;
      } else if (--mPulseStep <= 0) {
        mPulseFalling = 0;
      }
      // The icon shrinks about its centre. At step 5 f is 0.1, so a width of 57 becomes 45.6 and x
      // moves in by 5.7. The position must change before the size, as it uses the full width.
      const float f = float(mPulseStep) * 0.1f * 0.2f;
      rect.x += rect.w * f;
      rect.y += rect.h * f;
      rect.w -= 2.0f * rect.w * f;
      rect.h -= 2.0f * rect.h * f;
    }
    // Done for unselected rows too, which returns an icon to full size when the selection leaves
    // it.
    if (mpVehicles[r] != nullptr) mpVehicles[r]->SetRect(rect);
    if (mpRowLabels[r] != nullptr) mpRowLabels[r]->SetText(mRowTexts[index]);
    Show(mpRowLabels[r], true);
    Show(mpTicks[r], true);
  }
  FormatCount(mProgressText, kProgressBytes, BoxString("DEP_TASKS_COMPLETE"), done, n);
  // Below the required share one fill shows what is done. From there on the first fill stops at
  // the required mark and the second shows the surplus: with 0.5 required and 0.75 done, 210
  // pixels and then 105 pixels starting at 323.
  const float required = mRequiredFraction;
  if (n == 0) {
    Show(mpProgress[1], false);
    Show(mpProgress[2], false);
  } else if (required > doneFraction) {
    if (mpProgress[1] != nullptr) mpProgress[1]->SetRect(Pixels(112, 381, 420.0f * doneFraction, 11));
    Show(mpProgress[1], true);
    Show(mpProgress[2], false);
  } else {
    if (mpProgress[1] != nullptr) mpProgress[1]->SetRect(Pixels(112, 381, 420.0f * required, 11));
    if (mpProgress[2] != nullptr)
      mpProgress[2]->SetRect(Pixels(113 + 420.0f * required, 381, 420.0f * (doneFraction - required), 11));
    Show(mpProgress[1], true);
    Show(mpProgress[2], true);
  }
}

// Brings the rows in line with mTop. The texts come from mRowTexts, which Refresh fills, and the
// vehicle icons are switched here. The record is read only for a row that has an objective.
void cHudBriefingPanel::Relist() {
  const int32_t n = Count();
  BriefingObjective o;
  for (int32_t r = 0; r < kRows; ++r) {
    const int32_t index = mTop + r;
    const bool present = index < n && Objective(index, &o);
    if (mpRowLabels[r] != nullptr) mpRowLabels[r]->SetText(present ? mRowTexts[index] : "");
    Show(mpVehicles[r], present && o.mVehicle != 0);
    if (present && o.mVehicle != 0) SetFrame(mpVehicles[r], VehicleFrame(o.mVehicle));
  }
}

void cHudBriefingPanel::UpdateLegend() {
  if (mpLegend == nullptr) return;
  BriefingObjective o;
  const bool any = Objective(GetSelected(), &o);
  mpLegend->SetEntry(kLegendY, StringId("RESTART_OBJECTIVE"), any && CanRestart(o));
  // The brief of a secret objective is not offered, matching the refusal in HandleInput, which
  // holds even once the objective is done.
  mpLegend->SetEntry(kLegendA, StringId("OBJECTIVES"), any && !o.mSecret);
}

void cHudBriefingPanel::MoveSelection(bool up) {
  const int32_t n = Count();
  // The newly selected icon starts its pulse at full size.
  mPulseStep = 0;
  mPulseFalling = 0;
  if (n == 0) return;
  if (!up) {
    // Moving down from the last objective wraps to the first; otherwise the row index may run one
    // past the window and is corrected below.
    if (mTop + mSelected + 1 < n) {
      ++mSelected;
    } else {
      mSelected = mTop = 0;
      Relist();
    }
    // Past the bottom row the window scrolls instead: with eight objectives, down from top 0 and
    // row 4 gives top 1 and row 4.
    if (mSelected > kRows - 1) {
      mSelected = kRows - 1;
      ++mTop;
      Relist();
    }
  } else {
    if (mTop + mSelected - 1 >= 0) {
      --mSelected;
    } else {
      // n marks a wrap from the first objective to the last, as a real row index is at most n - 1.
      // With eight objectives and five rows it becomes top 3 and row 4.
      mSelected = n;
    }
    if (mSelected < 0) {
      mSelected = 0;
      --mTop;
      Relist();
    }
    if (mSelected == n) {
      // Mended: with fewer than five objectives the last is not row 4.
      mTop = n - kRows > 0 ? n - kRows : 0;
      mSelected = n - 1 - mTop;
      Relist();
    }
  }
  for (int32_t r = 0; r < kRows; ++r) SetTexture(mpBars[r], r == mSelected ? kBarLit : kBar);
  UpdateLegend();
}

void cHudBriefingPanel::SlideName(char* out, int32_t size) const {
  BriefingObjective o;
  Objective(GetSelected(), &o);
  const bool rush = mpSource != nullptr && mpSource->GetMissionType() == kMissionTypeRush;
  const int32_t level = mpSource != nullptr ? mpSource->GetLevelIndex() : 0;
  // Slide numbers in the name start at 1 while mSlideIndex starts at 0: level 3, image 5, index 0
  // gives "gui\brief\brief_03_05_01".
  std::snprintf(out, size_t(size), "gui\\brief\\%s_%02d_%02d_%02d", rush ? "rush" : "brief", int(level),
                int(o.mImageId), int(mSlideIndex + 1));
}

void cHudBriefingPanel::LoadSlide() {
  SlideName(mSlideName, int32_t(sizeof mSlideName));
  SetTexture(mpSlideshow, mSlideName);
}

// Splits the text into mpLines and returns how many lines were filled, 0 when there is nothing to
// show. It measures a growing line one character at a time and breaks where the width is reached,
// at the last space if there is one. The buffer is made on first use and kept for later briefs.
int32_t cHudBriefingPanel::WrapText(const char* text) {
  if (text == nullptr || text[0] == 0 || mWrapWidth <= 0.0f) return 0;
  if (mpLines == nullptr) mpLines = new (std::nothrow) Line[kBriefLines];
  if (mpLines == nullptr) return 0;
  cTextRenderer* r = GetTextRenderer();
  // Measuring uses the renderer's current font and scale, so both are set first, to the size the
  // list items are given.
  if (r != nullptr) {
    r->mpFont = r->GetFontRegister(0);
    r->mXScale = r->mYScale = mBriefTextSize;
  }
  int32_t count = 0;
  const char* p = text;
  while (*p != 0) {
    // Mended: a brief keeps at most kBriefLines lines.
    if (count >= kBriefLines) break;
    char line[kLineBytes];
    int32_t bytes = 0;
    int32_t lastBreak = -1;
    const char* afterBreak = nullptr;
    bool lineFeed = false;
    bool full = false;
    while (*p != 0) {
      int32_t take = 1;
      const unsigned char c = static_cast<unsigned char>(*p);
      // The lead byte tells how many bytes the character has, so that a line is not cut inside
      // one. A sequence cut short by the end of the text is limited to the bytes that are there.
      if (c >= 0xC0) take = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      for (int32_t i = 1; i < take; ++i)
        if (p[i] == 0) take = i;
      if (bytes + take > kLineBytes - 1) {
        full = true;
        break;
      }
      std::memcpy(line + bytes, p, size_t(take));
      bytes += take;
      p += take;
      line[bytes] = 0;
      if (c == '\n') {
        lineFeed = true;
        lastBreak = bytes;
        afterBreak = p;
        break;
      }
      if (c == ' ') {
        lastBreak = bytes;
        afterBreak = p;
      }
      cTextRenderer::Bounds bounds;
      // Without a renderer the width counts as 0, and lines then end at line feeds or when the
      // line buffer is full.
      const float width = r != nullptr && r->MeasureText(line, &bounds) ? bounds.mWidth : 0.0f;
      if (width >= mWrapWidth) break;
    }
    if (full) {
      // The character that found no room has not been taken, so p needs no step back. With a space
      // in the line the cut moves there, and p returns to the word after it.
      if (lastBreak > 0) {
        bytes = lastBreak - 1;
        p = afterBreak;
      }
    } else if (*p != 0) {
      const char last = line[bytes - 1];
      // A space or line feed at the break is dropped from the line and stays consumed, so the next
      // line begins with the following character.
      if (last == ' ' || last == '\n') {
        --bytes;
      } else {
        // The character that did not fit goes back (all its bytes).
        int32_t back = 1;
        while (back < bytes && (static_cast<unsigned char>(line[bytes - back]) & 0xC0) == 0x80) ++back;
        bytes -= back;
        p -= back;
        // The unfinished word moves to the next line. If "red cars" overflows at the r, the line
        // holds "red car" with lastBreak 4; it is cut to 3 bytes, "red", and p goes back to
        // "cars".
        if (lastBreak > 0 && lastBreak <= bytes) {
          bytes = lastBreak - 1;
          p = afterBreak;
        }
      }
    }
    if (bytes < 0) bytes = 0;
    line[bytes] = 0;
    // No bytes without a line feed can mean that not even one character fits, and p would then
    // stay where it is for ever, so the wrap gives up with no lines. An empty line made by a line
    // feed is kept.
    if (bytes == 0 && !lineFeed) return 0;
    std::memcpy(mpLines[count], line, size_t(bytes) + 1);
    ++count;
  }
  return count;
}

// Clearing mOpen makes HandleInput and OnBack refuse from here on. The page's visibility is not
// changed here.
void cHudBriefingPanel::StopFades() {
  if (mpListZoom != nullptr) mpListZoom->mEnabled = 0;
  if (mpBriefZoom != nullptr) mpBriefZoom->mEnabled = 0;
  if (mpBackground != nullptr) mpBackground->mEnabled = 0;
  mOpen = 0;
}

void cHudBriefingPanel::OnBecomeVisible() {
  cFrontEndPage::OnBecomeVisible();
  if (DisplayManager* manager = DisplayManager::Get()) manager->BringToFront(this);
  if (mpBackground != nullptr) mpBackground->mEnabled = 1;
  if (mpListZoom != nullptr) {
    mpListZoom->SetParams(0.25f, 1.0f, 0.0f, 0);
    mpListZoom->mEnabled = 1;
  }
  if (mpBriefZoom != nullptr) mpBriefZoom->mEnabled = 1;
  SetTitleFor(false);
  Show(mpListPage, true);
  Show(mpBriefPage, false);
  mState = kList;
  ModalStopVibration(-1);
  // The flag allows one mute per opening, even if this runs again before the panel closes;
  // OnBecomeInvisible or the destructor undoes it once.
  if (mStreamsPushed == 0) {
    ModalMuteStreams();
    mStreamsPushed = 1;
  }
  if (Hud* hud = GetViewportHud(0)) hud->HideAll(false);
  DebugPrintf("Briefing panel: shown over the level\n");
  mRunningSelected = 0;
  // With a mission running the cursor starts on its objective. The search walks down from the top
  // with MoveSelection, so scrolling and row pictures follow along; the step limit ends it when no
  // objective matches.
  if (mpSource != nullptr && mpSource->IsMissionRunning()) {
    mTop = mSelected = 0;
    Relist();
    BriefingObjective o;
    for (int32_t i = 0; i < 22; ++i) {
      if (Objective(GetSelected(), &o) && o.mMissionId == mpSource->GetRunningMissionId()) {
        mRunningSelected = 1;
        break;
      }
      MoveSelection(false);
    }
  }
  if (cDisplayObjectList* siblings = GetParentList()) siblings->SetFocus(this, 0);
  mOpen = 1;
  // The first cancel press after opening does not close the panel; HandleInput clears this flag
  // and passes the event on.
  mSwallowCancel = 1;
  UpdateLegend();
}

void cHudBriefingPanel::OnBecomeInvisible() {
  cFrontEndPage::OnBecomeInvisible();
  ModalResetReplay();
  if (Hud* hud = GetViewportHud(0)) hud->ShowAll(false);
  // Every opening's push is popped once, however the panel was closed.
  if (mStreamsPushed != 0) {
    ModalRestoreStreams();
    mStreamsPushed = 0;
  }
  mOpen = 0;
}

bool cHudBriefingPanel::OnBack(const InputEvent& event) {
  // A second back on a closed panel is refused, so the level is not resumed twice.
  if (mOpen == 0) return false;
  if (mpSource != nullptr) mpSource->Resume();
  if (mpListZoom != nullptr) mpListZoom->mEnabled = 0;
  if (mpBriefZoom != nullptr) mpBriefZoom->mEnabled = 0;
  if (mpBackground != nullptr) mpBackground->mEnabled = 0;
  mState = kList;
  SetVisible(false);
  PlayModalCue(ModalCue::kCancel);
  return cFrontEndPage::OnBack(event);
}

void cHudBriefingPanel::Render(const cDisplayContext& context) {
  // The level's tasks have been seen: the HUD's task reminder stops for it.
  const int32_t level = GetGameSetup().mLevel;
  GameDataManager* data = GetGameDataManager();
  ProfileRecord* profile = data != nullptr ? data->GetCurrentProfile() : nullptr;
  // The level is checked against the record's array, because it is used directly as the index.
  if (profile != nullptr && level >= 0 && level < ProfileRecord::kLevelCount) profile->mTaskReminderSeen[level] = 1;
  if (mpLegend != nullptr) mpLegend->Refresh();
  cFrontEndPage::Render(context);
}

UpdateResult cHudBriefingPanel::Update(float dt) {
  Refresh();
  // A zoom that could not be made counts as finished, so the transitions still run through to the
  // next page.
  const float listProgress = mpListZoom != nullptr ? mpListZoom->mProgress : 1.0f;
  const float briefProgress = mpBriefZoom != nullptr ? mpBriefZoom->mProgress : 1.0f;
  // Text sizes are set by hand to follow the zooms. Full size is 0.5 for rows and brief lines and
  // 0.75 for the brief's title; halfway through, a row's text is at 0.25.
  auto rowSize = [this](float size) {
    for (cDOLabel* label : mpRowLabels) Size(label, size);
    Size(mpProgressLabel, size);
  };
  auto briefSize = [this](float progress) {
    if (mpBriefList != nullptr)
      for (int32_t i = 0; i < mpBriefList->mItemCount; ++i)
        if (cDOWidget* item = mpBriefList->GetItem(i))
          if (cDSText* caption = item->GetCaption()) caption->SetTextSize(progress * 0.5f);
    Size(mpBriefTitle, progress * 0.75f);
  };
  switch (mState) {
    case kListOut:
      rowSize((1.0f - listProgress) * 0.5f);
      // The brief's zoom starts after the list has gone, so the two pages are not shown together.
      if (listProgress >= 1.0f) {
        Show(mpListPage, false);
        if (mpBriefZoom != nullptr) {
          mpBriefZoom->SetParams(0.25f, 0.0f, 1.0f, 0);
          mpBriefZoom->mTriggered = 1;
        }
        Show(mpBriefPage, true);
        mState = kBriefIn;
        // Sized in the same step that shows the page; otherwise its text would keep its old size
        // until the next Update.
        briefSize(mpBriefZoom != nullptr ? mpBriefZoom->mProgress : 1.0f);
      }
      break;
    case kBriefIn:
      briefSize(briefProgress);
      if (briefProgress >= 1.0f) {
        mState = kBrief;
        SetTitleFor(true);
      }
      break;
    case kBrief: {
      mSlideTimer += dt;
      if (mSlideTimer >= kSlideSeconds) {
        BriefingObjective o;
        Objective(GetSelected(), &o);
        // At least one picture is assumed, which keeps the remainders below from dividing by 0.
        const int32_t pictures = o.mImageCount > 0 ? o.mImageCount : 1;
        // An objective without a mission cycles through its pictures: with three, 0, 1, 2, 0. Once
        // flag C is set the first picture is left out: 1, 2, 1. With a mission and no flag the
        // index stays and the same slide is loaded again.
        if (o.mMissionId < 0) {
          mSlideIndex = (mSlideIndex + 1) % pictures;
        } else if (mpSource != nullptr && mpSource->GetProgressFlagC(o.mMissionId)) {
          mSlideIndex = (mSlideIndex + 1) % pictures;
          if (mSlideIndex == 0) mSlideIndex = 1;
        }
        LoadSlide();
        mSlideTimer = 0.0f;
      }
      break;
    }
    case kBriefOut:
      // Leaving the brief mirrors entering it: the text shrinks as the progress grows, and the
      // list's zoom is triggered when the brief is done.
      briefSize(1.0f - briefProgress);
      if (briefProgress >= 1.0f) {
        Show(mpBriefPage, false);
        if (mpListZoom != nullptr) {
          mpListZoom->SetParams(0.25f, 0.0f, 1.0f, 0);
          mpListZoom->mTriggered = 1;
        }
        Show(mpListPage, true);
        mState = kListIn;
        rowSize(mpListZoom != nullptr ? mpListZoom->mProgress * 0.5f : 0.5f);
      }
      break;
    case kListIn:
      rowSize(listProgress * 0.5f);
      if (listProgress >= 1.0f) {
        mState = kList;
        SetTitleFor(false);
      }
      break;
    default: break;
  }
  if (mpLegend != nullptr) {
    BriefingObjective o;
    const bool any = Objective(GetSelected(), &o);
    // Checked on every Update, since the mission can end while the panel is open; the entry then
    // returns to the restart text.
    if (mRunningSelected != 0 && mpSource != nullptr && mpSource->IsMissionRunning()) {
      mpLegend->SetEntry(kLegendY, StringId("DEP_QUIT_MISSION"), true);
    } else {
      mpLegend->SetEntry(kLegendY, StringId("RESTART_OBJECTIVE"), any && CanRestart(o));
    }
  }
  return cDisplayObject::Update(dt);
}

bool cHudBriefingPanel::HandleInput(const InputEvent& event) {
  if (mOpen == 0) return false;
  // Releases are left to the base page; the actions below answer presses.
  if (event.mPressed == 0) return cFrontEndPage::HandleInput(event);
  BriefingObjective o;
  const bool any = Objective(GetSelected(), &o);
  switch (event.mAction) {
    case kActionSelect: {
      // A brief opens from the resting list only, so a press during a zoom cannot start a second
      // transition.
      if (mState != kList || !any || o.mSecret) return cFrontEndPage::HandleInput(event);
      mState = kListOut;
      DebugTrace("Briefing panel: objective %d's brief (vehicle %d, mission %d)\n", int(GetSelected()), int(o.mVehicle),
                 int(o.mMissionId));
      if (mpBriefTitle != nullptr) mpBriefTitle->SetText(Text(o.mShortText));
      Show(mpBriefVehicle, o.mVehicle != 0);
      if (o.mVehicle != 0) SetFrame(mpBriefVehicle, VehicleFrame(o.mVehicle));
      // Flag C picks the objective's second long text and, further down, starts the slideshow at
      // its second picture.
      const bool flagC = o.mMissionId >= 0 && mpSource != nullptr && mpSource->GetProgressFlagC(o.mMissionId);
      CopyCut(mBriefText, kBriefBytes, Text(flagC ? o.mLongText2 : o.mLongText));
      const int32_t n = o.mSubTasks;
      // The done count is kept within 0 to n, so the line cannot claim more finished tasks than
      // there are.
      const int32_t k = o.mSubTasksDone < 0 ? 0 : o.mSubTasksDone > n ? n : o.mSubTasksDone;
      if (n > 1) {
        // The leading space separates the count from the brief's text. FormatCount writes after
        // it, with one byte less to use.
        char count[128] = " ";
        FormatCount(count + 1, sizeof(count) - 1, BoxString("DEP_TASKS_COMPLETE"), k, n);
        const size_t used = std::strlen(mBriefText);
        // Appends in place; the size passed is what remains of the buffer, so a long brief
        // shortens the count and does not overrun.
        CopyCut(mBriefText + used, kBriefBytes - used, count);
      }
      // Wrapping has to come before BuildAt, which is given the line count. The loop then reads
      // mpLines up to that count, and a failed wrap gives 0 and no items.
      mLineCount = WrapText(mBriefText);
      if (mpBriefList != nullptr) {
        mpBriefList->BuildAt("Init\\White", mLineCount, 0.0f, 128.0f, 128.0f, 8);
        for (int32_t i = 0; i < mLineCount; ++i) {
          mpBriefList->SetItem(mpLines[i], i, mBriefTextSize);
          mpBriefList->SetItemState(i, 1);
        }
      }
      if (mpListZoom != nullptr) {
        mpListZoom->SetParams(0.25f, 1.0f, 0.0f, 0);
        mpListZoom->mTriggered = 1;
      }
      mSlideIndex = flagC ? 1 : 0;
      mSlideTimer = 0.0f;
      LoadSlide();
      if (mpLegend != nullptr) mpLegend->SetEntry(kLegendA, StringId("OBJECTIVES"), false);
      return cFrontEndPage::HandleInput(event);
    }
    case kActionCancel:
      if (mSwallowCancel != 0) {
        mSwallowCancel = 0;
        return cFrontEndPage::HandleInput(event);
      }
      // Cancel closes the panel from the resting list and returns to the list from a resting
      // brief. During a zoom it changes no state and goes to the base page.
      if (mState == kList) return OnBack(event);
      if (mState == kBrief) {
        mState = kBriefOut;
        if (mpBriefZoom != nullptr) {
          mpBriefZoom->SetParams(0.25f, 1.0f, 0.0f, 0);
          mpBriefZoom->mTriggered = 1;
        }
        if (mpLegend != nullptr) mpLegend->SetEntry(kLegendA, StringId("OBJECTIVES"), true);
      }
      return cFrontEndPage::HandleInput(event);
    case kActionCircleRed:
      // With the cursor on the running mission's objective this button quits the mission;
      // otherwise it restarts the objective if CanRestart allows. Neither depends on mState, so
      // both work from the brief too.
      if (mRunningSelected != 0 && mpSource != nullptr && mpSource->IsMissionRunning()) {
        mpSource->QuitRunningMission();
        return OnBack(event);
      }
      if (any && CanRestart(o)) {
        // The panel closes and the level resumes before the restart is asked for. The record is a
        // local copy, so it is still valid after closing.
        OnBack(event);
        mpSource->RestartObjective(o);
      }
      return true;
    case kActionUp:
    case kActionDown:
      if (mState == kList) {
        MoveSelection(event.mAction == kActionUp);
        DebugPrintf("Briefing panel: objective %d of %d selected\n", int(mTop + mSelected), int(Count()));
        // Worked out again after each move, so that quitting is offered only while the cursor is
        // on the running mission's objective.
        mRunningSelected = mpSource != nullptr && mpSource->IsMissionRunning() && Objective(GetSelected(), &o) &&
                                   o.mMissionId == mpSource->GetRunningMissionId()
                               ? 1
                               : 0;
        PlayModalCue(ModalCue::kNavigate);
      } else if (mState == kBrief && mLineCount >= 8 && mpBriefList != nullptr) {
        if (event.mAction == kActionUp) {
          mpBriefList->SelectPrevious();
        } else {
          mpBriefList->SelectNext();
        }
      }
      // Up and down count as handled even during a zoom, when they do nothing.
      return true;
    default: return cFrontEndPage::HandleInput(event);
  }
}
