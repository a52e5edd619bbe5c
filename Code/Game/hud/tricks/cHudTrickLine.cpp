// One row of the trick display: its texts, layout and colours.
#include "hud/tricks/cHudTrickLine.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/TrickDisplayParts.h"
#include "vehicles/TrickTable.h"

using namespace tricks;

namespace {

// Turns one combo ring entry into a centred row of coloured labels. Init creates the labels and
// their buffers' starting state, and the row stays inert until its owner sets a player and a ring
// index. Each Update then reads the entry afresh, writes the texts, measures and places them, and
// colours them, in that order, because placing depends on the new texts and on which parts they
// opened. Part slots, widths and the combo position persist between updates, so Clear has to run
// before the row is given another entry.
constexpr float kRowW = 430.0f;
constexpr float kRowH = 30.0f;

// Factor a scales the name, the parts and the plus signs, b scales the points and the multiplier,
// and dy is the labels' y in the 430 x 30 row space, so -30 shifts them by one full row height.
struct RowFactors {
  float a, b, dy;
};

RowFactors FactorsFor(int32_t viewports) {
  if (viewports == 1) return {0.5f, 0.55f, 0.0f};
  if (viewports == 2) return {0.45f, 0.5f, -30.0f};
  return {0.405f, 0.45f, 0.0f};
}

// The result is always opaque, and t is not clamped, so callers must keep it within 0 to 1.
cARGB Lerp(const cARGB& from, const cARGB& to, float t) {
  return cARGB(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t, 1.0f);
}

// A tier outside 0 to 4 takes the fallback, which lets the multiplier blend in with the rest of
// its row.
cARGB TierColour(int32_t tier, const cARGB& fallback) {
  constexpr float k = 1.0f / 255.0f;
  switch (tier) {
    case 0: return cARGB(210 * k, 2 * k, 2 * k, 1.0f);
    case 1: return cARGB(241 * k, 127 * k, 6 * k, 1.0f);
    case 2: return cARGB(236 * k, 247 * k, 253 * k, 1.0f);
    case 3: return cARGB(144 * k, 179 * k, 183 * k, 1.0f);
    case 4: return cARGB(58 * k, 153 * k, 205 * k, 1.0f);
    default: return fallback;
  }
}

// The text of a combo entry's text id: string id in the low half, table in
// the high half (only table 0 is loaded).
const char* EntryText(const ComboEntry& entry) {
  // Failures give an empty string instead of null, because the result goes straight into a "%s"
  // format.
  StringTable* table = GetStringTable();
  if (table == nullptr || entry.mText[1] != 0) return "";
  const char* text = table->GetString(entry.mText[0]);
  return text != nullptr ? text : "";
}

// Changes only the horizontal extent; y and height are read back and kept, so vertical changes
// made elsewhere survive each layout.
void PlaceAt(cDisplayObject* object, float x, float w) {
  if (object == nullptr) return;
  cRect rect;
  object->GetRect(&rect);
  object->SetPosition(x, rect.y);
  object->SetSize(w, rect.h);
}

}  // namespace

void PulseValue(bool on, float rate, float dt, float& value, int32_t& rising) {
  // Switching off restores the top of the blink, falling, so the next time it is switched on it
  // starts with the cue.
  if (!on) {
    value = 1.0f;
    rising = 0;
    return;
  }
  // The exact comparison works because the top is assigned as 1.0f, never merely approached. At
  // rate 3 and a step of 0.1 s the value runs 1, 0.7, 0.4, 0.1, then is clamped to 0 and turns; a
  // whole blink takes about two thirds of a second.
  if (value == 1.0f) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUITargetMet();
  }
  if (rising != 0) {
    value += rate * dt;
    if (value > 1.0f) {
      value = 1.0f;
      rising = 0;
    }
  } else {
    value -= rate * dt;
    if (value < 0.0f) {
      value = 0.0f;
      rising = 1;
    }
  }
}

cHudTrickLine::cHudTrickLine(const cRect& rect) : cDisplayObject(rect, nullptr) {}

cHudTrickLine::~cHudTrickLine() = default;

cDOLabel* cHudTrickLine::MakeLabel(float x, float y, float w, float h, const char* id, float size, uint32_t layout,
                                   const cARGB& top, const cARGB& bottom) {
  cDOLabel* label = tricks::MakeLabel(PixelRect(x, y, w, h, kRowW, kRowH), id, size, layout, top, bottom);
  // A label that could not be added has no parent to own it, so it is deleted here and the caller
  // gets null.
  if (label != nullptr && !AddChild(label, 0)) {
    delete label;
    label = nullptr;
  }
  return label;
}

// Builds the children and ends in the unopened state. Each label may be null after a failed
// allocation, so later code has to test before using one.
void cHudTrickLine::Init(float textSize) {
  mTextSize = textSize * 1.08f;
  mpPlayer = nullptr;
  mRingIndex = -1;
  mLineValue = 0;
  mPulseValue = 1.0f;
  mPulseRising = 0;
  mComboPosition = 0;
  mColourClock = 0.0f;
  const RowFactors f = FactorsFor(ViewportCount());
  const float s = mTextSize;
  mpSkull = new (std::nothrow)
      cDOWidget(PixelRect(0.0f, 0.0f, 32.0f, 32.0f, kRowW, kRowH), "ID_SKULLICON", "GUI/gen_mini_skull", nullptr, 1.0f);
  if (mpSkull != nullptr && !AddChild(mpSkull, 0)) {
    delete mpSkull;
    mpSkull = nullptr;
  }
  Show(mpSkull, false);
  mpPoints = MakeLabel(300.0f, f.dy, 90.0f, 30.0f, "ID_CURRENT_TRICKPOINTS", s * f.b, 0, kSilver, kSilver);
  mpName = MakeLabel(55.0f, f.dy, 430.0f, 30.0f, "ID_CURRENT_TRICKNAME", s * f.a, 1, kGold, kOrange);
  mpMultiplier = MakeLabel(390.0f, f.dy, 90.0f, 28.0f, "ID_MULTIPLIERVAL", s * f.b, 1, kGold, kGold);
  mpParts[kSpinPart] = MakeLabel(18.0f, f.dy, 310.0f, 30.0f, "ID_SPINAMOUNT", s * f.a, 0, kSilver, kSilver);
  mpParts[kFlipPart] = MakeLabel(18.0f, f.dy, 310.0f, 30.0f, "ID_FLIPAMOUNT", s * f.a, 0, kSilver, kSilver);
  mpParts[kThirdPart] = MakeLabel(18.0f, f.dy, 310.0f, 30.0f, "ID_GAPNAME", s * f.a, 0, kGold, kOrange);
  mpPlus1 = MakeLabel(0.0f, f.dy, 310.0f, 19.0f, "ID_PLUS1", s * f.a, 0, kGold, kGold);
  mpPlus2 = MakeLabel(0.0f, f.dy, 310.0f, 19.0f, "ID_PLUS2", s * f.a, 0, kGold, kGold);
  // This is the only time these three labels are given their buffers; SetTexts later rewrites the
  // buffers without calling SetText again, unlike the spin and flip parts.
  if (mpPoints != nullptr) mpPoints->SetText(mPointsText);
  if (mpName != nullptr) mpName->SetText(mNameText);
  if (mpMultiplier != nullptr) mpMultiplier->SetText(mMultiplierText);
  if (mpPlus1 != nullptr) mpPlus1->SetText("+");
  if (mpPlus2 != nullptr) mpPlus2->SetText("+");
  Clear();
  mZedOffset = -0.9f;
}

// Resets what belongs to the shown entry but leaves the player, ring index, pulse and colour clock
// alone. Zeroing the combo position makes UpdateColours work it out again, and the slots at -1
// keep old parts from being measured.
void cHudTrickLine::Clear() {
  mSpinSlot = mFlipSlot = mThirdSlot = -1;
  mComboPosition = 0;
  mSpinWidth = mFlipWidth = mThirdWidth = 0.0f;
  mLastPoints = 0;
  mFirstPlus = 1;
  mShownCount = 0;
  mPointsText[0] = mMultiplierText[0] = mNameText[0] = mSpinText[0] = mFlipText[0] = '\0';
  Show(mpPlus1, false);
  Show(mpPlus2, false);
  for (cDOLabel* part : mpParts) {
    if (part != nullptr) part->SetText("");
    Show(part, false);
  }
  Show(mpMultiplier, false);
}

// Positions count from 0: up to 10 is yellow, 11 to 20 is orange and 21 onwards is blood.
cARGB cHudTrickLine::PositionColour(int32_t comboPosition) {
  if (comboPosition <= 10) return kYellow;
  if (comboPosition <= 20) return kOrange;
  return kBlood;
}

// Needs a player, which Update has checked. Entries with points of their own take their name from
// the string table and finish early; the others are tricks, which can also open spin and flip
// parts.
void cHudTrickLine::SetTexts(const ComboEntry& entry) {
  const Player& player = *mpPlayer;
  const bool multiplierFlag = player.Combo().mbBailStarted != 0;
  if (entry.mPoints > 0) {
    int32_t used = strnformat(mNameText, sizeof(mNameText), "%s", EntryText(entry));
    // The multiplier joins the name here, cut to a whole number: 2.7 reads " x2 ".
    if (entry.mMultiplier > 1.0f) {
      strnformat(mNameText + used, int(sizeof(mNameText)) - used, " x%d ", static_cast<int32_t>(entry.mMultiplier));
    }
    if (multiplierFlag) {
      strnformat(mMultiplierText, sizeof(mMultiplierText), "x%d ", player.Combo().mBailMultiplier);
      Show(mpMultiplier, true);
    } else {
      Show(mpMultiplier, false);
    }
    strnformat(mPointsText, sizeof(mPointsText), "%d", entry.mScore);
    return;
  }
  const char* name = TrickTable::GetTrickDisplayName(entry.mTrickId);
  strnformat(mNameText, sizeof(mNameText), "%s", name != nullptr ? name : "");
  strnformat(mPointsText, sizeof(mPointsText), "%d", entry.mScore);
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* trick = table != nullptr ? table->GetTrick(entry.mTrickId) : nullptr;
  // Once a bail has started every trick row shows the bail multiplier, a whole number such as "x3
  // "; otherwise only tricks marked as affected show their own, with one decimal, such as "x1.5 ".
  if (multiplierFlag || (trick != nullptr && trick->mMultiplierAffected != 0)) {
    Show(mpMultiplier, true);
  } else {
    mMultiplierText[0] = '\0';
    Show(mpMultiplier, false);
  }
  if (mpMultiplier != nullptr && mpMultiplier->mVisible != 0) {
    if (multiplierFlag) {
      strnformat(mMultiplierText, sizeof(mMultiplierText), "x%d ", player.Combo().mBailMultiplier);
    } else {
      strnformat(mMultiplierText, sizeof(mMultiplierText), "x%2.1f ", double(entry.mMultiplier));
    }
  }
  // The part the flip will use: 0 while no spin is open, 1 once the spin has taken part 0.
  int32_t next = 0;
  mShownCount = 0;
  if (entry.mSpins > 0) {
    Show(mpParts[kSpinPart], true);
    mSpinSlot = kSpinPart;
  }
  // Tests the stored slot, not the entry, so a spin opened in an earlier update stays. Spins count
  // half turns: 3 gives "540".
  if (mSpinSlot >= 0 && IsOn(mpParts[mSpinSlot])) {
    strnformat(mSpinText, sizeof(mSpinText), "%d", entry.mSpins * 180);
    mpParts[mSpinSlot]->SetText(mSpinText);
    Show(mpParts[mSpinSlot], true);
    mSpinWidth = MeasureWidth(mSpinText, mTextSize);
    next = 1;
    mShownCount = 1;
  }
  if (entry.mFlips > 0) {
    Show(mpParts[next], true);
    mFlipSlot = next;
    // Remembers that the flip came first and holds the first plus sign. The flag stays until
    // Clear, so a spin that joins later takes the second plus instead of moving the flip's.
    if (entry.mSpins <= 0) mFirstPlus = 0;
  }
  if (mFlipSlot >= 0 && IsOn(mpParts[mFlipSlot])) {
    // Flips are counted in halves: 1 is a half flip, 2 a flip, and 5 gives "x2.5".
    if (entry.mFlips == 1) {
      strnformat(mFlipText, sizeof(mFlipText), "%s", HudText("TRICK_HALF_FLIP"));
    } else if (entry.mFlips == 2) {
      strnformat(mFlipText, sizeof(mFlipText), "%s", HudText("TRICK_FLIP"));
    } else {
      strnformat(mFlipText, sizeof(mFlipText), "%s x%1.1f ", HudText("TRICK_FLIP"), double(entry.mFlips) * 0.5);
    }
    // The part is written where the flip slot lives (the spin may not have
    // opened this update).
    mpParts[mFlipSlot]->SetText(mFlipText);
    Show(mpParts[mFlipSlot], true);
    mFlipWidth = MeasureWidth(mFlipText, mTextSize);
    mShownCount += 1;
  }
}

// Sums all widths first, then places the pieces from left to right around x = 0. With a name of
// 0.3, a plus of 0.02, a part of 0.1, points of 0.08 and a multiplier of 0.1, the total is 0.6:
// the row starts at -0.3, the points sit at 0.12 and the multiplier ends at 0.3.
void cHudTrickLine::Layout() {
  const int32_t viewports = ViewportCount();
  const float f = viewports == 1 ? 0.75f : (viewports == 2 ? 0.9f : 1.15f);
  const float nameWidth = f * MeasureWidth(mNameText, mTextSize);
  float total = nameWidth;
  const float plusWidth = MeasureWidth("+", mTextSize);
  const int32_t slots[kParts] = {mSpinSlot, mFlipSlot, mThirdSlot};
  const float widths[kParts] = {mSpinWidth, mFlipWidth, mThirdWidth};
  // Must match the viewport test further down that hides the parts; counting hidden widths would
  // push the row off centre.
  if (viewports < 3) {
    for (int32_t i = 0; i < kParts; ++i) {
      if (slots[i] >= 0 && IsOn(mpParts[slots[i]])) total += widths[i] + plusWidth;
    }
  }
  float pointsWidth = MeasureWidth(mPointsText, mTextSize);
  if (viewports >= 3) pointsWidth *= f * 1.25f;
  total += pointsWidth;
  const float multiplierWidth = MeasureWidth(mMultiplierText, mTextSize);
  const float x0 = -(total + multiplierWidth) / 2.0f;
  if (mpSkull != nullptr) {
    cRect rect;
    mpSkull->GetRect(&rect);
    mpSkull->SetPosition(x0, rect.y);
  }
  PlaceAt(mpName, x0, nameWidth);
  float acc = nameWidth;
  // SetTexts shows the parts again in every update, so they have to be hidden here each time,
  // after it has run.
  if (viewports >= 3) {
    Show(mpPlus1, false);
    Show(mpPlus2, false);
    for (cDOLabel* part : mpParts) Show(part, false);
  } else {
    cRect nameRect{};
    if (mpName != nullptr) mpName->GetRect(&nameRect);
    // Advances acc past the sign, so the part placed next starts right behind it.
    auto placePlus = [&](cDOLabel* plus) {
      if (plus == nullptr) return;
      cRect rect;
      plus->GetRect(&rect);
      plus->SetPosition(x0 + acc, nameRect.y);
      plus->SetSize(plusWidth, rect.h);
      Show(plus, true);
      acc += plusWidth;
    };
    if (mSpinSlot >= 0 && IsOn(mpParts[mSpinSlot])) {
      placePlus(mFirstPlus == 1 ? mpPlus1 : mpPlus2);
      PlaceAt(mpParts[mSpinSlot], x0 + acc, mSpinWidth);
      acc += mSpinWidth;
    }
    if (mFlipSlot >= 0 && IsOn(mpParts[mFlipSlot])) {
      // Picks whichever sign the spin did not take: the second when the spin opened first or
      // together with the flip, the first when the flip is alone or came earlier.
      placePlus(mShownCount > 1 && mFirstPlus == 1 ? mpPlus2 : mpPlus1);
      PlaceAt(mpParts[mFlipSlot], x0 + acc, mFlipWidth);
      acc += mFlipWidth;
    }
    if (mThirdSlot >= 0 && IsOn(mpParts[mThirdSlot])) PlaceAt(mpParts[mThirdSlot], x0 + acc, mThirdWidth);
  }
  PlaceAt(mpPoints, x0 + acc, pointsWidth);
  PlaceAt(mpMultiplier, x0 + acc + pointsWidth, multiplierWidth);
}

UpdateResult cHudTrickLine::Update(float dt) {
  if (mpPlayer == nullptr || mRingIndex < 0) return cDisplayObject::Update(dt);
  const ComboEntry& entry = mpPlayer->Combo().GetEntry(mRingIndex);
  // An entry without a score leaves the texts as they were. Resetting the last points keeps the
  // first score that follows silent.
  if (entry.mScore <= 0) {
    Show(mpSkull, false);
    mLastPoints = 0;
  } else {
    PulseValue(mLineValue != 0, kPulseRate, dt, mPulseValue, mPulseRising);
    // Only a rise from a score already shown plays the cue: 0 to 100 is silent, 100 to 150 plays,
    // and a steady 150 is silent.
    if (entry.mScore > mLastPoints && mLastPoints != 0) {
      if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIPoints();
    }
    mLastPoints = entry.mScore;
    Show(mpSkull, false);
    SetTexts(entry);
  }
  Layout();
  UpdateColours(dt);
  return cDisplayObject::Update(dt);
}

void cHudTrickLine::UpdateColours(float dt) {
  if (mpPlayer == nullptr || mRingIndex < 0) return;
  const ComboEntry& entry = mpPlayer->Combo().GetEntry(mRingIndex);
  // Once non-zero the position is kept until Clear, so the row's colour holds after the combo
  // ends. An entry at index 1 in a combo that began two slots before the ring's end gets 3.
  if (mComboPosition == 0 && mpPlayer->Combo().mbComboActive != 0) {
    // Taken around the ring: an entry past the wrap is still later.
    mComboPosition = (mRingIndex - mpPlayer->Combo().mComboStart + PlayerCombo::kEntries) % PlayerCombo::kEntries;
  }
  cARGB colour;
  if (entry.mKind == kTransferKind) {
    // One cycle per second: yellow at 0 s, blood at 0.5 s, yellow again at 1 s. The cosine term
    // stays within 0 to 1, as Lerp needs.
    mColourClock += dt;
    colour = Lerp(kBlood, kYellow, 0.5f + 0.5f * std::cos(2.0f * kPi * mColourClock));
  } else {
    colour = PositionColour(mComboPosition);
  }
  for (cDOLabel* label : {mpName, mpPlus1, mpPlus2}) {
    if (IsOn(label)) SetColours(label, colour, colour);
  }
  if (IsOn(mpPoints)) {
    // The pulse drives the alpha, so the points fade out and back while the other labels stay
    // solid.
    const cARGB white(1.0f, 1.0f, 1.0f, mPulseValue);
    SetColours(mpPoints, white, white);
  }
  for (cDOLabel* part : mpParts) {
    if (IsOn(part)) SetColours(part, colour, colour);
  }
  const cARGB tier = TierColour(entry.mTier, colour);
  SetColours(mpMultiplier, tier, tier);
}

// Doubles the row's direct children, not the row itself. The effect adds up, so a second call
// would double them again; Layout later replaces the text labels' x and width but keeps their
// heights.
void cHudTrickLine::AdjustForViewport() {
  const uint32_t axis = HudSplitArrangement() == 1 ? 1u : 0u;
  cDisplayObjectList* list = GetChildList();
  for (cDisplayObject* child = list != nullptr ? list->GetFirst() : nullptr; child != nullptr;
       child = child->GetNextSibling()) {
    child->DoubleSizeCentred(axis);
  }
}
