// The laps bar: the lap and position rows and split times of a race, the
// time row of any clock (with the last seconds' beeps of a Vedar Odid), the
// long jump's distance, and in split multiplayer the smash counter strip
// and the player's skull.
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "game/controls/Controls.h"
#include "game/modes/Modes.h"
#include "game/race/Race.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/gauges/GaugeParts.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"

using namespace gauges;

namespace {

// Slots of the row arrays. The lap and position rows fill all five, while the time and counter
// rows are given no kSecondLabel, so code that walks a row goes through Show, which accepts a null
// piece.
enum RowPart : int32_t { kBar = 0, kCap = 1, kIcon = 2, kLabel = 3, kSecondLabel = 4 };

void Show(cDisplayObject* object, bool shown) {
  if (object != nullptr) object->SetVisible(shown);
}

bool MissionIn(int32_t type, std::initializer_list<int32_t> types) {
  for (int32_t t : types) {
    if (t == type) return true;
  }
  return false;
}

// Screen y grows upward, so moving a rectangle down takes the amount away from y.
cRect Moved(cRect r, float down) {
  r.y -= down;
  return r;
}

// A split-view bar piece 1.5 times as large (the end starts at the bar's
// enlarged right edge less 0.05). The pieces are placed in screen pixels
// from the top, so the piece grows down from its top edge, as its text does.
cRect Enlarged(const cRect& r, const cRect* bar) {
  // Taking half the height from y keeps the top edge in place: y 0.4 with h 0.1 becomes y 0.35
  // with h 0.15, and both tops lie at 0.5. The left edge stays as well, so the extra width goes to
  // the right.
  cRect out(r.x, r.y - r.h * 0.5f, r.w * 1.5f, r.h * 1.5f);
  if (bar != nullptr) out.x = bar->x + bar->w * 1.5f - 0.05f;
  return out;
}

}  // namespace

// The cast is unchecked, so the slot must be one that holds a label; kBar, kCap and kIcon hold
// sprites.
cDOLabel* cHudLapsBar::Label(int32_t slot) const { return static_cast<cDOLabel*>(mpTimeRow[slot]); }

// The pieces are built once here, and later methods just change their text, look, place and
// visibility. If the container cannot be made or adopted, the constructor stops early without rows
// or listener, which is why the other methods test their pieces for null.
cHudLapsBar::cHudLapsBar(int32_t viewport, bool racePresent)
    : cDisplayObject(nullptr), mViewport(viewport), mRace(racePresent ? 1 : 0) {
  const RaceRecord* race = GetRaceRecord();
  // ShowRaceState uses this total as the upper limit of the lap it shows; it is 0 without a race
  // or its record.
  mLapTotal = mRace != 0 && race != nullptr ? race->mLapCount : 0;
  const int32_t views = HudViewportCount();
  const bool split = views > 1;
  const int32_t type = GetGameSetup().mMissionType;
  // Split views shrink the text to 0.75 × 0.6 = 0.45.
  mFactor = split ? 0.75f : 1.0f;
  const float textSize = mFactor * 0.6f;
  const char* barTexture = split ? "GUI/nitro" : "GUI/mission_bar";
  const char* barFrame = split ? "mp bar" : "bar";
  const char* capFrame = split ? "mp cap left" : "cap";
  const bool many = views > 2;
  const bool tagPair = views == 2 && MissionIn(type, {7, 8});

  // Rows: 0 laps, 1 position, then the time row.
  auto rowRect = [&](int32_t row, int32_t part, int32_t icon, float down) {
    cRect r = HudBarRect(row, part, icon);
    if (many && part != kHudBarText) {
      cRect bar = HudBarRect(row, kHudBarBody, 6);
      r = Enlarged(r, part == kHudBarCap ? &bar : nullptr);
    } else if (many) {
      r.w *= 1.4f;
      r.x += r.w * 0.25f;
    }
    return Moved(r, down);
  };
  // The lap row stays put and each row below it moves further down than the one above, by 0.02 and
  // 0.04 with many views, or 0.04 and 0.08 for the two-view mission types 7 and 8.
  const float posDown = many ? 0.02f : (tagPair ? 0.04f : 0.0f);
  const float timeDown = many ? 0.04f : (tagPair ? 0.08f : 0.0f);

  mpContainer = new (std::nothrow) cDisplayObject(nullptr);
  if (mpContainer == nullptr) return;
  mpContainer->SetVisible(true);
  mpContainer = Adopt<cDisplayObject>(this, mpContainer);
  if (mpContainer == nullptr) return;

  // Builds a sprite bar with two labels that share one text rectangle: the amber current number
  // and the white total. The current text is shown as its buffer stands; only the total is
  // formatted here.
  auto buildRow = [&](cDisplayObject** row, int32_t index, const char* barId, const char* capId, const char* iconId,
                      const char* iconFrame, int32_t icon, float down, const char* currentId, const char* totalId,
                      char* currentText, char* totalText, int32_t total) {
    row[kBar] = Adopt(mpContainer, NewSprite(rowRect(index, kHudBarBody, 6, down), barId, barTexture, barFrame, true));
    row[kCap] = Adopt(mpContainer, NewSprite(rowRect(index, kHudBarCap, 6, down), capId, barTexture, capFrame, true));
    row[kIcon] = Adopt(
        mpContainer, NewSprite(rowRect(index, kHudBarIcon, icon, down), iconId, "gui/mission_icons", iconFrame, true));
    const cRect text = rowRect(index, kHudBarText, 6, down);
    cDOLabel* current = Adopt(mpContainer, NewLabel(text, currentId, 1, 2, kAmber, textSize));
    cDOLabel* totalLabel = Adopt(mpContainer, NewLabel(text, totalId, 1, 2, kWhite, textSize));
    row[kLabel] = current;
    row[kSecondLabel] = totalLabel;
    // The total has to be formatted before the current label is sized, because its measured width
    // decides where the current number ends.
    std::snprintf(totalText, kShortText, "/%d", int(total));
    if (totalLabel != nullptr) totalLabel->SetText(totalText);
    if (current != nullptr) {
      current->SetText(currentText);
      // The number ends where the slash of the total begins.
      const float w = text.w - MeasureWidth(totalText, textSize);
      current->SetSize(w, text.h);
      if (many) current->SetPosition(text.x - 0.2f * w, text.y);
    }
  };
  buildRow(mpLapRow, 0, "ID_LAPSBAR", "ID_LAPSBARCAP", "ID_LAPSICON", "laps", 0, 0.0f, "ID_CURRENTLAP", "ID_TOTALLAP",
           mLapText, mLapTotalText, mLapTotal);
  // Six holds until kMissionStarted counts the players. Until then it is also the limit
  // ShowRaceState puts on a position.
  mRacerCount = 6;
  buildRow(mpPosRow, 1, "ID_POSBAR", "ID_POSBARCAP", "ID_POSICON", "position", 1, posDown, "ID_CURRENTPOS",
           "ID_NUMRACERS", mPositionText, mRacerText, mRacerCount);

  const cRect iconRect = views == 1 ? Px(520, 160, 62, 52) : (views == 2 ? Px(680, 160, 62, 52) : Px(460, 138, 62, 52));
  const cRect splitRect =
      views == 1 ? Px(500, 214, 104, 26) : (views == 2 ? Px(660, 214, 104, 26) : Px(440, 190, 104, 26));
  mpSplitIcon = Adopt(mpContainer, NewSprite(iconRect, "ID_SPLITTIMEICON", "GUI/nitro", "time difference", false));
  mpSplitLabel = Adopt(mpContainer, NewLabel(splitRect, "ID_SPLITTIMETEXT", 1, 1, kGreen, textSize));
  std::snprintf(mSplitText, sizeof mSplitText, "+%d", 0);
  if (mpSplitLabel != nullptr) {
    mpSplitLabel->SetText(mSplitText);
    mpSplitLabel->SetVisible(false);
  }

  // The strip exists only in split view and starts hidden. Render turns it on once UpdateTime has
  // met a game mode that asks for it.
  if (split) {
    mpCounterRow[kBar] = Adopt(mpContainer, NewSprite(Px(0, 240, 168, 26), "ID_POSBAR", "GUI/nitro", "mp bar", false));
    mpCounterRow[kCap] =
        Adopt(mpContainer, NewSprite(Px(165, 240, 20, 26), "ID_POSBARCAP", "GUI/nitro", "mp cap left", false));
    mpCounterRow[kIcon] =
        Adopt(mpContainer, NewSprite(Px(52, 240, 30, 32), "ID_PLAYIDENT", "GUI/nitro", "skull", false));
    cDOLabel* counter = Adopt(mpContainer, NewLabel(Px(80, 240, 84, 26), "ID_TIME", 1, 0x11, kWhite, textSize));
    if (counter != nullptr) {
      counter->SetText(mCounterText);
      counter->SetVisible(false);
    }
    mpCounterRow[kLabel] = counter;
  }
  // On a full screen, mission type 9 puts the clock one row lower than the usual third row.
  const int32_t timeRow = !split && type == 9 ? 3 : 2;
  mpTimeRow[kBar] = Adopt(mpContainer, NewSprite(rowRect(timeRow, kHudBarBody, 6, timeDown),
                                                 split ? "ID_POSBAR" : "ID_TIMEBAR", barTexture, barFrame, false));
  mpTimeRow[kCap] =
      Adopt(mpContainer, NewSprite(rowRect(timeRow, kHudBarCap, 6, timeDown), split ? "ID_POSBARCAP" : "ID_TIMEBARCAP",
                                   barTexture, capFrame, false));
  mpTimeRow[kIcon] =
      Adopt(mpContainer, NewSprite(rowRect(timeRow, kHudBarIcon, 3, timeDown), split ? "ID_POSICON" : "ID_TIMEICON",
                                   "gui/mission_icons", "time", false));
  cDOLabel* time =
      Adopt(mpContainer, NewLabel(rowRect(timeRow, kHudBarText, 6, timeDown), "ID_TIME", 1, 2, kWhite, textSize));
  if (time != nullptr) {
    time->SetText(mTimeText);
    time->SetVisible(false);
  }
  mpTimeRow[kLabel] = time;

  // The skull is adopted by the bar itself and not by the container, because AdjustForViewport
  // enlarges it while it halves the container. OnSessionEvent tests the same list of mission types
  // before it colours the skull, so the two lists must agree.
  if (split && MissionIn(type, {7, 8, 12, 16, 17})) {
    mpSkull = Adopt(this, NewSprite(Px(582, 130, 42, 58), "ID_PLAYIDENT", "GUI/nitro", "skull", true));
  }
  mpListener = new (std::nothrow) Listener<cHudLapsBar>(this);
  if (mpListener != nullptr) {
    Session().Subscribe(kMissionTimerChanged, mpListener);
    Session().Subscribe(kMissionStarted, mpListener);
  }
}

// The listener is unsubscribed from both events before it is deleted, or the session would keep a
// dangling pointer. It is null when the constructor stopped early or the allocation failed.
cHudLapsBar::~cHudLapsBar() {
  if (mpListener != nullptr) {
    Session().Unsubscribe(kMissionTimerChanged, mpListener);
    Session().Unsubscribe(kMissionStarted, mpListener);
    delete mpListener;
  }
}

// UpdateTime and UpdateDistance write the same buffer and label, so their order matters: in
// mission type 13 the distance comes second and replaces the clock text.
UpdateResult cHudLapsBar::Update(float dt) {
  UpdateTime(dt);
  if (GetGameSetup().mMissionType == 13) UpdateDistance();
  if (mRace != 0) UpdateRaceProgress(dt);
  return cDisplayObject::Update(dt);
}

// Splits whole seconds into four digit slots: 125 gives 2 minutes and 5 seconds, so 0, 2, 0, 5 and
// the text 02:05. The first slot can exceed 9, as 6000 seconds give 10, 0, 0, 0. A negative time
// wraps: -1 becomes 4294967295, which is 71582788 minutes and 15 seconds.
void cHudLapsBar::ShowClock(int64_t t) {
  // Mended: the time is split through a 64-bit value, so a negative time
  // keeps its large digits without a float-to-unsigned conversion.
  const uint32_t seconds = static_cast<uint32_t>(t);
  const uint32_t m = seconds / 60u;
  const uint32_t s = seconds % 60u;
  mShownTime = static_cast<int32_t>(t);
  mDigits[0] = int32_t(m / 10u);
  mDigits[1] = int32_t(m % 10u);
  mDigits[2] = int32_t(s / 10u);
  mDigits[3] = int32_t(s % 10u);
  std::snprintf(mTimeText, sizeof mTimeText, "%s%s%s%s%s", NumberToText(mDigits[0]), NumberToText(mDigits[1]), ":",
                NumberToText(mDigits[2]), NumberToText(mDigits[3]));
  if (cDOLabel* label = Label(kLabel)) label->SetText(mTimeText);
}

// Takes the clock from the first source that has one: the mission timer, then the race record,
// then the game mode. With none of them it returns early, and the row keeps its last text and
// visibility.
void cHudLapsBar::UpdateTime(float dt) {
  const GameSession& session = Session();
  float clock = 0.0f;
  if (session.Mission().IsMissionTimerShown()) {
    // The added second makes a started second count in full after truncation: 4.3 reads 5, and
    // exactly 5.0 reads 6.
    clock = session.Mission().GetMissionTime() + 1.0f;
  } else if (const RaceRecord* race = GetRaceRecord()) {
    clock = race->mClock;
    // A race clock of -1 shows as 0; passed on as it is, it would wrap to the huge digits of a
    // negative time in ShowClock.
    if (clock == -1.0f) clock = 0.0f;
  } else {
    GameModeClock mode;
    if (!ReadGameModeClock(GetGameSetup().mMissionType, &mode)) return;
    clock = mode.mSeconds;
    // This flag is set and not cleared here, so the strip stays on once a mode has asked for it.
    if (mode.mCounterStrip) mCounterStrip = 1;
  }
  // Mended: a clock that is no number shows 0.
  int64_t t = std::isfinite(clock) ? static_cast<int64_t>(std::trunc(static_cast<double>(clock))) : 0;
  if (t > INT32_MAX || t < INT32_MIN) t = 0;
  mTimeShown = 1;
  ShowClock(t);
  if (GetGameSetup().mMissionType != 18) return;
  cDOLabel* label = Label(kLabel);
  // The test reads the digits on display instead of the raw clock, so a beep falls together with
  // the number the player sees. A negative clock has wrapped to millions of minutes by now and
  // cannot beep.
  const int32_t minutes = mDigits[0] * 10 + mDigits[1];
  const int32_t seconds = mDigits[2] * 10 + mDigits[3];
  if (minutes == 0 && seconds <= 5) {
    // One mark for each shown second from 5 down to 0 lets the cue sound once, although this code
    // runs many times within that second.
    if (mBeeped[seconds] == 0) {
      mBeeped[seconds] = 1;
      PlayCue("Go");
      SetLabelColour(label, kCrimson, kCrimson);
      mFlashTimer = kFlashSeconds - dt;
    } else {
      // The label turns white when the flash has run out and stays so until the next unmarked
      // second, since nothing else in this branch makes it crimson. Reloading the timer only
      // postpones the next, equal write.
      if (mFlashTimer <= 0.0f) {
        SetLabelColour(label, kWhite, kWhite);
        mFlashTimer = kFlashSeconds;
      }
      mFlashTimer -= dt;
    }
  } else {
    SetLabelColour(label, kWhite, kWhite);
    mFlashTimer = kFlashSeconds;
  }
}

// Writes the jump with two decimals, truncated and not rounded: 12.345 metres become 1234
// hundredths, split into 1, 2, 3, 4 for the text 12.34. If no distance can be read, the clock text
// from UpdateTime stays.
void cHudLapsBar::UpdateDistance() {
  float metres = 0.0f;
  if (!ReadGameModeJumpDistance(&metres)) return;
  // Mended: a distance that is no number, or beyond the digits, reads 0.
  const double hundredths = std::isfinite(metres) ? std::trunc(static_cast<double>(metres) * 100.0) : 0.0;
  const int64_t v = hundredths >= 0.0 && hundredths < double(INT32_MAX) ? static_cast<int64_t>(hundredths) : 0;
  mShownDistance = static_cast<int32_t>(v);
  // A separate flag keeps the row visible even when a timer event clears mTimeShown.
  mDistanceShown = 1;
  std::snprintf(mTimeText, sizeof mTimeText, "%s%s%s%s%s", NumberToText(int32_t(v / 1000)),
                NumberToText(int32_t((v / 100) % 10)), ".", NumberToText(int32_t((v % 100) / 10)),
                NumberToText(int32_t(v % 10)));
  if (cDOLabel* label = Label(kLabel)) label->SetText(mTimeText);
}

void cHudLapsBar::UpdateRaceProgress(float dt) {
  const Player* player = ViewportPlayer(mViewport);
  // Without a player or tracker the rows keep the last position and lap.
  const RaceTracker* tracker = player != nullptr ? player->mpRaceTracker : nullptr;
  if (tracker != nullptr) ShowRaceState(tracker->mPosition, tracker->mLap);
  if (mSplitTimer > 0.0f) {
    mSplitTimer -= dt;
  } else {
    Show(mpSplitLabel, false);
    Show(mpSplitIcon, false);
    mSplitTimer = 0.0f;
  }
}

// Rewrites a label only when its number differs from the one shown. The position arrives ready to
// show, while the lap arrives as the count of completed laps.
void cHudLapsBar::ShowRaceState(int32_t position, int32_t completedLaps) {
  if (position != mShownPosition) {
    mShownPosition = position;
    // The unsigned comparison catches both ends: with six racers a position of 8 is too large, and
    // -1 turns into 4294967295, so both show 6.
    if (static_cast<uint32_t>(mShownPosition) > static_cast<uint32_t>(mRacerCount)) mShownPosition = mRacerCount;
    std::snprintf(mPositionText, sizeof mPositionText, "%d", int(mShownPosition));
    DebugPrintf("HUD: viewport %d place %d of %d\n", static_cast<int>(mViewport), static_cast<int>(mShownPosition),
                static_cast<int>(mRacerCount));
    auto* label = static_cast<cDOLabel*>(mpPosRow[kLabel]);
    if (label != nullptr) {
      label->SetText(mPositionText);
      if (cDSText* text = label->mpTextStrategy) {
        // First place pulses. The other flag bits of the text are left alone in both cases.
        if (mShownPosition == 1) {
          text->mFlags |= cDSText::kPulse;
        } else {
          text->mFlags &= ~cDSText::kPulse;
        }
      }
    }
  }
  // The lap being driven is one more than the laps completed, so 0 completed shows 1. After the
  // finish of a three-lap race, 3 completed would give 4, and the limit below brings it back to 3.
  const int32_t lap = completedLaps + 1;
  if (lap != mShownLap) {
    mShownLap = lap;
    if (static_cast<uint32_t>(mShownLap) > static_cast<uint32_t>(mLapTotal)) mShownLap = mLapTotal;
    std::snprintf(mLapText, sizeof mLapText, "%d", int(mShownLap));
    if (auto* label = static_cast<cDOLabel*>(mpLapRow[kLabel])) label->SetText(mLapText);
  }
}

// Writes sign, minutes, seconds and milliseconds: -75.25 has 75 whole seconds, so 1 minute, a rest
// of 15.25, then 15 seconds and 250 milliseconds, which reads -001.15.250. Milliseconds are
// truncated, and a difference of zero gets a plus.
void cHudLapsBar::FormatSplit(float d, char* out, int32_t size) {
  // Mended: a difference that is no number reads as 0.
  if (!std::isfinite(d)) d = 0.0f;
  const bool negative = d < 0.0f;
  const double a = negative ? -static_cast<double>(d) : static_cast<double>(d);
  // The cap is the largest 32-bit unsigned value, because converting a larger double to uint32_t
  // is undefined.
  const double capped = a < 4294967295.0 ? a : 4294967295.0;
  const uint32_t whole = static_cast<uint32_t>(capped);
  const uint32_t minutes = whole / 60u;
  const double rest = capped - double(minutes) * 60.0;
  const uint32_t seconds = static_cast<uint32_t>(rest);
  const uint32_t millis = static_cast<uint32_t>((rest - double(seconds)) * 1000.0);
  std::snprintf(out, size_t(size), "%c%03u.%02u.%03u", negative ? '-' : '+', unsigned(minutes), unsigned(seconds),
                unsigned(millis));
}

void cHudLapsBar::ShowSplitTime(float difference) {
  mSplitTimer = kSplitSeconds;
  FormatSplit(difference, mSplitText, sizeof mSplitText);
  if (mpSplitLabel == nullptr) return;
  // The finite test matches FormatSplit, which writes a non-finite difference as zero with a plus;
  // without it, negative infinity would show that text in crimson.
  const bool negative = std::isfinite(difference) && difference < 0.0f;
  if (cDSText* text = mpSplitLabel->mpTextStrategy) {
    text->SetFontRegister(1);
    text->mLayout = 1;
    text->SetTextSize(mFactor * 0.6f);
  }
  SetLabelColour(mpSplitLabel, negative ? kCrimson : kGreen, negative ? kCrimson : kGreen);
  mpSplitLabel->SetText(mSplitText);
  Show(mpSplitLabel, true);
  Show(mpSplitIcon, true);
}

// Does nothing on a full screen, where the counter row is not built. It changes the text only;
// Render decides whether the strip is seen.
void cHudLapsBar::SetCounter(int32_t n) {
  auto* label = static_cast<cDOLabel*>(mpCounterRow[kLabel]);
  if (label == nullptr) return;
  std::snprintf(mCounterText, sizeof mCounterText, "%d", int(n));
  label->SetText(mCounterText);
}

void cHudLapsBar::Render(const cDisplayContext& context) {
  const bool time = mTimeShown != 0 || mDistanceShown != 0;
  for (cDisplayObject* piece : mpTimeRow) Show(piece, time);
  if (mCounterStrip != 0) {
    for (cDisplayObject* piece : mpCounterRow) Show(piece, true);
  }
  for (cDisplayObject* piece : mpLapRow) Show(piece, mRace != 0);
  for (cDisplayObject* piece : mpPosRow) Show(piece, mRace != 0);
  if (mRace != 0) {
    Show(mpSplitLabel, true);
    Show(mpSplitIcon, true);
  } else {
    Show(mpSplitLabel, false);
    Show(mpSplitIcon, false);
  }
  cDisplayObject::Render(context);
}

// A timer event refreshes the visibility flag, and a mission start counts the racers and colours
// the skulls.
void cHudLapsBar::OnSessionEvent(int32_t eventId, intptr_t) {
  if (eventId == kMissionTimerChanged) {
    // Clearing the flag hides the row only until UpdateTime next finds a readable clock from
    // another source, which sets it again.
    mTimeShown = Session().Mission().IsMissionTimerShown() ? 1 : 0;
    return;
  }
  if (eventId != kMissionStarted) return;
  int32_t racers = 0;
  for (int32_t i = 0; i < Player::kMaxPlayers; ++i) {
    if (Session().GetPlayer(i) != nullptr) ++racers;
  }
  mRacerCount = racers;
  std::snprintf(mRacerText, sizeof mRacerText, "/%d", int(racers));
  if (auto* label = static_cast<cDOLabel*>(mpPosRow[kSecondLabel])) label->SetText(mRacerText);
  const int32_t type = GetGameSetup().mMissionType;
  if (HudViewportCount() <= 1 || !MissionIn(type, {7, 8, 12, 16, 17})) return;
  Player* player = ViewportPlayer(mViewport);
  if (player == nullptr) return;
  static constexpr cARGB kPorts[4] = {kWhite, kCrimson, kOrange, kGold};
  const int32_t port = player->GetPadPort();
  // The port indexes the four colours, so a player without a port from 0 to 3 leaves the skulls as
  // they are.
  if (port < 0 || port > 3) return;
  for (cDOWidget* skull : {mpSkull, static_cast<cDOWidget*>(mpCounterRow[kIcon])}) {
    if (skull != nullptr && skull->mpSprite != nullptr) skull->mpSprite->mColour = kPorts[port];
  }
}

// Rescales the rectangles as they stand, so a second call would shrink and shift them again; call
// it once for a layout. Modes 1 and 2 resize along one axis, modes 3 and 4 only nudge the skull.
void cHudLapsBar::AdjustForViewport() {
  const int32_t mode = HudSplitArrangement();
  if (mode == 1 || mode == 2) {
    const uint32_t axis = mode == 1 ? 1u : 0u;
    for (cDisplayObject* child = GetChildList()->GetFirst(); child != nullptr; child = child->GetNextSibling()) {
      if (child == mpSkull) {
        child->DoubleSizeCentred(axis);
        const cRect r = child->mRect;
        // Moving in by 0.2 of the size and keeping 0.6 of it leaves 0.2 on the far side, so the
        // skull shrinks about its centre.
        child->SetPosition(r.x + 0.2f * r.w, r.y + 0.2f * r.h);
        child->SetSize(0.6f * r.w, 0.6f * r.h);
      } else {
        child->HalveSizeCentred(axis);
      }
    }
    if (mpContainer != nullptr) {
      const cRect r = mpContainer->mRect;
      // Lowering y by a quarter of the height before growing it 1.5 times keeps the vertical
      // centre. In x the container is pinned to the left screen edge at -1 and grows to the right.
      float y = r.y - r.h / 4.0f;
      if (mode == 1 && HudIsTopRow(mViewport)) y -= 0.25f;
      mpContainer->SetPosition(-1.0f, y);
      mpContainer->SetSize(1.5f * r.w, 1.5f * r.h);
    }
  }
  if (mpSkull == nullptr) return;
  if (mode == 2) {
    SetPosition(mRect.x, mRect.y + 0.4f);
    mpSkull->SetPosition(HudIsLeftColumn(mViewport) ? 0.756f : 0.606f, 0.054f);
  } else if (mode == 3 || mode == 4) {
    cRect r = mpSkull->mRect;
    if (!HudIsTopRow(mViewport)) r.y += 0.12f;
    if (!HudIsLeftColumn(mViewport)) r.x -= 0.1f;
    mpSkull->SetPosition(r.x, r.y);
  }
  // This comes last because it overrides the height chosen above for mission type 17; the x from
  // the earlier steps is kept.
  if (GetGameSetup().mMissionType == 17) mpSkull->SetPosition(mpSkull->mRect.x, -0.5f);
}
