// The rider bios screen (see cExtrasBiosScreen.h).
#include "frontend/extras/cExtrasBiosScreen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "frontend/extras/ExtrasGallery.h"
#include "frontend/extras/ExtrasParts.h"
#include "frontend/extras/cExtrasPage.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Shows one rider's bio as a scrolling list of text rows beside a portrait that fades from picture
// to picture. FillBio walks the field table and adds rows through AddRow and AddWrapped; the rows
// keep pointers to their text, and wrapped lines live in a pool that the next fill reuses. Left
// and right change the rider and refill the rows at once, while the portrait catches up through
// the timers in Update. Of the two portrait widgets, the second fades out over the first, which
// already holds the next picture.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};
constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kValueFont = 1;
constexpr uint32_t kLeftAligned = 16;
constexpr const char* kLockedPortrait = "GUI/Extras/bios_locked";
// Serves as the text of spacer rows and as the space that WrapText puts after each word.
constexpr const char* kBlank = " ";
constexpr int32_t kWordBytes = 256;

// The value names of the 23 fields for each rider, formed once.
char sValueNames[kExtrasRiderCount][kExtrasBioFields][32];
bool sValueNamesMade = false;

// The first call forms the names for all riders and fields, so later calls only index the array
// and the returned pointers stay good. Rider 0, field 0 gives "BIO_NAME_RIDER1". The indices are
// not checked here; FillBio checks the rider first.
const char* ValueName(int32_t rider, int32_t field) {
  if (!sValueNamesMade) {
    for (int32_t r = 0; r < kExtrasRiderCount; ++r) {
      for (int32_t f = 0; f < kExtrasBioFields; ++f) {
        std::snprintf(sValueNames[r][f], sizeof sValueNames[r][f], "BIO_%s_RIDER%d", kExtrasBioFieldTable[f].mpField,
                      int(kExtrasRiders[r].mValueRider));
      }
    }
    sValueNamesMade = true;
  }
  return sValueNames[rider][field];
}

}  // namespace

// Breaks the text at spaces, filling each line as far as it goes, and returns the number of lines
// used. All the lines up to limit are cleared first, so nothing of an earlier text remains in
// them.
int32_t WrapText(const char* text, int32_t fontRegister, float widthPixels, float scale, cGenString* lines,
                 int32_t limit) {
  if (text == nullptr || text[0] == '\0' || lines == nullptr || limit <= 0) return 0;
  for (int32_t i = 0; i < limit; ++i) lines[i].Assign("");
  // The display is 2 units wide for 640 pixels, so 320 pixels become 1.0, the unit Measure answers
  // in.
  const float width = widthPixels * 2.0f / 640.0f;
  int32_t count = 0;
  const char* at = text;
  while (*at != '\0') {
    while (*at == ' ') ++at;
    if (*at == '\0') break;
    const char* end = at;
    while (*end != '\0' && *end != ' ') ++end;
    char word[kWordBytes];
    // A word keeps at most 255 bytes. The scan still moves on to its real end, so the rest of a
    // longer word is dropped.
    const size_t bytes = size_t(end - at) < sizeof word - 1 ? size_t(end - at) : sizeof word - 1;
    std::memcpy(word, at, bytes);
    word[bytes] = '\0';
    at = end;
    const float lineWidth = extras::Measure(lines[count].Text(), fontRegister, scale);
    const float wordWidth = extras::Measure(word, fontRegister, scale);
    // The measured line already ends in a space, so the gap before the new word is counted.
    if (lineWidth + wordWidth > width) {
      ++count;
      // With the lines used up, the rest of the text is dropped and the result equals limit.
      if (count >= limit) return count;
    }
    lines[count].Append(word);
    lines[count].Append(kBlank);
  }
  return count + 1;
}

cExtrasBiosScreen::cExtrasBiosScreen() : cDisplayObject(kFullScreen, kID) {
  // Held until the constructor ends, so that bare names such as "bio_frame" can be found in the
  // two folders while the sprites are made.
  extras::SearchPaths paths;
  struct Widget {
    const char* mTexture;
    float mRect[4];
  };
  // The code below picks widgets by their index here: 0 and 1 are the portraits, 3 the text box
  // fill, and 5, 6 and 8 are arrows that get turned or flipped. A new row in the middle would
  // shift those.
  static const Widget kWidgets[9] = {
      {"GUI/gen_tint", {58, 101, 213, 277}},
      {"GUI/gen_tint", {58, 101, 213, 277}},
      {"bio_frame", {0, 81, 288, 333}},
      // The text box ends inside the 640-pixel picture, a margin short of
      // its right edge: wider, its frame and fill ran off the screen.
      {"deportation_window_fill", {282, 105, 336, 280}},
      {"deportation_window", {270, 95, 360, 302}},
      {"fe_arrow", {466, 116, 16, 16}},
      {"fe_arrow", {466, 357, 16, 16}},
      {"fe_arrow", {58, 371, 16, 16}},
      {"fe_arrow", {91, 372, 16, 16}},
  };
  cDOWidget* widgets[9] = {};
  for (int32_t i = 0; i < 9; ++i) {
    const Widget& w = kWidgets[i];
    widgets[i] = extras::Sprite(w.mRect[0], w.mRect[1], w.mRect[2], w.mRect[3], w.mTexture, w.mTexture, nullptr, true);
    // A refused widget is deleted and its array entry set to null, which is why the entries are
    // tested again before use below.
    extras::Add(this, widgets[i]);
  }
  mpPortraits[0] = widgets[0];
  mpPortraits[1] = widgets[1];
  if (widgets[5] != nullptr && widgets[5]->mpSprite != nullptr) widgets[5]->mpSprite->mRotation = -kHalfPi;
  if (widgets[6] != nullptr && widgets[6]->mpSprite != nullptr) widgets[6]->mpSprite->mRotation = kHalfPi;
  if (widgets[8] != nullptr) widgets[8]->FlipHorizontal();
  extras::SetAlpha(widgets[3], 0.9f);

  cRect listRect{215.0f, 129.0f, 305.0f, 32.0f};
  PixelRectToScreenRect(&listRect, kLayoutWidth, kLayoutHeight);
  mpList = new (std::nothrow) cPlainMenuList(0, listRect, kRows, 0, 0.05f, 1);
  if (mpList != nullptr) {
    mpList->SetID("ID_SCROLLING_PIC");
    if (mpList->Build("Init\\White", kRows, 0.0f, 64.0f, 64.0f, kShownRows)) {
      for (int32_t i = 0; i < mpList->mItemCount; ++i) {
        if (mpList->mBars[i] != nullptr) mpList->mBars[i]->mAlpha = 0.0f;
      }
    }
    mpList->SetItemColours(0.933f, 0.706f, 0.012f, 1.0f, 0.933f, 0.706f, 0.012f, 1.0f);
    mpList->SetOtherItemColours(0.933f, 0.706f, 0.012f, 1.0f, 0.933f, 0.706f, 0.012f, 1.0f);
    // Headings and labels (the rows marked with data 1) in orange; the
    // list's own grey for them is unreadable on the dark box.
    mpList->SetMarkedItemColour(1.0f, 0.463f, 0.008f, 1.0f);
    // The rows are text only: their white strips stay hidden.
    mpList->mOpaqueSprite = 1;
    mpList->SetVisible(true);
    extras::Add(this, mpList);
  }
  // Comes after the list is built, because AddRow writes the texts, states and data straight into
  // it.
  FillBio(0);
  if (cExtrasPage* page = FindExtrasPage()) page->SetLegend(true, true, false, true, true);
}

bool cExtrasBiosScreen::IsRiderLocked(int32_t rider) const {
  // An index out of range counts as locked, and the order of the tests keeps it from reading past
  // the rider table.
  return rider < 0 || rider >= kExtrasRiderCount || !IsExtrasItemUnlocked(kExtrasRiders[rider].mBioItem);
}

int32_t cExtrasBiosScreen::GetSelectedRow() const { return mpList != nullptr ? mpList->GetSelectedIndex() : 0; }

const char* cExtrasBiosScreen::GetRowText(int32_t row) const {
  return row >= 0 && row < kRows ? mpRowTexts[row] : nullptr;
}

// Appends one row and drops it silently once kRows are used. Only the pointer is kept in
// mpRowTexts, so the text must live until the next fill. Data 1 marks headings and labels for the
// orange colour, and state 1 sets rows in use apart from the fillers, which get 0.
void cExtrasBiosScreen::AddRow(const char* text, int32_t state, int32_t data, bool left) {
  if (mRowCount >= kRows) return;
  const int32_t row = mRowCount++;
  mpRowTexts[row] = text;
  if (mpList == nullptr) return;
  mpList->SetItem(text, row, kTextScale);
  if (left) {
    if (cDOWidget* item = mpList->GetItem(row)) {
      if (cDSText* caption = item->GetCaption()) caption->mLayout = kLeftAligned;
    }
  }
  mpList->SetItemState(row, state);
  mpList->SetItemData(row, data);
}

void cExtrasBiosScreen::AddWrapped(const char* text) {
  cGenString* lines = mLines + mLinesUsed;
  const int32_t n = WrapText(text, kValueFont, kWrapWidth, kTextScale, lines, kLinePool - mLinesUsed);
  // A value that fits on one line uses the table's own text and takes nothing from the pool;
  // mLinesUsed stays put, so the next value writes over the same line.
  if (n == 1) {
    AddRow(text, 1, 0, true);
    return;
  }
  // These rows point into mLines, so the lines must not be reused before the next FillBio. Once
  // the pool is used up, WrapText returns 0 and no row is added.
  for (int32_t i = 0; i < n; ++i) AddRow(lines[i].Text(), 1, 0, true);
  mLinesUsed += n;
}

void cExtrasBiosScreen::FillBio(int32_t rider) {
  if (rider < 0 || rider >= kExtrasRiderCount) return;
  mRowCount = 0;
  mLinesUsed = 0;
  if (!IsRiderLocked(rider)) {
    // A field takes a label, its value lines and a spacer, and a heading adds two rows more. If
    // every value fits on one line, that is 23 * 3 + 4 * 2 = 77 rows.
    for (int32_t f = 0; f < kExtrasBioFields; ++f) {
      const ExtrasBioField& field = kExtrasBioFieldTable[f];
      if (field.mpHeading != nullptr) {
        AddRow(extras::Text(field.mpHeading), 1, 1, true);
        AddRow(kBlank, 1, 0, false);
      }
      AddRow(extras::Text(field.mpLabel), 1, 1, true);
      AddWrapped(extras::Text(ValueName(rider, f)));
      AddRow(kBlank, 1, 0, false);
    }
  } else {
    AddRow(extras::Text("BIO_HEADING_LOCKED"), 1, 1, true);
    AddRow(kBlank, 1, 0, false);
    AddWrapped(extras::Text(kExtrasRiders[rider].mpHint));
    // The locked text is short, so a selection left far down a long bio goes back to the top.
    if (mpList != nullptr) mpList->SetSelectionImmediate(0);
  }
  // The first value: the rider's name, or the hint of a locked bio.
  const int32_t firstValue = IsRiderLocked(rider) ? 2 : 3;
  // An unlocked bio starts with heading, spacer, label and value, which puts the first value at
  // row 3. A locked one has no label, so its hint is at row 2.
  DebugPrintf("Rider bios: rider %d %s, %d rows, \"%s\"\n", int(rider), IsRiderLocked(rider) ? "locked" : "unlocked",
              int(mRowCount), mRowCount > firstValue ? mpRowTexts[firstValue] : "");
  // Blanks what a longer bio left behind, since the list keeps all kRows rows whatever the rider.
  for (int32_t row = mRowCount; row < kRows; ++row) {
    mpRowTexts[row] = kBlank;
    if (mpList != nullptr) {
      mpList->SetItem(kBlank, row, kTextScale);
      mpList->SetItemState(row, 0);
    }
  }
}

void cExtrasBiosScreen::SetPortrait(cDOWidget* widget, int32_t rider, int32_t index) {
  if (IsRiderLocked(mRider)) {
    extras::SetSpriteTexture(widget, kLockedPortrait);
    return;
  }
  char name[64];
  // Indices count from 0 and the texture names from 01, so index 0 of the first rider is
  // "GUI/Extras/bio_morcar01".
  std::snprintf(name, sizeof name, "%s%02d", kExtrasRiders[rider].mpPortraitStem, int(index + 1));
  extras::SetSpriteTexture(widget, name);
}

void cExtrasBiosScreen::StartPortraitFade() {
  // The next picture goes to the back widget while the front one still covers it. After index 4 it
  // wraps to 0.
  SetPortrait(mpPortraits[0], mRider, (mPortraitIndex + 1) % kExtrasPortraits);
  mFadeDuration = kFadeSeconds;
  mFadeTime = mHoldTime = mHoldTimer = 0.0f;
  // Remembers whose picture is coming in, so that Update can tell at the end of the fade whether
  // the rider has changed meanwhile.
  mPortraitRider = mRider;
}

void cExtrasBiosScreen::StepRider(bool forward) {
  // Adding the count before the remainder keeps a step back from going negative: from rider 0 it
  // gives (0 - 1 + 5) % 5 = 4.
  mRider = (mRider + (forward ? 1 : -1) + kExtrasRiderCount) % kExtrasRiderCount;
  FillBio(mRider);
  // Ends the hold early: the next Update with time passing goes over mHoldTime and starts the
  // fade. If a fade is already running, the rider check at its end brings in the new portrait.
  mHoldTimer = mHoldTime;
}

UpdateResult cExtrasBiosScreen::Update(float dt) {
  // A fade duration of zero means that the portrait is holding; any other value means that a fade
  // is running.
  if (mFadeDuration == 0.0f) {
    mHoldTimer += dt;
    if (mHoldTimer > mHoldTime) StartPortraitFade();
  } else {
    mFadeTime += dt / mFadeDuration;
    if (mFadeTime > mFadeDuration) mFadeTime = mFadeDuration;
    extras::SetAlpha(mpPortraits[1], 1.0f - mFadeTime / mFadeDuration);
    if (mFadeTime >= mFadeDuration) {
      // The fade is over: the front widget moves on to the index the back one was given and
      // becomes opaque again, ready for the next fade.
      mPortraitIndex = (mPortraitIndex + 1) % kExtrasPortraits;
      SetPortrait(mpPortraits[1], mPortraitRider, mPortraitIndex);
      extras::SetAlpha(mpPortraits[1], 1.0f);
      // With the same rider the portrait rests for kHoldSeconds. If the rider was changed during
      // the fade, the next fade starts at once without a hold.
      if (mRider == mPortraitRider) {
        mHoldTime = kHoldSeconds;
        mHoldTimer = mFadeDuration = mFadeTime = 0.0f;
      } else {
        StartPortraitFade();
      }
    }
  }
  // Must run before the loop below, because the layout done here would light the bars again.
  const UpdateResult result = cDisplayObject::Update(dt);
  // The list lights each row's bar as it lays the rows out; the bio shows
  // none.
  if (mpList != nullptr) {
    for (int32_t i = 0; i < mpList->mItemCount; ++i) {
      if (mpList->mBars[i] != nullptr) mpList->mBars[i]->mAlpha = 0.0f;
    }
  }
  return result;
}

bool cExtrasBiosScreen::HandleInput(const InputEvent& event) {
  switch (event.mAction) {
    case kActionCancel:
      // While the doors are moving, cancel does nothing but is still consumed, as the method
      // returns true for every event.
      if (ExtrasDoorsIdle()) {
        if (cExtrasPage* page = FindExtrasPage()) page->LeaveSubScreen();
      }
      break;
    case kActionUp:
      if (mpList != nullptr) mpList->SelectPrevious();
      break;
    case kActionDown:
      // The selection stops at mRowCount - kShownRows, so scrolling ends with the last rows in
      // view and not on the fillers. When the bio has no more rows than are shown, down does
      // nothing.
      if (mpList != nullptr && mpList->GetSelectedIndex() < mRowCount - kShownRows) mpList->SelectNext();
      break;
    case kActionLeft:
    case kActionRight:
      extras::CueNamed("UIbikeArrive");
      StepRider(event.mAction == kActionRight);
      break;
    default: break;
  }
  return true;
}
